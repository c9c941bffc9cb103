/*
 * Operator management window. The left grid shows operators (S_CZRYB) and the right grid shows the
 * current operator's rights (S_CZRYFunction); read-only function and department lists feed their
 * lookups. A scroll in the operator or department set refilters the rights to the current
 * operator's Id with xtbs=1. Posting a newly inserted operator appends one right per function, all
 * set to 0. Changes stay cached until Save, which checks login codes, follows department codes by
 * Id and writes both sets in one transaction; closing asks about pending changes.
 */
#include "czrygl_form.h"

#include "editing_window.h"

#include "app_context.h"
#include "common.h"
#include "data_grid.h"
#include "data_set.h"
#include "dataset_helpers.h"
#include "enter_as_tab.h"
#include "filter_expression.h"
#include "grid_edit_finisher.h"
#include "grid_header_view.h"
#include "grid_title_sort.h"
#include "prompter.h"
#include "save_checks.h"
#include "save_failure.h"
#include "save_transaction.h"
#include "update_conflict.h"
#include "ui_services.h"

#include <QAction>
#include <QCloseEvent>
#include <QHash>
#include <QScopeGuard>
#include <QLabel>
#include <QHeaderView>
#include <QSplitter>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The even-row colour of both grids.
const QColor kLightGreen(0xC0, 0xDC, 0xC0);

// A panel with its heading on top and the grid filling the rest.
QWidget *headedPanel(const QString &heading, DataGrid *grid, QWidget *parent)
{
    auto *panel = new QWidget(parent);
    auto *title = new QLabel(heading, panel);
    title->setAlignment(Qt::AlignCenter);
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Raised);
    title->setMinimumHeight(title->sizeHint().height() + 8);
    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(title);
    layout->addWidget(grid, 1);
    return panel;
}

// Wide enough to show every column side by side, with room for the vertical scroll bar.
int widthForColumns(const DataGrid *grid)
{
    // The header length is the sum of the column widths, so for the operator grid it is 112 + 126
    // + 212 = 450 px. To that are added the frame on both sides, the scroll bar's width and 2 px
    // of slack.
    return grid->horizontalHeader()->length() + 2 * grid->frameWidth()
           + grid->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2;
}

} // namespace

