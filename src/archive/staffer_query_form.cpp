#include "staffer_query_form.h"

#include "app_context.h"
#include "archive_printing.h"
#include "clock.h"
#include "common.h"
#include "data_grid.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "database.h"
#include "detail_panel.h"
#include "editing_window.h"
#include "enter_as_tab.h"
#include "grid_export.h"
#include "grid_title_sort.h"
#include "list_dialogs.h"
#include "program_globals.h"
#include "prompter.h"
#include "schema_tables.h"
#include "staffer_columns.h"
#include "sub_record_kinds.h"
#include "ui_services.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString kAllPattern = QStringLiteral("%%");

} // namespace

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
    Printing = new ArchivePrinting(this, StafferDBGridEh,
                                   {StafferADOQuery, subRecord(QStringLiteral("SHGX"))->query,
                                    subRecord(QStringLiteral("JYJL"))->query, subRecord(QStringLiteral("GZJL"))->query,
                                    subRecord(QStringLiteral("TJJL"))->query, subRecord(QStringLiteral("PXJL"))->query,
                                    PhotoADOQuery});
    PrintBtn->setMenu(Printing->PrintMenu);
    if (auto *button = qobject_cast<QToolButton *>(ToolBar->widgetForAction(PrintBtn)))
        button->setPopupMode(QToolButton::InstantPopup);
    new EnterAsTab(this, EnterAsTab::Mode::EditingWindow);
    m_opened = FormCreate();
}

TStafferQueryForm::~TStafferQueryForm() = default;

TStafferQueryForm::SubRecordTab *TStafferQueryForm::subRecord(const QString &name)
{
    for (SubRecordTab &tab : subRecords)
        if (tab.kind->name.compare(name, Qt::CaseInsensitive) == 0)
            return &tab;
    return nullptr;
}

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
    StafferADOQuery->addCalculatedField(QStringLiteral("xh"), QMetaType::Int, [](const DataRow &r) {
        return r.recNo() >= 1 ? QVariant(r.recNo()) : QVariant();
    }).setLabel(StafferFieldCaption(QStringLiteral("xh")));
    const auto seniority = [](const char *dateField) {
        const QString field = QString::fromLatin1(dateField);
        return [field](const DataRow &r) {
            return StafferSeniority(r.value(field).toDate(), UiServices::clock().today(), SeniorityMode);
        };
    };
    StafferADOQuery->addCalculatedField(QStringLiteral("gl"), QMetaType::Int, seniority("GZRQ"))
        .setLabel(StafferFieldCaption(QStringLiteral("gl")));
    StafferADOQuery->addCalculatedField(QStringLiteral("bdwgl"), QMetaType::Int, seniority("RZRQ"))
        .setLabel(StafferFieldCaption(QStringLiteral("bdwgl")));

    // The pictures of the staff viewed so far; nothing is written back.
    PhotoADOQuery = new DataSet(this);
    PhotoADOQuery->setObjectName(QStringLiteral("PhotoADOQuery"));
    PhotoADOQuery->addField(QStringLiteral("Id"), QMetaType::QString, 20);
    for (const char *name : {"Photo", "Lefthand", "Righthand"})
        PhotoADOQuery->addField(QString::fromLatin1(name), QMetaType::QByteArray);

    for (const SubRecordKind &kind : SubRecordKinds()) {
        SubRecordTab tab;
        tab.kind = &kind;
        tab.query = new DataSet(this);
        tab.query->setObjectName(kind.name + QStringLiteral("ADOQuery"));
        tab.query->setReadOnly(true);
        DeclareTableFields(*tab.query, kind.table, TableFieldNames(kind.table));
        subRecords << tab;
    }

    connect(StafferADOQuery, &DataSet::afterScroll, this, &TStafferQueryForm::StafferADOQueryAfterScroll);
}

void TStafferQueryForm::buildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    const QString blanks(16, QLatin1Char(' '));
    auto *title = new QLabel(blanks + QStringLiteral("职员档案管理") + blanks, ToolBar);
    title->setObjectName(QStringLiteral("TitleItem"));
    ToolBar->addWidget(title);
    ToolBar->addSeparator();
    ToolBar->addWidget(new QLabel(QStringLiteral("职员状态"), ToolBar));
    StateBarCombo = new QComboBox(ToolBar);
    StateBarCombo->setObjectName(QStringLiteral("StateBarCombo"));
    StateBarCombo->setFixedWidth(127 + 40);
    StateBarCombo->addItem(AllStatesText);
    ToolBar->addWidget(StateBarCombo);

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

