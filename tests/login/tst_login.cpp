/*
 * Qt Test suite for the login dialog, the main form's handling of operator rights and the
 * change-of-password dialog. Each test builds a Fixture before any form: a database created
 * without demo data, three extra operators, a second connection handed to the application context,
 * and reset program globals. The tests drive the dialogs by filling line edits and clicking
 * buttons. They then check the texts recorded by the fixture's prompter, the dialog's visibility
 * and result, the operator globals, Config.ini and the stored passwords. The Fixture's destructor
 * detaches the context's database when each test ends.
 */
#include "app_context.h"
#include "change_pass_form.h"
#include "common.h"
#include "login_form.h"
#include "program_globals.h"
#include "quendrel_main_form.h"
#include "schema.h"
#include "scripted_ui.h"
#include "test_db.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolBar>
#include <QtTest>

#include <algorithm>

namespace {

// AdminId is the delivered operator with code "Admin", whose empty password logs in; the other
// three belong to the operators that Fixture adds.
const QString AdminId = QStringLiteral("20010100000000000001");
const QString ZhangId = QStringLiteral("24010100000000000001");
const QString ZhangTwinId = QStringLiteral("24010100000000000002");
const QString ObrienId = QStringLiteral("24010100000000000003");

// A database with the delivered rows and a few operators of our own, shared through the
// application context as the program shares its own.
struct Fixture {
    // Owns the test database; db() is the connection the tests use to set up, inspect and break
    // data.
    TestDb t;
    // Records the prompter's messages and errors and supplies the clock that the login reads.
    ScriptedUi ui;

    Fixture()
    {
        // Without demo data the only operators are the delivered ones plus the three added below,
        // so code lookups have known results.
        CreateOptions options;
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        // The first "zhang" by Id is the one that logs in; the twin's code differs in case and blanks.
        addOperator(ZhangId, QStringLiteral("zhang"), QStringLiteral(" 张三 "), QStringLiteral("Abc123"), QStringLiteral("0101"));
        addOperator(ZhangTwinId, QStringLiteral(" ZHANG "), QStringLiteral("张三二"), QStringLiteral("other"), QStringLiteral("0102"));
        // Single quotes in both the code and the password check that they are matched as literal
        // text.
        addOperator(ObrienId, QStringLiteral("O'Brien"), QStringLiteral("奥布莱恩"), QStringLiteral("Sec'ret"), QStringLiteral("01"));
        // The code under test reads through this second connection, while the test changes and
        // breaks tables through t.db().
        AppContext::instance().setDatabase(t.openSecond());
        // Login writes OperatorId and the other globals, so values left by an earlier test must
        // not leak into this one.
        ResetProgramGlobals();
    }
    // Runs before the members are destroyed, so the context never holds a connection to a TestDb
    // that is already gone.
    ~Fixture() { AppContext::instance().setDatabase(nullptr); }

    void addOperator(const QString &id, const QString &code, const QString &name, const QString &pass, const QString &dept)
    {
        // Passwords are stored through EncryptPass; checks compare against EncryptPass of the
        // plain text, so no test depends on the encrypted form.
        t.db().execute(QStringLiteral("insert into S_CZRYB (Id, Code, Name, Pass, DeptLvCode) values (:id, :code, :name, :pass, :dept)"),
                       QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("code"), code}, {QStringLiteral("name"), name},
                                   {QStringLiteral("pass"), EncryptPass(pass)}, {QStringLiteral("dept"), dept}});
    }
    // The login dialog reads its LoginCode from this file in the program directory, and writes it
    // back after a successful login.
    QString configPath() const { return QDir(t.programDir()).filePath(QStringLiteral("Config.ini")); }
    void writeConfig(const QByteArray &content) const
    {
        QFile f(configPath());
        // QVERIFY in a helper returns from the helper only; the calling test goes on after a
        // recorded failure.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // Returns the encrypted text as stored, for comparison with EncryptPass or with an earlier
    // read.
    QString storedPass(const QString &id)
    {
        return t.db().scalar(QStringLiteral("select Pass from S_CZRYB where Id = :id"), QVariantMap{{QStringLiteral("id"), id}}).toString();
    }
};

// One press of "登录" with the given texts.
void tryLogin(TLoginForm &dialog, const QString &code, const QString &pass)
{
    // The click runs the dialog's login handling at once; any prompts land in the fixture's
    // prompter for later checks.
    dialog.CodeTextEdit->setText(code);
    dialog.PassTextEdit->setText(pass);
    dialog.Okbtn->click();
}

} // namespace

