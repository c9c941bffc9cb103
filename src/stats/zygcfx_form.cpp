/*
 * Lets the user pick one of the sixteen composition items for a staff state and shows the counts
 * as a two-column grid and as a pie chart. The item list is an in-memory data set filled from
 * CompositionItems(). Moving to a row in it, or pressing 刷新, runs RunAnalysis. RunAnalysis builds
 * the statement with BuildComposition, reopens the result set and redraws the chart from it. The
 * Ready flag keeps the list's own filling from starting analyses, and the printer prints the
 * result grid with the current state and item in its header.
 */
#include "zygcfx_form.h"

#include "app_context.h"
#include "clock.h"
#include "data_grid.h"
#include "data_set.h"
#include "editing_window.h"
#include "grid_column.h"
#include "grid_export.h"
#include "grid_printer.h"
#include "program_globals.h"
#include "prompter.h"
#include "sql_dialect.h"
#include "stats_statements.h"
#include "ui_services.h"

#include <QAction>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("职员构成分析");

// A raised panel label that serves as a section title. Its height is the label's own height plus 6
// pixels of padding.
QLabel *captionBar(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFrameShape(QFrame::Panel);
    label->setFrameShadow(QFrame::Raised);
    label->setMinimumHeight(label->sizeHint().height() + 6);
    return label;
}

} // namespace

TZYGCFXForm::TZYGCFXForm(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("ZYGCFXForm"));
    setWindowTitle(kTitle);

    XMADOQuery = new DataSet(this);
    XMADOQuery->setObjectName(QStringLiteral("XMADOQuery"));
    // Only Code and Name are filled, by FormCreate. RunAnalysis reads both from the current row.
    XMADOQuery->addField(QStringLiteral("id"), QMetaType::Int);
    XMADOQuery->addField(QStringLiteral("Code"), QMetaType::QString, 50);
    XMADOQuery->addField(QStringLiteral("Name"), QMetaType::QString, 50).setLabel(QStringLiteral("分析项目"));
    XMADOQuery->addField(QStringLiteral("State"), QMetaType::Int);

    FXJGADOQuery = new DataSet(this);
    FXJGADOQuery->setObjectName(QStringLiteral("FXJGADOQuery"));
    FXJGADOQuery->setReadOnly(true);
    // Department names are up to 80 characters, with their number before them: no size limit.
    FXJGADOQuery->addField(QStringLiteral("name"), QMetaType::QString);
    // sl holds the counts. rebuildChart finds it by name to size the slices, and the grid sums it
    // in its footer.
    FXJGADOQuery->addField(QStringLiteral("sl"), QMetaType::Int).setLabel(QStringLiteral("数量")).setReadOnly(true);

    buildToolBar();

    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(QStringLiteral("Splitter"));
    // The panel is made without a parent and adopted by the splitter here.
    QWidget *left = buildLeftPanel();
    left->setParent(splitter);
    splitter->addWidget(left);
    // Must come before the next line, which adds DBChart1 to the splitter.
    buildChart();
    splitter->addWidget(DBChart1);
    splitter->setStretchFactor(0, 0);
    // Only the chart side grows with the window; the left panel keeps its 249.
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({249, 600});

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar);
    layout->addWidget(splitter, 1);
    resize(900, 560);

    // Placed after buildLeftPanel, because zygcjgDBGridEh, the grid it prints, is made there.
    GZBPrintDBGridEh = new GridPrinter(zygcjgDBGridEh, this);
    GZBPrintDBGridEh->setObjectName(QStringLiteral("GZBPrintDBGridEh"));
    GZBPrintDBGridEh->setMargins(QMarginsF(1, 1, 1, 1));
    GZBPrintDBGridEh->setHeaderFont(QFont(QStringLiteral("宋体"), 12));
    GZBPrintDBGridEh->setFooterLeft(QStringLiteral("&[Date]"));
    GZBPrintDBGridEh->setFooterRight(QStringLiteral("第&[Page]页 共&[Pages]页"));
    GZBPrintDBGridEh->setFooterFont(QFont(QStringLiteral("宋体"), 9));

    // Connected before FormCreate, so the scrolls raised while the list fills reach
    // XMADOQueryAfterScroll and are stopped there by Ready.
    connect(XMADOQuery, &DataSet::afterScroll, this, &TZYGCFXForm::XMADOQueryAfterScroll);
    FormCreate();
}

