/*
 * Qt Test cases for the seven read-only record query windows: each window lists one record table
 * over a date range, sorts, exports to a workbook, prints through a report template and opens from
 * the main menu. QueryFixture builds a fresh database holding three staff members and two
 * departments, and sets the clock to 2024-03-15 10:30. maker turns a data row's class name into a
 * window. values and captions read back what the window loaded and shows. onModal queues an action
 * for the modal dialog a command opens, so it must be set up before the command is triggered.
 */
#include "app_context.h"
#include "data_grid.h"
#include "data_set.h"
#include "grid_header_view.h"
#include "grid_date_edit.h"
#include "listshowsz_form.h"
#include "lookup_form.h"
#include "program_globals.h"
#include "quendrel_main_form.h"
#include "record_query_window.h"
#include "report_designer.h"
#include "report_objects.h"
#include "report_preview.h"
#include "report_test_helpers.h"
#include "schema.h"
#include "scripted_ui.h"
#include "test_db.h"
#include "xls_reader.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Operator id that openedFromTheMenu stores in OperatorId and passes to ApplyOperatorRights.
const QString AdminId = QStringLiteral("20010100000000000001");

// Today is 2024-03-15, so a new window lists 2024-02-01 to 2024-03-15.
// Staff: 001 张三 in 人事部 (01), 002 李四 in 招聘组 (0101), 003 王五 whose department is gone.
struct QueryFixture {
    // Owns the test database and its program folder; dir() and the Reports path are taken from it.
    TestDb t;
    // Scripted clock, prompter, file dialogs and error log that the tests read back after each
    // command.
    ScriptedUi ui;

    // Each test builds its own fixture, so every test starts from an empty schema holding only the
    // rows added here.
    QueryFixture()
    {
        CreateOptions options;
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        // The creating connection is closed, and a second connection becomes the application
        // database that AppDb() returns from here on.
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        ResetProgramGlobals();
        ui.clock.setNow(QDateTime(QDate(2024, 3, 15), QTime(10, 30)));
        // Removes any staff and department rows the creation left, so the lists hold only the
        // three staff members below.
        AppDb().execute(QStringLiteral("delete from H_Staffer"));
        AppDb().execute(QStringLiteral("delete from H_Depart"));
        addDept("d1", "01", "人事部");
        addDept("d2", "0101", "招聘组");
        addStaffer("s1", "001", "张三", "d1");
        addStaffer("s2", "002", "李四", "d2");
        // "gone" matches no H_Depart Id, so 王五 has no department; addRecords relies on this to
        // keep his records out of every list except transfers.
        addStaffer("s3", "003", "王五", "gone");
        // writeTemplate saves into this folder.
        QDir(t.programDir()).mkpath(QStringLiteral("Reports"));
    }
    // Clears the application database before t is destroyed.
    ~QueryFixture() { AppContext::instance().setDatabase(nullptr); }