class TstLogin : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallSchemaTypeHints(); }
    void login_data();
    void login();
    void threeFailuresCloseTheDialog();
    void loginCodeWithoutConfig();
    void databaseErrorKeepsTheDialogOpen();
    void keyboardOrder();
    void rights_data();
    void rights();
    void rightsQueryFails();
    void menusWithoutVisibleItems();
    void changePassword_data();
    void changePassword();
    void changePasswordFailure_data();
    void changePasswordFailure();
};

// Each row is one login attempt against the Fixture's operators; a non-empty message means the
// attempt fails with that prompt.
void TstLogin::login_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("pass");
    QTest::addColumn<QString>("message");   // empty: success
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("storedCode");
    QTest::newRow("right password") << "zhang" << "Abc123" << "" << ZhangId << "zhang";
    // Code and password are both trimmed before matching, so OperatorPass ends as "Abc123".
    QTest::newRow("blanks around both") << "  zhang " << " Abc123  " << "" << ZhangId << "zhang";
    // The password is compared case-sensitively, unlike the code (see the last row).
    QTest::newRow("password in other case") << "zhang" << "abc123" << "密码错误，请重新登录！" << "" << "";
    // "ZHANG" matches the first "zhang" by Id, so the twin's own password is refused.
    QTest::newRow("twin's password") << "ZHANG" << "other" << "密码错误，请重新登录！" << "" << "";
    QTest::newRow("unknown code") << "nobody" << "Abc123" << "没有此用户，请重新登录！" << "" << "";
    // Admin's stored password matches an empty entry, and the next row shows any other entry is
    // refused.
    QTest::newRow("empty password") << "Admin" << "" << "" << AdminId << "Admin";
    QTest::newRow("password given where none is set") << "Admin" << "x" << "密码错误，请重新登录！" << "" << "";
    QTest::newRow("quote in code and password") << "O'Brien" << "Sec'ret" << "" << ObrienId << "O'Brien";
    // The whole text is looked up as a code and matches no operator.
    QTest::newRow("quote trick") << "x' or '1'='1" << "" << "没有此用户，请重新登录！" << "" << "";
    // OperatorCode and the remembered LoginCode take the stored spelling "Admin", not the typed
    // one.
    QTest::newRow("code in other case") << "admin" << "" << "" << AdminId << "Admin";
}

void TstLogin::login()
{
    QFETCH(QString, code);
    QFETCH(QString, pass);
    QFETCH(QString, message);
    QFETCH(QString, id);
    QFETCH(QString, storedCode);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // Lines end in CRLF; the dialog prefills the code field from LoginCode.
    f.writeConfig("[XTInfo]\r\nLoginCode=zhang\r\nBackImage=\r\n");
    // A fixed clock lets LoginTime be compared exactly.
    f.ui.clock.setNow(QDateTime(QDate(2024, 5, 6), QTime(14, 3, 9)));
    QStringList loggedIn;
    // The callback receives the Id of each operator who logs in; loggedIn collects them.
    TLoginForm dialog(nullptr, [&](const QString &who) { loggedIn << who; });
    dialog.show();
    QCOMPARE(dialog.windowTitle(), QStringLiteral("系统登录"));
    QCOMPARE(dialog.CodeTextEdit->text(), QStringLiteral("zhang"));   // the last login code

    tryLogin(dialog, code, pass);

    if (!message.isEmpty()) {
        QCOMPARE(f.ui.prompter.texts(), QStringList{message});
        QVERIFY(dialog.isVisible());
        // One wrong attempt counts once; the password field is emptied for the next try.
        QCOMPARE(dialog.failedAttempts(), 1);
        QVERIFY(dialog.PassTextEdit->text().isEmpty());
        // An unknown code clears the code too; a wrong password keeps it.
        QCOMPARE(dialog.CodeTextEdit->text().isEmpty(), message.startsWith(QStringLiteral("没有")));
        QVERIFY(loggedIn.isEmpty());
        QVERIFY(OperatorId.isEmpty());
        // A failed login leaves the remembered code untouched.
        QCOMPARE(IniFile(f.configPath()).readString(QStringLiteral("XTInfo"), QStringLiteral("LoginCode")), QStringLiteral("zhang"));
        return;
    }
    QVERIFY(f.ui.prompter.shown().isEmpty());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(loggedIn, QStringList{id});
    QCOMPARE(OperatorId, id);
    // The stored code, e.g. "Admin" when "admin" was typed, not the entered text.
    QCOMPARE(OperatorCode, storedCode);
    QCOMPARE(OperatorPass, pass.trimmed());
    QCOMPARE(LoginTime, f.ui.clock.now());
    const QString name = f.t.db().scalar(QStringLiteral("select Name from S_CZRYB where Id = :id"), QVariantMap{{QStringLiteral("id"), id}}).toString();
    const QString dept = f.t.db().scalar(QStringLiteral("select DeptLvCode from S_CZRYB where Id = :id"), QVariantMap{{QStringLiteral("id"), id}}).toString();
    // The Fixture stored " 张三 " with blanks; the global holds it trimmed.
    QCOMPARE(OperatorName, name.trimmed());
    QCOMPARE(OperatorDeptLvCode, dept.trimmed());
    // Success rewrites LoginCode with the stored code.
    QCOMPARE(IniFile(f.configPath()).readString(QStringLiteral("XTInfo"), QStringLiteral("LoginCode")), storedCode);
}

