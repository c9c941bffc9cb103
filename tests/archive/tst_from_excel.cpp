// The Excel import dialog through the interface its callers use: rules, checks, and the import
// of departments, staff and contracts, on both engines.

#include "from_excel_form.h"
#include "grid_date_edit.h"
#include "record_window.h"
#include "staffer_edit_form.h"

#include <QLabel>
#include <QLineEdit>

#include "app_context.h"
#include "data_grid.h"
#include "excel_import.h"
#include "data_set.h"
#include "database.h"
#include "program_globals.h"
#include "schema.h"
#include "scripted_ui.h"
#include "sheet.h"
#include "sheet_view.h"
#include "sheet_model.h"
#include "test_db.h"
#include "workbook.h"
#include "xls_reader.h"
#include "xls_writer.h"

#include <QMap>
#include <QProgressBar>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

using SheetRows = QList<QMap<int, QVariant>>;

namespace {

// A fresh database shared through the application context, as the program shares its own.
struct Fixture {
    TestDb t;
    ScriptedUi ui;
    QTemporaryDir files;

    explicit Fixture(bool demoData = false)
    {
        CreateOptions o;
        o.demoData = demoData;
        // A fixed reference date, so the created content does not depend on the day the test runs.
        o.referenceDate = QDate(2024, 1, 5);
        CreateDatabaseContent(t.db(), o);
        // Once the content is made, the creating connection is closed. From here on the tests
        // reach the database only through the context's connection, which openSecond supplies, and
        // through any further openSecond connections that stand for other clerks.
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        // Tests set OperatorId and OperatorDeptLvCode directly. Resetting them with each fixture
        // keeps one test's operator scope from carrying into the next.
        ResetProgramGlobals();
        SqlServerMode = TestDb::serverRequested();
    }
    // The context is cleared before TestDb goes away, so the singleton never keeps a connection to
    // a database that no longer exists.
    ~Fixture() { AppContext::instance().setDatabase(nullptr); }

    // The same connection the dialog uses, so rows a test writes here are seen by the dialog in
    // the same session and without a commit.
    Database &db() { return AppDb(); }
    // A database made before the staff number was kept unique may hold one number twice.
    void allowSharedStaffNumbers() { db().execute(QStringLiteral("drop index if exists UX_H_Staffer_Code")); }
    // The table name is appended as it stands, so this is only for the fixed table names these
    // tests pass.
    int count(const QString &table) { return db().scalar(QStringLiteral("select count(*) from ") + table).toInt(); }
    QVariant value(const QString &sql, const QVariantMap &params = {}) { return db().scalar(sql, params); }

    void department(const QString &id, const QString &lvCode, const QString &code, const QString &name,
                    double quota = 0)
    {
        // PLvCode is the level code less its last two characters: "010101" gives "0101", "0101"
        // gives "01". A two-character root gets a null of string type, the way a root is stored.
        db().execute(QStringLiteral("insert into H_Depart(Id,LvCode,PLvCode,Code,Name,YHPZB) values(:id,:lv,:p,:code,:name,:q)"),
                     {{QStringLiteral("id"), id},
                      {QStringLiteral("lv"), lvCode},
                      {QStringLiteral("p"), lvCode.size() > 2 ? QVariant(lvCode.left(lvCode.size() - 2)) : QVariant(QMetaType(QMetaType::QString))},
                      {QStringLiteral("code"), code},
                      {QStringLiteral("name"), name},
                      {QStringLiteral("q"), quota}});
    }
    // DeptLvCode is given apart from DeptId, so a test can store a staff member whose level code
    // no longer matches his department, as the scope test does with P3.
    void staffer(const QString &id, const QString &code, const QString &name, const QString &deptId, const QString &lvCode)
    {
        db().execute(QStringLiteral("insert into H_Staffer(Id,Code,Name,DeptId,DeptLvCode) values(:id,:code,:name,:d,:lv)"),
                     {{QStringLiteral("id"), id}, {QStringLiteral("code"), code}, {QStringLiteral("name"), name},
                      {QStringLiteral("d"), deptId}, {QStringLiteral("lv"), lvCode}});
    }

    // A workbook of one sheet: a header row, then one row per map of column (from 1) to value.
    QString book(const QString &name, const QList<QMap<int, QVariant>> &rows)
    {
        // The count starts at 1, so a book with no rows still gets one caption column and is
        // written as a sheet with only a header row.
        int columns = 1;
        for (const auto &row : rows)
            if (!row.isEmpty())
                columns = qMax(columns, row.lastKey());
        QStringList captions;
        for (int c = 1; c <= columns; ++c)
            captions << QStringLiteral("列%1").arg(c);
        QList<QVariantList> values;
        for (const auto &row : rows) {
            // Cells a row does not name stay as default, null variants and are written as empty
            // cells.
            QVariantList v(columns);
            for (auto it = row.cbegin(); it != row.cend(); ++it)
                v[it.key() - 1] = it.value();
            values << v;
        }
        // The ".xls" suffix is appended here. Every workbook of a fixture lies in its temporary
        // directory and is removed with it.
        const QString path = files.filePath(name + QStringLiteral(".xls"));
        XlsWriter::writeTable(path, QStringLiteral("Sheet1"), captions, values);
        return path;
    }

    // The dialog as a caller sets it up, with a workbook loaded.
    std::unique_ptr<TFromExcelForm> dialog(const QString &table, const QString &path = {})
    {
        auto form = std::make_unique<TFromExcelForm>();
        // TableName must be set before OpenImportRules, because the rules that are opened are
        // those of that table.
        form->TableName = table;
        form->OpenImportRules();
        // ImportDone is reset to 0 so that a test can see whether the command set it to 1.
        form->ImportDone = 0;
        // Without a path no workbook is loaded. The test of the dialog closing uses that, to see a
        // dialog with nothing loaded.
        if (!path.isEmpty())
            form->LoadWorkbook(path);
        return form;
    }
};

// A staff row: number, name, department number and the given further columns.
QMap<int, QVariant> staffRow(const QString &code, const QString &name, const QString &deptCode,
                             const QMap<int, QVariant> &more = {})
{
    // Column 1 holds a running number, 2 the staff number, 3 the name and 8 the department number,
    // the columns the default staff rules read. rulesOverrideDefaults shows the staff number at
    // column 2.
    QMap<int, QVariant> row{{1, 1}, {2, code}, {3, name}, {8, deptCode}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

QMap<int, QVariant> contractRow(const QString &htbh, const QString &staffCode, const QMap<int, QVariant> &more = {})
{
    // Column 2 holds the contract number HTBH, 3 the contract type and 6 the staff number.
    // contractsInsertAndUpdate finds the type text stored as HTLX.
    QMap<int, QVariant> row{{1, 1}, {2, htbh}, {3, QStringLiteral("固定期")}, {6, staffCode}};
    for (auto it = more.cbegin(); it != more.cend(); ++it)
        row.insert(it.key(), it.value());
    return row;
}

// Every column of every row of a table, by Id, as text; null told apart from the empty text.
QStringList tableRows(Database &db, const QString &table)
{
    QStringList rows;
    // Rows are ordered by Id, so two snapshots of one table line up row by row whatever order the
    // engine returns them in.
    QSqlQuery q = db.exec(QStringLiteral("select * from %1 order by Id").arg(table));
    while (q.next()) {
        QStringList values;
        const QSqlRecord record = q.record();
        for (int c = 0; c < record.count(); ++c) {
            const QVariant v = q.value(c);
            // Null is shown as "<null>" and an empty text as nothing, so a snapshot shows the
            // difference between the two. Bytes are shown as hex. Dates and date-times are cut to
            // an ISO date, so a DATE column compares equal whether the engine returns a date or a
            // date-time.
            QString shown = v.isNull() ? QStringLiteral("<null>")
                            : v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                            : v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ? v.toDate().toString(Qt::ISODate)
                                                                                                     : v.toString();
            // Field names are lower-cased, so a name one engine reports in another letter case
            // still compares equal.
            values << record.fieldName(c).toLower() + QLatin1Char('=') + shown;
        }
        rows << values.join(QLatin1Char('|'));
    }
    return rows;
}

// The lines of two lists of rows that differ, for a readable failure.
QString firstDifference(const QStringList &before, const QStringList &after)
{
    // A difference in row count is reported by the counts alone. Otherwise the first row that
    // differs is split back into its "name=value" columns.
    if (before.size() != after.size())
        return QStringLiteral("%1 rows before, %2 after").arg(before.size()).arg(after.size());
    for (int i = 0; i < before.size(); ++i) {
        if (before.at(i) == after.at(i))
            continue;
        const QStringList a = before.at(i).split(QLatin1Char('|'));
        const QStringList b = after.at(i).split(QLatin1Char('|'));
        for (int c = 0; c < a.size() && c < b.size(); ++c)
            if (a.at(c) != b.at(c))
                return a.constFirst() + QStringLiteral(": ") + a.at(c) + QStringLiteral(" -> ") + b.at(c);
    }
    // Returns empty when the lists are equal, or when two rows differ only in columns beyond those
    // both have.
    return {};
}

QString fixture(const char *name)
{
    // QFINDTESTDATA looks the path up beside the test's source and build folders, and gives an
    // empty string when nothing is found. unreadableWorkbookIsReported relies on that.
    return QFINDTESTDATA(QStringLiteral("fixtures/") + QString::fromLatin1(name));
}

} // namespace

class TestFromExcel : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { QUENDREL_REQUIRE_DB(); }

    void dateTexts_data();
    void dateTexts();
    void rulesOverrideDefaults();
    void checkMessages_data();
    void checkMessages();
    void trailingEmptyKeysAreLeftOut();
    void departmentsInsertAndUpdate();
    void departmentRoundTripKeepsTheTree();
    void staffInsertAndUpdate();
    void staffSharedDepartmentNumberInsertsOnce();
    void textsArriveAsTheSheetHoldsThem();
    void sharedNumbersKeepTheCurrentReference();
    void staffRoundTripOfTheDemoData();
    void contractRoundTripOfTheDemoData();
    void scopeRefusesWhatLiesOutside_data();
    void scopeRefusesWhatLiesOutside();
    void operatorImportsTheFullStaffWorkbook();
    void numberStoredMeanwhileIsRefused();
    void levelCodeTakenInsideTheImport();
    void lostConnectionIsToldAsSuch();
    void contractsInsertAndUpdate();
    void failureRollsBackEverything();
    void stagingEmptyingFailureKeepsDialogOpen();
    void serverImportsDoNotTouchOthersStagedRows();
    void dialogClosesWithImportDone();
    void ruleOrCellChangeChecksAgain();
    void refusedRuleWaitsInItsCell_data();
    void refusedRuleWaitsInItsCell();
    void onlyTheActiveSheetIsRead();
    void unreadableWorkbookIsReported();
    void savingTheWorkbook();
    void savingNeverOverwritesWhatItCannotKeep();
    void libreOfficeWorkbooks();
    void fiveThousandStaff();
};

void TestFromExcel::initTestCase()
{
    // The program's locale: dates show and are typed as 2024/1/5.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    InstallSchemaTypeHints();
}

void TestFromExcel::dateTexts_data()
{
    // Each row pairs a cell text with the date parseDate should make of it.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");   // invalid: refused

    QTest::newRow("short date") << QStringLiteral("2024/1/5") << QDate(2024, 1, 5);
    QTest::newRow("with time") << QStringLiteral("2024/1/5 8:30") << QDate(2024, 1, 5);
    QTest::newRow("with seconds") << QStringLiteral("2024-01-05 08:30:15") << QDate(2024, 1, 5);
    QTest::newRow("iso") << QStringLiteral("1985-03-07") << QDate(1985, 3, 7);
    QTest::newRow("dots") << QStringLiteral("1985.3.7") << QDate(1985, 3, 7);
    QTest::newRow("digits") << QStringLiteral("19850307") << QDate(1985, 3, 7);
    QTest::newRow("chinese") << QStringLiteral("1985年3月7日") << QDate(1985, 3, 7);
    // Month 13, February 30, a time alone, a word, and a date followed by any other text must all
    // give no date.
    QTest::newRow("month 13") << QStringLiteral("1990/13/1") << QDate();
    QTest::newRow("february 30") << QStringLiteral("2024/2/30") << QDate();
    QTest::newRow("time only") << QStringLiteral("8:30") << QDate();
    QTest::newRow("word") << QStringLiteral("去年") << QDate();
    QTest::newRow("trailing text") << QStringLiteral("2024/1/5 上午") << QDate();
}

void TestFromExcel::dateTexts()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    const auto parsed = ExcelImport::parseDate(text, QLocale());
    // value_or turns a refused text into an invalid QDate, so refused and accepted rows are
    // compared with the same QCOMPARE.
    QCOMPARE(parsed.value_or(QDate()), date);
}

