#pragma once

#include <QDialog>

class DataGrid;
class DataSet;
class QAction;
class QCheckBox;
class QToolBar;

// 设置: which columns of a list grid are shown, and whether the grid's filter row is on. Lists
// the columns whose title holds Chinese characters, each with a 是否显示 tick; the caller applies
// the list to its grid when the operator confirms (see ShowColumnSettings).
class TLISTShowSZForm : public QDialog {
    Q_OBJECT

public:
    explicit TLISTShowSZForm(QWidget *parent = nullptr);

    // One row per listed column: id (the column's index in the grid), Code (its field), Name
    // (its title), State (1 shown, 0 hidden). Kept in memory only.
    DataSet *ListADOQuery = nullptr;
    DataGrid *StafferDBGridEh = nullptr;
    QCheckBox *xsCheckBox = nullptr;   // 是否开启列表的筛选功能
    QToolBar *ToolBar = nullptr;
    QAction *OKBtn = nullptr;
    QAction *CloseBtn = nullptr;
    int Confirmed = 0;

    void LoadGridColumns(DataGrid &grid);
    void OKBtnClick();
    void CloseBtnClick();
};
