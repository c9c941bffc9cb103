/*
 * Maintains the departments of the operator's subtree. One cached data set over H_Depart feeds
 * both a tree, keyed by LvCode with PLvCode as parent and a calculated "[Code]Name" text, and a
 * grid. Adding, deleting and dragging only change the cache and its parent links. SaveBtnClick
 * first has recodeTree rewrite LvCode, PLvCode and Code from the tree's shape; then, in one
 * transaction, it writes the rows, refuses deletions of departments that have gained staff, copies
 * each department's code to its staff, and carries changed codes into operator scopes and transfer
 * records. Work over all rows goes through withAllRows, which lifts the filters and restores them
 * and the cursor afterwards.
 */
#include "dept_edit_form.h"

#include "editing_window.h"

#include "app_context.h"
#include "choosers.h"
#include "common.h"
#include "data_grid.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "database.h"
#include "dataset_helpers.h"
#include "enter_as_tab.h"
#include "from_excel_form.h"
#include "grid_edit_finisher.h"
#include "grid_export.h"
#include "grid_title_sort.h"
#include "program_globals.h"
#include "prompter.h"
#include "save_failure.h"
#include "save_transaction.h"
#include "update_conflict.h"
#include "schema_tables.h"
#include "sql_dialect.h"
#include "ui_services.h"

#include <QAction>
#include <QCloseEvent>
#include <QLabel>
#include <QScopeGuard>
#include <QSet>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The table name used for column captions and as the save target.
const QString kTable = QStringLiteral("H_Depart");

// The grid's columns in order; the two codes are hidden and shown only for the export, which
// thus writes the columns the department import reads by default.
struct DeptColumn {
    const char *field;
    int width;
    bool hidden;
};
constexpr DeptColumn kColumns[] = {
    {"LvCode", 120, true}, {"PLvCode", 120, true}, {"Code", 100, false}, {"Name", 200, false},
    {"FZRM", 90, false},   {"LXDH", 110, false},   {"Czdh", 110, false}, {"MyMemo", 240, false},
};

QString text(const DataSet &set, const QString &field)
{
    // Values are trimmed, so spaces around a stored code do not make it differ from the same code
    // built here.
    return set.value(field).toString().trimmed();
}

// The new code of a changed one: the changed code that is the longest prefix of it, replaced by
// its new code ("0101" moved to "0203" takes "010105" to "020305").
QString followCode(const QString &code, const QHash<QString, QString> &changed)
{
    // Prefixes are tried from the whole code down, so the longest changed prefix wins: with both
    // "01" and "0101" changed, "010105" follows "0101". An unmatched or empty code comes back
    // unchanged.
    for (qsizetype length = code.size(); length > 0; --length) {
        const auto it = changed.constFind(code.left(length));
        if (it != changed.constEnd())
            return it.value() + code.mid(length);
    }
    return code;
}

} // namespace