// Two wrong passwords and one unknown code make three failures; the third is followed by a fourth
// message and the dialog closes with Rejected.
void TstLogin::threeFailuresCloseTheDialog()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    TLoginForm dialog;
    dialog.show();
    tryLogin(dialog, QStringLiteral("zhang"), QStringLiteral("wrong"));
    tryLogin(dialog, QStringLiteral("zhang"), QStringLiteral("wrong again"));
    QVERIFY(dialog.isVisible());
    tryLogin(dialog, QStringLiteral("nobody"), QString());
    QCOMPARE(f.ui.prompter.texts(), (QStringList{QStringLiteral("密码错误，请重新登录！"), QStringLiteral("密码错误，请重新登录！"),
                                                 QStringLiteral("没有此用户，请重新登录！"), QStringLiteral("对不起，您没有权限登录该系统！")}));
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(OperatorId.isEmpty());

    // Each opening starts afresh: three new tries, and a right one still logs in.
    f.ui.prompter.clear();
    // Showing the dialog again resets the failure count to zero.
    dialog.show();
    QCOMPARE(dialog.failedAttempts(), 0);
    tryLogin(dialog, QStringLiteral("zhang"), QStringLiteral("wrong"));
    tryLogin(dialog, QStringLiteral("zhang"), QStringLiteral("wrong"));
    tryLogin(dialog, QStringLiteral("zhang"), QStringLiteral("Abc123"));
    // Two wrong passwords, then the right one: only two messages, and the login succeeds.
    QCOMPARE(f.ui.prompter.texts().size(), 2);
    QCOMPARE(OperatorId, ZhangId);
}

// Without Config.ini the code field starts as "Admin", and a successful login does not create the
// file.
void TstLogin::loginCodeWithoutConfig()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    TLoginForm dialog;
    dialog.show();
    QCOMPARE(dialog.CodeTextEdit->text(), QStringLiteral("Admin"));
    tryLogin(dialog, QStringLiteral(" zhang "), QStringLiteral("Abc123"));
    QCOMPARE(OperatorCode, QStringLiteral("zhang"));
    QVERIFY(!QFile::exists(f.configPath()));   // never created to remember the code
}

void TstLogin::databaseErrorKeepsTheDialogOpen()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // With the operator table gone the lookup fails.
    f.t.db().execute(QStringLiteral("drop table S_CZRYB"));
    TLoginForm dialog;
    dialog.show();
    tryLogin(dialog, QStringLiteral("zhang"), QStringLiteral("Abc123"));
    // The failure shows one Stop message, keeps the dialog open and counts no failed attempt.
    QCOMPARE(f.ui.prompter.shown().size(), 1);
    QCOMPARE(f.ui.prompter.last().message.icon, Prompter::Icon::Stop);
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.failedAttempts(), 0);
    QVERIFY(OperatorId.isEmpty());
}

