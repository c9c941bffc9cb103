/*
 * Qt Test cases for the TRSGZTXForm reminder window, which shows nine lists of staff and records
 * whose dates fall between its two date boxes. Each test builds a Fixture: a fresh database with
 * four departments, the staff and records below, shared through AppContext, plus a scripted clock,
 * message boxes and file dialogs. The test sets OperatorDeptLvCode, creates the form, sets the
 * window through refresh() and reads a list's staff codes with codes(form.query(i)). Modal dialogs
 * are answered by a QTimer::singleShot callback that is queued before the click opening them, so
 * it runs inside the dialog's own event loop.
 */
#include "rsgztx_form.h"

#include "reminder_lists.h"

#include "app_context.h"
#include "data_grid.h"
#include "data_set.h"
#include "grid_date_edit.h"
#include "grid_printer.h"
#include "listshowsz_form.h"
#include "login_form.h"
#include "program_globals.h"
#include "quendrel_main_form.h"
#include "schema.h"
#include "scripted_ui.h"
#include "test_db.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Department name given to 0102, so listsAsShown can check that long department names come through
// whole.
const QString LongDept = QStringLiteral("华北区域市场拓展与客户关系管理中心第一分部综合事务与后勤保障办公室");
// Name given to B02 only, so the birthday list can check that long names come through whole.
const QString LongName = QStringLiteral("阿卜杜热合曼·买买提艾力·司马义");

// One staff member of the fixture: code, department level code and the dates that matter.
struct Person {
    // Staff code; the fixture derives the row Id ("S" + code), Code and Name from it.
    const char *code;
    // Level code of the department; the staff row gets DeptId "D" + lvCode.
    const char *lvCode;
    // Extra H_Staffer columns. Id, Code, Name, Sex and the department columns are inserted over
    // them afterwards, so only State and the dates take effect.
    QVariantMap values;
};

QDate d(int y, int m, int day)
{
    return QDate(y, m, day);
}

// Departments 01 (the root), 0101 with its child 010101, and 0102; the staff of every list
// are spread over them, so that each list has rows inside and outside the subtree 0101.
const QList<Person> &people()
{
    // Built once on first call and shared by Fixture and lvCodeOf. B09 and P04 lack the date their
    // list needs and never appear in any expected result.
    static const QList<Person> list = {
        // Birthdays
        {"B01", "0101", {{"CSRQ", d(1990, 12, 19)}}},
        {"B02", "0101", {{"CSRQ", d(1985, 12, 20)}}},
        {"B03", "0102", {{"CSRQ", d(1970, 12, 31)}}},
        {"B04", "010101", {{"CSRQ", d(1992, 1, 1)}}},
        {"B05", "0101", {{"CSRQ", d(1988, 1, 10)}}},
        {"B06", "0101", {{"CSRQ", d(1991, 1, 11)}}},
        {"B07", "0101", {{"CSRQ", d(1996, 2, 29)}}},
        {"B08", "0102", {{"CSRQ", d(1980, 3, 1)}}},
        {"B09", "0101", {}},
        {"B10", "0101", {{"CSRQ", d(1980, 2, 28)}}},
        // End of probation: joining date plus Syqx days, 90 when empty
        {"P01", "0101", {{"RZRQ", d(2024, 1, 2)}}},
        {"P02", "0102", {{"RZRQ", d(2024, 3, 2)}, {"Syqx", 30}}},
        {"P03", "0101", {{"RZRQ", d(2024, 1, 3)}}},
        {"P04", "0101", {{"Syqx", 0}}},
        {"P05", "010101", {{"RZRQ", d(2024, 4, 1)}, {"Syqx", 0}}},
        {"P06", "0101", {{"RZRQ", d(2023, 10, 3)}}},
        // Joining, made regular, leaving, retiring
        {"J01", "0101", {{"RZRQ", d(2024, 6, 1)}, {"Syqx", 400}}},
        {"J02", "0102", {{"RZRQ", d(2024, 6, 30)}, {"Syqx", 400}}},
        {"J03", "0101", {{"RZRQ", d(2024, 7, 1)}, {"Syqx", 400}}},
        {"J04", "0101", {{"RZRQ", d(2024, 5, 31)}, {"Syqx", 400}}},
        {"Z01", "0101", {{"ZZRQ", d(2024, 6, 15)}}},
        {"Z02", "0102", {{"ZZRQ", d(2024, 7, 1)}}},
        {"Z03", "0102", {{"ZZRQ", d(2024, 6, 1)}}},
        {"L01", "0101", {{"LZRQ", d(2024, 6, 10)}, {"State", QStringLiteral("辞退")}}},
        {"L02", "0101", {{"LZRQ", d(2024, 6, 10)}, {"State", QStringLiteral("在职")}}},
        {"L03", "0102", {{"LZRQ", d(2024, 6, 10)}, {"State", QStringLiteral("离职")}}},
        {"T01", "0101", {{"TXRQ", d(2024, 6, 10)}, {"State", QStringLiteral("退休")}}},
        {"T02", "010101", {{"TXRQ", d(2024, 6, 10)}, {"State", QStringLiteral("离休")}}},
        {"T03", "0102", {{"TXRQ", d(2024, 6, 10)}, {"State", QStringLiteral("病退")}}},
        {"T04", "0101", {{"TXRQ", d(2024, 6, 10)}, {"State", QStringLiteral("在职")}}},
        {"T05", "0101", {{"TXRQ", d(2024, 7, 1)}, {"State", QStringLiteral("退休")}}},
        // Contracts and certificates (below)
        {"C01", "0101", {}},
        {"C02", "0102", {}},
        {"G01", "0101", {}},
        {"G02", "0102", {}},
    };
    return list;
}

