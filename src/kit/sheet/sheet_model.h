#pragma once

#include "workbook.h"

#include <QAbstractTableModel>
#include <QLocale>

// The cells of one sheet of a workbook as a table: each cell's displayed text (CellText),
// column headers A, B, C…, row headers 1, 2, 3…. Edits store the typed text as a text cell.
// One spare row and column beyond the used ones give room to type into; they only grow while
// the same sheet is shown.
class SheetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit SheetModel(QObject *parent = nullptr);

    void setWorkbook(const Workbook &workbook);
    const Workbook &workbook() const { return m_workbook; }
    // Shows another sheet of the workbook and makes it the active one.
    void setSheetIndex(int index);
    int sheetIndex() const { return m_workbook.activeSheet(); }
    void setDisplayLocale(const QLocale &locale);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    // A cell's content was changed by an edit.
    void cellEdited(int row, int column);

private:
    const Sheet *currentSheet() const;
    void resetSize();

    Workbook m_workbook;
    QLocale m_locale = QLocale::system();
    int m_rows = 0;
    int m_columns = 0;
};
