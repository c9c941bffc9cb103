/*
 * Each test builds the H_Rec table with three seeded rows in a fresh test database, loads rows
 * into one or more DataSet caches, edits them, and saves through SaveTransaction. apply writes a
 * cache's pending rows inside a database transaction, and commit ends that transaction. The cache
 * accepts the written rows only after the commit succeeds. An exception, or a SaveTransaction
 * destroyed without commit, rolls back both the database and every applied cache. Stale rows raise
 * UpdateConflict, which lists each of them, and TakeStoredRows reads those rows again. Type and
 * scale hints are registered once in initTestCase and hold for every test.
 */
#include "data_set.h"
#include "dataset_helpers.h"
#include "save_transaction.h"
#include "test_db.h"
#include "type_hints.h"
#include "update_conflict.h"

#include <QDate>
#include <QSignalSpy>
#include <QtTest>

// The cache against a real database, on SQLite and on PostgreSQL: loading, and the two-phase
// save with its failures (half-way, conflicts, rollbacks) and retries.
class TstDataSetSave : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void openBindsParametersAndReleasesTheCursor();
    void emptyResultStillHasFields();
    void fieldNamesIgnoreCase();
    void persistentFields();
    void valuesPassThroughUnchanged();
    void saveInsertsUpdatesDeletes();
    void editOfAJustInsertedRow();
    void failureHalfWayChangesNothing();
    void rollbackKeepsEverythingPending();
    void concurrentChangeIsAConflict();
    void followedColumnIsNoChangeNorConflict();
    void everyConflictIsNamedAndItsStoredVersionTaken();
    void takingTheStoredVersionOfAJoinedRow();
    void changesOfOtherColumnsMerge();
    void nullOriginalsAreCheckedSafely();
    void onlyTableColumnsAreSent();
    void joinedColumnsStayOutOfTheTable_data();
    void joinedColumnsStayOutOfTheTable();
    void withoutJoinNamesDecide_data();
    void withoutJoinNamesDecide();
    void deleteChecksTheWholeRow_data();
    void deleteChecksTheWholeRow();
    void storedValuesComeBack_data();
    void storedValuesComeBack();
    void integerTooLargeIsRefused_data();
    void integerTooLargeIsRefused();
    void untouchedNewRowIsNoChange();
    void failedCommitKeepsEveryCachePending();
    void lastOfThreeCachesFailing();
    void wrongOrderIsRefused();

private:
    static void createTable(Database &db);
    static int rowCount(Database &db, const QString &where = QString());
    static QString names(Database &db);
};

namespace {

const QString selectAll = QStringLiteral("select * from H_Rec order by Id");

// Opens the current row for edit, or appends a new row, sets each value by field name, and posts.
// QVariantMap iterates in key order, so values are set alphabetically by field name and not in the
// order they are written.
void setAndPost(DataSet &set, const QVariantMap &values, bool append)
{
    if (append)
        set.append();
    else
        set.edit();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        set.setValue(it.key(), it.value());
    set.post();
}

} // namespace

void TstDataSetSave::initTestCase()
{
    // What the schema layer does for the real tables: QDRQ of H_Rec is a date, Fee of H_Fee a
    // NUMERIC(18,2).
    setTypeHintProvider([](const QString &table, const QString &field) {
        // Names are compared without regard to case because PostgreSQL reports unquoted names in
        // lower case; UnknownType gives no hint for any other column.
        if (table.compare(QLatin1String("H_Rec"), Qt::CaseInsensitive) == 0
            && field.compare(QLatin1String("QDRQ"), Qt::CaseInsensitive) == 0)
            return QMetaType::QDate;
        return QMetaType::UnknownType;
    });
    setScaleHintProvider([](const QString &table, const QString &field) {
        // A scale of -1 gives no hint, so only H_Fee.Fee gets a scale, which storedValuesComeBack
        // relies on.
        return table.compare(QLatin1String("H_Fee"), Qt::CaseInsensitive) == 0
                       && field.compare(QLatin1String("Fee"), Qt::CaseInsensitive) == 0
                   ? 2
                   : -1;
    });
}

void TstDataSetSave::createTable(Database &db)
{
    // isServer picks the PostgreSQL types for the generated key, the double and the binary column,
    // and the SQLite types otherwise.
    const bool pg = db.isServer();
    db.execute(QStringLiteral("CREATE TABLE H_Rec (Id %1, StafferId VARCHAR(20) NOT NULL, Name VARCHAR(20), "
                              "QDRQ DATE, Amount %2, Qty INTEGER CHECK (Qty >= 0), Memo TEXT, Pic %3)")
                   .arg(pg ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT"),
                        pg ? QStringLiteral("DOUBLE PRECISION") : QStringLiteral("REAL"),
                        pg ? QStringLiteral("BYTEA") : QStringLiteral("BLOB")));
    // The seeded rows get Ids 1, 2 and 3 in order, which many tests use as row positions and in
    // their WHERE conditions.
    const QString insert = QStringLiteral("INSERT INTO H_Rec (StafferId, Name, QDRQ, Amount, Qty) VALUES (?, ?, ?, ?, ?)");
    db.execute(insert, QVariantList{"S1", "甲", QDate(2020, 1, 1), 1.5, 1});
    db.execute(insert, QVariantList{"S1", "乙", QDate(2021, 2, 3), QVariant(), 2});
    // The third row has a NULL Name and QDRQ, and Amount 0.1 + 0.2, which is not exactly 0.3 as a
    // double, so any comparison of it must be exact to find the row.
    db.execute(insert, QVariantList{"S2", QVariant(), QVariant(), 0.1 + 0.2, 3});
}

int TstDataSetSave::rowCount(Database &db, const QString &where)
{
    // The optional condition is raw SQL appended after where; an empty condition counts every row.
    return db.scalar(QStringLiteral("select count(*) from H_Rec") + (where.isEmpty() ? QString() : QStringLiteral(" where ") + where))
        .toInt();
}

// Returns every Name in Id order, joined by commas with "-" for NULL, so one comparison checks all
// rows; the seeded table gives "甲,乙,-".
QString TstDataSetSave::names(Database &db)
{
    QStringList out;
    QSqlQuery q = db.exec(QStringLiteral("select Name from H_Rec order by Id"));
    while (q.next())
        out << (q.value(0).isNull() ? QStringLiteral("-") : q.value(0).toString());
    return out.join(QLatin1Char(','));
}

void TstDataSetSave::openBindsParametersAndReleasesTheCursor()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    DataSet set;
    QSignalSpy scroll(&set, &DataSet::afterScroll);
    // One parameter name is given with its colon and one without; the test expects both to bind.
    // The two S1 rows match, and the first of them becomes current.
    set.open(db, QStringLiteral("select * from H_Rec where StafferId like :sid and QDRQ >= :d order by Id"),
             {{QStringLiteral(":sid"), QStringLiteral("S1%")}, {QStringLiteral("d"), QDate(2020, 1, 1)}});
    QCOMPARE(scroll.count(), 1);
    QCOMPARE(set.count(), 2);
    QCOMPARE(set.value(QStringLiteral("QDRQ")), QVariant(QDate(2020, 1, 1)));   // a date on both engines

    // Nothing holds the table: it can be dropped, and the connection closed and reopened.
    db.execute(QStringLiteral("CREATE TABLE T_Tmp (A INTEGER)"));
    db.execute(QStringLiteral("INSERT INTO T_Tmp (A) VALUES (7)"));
    DataSet tmp;
    tmp.open(db, QStringLiteral("select * from T_Tmp"));
    // The drop only succeeds if the open left no statement holding the table, and the value must
    // still be readable from the cache afterwards.
    db.execute(QStringLiteral("DROP TABLE T_Tmp"));
    QCOMPARE(tmp.value(QStringLiteral("A")).toInt(), 7);
    db.close();
    // The cached rows outlive the reopened connection: they can still be edited and saved through
    // it, and only row 1's name changes.
    db.reopen();
    QCOMPARE(set.count(), 2);
    setAndPost(set, {{QStringLiteral("Name"), QStringLiteral("丙")}}, false);
    SaveTransaction save(db);
    save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    save.commit();
    QCOMPARE(names(db), QStringLiteral("丙,乙,-"));
    // A failed open throws and leaves the dataset closed, even though it was open before.
    QVERIFY_THROWS_EXCEPTION(DbError, set.open(db, QStringLiteral("select * from H_Nope")));
    QVERIFY(!set.isOpen());
}

