/*
 * Drives the staff window's print menu against a freshly created database. Each test builds a
 * PrintFixture, picks a department in the window's tree, triggers a menu action by its object name
 * and inspects what was captured. The fixture replaces ArchivePrinting's three hooks (report
 * shower, report designer, list previewer), so nothing appears on screen. Instead it records each
 * prepared ReportDocument, each designed template name and each grid printer, and its destructor
 * puts back the hooks that show, design and preview for real. Captured pages are read through
 * pageText and imageCount, then written to PDF and read back with pdftotext to check that the file
 * holds the same pages in the same order.
 */
#include "app_context.h"
#include "archive_printing.h"
#include "choosers.h"
#include "data_grid.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "database.h"
#include "delivered_rows.h"
#include "detail_panel.h"
#include "grid_printer.h"
#include "program_globals.h"
#include "report.h"
#include "report_objects.h"
#include "schema.h"
#include "scripted_ui.h"
#include "staffer_edit_form.h"
#include "test_db.h"

#include <QAction>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenu>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>
#include <QtTest>

#include <memory>

namespace {

// Three staff members of 人事部 under 总公司 (财务部 has none): 张三 with a photo, the custom
// attribute 血型 (and a value of an attribute not in use), rows of the five printed sub-record
// kinds and a contract, which the archive does not print; 李四 with one school only; 王五 with
// nothing. The three archive templates are in Reports.
struct PrintFixture {
    TestDb t;
    ScriptedUi ui;
    QTemporaryDir files;
    std::unique_ptr<TStafferEditForm> form;
    // Filled by the report shower hook, one entry for every print command that reaches showing a
    // report.
    QList<ReportDocument> shown;     // what each print built
    QStringList designed;            // the template each design command opened, "" when none loaded
    QStringList previewedLists;      // the header of each list preview

