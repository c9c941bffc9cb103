/*
 * Builds the six summary windows from one table of kinds. Each constant below fixes a window's
 * captions, how its count columns come about, its value, its groupings and its grid layout, and
 * each small form class hands its kind to SummaryWindow, which keeps only a reference to it. The
 * constructor makes the data set, grid and printer, then the toolbar, then runs FormCreate.
 * FormCreate fills the state and grouping lists, makes the count columns once, adds the fields and
 * grid columns, and does the first refresh. Each refresh asks BuildSummary for one grouped
 * statement and reopens the read-only data set with it.
 */
#include "summary_window.h"

#include "app_context.h"
#include "clock.h"
#include "data_grid.h"
#include "data_set.h"
#include "editing_window.h"
#include "grid_column.h"
#include "grid_export.h"
#include "grid_printer.h"
#include "list_dialogs.h"
#include "program_globals.h"
#include "prompter.h"
#include "sql_dialect.h"
#include "ui_services.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

// Turns (low, high) pairs into bands, a negative end standing for an open one. For example {-1, 3}
// gives "工龄<=3" with no low end, {4, 5} gives "4<=工龄<=5", and {41, -1} gives "41<=工龄" with no high
// end. The low end is tested first.
std::vector<StatBand> seniorityBands(const std::vector<std::pair<int, int>> &ranges)
{
    std::vector<StatBand> bands;
    for (const auto &[low, high] : ranges) {
        if (low < 0)
            bands.push_back({QStringLiteral("工龄<=%1").arg(high), std::nullopt, high});
        else if (high < 0)
            bands.push_back({QStringLiteral("%1<=工龄").arg(low), low, std::nullopt});
        else
            bands.push_back({QStringLiteral("%1<=工龄<=%2").arg(low).arg(high), low, high});
    }
    return bands;
}

// The education summary's groupings. The empty field of 所属部门 makes BuildSummary group by
// department rather than by a coded field.
const std::vector<StatGrouping> kEducationGroupings = {
    {QStringLiteral("用工形式"), QStringLiteral("YGXS")}, {QStringLiteral("所属部门"), {}},
    {QStringLiteral("行政级别"), QStringLiteral("XZJB")}, {QStringLiteral("工作岗位"), QStringLiteral("GZGW")},
    {QStringLiteral("技术等级"), QStringLiteral("JSDJ")}, {QStringLiteral("工资级别"), QStringLiteral("GZJB")},
};

// The kinds live at namespace scope for the program's whole run, so the reference each window
// keeps stays valid. Fields are positional, in SummaryKind's order. Here the count fields start at
// f1, a 合计 column follows, 设置 and 查找 are shown, every title sorts, and the widths are 40 for a
// count column and 60 for the total.
const SummaryKind kSeniorityInOrg{
    "TBDWGLJGHZBForm", "本单位工龄结构汇总表", "本单位工龄结构汇总表", "本单位工龄结构汇总表",
    SummaryCounts::Bands, StatValue::SeniorityInOrg,
    seniorityBands({{-1, 3}, {4, 5}, {6, 10}, {11, 15}, {16, 20}, {21, 25}, {26, 30}, {31, 35}, {36, 40}, {41, -1}}),
    CommonGroupings(), 1, true, true, SummaryTitleButtons::All, 40, 60};

const SummaryKind kSeniorityInWork{
    "TZYGLJGHZBForm", "职员工龄结构汇总表", "职工工龄结构汇总表", "职员工龄结构汇总表",
    SummaryCounts::Bands, StatValue::SeniorityInWork,
    seniorityBands({{-1, 5}, {6, 10}, {11, 15}, {16, 20}, {21, 25}, {26, 30}, {31, 35}, {36, 40}, {41, 45}, {46, -1}}),
    CommonGroupings(), 1, true, true, SummaryTitleButtons::All, 40, 60};

