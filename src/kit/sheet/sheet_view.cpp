/*
 * Wires a QTableView over a SheetModel and a tab bar whose current tab selects the model's sheet.
 * Edits made in the table are forwarded as cellEdited.
 */
#include "sheet_view.h"

#include "sheet_model.h"

#include <QSignalBlocker>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>

SheetView::SheetView(QWidget *parent)
    : QWidget(parent), m_model(new SheetModel(this)), m_table(new QTableView(this)),
      m_tabs(new QTabBar(this))
{
    m_table->setModel(m_model);
    m_table->setSelectionMode(QAbstractItemView::ContiguousSelection);
    // Any key press starts editing the current cell, as typing does in a spreadsheet.
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                             | QAbstractItemView::AnyKeyPressed);
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    m_tabs->hide();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_table);
    layout->addWidget(m_tabs, 0, Qt::AlignLeft);

    connect(m_tabs, &QTabBar::currentChanged, m_model, &SheetModel::setSheetIndex);
    connect(m_model, &SheetModel::cellEdited, this, &SheetView::cellEdited);
}

void SheetView::setWorkbook(const Workbook &workbook)
{
    m_model->setWorkbook(workbook);
    // Rebuilding the tabs emits currentChanged. Blocking it stops those passing indexes from
    // changing the active sheet that the model already took from the workbook.
    const QSignalBlocker blocker(m_tabs);
    while (m_tabs->count() > 0)
        m_tabs->removeTab(0);
    for (int s = 0; s < workbook.sheetCount(); ++s)
        m_tabs->addTab(workbook.sheet(s).name());
    m_tabs->setCurrentIndex(workbook.activeSheet());
    // A single sheet needs no tabs.
    m_tabs->setVisible(workbook.sheetCount() > 1);
}

const Workbook &SheetView::workbook() const
{
    return m_model->workbook();
}

void SheetView::setDisplayLocale(const QLocale &locale)
{
    m_model->setDisplayLocale(locale);
}
