/*
 * Tests how the program connects to its databases: splitting DbConfig.ini server text into
 * connection parameters, opening the embedded SQLite file, the link-settings dialog reading and
 * writing DbConfig.ini, the question-and-dialog retry loop of ConnectServerDb, and cases against a
 * PostgreSQL test server. ProgramHome points QUENDREL_HOME at a temporary folder so each test
 * writes its own DbConfig.ini or Quendrel.db for the code under test to find, and ScriptedUi
 * collects the messages shown and hands out queued answers. DialogDriver answers the modal link
 * dialogs from inside their event loops. Tests that need the server skip unless
 * TestDb::serverRequested() is set.
 */
#include "app_context.h"
#include "common.h"
#include "db_connection.h"
#include "frm_db_link_set.h"
#include "schema.h"
#include "scripted_ui.h"
#include "test_db.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <QtTest>

#include <functional>

namespace {

// A program folder of its own (QUENDREL_HOME) for the tests that need no database.
class ProgramHome {
public:
    // Saves the previous QUENDREL_HOME before pointing it at the temporary folder; qgetenv gives a
    // null array when the variable was not set.
    ProgramHome()
        : m_old(qgetenv("QUENDREL_HOME"))
    {
        qputenv("QUENDREL_HOME", QFile::encodeName(m_dir.path()));
    }
    // Restores the variable as it was, unsetting it when it had not been set, so later tests see
    // the same environment.
    ~ProgramHome()
    {
        if (m_old.isNull())
            qunsetenv("QUENDREL_HOME");
        else
            qputenv("QUENDREL_HOME", m_old);
    }
    QString file(const QString &name) const { return QDir(m_dir.path()).filePath(name); }

private:
    // QTemporaryDir removes the folder when it is destroyed, which happens after the destructor
    // body has already restored the variable.
    QTemporaryDir m_dir;
    QByteArray m_old;
};

// Gives an empty array when the file cannot be opened, so a missing file and an empty one read the
// same; the tests compare these snapshots to show nothing was written.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeAll(const QString &path, const QByteArray &content)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(content);
}

// Settings that fail at once, without any network: a socket folder that does not exist.
QByteArray unreachableConfig(const QByteArray &timeOut = "30")
{
    // CRLF lines, kind 1 and an empty password; the time-out is pasted in as given, so a test can
    // store one that is not a number.
    return "[DataBaseType]\r\nDataBaseType=SQLServer\r\n[ConnDB]\r\nConnDBType=1\r\nConnTimeOut=" + timeOut
         + "\r\n[DataBase]\r\nDataBaseName=ZadaraZuv\r\nUser ID=sa\r\nPassword=\r\nDataSource=/nonexistent-quendrel-socket-folder\r\n";
}

// The test server as DbConfig.ini names a server: "socket folder,port".
QString serverText()
{
    // Gives "host,port" when the test server has a port of its own, else the host alone; e.g. host
    // /tmp and port 5433 give /tmp,5433.
    const ServerParams m = TestDb::maintenanceParams();
    return m.port > 0 ? m.host + QLatin1Char(',') + QString::number(m.port) : m.host;
}

// Answers each link-settings dialog that comes up, in order, from inside its event loop; a
// dialog without an action left is cancelled.
class DialogDriver {
public:
    using Action = std::function<void(TFrmDBLinkSet *)>;

    // A zero-interval timer fires on every pass of the event loop, including the nested loop a
    // modal dialog runs, so each dialog is answered once it is the active modal widget.
    explicit DialogDriver(QList<Action> actions)
        : m_actions(std::move(actions))
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            auto *d = qobject_cast<TFrmDBLinkSet *>(QApplication::activeModalWidget());
            // m_last keeps the same dialog from being answered again on later timer ticks; being a
            // QPointer it becomes null when that dialog is deleted, so a new dialog at the same
            // address is still seen.
            if (!d || d == m_last)
                return;
            m_last = d;
            ++m_seen;
            // Actions are used in order, one per dialog; once they run out, any further dialog is
            // cancelled.
            if (m_actions.isEmpty())
                d->btnCancel->click();
            else
                m_actions.takeFirst()(d);
        });
        m_timer.start(0);
    }
    // The number of distinct dialogs seen, whether answered by an action or cancelled.
    int seen() const { return m_seen; }

private:
    QTimer m_timer;
    QList<Action> m_actions;
    QPointer<TFrmDBLinkSet> m_last;
    int m_seen = 0;
};