const SummaryKind kAge{
    "TZYNLJGHZBForm", "职员年龄结构汇总表", "职工年龄结构汇总表", "职员年龄结构汇总表",
    SummaryCounts::Bands, StatValue::Age,
    {{QStringLiteral("年龄<=20"), std::nullopt, 20}, {QStringLiteral("21<=年龄<=25"), 21, 25},
     {QStringLiteral("26<=年龄<=30"), 26, 30},       {QStringLiteral("31<=年龄<=35"), 31, 35},
     {QStringLiteral("36<=年龄<=40"), 36, 40},       {QStringLiteral("41<=年龄<=45"), 41, 45},
     {QStringLiteral("46<=年龄<=50"), 46, 50},       {QStringLiteral("51<=年龄<=55"), 51, 55},
     {QStringLiteral("56<=年龄<=60"), 56, 60},       {QStringLiteral("61<=年龄"), 61, std::nullopt}},
    CommonGroupings(), 1, true, true, SummaryTitleButtons::All, 40, 60};

// No bands of its own: FormCreate makes the ten join-year columns from today's year. Its fields
// start at f0, and only the Name and first count titles sort.
const SummaryKind kJoinYear{
    "TZYCJGZSJHZBForm", "职员参加工作时间汇总表", "参加工作时间汇总表", "参加工作时间汇总表",
    SummaryCounts::JoinYears, StatValue::JoinYear, {},
    CommonGroupings(), 0, true, false, SummaryTitleButtons::NameAndFirst, 80, 60};

const SummaryKind kEducation{
    "TZYWHCDJGHZBForm", "职员文化程度结构汇总表", "职工文化程度汇总表", "职员文化程度结构汇总表",
    SummaryCounts::EducationLevels, StatValue::None, {},
    kEducationGroupings, 0, true, false, SummaryTitleButtons::NameAndFirst, 60, 60};

// No row total: FormBySexColumns already ends with the 合计 columns for men, women and the rest. No
// title sorts, so the grid shows no sort marks either.
const SummaryKind kFormBySex{
    "TZYGCFBHZBForm", "职员构成分布汇总表", "职工构成分布汇总表", "职员构成分布汇总表",
    SummaryCounts::FormsBySex, StatValue::None, {},
    CommonGroupings(), 0, false, true, SummaryTitleButtons::None, 40, 40};

const QColor kEvenRowColor(255, 255, 240);

} // namespace

TBDWGLJGHZBForm::TBDWGLJGHZBForm(QWidget *parent) : SummaryWindow(kSeniorityInOrg, parent) {}
TZYGLJGHZBForm::TZYGLJGHZBForm(QWidget *parent) : SummaryWindow(kSeniorityInWork, parent) {}
TZYNLJGHZBForm::TZYNLJGHZBForm(QWidget *parent) : SummaryWindow(kAge, parent) {}
TZYCJGZSJHZBForm::TZYCJGZSJHZBForm(QWidget *parent) : SummaryWindow(kJoinYear, parent) {}
TZYWHCDJGHZBForm::TZYWHCDJGHZBForm(QWidget *parent) : SummaryWindow(kEducation, parent) {}
TZYGCFBHZBForm::TZYGCFBHZBForm(QWidget *parent) : SummaryWindow(kFormBySex, parent) {}

