/*
 * Checks DataSet, a row cache opened with openInMemory, through Qt Test slots, with no database
 * behind it. Each slot builds its own sets, declares fields before opening, fills rows by append,
 * setValue and post, then checks navigation flags, edit states, view order, pending changes and
 * the signals emitted. Two static helpers are shared: fill posts rows by field position, and
 * column renders one field across the view as a single comma-joined string. Slots with a matching
 * _data slot run once per data row. Refused operations show up as DbError exceptions, and event
 * order is checked with QSignalSpy or with lambdas that write to a log.
 */
#include "data_set.h"
#include "database.h"

#include <QDate>
#include <QSignalSpy>
#include <QtTest>

// The cache without a database: navigation, editing states and events, the view (sort,
// bookmarks), pending changes, calculated and lookup fields, field rules.
class TstDataSet : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test runs each private slot as a test case; a slot with a matching _data slot runs once
    // per row that slot adds.
    void navigationFlags();
    void emptyListScrollsOnOpen();
    void appendThenCancelReturnsToPreviousRow();
    void editCancelAndPost();
    void movingPostsTheEdit();
    void leavingAnUntouchedNewRowDropsIt();
    void beforePostCanRefuse();
    void editRestartedWhileLeavingIsRefused_data();
    void editRestartedWhileLeavingIsRefused();
    void insertAndDelete();
    void refusedOperations();
    void sortIsStableAndMultiTerm();
    void chineseCollationAndNulls();
    void emptySortRestoresLoadOrder();
    void editedRowStaysInPlace();
    void bookmarksSurviveFilterAndSort();
    void pendingOverWholeCache();
    void calculatedFieldsSeeTheirPosition();
    void lookupFields();
    void fieldRules_data();
    void fieldRules();
    void disableControlsIsNested();
    void locate();

private:
    static void fill(DataSet &set, const QList<QVariantList> &rows);
    static QString column(const DataSet &set, const QString &field);
};

// Values are set by field index, so each inner list follows the declaration order, and a short
// list leaves the later fields as they are (invalid, or whatever a newRecord handler set). Each
// row is appended at the end and posted, so any beforePost hook already installed must accept it.
void TstDataSet::fill(DataSet &set, const QList<QVariantList> &rows)
{
    for (const QVariantList &r : rows) {
        set.append();
        for (int i = 0; i < r.size(); ++i)
            set.setValue(i, r.at(i));
        set.post();
    }
}

// Reads by view position from 0 to count()-1, which is 0-based unlike recNo, so the string follows
// the current sort and filter.
QString TstDataSet::column(const DataSet &set, const QString &field)
{
    QStringList out;
    const int fi = set.fieldIndex(field);
    for (int i = 0; i < set.count(); ++i) {
        const QVariant v = set.valueAt(i, fi);
        // Invalid values print as "-", so "财务部,-,-" means the last two rows have no value.
        out << (v.isValid() ? v.toString() : QStringLiteral("-"));
    }
    return out.join(QLatin1Char(','));
}

namespace {

// A list of people: Code, Name, Age, Joined.
void declarePeople(DataSet &set)
{
    // Code and Name take a length of 10; Age and Joined are declared without one.
    set.addField(QStringLiteral("Code"), QMetaType::QString, 10);
    set.addField(QStringLiteral("Name"), QMetaType::QString, 10);
    set.addField(QStringLiteral("Age"), QMetaType::Int);
    set.addField(QStringLiteral("Joined"), QMetaType::QDate);
}

} // namespace

void TstDataSet::navigationFlags()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a", 1}, {"2", "b", 2}, {"3", "c", 3}});
    set.first();
    // first sets bof; prior on the first row then keeps recNo at 1 and bof set.
    QVERIFY(set.bof());
    QVERIFY(!set.eof());
    QCOMPARE(set.recNo(), 1);
    set.prior();
    QVERIFY(set.bof());
    QCOMPARE(set.recNo(), 1);
    set.next();
    QVERIFY(!set.bof());
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("2"));
    set.next();
    QVERIFY(!set.eof());   // standing on the last row is not yet the end
    set.next();
    // eof turns true only after a next past the last row, and recNo stays on 3.
    QVERIFY(set.eof());
    QCOMPARE(set.recNo(), 3);
    // last sets eof at once, unlike reaching the last row by next.
    set.last();
    QVERIFY(set.eof());
    set.setRecNo(2);
    QCOMPARE(set.value(QStringLiteral("name")).toString(), QStringLiteral("b"));   // names ignore case
    // An out-of-range recNo is ignored and the current row stays at 2.
    set.setRecNo(9);
    QCOMPARE(set.recNo(), 2);

    // The loop every window writes visits each row once.
    QStringList seen;
    // Because eof only turns true after stepping past the end, this condition still lets the last
    // row through.
    for (set.first(); !set.eof(); set.next())
        seen << set.value(QStringLiteral("Code")).toString();
    QCOMPARE(seen.join(QLatin1Char(',')), QStringLiteral("1,2,3"));
}

