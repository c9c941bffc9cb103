#pragma once

#include "close_query.h"
#include "level_codes.h"

#include <QHash>
#include <QWidget>

#include <functional>

class DataGrid;
class Database;
class DataSet;
class DataTreeView;
class GridEditFinisher;
class QAction;
class QLabel;
class QToolBar;

// 组织机构管理: the department tree of the operator's subtree. Departments are added as siblings
// or children, deleted, moved by drag and drop in the tree, exported to and imported from Excel,
// and saved in one transaction that repairs the level codes and brings the staff rows, the
// operators' scopes and the transfer records in step with them.
class TDeptEditForm : public QWidget, public CloseQuery {
    Q_OBJECT

public:
    explicit TDeptEditForm(QWidget *parent = nullptr);
    ~TDeptEditForm() override;

    // False when the departments could not be read (the operator has been told).
    bool isOpened() const { return m_opened; }

    DataSet *DeptADOQuery = nullptr;
    DataGrid *DepartDBGridEh = nullptr;
    DataTreeView *DeptdxDBTreeView = nullptr;
    QToolBar *ToolBar = nullptr;
    QLabel *dxBarStatic1 = nullptr;
    QAction *AppendBtn = nullptr;
    QAction *AppSubBtn = nullptr;
    QAction *Delbtn = nullptr;
    QAction *SaveBtn = nullptr;
    QAction *FromExcelButton = nullptr;
    QAction *ToExcelButton = nullptr;
    QAction *CloseBtn = nullptr;

    void AppendBrerBtnClick();   // 添加同级部门
    void AppendSubBtnClick();    // 添加下级部门
    void DelBtnClick();
    // True when everything is stored (or nothing was pending). A failure is reported and leaves
    // every change pending.
    bool SaveBtnClick();
    void FromExcelButtonClick();
    void ToExcelButtonClick();
    void CloseBtnClick();

    // A department dropped onto another one becomes its child (its codes are repaired by the
    // save). False, changing nothing, for a drop onto itself, one of its own descendants, its
    // present parent, or nothing.
    bool DeptdxDBTreeViewDragDropTreeNode(int draggedBookmark, int targetBookmark);

    // The save question when the departments hold unsaved changes.
    bool mayClose() override;

    // Runs the import dialog; replaced by tests. True when the dialog says it imported.
    std::function<bool(QWidget *owner)> runImport;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    bool FormCreate();
    void openDepartments();
    void addRoot();
    void addChild(const QString &parentCode);
    // The level-code rows of every cached department (whatever the grid's filter shows), in
    // the dataset's order.
    DeptCodeRows codeRows();
    // Runs `work` on the whole cache: the filter is off meanwhile, and the current row, the
    // filter and the display are as before afterwards.
    // After the stored version of departments was taken: their sub-departments follow them.
    void followTakenDepartments(const DeptCodeRows &before);
    void withAllRows(const std::function<void()> &work);
    // The level codes repaired in the cache; false (the operator told, the cache unchanged) when
    // a code cannot be given.
    bool recodeTree();
    // Operators' scopes and transfer records that hold a code the save changed follow it.
    void followChangedCodes(Database &db, const QHash<QString, QString> &storedCodes);
    void showError(const QString &text);

    bool m_opened = false;
    GridEditFinisher *m_editing = nullptr;
};