TCZRYGLForm::TCZRYGLForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("CZRYGLForm"));
    setWindowTitle(QStringLiteral("操作人员管理"));

    CZRYADOQuery = new DataSet(this);
    CZRYADOQuery->setObjectName(QStringLiteral("CZRYADOQuery"));
    CZQXADOQuery = new DataSet(this);
    CZQXADOQuery->setObjectName(QStringLiteral("CZQXADOQuery"));
    FanctionADOQuery = new DataSet(this);
    FanctionADOQuery->setObjectName(QStringLiteral("FanctionADOQuery"));
    FanctionADOQuery->setReadOnly(true);
    DeptADOQuery = new DataSet(this);
    DeptADOQuery->setObjectName(QStringLiteral("DeptADOQuery"));
    DeptADOQuery->setReadOnly(true);

    CZRYADOQuery->addField(QStringLiteral("Code"), QMetaType::QString, 20).setLabel(QStringLiteral("登录编号"));
    CZRYADOQuery->addField(QStringLiteral("Pass"), QMetaType::QString, 40);
    CZRYADOQuery->addField(QStringLiteral("Name"), QMetaType::QString, 20).setLabel(QStringLiteral("操作员"));
    CZRYADOQuery->addField(QStringLiteral("DeptLvCode"), QMetaType::QString, 20).setLabel(QStringLiteral("管辖部门"));
    // Shows the department whose LvCode equals the operator's DeptLvCode, by its Name.
    CZRYADOQuery->addLookupField(QStringLiteral("DeptName"), QStringLiteral("DeptLvCode"), DeptADOQuery,
                                 QStringLiteral("LvCode"), QStringLiteral("Name"))
        .setLabel(QStringLiteral("管辖部门"))
        .setSize(50);
    CZRYADOQuery->addField(QStringLiteral("Id"), QMetaType::QString, 20);
    CZRYADOQuery->addField(QStringLiteral("MyFlag"), QMetaType::QString, 50);
    CZRYADOQuery->addField(QStringLiteral("MyTag"), QMetaType::Int);

    CZQXADOQuery->addField(QStringLiteral("Id"), QMetaType::Int).setReadOnly(true);
    CZQXADOQuery->addField(QStringLiteral("CZQX"), QMetaType::Int).setLabel(QStringLiteral("操作权限"));
    CZQXADOQuery->addField(QStringLiteral("XTbs"), QMetaType::Int);
    CZQXADOQuery->addField(QStringLiteral("RYId"), QMetaType::QString, 20);
    CZQXADOQuery->addField(QStringLiteral("FId"), QMetaType::QString, 10);
    // Shows the function whose Id equals the right's FId, by its Name.
    CZQXADOQuery->addLookupField(QStringLiteral("FName"), QStringLiteral("FId"), FanctionADOQuery,
                                 QStringLiteral("Id"), QStringLiteral("Name"))
        .setLabel(QStringLiteral("功能模块"))
        .setSize(50);

    FanctionADOQuery->addField(QStringLiteral("Name"), QMetaType::QString, 60);
    FanctionADOQuery->addField(QStringLiteral("Xtbs"), QMetaType::Int);
    FanctionADOQuery->addField(QStringLiteral("Code"), QMetaType::QString, 20);
    FanctionADOQuery->addField(QStringLiteral("BarCode"), QMetaType::QString, 20);
    FanctionADOQuery->addField(QStringLiteral("Id"), QMetaType::QString, 10);

    DeptADOQuery->addField(QStringLiteral("LvCode"), QMetaType::QString, 20);
    DeptADOQuery->addField(QStringLiteral("Code"), QMetaType::QString, 20);
    DeptADOQuery->addField(QStringLiteral("Name"), QMetaType::QString, 80);
    DeptADOQuery->addField(QStringLiteral("Id"), QMetaType::QString, 20);
    DeptADOQuery->addField(QStringLiteral("PLvCode"), QMetaType::QString, 20);

    const EditingToolBar tools = MakeEditingToolBar(this, QStringLiteral("Delbtn"));
    ToolBar = tools.bar;
    AppendBtn = tools.append;
    Delbtn = tools.remove;
    SaveBtn = tools.save;
    CloseBtn = tools.close;

    buildGrids();

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    splitter->addWidget(headedPanel(QStringLiteral("操作人员信息"), CZRYDBGridEh, splitter));
    splitter->addWidget(headedPanel(QStringLiteral("操作人员权限"), CZQXDBGridEh, splitter));
    splitter->setChildrenCollapsible(false);
    // All extra width goes to the rights pane; the operator pane keeps its starting width.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    // Neither pane gets narrower than its columns, so every column stays readable.
    for (DataGrid *grid : {CZRYDBGridEh, CZQXDBGridEh})
        grid->setMinimumWidth(widthForColumns(grid));
    splitter->setSizes({CZRYDBGridEh->minimumWidth(), CZQXDBGridEh->minimumWidth()});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    // The width is what the toolbar and both panes at their minimum widths need; the height is at
    // least 360.
    setMinimumSize(layout->minimumSize().width(), 360);
    resize(minimumWidth() + 60, 520);

    new EnterAsTab(this, EnterAsTab::Mode::EditingWindow);

    connect(AppendBtn, &QAction::triggered, this, &TCZRYGLForm::AppendBtnClick);
    connect(Delbtn, &QAction::triggered, this, &TCZRYGLForm::DelBtnClick);
    connect(SaveBtn, &QAction::triggered, this, &TCZRYGLForm::SaveBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TCZRYGLForm::CloseBtnClick);
    // The rights filter follows the current operator; a scroll in the department list also reruns
    // it.
    connect(CZRYADOQuery, &DataSet::afterScroll, this, &TCZRYGLForm::CZRYADOQueryAfterScroll);
    connect(DeptADOQuery, &DataSet::afterScroll, this, &TCZRYGLForm::CZRYADOQueryAfterScroll);
    // Runs after every post; addNewOperatorRights itself ignores rows that were not inserted or
    // that already have rights.
    connect(CZRYADOQuery, &DataSet::afterPost, this, &TCZRYGLForm::addNewOperatorRights);

    // Whether all four lists could be opened; a failure has already been shown.
    m_opened = FormCreate();
}

