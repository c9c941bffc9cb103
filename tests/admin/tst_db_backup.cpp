/*
 * Drives the database backup and restore dialogs on whichever engine the run selects, and checks
 * the messages they show, the stored data and the files left on disk. Each slot builds an
 * AppFixture whose fake UI records prompter messages and file-dialog calls, and answers questions
 * queued before a click. dumpAll snapshots compare the whole database before and after an action.
 * The helpers below pick the dialog class that matches SqlServerMode, build the expected success
 * text and make repeatable changes. Cases for only one engine skip themselves through
 * TestDb::serverRequested.
 */
#include "app_fixture.h"
#include "admin_openers.h"
#include "database_backup.h"
#include "db_backup_form.h"
#include "db_file_backup_form.h"
#include "other_process.h"
#include "window_registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>

#include <memory>

#include <unistd.h>

namespace {

// The dialog the program opens on this engine.
std::unique_ptr<BackupFormBase> makeForm()
{
    // SqlServerMode is read at each call, so a form made after a slot sets the flag follows the
    // new value.
    if (SqlServerMode)
        return std::make_unique<TDBBackupForm>();
    return std::make_unique<TDBFileBackupForm>();
}

QString backupDoneText(const QString &file)
{
    // The server message carries the path exactly as passed here. backupAndRestoreRoundTrip types
    // the path with blanks around it and compares against the unpadded path, so the form must trim
    // before it reports.
    return SqlServerMode ? QStringLiteral("数据库备份成功到") + file + QStringLiteral("！") : QStringLiteral("完成备份！");
}

QVariant maxKey(Database &db, const QString &table)
{
    // max over an empty table yields NULL, which toInt() turns into 0.
    return db.scalar(QStringLiteral("select max(Id) from ") + table);
}

int insertWorkRecord(Database &db)
{
    // Returns the new row's automatic Id. If the restored maximum is 7, the next call must return
    // 8 whatever keys were handed out in between.
    return db.insertReturning(QStringLiteral("insert into H_GZJL (StafferId, Dwmc) values (:s, :d)"),
                              QVariantMap{{QStringLiteral("s"), QStringLiteral("24010500000000000001")},
                                          {QStringLiteral("d"), QStringLiteral("新单位")}},
                              QStringLiteral("Id"))
        .toInt();
}

// Changes of every kind after a backup: an update, deletions, inserts with new automatic keys.
void changeData(Database &db)
{
    // Every staff name is overwritten, so any restored row that kept the change shows up in the
    // dump.
    db.execute(QStringLiteral("update H_Staffer set Name = :n"), QVariantMap{{QStringLiteral("n"), QStringLiteral("改过")}});
    db.execute(QStringLiteral("delete from H_JYJL"));
    db.execute(QStringLiteral("delete from S_DMDZB where DMFL = 1"));
    db.execute(QStringLiteral("update S_XTCS set CSSZ = :v where CSBH = 1"), QVariantMap{{QStringLiteral("v"), QStringLiteral("3")}});
    // Three inserts move the key counter on by three. A restore that left the counter alone would
    // make the next key the old maximum plus four instead of plus one.
    for (int i = 0; i < 3; ++i)
        insertWorkRecord(db);
}

QStringList filesIn(const QString &folder)
{
    // Hidden files count too, and names are sorted, so a stray temporary file makes the comparison
    // fail and the order is stable.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    // On failure QVERIFY returns from this helper only; the calling slot goes on and its own
    // checks fail later.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestDbBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before every slot.
    void init() { QUENDREL_REQUIRE_DB(); }

    void proposesNamesAndBrowses()
    {
        AppFixture f(AppFixture::withDemoData(false));
        // A fixed clock makes the proposed names predictable: the embedded dialog uses the date
        // only, the server dialog adds the time of day.
        f.ui.clock.setNow(QDateTime(QDate(2024, 1, 5), QTime(14, 30, 0)));
        TDBFileBackupForm file;
        TDBBackupForm server;
        QCOMPARE(file.SaveFileButtonEdit->text(), QStringLiteral("Quendrel20240105.Bak"));
        QCOMPARE(server.SaveFileButtonEdit->text(), QStringLiteral("ZadaraZuv20240105143000.Bak"));
        QCOMPARE(file.windowTitle(), QStringLiteral("数据库备份与恢复"));
        QCOMPARE(file.cxButton1->objectName(), QStringLiteral("cxButton1"));
        QCOMPARE(server.RestoreBtn->objectName(), QStringLiteral("RestoreBtn"));

        // Queued answers are used by the next three dialogs in order: a path without extension, an
        // existing .Bak name, then a cancel.
        f.ui.fileDialogs.choose(QStringLiteral("/media/u/backup"));
        f.ui.fileDialogs.choose(QStringLiteral("/media/u/old.Bak"));
        f.ui.fileDialogs.cancelNext();
        server.SaveFileBrowseAction->trigger();
        QCOMPARE(f.ui.fileDialogs.last().kind, FileDialogs::Kind::SaveFile);
        QCOMPARE(f.ui.fileDialogs.last().proposedName, QStringLiteral("ZadaraZuv20240105143000.Bak"));
        QCOMPARE(f.ui.fileDialogs.last().filter, QStringLiteral("数据库备份 (*.bak)"));
        // The chosen path had no extension, so .bak is appended.
        QCOMPARE(server.SaveFileButtonEdit->text(), QStringLiteral("/media/u/backup.bak"));
        server.SaveFileBrowseAction->trigger();
        // An existing .Bak ending is kept with its case and is not doubled.
        QCOMPARE(server.SaveFileButtonEdit->text(), QStringLiteral("/media/u/old.Bak"));
        server.SaveFileBrowseAction->trigger();
        // A cancelled dialog leaves the edit as it was.
        QCOMPARE(server.SaveFileButtonEdit->text(), QStringLiteral("/media/u/old.Bak"));

        f.ui.fileDialogs.choose(QStringLiteral("/media/u/old.Bak"));
        file.ReadFileBrowseAction->trigger();
        QCOMPARE(f.ui.fileDialogs.last().kind, FileDialogs::Kind::OpenFile);
        QCOMPARE(f.ui.fileDialogs.last().filter, QStringLiteral("数据库备份 (*.bak)"));
        QCOMPARE(file.ReadFileButtonEdit->text(), QStringLiteral("/media/u/old.Bak"));
        QVERIFY(f.ui.errors().isEmpty());
    }

    void openerChoosesByDatabaseKind_data()
    {
        QTest::addColumn<bool>("server");
        QTest::newRow("embedded") << false;
        QTest::newRow("server") << true;
    }
    void openerChoosesByDatabaseKind()
    {
        QFETCH(bool, server);
        AppFixture f(AppFixture::withDemoData(false));
        SqlServerMode = server;
        QString opened;
        // If OpenDBBackupForm runs the dialog modally, this zero-delay timer fires inside that
        // loop, records the active dialog's class and closes it so the call can return. Otherwise
        // opened stays empty and the comparison fails.
        QTimer::singleShot(0, [&opened] {
            if (QWidget *w = QApplication::activeModalWidget()) {
                opened = QString::fromLatin1(w->metaObject()->className());
                w->close();
            }
        });
        WindowRegistry windows;
        OpenDBBackupForm(windows, nullptr);
        QCOMPARE(opened, server ? QStringLiteral("TDBBackupForm") : QStringLiteral("TDBFileBackupForm"));
    }

    void checksTheNames_data()
    {
        QTest::addColumn<QString>("backupName");
        QTest::addColumn<QString>("restoreName");
        QTest::addColumn<QStringList>("texts");
        // The backup name is only blanks, which is not empty, so the slot presses the backup
        // button and the form must treat trimmed blanks as no name.
        QTest::newRow("backup name of blanks") << "   " << "" << QStringList{"请输入备份文件名称！"};
        QTest::newRow("no restore name") << "" << "  " << QStringList{"请选择恢复的文件名称！"};
        QTest::newRow("restore file missing") << "" << "/nowhere/Quendrel20240105.Bak" << QStringList{"选择的恢复文件不存在！"};
    }
    void checksTheNames()
    {
        QFETCH(QString, backupName);
        QFETCH(QString, restoreName);
        AppFixture f(AppFixture::withDemoData(false));
        auto form = makeForm();
        form->SaveFileButtonEdit->setText(backupName);
        form->ReadFileButtonEdit->setText(restoreName);
        // An empty backup name picks the restore button, so each row checks one of the two
        // buttons.
        if (backupName.isEmpty())
            form->restoreButton()->click();
        else
            form->BackBtn->click();
        QTEST(f.ui.prompter.texts(), "texts");
        QVERIFY(f.ui.errors().isEmpty());
        // A refused input must not close or replace the connection.
        QVERIFY(f.db().isOpen());
    }

    // Data changed after the backup comes back as it was; automatic keys go on after the
    // restored maximum. The file name has a quote, blanks and Chinese in it, and the backup
    // replaces a file of that name.
    void backupAndRestoreRoundTrip()
    {
        AppFixture f(AppFixture::withDemoData(true));
        // Binary bytes and a memo full of quotes and statement-like text go into one staff row, so
        // the round trip must carry such values unchanged.
        f.db().execute(QStringLiteral("update H_Staffer set Photo = :p, MyMemo = :m where Id = (select min(Id) from H_Staffer)"),
                       QVariantMap{{QStringLiteral("p"), QByteArray("\xff\xd8\x00\x01'\"\\x00", 10)},
                                   {QStringLiteral("m"), QStringLiteral("O'Brien; drop table H_Staffer; --")}});
        const QMap<QString, QStringList> before = dumpAll(f.db());
        const int maxBefore = maxKey(f.db(), QStringLiteral("H_GZJL")).toInt();
        QVERIFY(maxBefore > 0);

        QTemporaryDir media;
        const QString folder = QDir(media.path()).filePath(QStringLiteral("备份 o'k"));
        QVERIFY(QDir().mkpath(folder));
        const QString file = QDir(folder).filePath(QStringLiteral("Quen'drel 20240105.Bak"));
        // A file of the same name already exists. The listing at the end shows it was replaced,
        // with no second or temporary file left in the folder.
        writeFile(file, "an older file of the same name");

        auto form = makeForm();
        form->SaveFileButtonEdit->setText(QStringLiteral("  ") + file + QStringLiteral(" "));
        form->BackBtn->click();
        QCOMPARE(f.ui.prompter.texts(), QStringList{backupDoneText(file)});
        CheckBackupFile(file);
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("Quen'drel 20240105.Bak")});