void TstDataSet::emptyListScrollsOnOpen()
{
    DataSet set;
    declarePeople(set);
    // The spy is made before opening so that the open's own afterScroll is counted.
    QSignalSpy scroll(&set, &DataSet::afterScroll);
    set.openInMemory();
    QCOMPARE(scroll.count(), 1);
    QVERIFY(set.bof() && set.eof());
    // With no rows, recNo is 0 and the bookmark is -1, and value returns an invalid variant
    // instead of throwing.
    QCOMPARE(set.recNo(), 0);
    QCOMPARE(set.bookmark(), -1);
    QVERIFY(!set.value(QStringLiteral("Code")).isValid());
    QCOMPARE(set.fieldCount(), 4);
    set.first();
    set.next();
    // first and next on an empty list emit no further afterScroll.
    QCOMPARE(scroll.count(), 1);
}

void TstDataSet::appendThenCancelReturnsToPreviousRow()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a"}, {"2", "b"}});
    set.first();
    QStringList log;
    // newRecord fires before the new row's first afterScroll, as the expected log "new scroll:3"
    // shows.
    connect(&set, &DataSet::newRecord, &set, [&] {
        log << QStringLiteral("new");
        set.setValue(QStringLiteral("Age"), 18);   // defaults go in here
    });
    connect(&set, &DataSet::afterScroll, &set, [&] { log << QStringLiteral("scroll:%1").arg(set.recNo()); });
    // append adds the row at the end: count 3, recNo 3.
    set.append();
    QCOMPARE(set.state(), DataSet::State::Insert);
    QCOMPARE(set.count(), 3);
    QCOMPARE(set.recNo(), 3);
    QCOMPARE(set.value(QStringLiteral("Age")).toInt(), 18);
    QVERIFY(set.hasPendingUpdates());
    // cancel removes the unposted row and returns to recNo 1, where append started, emitting
    // scroll:1.
    set.cancel();
    QCOMPARE(set.state(), DataSet::State::Browse);
    QCOMPARE(set.count(), 2);
    QCOMPARE(set.recNo(), 1);
    QCOMPARE(set.pendingCount(), 2);   // the two filled rows; the cancelled one left nothing
    QCOMPARE(log.join(QLatin1Char(' ')), QStringLiteral("new scroll:3 scroll:1"));
}

void TstDataSet::editCancelAndPost()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a", 30}});
    QStringList log;
    connect(&set, &DataSet::fieldChanged, &set, [&](const QString &f) { log << QStringLiteral("changed:") + f; });
    connect(&set, &DataSet::afterPost, &set, [&] { log << QStringLiteral("post"); });
    set.edit();
    QCOMPARE(set.state(), DataSet::State::Edit);
    set.setValue(QStringLiteral("Age"), 31);
    QCOMPARE(set.value(QStringLiteral("Age")).toInt(), 31);
    // The cancelled change still logged changed:Age, so the log holds two changed entries, one for
    // 31 and one for "32".
    set.cancel();
    QCOMPARE(set.value(QStringLiteral("Age")).toInt(), 30);
    set.edit();
    set.setValue(QStringLiteral("Age"), QStringLiteral("32"));   // text converts to the field's type
    set.post();
    // Comparing with QVariant(32) checks that an int was stored, not the text "32".
    QCOMPARE(set.value(QStringLiteral("Age")), QVariant(32));
    QCOMPARE(set.state(), DataSet::State::Browse);
    QCOMPARE(log.join(QLatin1Char(' ')), QStringLiteral("changed:Age changed:Age post"));
    set.post();   // nothing to post: no event
    QCOMPARE(log.size(), 3);
}

