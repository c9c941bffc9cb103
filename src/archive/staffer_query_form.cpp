/*
 * A read-only staff archive query window. Choosing a node in the department tree, or a state in
 * the toolbar combo, sets CurLvCode and StatePattern; openStaff then rereads the staff list with
 * both. Each move in that list runs StafferADOQueryAfterScroll, which rereads the eleven
 * sub-record lists for the current staff Id and shows the three pictures from an in-memory cache
 * that is filled once per staff member. The Ready flag keeps the tree, combo and scroll handlers
 * idle while FormCreate or followDepartments rebuilds the lists. followDepartments answers the
 * departmentsSaved notice by rereading the tree and returning to the department and staff member
 * shown before.
 */
#include "staffer_query_form.h"

#include "app_context.h"
#include "archive_printing.h"
#include "common.h"
#include "data_grid.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "database.h"
#include "detail_panel.h"
#include "editing_window.h"
#include "enter_as_tab.h"
#include "grid_export.h"
#include "list_dialogs.h"
#include "program_globals.h"
#include "prompter.h"
#include "schema_tables.h"
#include "staffer_archive_parts.h"
#include "staffer_columns.h"
#include "sub_record_kinds.h"
#include "ui_services.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// The State parameter when no state is chosen: two '%' wildcards, the same pattern syntax as the
// level-code LIKE, so the state does not narrow the list.
const QString kAllPattern = QStringLiteral("%%");

} // namespace

// Order matters: the layout binds grids and the tree to the data sets, printing needs the built
// toolbar and grid, and FormCreate reads data only once every widget exists.
TStafferQueryForm::TStafferQueryForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StafferQueryForm"));
    setWindowTitle(QStringLiteral("职员档案查询"));
    buildDataSets();
    buildToolBar();
    buildLayout();
    // The sub-record lists a template reads follow the staff member through the scroll handler,
    // also while a print walks the list.
    Printing = HookUpArchivePrinting(this, ToolBar, PrintBtn, StafferDBGridEh, StafferADOQuery, PhotoADOQuery,
                                     [this](const QString &name) { return subRecord(name)->query; });
    new EnterAsTab(this, EnterAsTab::Mode::EditingWindow);
    // Its result is kept so that followDepartments ignores notices for a window whose lists could
    // not be read.
    m_opened = FormCreate();
    connect(&AppContext::instance().notices(), &AppNotices::departmentsSaved, this, &TStafferQueryForm::followDepartments);
}

TStafferQueryForm::~TStafferQueryForm() = default;

// A linear search comparing kind names without regard to case, so "gzjl" finds the same tab as
// "GZJL". The first match wins.
TStafferQueryForm::SubRecordTab *TStafferQueryForm::subRecord(const QString &name)
{
    for (SubRecordTab &tab : subRecords)
        if (tab.kind->name.compare(name, Qt::CaseInsensitive) == 0)
            return &tab;
    return nullptr;
}

// Every list here is read-only except the picture cache, which ShowPicture appends rows to. The
// DeptCode column takes its width from H_Depart.Code, so the joined value fits exactly.
void TStafferQueryForm::buildDataSets()
{
    DeptADOQuery = new DataSet(this);
    DeptADOQuery->setObjectName(QStringLiteral("DeptADOQuery"));
    DeptADOQuery->setReadOnly(true);
    DeclareDeptTreeFields(*DeptADOQuery);

    StafferADOQuery = new DataSet(this);
    StafferADOQuery->setObjectName(QStringLiteral("StafferADOQuery"));
    StafferADOQuery->setReadOnly(true);
    DeclareTableFields(*StafferADOQuery, QStringLiteral("H_Staffer"), StafferListFields());
    // The department comes with the staff member from the join, not by lookup.
    StafferADOQuery->addField(QStringLiteral("DeptCode"), QMetaType::QString,
                              FindField(QStringLiteral("H_Depart"), QStringLiteral("Code"))->size)
        .setLabel(StafferFieldCaption(QStringLiteral("DeptCode")));
    StafferADOQuery->addField(QStringLiteral("DeptName"), QMetaType::QString, 80)
        .setLabel(StafferFieldCaption(QStringLiteral("DeptName")));
    AddComputedStafferFields(*StafferADOQuery);

    // The pictures of the staff viewed so far; nothing is written back.
    PhotoADOQuery = new DataSet(this);
    PhotoADOQuery->setObjectName(QStringLiteral("PhotoADOQuery"));
    PhotoADOQuery->addField(QStringLiteral("Id"), QMetaType::QString, 20);
    for (const char *name : {"Photo", "Lefthand", "Righthand"})
        PhotoADOQuery->addField(QString::fromLatin1(name), QMetaType::QByteArray);

    // One tab per SubRecordKinds() entry, in that order. Tab order, subRecord lookup and the
    // afterScroll reread all follow this list.
    for (const SubRecordKind &kind : SubRecordKinds()) {
        SubRecordTab tab;
        tab.kind = &kind;
        tab.query = new DataSet(this);
        tab.query->setObjectName(kind.name + QStringLiteral("ADOQuery"));
        tab.query->setReadOnly(true);
        DeclareTableFields(*tab.query, kind.table, TableFieldNames(kind.table));
        subRecords << tab;
    }

    // Any move in the staff list refreshes the sub-records and pictures. openStaff and
    // followDepartments disable controls while rereading to hold this back.
    connect(StafferADOQuery, &DataSet::afterScroll, this, &TStafferQueryForm::StafferADOQueryAfterScroll);
}

