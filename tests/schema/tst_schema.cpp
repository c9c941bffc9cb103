/*
 * Checks the schema dictionary, the tables it creates and the rows delivered into a new database.
 * The expected tables and columns are written out here independently, so a slip in the dictionary
 * cannot hide itself. Small helpers wrap scalar and single-column queries. Most tests take a
 * TestDb, run CreateDatabaseContent with CreateOptions (demo data, synthetic staff, reference
 * date) and then query the result. Tests that need type hints call InstallSchemaTypeHints first,
 * and one clears the provider afterwards. The same assertions run on the embedded engine and on a
 * server, branching only where the engines word their errors differently.
 */
#include "data_set.h"
#include "schema.h"
#include "test_db.h"
#include "text_helpers.h"
#include "type_hints.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every table and column the program uses, written out here on
// their own so that a slip in the dictionary cannot hide itself.
const char *const ExpectedTables[] = {
    "S_CZRYB: Id Code Name Pass DeptLvCode MyFlag MyTag",
    "S_FunctionList: Id Name Code BarCode Xtbs",
    "S_CZRYFunction: Id RYId FId XTbs CZQX",
    "S_XTCS: CSBH CSSZ",
    "S_DMMC: Id Name Xtbs",
    "S_DMDZB: Id DMFL CODE Name",
    "S_SJDRGZ: Id TabelName ZDMC ZDMS DRLH",
    "S_Temp: id Code Name State",
    "H_Staffer: Id Code IdCard Name PyJm CSRQ Sex DeptId DeptLvCode HYZK ZZMM OldAdd HKSZD Minzu GZGW GWLB YGXS "
    "ZHICHENG XZJB JSDJ GZJB JTDZ TXDZ YZBM JTDH YDDH BGDH Email ZZXL BYXX SXZY BYRQ GZRQ TXRQ RZRQ Syqx LZRQ ZZRQ "
    "WorkType XYKH FKYH HTQDRQ HTDQRQ GRJL GZYJ JSTC Lefthand Righthand Zdyxm1 Zdyxm2 Zdyxm3 Zdyxm4 Zdyxm5 Zdyxm6 "
    "Zdyxm7 Zdyxm8 Zdyxm9 Zdyxm10 Zdyxm11 Zdyxm12 Zdyxm13 Zdyxm14 Zdyxm15 Zdyxm16 Zdyxm17 Zdyxm18 Zdyxm19 Zdyxm20 "
    "Zdyxm21 MyMemo State MyTag MyFlag Photo RState",
    "H_Depart: Id LvCode PLvCode Code Name FZRM LXDH Czdh MyMemo YHPZB MyTag MyFlag",
    "H_GZJL: Id StafferId MyMemo KSRQ JSRQ Dwmc DEPT ZHWU",
    "H_JYJL: Id StafferId MyMemo KSRQ JSRQ School sxzy",
    "H_SHGX: Id StafferId MyMemo Name shgx CSRQ GZDW LXDH",
    "H_HTGL: Id StafferId MyMemo HTBH HTLX HTMC QDRQ KSRQ SXRQ LYSCH HTZT FWKSRQ FWJSRQ SYKSRQ SYJSRQ SFQRZ SFCSHK "
    "SFBSMMTK SFJZXZTK SFXB OldIdCard QDDW DWDB",
    "H_DDJL: Id StafferId MyMemo DDRQ DQBM DHBM DQDW DHDW DQZW DHZW DDYY JBRY",
    "H_KPJL: Id StafferId KHRQ KHLX KHQJ KHNR KHJG KHPJ KHR",
    "H_PXJL: Id StafferId MyMemo PXMC PXNR PXJG KSRQ JSRQ PXFY PXCJ",
    "H_JCJL: Id StafferId JCFL JCNR JCJE QFRQ SXRQ BZRY CXRQ CXYY",
    "H_GRZZ: Id StafferId MyMemo ZZMC ZZBH FZJG QDRQ SXRQ",
    "H_ZCPD: Id StafferId MyMemo Name QDRQ SPZW PYRQ DQRQ PYDW WYQK WYTGRQ JSJQK JSJTGRQ",
    "H_TJJL: Id StafferId Tjrq Tjyy Tjqk",
    "H_StafferSX: Id Name Sfqy",
    "H_StafferSXXX: Id SxId Name",
    "H_Depart_Temp: id lvcode plvcode code name fzrm lxdh czdh Mymemo YHPZB",
    "H_Staffer_Temp: id Code Name PYJM Sex CSRQ IdCard State DeptCode HYZK ZZMM Minzu OldAdd HKSZD ZZXL BYXX SXZY BYRQ "
    "GZRQ RZRQ ZZRQ LZRQ TXRQ Syqx YGXS ZHICHENG GZGW JTDZ TXDZ YZBM JTDH YDDH BGDH Email XZJB GZJB JSDJ FKYH XYKH "
    "Zdyxm1 Zdyxm2 Zdyxm3 Zdyxm4 Zdyxm5 Zdyxm6 Zdyxm7 Zdyxm8 Zdyxm9 Zdyxm10 Zdyxm11 Zdyxm12 Zdyxm13 Zdyxm14 Zdyxm15 "
    "Zdyxm16 Zdyxm17 Zdyxm18 Zdyxm19 Zdyxm20 Zdyxm21 DeptId DeptLvCode",
    "H_HTGL_Temp: HTBH HTLX HTMC HTZT StafferCode LYSCH SFCSHK SFBSMMTK SFJZXZTK SFQRZ SFXB OldIdCard MyMemo QDRQ KSRQ "
    "SXRQ FWKSRQ FWJSRQ SYKSRQ SYJSRQ StafferId",
};

// These are the staff sub-record tables. Each has a StafferId column holding an H_Staffer.Id,
// which the demo and synthetic tests check with anti-joins that must find no rows.
const char *const SubRecordTables[] = {"H_GZJL", "H_JYJL", "H_SHGX", "H_HTGL", "H_DDJL", "H_KPJL",
                                       "H_PXJL", "H_JCJL", "H_GRZZ", "H_ZCPD", "H_TJJL"};

