/*
 * Implements one query window shared by seven kinds of record. Each kind is a file-scope
 * RecordQueryKind naming its table, date column, order, report and fields, and the subclasses at
 * the end only pass their constant. The constructor declares the data set's fields from the kind,
 * builds the toolbar and grid, and FormCreate loads the default range. statement builds the SQL
 * from the kind and the state combo, and load runs it and keeps the range text the report prints.
 * The toolbar actions then export, print or design the report, set the columns or find rows.
 */
#include "record_query_window.h"

#include "app_context.h"
#include "clock.h"
#include "data_grid.h"
#include "data_set.h"
#include "database.h"
#include "editing_window.h"
#include "grid_date_edit.h"
#include "grid_export.h"
#include "grid_title_sort.h"
#include "list_dialogs.h"
#include "program_folder.h"
#include "program_globals.h"
#include "prompter.h"
#include "report_objects.h"
#include "schema_tables.h"
#include "ui_services.h"

#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// ---- The kinds, as the clerks know them ------------------------------------------------------
// Captions come from the table dictionary; a caption written here is where the query's title
// differs from the record table's.

const RecordQueryKind kContracts{
    "TRSHTCXForm", "人事合同查询", "H_HTGL", "QDRQ", "a.QDRQ", "合同记录", "HTJL.rls",
    "HTGLADOQuery", "HTGLDBGridEh", 3, QueryStatement::StaffAndDept,
    {{"HTBH"}, {"HTLX"}, {"HTMC"}, {"zybh"}, {"zyname"}, {"sex"}, {"csrq"}, {"deptname"}, {"QDRQ"},
     {"KSRQ"}, {"SXRQ"}, {"QDDW"}, {"DWDB"}, {"MyMemo", nullptr, true, false},
     // Printed by the contract report beside the columns shown.
     {"IdCard", "", false}, {"HTZT", "", false}},
    true};

// Its caption is the management window's: the clerks know it by that name.
const RecordQueryKind kTraining{
    "TZYPXCXForm", "职员培训管理", "H_PXJL", "KSRQ", "a.KSRQ", "培训记录", "PXJL.rls",
    "PXGLADOQuery", "PXGLDBGridEh", 3, QueryStatement::StaffAndDept,
    {{"PXMC"}, {"PXFY"}, {"zybh"}, {"zyname"}, {"sex"}, {"csrq"}, {"KSRQ"}, {"JSRQ"}, {"PXNR"}, {"PXCJ"},
     {"PXJG"}, {"deptname"}, {"MyMemo"}}};

// Frozen is 3 here, so KHRQ, KHLX and KHQJ stay in place when the grid scrolls sideways.
const RecordQueryKind kAssessments{
    "TZYKHCXForm", "职员考核查询", "H_KPJL", "KHRQ", "a.KHRQ", "考核记录", "KHJL.rls",
    "KPJLADOQuery", "KHGLDBGridEh", 3, QueryStatement::StaffAndDept,
    {{"KHRQ"}, {"KHLX"}, {"KHQJ"}, {"zybh"}, {"zyname"}, {"sex"}, {"csrq"}, {"deptname"}, {"KHNR"},
     {"KHPJ"}, {"KHJG"}, {"KHR"}}};

// Frozen is 4: JCFL, QFRQ, zybh and zyname stay put; CXYY is shown but its title does not sort.
const RecordQueryKind kRewards{
    "TZYJCCXForm", "奖惩查询", "H_JCJL", "QFRQ", "a.QFRQ", "奖惩记录", "JCJL.rls",
    "JCJLADOQuery", "JCJLDBGridEh", 4, QueryStatement::StaffAndDept,
    {{"JCFL"}, {"QFRQ"}, {"zybh"}, {"zyname"}, {"sex"}, {"csrq"}, {"deptname"}, {"JCNR"}, {"JCJE"},
     {"SXRQ"}, {"BZRY"}, {"CXRQ"}, {"CXYY", nullptr, true, false}}};