    static void addDept(const QString &id, const QString &lvCode, const QString &name)
    {
        // Code is set to the level code, so department 01 has code 01.
        AppDb().execute(QStringLiteral("insert into H_Depart (Id, LvCode, Code, Name) values (:id, :lv, :c, :n)"),
                        {{"id", id}, {"lv", lvCode}, {"c", lvCode}, {"n", name}});
    }
    static void addStaffer(const QString &id, const QString &code, const QString &name, const QString &dept)
    {
        // Every staff member gets the same sex and the birth date 1990-01-02, which
        // loadsItsRangeReadOnly checks on row 0.
        AppDb().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, Sex, CSRQ, DeptId) "
                                       "values (:id, :code, :name, :sex, :csrq, :dept)"),
                        {{"id", id}, {"code", code}, {"name", name}, {"sex", "男"},
                         {"csrq", QDate(1990, 1, 2)}, {"dept", dept}});
    }
    // One record; more columns by name.
    static void addRecord(const QString &table, const QString &keyDate, const QString &staffer, const QDate &date,
                          const QVariantMap &more = {})
    {
        // Placeholders are named after their columns, so every key of `more` must be a column of
        // the table.
        QStringList columns{QStringLiteral("StafferId"), keyDate};
        QStringList values{QStringLiteral(":StafferId"), QStringLiteral(":") + keyDate};
        QVariantMap params{{QStringLiteral("StafferId"), staffer}, {keyDate, date}};
        for (auto it = more.cbegin(); it != more.cend(); ++it) {
            columns << it.key();
            values << QStringLiteral(":") + it.key();
            params.insert(it.key(), it.value());
        }
        // Table and column names are spliced into the SQL text; only the values are bound.
        AppDb().execute(QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(table, columns.join(QLatin1Char(',')), values.join(QLatin1Char(','))),
                        params);
    }
    // Around the range: its first and last day are in, the days beside it out; a record of a
    // staff member who is gone, or without a date, is never listed; 王五's only by transfers.
    static void addRecords(const QString &table, const QString &keyDate)
    {
        // With the default range 2024-02-01..2024-03-15, only the 03-15 row (002) and the 02-01
        // row (001) are listed, giving 001 then 002 in date order. The 01-31 and 03-16 rows fall
        // outside the range, "ghost" matches no staff member, and the null date never matches.
        // 王五's 02-10 row appears only for transfers, which gives 001, 003, 002.
        addRecord(table, keyDate, QStringLiteral("s2"), QDate(2024, 3, 15));
        addRecord(table, keyDate, QStringLiteral("s1"), QDate(2024, 2, 1));
        addRecord(table, keyDate, QStringLiteral("s1"), QDate(2024, 1, 31));
        addRecord(table, keyDate, QStringLiteral("s2"), QDate(2024, 3, 16));
        addRecord(table, keyDate, QStringLiteral("s3"), QDate(2024, 2, 10));
        addRecord(table, keyDate, QStringLiteral("ghost"), QDate(2024, 2, 11));
        addRecord(table, keyDate, QStringLiteral("s1"), QDate());
    }

    // A grid report listing the staff numbers of the record link, and of one more link that
    // the query must have bound as well, under the report's date text.
    void writeTemplate(const QString &name) const
    {
        using T = ReportBand::Type;
        // The title band prints [cxrq], the data band one staff number per row, and the summary
        // the row count with a field of the PXJLRMDBDataSet link. The printing tests expect that
        // field to show the last printed row's number.
        ReportTemplate report;
        report.bands = {
            band(T::ReportTitle, 60, {}, {textObject(0, 0, 1500, 60, QStringLiteral("[cxrq]"))}),
            band(T::MasterData, 60, QStringLiteral("MyRMDBDataSet"),
                 {textObject(0, 0, 1500, 60, QStringLiteral("[MyRMDBDataSet.zybh]"))}),
            band(T::ReportSummary, 60, {},
                 {textObject(0, 0, 1500, 60, QStringLiteral("共[COUNT(MyRMDBDataSet.zybh)]|[PXJLRMDBDataSet.zybh]"))})};
        QString error;
        // On failure, QVERIFY2 marks the test failed but returns only from this helper.
        QVERIFY2(report.saveFile(QDir(dir()).filePath(QStringLiteral("Reports/") + name), &error), qPrintable(error));
    }
    QString dir() const { return t.programDir(); }
};

using MakeWindow = std::function<RecordQueryWindow *()>;

// The table is built on the first call. An unknown name returns an empty std::function, and
// calling it throws std::bad_function_call.
MakeWindow maker(const QString &className)
{
    static const QHash<QString, MakeWindow> makers{
        {QStringLiteral("TRSHTCXForm"), [] { return new TRSHTCXForm; }},
        {QStringLiteral("TZYPXCXForm"), [] { return new TZYPXCXForm; }},
        {QStringLiteral("TZYKHCXForm"), [] { return new TZYKHCXForm; }},
        {QStringLiteral("TZYJCCXForm"), [] { return new TZYJCCXForm; }},
        {QStringLiteral("TZCPDCXForm"), [] { return new TZCPDCXForm; }},
        {QStringLiteral("TZYDDCXForm"), [] { return new TZYDDCXForm; }},
        {QStringLiteral("TZYTJCXForm"), [] { return new TZYTJCXForm; }},
    };
    return makers.value(className);
}

// Reads by row index without moving the cursor, so the list follows the data set's current order,
// including any sort.
QStringList values(const DataSet &set, const QString &field)
{
    QStringList out;
    const int f = set.fieldIndex(field);
    for (int row = 0; row < set.count(); ++row)
        out << set.valueAt(row, f).toString();
    return out;
}

// Captions come in the grid's column order.
QStringList captions(const DataGrid &grid)
{
    QStringList out;
    for (int c = 0; c < grid.columnCount(); ++c)
        out << grid.column(c).caption();
    return out;
}