void TstLogin::keyboardOrder()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // Login: Enter moves from the code to the password to "登录", where it logs in.
    {
        TLoginForm dialog;
        dialog.show();
        // Focus is only given to a window that is active, so the test waits for it first.
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QCOMPARE(QApplication::focusWidget(), dialog.CodeTextEdit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog.PassTextEdit);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), dialog.Okbtn);
        // The code is the default "Admin" and the password is empty, which is why this login
        // succeeds as AdminId.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(OperatorId, AdminId);
    }
    // Change of password: the current password first, the read-only name last.
    TChangePassForm dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const QList<QWidget *> order = {dialog.OldPassTextEdit, dialog.NewPass1TextEdit, dialog.NewPass2TextEdit,
                                    dialog.Okbtn, dialog.CancelBtn, dialog.CodenameTextEdit};
    for (int i = 0; i < order.size(); ++i) {
        QCOMPARE(QApplication::focusWidget(), order.at(i));
        // Return for the first two fields, then Tab from the second new password on, so no button
        // is pressed.
        if (i < 2)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        else
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    // No prompt means nothing was submitted while stepping through the fields.
    QVERIFY(f.ui.prompter.shown().isEmpty());
}

void TstLogin::rights_data()
{
    // Rights rows of the second operator, "function code:CZQX"; extra functions are
    // "code/barcode:CZQX" and are added to the function list first.
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("granted");   // items and buttons shown and enabled
    QTest::addColumn<QStringList>("hidden");    // items hidden by a refused right
    // No rows: nothing is granted or hidden, so every governed item stays visible and disabled and
    // every button is hidden.
    QTest::newRow("no rights rows") << QStringList{} << QStringList{} << QStringList{};
    // Granting an item can also grant its toolbar button, e.g. m_zydagl brings b_zgdagl; these are
    // fewer rights than the administrator's, so nothing from that login carries over.
    QTest::newRow("fewer rights than the first operator")
        << QStringList{QStringLiteral("m_zydagl:1"), QStringLiteral("m_zyhtcx:1"), QStringLiteral("m_zynljghzb:1")}
        << QStringList{QStringLiteral("m_zydagl"), QStringLiteral("b_zgdagl"), QStringLiteral("m_zyhtcx"),
                       QStringLiteral("m_zynljghzb"), QStringLiteral("b_nljghzb")}
        << QStringList{};
    // A right of 0 hides and disables the item; its button is not granted either.
    QTest::newRow("refused right hides item and button")
        << QStringList{QStringLiteral("m_zydagl:0"), QStringLiteral("m_rcgztx:0"), QStringLiteral("m_czygl:1")}
        << QStringList{QStringLiteral("m_czygl")} << QStringList{QStringLiteral("m_zydagl"), QStringLiteral("m_rcgztx")};
    // Any right above 0 counts, here 2.
    QTest::newRow("right above 1 counts") << QStringList{QStringLiteral("m_zygcfx:2")}
                                          << QStringList{QStringLiteral("m_zygcfx"), QStringLiteral("b_gcfx")} << QStringList{};
    // An extra function with an empty code and barcode b_zgdagl: the button is not granted without
    // an item name.
    QTest::newRow("empty item name skips its button") << QStringList{QStringLiteral("/b_zgdagl:1")} << QStringList{} << QStringList{};
    // Only functions flagged 1 take part; a row whose function is missing is skipped.
    QTest::newRow("function not flagged 1") << QStringList{QStringLiteral("0#m_zyjcgl/b_zyfb:1"), QStringLiteral("m_zykhgl:1")}
                                            << QStringList{QStringLiteral("m_zykhgl")} << QStringList{};
    QTest::newRow("row naming no function") << QStringList{QStringLiteral("?:1"), QStringLiteral("m_zykhgl:1")}
                                            << QStringList{QStringLiteral("m_zykhgl")} << QStringList{};
    QTest::newRow("unknown names skipped") << QStringList{QStringLiteral("m_nothing/b_nothing:1"), QStringLiteral("m_zykhgl:1")}
                                           << QStringList{QStringLiteral("m_zykhgl")} << QStringList{};
    // Login, exit, help and about belong to everybody: no row hides them.
    QTest::newRow("rows naming free items") << QStringList{QStringLiteral("m_xtdl/b_Exit:0"), QStringLiteral("m_About/b_xtdl:0"),
                                                           QStringLiteral("m_zyjcgl/b_Exit:0")}
                                            << QStringList{} << QStringList{QStringLiteral("m_zyjcgl")};
}

