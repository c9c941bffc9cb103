/*
 * Tests Database and DataSet against a temporary database from TestDb, embedded or server. Most
 * tests begin with QUENDREL_REQUIRE_DB and build their tables either by hand or from schema
 * statements for the engine in use (db.kind()). They cover opening an embedded file, bound values
 * and generated keys, rollback, how named placeholders are matched to values, how date-time bounds
 * compare with DATE columns, what a reopened DataSet keeps of its sort and filter, reconnecting
 * after a lost server session, and error messages that name a field by its caption. makeTransfers
 * gives the shared four-row H_DDJL fixture. killSession ends a server session from a second,
 * maintenance connection.
 */
#include "data_set.h"
#include "save_transaction.h"
#include "schema.h"
#include "test_db.h"
#include "type_hints.h"

#include <QDate>
#include <QSignalSpy>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

class TstDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test function.
    void initTestCase() { InstallSchemaTypeHints(); }
    void embeddedOpenNeverCreatesAFile_data();
    void embeddedOpenNeverCreatesAFile();
    void boundValuesAndKeys();
    void rollbackUndoesEverything();
    void namedParametersIgnoreCase_data();
    void namedParametersIgnoreCase();
    void parameterMistakesAreNamed_data();
    void parameterMistakesAreNamed();
    void dateRangesMatchAlike_data();
    void dateRangesMatchAlike();
    void dateWrittenAsDateTimeChangesThroughCache();
    void reopenDropsWhatNamesGoneFields();
    void lostServerConnectionComesBack();
    void refusalsNameTheCaption_data();
    void refusalsNameTheCaption();
};

namespace {

// The transfers table of the schema with four transfers, by date: 1, 15 and 31 January and
// 1 February 2024; DQBM counts them 'a' to 'd'.
// Ends the server session of db from another connection, as a server restart would, and waits
// until the server has let it go.
void killSession(Database &db, Database &admin)
{
    // pg_backend_pid returns the server process serving db's own session, so the admin connection
    // knows which one to end.
    const QVariant pid = db.scalar(QStringLiteral("select pg_backend_pid()"));
    admin.scalar(QStringLiteral("select pg_terminate_backend(:p)"), QVariantMap{{"p", pid}});
    // Termination is asynchronous: polls up to 100 times, 50 ms apart (about five seconds), until
    // the process leaves pg_stat_activity.
    for (int i = 0; i < 100; ++i) {
        if (admin.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :p"), QVariantMap{{"p", pid}}).toInt() == 0)
            return;
        QTest::qWait(50);
    }
    QFAIL("the server session did not end");
}

void makeTransfers(Database &db)
{
    // Uses the schema's own CREATE statements for this engine, so both engines build the same
    // table the application uses.
    for (const QString &statement : CreateTableStatements(*FindTable(QStringLiteral("H_DDJL")), db.kind()))
        db.execute(statement);
    const QList<QDate> days = {QDate(2024, 1, 1), QDate(2024, 1, 15), QDate(2024, 1, 31), QDate(2024, 2, 1)};
    for (int i = 0; i < days.size(); ++i)
        db.execute(QStringLiteral("INSERT INTO H_DDJL (StafferId, DDRQ, DQBM) VALUES (:s, :d, :q)"),
                   {{"s", QStringLiteral("0001")}, {"d", days.at(i)}, {"q", QString(QLatin1Char('a' + i))}});
}

// Builds a local date-time, midnight unless hour, minute and second are given; at(2024, 1, 31) is
// the very start of 31 January.
QDateTime at(int year, int month, int day, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second));
}

} // namespace

// "missing" and "empty file" share empty content; only exists tells them apart.
void TstDatabase::embeddedOpenNeverCreatesAFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("text file") << QByteArray("this is not a database\r\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    // The length 38 is given because the literal holds a NUL byte; without it the array would stop
    // at that byte.
    QTest::newRow("damaged header") << QByteArray("SQLite format 3\0garbagegarbagegarbage", 38) << true;
}

