#pragma once

#include <QDialog>

class DataGrid;
class DataSet;
class DataTreeView;
class QAction;
class QToolBar;

// 选择职员: the staff chooser. The department tree of the operator's subtree on the left, the
// staff of the selected department and all departments below it on the right; the operator
// picks a staff member. Callers reach it through ChooseStaffer() (choosers.h), which keeps one
// instance for the whole run, so a second use opens where the first ended.
class TChooseDeptStafferForm : public QDialog {
    Q_OBJECT

public:
    explicit TChooseDeptStafferForm(QWidget *parent = nullptr);

    DataSet *DeptADOQuery = nullptr;       // the departments of the operator's subtree
    DataSet *StafferADOQuery = nullptr;    // the staff of the selected department's subtree
    DataTreeView *DeptdxDBTreeView = nullptr;
    DataGrid *StafferDBGridEh = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *LookupBtn = nullptr;
    QAction *OKBtn = nullptr;
    QAction *CloseBtn = nullptr;
    int Confirmed = 0;                     // 1 after 确认[F8] or Enter in the list
    bool Ready = false;                    // the tree's changes load staff only once created

    // Lists the staff of the selected department's subtree.
    void DeptdxDBTreeViewChange();
    void LookupBtnClick();
    void okBtnClick();
    void CloseBtnClick();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void openStaff(const QString &prefix);
};
