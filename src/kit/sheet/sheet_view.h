#pragma once

#include "workbook.h"

#include <QLocale>
#include <QWidget>

class QTabBar;
class QTableView;
class SheetModel;

// An editable view of a workbook: the cells of one sheet in a table, and below it a tab per
// sheet when there are several. It opens on the workbook's active sheet; choosing a tab makes
// that sheet the active one. workbook() returns the workbook with the edits made here.
class SheetView : public QWidget {
    Q_OBJECT

public:
    explicit SheetView(QWidget *parent = nullptr);

    void setWorkbook(const Workbook &workbook);
    const Workbook &workbook() const;
    // The locale whose short date and time formats show date cells; the system's by default.
    void setDisplayLocale(const QLocale &locale);

    SheetModel *model() const { return m_model; }
    QTableView *table() const { return m_table; }
    QTabBar *tabs() const { return m_tabs; }

Q_SIGNALS:
    // A cell was changed by an edit (row and column counted from 0).
    void cellEdited(int row, int column);

private:
    SheetModel *m_model;
    QTableView *m_table;
    QTabBar *m_tabs;
};