// Coded columns and the code category that feeds each.
struct Coded {
    const char *table;
    const char *field;
    int category;
};
// Each entry pairs a column with an S_DMDZB.DMFL category. demoDataIsConsistent requires every
// non-NULL value to equal a Name in that category. The categories are the ones deliveredRows
// expects to find flagged in S_DMMC.
const Coded CodedColumns[] = {
    {"H_Staffer", "Minzu", 1},  {"H_Staffer", "ZZMM", 2},      {"H_Staffer", "HYZK", 3},  {"H_Staffer", "ZZXL", 4},
    {"H_Staffer", "SXZY", 5},   {"H_Staffer", "State", 6},     {"H_Staffer", "XZJB", 9},  {"H_Staffer", "GZJB", 10},
    {"H_Staffer", "ZHICHENG", 11}, {"H_Staffer", "GZGW", 12},  {"H_Staffer", "JSDJ", 14}, {"H_Staffer", "YGXS", 15},
    {"H_Staffer", "FKYH", 21},  {"H_HTGL", "HTLX", 17},        {"H_KPJL", "KHLX", 18},    {"H_KPJL", "KHQJ", 19},
    {"H_KPJL", "KHJG", 20},     {"H_HTGL", "HTZT", 41},
};

// Decodes a UTF-8 literal, so the Chinese texts in the literals above and below arrive intact.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Returns the first value of the query as an int, so a NULL result such as max over an empty table
// gives 0.
int count(Database &db, const QString &sql, const QVariantMap &params = {})
{
    return db.scalar(sql, params).toInt();
}

// Collects the first column of every row as text, in the order the query returns them. An empty
// result yields an empty list.
QStringList column(Database &db, const QString &sql, const QVariantMap &params = {})
{
    QStringList out;
    QSqlQuery q = db.exec(sql, params);
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// Row counts of every table whose rows the demo writes.
QMap<QString, int> demoCounts(Database &db)
{
    // Keyed by table name. QMap keeps its keys sorted, so two maps compare equal only when every
    // listed table has the same row count.
    QMap<QString, int> out;
    QStringList tables{QStringLiteral("H_Depart"), QStringLiteral("H_Staffer")};
    for (const char *t : SubRecordTables)
        tables << s(t);
    for (const QString &t : tables)
        out.insert(t, count(db, QStringLiteral("SELECT count(*) FROM %1").arg(t)));
    return out;
}

// The next birthday on or after `from` of someone born on `birth` (29 February: 28 February).
QDate nextBirthday(const QDate &birth, const QDate &from)
{
    // Tries the year of from and then the next year. With from 2024-12-20 and a birth on 5
    // January, 2024-01-05 lies before from, so 2025-01-05 is returned.
    for (int year = from.year(); year <= from.year() + 1; ++year) {
        QDate d(year, birth.month(), birth.day());
        // For a valid birth date, the date is invalid only for 29 February in a non-leap year, and
        // then 28 February is used.
        if (!d.isValid())
            d = QDate(year, 2, 28);
        if (d >= from)
            return d;
    }
    // Not reached, because the candidate in the following year always lies after from.
    return {};
}

// Options for a database with only the delivered rows, without departments or staff. Every other
// option keeps its default.
CreateOptions noDemo()
{
    CreateOptions o;
    o.demoData = false;
    return o;
}

} // namespace

class TstSchema : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void dictionaryMendsAndTypeHints();
    void everyTableAndFieldExists();
    void automaticKeysComeBack_data();
    void automaticKeysComeBack();
    void datesPicturesAndLongTextsRoundTrip();
    void columnsRefuseAlike_data();
    void columnsRefuseAlike();
    void deliveredRows();
    void demoDataIsConsistent();
    void syntheticStaff_data();
    void syntheticStaff();
    void embeddedFileCreation();
    void loadedColumnsKnowTheirTypesAndSizes();
};

void TstSchema::dictionaryMendsAndTypeHints()
{
    // A name of 20 characters has 20 initials; an attribute option may be 250 characters.
    for (const char *table : {"H_Staffer", "h_staffer_temp"}) {
        // Both spellings of the table and of the field resolve, so dictionary lookups ignore case.
        QCOMPARE(FindField(s(table), QStringLiteral("pyjm"))->size, 20);
        // Covers ZDYXM1 through ZDYXM21, all 21 custom attribute columns, in both the staff table
        // and its import table.
        for (int n = 1; n <= 21; ++n)
            QCOMPARE(FindField(s(table), QStringLiteral("ZDYXM%1").arg(n))->size, 250);
    }
    QCOMPARE(FindField(QStringLiteral("S_CZRYFunction"), QStringLiteral("Id"))->type, FieldType::AutoKey);
    QCOMPARE(FindField(QStringLiteral("S_XTCS"), QStringLiteral("CSSZ"))->size, 200);
    QCOMPARE(FindField(QStringLiteral("H_Staffer"), QStringLiteral("Minzu"))->codeCategory, 1);
    QCOMPARE(FindField(QStringLiteral("H_Staffer"), QStringLiteral("Code"))->caption, QStringLiteral("职工编号"));
    // Unknown names give a null result rather than an exception, which is what lets these calls
    // sit directly inside QVERIFY.
    QVERIFY(!FindField(QStringLiteral("H_Staffer"), QStringLiteral("Nope")));
    QVERIFY(!FindTable(QStringLiteral("H_Nope")));

    // Type hints answer only once installed.
    InstallSchemaTypeHints();
    QCOMPARE(typeHint(QStringLiteral("h_staffer"), QStringLiteral("csrq")), QMetaType::QDate);
    // With an empty table name, a column resolves when its type is the same in every table that
    // has it, as for CSRQ and SXRQ.
    QCOMPARE(typeHint(QString(), QStringLiteral("CSRQ")), QMetaType::QDate);
    QCOMPARE(typeHint(QString(), QStringLiteral("sxrq")), QMetaType::QDate);
    QCOMPARE(typeHint(QStringLiteral("H_Staffer"), QStringLiteral("Photo")), QMetaType::QByteArray);
    QCOMPARE(typeHint(QStringLiteral("H_PXJL"), QStringLiteral("PXFY")), QMetaType::Double);
    QCOMPARE(typeHint(QStringLiteral("H_Depart"), QStringLiteral("YHPZB")), QMetaType::Double);
    QCOMPARE(typeHint(QStringLiteral("S_DMDZB"), QStringLiteral("dmfl")), QMetaType::Int);
    QCOMPARE(typeHint(QStringLiteral("H_Staffer"), QStringLiteral("Code")), QMetaType::QString);
    // "Id" is text in some tables and a number in others: no answer without the table.
    QCOMPARE(typeHint(QString(), QStringLiteral("Id")), QMetaType::UnknownType);
    QCOMPARE(typeHint(QStringLiteral("H_GZJL"), QStringLiteral("Id")), QMetaType::Int);
    QCOMPARE(typeHint(QStringLiteral("H_Nope"), QStringLiteral("Id")), QMetaType::UnknownType);
    // Clears the provider so later tests start without hints. columnsRefuseAlike and
    // loadedColumnsKnowTheirTypesAndSizes install it again themselves.
    setTypeHintProvider({});
}

