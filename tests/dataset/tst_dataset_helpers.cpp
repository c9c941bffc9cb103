/*
 * Qt Test cases for three dataset helpers: ReplaceSortTerm, which rewrites a comma-separated sort
 * list; HasPendingUpdates, which is checked on a null, a closed, an open and an edited DataSet;
 * and FieldByDisplayName. The replaceSortTerm slot runs once for each row that
 * replaceSortTerm_data adds. Every slot builds its own DataSet, so the slots can run in any order.
 */
#include "data_set.h"
#include "dataset_helpers.h"

#include <QtTest>

class TstDatasetHelpers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void replaceSortTerm_data();
    void replaceSortTerm();
    void pendingUpdatesLeaveTheViewAlone();
    void fieldByDisplayName();
};

// Matching is by whole comma-separated term, ignoring case and repeated blanks, and the direction
// must agree. An empty newTerm removes every match, and empty pieces are dropped even when nothing
// matches.
void TstDatasetHelpers::replaceSortTerm_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("oldTerm");
    QTest::addColumn<QString>("newTerm");
    QTest::addColumn<QString>("result");
    QTest::newRow("flip") << "A ASC" << "A ASC" << "A DESC" << "A DESC";
    QTest::newRow("flip in place") << "A ASC,B DESC" << "A ASC" << "A DESC" << "A DESC,B DESC";
    QTest::newRow("remove middle") << "A ASC,B DESC,C ASC" << "B DESC" << "" << "A ASC,C ASC";
    QTest::newRow("remove only") << "B DESC" << "B DESC" << "" << "";
    // "X DESC" is absent, yet the leading and trailing commas still disappear from the result.
    QTest::newRow("stray commas go") << ",A ASC," << "X DESC" << "" << "A ASC";
    // "KSRQ DESC" must not match the tail of "FWKSRQ DESC", so a plain substring replace would
    // fail this row.
    QTest::newRow("whole field names") << "FWKSRQ DESC,KSRQ DESC" << "KSRQ DESC" << "" << "FWKSRQ DESC";
    QTest::newRow("whole names on flip") << "FWKSRQ ASC,KSRQ ASC" << "KSRQ ASC" << "KSRQ DESC" << "FWKSRQ ASC,KSRQ DESC";
    QTest::newRow("prefix of a longer name") << "KSRQ DESC,KSRQX DESC" << "KSRQ DESC" << "" << "KSRQX DESC";
    QTest::newRow("ignores case and blanks") << "a asc,ksrq  desc" << "KSRQ DESC" << "" << "a asc";
    QTest::newRow("other direction untouched") << "KSRQ ASC" << "KSRQ DESC" << "" << "KSRQ ASC";
    QTest::newRow("empty text") << "" << "A ASC" << "A DESC" << "";
    QTest::newRow("every occurrence") << "A ASC,B ASC,A ASC" << "A ASC" << "" << "B ASC";
}

void TstDatasetHelpers::replaceSortTerm()
{
    QFETCH(QString, text);
    QFETCH(QString, oldTerm);
    QFETCH(QString, newTerm);
    QFETCH(QString, result);
    QCOMPARE(ReplaceSortTerm(text, oldTerm, newTerm), result);
}

void TstDatasetHelpers::pendingUpdatesLeaveTheViewAlone()
{
    // A null set counts as having no pending updates.
    QVERIFY(!HasPendingUpdates(nullptr));
    DataSet set;
    set.addField(QStringLiteral("DMFL"), QMetaType::Int);
    set.addField(QStringLiteral("Name"), QMetaType::QString);
    QVERIFY(!HasPendingUpdates(&set));   // closed
    set.openInMemory();
    QVERIFY(!HasPendingUpdates(&set));
    QCOMPARE(set.filter().text(), QString());

    // A window filtered to one category with a change in another category.
    set.append();
    set.setValue(QStringLiteral("DMFL"), 1);
    set.setValue(QStringLiteral("Name"), QStringLiteral("甲"));
    set.append();
    set.setValue(QStringLiteral("DMFL"), 2);
    set.post();
    set.setFilter(QStringLiteral("dmfl=1"));
    set.setSort(QStringLiteral("Name DESC"));
    set.first();
    const int mark = set.bookmark();
    // The check reports pending updates while the filter hides the DMFL=2 row. The next lines
    // require the call to keep the filter text, the sort, the current bookmark and the visible
    // count exactly as they were.
    QVERIFY(HasPendingUpdates(&set));
    QCOMPARE(set.filter().text(), QStringLiteral("dmfl=1"));
    QCOMPARE(set.sort(), QStringLiteral("Name DESC"));
    QCOMPARE(set.bookmark(), mark);
    QCOMPARE(set.count(), 1);
}

// Rules under test: the first field with a matching label wins, and a field's name is used only
// when it has no label. The match is exact in case, and a name or label that no field has gives
// null.
void TstDatasetHelpers::fieldByDisplayName()
{
    DataSet set;
    set.addField(QStringLiteral("Code"), QMetaType::QString).setLabel(QStringLiteral("编号"));
    set.addField(QStringLiteral("Name"), QMetaType::QString).setLabel(QStringLiteral("名称"));
    set.addField(QStringLiteral("Other"), QMetaType::QString).setLabel(QStringLiteral("名称"));
    set.addField(QStringLiteral("Memo"), QMetaType::QString);
    QCOMPARE(FieldByDisplayName(set, QStringLiteral("名称"))->name(), QStringLiteral("Name"));   // the first of two
    QCOMPARE(FieldByDisplayName(set, QStringLiteral("Memo"))->name(), QStringLiteral("Memo"));   // no label: the name
    QVERIFY(!FieldByDisplayName(set, QStringLiteral("memo")));                                   // exact
    QVERIFY(!FieldByDisplayName(set, QStringLiteral("Code")));                                   // has a label
    QVERIFY(!FieldByDisplayName(set, QStringLiteral("无此项")));
}

QTEST_GUILESS_MAIN(TstDatasetHelpers)
#include "tst_dataset_helpers.moc"
