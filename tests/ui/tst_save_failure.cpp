/*
 * Tests TellSaveFailure, which tells the operator why a save failed. Each row passes either an
 * UpdateConflict built from parameter rows or a plain DbError, together with a SaveFailureHandling
 * whose three callbacks count what happens. The prompter gets a scripted answer only when there
 * are conflicts. The test then compares the texts shown, the returned flag, how often takeOwn and
 * taken ran, and the question's default answer.
 */
#include "database.h"
#include "save_failure.h"
#include "scripted_ui.h"
#include "update_conflict.h"

#include <QTemporaryDir>
#include <QtTest>

// How a failed save is told: the window's text first, then the rows another operator changed,
// each once and as the window names them, then the question whose Yes takes their stored version.
class TstSaveFailure : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void told_data();
    void told();
};

namespace {

// Builds a conflict on table S_XTCS keyed by CSBH = number. The test's name callback reads that
// key back as an index into the names column, so row i is named by names[i].
ConflictRow parameterRow(int number)
{
    ConflictRow row;
    row.table = QStringLiteral("S_XTCS");
    row.keyFields = QStringList{QStringLiteral("CSBH")};
    row.key = QVariantList{number};
    return row;
}

const QString kQuestion = QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。");
const QString kHeading = QStringLiteral("下列记录已被其他操作员修改或删除：");

} // namespace

void TstSaveFailure::told_data()
{
    QTest::addColumn<int>("rows");               // rows in conflict; 0: another failure
    QTest::addColumn<QStringList>("names");      // how the window names row i; empty: it cannot
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<int>("taken");              // rows of no cache taken
    QTest::newRow("another failure") << 0 << QStringList() << false << QStringList{"保存失败！"} << 0;
    QTest::newRow("one row, No") << 1 << QStringList{"010002 张伟"} << false
                                 << QStringList{"保存失败！\n" + kHeading + "\n010002 张伟", kQuestion} << 0;
    // Rows 0 and 2 carry the same name, and the expected text lists "010002 张伟" only once. Yet
    // taken is 3, so on Yes takeOwn still runs for every conflicting row, not once per distinct
    // name.
    QTest::newRow("a row and its picture, Yes")
        << 3 << QStringList{"010002 张伟", "010002 张伟 照片", "010002 张伟"} << true
        << QStringList{"保存失败！\n" + kHeading + "\n010002 张伟\n010002 张伟 照片", kQuestion} << 3;
    // names.value(0) is the empty string, so the expected line falls back to the key field and its
    // value: CSBH=0.
    QTest::newRow("not named: its key") << 1 << QStringList{""} << true
                                        << QStringList{"保存失败！\n" + kHeading + "\nCSBH=0", kQuestion} << 1;
    QStringList many;
    for (int i = 1; i <= 12; ++i)
        many << QStringLiteral("第%1行").arg(i);
    // With 12 conflicts the message lists the first ten names (many.mid(0, 10)) and then a count
    // line holding 12 instead of the last two names.
    QTest::newRow("twelve rows: ten named and the count")
        << 12 << many << false
        << QStringList{QStringList{"保存失败！", kHeading}.join('\n') + '\n' + many.mid(0, 10).join('\n') + "\n……共12条记录",
                       kQuestion}
        << 0;
}

void TstSaveFailure::told()
{
    QFETCH(int, rows);
    QFETCH(QStringList, names);
    QFETCH(bool, yes);
    QFETCH(QStringList, texts);
    QFETCH(int, taken);
    QTemporaryDir dir;
    std::unique_ptr<Database> db = Database::createEmbedded(dir.filePath(QStringLiteral("t.db")));
    ScriptedUi ui;
    // A plain failure asks no question, so that row scripts no answer for the prompter.
    if (rows > 0)
        ui.prompter.answer(yes ? Prompter::Answer::Yes : Prompter::Answer::No);

    QList<ConflictRow> conflicts;
    for (int i = 0; i < rows; ++i)
        conflicts << parameterRow(i);
    int takenRows = 0;
    int shown = 0;
    SaveFailureHandling how;
    // QStringList::value returns an empty string for an index past the end, so a row without a
    // name in the list reads as unnamed.
    how.name = [&names](const ConflictRow &row) { return names.value(row.key.value(0).toInt()); };
    how.takeOwn = [&takenRows](const ConflictRow &) { ++takenRows; };
    how.taken = [&shown] { ++shown; };
    const bool result = rows > 0 ? TellSaveFailure(*db, UpdateConflict(conflicts), QStringLiteral("保存失败！"), how)
                                 : TellSaveFailure(*db, DbError(QStringLiteral("磁盘已满")), QStringLiteral("保存失败！"), how);
    QCOMPARE(ui.prompter.texts(), texts);
    QCOMPARE(result, rows > 0 && yes);
    QCOMPARE(takenRows, taken);
    // taken must run exactly once when the result is true, and never when No was answered or when
    // there was no conflict.
    QCOMPARE(shown, result ? 1 : 0);
    if (rows > 0)   // dropping one's own changes: No is what Enter answers
        QCOMPARE(ui.prompter.last().message.defaultAnswer, Prompter::Answer::No);
    QVERIFY(ui.errors().isEmpty());
}

QTEST_MAIN(TstSaveFailure)
#include "tst_save_failure.moc"