// Runs `action` on the modal dialog of type D once it is up, from inside its event loop.
template<class D>
void onModal(std::function<void(D *)> action, int *seen)
{
    // A zero-delay timer fires only once an event loop runs; here that loop is the modal dialog's
    // exec(). If no D is the active modal widget by then, nothing runs and *seen stays as it was,
    // which is why the tests compare seen. seen must outlive the timer.
    QTimer::singleShot(0, [action, seen] {
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            ++*seen;
            action(d);
        }
    });
}

// The texts of the report the window's 打印 shows.
QStringList printedTexts(RecordQueryWindow &window)
{
    // The placeholder stays if no preview came up, so the comparison fails visibly.
    QStringList texts{QStringLiteral("no preview")};
    int seen = 0;
    onModal<ReportPreview>([&texts](ReportPreview *preview) {
        texts = documentTexts(preview->document());
        // Closing the preview ends its event loop, which lets trigger() return.
        preview->reject();
    }, &seen);
    window.PrintBtn->trigger();
    return texts;
}

} // namespace

class TstRecordQueryWindow : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once, before any test.
    void initTestCase() { InstallSchemaTypeHints(); }
    void loadsItsRangeReadOnly_data();
    void loadsItsRangeReadOnly();
    void exportsAndPrintsTheLoadedRows_data();
    void exportsAndPrintsTheLoadedRows();
    void refreshTestsTheRange_data();
    void refreshTestsTheRange();
    void contractStates_data();
    void contractStates();
    void transferDepartments();
    void unreadableListIsReported();
    void openedFromTheMenu();
};

// One row per query window. frozen is the number of fixed leading columns. staff is the load
// order; only transfers lists 003, because 王五 has no department.
void TstRecordQueryWindow::loadsItsRangeReadOnly_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("keyDate");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("kindText");
    QTest::addColumn<QStringList>("columns");
    QTest::addColumn<int>("frozen");
    QTest::addColumn<QStringList>("unsorted");   // titles without a title button
    QTest::addColumn<QStringList>("staff");      // the staff numbers listed, in order

    const QStringList both{"001", "002"};
    // Only the contracts label ends in " 的", with no record word after it.
    QTest::newRow("contracts") << "TRSHTCXForm" << "H_HTGL" << "QDRQ" << "人事合同查询" << " 的"
        << QStringList{"合同编号", "合同类型", "合同名称", "职员编号", "职员姓名", "性别", "出生日期", "所属部门",
                       "签订日期", "生效日期", "失效日期", "签订单位", "单位代表", "备注"}
        << 3 << QStringList{"备注"} << both;
    QTest::newRow("training") << "TZYPXCXForm" << "H_PXJL" << "KSRQ" << "职员培训管理" << " 的培训记录 "
        << QStringList{"培训名称", "培训费", "职员编号", "职员姓名", "性别", "出生日期", "开始日期", "结束日期",
                       "培训内容", "结业成绩", "培训机构", "所属部门", "备注"}
        << 3 << QStringList{} << both;
    QTest::newRow("assessments") << "TZYKHCXForm" << "H_KPJL" << "KHRQ" << "职员考核查询" << " 的考核记录 "
        << QStringList{"考核日期", "考核类型", "考核期间", "职员编号", "职员姓名", "性别", "出生日期", "所属部门",
                       "考核内容", "考核评价", "考核结果", "考核人"}
        << 3 << QStringList{} << both;
    QTest::newRow("rewards") << "TZYJCCXForm" << "H_JCJL" << "QFRQ" << "奖惩查询" << " 的奖惩记录 "
        << QStringList{"奖惩分类", "签发日期", "职员编号", "职员姓名", "性别", "出生日期", "所属部门", "奖惩内容",
                       "奖惩金额", "生效日期", "批准人", "撤销日期", "撤销原因"}
        << 4 << QStringList{"撤销原因"} << both;
    QTest::newRow("titles") << "TZCPDCXForm" << "H_ZCPD" << "QDRQ" << "职称评定查询" << " 的职称评定记录 "
        << QStringList{"职称", "取得日期", "职员编号", "职员姓名", "性别", "出生日期", "所属部门", "受聘职务",
                       "聘用日期", "结束日期", "聘用单位", "职称外语", "外语通过日期", "职称计算机情况",
                       "计算机通过日期"}
        << 4 << QStringList{"外语通过日期", "职称计算机情况", "计算机通过日期"} << both;
    QTest::newRow("transfers") << "TZYDDCXForm" << "H_DDJL" << "DDRQ" << "职员调动查询" << " 的调动记录 "
        << QStringList{"调动日期", "职员编号", "职员姓名", "性别", "出生日期", "调前部门", "调后部门", "调前职务",
                       "调后职务", "调动原因", "经办人"}
        << 3 << QStringList{"调动原因", "经办人"} << QStringList{"001", "003", "002"};
    QTest::newRow("examinations") << "TZYTJCXForm" << "H_TJJL" << "Tjrq" << "职员体检管理" << " 的体检记录 "
        << QStringList{"职员编号", "职员姓名", "性别", "出生日期", "体检日期", "体检医院", "体检结果", "所属部门"}
        << 3 << QStringList{} << both;
}