void TstDataSet::movingPostsTheEdit()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a"}, {"2", "b"}});
    set.first();
    set.edit();
    set.setValue(QStringLiteral("Name"), QStringLiteral("x"));
    // Moving while in Edit posts the change first, so the set is back in Browse.
    set.next();
    QCOMPARE(set.state(), DataSet::State::Browse);
    set.first();
    QCOMPARE(set.value(QStringLiteral("Name")).toString(), QStringLiteral("x"));
    set.edit();
    set.setValue(QStringLiteral("Name"), QStringLiteral("y"));
    // setFilter also posts the open edit before rebuilding the view; Code='1' keeps the current
    // row, which now reads y.
    set.setFilter(QStringLiteral("Code='1'"));
    QCOMPARE(set.state(), DataSet::State::Browse);
    QCOMPARE(set.value(QStringLiteral("Name")).toString(), QStringLiteral("y"));
}

void TstDataSet::leavingAnUntouchedNewRowDropsIt()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a"}, {"2", "b"}, {"3", "c"}});
    // Defaults set while the row starts are no input.
    connect(&set, &DataSet::newRecord, &set, [&set] { set.setValue(QStringLiteral("Name"), QStringLiteral("新")); });

    set.last();
    set.append();
    // Only the newRecord handler wrote a value, so the row does not count as modified.
    QVERIFY(!set.isModified());
    set.prior();   // from the new row at the end to the row above it
    QCOMPARE(set.state(), DataSet::State::Browse);
    // The untouched new row was dropped: three codes again.
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,2,3"));
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("3"));

    set.first();
    set.next();
    set.insert();   // before "2"
    set.next();     // lands on the row that followed the dropped one
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,2,3"));
    // first, next and insert put the new row at position 2; leaving it drops it, and next lands on
    // "2".
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("2"));

    set.first();
    set.insert();
    set.setRecNo(3);   // by row: "2" is at position 3 until the new row goes
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("2"));
    // Moving away dropped the inserted row, so three rows remain.
    QCOMPARE(set.count(), 3);

    set.append();
    set.append();   // a second new row replaces the untouched first
    set.setValue(QStringLiteral("Code"), QStringLiteral("4"));
    QVERIFY(set.isModified());
    set.first();    // typed into: posted
    // The typed-in row is kept with the handler's default Name, so it shows 新.
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,2,3,4"));
    QCOMPARE(column(set, QStringLiteral("Name")), QStringLiteral("a,b,c,新"));
    QCOMPARE(set.pendingCount(), 4);   // no empty row among them
}

void TstDataSet::beforePostCanRefuse()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    // The hook gets the set and refuses a post by throwing DbError; the filled row has Code "1"
    // and passes.
    set.setBeforePost([](DataSet &s) {
        if (s.value(QStringLiteral("Code")).toString().isEmpty())
            throw DbError(QStringLiteral("编号不能为空"));
    });
    fill(set, {{"1"}});
    set.append();
    // The refused post leaves the row in Insert, still in the list.
    QVERIFY_THROWS_EXCEPTION(DbError, set.post());
    QCOMPARE(set.state(), DataSet::State::Insert);
    set.setValue(QStringLiteral("Name"), QStringLiteral("x"));
    QVERIFY_THROWS_EXCEPTION(DbError, set.first());   // moving posts the typed row: refused, stays
    // The refused move keeps the new row current at position 2.
    QCOMPARE(set.recNo(), 2);
    set.setValue(QStringLiteral("Code"), QStringLiteral("2"));
    // With a Code the implicit post succeeds, the move completes and the row stays.
    set.first();
    QCOMPARE(set.count(), 2);
    QCOMPARE(set.state(), DataSet::State::Browse);
}

void TstDataSet::editRestartedWhileLeavingIsRefused_data()
{
    // restartNewRow chooses whether the afterScroll handler calls append or edit.
    QTest::addColumn<bool>("restartNewRow");
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("shown");   // the Codes the filter shows once nothing is edited
    // Rows 1 to 3 have ages 1 to 3, so Age>10 shows none and Age<2 shows only "1".
    QTest::newRow("new row, filter shows none") << true << QStringLiteral("Age>10") << QString();
    QTest::newRow("new row, filter shows another") << true << QStringLiteral("Age<2") << QStringLiteral("1");
    QTest::newRow("edit, filter hides it") << false << QStringLiteral("Age<2") << QStringLiteral("1");
}

