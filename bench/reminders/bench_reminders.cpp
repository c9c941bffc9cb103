// The HR work reminders over 50,000 staff with their contracts and certificates on SQLite: the
// window's 查询 (all nine lists read into their grids), and each list's statement alone. The
// goal is all nine lists in under 0.5 s. The database is made once in a temporary folder
// (pass a file name as the first argument to keep it and reuse it on later runs).

#include "reminder_lists.h"
#include "rsgztx_form.h"

#include "app_context.h"
#include "data_set.h"
#include "database_creation.h"
#include "fixed_clock.h"
#include "grid_date_edit.h"
#include "program_globals.h"
#include "schema_tables.h"
#include "sql_dialect.h"
#include "ui_services.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int Staff = 50000;
const QDate Today(2024, 1, 5);

// One month from today, as the window opens.
const QDate From = Today;
const QDate To = Today.addMonths(1);

void BM_Refresh_Window(benchmark::State &state)
{
    TRSGZTXForm form;
    form.MinDateEdit->setDate(From);
    form.MaxDateEdit->setDate(To);
    int rows = 0;
    for (auto _ : state) {
        if (!form.RefreshBtnClick())
            state.SkipWithError("查询 failed");
        rows = 0;
        for (int i = 0; i < form.listCount(); ++i)
            rows += form.query(i)->count();
    }
    state.counters["rows"] = rows;
}

void BM_List(benchmark::State &state)
{
    const ReminderList &list = ReminderLists().at(int(state.range(0)));
    state.SetLabel(list.tab);
    Database &db = AppDb();
    const ReminderStatement s = MakeReminderStatement(list, SqlDialect(db), From, To, QString());
    DataSet set;
    for (auto _ : state)
        set.open(db, s.sql, s.params);
    state.counters["rows"] = set.count();
}

BENCHMARK(BM_Refresh_Window)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_List)->DenseRange(0, 8)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    InstallSchemaTypeHints();
    QTemporaryDir dir;
    const bool keep = argc > 1 && !QString::fromLocal8Bit(argv[1]).startsWith(QLatin1Char('-'));
    const QString path = keep ? QString::fromLocal8Bit(argv[1]) : QDir(dir.path()).filePath(QStringLiteral("Quendrel.db"));
    if (!QFileInfo::exists(path)) {
        std::printf("Making %d staff in %s ...\n", Staff, qPrintable(path));
        QElapsedTimer made;
        made.start();
        CreateOptions options;
        options.syntheticStaff = Staff;
        options.referenceDate = Today;
        CreateEmbeddedDatabase(path, options);
        std::printf("made in %.1f s\n", made.elapsed() / 1000.0);
    }
    AppContext::instance().setDatabase(Database::openEmbedded(path));
    FixedClock clock(QDateTime(Today, QTime(9, 0)));
    UiServices::setClock(&clock);
    std::printf("staff %d, contracts %d, certificates %d\n",
                AppDb().scalar(QStringLiteral("select count(*) from H_Staffer")).toInt(),
                AppDb().scalar(QStringLiteral("select count(*) from H_HTGL")).toInt(),
                AppDb().scalar(QStringLiteral("select count(*) from H_GRZZ")).toInt());

    int benchArgc = keep ? argc - 1 : argc;
    char **benchArgv = argv;
    if (keep) {
        argv[1] = argv[0];
        benchArgv = argv + 1;
    }
    benchmark::Initialize(&benchArgc, benchArgv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    UiServices::setClock(nullptr);
    AppContext::instance().setDatabase(nullptr);
    return 0;
}