// SPZW, PYRQ, DQRQ and JSJQK carry their own captions in place of the dictionary's; MyMemo is
// declared in the data set but gets no grid column.
const RecordQueryKind kTitles{
    "TZCPDCXForm", "职称评定查询", "H_ZCPD", "QDRQ", "a.QDRQ", "职称评定记录", "ZCPDJL.rls",
    "ZCPDADOQuery", "ZCPDDBGridEh", 4, QueryStatement::StaffAndDept,
    {{"Name"}, {"QDRQ"}, {"zybh"}, {"zyname"}, {"sex"}, {"csrq"}, {"deptname"}, {"SPZW", "受聘职务"},
     {"PYRQ", "聘用日期"}, {"DQRQ", "结束日期"}, {"PYDW"}, {"WYQK"}, {"WYTGRQ", nullptr, true, false},
     {"JSJQK", "职称计算机情况", true, false}, {"JSJTGRQ", nullptr, true, false}, {"MyMemo", nullptr, false}}};

// The level codes of the departments before and after are titled apart from the names shown,
// so that the find dialog's 调前部门 and 调后部门 search the names the operator sees. The
// transfer report names the staff member's number and name as the management window does.
const RecordQueryKind kTransfers{
    "TZYDDCXForm", "职员调动查询", "H_DDJL", "DDRQ", "a.DDRQ", "调动记录", "DDJL.rls",
    "ZYDDADOQuery", "DDJLDBGridEh", 3, QueryStatement::Transfers,
    {{"DDRQ"}, {"zybh"}, {"zyname"}, {"sex"}, {"csrq"}, {"dqbmName"}, {"dhbmname"}, {"DQZW"}, {"DHZW"},
     {"DDYY", nullptr, true, false}, {"JBRY", nullptr, true, false}, {"DQDW", nullptr, false},
     {"DHDW", nullptr, false}, {"DQBM", "调前部门层次号", false}, {"DHBM", "调后部门层次号", false},
     {"MyMemo", "", false}, {"StafferCode", "", false}, {"StafferName", "", false}}};

// Its caption is the management window's, as for training.
const RecordQueryKind kExaminations{
    "TZYTJCXForm", "职员体检管理", "H_TJJL", "Tjrq", "a.Tjrq, b.DeptLvCode, b.Code", "体检记录", "TJJL.rls",
    "TJJLADOQuery", "PXGLDBGridEh", 3, QueryStatement::StaffAndDept,
    {{"zybh"}, {"zyname"}, {"sex"}, {"csrq"}, {"Tjrq"}, {"Tjyy"}, {"Tjqk"}, {"deptname"}}};

// The columns a query adds to the record's own: its staff member's and departments'.
struct JoinedField {
    const char *name;
    const char *caption;
    QMetaType::Type type;
    int size;
};
// declareField checks these by exact name before the dictionary; the sizes become the string
// fields' widths, and the date field csrq takes 0. In the transfers statement zybh and
// StafferCode, and zyname and StafferName, carry the same staff values under two names.
const JoinedField kJoinedFields[] = {
    {"zybh", "职员编号", QMetaType::QString, 20},   {"zyname", "职员姓名", QMetaType::QString, 10},
    {"sex", "性别", QMetaType::QString, 4},         {"csrq", "出生日期", QMetaType::QDate, 0},
    {"deptname", "所属部门", QMetaType::QString, 50}, {"dqbmName", "调前部门", QMetaType::QString, 80},
    {"dhbmname", "调后部门", QMetaType::QString, 80}, {"IdCard", "身份证号", QMetaType::QString, 18},
    {"StafferCode", "职员编号", QMetaType::QString, 20}, {"StafferName", "职员姓名", QMetaType::QString, 10},
};

// In combo order: index 0 lists all contracts, 1 running ones, 2 ended ones; statement and load
// test these indices.
const char *const kContractStates[] = {"所有合同", "有效合同", "失效合同"};

// Maps a dictionary field type to the data set's type; Text falls through to QString, as does any
// value the switch does not list.
QMetaType::Type metaTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::Date:
        return QMetaType::QDate;
    case FieldType::Float:
    case FieldType::Decimal:
        return QMetaType::Double;
    case FieldType::Integer:
    case FieldType::SmallInt:
    case FieldType::AutoKey:
        return QMetaType::Int;
    case FieldType::Blob:
        return QMetaType::QByteArray;
    case FieldType::Text:
        break;
    }
    return QMetaType::QString;
}