void TstSchema::everyTableAndFieldExists()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    CreateDatabaseContent(db, noDemo());
    // Each entry reads "Table: col col ...". section splits it at the colon, and splitting the
    // rest on spaces skips the empty part left by the leading space.
    for (const char *line : ExpectedTables) {
        const QString entry = s(line);
        const QString table = entry.section(QLatin1Char(':'), 0, 0);
        const QStringList expected = entry.section(QLatin1Char(':'), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        QVERIFY2(db.hasTable(table), qPrintable(table));
        QSet<QString> actual;
        // Names are compared lower-cased, since an engine may fold identifier case.
        for (const QString &c : db.columns(table))
            actual << c.toLower();
        for (const QString &f : expected)
            QVERIFY2(actual.contains(f.toLower()), qPrintable(table + QLatin1Char('.') + f));
        // Every expected column was found above, so equal sizes also rule out extra columns in the
        // table, as long as the expected list has no duplicates.
        QCOMPARE(actual.size(), expected.size());
    }
}

void TstSchema::automaticKeysComeBack_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    // Each row inserts into one non-key column only, so Id must come from the engine's automatic
    // key. The values satisfy whatever that column needs.
    QTest::newRow("S_DMDZB") << QStringLiteral("S_DMDZB") << QStringLiteral("DMFL") << QVariant(6);
    QTest::newRow("S_CZRYFunction") << QStringLiteral("S_CZRYFunction") << QStringLiteral("FId") << QVariant(QStringLiteral("0101"));
    QTest::newRow("H_StafferSXXX") << QStringLiteral("H_StafferSXXX") << QStringLiteral("SxId") << QVariant(1);
    for (const char *table : SubRecordTables)
        QTest::newRow(table) << s(table) << QStringLiteral("StafferId") << QVariant(QStringLiteral("24010112000000012345"));
}

void TstSchema::automaticKeysComeBack()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    TestDb t;
    Database &db = t.db();
    CreateDatabaseContent(db, CreateOptions());
    // This is max(Id) over the rows CreateDatabaseContent delivered, or 0 when the table is empty,
    // because a NULL converts to 0.
    const int before = db.scalar(QStringLiteral("SELECT max(Id) FROM %1").arg(table)).toInt();
    const QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (:v)").arg(table, field);
    // Two inserts with the same value show that keys keep rising and are returned for each row,
    // not reused.
    const QVariant k1 = db.insertReturning(sql, {{QStringLiteral("v"), value}}, QStringLiteral("Id"));
    const QVariant k2 = db.insertReturning(sql, {{QStringLiteral("v"), value}}, QStringLiteral("Id"));
    QVERIFY(k1.toInt() > before);
    QVERIFY(k2.toInt() > k1.toInt());
    // The returned key must name exactly one stored row.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM %1 WHERE Id = :k").arg(table), {{QStringLiteral("k"), k2}}), 1);
}