void dropServerDatabase(const QString &name)
{
    auto admin = Database::openServer(TestDb::maintenanceParams());
    const QString ddl = admin->scalar(QStringLiteral("select format('DROP DATABASE IF EXISTS %I WITH (FORCE)', cast(:n as text))"),
                                      QVariantMap{{QStringLiteral("n"), name}}).toString();
    admin->execute(ddl);
}

} // namespace

class TstDbConnection : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallSchemaTypeHints(); }
    void buildConnStr_data();
    void buildConnStr();
    void embeddedOpen_data();
    void embeddedOpen();
    void linkDialogRoundTrip();
    void linkDialogDefaults();
    void retryLoop_data();
    void retryLoop();
    void retryWithGoodSettingsConnects();
    void socketFolderWithPort_data();
    void socketFolderWithPort();
    void serverWithoutOwnTablesIsRefused();
    void kind3CreatesMissingDatabase();
    void linkTest();
    void linkSettingsWrittenWholeOrNotAtAll();
};

void TstDbConnection::buildConnStr_data()
{
    QTest::addColumn<QString>("server");
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("host");
    QTest::addColumn<int>("port");
    QTest::addColumn<bool>("login");   // user and password passed on
    QTest::newRow("1, local socket") << "" << "1" << "" << 0 << true;
    QTest::newRow("1, host") << "db.example" << "1" << "db.example" << 0 << true;
    QTest::newRow("2, host:port") << "db.example:5433" << "2" << "db.example" << 5433 << true;
    QTest::newRow("2, host,port") << "10.1.2.3,1433" << "2" << "10.1.2.3" << 1433 << true;
    // Kind 2 with no server falls back to localhost, where kind 1 keeps the empty host of the
    // local socket.
    QTest::newRow("2, no host") << "" << "2" << "localhost" << 0 << true;
    // Kind 3, the operating-system login, passes neither user nor password on.
    QTest::newRow("3, operating-system login") << "db.example,5433" << "3" << "db.example" << 5433 << false;
    QTest::newRow("3, local socket") << "" << "3" << "" << 0 << false;
    // Kind 7 and an empty kind both give kind 1's result, user and password included.
    QTest::newRow("7 counts as 1") << "" << "7" << "" << 0 << true;
    QTest::newRow("empty kind counts as 1") << "db.example" << "" << "db.example" << 0 << true;
    QTest::newRow("socket folder,port") << "/run/postgresql,5433" << "1" << "/run/postgresql" << 5433 << true;
    QTest::newRow("socket folder:port") << "/run/postgresql:5433" << "1" << "/run/postgresql" << 5433 << true;
    QTest::newRow("socket folder:port, kind 3") << "/run/postgresql:5433" << "3" << "/run/postgresql" << 5433 << false;
    // The port is split off at the last colon, so "/tmp/a:b:5433" gives folder /tmp/a:b and port
    // 5433, while "/tmp/a:b" keeps its colon since b is no number.
    QTest::newRow("socket folder with colons:port") << "/tmp/a:b:5433" << "1" << "/tmp/a:b" << 5433 << true;
    QTest::newRow("socket folder with colon") << "/tmp/a:b" << "1" << "/tmp/a:b" << 0 << true;
    // A port of 70000 is not split off: the whole text stays the host and the port is 0, as with
    // the non-numeric tail of the last row.
    QTest::newRow("socket folder:bad port") << "/run/postgresql:70000" << "1" << "/run/postgresql:70000" << 0 << true;
    // An IPv6 address is kept whole rather than split at its last colon.
    QTest::newRow("IPv6 address") << "::1" << "2" << "::1" << 0 << true;
    QTest::newRow("no port number") << "db.example:abc" << "2" << "db.example:abc" << 0 << true;
}

void TstDbConnection::buildConnStr()
{
    QFETCH(QString, server);
    QFETCH(QString, kind);
    QFETCH(QString, host);
    QFETCH(int, port);
    QFETCH(bool, login);
    // Values that would break a connection string stay whole, each its own parameter.
    const QString database = QStringLiteral("Quendrel's;DB");
    const QString user = QStringLiteral("sa;Password=x");
    const QString password = QStringLiteral("p'w; d=\"");
    // The kind decides whether user and password are passed; the database is passed in every row.
    const ServerParams p = BuildConnStr(server, database, user, password, kind);
    QCOMPARE(p.host, host);
    QCOMPARE(p.port, port);
    QCOMPARE(p.database, database);
    QCOMPARE(p.user, login ? user : QString());
    QCOMPARE(p.password, login ? password : QString());
}