// A handler of the events of leaving a row (a grid writing its editor back as the row goes)
// may start another edit. The view must not change under it, nor navigation go on: the
// edited row would stand outside the view, and leaving it later touched a wrong row.
void TstDataSet::editRestartedWhileLeavingIsRefused()
{
    QFETCH(bool, restartNewRow);
    QFETCH(QString, filter);
    QFETCH(QString, shown);
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a", 1}, {"2", "b", 2}, {"3", "c", 3}});
    // armed lets the handler act once, only during the operation under test, and not during the
    // set-up moves.
    bool armed = false;
    connect(&set, &DataSet::afterScroll, &set, [&] {
        if (!armed)
            return;
        armed = false;
        if (restartNewRow)
            set.append();
        else
            set.edit();
    });

    set.last();
    set.append();   // untouched: leaving drops it
    armed = true;
    // Leaving the untouched new row drops it and scrolls; the handler then starts another edit, so
    // setFilter throws and the filter stays unset.
    QVERIFY_THROWS_EXCEPTION(DbError, set.setFilter(filter));
    QVERIFY(set.filter().isEmpty());
    // The restarted state survives: append leaves 4 rows with the new one current, while edit
    // stays on row 3 of 3.
    QCOMPARE(set.state(), restartNewRow ? DataSet::State::Insert : DataSet::State::Edit);
    QCOMPARE(set.count(), restartNewRow ? 4 : 3);
    QCOMPARE(set.recNo(), restartNewRow ? 4 : 3);
    // The restarted new row or edit is untouched, so first leaves it without posting anything.
    set.first();
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,2,3"));
    QCOMPARE(set.state(), DataSet::State::Browse);
    set.setFilter(filter);
    QCOMPARE(column(set, QStringLiteral("Code")), shown);

    // The same for a move.
    set.clearFilter();
    // The same set-up, this time for navigation by first.
    set.last();
    set.append();
    armed = true;
    QVERIFY_THROWS_EXCEPTION(DbError, set.first());
    QCOMPARE(set.recNo(), restartNewRow ? 4 : 3);
    // cancel drops the restarted edit so that first can move.
    set.cancel();
    set.first();
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,2,3"));
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("1"));
    // Only the three filled rows are pending; the dropped and cancelled rows left nothing.
    QCOMPARE(set.pendingCount(), 3);
}

void TstDataSet::insertAndDelete()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1"}, {"2"}, {"3"}});
    set.setRecNo(2);
    // insert at recNo 2 places the new row before "2".
    set.insert();
    set.setValue(QStringLiteral("Code"), QStringLiteral("1.5"));
    set.post();
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,1.5,2,3"));
    // After post the inserted row stays current in its place.
    QCOMPARE(set.recNo(), 2);
    set.setSort(QStringLiteral("Code DESC"));
    set.setSort(QString());
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,1.5,2,3"));   // inserted where it was inserted

    QSignalSpy scroll(&set, &DataSet::afterScroll);
    set.last();
    // Clearing drops the afterScroll from last(), so only the delete's event is counted.
    scroll.clear();
    set.deleteRecord();   // the last row: the new last row becomes current
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("2"));
    // A delete emits exactly one afterScroll.
    QCOMPARE(scroll.count(), 1);
    set.first();
    set.deleteRecord();   // otherwise the next row
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("1.5"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1.5,2"));
    set.edit();
    set.setValue(QStringLiteral("Code"), QStringLiteral("zz"));
    set.deleteRecord();   // deleting a row being edited drops the edit
    QCOMPARE(set.state(), DataSet::State::Browse);
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("2"));
    set.append();
    set.deleteRecord();   // in the Insert state: the same as cancel
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("2"));
    set.deleteRecord();
    // Deleting the only remaining row leaves an empty set with both bof and eof set.
    QVERIFY(set.isEmpty());
    QVERIFY(set.bof() && set.eof());
    // With no row left, deleteRecord throws.
    QVERIFY_THROWS_EXCEPTION(DbError, set.deleteRecord());
}

