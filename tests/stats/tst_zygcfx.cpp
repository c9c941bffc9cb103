#include "data_grid.h"
#include "data_set.h"
#include "grid_column.h"
#include "grid_printer.h"
#include "stats_fixture.h"
#include "stats_statements.h"
#include "zygcfx_form.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QLegend>
#include <QLegendMarker>
#include <QPieSeries>
#include <QPieSlice>
#include <QtTest>

namespace {

// The result as "name=count" in row order.
QStringList result(TZYGCFXForm &w)
{
    QStringList out;
    DataSet &set = *w.FXJGADOQuery;
    for (int r = 0; r < set.count(); ++r)
        out << set.valueAt(r, 0).toString() + QLatin1Char('=') + set.valueAt(r, 1).toString();
    return out;
}

// Moves the item list to the item of that name.
void choose(TZYGCFXForm &w, const QString &item)
{
    QVERIFY(w.XMADOQuery->locate(QStringLiteral("Name"), item));
}

} // namespace

class TestZygcfx : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QUENDREL_REQUIRE_DB(); }

    void opensEmptyWithSixteenItems();
    void departmentsInLevelCodeOrder();
    void everyStaffMemberOnce_data();
    void everyStaffMemberOnce();
    void codedValuesInCodeOrder();
    void ageBandsAndPie();
    void seniorityValues_data();
    void seniorityValues();
    void stateWaitsForNextAnalysis();
    void exportAndPrintNeedAResult();
};

void TestZygcfx::opensEmptyWithSixteenItems()
{
    StatsFixture f;
    TZYGCFXForm w;
    QVERIFY(w.Ready);
    QVERIFY(!w.FXJGADOQuery->isOpen());
    QCOMPARE(w.Series1->count(), 0);
    QCOMPARE(w.XMADOQuery->count(), 16);
    QCOMPARE(w.XMADOQuery->value(QStringLiteral("Name")).toString(), QStringLiteral("部门"));
    QCOMPARE(w.zyztComboBox->currentText(), QStringLiteral("在职"));
    // The names choose the statements: the list cannot be edited.
    QVERIFY_THROWS_EXCEPTION(DbError, w.XMADOQuery->edit());
    QVERIFY(f.ui.prompter.texts().isEmpty());
}

// One row per department with staff, by level code, with number and name; the staff without an
// existing department last, with an empty name.
void TestZygcfx::departmentsInLevelCodeOrder()
{
    StatsFixture f;
    TZYGCFXForm w;
    w.refrenshbtn->trigger();
    QCOMPARE(result(w), (QStringList{"01 总公司=1", "01 人事部=2", "01 人事部=1", "=5"}));
    QCOMPARE(w.zygcjgDBGridEh->column(0).caption(), QStringLiteral("部门"));
    QCOMPARE(w.zygcjgDBGridEh->footerValue(1).toInt(), 9);
    choose(w, QStringLiteral("性别"));
    QCOMPARE(w.zygcjgDBGridEh->column(0).caption(), QStringLiteral("性别"));
    QStringList sexes = result(w);
    sexes.sort();
    QCOMPARE(sexes, (QStringList{"=1", "女=3", "男=5"}));
}

void TestZygcfx::everyStaffMemberOnce_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("empty");   // staff with an empty value; -1: the item has no empty value
    QMap<QString, int> empties = {{"部门", 7}, {"性别", 2}, {"用工形式", 2}, {"学历", 4},
                                  {"年龄", -1}, {"工龄", -1}, {"本单位工龄", -1}};
    for (const CompositionItem &item : CompositionItems())
        QTest::newRow(qPrintable(item.name)) << item.name << empties.value(item.name, 10);
}

// Every staff member of the state counts once, in every item: NULL and '' are one empty value,
// the last row.
void TestZygcfx::everyStaffMemberOnce()
{
    QFETCH(QString, item);
    QFETCH(int, empty);
    StatsFixture f;
    f.emptyValues();
    TZYGCFXForm w;
    choose(w, item);
    w.refrenshbtn->trigger();
    DataSet &set = *w.FXJGADOQuery;
    QStringList names;
    for (int r = 0; r < set.count(); ++r)
        names << set.valueAt(r, 0).toString();
    QVERIFY2(names.count(QString()) <= 1, qPrintable(names.join(QLatin1Char(','))));   // one empty group
    QCOMPARE(w.zygcjgDBGridEh->footerValue(1).toInt(), 11);
    if (empty >= 0)
        QCOMPARE(result(w).last(), QStringLiteral("=%1").arg(empty));
    else
        QVERIFY(!names.contains(QString()));
    QVERIFY(f.ui.errors().isEmpty());
}