void TstDbConnection::embeddedOpen_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("opens");
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("text file") << "text file" << false;
    QTest::newRow("other SQLite file") << "other SQLite file" << false;
    QTest::newRow("Quendrel database") << "Quendrel database" << true;
}

// Only a file made by CreateEmbeddedDatabase opens; a missing file, a text file and a SQLite file
// of other tables each give one fixed message with caption Quendrel and an Ok button, and leave
// the file as it was.
void TstDbConnection::embeddedOpen()
{
    QFETCH(QString, file);
    QFETCH(bool, opens);
    ProgramHome home;
    ScriptedUi ui;
    const QString path = home.file(QStringLiteral("Quendrel.db"));
    if (file == QLatin1String("text file")) {
        writeAll(path, "not a database\n");
    } else if (file == QLatin1String("other SQLite file")) {
        // A valid SQLite file whose tables are not the program's own.
        auto other = Database::createEmbedded(path);
        other->execute(QStringLiteral("create table Notes (Txt varchar(20))"));
    } else if (file == QLatin1String("Quendrel database")) {
        CreateOptions options;
        options.demoData = false;
        CreateEmbeddedDatabase(path, options);
    }
    // Snapshot of the bytes, empty for the missing file, to show below that a failed open neither
    // creates nor changes the file.
    const QByteArray before = readAll(path);

    // Takes no path: the file is found through the QUENDREL_HOME that ProgramHome set above.
    std::unique_ptr<Database> db = OpenEmbeddedDb();

    QCOMPARE(db != nullptr, opens);
    if (opens) {
        QVERIFY(ui.prompter.shown().isEmpty());
        QVERIFY(!db->isServer());
        return;
    }
    QCOMPARE(ui.prompter.texts(), QStringList{QStringLiteral("连接桌面数据库失败！系统将退出！")});
    QCOMPARE(ui.prompter.last().message.caption, QStringLiteral("Quendrel"));
    QCOMPARE(ui.prompter.last().message.buttons, Prompter::Buttons::Ok);
    QCOMPARE(QFile::exists(path), file != QLatin1String("missing"));
    QCOMPARE(readAll(path), before);
}

