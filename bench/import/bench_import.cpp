// The staff import of 5,000 rows with all 62 columns of the default staff layout filled: the
// check and the import (staging, merge, emptying, in one transaction) into an empty staff table,
// the same sheet imported again right after (every row an update, before the server has any
// statistics of the new rows), and a bare loop that inserts the same rows, already typed, into
// H_Staffer with one prepared statement. On SQLite, and on PostgreSQL too when QUENDREL_PG_HOST
// names a server (QUENDREL_PG_PORT and QUENDREL_PG_USER as for the tests; a database of its own
// is made and dropped). Prints the times and the goals at the end.

#include "excel_import.h"
#include "excel_import_rules.h"

#include "../bench_server.h"
#include "database.h"
#include "id_generator.h"
#include "schema.h"
#include "sheet.h"
#include "text_helpers.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Rows = 5000;

Sheet *g_sheet = nullptr;
QStringList g_columns;               // the bare loop's H_Staffer columns
QList<QVariantList> g_typedRows;     // the bare loop's values

const ImportTable &staffTable()
{
    return *FindImportTable(QStringLiteral("H_Staffer"));
}

QHash<QString, int> defaultColumns()
{
    QHash<QString, int> columns;
    for (const ImportField &f : staffTable().fields)
        columns.insert(f.name.toLower(), f.column);
    return columns;
}

// A sheet of the default staff layout, every one of its 62 columns filled, and the same rows
// typed for the bare loop.
void makeRows(Sheet &sheet)
{
    for (int c = 0; c < 62; ++c)
        sheet.setCell(0, c, Cell::text(QStringLiteral("列%1").arg(c + 1)));
    const QString surnames = QStringLiteral("张王李赵刘陈杨黄周吴徐孙马朱胡郭何林高罗");
    const QString given = QStringLiteral("伟芳娜秀英敏静丽强磊军洋勇艳杰娟涛明超霞");
    g_columns = {QStringLiteral("Id"), QStringLiteral("PYJM"), QStringLiteral("DeptId"), QStringLiteral("DeptLvCode")};
    for (const ImportField &f : staffTable().fields)
        if (f.staged && f.name != QLatin1String("DeptCode"))
            g_columns << f.name;
    for (int r = 1; r <= Rows; ++r) {
        QMap<QString, QVariant> typed;
        for (int c = 1; c <= 62; ++c) {
            const ImportField *field = nullptr;
            for (const ImportField &f : staffTable().fields)
                if (f.column == c)
                    field = &f;
            QVariant v;
            if (c == 1)
                v = r;
            else if (!field)
                v = QStringLiteral("列%1值%2").arg(c).arg(r);   // a list column the import ignores
            else if (field->name == QLatin1String("Code"))
                v = QStringLiteral("B%1").arg(r, 6, 10, QLatin1Char('0'));
            else if (field->name == QLatin1String("Name"))
                v = QString(surnames.at(r % surnames.size())) + given.at(r * 7 % given.size()) + given.at(r * 3 % given.size());
            else if (field->name == QLatin1String("DeptCode"))
                v = QStringLiteral("01");
            else if (field->kind == ImportValueKind::Date)
                v = QDate(1960, 1, 1).addDays((r * 13 + c) % 20000);
            else if (field->kind == ImportValueKind::Number)
                v = r % 12;
            else
                v = QStringLiteral("值%1-%2").arg(c).arg(r % 97);
            sheet.setCell(r, c - 1, Cell::fromVariant(v));
            if (field)
                typed.insert(field->name, v);
        }
        QVariantList row{NewId(), PinyinInitials(typed.value(QStringLiteral("Name")).toString()), QStringLiteral("D1"),
                         QStringLiteral("0101")};
        for (int i = 4; i < g_columns.size(); ++i)
            row << typed.value(g_columns.at(i));
        g_typedRows << row;
    }
}

void emptyStaff(Database &db, benchmark::State &state)
{
    state.PauseTiming();
    db.execute(QStringLiteral("delete from H_Staffer"));
    state.ResumeTiming();
}