TCZRYGLForm::~TCZRYGLForm() = default;

void TCZRYGLForm::buildGrids()
{
    CZRYDBGridEh = new DataGrid(this);
    CZRYDBGridEh->setObjectName(QStringLiteral("CZRYDBGridEh"));
    CZRYDBGridEh->setDataSet(CZRYADOQuery);
    CZRYDBGridEh->clearColumns();
    CZRYDBGridEh->addColumn(QStringLiteral("Code"), {}, 112);
    CZRYDBGridEh->addColumn(QStringLiteral("Name"), {}, 126);
    // The lookup list lets the cell pick a department by LvCode while showing its Name.
    CZRYDBGridEh->addColumn(QStringLiteral("DeptName"), {}, 212)
        .setLookupList({QStringLiteral("LvCode"), QStringLiteral("Name")});

    CZQXDBGridEh = new DataGrid(this);
    CZQXDBGridEh->setObjectName(QStringLiteral("CZQXDBGridEh"));
    CZQXDBGridEh->setDataSet(CZQXADOQuery);
    CZQXDBGridEh->clearColumns();
    CZQXDBGridEh->addColumn(QStringLiteral("FName"), {}, 198).setReadOnly(true);
    // Its title inverts the rights instead of sorting (CZQXDBGridEhTitleClick).
    CZQXDBGridEh->addColumn(QStringLiteral("CZQX"), {}, 65)
        .setCheckBox()
        .setAlignment(Qt::AlignCenter)
        .setTitleButton(false);

    for (DataGrid *grid : {CZRYDBGridEh, CZQXDBGridEh}) {
        grid->setEvenRowColor(kLightGreen);
        // A click on a title button sorts by that column through GridMarkerSort and marks it.
        grid->setAutoSortMarking(true);
        connect(grid, &DataGrid::titleBtnClick, this,
                [grid](int, GridColumn *column) { GridMarkerSort(grid, column); });
    }
    // Every title click reaches CZQXDBGridEhTitleClick, which acts only for the CZQX column.
    connect(CZQXDBGridEh->gridHeader(), &GridHeaderView::titleClicked, this,
            [this](int modelColumn, Qt::KeyboardModifiers) { CZQXDBGridEhTitleClick(modelColumn); });

    // A new operator, however started, has an identifier and the root of all departments.
    m_operatorEditing = new GridEditFinisher(CZRYDBGridEh, [](DataSet &set) {
        set.setValue(QStringLiteral("Id"), NewId());
        set.setValue(QStringLiteral("DeptLvCode"), QStringLiteral("00"));
    });
    // Rights get no default values.
    m_rightsEditing = new GridEditFinisher(CZQXDBGridEh);
}