// One row of a child table, linked to a staff member through StafferId "S" + staff.
struct Record {
    const char *table;
    const char *staff;
    QVariantMap values;
};

const QList<Record> &records()
{
    // HT-4 has a signing date but no expiry date, so it appears only in the signed-contracts list.
    // C01 has two contracts expiring in June 2024, so C01 is listed twice.
    static const QList<Record> list = {
        {"H_HTGL", "C01", {{"HTBH", QStringLiteral("HT-1")}, {"QDRQ", d(2020, 6, 1)}, {"SXRQ", d(2024, 6, 1)}}},
        {"H_HTGL", "C01", {{"HTBH", QStringLiteral("HT-2")}, {"QDRQ", d(2021, 6, 1)}, {"SXRQ", d(2024, 6, 30)}}},
        {"H_HTGL", "C02", {{"HTBH", QStringLiteral("HT-3")}, {"QDRQ", d(2022, 6, 1)}, {"SXRQ", d(2024, 5, 31)}}},
        {"H_HTGL", "C02", {{"HTBH", QStringLiteral("HT-4")}, {"QDRQ", d(2024, 6, 15)}}},
        {"H_GRZZ", "G01", {{"ZZBH", QStringLiteral("ZZ-1")}, {"SXRQ", d(2024, 6, 30)}}},
        {"H_GRZZ", "G01", {{"ZZBH", QStringLiteral("ZZ-2")}, {"SXRQ", d(2024, 7, 1)}}},
        {"H_GRZZ", "G02", {{"ZZBH", QStringLiteral("ZZ-3")}, {"SXRQ", d(2024, 6, 1)}}},
    };
    return list;
}

