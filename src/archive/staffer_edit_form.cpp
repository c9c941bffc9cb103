/*
 * The staff archive maintenance window: a department tree and a state combo filter an in-memory
 * staff list, whose current row drives a panel of editors, one tab per sub-record kind, and the
 * photograph and palm prints. FormCreate reads every list once. Tree node, state and current staff
 * member then only set filters, and every edit stays cached until SaveBtnClick sends all of it in
 * one SaveTransaction: staff first, then sub-records, the records of deleted staff, and finally
 * pictures. Pictures are fetched lazily per staff member into PhotoADOQuery, where RState above 0
 * marks an unsaved change. Ready silences reactions while lists are reloaded, and commandWaits
 * makes every command wait until a value an editor refused is corrected.
 */
#include "staffer_edit_form.h"

#include "app_context.h"
#include "archive_printing.h"
#include "choosers.h"
#include "common.h"
#include "data_grid.h"
#include "data_row.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "database.h"
#include "dataset_helpers.h"
#include "detail_panel.h"
#include "editing_window.h"
#include "enter_as_tab.h"
#include "file_dialogs.h"
#include "from_excel_form.h"
#include "grid_edit_finisher.h"
#include "grid_export.h"
#include "list_dialogs.h"
#include "program_globals.h"
#include "prompter.h"
#include "refused_value.h"
#include "save_checks.h"
#include "save_failure.h"
#include "save_transaction.h"
#include "side_by_side_reads.h"
#include "sql_dialect.h"
#include "schema_tables.h"
#include "staffer_archive_parts.h"
#include "staffer_columns.h"
#include "sub_record_kinds.h"
#include "ui_services.h"
#include "update_conflict.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Id of a single marker row in the picture cache; the loops that write pictures and record what
// was saved skip it, so it never reaches the database or m_readPictures.
const QString kNoPicture = QStringLiteral("none");
const QString kPictureFilter = QStringLiteral("JPEG 图片 (*.jpg *.jpeg)");
// The order is shared by index: element i of each list in m_readPictures, and of the lists built
// in ShowPicture and takeStoredPicture, belongs to kPictures[i].
const QStringList kPictures{QStringLiteral("Photo"), QStringLiteral("Lefthand"), QStringLiteral("Righthand")};

QVariant nullBytes()
{
    // A null QVariant that still carries the QByteArray type: isNull() is true, so it counts as
    // "no picture" in pictureValue and samePicture.
    return QVariant(QMetaType::fromType<QByteArray>());
}

// A picture as bytes, or null: one stored as nothing and one of no bytes are told apart.
QVariant pictureValue(const QVariant &v)
{
    return v.isNull() ? nullBytes() : QVariant(v.toByteArray());
}

bool samePicture(const QVariant &a, const QVariant &b)
{
    // Two nulls are the same picture and a null never equals a stored one, however short; two
    // non-null values compare byte for byte.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toByteArray() == b.toByteArray();
}

} // namespace

TStafferEditForm::TStafferEditForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("StafferEditForm"));
    setWindowTitle(QStringLiteral("职员档案管理"));
    // Datasets come first because the toolbar and layout bind grids, tree and panel to them;
    // printing is hooked up last, as it needs the toolbar, the 打印 button, the grid and the
    // datasets. Its callback looks a sub-record list up by name on each use.
    buildDataSets();
    buildToolBar();
    buildLayout();
    Printing = HookUpArchivePrinting(this, ToolBar, PrintBtn, StafferDBGridEh, StafferADOQuery, PhotoADOQuery,
                                     [this](const QString &name) { return subRecord(name)->query; });
    // Printing checks the same two guards as the window's commands, so nothing is printed while a
    // refused value waits.
    Printing->setCommandGuard([this] { return commandWaits(); }, [this] { return refusedValueWaits(); });
    new EnterAsTab(this, EnterAsTab::Mode::EditingWindow);
    // m_opened stays false when creation could not read its lists; followDepartments then ignores
    // department notices.
    m_opened = FormCreate();
    // When departments are saved elsewhere, followDepartments rereads them and brings the cached
    // codes up to date.
    connect(&AppContext::instance().notices(), &AppNotices::departmentsSaved, this, &TStafferEditForm::followDepartments);
}

TStafferEditForm::~TStafferEditForm()
{
    // Whatever holds the focus, the window's end writes nothing and tells nothing: an editor
    // losing the focus as the window goes must reach neither the lists nor this half-destroyed
    // window.
    delete StafferPanel;
    // The children still exist here: QObject deletes them only after this destructor's body has
    // run.
    for (DataGrid *grid : findChildren<DataGrid *>())
        grid->setRefusalsHeld(true);
    for (DataSet *set : findChildren<DataSet *>())
        set->disconnect(this);
}

TStafferEditForm::SubRecordTab *TStafferEditForm::subRecord(const QString &name)
{
    // The match ignores case. The button lambdas dereference the result without a check, so the
    // names they pass must be kind names from SubRecordKinds.
    for (SubRecordTab &tab : subRecords)
        if (tab.kind->name.compare(name, Qt::CaseInsensitive) == 0)
            return &tab;
    return nullptr;
}

void TStafferEditForm::buildDataSets()
{
    // DeptADOQuery feeds the tree and holds only the operator's subtree. DeptBADOQuery, declared
    // below, holds the whole H_Depart table and serves the lookup fields and the translations
    // between Id and LvCode.
    DeptADOQuery = new DataSet(this);
    DeptADOQuery->setObjectName(QStringLiteral("DeptADOQuery"));
    DeptADOQuery->setReadOnly(true);
    DeclareDeptTreeFields(*DeptADOQuery);

    DeptBADOQuery = new DataSet(this);
    DeptBADOQuery->setObjectName(QStringLiteral("DeptBADOQuery"));
    DeptBADOQuery->setReadOnly(true);

    StafferADOQuery = new DataSet(this);
    StafferADOQuery->setObjectName(QStringLiteral("StafferADOQuery"));
    DeclareTableFields(*StafferADOQuery, QStringLiteral("H_Staffer"), StafferListFields());
    const QString lvCode = QStringLiteral("LvCode");
    // DeptName and DeptCode are looked up from DeptLvCode against LvCode in the full department
    // list, so they follow any change of DeptLvCode without being stored.
    StafferADOQuery->addLookupField(QStringLiteral("DeptName"), QStringLiteral("DeptLvCode"), DeptBADOQuery, lvCode,
                                    QStringLiteral("Name"))
        .setLabel(StafferFieldCaption(QStringLiteral("DeptName")))
        .setSize(50);
    StafferADOQuery->addLookupField(QStringLiteral("DeptCode"), QStringLiteral("DeptLvCode"), DeptBADOQuery, lvCode,
                                    QStringLiteral("Code"))
        .setLabel(StafferFieldCaption(QStringLiteral("DeptCode")));
    AddComputedStafferFields(*StafferADOQuery);

    // The picture cache: one row per staff member whose pictures were fetched or changed.
    PhotoADOQuery = new DataSet(this);
    PhotoADOQuery->setObjectName(QStringLiteral("PhotoADOQuery"));
    PhotoADOQuery->addField(QStringLiteral("Id"), QMetaType::QString, 20);
    for (const char *name : {"Photo", "Lefthand", "Righthand"})
        PhotoADOQuery->addField(QString::fromLatin1(name), QMetaType::QByteArray);
    // RState is 0 for a row as read or as last saved, and 2 after a load or clear; any value above
    // 0 counts as unsaved in hasPendingUpdates, writePictures and picturesSaved.
    PhotoADOQuery->addField(QStringLiteral("RState"), QMetaType::Int);

    // subRecords is filled in SubRecordKinds order, which is why TransferKindIndex() can index it
    // directly. A kind with bound fields declares only those; otherwise every dictionary column of
    // its table is declared.
    for (const SubRecordKind &kind : SubRecordKinds()) {
        SubRecordTab tab;
        tab.kind = &kind;
        tab.query = new DataSet(this);
        tab.query->setObjectName(kind.name + QStringLiteral("ADOQuery"));
        DeclareTableFields(*tab.query, kind.table, kind.boundFields.isEmpty() ? TableFieldNames(kind.table) : kind.boundFields);
        subRecords << tab;
    }
    // DQBM and DHBM hold department LvCodes, so the transfer grid shows names through the same
    // full department list.
    DataSet *transfers = subRecords[TransferKindIndex()].query;
    transfers->addLookupField(QStringLiteral("DqbmName"), QStringLiteral("DQBM"), DeptBADOQuery, lvCode,
                              QStringLiteral("Name"))
        .setLabel(QStringLiteral("调前部门"));
    transfers->addLookupField(QStringLiteral("DHBMName"), QStringLiteral("DHBM"), DeptBADOQuery, lvCode,
                              QStringLiteral("Name"))
        .setLabel(QStringLiteral("调后部门"));

    // Each move of the staff cursor refilters the sub-record lists and shows the pictures of the
    // new row.
    connect(StafferADOQuery, &DataSet::afterScroll, this, &TStafferEditForm::StafferADOQueryAfterScroll);
    // A move made while the controls were disabled only set m_followPending; this replays the
    // follow once when the controls come back.
    connect(StafferADOQuery, &DataSet::controlsEnabled, this, [this] {
        if (m_followPending)
            StafferADOQueryAfterScroll();
    });
    // PyJm is recomputed only while the staff row is being edited or inserted, so reading,
    // filtering or cancelling never touches it.
    connect(StafferADOQuery, &DataSet::fieldChanged, this, [this](const QString &field) {
        if (field.compare(QLatin1String("Name"), Qt::CaseInsensitive) == 0
            && StafferADOQuery->state() != DataSet::State::Browse)
            StafferADOQuery->setValue(QStringLiteral("PyJm"),
                                      PinyinInitials(StafferADOQuery->value(QStringLiteral("Name")).toString()));
    });
    // Changing a transfer row's destination department moves the staff member to it at once,
    // through moveAfterTransfer.
    connect(transfers, &DataSet::fieldChanged, this, [this, transfers](const QString &field) {
        if (field.compare(QLatin1String("DHBM"), Qt::CaseInsensitive) == 0
            && transfers->state() != DataSet::State::Browse)
            moveAfterTransfer();
    });
}