void TstDataSet::refusedOperations()
{
    DataSet set;
    QVERIFY_THROWS_EXCEPTION(DbError, set.first());                 // not open
    declarePeople(set);
    // The calculated field doubles Age; it has no stored value and refuses setValue.
    set.addCalculatedField(QStringLiteral("Twice"), QMetaType::Int,
                           [](const DataRow &r) { return r.value(QStringLiteral("Age")).toInt() * 2; });
    set.openInMemory();
    QVERIFY_THROWS_EXCEPTION(DbError, set.edit());                  // no row
    QVERIFY_THROWS_EXCEPTION(DbError, set.addField(QStringLiteral("Late"), QMetaType::Int));
    fill(set, {{"1", "a", 2}});
    QVERIFY_THROWS_EXCEPTION(DbError, set.setValue(QStringLiteral("Age"), 3));   // Browse state
    QVERIFY_THROWS_EXCEPTION(DbError, set.value(QStringLiteral("Nope")));
    set.edit();
    QVERIFY_THROWS_EXCEPTION(DbError, set.setValue(QStringLiteral("Twice"), 3));
    // A single field is made read-only after open, and only writes to it are refused.
    set.field(QStringLiteral("Code")).setReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(DbError, set.setValue(QStringLiteral("Code"), QStringLiteral("2")));
    set.cancel();
    // After cancel, Twice is recomputed from Age 2 as 4.
    QCOMPARE(set.value(QStringLiteral("Twice")).toInt(), 4);
    // A read-only set refuses edit, append and delete.
    set.setReadOnly(true);
    QVERIFY_THROWS_EXCEPTION(DbError, set.edit());
    QVERIFY_THROWS_EXCEPTION(DbError, set.append());
    QVERIFY_THROWS_EXCEPTION(DbError, set.deleteRecord());
    // A direction other than ASC or DESC is refused, as is an unknown field name.
    QVERIFY_THROWS_EXCEPTION(DbError, set.setSort(QStringLiteral("Code UP")));
    QVERIFY_THROWS_EXCEPTION(DbError, set.setSort(QStringLiteral("Nope ASC")));
    // Refused sorts leave the sort text empty.
    QCOMPARE(set.sort(), QString());
}

void TstDataSet::sortIsStableAndMultiTerm()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    // Names a/b and ages 2/10 are chosen so that each sort has ties.
    fill(set, {{"1", "b", 10}, {"2", "a", 2}, {"3", "b", 2}, {"4", "a", 10}, {"5", "b", 2}, {"6", "a", 2}});
    set.setSort(QStringLiteral("Name ASC"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("2,4,6,1,3,5"));   // ties keep load order
    set.setSort(QStringLiteral("Name DESC"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,3,5,2,4,6"));
    // A term with no direction is ascending. Age 2 holds codes 2(a), 3(b), 5(b), 6(a); Name DESC
    // puts b first, giving 3,5,2,6; then Age 10 gives 1(b),4(a): 3,5,2,6,1,4.
    set.setSort(QStringLiteral("Age,Name DESC"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("3,5,2,6,1,4"));   // 2 before 10: numbers, not texts
    // Case and spacing are accepted, and sort() returns the text as given. Age desc gives 10
    // first: 4(a),1(b); then 2: 2,6 (a) and 3,5 (b).
    set.setSort(QStringLiteral("age desc , NAME asc"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("4,1,2,6,3,5"));
    QCOMPARE(set.sort(), QStringLiteral("age desc , NAME asc"));
}

void TstDataSet::chineseCollationAndNulls()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    // Row 2 has a null Name and row 3 a null Joined.
    fill(set, {{"1", QStringLiteral("张三"), 1, QDate(2001, 1, 1)},
               {"2", QVariant(), 2, QDate(1999, 5, 1)},
               {"3", QStringLiteral("阿明"), 3, QVariant()},
               {"4", QStringLiteral("李四"), 4, QDate(2000, 3, 1)},
               {"5", QStringLiteral("王五"), 5, QDate(2000, 3, 1)}});
    set.setSort(QStringLiteral("Name ASC"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("2,3,4,5,1"));   // null, a, l, w, z
    set.setSort(QStringLiteral("Name DESC"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,5,4,3,2"));   // nulls last
    set.setSort(QStringLiteral("Joined ASC"));
    // The null date comes first, then 1999, then the two 2000-03-01 rows in load order (4,5), then
    // 2001.
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("3,2,4,5,1"));
}

void TstDataSet::emptySortRestoresLoadOrder()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"3"}, {"1"}, {"2"}});
    // A term with no direction sorts ascending.
    set.setSort(QStringLiteral("Code"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,2,3"));
    set.setSort(QString());
    // An empty sort restores load order 3,1,2.
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("3,1,2"));
}

void TstDataSet::editedRowStaysInPlace()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a"}, {"2", "b"}, {"3", "c"}});
    set.setSort(QStringLiteral("Name ASC"));
    set.first();
    set.edit();
    // Changing the sort key of the current row does not move it.
    set.setValue(QStringLiteral("Name"), QStringLiteral("z"));
    QCOMPARE(set.recNo(), 1);
    set.post();
    QCOMPARE(set.recNo(), 1);
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("1,2,3"));
    set.setSort(set.sort());   // the view is ordered anew when asked
    // Sorted by Name: b(2), c(3), z(1).
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("2,3,1"));
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("1"));   // still the current row

    // A row edited out of the filter stays until the filter is set again; a new sort keeps it.
    set.setFilter(QStringLiteral("Name<>'q'"));
    set.first();
    set.edit();
    set.setValue(QStringLiteral("Name"), QStringLiteral("q"));
    // The first row under the filter is "2"; renamed to q, it now fails the filter but stays in
    // the view.
    set.post();
    set.setSort(QStringLiteral("Code DESC"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("3,2,1"));
    set.setFilter(set.filter());
    // Setting the filter again applies it and drops "2".
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("3,1"));
}