// Builds a parameterised insert whose column list and ":name" placeholders both come from the map
// keys in the same key order. For example, {Id, Code} gives "insert into T (Code,Id) values
// (:Code,:Id)". Only the keys go into the SQL text; the values are bound.
void insert(Database &db, const QString &table, const QVariantMap &values)
{
    QStringList names, marks;
    for (auto it = values.cbegin(); it != values.cend(); ++it) {
        names << it.key();
        marks << QLatin1Char(':') + it.key();
    }
    db.execute(QStringLiteral("insert into %1 (%2) values (%3)").arg(table, names.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
               values);
}

// A fresh database with the delivered rows and the staff above, shared through the application
// context as the program shares its own, with scripted message boxes, dialogs and clock.
struct Fixture {
    TestDb t;
    ScriptedUi ui;

    // The order matters: the schema without demo data, then departments, staff and records. The
    // building connection is then closed and a second connection is handed to AppContext, where
    // the form's code reads it.
    Fixture()
    {
        CreateOptions options;
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        Database &db = t.db();
        // For each level code, PLvCode drops the last two characters and Code drops the first two.
        // For example, "010101" gives parent "0101" and code "0101", while "01" gives an empty
        // parent and an empty code.
        const QList<std::pair<QString, QString>> depts = {{QStringLiteral("01"), QStringLiteral("总公司")},
                                                          {QStringLiteral("0101"), QStringLiteral("人力资源部")},
                                                          {QStringLiteral("010101"), QStringLiteral("招聘组")},
                                                          {QStringLiteral("0102"), LongDept}};
        for (const auto &[lv, name] : depts)
            insert(db, QStringLiteral("H_Depart"), {{QStringLiteral("Id"), QStringLiteral("D") + lv},
                                                    {QStringLiteral("LvCode"), lv},
                                                    {QStringLiteral("PLvCode"), lv.left(lv.size() - 2)},
                                                    {QStringLiteral("Code"), lv.mid(2)},
                                                    {QStringLiteral("Name"), name}});
        for (const Person &p : people()) {
            QVariantMap row = p.values;
            const QString code = QString::fromLatin1(p.code);
            row.insert(QStringLiteral("Id"), QStringLiteral("S") + code);
            row.insert(QStringLiteral("Code"), code);
            // Only B02 gets the long name; every other staff member is named from its code.
            row.insert(QStringLiteral("Name"), code == QLatin1String("B02") ? LongName : QStringLiteral("职员") + code);
            row.insert(QStringLiteral("Sex"), QStringLiteral("女"));
            row.insert(QStringLiteral("DeptId"), QStringLiteral("D") + QString::fromLatin1(p.lvCode));
            row.insert(QStringLiteral("DeptLvCode"), QString::fromLatin1(p.lvCode));
            // Defaults to the working state only when the fixture gives none, so the leaving and
            // retiring rows keep their own states.
            if (!row.contains(QStringLiteral("State")))
                row.insert(QStringLiteral("State"), QStringLiteral("在职"));
            insert(db, QStringLiteral("H_Staffer"), row);
        }
        for (const Record &r : records()) {
            QVariantMap row = r.values;
            row.insert(QStringLiteral("StafferId"), QStringLiteral("S") + QString::fromLatin1(r.staff));
            insert(db, QString::fromLatin1(r.table), row);
        }
        db.close();
        AppContext::instance().setDatabase(t.openSecond());
        ResetProgramGlobals();
        // Assigned after ResetProgramGlobals, so the reset cannot overwrite it.
        SqlServerMode = TestDb::serverRequested();
        // Today's date is 2024-01-05 unless a test changes it; the exported file name in
        // exportAndPrintTheActiveList ends with it.
        ui.clock.setToday(QDate(2024, 1, 5));
    }
    // Removes the shared database so the next test's Fixture starts without it.
    ~Fixture() { AppContext::instance().setDatabase(nullptr); }
};

// The staff codes of a list, in its order.
QStringList codes(const DataSet *set)
{
    QStringList out;
    // The field index is looked up once. Rows are read by position, in the order the data set
    // holds them.
    const int code = set->fieldIndex(QStringLiteral("code"));
    for (int row = 0; row < set->count(); ++row)
        out << set->valueAt(row, code).toString();
    return out;
}

QString lvCodeOf(const QString &code)
{
    // Linear search over the fixture. An unknown code gives an empty string, which never starts
    // with "0101".
    for (const Person &p : people())
        if (code == QLatin1String(p.code))
            return QString::fromLatin1(p.lvCode);
    return {};
}

// Fills both date boxes and returns what RefreshBtnClick returns. That is false when a list cannot
// be read, as listThatCannotBeReadIsReported shows.
bool refresh(TRSGZTXForm &form, const QDate &from, const QDate &to)
{
    form.MinDateEdit->setDate(from);
    form.MaxDateEdit->setDate(to);
    return form.RefreshBtnClick();
}

} // namespace

class TstRSGZTXForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallSchemaTypeHints(); }
    void windowOfDays_data();
    void windowOfDays();
    void scopeByOperatorSubtree_data();
    void scopeByOperatorSubtree();
    void listsAsShown_data();
    void listsAsShown();
    void opensOnTodayToAMonthLater_data();
    void opensOnTodayToAMonthLater();
    void wrongDateKeepsTheLists_data();
    void wrongDateKeepsTheLists();
    void listThatCannotBeReadIsReported();
    void exportAndPrintTheActiveList();
    void titleClickSorts();
    void settingsOfTheActiveList();
    void startupTimerOpensAfterLogin();
};