// A joined field from kJoinedFields comes first, then the record table's dictionary entry, then
// the kind's own caption. A null caption keeps the label found; an empty one still replaces it, so
// {"IdCard", ""} ends up untitled.
void declareField(DataSet &set, const QString &table, const QueryField &f)
{
    const QString name = QString::fromUtf8(f.name);
    DataField *field = nullptr;
    for (const JoinedField &j : kJoinedFields) {
        if (name == QLatin1String(j.name))
            field = &set.addField(name, j.type, j.size).setLabel(QString::fromUtf8(j.caption));
    }
    if (!field) {
        const FieldDef *def = FindField(table, name);
        // Every field of a kind must be either joined or known to the dictionary for the kind's
        // table; debug builds stop here otherwise.
        Q_ASSERT_X(def, "RecordQueryWindow", "a query field the table dictionary does not know");
        field = &set.addField(name, metaTypeOf(def->type), def->size).setLabel(def->caption);
    }
    if (f.caption)
        field->setLabel(QString::fromUtf8(f.caption));
}

QString text(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

} // namespace

RecordQueryWindow::RecordQueryWindow(const RecordQueryKind &kind, QWidget *parent)
    : QWidget(parent)
    , m_kind(kind)
{
    // mid(1) drops the first character of the class name to form the object name.
    setObjectName(text(kind.className).mid(1));   // ZYKHCXForm
    setWindowTitle(text(kind.caption));

    RecordQuery = new DataSet(this);
    RecordQuery->setObjectName(text(kind.queryName));
    // Id and StafferId are declared first and have no grid column; SELECT a.* supplies them along
    // with the record's own fields.
    RecordQuery->setReadOnly(true);
    RecordQuery->addField(QStringLiteral("Id"), QMetaType::Int);
    RecordQuery->addField(QStringLiteral("StafferId"), QMetaType::QString, 20);
    // Declared in the kind's order, which buildGrid also follows for the columns.
    for (const QueryField &f : kind.fields)
        declareField(*RecordQuery, text(kind.table), f);

    // Both must exist before the layout adds them and before FormCreate sets the date edits.
    buildToolBar();
    buildGrid();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(RecordGrid, 1);
    resize(900, 560);

    connect(RefreshBtn, &QAction::triggered, this, &RecordQueryWindow::RefreshBtnClick);
    connect(ToExcelBtn, &QAction::triggered, this, &RecordQueryWindow::ToExcelBtnClick);
    connect(PrintBtn, &QAction::triggered, this, &RecordQueryWindow::PrintBtnClick);
    connect(DisnBtn, &QAction::triggered, this, &RecordQueryWindow::DisnBtnClick);
    connect(SetBtn, &QAction::triggered, this, &RecordQueryWindow::SetBtnClick);
    connect(LookUpBtn, &QAction::triggered, this, &RecordQueryWindow::LookUpBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &RecordQueryWindow::CloseBtnClick);

    // Last, so the first load runs with every widget built, including the state combo that
    // statement and load read.
    FormCreate();
}

RecordQueryWindow::~RecordQueryWindow() = default;

