#pragma once

#include <QDialog>

#include <vector>

class DataGrid;
class DataSet;
class GridDateEdit;
class GridPrinter;
class QPushButton;
class QTabWidget;
struct ReminderList;

// 人事工作提醒: the HR events falling due in a date window (birthdays, contracts and probation
// ending, staff joining, made regular and leaving, retirements, certificates expiring), nine
// read-only lists over the logged-in operator's department subtree, each sortable by its
// titles, with columns to hide, export to Excel and print. Opened from the menu and the toolbar,
// and at start-up after the first login when system parameter 0 asks for it.
class TRSGZTXForm : public QDialog {
    Q_OBJECT

public:
    explicit TRSGZTXForm(QWidget *parent = nullptr);
    ~TRSGZTXForm() override;

    GridDateEdit *MinDateEdit = nullptr;
    GridDateEdit *MaxDateEdit = nullptr;
    QPushButton *RefreshBtn = nullptr;   // 查询
    QPushButton *SetBtn = nullptr;       // 设置
    QPushButton *ToExcel = nullptr;      // 导出
    QPushButton *PrintBtn = nullptr;     // 打印
    QPushButton *CloseBtn = nullptr;     // 返回
    QTabWidget *RSTXPageControl = nullptr;
    GridPrinter *ListPrintDBGridEh = nullptr;

    // The lists in tab order, as ReminderLists() describes them.
    int listCount() const { return int(m_queries.size()); }
    DataSet *query(int index) const { return m_queries.at(index); }
    DataGrid *grid(int index) const { return m_grids.at(index); }
    // The list of the active tab, which 设置, 导出 and 打印 work on.
    int activeList() const;

    // Reads the two dates and opens the nine lists for them. A box that holds no date is
    // reported and nothing is opened; a list that cannot be read is reported and the lists
    // after it keep what they showed. False in both cases.
    bool RefreshBtnClick();
    // The column settings of the active list: which columns show, and the filter row.
    void SetBtnClick();
    // The active list to an .xls file; false when cancelled or failed (the operator is told).
    bool ToExcelClick();
    // The print preview of the active list, titled with its name.
    void PrintBtnClick();
    void CloseBtnClick();

    // Points the print component at the active list and titles it; PrintBtnClick then previews.
    void preparePrint();

private:
    void FormCreate();
    void buildList(const ReminderList &list);

    std::vector<DataSet *> m_queries;
    std::vector<DataGrid *> m_grids;
};