void TstSchema::datesPicturesAndLongTextsRoundTrip()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    CreateDatabaseContent(db, noDemo());

    // The photo bytes mix a header, quote characters, a backslash, every byte value 0 to 255 and
    // embedded zero bytes. Any text-based escaping, or truncation at a zero byte, would change the
    // stored blob. The explicit lengths 20 and 5 keep zero bytes that a plain C string would end
    // at.
    QByteArray jpeg("\xFF\xD8\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 20);
    jpeg += "O'Brien''\x27\\";
    for (int b = 0; b < 256; ++b)
        jpeg += char(b);
    jpeg += QByteArray("\x00\x27\x00\xFF\xD9", 5);
    QString memo;
    const QString phrase = QStringLiteral("人事档案管理系统：职工‘技术特长’说明。");
    // Repeats the phrase and then cuts it to exactly 512 characters, giving a long memo made only
    // of multi-byte characters.
    while (memo.size() < 512)
        memo += phrase;
    memo.truncate(512);
    // The 20 initials and the 250-character option are the column limits asserted in
    // dictionaryMendsAndTypeHints, stored here at full length.
    const QString initials = QStringLiteral("abcdefghijklmnopqrst");
    const QString option = QString(250, QChar(u'选'));

    const QString insert = QStringLiteral("INSERT INTO H_Staffer (Id, Code, Name, PyJm, CSRQ, Photo, JSTC, Zdyxm21) "
                                          "VALUES (:id, :code, :name, :pyjm, :csrq, :photo, :jstc, :z)");
    // Birth date 29 February 2024 checks that a leap day survives the round trip.
    db.execute(insert, {{"id", QStringLiteral("24010112000000000001")}, {"code", QStringLiteral("010001")},
                        {"name", QStringLiteral("张三")}, {"pyjm", initials}, {"csrq", QDate(2024, 2, 29)},
                        {"photo", jpeg}, {"jstc", memo}, {"z", option}});
    // The second row stores a NULL photo and empty texts. Its birth date in the previous year
    // gives the range queries below a row to exclude.
    db.execute(insert, {{"id", QStringLiteral("24010112000000000002")}, {"code", QStringLiteral("010002")},
                        {"name", QStringLiteral("李四")}, {"pyjm", QStringLiteral("ls")}, {"csrq", QDate(2023, 12, 31)},
                        {"photo", QVariant()}, {"jstc", QString()}, {"z", QString()}});

    QSqlQuery q = db.exec(QStringLiteral("SELECT CSRQ, Photo, JSTC, PyJm, Zdyxm21 FROM H_Staffer WHERE Code = :c"),
                          QVariantMap{{"c", QStringLiteral("010001")}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDate(), QDate(2024, 2, 29));
    QCOMPARE(q.value(1).toByteArray(), jpeg);
    QCOMPARE(q.value(2).toString(), memo);
    QCOMPARE(q.value(3).toString(), initials);
    QCOMPARE(q.value(4).toString(), option);

    // Date parameters must compare as dates. Only 010001 falls in 2024-01-01 to 2024-02-29, and
    // only 010002 lies before 2024.
    const QVariantMap range{{"from", QDate(2024, 1, 1)}, {"to", QDate(2024, 2, 29)}};
    QCOMPARE(column(db, QStringLiteral("SELECT Code FROM H_Staffer WHERE CSRQ >= :from AND CSRQ <= :to"), range),
             QStringList{QStringLiteral("010001")});
    QCOMPARE(column(db, QStringLiteral("SELECT Code FROM H_Staffer WHERE CSRQ < :from"), {{"from", QDate(2024, 1, 1)}}),
             QStringList{QStringLiteral("010002")});
    // BETWEEN includes both ends, and DESC puts 2024-02-29 ahead of 2023-12-31.
    QCOMPARE(column(db, QStringLiteral("SELECT Code FROM H_Staffer WHERE CSRQ BETWEEN :a AND :b ORDER BY CSRQ DESC"),
                    {{"a", QDate(2023, 12, 31)}, {"b", QDate(2024, 3, 1)}}),
             (QStringList{QStringLiteral("010001"), QStringLiteral("010002")}));
}

// Each engine refuses the same values: a text longer than its column, counted in characters, and
// a date column's value that is no day. A refused text is told by its field's caption (the
// column's name where it has none), however written.
void TstSchema::columnsRefuseAlike_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("refusal");   // empty: taken
    const QString updatePass = QStringLiteral("UPDATE S_CZRYB SET Pass = :v WHERE Id = 'x1'");
    const QString insertName = QStringLiteral("INSERT INTO S_CZRYB (Id, Code, Name) VALUES ('x2', 'c2', :v)");
    const QString setDate = QStringLiteral("UPDATE H_DDJL SET DDRQ = :v");
    // A row with an empty refusal must be taken. For any other row, DbError must be thrown, and
    // where it is compared, its message must contain the refusal text. 68 characters exceeds
    // Pass's limit of 40.
    QTest::newRow("stored-password text of 68 characters") << updatePass << QVariant(QString(68, QLatin1Char('A')))
                                                            << "字段“Pass”最多40个字符";
    QTest::newRow("40 characters fit") << updatePass << QVariant(QString(40, QLatin1Char('A'))) << "";
    // Limits count characters, not bytes: 20 Chinese characters fit Name, while 21 are refused.
    QTest::newRow("20 Chinese characters fit") << insertName << QVariant(QString(20, QChar(u'张'))) << "";
    QTest::newRow("21 Chinese characters") << insertName << QVariant(QString(21, QChar(u'张'))) << "字段“操作员”最多20个字符";
    QTest::newRow("a date") << setDate << QVariant(QDate(2024, 2, 29)) << "";
    QTest::newRow("a date as text") << setDate << QVariant(QStringLiteral("2024-02-29")) << "";
    // An impossible day, an empty string and arbitrary text must all be refused for a date column.
    // A QDate and an ISO date string are taken.
    QTest::newRow("30 February") << setDate << QVariant(QStringLiteral("2024-02-30")) << "调动日期";
    QTest::newRow("empty text for a date") << setDate << QVariant(QStringLiteral("")) << "调动日期";
    QTest::newRow("no date at all") << setDate << QVariant(QStringLiteral("abc")) << "调动日期";
}