void TstDataSet::bookmarksSurviveFilterAndSort()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a", 1}, {"2", "b", 2}, {"3", "c", 3}, {"4", "d", 4}});
    set.setRecNo(3);
    // A bookmark names a row whatever its position in the view.
    const int mark = set.bookmark();
    set.setSort(QStringLiteral("Age DESC"));
    QCOMPARE(set.bookmark(), mark);                       // the current row stays current
    // Age DESC orders codes 4,3,2,1, so row "3" moves to position 2.
    QCOMPARE(set.recNo(), 2);
    set.setFilter(QStringLiteral("Age<3"));
    QVERIFY(set.isBookmarkValid(mark));
    // Age<3 hides row "3": the bookmark stays valid, but gotoBookmark returns false, and the
    // current row is then "2".
    QVERIFY(!set.gotoBookmark(mark));                     // hidden, not lost
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("2"));
    // row(mark) still reads the hidden row.
    QCOMPARE(set.row(mark).value(QStringLiteral("Name")).toString(), QStringLiteral("c"));
    set.clearFilter();
    QVERIFY(set.gotoBookmark(mark));
    QCOMPARE(set.value(QStringLiteral("Code")).toString(), QStringLiteral("3"));
    set.setSort(QString());
    QVERIFY(set.gotoBookmark(mark));
    // Without a sort the row is back at position 3.
    QCOMPARE(set.recNo(), 3);
    set.deleteRecord();
    // Deleting the row invalidates its bookmark.
    QVERIFY(!set.isBookmarkValid(mark));
    QVERIFY(!set.gotoBookmark(mark));
}

void TstDataSet::pendingOverWholeCache()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a"}, {"2", "b"}});
    // In-memory rows are inserts; a list made of them is pending from the start.
    QCOMPARE(set.pendingCount(), 2);
    // bookmarkAt(0) gives the bookmark of the first view position.
    QCOMPARE(set.rowStatus(set.bookmarkAt(0)), DataSet::RowStatus::Inserted);

    // Inserted then deleted leaves nothing.
    set.first();
    // Deleting rows that were only inserted removes their pending changes altogether.
    set.deleteRecord();
    set.first();
    set.deleteRecord();
    QVERIFY(!set.hasPendingUpdates());
    QCOMPARE(set.pendingCount(), 0);

    // A change in a row the filter hides counts.
    set.append();
    set.setValue(QStringLiteral("Code"), QStringLiteral("x"));
    set.setFilter(QStringLiteral("Code='nothing'"));
    QVERIFY(set.isEmpty());
    QVERIFY(set.hasPendingUpdates());
    // filter() returns an object whose text() gives back the expression set.
    QCOMPARE(set.filter().text(), QStringLiteral("Code='nothing'"));
}

void TstDataSet::calculatedFieldsSeeTheirPosition()
{
    DataSet set;
    declarePeople(set);
    // DataRow::recNo is the view position, so xh follows the sort and filter.
    set.addCalculatedField(QStringLiteral("xh"), QMetaType::Int, [](const DataRow &r) { return r.recNo(); })
        .setLabel(QStringLiteral("序号"));
    set.addCalculatedField(QStringLiteral("Next"), QMetaType::Int,
                           [](const DataRow &r) { return r.value(QStringLiteral("Age")).toInt() + 1; });
    set.openInMemory();
    fill(set, {{"1", "a", 5}, {"2", "b", 7}, {"3", "c", 6}});
    QCOMPARE(column(set, QStringLiteral("xh")), QStringLiteral("1,2,3"));
    set.setSort(QStringLiteral("Age DESC"));
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("2,3,1"));
    // After the sort the codes reorder, but xh still counts 1,2,3.
    QCOMPARE(column(set, QStringLiteral("xh")), QStringLiteral("1,2,3"));
    set.setFilter(QStringLiteral("Age>5"));
    // Age>5 keeps ages 7 and 6 (codes 2, 3), numbered 1,2.
    QCOMPARE(column(set, QStringLiteral("xh")), QStringLiteral("1,2"));
    set.last();
    // The last view row is code 3 with Age 6: xh 2, Next 7.
    QCOMPARE(set.value(QStringLiteral("xh")).toInt(), 2);
    QCOMPARE(set.value(QStringLiteral("Next")).toInt(), 7);
    set.edit();
    set.setValue(QStringLiteral("Age"), 40);   // computed from the edit buffer at once
    QCOMPARE(set.value(QStringLiteral("Next")).toInt(), 41);
    set.cancel();
    // Filtering on a calculated field works; its position is not known while filtering.
    set.setFilter(QStringLiteral("Next=8"));
    // Next=8 means Age 7, so only code 2 passes.
    QCOMPARE(column(set, QStringLiteral("Code")), QStringLiteral("2"));
}