void TstRecordQueryWindow::loadsItsRangeReadOnly()
{
    QFETCH(QString, className);
    QFETCH(QString, table);
    QFETCH(QString, keyDate);
    QFETCH(QString, caption);
    QFETCH(QString, kindText);
    QFETCH(QStringList, columns);
    QFETCH(int, frozen);
    QFETCH(QStringList, unsorted);
    QFETCH(QStringList, staff);
    QUENDREL_REQUIRE_DB();
    QueryFixture f;
    f.addRecords(table, keyDate);

    // The window loads on construction, so the records must exist before it is built.
    std::unique_ptr<RecordQueryWindow> w(maker(className)());
    QCOMPARE(w->windowTitle(), caption);
    QCOMPARE(w->KindLabel->text(), kindText);
    // The clock reads 2024-03-15, so the range runs from the first day of the previous month,
    // 2024-02-01, to today.
    QCOMPARE(w->minDateEdit->text(), QStringLiteral("2024-02-01"));
    QCOMPARE(w->maxDateEdit->text(), QStringLiteral("2024-03-15"));
    QCOMPARE(captions(*w->RecordGrid), columns);
    QCOMPARE(w->RecordGrid->frozenCount(), frozen);
    QStringList withoutButton;
    for (int c = 0; c < w->RecordGrid->columnCount(); ++c)
        if (!w->RecordGrid->column(c).isTitleButton())
            withoutButton << w->RecordGrid->column(c).caption();
    QCOMPARE(withoutButton, unsorted);
    // The sex column is centred in every kind.
    QCOMPARE(w->RecordGrid->columnByField(QStringLiteral("sex"))->alignment(), Qt::Alignment(Qt::AlignCenter));

    DataSet &set = *w->RecordQuery;
    // Load order follows the key date: 001 (02-01) before 002 (03-15).
    QCOMPARE(values(set, QStringLiteral("zybh")), staff);
    QCOMPARE(values(set, QStringLiteral("zyname")).first(), QStringLiteral("张三"));
    // Row 0 is the 2024-02-01 record of 001.
    QCOMPARE(set.valueAt(0, set.fieldIndex(keyDate)).toDate(), QDate(2024, 2, 1));
    QCOMPARE(set.valueAt(0, set.fieldIndex(QStringLiteral("csrq"))).toDate(), QDate(1990, 1, 2));
    // Transfers name departments before and after the move, so they are left out of this check.
    if (className != QLatin1String("TZYDDCXForm"))
        QCOMPARE(values(set, QStringLiteral("deptname")), (QStringList{"人事部", "招聘组"}));
    QVERIFY(w->RecordGrid->isReadOnly());
    // The query refuses edits by throwing DbError, not only through the read-only grid.
    QVERIFY_THROWS_EXCEPTION(DbError, set.edit());
    // A second click on a title sorts by it descending.
    const int zybh = w->RecordGrid->columnByField(QStringLiteral("zybh"))->modelColumn();
    // The first click sorts ascending and the second descending.
    for (int click = 0; click < 2; ++click)
        Q_EMIT w->RecordGrid->gridHeader()->titleClicked(zybh, Qt::NoModifier);
    QStringList descending = staff;
    // {001,002} becomes {002,001}; the transfers list {001,003,002} becomes {003,002,001}.
    std::sort(descending.begin(), descending.end(), std::greater<>());
    QCOMPARE(values(set, QStringLiteral("zybh")), descending);
    // A third click returns the list to its load order.
    Q_EMIT w->RecordGrid->gridHeader()->titleClicked(zybh, Qt::NoModifier);   // the third: unsorted
    QCOMPARE(values(set, QStringLiteral("zybh")), staff);

    // A range of its own after 刷新, its last day included.
    w->minDateEdit->setText(QStringLiteral("2024-01-31"));
    w->maxDateEdit->setText(QStringLiteral("2024-02-10"));
    w->RefreshBtnClick();
    QStringList first{"001", "001"};
    if (className == QLatin1String("TZYDDCXForm"))
        first << "003";
    QCOMPARE(values(set, QStringLiteral("zybh")), first);
    // A valid range raises no message and logs no error.
    QVERIFY(f.ui.prompter.shown().isEmpty());
    QVERIFY(f.ui.errors().isEmpty());
}

