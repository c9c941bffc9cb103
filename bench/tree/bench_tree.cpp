// The department tree: building 2,000 nodes in 5 levels from a dataset, and following the
// dataset's current row through all of them. The build is what every reset, drop and re-code
// costs the department window; it must stay well under 100 ms.

#include "data_set.h"
#include "data_tree_view.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

// Total rows including the five roots. The fifth level gets whatever remains: 5 + 25 + 125 + 625 =
// 780 rows above it, so 1,220 on the fifth.
constexpr int Nodes = 2000;

// Five roots with five children each down to the fourth level, the rest on the fifth level.
void fillDepartments(DataSet &set)
{
    set.addField(QStringLiteral("LvCode"), QMetaType::QString, 20);
    set.addField(QStringLiteral("PLvCode"), QMetaType::QString, 20);
    set.addField(QStringLiteral("Name"), QMetaType::QString, 80);
    set.openInMemory();
    set.disableControls();
    const auto add = [&set](const QString &code, const QString &parent) {
        set.append();
        set.setValue(0, code);
        if (!parent.isEmpty())
            set.setValue(1, parent);
        set.setValue(2, QStringLiteral("部门") + code);
        set.post();
    };
    QStringList level;
    for (int i = 1; i <= 5; ++i)
        level << QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
    for (const QString &code : level)
        add(code, {});
    int count = int(level.size());
    for (int depth = 2; depth <= 5; ++depth) {
        QStringList next;
        // On the fifth level the Nodes limit, not perParent, ends the fill. The first child of
        // each of the 625 fourth-level parents brings the count to 1,405, and the second child
        // stops after 595 parents.
        const int perParent = depth < 5 ? 5 : 99;
        // Child is the outer loop and parent the inner one. Rows go in as every parent's first
        // child, then every parent's second, so they are not in code order until setSort below.
        for (int child = 1; child <= perParent && count < Nodes; ++child)
            for (const QString &parent : level) {
                if (count == Nodes)
                    break;
                // Each code is its parent's code plus two digits: parent 0103 with child 2 gives
                // 010302.
                const QString code = parent + QStringLiteral("%1").arg(child, 2, 10, QLatin1Char('0'));
                add(code, parent);
                next << code;
                ++count;
            }
        level = next;
    }
    set.enableControls();
    set.setSort(QStringLiteral("LvCode"));
    set.first();
}

void BM_BuildTree(benchmark::State &state)
{
    DataSet set;
    fillDepartments(set);
    DataTreeView tree;
    tree.setDataSet(&set, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Name"));
    // Only rebuild is timed; filling the dataset and attaching the tree happen once, before the
    // loop.
    for (auto _ : state) {
        tree.rebuild();
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
    state.counters["nodes"] = set.count();
}
BENCHMARK(BM_BuildTree)->Unit(benchmark::kMillisecond);

void BM_BuildExpandedTree(benchmark::State &state)
{
    DataSet set;
    fillDepartments(set);
    DataTreeView tree;
    tree.setDataSet(&set, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Name"));
    tree.fullExpand();
    for (auto _ : state) {
        tree.rebuild();   // keeps every node expanded
        benchmark::DoNotOptimize(tree.topLevelItemCount());
    }
}
BENCHMARK(BM_BuildExpandedTree)->Unit(benchmark::kMillisecond);

void BM_FollowEveryRow(benchmark::State &state)
{
    DataSet set;
    fillDepartments(set);
    DataTreeView tree;
    tree.setDataSet(&set, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Name"));
    tree.fullExpand();
    for (auto _ : state) {
        // Each iteration moves the current row through all 2,000 rows and reads the tree's
        // selection after every move.
        for (set.first(); !set.eof(); set.next())
            benchmark::DoNotOptimize(tree.selectedBookmark());
    }
}
BENCHMARK(BM_FollowEveryRow)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    // Qt uses the offscreen platform, so no display is needed, unless the caller already chose a
    // platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // QApplication has already taken out the Qt options it recognises; the benchmark library
    // parses the arguments that remain.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
