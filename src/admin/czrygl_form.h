#pragma once

#include "close_query.h"

#include <QWidget>

class DataGrid;
class DataSet;
class GridEditFinisher;
class QAction;
class QToolBar;

// 操作人员管理: operators are added, named, given a department subtree and rights, and deleted.
// Both lists are edited in their caches and written to S_CZRYB and S_CZRYFunction in one
// transaction by 保存; the login reads what it saves.
//
// Every operator has one rights row per function that existed when he was added; the rights
// grid shows those of the current operator whose XTbs is 1.
class TCZRYGLForm : public QWidget, public CloseQuery {
    Q_OBJECT

public:
    explicit TCZRYGLForm(QWidget *parent = nullptr);
    ~TCZRYGLForm() override;

    // False when the lists could not be read (the operator has been told); the window is then
    // of no use.
    bool isOpened() const { return m_opened; }

    DataSet *CZRYADOQuery = nullptr;       // operators
    DataSet *CZQXADOQuery = nullptr;       // rights
    DataSet *FanctionADOQuery = nullptr;   // functions
    DataSet *DeptADOQuery = nullptr;       // departments

    DataGrid *CZRYDBGridEh = nullptr;
    DataGrid *CZQXDBGridEh = nullptr;
    QToolBar *ToolBar = nullptr;
    QAction *AppendBtn = nullptr;
    QAction *Delbtn = nullptr;
    QAction *SaveBtn = nullptr;
    QAction *CloseBtn = nullptr;

    // The rights grid follows the current operator.
    void CZRYADOQueryAfterScroll();
    void AppendBtnClick();
    void DelBtnClick();
    // True when everything is stored (or nothing was pending). A failure is reported and
    // leaves every change pending.
    bool SaveBtnClick();
    void CloseBtnClick();
    // A click on the 操作权限 title inverts the current operator's rights.
    void CZQXDBGridEhTitleClick(int modelColumn);

    // The save question when either list holds unsaved changes.
    bool mayClose() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool FormCreate();
    void buildGrids();
    void showError(const QString &text);
    // After a post of the operators row: a new operator without rights rows gets one per
    // function, however his row was posted (a button, or moving on in the grid).
    void addNewOperatorRights();
    // A login code (trimmed, any letter case) that a changed or new operator shares with
    // another operator: refused, since the login could reach only one of them.
    bool loginCodesUnique();
    bool hasPendingUpdates() const;

    bool m_opened = false;
    GridEditFinisher *m_operatorEditing = nullptr;
    GridEditFinisher *m_rightsEditing = nullptr;
};
