#pragma once

#include <QDialog>

class DataSet;
class DataTreeView;
class QAction;
class QToolBar;

// 选择部门: the department chooser. The operator picks a department of his own subtree from
// the department tree; callers reach it through ChooseDept() (choosers.h), which keeps one
// instance for the whole run.
class TChooseDeptForm : public QDialog {
    Q_OBJECT

public:
    explicit TChooseDeptForm(QWidget *parent = nullptr);

    DataSet *DeptADOQuery = nullptr;      // the departments of the operator's subtree
    DataTreeView *DeptDBTreeView = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *OKBtn = nullptr;
    QAction *CloseBtn = nullptr;
    int Confirmed = 0;                    // 1 after 确认, 0 after 放弃 or closing

    void OKBtnClick();
    void CloseBtnClick();

private:
    void FormCreate();
};

// What both choosers share: the department list (fields Text, Id, LvCode, Code, Name, PLvCode)
// and its tree.
void SetUpChooserDeptList(DataSet &depts, DataTreeView &tree);
// Reads the operator's subtree into the list, expands the tree and goes to the first
// department. A failure is reported; the list is then empty.
void OpenChooserDeptList(DataSet &depts, DataTreeView &tree);