void TestFromExcel::rulesOverrideDefaults()
{
    Fixture f;
    // Moves the staff name to column 9. The import later in this test reads the name from there.
    f.db().execute(QStringLiteral("update S_SJDRGZ set DRLH=9 where TabelName='H_Staffer' and ZDMC='Name'"));
    // A rule names its field in any letter case; a field without a rule keeps its default.
    f.db().execute(QStringLiteral("update S_SJDRGZ set ZDMC='qdrq', DRLH=30 where TabelName='H_HTGL' and ZDMC='QDRQ'"));
    // With the SFXB rule deleted, its field keeps its default column, 25.
    f.db().execute(QStringLiteral("delete from S_SJDRGZ where TabelName='H_HTGL' and ZDMC='SFXB'"));

    auto staff = f.dialog(QStringLiteral("H_Staffer"));
    // The rule set opened for H_Staffer holds 58 rules.
    QCOMPARE(staff->SJDRGZADOQuery->count(), 58);
    QCOMPARE(staff->FieldColumn(QStringLiteral("Name")), 9);
    // The field is asked for in lower case and still found, at its default column 2.
    QCOMPARE(staff->FieldColumn(QStringLiteral("code")), 2);

    auto contracts = f.dialog(QStringLiteral("H_HTGL"));
    QCOMPARE(contracts->FieldColumn(QStringLiteral("QDRQ")), 30);
    QCOMPARE(contracts->FieldColumn(QStringLiteral("SFXB")), 25);

    // A rule edited in the dialog counts at once and is stored by 保存设置.
    QVERIFY(staff->SJDRGZADOQuery->locate(QStringLiteral("ZDMC"), QStringLiteral("Sex")));
    staff->SJDRGZADOQuery->edit();
    staff->SJDRGZADOQuery->setValue(QStringLiteral("DRLH"), 12);
    staff->SJDRGZADOQuery->post();
    // A posted edit counts at once, before anything is stored.
    QCOMPARE(staff->FieldColumn(QStringLiteral("Sex")), 12);
    QVERIFY(staff->SaveSZBtnClick());
    QCOMPARE(f.value(QStringLiteral("select DRLH from S_SJDRGZ where TabelName='H_Staffer' and ZDMC='Sex'")).toInt(), 12);

    // Another operator changed the same rule meanwhile: "保存失败！" naming it, the edit stays pending.
    staff->SJDRGZADOQuery->edit();
    staff->SJDRGZADOQuery->setValue(QStringLiteral("DRLH"), 13);
    staff->SJDRGZADOQuery->post();
    // The stored rule is changed to 14 behind the dialog's back, after the dialog's own edit to 13
    // was posted.
    f.db().execute(QStringLiteral("update S_SJDRGZ set DRLH=14 where TabelName='H_Staffer' and ZDMC='Sex'"));
    // The No answers the second question, so the dialog keeps its own edit instead of taking the
    // stored value.
    f.ui.prompter.answer(Prompter::Answer::No);
    QVERIFY(!staff->SaveSZBtnClick());
    // The first message names the rule by its caption, 性别 for Sex. The second asks whether to give
    // up the conflicting edits.
    QCOMPARE(f.ui.prompter.texts(), (QStringList{QStringLiteral("保存失败！\n下列记录已被其他操作员修改或删除：\n性别"),
                                                 QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。")}));
    QVERIFY(staff->SJDRGZADOQuery->hasPendingUpdates());
    // The refused save leaves the edit in force for the dialog: the field is still read from
    // column 13.
    QCOMPARE(staff->FieldColumn(QStringLiteral("Sex")), 13);
    f.ui.prompter.clear();

    // The rule is used by the import: the name comes from column 9.
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    // Column 3 holds 错 and column 9 holds 对. Only the rule stored at the start, Name at 9, can
    // make 对 the stored name. The new dialog opens its rules from the database.
    const QString path = f.book(QStringLiteral("rule"), {staffRow(QStringLiteral("A1"), QStringLiteral("错"), QStringLiteral("01"),
                                                                  {{9, QStringLiteral("对")}})});
    auto importing = f.dialog(QStringLiteral("H_Staffer"), path);
    QVERIFY(importing->ImportData());
    QCOMPARE(f.value(QStringLiteral("select Name from H_Staffer where Code='A1'")).toString(), QStringLiteral("对"));
    // ui.errors() being empty means no error was recorded while the import ran.
    QCOMPARE(f.ui.errors(), QStringList());
}

void TestFromExcel::checkMessages_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<SheetRows>("rows");
    QTest::addColumn<QString>("message");

    using Rows = QList<QMap<int, QVariant>>;
    // D1 is stored with this number in checkMessages, so rows that give it have a known
    // department.
    const QString s = QStringLiteral("01");   // the department number that exists
    QTest::newRow("department key empty above data")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("01")}}, {{4, QStringLiteral("无码")}}, {{1, QStringLiteral("02")}}}
        << QStringLiteral("第3行，第1列效验失败！层次编号不可为空！");
    QTest::newRow("department key repeated")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("01")}}, {{1, QStringLiteral("02")}}, {{1, QStringLiteral("01")}}}
        << QStringLiteral("第4行，第1列效验失败！层次号码重复！");
    QTest::newRow("department quota no number")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("01")}, {9, QStringLiteral("十")}}}
        << QStringLiteral("第2行，第9列效验失败！办公耗材领用指标格式错误！");
    // The rows with an empty name pass, so only the empty staff number is refused, in the second
    // data row, sheet row 3.
    QTest::newRow("staff number empty")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("A1"), {}, s), staffRow({}, QStringLiteral("无"), s), staffRow(QStringLiteral("A3"), {}, s)}
        << QStringLiteral("第3行，第2列效验失败！编号不可为空！");
    QTest::newRow("staff birth date month 13")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("A1"), {}, s, {{5, QStringLiteral("1990/13/1")}})}
        << QStringLiteral("第2行，第5列效验失败！出生日期格式错误！");
    QTest::newRow("staff leaving date")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("A1"), {}, s, {{28, QStringLiteral("去年")}})}
        << QStringLiteral("第2行，第28列效验失败！离职日期格式错误！");
    QTest::newRow("staff probation no number")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("A1"), {}, s, {{23, QStringLiteral("三个月")}})}
        << QStringLiteral("第2行，第23列效验失败！试用期限格式错误！");
    QTest::newRow("staff probation not whole")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("A1"), {}, s, {{23, 2.5}})}
        << QStringLiteral("第2行，第23列效验失败！试用期限格式错误！");
    QTest::newRow("staff number repeated")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("A1"), {}, s), staffRow(QStringLiteral("A1"), {}, s)}
        << QStringLiteral("第3行，第2列效验失败！职工编号重复！");
    QTest::newRow("staff department unknown")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("A1"), {}, QStringLiteral("99"))}
        << QStringLiteral("第2行，第8列效验失败！部门编号不存在！");
    // A department with an empty number does not make an empty number valid.
    QTest::newRow("staff department empty")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("A1"), {}, QString())}
        << QStringLiteral("第2行，第8列效验失败！部门编号不存在！");
    // Rows 2 and 4 both fail. The message names row 4, the one lowest in the sheet.
    QTest::newRow("lowest failing row named")
        << QStringLiteral("H_Staffer")
        << Rows{staffRow(QStringLiteral("A1"), {}, s, {{5, QStringLiteral("x")}}), staffRow(QStringLiteral("A2"), {}, s),
                staffRow(QStringLiteral("A3"), {}, s, {{18, QStringLiteral("y")}})}
        << QStringLiteral("第4行，第18列效验失败！毕业时间格式错误！");
    QTest::newRow("contract staff number empty")
        << QStringLiteral("H_HTGL") << Rows{contractRow(QStringLiteral("H1"), {})}
        << QStringLiteral("第2行，第6列效验失败！职工编号不可为空！");
    QTest::newRow("contract staff unknown")
        << QStringLiteral("H_HTGL") << Rows{contractRow(QStringLiteral("H1"), QStringLiteral("Z9"))}
        << QStringLiteral("第2行，第6列效验失败！职工编号不存在！");
    QTest::newRow("contract number repeated")
        << QStringLiteral("H_HTGL") << Rows{contractRow(QStringLiteral("H1"), QStringLiteral("S1")), contractRow(QStringLiteral("H1"), QStringLiteral("S1"))}
        << QStringLiteral("第3行，第2列效验失败！合同编号重复！");
    QTest::newRow("contract trial end")
        << QStringLiteral("H_HTGL") << Rows{contractRow(QStringLiteral("H1"), QStringLiteral("S1"), {{21, QStringLiteral("2024/2/30")}})}
        << QStringLiteral("第2行，第21列效验失败！试用结束日期格式错误！");
    // A staff sheet brought to the department import: a wrong layout is caught, not stored.
    QTest::newRow("wrong layout")
        << QStringLiteral("H_Depart")
        << Rows{staffRow(QStringLiteral("A1"), QStringLiteral("王"), s, {{9, QStringLiteral("办公室")}})}
        << QStringLiteral("第2行，第1列效验失败！层次号码格式错误！");
    // Rows with data but no key at the bottom are refused like any other.
    QTest::newRow("department trailing rows without code")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("01")}, {4, QStringLiteral("总部")}}, {{4, QStringLiteral("无码")}}, {{5, QStringLiteral("无码")}}}
        << QStringLiteral("第4行，第1列效验失败！层次编号不可为空！");
    QTest::newRow("staff trailing rows without number")
        << QStringLiteral("H_Staffer")
        << Rows{staffRow(QStringLiteral("A1"), QStringLiteral("甲"), s), staffRow({}, QStringLiteral("无号乙"), s),
                staffRow({}, QStringLiteral("无号丙"), s)}
        << QStringLiteral("第4行，第2列效验失败！编号不可为空！");
    // Level codes: two-digit steps under a parent that is stored or in the sheet.
    QTest::newRow("department code of one digit")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("5")}, {3, QStringLiteral("5")}, {4, QStringLiteral("五部B")}}}
        << QStringLiteral("第2行，第1列效验失败！层次号码格式错误！");
    QTest::newRow("department code not digits")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("01AB")}, {2, QStringLiteral("01")}}}
        << QStringLiteral("第2行，第1列效验失败！层次号码格式错误！");
    QTest::newRow("department parent missing")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("019901")}, {2, QStringLiteral("0199")}, {4, QStringLiteral("无上级")}}}
        << QStringLiteral("第2行，第2列效验失败！上级部门不存在！");
    // 09 is stored, so the parent exists. It is refused because 010105 less its last step is 0101,
    // not 09.
    QTest::newRow("department parent not its code's")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("010105")}, {2, QStringLiteral("09")}}}
        << QStringLiteral("第2行，第2列效验失败！父层次号与层次号码不符！");
    // A level code of two steps needs its parent in column 2. Left empty, it counts as a mismatch,
    // not as a root.
    QTest::newRow("department of two steps without parent")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("0105")}, {4, QStringLiteral("假根")}}}
        << QStringLiteral("第2行，第2列效验失败！父层次号与层次号码不符！");
    // One row changes one stored row.
    QTest::newRow("staff number held twice")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("S4"), QStringLiteral("丙"), s)}
        << QStringLiteral("第2行，第2列效验失败！数据库中已有多条职工编号为“S4”的记录！");
    QTest::newRow("contract of a number held twice")
        << QStringLiteral("H_HTGL") << Rows{contractRow(QStringLiteral("H1"), QStringLiteral("S4"))}
        << QStringLiteral("第2行，第6列效验失败！数据库中已有多条职工编号为“S4”的记录！");
}