void TstDataSet::lookupFields()
{
    DataSet depts;
    depts.addField(QStringLiteral("LvCode"), QMetaType::QString);
    depts.addField(QStringLiteral("Name"), QMetaType::QString);
    depts.openInMemory();
    fill(depts, {{"01", QStringLiteral("总部")}, {"0101", QStringLiteral("财务部")}, {"0102", QStringLiteral("人事部")}});

    DataSet staff;
    staff.addField(QStringLiteral("Code"), QMetaType::QString);
    staff.addField(QStringLiteral("DeptLvCode"), QMetaType::QString);
    // DeptName shows the depts Name whose LvCode equals this row's DeptLvCode.
    staff.addLookupField(QStringLiteral("DeptName"), QStringLiteral("DeptLvCode"), &depts, QStringLiteral("LvCode"),
                         QStringLiteral("Name"))
        .setLabel(QStringLiteral("部门名称"));
    staff.openInMemory();
    fill(staff, {{"s1", "0101"}, {"s2", "0199"}, {"s3", QVariant()}});
    // "0199" has no match and the null key finds nothing, so both show "-".
    QCOMPARE(column(staff, QStringLiteral("DeptName")), QStringLiteral("财务部,-,-"));

    // Choosing a name sets the key.
    staff.first();
    staff.edit();
    // Writing the shown name looks up its LvCode and stores it in the key field.
    staff.setValue(QStringLiteral("DeptName"), QStringLiteral("人事部"));
    QCOMPARE(staff.value(QStringLiteral("DeptLvCode")).toString(), QStringLiteral("0102"));
    QVERIFY_THROWS_EXCEPTION(DbError, staff.setValue(QStringLiteral("DeptName"), QStringLiteral("不存在的部门")));
    // Empty text clears the key to a null value.
    staff.setValue(QStringLiteral("DeptName"), QString());
    QVERIFY(!staff.value(QStringLiteral("DeptLvCode")).isValid());
    staff.cancel();

    // The lookup follows changes of its source, and models hear of them.
    QSignalSpy changed(&staff, &DataSet::viewRowsChanged);
    depts.last();
    depts.edit();
    // Renaming 0102 to 0199 makes s2 match 人事部, and s1 is back on 0101 after the cancel.
    depts.setValue(QStringLiteral("LvCode"), QStringLiteral("0199"));
    depts.post();
    QVERIFY(changed.count() > 0);
    QCOMPARE(column(staff, QStringLiteral("DeptName")), QStringLiteral("财务部,人事部,-"));

    // Sort and filter on the lookup's shown value.
    staff.setFilter(QStringLiteral("DeptName like '%部'"));
    QCOMPARE(column(staff, QStringLiteral("Code")), QStringLiteral("s1,s2"));
}

void TstDataSet::fieldRules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QVariant>("stored");
    // Name is declared in fieldRules with a length of 4.
    QTest::newRow("text fits") << "Name" << QVariant(QStringLiteral("abcd")) << true << QVariant(QStringLiteral("abcd"));
    QTest::newRow("text too long") << "Name" << QVariant(QStringLiteral("abcde")) << false << QVariant();
    QTest::newRow("Chinese counts characters") << "Name" << QVariant(QStringLiteral("张三李四")) << true
                                               << QVariant(QStringLiteral("张三李四"));
    // Each of these four characters is a surrogate pair, eight UTF-16 units in all, and it is
    // still accepted.
    QTest::newRow("surrogate pair is one character") << "Name" << QVariant(QStringLiteral("𠀀𠀀𠀀𠀀")) << true
                                                     << QVariant(QStringLiteral("𠀀𠀀𠀀𠀀"));
    // Surrounding spaces are trimmed before conversion to 42.
    QTest::newRow("number as text") << "Age" << QVariant(QStringLiteral(" 42 ")) << true << QVariant(42);
    QTest::newRow("no number") << "Age" << QVariant(QStringLiteral("abc")) << false << QVariant();
    // A fraction is refused rather than truncated into an integer field.
    QTest::newRow("fraction into integer") << "Age" << QVariant(2.5) << false << QVariant();
    QTest::newRow("empty text clears a number") << "Age" << QVariant(QString()) << true << QVariant();
    QTest::newRow("date from text") << "Joined" << QVariant(QStringLiteral("2020-02-29")) << true
                                    << QVariant(QDate(2020, 2, 29));
    // 2021 is not a leap year, so the text has no valid date.
    QTest::newRow("impossible date") << "Joined" << QVariant(QStringLiteral("2021-02-29")) << false << QVariant();
    QTest::newRow("empty text clears a date") << "Joined" << QVariant(QStringLiteral("")) << true << QVariant();
}

