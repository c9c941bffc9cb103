// The staff import of 5,000 rows with all 62 columns of the default staff layout filled: the
// check and the import (staging, merge, emptying, in one transaction) against a bare loop that
// inserts the same rows, already typed, into H_Staffer with one prepared statement. On SQLite.
// Prints the time and the ratio at the end.

#include "excel_import.h"
#include "excel_import_rules.h"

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

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

constexpr int Rows = 5000;

Database *g_db = nullptr;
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
        if (f.name != QLatin1String("DeptCode"))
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

void emptyStaff(benchmark::State &state)
{
    state.PauseTiming();
    g_db->execute(QStringLiteral("delete from H_Staffer"));
    state.ResumeTiming();
}

void BM_StaffRows_BarePrepared(benchmark::State &state)
{
    for (auto _ : state) {
        emptyStaff(state);
        QStringList marks;
        for (int i = 0; i < g_columns.size(); ++i)
            marks << QStringLiteral("?");
        Transaction tx(*g_db);
        QSqlQuery q = g_db->prepare(QStringLiteral("insert into H_Staffer(%1) values(%2)")
                                        .arg(g_columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
        for (const QVariantList &row : g_typedRows)
            g_db->run(q, row);
        tx.commit();
    }
}

void BM_StaffRows_CheckAndImport(benchmark::State &state)
{
    const QLocale locale(QLocale::Chinese, QLocale::China);
    for (auto _ : state) {
        emptyStaff(state);
        const ExcelImport import(staffTable(), *g_sheet, defaultColumns(), locale);
        const ExcelImport::CheckResult checked = import.check(*g_db);
        if (!checked.valid || checked.dataRowCount != Rows + 1) {
            state.SkipWithError(qPrintable(checked.message));
            return;
        }
        if (const auto failure = import.import(*g_db, checked.dataRowCount)) {
            state.SkipWithError(qPrintable(failure->message));
            return;
        }
    }
}

BENCHMARK(BM_StaffRows_BarePrepared)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_StaffRows_CheckAndImport)->Unit(benchmark::kMillisecond)->Iterations(5);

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
    QTemporaryDir dir;
    std::unique_ptr<Database> db = Database::createEmbedded(QDir(dir.path()).filePath(QStringLiteral("bench.db")));
    CreateOptions options;
    options.demoData = false;
    CreateDatabaseContent(*db, options);
    db->execute(QStringLiteral("insert into H_Depart(Id, LvCode, Code, Name) values('D1', '0101', '01', '办公室')"));
    g_db = db.get();
    Sheet sheet(QStringLiteral("职员档案"));
    std::printf("making %d staff rows x 62 columns ...\n", Rows);
    makeRows(sheet);
    g_sheet = &sheet;

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto &t = reporter.times;
    const double import = t["BM_StaffRows_CheckAndImport/iterations:5"];
    const double bare = t["BM_StaffRows_BarePrepared/iterations:5"];
    std::printf("\nStaff import of %d rows x 62 columns, SQLite:\n", Rows);
    std::printf("  check + import                          : %.0f ms (goal < 3000 ms)\n", import);
    std::printf("  check + import / bare prepared inserts  : %.2fx (goal <= 2x)\n", bare > 0 ? import / bare : 0.0);
    return 0;
}