// Whatever lies at the path, opening must throw DbError and leave the path exactly as it was:
// absent stays absent, and content stays byte for byte.
void TstDatabase::embeddedOpenNeverCreatesAFile()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, exists);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Quendrel.db"));
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    QVERIFY_THROWS_EXCEPTION(DbError, Database::openEmbedded(path));
    QCOMPARE(QFile::exists(path), exists);
    if (exists) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), content);
    }
}

void TstDatabase::boundValuesAndKeys()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    // Each engine gets its own auto-increment key and binary column type.
    const QString autoKey = db.isServer() ? QStringLiteral("Id SERIAL PRIMARY KEY")
                                          : QStringLiteral("Id INTEGER PRIMARY KEY AUTOINCREMENT");
    db.execute(QStringLiteral("CREATE TABLE T_Probe (%1, Name VARCHAR(20), D DATE, B %2)")
                   .arg(autoKey, db.isServer() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));

    // A quote, a backslash and non-ASCII text must round-trip unchanged, which holds only if
    // values are bound and not spliced into the SQL.
    const QString quoted = QStringLiteral("O'Brien \\ 张三");
    // Four bytes including a NUL; the explicit length keeps all of them.
    const QByteArray blob("\x00\x27\xff\xd8", 4);
    const QVariant k1 = db.insertReturning(QStringLiteral("INSERT INTO T_Probe (Name, D, B) VALUES (:n, :d, :b)"),
                                           {{"n", quoted}, {"d", QDate(2024, 2, 29)}, {"b", blob}}, QStringLiteral("Id"));
    const QVariant k2 = db.insertReturning(QStringLiteral("INSERT INTO T_Probe (Name) VALUES (:n)"),
                                           {{"n", QStringLiteral("x")}}, QStringLiteral("Id"));
    // A fresh table hands out keys 1 and 2 in insert order.
    QCOMPARE(k1.toInt(), 1);
    QCOMPARE(k2.toInt(), 2);

    // A half-open range from 1 February to 1 March takes in the leap day 29 February.
    QSqlQuery q = db.exec(QStringLiteral("SELECT Name, D, B FROM T_Probe WHERE Name = :n AND D >= :from AND D < :to"),
                          {{"n", quoted}, {"from", QDate(2024, 2, 1)}, {"to", QDate(2024, 3, 1)}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), quoted);
    // Only the first ten characters are compared, since the engine may return the date with a time
    // part.
    QCOMPARE(q.value(1).toString().left(10), QStringLiteral("2024-02-29"));
    QCOMPARE(q.value(2).toByteArray(), blob);
    QVERIFY(!q.next());
    // Positional ? placeholders take a QVariantList; execute returns the affected row count, here
    // 1.
    QCOMPARE(db.execute(QStringLiteral("UPDATE T_Probe SET Name = ? WHERE Id = ?"), QVariantList{QStringLiteral("y"), 2}), 1);
    // Unquoted table and column names match in any case.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM t_probe WHERE name = 'y'")).toInt(), 1);
    QVERIFY(db.hasTable(QStringLiteral("t_PROBE")));
    QCOMPARE(db.columns(QStringLiteral("T_Probe")).size(), 4);
}

void TstDatabase::rollbackUndoesEverything()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    db.execute(QStringLiteral("CREATE TABLE T_Probe (Name VARCHAR(20))"));
    {
        Transaction tr(db);
        db.execute(QStringLiteral("INSERT INTO T_Probe VALUES (:n)"), QVariantMap{{"n", QStringLiteral("a")}});
        QVERIFY_THROWS_EXCEPTION(DbError, db.execute(QStringLiteral("INSERT INTO T_Nowhere VALUES (1)")));
    }
    QVERIFY(!db.inTransaction());
    // The first insert is undone too, not only the failing statement.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T_Probe")).toInt(), 0);
    auto second = t.openSecond();
    // A second connection also sees no row, so nothing was committed.
    QCOMPARE(second->scalar(QStringLiteral("SELECT count(*) FROM T_Probe")).toInt(), 0);
}

