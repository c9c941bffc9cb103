// The page builder on a 2,000-row staff list in 3 departments: the plain list (fields only)
// against the same bands and objects with expressions, group and page totals, the carried
// total, a report total and a condition. Prints the ratio at the end (goal: at most 1.5x).

#include "memory_source.h"
#include "report_builder.h"
#include "report_data_link.h"

#include <QDate>
#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <string>

namespace {

// Rows are split into departments by i * 3 / Rows. Rows 0–666 go to 办公室, 667–1333 to 车间 and
// 1334–1999 to 仓库, giving groups of 667, 667 and 666.
constexpr int Rows = 2000;
using T = ReportBand::Type;

// These are globals because benchmark functions receive only their State. main creates both before
// any run, and the link, named "L", reads from the source.
std::unique_ptr<MemorySource> g_source;
std::unique_ptr<ReportDataLink> g_link;

// Every text object is 60 high and does not wrap. The format is empty unless one is passed.
ReportObject text(int x, int width, const QString &content, const QString &format = {})
{
    ReportObject o;
    o.x = x;
    o.width = width;
    o.height = 60;
    o.text = content;
    o.format = format;
    o.wordWrap = false;
    return o;
}

// Only the MasterData band is given a link ("L"); every other band passes none.
ReportBand band(T type, const QList<ReportObject> &objects, const QString &link = {})
{
    ReportBand b;
    b.type = type;
    b.height = 60;
    b.link = link;
    b.objects = objects;
    return b;
}

// The same bands and objects either way; without expressions each text shows a plain field.
ReportTemplate list(bool expressions)
{
    // Each slot gets either the expression or a plain field. Both templates therefore keep the
    // same objects at the same positions, and the timing gap comes only from evaluating
    // expressions, totals and conditions.
    const auto pick = [expressions](const char *withExpression, const char *plain) {
        return QString::fromUtf8(expressions ? withExpression : plain);
    };
    ReportTemplate t;
    t.bands = {
        band(T::PageHeader, { text(0, 400, "姓名"), text(400, 400, "出生日期"), text(800, 400, "工资") }),
        band(T::GroupHeader, { text(0, 1200, pick("[L.Dept]（[COUNT()]人）", "[L.Dept]")) }),
        band(T::MasterData,
             { text(0, 400, "[L.Name]"), text(400, 400, "[L.Born]", "yyyy年MM月dd日"),
               text(800, 400, pick("[IF(L.Pay >= 5000, L.Pay, L.Pay)]", "[L.Pay]"), "#,##0.00"),
               text(1200, 200, pick("[AGE(L.Born, #2024-01-01#)]岁", "[L.Dept]")),
               text(1400, 300, pick("[IF(L.Pay >= 5000, '高', '')]", "[L.Dept]")) },
             "L"),
        band(T::GroupFooter, { text(0, 600, pick("小计[SUM(L.Pay)]", "小计[L.Pay]"), "#,##0.00"),
                               text(600, 600, pick("平均[FORMAT(AVG(L.Pay), '0.00')]", "平均[L.Pay]")) }),
        band(T::ReportSummary, { text(0, 600, pick("合计[SUM(L.Pay)]", "合计[L.Pay]"), "#,##0.00"),
                                 text(600, 1200, pick("[CHINESEMONEY(SUM(L.Pay))]", "[L.Pay]")) }),
        band(T::PageFooter, { text(0, 1200, "第[页码]页 共[总页数]页"),
                              text(1200, 600, pick("本页[SUM(L.Pay)] 承前页[SUM(L.Pay, '承前页')]", "[L.Pay] [L.Pay]")) }),
    };
    // bands[1] is the GroupHeader. Both templates get the same [L.Dept] condition.
    t.bands[1].condition = QStringLiteral("[L.Dept]");
    // The print condition is attached only in the expression template, to the fifth MasterData
    // object (the 高 column).
    if (expressions)
        t.bands[2].objects[4].printIf = QStringLiteral("[L.Pay] > 0");
    return t;
}

// A new builder is made each iteration, so nothing built in one run carries into the next. A fixed
// now keeps date-dependent output identical. The pages counter reports the last iteration's page
// count.
void build(benchmark::State &state, const ReportTemplate &t)
{
    ReportBuilder::Environment env;
    env.links = { g_link.get() };
    env.now = QDateTime(QDate(2024, 1, 1), QTime(9, 0));
    int pages = 0;
    for (auto _ : state) {
        ReportBuilder builder(t, env);
        pages = builder.build().pageCount();
        benchmark::DoNotOptimize(pages);
    }
    state.counters["pages"] = pages;
}

void BM_Build_PlainList(benchmark::State &state)
{
    build(state, list(false));
}

void BM_Build_ListWithTotals(benchmark::State &state)
{
    build(state, list(true));
}

// Fixed at 20 iterations each. This makes the reported names end in "/iterations:20", which is
// exactly what main looks up.
BENCHMARK(BM_Build_PlainList)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Build_ListWithTotals)->Unit(benchmark::kMillisecond)->Iterations(20);