void TStafferEditForm::buildToolBar()
{
    ToolBar = MakeArchiveToolBar(this, ArchiveVariant::Edit, StateBarCombo);

    const auto add = [this](const char *name, const char *caption, QStyle::StandardPixmap icon,
                            const QKeySequence &key = {}) {
        return AddWindowAction(this, ToolBar, QString::fromLatin1(name), QString::fromUtf8(caption), icon, key);
    };
    AppendBtn = add("AppendBtn", "增加", QStyle::SP_FileDialogNewFolder, QKeySequence(Qt::CTRL | Qt::Key_A));
    Delbtn = add("Delbtn", "删除", QStyle::SP_TrashIcon, QKeySequence(Qt::CTRL | Qt::Key_D));
    ChangBtn = add("ChangBtn", "批量修改", QStyle::SP_FileDialogDetailedView);
    SaveBtn = add("SaveBtn", "保存", QStyle::SP_DialogSaveButton, QKeySequence(Qt::CTRL | Qt::Key_S));
    FromExcelBtn = add("FromExcelBtn", "导入", QStyle::SP_ArrowDown);
    FromExcelBtn->setToolTip(QStringLiteral("从Excel文件导入档案数据"));
    ToExcelBtn = add("ToExcelBtn", "导出", QStyle::SP_ArrowUp);
    ToExcelBtn->setToolTip(QStringLiteral("将档案数据导出到Excel文件"));
    PrintBtn = add("PrintBtn", "打印", QStyle::SP_FileIcon);   // its submenu: archive_printing
    SetBtn = add("SetBtn", "设置", QStyle::SP_FileDialogListView, QKeySequence(Qt::CTRL | Qt::Key_T));
    SetBtn->setToolTip(QStringLiteral("设置档案列表的显示"));
    LookUpBtn = add("LookUpBtn", "查找", QStyle::SP_FileDialogContentsView);
    ToolBar->addSeparator();
    CloseBtn = add("CloseBtn", "返回", QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q));

    // The signal fires after the index has already changed. The blocker puts the previous index
    // back without a second signal, so the old state stays visible while refusedValueWaits reports
    // a refused value. Only when none waits is the chosen index restored and remembered in
    // m_stateIndex. Ready is false during loading, so setting the index there filters nothing.
    connect(StateBarCombo, &QComboBox::currentIndexChanged, this, [this] {
        if (!Ready)
            return;
        // The list's state shows while a refused value is told; the one chosen once it may go.
        const int chosen = StateBarCombo->currentIndex();
        const QSignalBlocker keep(StateBarCombo);
        StateBarCombo->setCurrentIndex(m_stateIndex);
        if (refusedValueWaits())
            return;
        StateBarCombo->setCurrentIndex(chosen);
        m_stateIndex = chosen;
        StateBarComboChange();
    });
    connect(AppendBtn, &QAction::triggered, this, &TStafferEditForm::AppendBtnClick);
    connect(Delbtn, &QAction::triggered, this, &TStafferEditForm::DelbtnClick);
    connect(ChangBtn, &QAction::triggered, this, &TStafferEditForm::ChangBtnClick);
    connect(SaveBtn, &QAction::triggered, this, &TStafferEditForm::SaveBtnClick);
    connect(FromExcelBtn, &QAction::triggered, this, &TStafferEditForm::FromExcelBtnClick);
    connect(ToExcelBtn, &QAction::triggered, this, &TStafferEditForm::ToExcelBtnClick);
    connect(SetBtn, &QAction::triggered, this, &TStafferEditForm::SetBtnClick);
    connect(LookUpBtn, &QAction::triggered, this, &TStafferEditForm::LookUpBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TStafferEditForm::CloseBtnClick);
}

