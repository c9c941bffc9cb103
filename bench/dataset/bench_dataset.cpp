// The data layer against the plain loops it wraps, on one SQLite file of 100,000 rows × 20
// mixed columns: loading, filtering and sorting, saving 10,000 changed rows, and the memory a
// cached cell takes. Prints the ratios at the end.

#include "data_set.h"
#include "database.h"
#include "save_transaction.h"
#include "type_hints.h"

#include <QCollator>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Rows, Columns and ChangedRows set every loop bound below: changeRows steps Rows / ChangedRows =
// 10 rows after each edit, so its 10,000 edits spread evenly over the 100,000 rows.
constexpr int Rows = 100000;
constexpr int Columns = 20;
constexpr int ChangedRows = 10000;

// Set in main before any benchmark runs and owned by main's unique_ptr; every benchmark reads and
// writes through it.
Database *g_db = nullptr;
// Filled by the two load benchmarks under the keys "DataSet" and "bare" and read by main's
// summary; if a benchmark is left out of the run, its key is absent and operator[] in main yields
// 0.
std::map<std::string, double> g_bytesPerCell;

// Ordering by Id gives both loaders the same row order, so row position p holds Id p + 1, which
// lets the bare update loop reach by Id the rows changeRows edits by position.
const QString selectAll = QStringLiteral("select * from T_Bench order by Id");