// Column "list" is the tab index. The birthday list is ordered by month and day of birth, not by
// date within the window. For 2023-12-20 to 2024-01-10 that gives B04 (1 Jan), B05 (10 Jan), B02
// (20 Dec), B03 (31 Dec). A 29 February birthday counts on 28 February of a common year, after
// B10, and never on 1 March.
void TstRSGZTXForm::windowOfDays_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QDate>("from");
    QTest::addColumn<QDate>("to");
    QTest::addColumn<QString>("expected");   // staff codes; the birthday list in its own order
    QTest::newRow("birthdays across New Year, January first") << 0 << d(2023, 12, 20) << d(2024, 1, 10) << "B04 B05 B02 B03";
    QTest::newRow("birthdays within a year") << 0 << d(2024, 12, 19) << d(2024, 12, 20) << "B01 B02";
    QTest::newRow("29 February on 28 February in a common year") << 0 << d(2023, 2, 28) << d(2023, 2, 28) << "B10 B07";
    QTest::newRow("29 February not on 1 March") << 0 << d(2023, 3, 1) << d(2023, 3, 1) << "B08";
    QTest::newRow("29 February in a leap year") << 0 << d(2024, 2, 29) << d(2024, 2, 29) << "B07";
    QTest::newRow("28 February in a leap year") << 0 << d(2024, 2, 28) << d(2024, 2, 28) << "B10";
    QTest::newRow("29 February across New Year into a common year") << 0 << d(2022, 12, 31) << d(2023, 2, 28) << "B04 B05 B06 B10 B07 B03";
    QTest::newRow("birthdays over two years: all with a birth date")
        << 0 << d(2023, 3, 1) << d(2025, 3, 1) << "B04 B05 B06 B10 B07 B08 B01 B02 B03";
    QTest::newRow("birthdays, window ending a year earlier") << 0 << d(2024, 1, 1) << d(2023, 12, 31) << "";
    // Probation ends at RZRQ plus Syqx days, with 90 days when Syqx is empty and 0 kept as 0. P01:
    // 2024-01-02 + 90 = 2024-04-01. P02: 2024-03-02 + 30 = 2024-04-01. P05: 2024-04-01 + 0. P03
    // ends on 2024-04-02 and falls outside.
    QTest::newRow("probation, 90 days when empty, one day") << 2 << d(2024, 4, 1) << d(2024, 4, 1) << "P01 P02 P05";
    // P06: 2023-10-03 + 90 = 2024-01-01, inside a window that spans New Year.
    QTest::newRow("probation across New Year") << 2 << d(2023, 12, 31) << d(2024, 1, 1) << "P06";
    QTest::newRow("contracts expiring, two of one person") << 1 << d(2024, 6, 1) << d(2024, 6, 30) << "C01 C01";
    QTest::newRow("contracts signed") << 5 << d(2024, 6, 1) << d(2024, 6, 30) << "C02";
    QTest::newRow("joining, both ends included") << 3 << d(2024, 6, 1) << d(2024, 6, 30) << "J01 J02";
    QTest::newRow("made regular without a joining date") << 4 << d(2024, 6, 1) << d(2024, 6, 30) << "Z01 Z03";
    // L02 has a leaving date in June but a working state, so it is left out; T04 is left out of
    // the retiring list for the same reason.
    QTest::newRow("leaving by state") << 6 << d(2024, 6, 1) << d(2024, 6, 30) << "L01 L03";
    QTest::newRow("retiring by state") << 7 << d(2024, 6, 1) << d(2024, 6, 30) << "T01 T02 T03";
    QTest::newRow("certificates expiring") << 8 << d(2024, 6, 1) << d(2024, 6, 30) << "G01 G02";
    // Certificate expiry dates do not wrap by year the way birthdays do, so a December to January
    // window finds none of the 2024 dates.
    QTest::newRow("certificates, across New Year") << 8 << d(2023, 12, 1) << d(2024, 1, 31) << "";
}

void TstRSGZTXForm::windowOfDays()
{
    QFETCH(int, list);
    QFETCH(QDate, from);
    QFETCH(QDate, to);
    QFETCH(QString, expected);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // The root department sees every staff member, so the expected codes cover all departments.
    OperatorDeptLvCode = QStringLiteral("01");
    TRSGZTXForm form;
    QVERIFY(refresh(form, from, to));
    QStringList got = codes(form.query(list));
    if (list != 0)
        got.sort();   // only the birthday list has an order of its own
    QCOMPARE(got.join(QLatin1Char(' ')), expected);
    // A valid window must not raise any message box.
    QVERIFY(f.ui.prompter.texts().isEmpty());
}