// Each test row becomes one S_CZRYFunction row for ZhangId. The administrator is applied first,
// then zhang on the same form.
void TstLogin::rights()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, granted);
    QFETCH(QStringList, hidden);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // Numbers the extra functions inserted below, giving Ids X1, X2, and so on.
    int extra = 0;
    for (const QString &row : rows) {
        // E.g. "0#m_zyjcgl/b_zyfb:1" gives right 1 and Xtbs 0. After the prefix is stripped, it
        // inserts X1 with Code m_zyjcgl and BarCode b_zyfb.
        QString function = row.section(QLatin1Char(':'), 0, 0);
        const int right = row.section(QLatin1Char(':'), 1).toInt();
        // "0#" before an extra function: its Xtbs is 0. "?": a function that does not exist.
        const int xtbs = function.startsWith(QLatin1String("0#")) ? 0 : 1;
        function.remove(QRegularExpression(QStringLiteral("^0#")));
        QVariant fid;
        if (function == QLatin1String("?")) {
            // An FId with no row in S_FunctionList.
            fid = QStringLiteral("NOSUCH");
        } else if (function.contains(QLatin1Char('/'))) {
            fid = QStringLiteral("X%1").arg(++extra);
            f.t.db().execute(QStringLiteral("insert into S_FunctionList (Id, Name, Code, BarCode, Xtbs) values (:id, :name, :code, :bar, :xtbs)"),
                             QVariantMap{{QStringLiteral("id"), fid}, {QStringLiteral("name"), QStringLiteral("附加功能")},
                                         {QStringLiteral("code"), function.section(QLatin1Char('/'), 0, 0)},
                                         {QStringLiteral("bar"), function.section(QLatin1Char('/'), 1)},
                                         {QStringLiteral("xtbs"), xtbs}});
        } else {
            // A plain code must name a delivered function; QVERIFY2 reports the code if it does
            // not.
            fid = f.t.db().scalar(QStringLiteral("select Id from S_FunctionList where Code = :code"),
                                  QVariantMap{{QStringLiteral("code"), function}});
            QVERIFY2(fid.isValid(), qPrintable(function));
        }
        // Every row, including one whose FId matches no function, is stored with XTbs 1 for
        // ZhangId.
        f.t.db().execute(QStringLiteral("insert into S_CZRYFunction (RYId, FId, XTbs, CZQX) values (:ry, :fid, 1, :right)"),
                         QVariantMap{{QStringLiteral("ry"), ZhangId}, {QStringLiteral("fid"), fid}, {QStringLiteral("right"), right}});
    }
    TQuendrelMainForm form;
    form.show();

    // The administrator first, with every right; the toolbars lie in one row, left to right.
    OperatorId = AdminId;
    // The administrator's rights enable and show every governed item and button.
    form.ApplyOperatorRights(AdminId);
    for (const QString &name : TQuendrelMainForm::governedItems() + TQuendrelMainForm::governedButtons())
        QVERIFY2(form.action(name)->isEnabled() && form.action(name)->isVisible(), qPrintable(name));
    // Lets the layout place the toolbars before their geometry is read.
    QCoreApplication::processEvents();
    int x = -1;
    // Strictly rising x positions mean the bars stand in this order from left to right.
    for (const char *bar : {"Custom 2", "Custom 4", "Custom 6", "Custom 5", "Custom 3"}) {
        QToolBar *tb = form.toolBar(QString::fromLatin1(bar));
        QVERIFY(tb->isVisible());
        QVERIFY2(tb->geometry().x() > x, bar);
        x = tb->geometry().x();
    }

    // Then the second operator in the same run: nothing carries over.
    OperatorCode = QStringLiteral("zhang");
    OperatorName = QStringLiteral("张三");
    LoginTime = QDateTime(QDate(2024, 5, 6), QTime(8, 5, 7));
    OperatorId = ZhangId;
    form.ApplyOperatorRights(ZhangId);

    // Shows the code in brackets, the name and LoginTime as hh:mm:ss, here 08:05:07.
    QCOMPARE(form.statusPanel(1)->text(), QStringLiteral("登录人：[zhang]张三  | 登录时间：08:05:07"));
    // Changing one's own password stays enabled whatever the rights rows say.
    QVERIFY(form.action(QStringLiteral("m_xgmim"))->isEnabled());
    // The three bars are shown, each as far as it holds a button: an empty one leaves no gap.
    for (const char *bar : {"Custom 4", "Custom 5", "Custom 6"}) {
        QToolBar *tb = form.toolBar(QString::fromLatin1(bar));
        const QList<QAction *> buttons = tb->actions();
        const bool any = std::any_of(buttons.cbegin(), buttons.cend(), [&granted](const QAction *a) {
            return granted.contains(a->objectName());
        });
        QCOMPARE(tb->isVisible(), any);
    }
    for (const char *free : {"m_xtdl", "m_Exit", "m_help", "m_About", "b_xtdl", "b_Exit"})
        QVERIFY2(form.action(QString::fromLatin1(free))->isVisible() && form.action(QString::fromLatin1(free))->isEnabled(), free);
    // Items are in one of three states: granted (shown and enabled), refused (hidden and disabled)
    // or not mentioned (shown but disabled).
    for (const QString &name : TQuendrelMainForm::governedItems()) {
        QAction *a = form.action(name);
        if (granted.contains(name))
            QVERIFY2(a->isVisible() && a->isEnabled(), qPrintable(name));
        else if (hidden.contains(name))
            QVERIFY2(!a->isVisible() && !a->isEnabled(), qPrintable(name));
        else   // as before any login
            QVERIFY2(a->isVisible() && !a->isEnabled(), qPrintable(name));
    }
    // Buttons are either shown and enabled or hidden and disabled, never half of each.
    for (const QString &name : TQuendrelMainForm::governedButtons()) {
        QAction *a = form.action(name);
        QCOMPARE(a->isVisible() && a->isEnabled(), granted.contains(name));
        QCOMPARE(a->isVisible(), a->isEnabled());
    }
    QVERIFY(f.ui.errors().isEmpty());
}