    // demo: the database as the build delivers it, with its demo staff, instead of the three.
    explicit PrintFixture(bool demo = false)
    {
        // The content is created on the test's own connection, which is then closed; the
        // application gets a second connection, and every insert below goes through AppDb, the
        // connection the window reads.
        CreateOptions options;
        options.demoData = demo;
        options.referenceDate = QDate(2026, 6, 1);
        CreateDatabaseContent(t.db(), options);
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        // The globals are reset first so that the organisation name, operator and server mode set
        // just after it are not cleared.
        ResetProgramGlobals();
        SqlServerMode = TestDb::serverRequested();
        OrgName = QStringLiteral("红星机械厂");
        OperatorId = QStringLiteral("op1");
        // Demo staff sit under the root department, so a demo operator is given the root code; the
        // hand-built tree's root is 01.
        OperatorDeptLvCode = demo ? RootDeptLvCode() : QStringLiteral("01");
        // Outside demo mode, today is a fixed day later than every joining date inserted below.
        ui.clock.setToday(demo ? options.referenceDate : QDate(2001, 1, 1));
        // The demo path keeps the delivered rows and does only the last three steps of the full
        // path, in the same order.
        if (demo) {
            copyTemplates();
            setHooks();
            form = std::make_unique<TStafferEditForm>();
            return;
        }
        exec("delete from H_Staffer");
        exec("delete from H_Depart");
        // Every custom attribute is switched off and only Id 1 is switched on, as 血型, so the
        // archive can be checked to print the value of that attribute and not the one in Zdyxm2.
        exec("update H_StafferSX set Sfqy=0");
        exec("update H_StafferSX set Sfqy=1, Name='血型' where Id=1");
        // LvCode nests by two characters: 0101 and 0102 are children of 01, matching their
        // PLvCode.
        db().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values ('d1', '01', null, '01', '总公司')"));
        db().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values ('d2', '0101', '01', 'A1', '人事部')"));
        db().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values ('d3', '0102', '01', 'B1', '财务部')"));
        addStaffer("s1", "A10001", "张三", QDate(1998, 3, 2));
        addStaffer("s2", "A10002", "李四", QDate(1999, 11, 20));
        addStaffer("s3", "A10003", "王五", QDate(2000, 7, 8));
        exec("update H_Staffer set Zdyxm1='A型', Zdyxm2='停用属性值' where Id='s1'");
        // Only 张三 gets a photo, a small JPEG encoded in memory and stored as a blob; the image
        // counts of 1 on his pages and 0 on the others depend on this.
        QImage photo(60, 80, QImage::Format_RGB32);
        photo.fill(Qt::darkBlue);
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        photo.save(&buffer, "JPG");
        db().execute(QStringLiteral("update H_Staffer set Photo=:p where Id='s1'"), QVariantMap{{"p", jpeg}});

        // Runs one insert with named bindings; every sub-record row belongs to s1 except the one
        // school of s2.
        const auto row = [this](const char *sql, const QVariantMap &values) { db().execute(QString::fromUtf8(sql), values); };
        row("insert into H_SHGX (StafferId, Name, shgx, GZDW) values (:s, '张大山', '父亲', '红星农场')", {{"s", "s1"}});
        row("insert into H_JYJL (StafferId, KSRQ, JSRQ, School) values (:s, :a, :b, '北京工业大学')",
            {{"s", "s1"}, {"a", QDate(1990, 9, 1)}, {"b", QDate(1994, 7, 1)}});
        // The only row of 李四, used to check that it prints on his page and never on 张三's.
        row("insert into H_JYJL (StafferId, KSRQ, School) values (:s, :a, '第一中学')", {{"s", "s2"}, {"a", QDate(1985, 9, 1)}});
        row("insert into H_GZJL (StafferId, KSRQ, Dwmc) values (:s, :a, '东方机床厂')", {{"s", "s1"}, {"a", QDate(1994, 8, 1)}});
        row("insert into H_TJJL (StafferId, Tjrq, Tjyy, Tjqk) values (:s, :a, '人民医院', '良好')", {{"s", "s1"}, {"a", QDate(2000, 6, 1)}});
        row("insert into H_PXJL (StafferId, PXMC, KSRQ) values (:s, '安全生产培训', :a)", {{"s", "s1"}, {"a", QDate(2000, 3, 1)}});
        // A contract row for s1, so the archive can be checked to leave out HT-0099.
        row("insert into H_HTGL (StafferId, HTBH) values (:s, 'HT-0099')", {{"s", "s1"}});

        copyTemplates();
        setHooks();
        form = std::make_unique<TStafferEditForm>();
    }
    void copyTemplates()
    {
        // Printing looks for templates in the program directory's Reports folder; removing a file
        // from there is how the missing-template test makes a template disappear.
        const QString reports = t.programDir() + QStringLiteral("/Reports/");
        QDir().mkpath(reports);
        for (const char *name : {"StafferDA.rmf", "hxgzz.rmf", "shgzz.rmf"})
            QFile::copy(QStringLiteral(QUENDREL_REPORTS_DIR "/") + QLatin1String(name), reports + QLatin1String(name));
    }
    void setHooks()
    {
        // Instead of showing the report, the hook keeps the document that prepareReport builds.
        ArchivePrinting::reportShower() = [this](Report &r, QWidget *) { shown << r.prepareReport(); };
        // The file name is recorded only when a template was loaded, an empty string otherwise,
        // while the full path always goes to designedFiles; together these let a test tell a
        // missing template from a loaded one.
        ArchivePrinting::reportDesigner() = [this](Report &r, QWidget *) {
            designed << (r.isLoaded() ? QFileInfo(r.fileName()).fileName() : QString());
            designedFiles << r.fileName();
        };
        // The header lines are joined with '|' so one string records the whole header, and the
        // printer's address is kept so the test can print it after the command returns.
        ArchivePrinting::listPreviewer() = [this](GridPrinter &p, QWidget *) {
            previewedLists << p.headerLines().join(QLatin1Char('|'));
            printers << &p;
        };
    }
    ~PrintFixture()
    {
        // The hooks captured this fixture, so the real ones are restored before it dies; a later
        // test would otherwise write into a destroyed object.
        ArchivePrinting::reportShower() = [](Report &r, QWidget *parent) { r.ShowReport(parent); };
        ArchivePrinting::reportDesigner() = [](Report &r, QWidget *parent) { r.DesignReport(parent); };
        ArchivePrinting::listPreviewer() = [](GridPrinter &p, QWidget *parent) { p.preview(parent); };
        // The form goes first, then the cached choosers are dropped and the database detached, so
        // nothing built on this database outlives it.
        form.reset();
        InvalidateChoosers();
        AppContext::instance().setDatabase(nullptr);
    }

