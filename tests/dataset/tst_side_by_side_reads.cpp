#include "data_set.h"
#include "other_process.h"
#include "save_transaction.h"
#include "side_by_side_reads.h"
#include "test_db.h"
#include "type_hints.h"

#include <QDate>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSignalSpy>
#include <QtTest>

#include <sqlite3.h>

#include <future>

// Datasets read side by side on connections of worker threads, on SQLite and on PostgreSQL: the
// same caches as open() makes, owned and saved by the calling thread, and the failures told as
// open() tells them.
class TstSideBySideReads : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void sameCacheAsOpen();
    void editAndSaveAfterwards();
    void failureIsToldAsOpenTellsIt();
    void whatOnlyTheCallersConnectionSees();
    void leftUnfinished();
    void oneCommittedState();
    void readLockHeldWhileConnectionsOpen_data();
    void readLockHeldWhileConnectionsOpen();
    void sqliteKeepsNoAllocationCounts();
};

namespace {

void createTables(Database &db)
{
    const bool pg = db.isServer();
    const QString key = pg ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    db.execute(QStringLiteral("CREATE TABLE H_Rec (Id %1, StafferId VARCHAR(20) NOT NULL, Name VARCHAR(20), QDRQ DATE, "
                              "Amount %2, Qty INTEGER, Pic %3)")
                   .arg(key, pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"),
                        pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
    db.execute(QStringLiteral("CREATE TABLE H_Tag (Id %1, RecId INTEGER, Tag VARCHAR(20))").arg(key));
    const QString insert = QStringLiteral("INSERT INTO H_Rec (StafferId, Name, QDRQ, Amount, Qty, Pic) VALUES (?, ?, ?, ?, ?, ?)");
    db.execute(insert, QVariantList{"S1", "甲", QDate(2020, 1, 1), 1.5, 1, QByteArray("\x00\xff", 2)});
    db.execute(insert, QVariantList{"S1", "乙", QDate(2021, 2, 3), QVariant(), 2, QVariant(QMetaType::fromType<QByteArray>())});
    db.execute(insert, QVariantList{"S2", QVariant(), QVariant(QMetaType::fromType<QDate>()), 0.25, QVariant(), QVariant(QMetaType::fromType<QByteArray>())});
    for (const char *tag : {"一", "二", "三"})
        db.execute(QStringLiteral("INSERT INTO H_Tag (RecId, Tag) VALUES (1, ?)"), QVariantList{QString::fromUtf8(tag)});
}

// Every field with its type, and every cell of every row with its type.
QStringList contents(const DataSet &set)
{
    QStringList out;
    for (int f = 0; f < set.fieldCount(); ++f)
        out << set.field(f).name() + u':' + QString::fromLatin1(QMetaType(set.field(f).type()).name());
    for (int row = 0; row < set.count(); ++row)
        for (int f = 0; f < set.fieldCount(); ++f) {
            const QVariant v = set.valueAt(row, f);
            out << QStringLiteral("%1/%2=%3:%4").arg(row).arg(f).arg(QString::fromLatin1(v.typeName()),
                                                                   v.typeId() == QMetaType::QByteArray
                                                                       ? QString::fromLatin1(v.toByteArray().toHex())
                                                                       : v.toString());
        }
    return out;
}

// Another process adds a row to H_Tag and commits without waiting.
QString writeFromAnotherProcess(const QString &path)
{
    return CommitInAnotherProcess(path, QStringLiteral("insert into H_Tag (RecId, Tag) values (9, 'other')"));
}

} // namespace

void TstSideBySideReads::initTestCase()
{
    setTypeHintProvider([](const QString &table, const QString &field) {
        if (table.compare(QLatin1String("H_Rec"), Qt::CaseInsensitive) == 0
            && field.compare(QLatin1String("QDRQ"), Qt::CaseInsensitive) == 0)
            return QMetaType::QDate;
        return QMetaType::UnknownType;
    });
}

// Fields found in the result and declared fields, a filter set before: each dataset read by a
// worker holds what open() on the calling thread gives, and tells its views as open() does.
void TstSideBySideReads::sameCacheAsOpen()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTables(db);
    const QString sql = QStringLiteral("select * from H_Rec order by Id");
    const auto declare = [](DataSet &set) {
        set.addField(QStringLiteral("Name"), QMetaType::QString, 20);
        set.addField(QStringLiteral("QDRQ"), QMetaType::UnknownType);
        set.addField(QStringLiteral("Qty"), QMetaType::Int);
        set.addField(QStringLiteral("Id"), QMetaType::Int).setReadOnly(true);
    };
    DataSet found, foundBeside, declared, declaredBeside;
    declare(declared);
    declare(declaredBeside);
    for (DataSet *set : {&found, &foundBeside})
        set->setFilter(QStringLiteral("StafferId='S1'"));
    found.open(db, sql);
    declared.open(db, sql);

    QSignalSpy scrolled(&foundBeside, &DataSet::afterScroll);
    SideBySideReads reads(db);
    reads.add(foundBeside, sql);
    reads.add(declaredBeside, sql);
    reads.start();
    QVERIFY(!foundBeside.isOpen());
    reads.finish();
    QCOMPARE(reads.readByWorkers(), 2);
    QCOMPARE(scrolled.count(), 1);
    QCOMPARE(foundBeside.count(), 2);
    QCOMPARE(contents(foundBeside), contents(found));
    QCOMPARE(contents(declaredBeside), contents(declared));
    QCOMPARE(declaredBeside.field(QStringLiteral("QDRQ")).type(), QMetaType::QDate);
    QCOMPARE(declaredBeside.value(QStringLiteral("QDRQ")), QVariant(QDate(2020, 1, 1)));
    QVERIFY(!foundBeside.hasPendingUpdates() && !declaredBeside.hasPendingUpdates());
}

// The caches belong to the calling thread: edited there and saved in one transaction on its
// connection, with keys generated for new rows; a failed save keeps every change pending.
void TstSideBySideReads::editAndSaveAfterwards()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTables(db);
    DataSet recs, tags;
    SideBySideReads reads(db);
    reads.add(recs, QStringLiteral("select * from H_Rec order by Id"));
    reads.add(tags, QStringLiteral("select * from H_Tag where RecId = :rec order by Id"), {{QStringLiteral("rec"), 1}});
    reads.finish();
    QCOMPARE(reads.readByWorkers(), 2);
    QCOMPARE(tags.count(), 3);