// Keeps each benchmark's time per iteration for the ratio.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keyed by full benchmark name. Each value is the adjusted per-iteration time in the
    // benchmark's unit (milliseconds here), real time in times and CPU time in cpuTimes.
    std::map<std::string, double> times;
    std::map<std::string, double> cpuTimes;
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            // Only per-iteration runs are kept, so aggregate rows such as means over repetitions
            // cannot overwrite them.
            if (run.run_type == Run::RT_Iteration) {
                times[run.benchmark_name()] = run.GetAdjustedRealTime();
                cpuTimes[run.benchmark_name()] = run.GetAdjustedCPUTime();
            }
        }
        // Output then passes on unchanged to the normal console reporter.
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QGuiApplication is enough because the builder needs fonts but no widgets.
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    const QStringList depts = { QStringLiteral("办公室"), QStringLiteral("车间"), QStringLiteral("仓库") };
    QList<QVariantList> rows;
    // Every 50th row (i = 0, 50, …) has a null Pay, 40 rows in all. Otherwise Pay = 2000 + (i*37)
    // % 5000 + 0.5; for example i = 1 gives 2037.5. Birth dates step 7 days per row.
    for (int i = 0; i < Rows; ++i)
        rows.append({ depts.at(i * 3 / Rows), QStringLiteral("职工%1").arg(i + 1), QDate(1960, 1, 1).addDays(i * 7),
                      i % 50 == 0 ? QVariant() : QVariant(2000 + (i * 37) % 5000 + 0.5) });
    // The column names are in the same order as the values in each row.
    g_source = std::make_unique<MemorySource>(QStringList{ "Dept", "Name", "Born", "Pay" }, rows);
    g_link = std::make_unique<ReportDataLink>(QStringLiteral("L"));
    g_link->setSource(g_source.get());

    // Fonts load on first use: once before timing, so neither run pays for them.
    ReportBuilder::Environment env;
    env.links = { g_link.get() };
    // The env here has no now set. These builds only load fonts and are not measured.
    ReportBuilder(list(false), env).build();
    ReportBuilder(list(true), env).build();

    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    auto &t = reporter.times;
    // If either benchmark was filtered out, operator[] inserts 0 for it, and the guards below then
    // print 0.00 instead of dividing by zero.
    const char *plain = "BM_Build_PlainList/iterations:20";
    const char *totals = "BM_Build_ListWithTotals/iterations:20";
    std::printf("\n%d rows in 3 groups, pages built twice (page count):\n", Rows);
    std::printf("  plain list                 : %.1f ms\n", t[plain]);
    std::printf("  with expressions and totals: %.1f ms\n", t[totals]);
    auto &c = reporter.cpuTimes;
    std::printf("  ratio                      : %.2fx wall clock, %.2fx CPU  (goal <= 1.5x)\n",
                t[plain] > 0 ? t[totals] / t[plain] : 0.0, c[plain] > 0 ? c[totals] / c[plain] : 0.0);
    return 0;
}
