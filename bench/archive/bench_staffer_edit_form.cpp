// The staff archive window, the clerk's window of the whole day, on a large archive: 10,000 staff
// members and 110,000 sub-record rows in SQLite, or on PostgreSQL when QUENDREL_PG_HOST names a
// server (QUENDREL_PG_PORT and QUENDREL_PG_USER as for the tests; a database of its own, dropped
// at the end). Opening it to its first shown row should take under half a second, moving to
// another staff member under 20 ms, saving 100 changed rows under half a second. The resident
// memory after opening is reported as a counter (MiB).

#include "app_context.h"
#include "batch_modif_form.h"
#include "data_grid.h"
#include "data_set.h"
#include "../bench_server.h"
#include "database.h"
#include "database_creation.h"
#include "detail_panel.h"
#include "scripted_ui.h"
#include "program_globals.h"
#include "schema.h"
#include "staffer_edit_form.h"
#include "sub_record_kinds.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QUuid>

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <memory>

namespace {

constexpr int StaffCount = 10000;
constexpr int SubRecordRows = 110000;

QTemporaryDir *g_dir = nullptr;
QString g_pgDatabase;   // the server database made for this run

// Resident set size of the process in MiB (Linux).
double residentMiB(const char *key = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(qstrlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// The synthetic archive, topped up with physical examinations to the sub-record rows wanted.
void makeArchive(Database &db)
{
    int rows = 0;
    for (const SubRecordKind &kind : SubRecordKinds())
        rows += db.scalar(QStringLiteral("select count(*) from ") + kind.table).toInt();
    QStringList ids;
    QSqlQuery q = db.exec(QStringLiteral("select Id from H_Staffer"));
    while (q.next())
        ids << q.value(0).toString();
    Transaction t(db);
    QSqlQuery insert = db.prepare(QStringLiteral("insert into H_TJJL (StafferId, Tjrq, Tjyy, Tjqk) values (?, ?, ?, ?)"));
    for (int i = 0; rows < SubRecordRows; ++i, ++rows)
        db.run(insert, {ids.at(i % ids.size()), QDate(2020, 1, 1).addDays(i % 1000), QStringLiteral("人民医院"),
                         QStringLiteral("良好")});
    t.commit();
}

void openArchive()
{
    if (AppContext::instance().hasDatabase())
        return;
    InstallSchemaTypeHints();
    CreateOptions options;
    options.demoData = false;
    options.syntheticStaff = StaffCount;
    std::unique_ptr<Database> db;
    if (qEnvironmentVariableIsEmpty("QUENDREL_PG_HOST")) {
        const QString path = g_dir->filePath(QStringLiteral("Quendrel.db"));
        CreateEmbeddedDatabase(path, options);
        db = Database::openEmbedded(path);
    } else {
        g_pgDatabase = QStringLiteral("bench_staffer_%1").arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
        Database::openServer(BenchServerParams(QStringLiteral("postgres")))
            ->execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(g_pgDatabase));
        db = Database::openServer(BenchServerParams(g_pgDatabase));
        CreateDatabaseContent(*db, options);
    }
    makeArchive(*db);
    // Making the archive leaves much freed memory in the heap; given back, so that the memory
    // counters tell the window's own.
    malloc_trim(0);
    AppContext::instance().setDatabase(std::move(db));
    OperatorDeptLvCode.clear();   // the whole archive
    SeniorityMode = 1;
}

void BM_OpenToFirstRow(benchmark::State &state)
{
    openArchive();
    int staff = 0;
    for (auto _ : state) {
        auto form = std::make_unique<TStafferEditForm>();
        staff = form->StafferADOQuery->count();
        benchmark::DoNotOptimize(form->StafferDBGridEh->cellText(0, 1));
        state.PauseTiming();   // closing is not opening
        form.reset();
        state.ResumeTiming();
    }
    state.counters["staff"] = staff;
    state.counters["rss_MiB"] = residentMiB();
    state.counters["peak_MiB"] = residentMiB("VmHWM:");
}
BENCHMARK(BM_OpenToFirstRow)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MoveToAnotherStaffer(benchmark::State &state)
{
    openArchive();
    TStafferEditForm form;
    form.resize(1200, 800);
    form.show();
    DataSet &staff = *form.StafferADOQuery;
    int row = 0;
    for (auto _ : state) {
        row = (row + 97) % staff.count();
        staff.setRecNo(row + 1);
        QCoreApplication::processEvents();
    }
    state.counters["rss_MiB"] = residentMiB();
}
BENCHMARK(BM_MoveToAnotherStaffer)->Unit(benchmark::kMillisecond);

void BM_Save100ChangedRows(benchmark::State &state)
{
    openArchive();
    TStafferEditForm form;
    DataSet &staff = *form.StafferADOQuery;
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ++round;
        for (int i = 0; i < 100; ++i) {
            staff.setRecNo(i * 97 % staff.count() + 1);
            staff.edit();
            staff.setValue(QStringLiteral("BGDH"), QStringLiteral("%1-%2").arg(round).arg(i));
            staff.post();
        }
        state.ResumeTiming();
        if (!form.SaveBtnClick())
            state.SkipWithError("the save failed");
    }
}
BENCHMARK(BM_Save100ChangedRows)->Unit(benchmark::kMillisecond)->Iterations(5);

// 批量修改 over 1,000 listed staff members: the dialog walks them with the list's controls
// disabled, so no picture is fetched on the way, and the window follows the list once, when the
// change ends (counter: pictures fetched per run, those of the row it ends on).
void BM_BatchChangeThousand(benchmark::State &state)
{
    openArchive();
    TStafferEditForm form;
    DataSet &staff = *form.StafferADOQuery;
    staff.setFilter(DataFilter([](const DataRow &r) { return r.bookmark() < 1000; }));
    staff.first();
    TBatchModifForm batch;
    batch.LoadFields(staff);
    batch.TargetDataSet = &staff;
    batch.xmComboBox->setCurrentText(staff.field(QStringLiteral("BGDH")).label());
    int round = 0;
    int fetched = 0;
    for (auto _ : state) {
        state.PauseTiming();
        form.PhotoADOQuery->close();   // an empty picture cache, as when the window opens
        form.PhotoADOQuery->openInMemory();
        batch.NRTextEdit->setText(QStringLiteral("010-%1").arg(++round));
        state.ResumeTiming();
        batch.OkBtnClick();
        fetched = form.PhotoADOQuery->count();
    }
    state.counters["staff"] = staff.count();
    state.counters["pictures_fetched"] = fetched;
}
BENCHMARK(BM_BatchChangeThousand)->Unit(benchmark::kMillisecond)->Iterations(3);

// Paints every tab of the window over the demo archive into <folder>/staffer_<n>.png.
int paintTabs(const QString &folder)
{
    InstallSchemaTypeHints();
    const QString path = g_dir->filePath(QStringLiteral("Demo.db"));
    CreateOptions options;
    CreateEmbeddedDatabase(path, options);
    AppContext::instance().setDatabase(Database::openEmbedded(path));
    OperatorDeptLvCode.clear();
    SeniorityMode = 1;
    TStafferEditForm form;
    form.resize(1280, 860);
    form.show();
    form.StafferADOQuery->setRecNo(3);
    QDir().mkpath(folder);
    // The demo archive has no pictures: give the shown staff member three, as the menus do.
    ScriptedUi ui;
    const auto picture = [&](PictureBox *image, QColor colour, const char *name) {
        QImage jpeg(120, 160, QImage::Format_RGB32);
        jpeg.fill(colour);
        QPainter(&jpeg).drawEllipse(20, 30, 80, 100);
        const QString path = g_dir->filePath(QString::fromLatin1(name));
        jpeg.save(path, "JPEG");
        ui.fileDialogs.choose(path);
        image->loadItem->trigger();
    };
    picture(form.PhotoImage, QColor(200, 220, 255), "photo.jpg");
    picture(form.LeftImage, QColor(255, 230, 200), "left.jpg");
    picture(form.RightImage, QColor(220, 255, 220), "right.jpg");
    for (int i = 0; i < form.StafferPageControl->count(); ++i) {
        form.StafferPageControl->setCurrentIndex(i);
        QCoreApplication::processEvents();
        form.grab().save(QDir(folder).filePath(QStringLiteral("staffer_%1.png").arg(i, 2, 10, QLatin1Char('0'))));
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    g_dir = &dir;
    for (int i = 1; i < argc; ++i)
        if (qstrncmp(argv[i], "--shot=", 7) == 0) {
            const int result = paintTabs(QString::fromLocal8Bit(argv[i] + 7));
            AppContext::instance().setDatabase(nullptr);
            return result;
        }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    AppContext::instance().setDatabase(nullptr);
    if (!g_pgDatabase.isEmpty())
        Database::openServer(BenchServerParams(QStringLiteral("postgres")))
            ->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(g_pgDatabase));
    return 0;
}