void TstRecordQueryWindow::exportsAndPrintsTheLoadedRows_data()
{
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("keyDate");
    QTest::addColumn<QString>("kindWord");
    QTest::addColumn<QString>("report");
    QTest::addColumn<QString>("firstTitle");
    QTest::addColumn<QString>("rangeText");
    QTest::addColumn<QStringList>("staff");

    // Contracts prefix the range with the default state's text, 所有合同.
    const QString range = QStringLiteral("2024-02-01至2024-03-15");
    const QStringList both{"001", "002"};
    QTest::newRow("contracts") << "TRSHTCXForm" << "H_HTGL" << "QDRQ" << "合同记录" << "HTJL.rls" << "合同编号"
                               << "所有合同" + range << both;
    QTest::newRow("training") << "TZYPXCXForm" << "H_PXJL" << "KSRQ" << "培训记录" << "PXJL.rls" << "培训名称"
                              << range << both;
    QTest::newRow("assessments") << "TZYKHCXForm" << "H_KPJL" << "KHRQ" << "考核记录" << "KHJL.rls" << "考核日期"
                                 << range << both;
    QTest::newRow("rewards") << "TZYJCCXForm" << "H_JCJL" << "QFRQ" << "奖惩记录" << "JCJL.rls" << "奖惩分类"
                             << range << both;
    QTest::newRow("titles") << "TZCPDCXForm" << "H_ZCPD" << "QDRQ" << "职称评定记录" << "ZCPDJL.rls" << "职称"
                            << range << both;
    QTest::newRow("transfers") << "TZYDDCXForm" << "H_DDJL" << "DDRQ" << "调动记录" << "DDJL.rls" << "调动日期"
                               << range << QStringList{"001", "003", "002"};
    QTest::newRow("examinations") << "TZYTJCXForm" << "H_TJJL" << "Tjrq" << "体检记录" << "TJJL.rls" << "职员编号"
                                  << range << both;
}