void TstDbConnection::linkDialogRoundTrip()
{
    ProgramHome home;
    ScriptedUi ui;
    const QString path = home.file(QStringLiteral("DbConfig.ini"));
    // The header lines are written raw, with type "access" in lower case and kind 7; IniFile then
    // adds the other keys, the password stored as EncryptPass's text.
    writeAll(path, "[DataBaseType]\r\nDataBaseType=access\r\n[ConnDB]\r\nConnDBType=7\r\nConnTimeOut=45\r\n[DataBase]\r\n");
    IniFile ini(path);
    QVERIFY(ini.writeString(QStringLiteral("DataBase"), QStringLiteral("DataBaseName"), QStringLiteral("人事库")));
    QVERIFY(ini.writeString(QStringLiteral("DataBase"), QStringLiteral("User ID"), QStringLiteral("hr_user")));
    QVERIFY(ini.writeString(QStringLiteral("DataBase"), QStringLiteral("Password"), EncryptPass(QStringLiteral("p@ss 中"))));
    QVERIFY(ini.writeString(QStringLiteral("DataBase"), QStringLiteral("DataSource"), QStringLiteral("db.example,5433")));

    TFrmDBLinkSet dialog;
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("更改服务器配置"));
    // FormShow sets the combo without its choice handling.
    QCOMPARE(dialog.cmbDBType->currentText(), QStringLiteral("Access"));
    // Because the combo was set without its choice handling, Access still leaves the kind buttons
    // and the server name enabled.
    QVERIFY(dialog.rad_1->isEnabled() && dialog.rad_2->isEnabled() && dialog.edtServerName->isEnabled());
    QCOMPARE(dialog.labDb->text(), QStringLiteral("数据库名："));
    // Kind 7 is shown as the second choice, and saving below writes it as 2.
    QVERIFY(dialog.rad_2->isChecked());   // "7"
    QCOMPARE(dialog.edtDB->text(), QStringLiteral("人事库"));
    QCOMPARE(dialog.edtServerName->text(), QStringLiteral("db.example,5433"));
    QCOMPARE(dialog.edtUser->text(), QStringLiteral("hr_user"));
    QCOMPARE(dialog.edtPass->text(), QStringLiteral("p@ss 中"));
    QCOMPARE(dialog.edtPass->echoMode(), QLineEdit::Password);
    QCOMPARE(dialog.edtTimeOut->value(), 45);

    // Choosing in the combo, as the operator does.
    dialog.cmbDBType->setFocus();
    QTest::keyClick(dialog.cmbDBType, Qt::Key_Down);   // SQLServer
    // Oracle is refused with one message and the combo goes back to the previous choice,
    // SQLServer.
    QTest::keyClick(dialog.cmbDBType, Qt::Key_Down);   // Oracle: refused
    QCOMPARE(ui.prompter.texts(), QStringList{QStringLiteral("当前系统暂时不支持此数据库类型！")});
    QCOMPARE(dialog.cmbDBType->currentText(), QStringLiteral("SQLServer"));
    QTest::keyClick(dialog.cmbDBType, Qt::Key_Up);     // Access
    // Access disables the kind choices and the server name and asks for a path instead of a name.
    QVERIFY(!dialog.rad_1->isEnabled() && !dialog.rad_2->isEnabled() && !dialog.edtServerName->isEnabled());
    QCOMPARE(dialog.labDb->text(), QStringLiteral("数据库路径："));
    QTest::keyClick(dialog.cmbDBType, Qt::Key_Down);   // SQLServer
    QVERIFY(dialog.rad_1->isEnabled() && dialog.rad_2->isEnabled() && dialog.edtServerName->isEnabled());
    QCOMPARE(dialog.labDb->text(), QStringLiteral("数据库名："));
    QTest::keyClick(dialog.cmbDBType, Qt::Key_Down);   // Oracle once more
    QCOMPARE(dialog.cmbDBType->currentText(), QStringLiteral("SQLServer"));

    // The operating-system login takes no user and password.
    dialog.rad_3->click();
    QVERIFY(!dialog.edtUser->isEnabled() && !dialog.edtPass->isEnabled());
    dialog.rad_1->click();
    QVERIFY(dialog.edtUser->isEnabled() && dialog.edtPass->isEnabled());
    dialog.rad_2->click();

    // Saving with SQLServer and kind 2 accepts the dialog and rewrites the file.
    dialog.btnSave->click();
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    const QByteArray written = readAll(path);
    QVERIFY(!written.contains("Oracle"));
    QVERIFY(written.contains("\nUser ID=hr_user\r\n"));
    // The password is saved as EncryptPass's text, compared here as Latin-1 bytes.
    QVERIFY(written.contains("\nPassword=" + EncryptPass(QStringLiteral("p@ss 中")).toLatin1() + "\r\n"));
    // Reading back decodes the password and keeps the time-out and server text that were never
    // edited.
    const DbConfig back = DbConfig::read(path);
    QCOMPARE(back.dataBaseType, QStringLiteral("SQLServer"));
    QCOMPARE(back.connDbType, QStringLiteral("2"));
    QCOMPARE(back.connTimeOut, QStringLiteral("45"));
    QCOMPARE(back.dataBaseName, QStringLiteral("人事库"));
    QCOMPARE(back.userId, QStringLiteral("hr_user"));
    QCOMPARE(back.password, QStringLiteral("p@ss 中"));
    QCOMPARE(back.dataSource, QStringLiteral("db.example,5433"));
    // Stored-password text in the file, never the password itself.
    QVERIFY(!written.contains("p@ss"));
}

void TstDbConnection::linkDialogDefaults()
{
    // An empty DbConfig.ini: kind 1, time-out 30, the rest empty; cancelling writes nothing.
    ProgramHome home;
    ScriptedUi ui;
    const QString path = home.file(QStringLiteral("DbConfig.ini"));
    writeAll(path, QByteArray());
    TFrmDBLinkSet dialog;
    dialog.show();
    QCOMPARE(dialog.cmbDBType->currentText(), QStringLiteral("SQLServer"));
    QVERIFY(dialog.rad_1->isChecked());
    QCOMPARE(dialog.edtTimeOut->value(), 30);
    QVERIFY(dialog.edtDB->text().isEmpty() && dialog.edtServerName->text().isEmpty() && dialog.edtUser->text().isEmpty());
    dialog.btnCancel->click();
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(readAll(path), QByteArray());
}