void createData(Database &db)
{
    // The twenty columns match the twenty placeholders of the insert and the twenty values per
    // row; by index, 2 is Name, 5 DeptLvCode, 6 State, 7 Age and 8 Salary, the indexes the plain
    // loop and changeRows use.
    db.execute(QStringLiteral(
        "CREATE TABLE T_Bench (Id INTEGER PRIMARY KEY, Code VARCHAR(20), Name VARCHAR(20), Sex VARCHAR(2), CSRQ DATE, "
        "DeptLvCode VARCHAR(20), State VARCHAR(20), Age INTEGER, Salary REAL, Phone VARCHAR(20), Email VARCHAR(50), "
        "Minzu VARCHAR(20), ZZXL VARCHAR(20), RZRQ DATE, GZRQ DATE, Score REAL, Level INTEGER, Memo TEXT, LZRQ DATE, "
        "MyTag INTEGER)"));
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡郭何林高罗郑梁谢宋唐许韩冯邓曹彭曾肖田董潘袁蔡蒋余于杜叶程魏苏吕丁任卢姚沈钟姜崔谭陆");
    const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超秀兰霞平刚桂英华建国志红玉兰文斌");
    // Repeating an entry weights the random pick: three of the five entries are the same state, so
    // about 60% of rows get it, and that is the state the filter selects.
    const QStringList states = {QStringLiteral("在职"), QStringLiteral("在职"), QStringLiteral("在职"), QStringLiteral("离职"), QStringLiteral("退休")};
    const QStringList nations = {QStringLiteral("汉族"), QStringLiteral("汉族"), QStringLiteral("回族"), QStringLiteral("满族"), QStringLiteral("壮族")};
    const QStringList educations = {QStringLiteral("本科"), QStringLiteral("大专"), QStringLiteral("硕士"), QStringLiteral("高中"), QStringLiteral("博士")};
    // A fixed seed makes the same data on every run, so timings from different runs measure the
    // same rows.
    QRandomGenerator rnd(20240131);
    // All inserts share one transaction that is committed once at the end, rather than each row
    // committing on its own.
    db.begin();
    QSqlQuery q = db.prepare(QStringLiteral("INSERT INTO T_Bench VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    const QDate base(1960, 1, 1);
    for (int i = 1; i <= Rows; ++i) {
        // A name is one surname character followed by one or two given-name characters, since 1 +
        // bounded(2) is 1 or 2.
        QString name = surnames.at(rnd.bounded(int(surnames.size())));
        for (int k = 0, n = 1 + rnd.bounded(2); k < n; ++k)
            name += given.at(rnd.bounded(int(given.size())));
        QString memo;
        // About one row in five gets a 20-character memo; the others store NULL through an invalid
        // QVariant.
        if (rnd.bounded(5) == 0)
            for (int k = 0; k < 20; ++k)
                memo += given.at(rnd.bounded(int(given.size())));
        const QDate birth = base.addDays(rnd.bounded(15000));
        // DeptLvCode is "01" followed by two two-digit numbers, e.g. draws of 3 and 7 give
        // "010307"; a first draw of 1 to 9 yields a "010" prefix, and 10 to 19 yields "011", so
        // the like '010%' filter keeps about 9 rows in 19.
        db.run(q, {i,
                   QStringLiteral("C%1").arg(i, 6, 10, QLatin1Char('0')),
                   name,
                   rnd.bounded(2) ? QStringLiteral("男") : QStringLiteral("女"),
                   birth,
                   QStringLiteral("01%1%2").arg(rnd.bounded(1, 20), 2, 10, QLatin1Char('0')).arg(rnd.bounded(1, 10), 2, 10, QLatin1Char('0')),
                   states.at(rnd.bounded(int(states.size()))),
                   20 + rnd.bounded(40),
                   3000 + rnd.bounded(20000) / 7.0,
                   QStringLiteral("13%1").arg(rnd.bounded(100000000, 999999999)),
                   QStringLiteral("user%1@example.com").arg(i),
                   nations.at(rnd.bounded(int(nations.size()))),
                   educations.at(rnd.bounded(int(educations.size()))),
                   birth.addYears(22 + rnd.bounded(10)),
                   birth.addYears(20 + rnd.bounded(5)),
                   rnd.bounded(10000) / 100.0,
                   rnd.bounded(10),
                   memo.isEmpty() ? QVariant() : QVariant(memo),
                   rnd.bounded(10) == 0 ? QVariant(birth.addYears(40)) : QVariant(),
                   rnd.bounded(3)});
    }
    db.commit();
}

// uordblks counts bytes in allocated heap chunks and hblkhd bytes in separately mapped large
// blocks, so their sum is all live heap memory; the difference around a load is what that load
// keeps.
size_t heapInUse()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// What a window would write without the layer: read every value of a forward-only query into rows.
std::vector<QList<QVariant>> bareLoad(Database &db)
{
    std::vector<QList<QVariant>> rows;
    QSqlQuery q(db.handle());
    q.setForwardOnly(true);
    q.exec(selectAll);
    while (q.next()) {
        // Each row is sized to Columns up front, so the loop assigns by index instead of
        // appending.
        QList<QVariant> row(Columns);
        for (int c = 0; c < Columns; ++c)
            row[c] = q.value(c);
        rows.push_back(std::move(row));
    }
    return rows;
}

void BM_Load_DataSet(benchmark::State &state)
{
    for (auto _ : state) {
        DataSet set;
        const size_t before = heapInUse();
        set.open(*g_db, selectAll);
        // Heap growth during open divided by rows × columns; e.g. 160,000,000 bytes over 100,000 ×
        // 20 cells gives 80 bytes per cell. The set is constructed before the first reading, so
        // only what open allocates is counted, and it is destroyed at the end of each iteration.
        g_bytesPerCell["DataSet"] = double(heapInUse() - before) / (double(set.count()) * Columns);
        benchmark::DoNotOptimize(set.count());
    }
    state.counters["bytes_per_cell"] = g_bytesPerCell["DataSet"];
}

void BM_Load_BareQuery(benchmark::State &state)
{
    for (auto _ : state) {
        const size_t before = heapInUse();
        std::vector<QList<QVariant>> rows = bareLoad(*g_db);
        // The rows vector is still alive when measured and is freed at the end of the iteration,
        // so each iteration starts from the same heap state.
        g_bytesPerCell["bare"] = double(heapInUse() - before) / (double(rows.size()) * Columns);
        benchmark::DoNotOptimize(rows.size());
    }
    state.counters["bytes_per_cell"] = g_bytesPerCell["bare"];
}

// The layer's text forms of the conditions that BM_FilterSort_PlainLoop codes by hand.
const QString filterText = QStringLiteral("State='在职' and Age>=30 and DeptLvCode like '010%'");
const QString sortText = QStringLiteral("DeptLvCode ASC,Name DESC");

void BM_FilterSort_DataSet(benchmark::State &state)
{
    DataSet set;
    set.open(*g_db, selectAll);
    for (auto _ : state) {
        set.setFilter(filterText);
        set.setSort(sortText);
        benchmark::DoNotOptimize(set.count());
        // Clearing the filter and sort outside the timed part makes every iteration start from the
        // full, unsorted set.
        state.PauseTiming();
        set.clearFilter();
        set.setSort(QString());
        state.ResumeTiming();
    }
}

void BM_Sort_DataSet(benchmark::State &state)
{
    DataSet set;
    set.open(*g_db, selectAll);
    for (auto _ : state) {
        set.setSort(QStringLiteral("Name ASC,Age DESC"));
        benchmark::DoNotOptimize(set.count());
        state.PauseTiming();
        set.setSort(QString());
        state.ResumeTiming();
    }
}

// The same filter and sort written by hand over the bare rows, with the same collation.
void BM_FilterSort_PlainLoop(benchmark::State &state)
{
    const std::vector<QList<QVariant>> rows = bareLoad(*g_db);
    QCollator collator(QLocale(QLocale::Chinese, QLocale::China));
    // Column indexes into the bare rows, matching the column order of the table made in
    // createData.
    enum { Name = 2, Dept = 5, State = 6, Age = 7 };
    const QString working = QStringLiteral("在职");
    for (auto _ : state) {
        std::vector<int> view;
        for (int i = 0; i < int(rows.size()); ++i) {
            const QList<QVariant> &r = rows[i];
            // startsWith("010") is the hand-coded form of like '010%'.
            if (r[State].toString() == working && r[Age].toInt() >= 30 && r[Dept].toString().startsWith(QLatin1String("010")))
                view.push_back(i);
        }
        // A stable sort keeps rows that are equal on both keys in their Id order.
        std::stable_sort(view.begin(), view.end(), [&](int a, int b) {
            const int c = collator.compare(rows[a][Dept].toString(), rows[b][Dept].toString());
            if (c != 0)
                return c < 0;
            // The arguments are swapped so that Name sorts descending, matching "Name DESC".
            return collator.compare(rows[b][Name].toString(), rows[a][Name].toString()) < 0;
        });
        benchmark::DoNotOptimize(view.size());
    }
}

void changeRows(DataSet &set, int round)
{
    // Controls are disabled for the whole walk and enabled again at its end; the two calls bracket
    // every edit.
    set.disableControls();
    set.first();
    for (int i = 0; i < ChangedRows; ++i) {
        set.edit();
        // The values depend on round, so each round writes something different from the last and
        // every post is a real change; e.g. round 1, i 0 gives Age 21 and Salary 1001.0.
        set.setValue(7, 20 + (i + round) % 40);
        set.setValue(8, 1000.0 + round + i / 8.0);
        set.post();
        // Ten next() calls after each post put edit i on position i × 10, which is Id 1 + i × 10,
        // the same rows the bare loop updates.
        for (int k = 0; k < Rows / ChangedRows; ++k)
            set.next();
    }
    set.enableControls();
}

void BM_ApplyUpdates_DataSet(benchmark::State &state)
{
    DataSet set;
    set.open(*g_db, selectAll);
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The edits are made with timing paused; only apply and commit are measured.
        changeRows(set, ++round);
        state.ResumeTiming();
        SaveTransaction save(*g_db);
        // The table name and the key column Id identify which database rows the pending edits
        // update.
        save.apply(set, QStringLiteral("T_Bench"), {QStringLiteral("Id")});
        save.commit();
    }
    // After the last round, edits still pending would mean the save left changes unwritten.
    if (set.hasPendingUpdates())
        state.SkipWithError("changes left pending");
}

void BM_ApplyUpdates_BarePrepared(benchmark::State &state)
{
    int round = 0;
    for (auto _ : state) {
        ++round;
        g_db->begin();
        // The statement is prepared once per iteration and reused for all 10,000 updates inside
        // one transaction.
        QSqlQuery q(g_db->handle());
        q.prepare(QStringLiteral("UPDATE T_Bench SET Age=?, Salary=? WHERE Id=?"));
        for (int i = 0; i < ChangedRows; ++i) {
            q.bindValue(0, 20 + (i + round) % 40);
            q.bindValue(1, 1000.0 + round + i / 8.0);
            q.bindValue(2, 1 + i * (Rows / ChangedRows));
            q.exec();
        }
        g_db->commit();
    }
}

// Benchmarks run in registration order; the reported names include "/iterations:N", so the keys
// main looks up must match these counts.
BENCHMARK(BM_Load_BareQuery)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_Load_DataSet)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterSort_PlainLoop)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_FilterSort_DataSet)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_Sort_DataSet)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_ApplyUpdates_BarePrepared)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_ApplyUpdates_DataSet)->Unit(benchmark::kMillisecond)->Iterations(5);