void RecordQueryWindow::buildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    ToolBar->addWidget(new QLabel(QStringLiteral(" 从 "), ToolBar));
    minDateEdit = new GridDateEdit(ToolBar);
    minDateEdit->setObjectName(QStringLiteral("minDateEdit"));
    ToolBar->addWidget(minDateEdit);
    ToolBar->addWidget(new QLabel(QStringLiteral(" 至 "), ToolBar));
    maxDateEdit = new GridDateEdit(ToolBar);
    maxDateEdit->setObjectName(QStringLiteral("maxDateEdit"));
    ToolBar->addWidget(maxDateEdit);
    // Sized to a full date text plus 40 pixels, so both edits share one width whatever the font.
    for (GridDateEdit *edit : {minDateEdit, maxDateEdit})
        edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-00")) + 40);

    // The bar reads 从 a date 至 a date 的 and the kind of record (the contract window: its state).
    KindLabel = new QLabel(m_kind.contractState ? QStringLiteral(" 的")
                                                : QStringLiteral(" 的") + text(m_kind.kindWord) + QLatin1Char(' '),
                           ToolBar);
    KindLabel->setObjectName(QStringLiteral("KindLabel"));
    ToolBar->addWidget(KindLabel);
    // Only the contract kind gets a combo; for the others StateComboBox stays null, and statement,
    // load and the range text test for that.
    if (m_kind.contractState) {
        StateComboBox = new QComboBox(ToolBar);
        StateComboBox->setObjectName(QStringLiteral("StateComboBox"));
        for (const char *state : kContractStates)
            StateComboBox->addItem(text(state));
        // Index 0 is all contracts, so the first load adds no end-date filter.
        StateComboBox->setCurrentIndex(0);
        ToolBar->addWidget(StateComboBox);
    }

    RefreshBtn = AddWindowAction(this, ToolBar, QStringLiteral("RefreshBtn"), QStringLiteral("刷新"),
                                 QStyle::SP_BrowserReload, {});
    ToExcelBtn = AddWindowAction(this, ToolBar, QStringLiteral("ToExcelBtn"), QStringLiteral("导出"),
                                 QStyle::SP_DialogSaveButton, {});
    ToExcelBtn->setToolTip(QStringLiteral("将档案数据导出到Excel文件"));
    ToolBar->addSeparator();
    PrintBtn = AddWindowAction(this, ToolBar, QStringLiteral("PrintBtn"), QStringLiteral("打印"),
                               QStyle::SP_FileDialogDetailedView, {});
    DisnBtn = AddWindowAction(this, ToolBar, QStringLiteral("DisnBtn"), QStringLiteral("设计"),
                              QStyle::SP_FileDialogContentsView, {});
    ToolBar->addSeparator();
    SetBtn = AddWindowAction(this, ToolBar, QStringLiteral("SetBtn"), QStringLiteral("设置"),
                             QStyle::SP_FileDialogListView, QKeySequence(Qt::CTRL | Qt::Key_T));
    SetBtn->setToolTip(QStringLiteral("设置档案列表的显示"));
    LookUpBtn = AddWindowAction(this, ToolBar, QStringLiteral("LookUpBtn"), QStringLiteral("查找"),
                                QStyle::SP_FileDialogInfoView, {});
    ToolBar->addSeparator();
    CloseBtn = AddWindowAction(this, ToolBar, QStringLiteral("CloseBtn"), QStringLiteral("返回"),
                               QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q));
}

void RecordQueryWindow::buildGrid()
{
    RecordGrid = new DataGrid(this);
    RecordGrid->setObjectName(text(m_kind.gridName));
    RecordGrid->setDataSet(RecordQuery);
    // The grid's own columns are cleared, so only fields marked as columns appear, in the kind's
    // order.
    RecordGrid->clearColumns();
    RecordGrid->setReadOnly(true);
    for (const QueryField &f : m_kind.fields) {
        if (!f.column)
            continue;
        GridColumn &column = RecordGrid->addColumn(text(f.name)).setTitleButton(f.titleButton);
        if (column.fieldName() == QLatin1String("sex"))
            column.setAlignment(Qt::AlignCenter);
    }
    RecordGrid->setFrozenCount(m_kind.frozen);
    // A title click sorts through GridTitleSort; a database error there is reported rather than
    // thrown out of the signal handler.
    connect(RecordGrid, &DataGrid::titleBtnClick, this, [this](int, GridColumn *column) {
        try {
            GridTitleSort(RecordGrid, column);
        } catch (const DbError &e) {
            UiServices::prompter().error(e.message());
        }
    });
    // Only contracts colour their rows, by end date.
    if (m_kind.contractState)
        RecordGrid->setRowColorFunction([this](int viewRow) { return contractRowColor(viewRow); });
}