void TZYGCFXForm::buildToolBar()
{
    ToolBar = new QToolBar(this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto *title = new QLabel(QStringLiteral("   %1   ").arg(kTitle), ToolBar);
    title->setFrameShape(QFrame::Panel);
    title->setFrameShadow(QFrame::Raised);
    ToolBar->addWidget(title);
    ToolBar->addSeparator();
    refrenshbtn = AddWindowAction(this, ToolBar, QStringLiteral("refrenshbtn"), QStringLiteral("刷新"),
                                  QStyle::SP_BrowserReload, {});
    ToolBar->addSeparator();
    ToExcelBtn = AddWindowAction(this, ToolBar, QStringLiteral("ToExcelBtn"), QStringLiteral("导出"),
                                 QStyle::SP_DialogSaveButton, {});
    ToExcelBtn->setToolTip(QStringLiteral("导出到Excel文件"));
    ToolBar->addSeparator();
    PrintBtn = AddWindowAction(this, ToolBar, QStringLiteral("PrintBtn"), QStringLiteral("打印"),
                               QStyle::SP_FileDialogDetailedView, QKeySequence(Qt::CTRL | Qt::Key_P));
    ToolBar->addSeparator();
    CloseBtn = AddWindowAction(this, ToolBar, QStringLiteral("CloseBtn"), QStringLiteral("返回"),
                               QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(refrenshbtn, &QAction::triggered, this, &TZYGCFXForm::refrenshbtnClick);
    connect(ToExcelBtn, &QAction::triggered, this, &TZYGCFXForm::ToExcelBtnClick);
    connect(PrintBtn, &QAction::triggered, this, &TZYGCFXForm::PrintBtnClick);
    connect(CloseBtn, &QAction::triggered, this, &TZYGCFXForm::CloseBtnClick);
}

QWidget *TZYGCFXForm::buildLeftPanel()
{
    auto *panel = new QWidget;
    panel->setMinimumWidth(160);
    panel->resize(249, panel->height());

    auto *stateRow = new QHBoxLayout;
    stateRow->setContentsMargins(4, 4, 4, 4);
    stateRow->addWidget(new QLabel(QStringLiteral("职员状态"), panel));
    zyztComboBox = new QComboBox(panel);
    zyztComboBox->setObjectName(QStringLiteral("zyztComboBox"));
    zyztComboBox->setFixedWidth(153);
    stateRow->addWidget(zyztComboBox);
    stateRow->addStretch();

    GZZTDBGridEh = new DataGrid(panel);
    GZZTDBGridEh->setObjectName(QStringLiteral("GZZTDBGridEh"));
    GZZTDBGridEh->setReadOnly(true);
    GZZTDBGridEh->setDataSet(XMADOQuery);
    GZZTDBGridEh->clearColumns();
    GZZTDBGridEh->addColumn(QStringLiteral("Name"), QStringLiteral("分析项目"), 215).setTitleButton(false);
    // This fixes the height at 188, but the min and max heights set below undo that once the grid
    // sits in the vertical splitter, so the user can drag it.
    GZZTDBGridEh->setFixedHeight(188);

    zygcjgDBGridEh = new DataGrid(panel);
    zygcjgDBGridEh->setObjectName(QStringLiteral("zygcjgDBGridEh"));
    zygcjgDBGridEh->setReadOnly(true);
    zygcjgDBGridEh->setDataSet(FXJGADOQuery);
    zygcjgDBGridEh->clearColumns();
    // Both title buttons are off, so the result rows keep the order the statement gives them.
    zygcjgDBGridEh->addColumn(QStringLiteral("name"), QStringLiteral("分析项目"), 160)
        .setTitleButton(false)
        .setFooter(GridFooterKind::Text, QStringLiteral("合计"), Qt::AlignCenter);
    zygcjgDBGridEh->addColumn(QStringLiteral("sl"), QStringLiteral("数量"), 52)
        .setTitleButton(false)
        .setAlignment(Qt::AlignRight | Qt::AlignVCenter)
        .setFooter(GridFooterKind::Sum);

    auto *results = new QWidget;
    auto *resultsLayout = new QVBoxLayout(results);
    resultsLayout->setContentsMargins(0, 0, 0, 0);
    resultsLayout->setSpacing(0);
    resultsLayout->addWidget(captionBar(QStringLiteral("分析结果"), results));
    resultsLayout->addWidget(zygcjgDBGridEh, 1);

    auto *split = new QSplitter(Qt::Vertical, panel);
    split->addWidget(GZZTDBGridEh);
    split->addWidget(results);
    split->setStretchFactor(1, 1);
    // setFixedHeight set both limits to 188. These two lines free them, with 80 as the least
    // height.
    GZZTDBGridEh->setMinimumHeight(80);
    GZZTDBGridEh->setMaximumHeight(QWIDGETSIZE_MAX);
    split->setSizes({188, 300});

    auto *layout = new QVBoxLayout(panel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(stateRow);
    layout->addWidget(split, 1);
    return panel;
}

void TZYGCFXForm::buildChart()
{
    // The chart has no parent. The QChartView made below takes ownership of it.
    auto *chart = new QChart;
    chart->setTitle(kTitle);
    QFont titleFont(QStringLiteral("宋体"));
    titleFont.setPixelSize(15);
    chart->setTitleFont(titleFont);
    chart->setBackgroundVisible(false);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignRight);
    Series1 = new QPieSeries(chart);
    Series1->setObjectName(QStringLiteral("Series1"));
    chart->addSeries(Series1);
    DBChart1 = new QChartView(chart);
    DBChart1->setObjectName(QStringLiteral("DBChart1"));
    DBChart1->setRenderHint(QPainter::Antialiasing);
    DBChart1->setMinimumWidth(300);
}

void TZYGCFXForm::rebuildChart()
{
    // Cleared first, so a closed result set, as after a failed analysis, leaves an empty chart.
    Series1->clear();
    if (!FXJGADOQuery->isOpen())
        return;
    // Appended together: the chart lays out its legend once, not once a slice.
    QList<QPieSlice *> slices;
    const int sl = FXJGADOQuery->fieldIndex(QStringLiteral("sl"));
    for (int row = 0; row < FXJGADOQuery->count(); ++row) {
        const int value = FXJGADOQuery->valueAt(row, sl).toInt();
        // Each slice is labelled with its count, and its size is that count.
        auto *slice = new QPieSlice(QString::number(value), value);
        slice->setLabelVisible(true);
        slice->setLabelPosition(QPieSlice::LabelOutside);
        slice->setLabelArmLengthFactor(0.08);
        // Hues a golden angle apart: neighbouring slices never share a colour.
        slice->setColor(QColor::fromHsv(row * 137 % 360, 150, 230));
        slice->setBorderColor(Qt::white);
        slices << slice;
    }
    Series1->append(slices);
    // The legend gives each slice's share of the total before its label.
    const auto markers = DBChart1->chart()->legend()->markers(Series1);
    // Bounded by both lists, in case the legend holds a different number of markers than the
    // slices made here.
    for (int i = 0; i < markers.size() && i < slices.size(); ++i)
        markers[i]->setLabel(QStringLiteral("%1% %2")
                                 .arg(QString::number(slices[i]->percentage() * 100, 'f', 1), slices[i]->label()));
}

void TZYGCFXForm::FormCreate()
{
    // Stays false until the list is filled and on its first row, so no analysis runs while rows
    // are appended.
    Ready = false;
    try {
        // Staff states are code category 6, in code order. A failure is only reported, and the
        // item list is still filled.
        QSqlQuery q = AppDb().exec(QStringLiteral("SELECT Name FROM S_DMDZB where DMFL=:dmfl order by Code"),
                                   QVariantMap{{QStringLiteral("dmfl"), 6}});
        while (q.next())
            zyztComboBox->addItem(q.value(0).toString());
        if (zyztComboBox->count() > 0)
            zyztComboBox->setCurrentIndex(0);
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
    }
    XMADOQuery->openInMemory();
    for (const CompositionItem &item : CompositionItems()) {
        XMADOQuery->append();
        XMADOQuery->setValue(QStringLiteral("Code"), item.code);
        XMADOQuery->setValue(QStringLiteral("Name"), item.name);
        XMADOQuery->post();
    }
    // The names choose the statements: the list is not for editing.
    XMADOQuery->setReadOnly(true);
    // Made while Ready is still false, so this move to the first item runs no analysis.
    XMADOQuery->first();
    Ready = true;
}

void TZYGCFXForm::XMADOQueryAfterScroll()
{
    // Guards against the scrolls that FormCreate's filling raises.
    if (Ready)
        RunAnalysis();
}

void TZYGCFXForm::refrenshbtnClick()
{
    RunAnalysis();
}

void TZYGCFXForm::RunAnalysis()
{
    // Guards against running with no current item.
    if (XMADOQuery->isEmpty())
        return;
    const CompositionItem item{XMADOQuery->value(QStringLiteral("Code")).toString(),
                               XMADOQuery->value(QStringLiteral("Name")).toString()};
    // The result column is titled with the item, as the export and the printout show it.
    zygcjgDBGridEh->column(0).setCaption(item.name);
    try {
        // Throws DbError for an unknown item or seniority mode. The open below may throw too.
        const StatStatement st = BuildComposition(SqlDialect(AppDb()), item, zyztComboBox->currentText(),
                                                  UiServices::clock().today(), SeniorityMode);
        FXJGADOQuery->close();
        FXJGADOQuery->open(AppDb(), st.sql, st.params);
    } catch (const DbError &e) {
        // The result set is closed and the chart emptied before the message, so neither still
        // shows the previous item's counts while the error is on screen.
        FXJGADOQuery->close();
        rebuildChart();
        UiServices::prompter().error(e.message());
        // Returns early, so the chart is not rebuilt a second time.
        return;
    }
    rebuildChart();
}

void TZYGCFXForm::ToExcelBtnClick()
{
    if (!FXJGADOQuery->isOpen())
        return;
    // No date in this name: the state and the item tell the files apart.
    const QString proposal = zyztComboBox->currentText() + QStringLiteral("职员构成分析[")
                             + XMADOQuery->value(QStringLiteral("Name")).toString() + QStringLiteral("]");
    ExportGridWithProposal(zygcjgDBGridEh, proposal);
}

void TZYGCFXForm::PrintBtnClick()
{
    if (!FXJGADOQuery->isOpen())
        return;
    // Set again at each print, so the header follows the current state and item: the state and
    // title on one line, the item's name below it.
    GZBPrintDBGridEh->setHeaderLines({zyztComboBox->currentText() + kTitle,
                                      XMADOQuery->value(QStringLiteral("Name")).toString()});
    GZBPrintDBGridEh->preview(this);
}

void TZYGCFXForm::CloseBtnClick()
{
    close();
}
