/*
 * Builds the reminders dialog from the ReminderLists table, with one read-only DataSet and
 * DataGrid per list. They are added as tabs in table order, so a tab index, an index into
 * m_queries and m_grids, and an index into ReminderLists all name the same list. The constructor
 * lays out the date bar and buttons, builds the lists, sets up the print component, and then calls
 * FormCreate, which fills both dates and opens every list. RefreshBtnClick rebuilds each list's
 * statement for the current dates and the operator's department level code. The settings, export
 * and print buttons act only on the active tab.
 */
#include "rsgztx_form.h"

#include "reminder_lists.h"

#include "app_context.h"
#include "clock.h"
#include "data_grid.h"
#include "data_set.h"
#include "dialog_frame.h"
#include "grid_date_edit.h"
#include "grid_export.h"
#include "grid_printer.h"
#include "grid_title_sort.h"
#include "list_dialogs.h"
#include "program_globals.h"
#include "prompter.h"
#include "sql_dialect.h"
#include "type_hints.h"
#include "ui_services.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

TRSGZTXForm::TRSGZTXForm(QWidget *parent)
    : QDialog(parent, CloseBoxDialogFlags())
{
    setObjectName(QStringLiteral("RSGZTXForm"));
    setWindowTitle(QStringLiteral("人事工作提醒"));

    MinDateEdit = new GridDateEdit(this);
    MinDateEdit->setObjectName(QStringLiteral("MinDateEdit"));
    MaxDateEdit = new GridDateEdit(this);
    MaxDateEdit->setObjectName(QStringLiteral("MaxDateEdit"));
    const auto button = [this](const char *name, const char *caption) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromUtf8(name));
        b->setAutoDefault(false);   // Enter in a date box must not press a button
        return b;
    };
    RefreshBtn = button("RefreshBtn", "查询");
    SetBtn = button("SetBtn", "设置");
    ToExcel = button("ToExcel", "导出");
    PrintBtn = button("PrintBtn", "打印");
    CloseBtn = button("CloseBtn", "返回");

    auto *bar = new QHBoxLayout;
    bar->addWidget(new QLabel(QStringLiteral("自"), this));
    bar->addWidget(MinDateEdit);
    bar->addWidget(new QLabel(QStringLiteral("至"), this));
    bar->addWidget(MaxDateEdit);
    for (QPushButton *b : {RefreshBtn, SetBtn, ToExcel, PrintBtn, CloseBtn})
        bar->addWidget(b);
    bar->addStretch(1);

    RSTXPageControl = new QTabWidget(this);
    RSTXPageControl->setObjectName(QStringLiteral("RSTXPageControl"));
    // This must happen before FormCreate, because RefreshBtnClick opens m_queries by index.
    for (const ReminderList &list : ReminderLists())
        buildList(list);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(RSTXPageControl, 1);
    resize(741, 506);

    // The printer starts with no grid; preparePrint points it at the active one before each
    // preview.
    ListPrintDBGridEh = new GridPrinter(nullptr, this);
    ListPrintDBGridEh->setObjectName(QStringLiteral("ListPrintDBGridEh"));
    ListPrintDBGridEh->setMargins(QMarginsF(1, 1, 1, 1));
    QFont headerFont(QStringLiteral("宋体"));
    headerFont.setPixelSize(16);
    ListPrintDBGridEh->setHeaderFont(headerFont);
    QFont footerFont(QStringLiteral("宋体"));
    footerFont.setPixelSize(12);
    ListPrintDBGridEh->setFooterFont(footerFont);
    ListPrintDBGridEh->setFooterLeft(QStringLiteral("&[Date]"));
    ListPrintDBGridEh->setFooterRight(QStringLiteral("第&[Page]页 共&[Pages]页"));

    connect(RefreshBtn, &QPushButton::clicked, this, &TRSGZTXForm::RefreshBtnClick);
    connect(SetBtn, &QPushButton::clicked, this, &TRSGZTXForm::SetBtnClick);
    connect(ToExcel, &QPushButton::clicked, this, &TRSGZTXForm::ToExcelClick);
    connect(PrintBtn, &QPushButton::clicked, this, &TRSGZTXForm::PrintBtnClick);
    connect(CloseBtn, &QPushButton::clicked, this, &TRSGZTXForm::CloseBtnClick);

    // Called last, once every widget and list exists, because it opens the queries straight away.
    FormCreate();
}

TRSGZTXForm::~TRSGZTXForm() = default;