void TStafferQueryForm::buildLayout()
{
    DeptdxDBTreeView = new DataTreeView(this);
    DeptdxDBTreeView->setObjectName(QStringLiteral("DeptdxDBTreeView"));
    DeptdxDBTreeView->setHeaderHidden(true);
    DeptdxDBTreeView->setNodeImages(style()->standardIcon(QStyle::SP_DirClosedIcon),
                                    style()->standardIcon(QStyle::SP_DirOpenIcon),
                                    style()->standardIcon(QStyle::SP_DirLinkIcon));
    DeptdxDBTreeView->setDataSet(DeptADOQuery, QStringLiteral("LvCode"), QStringLiteral("PLvCode"),
                                 QStringLiteral("Text"));
    connect(DeptdxDBTreeView, &DataTreeView::nodeChanged, this, [this] {
        if (Ready)
            DeptdxDBTreeViewChange();
    });

    StafferDBGridEh = new DataGrid(this);
    StafferDBGridEh->setObjectName(QStringLiteral("StafferDBGridEh"));
    StafferDBGridEh->setDataSet(StafferADOQuery);
    StafferDBGridEh->clearColumns();
    for (const StafferColumn &c : StafferListColumns(ArchiveVariant::Query))
        StafferDBGridEh->addColumn(c.field, StafferFieldCaption(c.field), c.width).setTitleButton(c.titleButton);
    StafferDBGridEh->setReadOnly(true);
    StafferDBGridEh->setFrozenCount(kStafferFrozenColumns);
    StafferDBGridEh->setEvenRowColor(QColor(254, 255, 240));
    connect(StafferDBGridEh, &DataGrid::titleBtnClick, this,
            [this](int, GridColumn *column) { GridTitleSort(StafferDBGridEh, column); });

    StafferPanel = new DetailPanel(StafferADOQuery, this);
    StafferPageControl = new QTabWidget(this);
    StafferPageControl->setObjectName(QStringLiteral("StafferPageControl"));

    // 基本信息: the boxes, and the photograph on their right.
    auto *basic = new QWidget(StafferPageControl);
    auto *editors = new QWidget(basic);
    StafferPanel->addRows(editors, StafferBasicRows(ArchiveVariant::Query), 3);
    Labelgl = StafferPanel->unitLabel(QStringLiteral("gl"));
    Labeldwgl = StafferPanel->unitLabel(QStringLiteral("bdwgl"));
    PhotoImage = new PictureBox(basic);
    PhotoImage->setObjectName(QStringLiteral("PhotoImage"));
    PhotoImage->setFixedSize(150, 190);
    PhotoImage->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);   // the layout keeps its room
    PhotoImage->setContextMenuPolicy(Qt::NoContextMenu);
    auto *basicLayout = new QHBoxLayout(basic);
    basicLayout->addWidget(editors, 1);
    basicLayout->addWidget(PhotoImage, 0, Qt::AlignTop);
    StafferPageControl->addTab(basic, QStringLiteral("基本信息"));

    // 辅助信息: the boxes and the memo below them.
    auto *extra = new QWidget(StafferPageControl);
    auto *extraEditors = new QWidget(extra);
    StafferPanel->addRows(extraEditors, StafferExtraRows(ArchiveVariant::Query), 3);
    auto *extraLayout = new QVBoxLayout(extra);
    extraLayout->addWidget(extraEditors);
    extraLayout->addWidget(new QLabel(StafferFieldCaption(QStringLiteral("MyMemo")), extra));
    extraLayout->addWidget(StafferPanel->createEditor(BoundRow(QStringLiteral("MyMemo"), EditorKind::Memo), extra), 1);
    StafferPageControl->addTab(extra, QStringLiteral("辅助信息"));

    // 扩展属性: 21 custom attributes, three to a row.
    auto *attributes = new QWidget(StafferPageControl);
    auto *attributeGrid = new QGridLayout(attributes);
    for (int n = 1; n <= 21; ++n) {
        auto *label = new QLabel(QStringLiteral("自定义属性%1").arg(n), attributes);
        label->setObjectName(QStringLiteral("MyLabel%1").arg(n));
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        QWidget *box = StafferPanel->createEditor(BoundRow(QStringLiteral("Zdyxm%1").arg(n), EditorKind::ReadOnly),
                                                  attributes, QStringLiteral("MyDBTextEdit%1").arg(n));
        MyLabels << label;
        MyDBTextEdits << box;
        attributeGrid->addWidget(label, (n - 1) / 3, (n - 1) % 3 * 2);
        attributeGrid->addWidget(box, (n - 1) / 3, (n - 1) % 3 * 2 + 1);
    }
    attributeGrid->setRowStretch(7, 1);
    StafferPageControl->addTab(attributes, QStringLiteral("扩展属性"));

    const auto memoTab = [this](const QList<std::pair<QString, QString>> &groups) {
        auto *page = new QWidget(StafferPageControl);
        auto *l = new QVBoxLayout(page);
        for (const auto &[field, group] : groups) {
            QWidget *memo = StafferPanel->createEditor(BoundRow(field, EditorKind::Memo), page);
            if (group.isEmpty()) {
                l->addWidget(memo, 1);
                continue;
            }
            auto *box = new QGroupBox(group, page);
            auto *bl = new QVBoxLayout(box);
            memo->setParent(box);
            bl->addWidget(memo);
            l->addWidget(box, 1);
        }
        return page;
    };
    StafferPageControl->addTab(memoTab({{QStringLiteral("GRJL"), {}}}), QStringLiteral("工作简历"));
    StafferPageControl->addTab(memoTab({{QStringLiteral("GZYJ"), QStringLiteral("主要业绩")},
                                        {QStringLiteral("JSTC"), QStringLiteral("技术特长")}}),
                               QStringLiteral("业绩及特长"));
    for (SubRecordTab &tab : subRecords)
        StafferPageControl->addTab(buildSubRecordTab(tab), tab.kind->tab);
    StafferPageControl->addTab(buildPalmTab(), QStringLiteral("掌纹"));
    // Memos are read-only; the boxes are so already.
    StafferPanel->setEditable(false);

    QSplitter *rightSplitter = ListAboveTabs(StafferDBGridEh, StafferPageControl, this);
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->addWidget(DeptdxDBTreeView);
    splitter->addWidget(rightSplitter);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({285, 715});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    resize(1000, 700);
}