void TstDataSetSave::emptyResultStillHasFields()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    createTable(t.db());
    DataSet set;
    QSignalSpy scroll(&set, &DataSet::afterScroll);
    // Even with no rows, open takes the fields from the query's columns and fires afterScroll
    // once.
    set.open(t.db(), QStringLiteral("select * from H_Rec where 1=0"));
    QCOMPARE(scroll.count(), 1);
    QVERIFY(set.isEmpty());
    // All eight H_Rec columns are present; QDRQ is a date and Pic a byte array on both engines.
    QCOMPARE(set.fieldCount(), 8);
    QVERIFY(set.findField(QStringLiteral("StafferId")));
    QCOMPARE(set.field(QStringLiteral("QDRQ")).type(), QMetaType::QDate);
    QCOMPARE(set.field(QStringLiteral("Pic")).type(), QMetaType::QByteArray);
}

void TstDataSetSave::fieldNamesIgnoreCase()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    DataSet set;
    set.open(db, QStringLiteral("select Id, StafferId, Name as DeptName from H_Rec order by Id"));
    // PostgreSQL folds unquoted names to lower case; the dataset finds them either way.
    if (db.isServer())
        QCOMPARE(set.fieldNames(), QStringList({"id", "stafferid", "deptname"}));
    QCOMPARE(set.value(QStringLiteral("STAFFERID")).toString(), QStringLiteral("S1"));
    QCOMPARE(set.value(QStringLiteral("DeptName")).toString(), QStringLiteral("甲"));
    set.field(QStringLiteral("DeptName")).setLabel(QStringLiteral("部门名称"));
    // Filter, sort and field lookups all use upper-case names here, and each must still reach its
    // column.
    set.setFilter(QStringLiteral("STAFFERID='S2'"));
    QCOMPARE(set.count(), 1);
    set.setSort(QStringLiteral("ID DESC"));
    set.clearFilter();
    // With Id descending and the filter cleared, view row 0 holds Id 3.
    QCOMPARE(set.valueAt(0, set.fieldIndex(QStringLiteral("Id"))).toInt(), 3);
    // Reopening keeps what the window set on its fields.
    set.open(db, QStringLiteral("select Id, StafferId, Name as DeptName from H_Rec order by Id"));
    // The label and the sort survive the reopen, and the label is found through a lower-case name.
    QCOMPARE(set.field(QStringLiteral("deptname")).label(), QStringLiteral("部门名称"));
    QCOMPARE(set.sort(), QStringLiteral("ID DESC"));
    // Saving finds the columns whatever their case.
    set.first();
    set.edit();
    set.setValue(QStringLiteral("stafferid"), QStringLiteral("S9"));
    set.post();
    SaveTransaction save(db);
    // The table and key names are given in a case different from the one used in CREATE TABLE.
    save.apply(set, QStringLiteral("h_rec"), {QStringLiteral("ID")});
    save.commit();
    QCOMPARE(rowCount(db, QStringLiteral("StafferId='S9'")), 1);
}

void TstDataSetSave::persistentFields()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    createTable(t.db());
    DataSet set;
    set.addField(QStringLiteral("Id"), QMetaType::Int).setReadOnly(true);
    set.addField(QStringLiteral("StafferId"), QMetaType::QString, 20);
    set.addField(QStringLiteral("QDRQ"), QMetaType::QDate).setLabel(QStringLiteral("签订日期"));
    set.open(t.db(), selectAll);
    // Declared fields limit the dataset to those columns, in their declared order and with their
    // declared spelling, even where PostgreSQL reports lower case.
    QCOMPARE(set.fieldNames(), QStringList({"Id", "StafferId", "QDRQ"}));   // the declared ones, as declared
    QCOMPARE(set.value(QStringLiteral("QDRQ")), QVariant(QDate(2020, 1, 1)));

    DataSet missing;
    missing.addField(QStringLiteral("NoSuchColumn"), QMetaType::QString);
    // A declared field with no matching column makes open throw and leaves the dataset closed.
    QVERIFY_THROWS_EXCEPTION(DbError, missing.open(t.db(), selectAll));
    QVERIFY(!missing.isOpen());
}