void TstRecordQueryWindow::exportsAndPrintsTheLoadedRows()
{
    QFETCH(QString, className);
    QFETCH(QString, table);
    QFETCH(QString, keyDate);
    QFETCH(QString, kindWord);
    QFETCH(QString, report);
    QFETCH(QString, firstTitle);
    QFETCH(QString, rangeText);
    QFETCH(QStringList, staff);
    QUENDREL_REQUIRE_DB();
    QueryFixture f;
    f.addRecords(table, keyDate);
    f.writeTemplate(report);
    std::unique_ptr<RecordQueryWindow> w(maker(className)());
    // The boxes changed without 刷新: the list, the export and the print stay with the last load.
    w->minDateEdit->setText(QStringLiteral("2020-01-01"));
    w->maxDateEdit->setText(QStringLiteral("2020-12-31"));

    // 设置 hides 性别 and shows the filter row; the export leaves the hidden column out.
    int seen = 0;
    // In the settings list, the 性别 row gets State 0, which hides the column; xsCheckBox turns the
    // filter row on.
    onModal<TLISTShowSZForm>([](TLISTShowSZForm *d) {
        DataSet &list = *d->ListADOQuery;
        QVERIFY(list.locate(QStringLiteral("Name"), QStringLiteral("性别")));
        list.edit();
        list.setValue(QStringLiteral("State"), 0);
        list.post();
        d->xsCheckBox->setChecked(true);
        d->OKBtn->trigger();
    }, &seen);
    w->SetBtn->trigger();
    // One means the settings dialog opened and the action ran.
    QCOMPARE(seen, 1);
    QVERIFY(!w->RecordGrid->columnByField(QStringLiteral("sex"))->isVisible());
    QVERIFY(w->RecordGrid->isFilterRowVisible());

    const QString chosen = QDir(f.dir()).filePath(QStringLiteral("list"));
    // The scripted file dialog answers with this path; the export adds ".Xls" to it, as the read
    // below assumes.
    f.ui.fileDialogs.choose(chosen);
    w->ToExcelBtn->trigger();
    // The proposed name is the kind's word followed by today as yyyyMMdd, for example
    // 合同记录20240315.
    QCOMPARE(f.ui.fileDialogs.last().proposedName, kindWord + QStringLiteral("20240315"));
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("导出成功！")});
    const Sheet sheet = XlsReader::read(chosen + QStringLiteral(".Xls")).sheet(0);
    // One header row plus one row per listed record.
    QCOMPARE(sheet.usedRowCount(), 1 + staff.size());
    QCOMPARE(sheet.cell(0, 0).value().toString(), firstTitle);
    // The grid index can serve as the sheet column because in every layout 职员编号 comes before the
    // hidden 性别, so dropping 性别 does not shift it.
    const int zybh = w->RecordGrid->columnByField(QStringLiteral("zybh"))->index();
    QCOMPARE(sheet.cell(0, zybh).value().toString(), QStringLiteral("职员编号"));
    // One column fewer than the grid: the hidden 性别.
    QCOMPARE(sheet.usedColumnCount(), w->RecordGrid->columnCount() - 1);
    for (int c = 0; c < sheet.usedColumnCount(); ++c)
        QVERIFY(sheet.cell(0, c).value().toString() != QStringLiteral("性别"));
    for (int row = 0; row < staff.size(); ++row)
        QCOMPARE(sheet.cell(row + 1, zybh).value().toString(), staff.at(row));

    // 设计 opens the kind's template in the designer.
    int designed = 0;
    // Closes the designer as soon as it is up; only its opening and the file it loaded matter
    // here.
    onModal<ReportDesigner>([](ReportDesigner *d) { static_cast<QDialog *>(d)->reject(); }, &designed);
    w->DisnBtn->trigger();
    QCOMPARE(designed, 1);
    // The designer was given the kind's own template, for example HTJL.rls for contracts.
    QCOMPARE(QFileInfo(AppContext::instance().reports().MyRMGridReport.fileName()).fileName(), report);

    // Printed in the list's current order; the row the operator was on stays current.
    w->RecordQuery->setSort(QStringLiteral("zybh DESC"));
    w->RecordQuery->setRecNo(2);
    QStringList descending = staff;
    std::sort(descending.begin(), descending.end(), std::greater<>());
    // The expected texts are the range, then the numbers in descending order, then the summary.
    // For {001,002} that is "共2|001": the second field shows the last printed row, the smallest
    // number.
    QCOMPARE(printedTexts(*w),
             QStringList{rangeText} + descending
                 << QStringLiteral("共%1|%2").arg(staff.size()).arg(descending.last()));
    // Printing sets the global QueryDateText to the range text the report shows.
    QCOMPARE(QueryDateText, rangeText);
    QCOMPARE(w->RecordQuery->recNo(), 2);
    QVERIFY(f.ui.errors().isEmpty());
}

// 2024-02-30 is no date and neither is 三月. With both boxes bad, only the start is reported. A
// start after the end gives an empty list without a message. The single day 03-15 lists only 002.
void TstRecordQueryWindow::refreshTestsTheRange_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<QStringList>("staff");
    const QStringList before{"001", "002"};
    QTest::newRow("start") << "2024-02-30" << "2024-03-15" << QStringList{"起始日期格式错误"} << before;
    QTest::newRow("end") << "2024-02-01" << "三月" << QStringList{"终止日期格式错误"} << before;
    QTest::newRow("both: the start first") << "" << "x" << QStringList{"起始日期格式错误"} << before;
    QTest::newRow("start after end") << "2024-03-15" << "2024-02-01" << QStringList{} << QStringList{};
    QTest::newRow("one day") << "2024-03-15" << "2024-03-15" << QStringList{} << QStringList{"002"};
}

// Runs on the assessments window. A bad box reloads nothing, so the first load's rows (before)
// remain.
void TstRecordQueryWindow::refreshTestsTheRange()
{
    QFETCH(QString, from);
    QFETCH(QString, to);
    QFETCH(QStringList, messages);
    QFETCH(QStringList, staff);
    QUENDREL_REQUIRE_DB();
    QueryFixture f;
    f.addRecords(QStringLiteral("H_KPJL"), QStringLiteral("KHRQ"));
    TZYKHCXForm w;
    w.minDateEdit->setText(from);
    w.maxDateEdit->setText(to);
    w.RefreshBtnClick();
    QCOMPARE(f.ui.prompter.texts(), messages);
    QCOMPARE(values(*w.RecordQuery, QStringLiteral("zybh")), staff);
}