void TestFromExcel::checkMessages()
{
    QFETCH(QString, table);
    QFETCH(SheetRows, rows);
    QFETCH(QString, message);

    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    // A department whose number is empty. It makes the empty-department-number row show that an
    // empty number never matches one.
    f.department(QStringLiteral("D0"), QStringLiteral("09"), QStringLiteral(""), QStringLiteral("无编号"));
    f.staffer(QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("张三"), QStringLiteral("D1"), QStringLiteral("0101"));
    // The unique index goes before the second S4 is inserted. With it still there, the insert
    // would fail.
    f.allowSharedStaffNumbers();
    f.staffer(QStringLiteral("P4"), QStringLiteral("S4"), QStringLiteral("甲"), QStringLiteral("D1"), QStringLiteral("0101"));
    f.staffer(QStringLiteral("P5"), QStringLiteral("S4"), QStringLiteral("乙"), QStringLiteral("D1"), QStringLiteral("0101"));
    const int departments = f.count(QStringLiteral("H_Depart"));
    const int staff = f.count(QStringLiteral("H_Staffer"));
    // Counts the three stored names. If it still equals the staff count afterwards, no stored
    // staff member was renamed.
    const auto names = [&f] {
        return f.value(QStringLiteral("select count(*) from H_Staffer where Name in ('张三', '甲', '乙')")).toInt();
    };
    auto form = f.dialog(table, f.book(QStringLiteral("check"), rows));
    // CheckData shows the message and leaves Validated false.
    form->CheckData();
    QVERIFY(!form->Validated);
    QCOMPARE(f.ui.prompter.texts(), QStringList{message});

    // 导入数据 checks again, says so once more, imports nothing and still closes.
    f.ui.prompter.clear();
    // The import command runs the check again. The test expects the same single message, nothing
    // written, and ImportDone set to 1 as when the dialog closes.
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.texts(), QStringList{message});
    QCOMPARE(form->ImportDone, 1);
    QCOMPARE(f.count(QStringLiteral("H_Depart")), departments);
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), staff);
    QCOMPARE(names(), staff);
    QCOMPARE(f.count(QStringLiteral("H_HTGL")), 0);
}

void TestFromExcel::trailingEmptyKeysAreLeftOut()
{
    Fixture f;
    // Rows at the bottom that show nothing (a formatted cell, an empty text) take no part.
    Workbook book;
    // One header row and one data row, "01" in column 1.
    Sheet sheet = Sheet::fromTable(QStringLiteral("部门"), {QStringLiteral("层次号码"), QStringLiteral("父层次号")},
                                   {{QStringLiteral("01")}});
    // Cells are addressed from 0 here. A blank cell that carries only a format goes in row 2, and
    // an empty text in row 3, column 4.
    sheet.setCell(2, 1, Cell::blank(14));
    sheet.setCell(3, 4, Cell::text(QString()));
    book.addSheet(sheet);
    const QString path = f.files.filePath(QStringLiteral("trailing.xls"));
    XlsWriter::write(book, path);
    // The reader reports all four rows as used, so the trailing rows do reach the import, which
    // then has to leave them out.
    QCOMPARE(XlsReader::read(path).sheet(0).usedRowCount(), 4);
    auto form = f.dialog(QStringLiteral("H_Depart"), path);
    form->CheckData();
    QVERIFY(form->Validated);
    // DataRowCount includes the header: the header plus the one data row gives 2.
    QCOMPARE(form->DataRowCount, 2);
    QCOMPARE(f.ui.prompter.texts(), QStringList());

    // A template's spare rows that hold only their running number: no data either.
    auto spare = f.dialog(QStringLiteral("H_Staffer"),
                          f.book(QStringLiteral("spare"), {staffRow(QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("01")),
                                                           {{1, 2}}, {{1, 3}, {70, QStringLiteral("备用")}}}));
    spare->CheckData();
    // This fixture stores no department, so the one data row is refused on its department number.
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("第2行，第8列效验失败！部门编号不存在！")});
    QCOMPARE(spare->DataRowCount, 2);
    f.ui.prompter.clear();

    // Only a header row: valid, nothing to import, not even the staging table is touched.
    auto empty = f.dialog(QStringLiteral("H_Depart"), f.book(QStringLiteral("header"), {}));
    empty->CheckData();
    QVERIFY(empty->Validated);
    // A header alone gives DataRowCount 1, and ImportData then leaves H_Depart empty.
    QCOMPARE(empty->DataRowCount, 1);
    QVERIFY(empty->ImportData());
    QCOMPARE(f.count(QStringLiteral("H_Depart")), 0);
}

void TestFromExcel::departmentsInsertAndUpdate()
{
    Fixture f;
    // D1 is stored with quota 50, so the test can see that the quota survives an update from a
    // sheet that lacks column 9.
    f.department(QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("旧名"), 50);
    // The sheet ends at column 8: the quota (column 9) is not in it and keeps its stored value.
    const QString path = f.book(QStringLiteral("depts"),
                                {{{1, QStringLiteral("01")}, {3, QStringLiteral("01")}, {4, QStringLiteral("总公司")},
                                  {8, QStringLiteral("it's")}},
                                 {{1, QStringLiteral("0101")}, {2, QStringLiteral("01")}, {3, QStringLiteral("0101")},
                                  {4, QStringLiteral("办公室")}, {5, QStringLiteral("王'五")}}});
    auto form = f.dialog(QStringLiteral("H_Depart"), path);
    // The command closes the dialog as accepted, with ImportDone 1.
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(form->ImportDone, 1);
    QCOMPARE(form->result(), int(QDialog::Accepted));

    QCOMPARE(f.count(QStringLiteral("H_Depart")), 2);
    QSqlQuery q = f.db().exec(QStringLiteral("select Id, Name, PLvCode, YHPZB, MyMemo from H_Depart where LvCode='01'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("D1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("总公司"));
    QVERIFY(q.value(2).isNull());   // an empty parent cell keeps the root a root
    QCOMPARE(q.value(3).toDouble(), 50.0);
    QCOMPARE(q.value(4).toString(), QStringLiteral("it's"));
    q = f.db().exec(QStringLiteral("select Id, PLvCode, FZRM, YHPZB, LXDH from H_Depart where LvCode='0101'"));
    QVERIFY(q.next());
    // The new row's Id has 20 characters. It is made by the import, not taken from the sheet.
    QCOMPARE(q.value(0).toString().size(), 20);   // a new record identifier
    QCOMPARE(q.value(1).toString(), QStringLiteral("01"));
    QCOMPARE(q.value(2).toString(), QStringLiteral("王'五"));
    // The new row has no quota cell at all, and is stored with null where the existing row kept
    // its 50.
    QVERIFY(q.value(3).isNull());   // empty cells are null, numbers and texts alike
    QVERIFY(q.value(4).isNull());
    // The staging table is emptied after a successful import.
    QCOMPARE(f.count(QStringLiteral("H_Depart_Temp")), 0);

    // The same sheet again: the rows are updated, none added.
    auto again = f.dialog(QStringLiteral("H_Depart"), path);
    // Rows are matched by level code, so a second import of the same sheet updates both rows and
    // adds none.
    QVERIFY(again->ImportData());
    QCOMPARE(f.count(QStringLiteral("H_Depart")), 2);
}

void TestFromExcel::departmentRoundTripKeepsTheTree()
{
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("总公司"), 10);
    f.department(QStringLiteral("D2"), QStringLiteral("0101"), QStringLiteral("0101"), QStringLiteral("办公室"), 20.5);
    f.department(QStringLiteral("D3"), QStringLiteral("010101"), QStringLiteral("010101"), QStringLiteral("文秘组"), 30);
    f.department(QStringLiteral("D4"), QStringLiteral("02"), QStringLiteral("02"), QStringLiteral("分公司"), 40);
    // Snapshot by level code, including Id and quota, so the comparison shows that rows were
    // updated in place and not replaced.
    const auto tree = [&f] {
        QStringList rows;
        QSqlQuery q = f.db().exec(QStringLiteral("select Id, LvCode, PLvCode, Code, Name, YHPZB from H_Depart order by LvCode"));
        while (q.next())
            rows << QStringLiteral("%1|%2|%3|%4|%5|%6").arg(q.value(0).toString(), q.value(1).toString(),
                                                          q.value(2).isNull() ? QStringLiteral("<null>") : q.value(2).toString(),
                                                          q.value(3).toString(), q.value(4).toString(),
                                                          QString::number(q.value(5).toDouble()));
        return rows;
    };
    const QStringList before = tree();

    // The department window's export: the list's columns without the quota.
    DataSet list;
    // Eight columns in the order the department rules read columns 1 to 8. The quota stays outside
    // the sheet and must keep its stored value, including 20.5.
    list.open(f.db(), QStringLiteral("select LvCode, PLvCode, Code, Name, FZRM, LXDH, Czdh, MyMemo from H_Depart order by LvCode"));
    QList<QVariantList> rows;
    for (int r = 0; r < list.count(); ++r) {
        QVariantList row;
        for (int c = 0; c < list.fieldCount(); ++c)
            row << list.valueAt(r, c);
        rows << row;
    }
    const QString path = f.files.filePath(QStringLiteral("部门列表.xls"));
    XlsWriter::writeTable(path, QStringLiteral("部门列表"),
                          {QStringLiteral("层次号码"), QStringLiteral("父层次号"), QStringLiteral("部门编号"), QStringLiteral("部门名称"),
                           QStringLiteral("负责人"), QStringLiteral("联系电话"), QStringLiteral("传真"), QStringLiteral("备注")},
                          rows);

    auto form = f.dialog(QStringLiteral("H_Depart"), path);
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(form->ImportDone, 1);
    // Ids, parents, numbers, names and quotas all come back equal, so the re-import changed
    // nothing.
    QCOMPARE(tree(), before);
}