void TstRSGZTXForm::scopeByOperatorSubtree_data()
{
    QTest::addColumn<int>("list");
    // One row per list, named by the tab text of ReminderLists.
    for (int i = 0; i < 9; ++i)
        QTest::addRow("%s", ReminderLists().at(i).tab) << i;
}

void TstRSGZTXForm::scopeByOperatorSubtree()
{
    QFETCH(int, list);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    TRSGZTXForm form;
    // The inner lambda is needed because QVERIFY returns from the function it sits in. Placed
    // directly here it would not compile in a lambda that returns a QStringList; on failure it
    // still records the error. The window 2000 to 2030 takes in every dated row.
    const auto listed = [&](const QString &operatorDept) {
        OperatorDeptLvCode = operatorDept;
        [&] { QVERIFY(refresh(form, d(2000, 1, 1), d(2030, 12, 31))); }();
        QStringList out = codes(form.query(list));
        out.sort();
        return out;
    };
    // An empty operator department gives the unrestricted list, which is the reference here.
    const QStringList all = listed(QString());
    QStringList inSubtree;
    for (const QString &code : all)
        if (lvCodeOf(code).startsWith(QLatin1String("0101")))
            inSubtree << code;
    // The data must have rows both inside and outside 0101, or the comparisons below would prove
    // nothing.
    QVERIFY(!inSubtree.isEmpty() && inSubtree.size() < all.size());
    // The subtree 0101 includes its child 010101, since the filter compares level-code prefixes.
    QCOMPARE(listed(QStringLiteral("0101")), inSubtree);
    QCOMPARE(listed(QStringLiteral("01")), all);
}

void TstRSGZTXForm::listsAsShown_data()
{
    QTest::addColumn<int>("list");
    QTest::addColumn<QString>("tab");
    QTest::addColumn<QString>("titles");
    QTest::addColumn<int>("frozen");
    // The three footer cells are joined with spaces. The count is of staff on staff lists and of
    // records on contract and certificate lists; for probation it is 0, since no probation ends in
    // June 2024.
    QTest::addColumn<QString>("footer");   // of the first three columns, for 2 rows
    const QString contract = QStringLiteral("合同编号 合同分类 合同名称 职员编号 职员姓名 性别 出生日期 部门名称 签订日期 生效日期 失效日期 手机 办公电话 家庭电话 邮箱");
    QTest::newRow("birthdays") << 0 << "生日的职员" << "职员编号 职员姓名 性别 出生日期 所属部门 手机 办公电话 家庭电话 邮箱" << 4 << "共 2 名";
    QTest::newRow("contracts expiring") << 1 << "到期的合同" << contract << 5 << "共 2 个";
    QTest::newRow("probation") << 2 << "试用到期的职员"
                               << "职员编号 职员姓名 性别 出生日期 所属部门 入职日期 试用期限[天] 手机 办公电话 家庭电话 邮箱" << 4 << "共 0 名";
    QTest::newRow("joining") << 3 << "入职的职员"
                             << "职员编号 职员姓名 性别 出生日期 所属部门 入职日期 试用期限[天] 手机 办公电话 家庭电话 邮箱" << 4 << "共 2 名";
    QTest::newRow("made regular") << 4 << "转正的职员"
                                  << "职员编号 职员姓名 性别 出生日期 所属部门 入职日期 试用期限[天] 转正日期 手机 办公电话 家庭电话 邮箱" << 4 << "共 2 名";
    QTest::newRow("contracts signed") << 5 << "签定的合同" << contract << 5 << "共 1 个";
    QTest::newRow("leaving") << 6 << "离职的职员"
                             << "职员编号 职员姓名 性别 出生日期 所属部门 入职日期 试用期限[天] 离职日期 手机 办公电话 家庭电话 邮箱" << 4 << "共 2 名";
    QTest::newRow("retiring") << 7 << "退休的职员"
                              << "职员编号 职员姓名 性别 出生日期 所属部门 入职日期 试用期限[天] 退休日期 手机 办公电话 家庭电话 邮箱" << 4 << "共 3 名";
    QTest::newRow("certificates") << 8 << "到期的证照"
                                  << "证照编号 证照名称 失效日期 职员编号 职员姓名 性别 出生日期 部门名称 发证机构 取得日期 手机 办公电话 家庭电话 邮箱"
                                  << 5 << "共 2 个";
}