TDeptEditForm::TDeptEditForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("DeptEditForm"));
    setWindowTitle(QStringLiteral("组织机构管理"));

    DeptADOQuery = new DataSet(this);
    DeptADOQuery->setObjectName(QStringLiteral("DeptADOQuery"));
    // The tree's node text, calculated from Code and Name: Code "03" with Name "X" shows as
    // "[03]X".
    DeptADOQuery->addCalculatedField(QStringLiteral("Text"), QMetaType::QString, [](const DataRow &row) -> QVariant {
        return QStringLiteral("[%1]%2").arg(row.value(QStringLiteral("Code")).toString(),
                                            row.value(QStringLiteral("Name")).toString());
    }).setSize(60);

    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    dxBarStatic1 = new QLabel(QStringLiteral("    组织机构管理    "), ToolBar);
    dxBarStatic1->setObjectName(QStringLiteral("dxBarStatic1"));
    ToolBar->addWidget(dxBarStatic1);
    AppendBtn = AddWindowAction(this, ToolBar, QStringLiteral("AppendBtn"), QStringLiteral("添加同级部门"),
                                QStyle::SP_FileDialogNewFolder, QKeySequence(Qt::CTRL | Qt::Key_A));
    AppSubBtn = AddWindowAction(this, ToolBar, QStringLiteral("AppSubBtn"), QStringLiteral("添加下级部门"),
                                QStyle::SP_FileDialogDetailedView, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_A));
    Delbtn = AddWindowAction(this, ToolBar, QStringLiteral("Delbtn"), QStringLiteral("删除"), QStyle::SP_TrashIcon,
                             QKeySequence(Qt::CTRL | Qt::Key_D));
    SaveBtn = AddWindowAction(this, ToolBar, QStringLiteral("SaveBtn"), QStringLiteral("保存"),
                              QStyle::SP_DialogSaveButton, QKeySequence(Qt::CTRL | Qt::Key_S));
    FromExcelButton = AddWindowAction(this, ToolBar, QStringLiteral("FromExcelButton"), QStringLiteral("导入"),
                                      QStyle::SP_ArrowDown, {});
    ToExcelButton = AddWindowAction(this, ToolBar, QStringLiteral("ToExcelButton"), QStringLiteral("导出"),
                                    QStyle::SP_ArrowUp, {});
    ToolBar->addSeparator();
    CloseBtn = AddWindowAction(this, ToolBar, QStringLiteral("CloseBtn"), QStringLiteral("返回"),
                               QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q));

    DepartDBGridEh = new DataGrid(this);
    DepartDBGridEh->setObjectName(QStringLiteral("DepartDBGridEh"));
    DepartDBGridEh->setDataSet(DeptADOQuery);
    DepartDBGridEh->clearColumns();
    for (const DeptColumn &c : kColumns) {
        const QString field = QString::fromLatin1(c.field);
        const FieldDef *def = FindField(kTable, field);
        // The caption comes from the table dictionary, falling back to the field name.
        GridColumn &column = DepartDBGridEh->addColumn(field, def ? def->caption : field, c.width);
        column.setTitleAlignment(Qt::AlignCenter);
        column.setVisible(!c.hidden);
    }
    connect(DepartDBGridEh, &DataGrid::titleBtnClick, this, [this](int, GridColumn *column) {
        try {
            // A database error from sorting is shown to the operator rather than thrown out of the
            // slot.
            GridTitleSort(DepartDBGridEh, column);
        } catch (const DbError &e) {
            showError(e.message());
        }
    });

    // Read-only nodes "[Code]Name"; a department dragged onto another becomes its child. A copy
    // by drag is not offered: a copied department would have neither an Id nor codes of its own.
    DeptdxDBTreeView = new DataTreeView(this);
    DeptdxDBTreeView->setObjectName(QStringLiteral("DeptdxDBTreeView"));
    // LvCode is each node's key and PLvCode its parent's key, so the tree's shape follows the
    // parent links in the cache.
    DeptdxDBTreeView->setDataSet(DeptADOQuery, QStringLiteral("LvCode"), QStringLiteral("PLvCode"),
                                 QStringLiteral("Text"));
    DeptdxDBTreeView->setNodeImages(style()->standardIcon(QStyle::SP_DirClosedIcon),
                                    style()->standardIcon(QStyle::SP_DirOpenIcon),
                                    style()->standardIcon(QStyle::SP_DirLinkIcon));
    // A drop only changes the dragged row's PLvCode; its codes are renumbered by recodeTree at the
    // next save.
    DeptdxDBTreeView->setDropHandler([this](int dragged, int target) {
        return DeptdxDBTreeViewDragDropTreeNode(dragged, target);
    });

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(DeptdxDBTreeView);
    splitter->addWidget(DepartDBGridEh);
    splitter->setChildrenCollapsible(false);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({260, 700});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    resize(960, 600);

    new EnterAsTab(this, EnterAsTab::Mode::EditingWindow);
    m_editing = new GridEditFinisher(DepartDBGridEh);

    connect(AppendBtn, &QAction::triggered, this, &TDeptEditForm::AppendBrerBtnClick);
    connect(AppSubBtn, &QAction::triggered, this, &TDeptEditForm::AppendSubBtnClick);
    connect(Delbtn, &QAction::triggered, this, &TDeptEditForm::DelBtnClick);
    connect(SaveBtn, &QAction::triggered, this, &TDeptEditForm::SaveBtnClick);
    connect(FromExcelButton, &QAction::triggered, this, &TDeptEditForm::FromExcelButtonClick);
    connect(ToExcelButton, &QAction::triggered, this, &TDeptEditForm::ToExcelButtonClick);
    connect(CloseBtn, &QAction::triggered, this, &TDeptEditForm::CloseBtnClick);

    // The import opens a modal import form for H_Depart. It returns false without showing the form
    // when the import rules cannot be opened, and true only when the form sets ImportDone to 1.
    runImport = [](QWidget *owner) {
        TFromExcelForm form(owner);
        form.setWindowTitle(QStringLiteral("导入组织机构数据"));
        form.TableName = QStringLiteral("H_Depart");
        if (!form.OpenImportRules())
            return false;
        form.ImportDone = 0;
        form.exec();
        return form.ImportDone == 1;
    };

    // False when the departments could not be read; the error has already been shown.
    m_opened = FormCreate();
}