void TstSchema::columnsRefuseAlike()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, sql);
    QFETCH(QVariant, value);
    QFETCH(QString, refusal);
    InstallSchemaTypeHints();
    TestDb t;
    Database &db = t.db();
    // Only the two tables under test are created, straight from the dictionary, with statements
    // chosen for this engine's kind.
    for (const char *table : {"S_CZRYB", "H_DDJL"})
        for (const QString &statement : CreateTableStatements(*FindTable(s(table)), db.kind()))
            db.execute(statement);
    // Row x1 is the target of the Pass update. The H_DDJL row holds the date that any refused
    // update must leave unchanged.
    db.execute(QStringLiteral("INSERT INTO S_CZRYB (Id, Code, Name) VALUES ('x1', 'c1', 'n1')"));
    db.execute(QStringLiteral("INSERT INTO H_DDJL (StafferId, DDRQ) VALUES ('x1', :d)"), QVariantMap{{"d", QDate(2024, 1, 1)}});
    if (refusal.isEmpty()) {
        // An accepted value must change exactly one row.
        QCOMPARE(db.execute(sql, QVariantMap{{"v", value}}), 1);
        return;
    }
    try {
        db.execute(sql, QVariantMap{{"v", value}});
        QFAIL("the value was taken");
    } catch (const DbError &e) {
        // PostgreSQL refuses a faulty date before any column is known: only SQLite's check
        // names it, so a date refusal is compared by what both say about the value.
        if (refusal.startsWith(QStringLiteral("字段")) || !db.isServer())
            QVERIFY2(e.message().contains(refusal), qPrintable(e.message()));
    }
    // After a refusal nothing has changed: S_CZRYB still holds only x1, and the date still reads
    // 2024-01-01. left(10) drops any time part an engine appends.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_CZRYB")), 1);
    QCOMPARE(column(db, QStringLiteral("SELECT DDRQ FROM H_DDJL")).join(QString()).left(10), QStringLiteral("2024-01-01"));

    // Through the cache the same (computed columns, whose limit the dataset cannot know).
    if (!refusal.startsWith(QStringLiteral("字段")))
        return;
    // This path is taken only for length refusals, not date refusals. The edit is kept in the
    // dataset's cache by post, and the refusal is expected when applyUpdates writes the row back
    // to S_CZRYB by Id.
    DataSet set;
    set.open(db, QStringLiteral("SELECT Id, Name || '' AS Name, Pass || '' AS Pass FROM S_CZRYB"));
    set.edit();
    // The column edited is the same one the statement targeted: Pass when the statement contains
    // it, otherwise Name.
    set.setValue(sql.contains(QStringLiteral("Pass")) ? QStringLiteral("Pass") : QStringLiteral("Name"), value);
    set.post();
    Transaction tr(db);
    try {
        set.applyUpdates(db, QStringLiteral("S_CZRYB"), {QStringLiteral("Id")});
        QFAIL("the value was taken");
    } catch (const DbError &e) {
        QVERIFY2(e.message().contains(refusal, Qt::CaseInsensitive), qPrintable(e.message()));   // PostgreSQL folds names
    }
}