void TstRSGZTXForm::listsAsShown()
{
    QFETCH(int, list);
    QFETCH(QString, tab);
    QFETCH(QString, titles);
    QFETCH(int, frozen);
    QFETCH(QString, footer);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    OperatorDeptLvCode = QStringLiteral("01");
    TRSGZTXForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("人事工作提醒"));
    QCOMPARE(form.RSTXPageControl->count(), 9);
    QCOMPARE(form.RSTXPageControl->tabText(list), tab);
    // The birthday list over B01, B02; the others over June 2024.
    QVERIFY(list == 0 ? refresh(form, d(2024, 12, 19), d(2024, 12, 20)) : refresh(form, d(2024, 6, 1), d(2024, 6, 30)));
    DataGrid *grid = form.grid(list);
    QStringList shown;
    for (int c = 0; c < grid->columnCount(); ++c)
        shown << grid->column(c).caption();
    QCOMPARE(shown.join(QLatin1Char(' ')), titles);
    // Staff lists freeze four leading columns; contract and certificate lists freeze five.
    QCOMPARE(grid->frozenCount(), frozen);
    QVERIFY(grid->isReadOnly());
    QCOMPARE(QStringList({grid->footerText(0), grid->footerText(1), grid->footerText(2)}).join(QLatin1Char(' ')), footer);

    // Names and department names whole, the Id of the staff member at hand but not shown.
    DataSet *set = form.query(list);
    if (list == 0) {
        QVERIFY(set->locate(QStringLiteral("code"), QStringLiteral("B02")));
        QCOMPARE(set->value(QStringLiteral("name")).toString(), LongName);
    }
    for (int row = 0; row < set->count(); ++row) {
        const QString code = set->valueAt(row, set->fieldIndex(QStringLiteral("code"))).toString();
        // Each row carries the staff Id even though no column shows it.
        QCOMPARE(set->valueAt(row, set->fieldIndex(QStringLiteral("Id"))).toString(), QStringLiteral("S") + code);
        if (lvCodeOf(code) == QLatin1String("0102"))
            QCOMPARE(set->valueAt(row, set->fieldIndex(QStringLiteral("DeptName"))).toString(), LongDept);
    }
    QVERIFY(!grid->columnByField(QStringLiteral("Id")));
}

void TstRSGZTXForm::opensOnTodayToAMonthLater_data()
{
    // The window runs from today to the same day a month later, clamped to the month's end. For
    // example, 31 January gives 28 February in 2023 and 29 February in 2024.
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QDate>("until");
    QTest::addColumn<QString>("birthdays");
    QTest::newRow("31 January, common year") << d(2023, 1, 31) << d(2023, 2, 28) << "B10 B07";
    QTest::newRow("31 January, leap year") << d(2024, 1, 31) << d(2024, 2, 29) << "B10 B07";
    QTest::newRow("20 December") << d(2023, 12, 20) << d(2024, 1, 20) << "B04 B05 B06 B02 B03";
}

void TstRSGZTXForm::opensOnTodayToAMonthLater()
{
    QFETCH(QDate, today);
    QFETCH(QDate, until);
    QFETCH(QString, birthdays);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // Set before the form is created, because the form fills its date boxes and reads every list
    // in its constructor.
    f.ui.clock.setToday(today);
    TRSGZTXForm form;
    QCOMPARE(form.MinDateEdit->date(), today);
    QCOMPARE(form.MaxDateEdit->date(), until);
    QCOMPARE(form.MinDateEdit->text(), GridDateEdit::toText(today));
    // Opened at once, every list.
    QCOMPARE(codes(form.query(0)).join(QLatin1Char(' ')), birthdays);
    for (int i = 0; i < form.listCount(); ++i)
        QVERIFY(form.query(i)->isOpen());
    QVERIFY(f.ui.prompter.texts().isEmpty());
}

void TstRSGZTXForm::wrongDateKeepsTheLists_data()
{
    QTest::addColumn<QString>("minText");
    QTest::addColumn<QString>("maxText");
    QTest::addColumn<QString>("message");
    QTest::newRow("first box") << "2024-02-30" << "2024-06-30" << "起始日期格式错误";
    QTest::newRow("first box empty") << "" << "2024-06-30" << "起始日期格式错误";
    QTest::newRow("second box") << "2024-06-01" << "六月" << "终止日期格式错误";
}