// Each where clause matches exactly the row whose DQBM is 'b'; DHBM stays NULL in the fixture, so
// tests on it add no rows.
void TstDatabase::namedParametersIgnoreCase_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QVariantMap>("params");
    QTest::newRow("other case than the placeholder") << "DQBM = :DeptLvCode" << QVariantMap{{"DeptLvcode", "b"}};
    QTest::newRow("key with colon") << "DQBM = :code" << QVariantMap{{":CODE", "b"}};
    // :q and :Q are one placeholder, so a single value serves both.
    QTest::newRow("one name twice") << "DQBM = :q OR DHBM = :Q" << QVariantMap{{"q", "b"}};
    // ':x' and ':y' inside quotes are text, not placeholders, so they need no values.
    QTest::newRow("colon inside quotes") << "DQBM = :q AND DHBM IS NULL AND ':x' <> ':y'" << QVariantMap{{"q", "b"}};
    QTest::newRow("colon inside a comment") << "DQBM = :q -- not :x\n" << QVariantMap{{"q", "b"}};
    // The parentheses of CAST must not disturb finding :q.
    QTest::newRow("cast") << "CAST(DQBM AS VARCHAR(20)) = :q" << QVariantMap{{"q", "b"}};
}

// Runs the same clause through scalar, exec, execute and DataSet::open, so every entry point
// matches names the same way.
void TstDatabase::namedParametersIgnoreCase()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, where);
    QFETCH(QVariantMap, params);
    TestDb t;
    Database &db = t.db();
    makeTransfers(db);
    const QString sql = QStringLiteral("SELECT count(*) FROM H_DDJL WHERE ") + where;
    QCOMPARE(db.scalar(sql, params).toInt(), 1);
    QCOMPARE(db.exec(sql, params).next(), true);
    // MyMemo is set on exactly one row.
    QCOMPARE(db.execute(QStringLiteral("UPDATE H_DDJL SET MyMemo = 'x' WHERE ") + where, params), 1);
    DataSet set;
    set.open(db, QStringLiteral("SELECT Id, DQBM FROM H_DDJL WHERE ") + where, params);
    QCOMPARE(set.count(), 1);
    QCOMPARE(set.value(QStringLiteral("DQBM")).toString(), QStringLiteral("b"));
    if (db.isServer()) {
        // PostgreSQL's cast is no placeholder.
        QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM H_DDJL WHERE DQBM::text = :Q"), QVariantMap{{"q", "b"}}).toInt(), 1);
    }
    // Values by position serve named placeholders in the order they first stand.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM H_DDJL WHERE DQBM = :q OR DHBM = :Q OR DQDW = :w"),
                       QVariantList{QStringLiteral("b"), QStringLiteral("zz")}).toInt(), 1);
    // Two distinct names but only one value by position: refused with DbError.
    QVERIFY_THROWS_EXCEPTION(DbError, db.scalar(QStringLiteral("SELECT count(*) FROM H_DDJL WHERE DQBM = :q OR DHBM = :w"),
                                                QVariantList{QStringLiteral("b")}));
    const QVariant key = db.insertReturning(QStringLiteral("INSERT INTO H_DDJL (StafferId, DQBM) VALUES (:StafferID, :dqbm)"),
                                            {{"stafferid", "0002"}, {"DQBM", "e"}}, QStringLiteral("Id"));
    // The key comes back from insertReturning and is looked up with a key written as ID.
    QCOMPARE(db.scalar(QStringLiteral("SELECT DQBM FROM H_DDJL WHERE Id = :id"), QVariantMap{{"ID", key}}).toString(), QStringLiteral("e"));
}

void TstDatabase::parameterMistakesAreNamed_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QVariantMap>("params");
    // The placeholder or key the error message must mention.
    QTest::addColumn<QString>("named");
    QTest::newRow("placeholder without value")
        << "SELECT count(*) FROM H_DDJL WHERE DQBM = :DeptLvCode AND DHBM = :other" << QVariantMap{{"deptlvcode", "b"}}
        << ":other";
    QTest::newRow("value without placeholder") << "SELECT count(*) FROM H_DDJL WHERE DQBM = :q"
                                               << QVariantMap{{"q", "b"}, {"DeptLvcode", "x"}} << ":DeptLvcode";
    QTest::newRow("no values at all") << "SELECT count(*) FROM H_DDJL WHERE DQBM = :q" << QVariantMap() << ":q";
    // ':q' inside quotes is text, so the value q has no placeholder left.
    QTest::newRow("placeholder only in quotes") << "SELECT count(*) FROM H_DDJL WHERE DQBM = ':q'"
                                                << QVariantMap{{"q", "b"}} << ":q";
    // q and :Q are one name given twice; the message names the second spelling, :Q.
    QTest::newRow("one name given twice") << "SELECT count(*) FROM H_DDJL WHERE DQBM = :q"
                                          << QVariantMap{{"q", "b"}, {":Q", "c"}} << ":Q";
}

