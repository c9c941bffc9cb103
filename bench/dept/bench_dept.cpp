// The department window on one SQLite file: a tree of 1,945 departments in 5 levels (the root,
// 4, 20, 160 and 1,760) and 20,000 staff rows, all in the first top-level department's subtree
// of 486 departments. Measured: opening the window until it is shown (list, grid and tree), and
// moving that subtree by a drop and saving it (re-coding 486 departments, bringing 20,000 staff
// rows in step). Goals: under 100 ms and under 1 s.

#include "app_context.h"
#include "data_set.h"
#include "database.h"
#include "dept_edit_form.h"
#include "program_globals.h"
#include "schema.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace {

constexpr int Staff = 20000;

int g_departments = 0;
QStringList g_moved;   // ids of the departments of the moved subtree

void insertDept(Database &db, QSqlQuery &q, const QString &lvCode, const QString &parent)
{
    const QString id = QStringLiteral("D%1").arg(++g_departments, 19, 10, QLatin1Char('0'));
    db.run(q, {id, lvCode, parent.isEmpty() ? QVariant(QMetaType(QMetaType::QString)) : QVariant(parent),
               lvCode.mid(2), QStringLiteral("部门%1").arg(g_departments)});
    if (lvCode.startsWith(QLatin1String("0001")))
        g_moved << id;
}

void createData(Database &db)
{
    CreateOptions options;
    options.demoData = false;
    CreateDatabaseContent(db, options);
    db.begin();
    QSqlQuery q = db.prepare(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (?, ?, ?, ?, ?)"));
    insertDept(db, q, QStringLiteral("00"), {});
    const int perLevel[] = {4, 5, 8, 11};
    QStringList level{QStringLiteral("00")};
    for (const int children : perLevel) {
        QStringList next;
        for (const QString &parent : std::as_const(level)) {
            for (int n = 1; n <= children; ++n) {
                const QString code = parent + QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
                insertDept(db, q, code, parent);
                next << code;
            }
        }
        level = next;
    }
    QSqlQuery s = db.prepare(
        QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode) values (?, ?, ?, ?, ?)"));
    for (int i = 0; i < Staff; ++i) {
        const QString dept = g_moved.at(i % g_moved.size());
        const QString lvCode = db.scalar(QStringLiteral("select LvCode from H_Depart where Id = ?"), {dept}).toString();
        db.run(s, {QStringLiteral("S%1").arg(i, 19, 10, QLatin1Char('0')), QStringLiteral("%1").arg(i, 6, 10, QLatin1Char('0')),
                   QStringLiteral("职员%1").arg(i), dept, lvCode});
    }
    db.commit();
}

void BM_OpenWindow(benchmark::State &state)
{
    for (auto _ : state) {
        TDeptEditForm form;
        form.show();
        QApplication::processEvents();
        benchmark::DoNotOptimize(form.DeptADOQuery->count());
    }
    state.counters["departments"] = g_departments;
}

// The first top-level department goes under the second one, and back under the root, in turns.
void BM_MoveAndSave(benchmark::State &state)
{
    TDeptEditForm form;
    DataSet &depts = *form.DeptADOQuery;
    const auto bookmarkOf = [&depts](const QString &id) {
        depts.locate(QStringLiteral("Id"), id);
        return depts.bookmark();
    };
    const int moved = bookmarkOf(g_moved.first());
    const int root = bookmarkOf(QStringLiteral("D%1").arg(1, 19, 10, QLatin1Char('0')));
    const int sibling = bookmarkOf(QStringLiteral("D%1").arg(3, 19, 10, QLatin1Char(u'0')));
    bool down = true;
    for (auto _ : state) {
        if (!form.DeptdxDBTreeViewDragDropTreeNode(moved, down ? sibling : root) || !form.SaveBtnClick()) {
            state.SkipWithError("move or save failed");
            break;
        }
        down = !down;
    }
    state.counters["departments_moved"] = double(g_moved.size());
    state.counters["staff"] = Staff;
}

BENCHMARK(BM_OpenWindow)->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_MoveAndSave)->Unit(benchmark::kMillisecond)->Iterations(6);

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    InstallSchemaTypeHints();
    QTemporaryDir dir;
    {
        auto db = Database::createEmbedded(dir.filePath(QStringLiteral("Quendrel.db")));
        createData(*db);
    }
    AppContext::instance().setDatabase(Database::openEmbedded(dir.filePath(QStringLiteral("Quendrel.db"))));
    OperatorDeptLvCode = QStringLiteral("00");
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AppContext::instance().setDatabase(nullptr);
    return 0;
}