void TstSchema::deliveredRows()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    CreateDatabaseContent(db, noDemo());

    // Parameters, with the organisation name in row 90.
    QCOMPARE(column(db, QStringLiteral("SELECT CSBH FROM S_XTCS ORDER BY CSBH")),
             (QStringList{"0", "1", "90", "91", "92", "93", "94"}));
    // Parameters 0 and 1 are delivered with the value 1, and parameter 90 must hold some non-empty
    // text.
    QCOMPARE(db.scalar(QStringLiteral("SELECT CSSZ FROM S_XTCS WHERE CSBH = 0")).toString(), QStringLiteral("1"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT CSSZ FROM S_XTCS WHERE CSBH = 1")).toString(), QStringLiteral("1"));
    QVERIFY(!db.scalar(QStringLiteral("SELECT CSSZ FROM S_XTCS WHERE CSBH = 90")).toString().isEmpty());

    // Functions: one per rights-governed menu item, in menu order by Id.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_FunctionList")), 31);
    const QStringList codes = column(db, QStringLiteral("SELECT Code FROM S_FunctionList ORDER BY Id"));
    // Turning the codes into a set shows that all 31 are distinct.
    QCOMPARE(QSet<QString>(codes.cbegin(), codes.cend()).size(), 31);
    for (const QString &c : codes)
        QVERIFY2(c.startsWith(QLatin1String("m_")) && c.size() > 2, qPrintable(c));
    // Ordered by Id, the list must start with m_zzjggl and end with m_DbBackUp.
    QCOMPARE(codes.first(), QStringLiteral("m_zzjggl"));
    QCOMPARE(codes.last(), QStringLiteral("m_DbBackUp"));
    // These menu codes are open to everyone, so they must have no function row.
    for (const char *free : {"m_xtdl", "m_xgmim", "m_Exit", "m_help", "m_About"})
        QVERIFY(!codes.contains(s(free)));
    // Only eight functions carry a non-empty BarCode, in this Id order. m_zydagl is the one whose
    // BarCode is b_zgdagl.
    QCOMPARE(column(db, QStringLiteral("SELECT BarCode FROM S_FunctionList WHERE BarCode <> '' ORDER BY Id")),
             (QStringList{"b_zgdagl", "b_rcgztx", "b_ZGDACX", "b_gcfx", "b_zyfb", "b_gljg", "b_nljghzb", "b_zywhcd"}));
    QCOMPARE(db.scalar(QStringLiteral("SELECT BarCode FROM S_FunctionList WHERE Code = 'm_zydagl'")).toString(),
             QStringLiteral("b_zgdagl"));
    // Every function has Xtbs 1 and a non-NULL BarCode, so an empty string marks a function
    // without one.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_FunctionList WHERE Xtbs <> 1 OR BarCode IS NULL")), 0);

    // The operator Admin: empty password, every right.
    QSqlQuery admin = db.exec(QStringLiteral("SELECT Id, Pass, DeptLvCode, Name FROM S_CZRYB WHERE Code = 'Admin'"));
    QVERIFY(admin.next());
    const QString adminId = admin.value(0).toString();
    // The Admin Id is 20 characters long. A NULL Pass stands for the empty password.
    QCOMPARE(adminId.size(), 20);
    QVERIFY(admin.value(1).isNull());
    QCOMPARE(admin.value(2).toString(), RootDeptLvCode());
    QVERIFY(!admin.next());
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_CZRYB")), 1);
    const QVariantMap id{{"id", adminId}};
    // Admin has one rights row per function. The join shows that each row points at an existing
    // function, with CZQX 1 and the function's own Xtbs.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_CZRYFunction WHERE RYId = :id"), id), 31);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_CZRYFunction r JOIN S_FunctionList f ON f.Id = r.FId "
                                      "WHERE r.RYId = :id AND r.CZQX = 1 AND r.XTbs = f.Xtbs"), id), 31);

    // Code tables: every category flagged for maintenance and holding values numbered 01, 02, ...
    const QStringList categories = column(db, QStringLiteral("SELECT Id FROM S_DMMC WHERE Xtbs = 1 ORDER BY Id"));
    QCOMPARE(categories, (QStringList{"1", "2", "3", "4", "5", "6", "9", "10", "11", "12", "14", "15", "17", "18", "19",
                                      "20", "21", "41"}));
    // No value row may reference a missing category.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_DMDZB v LEFT JOIN S_DMMC c ON c.Id = v.DMFL WHERE c.Id IS NULL")), 0);
    for (const QString &c : categories) {
        const QStringList numbers = column(db, QStringLiteral("SELECT CODE FROM S_DMDZB WHERE DMFL = :c ORDER BY CODE"), {{"c", c.toInt()}});
        QVERIFY2(!numbers.isEmpty(), qPrintable(c));
        // Codes must run 01, 02, ... with no gaps. For example, a category with six values has
        // codes 01 to 06, in CODE order.
        for (int i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers.at(i), ZeroPad(i + 1, 2));
    }
    QCOMPARE(column(db, QStringLiteral("SELECT Name FROM S_DMDZB WHERE DMFL = 6 ORDER BY CODE")),
             (QStringList{"在职", "离职", "辞退", "离休", "退休", "病退"}));
    // Category 1 must hold at least 56 values.
    QVERIFY(count(db, QStringLiteral("SELECT count(*) FROM S_DMDZB WHERE DMFL = 1")) >= 56);

    // Custom attributes 1 to 21, the ones in use with options.
    QStringList expectedIds;
    for (int n = 1; n <= 21; ++n)
        expectedIds << QString::number(n);
    // The expected text list 1 to 21 only matches if ORDER BY sorts Id as a number. Sorting as
    // text would put 10 before 2.
    QCOMPARE(column(db, QStringLiteral("SELECT Id FROM H_StafferSX ORDER BY Id")), expectedIds);
    QVERIFY(count(db, QStringLiteral("SELECT count(*) FROM H_StafferSX WHERE Sfqy = 1")) > 0);
    // Every enabled attribute has at least one option, and no option belongs to a missing
    // attribute.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_StafferSX a WHERE Sfqy = 1 AND NOT EXISTS "
                                      "(SELECT 1 FROM H_StafferSXXX o WHERE o.SxId = a.Id)")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_StafferSXXX o LEFT JOIN H_StafferSX a ON a.Id = o.SxId WHERE a.Id IS NULL")), 0);

    // Import rules: one per field of the default-column tables, listed in table-then-column order.
    struct Rule {
        const char *table;
        int rules;
        const char *field;
        int column;
    };
    // Each Rule gives a table, its rule count, one field and that field's DRLH. H_Staffer has 58
    // rules, but Zdyxm21 reads column 62, so the numbers are not simply 1 to 58. count() is reused
    // here to read that single DRLH as an int.
    for (const Rule &r : {Rule{"H_Depart", 9, "YHPZB", 9}, Rule{"H_Staffer", 58, "Zdyxm21", 62},
                          Rule{"H_HTGL", 20, "StafferCode", 6}}) {
        const QVariantMap tn{{"t", s(r.table)}};
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_SJDRGZ WHERE TabelName = :t"), tn), r.rules);
        QCOMPARE(count(db, QStringLiteral("SELECT DRLH FROM S_SJDRGZ WHERE TabelName = :t AND ZDMC = :f"),
                       {{"t", s(r.table)}, {"f", s(r.field)}}), r.column);
        const QStringList byId = column(db, QStringLiteral("SELECT DRLH FROM S_SJDRGZ WHERE TabelName = :t ORDER BY Id"), tn);
        // Within each table, DRLH rises strictly with Id.
        for (int i = 1; i < byId.size(); ++i)
            QVERIFY(byId.at(i).toInt() > byId.at(i - 1).toInt());
        for (const QString &f : column(db, QStringLiteral("SELECT ZDMC FROM S_SJDRGZ WHERE TabelName = :t"), tn))
            QVERIFY2(FindField(s(r.table), f) || f == QLatin1String("DeptCode") || f == QLatin1String("StafferCode"), qPrintable(f));
    }
    // Rules are stored table by table: 9 for H_Depart, then 58 for H_Staffer, then 20 for H_HTGL,
    // 87 rows in Id order.
    QStringList tableOrder;
    for (const auto &[table, rules] : {std::pair{"H_Depart", 9}, std::pair{"H_Staffer", 58}, std::pair{"H_HTGL", 20}})
        for (int i = 0; i < rules; ++i)
            tableOrder << s(table);
    QCOMPARE(column(db, QStringLiteral("SELECT TabelName FROM S_SJDRGZ ORDER BY Id")), tableOrder);
    QCOMPARE(db.scalar(QStringLiteral("SELECT ZDMS FROM S_SJDRGZ WHERE ZDMC = 'DeptCode'")).toString(), QStringLiteral("部门编号"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ZDMS FROM S_SJDRGZ WHERE ZDMC = 'StafferCode'")).toString(), QStringLiteral("职工编号"));
    QCOMPARE(db.scalar(QStringLiteral("SELECT ZDMS FROM S_SJDRGZ WHERE TabelName = 'H_Staffer' AND ZDMC = 'CSRQ'")).toString(),
             QStringLiteral("出生日期"));
    // Every rule carries a non-empty description.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM S_SJDRGZ WHERE ZDMS IS NULL OR ZDMS = ''")), 0);

    // No demo data asked for: no departments and no staff.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_Depart")), 0);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_Staffer")), 0);
}

void TstSchema::demoDataIsConsistent()
{
    QUENDREL_REQUIRE_DB();
    // A window across New Year, so that the birthday arithmetic has to wrap.
    const QDate today(2024, 12, 20);
    TestDb t;
    Database &db = t.db();
    CreateOptions options;
    // referenceDate anchors the demo's dates, so the reminder windows below are measured from the
    // same day.
    options.referenceDate = today;
    CreateDatabaseContent(db, options);

    // The tree: one root whose level code is the Admin's, the rest hanging off existing parents.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_Depart")), 8);
    // Exactly one department has no parent. Both its LvCode and its Code equal RootDeptLvCode.
    QSqlQuery root = db.exec(QStringLiteral("SELECT LvCode, Code FROM H_Depart WHERE PLvCode IS NULL"));
    QVERIFY(root.next());
    QCOMPARE(root.value(0).toString(), RootDeptLvCode());
    QCOMPARE(root.value(1).toString(), RootDeptLvCode());
    QVERIFY(!root.next());
    QCOMPARE(db.scalar(QStringLiteral("SELECT DeptLvCode FROM S_CZRYB WHERE Code = 'Admin'")).toString(), RootDeptLvCode());
    QSqlQuery depts = db.exec(QStringLiteral("SELECT d.LvCode, d.PLvCode, d.Code, p.LvCode FROM H_Depart d "
                                             "LEFT JOIN H_Depart p ON p.LvCode = d.PLvCode WHERE d.PLvCode IS NOT NULL"));
    QSet<int> depths;
    while (depts.next()) {
        const QString lv = depts.value(0).toString();
        const QString plv = depts.value(1).toString();
        // The left join finds no parent when a PLvCode names a missing department.
        QVERIFY2(!depts.value(3).isNull(), qPrintable(lv));
        // A child's level code is its parent's code plus two more characters. For a parent P,
        // children are P followed by two characters.
        QVERIFY2(lv.size() == plv.size() + 2 && lv.startsWith(plv), qPrintable(lv));
        // A department's Code is its level code without the first two characters.
        QCOMPARE(depts.value(2).toString(), lv.mid(2));
        depths << lv.size();
    }
    QCOMPARE(depths.size(), 2);   // three levels counting the root

    // Staff: in existing departments with their level codes, numbers by department.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_Staffer")), 40);
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_Staffer s LEFT JOIN H_Depart d ON d.Id = s.DeptId "
                                      "WHERE d.Id IS NULL OR d.LvCode <> s.DeptLvCode")), 0);
    QSqlQuery staff = db.exec(QStringLiteral("SELECT s.Id, s.Code, s.Name, s.PyJm, d.Code, s.IdCard, s.Sex FROM H_Staffer s "
                                             "JOIN H_Depart d ON d.Id = s.DeptId"));
    QSet<QString> ids;
    QSet<QString> numbers;
    const QRegularExpression twentyDigits(QStringLiteral("^\\d{20}$"));
    while (staff.next()) {
        const QString code = staff.value(1).toString();
        ids << staff.value(0).toString();
        numbers << code;
        QVERIFY2(twentyDigits.match(staff.value(0).toString()).hasMatch(), qPrintable(staff.value(0).toString()));
        // A staff number is its department's Code followed by exactly four more characters.
        QVERIFY2(code.startsWith(staff.value(4).toString()) && code.size() == staff.value(4).toString().size() + 4, qPrintable(code));
        // PyJm must equal PinyinInitials of the name and have one initial per character.
        QCOMPARE(staff.value(3).toString(), PinyinInitials(staff.value(2).toString()));
        QCOMPARE(staff.value(3).toString().size(), staff.value(2).toString().size());
        const QString idCard = staff.value(5).toString();
        QCOMPARE(idCard.size(), 18);
        // The 17th character of the ID card (index 16) is odd exactly when Sex is 男. Comparing the
        // two booleans checks both directions at once.
        QCOMPARE(idCard.at(16).digitValue() % 2 == 1, staff.value(6).toString() == QStringLiteral("男"));
    }
    QCOMPARE(ids.size(), 40);
    QCOMPARE(numbers.size(), 40);
    // Six distinct states occur, and the coded check below keeps each one a category 6 name.
    QCOMPARE(column(db, QStringLiteral("SELECT DISTINCT State FROM H_Staffer ORDER BY State")).size(), 6);
    QCOMPARE(column(db, QStringLiteral("SELECT DISTINCT Sex FROM H_Staffer")).size(), 2);

    // Sub-records in every table, each belonging to an existing staff member.
    for (const char *table : SubRecordTables) {
        QVERIFY2(count(db, QStringLiteral("SELECT count(*) FROM %1").arg(s(table))) > 0, table);
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM %1 r LEFT JOIN H_Staffer s ON s.Id = r.StafferId "
                                          "WHERE s.Id IS NULL").arg(s(table))), 0);
    }
    // Coded columns hold texts of their categories.
    for (const Coded &c : CodedColumns) {
        // arg with two strings fills every %1 and %2, which is why x.%2 can appear twice. The
        // following arg then fills the remaining %3 with the category.
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM %1 x WHERE x.%2 IS NOT NULL AND NOT EXISTS "
                                          "(SELECT 1 FROM S_DMDZB v WHERE v.DMFL = %3 AND v.Name = x.%2)")
                               .arg(s(c.table), s(c.field)).arg(c.category)), 0);
    }
    // Contract numbers are unique, because the row count equals the number of distinct HTBH
    // values.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_HTGL")), column(db, QStringLiteral("SELECT DISTINCT HTBH FROM H_HTGL")).size());

    // Every reminder list has something in the month after the day of creation.
    const QVariantMap window{{"from", today}, {"to", today.addMonths(1)}};
    int birthdays = 0;
    // Birthdays ignore the year, so each birth date is moved to its next occurrence from today.
    // With today 2024-12-20, the window ends on 2025-01-20, and January birthdays only count
    // because of that move.
    for (const QString &birth : column(db, QStringLiteral("SELECT CSRQ FROM H_Staffer"))) {
        const QDate next = nextBirthday(QVariant(birth).toDate(), today);
        birthdays += next <= today.addMonths(1) ? 1 : 0;
    }
    QVERIFY(birthdays >= 3);
    // Each reminder query must find at least one row between today and a month later. Leaving and
    // retirement dates count only with a matching state.
    for (const char *sql : {
             "SELECT count(*) FROM H_HTGL WHERE SXRQ >= :from AND SXRQ <= :to",
             "SELECT count(*) FROM H_GRZZ WHERE SXRQ >= :from AND SXRQ <= :to",
             "SELECT count(*) FROM H_Staffer WHERE RZRQ >= :from AND RZRQ <= :to",
             "SELECT count(*) FROM H_Staffer WHERE ZZRQ >= :from AND ZZRQ <= :to",
             "SELECT count(*) FROM H_Staffer WHERE LZRQ >= :from AND LZRQ <= :to AND State IN ('离职', '辞退')",
             "SELECT count(*) FROM H_Staffer WHERE TXRQ >= :from AND TXRQ <= :to AND State IN ('离休', '退休', '病退')",
         })
        QVERIFY2(count(db, s(sql), window) > 0, sql);
    int probationEnds = 0;
    QSqlQuery probation = db.exec(QStringLiteral("SELECT RZRQ, Syqx FROM H_Staffer WHERE RZRQ IS NOT NULL"));
    while (probation.next()) {
        // A NULL Syqx counts as 90 days of probation. For example, someone who joined on
        // 2024-10-01 without a Syqx ends on 2024-12-30, inside the window.
        const QDate end = probation.value(0).toDate().addDays(probation.value(1).isNull() ? 90 : probation.value(1).toInt());
        probationEnds += end >= today && end <= today.addMonths(1) ? 1 : 0;
    }
    QVERIFY(probationEnds > 0);

    // The same rows whatever the day of creation.
    TestDb other;
    CreateOptions later;
    later.referenceDate = QDate(2031, 2, 28);
    CreateDatabaseContent(other.db(), later);
    const QMap<QString, int> counts = demoCounts(db);
    QCOMPARE(demoCounts(other.db()), counts);
    QString summary;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        summary += QStringLiteral("%1=%2 ").arg(it.key()).arg(it.value());
    // Logs the counts so each run records them.
    qInfo("demo rows: %s", qPrintable(summary));
}