void TStafferEditForm::buildLayout()
{
    // The tree's changes are ignored until Ready, so loading and reloading the department list do
    // not refilter the staff list.
    DeptdxDBTreeView = MakeDeptTree(this, DeptADOQuery, [this] {
        if (Ready)
            DeptdxDBTreeViewChange();
    });
    StafferDBGridEh = MakeStafferGrid(this, StafferADOQuery, ArchiveVariant::Edit);
    // Both guards veto a move to another staff row or tree node while a refused value is still in
    // its editor.
    StafferDBGridEh->setRowMoveGuard([this] { return !refusedValueWaits(); });
    DeptdxDBTreeView->setNodeChangeGuard([this] { return !refusedValueWaits(); });

    // The panel binds its editors to the current StafferADOQuery row; its only button, DeptName's,
    // opens the department chooser.
    StafferPanel = new DetailPanel(StafferADOQuery, this);
    connect(StafferPanel, &DetailPanel::buttonClicked, this, &TStafferEditForm::DeptNameDBButtonEditPropertiesButtonClick);
    StafferPageControl = new QTabWidget(this);
    StafferPageControl->setObjectName(QStringLiteral("StafferPageControl"));
    const RecordPages pages = AddRecordPages(StafferPageControl, StafferPanel, ArchiveVariant::Edit);
    StafferPanel->editor(QStringLiteral("DeptName"))->setObjectName(QStringLiteral("DeptNameDBButtonEdit"));
    PhotoImage = pages.photo;
    Labelgl = pages.seniorityUnit;
    Labeldwgl = pages.ownSeniorityUnit;
    MyLabels = pages.attributeLabels;
    // In the Edit variant the attribute editors are combos, which makes this cast hold; the query
    // variant builds text edits instead.
    for (QWidget *editor : pages.attributeEditors)
        MyDBComboBoxes << static_cast<QComboBox *>(editor);
    // Sub-record tabs follow the five record pages, and the palm page comes last.
    for (SubRecordTab &tab : subRecords)
        StafferPageControl->addTab(buildSubRecordTab(tab), tab.kind->tab);
    AddPalmPage(StafferPageControl, ArchiveVariant::Edit, LeftImage, RightImage);

    // Each picture box gets named menu items wired to the field they write; the field and box are
    // captured by value, so each lambda keeps its own pair.
    const auto pictureMenu = [this](PictureBox *image, const QString &field, const char *menu, const char *load,
                                    const char *save, const char *clear) {
        image->menu()->setObjectName(QString::fromLatin1(menu));
        image->loadItem->setObjectName(QString::fromLatin1(load));
        image->saveItem->setObjectName(QString::fromLatin1(save));
        image->clearItem->setObjectName(QString::fromLatin1(clear));
        connect(image->loadItem, &QAction::triggered, this, [=, this] { LoadPictureFromFile(field, image); });
        connect(image->saveItem, &QAction::triggered, this, [=, this] { SavePictureToFile(image); });
        connect(image->clearItem, &QAction::triggered, this, [=, this] { ClearPicture(field, image); });
    };
    pictureMenu(PhotoImage, QStringLiteral("Photo"), "PopupMenu1", "m_pop1", "m_pop2", "m_pop3");
    pictureMenu(LeftImage, QStringLiteral("Lefthand"), "LeftPopupMenu", "leftMenuItem1", "leftMenuItem2",
                "leftMenuItem3");
    pictureMenu(RightImage, QStringLiteral("Righthand"), "RightPopupMenu", "rightMenuItem1", "rightMenuItem2",
                "rightMenuItem");

    // The tree starts at 200 and the rest at 800 of the split.
    LayOutArchiveWindow(this, ToolBar, DeptdxDBTreeView, StafferDBGridEh, StafferPageControl, {200, 800});
}

QWidget *TStafferEditForm::buildSubRecordTab(SubRecordTab &tab)
{
    const SubRecordKind &kind = *tab.kind;
    auto *page = new QWidget(StafferPageControl);
    tab.grid = MakeSubRecordGrid(page, kind, tab.query, ArchiveVariant::Edit);
    DataGrid *grid = tab.grid;
    // A row started by typing into the grid belongs to the current staff member.
    tab.editing = new GridEditFinisher(grid, [this](DataSet &set) {
        set.setValue(QStringLiteral("StafferId"), currentStafferId());
    });

    tab.appendButton = new QPushButton(QStringLiteral("增加"), page);
    tab.appendButton->setObjectName(kind.buttonPrefix + QStringLiteral("AppBtn"));
    tab.deleteButton = new QPushButton(QStringLiteral("删除"), page);
    tab.deleteButton->setObjectName(kind.buttonPrefix + QStringLiteral("DelBtn"));
    const QString name = kind.name;
    // The lambdas capture the kind's name and look the tab up at click time, rather than keeping a
    // reference into subRecords.
    connect(tab.appendButton, &QPushButton::clicked, this, [this, name] { subRecordAppend(*subRecord(name)); });
    connect(tab.deleteButton, &QPushButton::clicked, this, [this, name] { subRecordDelete(*subRecord(name)); });

    // 删除 keeps its place while hidden, so that 增加 never moves and a second click on it
    // never lands on 删除.
    QSizePolicy keepPlace = tab.deleteButton->sizePolicy();
    keepPlace.setRetainSizeWhenHidden(true);
    tab.deleteButton->setSizePolicy(keepPlace);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(tab.appendButton);
    buttons->addWidget(tab.deleteButton);
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    // The grid takes all extra height; the button row stays at its natural height beneath it.
    l->addWidget(grid, 1);
    l->addLayout(buttons);
    return page;
}

// ---- Creation ---------------------------------------------------------------------------------