void TstDatabase::parameterMistakesAreNamed()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, sql);
    QFETCH(QVariantMap, params);
    QFETCH(QString, named);
    TestDb t;
    Database &db = t.db();
    makeTransfers(db);
    // run must throw DbError whose message names the offending placeholder or key, in any case.
    const auto check = [&](const std::function<void()> &run) {
        try {
            run();
            QFAIL("no error");
        } catch (const DbError &e) {
            QVERIFY2(e.message().contains(named, Qt::CaseInsensitive), qPrintable(e.message()));
        }
    };
    check([&] { db.scalar(sql, params); });
    check([&] { db.execute(sql, params); });
    DataSet set;
    check([&] { set.open(db, sql, params); });
    // A failed open leaves the DataSet closed, not half open.
    QVERIFY(!set.isOpen());
}

// Rows are 1, 15 and 31 January and 1 February (a to d). A date-time bound compares by its day: in
// "after end of day", > 1 Jan 23:59:59 acts as > 1 Jan, dropping a, and < 31 Jan 23:59:59 acts as
// < 31 Jan, dropping c, leaving only b.
void TstDatabase::dateRangesMatchAlike_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<QVariant>("first");
    QTest::addColumn<QString>("to");
    QTest::addColumn<QVariant>("last");
    QTest::addColumn<QString>("days");
    QTest::newRow("midnight to end of day") << ">=" << QVariant(at(2024, 1, 1)) << "<=" << QVariant(at(2024, 1, 31, 23, 59, 59))
                                            << "a,b,c";
    QTest::newRow("midnight to midnight") << ">=" << QVariant(at(2024, 1, 1)) << "<=" << QVariant(at(2024, 1, 31)) << "a,b,c";
    QTest::newRow("dates") << ">=" << QVariant(QDate(2024, 1, 1)) << "<=" << QVariant(QDate(2024, 1, 31)) << "a,b,c";
    QTest::newRow("after midnight, before midnight") << ">" << QVariant(at(2024, 1, 1)) << "<" << QVariant(at(2024, 2, 1))
                                                     << "b,c";
    QTest::newRow("after end of day, before end of day")
        << ">" << QVariant(at(2024, 1, 1, 23, 59, 59)) << "<" << QVariant(at(2024, 1, 31, 23, 59, 59)) << "b";
    QTest::newRow("one day as midnight") << "=" << QVariant(at(2024, 1, 31)) << "=" << QVariant(QDate(2024, 1, 31)) << "c";
    // Noon on 1 January and noon on 1 February both count as their whole days, so all four rows
    // match.
    QTest::newRow("noon is its day") << ">=" << QVariant(at(2024, 1, 1, 12)) << "<=" << QVariant(at(2024, 2, 1, 12)) << "a,b,c,d";
}

void TstDatabase::dateRangesMatchAlike()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, from);
    QFETCH(QVariant, first);
    QFETCH(QString, to);
    QFETCH(QVariant, last);
    QFETCH(QString, days);
    TestDb t;
    Database &db = t.db();
    makeTransfers(db);
    // The operators are put into the SQL text; the bounds stay bound values.
    QSqlQuery q = db.exec(QStringLiteral("SELECT DQBM FROM H_DDJL WHERE DDRQ %1 :minDate AND DDRQ %2 :maxDate ORDER BY DDRQ").arg(from, to),
                          {{"minDate", first}, {"maxDate", last}});
    QStringList found;
    while (q.next())
        found << q.value(0).toString();
    QCOMPARE(found.join(QLatin1Char(',')), days);
}

