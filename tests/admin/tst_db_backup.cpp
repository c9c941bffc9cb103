#include "admin_fixture.h"
#include "admin_openers.h"
#include "database_backup.h"
#include "db_backup_form.h"
#include "db_file_backup_form.h"
#include "window_registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace {

// The dialog the program opens on this engine.
std::unique_ptr<BackupFormBase> makeForm()
{
    if (SqlServerMode)
        return std::make_unique<TDBBackupForm>();
    return std::make_unique<TDBFileBackupForm>();
}

QString backupDoneText(const QString &file)
{
    return SqlServerMode ? QStringLiteral("数据库备份成功到") + file + QStringLiteral("！") : QStringLiteral("完成备份！");
}

QVariant maxKey(Database &db, const QString &table)
{
    return db.scalar(QStringLiteral("select max(Id) from ") + table);
}

int insertWorkRecord(Database &db)
{
    return db.insertReturning(QStringLiteral("insert into H_GZJL (StafferId, Dwmc) values (:s, :d)"),
                              QVariantMap{{QStringLiteral("s"), QStringLiteral("24010500000000000001")},
                                          {QStringLiteral("d"), QStringLiteral("新单位")}},
                              QStringLiteral("Id"))
        .toInt();
}

// Changes of every kind after a backup: an update, deletions, inserts with new automatic keys.
void changeData(Database &db)
{
    db.execute(QStringLiteral("update H_Staffer set Name = :n"), QVariantMap{{QStringLiteral("n"), QStringLiteral("改过")}});
    db.execute(QStringLiteral("delete from H_JYJL"));
    db.execute(QStringLiteral("delete from S_DMDZB where DMFL = 1"));
    db.execute(QStringLiteral("update S_XTCS set CSSZ = :v where CSBH = 1"), QVariantMap{{QStringLiteral("v"), QStringLiteral("3")}});
    for (int i = 0; i < 3; ++i)
        insertWorkRecord(db);
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

class TestDbBackup : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { QUENDREL_REQUIRE_DB(); }

    void proposesNamesAndBrowses()
    {
        AdminFixture f(AdminFixture::withDemoData(false));
        f.ui.clock.setNow(QDateTime(QDate(2024, 1, 5), QTime(14, 30, 0)));
        TDBFileBackupForm file;
        TDBBackupForm server;
        QCOMPARE(file.SaveFileButtonEdit->text(), QStringLiteral("Quendrel20240105.Bak"));
        QCOMPARE(server.SaveFileButtonEdit->text(), QStringLiteral("ZadaraZuv20240105143000.Bak"));
        QCOMPARE(file.windowTitle(), QStringLiteral("数据库备份与恢复"));
        QCOMPARE(file.cxButton1->objectName(), QStringLiteral("cxButton1"));
        QCOMPARE(server.RestoreBtn->objectName(), QStringLiteral("RestoreBtn"));

        f.ui.fileDialogs.choose(QStringLiteral("/media/u/backup"));
        f.ui.fileDialogs.choose(QStringLiteral("/media/u/old.Bak"));
        f.ui.fileDialogs.cancelNext();
        server.SaveFileBrowseAction->trigger();
        QCOMPARE(f.ui.fileDialogs.last().kind, FileDialogs::Kind::SaveFile);
        QCOMPARE(f.ui.fileDialogs.last().proposedName, QStringLiteral("ZadaraZuv20240105143000.Bak"));
        QCOMPARE(f.ui.fileDialogs.last().filter, QStringLiteral("数据库备份 (*.bak)"));
        QCOMPARE(server.SaveFileButtonEdit->text(), QStringLiteral("/media/u/backup.bak"));
        server.SaveFileBrowseAction->trigger();
        QCOMPARE(server.SaveFileButtonEdit->text(), QStringLiteral("/media/u/old.Bak"));
        server.SaveFileBrowseAction->trigger();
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
        AdminFixture f(AdminFixture::withDemoData(false));
        SqlServerMode = server;
        QString opened;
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
        QTest::newRow("backup name of blanks") << "   " << "" << QStringList{"请输入备份文件名称！"};
        QTest::newRow("no restore name") << "" << "  " << QStringList{"请选择恢复的文件名称！"};
        QTest::newRow("restore file missing") << "" << "/nowhere/Quendrel20240105.Bak" << QStringList{"选择的恢复文件不存在！"};
    }
    void checksTheNames()
    {
        QFETCH(QString, backupName);
        QFETCH(QString, restoreName);
        AdminFixture f(AdminFixture::withDemoData(false));
        auto form = makeForm();
        form->SaveFileButtonEdit->setText(backupName);
        form->ReadFileButtonEdit->setText(restoreName);
        if (backupName.isEmpty())
            form->restoreButton()->click();
        else
            form->BackBtn->click();
        QTEST(f.ui.prompter.texts(), "texts");
        QVERIFY(f.ui.errors().isEmpty());
        QVERIFY(f.db().isOpen());
    }

    // Data changed after the backup comes back as it was; automatic keys go on after the
    // restored maximum. The file name has a quote, blanks and Chinese in it, and the backup
    // replaces a file of that name.
    void backupAndRestoreRoundTrip()
    {
        AdminFixture f(AdminFixture::withDemoData(true));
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
        writeFile(file, "an older file of the same name");

        auto form = makeForm();
        form->SaveFileButtonEdit->setText(QStringLiteral("  ") + file + QStringLiteral(" "));
        form->BackBtn->click();
        QCOMPARE(f.ui.prompter.texts(), QStringList{backupDoneText(file)});
        CheckBackupFile(file);
        QCOMPARE(filesIn(folder), QStringList{QStringLiteral("Quen'drel 20240105.Bak")});

        changeData(f.db());
        QVERIFY(dumpAll(f.db()) != before);

        f.ui.prompter.clear();
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form->ReadFileButtonEdit->setText(file);
        form->restoreButton()->click();
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{QStringLiteral("要用备份的数据库文件覆盖当前的数据库吗？"), QStringLiteral("完成数据库恢复！")}));
        QCOMPARE(f.ui.prompter.shown().first().message.caption, QStringLiteral("提示信息"));
        QVERIFY(f.db().isOpen());
        QCOMPARE(dumpAll(f.db()), before);
        QCOMPARE(insertWorkRecord(f.db()), maxBefore + 1);
        // Nothing is left behind beside the database.
        if (!SqlServerMode)
            QCOMPARE(filesIn(f.t.programDir()), QStringList{QStringLiteral("Quendrel.db")});
    }

    void restoreAnsweredNoChangesNothing()
    {
        AdminFixture f(AdminFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("b.Bak"));
        auto form = makeForm();
        form->SaveFileButtonEdit->setText(file);
        form->BackBtn->click();
        changeData(f.db());
        const QMap<QString, QStringList> changed = dumpAll(f.db());

        f.ui.prompter.clear();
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
        AdminFixture f(AdminFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("elsewhere.Bak"));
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
    }
    void refusesFilesThatAreNoDatabase()
    {
        QFETCH(QString, kind);
        AdminFixture f(AdminFixture::withDemoData(true));
        QTemporaryDir media;
        const QString file = QDir(media.path()).filePath(QStringLiteral("bad.Bak"));
        if (kind == QLatin1String("text")) {
            writeFile(file, "SQLite format 3? no, a letter to the staff office\n");
        } else if (kind == QLatin1String("empty")) {
            writeFile(file, QByteArray());
        } else if (kind == QLatin1String("other")) {
            auto other = Database::createEmbedded(file);
            other->execute(QStringLiteral("create table Notes (Id integer, Body varchar(20))"));
        } else {
            auto form = makeForm();
            form->SaveFileButtonEdit->setText(file);
            form->BackBtn->click();
            QCOMPARE(f.ui.prompter.texts().size(), 1);
            if (kind == QLatin1String("missing")) {
                auto backup = Database::openEmbedded(file);
                backup->execute(QStringLiteral("drop table H_TJJL"));
            } else {
                QFile bytes(file);
                QVERIFY(bytes.resize(bytes.size() / 2));
            }
            f.ui.prompter.clear();
        }
        f.db().execute(QStringLiteral("delete from H_JYJL"));
        const QMap<QString, QStringList> before = dumpAll(f.db());

        auto form = makeForm();
        f.ui.prompter.answer(Prompter::Answer::Yes);
        form->ReadFileButtonEdit->setText(file);
        form->restoreButton()->click();
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{QStringLiteral("要用备份的数据库文件覆盖当前的数据库吗？"), QStringLiteral("数据库恢复失败！")}));
        QVERIFY(f.db().isOpen());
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
        AdminFixture f(AdminFixture::withDemoData(true));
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
        QCOMPARE(insertWorkRecord(f.db()), maxBefore + 1);
    }

    void backupFailureIsReported()
    {
        AdminFixture f(AdminFixture::withDemoData(false));
        auto form = makeForm();
        form->SaveFileButtonEdit->setText(QStringLiteral("/nonexistent-folder/Quendrel20240105.Bak"));
        form->BackBtn->click();
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("数据库备份失败！")});
    }

    // Renaming a snapshot over the live file would leave the open connection on a deleted file.
    void embeddedBackupRefusesTheLiveFile()
    {
        if (TestDb::serverRequested())
            QSKIP("the embedded database only");
        AdminFixture f(AdminFixture::withDemoData(false));
        TDBFileBackupForm form;
        form.SaveFileButtonEdit->setText(f.db().embeddedPath());
        form.BackBtn->click();
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("数据库备份失败！")});
        f.db().execute(QStringLiteral("update S_XTCS set CSSZ = '0' where CSBH = 0"));
        auto second = Database::openEmbedded(f.db().embeddedPath());
        QCOMPARE(second->scalar(QStringLiteral("select CSSZ from S_XTCS where CSBH = 0")).toString(), QStringLiteral("0"));
    }
};

QTEST_MAIN(TestDbBackup)
#include "tst_db_backup.moc"