void TRSGZTXForm::buildList(const ReminderList &list)
{
    auto *set = new DataSet(this);
    set->setObjectName(QString::fromUtf8(list.query));
    set->setReadOnly(true);
    // Types and sizes as the dictionary has them, so that names and departments show whole.
    set->addField(QStringLiteral("Id"), QMetaType::QString);
    for (const QString &field : list.columns) {
        const ReminderColumnSource origin = ReminderColumnOrigin(list, field);
        // Each field takes the type and size of the dictionary column that ReminderColumnOrigin
        // names, so DeptName takes those of H_Depart.Name.
        set->addField(field, ::typeHint(origin.table, origin.column), ::sizeHint(origin.table, origin.column));
    }

    auto *grid = new DataGrid(this);
    grid->setObjectName(QString::fromUtf8(list.grid));
    grid->setDataSet(set);
    // The grid starts from no columns, so it shows exactly list.columns in list order, and Id
    // stays hidden.
    grid->clearColumns();
    const QFontMetrics metrics = grid->horizontalHeader()->fontMetrics();
    for (const QString &field : list.columns) {
        const QString caption = ReminderColumnCaption(list, field);
        // Room for the usual values, the title and the sort mark the title click adds.
        const int width = qMax(ReminderColumnDigits(field) * metrics.horizontalAdvance(QLatin1Char('0')),
                               metrics.horizontalAdvance(caption + QStringLiteral("△")));
        GridColumn &column = grid->addColumn(field, caption, width + 12);
        if (field.compare(QLatin1String("sex"), Qt::CaseInsensitive) == 0)
            column.setAlignment(Qt::AlignCenter);
    }
    // The footer reads 共 n 名 (or 共 n 个) under the first three columns.
    grid->column(0).setFooter(GridFooterKind::Text, QStringLiteral("共"), Qt::AlignRight | Qt::AlignVCenter);
    // Column 1 carries the row count, so every list needs at least three columns for this footer.
    grid->column(1).setFooter(GridFooterKind::Count, {}, Qt::AlignCenter);
    grid->column(2).setFooter(GridFooterKind::Text, QString::fromUtf8(list.unit), Qt::AlignLeft | Qt::AlignVCenter);
    grid->setReadOnly(true);
    grid->setFrozenCount(list.frozen);
    // Each grid sorts itself on a title click; the column index the signal passes is ignored.
    connect(grid, &DataGrid::titleBtnClick, this, [grid](int, GridColumn *column) { GridTitleSort(grid, column); });

    RSTXPageControl->addTab(grid, QString::fromUtf8(list.tab));
    // Appended in tab order, which query(i), grid(i) and activeList rely on.
    m_queries.push_back(set);
    m_grids.push_back(grid);
}

void TRSGZTXForm::FormCreate()
{
    // The date comes from the clock UiServices provides, so the default window follows whatever
    // clock is installed there.
    const QDate today = UiServices::clock().today();
    MinDateEdit->setDate(today);
    MaxDateEdit->setDate(today.addMonths(1));   // 31 January gives the last day of February
    // The dialog therefore opens already showing the coming month's events.
    RefreshBtnClick();
}

int TRSGZTXForm::activeList() const
{
    return RSTXPageControl->currentIndex();
}

bool TRSGZTXForm::RefreshBtnClick()
{
    const QDate from = MinDateEdit->date();
    if (!from.isValid()) {
        UiServices::prompter().error(QStringLiteral("起始日期格式错误"));
        return false;
    }
    const QDate to = MaxDateEdit->date();
    if (!to.isValid()) {
        UiServices::prompter().error(QStringLiteral("终止日期格式错误"));
        return false;
    }
    try {
        Database &db = AppDb();
        const SqlDialect dialect(db);
        for (int i = 0; i < listCount(); ++i) {
            // OperatorDeptLvCode limits every list to the operator's department subtree; index i
            // pairs the table entry with the dataset built for it.
            const ReminderStatement s = MakeReminderStatement(ReminderLists().at(i), dialect, from, to, OperatorDeptLvCode);
            m_queries.at(i)->open(db, s.sql, s.params);
        }
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
    return true;
}

void TRSGZTXForm::SetBtnClick()
{
    ShowColumnSettings(*grid(activeList()), this);
}

bool TRSGZTXForm::ToExcelClick()
{
    // The list's title becomes the export file-name prefix.
    return ExportGridWithDialog(grid(activeList()), QString::fromUtf8(ReminderLists().at(activeList()).title));
}

void TRSGZTXForm::preparePrint()
{
    // The grid and title are set again on every print, since the active tab may have changed since
    // the last one.
    ListPrintDBGridEh->setGrid(grid(activeList()));
    ListPrintDBGridEh->setHeaderLines({QString::fromUtf8(ReminderLists().at(activeList()).title)});
}

void TRSGZTXForm::PrintBtnClick()
{
    preparePrint();
    ListPrintDBGridEh->preview(this);
}

void TRSGZTXForm::CloseBtnClick()
{
    close();
}