void TstDataSetSave::valuesPassThroughUnchanged()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    // Bytes run through 1 to 255 repeatedly, 3000 in all, so no NUL byte occurs.
    QByteArray blob;
    for (int i = 0; i < 3000; ++i)
        blob.append(char(1 + i % 255));   // every byte but NUL
    // The text is exactly 10000 characters of non-ASCII text, quotes, backslashes and semicolons.
    QString longText;
    while (longText.size() < 10000)
        longText += QStringLiteral("人事档案 'quoted' \\ back\\slash; ");
    longText.truncate(10000);
    const QString tricky = QStringLiteral("O'Brien \\ \"x\" ''");

    DataSet set;
    set.open(db, selectAll);
    setAndPost(set, {{QStringLiteral("StafferId"), QStringLiteral("S3")}, {QStringLiteral("Name"), tricky},
                     {QStringLiteral("Memo"), longText}, {QStringLiteral("Pic"), blob}},
               true);
    // An empty Name is saved, and must come back as an empty string and not as NULL.
    setAndPost(set, {{QStringLiteral("StafferId"), QStringLiteral("S4")}, {QStringLiteral("Name"), QStringLiteral("")}}, true);
    {
        SaveTransaction save(db);
        save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    DataSet back;
    back.open(db, QStringLiteral("select * from H_Rec where StafferId = :s"), {{QStringLiteral("s"), QStringLiteral("S3")}});
    QCOMPARE(back.count(), 1);
    QCOMPARE(back.value(QStringLiteral("Name")).toString(), tricky);
    QCOMPARE(back.value(QStringLiteral("Memo")).toString(), longText);
    QCOMPARE(back.value(QStringLiteral("Pic")).toByteArray(), blob);
    // An empty text stays an empty text, not NULL.
    QCOMPARE(rowCount(db, QStringLiteral("StafferId='S4' and Name=''")), 1);
    DataSet empty;
    empty.open(db, QStringLiteral("select Name from H_Rec where StafferId='S4'"));
    // The loaded value is a valid QVariant holding an empty string, not a null value.
    QVERIFY(empty.value(QStringLiteral("Name")).isValid());
    QCOMPARE(empty.value(QStringLiteral("Name")).toString(), QString());

    // Updating checks the long original values in its WHERE clause: no false conflict.
    const QString longer = longText.left(9999) + QStringLiteral("末");
    // longer differs from the original only in its last character, so a check of the original must
    // compare all 10000 characters to find the row.
    QByteArray otherBlob = blob;
    std::reverse(otherBlob.begin(), otherBlob.end());
    setAndPost(back, {{QStringLiteral("Memo"), longer}, {QStringLiteral("Pic"), otherBlob},
                      {QStringLiteral("Name"), QStringLiteral("x'y")}},
               false);
    {
        SaveTransaction save(db);
        save.apply(back, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    DataSet again;
    again.open(db, QStringLiteral("select Memo, Pic, Name from H_Rec where StafferId='S3'"));
    QCOMPARE(again.value(QStringLiteral("Memo")).toString(), longer);
    QCOMPARE(again.value(QStringLiteral("Pic")).toByteArray(), otherBlob);
    QCOMPARE(again.value(QStringLiteral("Name")).toString(), QStringLiteral("x'y"));
}

void TstDataSetSave::saveInsertsUpdatesDeletes()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    DataSet set;
    set.open(db, selectAll);
    set.setFilter(QStringLiteral("StafferId='S2'"));   // the save covers hidden rows too
    set.clearFilter();
    set.first();
    setAndPost(set, {{QStringLiteral("Name"), QStringLiteral("甲改")}, {QStringLiteral("QDRQ"), QDate(2022, 12, 31)}}, false);
    set.next();
    // Deletes row 2; the two appends then add S4 and S5 with generated keys.
    set.deleteRecord();
    setAndPost(set, {{QStringLiteral("StafferId"), QStringLiteral("S4")}, {QStringLiteral("Name"), QStringLiteral("丁")}}, true);
    setAndPost(set, {{QStringLiteral("StafferId"), QStringLiteral("S5")}}, true);
    set.last();
    const int lastMark = set.bookmark();
    // This filter hides both inserted rows, yet they stay pending: the edit, the delete and the
    // two inserts make 4.
    set.setFilter(QStringLiteral("StafferId='S1'"));
    QCOMPARE(set.pendingCount(), 4);

    SaveTransaction save(db);
    save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    QVERIFY(set.isApplying());
    QVERIFY(set.hasPendingUpdates());   // not accepted before the commit
    save.commit();
    QVERIFY(!set.hasPendingUpdates());
    // Row 2 is gone, row 3 keeps its NULL name, and the inserts add 丁 and the nameless S5.
    QCOMPARE(names(db), QStringLiteral("甲改,-,丁,-"));
    QCOMPARE(db.scalar(QStringLiteral("select QDRQ from H_Rec where Id=1")).toString().left(10), QStringLiteral("2022-12-31"));
    QCOMPARE(set.row(lastMark).value(QStringLiteral("Id")).toInt(), 5);   // the generated key is kept
    // The filter set before the save is still in force after it.
    QCOMPARE(set.filter().text(), QStringLiteral("StafferId='S1'"));
}

void TstDataSetSave::editOfAJustInsertedRow()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    DataSet set;
    set.open(db, selectAll);
    setAndPost(set, {{QStringLiteral("StafferId"), QStringLiteral("S7")}, {QStringLiteral("Qty"), 1}}, true);
    // Edited again before the save: still one insert, with the latest values.
    setAndPost(set, {{QStringLiteral("Qty"), 2}}, false);
    {
        SaveTransaction save(db);
        save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    const int id = set.value(QStringLiteral("Id")).toInt();
    QVERIFY(id > 3);
    // Edited after the save: an update of that row by its generated key.
    setAndPost(set, {{QStringLiteral("Qty"), 3}}, false);
    // After the commit the saved value 2 becomes the original, so the next update checks the row
    // against 2.
    QCOMPARE(set.oldValue(QStringLiteral("Qty")).toInt(), 2);
    {
        SaveTransaction save(db);
        save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    QCOMPARE(rowCount(db, QStringLiteral("StafferId='S7'")), 1);
    QCOMPARE(db.scalar(QStringLiteral("select Qty from H_Rec where Id=?"), QVariantList{id}).toInt(), 3);
    setAndPost(set, {{QStringLiteral("Amount"), 0.1 + 0.2}}, false);   // a double, then changed again:
    {
        SaveTransaction save(db);
        save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    setAndPost(set, {{QStringLiteral("Amount"), 1.0 / 3}}, false);     // its exact original must match
    SaveTransaction save(db);
    save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    save.commit();
    QCOMPARE(db.scalar(QStringLiteral("select Amount from H_Rec where Id=?"), QVariantList{id}).toDouble(), 1.0 / 3);
}

void TstDataSetSave::failureHalfWayChangesNothing()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    DataSet set;
    set.open(db, selectAll);
    set.first();
    setAndPost(set, {{QStringLiteral("Name"), QStringLiteral("改")}}, false);
    set.last();
    set.deleteRecord();
    // Kept as a bookmark so the failing row can be found again after the rollback.
    int badRow = -1;
    for (int i = 1; i <= 3; ++i) {
        // The second insert sets Qty -1, which breaks CHECK (Qty >= 0), so the save fails after
        // some rows were already written.
        setAndPost(set, {{QStringLiteral("StafferId"), QStringLiteral("N%1").arg(i)}, {QStringLiteral("Qty"), i == 2 ? -1 : i}}, true);
        if (i == 2)
            badRow = set.bookmark();
    }
    const QString before = names(db);
    // The lambda ends the SaveTransaction's life inside the throwing call, so the rollback has
    // happened before the checks below.
    QVERIFY_THROWS_EXCEPTION(DbError, [&] {
        SaveTransaction save(db);
        save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }());
    QVERIFY(!db.inTransaction());
    QCOMPARE(names(db), before);
    QCOMPARE(rowCount(db), 3);
    // The edit, the delete and the three inserts all stay pending: 1 + 1 + 3 = 5.
    QCOMPARE(set.pendingCount(), 5);
    set.setFilter(QStringLiteral("StafferId='N1'"));
    QVERIFY(!set.value(QStringLiteral("Id")).isValid());   // the key of the rolled-back insert is gone
    set.clearFilter();

    // Corrected and saved again: each row exactly once.
    QVERIFY(set.gotoBookmark(badRow));
    setAndPost(set, {{QStringLiteral("Qty"), 2}}, false);
    SaveTransaction save(db);
    save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    save.commit();
    // 3 seeded rows, minus 1 deleted, plus 3 inserted make 5, so no row was written twice.
    QCOMPARE(rowCount(db), 5);
    QCOMPARE(rowCount(db, QStringLiteral("StafferId like 'N%'")), 3);
    QCOMPARE(rowCount(db, QStringLiteral("Name='改'")), 1);
    QCOMPARE(set.pendingCount(), 0);
}

void TstDataSetSave::rollbackKeepsEverythingPending()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    DataSet set;
    set.open(db, selectAll);
    setAndPost(set, {{QStringLiteral("StafferId"), QStringLiteral("R1")}}, true);
    set.first();
    setAndPost(set, {{QStringLiteral("Qty"), 10}}, false);
    {
        SaveTransaction save(db);
        save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        // Bookmark lookups and values are read here while the transaction is still open.
        set.last();
        QVERIFY(set.value(QStringLiteral("Id")).isValid());   // written back while the transaction runs
        QVERIFY_THROWS_EXCEPTION(DbError, set.edit());        // and the rows are held until it ends
        // No commit: a later statement of the window failed, say.
    }
    // Leaving the scope without commit rolls back: the cache stops applying and takes back the
    // generated key.
    QVERIFY(!set.isApplying());
    QVERIFY(!set.value(QStringLiteral("Id")).isValid());
    // The insert and the edit are both pending again and are saved by the next SaveTransaction.
    QCOMPARE(set.pendingCount(), 2);
    QCOMPARE(rowCount(db), 3);
    SaveTransaction save(db);
    save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    save.commit();
    QCOMPARE(rowCount(db), 4);
    QCOMPARE(rowCount(db, QStringLiteral("Qty=10")), 1);
}

void TstDataSetSave::concurrentChangeIsAConflict()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    std::unique_ptr<Database> other = t.openSecond();
    DataSet mine;
    DataSet theirs;
    mine.open(db, selectAll);
    theirs.open(*other, selectAll);

    // The second connection saves a new Name on row 1 first, so mine's original Name no longer
    // matches what is stored.
    setAndPost(theirs, {{QStringLiteral("Name"), QStringLiteral("他们的")}}, false);
    {
        SaveTransaction save(*other);
        save.apply(theirs, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    setAndPost(mine, {{QStringLiteral("Name"), QStringLiteral("我的")}}, false);
    bool conflict = false;
    try {
        SaveTransaction save(db);
        save.apply(mine, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    } catch (const UpdateConflict &e) {
        conflict = true;
        QCOMPARE(e.table(), QStringLiteral("H_Rec"));
        // Compared in lower case because PostgreSQL reports the key column as id.
        QCOMPARE(e.key().toLower(), QStringLiteral("id=1"));
    }
    QVERIFY(conflict);
    QVERIFY(!db.inTransaction());
    QCOMPARE(names(db).section(QLatin1Char(','), 0, 0), QStringLiteral("他们的"));   // nothing overwritten
    QVERIFY(mine.hasPendingUpdates());
    QCOMPARE(mine.value(QStringLiteral("Name")).toString(), QStringLiteral("我的"));

    // Deleting a row that someone else changed is a conflict too.
    setAndPost(theirs, {{QStringLiteral("Qty"), 20}}, false);
    {
        SaveTransaction save(*other);
        save.apply(theirs, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    DataSet deleting;
    deleting.open(db, selectAll);
    // This dataset is loaded after Qty became 20, then edits Qty and deletes the row; the delete
    // is checked against the row as loaded.
    setAndPost(deleting, {{QStringLiteral("Qty"), 30}}, false);
    deleting.deleteRecord();
    // The other connection now changes Qty to 40, which makes the delete's check fail.
    setAndPost(theirs, {{QStringLiteral("Qty"), 40}}, false);
    {
        SaveTransaction save(*other);
        save.apply(theirs, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    QVERIFY_THROWS_EXCEPTION(UpdateConflict, [&] {
        SaveTransaction save(db);
        save.apply(deleting, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }());
    QCOMPARE(rowCount(db), 3);
    // And a row deleted meanwhile cannot be updated.
    db.execute(QStringLiteral("DELETE FROM H_Rec WHERE Id=2"));
    // Loaded after row 2 was deleted, so this cache holds rows 1 and 3; row 3 is then deleted from
    // the database.
    DataSet late;
    late.open(*other, selectAll);
    db.execute(QStringLiteral("DELETE FROM H_Rec WHERE Id=3"));
    late.last();
    setAndPost(late, {{QStringLiteral("Qty"), 5}}, false);
    // The update of row 3 finds no row, which is reported as a conflict and leaves the edit
    // pending.
    QVERIFY_THROWS_EXCEPTION(UpdateConflict, [&] {
        SaveTransaction save(*other);
        save.apply(late, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }());
    QVERIFY(late.hasPendingUpdates());
}

void TstDataSetSave::everyConflictIsNamedAndItsStoredVersionTaken()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    db.execute(QStringLiteral("INSERT INTO H_Rec (StafferId, Name, Qty) VALUES ('S2', '丁', 4)"));
    std::unique_ptr<Database> other = t.openSecond();
    // Two caches of one save: S1's rows (1, 2) and S2's (3, 4).
    DataSet first;
    DataSet second;
    first.open(db, QStringLiteral("select * from H_Rec where StafferId='S1' order by Id"));
    second.open(db, QStringLiteral("select * from H_Rec where StafferId='S2' order by Id"));
    // Spies on the first cache, whose re-read rows must make the view reset.
    QSignalSpy reset(&first, &DataSet::viewReset);

    // Another operator renames row 1, deletes row 3 and changes row 4.
    other->execute(QStringLiteral("UPDATE H_Rec SET Name='他的' WHERE Id=1"));
    other->execute(QStringLiteral("DELETE FROM H_Rec WHERE Id=3"));
    other->execute(QStringLiteral("UPDATE H_Rec SET Qty=40 WHERE Id=4"));

    // Mine: row 1 renamed too, row 2 changed alone, row 3 edited, row 4 deleted.
    first.first();
    setAndPost(first, {{QStringLiteral("Name"), QStringLiteral("我的")}}, false);
    first.next();
    setAndPost(first, {{QStringLiteral("Qty"), 20}}, false);
    second.first();
    setAndPost(second, {{QStringLiteral("Memo"), QStringLiteral("备注")}}, false);
    second.next();
    second.deleteRecord();
    // Both caches are applied in one transaction, so a conflict in either one rolls back both.
    const auto save = [&] {
        SaveTransaction transaction(db);
        transaction.apply(first, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        transaction.apply(second, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        transaction.commit();
    };
    QStringList named;
    try {
        save();
        QFAIL("the save went through");
    } catch (const UpdateConflict &e) {
        // Each conflicting row names its table, the cache holding it, its bookmark in that cache
        // and its key values; the test builds "cache:Id:key" for each.
        for (const ConflictRow &row : e.rows()) {
            QCOMPARE(row.table, QStringLiteral("H_Rec"));
            named << (row.set == &first ? QStringLiteral("first:") : QStringLiteral("second:"))
                         + row.set->row(row.bookmark).value(QStringLiteral("Id")).toString() + QLatin1Char(':')
                         + row.key.value(0).toString();
        }
        QVERIFY(!db.inTransaction());
        QCOMPARE(rowCount(db, QStringLiteral("Qty=20")), 0);   // nothing of the save is stored
        // Each cache keeps both of its changes pending, including row 2, whose write was rolled
        // back with the rest.
        QCOMPARE(first.pendingCount(), 2);
        QCOMPARE(second.pendingCount(), 2);

        // Taking the stored version: exactly those rows, read again; the rest stays pending.
        TakeStoredRows(db, e);
    }
    named.sort();
    // Sorted because the order of the conflict rows is not checked. Row 2 is absent: only its Qty
    // changed, and no one else touched it.
    QCOMPARE(named, (QStringList{"first:1:1", "second:3:3", "second:4:4"}));
    QCOMPARE(first.pendingCount(), 1);
    // Reading the conflicting rows again resets the first cache's view.
    QVERIFY(!reset.isEmpty());
    first.first();
    QCOMPARE(first.value(QStringLiteral("Name")).toString(), QStringLiteral("他的"));
    // Row 1 now holds the stored Name and is no longer pending, while row 2 keeps its edit.
    QCOMPARE(first.rowStatus(first.bookmark()), DataSet::RowStatus::Unchanged);
    first.next();
    QCOMPARE(first.value(QStringLiteral("Qty")).toInt(), 20);
    // Row 3 is gone from the database and from the cache; the deleted row 4 is back as stored.
    QVERIFY(!second.hasPendingUpdates());
    QCOMPARE(second.count(), 1);
    second.first();
    QCOMPARE(second.value(QStringLiteral("Id")).toInt(), 4);
    QCOMPARE(second.value(QStringLiteral("Qty")).toInt(), 40);

    // The next save stores the rest, and nothing of the other operator's is lost.
    save();
    QCOMPARE(rowCount(db, QStringLiteral("Id=2 AND Qty=20")), 1);
    QCOMPARE(rowCount(db, QStringLiteral("Id=1 AND Name='他的'")), 1);
    QCOMPARE(rowCount(db, QStringLiteral("Id=4 AND Qty=40")), 1);
    QVERIFY(!first.hasPendingUpdates());
}

// A row read with columns of another table keeps them; only the saved table's are read again.
void TstDataSetSave::takingTheStoredVersionOfAJoinedRow()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    db.execute(QStringLiteral("CREATE TABLE H_Who (Code VARCHAR(20), Label VARCHAR(20))"));
    db.execute(QStringLiteral("INSERT INTO H_Who VALUES ('S1', '一号')"));
    DataSet mine;
    // The rows come from a join with H_Who; Label is not a column of H_Rec.
    mine.open(db, QStringLiteral("select a.Id, a.Name, a.QDRQ, b.Label from H_Rec a, H_Who b "
                                 "where a.StafferId=b.Code order by a.Id"));
    std::unique_ptr<Database> other = t.openSecond();
    // The other connection changes Name and QDRQ of row 1, so mine's update of Name conflicts.
    other->execute(QStringLiteral("UPDATE H_Rec SET Name='他的', QDRQ=? WHERE Id=1"), QVariantList{QDate(2022, 5, 6)});
    setAndPost(mine, {{QStringLiteral("Name"), QStringLiteral("我的")}}, false);
    try {
        SaveTransaction save(db);
        save.apply(mine, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
        QFAIL("the save went through");
    } catch (const UpdateConflict &e) {
        // Only H_Rec's columns are read again; Label keeps the value loaded through the join.
        TakeStoredRows(db, e);
    }
    mine.first();
    QCOMPARE(mine.value(QStringLiteral("Name")).toString(), QStringLiteral("他的"));
    QCOMPARE(mine.value(QStringLiteral("QDRQ")).toDate(), QDate(2022, 5, 6));   // a date, as loaded
    QCOMPARE(mine.value(QStringLiteral("Label")).toString(), QStringLiteral("一号"));
    QVERIFY(!mine.hasPendingUpdates());
}

void TstDataSetSave::changesOfOtherColumnsMerge()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    std::unique_ptr<Database> other = t.openSecond();
    DataSet mine;
    DataSet theirs;
    mine.open(db, selectAll);
    theirs.open(*other, selectAll);
    setAndPost(theirs, {{QStringLiteral("Qty"), 9}}, false);
    {
        SaveTransaction save(*other);
        save.apply(theirs, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    // Only the changed columns are written and checked: both changes stay.
    setAndPost(mine, {{QStringLiteral("Name"), QStringLiteral("合并")}}, false);
    // The other connection changed only Qty and mine only Name; since only changed columns are
    // written and checked, no conflict arises.
    SaveTransaction save(db);
    save.apply(mine, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    save.commit();
    QCOMPARE(rowCount(db, QStringLiteral("Id=1 and Qty=9 and Name='合并'")), 1);
}

void TstDataSetSave::nullOriginalsAreCheckedSafely()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    std::unique_ptr<Database> other = t.openSecond();
    DataSet mine;
    mine.open(db, selectAll);
    mine.last();   // Name is NULL
    // The original Name is NULL, and the check must still match the row so that the update goes
    // through.
    setAndPost(mine, {{QStringLiteral("Name"), QStringLiteral("有名")}}, false);
    {
        SaveTransaction save(db);
        save.apply(mine, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    QCOMPARE(rowCount(db, QStringLiteral("Name='有名'")), 1);

    DataSet a;
    DataSet b;
    a.open(db, selectAll);
    b.open(*other, selectAll);
    a.setRecNo(2);   // Amount is NULL
    b.setRecNo(2);
    // b sets Amount from NULL to 5 and saves first; a still holds NULL as its original.
    setAndPost(b, {{QStringLiteral("Amount"), 5}}, false);
    {
        SaveTransaction save(*other);
        save.apply(b, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    setAndPost(a, {{QStringLiteral("Amount"), 6}}, false);
    // a's check of its NULL original no longer matches the stored 5, so this conflicts and the 5
    // is kept.
    QVERIFY_THROWS_EXCEPTION(UpdateConflict, [&] {
        SaveTransaction save(db);
        save.apply(a, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }());
    QCOMPARE(db.scalar(QStringLiteral("select Amount from H_Rec where Id=2")).toDouble(), 5.0);
}

void TstDataSetSave::onlyTableColumnsAreSent()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    db.execute(QStringLiteral("CREATE TABLE H_Staff (Id VARCHAR(20) PRIMARY KEY, Name VARCHAR(20))"));
    db.execute(QStringLiteral("INSERT INTO H_Staff (Id, Name) VALUES ('S1', '张三'), ('S2', '李四')"));
    DataSet staff;
    staff.open(db, QStringLiteral("select * from H_Staff"));
    DataSet set;
    // A lookup field: it shows the Name of the H_Staff row whose Id equals StafferId, and setting
    // it sets StafferId.
    set.addLookupField(QStringLiteral("zyname"), QStringLiteral("StafferId"), &staff, QStringLiteral("Id"), QStringLiteral("Name"));
    set.addCalculatedField(QStringLiteral("Twice"), QMetaType::Int,
                           [](const DataRow &r) { return r.value(QStringLiteral("Qty")).toInt() * 2; });
    // StaffName comes from the joined H_Staff; like zyname and Twice, it is no column of H_Rec.
    set.open(db, QStringLiteral("select a.*, b.Name as StaffName from H_Rec a left join H_Staff b on a.StafferId = b.Id order by a.Id"));
    QCOMPARE(set.value(QStringLiteral("zyname")).toString(), QStringLiteral("张三"));
    set.edit();
    set.setValue(QStringLiteral("StaffName"), QStringLiteral("不是表中的列"));
    set.setValue(QStringLiteral("zyname"), QStringLiteral("李四"));   // sets StafferId
    set.post();
    set.next();
    // Row 2 changes only the joined column, so nothing of H_Rec changes for it, yet the save must
    // still accept it.
    setAndPost(set, {{QStringLiteral("StaffName"), QStringLiteral("只改了连接列")}}, false);
    SaveTransaction save(db);
    save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    save.commit();
    // Only StafferId reaches the table, set through the lookup field to S2.
    QCOMPARE(rowCount(db, QStringLiteral("Id=1 and StafferId='S2'")), 1);
    QVERIFY(!set.hasPendingUpdates());
}

void TstDataSetSave::joinedColumnsStayOutOfTheTable_data()
{
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("joined");   // the field holding H_Staff.Name
    QTest::addColumn<QString>("own");      // the field holding H_Rec.Name, if any
    const QString join = QStringLiteral(" from H_Rec a left join H_Staff b on a.StafferId = b.Id order by a.Id");
    // When two columns share the name Name, the one that comes second is loaded as Name_1, so
    // which field holds H_Rec.Name depends on the column order.
    QTest::newRow("without alias, after a.*") << "select a.*, b.Name" + join << "Name_1" << "Name";
    QTest::newRow("without alias, before a.*") << "select b.Name, a.*" + join << "Name" << "Name_1";
    // H_Rec's own Name is not loaded here, so the joined column alone is called Name.
    QTest::newRow("without alias, own column not loaded") << "select a.Id, a.StafferId, a.Qty, b.Name" + join << "Name" << "";
    // The joined value is loaded under the name of an H_Rec column that this query does not
    // select, Memo, and must still stay out of that column.
    QTest::newRow("alias of an own column's name") << "select a.Id, a.StafferId, a.Qty, b.Name as Memo" + join << "Memo" << "";
}

void TstDataSetSave::joinedColumnsStayOutOfTheTable()
{
    QFETCH(QString, sql);
    QFETCH(QString, joined);
    QFETCH(QString, own);
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    db.execute(QStringLiteral("CREATE TABLE H_Staff (Id VARCHAR(20) PRIMARY KEY, Name VARCHAR(20))"));
    db.execute(QStringLiteral("INSERT INTO H_Staff (Id, Name) VALUES ('S1', '张三'), ('S2', '李四')"));
    DataSet set;
    set.open(db, sql);
    QCOMPARE(set.value(joined).toString(), QStringLiteral("张三"));
    // Edited, deleted (the delete compares the whole row) and inserted with the joined column set:
    // no false conflict, and the joined values reach no column of H_Rec.
    QVariantMap edit{{joined, QStringLiteral("改名")}, {QStringLiteral("Qty"), 11}};
    if (!own.isEmpty())
        edit.insert(own, QStringLiteral("甲改"));
    setAndPost(set, edit, false);
    set.next();
    set.deleteRecord();
    // The insert sets the joined column as well; its value must reach no column of H_Rec.
    setAndPost(set, {{QStringLiteral("StafferId"), QStringLiteral("S9")}, {joined, QStringLiteral("新")}}, true);
    SaveTransaction save(db);
    save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    save.commit();
    QVERIFY(!set.hasPendingUpdates());
    // Rows 1 and 3 plus the insert remain; the joined values never reach H_Rec.Name, so the
    // insert's name stays NULL.
    QCOMPARE(names(db), own.isEmpty() ? QStringLiteral("甲,-,-") : QStringLiteral("甲改,-,-"));
    QCOMPARE(rowCount(db, QStringLiteral("Id=1 and Qty=11")), 1);
    // Memo stays NULL on all three rows, including the case where the joined column was loaded as
    // Memo.
    QCOMPARE(rowCount(db, QStringLiteral("Memo is null")), 3);
    // The join's own table is never written.
    QCOMPARE(db.scalar(QStringLiteral("select Name from H_Staff where Id='S1'")).toString(), QStringLiteral("张三"));
}

void TstDataSetSave::withoutJoinNamesDecide_data()
{
    QTest::addColumn<QString>("sql");
    // V_Rec is created by the test as SELECT * FROM H_Rec, so its columns carry the table's names.
    QTest::newRow("view over the table") << "select * from V_Rec order by Id";
    // Name comes from coalesce, an expression, yet it is aliased to the table column's name.
    QTest::newRow("computed column") << "select Id, StafferId, coalesce(Name, '') as Name, Qty from H_Rec order by Id";
}

void TstDataSetSave::withoutJoinNamesDecide()
{
    QFETCH(QString, sql);
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    db.execute(QStringLiteral("CREATE VIEW V_Rec AS SELECT * FROM H_Rec"));
    DataSet set;
    set.open(db, sql);
    // The edit reaches H_Rec.Name: not dropped for coming from a view or an expression.
    setAndPost(set, {{QStringLiteral("Name"), QStringLiteral("改")}, {QStringLiteral("Qty"), 5}}, false);
    SaveTransaction save(db);
    save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    save.commit();
    // The edit reaches H_Rec.Name and H_Rec.Qty in both cases.
    QCOMPARE(names(db), QStringLiteral("改,乙,-"));
    QCOMPARE(rowCount(db, QStringLiteral("Qty=5")), 1);
}

void TstDataSetSave::deleteChecksTheWholeRow_data()
{
    QTest::addColumn<bool>("editedFirst");
    QTest::addColumn<bool>("changedMeanwhile");
    QTest::newRow("not edited, changed meanwhile") << false << true;
    QTest::newRow("edited, another column changed meanwhile") << true << true;
    QTest::newRow("not edited, unchanged") << false << false;
    QTest::newRow("edited, unchanged") << true << false;
}

void TstDataSetSave::deleteChecksTheWholeRow()
{
    QFETCH(bool, editedFirst);
    QFETCH(bool, changedMeanwhile);
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    std::unique_ptr<Database> other = t.openSecond();
    DataSet mine;
    DataSet theirs;
    mine.open(db, selectAll);
    theirs.open(*other, selectAll);
    // The last row holds NULLs (Name, QDRQ, Memo, Pic) and a double: compared NULL-safely, exactly.
    mine.last();
    // When edited first, the delete is still checked against the row as loaded, not against Qty
    // 30.
    if (editedFirst)
        setAndPost(mine, {{QStringLiteral("Qty"), 30}}, false);
    mine.deleteRecord();
    if (changedMeanwhile) {
        theirs.last();
        setAndPost(theirs, {{QStringLiteral("Name"), QStringLiteral("他的")}}, false);
        SaveTransaction save(*other);
        save.apply(theirs, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    const auto saveMine = [&] {
        SaveTransaction save(db);
        save.apply(mine, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    };
    if (changedMeanwhile) {
        // Even when mine edited only Qty and the other changed only Name, the delete conflicts,
        // because it checks every column and not just the changed ones.
        QVERIFY_THROWS_EXCEPTION(UpdateConflict, saveMine());
        QCOMPARE(rowCount(db), 3);   // his change is not lost
        QCOMPARE(mine.pendingCount(), 1);
    } else {
        saveMine();
        QCOMPARE(rowCount(db), 2);
        QVERIFY(!mine.hasPendingUpdates());
    }
}

void TstDataSetSave::storedValuesComeBack_data()
{
    QTest::addColumn<double>("typed");
    QTest::addColumn<double>("stored");   // as PostgreSQL rounds into NUMERIC(18,2)
    // Rounding goes away from zero at the half, in steps of 0.01.
    QTest::newRow("half up") << 12.345 << 12.35;
    // The double nearest 1.005 lies just below it, yet the expected stored value is 1.01.
    QTest::newRow("binary just below half") << 1.005 << 1.01;
    QTest::newRow("negative, away from zero") << -2.675 << -2.68;
    QTest::newRow("below half") << 12.344 << 12.34;
    QTest::newRow("fits") << 7.5 << 7.5;
}

void TstDataSetSave::storedValuesComeBack()
{
    QFETCH(double, typed);
    QFETCH(double, stored);
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    // Fee is the H_Fee column to which initTestCase gives a scale of 2; Kind has a default that
    // the insert must get back.
    db.execute(QStringLiteral("CREATE TABLE H_Fee (Id %1, Fee NUMERIC(18,2), Kind VARCHAR(10) DEFAULT '月度')")
                   .arg(db.isServer() ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")));
    db.execute(QStringLiteral("INSERT INTO H_Fee (Fee, Kind) VALUES (1, '年度')"));
    DataSet set;
    set.open(db, QStringLiteral("select * from H_Fee order by Id"));
    const auto fee = [&set] { return set.value(QStringLiteral("Fee")).toDouble(); };
    // The cache takes the stored values only once the transaction has committed.
    double whileApplying = 0;
    // Reads the cached Fee while the transaction is open, and commits only if asked to; otherwise
    // the SaveTransaction rolls back when the lambda returns.
    const auto save = [&](bool commit) {
        SaveTransaction s(db);
        s.apply(set, QStringLiteral("H_Fee"), {QStringLiteral("Id")});
        whileApplying = fee();
        if (commit)
            s.commit();
    };

    setAndPost(set, {{QStringLiteral("Fee"), typed}}, false);
    save(false);   // rolled back: as typed, still pending
    QCOMPARE(fee(), typed);
    QVERIFY(set.hasPendingUpdates());
    save(true);
    // During apply the cache still holds the typed value; it takes the rounded stored value only
    // after the commit.
    QCOMPARE(whileApplying, typed);
    QCOMPARE(fee(), stored);
    QCOMPARE(db.scalar(QStringLiteral("select Fee from H_Fee where Id=1")).toDouble(), stored);
    QVERIFY(!set.hasPendingUpdates());
    // The next edit compares what the database holds: no false conflict.
    setAndPost(set, {{QStringLiteral("Fee"), 3}}, false);
    save(true);
    QCOMPARE(db.scalar(QStringLiteral("select Fee from H_Fee where Id=1")).toDouble(), 3.0);

    // An insert takes back the rounded value and the column's default.
    setAndPost(set, {{QStringLiteral("Fee"), typed}}, true);
    save(true);
    QCOMPARE(fee(), stored);
    // The insert sent no Kind, and the cache takes the column's default back from the database.
    QCOMPARE(set.value(QStringLiteral("Kind")).toString(), QStringLiteral("月度"));
    QCOMPARE(db.scalar(QStringLiteral("select Fee from H_Fee where Id=?"), QVariantList{set.value(QStringLiteral("Id"))}).toDouble(), stored);
}

void TstDataSetSave::integerTooLargeIsRefused_data()
{
    // Each form is larger than 2147483647, the largest value the INTEGER column Qty takes.
    QTest::addColumn<QVariant>("value");
    QTest::newRow("text") << QVariant(QStringLiteral("3000000000"));
    QTest::newRow("64-bit integer") << QVariant(qlonglong(3000000000));
    QTest::newRow("double") << QVariant(3e9);
    QTest::newRow("text with decimals") << QVariant(QStringLiteral("3000000000.0"));
    // Twenty nines do not fit even in 64 bits, and must be refused without wrapping.
    QTest::newRow("beyond 64 bits") << QVariant(QStringLiteral("99999999999999999999"));
}

void TstDataSetSave::integerTooLargeIsRefused()
{
    QFETCH(QVariant, value);
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    DataSet set;
    set.open(db, selectAll);
    set.edit();
    QString message;
    // setValue throws DbError with a message naming the column; the check below fails with that
    // message when it does not.
    try {
        set.setValue(QStringLiteral("Qty"), value);
    } catch (const DbError &e) {
        message = e.message();
    }
    QVERIFY2(message.contains(QLatin1String("Qty"), Qt::CaseInsensitive), qPrintable(message));
    QCOMPARE(set.value(QStringLiteral("Qty")).toInt(), 1);   // nothing wrapped into the row
    // The largest value the column takes goes through unchanged.
    set.setValue(QStringLiteral("Qty"), QStringLiteral("2147483647"));
    set.post();
    SaveTransaction save(db);
    save.apply(set, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    save.commit();
    QCOMPARE(db.scalar(QStringLiteral("select Qty from H_Rec where Id=1")).toLongLong(), 2147483647LL);
}

void TstDataSetSave::untouchedNewRowIsNoChange()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    DataSet set;
    set.open(db, selectAll);
    // Every new row gets Qty 0 from this handler, a default that alone does not make the row
    // pending.
    connect(&set, &DataSet::newRecord, &set, [&set] { set.setValue(QStringLiteral("Qty"), 0); });
    set.append();   // only the default: leaving it drops it, so the close question has nothing to ask
    QVERIFY(!set.hasPendingUpdates());
    // The free function HasPendingUpdates agrees with the dataset's own answer.
    QVERIFY(!HasPendingUpdates(&set));
    QCOMPARE(set.pendingCount(), 0);
    // A value set by hand makes the new row a real change, one pending insert.
    set.setValue(QStringLiteral("StafferId"), QStringLiteral("S8"));
    QVERIFY(HasPendingUpdates(&set));
    QCOMPARE(set.pendingCount(), 1);
    set.post();
    set.first();
    setAndPost(set, {{QStringLiteral("Name"), QStringLiteral("改")}}, false);
    set.append();
    QCOMPARE(set.pendingCount(), 2);   // the two real changes, not the new empty row
    // Leaving the untouched second append drops it: 3 seeded rows plus S8 make 4, with the insert
    // and the edit pending.
    set.prior();
    QCOMPARE(set.count(), 4);
    QCOMPARE(set.pendingCount(), 2);
}

void TstDataSetSave::failedCommitKeepsEveryCachePending()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    // A deferred foreign key is checked only at COMMIT, which then fails on both engines.
    if (!db.isServer())
        db.execute(QStringLiteral("PRAGMA foreign_keys=ON"));
    db.execute(QStringLiteral("CREATE TABLE H_Parent (Id INTEGER PRIMARY KEY)"));
    db.execute(QStringLiteral("CREATE TABLE H_Child (Id %1, ParentId INTEGER REFERENCES H_Parent (Id) DEFERRABLE INITIALLY DEFERRED)")
                   .arg(db.isServer() ? QStringLiteral("SERIAL PRIMARY KEY") : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT")));
    DataSet rec;
    DataSet child;
    rec.open(db, selectAll);
    child.open(db, QStringLiteral("select * from H_Child"));
    setAndPost(rec, {{QStringLiteral("Name"), QStringLiteral("改")}}, false);
    // No H_Parent row with Id 7 exists yet, so the deferred key fails at commit and not at the
    // insert.
    setAndPost(child, {{QStringLiteral("ParentId"), 7}}, true);
    const auto saveBoth = [&] {
        SaveTransaction save(db);
        save.apply(rec, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.apply(child, QStringLiteral("H_Child"), {QStringLiteral("Id")});
        save.commit();
    };
    QVERIFY_THROWS_EXCEPTION(DbError, saveBoth());
    QVERIFY(!db.inTransaction());
    // After the failed commit neither cache is still applying; both keep their change pending.
    QVERIFY(!rec.isApplying() && !child.isApplying());
    QCOMPARE(rec.pendingCount(), 1);
    QCOMPARE(child.pendingCount(), 1);
    QVERIFY(!child.value(QStringLiteral("Id")).isValid());   // the generated key is taken back
    QCOMPARE(names(db), QStringLiteral("甲,乙,-"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from H_Child")).toInt(), 0);

    // With the parent row present, the same save commits both caches.
    db.execute(QStringLiteral("INSERT INTO H_Parent (Id) VALUES (7)"));
    saveBoth();
    QVERIFY(!rec.hasPendingUpdates() && !child.hasPendingUpdates());
    QCOMPARE(names(db), QStringLiteral("改,乙,-"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from H_Child")).toInt(), 1);
}

void TstDataSetSave::lastOfThreeCachesFailing()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    db.execute(QStringLiteral("CREATE TABLE H_Staff (Id VARCHAR(20) PRIMARY KEY, Name VARCHAR(20))"));
    DataSet rec;
    DataSet staff;
    DataSet more;
    rec.open(db, selectAll);
    staff.open(db, QStringLiteral("select * from H_Staff"));
    // A second cache on H_Rec, applied last in the same save.
    more.open(db, selectAll);
    setAndPost(rec, {{QStringLiteral("Name"), QStringLiteral("改")}}, false);
    rec.last();
    rec.deleteRecord();
    setAndPost(staff, {{QStringLiteral("Id"), QStringLiteral("S1")}, {QStringLiteral("Name"), QStringLiteral("张三")}}, true);
    setAndPost(more, {{QStringLiteral("StafferId"), QStringLiteral("S1")}, {QStringLiteral("Qty"), -1}}, true);   // breaks CHECK (Qty >= 0)
    const auto saveAll = [&] {
        SaveTransaction save(db);
        save.apply(rec, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.apply(staff, QStringLiteral("H_Staff"), {QStringLiteral("Id")});
        save.apply(more, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    };
    // The third apply fails and rolls back the work of the first two caches as well.
    QVERIFY_THROWS_EXCEPTION(DbError, saveAll());
    // rec keeps its edit and its delete; staff and more keep their inserts.
    QCOMPARE(rec.pendingCount(), 2);
    QCOMPARE(staff.pendingCount(), 1);
    QCOMPARE(more.pendingCount(), 1);
    QCOMPARE(names(db), QStringLiteral("甲,乙,-"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from H_Staff")).toInt(), 0);

    // Corrects Qty on more's appended row, which is still its current record; the same save then
    // stores all three caches.
    setAndPost(more, {{QStringLiteral("Qty"), 1}}, false);
    saveAll();
    QVERIFY(!rec.hasPendingUpdates() && !staff.hasPendingUpdates() && !more.hasPendingUpdates());
    QCOMPARE(names(db), QStringLiteral("改,乙,-"));
    QCOMPARE(db.scalar(QStringLiteral("select count(*) from H_Staff")).toInt(), 1);
}

void TstDataSetSave::wrongOrderIsRefused()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    DataSet set;
    set.open(db, selectAll);
    setAndPost(set, {{QStringLiteral("Qty"), 8}}, false);
    QVERIFY_THROWS_EXCEPTION(DbError, set.applyUpdates(db, QStringLiteral("H_Rec"), {QStringLiteral("Id")}));   // no transaction
    QVERIFY_THROWS_EXCEPTION(DbError, set.commitUpdates());                                                     // nothing applied
    // applyUpdates needs a transaction open on db; begin opens one here without a SaveTransaction.
    db.begin();
    set.edit();
    QVERIFY_THROWS_EXCEPTION(DbError, set.applyUpdates(db, QStringLiteral("H_Rec"), {QStringLiteral("Id")}));   // still editing
    set.cancel();
    // A table name that is not a plain name is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, set.applyUpdates(db, QStringLiteral("H_Rec; drop table H_Rec"), {QStringLiteral("Id")}));
    // A key column the table lacks is refused.
    QVERIFY_THROWS_EXCEPTION(DbError, set.applyUpdates(db, QStringLiteral("H_Rec"), {QStringLiteral("Nope")}));
    // The first apply inside the transaction succeeds; a second one on the same cache is refused.
    set.applyUpdates(db, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    QVERIFY_THROWS_EXCEPTION(DbError, set.applyUpdates(db, QStringLiteral("H_Rec"), {QStringLiteral("Id")}));   // twice
    QVERIFY_THROWS_EXCEPTION(DbError, set.commitUpdates());   // before the commit
    QVERIFY(set.hasPendingUpdates());
    // After the rollback commitUpdates is still refused, and the changes stay pending.
    db.rollback();
    QVERIFY_THROWS_EXCEPTION(DbError, set.commitUpdates());   // after a rollback
    QVERIFY(set.hasPendingUpdates());
    // cancelApply ends the applied state left by the rollback, so that a new apply is accepted.
    set.cancelApply();
    db.begin();
    set.applyUpdates(db, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
    // The order that works is begin, applyUpdates, commit on the database, and then commitUpdates,
    // which accepts the rows in the cache.
    db.commit();
    set.commitUpdates();
    QVERIFY(!set.hasPendingUpdates());
    QCOMPARE(rowCount(db, QStringLiteral("Qty=8")), 1);
}

// A column that follows another row (here Memo follows StafferId) takes what is stored now, in
// the row as loaded and as edited alike: no change turns pending, and the save finds no conflict.
void TstDataSetSave::followedColumnIsNoChangeNorConflict()
{
    QUENDREL_REQUIRE_DB();
    TestDb t;
    Database &db = t.db();
    createTable(db);
    // Memo becomes "old-" followed by the row's StafferId, so each row's Memo depends on its
    // StafferId.
    db.execute(QStringLiteral("update H_Rec set Memo='old-' || StafferId"));
    DataSet mine;
    mine.open(db, selectAll);
    mine.first();   // S1: moved to S2, its Memo as the window read it
    // The edit moves row 1 to S2 and sets the Memo as the window read it, old-S2.
    setAndPost(mine, {{QStringLiteral("StafferId"), QStringLiteral("S2")}, {QStringLiteral("Memo"), QStringLiteral("old-S2")}}, false);
    const int moved = mine.bookmark();
    mine.next();    // S1: only its Memo typed back and forth
    setAndPost(mine, {{QStringLiteral("Memo"), QStringLiteral("typed")}}, false);
    setAndPost(mine, {{QStringLiteral("Name"), QStringLiteral("丙")}}, false);
    // The moved row and the edited second row are pending, listed by bookmark.
    QCOMPARE(mine.pendingBookmarks(), (std::vector<int>{moved, mine.bookmark()}));
    QCOMPARE(mine.oldValueAt(moved, QStringLiteral("StafferId")).toString(), QStringLiteral("S1"));
    QCOMPARE(mine.oldValueAt(moved, QStringLiteral("Memo")).toString(), QStringLiteral("old-S1"));

    std::unique_ptr<Database> other = t.openSecond();
    // Another connection rewrites every Memo as "new-" followed by StafferId, which makes the
    // cached Memos stale.
    other->execute(QStringLiteral("update H_Rec set Memo='new-' || StafferId"));
    const QHash<QString, QString> stored{{QStringLiteral("S1"), QStringLiteral("new-S1")},
                                         {QStringLiteral("S2"), QStringLiteral("new-S2")}};
    // Each row's Memo is set from the function applied to its StafferId, in the current values and
    // in the originals alike; a key not in stored gives a null value.
    mine.followColumn(QStringLiteral("Memo"), QStringLiteral("StafferId"), [&stored](const QVariant &key) {
        return stored.contains(key.toString()) ? QVariant(stored.value(key.toString())) : QVariant();
    });
    QCOMPARE(mine.row(moved).value(QStringLiteral("Memo")).toString(), QStringLiteral("new-S2"));
    // The moved row's original Memo follows its original StafferId, S1, so it becomes new-S1 and
    // matches what the database holds.
    QCOMPARE(mine.oldValueAt(moved, QStringLiteral("Memo")).toString(), QStringLiteral("new-S1"));
    // The Memo typed on the second row is replaced by new-S1; only the change of its Name keeps
    // that row pending.
    QCOMPARE(mine.value(QStringLiteral("Memo")).toString(), QStringLiteral("new-S1"));
    QCOMPARE(mine.pendingCount(), 2);   // the move and the name; the Memo typed is followed away
    {
        SaveTransaction save(db);
        save.apply(mine, QStringLiteral("H_Rec"), {QStringLiteral("Id")});
        save.commit();
    }
    QVERIFY(!mine.hasPendingUpdates());
    // The save writes the followed Memo with the move, and the check of the original new-S1
    // matches the stored row, so no conflict arises.
    QCOMPARE(db.scalar(QStringLiteral("select Memo from H_Rec where Id=1")).toString(), QStringLiteral("new-S2"));
    QCOMPARE(db.scalar(QStringLiteral("select Name from H_Rec where Id=2")).toString(), QStringLiteral("丙"));
    QCOMPARE(db.scalar(QStringLiteral("select Memo from H_Rec where Id=2")).toString(), QStringLiteral("new-S1"));
}

QTEST_GUILESS_MAIN(TstDataSetSave)
#include "tst_data_set_save.moc"