void TestFromExcel::staffInsertAndUpdate()
{
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    f.department(QStringLiteral("D2"), QStringLiteral("0102"), QStringLiteral("02"), QStringLiteral("财务部"));
    // P1 is stored with Zdyxm21 and GWLB set, to see that fields the sheet does not fill keep
    // their values on update.
    f.staffer(QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("旧名"), QStringLiteral("D1"), QStringLiteral("0101"));
    f.db().execute(QStringLiteral("update H_Staffer set Zdyxm21='保留', GWLB='岗位' where Id='P1'"));

    // Column 61 is the last: Zdyxm21 (column 62) keeps its value; dates come as date cells, as
    // date texts and as a date with a time.
    const QString path = f.book(QStringLiteral("staff"),
                                {staffRow(QStringLiteral("S1"), QStringLiteral("王小明"), QStringLiteral("02"),
                                          {{5, QDate(1985, 3, 7)}, {19, QDateTime(QDate(2010, 7, 1), QTime(8, 30))},
                                           {23, 3}, {61, QStringLiteral("二十")}}),
                                 staffRow(QStringLiteral("S2"), QStringLiteral("李红"), QStringLiteral("01"),
                                          {{5, QStringLiteral("1992/11/20")}, {18, QStringLiteral("2014-07-01 00:00")},
                                           {23, QStringLiteral("6")}, {28, QString()}})});
    auto form = f.dialog(QStringLiteral("H_Staffer"), path);
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(form->ImportDone, 1);
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 2);

    QSqlQuery q = f.db().exec(QStringLiteral("select Id, Name, PYJM, CSRQ, GZRQ, Syqx, DeptId, DeptLvCode, Zdyxm20, Zdyxm21, GWLB "
                                             "from H_Staffer where Code='S1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("P1"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("王小明"));
    // PYJM is made from the name: 王小明 gives wxm.
    QCOMPARE(q.value(2).toString(), QStringLiteral("wxm"));
    QCOMPARE(q.value(3).toDate(), QDate(1985, 3, 7));
    QCOMPARE(q.value(4).toDate(), QDate(2010, 7, 1));
    QCOMPARE(q.value(5).toInt(), 3);
    // Both DeptId and DeptLvCode follow the new department number 02, to D2 at 0102.
    QCOMPARE(q.value(6).toString(), QStringLiteral("D2"));
    QCOMPARE(q.value(7).toString(), QStringLiteral("0102"));
    QCOMPARE(q.value(8).toString(), QStringLiteral("二十"));
    QCOMPARE(q.value(9).toString(), QStringLiteral("保留"));
    QCOMPARE(q.value(10).toString(), QStringLiteral("岗位"));

    q = f.db().exec(QStringLiteral("select CSRQ, BYRQ, LZRQ, Syqx, DeptId, DeptLvCode, Zdyxm21 from H_Staffer where Code='S2'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDate(), QDate(1992, 11, 20));
    QCOMPARE(q.value(1).toDate(), QDate(2014, 7, 1));
    // The empty text in column 28 is stored as a null leaving date.
    QVERIFY(q.value(2).isNull());
    QCOMPARE(q.value(3).toInt(), 6);
    QCOMPARE(q.value(4).toString(), QStringLiteral("D1"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("0101"));
    QVERIFY(q.value(6).isNull());   // a new row: an empty cell is null
    // A DATE column holds a date on both engines: a range finds it.
    QCOMPARE(f.value(QStringLiteral("select count(*) from H_Staffer where CSRQ between :a and :b"),
                     {{QStringLiteral("a"), QDate(1992, 11, 20)}, {QStringLiteral("b"), QDate(1992, 11, 20)}}).toInt(), 1);
    QCOMPARE(f.count(QStringLiteral("H_Staffer_Temp")), 0);
}

void TestFromExcel::staffSharedDepartmentNumberInsertsOnce()
{
    Fixture f;
    // Two roots each have a department numbered 01; the operator works in the second tree.
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("甲"));
    f.department(QStringLiteral("D2"), QStringLiteral("0201"), QStringLiteral("01"), QStringLiteral("乙"));
    // An operator scope of 02 leaves only 0201 with that number, so the new staff member's
    // department is clear.
    OperatorDeptLvCode = QStringLiteral("02");
    const QString path = f.book(QStringLiteral("shared"), {staffRow(QStringLiteral("N1"), QStringLiteral("新人"), QStringLiteral("01"))});
    auto form = f.dialog(QStringLiteral("H_Staffer"), path);
    QVERIFY(form->ImportData());
    // One staff row is stored, not one for each department that has the number.
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 1);
    QCOMPARE(f.value(QStringLiteral("select DeptLvCode from H_Staffer where Code='N1'")).toString(), QStringLiteral("0201"));

    // Over the whole tree N1 stays where he is, in a department of that number; a new staff
    // member with the number alone is refused, naming the departments it could mean.
    OperatorDeptLvCode.clear();
    const QString both = f.book(QStringLiteral("both"), {staffRow(QStringLiteral("N1"), QStringLiteral("新人"), QStringLiteral("01")),
                                                         staffRow(QStringLiteral("N2"), QStringLiteral("又一人"), QStringLiteral("01"))});
    auto again = f.dialog(QStringLiteral("H_Staffer"), both);
    QVERIFY(again->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("第3行，第8列效验失败！部门编号“01”对应多个部门（甲、乙），无法确定！")});
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 1);
    f.ui.prompter.clear();

    // The department name settles it.
    const QString named = f.book(QStringLiteral("named"), {staffRow(QStringLiteral("N1"), QStringLiteral("新人"), QStringLiteral("01")),
                                                           staffRow(QStringLiteral("N2"), QStringLiteral("又一人"), QStringLiteral("01"),
                                                                    {{9, QStringLiteral("甲")}})});
    QVERIFY(f.dialog(QStringLiteral("H_Staffer"), named)->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 2);

    // Two of one name as well: told apart by their level codes.
    f.db().execute(QStringLiteral("update H_Depart set Name='办公室'"));
    QVERIFY(f.dialog(QStringLiteral("H_Staffer"), f.book(QStringLiteral("same"), {staffRow(QStringLiteral("N3"), QStringLiteral("三"), QStringLiteral("01"),
                                                                                            {{9, QStringLiteral("办公室")}})}))
                ->ImportData());
    QCOMPARE(f.ui.prompter.texts(),
             QStringList{QStringLiteral("第2行，第8列效验失败！部门编号“01”对应多个部门（办公室（0101）、办公室（0201）），无法确定！")});
    f.ui.prompter.clear();
    // The earlier placements stand: N1 in 0201 and N2 in 0101.
    QCOMPARE(f.value(QStringLiteral("select DeptLvCode from H_Staffer where Code='N1'")).toString(), QStringLiteral("0201"));
    QCOMPARE(f.value(QStringLiteral("select DeptLvCode from H_Staffer where Code='N2'")).toString(), QStringLiteral("0101"));
}

void TestFromExcel::textsArriveAsTheSheetHoldsThem()
{
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    // Texts that mean something to a statement or to an array of values on the way.
    const QStringList texts{QStringLiteral("引号\"与\\反斜杠"), QStringLiteral("NULL"), QStringLiteral("{甲,乙}"),
                            QStringLiteral(" 前后空格 "), QStringLiteral("逗号,分号;'单引号'"), QString()};
    QMap<int, QVariant> more{{5, QDate(1999, 12, 31)}, {23, 7}};
    for (int i = 0; i < texts.size(); ++i)
        more.insert(42 + i, texts.at(i));
    QList<QMap<int, QVariant>> rows;
    for (int i = 0; i < 1500; ++i)   // more rows than go to the server in one statement
        rows << staffRow(QStringLiteral("T%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("张\"三"), QStringLiteral("01"), more);
    QVERIFY(f.dialog(QStringLiteral("H_Staffer"), f.book(QStringLiteral("texts"), rows))->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 1500);
    QSqlQuery q = f.db().exec(QStringLiteral("select Name, CSRQ, Syqx, Zdyxm1, Zdyxm2, Zdyxm3, Zdyxm4, Zdyxm5, Zdyxm6, DeptId "
                                             "from H_Staffer where Code='T1499'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("张\"三"));
    QCOMPARE(q.value(1).toDate(), QDate(1999, 12, 31));
    QCOMPARE(q.value(2).toInt(), 7);
    for (int i = 0; i < texts.size(); ++i) {
        QCOMPARE(q.value(3 + i).toString(), texts.at(i));
        // The text NULL must stay a text. Only the empty text is stored as null.
        QCOMPARE(q.value(3 + i).isNull(), texts.at(i).isEmpty());
    }
    QCOMPARE(q.value(9).toString(), QStringLiteral("D1"));
}

void TestFromExcel::sharedNumbersKeepTheCurrentReference()
{
    Fixture f;
    // A root and its first child share the number 01, as the department window makes them.
    f.department(QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("总公司"));
    f.department(QStringLiteral("D2"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("行政部"));
    f.department(QStringLiteral("D3"), QStringLiteral("0102"), QStringLiteral("02"), QStringLiteral("财务部"));
    f.staffer(QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("在行政部"), QStringLiteral("D2"), QStringLiteral("0101"));
    f.staffer(QStringLiteral("P2"), QStringLiteral("S2"), QStringLiteral("在总公司"), QStringLiteral("D1"), QStringLiteral("01"));
    f.staffer(QStringLiteral("P3"), QStringLiteral("S3"), QStringLiteral("在财务部"), QStringLiteral("D3"), QStringLiteral("0102"));
    // A staff number shared by two staff members, as a database made before the staff number
    // was kept unique may hold it; contract H1 belongs to the second.
    f.allowSharedStaffNumbers();
    f.staffer(QStringLiteral("P4"), QStringLiteral("S4"), QStringLiteral("甲"), QStringLiteral("D1"), QStringLiteral("01"));
    f.staffer(QStringLiteral("P5"), QStringLiteral("S4"), QStringLiteral("乙"), QStringLiteral("D1"), QStringLiteral("01"));
    // Contract H1 belongs to P5, the second staff member numbered S4.
    f.db().execute(QStringLiteral("insert into H_HTGL(StafferId, HTBH) values('P5', 'H1')"));

    // Each staff member stays in the department of that number he is in; one who moves to the
    // number, or comes new, with the number alone is refused, the lowest such row named.
    const QString staff = f.book(QStringLiteral("staff"),
                                 {staffRow(QStringLiteral("S1"), QStringLiteral("在行政部"), QStringLiteral("01")),
                                  staffRow(QStringLiteral("S2"), QStringLiteral("在总公司"), QStringLiteral("01")),
                                  staffRow(QStringLiteral("S3"), QStringLiteral("在财务部"), QStringLiteral("01")),
                                  staffRow(QStringLiteral("N1"), QStringLiteral("新人"), QStringLiteral("01"))});
    QVERIFY(f.dialog(QStringLiteral("H_Staffer"), staff)->ImportData());
    QCOMPARE(f.ui.prompter.texts(),
             QStringList{QStringLiteral("第5行，第8列效验失败！部门编号“01”对应多个部门（总公司、行政部），无法确定！")});
    f.ui.prompter.clear();
    // DeptId and DeptLvCode are joined with ||, which both engines read as text concatenation.
    const auto departmentOf = [&f](const char *code) {
        return f.value(QStringLiteral("select DeptId || '/' || DeptLvCode from H_Staffer where Code=:c"),
                       {{QStringLiteral("c"), QString::fromLatin1(code)}}).toString();
    };
    // The refusal stops the whole import, so S3 is still in D3 at 0102.
    QCOMPARE(departmentOf("S3"), QStringLiteral("D3/0102"));
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 5);

    // The department name of the sheet (column 9, as the staff list exports it) settles the
    // number, also against the department a staff member is in; a name that is not among them
    // leaves the staff member where he is.
    const QString named = f.book(QStringLiteral("named"),
                                 {staffRow(QStringLiteral("S1"), QStringLiteral("在行政部"), QStringLiteral("01"), {{9, QStringLiteral("人事部")}}),
                                  staffRow(QStringLiteral("S2"), QStringLiteral("在总公司"), QStringLiteral("01"), {{9, QStringLiteral("行政部")}}),
                                  staffRow(QStringLiteral("S3"), QStringLiteral("在财务部"), QStringLiteral("01"), {{9, QStringLiteral("行政部")}}),
                                  staffRow(QStringLiteral("N1"), QStringLiteral("新人"), QStringLiteral("01"), {{9, QStringLiteral("总公司")}})});
    QVERIFY(f.dialog(QStringLiteral("H_Staffer"), named)->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(departmentOf("S1"), QStringLiteral("D2/0101"));
    QCOMPARE(departmentOf("S2"), QStringLiteral("D2/0101"));
    QCOMPARE(departmentOf("S3"), QStringLiteral("D2/0101"));
    QCOMPARE(departmentOf("N1"), QStringLiteral("D1/01"));

    // A contract keeps the staff member of that number it has; a new one is refused.
    const QString contracts = f.book(QStringLiteral("contracts"), {contractRow(QStringLiteral("H1"), QStringLiteral("S4")),
                                                                   contractRow(QStringLiteral("H2"), QStringLiteral("S4"))});
    QVERIFY(f.dialog(QStringLiteral("H_HTGL"), contracts)->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("第3行，第6列效验失败！数据库中已有多条职工编号为“S4”的记录！")});
    f.ui.prompter.clear();
    const QString kept = f.book(QStringLiteral("kept"), {contractRow(QStringLiteral("H1"), QStringLiteral("S4"), {{4, QStringLiteral("续签")}})});
    QVERIFY(f.dialog(QStringLiteral("H_HTGL"), kept)->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    // HTMC changes to 续签 while StafferId stays P5.
    QCOMPARE(f.value(QStringLiteral("select StafferId || HTMC from H_HTGL where HTBH='H1'")).toString(), QStringLiteral("P5续签"));
    QCOMPARE(f.count(QStringLiteral("H_HTGL")), 1);
}

void TestFromExcel::staffRoundTripOfTheDemoData()
{
    Fixture f(true);
    OperatorId = QStringLiteral("1");
    // The lowest level code is the root, so the operator's scope spans the whole tree.
    OperatorDeptLvCode = f.value(QStringLiteral("select min(LvCode) from H_Depart")).toString();
    const auto placement = [&f] {
        QStringList rows;
        QSqlQuery q = f.db().exec(QStringLiteral("select Code, DeptId, DeptLvCode from H_Staffer order by Code"));
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char('|') + q.value(1).toString() + QLatin1Char('|') + q.value(2).toString();
        return rows;
    };
    const QStringList before = placement();
    QVERIFY(before.size() > 6);
    // The root and 行政部 share their number; 行政部 has staff of its own.
    QVERIFY(f.value(QStringLiteral("select count(*) from H_Staffer s join H_Depart d on d.Id=s.DeptId "
                                   "where d.Name='行政部'")).toInt() > 0);

    // The staff archive window exports the whole tree's list; the unchanged file comes back.
    const QString path = f.files.filePath(QStringLiteral("职员档案.Xls"));
    {
        TStafferEditForm window;
        QVERIFY(window.isOpened());
        // The file to pick is set before the export, so the export's save dialog takes it without
        // waiting.
        f.ui.fileDialogs.choose(path);
        window.ToExcelBtn->trigger();
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("导出成功！")});
        f.ui.prompter.clear();
    }
    const QStringList everything = tableRows(f.db(), QStringLiteral("H_Staffer"));
    auto form = f.dialog(QStringLiteral("H_Staffer"), path);
    // GetCellText takes the column, then the row, both counted from 0. Columns 7 and 8 are sheet
    // columns 8 and 9, where the export puts the department number and name.
    QCOMPARE(form->GetCellText(7, 0), QStringLiteral("部门编号"));
    QCOMPARE(form->GetCellText(8, 0), QStringLiteral("部门名称"));
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(form->ImportDone, 1);
    QCOMPARE(placement(), before);
    // Every column of every row as it was: empty cells came back as the nulls they were.
    const QStringList after = tableRows(f.db(), QStringLiteral("H_Staffer"));
    // On failure, firstDifference names the first column that changed.
    QVERIFY2(after == everything, qPrintable(firstDifference(everything, after)));
}

