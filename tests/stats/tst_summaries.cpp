#include "data_grid.h"
#include "data_set.h"
#include "grid_column.h"
#include "grid_header_view.h"
#include "grid_printer.h"
#include "pdf_reader.h"
#include "stats_fixture.h"
#include "stats_statements.h"
#include "summary_window.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

using Make = std::function<SummaryWindow *()>;
template<class W>
Make make()
{
    return [] { return new W; };
}

QList<int> counts(std::initializer_list<int> values)
{
    return QList<int>(values);
}

QStringList captions(const DataGrid &grid)
{
    QStringList out;
    for (int i = 0; i < grid.columnCount(); ++i)
        out << grid.column(i).caption();
    return out;
}

// Each row's counts add up to its total (the last field), which the four band windows have.
void checkRowTotals(DataSet &set, int first)
{
    for (const auto &values : resultRows(set, first)) {
        int sum = 0;
        for (int i = 0; i + 1 < values.size(); ++i)
            sum += values.at(i);
        QCOMPARE(sum, values.last());
    }
}

// The text of a PDF file as pdftotext reads it. pdftotext reads some characters of the CJK
// faces as their radical forms (⼯ for 工); they are read back as the characters.
QString pdfTextAsPrinted(const QString &path)
{
    return pdfText(path).normalized(QString::NormalizationForm_KC);
}

} // namespace

class TestSummaries : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QUENDREL_REQUIRE_DB(); }

    void bandWindows_data();
    void bandWindows();
    void runTimeColumns_data();
    void runTimeColumns();
    void departmentRows();
    void everyStaffMemberInOneGroup_data();
    void everyStaffMemberInOneGroup();
    void codedGroupsInCodeOrder();
    void choicesWaitForRefresh();
    void refusedStatementLeavesGridEmpty();
    void exportProposesPrefixAndDate();
    void printsItsHeader();
    void demoPrintsOnOnePage_data();
    void demoPrintsOnOnePage();
};