void TstDbConnection::retryLoop_data()
{
    QTest::addColumn<QByteArray>("timeOut");
    QTest::addColumn<QList<Prompter::Answer>>("answers");
    QTest::addColumn<QStringList>("dialogActions");   // "cancel" or "save" (unchanged)
    QTest::addColumn<int>("questions");
    QTest::addColumn<QString>("failure");             // the failure text the question carries, if fixed
    using A = Prompter::Answer;
    // No to the first question ends the loop at once, with no dialog.
    QTest::newRow("No ends") << QByteArray("30") << QList<A>{A::No} << QStringList{} << 1 << QString();
    QTest::newRow("Yes, then 取消 ends") << QByteArray("30") << QList<A>{A::Yes} << QStringList{QStringLiteral("cancel")} << 1
                                        << QString();
    // Each save leaves the settings unreachable, so the connect fails again and asks again; the
    // third answer, No, ends it after three questions and two dialogs.
    QTest::newRow("Yes, 确定 unchanged asks again") << QByteArray("30") << QList<A>{A::Yes, A::Yes, A::No}
                                                   << QStringList{QStringLiteral("save"), QStringLiteral("save")} << 3 << QString();
    // A time-out that is not an integer gives this fixed failure text after the question's head.
    QTest::newRow("time-out not an integer") << QByteArray("x") << QList<A>{A::No} << QStringList{} << 1
                                             << QStringLiteral("“x”不是有效的整数值。");
}

void TstDbConnection::retryLoop()
{
    QFETCH(QByteArray, timeOut);
    QFETCH(QList<Prompter::Answer>, answers);
    QFETCH(QStringList, dialogActions);
    QFETCH(int, questions);
    QFETCH(QString, failure);
    ProgramHome home;
    ScriptedUi ui;
    writeAll(home.file(QStringLiteral("DbConfig.ini")), unreachableConfig(timeOut));
    // Answers are queued in order, one per question the retry loop asks.
    for (Prompter::Answer a : answers)
        ui.prompter.answer(a);
    QList<DialogDriver::Action> actions;
    for (const QString &what : dialogActions) {
        // what is copied into each action, which runs later from the driver's timer.
        actions << [what](TFrmDBLinkSet *d) {
            if (what == QLatin1String("save"))
                d->btnSave->click();
            else
                d->btnCancel->click();
        };
    }
    // Started before ConnectServerDb so its timer is already running when a dialog's modal loop
    // begins.
    DialogDriver driver(actions);

    // With no database reachable it returns null whether the loop ends by No or by Cancel.
    std::unique_ptr<Database> db = ConnectServerDb(nullptr);

    QVERIFY(!db);
    // Every dialog was answered by one of the scripted actions, none by the driver's fallback
    // cancel.
    QCOMPARE(driver.seen(), dialogActions.size());
    QCOMPARE(ui.prompter.shown().size(), questions);
    for (const ScriptedPrompter::Shown &shown : ui.prompter.shown()) {
        QCOMPARE(shown.message.caption, QStringLiteral("提示"));
        QCOMPARE(shown.message.icon, Prompter::Icon::Stop);
        QCOMPARE(shown.message.buttons, Prompter::Buttons::YesNo);
        const QString head = QStringLiteral("数据库连接错误！是否现在重新设置！\n");
        QVERIFY2(shown.message.text.startsWith(head), qPrintable(shown.message.text));
        // The question carries the connect failure's own text after the head, so it must be longer
        // than the head.
        QVERIFY(shown.message.text.size() > head.size());   // the driver's words follow
        if (!failure.isEmpty())
            QCOMPARE(shown.message.text, head + failure);
    }
    // No other error was reported on the way.
    QVERIFY(ui.errors().isEmpty());
}