void TstLogin::menusWithoutVisibleItems()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    // Every item of 系统维护 and of 人事工作统计分析 refused, one item of 人事工作管理 granted.
    const QStringList refused{QStringLiteral("m_czygl"), QStringLiteral("m_xtcssz"), QStringLiteral("m_dazdyxmsz"),
                              QStringLiteral("m_jcdmwh"), QStringLiteral("m_csqlwh"), QStringLiteral("m_DbBackUp"),
                              QStringLiteral("m_zygcfx"), QStringLiteral("m_zyfbhzb"), QStringLiteral("m_zygzhz"),
                              QStringLiteral("m_zygljghzb"), QStringLiteral("m_bdwgljghzb"), QStringLiteral("m_zynljghzb"),
                              QStringLiteral("m_zywhcdhzb")};
    // Every code in refused gets right 0, and m_zydagl gets right 1.
    for (const QString &code : refused + QStringList{QStringLiteral("m_zydagl")}) {
        const QVariant fid = f.t.db().scalar(QStringLiteral("select Id from S_FunctionList where Code = :code"),
                                             QVariantMap{{QStringLiteral("code"), code}});
        QVERIFY2(fid.isValid(), qPrintable(code));
        f.t.db().execute(QStringLiteral("insert into S_CZRYFunction (RYId, FId, XTbs, CZQX) values (:ry, :fid, 1, :right)"),
                         QVariantMap{{QStringLiteral("ry"), ZhangId}, {QStringLiteral("fid"), fid},
                                     {QStringLiteral("right"), refused.contains(code) ? 0 : 1}});
    }
    TQuendrelMainForm form;
    form.show();
    // Collects the object names of top-level menus whose menu action is visible.
    const auto menusShown = [&form] {
        QStringList shown;
        for (QAction *top : form.menuBar()->actions())
            if (top->menu() && top->isVisible())
                shown << top->menu()->objectName();
        return shown;
    };
    const QStringList all{QStringLiteral("m_xtgl"), QStringLiteral("m_rsgl"), QStringLiteral("m_recx"),
                          QStringLiteral("m_cjgzsjhzb"), QStringLiteral("m_xtwh"), QStringLiteral("m_xtbz")};
    // Before any login every item is there, if disabled: every menu drops down.
    QCOMPARE(menusShown(), all);

    OperatorId = ZhangId;
    form.ApplyOperatorRights(ZhangId);
    // The two menus whose items were all refused drop out of the menu bar.
    QCOMPARE(menusShown(), (QStringList{QStringLiteral("m_xtgl"), QStringLiteral("m_rsgl"), QStringLiteral("m_recx"),
                                        QStringLiteral("m_xtbz")}));
    // The statistics bar lost all its buttons: it leaves no gap in the row.
    QVERIFY(form.toolBar(QStringLiteral("Custom 4"))->isVisible());
    // Custom 5 has no granted button left, so it is hidden, while Custom 4 stays.
    QVERIFY(!form.toolBar(QStringLiteral("Custom 5"))->isVisible());
    // A later login that grants them brings the menus back.
    OperatorId = AdminId;
    // The administrator's rights show all menus and the bar again on the same form.
    form.ApplyOperatorRights(AdminId);
    QCOMPARE(menusShown(), all);
    QVERIFY(form.toolBar(QStringLiteral("Custom 5"))->isVisible());
    QVERIFY(f.ui.errors().isEmpty());
}