    recs.edit();
    recs.setValue(QStringLiteral("Name"), QStringLiteral("改"));
    recs.post();
    tags.last();
    tags.deleteRecord();
    tags.append();
    tags.setValue(QStringLiteral("RecId"), 2);
    tags.setValue(QStringLiteral("Tag"), QStringLiteral("新"));
    tags.post();
    QCOMPARE(recs.pendingCount(), 1);
    QCOMPARE(tags.pendingCount(), 2);

    // Someone else changes the first row meanwhile: the save fails and keeps everything pending.
    db.execute(QStringLiteral("UPDATE H_Rec SET Name = '别人' WHERE Id = 1"));
    const auto save = [&] {
        SaveTransaction s(db);
        s.apply(tags, QStringLiteral("H_Tag"), {QStringLiteral("Id")});
        s.apply(recs, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        s.commit();
    };
    QVERIFY_THROWS_EXCEPTION(DbError, save());
    QCOMPARE(recs.pendingCount(), 1);
    QCOMPARE(tags.pendingCount(), 2);
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from H_Tag")).toInt(), 3);

    db.execute(QStringLiteral("UPDATE H_Rec SET Name = '甲' WHERE Id = 1"));
    save();
    QVERIFY(!recs.hasPendingUpdates() && !tags.hasPendingUpdates());
    QCOMPARE(db.scalar(QStringLiteral("select Name from H_Rec where Id = 1")).toString(), QStringLiteral("改"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from H_Tag where RecId = 1")).toInt(), 2);
    QVERIFY(tags.locate(QStringLiteral("Tag"), QStringLiteral("新")));
    QCOMPARE(tags.value(QStringLiteral("Id")).toInt(),
             db.scalar(QStringLiteral("select Id from H_Tag where Tag = '新'")).toInt());
}

// A statement that fails is reported in open()'s words; the datasets before it are open, the
// failed one and those after it closed.
void TstSideBySideReads::failureIsToldAsOpenTellsIt()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTables(db);
    const auto openError = [&db](const QString &sql, DataSet &set) {
        try {
            set.open(db, sql);
        } catch (const DbError &e) {
            return e.message();
        }
        return QStringLiteral("no failure");
    };
    const QString missingTable = QStringLiteral("select * from H_Nope");
    DataSet plain;
    const QString expected = openError(missingTable, plain);

    DataSet before, failing, after, lacking;
    lacking.addField(QStringLiteral("Nope"), QMetaType::QString);
    {
        SideBySideReads reads(db);
        reads.add(before, QStringLiteral("select * from H_Tag"));
        reads.add(failing, missingTable);
        reads.add(after, QStringLiteral("select * from H_Rec"));
        reads.start();
        try {
            reads.finish();
            QFAIL("no failure");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), expected);
        }
    }
    QVERIFY(before.isOpen());
    QCOMPARE(before.count(), 3);
    QVERIFY(!failing.isOpen());
    QVERIFY(!after.isOpen());