// Index 0 is 所有合同, 1 is 有效合同 and 2 is 失效合同. HT-open has no end date and appears only under 0.
void TstRecordQueryWindow::contractStates_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("numbers");   // contract numbers listed, in signing order
    QTest::newRow("所有合同") << 0 << QStringList{"HT-open", "HT-today", "HT-tomorrow"};
    QTest::newRow("有效合同") << 1 << QStringList{"HT-tomorrow"};
    QTest::newRow("失效合同") << 2 << QStringList{"HT-today"};
}

// The end date tells running contracts (ending after today) from ended ones, and colours them.
void TstRecordQueryWindow::contractStates()
{
    QFETCH(int, state);
    QFETCH(QStringList, numbers);
    QUENDREL_REQUIRE_DB();
    QueryFixture f;
    f.addRecord("H_HTGL", "QDRQ", "s1", QDate(2024, 2, 1), {{"HTBH", "HT-open"}});
    f.addRecord("H_HTGL", "QDRQ", "s2", QDate(2024, 2, 2), {{"HTBH", "HT-today"}, {"SXRQ", QDate(2024, 3, 15)}});
    f.addRecord("H_HTGL", "QDRQ", "s1", QDate(2024, 2, 3), {{"HTBH", "HT-tomorrow"}, {"SXRQ", QDate(2024, 3, 16)}});
    f.writeTemplate(QStringLiteral("HTJL.rls"));
    TRSHTCXForm w;
    QCOMPARE(w.StateComboBox->currentText(), QStringLiteral("所有合同"));
    w.StateComboBox->setCurrentIndex(state);
    // All three rows are still listed: changing the state does not reload.
    QCOMPARE(values(*w.RecordQuery, QStringLiteral("HTBH")).size(), 3);   // a new state waits for 刷新
    w.RefreshBtnClick();
    QCOMPARE(values(*w.RecordQuery, QStringLiteral("HTBH")), numbers);
    for (int row = 0; row < numbers.size(); ++row) {
        const QColor expected = numbers.at(row) == QLatin1String("HT-open")    ? QColor()
                                : numbers.at(row) == QLatin1String("HT-today") ? QColor(0xB4, 0xB4, 0xB4)
                                                                                : QColor(0xFF, 0xFF, 0xF0);
        QCOMPARE(w.RecordGrid->rowColor(row), expected);
    }
    // The report says the state and range of the list it prints.
    w.StateComboBox->setCurrentIndex((state + 1) % 3);
    QCOMPARE(printedTexts(w).first(), w.StateComboBox->itemText(state) + QStringLiteral("2024-02-01至2024-03-15"));
    QVERIFY(f.ui.errors().isEmpty());
}

// The departments before and after are named from their level codes; the find dialog's
// 调前部门 finds a department by the name the list shows.
void TstRecordQueryWindow::transferDepartments()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture f;
    // DQBM and DHBM hold level codes. Code 09 matches no department, so 002's department after the
    // move shows empty.
    f.addRecord("H_DDJL", "DDRQ", "s1", QDate(2024, 2, 5), {{"DQBM", "01"}, {"DHBM", "0101"}});
    f.addRecord("H_DDJL", "DDRQ", "s2", QDate(2024, 2, 6), {{"DQBM", "0101"}, {"DHBM", "09"}});
    f.addRecord("H_DDJL", "DDRQ", "s3", QDate(2024, 2, 7), {{"DQBM", "0101"}, {"DHBM", "01"}});
    TZYDDCXForm w;
    DataSet &set = *w.RecordQuery;
    QCOMPARE(values(set, QStringLiteral("dqbmName")), (QStringList{"人事部", "招聘组", "招聘组"}));
    QCOMPARE(values(set, QStringLiteral("dhbmname")), (QStringList{"招聘组", "", "人事部"}));
    // The find dialog offers 调前部门 once, under the caption the list shows.
    QCOMPARE(TLookupForm::ChineseFieldCaptions(set).count(QStringLiteral("调前部门")), 1);

    // The search starts from 001's row, whose department before is 人事部. The first 招聘组 match after
    // it is 002, not 003.
    set.first();
    int seen = 0;
    onModal<TLookupForm>([](TLookupForm *d) {
        d->xmComboBox->setCurrentIndex(d->xmComboBox->findText(QStringLiteral("调前部门")));
        d->NRTextEdit->setText(QStringLiteral("招聘组"));
        d->MSComboBox->setCurrentIndex(TLookupForm::ContainsMode);
        d->LookupBtnClick();
        d->reject();
    }, &seen);
    w.LookUpBtn->trigger();
    QCOMPARE(seen, 1);
    QCOMPARE(set.value(QStringLiteral("zybh")).toString(), QStringLiteral("002"));
    QVERIFY(f.ui.errors().isEmpty());
}