void TestFromExcel::contractRoundTripOfTheDemoData()
{
    Fixture f(true);
    OperatorId = QStringLiteral("1");
    QVERIFY(f.count(QStringLiteral("H_HTGL")) > 10);
    // Contracts without a signing date lie outside every range of the window: none of those.
    QCOMPARE(f.value(QStringLiteral("select count(*) from H_HTGL where QDRQ is null")).toInt(), 0);
    const QStringList before = tableRows(f.db(), QStringLiteral("H_HTGL"));
    const QString path = f.files.filePath(QStringLiteral("合同记录.Xls"));
    {
        TRSHTGLForm window;
        QVERIFY(window.isOpened());
        // The date range is widened so that every stored contract is listed. The following count
        // check confirms it.
        window.minDateEdit->setText(QStringLiteral("1900-01-01"));
        window.maxDateEdit->setText(QStringLiteral("2099-12-31"));
        window.RefreshBtn->trigger();
        QCOMPARE(window.RecordQuery->count(), f.count(QStringLiteral("H_HTGL")));
        f.ui.fileDialogs.choose(path);
        window.ToExcelBtn->trigger();
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("导出成功！")});
        f.ui.prompter.clear();
    }
    auto form = f.dialog(QStringLiteral("H_HTGL"), path);
    // Sheet column 2, the contract number, is where the contract rules read HTBH.
    QCOMPARE(form->GetCellText(1, 0), QStringLiteral("合同编号"));
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(form->ImportDone, 1);
    const QStringList after = tableRows(f.db(), QStringLiteral("H_HTGL"));
    QVERIFY2(after == before, qPrintable(firstDifference(before, after)));
}

void TestFromExcel::scopeRefusesWhatLiesOutside_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<SheetRows>("rows");
    QTest::addColumn<QString>("message");   // empty: imported

    using Rows = QList<QMap<int, QVariant>>;
    // Every refused row is listed after this text, in sheet order, joined by 、.
    const QString lead = QStringLiteral("以下各行不在您管辖的部门范围内，不能导入！\n");
    // The operator keeps 0102 (人事部, number 02) and below.
    QTest::newRow("staff of his own")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("S2"), QStringLiteral("改名"), QStringLiteral("02")),
                                              staffRow(QStringLiteral("N1"), QStringLiteral("新人"), QStringLiteral("0201"))}
        << QString();
    // S1 lies outside. S2 moves out to 03. S3's own department is 财务部 though his row says 0102. N1
    // is new in 03, and no department in scope has number 01, so N2 is outside too.
    QTest::newRow("staff elsewhere, staff moved out, staff moved in")
        << QStringLiteral("H_Staffer") << Rows{staffRow(QStringLiteral("S1"), QStringLiteral("改名"), QStringLiteral("01")),
                                              staffRow(QStringLiteral("S2"), QStringLiteral("改名"), QStringLiteral("03")),
                                              staffRow(QStringLiteral("S3"), QStringLiteral("改名"), QStringLiteral("02")),
                                              staffRow(QStringLiteral("N1"), QStringLiteral("新人"), QStringLiteral("03")),
                                              staffRow(QStringLiteral("N2"), QStringLiteral("新人"), QStringLiteral("01"))}
        << lead + QStringLiteral("第2行（职工编号S1）、第3行（职工编号S2）、第4行（职工编号S3）、第5行（职工编号N1）、第6行（职工编号N2）");
    // 0102 and 010201 lie within the scope. 0103, the root 01 and a new root 02 do not.
    QTest::newRow("departments")
        << QStringLiteral("H_Depart") << Rows{{{1, QStringLiteral("0102")}, {2, QStringLiteral("01")}, {4, QStringLiteral("人事部")}},
                                             {{1, QStringLiteral("010201")}, {2, QStringLiteral("0102")}, {4, QStringLiteral("招聘组")}},
                                             {{1, QStringLiteral("0103")}, {2, QStringLiteral("01")}, {4, QStringLiteral("改名")}},
                                             {{1, QStringLiteral("01")}, {4, QStringLiteral("改名")}},
                                             {{1, QStringLiteral("02")}, {4, QStringLiteral("新单位")}}}
        << lead + QStringLiteral("第4行（层次号码0103）、第5行（层次号码01）、第6行（层次号码02）");
    // H1 belongs to P1, outside the scope, whatever staff number the sheet gives it. H3 is a new
    // contract for S1, outside. H2 and H4 are for S2, inside.
    QTest::newRow("contracts")
        << QStringLiteral("H_HTGL") << Rows{contractRow(QStringLiteral("H2"), QStringLiteral("S2")),
                                           contractRow(QStringLiteral("H1"), QStringLiteral("S2")),
                                           contractRow(QStringLiteral("H3"), QStringLiteral("S1")),
                                           contractRow(QStringLiteral("H4"), QStringLiteral("S2"))}
        << lead + QStringLiteral("第3行（合同编号H1）、第4行（合同编号H3）");
}

void TestFromExcel::scopeRefusesWhatLiesOutside()
{
    QFETCH(QString, table);
    QFETCH(SheetRows, rows);
    QFETCH(QString, message);

    Fixture f;
    f.department(QStringLiteral("D0"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("总公司"));
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("行政部"));
    f.department(QStringLiteral("D2"), QStringLiteral("0102"), QStringLiteral("02"), QStringLiteral("人事部"));
    f.department(QStringLiteral("D3"), QStringLiteral("0103"), QStringLiteral("03"), QStringLiteral("财务部"));
    f.department(QStringLiteral("D4"), QStringLiteral("010201"), QStringLiteral("0201"), QStringLiteral("招聘组"));
    f.staffer(QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("行政甲"), QStringLiteral("D1"), QStringLiteral("0101"));
    f.staffer(QStringLiteral("P2"), QStringLiteral("S2"), QStringLiteral("人事乙"), QStringLiteral("D2"), QStringLiteral("0102"));
    // His row still says 0102, but his department is 财务部 now: where he lies is his department's.
    f.staffer(QStringLiteral("P3"), QStringLiteral("S3"), QStringLiteral("财务丙"), QStringLiteral("D3"), QStringLiteral("0102"));
    // H1 belongs to P1 and H2 to P2, both stored with the name 旧.
    f.db().execute(QStringLiteral("insert into H_HTGL(StafferId, HTBH, HTMC) values('P1', 'H1', '旧'), ('P2', 'H2', '旧')"));
    // The operator's scope is 0102 and everything under it.
    OperatorDeptLvCode = QStringLiteral("0102");
    const QStringList tables{QStringLiteral("H_Depart"), QStringLiteral("H_Staffer"), QStringLiteral("H_HTGL")};
    QList<QStringList> before;
    // Snapshots of all three tables, to prove that a refused import changes none of them.
    for (const QString &t : tables)
        before << tableRows(f.db(), t);

    auto form = f.dialog(table, f.book(QStringLiteral("scope"), rows));
    form->SaveDBBtnClick();
    QCOMPARE(form->ImportDone, 1);
    if (!message.isEmpty()) {
        QCOMPARE(f.ui.prompter.texts(), QStringList{message});
        for (int i = 0; i < tables.size(); ++i)
            QCOMPARE(tableRows(f.db(), tables.at(i)), before.at(i));
        return;
    }
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(f.value(QStringLiteral("select Name from H_Staffer where Code='S2'")).toString(), QStringLiteral("改名"));
    // 0201 is the number of 招聘组, so N1 is stored at level code 010201.
    QCOMPARE(f.value(QStringLiteral("select DeptLvCode from H_Staffer where Code='N1'")).toString(), QStringLiteral("010201"));
    // A staff import leaves the departments alone.
    QCOMPARE(tableRows(f.db(), QStringLiteral("H_Depart")), before.at(0));
}