bool TStafferEditForm::FormCreate()
{
    // While Ready is false, the tree, state combo and scroll handlers do nothing, so the loading
    // below triggers no filtering or picture fetching.
    Ready = false;
    try {
        Database &db = AppDb();
        // The eleven whole tables are read on connections of their own while the staff list
        // and the code lists are read here, all in one committed state until finish().
        SideBySideReads subRecordReads(db);
        // Only closed lists are queued, so a list already open is not read again.
        for (SubRecordTab &tab : subRecords)
            if (!tab.query->isOpen())
                subRecordReads.add(*tab.query, tab.kind->sql());
        // The side reads start before the main reads, so both run at the same time.
        subRecordReads.start();
        if (!DeptBADOQuery->isOpen())
            DeptBADOQuery->open(db, QStringLiteral("select * from H_Depart order by Lvcode"));
        // The picture cache is emptied, so every picture is fetched again as staff members are
        // shown.
        PhotoADOQuery->close();
        PhotoADOQuery->openInMemory();

        // For example, an operator department code 01 gives the pattern 01%, which matches 01,
        // 0101, 0102 and deeper codes; the same pattern limits the staff list and the tree.
        const QVariantMap subtree{{QStringLiteral("DeptLvcode"), OperatorDeptLvCode + QLatin1Char('%')}};
        // The scope guard re-enables the controls even when open throws, so the list is never left
        // disabled.
        StafferADOQuery->disableControls();
        {
            const auto enable = qScopeGuard([this] { StafferADOQuery->enableControls(); });
            StafferADOQuery->close();
            StafferADOQuery->open(db, StafferListSql(), subtree);
        }
        DeptADOQuery->close();
        DeptADOQuery->open(db, QStringLiteral("select * from H_Depart where LvCode Like :DeptLvcode order by Lvcode"),
                           subtree);
        // The code lists, state combo, seniority units and custom attributes are filled only after
        // the staff list is open, since the last of these reads its columns.
        fillCodedEditors();
        FillStateCombo(StateBarCombo);
        ApplySeniorityUnits(Labelgl, Labeldwgl, StafferDBGridEh);
        ApplyCustomAttributes(*StafferADOQuery, *StafferDBGridEh, *StafferPanel, MyLabels, true);
        // indexLoadedRows needs the sub-record rows, so it runs only after finish().
        subRecordReads.finish();
        for (SubRecordTab &tab : subRecords)
            indexLoadedRows(tab);
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    // Index 0 is the all-states entry; Ready is still false, so this filters nothing.
    StateBarCombo->setCurrentIndex(0);
    m_stateIndex = 0;
    DeptdxDBTreeView->fullExpand();
    Ready = true;
    // The filter is applied explicitly for the first department. With an empty tree an empty code
    // is passed, and applyStafferFilter then shows nobody.
    if (!DeptADOQuery->isEmpty()) {
        DeptADOQuery->first();
        DeptdxDBTreeViewChange();
    } else {
        applyStafferFilter(QString());
    }
    // With Ready now true, the sub-records and pictures of the row the filter settled on are
    // shown.
    StafferADOQueryAfterScroll();
    return true;
}

void TStafferEditForm::fillCodedEditors()
{
    // Both tabs' rows are scanned; only rows with a code category get items, read per row in one
    // query each.
    QList<DetailRow> rows = StafferBasicRows(ArchiveVariant::Edit) + StafferExtraRows(ArchiveVariant::Edit);
    for (const DetailRow &row : rows) {
        if (row.codeCategory == 0)
            continue;
        // The states in code order; the other categories in code order, then by entry.
        const QString sql = row.codeCategory == 6
                                ? QStringLiteral("select name from S_DMDZB where DMFL=:dmfl order by code")
                                : QStringLiteral("select name from S_DMDZB where DMFL=:dmfl order by code,id");
        // A failing query throws DbError, which FormCreate reports.
        QSqlQuery q = AppDb().exec(sql, QVariantMap{{QStringLiteral("dmfl"), row.codeCategory}});
        QStringList items;
        while (q.next())
            items << q.value(0).toString();
        StafferPanel->setItems(row.field, items);
    }
}

// ---- The staff list ---------------------------------------------------------------------------

QString TStafferEditForm::currentStafferId() const
{
    // An empty id stands for no staff member: the sub-record filters then show nothing and the
    // picture boxes stay empty.
    if (!StafferADOQuery->isOpen() || StafferADOQuery->isEmpty())
        return {};
    return StafferADOQuery->value(QStringLiteral("Id")).toString();
}

void TStafferEditForm::DeptdxDBTreeViewChange()
{
    if (!StafferADOQuery->isOpen())
        return;
    applyStafferFilter(DeptdxDBTreeView->selectedKey());
}

void TStafferEditForm::StateBarComboChange()
{
    if (!StafferADOQuery->isOpen())
        return;
    // This uses the current row of DeptADOQuery, not the tree's selected key; an empty department
    // list gives an empty code, so nobody is shown.
    applyStafferFilter(DeptADOQuery->isEmpty() ? QString() : DeptADOQuery->value(QStringLiteral("LvCode")).toString());
}

void TStafferEditForm::applyStafferFilter(const QString &deptLvCode)
{
    // The department's subtree (a node without a code shows nobody), and one state or all.
    const QString dept = deptLvCode.trimmed();
    const QString combo = StateBarCombo->currentText();
    const bool allStates = combo == AllStatesText || combo.isEmpty();
    const QString state = StateOfComboText(combo);
    // Field indexes are resolved once, outside the filter, which then runs per row.
    const int deptField = StafferADOQuery->fieldIndex(QStringLiteral("DeptLvCode"));
    const int stateField = StafferADOQuery->fieldIndex(QStringLiteral("State"));
    try {
        StafferADOQuery->setFilter(DataFilter([=](const DataRow &r) {
            if (dept.isEmpty() || !r.value(deptField).toString().startsWith(dept))
                return false;
            return allStates || r.value(stateField).toString() == state;
        }));
        // After each filter the first visible row becomes current.
        if (!StafferADOQuery->isEmpty())
            StafferADOQuery->first();
    } catch (const DbError &) {
        // A list that cannot be filtered stays as it was.
    }
    // UpdateEditState also follows the new current row.
    UpdateEditState();
}

void TStafferEditForm::UpdateEditState()
{
    // The panel is editable and the photograph enabled only while a staff row is visible.
    const bool rows = StafferADOQuery->isOpen() && !StafferADOQuery->isEmpty();
    StafferPanel->setEditable(rows);
    PhotoImage->setEnabled(rows);
    StafferADOQueryAfterScroll();
}

void TStafferEditForm::StafferADOQueryAfterScroll()
{
    // No following before creation ends or while departments are reread.
    if (!Ready)
        return;
    // A walk over the list with its controls disabled (a batch change, a save, a print of the
    // current archive) is followed once, at its end, not at every row it passes.
    m_followPending = StafferADOQuery->controlsDisabled();
    if (m_followPending)
        return;
    const QString id = currentStafferId();
    for (SubRecordTab &tab : subRecords) {
        const int stafferField = tab.query->fieldIndex(QStringLiteral("StafferId"));
        // Without a staff member the lists show nothing.
        // Rows made without a staff member (StafferId null or empty) belong to nobody: never shown.
        tab.query->setFilter(DataFilter([id, stafferField, owner = tab.stafferOfRow,
                                         number = id.isEmpty() ? -1 : tab.stafferNumbers.value(id, -1)](const DataRow &r) {
            if (r.bookmark() < owner.size())
                return number >= 0 && owner.at(r.bookmark()) == number;
            return !id.isEmpty() && r.value(stafferField).toString() == id;
        }));
        if (!tab.query->isEmpty())
            tab.query->first();
        // Done per tab, after its filter, so the buttons match what the grid now shows.
        updateSubRecordButtons(tab);
    }
    // Pictures only for the operator's eyes: a save, a batch change or a print walking the list
    // with the controls disabled fetches none.
    if (!m_saving && !StafferADOQuery->controlsDisabled()) {
        // The three come from one read: when it fails, it is told once and the boxes stay empty.
        if (!ShowPicture(QStringLiteral("Photo"), PhotoImage)) {
            LeftImage->setBytes({});
            RightImage->setBytes({});
            return;
        }
        // The same cached row serves both palm prints, so these two calls make no second read.
        ShowPicture(QStringLiteral("Lefthand"), LeftImage);
        ShowPicture(QStringLiteral("Righthand"), RightImage);
    }
}

void TStafferEditForm::followDepartments()
{
    // Nothing to follow when creation failed or the staff list is closed.
    if (!m_opened || !StafferADOQuery->isOpen())
        return;
    // The pending edits, the department shown and the current staff member stay.
    const QString dept = DeptADOQuery->isEmpty() ? QString() : DeptADOQuery->value(QStringLiteral("Id")).toString();
    const int current = StafferADOQuery->bookmark();
    // The transfers' codes as read stand for the departments that had them then.
    QHash<QString, QString> idOfCode;
    const int idField = DeptBADOQuery->fieldIndex(QStringLiteral("Id"));
    const int codeField = DeptBADOQuery->fieldIndex(QStringLiteral("LvCode"));
    for (int row = 0; row < DeptBADOQuery->count(); ++row)
        idOfCode.insert(DeptBADOQuery->valueAt(row, codeField).toString(), DeptBADOQuery->valueAt(row, idField).toString());
    // The scope guard sets Ready back even when a read fails and the method returns early.
    Ready = false;
    const auto ready = qScopeGuard([this] { Ready = true; });
    try {
        Database &db = AppDb();
        DeptBADOQuery->close();
        DeptBADOQuery->open(db, QStringLiteral("select * from H_Depart order by Lvcode"));
        const auto codeOf = [this](const QVariant &id) {
            return DeptBADOQuery->lookup(QStringLiteral("Id"), id, QStringLiteral("LvCode"));
        };
        // Staff rows get their DeptLvCode again from DeptId through the reread department list, so
        // a department whose code changed keeps its staff.
        StafferADOQuery->followColumn(QStringLiteral("DeptLvCode"), QStringLiteral("DeptId"), codeOf);
        DataSet *transfers = subRecords[TransferKindIndex()].query;
        // Transfer rows store codes only, so each old code goes through the id it had before the
        // reread to that department's current code. Example: a department once coded 0103 and now
        // 0203 turns DQBM 0103 into 0203.
        for (const QString &field : {QStringLiteral("DQBM"), QStringLiteral("DHBM")})
            transfers->followColumn(field, field, [&](const QVariant &code) { return codeOf(idOfCode.value(code.toString())); });
        DeptADOQuery->close();
        DeptADOQuery->open(db, QStringLiteral("select * from H_Depart where LvCode Like :DeptLvcode order by Lvcode"),
                           QVariantMap{{QStringLiteral("DeptLvcode"), OperatorDeptLvCode + QLatin1Char('%')}});
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return;
    }
    DeptdxDBTreeView->fullExpand();
    // The department shown before is found again by its Id; if it is gone, the first department is
    // taken.
    if (!DeptADOQuery->isEmpty() && (dept.isEmpty() || !DeptADOQuery->locate(QStringLiteral("Id"), dept)))
        DeptADOQuery->first();
    // Ready is set before refiltering so that DeptdxDBTreeViewChange runs.
    Ready = true;
    // Lookup and calculated values such as DeptName are refreshed against the new department list.
    StafferADOQuery->refreshCalculatedFields();
    if (DeptADOQuery->isEmpty())
        applyStafferFilter(QString());
    else
        DeptdxDBTreeViewChange();
    // If refiltering moved away from the staff member shown before and he is still visible, he
    // becomes current again.
    if (current >= 0 && current != StafferADOQuery->bookmark() && StafferADOQuery->gotoBookmark(current))
        UpdateEditState();
}

void TStafferEditForm::indexLoadedRows(SubRecordTab &tab)
{
    // StafferId of a loaded row never changes in this window (no grid shows it).
    tab.stafferNumbers.clear();
    tab.stafferOfRow.clear();
    const int stafferField = tab.query->fieldIndex(QStringLiteral("StafferId"));
    // Slots run by bookmark and start at -1. Bookmarks above the row count grow the vector, so
    // every loaded row's bookmark has a slot.
    tab.stafferOfRow.resize(tab.query->count(), -1);
    for (int row = 0; row < tab.query->count(); ++row) {
        const int bookmark = tab.query->bookmarkAt(row);
        if (bookmark >= tab.stafferOfRow.size())
            tab.stafferOfRow.resize(bookmark + 1, -1);
        const QString id = tab.query->valueAt(row, stafferField).toString();
        // Each distinct StafferId gets the next number in first-seen order; an empty id gets a
        // number too, but the filter gives an empty current id -1, so those rows never match.
        auto it = tab.stafferNumbers.find(id);
        if (it == tab.stafferNumbers.end())
            it = tab.stafferNumbers.insert(id, int(tab.stafferNumbers.size()));
        tab.stafferOfRow[bookmark] = it.value();
    }
}

void TStafferEditForm::updateSubRecordButtons(SubRecordTab &tab)
{
    const bool rows = !tab.query->isEmpty();
    // A tab without rows is read-only, so a row can only be started with 增加 and then carries the
    // current staff member.
    tab.grid->setReadOnly(!rows);
    tab.appendButton->setVisible(true);
    tab.deleteButton->setVisible(rows);
}

QString TStafferEditForm::nextStafferCode()
{
    // A new number is the current department's Code followed by a four-digit count, starting after
    // the list's row count. Example: department code 03 with 57 rows tries 030058 first, then
    // 030059 if that is taken in the list or the table.
    const QString deptCode = DeptADOQuery->value(QStringLiteral("Code")).toString();
    // A number any staff row has (hidden by the filter, or only in the database) is skipped:
    // the import merges staff on their numbers over the whole table.
    for (int n = StafferADOQuery->count() + 1;; ++n) {
        const QString code = deptCode + ZeroPad(n, 4);
        if (!StafferADOQuery->lookup(QStringLiteral("Code"), code, QStringLiteral("Code")).isNull())
            continue;
        // The database check can throw DbError, which AppendBtnClick reports; the loop ends only
        // on a free number.
        if (AppDb().scalar(QStringLiteral("select count(*) from H_Staffer where Code=:code"),
                           QVariantMap{{QStringLiteral("code"), code}})
                .toInt()
            > 0)
            continue;
        return code;
    }
}

void TStafferEditForm::AppendBtnClick()
{
    // The new staff member takes the current department, so there must be one.
    if (!DeptADOQuery->isOpen() || DeptADOQuery->isEmpty()) {
        UiServices::prompter().warning(QStringLiteral("没有指定部门，不能添加职员！"));
        return;
    }
    if (commandWaits())
        return;
    try {
        // The number is found before append, so a failed database check leaves no half-made row.
        const QString code = nextStafferCode();
        StafferADOQuery->append();
        StafferADOQuery->setValue(QStringLiteral("Id"), NewId());
        StafferADOQuery->setValue(QStringLiteral("DeptId"), DeptADOQuery->value(QStringLiteral("Id")));
        StafferADOQuery->setValue(QStringLiteral("DeptLvCode"), DeptADOQuery->value(QStringLiteral("LvCode")));
        StafferADOQuery->setValue(QStringLiteral("Code"), code);
        StafferADOQuery->setValue(QStringLiteral("State"), QStringLiteral("在职"));
        // The row is posted at once and stays pending in the cache until the next save.
        StafferADOQuery->post();
    } catch (const DbError &e) {
        StafferADOQuery->cancel();
        UiServices::prompter().error(e.message());
    }
    UpdateEditState();
}

void TStafferEditForm::DelbtnClick()
{
    if (!StafferADOQuery->isOpen() || StafferADOQuery->isEmpty() || commandWaits())
        return;
    try {
        // His records go with him, once he knows how many they are; none is left to nobody.
        int records = 0;
        for (SubRecordTab &tab : subRecords) {
            // Pending sub-record rows are finished first so the count covers them; the lists show
            // only the current staff member's rows, so the count is his.
            tab.editing->finish();
            records += tab.query->count();
        }
        if (records > 0) {
            const QString who = StafferADOQuery->value(QStringLiteral("Code")).toString() + QLatin1Char(' ')
                                + StafferADOQuery->value(QStringLiteral("Name")).toString();
            if (UiServices::prompter().askDestructive(
                    QStringLiteral("职员“%1”有%2条记录，将与该职员一起删除。确定要删除吗？").arg(who.trimmed()).arg(records))
                != Prompter::Answer::Yes)
                return;
            // Each list is emptied from its first row; its filter keeps only his rows, so only
            // those are deleted.
            for (SubRecordTab &tab : subRecords) {
                while (!tab.query->isEmpty()) {
                    tab.query->first();
                    tab.query->deleteRecord();
                }
            }
        }
        StafferADOQuery->deleteRecord();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    UpdateEditState();
}

void TStafferEditForm::DeptNameDBButtonEditPropertiesButtonClick()
{
    if (StafferADOQuery->isEmpty())
        return;
    const std::optional<ChosenDept> dept = ChooseDept();
    // The chooser is modal, so the list is checked again before editing.
    if (!dept || StafferADOQuery->isEmpty())
        return;
    try {
        StafferADOQuery->edit();
        // Id and code are set together; the DeptName and DeptCode lookups follow DeptLvCode.
        StafferADOQuery->setValue(QStringLiteral("DeptId"), dept->id);
        StafferADOQuery->setValue(QStringLiteral("DeptLvCode"), dept->lvCode);
        StafferADOQuery->post();
    } catch (const DbError &e) {
        StafferADOQuery->cancel();
        UiServices::prompter().error(e.message());
    }
}

void TStafferEditForm::moveAfterTransfer()
{
    // DHBM holds a department's LvCode; a code missing from the full department list moves nobody.
    const QVariant lvCode = subRecords[TransferKindIndex()].query->value(QStringLiteral("DHBM"));
    const QVariant deptId = DeptBADOQuery->lookup(QStringLiteral("LvCode"), lvCode, QStringLiteral("Id"));
    if (deptId.isNull() || StafferADOQuery->isEmpty())
        return;
    try {
        // A staff row already being edited keeps its edit and is posted with the new department.
        if (StafferADOQuery->state() == DataSet::State::Browse)
            StafferADOQuery->edit();
        StafferADOQuery->setValue(QStringLiteral("DeptLvCode"), lvCode);
        StafferADOQuery->setValue(QStringLiteral("DeptId"), deptId);
        StafferADOQuery->post();
    } catch (const DbError &e) {
        StafferADOQuery->cancel();
        UiServices::prompter().error(e.message());
    }
}

// ---- Sub-records ------------------------------------------------------------------------------

void TStafferEditForm::subRecordAppend(SubRecordTab &tab)
{
    if (!tab.query->isOpen() || StafferADOQuery->isEmpty() || commandWaits())
        return;
    try {
        // The new row gets its staff member as a default and is left open: one that nothing is
        // typed into is dropped on leaving it, and at the save.
        tab.editing->finish();
        tab.query->append();
    } catch (const DbError &e) {
        tab.query->cancel();
        UiServices::prompter().error(e.message());
    }
    updateSubRecordButtons(tab);
}

void TStafferEditForm::subRecordDelete(SubRecordTab &tab)
{
    if (!tab.query->isOpen() || tab.query->isEmpty() || commandWaits())
        return;
    try {
        tab.query->deleteRecord();
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    updateSubRecordButtons(tab);
}

// ---- Pictures ---------------------------------------------------------------------------------

int TStafferEditForm::pictureRow(const QString &id)
{
    // locate also moves the cache's cursor to that row, which the callers rely on before edit();
    // takeStoredPicture calls this only for the move.
    return PhotoADOQuery->locate(QStringLiteral("Id"), id) ? PhotoADOQuery->bookmark() : -1;
}

bool TStafferEditForm::ShowPicture(const QString &name, PictureBox *image)
{
    const QString id = currentStafferId();
    // No staff member counts as success: the box is cleared and the caller goes on.
    if (id.isEmpty()) {
        image->setBytes({});
        return true;
    }
    try {
        if (pictureRow(id) < 0) {
            // Fetched once per staff member; a new one is looked for again until he is stored.
            QSqlQuery q = AppDb().exec(
                QStringLiteral("Select id,Photo,Lefthand,Righthand from H_Staffer where id=:id"),
                QVariantMap{{QStringLiteral("id"), id}});
            // A staff member not yet stored has no row to read, so nothing is cached and the read
            // is tried again each time he is shown.
            if (q.next()) {
                PhotoADOQuery->append();
                PhotoADOQuery->setValue(QStringLiteral("Id"), id);
                PhotoADOQuery->setValue(QStringLiteral("RState"), 0);
                QVariantList read;
                for (const QString &picture : kPictures) {
                    const QVariant v = q.value(picture);
                    if (!v.isNull())
                        PhotoADOQuery->setValue(picture, v.toByteArray());
                    // The list keeps the order of kPictures and records nulls as typed nulls.
                    read << pictureValue(v);
                }
                PhotoADOQuery->post();
                // What a save checks the stored pictures against.
                m_readPictures.insert(id, read);
            }
        }
        // The cache row is located again, also when it already existed, to put the cursor on it.
        if (pictureRow(id) >= 0) {
            image->setBytes(PhotoADOQuery->value(name).toByteArray());
            return true;
        }
        image->setBytes({});
        // The marker row is added once and kept; the loops over the cache skip it.
        if (pictureRow(kNoPicture) < 0) {
            PhotoADOQuery->append();
            PhotoADOQuery->setValue(QStringLiteral("Id"), kNoPicture);
            PhotoADOQuery->setValue(QStringLiteral("RState"), 0);
            PhotoADOQuery->post();
        }
    } catch (const DbError &e) {
        // A half-appended cache row is cancelled; false tells the caller to blank the other boxes,
        // so the failure is reported once.
        PhotoADOQuery->cancel();
        image->setBytes({});
        UiServices::prompter().error(e.message());
        return false;
    }
    return true;
}

void TStafferEditForm::LoadPictureFromFile(const QString &name, PictureBox *image)
{
    const QString id = currentStafferId();
    if (id.isEmpty())
        return;
    const QString path = UiServices::fileDialogs().openPicture(QStringLiteral("装载图片"), kPictureFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    QByteArray bytes;
    if (file.open(QIODevice::ReadOnly))
        bytes = file.readAll();
    // The file must be readable, non-empty and decodable as a JPEG; otherwise nothing changes.
    if (bytes.isEmpty() || QImage::fromData(bytes, "JPEG").isNull()) {
        UiServices::prompter().error(QStringLiteral("JPEG 图片无法读取：%1").arg(path));
        return;
    }
    try {
        // A staff member whose pictures were never read gets a fresh row; writePictures then
        // compares against three nulls, as nothing is stored for him.
        if (pictureRow(id) >= 0) {
            PhotoADOQuery->edit();
        } else {
            PhotoADOQuery->append();
            PhotoADOQuery->setValue(QStringLiteral("Id"), id);
        }
        // The file's own bytes are kept: the picture is never encoded anew.
        PhotoADOQuery->setValue(name, bytes);
        // RState 2 marks the row as changed, for hasPendingUpdates and writePictures.
        PhotoADOQuery->setValue(QStringLiteral("RState"), 2);
        PhotoADOQuery->post();
    } catch (const DbError &e) {
        PhotoADOQuery->cancel();
        UiServices::prompter().error(e.message());
        return;
    }
    image->setBytes(bytes);
}

void TStafferEditForm::SavePictureToFile(PictureBox *image)
{
    if (!image->hasPicture())
        return;
    const QString path = UiServices::fileDialogs().savePicture(QStringLiteral("保存图片"), {}, kPictureFilter);
    if (path.isEmpty())
        return;
    QFile file(path);
    // A short write counts as a failure as well as one that cannot open the file.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(image->bytes()) != image->bytes().size())
        UiServices::prompter().error(QStringLiteral("无法写入文件：%1").arg(path));
}

void TStafferEditForm::ClearPicture(const QString &name, PictureBox *image)
{
    const QString id = currentStafferId();
    if (id.isEmpty())
        return;
    // Only a cached row records the clearing; in every case the box itself is emptied.
    if (pictureRow(id) >= 0) {
        try {
            PhotoADOQuery->edit();
            PhotoADOQuery->setValue(name, nullBytes());
            PhotoADOQuery->setValue(QStringLiteral("RState"), 2);
            PhotoADOQuery->post();
        } catch (const DbError &e) {
            PhotoADOQuery->cancel();
            UiServices::prompter().error(e.message());
        }
    }
    image->setBytes({});
}

void TStafferEditForm::writePictures(SaveTransaction &save)
{
    // Only the pictures changed since they were read, each only where the stored one is still
    // the one read: another operator's picture is never written over.
    const int idField = PhotoADOQuery->fieldIndex(QStringLiteral("Id"));
    const int stateField = PhotoADOQuery->fieldIndex(QStringLiteral("RState"));
    const SqlDialect dialect(AppDb());
    for (int row = 0; row < PhotoADOQuery->count(); ++row) {
        const QString id = PhotoADOQuery->valueAt(row, idField).toString();
        // Rows with nothing changed, and the marker row, are skipped.
        if (PhotoADOQuery->valueAt(row, stateField).toInt() <= 0 || id == kNoPicture)
            continue;
        // A staff member whose pictures were never read is new: nothing is stored for him yet.
        const QVariantList read = m_readPictures.value(id, QVariantList{nullBytes(), nullBytes(), nullBytes()});
        for (qsizetype i = 0; i < kPictures.size(); ++i) {
            const QString &picture = kPictures.at(i);
            const QVariant value = pictureValue(PhotoADOQuery->valueAt(row, PhotoADOQuery->fieldIndex(picture)));
            // Only pictures that differ from what was read are written; the others are left to the
            // database.
            if (samePicture(value, read.at(i)))
                continue;
            // The WHERE clause also requires the stored picture to equal the one read, compared
            // the dialect's way, so a picture another operator changed, or a deleted staff member,
            // touches no row.
            const int touched = AppDb().execute(
                QStringLiteral("update H_Staffer set %1=:picture where id=:id and %2")
                    .arg(picture, dialect.sameValue(picture, QStringLiteral(":read"))),
                QVariantMap{{QStringLiteral("picture"), value},
                            {QStringLiteral("id"), id},
                            {QStringLiteral("read"), read.at(i)}});
            // A miss does not throw here; it is handed to the transaction as a conflict naming the
            // staff Id and the picture field, which conflictName and takeStoredPicture later read.
            if (touched != 1) {
                ConflictRow conflict;
                conflict.table = QStringLiteral("H_Staffer");
                conflict.keyFields = QStringList{QStringLiteral("Id")};
                conflict.key = QVariantList{id};
                conflict.item = picture;
                save.addConflict(conflict);
            }
        }
    }
}

void TStafferEditForm::picturesSaved()
{
    // Written pictures are as stored now: later saves leave them alone.
    const int idField = PhotoADOQuery->fieldIndex(QStringLiteral("Id"));
    const int stateField = PhotoADOQuery->fieldIndex(QStringLiteral("RState"));
    for (int row = 0; row < PhotoADOQuery->count(); ++row) {
        if (PhotoADOQuery->valueAt(row, stateField).toInt() <= 0)
            continue;
        const QString id = PhotoADOQuery->valueAt(row, idField).toString();
        QVariantList stored;
        for (const QString &picture : kPictures)
            stored << pictureValue(PhotoADOQuery->valueAt(row, PhotoADOQuery->fieldIndex(picture)));
        // The saved pictures become the new baseline for the next save's comparison.
        if (id != kNoPicture)
            m_readPictures.insert(id, stored);
        // setRecNo is given row + 1, a one-based record number, to put the cursor on this row
        // before edit().
        PhotoADOQuery->setRecNo(row + 1);
        PhotoADOQuery->edit();
        PhotoADOQuery->setValue(stateField, 0);
        PhotoADOQuery->post();
    }
}

void TStafferEditForm::takeStoredPicture(const ConflictRow &row)
{
    // row.item is the picture's field name; an unknown name, an empty id or an uncached staff
    // member leaves everything as it is.
    const qsizetype index = kPictures.indexOf(row.item);
    const QString id = row.key.value(0).toString();
    if (index < 0 || id.isEmpty() || pictureRow(id) < 0)
        return;
    QSqlQuery q = AppDb().exec(QStringLiteral("select %1 from H_Staffer where id=:id").arg(row.item),
                               QVariantMap{{QStringLiteral("id"), id}});
    // A staff member deleted meanwhile has no pictures any more.
    const QVariant stored = pictureValue(q.next() ? q.value(0) : QVariant());
    QVariantList read = m_readPictures.value(id, QVariantList{nullBytes(), nullBytes(), nullBytes()});
    // The stored picture becomes the baseline for this field, so the next save compares against
    // it.
    read[index] = stored;
    m_readPictures.insert(id, read);
    pictureRow(id);
    PhotoADOQuery->edit();
    // The cache now shows the stored picture; the boxes are redrawn by the taken callback set in
    // SaveBtnClick.
    PhotoADOQuery->setValue(row.item, stored);
    // Still pending only while another of his pictures differs from what is stored.
    bool changed = false;
    // Example: Photo was replaced by another operator while the left print was changed here. After
    // the stored Photo is taken, Lefthand still differs from its baseline, so RState stays 2.
    for (qsizetype i = 0; i < kPictures.size(); ++i)
        changed = changed || !samePicture(PhotoADOQuery->value(kPictures.at(i)), read.at(i));
    PhotoADOQuery->setValue(QStringLiteral("RState"), changed ? 2 : 0);
    PhotoADOQuery->post();
}

QString TStafferEditForm::conflictName(const ConflictRow &row) const
{
    const auto staffMember = [this](const QVariant &id) {
        const QString code = StafferADOQuery->lookup(QStringLiteral("Id"), id, QStringLiteral("Code")).toString();
        const QString name = StafferADOQuery->lookup(QStringLiteral("Id"), id, QStringLiteral("Name")).toString();
        return (code + QLatin1Char(' ') + name).trimmed();
    };
    // Picture conflicts carry no dataset and are named by staff number, name and the picture's
    // Chinese name.
    if (!row.set) {
        static const QHash<QString, QString> pictureNames{{QStringLiteral("Photo"), QStringLiteral("照片")},
                                                          {QStringLiteral("Lefthand"), QStringLiteral("左掌纹")},
                                                          {QStringLiteral("Righthand"), QStringLiteral("右掌纹")}};
        return staffMember(row.key.value(0)) + QLatin1Char(' ') + pictureNames.value(row.item, row.item);
    }
    try {
        // row() may throw for a row no longer cached; that is caught below.
        const DataRow r = row.set->row(row.bookmark);
        if (row.set == StafferADOQuery)
            return (r.value(QStringLiteral("Code")).toString() + QLatin1Char(' ') + r.value(QStringLiteral("Name")).toString())
                .trimmed();
        // A sub-record conflict is named by its staff member and the tab's caption.
        for (const SubRecordTab &tab : subRecords)
            if (row.set == tab.query)
                return staffMember(r.value(QStringLiteral("StafferId"))) + QLatin1Char(' ') + tab.kind->tab;
    } catch (const DbError &) {
        // A row no longer cached is named by its key.
    }
    // A dataset the window does not know gives an empty name.
    return {};
}

// ---- Save and close ---------------------------------------------------------------------------

bool TStafferEditForm::refusedValueWaits()
{
    // The panel is checked first, then each tab in order; the first refusal found stops the check.
    if (!StafferPanel->commitEditors())
        return true;
    for (SubRecordTab &tab : subRecords)
        if (tab.editing->refusedValueWaits())
            return true;
    return false;
}

bool TStafferEditForm::commandWaits()
{
    // Commands start a new try before checking; the guards on row moves, node changes and the
    // state combo call refusedValueWaits directly.
    RefusedValue::newTry();
    return refusedValueWaits();
}

QString TStafferEditForm::deptName(const QString &deptId) const
{
    const QString name = DeptBADOQuery->lookup(QStringLiteral("Id"), deptId, QStringLiteral("Name")).toString();
    // An unknown id is shown as the id itself.
    return name.isEmpty() ? deptId : name;
}

QString TStafferEditForm::stafferText(const QString &stafferId) const
{
    // As the window knows him: his number and name.
    const QString id = QStringLiteral("Id");
    const QString text = StafferADOQuery->lookup(id, stafferId, QStringLiteral("Code")).toString() + QLatin1Char(' ')
                         + StafferADOQuery->lookup(id, stafferId, QStringLiteral("Name")).toString();
    // An id not in the list is shown as the id itself.
    return text.trimmed().isEmpty() ? stafferId : text.trimmed();
}

QStringList TStafferEditForm::deletedStaffIds() const
{
    QStringList ids;
    // Only rows still pending with the Deleted status count; SaveBtnClick gathers them before the
    // staff list is applied.
    for (const int bookmark : StafferADOQuery->pendingBookmarks())
        if (StafferADOQuery->rowStatus(bookmark) == DataSet::RowStatus::Deleted)
            ids << StafferADOQuery->row(bookmark).value(QStringLiteral("Id")).toString();
    return ids;
}

void TStafferEditForm::deleteRecordsOf(const QStringList &stafferIds)
{
    // Records another clerk added for a deleted staff member since this window read them go
    // with him too.
    for (const QString &id : stafferIds)
        for (const SubRecordTab &tab : subRecords)
            AppDb().execute(QStringLiteral("delete from %1 where StafferId=:id").arg(tab.kind->table),
                            QVariantMap{{QStringLiteral("id"), id}});
}

bool TStafferEditForm::finishEditing()
{
    // A refused value stops the save before anything is posted.
    if (!StafferPanel->commitEditors())
        return false;
    // post may throw DbError; SaveBtnClick catches and reports it.
    if (StafferADOQuery->state() != DataSet::State::Browse)
        StafferADOQuery->post();
    for (SubRecordTab &tab : subRecords)
        tab.editing->finish();
    return true;
}

bool TStafferEditForm::SaveBtnClick()
{
    if (!StafferADOQuery->isOpen())
        return false;
    // A refused value waits in its editor to be corrected.
    if (commandWaits())
        return false;
    try {
        if (!finishEditing())
            return false;
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    // The bookmark the list returns to after the save walks it.
    const int current = StafferADOQuery->bookmark();
    // While m_saving is true, following a row fetches no pictures.
    m_saving = true;
    // Controls stay disabled for the whole save, so moves only mark a follow as pending.
    StafferADOQuery->disableControls();
    bool saved = false;
    // The error is held until the controls are back and the list is followed, then reported.
    std::exception_ptr failure;
    try {
        // Every cached row is sent, whatever the filters show: the staff first, so that the
        // sub-records and pictures of a staff member added since the last save find his row.
        SaveTransaction save(AppDb());
        const QStringList deleted = deletedStaffIds();
        // deptName lets the check name a department by its id.
        FollowDeptCodes(AppDb(), *StafferADOQuery, [this](const QString &id) { return deptName(id); });
        FollowDeptCodesById(
            AppDb(), *subRecords[TransferKindIndex()].query, {QStringLiteral("DQBM"), QStringLiteral("DHBM")},
            [this](const QString &code) {
                return DeptBADOQuery->lookup(QStringLiteral("LvCode"), code, QStringLiteral("Id")).toString();
            },
            [this](const QString &id) { return deptName(id); });
        // Staff are sent first, keyed on Id, so sub-records and pictures of new staff find their
        // rows.
        save.apply(*StafferADOQuery, QStringLiteral("H_Staffer"), {QStringLiteral("Id")});
        // Staff numbers are checked after the staff rows are applied, inside the transaction.
        CheckStaffNumbers(AppDb(), *StafferADOQuery);
        QList<const DataSet *> records;
        for (const SubRecordTab &tab : subRecords)
            records << tab.query;
        // stafferText names each staff member in the message about his records.
        CheckStaffExist(AppDb(), records, [this](const QString &id) { return stafferText(id); });
        for (SubRecordTab &tab : subRecords)
            save.apply(*tab.query, tab.kind->table, {QStringLiteral("Id")});
        // The deleted staff's records go after the sub-record lists are applied, within the same
        // transaction.
        deleteRecordsOf(deleted);
        // Pictures come last; their conflicts are gathered in the transaction.
        writePictures(save);
        save.commit();
        saved = true;
    } catch (const DbError &e) {
        failure = std::current_exception();   // told once the list is back
        // A staff number another clerk stored meanwhile, as the unique index refused it.
        if (!e.isSaveRefusal() && !dynamic_cast<const UpdateConflict *>(&e))
            if (const std::optional<DbError> taken = StaffNumberRefusal(AppDb(), *StafferADOQuery))
                failure = std::make_exception_ptr(*taken);
    }
    // Baselines move and RState is reset only after a commit.
    if (saved)
        picturesSaved();
    StafferADOQuery->enableControls();
    // After a failed save the pictures are as they were: they are not read again (with the
    // server gone that would only fail again, in a message of its own).
    m_saving = !saved;
    // The row current before the save becomes current again, then it is followed once.
    if (current >= 0)
        StafferADOQuery->gotoBookmark(current);
    StafferADOQueryAfterScroll();
    m_saving = false;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const DbError &e) {
            SaveFailureHandling how;
            how.name = [this](const ConflictRow &row) { return conflictName(row); };
            how.takeOwn = [this](const ConflictRow &row) { takeStoredPicture(row); };
            // After a stored value is taken, the panel is redrawn and the row followed again,
            // which shows the cached pictures anew.
            how.taken = [this] {
                StafferPanel->refresh();
                UpdateEditState();
            };
            TellSaveFailure(AppDb(), e, QStringLiteral("保存失败！"), how);
        }
    }
    return saved;
}

bool TStafferEditForm::hasPendingUpdates() const
{
    // Pending staff rows, pending sub-record rows, a grid editor holding a refused text, or any
    // picture row with RState above 0 count as unsaved.
    if (HasPendingUpdates(StafferADOQuery))
        return true;
    for (const SubRecordTab &tab : subRecords)
        if (HasPendingUpdates(tab.query) || tab.grid->refusedEditor())   // a refused text waits to be corrected
            return true;
    const int stateField = PhotoADOQuery->fieldIndex(QStringLiteral("RState"));
    for (int row = 0; row < PhotoADOQuery->count(); ++row)
        if (PhotoADOQuery->valueAt(row, stateField).toInt() > 0)
            return true;
    return false;
}

bool TStafferEditForm::mayClose()
{
    // A refused value was never stored: the window stays open for it to be corrected (or given
    // the stored value back with Esc), asking nothing about the rest.
    if (commandWaits())
        return false;
    // MayCloseAfterAsking is told whether anything is unsaved; SaveBtnClick's result decides
    // whether a save chosen there lets the window close.
    return MayCloseAfterAsking(this, hasPendingUpdates(), [this] { return SaveBtnClick(); });
}

void TStafferEditForm::closeEvent(QCloseEvent *event)
{
    // The close event is refused whenever mayClose says no.
    if (!mayClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

void TStafferEditForm::CloseBtnClick()
{
    close();
}

// ---- Export, import, settings, find, batch modification ---------------------------------------

void TStafferEditForm::ToExcelBtnClick()
{
    ExportGridWithDialog(StafferDBGridEh, QStringLiteral("职员档案"));
}

void TStafferEditForm::FromExcelBtnClick()
{
    if (commandWaits())
        return;
    // Only the staff list's pending changes are asked about here.
    if (HasPendingUpdates(StafferADOQuery)) {
        switch (UiServices::prompter().askYesNoCancel(QStringLiteral("数据已经修改，需要保存吗？"))) {
        case Prompter::Answer::Cancel:
            return;
        case Prompter::Answer::Yes:
            // The import reloads the list: after a failed save it would drop the edits.
            if (!SaveBtnClick())
                return;
            break;
        default:
            break;
        }
    }
    TFromExcelForm form(this);
    form.setWindowTitle(QStringLiteral("导入职工档案数据"));
    form.TableName = QStringLiteral("H_Staffer");
    // ImportDone is reset before the dialog; only the value 1 afterwards means rows were imported.
    form.OpenImportRules();
    form.ImportDone = 0;
    form.exec();
    if (form.ImportDone != 1)
        return;
    try {
        // The filter stays; the unsaved changes of the list are dropped with the old rows.
        StafferADOQuery->close();
        StafferADOQuery->open(AppDb(), StafferListSql(),
                              {{QStringLiteral("DeptLvcode"), OperatorDeptLvCode + QLatin1Char('%')}});
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    // The list is refiltered for the first department and the current state.
    if (!DeptADOQuery->isEmpty())
        DeptADOQuery->first();
    StateBarComboChange();
}

void TStafferEditForm::SetBtnClick()
{
    ShowColumnSettings(*StafferDBGridEh, this);
}

void TStafferEditForm::LookUpBtnClick()
{
    // The find dialog opens only over a non-empty list with no refused value waiting.
    if (!StafferADOQuery->isEmpty() && !commandWaits())
        ShowFindDialog(*StafferADOQuery, this);
}

void TStafferEditForm::ChangBtnClick()
{
    if (StafferADOQuery->isEmpty())
        return;
    if (commandWaits())
        return;
    ShowBatchModification(*StafferADOQuery, this, {QStringLiteral("Code"), QStringLiteral("Name")});
    // The batch change may have changed the current row under the panel, so it is redrawn.
    StafferPanel->refresh();
    StafferADOQueryAfterScroll();   // the pictures of the row the change ended on
}