// A list the database cannot give is reported; the window keeps it empty and still prints, under
// the range of the last list it did load (none: no range).
void TstRecordQueryWindow::unreadableListIsReported()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture f;
    f.addRecords(QStringLiteral("H_TJJL"), QStringLiteral("Tjrq"));
    f.writeTemplate(QStringLiteral("TJJL.rls"));
    TZYTJCXForm loaded;
    QCOMPARE(values(*loaded.RecordQuery, QStringLiteral("zybh")).size(), 2);
    // Dropping the table makes the next load fail on the database side.
    AppDb().execute(QStringLiteral("drop table H_TJJL"));
    loaded.minDateEdit->setText(QStringLiteral("2024-01-01"));
    loaded.maxDateEdit->setText(QStringLiteral("2024-01-31"));
    // The refresh fails, raises one stop message and leaves the query closed.
    loaded.RefreshBtnClick();
    QCOMPARE(f.ui.prompter.shown().size(), 1);
    QCOMPARE(f.ui.prompter.last().message.icon, Prompter::Icon::Stop);
    QVERIFY(!loaded.RecordQuery->isOpen());
    // The print keeps the last loaded range and shows no rows: "共0|".
    QCOMPARE(printedTexts(loaded), (QStringList{"2024-02-01至2024-03-15", "共0|"}));

    // A window whose first load fails shows the stop message on construction and prints with no
    // range text.
    TZYTJCXForm w;
    QCOMPARE(f.ui.prompter.shown().size(), 2);
    QCOMPARE(f.ui.prompter.last().message.icon, Prompter::Icon::Stop);
    QVERIFY(!w.RecordQuery->isOpen());
    QCOMPARE(printedTexts(w), QStringList{"共0|"});
    // The failed print adds no further message.
    QCOMPARE(f.ui.prompter.shown().size(), 2);
}

// Each menu item opens its window, maximised, once: a second choice brings it forward.
void TstRecordQueryWindow::openedFromTheMenu()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture f;
    TQuendrelMainForm form;
    OperatorId = AdminId;
    OperatorCode = QStringLiteral("Admin");
    form.ApplyOperatorRights(AdminId);
    const QList<QPair<QString, QString>> items{
        {"m_zyhtcx", "人事合同查询"}, {"m_zypxcx", "职员培训管理"}, {"m_zykhcx", "职员考核查询"},
        {"m_zyjccx", "奖惩查询"},     {"m_zcpdcx", "职称评定查询"}, {"m_zyddcx", "职员调动查询"},
        {"m_zytjcx", "职员体检管理"}};
    // Each item opens a new maximised MDI child that becomes active, with the expected caption.
    for (const auto &[item, caption] : items) {
        QVERIFY2(form.openFunction(item), qPrintable(item));
        QMdiSubWindow *sub = form.mdiArea()->activeSubWindow();
        QVERIFY(sub);
        QCOMPARE(sub->widget()->windowTitle(), caption);
        QVERIFY(sub->isMaximized());
    }
    QCOMPARE(form.mdiArea()->subWindowList().size(), items.size());
    // Choosing an open item again adds no child and brings its window forward.
    QVERIFY(form.openFunction(QStringLiteral("m_zykhcx")));
    QCOMPARE(form.mdiArea()->subWindowList().size(), items.size());
    QCOMPARE(form.mdiArea()->activeSubWindow()->widget()->windowTitle(), QStringLiteral("职员考核查询"));
    QVERIFY(f.ui.errors().isEmpty());
}

// Creates the QApplication that the windows and modal dialogs need, then runs the slots.
QTEST_MAIN(TstRecordQueryWindow)
#include "tst_record_query_window.moc"