void TstDatabase::dateWrittenAsDateTimeChangesThroughCache()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    makeTransfers(db);
    // A date-time with 09:30 is written into the DATE column.
    db.execute(QStringLiteral("UPDATE H_DDJL SET DDRQ = :d WHERE DQBM = 'b'"), QVariantMap{{"d", at(2024, 3, 1, 9, 30)}});
    // Found by the plain date, so the time part was not stored.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM H_DDJL WHERE DDRQ = :d"), QVariantMap{{"d", QDate(2024, 3, 1)}}).toInt(), 1);

    DataSet set;
    set.open(db, QStringLiteral("SELECT Id, DQBM, DDRQ FROM H_DDJL ORDER BY DQBM"));
    QVERIFY(set.locate(QStringLiteral("DQBM"), QStringLiteral("b")));
    // Through the cache the value reads back as a QDate, not a date-time.
    QCOMPARE(set.value(QStringLiteral("DDRQ")), QVariant(QDate(2024, 3, 1)));
    set.edit();
    set.setValue(QStringLiteral("DDRQ"), at(2024, 3, 2));
    set.post();
    {
        Transaction tr(db);
        // Updates are applied inside the transaction and keyed by Id; commitUpdates follows only
        // after commit, so a failed commit would keep them pending.
        set.applyUpdates(db, QStringLiteral("H_DDJL"), {QStringLiteral("Id")});
        tr.commit();
    }
    set.commitUpdates();
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM H_DDJL WHERE DDRQ = :d"), QVariantMap{{"d", QDate(2024, 3, 2)}}).toInt(), 1);
    // What is stored is the date itself, as the engine keeps dates.
    const QString stored = db.scalar(QStringLiteral("SELECT DDRQ FROM H_DDJL WHERE DQBM = 'b'")).toString();
    QCOMPARE(stored.left(10), QStringLiteral("2024-03-02"));
    // Ten characters: the date alone, with no time part.
    QVERIFY2(stored.size() == 10, qPrintable(stored));
}

void TstDatabase::reopenDropsWhatNamesGoneFields()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    makeTransfers(db);
    DataSet set;
    set.open(db, QStringLiteral("SELECT Id, DQBM, DHBM, DDRQ FROM H_DDJL"));
    // Three rows pass the filter: a fails DQBM <> 'a', and its DHBM is NULL, so DHBM = 'x' does
    // not rescue it.
    set.setSort(QStringLiteral("DHBM ASC, ddrq desc"));
    set.setFilter(QStringLiteral("DQBM <> 'a' or DHBM = 'x'"));
    QCOMPARE(set.count(), 3);
    QSignalSpy sortChanged(&set, &DataSet::sortChanged);

    // A summary rebuilt with other columns: DHBM is gone.
    set.open(db, QStringLiteral("SELECT Id, DQBM, DDRQ FROM H_DDJL"));
    QVERIFY(set.isOpen());
    // Only the sort term naming DHBM is dropped, so "ddrq desc" stays, and sortChanged fires once.
    QCOMPARE(set.sort(), QStringLiteral("ddrq desc"));
    QCOMPARE(sortChanged.count(), 1);
    // A filter naming a missing column is dropped as a whole, so all four rows return.
    QVERIFY(set.filter().isEmpty());
    QCOMPARE(set.count(), 4);
    // ddrq desc puts d, 1 February, first.
    QCOMPARE(set.value(QStringLiteral("DQBM")).toString(), QStringLiteral("d"));

    // What still applies stays, and nothing is told.
    set.setFilter(QStringLiteral("DQBM <> 'a'"));
    sortChanged.clear();
    // Same names in another order: sort and filter stay, and no signal fires.
    set.open(db, QStringLiteral("SELECT DDRQ, DQBM FROM H_DDJL"));
    QCOMPARE(set.sort(), QStringLiteral("ddrq desc"));
    QCOMPARE(sortChanged.count(), 0);
    QCOMPARE(set.filter().text(), QStringLiteral("DQBM <> 'a'"));
    QCOMPARE(set.count(), 3);

    // DDRQ is gone too: the sort empties, with a signal, and the filter is cleared.
    set.open(db, QStringLiteral("SELECT Id FROM H_DDJL"));
    QCOMPARE(set.sort(), QString());
    QCOMPARE(sortChanged.count(), 1);
    QVERIFY(set.filter().isEmpty());
}