// A coded item lists its values in the order of the code table, not of their text.
void TestZygcfx::codedValuesInCodeOrder()
{
    StatsFixture f;
    f.wageGrades();
    TZYGCFXForm w;
    choose(w, QStringLiteral("工资级别"));
    QCOMPARE(result(w), (QStringList{"一级=1", "二级=2", "三级=1", "九级=1", "十级=1", "特级=1", "=2"}));
    QCOMPARE(w.Series1->count(), 7);
}

// Ten bands in band order, empty ones with 0; each slice is labelled with its count and its
// legend entry gives its share first.
void TestZygcfx::ageBandsAndPie()
{
    StatsFixture f;
    TZYGCFXForm w;
    choose(w, QStringLiteral("年龄"));
    QCOMPARE(result(w), (QStringList{"20>=年龄=4", "21<=年龄<=25=1", "26<=年龄<=30=0", "31<=年龄<=35=1",
                                     "36<=年龄<=40=1", "41<=年龄<=45=0", "46<=年龄<=50=0", "51<=年龄<=55=0",
                                     "56<=年龄<=60=1", "61<=年龄=1"}));
    QCOMPARE(w.Series1->count(), 10);
    QCOMPARE(w.Series1->slices().at(0)->label(), QStringLiteral("4"));
    QCOMPARE(w.Series1->slices().at(0)->value(), 4.0);
    const auto markers = w.DBChart1->chart()->legend()->markers(w.Series1);
    QCOMPARE(markers.size(), 10);
    QCOMPARE(markers.at(0)->label(), QStringLiteral("44.4% 4"));
    QCOMPARE(markers.at(1)->label(), QStringLiteral("11.1% 1"));
}

void TestZygcfx::seniorityValues_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("rows");
    // Ascending by number: -15 before 0, 33 before 290. A missing date is 0 (1 in mode 2).
    QTest::newRow("months") << "本单位工龄" << 0
                            << QStringList{"-15=1", "0=2", "33=1", "50=1", "64=1", "290=1", "480=1", "490=1"};
    QTest::newRow("months in years") << "本单位工龄" << 3
                                     << QStringList{"-1=1", "0=2", "2=1", "4=1", "5=1", "24=1", "40=2"};
    QTest::newRow("years plus one") << "本单位工龄" << 2
                                    << QStringList{"0=1", "1=2", "4=1", "5=1", "7=1", "25=1", "41=1", "42=1"};
    QTest::newRow("in work") << "工龄" << 1
                             << QStringList{"0=1", "3=1", "4=1", "5=1", "6=1", "43=1", "44=1", "45=1", "46=1"};
}

void TestZygcfx::seniorityValues()
{
    QFETCH(QString, item);
    QFETCH(int, mode);
    StatsFixture f;
    SeniorityMode = mode;
    TZYGCFXForm w;
    choose(w, item);
    QFETCH(QStringList, rows);
    QCOMPARE(result(w), rows);
    QVERIFY(f.ui.prompter.texts().isEmpty());
}

void TestZygcfx::stateWaitsForNextAnalysis()
{
    StatsFixture f;
    TZYGCFXForm w;
    choose(w, QStringLiteral("用工形式"));
    QCOMPARE(w.FXJGADOQuery->count(), 2);
    w.zyztComboBox->setCurrentIndex(1);
    QCOMPARE(w.FXJGADOQuery->count(), 2);
    w.refrenshbtn->trigger();
    QCOMPARE(result(w), QStringList{"正式=1"});
}

void TestZygcfx::exportAndPrintNeedAResult()
{
    StatsFixture f;
    TZYGCFXForm w;
    w.ToExcelBtn->trigger();
    QVERIFY(f.ui.fileDialogs.requests().isEmpty());
    choose(w, QStringLiteral("学历"));
    const QString path = f.t.programDir() + QStringLiteral("/out.xls");
    f.ui.fileDialogs.choose(path);
    w.ToExcelBtn->trigger();
    QCOMPARE(f.ui.fileDialogs.requests().value(0).proposedName, QStringLiteral("在职职员构成分析[学历]"));
    QCOMPARE(f.ui.prompter.texts(), QStringList{"导出成功！"});
    QVERIFY(QFile::exists(path));

    // The print header names the state and the item, on two lines.
    bool previewed = false;
    QTimer::singleShot(0, [&previewed] {
        if (QWidget *preview = QApplication::activeModalWidget()) {
            previewed = true;
            preview->close();
        }
    });
    w.PrintBtn->trigger();
    QVERIFY(previewed);
    QCOMPARE(w.GZBPrintDBGridEh->headerLines(), (QStringList{"在职职员构成分析", "学历"}));
}

QTEST_MAIN(TestZygcfx)
#include "tst_zygcfx.moc"