void TstLogin::rightsQueryFails()
{
    QUENDREL_REQUIRE_DB();
    Fixture f;
    TQuendrelMainForm form;
    OperatorId = AdminId;
    form.ApplyOperatorRights(AdminId);
    QVERIFY(form.action(QStringLiteral("m_czygl"))->isEnabled());

    // The next operator's rights cannot be read: he is told so and gets none, nor keeps the
    // administrator's.
    f.t.db().execute(QStringLiteral("alter table S_FunctionList rename to S_FunctionList_Away"));
    OperatorId = ZhangId;
    form.ApplyOperatorRights(ZhangId);
    // One Stop message with text is shown to the operator.
    QCOMPARE(f.ui.prompter.shown().size(), 1);
    QCOMPARE(f.ui.prompter.last().message.icon, Prompter::Icon::Stop);
    QVERIFY(!f.ui.prompter.last().message.text.isEmpty());
    // After the failure, items are disabled and buttons hidden, yet the password change stays
    // enabled.
    for (const QString &name : TQuendrelMainForm::governedItems())
        QVERIFY2(!form.action(name)->isEnabled(), qPrintable(name));
    for (const QString &name : TQuendrelMainForm::governedButtons())
        QVERIFY2(!form.action(name)->isVisible(), qPrintable(name));
    QVERIFY(form.action(QStringLiteral("m_xgmim"))->isEnabled());
    f.t.db().execute(QStringLiteral("alter table S_FunctionList_Away rename to S_FunctionList"));
}

void TstLogin::changePassword_data()
{
    QTest::addColumn<QString>("oldPass");
    QTest::addColumn<QString>("new1");
    QTest::addColumn<QString>("new2");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("newPass");   // what the operator's password is afterwards
    // The current password is compared case-sensitively, as at login.
    QTest::newRow("wrong current password") << "abc123" << "N1" << "N1" << "输入的原有密码不正确！" << "Abc123";
    QTest::newRow("repetition differs") << "Abc123" << "N1" << "N2" << "两次输入的新密码不相同！" << "Abc123";
    // All three fields are trimmed, so " Neu'1 " and "Neu'1" match; the quote is kept.
    QTest::newRow("changed") << " Abc123 " << " Neu'1 " << "Neu'1" << "密码修改成功！" << "Neu'1";
    // "" and "  " both trim to empty, and an empty password is accepted.
    QTest::newRow("changed to empty") << "Abc123" << "" << "  " << "密码修改成功！" << "";
    // The stored text of 30 GBK bytes fills the 40-wide column; one byte more would not fit.
    const QString tooLong = QStringLiteral("新密码太长！密码最多30个字节（一个汉字占两个字节）。");
    // 30 letters are 30 bytes and 15 Chinese characters are 30 bytes, both accepted; 31 letters or
    // 16 characters (32 bytes) are refused.
    QTest::newRow("30 letters") << "Abc123" << QString(30, u'x') << QString(30, u'x') << "密码修改成功！" << QString(30, u'x');
    QTest::newRow("15 Chinese characters") << "Abc123" << QString(15, u'档') << QString(15, u'档') << "密码修改成功！"
                                           << QString(15, u'档');
    QTest::newRow("31 letters") << "Abc123" << QString(31, u'x') << QString(31, u'x') << tooLong << "Abc123";
    QTest::newRow("16 Chinese characters") << "Abc123" << QString(16, u'档') << QString(16, u'档') << tooLong << "Abc123";
    QTest::newRow("50 letters") << "Abc123" << QString(50, u'x') << QString(50, u'x') << tooLong << "Abc123";
    // A Thai letter, outside GBK, gets its own message.
    QTest::newRow("no GBK code") << "Abc123" << QStringLiteral("pass\u0E01") << QStringLiteral("pass\u0E01")
                                 << "新密码中有无法保存的字符，请换用其他字符！" << "Abc123";
}