void TestFromExcel::operatorImportsTheFullStaffWorkbook()
{
    Fixture f(true);
    OperatorId = QStringLiteral("1");
    OperatorDeptLvCode = f.value(QStringLiteral("select min(LvCode) from H_Depart")).toString();
    // 人力资源部 becomes the operator's scope later on. Rows of staff outside it must then be refused.
    const QString hr = f.value(QStringLiteral("select LvCode from H_Depart where Name='人力资源部'")).toString();
    QVERIFY(!hr.isEmpty());
    const QString path = f.files.filePath(QStringLiteral("职员档案.Xls"));
    {
        TStafferEditForm window;
        QVERIFY(window.isOpened());
        f.ui.fileDialogs.choose(path);
        window.ToExcelBtn->trigger();
        f.ui.prompter.clear();
    }
    // Every 籍贯 of the workbook changed, as another office's copy would differ.
    Workbook book = XlsReader::read(path);
    Sheet &sheet = book.sheet(0);
    // cellText takes the column, then the row. Column 12 from 0 is 籍贯.
    QCOMPARE(ExcelImport::cellText(sheet, 12, 0, QLocale()), QStringLiteral("籍贯"));
    QStringList inside;
    QStringList outside;
    // Row 0 is the header. Each data row gets a changed 籍贯, so every row differs from what is
    // stored.
    for (int r = 1; r < sheet.usedRowCount(); ++r) {
        sheet.setCell(r, 12, Cell::text(QStringLiteral("外地")));
        const QString code = ExcelImport::cellText(sheet, 1, r, QLocale());
        const QString lvCode = f.value(QStringLiteral("select d.LvCode from H_Staffer s join H_Depart d on d.Id=s.DeptId where s.Code=:c"),
                                       {{QStringLiteral("c"), code}}).toString();
        (lvCode.startsWith(hr) ? inside : outside) << QStringLiteral("第%1行（职工编号%2）").arg(r + 1).arg(code);
    }
    // Both groups must be large enough for the test to prove something.
    QVERIFY(inside.size() >= 2);
    QVERIFY(outside.size() > 20);
    XlsWriter::write(book, path);

    OperatorDeptLvCode = hr;
    const QStringList before = tableRows(f.db(), QStringLiteral("H_Staffer"));
    auto form = f.dialog(QStringLiteral("H_Staffer"), path);
    // The check alone already names every row outside the scope, in one message.
    form->TestBtn->trigger();
    QVERIFY(!form->Validated);
    QCOMPARE(f.ui.prompter.texts(),
             QStringList{QStringLiteral("以下各行不在您管辖的部门范围内，不能导入！\n") + outside.join(QStringLiteral("、"))});
    f.ui.prompter.clear();
    form->SaveDBBtnClick();
    // The import shows its refusal once more, as a single message, and writes nothing.
    QCOMPARE(f.ui.prompter.shown().size(), 1);
    QCOMPARE(tableRows(f.db(), QStringLiteral("H_Staffer")), before);
}

void TestFromExcel::numberStoredMeanwhileIsRefused()
{
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    f.staffer(QStringLiteral("P7"), QStringLiteral("S7"), QStringLiteral("测试甲"), QStringLiteral("D1"), QStringLiteral("0101"));
    const QString path = f.book(QStringLiteral("one"), {staffRow(QStringLiteral("S7"), QStringLiteral("测试乙"), QStringLiteral("01")),
                                                        staffRow(QStringLiteral("N9"), QStringLiteral("新人"), QStringLiteral("01"))});
    auto form = f.dialog(QStringLiteral("H_Staffer"), path);
    form->CheckData();
    // The check passes on the database as it is now. What follows shows the import checking again
    // against rows stored later.
    QVERIFY(form->Validated);

    // After the check another clerk stores both numbers once more: S7 is now held twice, and
    // N9 once, by his new staff member.
    f.allowSharedStaffNumbers();
    std::unique_ptr<Database> other = f.t.openSecond();
    other->execute(QStringLiteral("insert into H_Staffer(Id, Code, Name, DeptId, DeptLvCode) values('X7', 'S7', '另一人', 'D1', '0101')"));
    other->execute(QStringLiteral("insert into H_Staffer(Id, Code, Name, DeptId, DeptLvCode) values('X9', 'N9', '另一人', 'D1', '0101')"));
    const QStringList before = tableRows(f.db(), QStringLiteral("H_Staffer"));
    // The import checks again and refuses row 2 for the doubled S7. N9's row is not written
    // either, so the table is as it was.
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("第2行，第2列效验失败！数据库中已有多条职工编号为“S7”的记录！")});
    QCOMPARE(tableRows(f.db(), QStringLiteral("H_Staffer")), before);

    // Without S7 the row of N9 goes to the one staff member of that number: never a second.
    f.ui.prompter.clear();
    other->execute(QStringLiteral("delete from H_Staffer where Id='X7'"));
    QVERIFY(f.dialog(QStringLiteral("H_Staffer"), path)->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    // count || Id || Name reads as "1X9新人": one row, the one the other clerk stored, renamed by
    // the sheet.
    QCOMPARE(f.value(QStringLiteral("select count(*) || Id || Name from H_Staffer where Code='N9' group by Id, Name")).toString(),
             QStringLiteral("1X9新人"));
    QCOMPARE(f.value(QStringLiteral("select count(*) || Id || Name from H_Staffer where Code='S7' group by Id, Name")).toString(),
             QStringLiteral("1P7测试乙"));
}

void TestFromExcel::levelCodeTakenInsideTheImport()
{
    // On SQLite only one writer gets in at a time, so the other clerk could not move the
    // department while the import runs.
    if (!TestDb::serverRequested())
        QSKIP("SQLite lets one writer in at a time: no department moves during an import");
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0105"), QStringLiteral("05"), QStringLiteral("渠道部"));
    f.department(QStringLiteral("D2"), QStringLiteral("0102"), QStringLiteral("02"), QStringLiteral("人力资源部"));
    f.staffer(QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("旧名"), QStringLiteral("D2"), QStringLiteral("0102"));
    QList<QMap<int, QVariant>> rows{staffRow(QStringLiteral("S1"), QStringLiteral("调来"), QStringLiteral("05"))};
    // Padded numbers N0000 to N1499, all in department 05 like S1.
    for (int i = 0; i < 1500; ++i)   // rows enough for the staging to report its progress between statements
        rows << staffRow(QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("新人"), QStringLiteral("05"));
    const Workbook book = XlsReader::read(f.book(QStringLiteral("moved"), rows));
    // Columns are taken from the table's default fields under lower-case names, so ExcelImport is
    // driven here without the dialog and its rules.
    const ImportTable &table = *FindImportTable(QStringLiteral("H_Staffer"));
    QHash<QString, int> columns;
    for (const ImportField &field : table.fields)
        columns.insert(field.name.toLower(), field.column);
    const ExcelImport import(table, book.sheet(0), columns, QLocale());
    const ExcelImport::CheckResult checked = import.check(f.db());
    QVERIFY(checked.valid);

    // While the rows are staged, another clerk moves 渠道部 under 人力资源部 and saves.
    std::unique_ptr<Database> other = f.t.openSecond();
    bool moved = false;
    // The callback moves D1 under 0102 once, at the first progress above 0. The check is already
    // done at that point.
    const auto failure = import.import(f.db(), checked.dataRowCount, [&](int percent) {
        if (percent > 0 && !moved) {
            other->execute(QStringLiteral("update H_Depart set LvCode='010201', PLvCode='0102', Code='0201' where Id='D1'"));
            moved = true;
        }
    });
    QVERIFY(moved);
    QVERIFY(!failure);
    // S1 gets D1's new level code, so the level code is read when the rows are merged, not when
    // they were checked.
    QCOMPARE(f.value(QStringLiteral("select DeptId || '/' || DeptLvCode from H_Staffer where Code='S1'")).toString(),
             QStringLiteral("D1/010201"));
    // All 1501 rows, S1 and the 1500 new ones, carry the moved level code.
    QCOMPARE(f.value(QStringLiteral("select count(*) from H_Staffer where DeptLvCode='010201'")).toInt(), 1501);
}

void TestFromExcel::lostConnectionIsToldAsSuch()
{
    if (!TestDb::serverRequested())
        QSKIP("a lost connection is a server matter");
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    QList<QMap<int, QVariant>> rows;
    for (int i = 0; i < 1500; ++i)
        rows << staffRow(QStringLiteral("N%1").arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("新人"), QStringLiteral("01"));
    auto form = f.dialog(QStringLiteral("H_Staffer"), f.book(QStringLiteral("lost"), rows));
    form->CheckData();
    QVERIFY(form->Validated);

    // The server ends the session while the rows are staged (a restart, a dropped network).
    auto admin = Database::openServer(TestDb::maintenanceParams());
    // The server process behind the dialog's own connection, the one to end.
    const QVariant pid = AppDb().scalar(QStringLiteral("select pg_backend_pid()"));
    bool killed = false;
    // At the first progress above 0 the session is ended. QTRY_COMPARE then waits until the server
    // no longer lists it, before the import goes on.
    connect(form->MyProgressBar, &QProgressBar::valueChanged, form.get(), [&](int percent) {
        if (percent == 0 || killed)
            return;
        admin->scalar(QStringLiteral("select pg_terminate_backend(:p)"), QVariantMap{{QStringLiteral("p"), pid}});
        QTRY_COMPARE(admin->scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :p"),
                                   QVariantMap{{QStringLiteral("p"), pid}}).toInt(), 0);
        killed = true;
    });
    form->SaveDBBtnClick();
    QVERIFY(killed);
    QCOMPARE(f.ui.prompter.shown().size(), 1);
    const QString text = f.ui.prompter.texts().constFirst();
    QVERIFY2(text.startsWith(QStringLiteral("导入失败！\n与数据库服务器的连接已断开！")), qPrintable(text));
    // The message names no row, so the lost connection is not blamed on the sheet.
    QVERIFY2(!text.contains(QStringLiteral("行")), qPrintable(text));
    // Nothing was written, and the dialog stays for another try.
    QCOMPARE(form->ImportDone, 0);
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 0);
    f.ui.prompter.clear();
    // The same dialog, tried again, imports all 1500 rows.
    QVERIFY(form->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 1500);
}