SummaryWindow::SummaryWindow(const SummaryKind &kind, QWidget *parent)
    : QWidget(parent), m_kind(kind)
{
    // Drops the first character of the class name, so "TBDWGLJGHZBForm" becomes "BDWGLJGHZBForm".
    setObjectName(QString::fromLatin1(kind.className).mid(1));
    setWindowTitle(QString::fromUtf8(kind.caption));

    NLJGHZBADOQuery = new DataSet(this);
    NLJGHZBADOQuery->setObjectName(QStringLiteral("NLJGHZBADOQuery"));
    NLJGHZBADOQuery->setReadOnly(true);

    NLJGHZBDBGridEh = new DataGrid(this);
    NLJGHZBDBGridEh->setObjectName(QStringLiteral("NLJGHZBDBGridEh"));
    NLJGHZBDBGridEh->setReadOnly(true);
    NLJGHZBDBGridEh->setEvenRowColor(kEvenRowColor);
    NLJGHZBDBGridEh->setOddRowColor(Qt::white);
    // Only the employment-form summary has captions of the form "form|男", which take two title
    // levels.
    NLJGHZBDBGridEh->setTwoLevelTitles(kind.counts == SummaryCounts::FormsBySex);
    NLJGHZBDBGridEh->setAutoSortMarking(kind.titleButtons != SummaryTitleButtons::None);

    NLJGHZBPrintDBGridEh = new GridPrinter(NLJGHZBDBGridEh, this);
    NLJGHZBPrintDBGridEh->setObjectName(QStringLiteral("NLJGHZBPrintDBGridEh"));
    NLJGHZBPrintDBGridEh->setMargins(QMarginsF(1, 1, 1, 1));
    NLJGHZBPrintDBGridEh->setHeaderLines({QString::fromUtf8(kind.printHeader)});
    NLJGHZBPrintDBGridEh->setHeaderFont(QFont(QStringLiteral("宋体"), 12));
    NLJGHZBPrintDBGridEh->setFooterLeft(QStringLiteral("&[Date]"));
    NLJGHZBPrintDBGridEh->setFooterRight(QStringLiteral("第&[Page]页 共&[Pages]页"));
    NLJGHZBPrintDBGridEh->setFooterFont(QFont(QStringLiteral("宋体"), 9));

    // Must run before the layout, which places ToolBar, and before FormCreate, which fills its
    // combo boxes.
    buildToolBar();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(NLJGHZBDBGridEh, 1);
    resize(900, 520);

    // Last, because it needs the combo boxes, the data set and the grid made above.
    FormCreate();
}

void SummaryWindow::buildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);

    zyztComboBox = new QComboBox(ToolBar);
    zyztComboBox->setObjectName(QStringLiteral("zyztComboBox"));
    // Editable: a state typed by hand is taken as it stands, and the refresh binds it as the
    // state.
    zyztComboBox->setEditable(true);
    zyztComboBox->setFixedWidth(100);
    hzxmComboBox = new QComboBox(ToolBar);
    hzxmComboBox->setObjectName(QStringLiteral("hzxmComboBox"));
    hzxmComboBox->setFixedWidth(100);

    ToolBar->addWidget(new QLabel(QStringLiteral(" 所有"), ToolBar));
    ToolBar->addWidget(zyztComboBox);
    ToolBar->addWidget(new QLabel(QStringLiteral("的职员 按"), ToolBar));
    ToolBar->addWidget(hzxmComboBox);
    ToolBar->addWidget(new QLabel(QStringLiteral("分类统计 "), ToolBar));

    RefreshBtn = AddWindowAction(this, ToolBar, QStringLiteral("RefreshBtn"), QStringLiteral("刷新"),
                                 QStyle::SP_BrowserReload, {});
    ToExcelBtn = AddWindowAction(this, ToolBar, QStringLiteral("ToExcelBtn"), QStringLiteral("导出"),
                                 QStyle::SP_DialogSaveButton, {});
    ToExcelBtn->setToolTip(QStringLiteral("将档案数据导出到Excel文件"));
    ToolBar->addSeparator();
    PrintBtn = AddWindowAction(this, ToolBar, QStringLiteral("PrintBtn"), QStringLiteral("打印"),
                               QStyle::SP_FileDialogDetailedView, {});
    // SetBtn and LookUpBtn exist only in the kinds with settingsAndFind, so their connections are
    // made here and the pointers stay null elsewhere.
    if (m_kind.settingsAndFind) {
        ToolBar->addSeparator();
        SetBtn = AddWindowAction(this, ToolBar, QStringLiteral("SetBtn"), QStringLiteral("设置"),
                                 QStyle::SP_FileDialogListView, QKeySequence(Qt::CTRL | Qt::Key_T));
        SetBtn->setToolTip(QStringLiteral("设置档案列表的显示"));
        LookUpBtn = AddWindowAction(this, ToolBar, QStringLiteral("LookUpBtn"), QStringLiteral("查找"),
                                    QStyle::SP_FileDialogContentsView, {});
        connect(SetBtn, &QAction::triggered, this, &SummaryWindow::SetBtnClick);
        connect(LookUpBtn, &QAction::triggered, this, &SummaryWindow::LookUpBtnClick);
    }
    ToolBar->addSeparator();
    CloseBtn = AddWindowAction(this, ToolBar, QStringLiteral("CloseBtn"), QStringLiteral("返回"),
                               QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q));

    connect(RefreshBtn, &QAction::triggered, this, &SummaryWindow::RefreshBtnClick);
    connect(ToExcelBtn, &QAction::triggered, this, &SummaryWindow::ToExcelBtnClick);
    connect(PrintBtn, &QAction::triggered, this, &SummaryWindow::PrintBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &SummaryWindow::CloseBtnClick);
}