void TstLogin::changePassword()
{
    QFETCH(QString, oldPass);
    QFETCH(QString, new1);
    QFETCH(QString, new2);
    QFETCH(QString, message);
    QFETCH(QString, newPass);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    {
        // Logging in as zhang fills the globals the change dialog uses, including the password it
        // compares against.
        TLoginForm login;
        login.show();
        tryLogin(login, QStringLiteral("zhang"), QStringLiteral("Abc123"));
    }
    QCOMPARE(OperatorId, ZhangId);
    // Read before the change, so the twin can be shown untouched afterwards.
    const QString twinBefore = f.storedPass(ZhangTwinId);

    TChangePassForm dialog;
    dialog.show();
    // The read-only field shows "[code]name" with the stored name trimmed.
    QCOMPARE(dialog.CodenameTextEdit->text(), QStringLiteral("[zhang]张三"));
    QVERIFY(dialog.CodenameTextEdit->isReadOnly());
    dialog.OldPassTextEdit->setText(oldPass);
    dialog.NewPass1TextEdit->setText(new1);
    dialog.NewPass2TextEdit->setText(new2);
    dialog.Okbtn->click();

    QCOMPARE(f.ui.prompter.texts(), QStringList{message});
    const bool changed = message == QStringLiteral("密码修改成功！");
    // Success closes the dialog; any refusal keeps it open and empties all three password fields.
    QCOMPARE(dialog.isVisible(), !changed);
    if (!changed) {
        for (QLineEdit *e : {dialog.OldPassTextEdit, dialog.NewPass1TextEdit, dialog.NewPass2TextEdit})
            QVERIFY(e->text().isEmpty());
    }
    // On refusal newPass is still "Abc123", so this checks both that nothing changed and that the
    // change took.
    QCOMPARE(OperatorPass, newPass);
    QCOMPARE(f.storedPass(ZhangId), EncryptPass(newPass));
    // Only this operator's row: the twin with the same code keeps its password.
    QCOMPARE(f.storedPass(ZhangTwinId), twinBefore);

    // The next login takes the new password.
    ResetProgramGlobals();
    TLoginForm again;
    again.show();
    // For "changed to empty" newPass is "", which must now log in.
    tryLogin(again, QStringLiteral("zhang"), newPass);
    QCOMPARE(OperatorId, ZhangId);
}

void TstLogin::changePasswordFailure_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::newRow("table renamed") << "alter table S_CZRYB rename to S_CZRYB_Away";
    // The literal Id is ZhangId, so the logged-in operator's row disappears.
    QTest::newRow("operator deleted meanwhile") << "delete from S_CZRYB where Id = '24010100000000000001'";
}

void TstLogin::changePasswordFailure()
{
    QFETCH(QString, breakage);
    QUENDREL_REQUIRE_DB();
    Fixture f;
    {
        TLoginForm login;
        login.show();
        tryLogin(login, QStringLiteral("zhang"), QStringLiteral("Abc123"));
    }
    // Read before the breakage; in the "alter" case it is compared again after the table is
    // restored.
    const QString before = f.storedPass(ZhangId);
    f.t.db().execute(breakage);

    TChangePassForm dialog;
    dialog.show();
    dialog.OldPassTextEdit->setText(QStringLiteral("Abc123"));
    dialog.NewPass1TextEdit->setText(QStringLiteral("Neu"));
    dialog.NewPass2TextEdit->setText(QStringLiteral("Neu"));
    dialog.Okbtn->click();

    // Both breakages end in the same single failure message, with the dialog still open.
    QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("密码修改失败！")});
    QVERIFY(dialog.isVisible());
    QCOMPARE(OperatorPass, QStringLiteral("Abc123"));
    // No transaction is left open on the program's connection after the failure.
    QVERIFY(!AppDb().inTransaction());
    // Only the renamed table still holds zhang's row to compare; the delete case has none.
    if (breakage.startsWith(QLatin1String("alter"))) {
        f.t.db().execute(QStringLiteral("alter table S_CZRYB_Away rename to S_CZRYB"));
        QCOMPARE(f.storedPass(ZhangId), before);
    }
    // Nothing else changed either.
    QCOMPARE(f.storedPass(ZhangTwinId), EncryptPass(QStringLiteral("other")));
}

// Creates the application object and runs every private slot, each data row in turn.
QTEST_MAIN(TstLogin)
#include "tst_login.moc"