void TestFromExcel::contractsInsertAndUpdate()
{
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    f.staffer(QStringLiteral("P1"), QStringLiteral("S1"), QStringLiteral("张三"), QStringLiteral("D1"), QStringLiteral("0101"));
    f.staffer(QStringLiteral("P2"), QStringLiteral("S2"), QStringLiteral("李四"), QStringLiteral("D1"), QStringLiteral("0101"));
    // H1 belongs to P1, with QDDW and a signing date stored.
    f.db().execute(QStringLiteral("insert into H_HTGL(StafferId, HTBH, HTMC, QDDW, QDRQ) values('P1', 'H1', '旧', '本单位', :d)"),
                   QVariantMap{{QStringLiteral("d"), QDate(2020, 1, 1)}});

    // H1 moves to S2, with its name in column 4, signing date in 15, end date as a text in 17 and
    // column 24 set to 是. H2 is new, with a start date in 16 and a remark in 27.
    const QString path = f.book(QStringLiteral("contracts"),
                                {contractRow(QStringLiteral("H1"), QStringLiteral("S2"),
                                             {{4, QStringLiteral("新合同")}, {15, QDate(2023, 1, 1)}, {17, QStringLiteral("2026/12/31")},
                                              {24, QStringLiteral("是")}}),
                                 contractRow(QStringLiteral("H2"), QStringLiteral("S1"), {{16, QDate(2024, 2, 1)}, {27, QStringLiteral("备注")}})});
    auto form = f.dialog(QStringLiteral("H_HTGL"), path);
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(form->ImportDone, 1);
    QCOMPARE(f.count(QStringLiteral("H_HTGL")), 2);

    QSqlQuery q = f.db().exec(QStringLiteral("select StafferId, HTMC, QDRQ, SXRQ, SFQRZ, QDDW, HTLX from H_HTGL where HTBH='H1'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("P2"));
    QCOMPARE(q.value(1).toString(), QStringLiteral("新合同"));
    QCOMPARE(q.value(2).toDate(), QDate(2023, 1, 1));
    QCOMPARE(q.value(3).toDate(), QDate(2026, 12, 31));
    QCOMPARE(q.value(4).toString(), QStringLiteral("是"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("本单位"));   // not imported: kept
    QCOMPARE(q.value(6).toString(), QStringLiteral("固定期"));
    q = f.db().exec(QStringLiteral("select StafferId, KSRQ, MyMemo, QDRQ from H_HTGL where HTBH='H2'"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("P1"));
    QCOMPARE(q.value(1).toDate(), QDate(2024, 2, 1));
    QCOMPARE(q.value(2).toString(), QStringLiteral("备注"));
    // H2 had no signing date cell, so its QDRQ is null.
    QVERIFY(q.value(3).isNull());
    QCOMPARE(f.count(QStringLiteral("H_HTGL_Temp")), 0);
}

void TestFromExcel::failureRollsBackEverything()
{
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("总公司"));
    f.department(QStringLiteral("D2"), QStringLiteral("02"), QStringLiteral("02"), QStringLiteral("分公司"));
    // Names made unique, so that the merge fails in its middle: the update of 01 goes through,
    // the insert of 03 with 分公司's name does not.
    f.db().execute(QStringLiteral("create unique index ux_test_depart_name on H_Depart(Name)"));
    const QString path = f.book(QStringLiteral("clash"), {{{1, QStringLiteral("01")}, {4, QStringLiteral("改名")}},
                                                          {{1, QStringLiteral("03")}, {4, QStringLiteral("分公司")}}});
    auto form = f.dialog(QStringLiteral("H_Depart"), path);
    form->SaveDBBtnClick();
    // The failure is told by the sheet row of the row that failed, and the dialog still closes
    // with ImportDone 1.
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("第3行导入失败！")});
    QCOMPARE(form->ImportDone, 1);
    // The update of 01 that went through is undone with the failed insert: the name is still 总公司.
    QCOMPARE(f.value(QStringLiteral("select Name from H_Depart where LvCode='01'")).toString(), QStringLiteral("总公司"));
    QCOMPARE(f.count(QStringLiteral("H_Depart")), 2);
    // The staging table is emptied after a failed import too.
    QCOMPARE(f.count(QStringLiteral("H_Depart_Temp")), 0);

    // A row the database refuses (a name longer than its column) names its row.
    f.ui.prompter.clear();
    const QString tooLong = f.book(QStringLiteral("long"), {{{1, QStringLiteral("04")}, {4, QStringLiteral("短")}},
                                                            {{1, QStringLiteral("05")}, {4, QString(300, QLatin1Char('x'))}}});
    auto second = f.dialog(QStringLiteral("H_Depart"), tooLong);
    QVERIFY(second->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("第3行导入失败！")});
    QCOMPARE(f.count(QStringLiteral("H_Depart")), 2);
    QCOMPARE(f.count(QStringLiteral("H_Depart_Temp")), 0);
}

void TestFromExcel::stagingEmptyingFailureKeepsDialogOpen()
{
    Fixture f;
    // With the staging table gone, the import fails before any row reaches H_Depart.
    f.db().execute(QStringLiteral("drop table H_Depart_Temp"));
    auto form = f.dialog(QStringLiteral("H_Depart"), f.book(QStringLiteral("d"), {{{1, QStringLiteral("01")}}}));
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.shown().size(), 1);
    // A single message, and not the one an import failure shows.
    QVERIFY(!f.ui.prompter.texts().constFirst().contains(QStringLiteral("导入失败")));
    QCOMPARE(form->ImportDone, 0);
    // Unlike after an import failure, the dialog stays open, with ImportDone 0.
    QCOMPARE(form->result(), int(QDialog::Rejected));   // never closed
    QCOMPARE(f.count(QStringLiteral("H_Depart")), 0);
}

void TestFromExcel::serverImportsDoNotTouchOthersStagedRows()
{
    if (!TestDb::serverRequested())
        QSKIP("SQLite lets one writer in at a time");
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("01"), QStringLiteral("01"), QStringLiteral("总公司"));
    // Another operator is in the middle of an import: a staged row, not yet committed.
    std::unique_ptr<Database> other = f.t.openSecond();
    // The other clerk's transaction stays open, so his staged row is not committed.
    other->begin();
    other->execute(QStringLiteral("insert into H_Depart_Temp(id, lvcode, name, YHPZB) values('X', '09', '别人的', 0)"));

    auto form = f.dialog(QStringLiteral("H_Depart"), f.book(QStringLiteral("mine"), {{{1, QStringLiteral("02")}, {4, QStringLiteral("我的")}}}));
    QVERIFY(form->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(f.count(QStringLiteral("H_Depart")), 2);
    // The other clerk's staged row 09 was not merged into H_Depart.
    QCOMPARE(f.value(QStringLiteral("select count(*) from H_Depart where LvCode='09'")).toInt(), 0);
    // The other operator's staged row is still there for its own merge.
    QCOMPARE(other->scalar(QStringLiteral("select count(*) from H_Depart_Temp where lvcode='09'")).toInt(), 1);
    // Rolled back, so the other clerk's staged row goes away with his transaction.
    other->rollback();
}

void TestFromExcel::dialogClosesWithImportDone()
{
    Fixture f;
    // Nothing loaded: nothing imported, and the caller still reloads.
    auto none = f.dialog(QStringLiteral("H_Depart"));
    none->show();
    // With nothing loaded, the command still sets ImportDone to 1 and closes.
    none->SaveDBBtnClick();
    QCOMPARE(none->ImportDone, 1);
    QVERIFY(!none->isVisible());
    QCOMPARE(f.ui.prompter.texts(), QStringList());

    auto given = f.dialog(QStringLiteral("H_Depart"));
    // Closing sets ImportDone back to 0, whatever it held before.
    given->ImportDone = 1;
    given->show();
    given->CloseBtnClick();
    QCOMPARE(given->ImportDone, 0);
    QVERIFY(!given->isVisible());
}

void TestFromExcel::ruleOrCellChangeChecksAgain()
{
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    // Column 9 holds a text that is fine as a department name but is no date.
    const QString path = f.book(QStringLiteral("s"), {staffRow(QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("01"),
                                                               {{9, QStringLiteral("不是日期")}})});
    auto form = f.dialog(QStringLiteral("H_Staffer"), path);
    form->CheckData();
    QVERIFY(form->Validated);

    // The birth date is now read from column 9, which holds no date: the import checks again.
    QVERIFY(form->SJDRGZADOQuery->locate(QStringLiteral("ZDMC"), QStringLiteral("CSRQ")));
    form->SJDRGZADOQuery->edit();
    form->SJDRGZADOQuery->setValue(QStringLiteral("DRLH"), 9);
    form->SJDRGZADOQuery->post();
    QVERIFY(!form->Validated);
    // ImportData checks again and is refused. Nothing is stored.
    QVERIFY(form->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("第2行，第9列效验失败！出生日期格式错误！")});
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 0);

    // A cell edited in the sheet: checked again too.
    f.ui.prompter.clear();
    auto edited = f.dialog(QStringLiteral("H_Staffer"), path);
    edited->CheckData();
    QVERIFY(edited->Validated);
    SheetModel *model = edited->MySpreadSheet->model();
    // The model counts from 0: row 1, column 4 is sheet row 2, column 5, the birth date. February
    // 30 is no date.
    QVERIFY(model->setData(model->index(1, 4), QStringLiteral("1990/2/30")));
    QVERIFY(!edited->Validated);
    QVERIFY(edited->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("第2行，第5列效验失败！出生日期格式错误！")});
}

void TestFromExcel::refusedRuleWaitsInItsCell_data()
{
    QTest::addColumn<QString>("command");
    // Each row names the object name of an action, found below with findChild.
    QTest::newRow("导入数据") << QStringLiteral("SaveDBBtn");
    QTest::newRow("保存设置") << QStringLiteral("SaveSZBtn");
    QTest::newRow("数据效验") << QStringLiteral("TestBtn");
}

// A column number the rules refuse ("abc", Enter) is told once at each command, which then does
// nothing: no import, no check, no save, no second box; the text waits in its cell.
void TestFromExcel::refusedRuleWaitsInItsCell()
{
    QFETCH(QString, command);
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    const QString path = f.book(QStringLiteral("s"), {staffRow(QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("01"))});
    auto form = f.dialog(QStringLiteral("H_Staffer"), path);
    // The grid is shown and exposed before it is edited with keys.
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    form->TestBtn->trigger();
    QVERIFY(form->Validated);

    DataGrid *grid = form->SJDRGZGridEh;
    QVERIFY(form->SJDRGZADOQuery->locate(QStringLiteral("ZDMC"), QStringLiteral("Name")));
    // recNo counts from 1 and grid rows from 0.
    grid->setCurrentCell(form->SJDRGZADOQuery->recNo() - 1, grid->columnByField(QStringLiteral("DRLH"))->index());
    grid->setFocus();
    grid->edit(grid->currentIndex());
    // The cell's editor is the line edit in the grid's viewport.
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("abc"));
    // Enter commits the text, and the rules refuse it with one message.
    QTest::keyClick(editor, Qt::Key_Return);
    const QString refused = QStringLiteral("字段“对应列号”的值“abc”类型不符");
    QCOMPARE(f.ui.prompter.texts(), QStringList{refused});

    form->findChild<QAction *>(command)->trigger();
    // The command shows the same message once more and does nothing else.
    QCOMPARE(f.ui.prompter.texts(), (QStringList{refused, refused}));
    QVERIFY(form->isVisible());
    QCOMPARE(form->ImportDone, 0);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("abc"));
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 0);
    // The stored rule still reads column 3.
    QCOMPARE(f.value(QStringLiteral("select DRLH from S_SJDRGZ where TabelName='H_Staffer' and ZDMC='Name'")).toInt(), 3);

    // Corrected, the command goes on.
    editor->selectAll();
    // Typed but not committed with Enter. The command itself takes the corrected value and goes
    // on, with no further message.
    QTest::keyClicks(editor, QStringLiteral("3"));
    form->findChild<QAction *>(command)->trigger();
    QCOMPARE(f.ui.prompter.texts(), (QStringList{refused, refused}));
    // Only the import command stores a staff row. The other two leave the table as it is.
    if (command == QLatin1String("SaveDBBtn")) {
        QCOMPARE(form->ImportDone, 1);
        QCOMPARE(f.value(QStringLiteral("select Name from H_Staffer where Code='A1'")).toString(), QStringLiteral("甲"));
    }
    QCOMPARE(f.ui.errors(), QStringList());
}

void TestFromExcel::onlyTheActiveSheetIsRead()
{
    Fixture f;
    Workbook book;
    // The first sheet holds a text, an empty row and a null cell: no department data.
    book.addSheet(Sheet::fromTable(QStringLiteral("说明"), {QStringLiteral("说明")}, {{QStringLiteral("第一页不是数据")}, {}, {QVariant()}, {QStringLiteral("x")}}));
    book.addSheet(Sheet::fromTable(QStringLiteral("部门"), {QStringLiteral("层次号码"), QStringLiteral("父层次号"), QStringLiteral("部门编号"), QStringLiteral("部门名称")},
                                   {{QStringLiteral("07"), QVariant(), QStringLiteral("07"), QStringLiteral("第二页")}}));
    // The second sheet is made the active one, and only it is read.
    book.setActiveSheet(1);
    const QString path = f.files.filePath(QStringLiteral("two.xls"));
    XlsWriter::write(book, path);

    auto form = f.dialog(QStringLiteral("H_Depart"), path);
    form->CheckData();
    QVERIFY(form->Validated);
    // The header and the one row of the second sheet.
    QCOMPARE(form->DataRowCount, 2);
    // The status panel names the last step. The progress panel is hidden again once each step
    // ends.
    QCOMPARE(form->SMPanel->text(), QStringLiteral("数据效验"));
    QVERIFY(form->MyProgressPanel->isHidden());
    QVERIFY(form->ImportData());
    QCOMPARE(form->SMPanel->text(), QStringLiteral("数据导入"));
    QVERIFY(form->MyProgressPanel->isHidden());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(f.value(QStringLiteral("select Name from H_Depart")).toString(), QStringLiteral("第二页"));
}