    // Written by the designer and previewer hooks alongside designed and previewedLists.
    QStringList designedFiles;
    QList<GridPrinter *> printers;

    static Database &db() { return AppDb(); }
    static void exec(const char *sql) { AppDb().execute(QString::fromUtf8(sql)); }
    static void addStaffer(const char *id, const char *code, const char *name, const QDate &rzrq)
    {
        AppDb().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode, State, Sex, RZRQ) "
                                       "values (:id, :code, :name, 'd2', '0101', '在职', '男', :rzrq)"),
                        {{"id", id}, {"code", code}, {"name", QString::fromUtf8(name)}, {"rzrq", rzrq}});
    }

    TStafferEditForm &f() { return *form; }
    DataSet &staff() { return *form->StafferADOQuery; }
    // Looks the action up by object name among the print menu's children; a wrong name gives a
    // null pointer, which the tests then trigger.
    QAction *command(const char *name) { return f().Printing->PrintMenu->findChild<QAction *>(QString::fromLatin1(name)); }

    // Matches the LvCode each tree item keeps in UserRole + 1; making it current makes the window
    // list that department's subtree (3 staff for 01, none for 0102). An unknown code leaves the
    // selection as it is.
    void selectDept(const QString &lvCode)
    {
        for (QTreeWidgetItemIterator it(form->DeptdxDBTreeView); *it; ++it)
            if ((*it)->data(0, Qt::UserRole + 1).toString() == lvCode)
                form->DeptdxDBTreeView->setCurrentItem(*it);
    }
    // QVERIFY in a helper returns only from the helper: the failure is recorded, but the calling
    // test goes on.
    void gotoStaffer(const char *id) { QVERIFY(staff().locate(QStringLiteral("Id"), QString::fromLatin1(id))); }
};

QString pageText(const ReportPage &page)
{
    // Text primitives are joined in drawing order, one per line, so the checks below are substring
    // matches over the whole page.
    QStringList texts;
    for (const ReportPrimitive &p : page.primitives)
        if (p.kind == ReportPrimitive::Kind::Text)
            texts << p.text();
    return texts.join(QLatin1Char('\n'));
}

int imageCount(const ReportPage &page)
{
    // A null image does not count, so an empty photo frame adds nothing.
    int n = 0;
    for (const ReportPrimitive &p : page.primitives)
        n += p.kind == ReportPrimitive::Kind::Image && !p.image.isNull();
    return n;
}