// Starts from unreachable settings, answers Yes, and fills the dialog with the test server's
// settings; the retry after saving connects, and the new server text is left in DbConfig.ini.
void TstDbConnection::retryWithGoodSettingsConnects()
{
    if (!TestDb::serverRequested())
        QSKIP("needs the PostgreSQL test server");
    QUENDREL_REQUIRE_DB();
    TestDb t;
    CreateOptions options;
    options.demoData = false;
    CreateDatabaseContent(t.db(), options);
    ScriptedUi ui;
    // DbConfig.ini goes in the TestDb program folder, where ConnectServerDb reads it in this test.
    const QString path = QDir(t.programDir()).filePath(QStringLiteral("DbConfig.ini"));
    writeAll(path, unreachableConfig());
    ui.prompter.answer(Prompter::Answer::Yes);
    DialogDriver driver({[&](TFrmDBLinkSet *d) {
        d->edtServerName->setText(serverText());
        d->edtDB->setText(t.serverParams().database);
        d->edtUser->setText(TestDb::maintenanceParams().user);
        d->edtPass->clear();
        // Kind 1 passes the typed user and an empty password.
        d->rad_1->click();
        d->btnSave->click();
    }});

    std::unique_ptr<Database> db = ConnectServerDb(nullptr);

    QVERIFY(db);
    QCOMPARE(driver.seen(), 1);
    QCOMPARE(ui.prompter.shown().size(), 1);
    QCOMPARE(db->serverParams().database, t.serverParams().database);
    // The organisation name that CreateDatabaseContent writes even without demo data shows that
    // the right database was opened.
    QCOMPARE(ReadOrgName(*db), QStringLiteral("示范单位"));
    QCOMPARE(DbConfig::read(path).dataSource, serverText());
}

void TstDbConnection::socketFolderWithPort_data()
{
    QTest::addColumn<QString>("separator");
    QTest::newRow("folder,port") << ",";
    QTest::newRow("folder:port") << ":";
}

void TstDbConnection::socketFolderWithPort()
{
    QFETCH(QString, separator);
    if (!TestDb::serverRequested())
        QSKIP("needs the PostgreSQL test server");
    QUENDREL_REQUIRE_DB();
    const ServerParams m = TestDb::maintenanceParams();
    // Both separators are tried only when the test server is reached through a socket folder path
    // with an explicit port.
    if (!m.host.startsWith(QLatin1Char('/')) || m.port <= 0)
        QSKIP("the test server is not reached through a socket folder and a port of its own");
    TestDb t;
    CreateOptions options;
    options.demoData = false;
    CreateDatabaseContent(t.db(), options);
    DbConfig config;
    config.connDbType = QStringLiteral("1");
    config.dataSource = m.host + separator + QString::number(m.port);
    config.dataBaseName = t.serverParams().database;
    config.userId = m.user;

    // OpenServerDb works from the DbConfig directly, with no question or dialog; the server
    // parameters it used must show the folder and port split apart.
    std::unique_ptr<Database> db = OpenServerDb(config);

    QCOMPARE(db->serverParams().host, m.host);
    QCOMPARE(db->serverParams().port, m.port);
    QCOMPARE(ReadOrgName(*db), QStringLiteral("示范单位"));
}

void TstDbConnection::serverWithoutOwnTablesIsRefused()
{
    if (!TestDb::serverRequested())
        QSKIP("needs the PostgreSQL test server");
    QUENDREL_REQUIRE_DB();
    TestDb t;   // an empty database
    // Both kind 1 and kind 3 must refuse an existing database without the program's tables, with a
    // message naming it.
    for (const char *kind : {"1", "3"}) {
        DbConfig c;
        c.connDbType = QString::fromLatin1(kind);
        c.dataSource = serverText();
        c.dataBaseName = t.serverParams().database;
        c.userId = TestDb::maintenanceParams().user;
        // Kind 3 passes no user, so libpq takes the login from PGUSER; kind 1 uses the User ID set
        // above.
        qputenv("PGUSER", TestDb::maintenanceParams().user.toUtf8());
        try {
            OpenServerDb(c);
            QFAIL("an empty database was accepted");
        } catch (const DbError &e) {
            QCOMPARE(FailureText(e), QStringLiteral("数据库“%1”中没有本系统的数据表。").arg(c.dataBaseName));
        }
        qunsetenv("PGUSER");
        // The refused database is left empty: kind 3 does not fill a database that already exists.
        QVERIFY(t.db().tables().isEmpty());   // and nothing was made in it
    }
}