void TstDatabase::lostServerConnectionComesBack()
{
    QUENDREL_REQUIRE_DB();
    if (!TestDb::serverRequested())
        QSKIP("a lost connection is a server matter");
    TestDb t;
    Database &db = t.db();
    // A separate maintenance connection ends sessions and alters the database while db is down.
    auto admin = Database::openServer(TestDb::maintenanceParams());
    db.execute(QStringLiteral("CREATE TABLE T_Probe (Id INTEGER PRIMARY KEY, Name VARCHAR(20))"));
    db.execute(QStringLiteral("INSERT INTO T_Probe VALUES (1, 'a')"));

    // The next statement after the loss reconnects once and goes on.
    killSession(db, *admin);
    // The key written as ID matches the placeholder :id.
    QCOMPARE(db.scalar(QStringLiteral("SELECT Name FROM T_Probe WHERE Id = :id"), QVariantMap{{"ID", 1}}).toString(),
             QStringLiteral("a"));

    // A window's pending change, while the server stays away: the save fails in the server's own
    // words, never the statement, and the change stays pending.
    DataSet set;
    set.open(db, QStringLiteral("SELECT Id, Name FROM T_Probe"));
    set.edit();
    set.setValue(QStringLiteral("Name"), QStringLiteral("b"));
    set.post();
    const QString dbName = t.serverParams().database;
    // With new connections refused, the reconnect on the next action cannot succeed.
    admin->execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(dbName));
    killSession(db, *admin);
    try {
        SaveTransaction save(db);
        save.apply(set, QStringLiteral("T_Probe"), {QStringLiteral("Id")});
        save.commit();
        QFAIL("the save went through without a server");
    } catch (const DbError &e) {
        // The error carries the server's text naming the database, with no tab, and the driver
        // text does not name the table.
        QVERIFY2(e.message().contains(dbName), qPrintable(e.message()));
        QVERIFY(!e.message().contains(QLatin1Char('\t')));
        QVERIFY(!e.driverText().contains(QStringLiteral("T_Probe"), Qt::CaseInsensitive));
    }
    try {
        db.scalar(QStringLiteral("SELECT count(*) FROM T_Probe"));
        QFAIL("a statement went through without a server");
    } catch (const DbError &e) {
        // A failing statement is reported without its SQL, so the table name does not appear.
        QVERIFY2(!e.message().contains(QStringLiteral("T_Probe"), Qt::CaseInsensitive), qPrintable(e.message()));
        QVERIFY(!e.message().contains(QLatin1Char('\t')));
    }
    // The failed save leaves the edit pending for a later attempt.
    QVERIFY(set.hasPendingUpdates());

    // The server is back: the same save goes through.
    admin->execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(dbName));
    {
        SaveTransaction save(db);
        save.apply(set, QStringLiteral("T_Probe"), {QStringLiteral("Id")});
        save.commit();
    }
    QVERIFY(!set.hasPendingUpdates());
    QCOMPARE(db.scalar(QStringLiteral("SELECT Name FROM T_Probe WHERE Id = 1")).toString(), QStringLiteral("b"));

    // Inside a transaction nothing reconnects: the failure reaches the caller, and the next
    // action after the rollback goes on.
    db.begin();
    killSession(db, *admin);
    // The lost session inside a transaction surfaces as DbError instead of silently reconnecting.
    QVERIFY_THROWS_EXCEPTION(DbError, db.execute(QStringLiteral("INSERT INTO T_Probe VALUES (2, 'c')")));
    db.rollback();
    // Row 2 never landed; only row 1 remains.
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T_Probe")).toInt(), 1);
}