    SideBySideReads reads(db);
    reads.add(lacking, QStringLiteral("select * from H_Tag"));
    QVERIFY_THROWS_EXCEPTION(DbError, reads.finish());
    DataSet lackingToo;
    lackingToo.addField(QStringLiteral("Nope"), QMetaType::QString);
    QCOMPARE(openError(QStringLiteral("select * from H_Tag"), lackingToo), QStringLiteral("查询结果中没有字段“Nope”"));
    QVERIFY(!lacking.isOpen());
}

// Rows that other connections cannot see are read on the caller's own: a temporary table of
// its own, and whatever its open transaction has not committed yet.
void TstSideBySideReads::whatOnlyTheCallersConnectionSees()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTables(db);
    db.execute(QStringLiteral("CREATE TEMP TABLE T_Own (A INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO T_Own (A) VALUES (7)"));
    DataSet own, recs;
    SideBySideReads reads(db);
    reads.add(own, QStringLiteral("select * from T_Own"));
    reads.add(recs, QStringLiteral("select * from H_Rec"));
    reads.finish();
    QCOMPARE(own.value(QStringLiteral("A")).toInt(), 7);
    QCOMPARE(recs.count(), 3);
    QCOMPARE(reads.readByWorkers(), 1);

    Transaction open(db);
    db.execute(QStringLiteral("INSERT INTO H_Tag (RecId, Tag) VALUES (3, '未提交')"));
    DataSet tags;
    SideBySideReads inside(db);
    inside.add(tags, QStringLiteral("select * from H_Tag"));
    inside.start();
    inside.finish();
    QCOMPARE(inside.readByWorkers(), 0);
    QCOMPARE(tags.count(), 4);
}

// The caller fails between start() and finish(): the workers are waited for, nothing is opened,
// and the connection serves on.
void TstSideBySideReads::leftUnfinished()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTables(db);
    DataSet recs, tags;
    {
        SideBySideReads reads(db);
        reads.add(recs, QStringLiteral("select * from H_Rec"));
        reads.add(tags, QStringLiteral("select * from H_Tag"));
        reads.start();
    }
    QVERIFY(!recs.isOpen() && !tags.isOpen());
    recs.open(db, QStringLiteral("select * from H_Rec"));
    QCOMPARE(recs.count(), 3);
}