void TstRSGZTXForm::wrongDateKeepsTheLists()
{
    QFETCH(QString, minText);
    QFETCH(QString, maxText);
    QFETCH(QString, message);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    TRSGZTXForm form;
    // A valid window is read first, so the check below can show that a rejected refresh leaves the
    // earlier results in place.
    QVERIFY(refresh(form, d(2024, 6, 1), d(2024, 6, 30)));
    form.MinDateEdit->setText(minText);
    form.MaxDateEdit->setText(maxText);
    form.RefreshBtn->click();
    QCOMPARE(f.ui.prompter.texts(), QStringList{message});
    // The joining list still holds J01 and J02 from June.
    QCOMPARE(codes(form.query(3)).size(), 2);
}

void TstRSGZTXForm::listThatCannotBeReadIsReported()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // H_GRZZ backs the certificate list, the last one. Dropping it lets lists 0 to 7 open, while
    // the form's construction reports a single message.
    AppDb().execute(QStringLiteral("drop table H_GRZZ"));
    // The window still opens, with the lists read before the failing one.
    TRSGZTXForm form;
    QCOMPARE(f.ui.prompter.shown().size(), 1);
    QVERIFY(!f.ui.prompter.last().message.text.isEmpty());
    for (int i = 0; i < 8; ++i)
        QVERIFY(form.query(i)->isOpen());
    QVERIFY(!form.query(8)->isOpen());
    // With the table gone every later refresh fails as well.
    QVERIFY(!form.RefreshBtnClick());
}

void TstRSGZTXForm::exportAndPrintTheActiveList()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    TRSGZTXForm form;
    QVERIFY(refresh(form, d(2024, 6, 1), d(2024, 6, 30)));
    form.RSTXPageControl->setCurrentIndex(4);
    QCOMPARE(form.activeList(), 4);

    // The file dialog is scripted to answer with this path inside the test's program directory.
    const QString chosen = QDir(f.t.programDir()).filePath(QStringLiteral("名单.XLS"));
    f.ui.fileDialogs.choose(chosen);
    form.ToExcel->click();
    // The proposed name is the tab text followed by 列表 and today's date as yyyyMMdd, taken from
    // the fixture clock (2024-01-05).
    QCOMPARE(f.ui.fileDialogs.last().proposedName, QStringLiteral("转正的职员列表20240105"));
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("导出成功！")});
    QVERIFY(QFileInfo(chosen).size() > 0);

    form.RSTXPageControl->setCurrentIndex(1);
    // Points the printer at the active grid with the tab's title as its header; printToPdf returns
    // a page count.
    form.preparePrint();
    QCOMPARE(form.ListPrintDBGridEh->grid(), form.grid(1));
    QCOMPARE(form.ListPrintDBGridEh->headerLines(), QStringList{QStringLiteral("到期的合同列表")});
    QCOMPARE(form.ListPrintDBGridEh->margins(), QMarginsF(1, 1, 1, 1));
    QVERIFY(form.ListPrintDBGridEh->printToPdf(QDir(f.t.programDir()).filePath(QStringLiteral("p.pdf"))) >= 1);
    // 打印 on another tab previews that list.
    form.RSTXPageControl->setCurrentIndex(8);
    QString previewed;
    // Queued before the click, so it runs inside the preview's modal loop. Closing the preview
    // lets PrintBtn->click() return.
    QTimer::singleShot(0, [&] {
        if (QWidget *preview = QApplication::activeModalWidget()) {
            previewed = preview->windowTitle();
            preview->close();
        }
    });
    form.PrintBtn->click();
    QCOMPARE(previewed, QStringLiteral("打印预览"));
    QCOMPARE(form.ListPrintDBGridEh->grid(), form.grid(8));
    QCOMPARE(form.ListPrintDBGridEh->headerLines(), QStringList{QStringLiteral("到期的证照列表")});
    QVERIFY(f.ui.errors().isEmpty());
}

void TstRSGZTXForm::titleClickSorts()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    TRSGZTXForm form;
    // A two-year window lists all nine staff with a birth date.
    QVERIFY(refresh(form, d(2023, 3, 1), d(2025, 3, 1)));
    DataGrid *grid = form.grid(0);
    // Code descending after two clicks on its title; a new 查询 keeps the order.
    for (int click = 0; click < 2; ++click)
        Q_EMIT grid->titleBtnClick(0, &grid->column(0));
    QCOMPARE(grid->column(0).caption(), QStringLiteral("职员编号▽"));
    QCOMPARE(codes(form.query(0)).first(), QStringLiteral("B10"));
    QVERIFY(form.RefreshBtnClick());
    QCOMPARE(codes(form.query(0)).first(), QStringLiteral("B10"));
}