void TstSchema::syntheticStaff_data()
{
    QTest::addColumn<bool>("demo");
    QTest::addColumn<int>("synthetic");
    QTest::newRow("with demo") << true << 25;
    QTest::newRow("without demo") << false << 30;
}

void TstSchema::syntheticStaff()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(bool, demo);
    QFETCH(int, synthetic);
    TestDb t;
    Database &db = t.db();
    CreateOptions options;
    options.demoData = demo;
    // Synthetic staff are added to the 40 demo staff when demo data is on, and stand alone when it
    // is off.
    options.syntheticStaff = synthetic;
    CreateDatabaseContent(db, options);

    const int demoStaff = demo ? 40 : 0;
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_Staffer")), demoStaff + synthetic);
    // Staff numbers stay unique across demo and synthetic staff.
    QCOMPARE(column(db, QStringLiteral("SELECT DISTINCT Code FROM H_Staffer")).size(), demoStaff + synthetic);
    // Synthetic staff must also sit in existing departments and carry those departments' level
    // codes.
    QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM H_Staffer s LEFT JOIN H_Depart d ON d.Id = s.DeptId "
                                      "WHERE d.Id IS NULL OR d.LvCode <> s.DeptLvCode")), 0);
    // Every staff member has a contract; every sub-record belongs to a staff member.
    QCOMPARE(count(db, QStringLiteral("SELECT count(DISTINCT StafferId) FROM H_HTGL")), demoStaff + synthetic);
    for (const char *table : SubRecordTables)
        QCOMPARE(count(db, QStringLiteral("SELECT count(*) FROM %1 r LEFT JOIN H_Staffer s ON s.Id = r.StafferId "
                                          "WHERE s.Id IS NULL").arg(s(table))), 0);
}

