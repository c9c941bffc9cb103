// The refresh of each summary window and the composition analysis over 50,000 staff members
// of one state (and 5,000 of another), on a SQLite file, or on PostgreSQL when QUENDREL_PG_HOST
// names a server (QUENDREL_PG_PORT, QUENDREL_PG_USER as for the tests). Each refresh should
// take well under 0.3 s.

#include "app_context.h"
#include "data_set.h"
#include "../bench_server.h"
#include "database.h"
#include "program_globals.h"
#include "schema.h"
#include "summary_window.h"
#include "zygcfx_form.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// fill adds Staff / 10 more staff (5,000) with state 离职 on top of these Staff 在职 rows. Each one is
// spread over the Departments departments.
constexpr int Staff = 50000;
constexpr int Departments = 200;

// The SQLite file stays until the program exits. g_pgDatabase stays empty on SQLite; main drops
// the server database only when it is set.
QTemporaryDir g_dir;
QString g_pgDatabase;

// Each call opens a new connection to the named database with the benchmark server's parameters.
std::unique_ptr<Database> serverDatabase(const QString &database)
{
    return Database::openServer(BenchServerParams(database));
}

// Without QUENDREL_PG_HOST this uses a SQLite file in g_dir. Otherwise it creates a database named
// from 12 characters of a fresh UUID, so separate runs do not collide, and returns a connection to
// it.
std::unique_ptr<Database> createDatabase()
{
    if (qEnvironmentVariableIsEmpty("QUENDREL_PG_HOST"))
        return Database::createEmbedded(g_dir.filePath(QStringLiteral("bench.db")));
    g_pgDatabase = QStringLiteral("bench_stats_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    // The connection to "postgres" is a temporary that goes away at the end of this statement,
    // once the database is created.
    serverDatabase(QStringLiteral("postgres"))->execute(QStringLiteral("CREATE DATABASE ") + g_pgDatabase);
    return serverDatabase(g_pgDatabase);
}

void fill(Database &db)
{
    CreateOptions options;
    options.demoData = false;
    CreateDatabaseContent(db, options);
    const QStringList forms = {"正式", "合同", "临时", "返聘", "实习"};
    const QStringList levels = {"博士", "硕士", "本科", "大专", "中专", "高中", "初中"};
    const QStringList posts = {"管理", "技术", "销售", "生产", "后勤", "财务"};
    // The code entries for categories 4, 6 and 15 are replaced by the lists used below. Codes are
    // two-digit positions, so 本科 becomes "03" in category 4.
    db.execute(QStringLiteral("delete from S_DMDZB where DMFL in (4, 6, 15)"));
    auto code = [&db](int category, int i, const QString &name) {
        db.execute(QStringLiteral("insert into S_DMDZB (DMFL, CODE, Name) values (:f, :c, :n)"),
                   {{"f", category}, {"c", QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'))}, {"n", name}});
    };
    code(6, 1, QStringLiteral("在职"));
    code(6, 2, QStringLiteral("离职"));
    for (int i = 0; i < levels.size(); ++i)
        code(4, i + 1, levels.at(i));
    for (int i = 0; i < forms.size(); ++i)
        code(15, i + 1, forms.at(i));

    QRandomGenerator rnd(20240315);
    db.begin();
    QSqlQuery dept = db.prepare(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (?,?,?,?,?)"));
    for (int i = 0; i < Departments; ++i) {
        // The first 99 departments get "0101" to "0199". From i = 99 on, "01" is appended and the
        // number is three digits: i = 99 gives "0110001", with Code "10001".
        const QString lv = QStringLiteral("01%1").arg(i + 1, 2, 10, QLatin1Char('0')) + (i >= 99 ? QStringLiteral("01") : QString());
        db.run(dept, {QStringLiteral("d%1").arg(i), lv, QStringLiteral("01"), lv.mid(2), QStringLiteral("部门%1").arg(i)});
    }
    QSqlQuery q = db.prepare(QStringLiteral("insert into H_Staffer (Id, Code, Name, State, YGXS, ZZXL, GZGW, Sex, CSRQ, "
                                            "GZRQ, RZRQ, DeptId) values (?,?,?,?,?,?,?,?,?,?,?,?)"));
    const QDate base(1950, 1, 1);
    // This inserts Staff + Staff / 10 = 55,000 rows, and only the first Staff are 在职.
    for (int i = 0; i < Staff + Staff / 10; ++i) {
        // Each date is null with 1 chance in 20; otherwise it is 1950-01-01 plus 0 to span−1 days.
        auto day = [&](int span) { return rnd.bounded(20) == 0 ? QVariant() : QVariant(base.addDays(rnd.bounded(span))); };
        db.run(q, {QStringLiteral("s%1").arg(i), QStringLiteral("%1").arg(i), QStringLiteral("职员%1").arg(i),
                   i < Staff ? QStringLiteral("在职") : QStringLiteral("离职"), forms.at(rnd.bounded(int(forms.size()))),
                   levels.at(rnd.bounded(int(levels.size()))), posts.at(rnd.bounded(int(posts.size()))),
                   rnd.bounded(2) ? QStringLiteral("男") : QStringLiteral("女"), day(20000), day(27000), day(27000),
                   QStringLiteral("d%1").arg(rnd.bounded(Departments))});
    }
    db.commit();
}

// One window serves all of a benchmark's iterations. range(0) picks the hzxmComboBox index before
// timing, and the rows counter reads NLJGHZBADOQuery after the last refresh.
template<class W>
void BM_Summary(benchmark::State &state)
{
    W w;
    w.hzxmComboBox->setCurrentIndex(int(state.range(0)));
    for (auto _ : state)
        w.RefreshBtnClick();
    state.counters["rows"] = w.NLJGHZBADOQuery->count();
}
// Each window type is run with combo index 0 and with index 1.
BENCHMARK_TEMPLATE(BM_Summary, TBDWGLJGHZBForm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Summary, TZYGLJGHZBForm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Summary, TZYNLJGHZBForm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Summary, TZYCJGZSJHZBForm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Summary, TZYWHCDJGHZBForm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_Summary, TZYGCFBHZBForm)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The composition analysis by item: 部门, 性别, 年龄, 工龄.
void BM_Composition(benchmark::State &state)
{
    // The argument goes to XMADOQuery->setRecNo once, before timing; only RunAnalysis is timed.
    TZYGCFXForm w;
    w.XMADOQuery->setRecNo(int(state.range(0)));
    for (auto _ : state)
        w.RunAnalysis();
    state.counters["rows"] = w.FXJGADOQuery->count();
}
BENCHMARK(BM_Composition)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        // db is moved into AppContext, so the local pointer is empty when the block ends.
        std::unique_ptr<Database> db = createDatabase();
        fill(*db);
        AppContext::instance().setDatabase(std::move(db));
    }
    // Set before any window is built, so every run sees the same SeniorityMode.
    SeniorityMode = 3;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The benchmark connection is closed first, because PostgreSQL refuses to drop a database that
    // still has open connections.
    AppContext::instance().setDatabase(nullptr);
    if (!g_pgDatabase.isEmpty())
        serverDatabase(QStringLiteral("postgres"))->execute(QStringLiteral("DROP DATABASE ") + g_pgDatabase);
    return 0;
}