        // The changes must show in the dump, or the restore check below would prove nothing.
        changeData(f.db());
        QVERIFY(dumpAll(f.db()) != before);

        f.ui.prompter.clear();
        // The queued Yes answers the overwrite question.
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form->ReadFileButtonEdit->setText(file);
        form->restoreButton()->click();
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{QStringLiteral("要用备份的数据库文件覆盖当前的数据库吗？"), QStringLiteral("完成数据库恢复！")}));
        QCOMPARE(f.ui.prompter.shown().first().message.caption, QStringLiteral("提示信息"));
        // One Enter must not overwrite the database.
        QCOMPARE(f.ui.prompter.shown().first().message.defaultAnswer, Prompter::Answer::No);
        QVERIFY(f.db().isOpen());
        QCOMPARE(dumpAll(f.db()), before);
        // If maxBefore is 12 and changeData used 13 to 15, the restored database must hand out 13
        // again.
        QCOMPARE(insertWorkRecord(f.db()), maxBefore + 1);
        // Nothing is left behind beside the database.
        if (!SqlServerMode)
            QCOMPARE(filesIn(f.t.programDir()), QStringList{QStringLiteral("Quendrel.db")});
    }

    void restoreAnsweredNoChangesNothing()
    {
        AppFixture f(AppFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("b.Bak"));
        auto form = makeForm();
        form->SaveFileButtonEdit->setText(file);
        form->BackBtn->click();
        changeData(f.db());
        const QMap<QString, QStringList> changed = dumpAll(f.db());

        f.ui.prompter.clear();
        // Answering No must stop the restore before anything is touched, so only the question is
        // shown.
        f.ui.prompter.answer(Prompter::Answer::No);
        form->ReadFileButtonEdit->setText(file);
        form->restoreButton()->click();
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("要用备份的数据库文件覆盖当前的数据库吗？")});
        QCOMPARE(dumpAll(f.db()), changed);
    }

    // One backup format for both databases: a database file made elsewhere restores on either
    // engine, and the automatic keys follow its rows, not the ones replaced.
    void restoresAFileMadeElsewhere()
    {
        AppFixture f(AppFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("elsewhere.Bak"));
        // Built as a separate embedded file with two synthetic staff and no demo data. On the
        // server run this checks that an embedded file is the backup format there too.
        CreateOptions options;
        options.demoData = false;
        options.syntheticStaff = 2;
        options.referenceDate = QDate(2021, 6, 30);
        CreateEmbeddedDatabase(file, options);
        QMap<QString, QStringList> expected;
        int maxInFile = 0;
        {
            auto source = Database::openEmbedded(file);
            expected = dumpAll(*source);
            maxInFile = maxKey(*source, QStringLiteral("H_GZJL")).toInt();
        }
        // The file's maximum key is below the live one, so a restore that kept the live counter
        // would give a key higher than maxInFile plus one.
        QVERIFY(maxInFile < maxKey(f.db(), QStringLiteral("H_GZJL")).toInt());

        auto form = makeForm();
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form->ReadFileButtonEdit->setText(file);
        form->restoreButton()->click();
        QCOMPARE(f.ui.prompter.last().message.text, QStringLiteral("完成数据库恢复！"));
        QCOMPARE(dumpAll(f.db()), expected);
        QCOMPARE(insertWorkRecord(f.db()), maxInFile + 1);
    }

    // A file that is not a Quendrel database is refused before anything is replaced: the
    // current database stays as it was, and open.
    void refusesFilesThatAreNoDatabase_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("text file") << "text";
        QTest::newRow("empty file") << "empty";
        QTest::newRow("other SQLite database") << "other";
        QTest::newRow("table missing") << "missing";
        QTest::newRow("truncated backup") << "truncated";
        // Our tables, but not exactly: each would change the live database's behaviour.
        QTest::newRow("column type changed") << "type";
        QTest::newRow("column added") << "column";
        QTest::newRow("key without AUTOINCREMENT") << "plainkey";
        QTest::newRow("table of its own") << "table";
        QTest::newRow("trigger") << "trigger";
        QTest::newRow("view") << "view";
    }
    void refusesFilesThatAreNoDatabase()
    {
        QFETCH(QString, kind);
        AppFixture f(AppFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("bad.Bak"));
        if (kind == QLatin1String("text")) {
            // The text starts like a database header but is not a database.
            writeFile(file, "SQLite format 3? no, a letter to the staff office\n");
        } else if (kind == QLatin1String("empty")) {
            writeFile(file, QByteArray());
        } else if (kind == QLatin1String("other")) {
            auto other = Database::createEmbedded(file);
            other->execute(QStringLiteral("create table Notes (Id integer, Body varchar(20))"));
        } else {
            // The remaining kinds start from a real backup made through the form and then alter
            // it.
            auto form = makeForm();
            form->SaveFileButtonEdit->setText(file);
            form->BackBtn->click();
            // One message means the backup itself succeeded.
            QCOMPARE(f.ui.prompter.texts().size(), 1);
            auto backup = Database::openEmbedded(file);
            // A schema table made anew from its statement with one change.
            const auto remake = [&backup](const QString &table, const QString &from, const QString &to) {
                // The first statement is the create table; the rest are recreated after the drop
                // because dropping the table removes them too.
                QStringList ddl = CreateTableStatements(*FindTable(table), DbKind::Embedded);
                QVERIFY(ddl.first().contains(from));
                ddl.first().replace(from, to);
                backup->execute(QStringLiteral("drop table ") + table);
                for (const QString &statement : ddl)
                    backup->execute(statement);
            };
            if (kind == QLatin1String("missing")) {
                backup->execute(QStringLiteral("drop table H_TJJL"));
            } else if (kind == QLatin1String("type")) {
                remake(QStringLiteral("S_DMDZB"), QStringLiteral("Name VARCHAR(50)"), QStringLiteral("Name BLOB"));
            } else if (kind == QLatin1String("column")) {
                backup->execute(QStringLiteral("alter table H_TJJL add column Extra varchar(10)"));
            } else if (kind == QLatin1String("plainkey")) {
                remake(QStringLiteral("H_TJJL"), QStringLiteral("AUTOINCREMENT"), QString());
            } else if (kind == QLatin1String("table")) {
                backup->execute(QStringLiteral("create table Notes (Id integer, Body varchar(20))"));
            } else if (kind == QLatin1String("trigger")) {
                backup->execute(QStringLiteral("create trigger ClearOperators after insert on H_Staffer "
                                               "begin delete from S_CZRYB; end"));
            } else if (kind == QLatin1String("view")) {
                backup->execute(QStringLiteral("create view Passwords as select Code, Pass from S_CZRYB"));
            } else {
                backup.reset();
                QFile bytes(file);
                // Halving the size cuts off the end of the database pages.
                QVERIFY(bytes.resize(bytes.size() / 2));
            }
            // The backup connection must be closed before the restore opens the file, and the
            // prompter is cleared so only the restore's messages are compared.
            backup.reset();
            f.ui.prompter.clear();
        }
        // The live data now differs from every backup, so a partial or accidental restore would
        // show in the dump.
        f.db().execute(QStringLiteral("delete from H_JYJL"));
        const QMap<QString, QStringList> before = dumpAll(f.db());

        auto form = makeForm();
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form->ReadFileButtonEdit->setText(file);
        form->restoreButton()->click();
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{QStringLiteral("要用备份的数据库文件覆盖当前的数据库吗？"), QStringLiteral("数据库恢复失败！")}));
        QVERIFY(f.db().isOpen());
        // A refused file must not leave a transaction open on the live connection.
        QVERIFY(!f.db().inTransaction());
        QCOMPARE(dumpAll(f.db()), before);
        if (!SqlServerMode)
            QCOMPARE(filesIn(f.t.programDir()), QStringList{QStringLiteral("Quendrel.db")});
    }

    // The server refuses a row half-way through (older SQLite files kept texts longer than their column):
    // the tables already emptied and refilled come back as they were.
    void serverRestoreIsAllOrNothing()
    {
        if (!TestDb::serverRequested())
            QSKIP("the server database only");
        AppFixture f(AppFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("long.Bak"));
        CreateOptions options;
        options.demoData = false;
        options.syntheticStaff = 2;
        CreateEmbeddedDatabase(file, options);
        {
            auto source = Database::openEmbedded(file);
            // As a file made before SQLite checked text lengths.
            source->execute(QStringLiteral("PRAGMA ignore_check_constraints = ON"));
            // A 40-character text goes into a column too short for it on the server, so the server
            // copy fails part-way.
            source->execute(QStringLiteral("insert into H_TJJL (StafferId, Tjyy) values ('x', :t)"),
                            QVariantMap{{QStringLiteral("t"), QString(40, QLatin1Char('y'))}});
        }
        const QMap<QString, QStringList> before = dumpAll(f.db());
        const int maxBefore = maxKey(f.db(), QStringLiteral("H_GZJL")).toInt();

        TDBBackupForm form;
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form.ReadFileButtonEdit->setText(file);
        form.RestoreBtn->click();
        QCOMPARE(f.ui.prompter.last().message.text, QStringLiteral("数据库恢复失败！"));
        QCOMPARE(dumpAll(f.db()), before);
        // The key counter must also be as before, not advanced by rows copied before the failure.
        QCOMPARE(insertWorkRecord(f.db()), maxBefore + 1);
    }

    // A journal beside the live file belongs to the old database (another program has it
    // open, or a crash left it): the restored file must not meet it.
    void embeddedRestoreRefusedBesideAJournal()
    {
        if (TestDb::serverRequested())
            QSKIP("the embedded database only");
        AppFixture f(AppFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("b.Bak"));
        BackupEmbeddedDatabase(f.db(), file);
        changeData(f.db());
        const QMap<QString, QStringList> changed = dumpAll(f.db());
        // An empty journal file beside the live database is enough for the restore to refuse.
        writeFile(f.db().embeddedPath() + QStringLiteral("-journal"), QByteArray());

        TDBFileBackupForm form;
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form.ReadFileButtonEdit->setText(file);
        form.cxButton1->click();
        QCOMPARE(f.ui.prompter.last().message.text, QStringLiteral("数据库恢复失败！"));
        QVERIFY(f.db().isOpen());
        QCOMPARE(dumpAll(f.db()), changed);
        // The restore must leave the journal where it was.
        QCOMPARE(filesIn(f.t.programDir()), (QStringList{QStringLiteral("Quendrel.db"), QStringLiteral("Quendrel.db-journal")}));
    }

    // Another clerk's transaction holds a table: the restore gives up after its wait, and
    // nothing has changed.
    void serverRestoreBlockedByAnotherSession()
    {
        if (!TestDb::serverRequested())
            QSKIP("the server database only");
        AppFixture f(AppFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("b.Bak"));
        BackupServerDatabase(f.db(), file);
        changeData(f.db());
        const QMap<QString, QStringList> changed = dumpAll(f.db());
        const int maxBefore = maxKey(f.db(), QStringLiteral("H_GZJL")).toInt();

        auto other = f.t.openSecond();
        other->begin();
        // The second session reads H_KPJL inside an open transaction and holds its lock until the
        // rollback below.
        other->scalar(QStringLiteral("select count(*) from H_KPJL"));
        // 200 is the wait passed to the restore; the lock outlasts it, so the call throws DbError.
        QVERIFY_THROWS_EXCEPTION(DbError, RestoreServerDatabase(f.db(), file, 200));
        other->rollback();
        QVERIFY(!f.db().inTransaction());
        QCOMPARE(dumpAll(f.db()), changed);
        QCOMPARE(insertWorkRecord(f.db()), maxBefore + 1);
    }

    // The restore ends the other sessions on the database first, so no clerk goes on with rows
    // that no longer exist.
    void serverRestoreEndsOtherSessions()
    {
        if (!TestDb::serverRequested())
            QSKIP("the server database only");
        AppFixture f(AppFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("b.Bak"));
        BackupServerDatabase(f.db(), file);
        const QMap<QString, QStringList> before = dumpAll(f.db());
        changeData(f.db());

        auto other = f.t.openSecond();
        // The guard keeps the transaction open to the end of the slot.
        Transaction holding(*other);
        other->scalar(QStringLiteral("select count(*) from H_KPJL"));   // would block the restore
        TDBBackupForm form;
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form.ReadFileButtonEdit->setText(file);
        form.RestoreBtn->click();
        QCOMPARE(f.ui.prompter.last().message.text, QStringLiteral("完成数据库恢复！"));
        QCOMPARE(dumpAll(f.db()), before);
        // The other session was ended by the restore, so its next query fails.
        QVERIFY_THROWS_EXCEPTION(DbError, other->scalar(QStringLiteral("select count(*) from H_KPJL")));
    }

    // A login role that may not end another's session: the restore refuses, says why and
    // changes nothing.
    void serverRestoreRefusedWhileOthersConnected()
    {
        if (!TestDb::serverRequested())
            QSKIP("the server database only");
        AppFixture f(AppFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("b.Bak"));
        BackupServerDatabase(f.db(), file);
        changeData(f.db());
        const QMap<QString, QStringList> changed = dumpAll(f.db());

        // A clerk's role of its own; the test's own connection is a superuser, whose session
        // the clerk may not end.
        const QString role = QStringLiteral("clerk_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
        Database &admin = f.db();
        admin.execute(QStringLiteral("create role %1 login").arg(role));
        admin.execute(QStringLiteral("grant all on all tables in schema public to %1").arg(role));
        admin.execute(QStringLiteral("grant all on all sequences in schema public to %1").arg(role));
        ServerParams clerkParams = f.t.serverParams();
        clerkParams.user = role;
        {
            auto clerk = Database::openServer(clerkParams);
            // The clerk cannot end the superuser session, so EndOtherSessions reports false and
            // the admin connection still answers.
            QVERIFY(!EndOtherSessions(*clerk));
            QVERIFY(admin.isOpen());
            admin.scalar(QStringLiteral("select 1"));   // still alive

            // The form uses the application's database, so the clerk's connection is put in its
            // place for the click and the superuser's is put back after it.
            std::unique_ptr<Database> superuser = AppContext::instance().takeDatabase();
            AppContext::instance().setDatabase(std::move(clerk));
            TDBBackupForm form;
            f.ui.prompter.answer(Prompter::Answer::Yes);
            form.ReadFileButtonEdit->setText(file);
            form.RestoreBtn->click();
            QCOMPARE(f.ui.prompter.last().message.text, QStringLiteral("还有其他用户连接着数据库，请他们退出系统后再恢复！"));
            AppContext::instance().setDatabase(std::move(superuser));
        }
        QCOMPARE(dumpAll(f.db()), changed);
        // Objects and grants owned by the role must go before the role can be dropped.
        f.db().execute(QStringLiteral("drop owned by %1").arg(role));
        f.db().execute(QStringLiteral("drop role %1").arg(role));
    }

    void backupFailureIsReported()
    {
        AppFixture f(AppFixture::withDemoData(false));
        auto form = makeForm();
        // The folder does not exist, so writing the backup fails.
        form->SaveFileButtonEdit->setText(QStringLiteral("/nonexistent-folder/Quendrel20240105.Bak"));
        form->BackBtn->click();
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("数据库备份失败！")});
    }

    // Restored from the live file itself: read by SQLite, never through a descriptor of our
    // own, whose closing would drop the locks of every connection on that file. Another
    // connection's read transaction on it (reached through a second name) still keeps other
    // programs from committing.
    void embeddedRestoreFromTheLiveFileKeepsLocks()
    {
        if (TestDb::serverRequested())
            QSKIP("the embedded database only");
        if (!HasPython3())
            QSKIP("python3 with its sqlite3 module is needed to write from another process");
        AppFixture f(AppFixture::withDemoData(true));
        const QString live = f.db().embeddedPath();
        const QMap<QString, QStringList> before = dumpAll(f.db());
        const QString alias = live + QStringLiteral(".alias");
        // A hard link gives the live file a second name; link returns 0 on success.
        QCOMPARE(::link(QFile::encodeName(live).constData(), QFile::encodeName(alias).constData()), 0);
        // The guard removes the link however the slot ends.
        const auto removeAlias = qScopeGuard([&alias] { QFile::remove(alias); });
        const QString write = QStringLiteral("update S_XTCS set CSSZ = '2' where CSBH = 1");

        auto reader = Database::openEmbedded(alias);
        reader->begin();
        QVERIFY(reader->scalar(QStringLiteral("select count(*) from S_XTCS")).toInt() > 0);
        // The reader's open read transaction makes another process's commit fail as locked.
        QCOMPARE(CommitInAnotherProcess(alias, write), QStringLiteral("database is locked"));

        TDBFileBackupForm form;
        f.ui.prompter.answer(Prompter::Answer::Yes);
        // The restore reads from the live file itself.
        form.ReadFileButtonEdit->setText(live);
        form.cxButton1->click();
        QCOMPARE(f.ui.prompter.last().message.text, QStringLiteral("完成数据库恢复！"));
        QCOMPARE(dumpAll(f.db()), before);
        // Still locked after the restore, so the reader's locks survived it.
        QCOMPARE(CommitInAnotherProcess(alias, write), QStringLiteral("database is locked"));
        reader->rollback();
        // Once the reader rolls back, the other process can commit.
        QCOMPARE(CommitInAnotherProcess(alias, write), QStringLiteral("committed"));
    }

    // Renaming a snapshot over the live file would leave the open connection on a deleted file.
    void embeddedBackupRefusesTheLiveFile()
    {
        if (TestDb::serverRequested())
            QSKIP("the embedded database only");
        AppFixture f(AppFixture::withDemoData(false));
        TDBFileBackupForm form;
        form.SaveFileButtonEdit->setText(f.db().embeddedPath());
        form.BackBtn->click();
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("数据库备份失败！")});
        // A write through the open connection must be seen by a fresh connection on the same path,
        // which shows the connection still works on the file on disk.
        f.db().execute(QStringLiteral("update S_XTCS set CSSZ = '0' where CSBH = 0"));
        auto second = Database::openEmbedded(f.db().embeddedPath());
        QCOMPARE(second->scalar(QStringLiteral("select CSSZ from S_XTCS where CSBH = 0")).toString(), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestDbBackup)
#include "tst_db_backup.moc"