void TstSchema::embeddedFileCreation()
{
    // The test depends on the embedded file, so a run aimed at a server skips it.
    if (TestDb::serverRequested())
        QSKIP("the file creation is the same on every run");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quendrel.db"));
    // Without demo data, the file still receives the 31 delivered functions.
    CreateEmbeddedDatabase(path, noDemo());
    {
        // The scope closes the database before the file's bytes are read below.
        auto db = Database::openEmbedded(path);
        QCOMPARE(db->scalar(QStringLiteral("SELECT count(*) FROM S_FunctionList")).toInt(), 31);
    }

    // An existing file is refused and left as it was.
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    // Even with different options, an existing path must throw DbError and keep its bytes.
    QVERIFY_THROWS_EXCEPTION(DbError, CreateEmbeddedDatabase(path, CreateOptions()));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);

    // A creation that fails half-way leaves no file behind.
    const QString failed = dir.filePath(QStringLiteral("Failed.db"));
    CreateOptions bad;
    // A negative synthetic count makes creation throw, and no file may remain at that path.
    bad.syntheticStaff = -1;
    QVERIFY_THROWS_EXCEPTION(DbError, CreateEmbeddedDatabase(failed, bad));
    QVERIFY(!QFileInfo::exists(failed));
}

QTEST_GUILESS_MAIN(TstSchema)
void TstSchema::loadedColumnsKnowTheirTypesAndSizes()
{
    // SQLite reports neither dates nor text limits: the schema tells the data layer.
    QUENDREL_REQUIRE_DB();
    TestDb t;
    // Default options include demo data, so the staff query below returns rows.
    CreateDatabaseContent(t.db(), {});
    // Hints installed after creation still apply when the dataset opens.
    InstallSchemaTypeHints();
    DataSet staff;
    staff.open(t.db(), QStringLiteral("select Id, Name, CSRQ, Syqx from H_Staffer order by Id"));
    QVERIFY(staff.count() > 0);
    // CSRQ arrives as a QDate rather than text, and Name carries the size 20 from the dictionary.
    QCOMPARE(staff.value(QStringLiteral("CSRQ")).typeId(), int(QMetaType::QDate));
    QCOMPARE(staff.field(QStringLiteral("Name")).size(), 20);
    staff.edit();
    // setValue itself refuses 21 characters, before post is reached, while 20 characters are
    // accepted and posted.
    QVERIFY_THROWS_EXCEPTION(DbError, staff.setValue(QStringLiteral("Name"), QString(21, QChar(0x5F20))));
    staff.setValue(QStringLiteral("Name"), QString(20, QChar(0x5F20)));
    staff.post();
}

#include "tst_schema.moc"