void TestSummaries::bandWindows_data()
{
    QTest::addColumn<Make>("window");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("formal");      // 正式: f1..f10, 合计
    QTest::addColumn<QList<int>>("temporary");   // 临时

    const QStringList inOrg = {"用工形式", "工龄<=3", "4<=工龄<=5", "6<=工龄<=10", "11<=工龄<=15", "16<=工龄<=20",
                               "21<=工龄<=25", "26<=工龄<=30", "31<=工龄<=35", "36<=工龄<=40", "41<=工龄", "合计"};
    // Mode 1: 3 years in f1, 4 in f2, 40 in f9, 41 in f10; a missing date is 0 and a future one negative.
    QTest::newRow("in org, calendar years") << make<TBDWGLJGHZBForm>() << 1 << inOrg
                                            << counts({4, 1, 1, 0, 0, 0, 0, 0, 1, 1, 8})
                                            << counts({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    QTest::newRow("in org, years plus one") << make<TBDWGLJGHZBForm>() << 2 << inOrg
                                            << counts({3, 2, 1, 0, 0, 0, 0, 0, 0, 2, 8})
                                            << counts({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // Whole years of the month count: November six years ago is 64 months in March, 5 years;
    // 490 months is 40 years; a future date -15 months is -1.
    QTest::newRow("in org, months") << make<TBDWGLJGHZBForm>() << 0 << inOrg
                                    << counts({4, 2, 0, 0, 0, 0, 0, 0, 2, 0, 8})
                                    << counts({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    QTest::newRow("in org, months in years") << make<TBDWGLJGHZBForm>() << 3 << inOrg
                                             << counts({4, 2, 0, 0, 0, 0, 0, 0, 2, 0, 8})
                                             << counts({0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1});
    // 5 years in f1, 6 in f2, 45 in f9, 46 in f10.
    QTest::newRow("in work") << make<TZYGLJGHZBForm>() << 1
                             << QStringList{"用工形式", "工龄<=5", "6<=工龄<=10", "11<=工龄<=15", "16<=工龄<=20",
                                            "21<=工龄<=25", "26<=工龄<=30", "31<=工龄<=35", "36<=工龄<=40",
                                            "41<=工龄<=45", "46<=工龄", "合计"}
                             << counts({3, 1, 0, 0, 0, 0, 0, 0, 3, 1, 8})
                             << counts({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    // Born this year (birthday still to come) 0, 20 in f1, 21 in f2, 60 in f9, 61 in f10; the
    // seniority mode plays no part.
    QTest::newRow("age") << make<TZYNLJGHZBForm>() << 3
                         << QStringList{"用工形式", "年龄<=20", "21<=年龄<=25", "26<=年龄<=30", "31<=年龄<=35",
                                        "36<=年龄<=40", "41<=年龄<=45", "46<=年龄<=50", "51<=年龄<=55",
                                        "56<=年龄<=60", "61<=年龄", "合计"}
                         << counts({4, 1, 0, 1, 0, 0, 0, 0, 1, 1, 8})
                         << counts({0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1});
}

void TestSummaries::bandWindows()
{
    QFETCH(Make, window);
    QFETCH(int, mode);
    StatsFixture f;
    SeniorityMode = mode;
    std::unique_ptr<SummaryWindow> w(window());
    QCOMPARE(w->zyztComboBox->currentText(), QStringLiteral("在职"));
    QFETCH(QStringList, titles);
    QCOMPARE(captions(*w->NLJGHZBDBGridEh), titles);
    const auto rows = resultRows(*w->NLJGHZBADOQuery);
    QCOMPARE(rows.size(), 2);
    QFETCH(QList<int>, formal);
    QCOMPARE(rows.value(QStringLiteral("正式")), formal);
    QFETCH(QList<int>, temporary);
    QCOMPARE(rows.value(QStringLiteral("临时")), temporary);
    checkRowTotals(*w->NLJGHZBADOQuery, 1);
    QCOMPARE(w->NLJGHZBDBGridEh->footerText(0), QStringLiteral("合计"));
    QCOMPARE(w->NLJGHZBDBGridEh->footerValue(11).toInt(), 9);
    QVERIFY(w->SetBtn && w->LookUpBtn);
    QVERIFY(f.ui.prompter.texts().isEmpty());
}

void TestSummaries::runTimeColumns_data()
{
    QTest::addColumn<Make>("window");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<QList<int>>("formal");
    QTest::addColumn<QList<int>>("temporary");
    QTest::addColumn<bool>("settings");

    // Start 1980: 1980 in band 0, 1981 in band 1, 2020 in band 8, 2021 and a missing date
    // (this year) in band 9.
    QTest::newRow("join year") << make<TZYCJGZSJHZBForm>()
                               << QStringList{"用工形式", "1980年之前", "1981至1985", "1986至1990", "1991至1995",
                                              "1996至2000", "2001至2005", "2006至2010", "2011至2015", "2016至2020",
                                              "2020年之后", "合计"}
                               << counts({3, 1, 0, 0, 0, 0, 0, 0, 3, 1, 8}) << counts({0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1})
                               << false;
    // An empty, unlisted (博士) or missing level counts only in 合计.
    QTest::newRow("education") << make<TZYWHCDJGHZBForm>() << QStringList{"用工形式", "本科", "大专", "硕士", "合计"}
                               << counts({3, 1, 1, 8}) << counts({0, 1, 0, 1}) << false;
    // A staff member without a sex counts in 合计|其他 only; there is no row total.
    QTest::newRow("form by sex") << make<TZYGCFBHZBForm>()
                                 << QStringList{"用工形式", "正式|男", "正式|女", "临时|男", "临时|女", "合计|男",
                                                "合计|女", "合计|其他"}
                                 << counts({4, 3, 0, 0, 4, 3, 1}) << counts({0, 0, 1, 0, 1, 0, 0}) << true;
}

void TestSummaries::runTimeColumns()
{
    QFETCH(Make, window);
    QFETCH(bool, settings);
    StatsFixture f;
    std::unique_ptr<SummaryWindow> w(window());
    QFETCH(QStringList, titles);
    QCOMPARE(captions(*w->NLJGHZBDBGridEh), titles);
    const auto rows = resultRows(*w->NLJGHZBADOQuery);
    QFETCH(QList<int>, formal);
    QCOMPARE(rows.value(QStringLiteral("正式")), formal);
    QFETCH(QList<int>, temporary);
    QCOMPARE(rows.value(QStringLiteral("临时")), temporary);
    QCOMPARE(bool(w->SetBtn), settings);
    QCOMPARE(bool(w->LookUpBtn), settings);
    // The form window shows the form once over its two sex columns.
    QCOMPARE(w->NLJGHZBDBGridEh->hasTwoLevelTitles(), settings);
    QVERIFY(f.ui.errors().isEmpty());
}

// One row per department, by level code, shown with its number and name: the two 01 人事部
// under different roots stay apart; the staff rows without an existing department (none or a
// missing one) are counted last, in a row with an empty name.
void TestSummaries::departmentRows()
{
    StatsFixture f;
    TZYWHCDJGHZBForm w;
    w.hzxmComboBox->setCurrentIndex(1);
    w.RefreshBtnClick();
    QCOMPARE(w.NLJGHZBDBGridEh->column(0).caption(), QStringLiteral("所属部门"));
    DataSet &set = *w.NLJGHZBADOQuery;
    QCOMPARE(set.count(), 4);
    const QStringList names = {"01 总公司", "01 人事部", "01 人事部", ""};
    const QList<QList<int>> values = {{0, 0, 1, 1}, {1, 1, 0, 2}, {1, 0, 0, 1}, {1, 1, 0, 5}};
    for (int r = 0; r < set.count(); ++r) {
        QCOMPARE(set.valueAt(r, 0).toString(), names.at(r));
        for (int c = 0; c < 4; ++c)
            QCOMPARE(qRound(set.valueAt(r, c + 1).toDouble()), values.at(r).at(c));
    }
}

void TestSummaries::everyStaffMemberInOneGroup_data()
{
    QTest::addColumn<Make>("window");
    QTest::addColumn<int>("grouping");
    QTest::addColumn<int>("empty");   // staff in the empty group
    const QMap<QString, int> empties = {{"用工形式", 2}, {"所属部门", 7}, {"最终学历", 4}, {"工作岗位", 10},
                                        {"行政级别", 10}, {"技术等级", 10}, {"工资级别", 10}};
    const QStringList common = {"用工形式", "所属部门", "最终学历", "工作岗位"};
    const QList<std::tuple<const char *, Make, QStringList>> windows = {
        {"本单位工龄", make<TBDWGLJGHZBForm>(), common},
        {"职员工龄", make<TZYGLJGHZBForm>(), common},
        {"年龄", make<TZYNLJGHZBForm>(), common},
        {"参加工作时间", make<TZYCJGZSJHZBForm>(), common},
        {"文化程度", make<TZYWHCDJGHZBForm>(), {"用工形式", "所属部门", "行政级别", "工作岗位", "技术等级", "工资级别"}},
        {"构成分布", make<TZYGCFBHZBForm>(), common}};
    for (const auto &[name, window, groupings] : windows)
        for (int i = 0; i < groupings.size(); ++i)
            QTest::addRow("%s by %s", name, qPrintable(groupings.at(i))) << window << i << empties.value(groupings.at(i), -1);
}

// NULL and '' are one empty group, last; every staff member of the state counts in the totals,
// whatever the grouping, the one without a sex too.
void TestSummaries::everyStaffMemberInOneGroup()
{
    QFETCH(Make, window);
    QFETCH(int, grouping);
    QFETCH(int, empty);
    QVERIFY(empty >= 0);
    StatsFixture f;
    f.emptyValues();
    std::unique_ptr<SummaryWindow> w(window());
    w->hzxmComboBox->setCurrentIndex(grouping);
    w->RefreshBtnClick();
    QCOMPARE(w->hzxmComboBox->currentText(), QString::fromUtf8(QTest::currentDataTag()).section(QStringLiteral(" by "), 1));
    DataSet &set = *w->NLJGHZBADOQuery;
    const DataGrid &grid = *w->NLJGHZBDBGridEh;
    QStringList names;
    for (int r = 0; r < set.count(); ++r)
        names << set.valueAt(r, 0).toString();
    QVERIFY2(names.count(QString()) <= 1, qPrintable(names.join(QLatin1Char(','))));   // one empty group
    QCOMPARE(names.last(), QString());
    // The staff of the group: the row total, or the three sex totals.
    const int last = grid.columnCount() - 1;
    const bool bySex = grid.column(last).caption() == QStringLiteral("合计|其他");
    auto groupSize = [&](int row) {
        if (!bySex)
            return qRound(set.valueAt(row, set.fieldCount() - 1).toDouble());
        int n = 0;
        for (int f = set.fieldCount() - 3; f < set.fieldCount(); ++f)
            n += qRound(set.valueAt(row, f).toDouble());
        return n;
    };
    QCOMPARE(groupSize(set.count() - 1), empty);
    int all = 0;
    for (int r = 0; r < set.count(); ++r)
        all += groupSize(r);
    QCOMPARE(all, 11);
    int footers = 0;
    for (int c = bySex ? last - 2 : last; c <= last; ++c)
        footers += grid.footerValue(c).toInt();
    QCOMPARE(footers, 11);
    QVERIFY(f.ui.errors().isEmpty());
}

// Grouped by a coded field, the rows follow the code table, not the text of the values.
void TestSummaries::codedGroupsInCodeOrder()
{
    StatsFixture f;
    f.wageGrades();
    TZYWHCDJGHZBForm w;
    w.hzxmComboBox->setCurrentIndex(5);
    w.RefreshBtnClick();
    QCOMPARE(w.NLJGHZBDBGridEh->column(0).caption(), QStringLiteral("工资级别"));
    DataSet &set = *w.NLJGHZBADOQuery;
    QStringList rows;
    for (int r = 0; r < set.count(); ++r)
        rows << set.valueAt(r, 0).toString() + QLatin1Char('=') + QString::number(set.valueAt(r, 4).toInt());
    QCOMPARE(rows, (QStringList{"一级=1", "二级=2", "三级=1", "九级=1", "十级=1", "特级=1", "=2"}));
    QVERIFY(f.ui.errors().isEmpty());
}

// A new state or grouping counts only from the next 刷新; the state is bound, so a quote in it
// is just a state that nobody has.
void TestSummaries::choicesWaitForRefresh()
{
    StatsFixture f;
    TBDWGLJGHZBForm w;
    w.zyztComboBox->setCurrentIndex(1);
    w.hzxmComboBox->setCurrentIndex(2);
    QCOMPARE(w.NLJGHZBADOQuery->count(), 2);
    QCOMPARE(w.NLJGHZBDBGridEh->column(0).caption(), QStringLiteral("用工形式"));
    w.RefreshBtn->trigger();
    QCOMPARE(w.NLJGHZBDBGridEh->column(0).caption(), QStringLiteral("最终学历"));
    QCOMPARE(resultRows(*w.NLJGHZBADOQuery).keys(), QStringList{"本科"});
    w.zyztComboBox->setEditText(QStringLiteral("在职' or '1'='1"));
    w.RefreshBtn->trigger();
    QVERIFY(w.NLJGHZBADOQuery->isOpen());
    QCOMPARE(w.NLJGHZBADOQuery->count(), 0);
    QVERIFY(f.ui.errors().isEmpty());
}

void TestSummaries::refusedStatementLeavesGridEmpty()
{
    StatsFixture f;
    SeniorityMode = 7;
    TZYGLJGHZBForm w;
    QCOMPARE(f.ui.prompter.texts(), QStringList{"工龄计算方式无效：7"});
    QVERIFY(!w.NLJGHZBADOQuery->isOpen());
    w.ToExcelBtn->trigger();   // nothing to export: no dialog
    QVERIFY(f.ui.fileDialogs.requests().isEmpty());
    QVERIFY(f.ui.errors().isEmpty());
}

void TestSummaries::exportProposesPrefixAndDate()
{
    StatsFixture f;
    TZYGLJGHZBForm w;
    const QString path = f.t.programDir() + QStringLiteral("/out");
    f.ui.fileDialogs.choose(path);
    w.ToExcelBtn->trigger();
    QCOMPARE(f.ui.prompter.texts(), QStringList{"导出成功！"});
    QCOMPARE(f.ui.fileDialogs.requests().value(0).proposedName, QStringLiteral("职工工龄结构汇总表20240315"));
    QVERIFY(QFile::exists(path + QStringLiteral(".Xls")));
    QVERIFY(f.ui.errors().isEmpty());
}

// The print component pages the table under the window's header (here another text than the
// window's caption and the export name).
void TestSummaries::printsItsHeader()
{
    StatsFixture f;
    TZYWHCDJGHZBForm w;
    QCOMPARE(w.NLJGHZBPrintDBGridEh->headerLines(), QStringList{"职员文化程度结构汇总表"});
    QCOMPARE(w.NLJGHZBPrintDBGridEh->grid(), w.NLJGHZBDBGridEh);
    QCOMPARE(w.NLJGHZBPrintDBGridEh->printToPdf(f.t.programDir() + QStringLiteral("/p.pdf")), 1);
}

void TestSummaries::demoPrintsOnOnePage_data()
{
    QTest::addColumn<Make>("window");
    QTest::addColumn<int>("landscape");   // 1 lying, 0 standing, -1 either (about a page wide)
    QTest::newRow("本单位工龄") << make<TBDWGLJGHZBForm>() << 1;
    QTest::newRow("职员工龄") << make<TZYGLJGHZBForm>() << 1;
    QTest::newRow("年龄") << make<TZYNLJGHZBForm>() << 1;
    QTest::newRow("参加工作时间") << make<TZYCJGZSJHZBForm>() << 1;
    QTest::newRow("文化程度") << make<TZYWHCDJGHZBForm>() << -1;
    QTest::newRow("构成分布") << make<TZYGCFBHZBForm>() << 1;
}

// Grouped by department, each summary of the demo archive prints on one page within margins
// of 10 mm: the count columns take the width their titles and numbers need, uncut, and a table
// too wide for a standing page lies.
void TestSummaries::demoPrintsOnOnePage()
{
    QFETCH(Make, window);
    QFETCH(int, landscape);
    DemoStatsFixture f;
    std::unique_ptr<SummaryWindow> w(window());
    w->hzxmComboBox->setCurrentIndex(1);
    w->RefreshBtnClick();
    QCOMPARE(w->NLJGHZBADOQuery->count(), 6);   // the departments with staff
    const DataGrid &grid = *w->NLJGHZBDBGridEh;
    const QFontMetrics titles = grid.gridHeader()->fontMetrics();
    for (int i = 1; i < grid.columnCount(); ++i) {
        const GridColumn &column = grid.column(i);
        const QString title = grid.hasTwoLevelTitles() ? column.lowerCaption() : column.caption();
        // The header keeps 3 pixels either side, and room for the sort marker on a title button.
        const int needed = titles.horizontalAdvance(title) + 6 + (column.isTitleButton() ? 12 : 0);
        QVERIFY2(column.width() >= needed, qPrintable(title));
        QVERIFY2(column.width() >= grid.fontMetrics().horizontalAdvance(grid.footerText(i)) + 6, qPrintable(title));
    }
    const QString path = f.t.programDir() + QStringLiteral("/summary.pdf");
    QCOMPARE(w->NLJGHZBPrintDBGridEh->printToPdf(path), 1);
    const QList<QSizeF> sizes = pdfPageSizes(path);
    QCOMPARE(sizes.size(), 1);
    if (landscape >= 0)
        QCOMPARE(sizes.at(0).width() > sizes.at(0).height(), landscape == 1);
    // Nothing within 10 mm of the paper's edges (a pixel's width to spare for ink starting at it).
    constexpr int dpi = 200;
    const QImage page = pdfPageImages(path, dpi).value(0);
    const QRect ink = inkBox(page);
    QVERIFY(!ink.isEmpty());
    for (int clear : {ink.left(), ink.top(), page.width() - 1 - ink.right(), page.height() - 1 - ink.bottom()})
        QVERIFY2((clear + 1) * 25.4 / dpi >= 10, qPrintable(QString::number(clear * 25.4 / dpi)));
    const QString text = pdfTextAsPrinted(path).remove(QRegularExpression(QStringLiteral("\\s")));
    for (int i = 0; i < grid.columnCount(); ++i) {
        const GridColumn &column = grid.column(i);
        const QString title = grid.hasTwoLevelTitles() ? column.lowerCaption() : column.caption();
        QVERIFY2(text.contains(title), qPrintable(title + QLatin1Char(' ') + text));
    }
    QVERIFY(f.ui.errors().isEmpty());
}

QTEST_MAIN(TestSummaries)
#include "tst_summaries.moc"
