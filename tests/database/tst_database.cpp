#include "test_db.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QtTest>

class TstDatabase : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void embeddedOpenNeverCreatesAFile_data();
    void embeddedOpenNeverCreatesAFile();
    void boundValuesAndKeys();
    void rollbackUndoesEverything();
};

void TstDatabase::embeddedOpenNeverCreatesAFile_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("exists");
    QTest::newRow("missing") << QByteArray() << false;
    QTest::newRow("text file") << QByteArray("this is not a database\r\n") << true;
    QTest::newRow("empty file") << QByteArray() << true;
    QTest::newRow("damaged header") << QByteArray("SQLite format 3\0garbagegarbagegarbage", 38) << true;
}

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
    const QString autoKey = db.isServer() ? QStringLiteral("Id SERIAL PRIMARY KEY")
                                          : QStringLiteral("Id INTEGER PRIMARY KEY AUTOINCREMENT");
    db.execute(QStringLiteral("CREATE TABLE T_Probe (%1, Name VARCHAR(20), D DATE, B %2)")
                   .arg(autoKey, db.isServer() ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));

    const QString quoted = QStringLiteral("O'Brien \\ 张三");
    const QByteArray blob("\x00\x27\xff\xd8", 4);
    const QVariant k1 = db.insertReturning(QStringLiteral("INSERT INTO T_Probe (Name, D, B) VALUES (:n, :d, :b)"),
                                           {{"n", quoted}, {"d", QDate(2024, 2, 29)}, {"b", blob}}, QStringLiteral("Id"));
    const QVariant k2 = db.insertReturning(QStringLiteral("INSERT INTO T_Probe (Name) VALUES (:n)"),
                                           {{"n", QStringLiteral("x")}}, QStringLiteral("Id"));
    QCOMPARE(k1.toInt(), 1);
    QCOMPARE(k2.toInt(), 2);

    QSqlQuery q = db.exec(QStringLiteral("SELECT Name, D, B FROM T_Probe WHERE Name = :n AND D >= :from AND D < :to"),
                          {{"n", quoted}, {"from", QDate(2024, 2, 1)}, {"to", QDate(2024, 3, 1)}});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toString(), quoted);
    QCOMPARE(q.value(1).toString().left(10), QStringLiteral("2024-02-29"));
    QCOMPARE(q.value(2).toByteArray(), blob);
    QVERIFY(!q.next());
    QCOMPARE(db.execute(QStringLiteral("UPDATE T_Probe SET Name = ? WHERE Id = ?"), QVariantList{QStringLiteral("y"), 2}), 1);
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
    QCOMPARE(db.scalar(QStringLiteral("SELECT count(*) FROM T_Probe")).toInt(), 0);
    auto second = t.openSecond();
    QCOMPARE(second->scalar(QStringLiteral("SELECT count(*) FROM T_Probe")).toInt(), 0);
}

QTEST_GUILESS_MAIN(TstDatabase)
#include "tst_database.moc"
