// A record window over a year of training records of 10,000 staff members (50,000 rows, each
// with its five staff columns looked up): the time from opening the window on that year to its
// first row shown, on SQLite. The target is under 0.5 s.

#include "app_context.h"
#include "data_grid.h"
#include "database.h"
#include "grid_date_edit.h"
#include "record_window.h"
#include "schema.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

// Both counts feed the generated data and the check after each run, which expects exactly Records
// rows in the model. For that, every generated start date has to fall inside the one-year window
// the benchmark opens.
constexpr int Staff = 10000;
constexpr int Records = 50000;
// The slowest iteration seen over all runs. It only ever grows through std::max, and main prints
// it against the 0.5 s target once every benchmark has finished.
double g_worstSeconds = 0;

// Builds the schema without demo data, then fills 50 departments, Staff staff members and Records
// training rows. Ids are a letter plus the number zero-padded to 19 digits: staff 7 becomes
// "S0000000000000000007". Department 3 gets LvCode "0103", Code "03" and PLvCode "01".
void createData(Database &db)
{
    CreateOptions o;
    o.demoData = false;
    CreateDatabaseContent(db, o);
    // A fixed seed, so every run generates the same names, departments and dates.
    QRandomGenerator rnd(20241212);
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡郭何林高罗");
    const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超兰霞平刚华");
    // All three tables are filled inside this one transaction, which is committed only at the end.
    db.begin();
    QSqlQuery dept = db.prepare(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (?,?,?,?,?)"));
    for (int d = 1; d <= 50; ++d) {
        const QString lv = QStringLiteral("01%1").arg(d, 2, 10, QLatin1Char('0'));
        db.run(dept, {QStringLiteral("D%1").arg(d, 19, 10, QLatin1Char('0')), lv, QStringLiteral("01"), lv.mid(2),
                      QStringLiteral("第%1部门").arg(d)});
    }
    QSqlQuery staff = db.prepare(QStringLiteral(
        "insert into H_Staffer (Id, Code, Name, Sex, CSRQ, DeptId, DeptLvCode) values (?,?,?,?,?,?,?)"));
    for (int s = 1; s <= Staff; ++s) {
        // d is in 1..50, so each staff member's DeptId and DeptLvCode name a department inserted
        // above.
        const int d = 1 + rnd.bounded(50);
        // Each name is two characters: one picked from each string.
        QString name = surnames.at(rnd.bounded(int(surnames.size())));
        name += given.at(rnd.bounded(int(given.size())));
        db.run(staff, {QStringLiteral("S%1").arg(s, 19, 10, QLatin1Char('0')), QStringLiteral("%1").arg(s, 6, 10, QLatin1Char('0')),
                       name, rnd.bounded(2) ? QStringLiteral("男") : QStringLiteral("女"),
                       QDate(1960, 1, 1).addDays(rnd.bounded(15000)), QStringLiteral("D%1").arg(d, 19, 10, QLatin1Char('0')),
                       QStringLiteral("01%1").arg(d, 2, 10, QLatin1Char('0'))});
    }
    QSqlQuery rec = db.prepare(QStringLiteral(
        "insert into H_PXJL (StafferId, PXMC, PXNR, PXJG, KSRQ, JSRQ, PXFY, PXCJ) values (?,?,?,?,?,?,?,?)"));
    const QDate today = QDate::currentDate();
    for (int r = 0; r < Records; ++r) {
        // Start dates lie 0 to 364 days before today, so they always fall within
        // today.addYears(-1). PXFY comes out between 100 and 999.
        const QDate start = today.addDays(-rnd.bounded(365));
        // The staff number drawn is 1..Staff, in the same id format as H_Staffer. Every record
        // therefore joins to an existing staff member, though some staff get several records and
        // others none.
        db.run(rec, {QStringLiteral("S%1").arg(1 + rnd.bounded(Staff), 19, 10, QLatin1Char('0')),
                     QStringLiteral("岗位培训%1").arg(rnd.bounded(100)), QStringLiteral("安全生产与业务规范"),
                     QStringLiteral("培训中心"), start, start.addDays(3), 100.0 + rnd.bounded(900),
                     QStringLiteral("合格")});
    }
    db.commit();
}

// Manual timing covers building the window, setting the date, refreshing, showing it, reading the
// first row's zyname cell and draining the event queue. The row-count check runs after the clock
// is read, so it is not counted.
void BM_OpenYearOfRecords(benchmark::State &state)
{
    const QDate today = QDate::currentDate();
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        TZYPXGLForm window;
        window.minDateEdit->setDate(today.addYears(-1));
        window.RefreshBtnClick();
        window.show();
        const QString first = window.Grid->cellText(0, window.Grid->columnByField(QStringLiteral("zyname"))->index());
        // Work queued by the refresh and by show() runs here, before the time is taken, so it is
        // part of the measured span.
        QApplication::processEvents();
        const double seconds = timer.nsecsElapsed() / 1e9;
        state.SetIterationTime(seconds);
        g_worstSeconds = std::max(g_worstSeconds, seconds);
        benchmark::DoNotOptimize(first);
        // The model must hold all Records rows; any fewer marks the benchmark as failed.
        if (window.Grid->model()->rowCount() != Records)
            state.SkipWithError("not every record loaded");
    }
}
// With UseManualTime the reported time is what SetIterationTime received, not the loop's own
// clock. The count is fixed at five iterations.
BENCHMARK(BM_OpenYearOfRecords)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets windows be created and shown without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallSchemaTypeHints();
    QTemporaryDir dir;
    // The file lives in dir, which is removed only when main returns.
    auto db = Database::createEmbedded(dir.filePath(QStringLiteral("bench.db")));
    createData(*db);
    // AppContext takes ownership of the database; each window created later reads it from there.
    AppContext::instance().setDatabase(std::move(db));

    {
        // Fonts and styles are made on the first window; every later window finds them.
        TZYPXGLForm warmUp;
        warmUp.show();
        QApplication::processEvents();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("slowest first row of a year (%d records, %d staff): %.3f s (target < 0.5 s)\n", Records, Staff,
                g_worstSeconds);
    // The database is released while dir still exists, so it is closed before the temporary folder
    // and its file are deleted.
    AppContext::instance().setDatabase(nullptr);
    return 0;
}