void TstDatabase::refusalsNameTheCaption_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("select");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("label");   // the window's caption; empty: none
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("atSave");     // refused by the database as the row is sent
    QTest::addColumn<QString>("message");
    const QString training = QStringLiteral("select * from H_PXJL");
    // A computed column: its size is unknown to the cache, so only the database refuses.
    const QString trainingComputed = QStringLiteral("select Id, StafferId, PXMC || '' as PXMC from H_PXJL");
    const QString rights = QStringLiteral("select * from S_CZRYFunction");
    // 31 characters, one over the 30 in the expected message.
    const QString tooLong(31, QChar(u'训'));
    QTest::newRow("type, schema caption") << "H_PXJL" << training << "PXFY" << "" << QVariant("abc") << false
                                          << "字段“培训费”的值“abc”类型不符";
    QTest::newRow("type, window caption") << "H_PXJL" << training << "PXFY" << "培训费用" << QVariant("abc") << false
                                          << "字段“培训费用”的值“abc”类型不符";
    QTest::newRow("date") << "H_PXJL" << training << "KSRQ" << "" << QVariant("2024-02-30") << false
                          << "字段“开始日期”的值“2024-02-30”类型不符";
    QTest::newRow("range") << "S_CZRYFunction" << rights << "CZQX" << "" << QVariant("3000000000") << false
                           << "字段“操作权限”的值“3000000000”超出范围";
    QTest::newRow("length") << "H_PXJL" << training << "PXMC" << "" << QVariant(tooLong) << false
                            << "字段“培训名称”最多30个字符";
    QTest::newRow("length, window caption") << "H_PXJL" << training << "PXMC" << "课程名称" << QVariant(tooLong) << false
                                            << "字段“课程名称”最多30个字符";
    QTest::newRow("length from the database") << "H_PXJL" << trainingComputed << "PXMC" << "" << QVariant(tooLong) << true
                                              << "字段“培训名称”最多30个字符";
    QTest::newRow("length from the database, window caption") << "H_PXJL" << trainingComputed << "PXMC" << "课程名称"
                                                              << QVariant(tooLong) << true << "字段“课程名称”最多30个字符";
}

// A refused value is named by its field's caption in the window (the label it declares), else
// by the schema's caption of its column: never by the column's name, whether the cache or the
// database (SQLite's check named table.column, PostgreSQL's varchar) refuses it.
void TstDatabase::refusalsNameTheCaption()
{
    // Each row reads table, select, field, label, value, atSave and message; label stays empty to
    // let the schema caption name the field.
    QFETCH(QString, table);
    QFETCH(QString, select);
    QFETCH(QString, field);
    QFETCH(QString, label);
    QFETCH(QVariant, value);
    QFETCH(bool, atSave);
    QFETCH(QString, message);
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    // The table is built from the schema, so column sizes and checks match what the application
    // gets.
    for (const QString &statement : CreateTableStatements(*FindTable(table), db.kind()))
        db.execute(statement);
    // One seed row per table gives edit a row to change.
    if (table == QLatin1String("H_PXJL"))
        db.execute(QStringLiteral("insert into H_PXJL (StafferId, PXMC) values ('s1', 'a')"));
    else
        db.execute(QStringLiteral("insert into S_CZRYFunction (RYId, FId, XTbs, CZQX) values ('r1', 'f1', 1, 1)"));
    DataSet set;
    set.open(db, select);
    // The window caption is set only when the row gives one; otherwise the schema caption should
    // appear.
    if (!label.isEmpty())
        set.field(set.fieldIndex(field)).setLabel(label);
    set.edit();
    try {
        // The cache refuses type, range and known length here; reaching the next line is allowed
        // only in rows where the database must refuse.
        set.setValue(field, value);
        QVERIFY2(atSave, "the cache took the value");
        set.post();
        SaveTransaction save(db);
        save.apply(set, table, {QStringLiteral("Id")});
        save.commit();
        QFAIL("the database took the value");
    } catch (const DbError &e) {
        QCOMPARE(e.message(), message);
    }
    // Refused in the cache, nothing was posted; refused at the save, the change stays pending.
    QCOMPARE(set.hasPendingUpdates(), atSave);   // a refusal at the save keeps the change pending
}

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