void RecordQueryWindow::FormCreate()
{
    // From the first day of the previous month to today.
    const QDate today = UiServices::clock().today();
    // On any day of month 3 the range starts on the 1st of month 2; in month 1 addMonths carries
    // it back to month 12 of the year before.
    const QDate from = QDate(today.year(), today.month(), 1).addMonths(-1);
    minDateEdit->setDate(from);
    maxDateEdit->setDate(today);
    // Loads directly rather than through RefreshBtnClick, since these dates are already valid.
    load(from, today);
}

QString RecordQueryWindow::statement() const
{
    const QString table = text(m_kind.table);
    // The range column is qualified with the record table's alias, e.g. a.KHRQ for assessments.
    const QString key = QStringLiteral("a.") + text(m_kind.keyDate);
    QString sql;
    if (m_kind.statement == QueryStatement::Transfers) {
        // Every transfer whose staff member exists; a department code that names no
        // department leaves its name empty.
        sql = QStringLiteral("SELECT a.*, b.Code AS zybh, b.Name AS zyname, b.Sex, b.CSRQ, "
                             "b.Code AS StafferCode, b.Name AS StafferName, "
                             "c.Name AS dqbmName, d.Name AS dhbmname FROM %1 a "
                             "INNER JOIN H_Staffer b ON a.StafferId = b.Id "
                             "LEFT JOIN H_Depart c ON a.DQBM = c.LvCode "
                             "LEFT JOIN H_Depart d ON a.DHBM = d.LvCode ")
                  .arg(table);
    } else {
        // Only records whose staff member exists and belongs to an existing department.
        sql = QStringLiteral("SELECT a.*, b.Code AS zybh, b.Name AS zyname, b.Sex, b.CSRQ, c.Name AS DeptName%2 "
                             "FROM %1 a INNER JOIN H_Staffer b ON a.StafferId = b.Id "
                             "INNER JOIN H_Depart c ON b.DeptId = c.Id ")
                  .arg(table, m_kind.contractState ? QStringLiteral(", b.IdCard") : QString());
    }
    // Both ends are inclusive and %1 fills both places, e.g. WHERE a.KHRQ >= :minDate AND a.KHRQ
    // <= :maxDate.
    sql += QStringLiteral("WHERE %1 >= :minDate AND %1 <= :maxDate").arg(key);
    if (StateComboBox) {
        // Running contracts end after today; ended ones on or before it. Without an end date a
        // contract shows only among all contracts.
        if (StateComboBox->currentIndex() == 1)
            sql += QStringLiteral(" AND a.SXRQ > :today");
        else if (StateComboBox->currentIndex() == 2)
            sql += QStringLiteral(" AND a.SXRQ <= :today");
    }
    // orderBy is appended as written, so it may hold several terms, e.g. a.Tjrq, b.DeptLvCode,
    // b.Code for examinations.
    return sql + QStringLiteral(" ORDER BY ") + text(m_kind.orderBy);
}

void RecordQueryWindow::load(const QDate &from, const QDate &to)
{
    QVariantMap params{{QStringLiteral("minDate"), from}, {QStringLiteral("maxDate"), to}};
    // :today is bound only when statement names it, that is for states 1 and 2; state 0 adds
    // neither the clause nor the value.
    if (StateComboBox && StateComboBox->currentIndex() > 0)
        params.insert(QStringLiteral("today"), UiServices::clock().today());
    try {
        // statement is built at this moment, so the combo's current state decides the filter.
        RecordQuery->open(AppDb(), statement(), params);
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return;
    }
    // The report says what was loaded, whatever the boxes were changed to since; a load that
    // failed loaded nothing and changes nothing of it.
    m_loadedRangeText = GridDateEdit::toText(from) + QStringLiteral("至") + GridDateEdit::toText(to);
    if (StateComboBox)
        m_loadedRangeText.prepend(StateComboBox->currentText());
}

void RecordQueryWindow::RefreshBtnClick()
{
    // Both texts are parsed before anything loads; the first invalid one is reported, and the list
    // and the range text stay as they were.
    const QDate from = GridDateEdit::fromText(minDateEdit->text());
    if (!from.isValid()) {
        UiServices::prompter().warning(QStringLiteral("起始日期格式错误"));
        return;
    }
    const QDate to = GridDateEdit::fromText(maxDateEdit->text());
    if (!to.isValid()) {
        UiServices::prompter().warning(QStringLiteral("终止日期格式错误"));
        return;
    }
    load(from, to);
}