void TstDataSet::fieldRules()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(bool, accepted);
    QFETCH(QVariant, stored);
    DataSet set;
    set.addField(QStringLiteral("Name"), QMetaType::QString, 4);
    set.addField(QStringLiteral("Age"), QMetaType::Int);
    set.addField(QStringLiteral("Joined"), QMetaType::QDate);
    set.openInMemory();
    // append puts the set into Insert so that setValue is allowed.
    set.append();
    // Valid starting values give a refused case a known value to compare against.
    set.setValue(QStringLiteral("Age"), 7);
    set.setValue(QStringLiteral("Joined"), QDate(2000, 1, 1));
    set.setValue(QStringLiteral("Name"), QStringLiteral("x"));
    const QVariant before = set.value(field);
    if (!accepted) {
        QVERIFY_THROWS_EXCEPTION(DbError, set.setValue(field, value));
        // A refused value leaves the field as it was.
        QCOMPARE(set.value(field), before);
        return;
    }
    set.setValue(field, value);
    // The value is read back after post, from the stored row.
    set.post();
    QCOMPARE(set.value(field), stored);
}

void TstDataSet::disableControlsIsNested()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1"}, {"2"}});
    QSignalSpy aboutToReset(&set, &DataSet::viewAboutToBeReset);
    QSignalSpy reset(&set, &DataSet::viewReset);
    QSignalSpy inserted(&set, &DataSet::viewRowInserted);
    QSignalSpy scroll(&set, &DataSet::afterScroll);
    // Disabling is counted: two calls need two enableControls before views hear again.
    set.disableControls();
    set.disableControls();
    QVERIFY(set.controlsDisabled());
    set.append();
    set.post();
    set.setFilter(QStringLiteral("Code<>'1'"));
    set.first();
    set.enableControls();
    // One enable out of two keeps controls disabled, and no reset is sent.
    QVERIFY(set.controlsDisabled());
    QCOMPARE(reset.count(), 0);
    set.enableControls();
    QVERIFY(!set.controlsDisabled());
    // The changes made while disabled reach views as one reset pair, with no per-row insert
    // signal.
    QCOMPARE(aboutToReset.count(), 1);
    QCOMPARE(reset.count(), 1);
    QCOMPARE(inserted.count(), 0);
    QVERIFY(scroll.count() > 0);   // the events still come while controls are disabled
    set.enableControls();          // unbalanced: ignored
    QCOMPARE(reset.count(), 1);
}

void TstDataSet::locate()
{
    DataSet set;
    declarePeople(set);
    set.openInMemory();
    fill(set, {{"1", "a", 5}, {"2", "b", 7}, {"3", "b", 9}});
    // locate moves to the first matching row, 2 rather than 3.
    QVERIFY(set.locate(QStringLiteral("Name"), QStringLiteral("b")));
    QCOMPARE(set.recNo(), 2);
    // Several fields match together; the text "9" is compared with the int Age.
    QVERIFY(set.locate({QStringLiteral("Name"), QStringLiteral("Age")}, {QStringLiteral("b"), QStringLiteral("9")}));
    QCOMPARE(set.recNo(), 3);
    QVERIFY(!set.locate(QStringLiteral("Name"), QStringLiteral("B")));   // exact
    QVERIFY(!set.locate(QStringLiteral("Age"), QStringLiteral("x")));
    // A failed locate leaves the current row in place.
    QCOMPARE(set.recNo(), 3);
}

// The tests run without a GUI application; the moc include is needed because this .cpp declares a
// Q_OBJECT class.
QTEST_GUILESS_MAIN(TstDataSet)
#include "tst_data_set.moc"