QWidget *TStafferQueryForm::buildSubRecordTab(SubRecordTab &tab)
{
    const SubRecordKind &kind = *tab.kind;
    auto *page = new QWidget(StafferPageControl);
    tab.grid = new DataGrid(page);
    tab.grid->setObjectName(kind.name + QStringLiteral("DBGridEh"));
    tab.grid->setDataSet(tab.query);
    tab.grid->clearColumns();
    const QList<SubRecordColumn> &columns = kind.columnsFor(ArchiveVariant::Query);
    for (int i = 0; i < columns.size(); ++i)
        tab.grid->addColumn(columns[i].field).setTitleButton(i < kind.queryTitleButtons);
    tab.grid->setReadOnly(true);
    DataGrid *grid = tab.grid;
    connect(grid, &DataGrid::titleBtnClick, this, [grid](int, GridColumn *column) { GridTitleSort(grid, column); });
    auto *l = new QVBoxLayout(page);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(grid, 1);
    return page;
}

QWidget *TStafferQueryForm::buildPalmTab()
{
    auto *page = new QWidget(StafferPageControl);
    auto *l = new QHBoxLayout(page);
    const auto side = [page, l](const QString &caption, const char *name) {
        // The caption stands upright, one character a line.
        auto *label = new QLabel(caption.split(QString(), Qt::SkipEmptyParts).join(QLatin1Char('\n')), page);
        label->setAlignment(Qt::AlignCenter);
        auto *image = new PictureBox(page);
        image->setObjectName(QString::fromLatin1(name));
        image->setContextMenuPolicy(Qt::NoContextMenu);
        l->addWidget(label);
        l->addWidget(image, 1);
        return image;
    };
    LeftImage = side(QStringLiteral("左掌纹"), "LeftImage");
    RightImage = side(QStringLiteral("右掌纹"), "RightImage");
    return page;
}

// ---- Creation ---------------------------------------------------------------------------------