TDeptEditForm::~TDeptEditForm() = default;

void TDeptEditForm::showError(const QString &text)
{
    UiServices::prompter().error(text);
}

void TDeptEditForm::openDepartments()
{
    // The set is closed and read again. An operator with scope "01" gets "01", "0101" and "010203"
    // but not "02", in code order, so each parent comes before its children.
    DeptADOQuery->close();
    DeptADOQuery->open(AppDb(),
                       QStringLiteral("select * from H_Depart where LvCode like :DeptLvCode order by LvCode"),
                       QVariantMap{{QStringLiteral("DeptLvCode"), OperatorDeptLvCode + QLatin1Char('%')}});
    // The whole tree is expanded and the cursor put on the first row in code order.
    DeptdxDBTreeView->fullExpand();
    if (!DeptADOQuery->isEmpty())
        DeptADOQuery->first();
}

bool TDeptEditForm::FormCreate()
{
    try {
        openDepartments();
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    return true;
}

DeptCodeRows TDeptEditForm::codeRows()
{
    // A snapshot of every row, whatever the filters hide: Id, trimmed LvCode, trimmed PLvCode
    // (empty for null), and the bookmark as the handle used to return to the row.
    DeptCodeRows rows;
    withAllRows([this, &rows] {
        const int idField = DeptADOQuery->fieldIndex(QStringLiteral("Id"));
        const int lvField = DeptADOQuery->fieldIndex(QStringLiteral("LvCode"));
        const int parentField = DeptADOQuery->fieldIndex(QStringLiteral("PLvCode"));
        rows.reserve(std::size_t(DeptADOQuery->count()));
        for (int row = 0; row < DeptADOQuery->count(); ++row) {
            const QVariant parent = DeptADOQuery->valueAt(row, parentField);
            rows.push_back({DeptADOQuery->valueAt(row, idField).toString(),
                            DeptADOQuery->valueAt(row, lvField).toString().trimmed(),
                            parent.isNull() ? QString() : parent.toString().trimmed(), DeptADOQuery->bookmarkAt(row)});
        }
    });
    return rows;
}

void TDeptEditForm::withAllRows(const std::function<void()> &work)
{
    // The grid's filter row narrows whatever filter the window sets: its cells are emptied too.
    DataGrid *grid = DepartDBGridEh;
    // The filter row's cells, the data set's own filter and the current bookmark are saved; then
    // both filters are lifted and redrawing is paused while work runs over every row.
    QStringList cells;
    for (int i = 0; i < grid->columnCount(); ++i)
        cells << grid->filterCellText(i);
    const int current = DeptADOQuery->bookmark();
    DeptADOQuery->disableControls();
    // The filter row is emptied before the data set's filter is read, so the filter kept is the
    // window's own; re-entering the cells afterwards narrows it again.
    grid->clearFilterRow();
    const DataFilter filter = DeptADOQuery->filter();
    // The guard runs whether work returns or throws, so a DbError still leaves filters, cursor and
    // redrawing as they were; a bookmark of -1, meaning no current row, is not restored.
    const auto restore = qScopeGuard([this, grid, cells, current, filter] {
        if (!filter.isEmpty())
            DeptADOQuery->setFilter(filter);
        for (int i = 0; i < cells.size(); ++i) {
            if (!cells.at(i).isEmpty())
                grid->setFilterCellText(i, cells.at(i));
        }
        if (current >= 0)
            DeptADOQuery->gotoBookmark(current);
        DeptADOQuery->enableControls();
    });
    if (!filter.isEmpty())
        DeptADOQuery->clearFilter();
    work();
}

void TDeptEditForm::addRoot()
{
    // Used only for an empty list: the first department takes the operator's own code as LvCode
    // and Code, no parent, a new Id and the name NoName.
    DeptADOQuery->append();
    DeptADOQuery->setValue(QStringLiteral("Id"), NewId());
    DeptADOQuery->setValue(QStringLiteral("LvCode"), OperatorDeptLvCode);
    DeptADOQuery->setValue(QStringLiteral("Code"), OperatorDeptLvCode);
    DeptADOQuery->setValue(QStringLiteral("Name"), QStringLiteral("NoName"));
    DeptADOQuery->post();
}

void TDeptEditForm::addChild(const QString &parentCode)
{
    QString code;
    try {
        // The next child code is worked out from all rows, unsaved ones included; when none can be
        // made, the message is shown and no row is added.
        code = NextChildLvCode(codeRows(), {}, parentCode);
    } catch (const LevelCodeError &e) {
        showError(e.message());
        return;
    }
    DeptADOQuery->append();
    DeptADOQuery->setValue(QStringLiteral("Id"), NewId());
    DeptADOQuery->setValue(QStringLiteral("LvCode"), code);
    DeptADOQuery->setValue(QStringLiteral("PLvCode"), parentCode);
    // The visible Code is derived from the level code, as recodeTree does when codes change.
    DeptADOQuery->setValue(QStringLiteral("Code"), DeptCodeOf(code));
    DeptADOQuery->setValue(QStringLiteral("Name"), QStringLiteral("NoName"));
    DeptADOQuery->post();
}

void TDeptEditForm::AppendBrerBtnClick()
{
    if (!DeptADOQuery->isOpen())
        return;
    try {
        m_editing->finish();
        if (DeptADOQuery->isEmpty()) {
            addRoot();
            return;
        }
        // A root, or the operator's own department, has no sibling within the subtree.
        const QString parent = text(*DeptADOQuery, QStringLiteral("PLvCode"));
        if (parent.isEmpty() || text(*DeptADOQuery, QStringLiteral("LvCode")) == OperatorDeptLvCode)
            return;
        // A sibling is a new child of the current department's parent.
        addChild(parent);
    } catch (const DbError &e) {
        showError(e.message());
    }
}

void TDeptEditForm::AppendSubBtnClick()
{
    if (!DeptADOQuery->isOpen())
        return;
    try {
        m_editing->finish();
        if (DeptADOQuery->isEmpty())
            addRoot();
        else
            addChild(text(*DeptADOQuery, QStringLiteral("LvCode")));
    } catch (const DbError &e) {
        showError(e.message());
    }
}

void TDeptEditForm::DelBtnClick()
{
    if (!DeptADOQuery->isOpen() || DeptADOQuery->isEmpty())
        return;
    try {
        m_editing->finish();
        // Children are looked for in the cache, unsaved ones included.
        if (HasChildren(codeRows(), text(*DeptADOQuery, QStringLiteral("LvCode")))) {
            showError(QStringLiteral("本部门有下级部门,不可删除！"));
            return;
        }
        const QVariant id = DeptADOQuery->value(QStringLiteral("Id"));
        // Staff are looked up in the database by Id with the dialect's one-row limit, since one
        // row is enough; an invalid result means no staff. The check is repeated at save, because
        // staff may be added meanwhile.
        if (!id.isNull()
            && AppDb()
                   .scalar(QStringLiteral("select Id from H_Staffer where DeptId = :id ") + SqlDialect(AppDb()).limit(1),
                           QVariantMap{{QStringLiteral("id"), id}})
                   .isValid()) {
            showError(QStringLiteral("本部门有职员,不可删除！"));
            return;
        }
    } catch (const DbError &e) {
        showError(e.message());
        return;
    }
    try {
        if (DeptADOQuery->count() == 1)
            DeptADOQuery->first();
        // The deletion stays pending in the cache until 保存.
        DeptADOQuery->deleteRecord();
    } catch (const DbError &) {
        // The row stays; there is nothing the operator could do about it.
    }
}

bool TDeptEditForm::DeptdxDBTreeViewDragDropTreeNode(int draggedBookmark, int targetBookmark)
{
    // Invalid bookmarks, a drop onto itself and a drop onto its current parent change nothing and
    // are refused.
    if (!DeptADOQuery->isOpen() || draggedBookmark < 0 || targetBookmark < 0 || draggedBookmark == targetBookmark)
        return false;
    const DeptCodeRows rows = codeRows();
    const auto find = [&rows](int bookmark) {
        return std::find_if(rows.cbegin(), rows.cend(), [bookmark](const DeptCodeRow &r) { return r.handle == bookmark; });
    };
    const auto dragged = find(draggedBookmark);
    const auto target = find(targetBookmark);
    if (dragged == rows.cend() || target == rows.cend() || dragged->pLvCode == target->lvCode)
        return false;
    // Walk up from the target by the parents as they are now (moves not yet saved included):
    // meeting the dragged department means the target lies in its subtree.
    QHash<QString, QString> parentOf;
    for (const DeptCodeRow &r : rows)
        parentOf.insert(r.lvCode, r.pLvCode);
    QSet<QString> seen;
    // Dragging "01" onto "010203" walks 010203, then its parent 0102, then 01; it meets the
    // dragged code and refuses. The seen set stops the walk if the parent links form a loop.
    for (QString code = target->lvCode; !code.isEmpty() && !seen.contains(code); code = parentOf.value(code)) {
        if (code == dragged->lvCode)
            return false;
        seen.insert(code);
    }
    try {
        m_editing->finish();
        // The dragged row may be hidden by a filter, so the cursor moves to it with all rows
        // shown.
        withAllRows([this, draggedBookmark, &target] {
            DeptADOQuery->gotoBookmark(draggedBookmark);
            DeptADOQuery->edit();
            DeptADOQuery->setValue(QStringLiteral("PLvCode"), target->lvCode);
            DeptADOQuery->post();
        });
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    return true;
}

bool TDeptEditForm::recodeTree()
{
    // RecodeTree renumbers a copy; its rows are paired with the snapshot by position, and each
    // changed row is found again through its handle.
    const DeptCodeRows before = codeRows();
    DeptCodeRows after = before;
    try {
        RecodeTree(after);
    } catch (const LevelCodeError &e) {
        // A tree that cannot be coded stops here, before anything in the cache is changed.
        showError(e.message());
        return false;
    }
    withAllRows([this, &before, &after] {
        for (std::size_t i = 0; i < after.size(); ++i) {
            const DeptCodeRow &was = before[i];
            const DeptCodeRow &now = after[i];
            // Only rows whose level code or parent changed are edited; a new LvCode also gives a
            // new Code.
            if (was.lvCode == now.lvCode && was.pLvCode == now.pLvCode)
                continue;
            DeptADOQuery->gotoBookmark(now.handle);
            DeptADOQuery->edit();
            if (was.lvCode != now.lvCode) {
                DeptADOQuery->setValue(QStringLiteral("LvCode"), now.lvCode);
                DeptADOQuery->setValue(QStringLiteral("Code"), DeptCodeOf(now.lvCode));
            }
            if (was.pLvCode != now.pLvCode)
                DeptADOQuery->setValue(QStringLiteral("PLvCode"), now.pLvCode);
            DeptADOQuery->post();
        }
    });
    return true;
}

void TDeptEditForm::followTakenDepartments(const DeptCodeRows &before)
{
    // A department taken back as stored keeps its sub-departments: they are coded under it again.
    QHash<QString, QString> codeOf;   // Id -> code before taking
    for (const DeptCodeRow &row : before)
        codeOf.insert(row.id, row.lvCode);
    // After taking back, a department whose code went from "0103" back to the stored "0102" maps
    // "0103" to "0102"; new rows and unchanged ones add no entry.
    QHash<QString, QString> moved;    // code before taking -> stored code
    const DeptCodeRows after = codeRows();
    for (const DeptCodeRow &row : after) {
        const auto was = codeOf.constFind(row.id);
        if (was != codeOf.constEnd() && was.value() != row.lvCode && !was.value().isEmpty())
            moved.insert(was.value(), row.lvCode);
    }
    if (moved.isEmpty())
        return;
    withAllRows([this, &after, &codeOf, &moved] {
        for (const DeptCodeRow &row : after) {
            if (codeOf.value(row.id) != row.lvCode || !moved.contains(row.pLvCode))
                continue;   // itself taken back, or not under one that was
            DeptADOQuery->gotoBookmark(row.handle);
            DeptADOQuery->edit();
            // A child still pointing at "0103" is re-parented under "0102"; recodeTree then
            // renumbers it beneath that parent.
            DeptADOQuery->setValue(QStringLiteral("PLvCode"), moved.value(row.pLvCode));
            DeptADOQuery->post();
        }
    });
    recodeTree();
}

void TDeptEditForm::followChangedCodes(Database &db, const QHash<QString, QString> &storedCodes)
{
    // Departments whose stored code differs from their current code, matched by Id; rows not yet
    // stored have no stored code and are left out.
    QHash<QString, QString> changed;   // stored code -> new code
    for (const DeptCodeRow &row : codeRows()) {
        const auto stored = storedCodes.constFind(row.id);
        if (stored != storedCodes.constEnd() && !stored.value().isEmpty() && stored.value() != row.lvCode)
            changed.insert(stored.value(), row.lvCode);
    }
    if (changed.isEmpty())
        return;

    // An operator's scope is a subtree: a scope at or below a changed code moves with it.
    QSqlQuery operators = db.exec(QStringLiteral("select Id, DeptLvCode from S_CZRYB where DeptLvCode is not null"));
    QList<QVariantList> scopes;
    while (operators.next()) {
        // With "0101" now "0203", an operator scoped to "010105" moves to "020305"; a scope
        // outside the changed codes stays as it is.
        const QString scope = operators.value(1).toString().trimmed();
        const QString moved = followCode(scope, changed);
        if (moved != scope)
            scopes.append({moved, operators.value(0)});
    }
    if (!scopes.isEmpty()) {
        QSqlQuery update = db.prepare(QStringLiteral("update S_CZRYB set DeptLvCode = ? where Id = ?"));
        for (const QVariantList &values : std::as_const(scopes))
            db.run(update, values);
    }

    // Transfer records name the departments before and after by their codes.
    QSqlQuery transfers = db.exec(
        QStringLiteral("select Id, DQBM, DHBM from H_DDJL where DQBM is not null or DHBM is not null"));
    QList<QVariantList> records;
    while (transfers.next()) {
        // Null codes stay null, because their empty text follows to itself; a record is rewritten
        // only when one of its codes moved.
        const QVariant before = transfers.value(1);
        const QVariant after = transfers.value(2);
        const QString movedBefore = followCode(before.toString().trimmed(), changed);
        const QString movedAfter = followCode(after.toString().trimmed(), changed);
        if (movedBefore != before.toString().trimmed() || movedAfter != after.toString().trimmed())
            records.append({before.isNull() ? before : QVariant(movedBefore),
                            after.isNull() ? after : QVariant(movedAfter), transfers.value(0)});
    }
    if (!records.isEmpty()) {
        QSqlQuery update = db.prepare(QStringLiteral("update H_DDJL set DQBM = ?, DHBM = ? where Id = ?"));
        for (const QVariantList &values : std::as_const(records))
            db.run(update, values);
    }
    // The logged-in operator's scope in memory follows too; SaveBtnClick puts it back if the save
    // then fails.
    OperatorDeptLvCode = followCode(OperatorDeptLvCode, changed);
}

bool TDeptEditForm::SaveBtnClick()
{
    if (!DeptADOQuery->isOpen())
        return false;
    try {
        m_editing->finish();
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    // Codes are rebuilt in the cache before the transaction, so what is written already has its
    // final codes.
    if (!recodeTree())
        return false;
    // Kept to restore the in-memory scope, which followChangedCodes changes before commit.
    QString operatorScope = OperatorDeptLvCode;
    try {
        Database &db = AppDb();
        SaveTransaction save(db);
        // The codes as stored, to tell which of them the save changes.
        QHash<QString, QString> storedCodes;
        // Read before apply, so these are the codes as they stood before this save.
        QSqlQuery stored = db.exec(QStringLiteral("select Id, LvCode from H_Depart where LvCode like :DeptLvCode"),
                                   QVariantMap{{QStringLiteral("DeptLvCode"), OperatorDeptLvCode + QLatin1Char('%')}});
        while (stored.next())
            storedCodes.insert(stored.value(0).toString(), stored.value(1).toString().trimmed());
        // A department deleted here that another clerk has given staff meanwhile stays.
        QList<std::pair<QString, QString>> deleted;
        // Deleted rows are listed before apply writes them.
        for (const int bookmark : DeptADOQuery->pendingBookmarks())
            if (DeptADOQuery->rowStatus(bookmark) == DataSet::RowStatus::Deleted)
                deleted.append({DeptADOQuery->row(bookmark).value(QStringLiteral("Id")).toString(),
                                 DeptADOQuery->row(bookmark).value(QStringLiteral("Name")).toString()});
        save.apply(*DeptADOQuery, kTable, {QStringLiteral("Id")});
        // Throwing before commit sends the whole save into the failure path, deletion included.
        for (const auto &[id, name] : deleted)
            if (db.scalar(QStringLiteral("select count(*) from H_Staffer where DeptId=:id"), QVariantMap{{QStringLiteral("id"), id}})
                    .toInt()
                > 0)
                throw DbError::saveRefusal(QStringLiteral("部门“%1”有职员，不可删除！").arg(name));
        // Every staff row of the database takes its department's code.
        db.execute(QStringLiteral("update H_Staffer set DeptLvCode = H_Depart.LvCode from H_Depart "
                                  "where H_Staffer.DeptId = H_Depart.Id "
                                  "and (H_Staffer.DeptLvCode is null or H_Staffer.DeptLvCode <> H_Depart.LvCode)"));
        // Runs on the same database inside the open transaction, before commit.
        followChangedCodes(db, storedCodes);
        save.commit();
    } catch (const DbError &e) {
        // A failure after followChangedCodes would otherwise leave the operator's scope at codes
        // that were never stored.
        OperatorDeptLvCode = operatorScope;
        SaveFailureHandling how;
        how.name = [](const ConflictRow &row) {
            return ConflictRowText(row, {QStringLiteral("Code"), QStringLiteral("Name")});
        };
        DeptCodeRows before;
        // Codes are captured before rows are taken back as stored, so followTakenDepartments can
        // re-parent the children of departments whose codes return.
        how.beforeTaking = [this, &before] { before = codeRows(); };
        how.taken = [this, &before] { followTakenDepartments(before); };
        TellSaveFailure(AppDb(), e, QStringLiteral("保存失败！"), how);
        return false;
    }
    // The choosers are made anew at their next use, and other windows are told that the
    // departments changed.
    InvalidateChoosers();
    Q_EMIT AppContext::instance().notices().departmentsSaved();
    return true;
}

void TDeptEditForm::FromExcelButtonClick()
{
    if (!DeptADOQuery->isOpen())
        return;
    // A refused value waits in its editor for correction.
    if (!m_editing->commitEditor())
        return;
    // Unsaved changes are offered for saving first; Stay cancels the import.
    if (HasPendingUpdates(DeptADOQuery)
        && AskToSaveChanges([this] { return SaveBtnClick(); }) == SaveAnswer::Stay)
        return;
    if (!runImport || !runImport(this))
        return;
    try {
        // After a successful import the departments are read again from the database.
        openDepartments();
    } catch (const DbError &e) {
        showError(e.message());
    }
}

void TDeptEditForm::ToExcelButtonClick()
{
    if (!DeptADOQuery->isOpen())
        return;
    if (!m_editing->commitEditor())
        return;
    // Columns hidden now are remembered by index, so exactly those are hidden again after the
    // export.
    QList<int> hidden;
    for (int i = 0; i < DepartDBGridEh->columnCount(); ++i) {
        if (!DepartDBGridEh->column(i).isVisible()) {
            hidden << i;
            DepartDBGridEh->setColumnVisible(i, true);
        }
    }
    // All departments are exported, whatever the filter shows.
    withAllRows([this] { ExportGridWithDialog(DepartDBGridEh, QStringLiteral("部门列表")); });
    for (const int i : std::as_const(hidden))
        DepartDBGridEh->setColumnVisible(i, false);
}

void TDeptEditForm::CloseBtnClick()
{
    // close() goes through closeEvent, and so through the save question.
    close();
}

bool TDeptEditForm::mayClose()
{
    // A refused value was never stored: the window stays open for it to be corrected (or
    // cancelled with Esc).
    if (!m_editing->commitEditor())
        return false;
    return MayCloseAfterAsking(this, HasPendingUpdates(DeptADOQuery), [this] { return SaveBtnClick(); });
}

void TDeptEditForm::closeEvent(QCloseEvent *event)
{
    // The close box, 返回 and any other close() are refused while mayClose returns false.
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
}