// Keeps each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Only per-iteration runs are kept, aggregates are skipped, and a later run with the same name
    // overwrites the earlier one.
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;      // milliseconds, wall clock
    std::map<std::string, double> cpuTimes;   // milliseconds, CPU
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    // The database file lives in the temporary directory; db is declared after dir, so it is
    // closed before the directory is removed.
    std::unique_ptr<Database> db = Database::createEmbedded(QDir(dir.path()).filePath(QStringLiteral("bench.db")));
    g_db = db.get();
    // The schema layer's part: these columns hold dates.
    setTypeHintProvider([](const QString &, const QString &field) {
        static const QStringList dates = {QStringLiteral("CSRQ"), QStringLiteral("RZRQ"), QStringLiteral("GZRQ"), QStringLiteral("LZRQ")};
        return dates.contains(field, Qt::CaseInsensitive) ? QMetaType::QDate : QMetaType::UnknownType;
    });
    std::printf("creating %d rows x %d columns ...\n", Rows, Columns);
    createData(*db);

    RatioReporter reporter;
    // The reporter prints as the console reporter does and also keeps the times that the ratios
    // below use.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto &t = reporter.times;
    const auto ratioOf = [](std::map<std::string, double> &m, const char *a, const char *b) {
        // Yields 0 when either benchmark is absent or the divisor is 0; checking count first keeps
        // operator[] from inserting missing keys.
        return m.count(a) && m.count(b) && m[b] > 0 ? m[a] / m[b] : 0.0;
    };
    const auto ratio = [&](const char *a, const char *b) { return ratioOf(t, a, b); };
    const auto cpuRatio = [&](const char *a, const char *b) { return ratioOf(reporter.cpuTimes, a, b); };
    std::printf("\nRatios (layer / plain loop), %d rows x %d columns, SQLite:\n", Rows, Columns);
    std::printf("  load into a DataSet / forward-only QSqlQuery read : %.2fx  (goal <= 1.5x)\n",
                ratio("BM_Load_DataSet/iterations:5", "BM_Load_BareQuery/iterations:5"));
    // t[...] inserts 0 for a benchmark that did not run, so its time prints as 0.0 ms.
    std::printf("  filter + sort of the loaded rows                  : %.1f ms (goal < 100 ms); %.2fx the hand loop\n",
                t["BM_FilterSort_DataSet/iterations:10"],
                ratio("BM_FilterSort_DataSet/iterations:10", "BM_FilterSort_PlainLoop/iterations:5"));
    std::printf("  sort by Chinese name and age, all rows            : %.1f ms (goal < 100 ms)\n",
                t["BM_Sort_DataSet/iterations:10"]);
    // The bare loop binds 3 values per row; the layer 5, the original values of the two changed
    // columns being part of the conflict check, and it takes back what the database stored
    // (on SQLite the values as sent, rounded to their column's scale).
    std::printf("  applyUpdates of %d rows / prepared-update loop : %.2fx wall clock, %.2fx CPU  (goal <= 1.5x)\n",
                ChangedRows, ratio("BM_ApplyUpdates_DataSet/iterations:5", "BM_ApplyUpdates_BarePrepared/iterations:5"),
                cpuRatio("BM_ApplyUpdates_DataSet/iterations:5", "BM_ApplyUpdates_BarePrepared/iterations:5"));
    // Each value is from the last iteration of its load benchmark, since each iteration overwrites
    // it.
    std::printf("  memory per cached cell                            : %.1f bytes (goal < 64); bare rows %.1f bytes\n",
                g_bytesPerCell["DataSet"], g_bytesPerCell["bare"]);
    return 0;
}