// Another clerk commits a change to a staff row and a new sub-record of his in one transaction
// while a window opens: the caller has read the staff rows, the workers have not read the
// sub-records yet. The opening shows both as they were before that commit: on PostgreSQL the
// workers read in the caller's snapshot, on SQLite the commit waits until the reads are done.
void TstSideBySideReads::oneCommittedState()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTables(db);
    auto other = t.openSecond();
    if (!other->isServer())
        other->execute(QStringLiteral("PRAGMA busy_timeout = 200"));
    const auto otherClerkSaves = [&other] {
        Transaction save(*other);
        other->execute(QStringLiteral("UPDATE H_Rec SET Name = '改' WHERE Id = 1"));
        other->execute(QStringLiteral("INSERT INTO H_Tag (RecId, Tag) VALUES (1, '新')"));
        save.commit();
    };

    // The worker, once it has joined the opening's state, waits at this gate until the other
    // clerk has tried his save.
    QSemaphore joined;
    std::promise<void> go;
    const std::shared_future<void> gate = go.get_future().share();
    bool open = false;
    const auto openGate = [&] {
        if (!open)
            go.set_value();
        open = true;
    };
    DataSet recs, tags;
    SideBySideReads reads(db);
    const auto openGateOnFailure = qScopeGuard(openGate);
    reads.add(tags, QStringLiteral("select * from H_Tag order by Id"));
    reads.setBeforeWorkerReads([gate, &joined] {
        joined.release();
        gate.wait();
    });
    reads.start();
    QVERIFY(joined.tryAcquire(1, 30000));
    recs.open(db, QStringLiteral("select * from H_Rec order by Id"));
    bool committed = true;
    try {
        otherClerkSaves();
    } catch (const DbError &) {
        committed = false;
    }
    // PostgreSQL lets the other clerk commit meanwhile; SQLite keeps him out until the end.
    QCOMPARE(committed, db.isServer());
    openGate();
    reads.finish();
    QCOMPARE(reads.readByWorkers(), 1);
    QVERIFY(recs.locate(QStringLiteral("Id"), 1));
    QCOMPARE(recs.value(QStringLiteral("Name")).toString(), QStringLiteral("甲"));
    QCOMPARE(tags.count(), 3);
    QVERIFY(!tags.locate(QStringLiteral("Tag"), QStringLiteral("新")));

    // Once the reads are done the connection serves on outside any transaction, and the other
    // clerk's save goes through.
    QVERIFY(!db.inTransaction());
    if (!committed)
        otherClerkSaves();
    QCOMPARE(db.scalar(QStringLiteral("select Name from H_Rec where Id = 1")).toString(), QStringLiteral("改"));
}

void TstSideBySideReads::readLockHeldWhileConnectionsOpen_data()
{
    QTest::addColumn<QString>("action");
    QTest::newRow("another connection opens") << "open";
    QTest::newRow("a connection opens again") << "reopen";
    QTest::newRow("reads side by side") << "side by side";
}

// On Linux, closing any descriptor of a file drops every POSIX lock the process holds on it,
// SQLite's included. While one connection holds a read transaction, opening more connections
// (as the workers do) must leave its shared lock in place: another process cannot commit.
void TstSideBySideReads::readLockHeldWhileConnectionsOpen()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, action);
    TestDb t;
    if (t.db().isServer())
        QSKIP("SQLite only");
    if (!HasPython3())
        QSKIP("python3 with its sqlite3 module is needed to write from another process");
    Database &db = t.db();
    createTables(db);
    const QString path = db.embeddedPath();
    auto reader = t.openSecond();
    QCOMPARE(writeFromAnotherProcess(path), QStringLiteral("committed"));

    reader->begin();
    QCOMPARE(reader->scalar(QStringLiteral("select count(*) from H_Tag")).toInt(), 4);
    QCOMPARE(writeFromAnotherProcess(path), QStringLiteral("database is locked"));
    if (action == QLatin1String("open")) {
        auto third = Database::openEmbedded(path);
        QCOMPARE(third->scalar(QStringLiteral("select count(*) from H_Tag")).toInt(), 4);
    } else if (action == QLatin1String("reopen")) {
        db.reopen();
    } else {
        DataSet recs, tags;
        SideBySideReads reads(db);
        reads.add(recs, QStringLiteral("select * from H_Rec"));
        reads.add(tags, QStringLiteral("select * from H_Tag"));
        reads.finish();
        QCOMPARE(reads.readByWorkers(), 2);
        QCOMPARE(tags.count(), 4);
    }
    QCOMPARE(writeFromAnotherProcess(path), QStringLiteral("database is locked"));
    QCOMPARE(reader->scalar(QStringLiteral("select count(*) from H_Tag")).toInt(), 4);
    reader->rollback();
    QCOMPARE(writeFromAnotherProcess(path), QStringLiteral("committed"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from H_Tag")).toInt(), 5);
}

// SQLite's allocation counts would make the readers wait for each other at every row: they are
// off for the connections the program opens.
void TstSideBySideReads::sqliteKeepsNoAllocationCounts()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    if (t.db().isServer())
        QSKIP("SQLite only");
    createTables(t.db());
    DataSet recs;
    recs.open(t.db(), QStringLiteral("select * from H_Rec"));
    QCOMPARE(sqlite3_memory_used(), sqlite3_int64(0));
}

QTEST_GUILESS_MAIN(TstSideBySideReads)
#include "tst_side_by_side_reads.moc"
