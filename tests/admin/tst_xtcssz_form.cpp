/*
 * Tests TXtcsszForm, a dialog that edits two rows of S_XTCS: row 0 sets sfsxCheckBox and row 1
 * sets the gljsfsComboBox index. The helpers seed those rows, or leave them out, and read them
 * back. The tests cover how stored text is read into the widgets and how OK writes both rows,
 * inserting missing ones. They also cover a change by a second connection being kept, Cancel
 * writing nothing, a failed read blocking any write, a failed save rolling back both rows, and
 * Enter moving between fields.
 */
#include "app_fixture.h"
#include "xtcssz_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QSignalSpy>

namespace {

// The rows 0 and 1 of S_XTCS as given; an invalid value leaves the row out.
void setParameters(Database &db, const QVariant &row0, const QVariant &row1)
{
    // Deleting both rows first lets an invalid value leave a row truly absent, rather than keeping
    // whatever the fixture stored.
    db.execute(QStringLiteral("delete from S_XTCS where CSBH in (0, 1)"));
    const QList<QPair<int, QVariant>> rows{{0, row0}, {1, row1}};
    for (const auto &r : rows) {
        if (r.second.isValid())
            db.execute(QStringLiteral("insert into S_XTCS (CSBH, CSSZ) values (:n, :v)"),
                       QVariantMap{{QStringLiteral("n"), r.first}, {QStringLiteral("v"), r.second}});
    }
}

// CSSZ of one row; an invalid value when the row is missing.
QVariant parameter(Database &db, int number)
{
    return db.scalar(QStringLiteral("select CSSZ from S_XTCS where CSBH = :n"), QVariantMap{{QStringLiteral("n"), number}});
}

} // namespace

class TestXtcsszForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QUENDREL_REQUIRE_DB(); }

    void loadsParameters_data()
    {
        QTest::addColumn<QVariant>("row0");
        QTest::addColumn<QVariant>("row1");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<int>("index");
        // The box is ticked only when row 0 reads as 1 after trimming blanks. The index is row 1's
        // number when it is 0 to 3, otherwise 1. For example, "7" and "-1" both fall back to 1,
        // and "0" gives index 0.
        QTest::newRow("delivered") << QVariant("1") << QVariant("1") << true << 1;
        QTest::newRow("blanks around the numbers") << QVariant(" 1 ") << QVariant(" 2 ") << true << 2;
        QTest::newRow("words") << QVariant("x") << QVariant("x") << false << 1;
        QTest::newRow("rows missing") << QVariant() << QVariant() << false << 1;
        QTest::newRow("empty texts") << QVariant("") << QVariant("") << false << 1;
        QTest::newRow("mode above 3") << QVariant("0") << QVariant("7") << false << 1;
        QTest::newRow("negative mode") << QVariant("2") << QVariant("-1") << false << 1;
        QTest::newRow("whole months") << QVariant("0") << QVariant("0") << false << 0;
        QTest::newRow("months by 12") << QVariant("1") << QVariant("3") << true << 3;
    }
    void loadsParameters()
    {
        QFETCH(QVariant, row0);
        QFETCH(QVariant, row1);
        AppFixture f(AppFixture::withDemoData(false));
        setParameters(f.db(), row0, row1);

        TXtcsszForm form;
        QTEST(form.sfsxCheckBox->isChecked(), "ticked");
        QTEST(form.gljsfsComboBox->currentIndex(), "index");
        // An unreadable or out-of-range value falls back silently, with no prompt to the operator.
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    void savesBothParameters_data()
    {
        QTest::addColumn<bool>("rowsPresent");
        QTest::addColumn<bool>("tick");
        QTest::addColumn<int>("index");
        QTest::newRow("clear box, months by 12") << true << false << 3;
        QTest::newRow("ticked, whole months") << true << true << 0;
        // A missing row is written, not silently skipped.
        QTest::newRow("rows missing") << false << true << 2;
    }
    void savesBothParameters()
    {
        QFETCH(bool, rowsPresent);
        QFETCH(bool, tick);
        QFETCH(int, index);
        AppFixture f(AppFixture::withDemoData(false));
        if (rowsPresent)
            setParameters(f.db(), QStringLiteral("1"), QStringLiteral("1"));
        else
            setParameters(f.db(), QVariant(), QVariant());

        TXtcsszForm form;
        form.sfsxCheckBox->setChecked(tick);
        form.gljsfsComboBox->setCurrentIndex(index);
        QSignalSpy accepted(&form, &QDialog::accepted);
        form.OkBtn->click();

        QCOMPARE(accepted.count(), 1);
        QVERIFY(f.ui.prompter.shown().isEmpty());
        // The box is stored as "1" or "0", and the mode as its index in text.
        QCOMPARE(parameter(f.db(), 0).toString(), tick ? QStringLiteral("1") : QStringLiteral("0"));
        QCOMPARE(parameter(f.db(), 1).toString(), QString::number(index));
        // Exactly two rows, so a missing row is inserted once and an existing one is updated, not
        // duplicated.
        QCOMPARE(f.count(QStringLiteral("S_XTCS where CSBH in (0, 1)")), 2);
        QCOMPARE(f.count(QStringLiteral("S_XTCS where CSBH = 91")), 1);
    }

    // Two clerks with the dialog open, on connections of their own: 确认 writes only what its
    // clerk changed, and a value the other changed since it was read is a conflict, named; Yes
    // shows the stored value and the dialog stays open.
    void anotherOperatorsChangeIsKept_data()
    {
        QTest::addColumn<bool>("rowsPresent");
        QTest::newRow("rows stored") << true;
        QTest::newRow("rows missing, made by the other") << false;
    }
    void anotherOperatorsChangeIsKept()
    {
        QFETCH(bool, rowsPresent);
        AppFixture f(AppFixture::withDemoData(false));
        if (rowsPresent)
            setParameters(f.db(), QStringLiteral("1"), QStringLiteral("1"));
        else
            setParameters(f.db(), QStringLiteral("1"), QVariant());
        // Both dialogs read before the other connection writes, so both hold mode 1: the stored
        // value, or the fallback when row 1 is missing.
        TXtcsszForm mine;
        TXtcsszForm also;
        // A separate connection stands in for the other operator. Its change is stored to row 1 as
        // mode 2.
        std::unique_ptr<Database> theirs = f.t.openSecond();
        if (rowsPresent)
            theirs->execute(QStringLiteral("update S_XTCS set CSSZ = '2' where CSBH = 1"));
        else
            theirs->execute(QStringLiteral("insert into S_XTCS (CSBH, CSSZ) values (1, '2')"));

        if (rowsPresent) {
            // Only the reminder changed: the other's mode stays.
            mine.sfsxCheckBox->setChecked(false);
            QSignalSpy accepted(&mine, &QDialog::accepted);
            mine.OkBtn->click();
            QCOMPARE(accepted.count(), 1);
            QCOMPARE(parameter(f.db(), 0).toString(), QStringLiteral("0"));
            QCOMPARE(parameter(f.db(), 1).toString(), QStringLiteral("2"));
            QVERIFY(f.ui.prompter.shown().isEmpty());
        }

        // The shown mode moves from the 1 read to 3 while the stored value is now 2. Only row 1
        // conflicts, so the message names that one field.
        also.gljsfsComboBox->setCurrentIndex(3);
        QSignalSpy finished(&also, &QDialog::finished);
        // The Yes answers the second question, discarding this dialog's change to the conflicting
        // field. The combo therefore shows the stored 2, and the dialog neither accepts nor
        // closes.
        f.ui.prompter.answer(Prompter::Answer::Yes);
        also.OkBtn->click();
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{QStringLiteral("保存失败！\n下列记录已被其他操作员修改或删除：\n工龄计算方式"),
                              QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。")}));
        QCOMPARE(finished.count(), 0);
        QCOMPARE(also.gljsfsComboBox->currentIndex(), 2);
        QCOMPARE(parameter(f.db(), 1).toString(), QStringLiteral("2"));
        // The conflict reaches the operator through the prompter only, not through the error
        // channel.
        QVERIFY(f.ui.errors().isEmpty());
    }

    void returnWritesNothing()
    {
        AppFixture f(AppFixture::withDemoData(false));
        TXtcsszForm form;
        form.sfsxCheckBox->setChecked(false);
        form.gljsfsComboBox->setCurrentIndex(3);
        QSignalSpy rejected(&form, &QDialog::rejected);
        form.CancelBtn->click();
        QCOMPARE(rejected.count(), 1);
        // A database without demo data holds "1" in both rows, as the other tests rely on too.
        QCOMPARE(parameter(f.db(), 0).toString(), QStringLiteral("1"));
        QCOMPARE(parameter(f.db(), 1).toString(), QStringLiteral("1"));
    }

    // Parameters that could not be read are not known: the dialog says so and cannot write the
    // values it shows in their place over the stored ones.
    void failedReadWritesNothing()
    {
        AppFixture f(AppFixture::withDemoData(false));
        setParameters(f.db(), QStringLiteral("1"), QStringLiteral("3"));
        // The table is renamed only around the construction, so the read fails but a later write
        // would succeed. Unchanged values after OK thus show that the dialog refused to write.
        f.db().execute(QStringLiteral("alter table S_XTCS rename to S_XTCS_away"));
        TXtcsszForm form;
        f.db().execute(QStringLiteral("alter table S_XTCS_away rename to S_XTCS"));
        // The failed read is reported once.
        QCOMPARE(f.ui.prompter.shown().size(), 1);

        QSignalSpy accepted(&form, &QDialog::accepted);
        form.OkBtn->click();
        QCOMPARE(accepted.count(), 0);
        QCOMPARE(parameter(f.db(), 0).toString(), QStringLiteral("1"));
        QCOMPARE(parameter(f.db(), 1).toString(), QStringLiteral("3"));
        QSignalSpy rejected(&form, &QDialog::rejected);
        form.CancelBtn->click();
        QCOMPARE(rejected.count(), 1);
    }

    // The second write fails (a constraint refuses mode 3): the first is rolled back too, the
    // operator hears of it, and the dialog stays open for another try.
    void failedSaveRollsBackBoth_data()
    {
        QTest::addColumn<bool>("row1Present");
        QTest::newRow("update fails") << true;
        QTest::newRow("insert of the missing row fails") << false;
    }
    void failedSaveRollsBackBoth()
    {
        QFETCH(bool, row1Present);
        AppFixture f(AppFixture::withDemoData(false));
        // The table is recreated with a check that refuses CSSZ '3' for CSBH 1. The write of row 0
        // succeeds and the write of mode 3 to row 1 fails.
        f.db().execute(QStringLiteral("drop table S_XTCS"));
        f.db().execute(QStringLiteral("create table S_XTCS (CSBH integer primary key, "
                                      "CSSZ varchar(200) check (CSBH <> 1 or CSSZ <> '3'))"));
        setParameters(f.db(), QStringLiteral("1"), row1Present ? QVariant(QStringLiteral("1")) : QVariant());

        TXtcsszForm form;
        // Shown so that isVisible can prove the dialog stayed open after the failure.
        form.show();
        form.sfsxCheckBox->setChecked(false);
        form.gljsfsComboBox->setCurrentIndex(3);
        QSignalSpy finished(&form, &QDialog::finished);
        form.OkBtn->click();

        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("保存失败！")});
        QCOMPARE(f.ui.prompter.last().message.caption, QStringLiteral("Quendrel"));
        QCOMPARE(finished.count(), 0);
        QVERIFY(form.isVisible());
        QCOMPARE(parameter(f.db(), 0).toString(), QStringLiteral("1"));
        // A row 1 that was missing stays missing: the failed insert leaves nothing behind.
        QCOMPARE(parameter(f.db(), 1), row1Present ? QVariant(QStringLiteral("1")) : QVariant());
        QVERIFY(!f.db().inTransaction());

        // A choice the database accepts then saves.
        form.gljsfsComboBox->setCurrentIndex(2);
        form.OkBtn->click();
        QCOMPARE(finished.count(), 1);
        QCOMPARE(parameter(f.db(), 0).toString(), QStringLiteral("0"));
        QCOMPARE(parameter(f.db(), 1).toString(), QStringLiteral("2"));
    }

    void enterMovesToTheNextField()
    {
        AppFixture f(AppFixture::withDemoData(false));
        TXtcsszForm form;
        form.show();
        // Key presses reach focused widgets only in the active window, so activation is awaited
        // first.
        QApplication::setActiveWindow(&form);
        QVERIFY(QTest::qWaitForWindowActive(&form));
        form.sfsxCheckBox->setFocus();
        // Return on the check box moves focus to the next field and does not accept the dialog.
        QTest::keyClick(form.sfsxCheckBox, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), form.gljsfsComboBox);
        QVERIFY(form.isVisible());
        // On a focused button Enter presses it.
        form.OkBtn->setFocus();
        QSignalSpy accepted(&form, &QDialog::accepted);
        QTest::keyClick(form.OkBtn, Qt::Key_Return);
        QCOMPARE(accepted.count(), 1);
    }
};

QTEST_MAIN(TestXtcsszForm)
#include "tst_xtcssz_form.moc"