void TestFromExcel::unreadableWorkbookIsReported()
{
    Fixture f;
    const QString good = f.book(QStringLiteral("good"), {{{1, QStringLiteral("01")}}});
    auto form = f.dialog(QStringLiteral("H_Depart"), good);
    // LoadWorkbook takes the file's name as FileName.
    QCOMPARE(form->FileName, good);

    const QString text = f.files.filePath(QStringLiteral("notes.xls"));
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A comma-separated text under an .xls name.
    file.write("层次号码,部门名称\n01,总部\n");
    file.close();
    const QStringList bad{text, fixture("../../sheet/fixtures/renamed_xlsx.xls")};
    // QFINDTESTDATA gives an empty path when the fixture is missing, which would leave the second
    // case untested.
    QVERIFY(!bad.last().isEmpty());
    for (const QString &path : bad) {
        f.ui.prompter.clear();
        f.ui.fileDialogs.choose(path);
        form->OpenFileBtnClick();
        // A single message naming the file. The workbook loaded before, and its name, stay.
        QCOMPARE(f.ui.prompter.shown().size(), 1);
        QVERIFY(f.ui.prompter.texts().constFirst().contains(QFileInfo(path).fileName()));
        QCOMPARE(form->FileName, good);
        QCOMPARE(form->GetCellText(0, 1), QStringLiteral("01"));
    }
    // The open dialog offers only .xls files.
    QCOMPARE(f.ui.fileDialogs.last().filter, QStringLiteral("Excel (*.xls)"));
}

void TestFromExcel::savingTheWorkbook()
{
    Fixture f;
    auto form = f.dialog(QStringLiteral("H_Depart"));
    Workbook book;
    book.addSheet(Sheet::fromTable(QStringLiteral("S"), {QStringLiteral("层次号码")}, {{QStringLiteral("01")}}));
    // A workbook set directly has no file name yet.
    form->MySpreadSheet->setWorkbook(book);

    // Through the dialog: a failure is reported and no name is taken.
    f.ui.fileDialogs.choose(f.files.filePath(QStringLiteral("missing/folder/x")));
    QVERIFY(!form->SaveFileBtnClick());
    QCOMPARE(f.ui.prompter.shown().size(), 1);
    QVERIFY(form->FileName.isEmpty());

    f.ui.prompter.clear();
    f.ui.fileDialogs.choose(f.files.filePath(QStringLiteral("saved")));
    QVERIFY(form->SaveFileBtnClick());
    // The chosen name gets the .xls suffix.
    QCOMPARE(form->FileName, f.files.filePath(QStringLiteral("saved.xls")));
    QVERIFY(QFile::exists(form->FileName));
    QCOMPARE(f.ui.prompter.texts(), QStringList());
}

void TestFromExcel::savingNeverOverwritesWhatItCannotKeep()
{
    Fixture f;
    const auto bytes = [](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    // A clerk's workbook: a formula, a bold title row, a hidden second sheet.
    const QString original = f.files.filePath(QStringLiteral("名单.xls"));
    // A copy of the fixture, so the test never changes the fixture itself.
    QVERIFY(QFile::copy(fixture("../../sheet/fixtures/clerk_book.xls"), original));
    const QByteArray before = bytes(original);
    auto form = f.dialog(QStringLiteral("H_Staffer"), original);
    SheetModel *model = form->MySpreadSheet->model();
    // Row 1, column 2 from 0: the name in the first data row.
    QVERIFY(model->setData(model->index(1, 2), QStringLiteral("张三丰")));

    // The save dialog opens on a free name beside it; cancelled, nothing is written.
    f.ui.fileDialogs.cancelNext();
    QVERIFY(!form->SaveFileBtnClick());
    // The first free name beside the original adds (2).
    const QString proposed = f.files.filePath(QStringLiteral("名单(2).xls"));
    QCOMPARE(f.ui.fileDialogs.last().kind, FileDialogs::Kind::SaveFile);
    QCOMPARE(f.ui.fileDialogs.last().proposedName, proposed);
    QCOMPARE(bytes(original), before);
    QCOMPARE(form->FileName, original);

    // Taken: the copy holds the edit, the original is as it was, and the copy, the program's
    // own now, is saved back in place from here on.
    f.ui.fileDialogs.choose(proposed);
    QVERIFY(form->SaveFileBtnClick());
    QCOMPARE(form->FileName, proposed);
    QCOMPARE(bytes(original), before);
    QCOMPARE(ExcelImport::cellText(XlsReader::read(proposed).sheet(0), 2, 1, QLocale()), QStringLiteral("张三丰"));
    QVERIFY(model->setData(model->index(2, 2), QStringLiteral("李四光")));
    // The number of file dialogs so far. The next save must not ask for another.
    const int asked = int(f.ui.fileDialogs.requests().size());
    QVERIFY(form->SaveFileBtnClick());
    QCOMPARE(int(f.ui.fileDialogs.requests().size()), asked);
    QCOMPARE(ExcelImport::cellText(XlsReader::read(proposed).sheet(0), 2, 2, QLocale()), QStringLiteral("李四光"));

    // The next free name; the operator may still pick the original there. The question says
    // what the original would lose; No gives the dialog back, on the name chosen.
    auto again = f.dialog(QStringLiteral("H_Staffer"), original);
    const QString replace = QStringLiteral("替换原文件“名单.xls”将丢失其中的公式、其他工作表、格式、页面设置、页眉页脚，要替换吗？");
    // The first dialog takes the original. The program's question gets No, and the second dialog,
    // on the original, is cancelled.
    f.ui.fileDialogs.choose(original);
    f.ui.fileDialogs.cancelNext();
    f.ui.prompter.answer(Prompter::Answer::No);
    QVERIFY(!again->SaveFileBtnClick());
    QCOMPARE(f.ui.prompter.texts(), QStringList{replace});
    QCOMPARE(f.ui.prompter.last().message.defaultAnswer, Prompter::Answer::No);
    QCOMPARE(f.ui.fileDialogs.last().proposedName, original);
    // The file dialog's own overwrite prompt is turned off, so the program's question is the only
    // one.
    QVERIFY(!f.ui.fileDialogs.last().confirmOverwrite);   // one question, ours
    QCOMPARE(bytes(original), before);
    f.ui.prompter.clear();

    // Another file that exists: asked plainly.
    f.ui.fileDialogs.choose(proposed);
    f.ui.fileDialogs.choose(original);
    f.ui.prompter.answer({Prompter::Answer::No, Prompter::Answer::Yes});
    QVERIFY(again->SaveFileBtnClick());
    QCOMPARE(f.ui.prompter.texts(), (QStringList{QStringLiteral("文件“名单(2).xls”已存在，要替换吗？"), replace}));
    // The first dialog of this save proposed (3), since (2) already exists.
    QCOMPARE(f.ui.fileDialogs.requests().at(f.ui.fileDialogs.requests().size() - 2).proposedName,
             f.files.filePath(QStringLiteral("名单(3).xls")));
    QVERIFY(bytes(original) != before);
    // The replaced original now holds only what the program keeps, so reading it reports no
    // losses.
    QCOMPARE(XlsReader::read(original).losses(), Workbook::Losses());
    f.ui.prompter.clear();

    // A workbook the program wrote is saved back in place, without a dialog.
    const QString own = f.book(QStringLiteral("own"), {staffRow(QStringLiteral("A1"), QStringLiteral("甲"), QStringLiteral("01"))});
    auto mine = f.dialog(QStringLiteral("H_Staffer"), own);
    QVERIFY(mine->MySpreadSheet->model()->setData(mine->MySpreadSheet->model()->index(1, 2), QStringLiteral("乙")));
    const int dialogs = int(f.ui.fileDialogs.requests().size());
    QVERIFY(mine->SaveFileBtnClick());
    QCOMPARE(int(f.ui.fileDialogs.requests().size()), dialogs);
    QCOMPARE(mine->FileName, own);
    QCOMPARE(ExcelImport::cellText(XlsReader::read(own).sheet(0), 2, 1, QLocale()), QStringLiteral("乙"));
    QCOMPARE(f.ui.prompter.texts(), QStringList());
}

void TestFromExcel::libreOfficeWorkbooks()
{
    Fixture f;
    // The fixtures give department number 0101, the number of this department.
    f.department(QStringLiteral("D1"), QStringLiteral("010101"), QStringLiteral("0101"), QStringLiteral("办公室"));
    auto staff = f.dialog(QStringLiteral("H_Staffer"), fixture("staff_libreoffice.xls"));
    QVERIFY(!staff->FileName.isEmpty());
    QVERIFY(staff->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QSqlQuery q = f.db().exec(QStringLiteral("select Code, CSRQ, GZRQ, Syqx, Zdyxm1, DeptId from H_Staffer order by Code"));
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), QStringLiteral("L0001"));
    QCOMPARE(q.value(1).toDate(), QDate(1985, 3, 7));
    QCOMPARE(q.value(2).toDate(), QDate(2010, 7, 1));
    QCOMPARE(q.value(3).toInt(), 3);
    QCOMPARE(q.value(4).toString(), QStringLiteral("A型"));
    QCOMPARE(q.value(5).toString(), QStringLiteral("D1"));
    QVERIFY(q.next());
    QCOMPARE(q.value(1).toDate(), QDate(1992, 11, 20));
    QCOMPARE(q.value(2).toDate(), QDate(2015, 9, 1));
    QCOMPARE(q.value(3).toInt(), 6);

    auto depts = f.dialog(QStringLiteral("H_Depart"), fixture("depart_libreoffice.xls"));
    QVERIFY(depts->ImportData());
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    // The quota keeps its fraction, and the root gets a null parent.
    QCOMPARE(f.value(QStringLiteral("select YHPZB from H_Depart where LvCode='01'")).toDouble(), 1234.5);
    QVERIFY(f.value(QStringLiteral("select PLvCode from H_Depart where LvCode='01'")).isNull());
    QCOMPARE(f.value(QStringLiteral("select YHPZB from H_Depart where LvCode='0101'")).toDouble(), 20.0);
}

void TestFromExcel::fiveThousandStaff()
{
    Fixture f;
    f.department(QStringLiteral("D1"), QStringLiteral("0101"), QStringLiteral("01"), QStringLiteral("办公室"));
    QList<QMap<int, QVariant>> rows;
    for (int i = 0; i < 5000; ++i)
        rows << staffRow(QStringLiteral("K%1").arg(i, 5, 10, QLatin1Char('0')), QStringLiteral("职工%1").arg(i), QStringLiteral("01"),
                         {{5, QDate(1960, 1, 1).addDays(i)}, {23, i % 12}, {62, QStringLiteral("项%1").arg(i)}});
    const QString path = f.book(QStringLiteral("many"), rows);
    auto form = f.dialog(QStringLiteral("H_Staffer"), path);
    form->SaveDBBtnClick();
    QCOMPARE(f.ui.prompter.texts(), QStringList());
    QCOMPARE(form->ImportDone, 1);
    QCOMPARE(f.count(QStringLiteral("H_Staffer")), 5000);
    // Each new row gets an Id of its own.
    QCOMPARE(f.value(QStringLiteral("select count(distinct Id) from H_Staffer")).toInt(), 5000);
    QCOMPARE(f.value(QStringLiteral("select CSRQ from H_Staffer where Code='K04999'")).toDate(), QDate(1960, 1, 1).addDays(4999));
    QCOMPARE(f.value(QStringLiteral("select Zdyxm21 from H_Staffer where Code='K00007'")).toString(), QStringLiteral("项7"));
}

QTEST_MAIN(TestFromExcel)
#include "tst_from_excel.moc"