// Kind 3 on a database that is not on the server: the link test only reports it, No leaves it
// absent, Yes creates and fills it, and a later connect reuses it without asking.
void TstDbConnection::kind3CreatesMissingDatabase()
{
    if (!TestDb::serverRequested())
        QSKIP("needs the PostgreSQL test server");
    QUENDREL_REQUIRE_DB();
    ProgramHome home;
    ScriptedUi ui;
    // The operating-system login: no user passed; libpq takes the login from PGUSER here.
    qputenv("PGUSER", TestDb::maintenanceParams().user.toUtf8());
    // A name that would break any statement it were pasted into.
    const QString name = QStringLiteral("Quendrel's New; %1").arg(QUuid::createUuid().toString(QUuid::Id128).left(8));
    IniFile ini(home.file(QStringLiteral("DbConfig.ini")));
    QVERIFY(ini.create());
    QVERIFY(ini.writeString(QStringLiteral("ConnDB"), QStringLiteral("ConnDBType"), QStringLiteral("3")));
    QVERIFY(ini.writeString(QStringLiteral("DataBase"), QStringLiteral("DataBaseName"), name));
    // The stored user and wrong password are not passed with kind 3, as the empty user of the
    // opened database shows below.
    QVERIFY(ini.writeString(QStringLiteral("DataBase"), QStringLiteral("User ID"), QStringLiteral("nobody")));
    QVERIFY(ini.writeString(QStringLiteral("DataBase"), QStringLiteral("Password"), EncryptPass(QStringLiteral("wrong"))));
    QVERIFY(ini.writeString(QStringLiteral("DataBase"), QStringLiteral("DataSource"), serverText()));

    const QString question = QStringLiteral("服务器“%1”上没有数据库“%2”。\n要在这个服务器上新建数据库“%2”吗？")
                                 .arg(TestDb::maintenanceParams().host, name);
    // Opens a maintenance connection on each call and looks the name up in pg_database; no row
    // gives an invalid value.
    const auto exists = [&name] {
        auto admin = Database::openServer(TestDb::maintenanceParams());
        return admin->scalar(QStringLiteral("select 1 from pg_database where datname = :n"),
                             QVariantMap{{QStringLiteral("n"), name}}).isValid();
    };
    {
        // The link test only says that the database is not there.
        TFrmDBLinkSet dialog;
        dialog.show();
        dialog.btnLinkTest->click();
        QCOMPARE(ui.prompter.texts(), QStringList{QStringLiteral("连接失败,请更改连接参数后重试！\n服务器“%1”上没有数据库“%2”。")
                                                      .arg(TestDb::maintenanceParams().host, name)});
        QVERIFY(!exists());
        ui.prompter.clear();
    }
    {
        // No to the question: nothing is created, and the failure goes to the retry question.
        ui.prompter.answer({Prompter::Answer::No, Prompter::Answer::No});
        QVERIFY(!ConnectServerDb(nullptr));
        QCOMPARE(ui.prompter.shown().size(), 2);
        QCOMPARE(ui.prompter.shown().at(0).message.text, question);
        QVERIFY(ui.prompter.shown().at(1).message.text.startsWith(QStringLiteral("数据库连接错误！是否现在重新设置！\n")));
        QVERIFY(!exists());
        ui.prompter.clear();
    }
    {
        ui.prompter.answer(Prompter::Answer::Yes);
        std::unique_ptr<Database> db = ConnectServerDb(nullptr);
        QVERIFY(db);
        QCOMPARE(ui.prompter.texts(), QStringList{question});
        ui.prompter.clear();
        QVERIFY(db->serverParams().user.isEmpty());
        QCOMPARE(db->serverParams().database, name);
        // The created database is filled: it has the Admin operator and the organisation name,
        // while H_Staffer has no rows.
        QCOMPARE(db->scalar(QStringLiteral("select Code from S_CZRYB")).toString(), QStringLiteral("Admin"));
        QCOMPARE(ReadOrgName(*db), QStringLiteral("示范单位"));
        QCOMPARE(db->scalar(QStringLiteral("select count(*) from H_Staffer")).toInt(), 0);
        // Parameter 90 is changed so the next connect can show it reused this database:
        // ReadOrgName then gives the new value instead of the one written at creation.
        db->execute(QStringLiteral("update S_XTCS set CSSZ = '已使用' where CSBH = 90"));
    }
    {
        // The next start finds it and leaves it as it is, without a question.
        std::unique_ptr<Database> db = ConnectServerDb(nullptr);
        QVERIFY(db);
        QCOMPARE(ReadOrgName(*db), QStringLiteral("已使用"));
        QVERIFY(ui.prompter.shown().isEmpty());
    }
    qunsetenv("PGUSER");
    // Each run makes a new name, so the database is dropped here by name.
    dropServerDatabase(name);
    QVERIFY(ui.errors().isEmpty());
}