// Each action gets a separator before it. The combo handler is gated by Ready, so FormCreate's
// FillStateCombo and setCurrentIndex(0) leave StatePattern at kAllPattern and read nothing.
void TStafferQueryForm::buildToolBar()
{
    ToolBar = MakeArchiveToolBar(this, ArchiveVariant::Query, StateBarCombo);

    const auto add = [this](const char *name, const char *caption, QStyle::StandardPixmap icon,
                            const QKeySequence &key = {}) {
        ToolBar->addSeparator();
        return AddWindowAction(this, ToolBar, QString::fromLatin1(name), QString::fromUtf8(caption), icon, key);
    };
    LookUpBtn = add("LookUpBtn", "查找", QStyle::SP_FileDialogContentsView);
    SetBtn = add("SetBtn", "设置", QStyle::SP_FileDialogListView, QKeySequence(Qt::CTRL | Qt::Key_T));
    SetBtn->setToolTip(QStringLiteral("设置档案列表的显示"));
    ToExcelBtn = add("ToExcelBtn", "导出", QStyle::SP_ArrowUp);
    ToExcelBtn->setToolTip(QStringLiteral("将档案数据导出到Excel文件"));
    PrintBtn = add("PrintBtn", "打印", QStyle::SP_FileIcon);   // its submenu: archive_printing
    CloseBtn = add("CloseBtn", "返回", QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q));

    connect(StateBarCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (Ready)
            StateBarComboChange();
    });
    connect(LookUpBtn, &QAction::triggered, this, &TStafferQueryForm::LookUpBtnClick);
    connect(SetBtn, &QAction::triggered, this, &TStafferQueryForm::SetBtnClick);
    connect(ToExcelBtn, &QAction::triggered, this, &TStafferQueryForm::ToExcelBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TStafferQueryForm::CloseBtnClick);
}

// Record pages come first, then the sub-record tabs in subRecords order, and the palm page last.
// The tree's change handler is gated by Ready, like the combo's.
void TStafferQueryForm::buildLayout()
{
    DeptdxDBTreeView = MakeDeptTree(this, DeptADOQuery, [this] {
        if (Ready)
            DeptdxDBTreeViewChange();
    });
    StafferDBGridEh = MakeStafferGrid(this, StafferADOQuery, ArchiveVariant::Query);

    StafferPanel = new DetailPanel(StafferADOQuery, this);
    StafferPageControl = new QTabWidget(this);
    StafferPageControl->setObjectName(QStringLiteral("StafferPageControl"));
    const RecordPages pages = AddRecordPages(StafferPageControl, StafferPanel, ArchiveVariant::Query);
    PhotoImage = pages.photo;
    Labelgl = pages.seniorityUnit;
    Labeldwgl = pages.ownSeniorityUnit;
    MyLabels = pages.attributeLabels;
    MyDBTextEdits = pages.attributeEditors;
    for (SubRecordTab &tab : subRecords)
        StafferPageControl->addTab(buildSubRecordTab(tab), tab.kind->tab);
    AddPalmPage(StafferPageControl, ArchiveVariant::Query, LeftImage, RightImage);
    // Memos are read-only; the boxes are so already.
    StafferPanel->setEditable(false);

    LayOutArchiveWindow(this, ToolBar, DeptdxDBTreeView, StafferDBGridEh, StafferPageControl, {285, 715});
}

// The grid fills the page with 2-pixel margins and is made read-only on top of its read-only data
// set.
QWidget *TStafferQueryForm::buildSubRecordTab(SubRecordTab &tab)
{
    const SubRecordKind &kind = *tab.kind;
    auto *page = new QWidget(StafferPageControl);
    tab.grid = MakeSubRecordGrid(page, kind, tab.query, ArchiveVariant::Query);
    tab.grid->setReadOnly(true);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(tab.grid, 1);
    return page;
}

// ---- Creation ---------------------------------------------------------------------------------