void RecordQueryWindow::ToExcelBtnClick()
{
    // The kind's word, e.g. 考核记录, names the export.
    ExportGridWithDialog(RecordGrid, text(m_kind.kindWord));
}

void RecordQueryWindow::PrepareGridReport(bool forPrint)
{
    // Only printing sets the report's range text; designing leaves QueryDateText as it was.
    if (forPrint)
        QueryDateText = m_loadedRangeText;
    ReportObjects &reports = AppContext::instance().reports();
    // All six report links point at this window's records, whatever the kind.
    for (ReportDataLink *link : {&reports.MyRMDBDataSet, &reports.shgxRMDBDataSet, &reports.jyjlRMDBDataSet,
                                 &reports.gzjlRMDBDataSet, &reports.TJJLRMDBDataSet, &reports.PXJLRMDBDataSet})
        reports.bind(*link, RecordQuery);
    // The kind's template under Reports in the program folder, e.g. Reports/KHJL.rls for
    // assessments, is reloaded before every print and design.
    reports.MyRMGridReport.LoadFromFile(ProgramFile(QStringLiteral("Reports/") + text(m_kind.report)));
}

void RecordQueryWindow::PrintBtnClick()
{
    PrepareGridReport(true);
    // The report walks the list from its first row; the operator's row is current again after.
    const int current = RecordQuery->bookmark();
    AppContext::instance().reports().MyRMGridReport.ShowReport(this);
    if (current >= 0)
        RecordQuery->gotoBookmark(current);
}

void RecordQueryWindow::DisnBtnClick()
{
    PrepareGridReport(false);
    // Designing can preview the report too, so the current row is saved and restored as for
    // printing.
    const int current = RecordQuery->bookmark();
    AppContext::instance().reports().MyRMGridReport.DesignReport(this);
    if (current >= 0)
        RecordQuery->gotoBookmark(current);
}

void RecordQueryWindow::SetBtnClick()
{
    ShowColumnSettings(*RecordGrid, this);
}

void RecordQueryWindow::LookUpBtnClick()
{
    ShowFindDialog(*RecordQuery, this);
}

void RecordQueryWindow::CloseBtnClick()
{
    close();
}

QColor RecordQueryWindow::contractRowColor(int viewRow) const
{
    // SXRQ is read by view row, so the colours follow the rows as sorted or filtered; an empty end
    // date gives an invalid QDate and no colour.
    const QDate end = RecordQuery->valueAt(viewRow, RecordQuery->fieldIndex(QStringLiteral("SXRQ"))).toDate();
    if (!end.isValid())
        return {};
    // Ended includes today, as in the 失效合同 filter a.SXRQ <= :today, so a contract ending today is
    // coloured as ended.
    if (end <= UiServices::clock().today())
        return QColor(0xB4, 0xB4, 0xB4);   // the border colour of an active window
    return QColor(0xFF, 0xFF, 0xF0);
}

// Each subclass only binds its kind; the kinds are file-scope constants, so the reference the
// window keeps stays valid for the window's whole life.
TRSHTCXForm::TRSHTCXForm(QWidget *parent) : RecordQueryWindow(kContracts, parent) {}
TZYPXCXForm::TZYPXCXForm(QWidget *parent) : RecordQueryWindow(kTraining, parent) {}
TZYKHCXForm::TZYKHCXForm(QWidget *parent) : RecordQueryWindow(kAssessments, parent) {}
TZYJCCXForm::TZYJCCXForm(QWidget *parent) : RecordQueryWindow(kRewards, parent) {}
TZCPDCXForm::TZCPDCXForm(QWidget *parent) : RecordQueryWindow(kTitles, parent) {}
TZYDDCXForm::TZYDDCXForm(QWidget *parent) : RecordQueryWindow(kTransfers, parent) {}
TZYTJCXForm::TZYTJCXForm(QWidget *parent) : RecordQueryWindow(kExaminations, parent) {}