bool TStafferQueryForm::FormCreate()
{
    Ready = false;
    // The operator's own subtree until a department is chosen: the list never shows more.
    CurLvCode = OperatorDeptLvCode.trimmed();
    StatePattern = kAllPattern;
    try {
        PhotoADOQuery->close();
        PhotoADOQuery->openInMemory();
        fillStateCombo();
        applySeniorityUnits();
        applyCustomAttributes();
        StateBarCombo->setCurrentIndex(0);
        DeptADOQuery->close();
        DeptADOQuery->open(AppDb(), QStringLiteral("select * from H_Depart where LvCode Like :DeptLvCode order by Lvcode"),
                           QVariantMap{{QStringLiteral("DeptLvCode"), OperatorDeptLvCode + QLatin1Char('%')}});
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    DeptdxDBTreeView->fullExpand();
    if (!DeptADOQuery->isEmpty())
        DeptADOQuery->first();
    Ready = true;
    // The window opens on the second department in level-code order (the first child of the
    // top one); the tree follows the move and the node change reads the staff list.
    if (!DeptADOQuery->isEmpty())
        DeptADOQuery->next();
    // A subtree of a single department has no second row: its list is read for that one.
    if (!StafferADOQuery->isOpen()) {
        if (!DeptADOQuery->isEmpty())
            CurLvCode = DeptADOQuery->value(QStringLiteral("LvCode")).toString().trimmed();
        openStaff();
    }
    return true;
}

void TStafferQueryForm::fillStateCombo()
{
    const QStringList texts = StateComboTexts();
    const QSignalBlocker block(StateBarCombo);
    StateBarCombo->clear();
    StateBarCombo->addItems(texts);
}

void TStafferQueryForm::applySeniorityUnits()
{
    const QString unit = SeniorityMode < 1 ? QStringLiteral("月") : QStringLiteral("年");
    Labelgl->setText(unit);
    Labeldwgl->setText(unit);
    StafferDBGridEh->column(kSeniorityColumn).setCaption(QStringLiteral("工龄[%1]").arg(unit));
    StafferDBGridEh->column(kOwnSeniorityColumn).setCaption(QStringLiteral("本单位工龄[%1]").arg(unit));
}

void TStafferQueryForm::applyCustomAttributes()
{
    QSqlQuery q = AppDb().exec(QStringLiteral("select Id, Name, SFQY from H_StafferSX order by id"));
    while (q.next()) {
        const int n = q.value(0).toInt();
        if (n < 1 || n > 21)
            continue;
        const QString field = QStringLiteral("Zdyxm%1").arg(n);
        const bool used = q.value(2).toInt() == 1;
        MyLabels[n - 1]->setVisible(used);
        StafferPanel->setSwitchedOff(field, !used);
        StafferDBGridEh->setColumnVisible(AttributeColumn(n), used);
        if (!used) {
            HideAttributeCaptions(*StafferADOQuery, *StafferDBGridEh, n);
            continue;
        }
        const QString name = q.value(1).toString();
        MyLabels[n - 1]->setText(name);
        StafferADOQuery->field(field).setLabel(name);
        StafferDBGridEh->column(AttributeColumn(n)).setCaption(name);
    }
}

// ---- The staff list ---------------------------------------------------------------------------

QString TStafferQueryForm::currentStafferId() const
{
    if (!StafferADOQuery->isOpen() || StafferADOQuery->isEmpty())
        return {};
    return StafferADOQuery->value(QStringLiteral("Id")).toString();
}

void TStafferQueryForm::DeptdxDBTreeViewChange()
{
    if (DeptdxDBTreeView->selectedBookmark() < 0)
        return;
    CurLvCode = DeptdxDBTreeView->selectedKey().trimmed();
    openStaff();
}

void TStafferQueryForm::StateBarComboChange()
{
    const QString text = StateBarCombo->currentText();
    const QString state = StateOfComboText(text);
    StatePattern = state.isEmpty() ? kAllPattern : QLatin1Char('%') + state + QLatin1Char('%');
    openStaff();
}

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
    if (StafferADOQuery->isOpen() && !StafferADOQuery->isEmpty())
        StafferADOQuery->first();
    StafferADOQueryAfterScroll();
}

void TStafferQueryForm::StafferADOQueryAfterScroll()
{
    if (!Ready || StafferADOQuery->controlsDisabled())
        return;
    const QString id = currentStafferId();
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
    ShowPicture(QStringLiteral("Photo"), PhotoImage);
    ShowPicture(QStringLiteral("Lefthand"), LeftImage);
    ShowPicture(QStringLiteral("Righthand"), RightImage);
}

void TStafferQueryForm::ShowPicture(const QString &name, PictureBox *image)
{
    const QString id = currentStafferId();
    image->setBytes({});
    if (id.isEmpty())
        return;
    try {
        if (!PhotoADOQuery->locate(QStringLiteral("Id"), id)) {
            QSqlQuery q = AppDb().exec(QStringLiteral("Select id,Photo,Lefthand,Righthand from H_Staffer where id=:id"),
                                       QVariantMap{{QStringLiteral("id"), id}});
            if (!q.next())
                return;
            PhotoADOQuery->append();
            PhotoADOQuery->setValue(QStringLiteral("Id"), id);
            for (const char *picture : {"Photo", "Lefthand", "Righthand"}) {
                const QVariant v = q.value(QString::fromLatin1(picture));
                if (!v.isNull())
                    PhotoADOQuery->setValue(QString::fromLatin1(picture), v.toByteArray());
            }
            PhotoADOQuery->post();
        }
        image->setBytes(PhotoADOQuery->value(name).toByteArray());
    } catch (const DbError &e) {
        PhotoADOQuery->cancel();
        UiServices::prompter().error(e.message());
    }
}

// ---- Find, settings, export, close ------------------------------------------------------------

void TStafferQueryForm::LookUpBtnClick()
{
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
    close();
}