void TstRSGZTXForm::settingsOfTheActiveList()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    TRSGZTXForm form;
    QVERIFY(refresh(form, d(2024, 6, 1), d(2024, 6, 30)));
    form.RSTXPageControl->setCurrentIndex(8);
    QStringList listed;
    // Queued before SetBtn opens the settings dialog modally. ListADOQuery holds one row per grid
    // column in grid order, and a State of 0 hides that column. Without a dialog the callback
    // returns, and the comparison of listed fails.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<TLISTShowSZForm *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // Hide 发证机构 and switch the filter row on.
        DataSet &list = *dialog->ListADOQuery;
        for (list.first(); !list.eof(); list.next()) {
            listed << list.value(QStringLiteral("Name")).toString();
            if (list.value(QStringLiteral("Name")).toString() == QStringLiteral("发证机构")) {
                list.edit();
                list.setValue(QStringLiteral("State"), 0);
                list.post();
            }
        }
        dialog->xsCheckBox->setChecked(true);
        dialog->OKBtn->trigger();
    });
    // The settings apply only to the active tab's grid (list 8), so the filter row of list 1 stays
    // off.
    form.SetBtn->click();
    QCOMPARE(listed.join(QLatin1Char(' ')),
             QStringLiteral("证照编号 证照名称 失效日期 职员编号 职员姓名 性别 出生日期 部门名称 发证机构 取得日期 手机 办公电话 家庭电话 邮箱"));
    DataGrid *grid = form.grid(8);
    QVERIFY(!grid->columnByField(QStringLiteral("FZJG"))->isVisible());
    QVERIFY(grid->columnByField(QStringLiteral("QDRQ"))->isVisible());
    QVERIFY(grid->isFilterRowVisible());
    // The other lists are left as they were.
    QVERIFY(!form.grid(1)->isFilterRowVisible());
    QVERIFY(f.ui.errors().isEmpty());
}

void TstRSGZTXForm::startupTimerOpensAfterLogin()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // Admin looks after the subtree 0101; the parameter asks for the reminder at start.
    AppDb().execute(QStringLiteral("update S_CZRYB set DeptLvCode = :lv where Code = 'Admin'"),
                    QVariantMap{{QStringLiteral("lv"), QStringLiteral("0101")}});
    AppDb().execute(QStringLiteral("update S_XTCS set CSSZ = '1' where CSBH = 0"));
    f.ui.clock.setToday(d(2023, 12, 20));
    TQuendrelMainForm main;
    QVERIFY(main.FormCreate());
    main.FormShow();
    // A timer tick before anyone has logged in must not open the reminder.
    main.MainTimerTimer();
    QVERIFY(!QApplication::activeModalWidget());   // nobody has logged in: it waits

    QStringList seen;
    int reminders = 0;
    int waits = 0;
    // The login dialog, then the reminder, each answered from inside its own event loop.
    std::function<void()> answer = [&] {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *login = qobject_cast<TLoginForm *>(modal)) {
            login->CodeTextEdit->setText(QStringLiteral("Admin"));
            login->PassTextEdit->clear();
            QTimer::singleShot(0, answer);
            login->Okbtn->click();
        } else if (auto *reminder = qobject_cast<TRSGZTXForm *>(modal)) {
            ++reminders;
            seen = codes(reminder->query(0));
            reminder->CloseBtn->click();
        } else if (++waits < 100) {
            QTimer::singleShot(10, answer);
        }
    };
    QTimer::singleShot(0, answer);
    // Opens the login dialog modally; the queued answer fills it in.
    main.action(QStringLiteral("m_xtdl"))->trigger();
    QCOMPARE(reminders, 1);
    // Birthdays from 20 December to 20 January of the subtree 0101 only (B03 is in 0102).
    QCOMPARE(seen.join(QLatin1Char(' ')), QStringLiteral("B04 B05 B06 B02"));
    // Once closed, the reminder is not kept among the main form's windows.
    QVERIFY(!main.windows().find<TRSGZTXForm>());
    // The menu item opens it again.
    QTimer::singleShot(0, answer);
    main.action(QStringLiteral("b_rcgztx"))->trigger();
    QCOMPARE(reminders, 2);
    QVERIFY(f.ui.errors().isEmpty());
}

// QTEST_MAIN supplies main(). The moc include is needed because the Q_OBJECT test class is
// declared in this .cpp file.
QTEST_MAIN(TstRSGZTXForm)
#include "tst_rsgztx_form.moc"