// A link test connects with the typed settings only: it shows its result, writes nothing to
// DbConfig.ini, keeps the dialog open and sets no program database.
void TstDbConnection::linkTest()
{
    ProgramHome home;
    ScriptedUi ui;
    const QString path = home.file(QStringLiteral("DbConfig.ini"));
    writeAll(path, unreachableConfig());
    const QByteArray before = readAll(path);
    TFrmDBLinkSet dialog;
    dialog.show();

    // A failing test over TCP: one message with the driver's words; nothing is written.
    dialog.rad_2->click();
    // Port 1 on the local address, over TCP with kind 2, fails without the test server.
    dialog.edtServerName->setText(QStringLiteral("127.0.0.1:1"));
    dialog.btnLinkTest->click();
    QCOMPARE(ui.prompter.shown().size(), 1);
    const QString head = QStringLiteral("连接失败,请更改连接参数后重试！\n");
    QVERIFY(ui.prompter.last().message.text.startsWith(head));
    QVERIFY(ui.prompter.last().message.text.size() > head.size());
    QCOMPARE(readAll(path), before);
    QVERIFY(dialog.isVisible());
    QVERIFY(!AppContext::instance().hasDatabase());

    // The second half runs only when a test server was asked for and is reachable; the TCP check
    // above runs either way.
    if (!TestDb::serverRequested() || !TestDb::unavailableReason().isEmpty())
        return;
    TestDb t;
    CreateOptions options;
    options.demoData = false;
    CreateDatabaseContent(t.db(), options);
    dialog.rad_1->click();
    dialog.edtServerName->setText(serverText());
    dialog.edtDB->setText(t.serverParams().database);
    dialog.edtUser->setText(TestDb::maintenanceParams().user);
    dialog.btnLinkTest->click();
    // Success gives this message, and the connection is not kept: no program database, and the
    // file is unchanged.
    QCOMPARE(ui.prompter.last().message.text, QStringLiteral("连接成功！"));
    QCOMPARE(readAll(path), before);
    QVERIFY(!AppContext::instance().hasDatabase());
}

// Saving either writes every key or none: a field that cannot be stored, or a file that cannot be
// replaced, gives one message, leaves the dialog open and leaves no partial file.
void TstDbConnection::linkSettingsWrittenWholeOrNotAtAll()
{
    ProgramHome home;
    ScriptedUi ui;
    const QString path = home.file(QStringLiteral("DbConfig.ini"));
    writeAll(path, unreachableConfig());
    const QByteArray before = readAll(path);
    {
        TFrmDBLinkSet dialog;
        dialog.show();
        dialog.edtDB->setText(QStringLiteral("人事库"));
        dialog.edtUser->setText(QStringLiteral("hr"));
        // The server name comes after five other keys; a Thai letter has no GBK code.
        dialog.edtServerName->setText(QStringLiteral("db\u0E01.example"));
        // The server name fails after the other keys have been edited, yet the file keeps its old
        // bytes.
        dialog.btnSave->click();
        QCOMPARE(ui.prompter.texts(), QStringList{QStringLiteral("“服务器名”中有无法保存的字符，请修改后再保存！")});
        QVERIFY(dialog.isVisible());
        QCOMPARE(readAll(path), before);
        // A password is stored from its GBK bytes too.
        dialog.edtServerName->setText(QStringLiteral("db.example"));
        dialog.edtPass->setText(QStringLiteral("p\u0E01"));
        dialog.btnSave->click();
        // The message names the password field now that the server name can be stored.
        QCOMPARE(ui.prompter.last().message.text, QStringLiteral("“用户密码”中有无法保存的字符，请修改后再保存！"));
        QCOMPARE(readAll(path), before);
    }
    {
        // A file that cannot be replaced (a folder in its place): said so, nothing half-written.
        ui.prompter.clear();
        QFile::remove(path);
        // A folder named DbConfig.ini stands where the file was, so it cannot be replaced.
        QVERIFY(QDir(home.file(QString())).mkdir(QStringLiteral("DbConfig.ini")));
        TFrmDBLinkSet dialog;
        dialog.show();
        dialog.edtServerName->setText(QStringLiteral("db.example"));
        dialog.btnSave->click();
        QCOMPARE(ui.prompter.texts(), QStringList{QStringLiteral("无法保存服务器配置文件DbConfig.ini！")});
        QVERIFY(dialog.isVisible());
        QVERIFY(QFileInfo(path).isDir());
        // No file, hidden ones included, is left in the program folder after the failed save.
        QCOMPARE(QDir(home.file(QString())).entryList(QDir::Files | QDir::Hidden), QStringList());
    }
}

QTEST_MAIN(TstDbConnection)
#include "tst_db_connection.moc"