// The text of a PDF file as pdftotext reads it.
QString pdfFileText(const QString &path)
{
    QProcess p;
    // "-enc UTF-8" keeps the Chinese text intact, and "-" sends the text to standard output
    // instead of a file.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path, QStringLiteral("-")});
    // Gives up after 60 seconds and returns an empty string, as it also does when the tool cannot
    // be started; every contains check then fails.
    if (!p.waitForFinished(60000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pdfText(const ReportDocument &document, const QString &path)
{
    QString why;
    // On failure the reason is logged and the empty result makes the following checks fail.
    if (!document.writePdf(path, &why)) {
        qWarning() << why;
        return {};
    }
    return pdfFileText(path);
}

} // namespace

class TestArchivePrinting : public QObject {
    Q_OBJECT

private slots:
    void menuHoldsTheEightCommandsInOrder();
    void everyVisibleArchiveCarriesItsOwnSubRecords();
    void currentStafferCommandsPrintHimAloneAndLeaveTheList_data();
    void currentStafferCommandsPrintHimAloneAndLeaveTheList();
    void visiblePrintLeavesTheChosenStafferCurrent_data();
    void visiblePrintLeavesTheChosenStafferCurrent();
    void emptyListPrintsNoStaffer();
    void missingTemplateIsNamedAndNothingPrints();
    void listPrintsAsTheGridShowsIt();
    void demoArchivesKeepTableTitlesWithTheirRows();
};

void TestArchivePrinting::menuHoldsTheEightCommandsInOrder()
{
    PrintFixture fx;
    QStringList captions;
    // Separators are recorded as "-" so the grouping and the order are compared together.
    for (QAction *a : fx.f().Printing->PrintMenu->actions())
        captions << (a->isSeparator() ? QStringLiteral("-") : a->text());
    QCOMPARE(captions, (QStringList{"打印档案列表", "-", "打印当前档案", "打印可见档案", "设计档案格式", "-",
                                    "打印工作证[横向]", "设计工作证[横向]", "打印工作证[竖向]", "设计工作证[竖向]"}));
    QCOMPARE(fx.f().PrintBtn->menu(), fx.f().Printing->PrintMenu);
    QCOMPARE(fx.f().PrintBtn->text(), QStringLiteral("打印"));

    // Each design command opens the designer on its own template, bound as for printing.
    for (const char *name : {"PrintDisnButton", "DisnCardHXBtn", "DisnCardSXBtn"})
        fx.command(name)->trigger();
    QCOMPARE(fx.designed, (QStringList{"StafferDA.rmf", "hxgzz.rmf", "shgzz.rmf"}));
    ReportObjects &reports = AppContext::instance().reports();
    // After designing, the shared report objects stay bound to a data source and hold the last
    // template opened, whose bands are not empty.
    QVERIFY(reports.MyRMDBDataSet.source());
    QCOMPARE(reports.MyRMReport.reportTemplate().bands.isEmpty(), false);
}

void TestArchivePrinting::everyVisibleArchiveCarriesItsOwnSubRecords()
{
    PrintFixture fx;
    // Choosing the root 01 lists its whole subtree, all three staff in 0101.
    fx.selectDept(QStringLiteral("01"));
    QCOMPARE(fx.staff().count(), 3);
    fx.command("PrintAllDaBtn")->trigger();
    // No prompt was raised during the print.
    QCOMPARE(fx.ui.prompter.texts(), QStringList());
    QCOMPARE(fx.shown.size(), 1);
    const ReportDocument &doc = fx.shown.first();
    // Each staff member starts his own page; these archives fit one page each.
    QCOMPARE(doc.pageCount(), 3);

    const QString zhang = pageText(doc.pages.at(0));
    for (const char *expected : {"红星机械厂", "职 员 档 案", "张三", "人事部", "血型", "A型", "父亲", "张大山",
                                 "北京工业大学", "1990-09-01", "东方机床厂", "人民医院", "安全生产培训", "家庭成员及社会关系",
                                 "教育经历", "工作经历", "体检记录", "培训记录"})
        QVERIFY2(zhang.contains(QString::fromUtf8(expected)), expected);
    QVERIFY(!zhang.contains(QStringLiteral("HT-0099")));   // contracts are not offered to the archive
    QVERIFY(!zhang.contains(QStringLiteral("第一中学")));
    QVERIFY(!zhang.contains(QStringLiteral("停用属性值")));   // an attribute not in use
    QCOMPARE(imageCount(doc.pages.at(0)), 1);

    // 李四: his school under its heading, no empty lists, no photo, no attribute of another.
    const QString li = pageText(doc.pages.at(1));
    QVERIFY(li.contains(QStringLiteral("李四")));
    QVERIFY(li.contains(QStringLiteral("第一中学")));
    QVERIFY(li.contains(QStringLiteral("教育经历")));
    for (const char *absent : {"北京工业大学", "工作经历", "体检记录", "培训记录", "家庭成员及社会关系", "A型", "张三"})
        QVERIFY2(!li.contains(QString::fromUtf8(absent)), absent);
    QCOMPARE(imageCount(doc.pages.at(1)), 0);

    const QString wang = pageText(doc.pages.at(2));
    QVERIFY(wang.contains(QStringLiteral("王五")));
    QVERIFY(!wang.contains(QStringLiteral("教育经历")));

    // The same pages as a PDF, in the order of the list.
    const QString pdf = pdfText(doc, fx.files.filePath(QStringLiteral("archive.pdf")));
    // Rising positions show the pages are in list order; pdftotext ends each page with a form
    // feed, so three form feeds mean three pages.
    const qsizetype a = pdf.indexOf(QStringLiteral("张三")), b = pdf.indexOf(QStringLiteral("李四")),
                    c = pdf.indexOf(QStringLiteral("王五"));
    QVERIFY2(a >= 0 && a < b && b < c, qPrintable(pdf.left(400)));
    QVERIFY(pdf.contains(QStringLiteral("北京工业大学")));
    QCOMPARE(pdf.count(QLatin1Char('\f')), 3);
}

// The archive prints the joining date as yyyy-MM-dd and the cards as year/month/day with Chinese
// units; the card title has full-width spaces between its characters.
void TestArchivePrinting::currentStafferCommandsPrintHimAloneAndLeaveTheList_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("date");   // the date of joining as the template prints it
    QTest::addColumn<int>("photos");
    QTest::newRow("archive") << "PrintDaBtn" << "职 员 档 案" << "s2" << "李四" << "A10002" << "1999-11-20" << 0;
    QTest::newRow("landscape card") << "PrintCardHXBtn" << "工　作　证" << "s1" << "张三" << "A10001" << "1998年3月2日" << 1;
    QTest::newRow("portrait card") << "PrintCardSXBtn" << "工　作　证" << "s1" << "张三" << "A10001" << "1998年3月2日" << 1;
    QTest::newRow("portrait card, no photo") << "PrintCardSXBtn" << "工　作　证" << "s2" << "李四" << "A10002"
                                              << "1999年11月20日" << 0;
}

void TestArchivePrinting::currentStafferCommandsPrintHimAloneAndLeaveTheList()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(QString, code);
    QFETCH(QString, date);
    QFETCH(int, photos);
    PrintFixture fx;
    fx.selectDept(QStringLiteral("0101"));
    fx.gotoStaffer(qPrintable(id));
    // The row count is kept to check that printing one staff member leaves the list as it was.
    const int listed = fx.staff().count();
    fx.command(qPrintable(command))->trigger();
    QCOMPARE(fx.shown.size(), 1);
    const ReportDocument &doc = fx.shown.first();
    QCOMPARE(doc.pageCount(), 1);
    const QString text = pageText(doc.pages.at(0));
    QVERIFY(text.contains(title));
    QVERIFY(text.contains(name));
    QVERIFY(text.contains(code));
    QVERIFY(text.contains(date));
    QCOMPARE(imageCount(doc.pages.at(0)), photos);
    for (const QString &other : {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")})
        QVERIFY(other == name || !text.contains(other));
    const QString pdf = pdfText(doc, fx.files.filePath(QStringLiteral("current.pdf")));
    QVERIFY(pdf.contains(name));
    QVERIFY(pdf.contains(date));

    // The list is as it was: the same rows, the same current row, its controls back.
    QCOMPARE(fx.staff().count(), listed);
    QCOMPARE(fx.staff().value(QStringLiteral("Id")).toString(), id);
    QVERIFY(!fx.staff().controlsDisabled());
    // Both s1 and s2 have exactly one school row, so 1 holds for every data row and shows the
    // sub-records are back on the chosen staff member.
    QCOMPARE(fx.f().subRecord(QStringLiteral("JYJL"))->query->count(), 1);
}

void TestArchivePrinting::visiblePrintLeavesTheChosenStafferCurrent_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("workHistory");   // his rows in 工作经历
    QTest::addColumn<int>("photos");
    // workHistory is 1 for s1 (东方机床厂) and 0 for s2, who has no rows in H_GZJL.
    QTest::newRow("the first listed") << "s1" << "张三" << 1 << 1;
    QTest::newRow("one in the middle") << "s2" << "李四" << 0 << 0;
}

// 打印可见档案 walks the whole list; afterwards the list, its sub-records and its pictures are
// back on the staff member the clerk had chosen, and the next work card is his.
void TestArchivePrinting::visiblePrintLeavesTheChosenStafferCurrent()
{
    QFETCH(QString, id);
    QFETCH(QString, name);
    QFETCH(int, workHistory);
    QFETCH(int, photos);
    PrintFixture fx;
    fx.selectDept(QStringLiteral("0101"));
    fx.gotoStaffer(qPrintable(id));
    // The photo is read before printing, so it can be compared with the one showing after the walk
    // over every row.
    const QByteArray photo = fx.f().PhotoImage->bytes();
    QCOMPARE(photo.isEmpty(), photos == 0);
    fx.command("PrintAllDaBtn")->trigger();
    QCOMPARE(fx.shown.size(), 1);
    QCOMPARE(fx.shown.first().pageCount(), 3);

    QCOMPARE(fx.staff().value(QStringLiteral("Id")).toString(), id);
    QCOMPARE(fx.staff().count(), 3);
    QCOMPARE(fx.f().subRecord(QStringLiteral("GZJL"))->query->count(), workHistory);
    QCOMPARE(fx.f().PhotoImage->bytes(), photo);
    // The photo query is checked separately from the picture, since both must be back on the
    // chosen row.
    QCOMPARE(fx.f().PhotoADOQuery->value(QStringLiteral("Id")).toString(), id);

    // A card printed right after the walk must show the chosen staff member and not the last one
    // walked.
    fx.command("PrintCardHXBtn")->trigger();
    QCOMPARE(fx.shown.size(), 2);
    const ReportDocument &card = fx.shown.last();
    QCOMPARE(card.pageCount(), 1);
    const QString text = pageText(card.pages.at(0));
    QVERIFY2(text.contains(name), qPrintable(text));
    for (const QString &other : {QStringLiteral("张三"), QStringLiteral("李四"), QStringLiteral("王五")})
        QVERIFY2(other == name || !text.contains(other), qPrintable(other));
    QCOMPARE(imageCount(card.pages.at(0)), photos);
    QCOMPARE(fx.ui.prompter.texts(), QStringList());
}

void TestArchivePrinting::emptyListPrintsNoStaffer()
{
    PrintFixture fx;
    // 财务部 has no staff, so its list is empty.
    fx.selectDept(QStringLiteral("0102"));
    QVERIFY(fx.staff().isEmpty());
    // Every command still builds a document, three in all, but none holds a staff code; each code
    // starts with A1000.
    for (const char *name : {"PrintDaBtn", "PrintCardHXBtn", "PrintAllDaBtn"})
        fx.command(name)->trigger();
    QCOMPARE(fx.shown.size(), 3);
    for (const ReportDocument &doc : std::as_const(fx.shown))
        for (const ReportPage &page : doc.pages)
            QVERIFY(!pageText(page).contains(QStringLiteral("A1000")));
    QVERIFY(fx.staff().isEmpty());
    QVERIFY(!fx.staff().controlsDisabled());
    // The list still follows the tree afterwards: 0101 gives its three staff again.
    fx.selectDept(QStringLiteral("0101"));
    QCOMPARE(fx.staff().count(), 3);
}

void TestArchivePrinting::missingTemplateIsNamedAndNothingPrints()
{
    PrintFixture fx;
    fx.selectDept(QStringLiteral("0101"));
    // A first print loads the archive template, so the later failure cannot be explained by
    // nothing being loaded.
    fx.command("PrintDaBtn")->trigger();
    QCOMPARE(fx.shown.size(), 1);
    QVERIFY(QFile::remove(fx.t.programDir() + QStringLiteral("/Reports/hxgzz.rmf")));

    // Not the archive loaded before: the card's own template is named and nothing is shown.
    fx.command("PrintCardHXBtn")->trigger();
    // Still one document: the card print stopped before showing anything.
    QCOMPARE(fx.shown.size(), 1);
    QCOMPARE(fx.ui.prompter.texts().size(), 1);
    QVERIFY2(fx.ui.prompter.texts().first().contains(QStringLiteral("hxgzz.rmf")), qPrintable(fx.ui.prompter.texts().first()));
    QCOMPARE(fx.staff().count(), 3);

    // Designing it starts an empty template that saves under that name.
    fx.command("DisnCardHXBtn")->trigger();
    // The designer got a report with nothing loaded, whose file name already points at the missing
    // template.
    QCOMPARE(fx.designed, QStringList{QString()});
    QVERIFY(fx.designedFiles.first().endsWith(QStringLiteral("Reports/hxgzz.rmf")));
    QVERIFY(AppContext::instance().reports().MyRMReport.reportTemplate().isEmpty());
}

void TestArchivePrinting::listPrintsAsTheGridShowsIt()
{
    PrintFixture fx;
    fx.selectDept(QStringLiteral("0101"));
    // The object name is used exactly as the window defines it.
    fx.command("BrintListbtn")->trigger();
    QCOMPARE(fx.previewedLists, QStringList{QStringLiteral("职员档案明细表")});
    GridPrinter &printer = *fx.printers.first();
    QCOMPARE(printer.margins(), QMarginsF(1, 1, 1, 1));
    const QString path = fx.files.filePath(QStringLiteral("list.pdf"));
    // Printing to PDF reports at least one page.
    QVERIFY(printer.printToPdf(path) >= 1);
    const QString text = pdfFileText(path);
    // "第1页 共" is the start of the footer on the first page; the total page count follows it.
    for (const char *expected : {"职员档案明细表", "张三", "李四", "王五", "第1页 共"})
        QVERIFY2(text.contains(QString::fromUtf8(expected)), expected);
}

void TestArchivePrinting::demoArchivesKeepTableTitlesWithTheirRows()
{
    // The archives of the delivered demo staff, with the shipped template.
    PrintFixture fx(true);
    fx.selectDept(RootDeptLvCode());
    const int staff = fx.staff().count();
    // The delivered demo data holds 40 staff under the root.
    QCOMPARE(staff, 40);
    fx.command("PrintAllDaBtn")->trigger();
    QCOMPARE(fx.shown.size(), 1);
    const ReportDocument &doc = fx.shown.first();
    // Most staff members fit one page (42 pages for the 40).
    QVERIFY2(doc.pageCount() <= staff + staff / 8, qPrintable(QString::number(doc.pageCount())));

    const QStringList headings = {"教育经历", "工作经历", "家庭成员及社会关系", "培训记录", "体检记录"};
    const QStringList captions = {"扩展属性", "工作简历", "主要业绩", "技术特长", "备　　注"};
    const ReportTemplate &shipped = AppContext::instance().reports().MyRMReport.reportTemplate();
    // The footer's top is the page height minus the bottom margin minus the height of every
    // page-footer band; text at or below it is ignored, with a 0.01 tolerance.
    double footerTop = shipped.page.pageSize().height() - shipped.page.bottomMargin;
    for (const ReportBand &b : shipped.bands)
        if (b.type == ReportBand::Type::PageFooter)
            footerTop -= b.height;
    int archives = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        QList<ReportPrimitive> texts;   // above the page footer, top to bottom
        for (const ReportPrimitive &prim : doc.pages.at(p).primitives)
            if (prim.kind == ReportPrimitive::Kind::Text && !prim.text().isEmpty() && prim.rect.top() < footerTop - 0.01)
                texts << prim;
        // A stable sort by top keeps primitives on the same line in drawing order.
        std::stable_sort(texts.begin(), texts.end(),
                         [](const ReportPrimitive &a, const ReportPrimitive &b) { return a.rect.top() < b.rect.top(); });
        QVERIFY(!texts.isEmpty());
        // A page begins with a staff member's archive or, where his archive runs on, with a
        // table's titles (or a block with its own caption), never with a bare row.
        const QString first = texts.first().text();
        // A page starting with the organisation name starts a new archive; the count must equal
        // the staff count.
        archives += first == OrgName;
        QVERIFY2(first == OrgName || headings.contains(first) || captions.contains(first),
                 qPrintable(QStringLiteral("第%1页：%2").arg(p + 1).arg(first)));
        // Below a table's heading stand its column titles and then at least its first row.
        for (const ReportPrimitive &heading : std::as_const(texts)) {
            if (!headings.contains(heading.text()))
                continue;
            QList<double> tops;
            // Distinct tops strictly below the heading are counted, so two means a line of column
            // titles and at least one row line.
            for (const ReportPrimitive &prim : std::as_const(texts))
                if (prim.rect.top() > heading.rect.top() + 0.01 && !tops.contains(prim.rect.top()))
                    tops << prim.rect.top();
            QVERIFY2(tops.size() >= 2, qPrintable(QStringLiteral("第%1页：%2").arg(p + 1).arg(heading.text())));
        }
    }
    QCOMPARE(archives, staff);

    // The PDF holds the same pages; read back, its first page is the first staff member's.
    const QString pdf = pdfText(doc, fx.files.filePath(QStringLiteral("demo.pdf")));
    // pdftotext ends each page with a form feed, so the count must equal the document's page
    // count.
    QCOMPARE(pdf.count(QLatin1Char('\f')), doc.pageCount());
    // The text before the first form feed is the first page, which must carry the 职员编号 label.
    QVERIFY(pdf.left(pdf.indexOf(QLatin1Char('\f'))).contains(QStringLiteral("职员编号")));
    // Every field the template names is one the window hands over: nothing prints marked.
    QVERIFY(!pdf.contains(QStringLiteral("※")));
}

QTEST_MAIN(TestArchivePrinting)
#include "tst_archive_printing.moc"