void barePrepared(Database &db, benchmark::State &state)
{
    for (auto _ : state) {
        emptyStaff(db, state);
        QStringList marks;
        for (int i = 0; i < g_columns.size(); ++i)
            marks << QStringLiteral("?");
        Transaction tx(db);
        QSqlQuery q = db.prepare(QStringLiteral("insert into H_Staffer(%1) values(%2)")
                                     .arg(g_columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (const QVariantList &row : g_typedRows)
            db.run(q, row);
        tx.commit();
    }
}

bool checkAndImport(Database &db, benchmark::State &state)
{
    const QLocale locale(QLocale::Chinese, QLocale::China);
    const ExcelImport import(staffTable(), *g_sheet, defaultColumns(), locale);
    const ExcelImport::CheckResult checked = import.check(db);
    if (!checked.valid || checked.dataRowCount != Rows + 1) {
        state.SkipWithError(qPrintable(checked.message));
        return false;
    }
    if (const auto failure = import.import(db, checked.dataRowCount)) {
        state.SkipWithError(qPrintable(failure->message));
        return false;
    }
    return true;
}

void importIntoEmpty(Database &db, benchmark::State &state)
{
    for (auto _ : state) {
        emptyStaff(db, state);
        if (!checkAndImport(db, state))
            return;
    }
}

// The first import is not timed: the timed one finds every row there, just written.
void importAgain(Database &db, benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        db.execute(QStringLiteral("delete from H_Staffer"));
        const bool first = checkAndImport(db, state);
        state.ResumeTiming();
        if (!first || !checkAndImport(db, state))
            return;
    }
}

void prepare(Database &db)
{
    CreateOptions options;
    options.demoData = false;
    CreateDatabaseContent(db, options);
    db.execute(QStringLiteral("insert into H_Depart(Id, LvCode, Code, Name) values('D1', '0101', '01', '办公室')"));
    if (db.isServer()) {
        // "Right after": the server's own background analysis must not catch up between runs.
        for (const char *table : {"H_Staffer", "H_Staffer_Temp"})
            db.execute(QStringLiteral("alter table %1 set (autovacuum_enabled = false)").arg(QLatin1String(table)));
    }
}

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs)
            if (run.run_type == Run::RT_Iteration)
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;   // milliseconds, wall clock
};

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);

    struct Engine {
        const char *name;
        std::unique_ptr<Database> db;
    };
    std::vector<Engine> engines;
    QTemporaryDir dir;
    engines.push_back({"SQLite", Database::createEmbedded(QDir(dir.path()).filePath(QStringLiteral("bench.db")))});
    QString pgDatabase;
    if (!qEnvironmentVariableIsEmpty("QUENDREL_PG_HOST")) {
        pgDatabase = QStringLiteral("bench_import_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        Database::openServer(BenchServerParams(QStringLiteral("postgres")))->execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(pgDatabase));
        engines.push_back({"PostgreSQL", Database::openServer(BenchServerParams(pgDatabase))});
    } else {
        std::printf("QUENDREL_PG_HOST is not set: PostgreSQL is left out\n");
    }
    for (Engine &e : engines)
        prepare(*e.db);

    Sheet sheet(QStringLiteral("职员档案"));
    std::printf("making %d staff rows x 62 columns ...\n", Rows);
    makeRows(sheet);
    g_sheet = &sheet;

    using Body = void (*)(Database &, benchmark::State &);
    const std::pair<const char *, Body> bodies[] = {
        {"BarePrepared", barePrepared}, {"CheckAndImport", importIntoEmpty}, {"ImportAgain", importAgain}};
    for (Engine &e : engines)
        for (const auto &[name, body] : bodies) {
            Database *db = e.db.get();
            benchmark::RegisterBenchmark((std::string(e.name) + "/" + name).c_str(),
                                         [db, body = body](benchmark::State &state) { body(*db, state); })
                ->Unit(benchmark::kMillisecond)
                ->Iterations(3);
        }

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto &t = reporter.times;
    std::printf("\nStaff import of %d rows x 62 columns (check + import, wall clock):\n", Rows);
    for (const Engine &e : engines) {
        const std::string n = e.name;
        const double import = t[n + "/CheckAndImport/iterations:3"];
        const double again = t[n + "/ImportAgain/iterations:3"];
        const double bare = t[n + "/BarePrepared/iterations:3"];
        const bool server = n == "PostgreSQL";
        std::printf("  %-10s into an empty table  : %6.0f ms (goal < %d ms)\n", e.name, import, server ? 1000 : 3000);
        std::printf("  %-10s again, all updates   : %6.0f ms (goal < %d ms)\n", e.name, again, server ? 1000 : 3000);
        std::printf("  %-10s bare prepared inserts: %6.0f ms (import / bare %.2fx)\n", e.name, bare, bare > 0 ? import / bare : 0.0);
    }

    engines.clear();
    if (!pgDatabase.isEmpty())
        Database::openServer(BenchServerParams(QStringLiteral("postgres")))->execute(QStringLiteral("DROP DATABASE ") + pgDatabase);
    return 0;
}