QStringList SummaryWindow::codeNames(int category)
{
    QStringList names;
    // Names of one code category, in code order with Id breaking ties. A failing statement throws
    // DbError, which FormCreate catches.
    QSqlQuery q = AppDb().exec(QStringLiteral("SELECT Name FROM S_DMDZB where DMFL=:dmfl order by Code,Id"),
                               QVariantMap{{QStringLiteral("dmfl"), category}});
    while (q.next())
        names << q.value(0).toString();
    return names;
}

void SummaryWindow::FormCreate()
{
    // The grouping list follows the kind's table, so a combo box index is also an index into
    // m_kind.groupings, which RefreshBtnClick relies on.
    for (const StatGrouping &g : m_kind.groupings)
        hzxmComboBox->addItem(g.caption);
    hzxmComboBox->setCurrentIndex(0);
    try {
        zyztComboBox->addItems(codeNames(6));
        if (zyztComboBox->count() > 0)
            zyztComboBox->setCurrentIndex(0);
        // The code lists are read here, once. A DbError reading the states or a code category
        // leaves m_columns empty, and the window still opens with just the Name column and the
        // total.
        switch (m_kind.counts) {
        case SummaryCounts::Bands:
            m_columns = BandColumns(m_kind.bands);
            break;
        case SummaryCounts::JoinYears:
            // The bands are fixed from the year at window creation and are not rebuilt by a
            // refresh.
            m_columns = JoinYearColumns(UiServices::clock().today().year());
            break;
        case SummaryCounts::EducationLevels:
            m_columns = EducationColumns(codeNames(4));
            break;
        case SummaryCounts::FormsBySex:
            m_columns = FormBySexColumns(codeNames(15));
            break;
        }
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    // buildFields must follow the columns, and the refresh must follow the fields it fills.
    buildFields();
    RefreshBtnClick();
}

// The fields and columns live as long as the window: the code lists are read once, with it.
void SummaryWindow::buildFields()
{
    DataSet *set = NLJGHZBADOQuery;
    DataGrid *grid = NLJGHZBDBGridEh;
    // Each count gets f<n> from firstField on. With firstField 1 and ten bands that is f1 to f10,
    // plus the total as f11. With firstField 0 the join years take f0 to f9 and the total f10.
    set->addField(QStringLiteral("Name"), QMetaType::QString);
    QList<std::pair<QString, QString>> counts;   // field, caption
    int f = m_kind.firstField;
    for (const StatColumn &c : m_columns) {
        const QString name = QStringLiteral("f%1").arg(f++);
        set->addField(name, QMetaType::Double).setLabel(c.caption);
        counts << std::pair{name, c.caption};
    }
    QString total;
    if (m_kind.rowTotal) {
        // f has already moved one past the last count field, so the total takes the next number.
        total = QStringLiteral("f%1").arg(f);
        set->addField(total, QMetaType::Int).setLabel(QStringLiteral("合计"));
        counts << std::pair{total, QStringLiteral("合计")};
    }

    grid->setDataSet(set);
    grid->clearColumns();
    // The Name column starts with the first grouping's caption, the one preselected in
    // hzxmComboBox; each refresh replaces it.
    grid->addColumn(QStringLiteral("Name"), m_kind.groupings.front().caption, 160)
        .setFooter(GridFooterKind::Text, QStringLiteral("合计"), Qt::AlignCenter);
    for (const auto &[name, caption] : counts) {
        // When there is no row total, total stays empty and never equals a field name, so every
        // column gets countWidth.
        const int width = name == total ? m_kind.totalWidth : m_kind.countWidth;
        grid->addColumn(name, caption, width).setAlignment(Qt::AlignRight | Qt::AlignVCenter).setFooter(GridFooterKind::Sum);
    }
    for (int i = 0; i < grid->columnCount(); ++i) {
        // NameAndFirst enables only columns 0 and 1, that is the Name column and the first count
        // column.
        const bool button = m_kind.titleButtons == SummaryTitleButtons::All
                            || (m_kind.titleButtons == SummaryTitleButtons::NameAndFirst && i <= 1);
        grid->column(i).setTitleButton(button);
    }
    // Keeps the Name column in view while the count columns scroll sideways.
    grid->setFrozenCount(1);
    fitCountColumns();
}

// The count columns show their titles and numbers uncut, so that a summary prints as narrow as
// it can; the kind's widths are the least they take, and a refresh only widens them.
void SummaryWindow::fitCountColumns()
{
    DataGrid *grid = NLJGHZBDBGridEh;
    // Starts at 1, so the Name column keeps its 160. Each width only grows, to whatever the title
    // and numbers need.
    for (int i = 1; i < grid->columnCount(); ++i)
        grid->column(i).setWidth(qMax(grid->column(i).width(), grid->contentWidth(i)));
}

void SummaryWindow::RefreshBtnClick()
{
    const int index = hzxmComboBox->currentIndex();
    // The index is -1 when the grouping list is empty, and nothing is asked for then.
    if (index < 0 || index >= int(m_kind.groupings.size()))
        return;
    SummaryQuery query;
    query.grouping = m_kind.groupings.at(index);
    query.value = m_kind.value;
    query.columns = m_columns;
    query.rowTotal = m_kind.rowTotal;
    query.firstField = m_kind.firstField;
    // The first column takes the name of the chosen grouping, so the export and the printout say
    // what the rows are.
    NLJGHZBDBGridEh->column(0).setCaption(hzxmComboBox->currentText());
    try {
        // Throws DbError for an unknown SeniorityMode before any statement runs. The open below
        // may throw one too.
        const StatStatement st = BuildSummary(SqlDialect(AppDb()), query, zyztComboBox->currentText(),
                                              UiServices::clock().today(), SeniorityMode);
        // Closed first, because the data set is reopened with a new statement on each refresh.
        NLJGHZBADOQuery->close();
        NLJGHZBADOQuery->open(AppDb(), st.sql, st.params);
    } catch (const DbError &e) {
        // On any error the data set is left closed, so the grid shows no stale rows from the last
        // grouping.
        NLJGHZBADOQuery->close();
        UiServices::prompter().error(e.message());
    }
    // Runs even after an error, so the widths still keep up with the titles.
    fitCountColumns();
}

void SummaryWindow::ToExcelBtnClick()
{
    // Nothing to export while the last refresh failed.
    if (!NLJGHZBADOQuery->isOpen())
        return;
    ExportGridWithDialog(NLJGHZBDBGridEh, QString::fromUtf8(m_kind.exportPrefix));
}

void SummaryWindow::PrintBtnClick()
{
    NLJGHZBPrintDBGridEh->preview(this);
}

void SummaryWindow::SetBtnClick()
{
    ShowColumnSettings(*NLJGHZBDBGridEh, this);
}

void SummaryWindow::LookUpBtnClick()
{
    // The find dialog is offered only when there are rows to search.
    if (NLJGHZBADOQuery->isOpen() && NLJGHZBADOQuery->count() > 0)
        ShowFindDialog(*NLJGHZBADOQuery, this);
}

void SummaryWindow::CloseBtnClick()
{
    close();
}
