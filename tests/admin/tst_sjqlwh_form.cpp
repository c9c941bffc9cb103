/*
 * Tests the demo-data clean-up button of TSJQLWHForm against a database loaded with demo data.
 * CleanupFixture makes sure each of the thirteen cleared tables holds at least one row. Each test
 * then queues the prompter's answer, clicks QLYSSJBtn, and checks the prompter texts and the table
 * contents. A confirmed run empties the cleared tables and leaves the kept ones as they were.
 * Answering No changes nothing. A table that cannot be emptied makes the whole clean-up fail with
 * no rows deleted.
 */
#include "app_fixture.h"
#include "sjqlwh_form.h"

#include <QPushButton>

namespace {

// Departments, staff and the eleven sub-record tables: what the clean-up empties, in its order.
const QStringList ClearedTables{QStringLiteral("H_Depart"), QStringLiteral("H_Staffer"), QStringLiteral("H_JYJL"),
                                QStringLiteral("H_GZJL"),   QStringLiteral("H_SHGX"),    QStringLiteral("H_GRZZ"),
                                QStringLiteral("H_PXJL"),   QStringLiteral("H_DDJL"),    QStringLiteral("H_ZCPD"),
                                QStringLiteral("H_JCJL"),   QStringLiteral("H_KPJL"),    QStringLiteral("H_HTGL"),
                                QStringLiteral("H_TJJL")};

// Tables the clean-up must leave alone.
const QStringList KeptTables{QStringLiteral("S_CZRYB"),     QStringLiteral("S_CZRYFunction"), QStringLiteral("S_FunctionList"),
                             QStringLiteral("S_XTCS"),      QStringLiteral("S_DMMC"),         QStringLiteral("S_DMDZB"),
                             QStringLiteral("S_SJDRGZ"),    QStringLiteral("H_StafferSX"),    QStringLiteral("H_StafferSXXX")};

// The demo database with at least one row in each of the thirteen tables.
struct CleanupFixture : AppFixture {
    CleanupFixture()
        : AppFixture(withDemoData(true))
    {
        // Demo data may leave a sub-record table empty. One row holding only StafferId makes the
        // later "emptied" check prove that a delete ran, instead of passing on a table that was
        // already empty.
        for (const QString &table : ClearedTables) {
            if (count(table) == 0)
                db().execute(QStringLiteral("insert into %1 (StafferId) values (:id)").arg(table),
                             QVariantMap{{QStringLiteral("id"), QStringLiteral("24010500000000000001")}});
        }
    }

    // Snapshot of row counts per table, compared whole with QCOMPARE before and after a click.
    QMap<QString, int> counts(const QStringList &tables)
    {
        QMap<QString, int> out;
        for (const QString &t : tables)
            out.insert(t, count(t));
        return out;
    }
};

} // namespace

class TestSJQLWHForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QUENDREL_REQUIRE_DB(); }

    void clearsTheThirteenTables()
    {
        CleanupFixture f;
        // Taken before the click, so the check after it compares exact counts, not just non-zero
        // ones.
        const QMap<QString, int> kept = f.counts(KeptTables);
        // The form's list must match this one in content and in order. Order matters to
        // failureDeletesNothing, which relies on H_TJJL being last.
        QCOMPARE(TSJQLWHForm::ClearedTables(), ClearedTables);
        for (const QString &t : ClearedTables)
            QVERIFY2(f.count(t) > 0, qPrintable(t));

        TSJQLWHForm form;
        // The answer is queued before the click because the confirmation is asked while the click
        // is handled.
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form.QLYSSJBtn->click();

        // The result notice only follows a Yes, so two texts show that the question came first and
        // the clean-up then ran.
        QCOMPARE(f.ui.prompter.texts(), (QStringList{QStringLiteral("要清理演示数据吗？"), QStringLiteral("完成演示数据清理！")}));
        QCOMPARE(f.ui.prompter.shown().first().message.caption, QStringLiteral("提示信息"));
        // One Enter must not empty the archive.
        QCOMPARE(f.ui.prompter.shown().first().message.defaultAnswer, Prompter::Answer::No);
        for (const QString &t : ClearedTables)
            QVERIFY2(f.count(t) == 0, qPrintable(t));
        QCOMPARE(f.counts(KeptTables), kept);
    }

    void answeredNoChangesNothing()
    {
        CleanupFixture f;
        // The dump of the whole database, so a change in any table, not just the thirteen, would
        // show.
        const QMap<QString, QStringList> before = dumpAll(f.db());
        TSJQLWHForm form;
        f.ui.prompter.answer(Prompter::Answer::No);
        form.QLYSSJBtn->click();
        // Only the question appears: after No neither the deletes nor the result notice are
        // reached.
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("要清理演示数据吗？")});
        QCOMPARE(dumpAll(f.db()), before);
    }

    // The last table cannot be emptied: the twelve before it keep their rows.
    void failureDeletesNothing()
    {
        CleanupFixture f;
        // Only the first twelve are counted, because H_TJJL is renamed next and could no longer be
        // counted.
        const QMap<QString, int> before = f.counts(ClearedTables.mid(0, 12));
        // H_TJJL is emptied last, so its delete fails after the twelve before it have run. Equal
        // counts afterwards therefore show those deletes were undone together.
        f.db().execute(QStringLiteral("alter table H_TJJL rename to H_TJJL_Away"));

        TSJQLWHForm form;
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form.QLYSSJBtn->click();

        QCOMPARE(f.ui.prompter.texts(), (QStringList{QStringLiteral("要清理演示数据吗？"), QStringLiteral("演示数据清理错误！")}));
        QCOMPARE(f.counts(ClearedTables.mid(0, 12)), before);
        // The failure must not leave a transaction open on the shared connection.
        QVERIFY(!f.db().inTransaction());
    }
};

QTEST_MAIN(TestSJQLWHForm)
#include "tst_sjqlwh_form.moc"