bool TStafferQueryForm::FormCreate()
{
    // Cleared so that the cursor moves below do not read staff before the tree is filled.
    Ready = false;
    // The operator's own subtree until a department is chosen: the list never shows more.
    CurLvCode = OperatorDeptLvCode.trimmed();
    StatePattern = kAllPattern;
    try {
        // The cache starts empty on each creation. Pictures are fetched again only for staff
        // viewed after this.
        PhotoADOQuery->close();
        PhotoADOQuery->openInMemory();
        FillStateCombo(StateBarCombo);
        ApplySeniorityUnits(Labelgl, Labeldwgl, StafferDBGridEh);
        ApplyCustomAttributes(*StafferADOQuery, *StafferDBGridEh, *StafferPanel, MyLabels, false);
        StateBarCombo->setCurrentIndex(0);
        DeptADOQuery->close();
        // With an operator level code of "01" this reads "01", "0101", "0102" and so on, parents
        // before children.
        DeptADOQuery->open(AppDb(), QStringLiteral("select * from H_Depart where LvCode Like :DeptLvCode order by Lvcode"),
                           QVariantMap{{QStringLiteral("DeptLvCode"), OperatorDeptLvCode + QLatin1Char('%')}});
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    DeptdxDBTreeView->fullExpand();
    // This first() happens while Ready is false, so the tree moves without reading staff.
    if (!DeptADOQuery->isEmpty())
        DeptADOQuery->first();
    Ready = true;
    // The window opens on the second department in level-code order (the first child of the
    // top one); the tree follows the move and the node change reads the staff list.
    if (!DeptADOQuery->isEmpty())
        DeptADOQuery->next();
    // A subtree of a single department has no second row: its list is read for that one.
    if (!StafferADOQuery->isOpen()) {
        // With no departments at all, CurLvCode stays the operator's own code.
        if (!DeptADOQuery->isEmpty())
            CurLvCode = DeptADOQuery->value(QStringLiteral("LvCode")).toString().trimmed();
        openStaff();
    }
    return true;
}

// ---- The staff list ---------------------------------------------------------------------------

QString TStafferQueryForm::currentStafferId() const
{
    // An empty Id is how later steps know there is no staff member: the sub-record lists open
    // empty and the picture boxes are blanked.
    if (!StafferADOQuery->isOpen() || StafferADOQuery->isEmpty())
        return {};
    return StafferADOQuery->value(QStringLiteral("Id")).toString();
}

void TStafferQueryForm::DeptdxDBTreeViewChange()
{
    // A negative bookmark means no node is selected, and nothing is reread.
    if (DeptdxDBTreeView->selectedBookmark() < 0)
        return;
    // Trimmed so that the '%' openStaff appends follows the code's last character and not padding.
    CurLvCode = DeptdxDBTreeView->selectedKey().trimmed();
    openStaff();
}

void TStafferQueryForm::StateBarComboChange()
{
    const QString text = StateBarCombo->currentText();
    const QString state = StateOfComboText(text);
    // For example, a combo text that maps to state X gives "%X%", which matches any state text
    // containing X.
    StatePattern = state.isEmpty() ? kAllPattern : QLatin1Char('%') + state + QLatin1Char('%');
    openStaff();
}

// The reopen itself runs with controls disabled so it does not refresh once per intermediate move.
// The guard re-enables them even when open throws.
void TStafferQueryForm::openStaff()
{
    try {
        StafferADOQuery->disableControls();
        const auto enable = qScopeGuard([this] { StafferADOQuery->enableControls(); });
        StafferADOQuery->close();
        StafferADOQuery->open(AppDb(), StafferQuerySql(),
                              QVariantMap{{QStringLiteral("DeptLvCode"), CurLvCode + QLatin1Char('%')},
                               {QStringLiteral("State"), StatePattern}});
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    // After a failed read the list is not positioned. The explicit refresh below then runs with no
    // current staff member and empties the sub-record lists and pictures.
    if (StafferADOQuery->isOpen() && !StafferADOQuery->isEmpty())
        StafferADOQuery->first();
    StafferADOQueryAfterScroll();
}

void TStafferQueryForm::followDepartments()
{
    // Skipped when FormCreate failed.
    if (!m_opened)
        return;
    // The tree as stored now, on the department and the staff member shown before.
    const QString dept = DeptADOQuery->isEmpty() ? QString() : DeptADOQuery->value(QStringLiteral("Id")).toString();
    const QString staffer = currentStafferId();
    // Held false across the reread so that the tree's node change and the staff list's moves start
    // no reads of their own.
    Ready = false;
    try {
        DeptADOQuery->close();
        DeptADOQuery->open(AppDb(), QStringLiteral("select * from H_Depart where LvCode Like :DeptLvCode order by Lvcode"),
                           QVariantMap{{QStringLiteral("DeptLvCode"), OperatorDeptLvCode + QLatin1Char('%')}});
    } catch (const DbError &e) {
        // Ready is restored so the window keeps answering the operator, and nothing else is moved.
        Ready = true;
        UiServices::prompter().error(e.message());
        return;
    }
    DeptdxDBTreeView->fullExpand();
    // When the remembered department no longer exists, or none was remembered, the tree falls back
    // to its first row.
    if (!DeptADOQuery->isEmpty() && (dept.isEmpty() || !DeptADOQuery->locate(QStringLiteral("Id"), dept)))
        DeptADOQuery->first();
    // Before a department was chosen the list is the operator's own subtree.
    if (!dept.isEmpty() && !DeptADOQuery->isEmpty())
        CurLvCode = DeptADOQuery->value(QStringLiteral("LvCode")).toString().trimmed();
    // Disabled around both the reopen and the locate, so the staff member shown before is found
    // without an intermediate refresh. The single explicit refresh at the end then shows that
    // member.
    StafferADOQuery->disableControls();
    {
        const auto enable = qScopeGuard([this] { StafferADOQuery->enableControls(); });
        openStaff();
        if (!staffer.isEmpty())
            StafferADOQuery->locate(QStringLiteral("Id"), staffer);
    }
    Ready = true;
    StafferADOQueryAfterScroll();
}

void TStafferQueryForm::StafferADOQueryAfterScroll()
{
    // Ignored during setup and reloads. The code that started those calls this again itself when
    // done.
    if (!Ready || StafferADOQuery->controlsDisabled())
        return;
    const QString id = currentStafferId();
    // A database error stops the loop and is told. The pictures are still shown afterwards.
    try {
        for (SubRecordTab &tab : subRecords) {
            tab.query->close();
            // Without a staff member the lists are empty, whatever rows lack one.
            if (id.isEmpty())
                tab.query->openInMemory();
            else
                tab.query->open(AppDb(), tab.kind->stafferSql(), QVariantMap{{QStringLiteral("StafferId"), id}});
        }
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    // The three come from one read: when it fails, it is told once and the boxes stay empty.
    if (!ShowPicture(QStringLiteral("Photo"), PhotoImage)) {
        LeftImage->setBytes({});
        RightImage->setBytes({});
        return;
    }
    ShowPicture(QStringLiteral("Lefthand"), LeftImage);
    ShowPicture(QStringLiteral("Righthand"), RightImage);
}

bool TStafferQueryForm::ShowPicture(const QString &name, PictureBox *image)
{
    // The box is blanked first, so a missing staff row or a failed read leaves it empty.
    const QString id = currentStafferId();
    image->setBytes({});
    if (id.isEmpty())
        return true;
    try {
        // On a cache miss, one query fetches all three pictures. The Lefthand and Righthand calls
        // that follow a Photo call then find the row cached. Null columns stay unset and show as
        // empty.
        if (!PhotoADOQuery->locate(QStringLiteral("Id"), id)) {
            QSqlQuery q = AppDb().exec(QStringLiteral("Select id,Photo,Lefthand,Righthand from H_Staffer where id=:id"),
                                       QVariantMap{{QStringLiteral("id"), id}});
            // A staff Id absent from H_Staffer caches nothing and is looked up again on the next
            // call.
            if (!q.next())
                return true;
            PhotoADOQuery->append();
            PhotoADOQuery->setValue(QStringLiteral("Id"), id);
            for (const char *picture : {"Photo", "Lefthand", "Righthand"}) {
                const QVariant v = q.value(QString::fromLatin1(picture));
                if (!v.isNull())
                    PhotoADOQuery->setValue(QString::fromLatin1(picture), v.toByteArray());
            }
            // Cached rows are never refreshed, so a picture changed elsewhere shows here only
            // after the window is created again.
            PhotoADOQuery->post();
        }
        image->setBytes(PhotoADOQuery->value(name).toByteArray());
    } catch (const DbError &e) {
        // Cancels the half-built cache row, so the next call retries the read.
        PhotoADOQuery->cancel();
        UiServices::prompter().error(e.message());
        return false;
    }
    return true;
}

// ---- Find, settings, export, close ------------------------------------------------------------

void TStafferQueryForm::LookUpBtnClick()
{
    // The find dialog opens only when there are rows to search.
    if (StafferADOQuery->isOpen() && !StafferADOQuery->isEmpty())
        ShowFindDialog(*StafferADOQuery, this);
}

void TStafferQueryForm::SetBtnClick()
{
    ShowColumnSettings(*StafferDBGridEh, this);
}

void TStafferQueryForm::ToExcelBtnClick()
{
    ExportGridWithDialog(StafferDBGridEh, QStringLiteral("职员档案"));
}

void TStafferQueryForm::CloseBtnClick()
{
    // Closes the window through the usual close event.
    close();
}