bool TCZRYGLForm::FormCreate()
{
    try {
        Database &db = AppDb();
        // The lookup sources and the rights set open before the operators, so that the operator
        // set's scroll, which needs the rights set open, finds its lists ready.
        if (!FanctionADOQuery->isOpen())
            FanctionADOQuery->open(db, QStringLiteral("SELECT * FROM S_FunctionList ORDER BY Id"));
        if (!CZQXADOQuery->isOpen())
            CZQXADOQuery->open(db, QStringLiteral("SELECT * FROM S_CZRYFunction  ORDER BY FId"));
        if (!DeptADOQuery->isOpen())
            DeptADOQuery->open(db, QStringLiteral("SELECT * FROM H_Depart ORDER BY LvCODE"));
        if (!CZRYADOQuery->isOpen())
            CZRYADOQuery->open(db, QStringLiteral("SELECT * FROM S_CZRYB ORDER BY CODE"));
        // Runs the filter once all four lists are open, whatever scroll notifications the opens
        // sent.
        CZRYADOQueryAfterScroll();
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    return true;
}

void TCZRYGLForm::showError(const QString &text)
{
    UiServices::prompter().error(text);
}

void TCZRYGLForm::CZRYADOQueryAfterScroll()
{
    if (!CZQXADOQuery->isOpen())
        return;   // still opening: FormCreate runs the filter once all lists are there
    // With no current operator, the filter asks for an empty RYID.
    QString filter = QStringLiteral("xtbs=1 and  RYID=''");
    if (CZRYADOQuery->isOpen() && !CZRYADOQuery->isEmpty())
        filter = QStringLiteral("xtbs=1 and RYID=")
                 + FilterExpression::quoted(CZRYADOQuery->value(QStringLiteral("Id")).toString());
    try {
        CZQXADOQuery->setFilter(filter);
        if (!CZQXADOQuery->isEmpty())
            CZQXADOQuery->first();
    } catch (const DbError &e) {
        showError(e.message());
    }
}

void TCZRYGLForm::addNewOperatorRights()
{
    const QString id = CZRYADOQuery->value(QStringLiteral("Id")).toString();
    // Only a row in Inserted status that has no rights row with its Id yet gets rights, so posting
    // the same new operator again adds none.
    if (CZRYADOQuery->rowStatus(CZRYADOQuery->bookmark()) != DataSet::RowStatus::Inserted
        || !CZQXADOQuery->lookup(QStringLiteral("RYId"), id, QStringLiteral("RYId")).isNull())
        return;
    // One rights row per function, in Id order, whatever the function's Xtbs; none allowed yet.
    const int idField = FanctionADOQuery->fieldIndex(QStringLiteral("Id"));
    const int xtbsField = FanctionADOQuery->fieldIndex(QStringLiteral("Xtbs"));
    CZQXADOQuery->disableControls();
    // Controls come back on even if an append or post throws midway.
    const auto enable = qScopeGuard([this] { CZQXADOQuery->enableControls(); });
    for (int row = 0; row < FanctionADOQuery->count(); ++row) {
        CZQXADOQuery->append();
        CZQXADOQuery->setValue(QStringLiteral("RYId"), id);
        CZQXADOQuery->setValue(QStringLiteral("FId"), FanctionADOQuery->valueAt(row, idField));
        CZQXADOQuery->setValue(QStringLiteral("XTbs"), FanctionADOQuery->valueAt(row, xtbsField));
        // 0 means the right is not granted.
        CZQXADOQuery->setValue(QStringLiteral("CZQX"), 0);
        CZQXADOQuery->post();
    }
}

void TCZRYGLForm::AppendBtnClick()
{
    if (!CZRYADOQuery->isOpen())
        return;
    // A refused value waits in its editor for correction.
    if (!m_operatorEditing->commitEditor() || !m_rightsEditing->commitEditor())
        return;
    // Posting at once gives the row Inserted status, so afterPost adds its rights rows.
    try {
        CZRYADOQuery->append();
        CZRYADOQuery->post();
    } catch (const DbError &e) {
        showError(e.message());
    }
    // Refilters to the new operator's rights, even after a failure.
    CZRYADOQueryAfterScroll();
    CZRYDBGridEh->setFocus();
}

void TCZRYGLForm::DelBtnClick()
{
    // With nothing to delete, the filter is still refreshed.
    if (!CZRYADOQuery->isOpen() || CZRYADOQuery->isEmpty()) {
        CZRYADOQueryAfterScroll();
        return;
    }
    if (!m_operatorEditing->commitEditor() || !m_rightsEditing->commitEditor())
        return;
    try {
        // All his rights, whatever their XTbs, then the operator.
        CZQXADOQuery->disableControls();
        const auto enable = qScopeGuard([this] { CZQXADOQuery->enableControls(); });
        // The filter leaves out xtbs, so all of this operator's rights are listed and deleted.
        CZQXADOQuery->setFilter(QStringLiteral("RYID=")
                                + FilterExpression::quoted(CZRYADOQuery->value(QStringLiteral("Id")).toString()));
        // Deletes the first row each time until the filtered view is empty.
        while (!CZQXADOQuery->isEmpty()) {
            CZQXADOQuery->first();
            CZQXADOQuery->deleteRecord();
        }
        // If a right cannot be deleted, the exception skips this line and the operator stays.
        CZRYADOQuery->deleteRecord();
    } catch (const DbError &e) {
        showError(e.message());
    }
    // Restores the xtbs=1 filter for the operator who is now current, replacing the RYID-only
    // filter set above.
    CZRYADOQueryAfterScroll();
}

bool TCZRYGLForm::loginCodesUnique()
{
    const int codeField = CZRYADOQuery->fieldIndex(QStringLiteral("Code"));
    // Codes are compared trimmed and upper-cased, so "ab " and "AB" collide; empty codes are not
    // checked.
    QHash<QString, QList<int>> rowsOfCode;   // trimmed upper-case code -> view rows
    for (int row = 0; row < CZRYADOQuery->count(); ++row) {
        const QString code = CZRYADOQuery->valueAt(row, codeField).toString().trimmed();
        if (!code.isEmpty())
            rowsOfCode[code.toUpper()].append(row);
    }
    for (const QList<int> &rows : std::as_const(rowsOfCode)) {
        if (rows.size() < 2)
            continue;
        // Codes repeated in rows nobody touched now are left alone; a change must not add one.
        for (const int row : rows) {
            // For example, if an unchanged row holds AB and another row is edited to ab, the
            // edited row is reported; two unchanged AB rows pass.
            if (CZRYADOQuery->rowStatus(CZRYADOQuery->bookmarkAt(row)) == DataSet::RowStatus::Unchanged)
                continue;
            const QString code = CZRYADOQuery->valueAt(row, codeField).toString().trimmed();
            // Record numbers start at 1, so this makes the offending row current before the
            // message appears.
            CZRYADOQuery->setRecNo(row + 1);
            showError(QStringLiteral("登录编号“%1”已有其他操作员使用，请改用其他编号后再保存！").arg(code));
            return false;
        }
    }
    return true;
}

bool TCZRYGLForm::SaveBtnClick()
{
    if (!CZRYADOQuery->isOpen() || !CZQXADOQuery->isOpen())
        return false;
    try {
        // Pending grid edits are finished first, so the code check and the save see them; a
        // failure stops the save.
        m_rightsEditing->finish();
        m_operatorEditing->finish();
    } catch (const DbError &e) {
        showError(e.message());
        return false;
    }
    if (!loginCodesUnique())
        return false;
    try {
        // Every cached row is sent, whatever the rights filter shows; after a failure every
        // change stays pending, so the operator can put it right and save again.
        SaveTransaction save(AppDb());
        // A scope chosen from the departments as this window read them is the scope of that
        // department as stored now.
        FollowDeptCodesById(
            AppDb(), *CZRYADOQuery, {QStringLiteral("DeptLvCode")},
            [this](const QString &code) {
                // Maps a code to the Id of its department as this window read the list.
                return DeptADOQuery->lookup(QStringLiteral("LvCode"), code, QStringLiteral("Id")).toString();
            },
            [this](const QString &id) {
                const QString name = DeptADOQuery->lookup(QStringLiteral("Id"), id, QStringLiteral("Name")).toString();
                // Falls back to the Id when the list has no department with that Id.
                return name.isEmpty() ? id : name;
            });
        // Both sets are written keyed on their Id field.
        save.apply(*CZRYADOQuery, QStringLiteral("S_CZRYB"), {QStringLiteral("Id")});
        save.apply(*CZQXADOQuery, QStringLiteral("S_CZRYFunction"), {QStringLiteral("Id")});
        save.commit();
    } catch (const DbError &e) {
        SaveFailureHandling how;
        // Names a conflicting row for the message: an operator by Code and Name, a right by its
        // operator's Code and Name plus the function; simplified collapses the blanks left by
        // empty lookups.
        how.name = [this](const ConflictRow &row) {
            if (row.set != CZQXADOQuery)
                return ConflictRowText(row, {QStringLiteral("Code"), QStringLiteral("Name")});
            // A right: its operator and the function.
            const QString ryId = ConflictRowText(row, {QStringLiteral("RYId")});
            return QStringList{CZRYADOQuery->lookup(QStringLiteral("Id"), ryId, QStringLiteral("Code")).toString(),
                               CZRYADOQuery->lookup(QStringLiteral("Id"), ryId, QStringLiteral("Name")).toString(),
                               ConflictRowText(row, {QStringLiteral("FName")})}
                .join(QLatin1Char(' '))
                .simplified();
        };
        // Called back to refilter the rights.
        how.taken = [this] { CZRYADOQueryAfterScroll(); };
        // The false result tells mayClose that saving failed.
        TellSaveFailure(AppDb(), e, QStringLiteral("保存失败！"), how);
        return false;
    }
    try {
        // The departments as stored now, which the scopes just saved follow.
        DeptADOQuery->close();
        DeptADOQuery->open(AppDb(), QStringLiteral("SELECT * FROM H_Depart ORDER BY LvCODE"));
    } catch (const DbError &e) {
        showError(e.message());
    }
    CZRYADOQueryAfterScroll();
    return true;
}

void TCZRYGLForm::CloseBtnClick()
{
    close();
}

void TCZRYGLForm::CZQXDBGridEhTitleClick(int modelColumn)
{
    const GridColumn *column = CZQXDBGridEh->columnByField(QStringLiteral("CZQX"));
    if (!column || column->modelColumn() != modelColumn || !CZQXADOQuery->isOpen() || CZQXADOQuery->isEmpty())
        return;
    // The guard returns to this row and turns controls back on even if a post throws.
    const int current = CZQXADOQuery->bookmark();
    CZQXADOQuery->disableControls();
    const auto restore = qScopeGuard([this, current] {
        CZQXADOQuery->gotoBookmark(current);
        CZQXADOQuery->enableControls();
    });
    try {
        // Flips only the rows in the current filter: any nonzero value becomes 0 and 0 becomes 1,
        // so rights 1, 0, 5 become 0, 1, 0.
        for (CZQXADOQuery->first(); !CZQXADOQuery->eof(); CZQXADOQuery->next()) {
            CZQXADOQuery->edit();
            CZQXADOQuery->setValue(QStringLiteral("CZQX"),
                                   CZQXADOQuery->value(QStringLiteral("CZQX")).toInt() != 0 ? 0 : 1);
            CZQXADOQuery->post();
        }
    } catch (const DbError &e) {
        showError(e.message());
    }
}

bool TCZRYGLForm::hasPendingUpdates() const
{
    // True when either set has cached changes not yet saved.
    return HasPendingUpdates(CZRYADOQuery) || HasPendingUpdates(CZQXADOQuery);
}

bool TCZRYGLForm::mayClose()
{
    // A refused value was never stored: the window stays open for it to be corrected (or
    // cancelled with Esc) rather than asking about a text that cannot be saved.
    if (!m_operatorEditing->commitEditor() || !m_rightsEditing->commitEditor())
        return false;
    // Passes the pending state and SaveBtnClick as the save step to the shared close prompt.
    return MayCloseAfterAsking(this, hasPendingUpdates(), [this] { return SaveBtnClick(); });
}

void TCZRYGLForm::closeEvent(QCloseEvent *event)
{
    // Ignoring the event keeps the window open.
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
}
