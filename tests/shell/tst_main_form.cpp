/*
 * Exercises the program's main window through Qt Test: each slot builds a window, either bare or
 * on a fresh database shared through the application context, and checks its menus, tool bars,
 * start-up parameters, background picture, logins, shut-down and the refusals that child windows
 * raise. Shell builds the database, connection, globals and window in a fixed order and tears them
 * down in reverse. ScriptedUi answers prompts and file dialogs from scripts, and the tests read
 * back what was shown and any errors. onModal schedules an answer before the action that opens a
 * dialog is triggered, so the answer runs inside that dialog's own event loop. GuardedChild writes
 * every close query and close into a shared log, which the shut-down and login tests compare with
 * expected sequences.
 */
#include "about_form.h"
#include "app_context.h"
#include "change_pass_form.h"
#include "close_query.h"
#include "common.h"
#include "db_backup_form.h"
#include "db_file_backup_form.h"
#include "jcdmwh_form.h"
#include "login_form.h"
#include "program_folder.h"
#include "program_globals.h"
#include "czrygl_form.h"
#include "data_grid.h"
#include "detail_panel.h"
#include "dataset_helpers.h"
#include "quendrel_main_form.h"
#include "record_window.h"
#include "staffer_edit_form.h"
#include "sub_record_kinds.h"
#include "schema.h"
#include "scripted_prompter.h"
#include "scripted_ui.h"
#include "ui_services.h"
#include "sjqlwh_form.h"
#include "test_db.h"
#include "xtcssz_form.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMdiSubWindow>
#include <QScopeGuard>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

#include <functional>

namespace {

// Operator id the tests log in as: a login through the dialog with code Admin and an empty
// password must set OperatorId to this value, and newLoginClosesTheWindows clears this operator's
// rights by it.
const QString AdminId = QStringLiteral("20010100000000000001");

// A fresh database with the delivered rows, shared through the application context as the
// program shares its own, and a main window on it.
struct Shell {
    // Declared first, so it is destroyed last, after the window and the scripted UI, and the
    // database outlives everything that uses it.
    TestDb t;
    // Built before the window, so the scripted prompter and dialogs are in place while the window
    // is constructed; the last test restores UiServices to this prompter.
    ScriptedUi ui;
    // Held by pointer so the destructor can drop the window explicitly before the shared
    // connection is cleared.
    std::unique_ptr<TQuendrelMainForm> form;

    // The order matters: the schema and rows are written through t.db() first, then the connection
    // from openSecond() is given to AppContext, and the globals are reset before the window is
    // built, so nothing from an earlier test leaks into it.
    Shell()
    {
        CreateOptions options;
        // Only the delivered rows, with no demonstration data, so counts such as the single H_PXJL
        // row after a save start from a known state.
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        AppContext::instance().setDatabase(t.openSecond());
        ResetProgramGlobals();
        form = std::make_unique<TQuendrelMainForm>();
    }
    ~Shell()
    {
        // The window goes before the connection is cleared, so nothing it owns can reach the
        // database after AppContext lets go of it.
        form.reset();
        AppContext::instance().setDatabase(nullptr);
    }

    // Paths point into the test database's program folder, which is where the background tests
    // place Config.ini and the pictures for the window to find.
    QString file(const QString &name) const { return QDir(t.programDir()).filePath(name); }
    void writeFile(const QString &name, const QByteArray &content) const
    {
        QFile f(file(name));
        // QVERIFY returns only from writeFile on failure; the calling test goes on, but Qt Test
        // still records the failure.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    // The state a successful login leaves behind.
    void logInAs(const QString &id, const QString &code)
    {
        // Bypasses the login dialog: only the two globals and the rights of id are set, which is
        // enough for openFunction to open granted items.
        OperatorId = id;
        OperatorCode = code;
        form->ApplyOperatorRights(id);
    }
};

// Runs `action` on the modal dialog of type D once it is up, from inside its event loop.
template<class D>
void onModal(std::function<void(D *)> action, int *seen)
{
    // A zero-interval timer runs once control reaches an event loop; triggering the action that
    // opens the dialog starts the dialog's loop, so the lambda finds it as the active modal
    // widget. If no modal widget of type D is up, nothing runs and seen stays unchanged, which the
    // callers check.
    QTimer::singleShot(0, [action, seen] {
        if (auto *d = qobject_cast<D *>(QApplication::activeModalWidget())) {
            ++*seen;
            action(d);
        }
    });
}

// Returns the object name of the first QMenu the action belongs to, skipping tool bars and other
// widgets, or an empty string when it is in no menu.
QString menuOf(const QAction *a)
{
    for (QObject *w : a->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(w))
            return menu->objectName();
    }
    return {};
}

// True only when the entry directly above the action in its first menu is a separator; the first
// entry of a menu has nothing above it, hence the check for i > 0. An action in no menu gives
// false.
bool ruleBefore(const QAction *a)
{
    for (QObject *w : a->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(w)) {
            const QList<QAction *> list = menu->actions();
            // indexOf on a list of non-const pointers needs a non-const argument; the action is
            // only compared, never changed.
            const qsizetype i = list.indexOf(const_cast<QAction *>(a));
            return i > 0 && list.at(i - 1)->isSeparator();
        }
    }
    return false;
}

// A child window that answers its close query from a list (yes once the list is used up) and
// logs what happens to it.
class GuardedChild : public QWidget, public CloseQuery {
    Q_OBJECT

public:
    // The log pointer is stored, not owned, and every close query and close appends one line to
    // it.
    GuardedChild(const QString &name, QList<bool> verdicts, QStringList *log)
        : m_verdicts(std::move(verdicts))
        , m_log(log)
    {
        setObjectName(name);
    }

    bool mayClose() override
    {
        // An empty list answers yes, so a child built with {} agrees every time; {true, false}
        // agrees once and refuses the second query, so a test can make a child refuse only in a
        // later round.
        const bool yes = m_verdicts.isEmpty() || m_verdicts.takeFirst();
        m_log->append(objectName() + (yes ? QStringLiteral(" may close") : QStringLiteral(" refuses")));
        return yes;
    }

protected:
    // Asks mayClose again, so every real close uses up another verdict and logs a second line: a
    // shut-down that first polls the children and then closes them logs "A may close" once in the
    // poll and then "A may close", "A closed" in the close.
    void closeEvent(QCloseEvent *event) override
    {
        if (!mayClose()) {
            // Ignoring the event keeps the child open and tells whoever sent the close that it was
            // refused.
            event->ignore();
            return;
        }
        m_log->append(objectName() + QStringLiteral(" closed"));
        event->accept();
    }

private:
    // Remaining answers, consumed from the front one per query.
    QList<bool> m_verdicts;
    QStringList *m_log;
};

// An empty widget class that only gives openSingleChild a distinct type to find and count.
class Probe : public QWidget {
    Q_OBJECT
};

} // namespace

// Slots with a _data partner run once per row added there; QFETCH reads that row's columns by
// name.
class TstMainForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the first test.
    void initTestCase() { InstallSchemaTypeHints(); }
    void menuItemsBeforeLogin_data();
    void menuItemsBeforeLogin();
    void toolBarsBeforeLogin_data();
    void toolBarsBeforeLogin();
    void formCreateShowsOrganisation();
    void formCreateEndsWithoutDatabase();
    void systemParameters_data();
    void systemParameters();
    void startupReminder_data();
    void startupReminder();
    void backgroundFromConfig_data();
    void backgroundFromConfig();
    void changeBackground_data();
    void changeBackground();
    void openerRefusesDisabledItem();
    void aboutBox();
    void shutdown_data();
    void shutdown();
    void cancelledShutdownForgetsTheNo_data();
    void cancelledShutdownForgetsTheNo();
    void refusalsNameTheCaption_data();
    void refusalsNameTheCaption();
    void lostConnectionIsOneMessage_data();
    void lostConnectionIsOneMessage();
    void newLoginClosesTheWindows_data();
    void newLoginClosesTheWindows();
    void menuHintsInTheStatusBar();
    void backgroundMenuOnlyOnTheBackground();
    void dialogsHaveOnlyACloseBox_data();
    void dialogsHaveOnlyACloseBox();
    void shutDownStopsAtARefusedValue_data();
    void shutDownStopsAtARefusedValue();
    void saveQuestionsBringEachWindowForward();
};

// Each row is tagged with the action's object name, which the test reads back through
// currentDataTag to look the action up; rule tells whether a separator sits directly above the
// item, enabled whether it is usable before any login.
void TstMainForm::menuItemsBeforeLogin_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("rule");
    QTest::addColumn<bool>("enabled");
    struct Row {
        const char *menu, *caption, *name;
        bool rule, enabled;
    };
    const Row rows[] = {
        {"m_xtgl", "系统登录", "m_xtdl", false, true},        {"m_xtgl", "修改密码", "m_xgmim", true, false},
        {"m_xtgl", "系统退出", "m_Exit", true, true},         {"m_rsgl", "组织机构管理", "m_zzjggl", false, false},
        {"m_rsgl", "职员档案管理", "m_zydagl", true, false},  {"m_rsgl", "职员合同管理", "m_zyhtgl", true, false},
        {"m_rsgl", "职员培训管理", "m_zypxgl", false, false}, {"m_rsgl", "职员考核管理", "m_zykhgl", false, false},
        {"m_rsgl", "职员奖惩管理", "m_zyjcgl", false, false}, {"m_rsgl", "职称评定管理", "m_zcpdgl", false, false},
        {"m_rsgl", "职员调动管理", "m_zyddgl", false, false}, {"m_rsgl", "职员体检管理", "m_Zytjgl", false, false},
        {"m_rsgl", "人事工作提醒", "m_rcgztx", true, false},  {"m_recx", "职员档案查询", "m_zydacx", false, false},
        {"m_recx", "职员合同查询", "m_zyhtcx", true, false},  {"m_recx", "职员培训查询", "m_zypxcx", false, false},
        {"m_recx", "职员考核查询", "m_zykhcx", false, false}, {"m_recx", "职员奖惩查询", "m_zyjccx", false, false},
        {"m_recx", "职称评定查询", "m_zcpdcx", false, false}, {"m_recx", "职员调动查询", "m_zyddcx", false, false},
        {"m_recx", "职员体检查询", "m_zytjcx", false, false},
        {"m_cjgzsjhzb", "职员构成分析", "m_zygcfx", false, false},
        {"m_cjgzsjhzb", "职员构成分布汇总表", "m_zyfbhzb", true, false},
        {"m_cjgzsjhzb", "参加工作时间汇总表", "m_zygzhz", true, false},
        {"m_cjgzsjhzb", "职员工龄结构汇总表", "m_zygljghzb", false, false},
        {"m_cjgzsjhzb", "本单位工龄结构报表", "m_bdwgljghzb", false, false},
        {"m_cjgzsjhzb", "职员年龄结构汇总表", "m_zynljghzb", true, false},
        {"m_cjgzsjhzb", "职员文化程度汇总表", "m_zywhcdhzb", true, false},
        {"m_xtwh", "操作人员管理", "m_czygl", false, false},  {"m_xtwh", "系统参数设置", "m_xtcssz", true, false},
        {"m_xtwh", "档案属性设置", "m_dazdyxmsz", false, false}, {"m_xtwh", "基础代码维护", "m_jcdmwh", true, false},
        {"m_xtwh", "数据初始与清理", "m_csqlwh", true, false}, {"m_xtwh", "数据备份与恢复", "m_DbBackUp", false, false},
        {"m_xtbz", "帮助", "m_help", false, true},            {"m_xtbz", "关于", "m_About", true, true},
    };
    // The tag is the object name; menu and caption go through fromUtf8 since they are UTF-8 source
    // literals.
    for (const Row &r : rows)
        QTest::newRow(r.name) << QString::fromUtf8(r.menu) << QString::fromUtf8(r.caption) << r.rule << r.enabled;
}

// No Shell and no database: a bare window shows the state before FormCreate, FormShow or a login.
void TstMainForm::menuItemsBeforeLogin()
{
    QFETCH(QString, menu);
    QFETCH(QString, caption);
    QFETCH(bool, rule);
    QFETCH(bool, enabled);
    ScriptedUi ui;
    TQuendrelMainForm form;
    // The data tag is the object name of the action under test.
    QAction *a = form.action(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(a);
    QCOMPARE(a->text(), caption);
    QCOMPARE(a->toolTip(), caption);
    QCOMPARE(menuOf(a), menu);
    QCOMPARE(ruleBefore(a), rule);
    // An action's own visible property, not a widget's, so the window need not be shown here.
    QVERIFY(a->isVisible());
    QCOMPARE(a->isEnabled(), enabled);
    // Panel 1 is blank and the start-up timer idle until FormShow starts it, as systemParameters
    // checks.
    QCOMPARE(form.statusPanel(1)->text(), QString());
    QVERIFY(!form.mainTimer()->isActive());
}

// Each row is tagged by the tool bar's object name; buttons lists caption=object name in the order
// the bar holds them.
void TstMainForm::toolBarsBeforeLogin_data()
{
    QTest::addColumn<bool>("visible");
    QTest::addColumn<QStringList>("buttons");   // caption=name, in order
    QTest::newRow("Custom 2") << true << QStringList{QStringLiteral("系统登录=b_xtdl")};
    QTest::newRow("Custom 4") << false << QStringList{QStringLiteral("档案管理=b_zgdagl"), QStringLiteral("工作提醒=b_rcgztx")};
    QTest::newRow("Custom 6") << false << QStringList{QStringLiteral("档案查询=b_ZGDACX"), QStringLiteral("构成分析=b_gcfx")};
    QTest::newRow("Custom 5") << false
                              << QStringList{QStringLiteral("职员分布=b_zyfb"), QStringLiteral("工龄结构=b_gljg"),
                                             QStringLiteral("年龄结构=b_nljghzb"), QStringLiteral("文化程度=b_zywhcd")};
    QTest::newRow("Custom 3") << true << QStringList{QStringLiteral("系统退出=b_Exit")};
}

void TstMainForm::toolBarsBeforeLogin()
{
    QFETCH(bool, visible);
    QFETCH(QStringList, buttons);
    ScriptedUi ui;
    TQuendrelMainForm form;
    // The window must be shown: QWidget::isVisible is false for any widget whose window is hidden,
    // so a hidden window would make every bar look hidden.
    form.show();
    QToolBar *bar = form.toolBar(QString::fromLatin1(QTest::currentDataTag()));
    QVERIFY(bar);
    QCOMPARE(bar->isVisible(), visible);
    QStringList found;
    // Builds "caption=name" for each button in the bar's order, so both the set and the order are
    // compared with the row.
    for (QAction *a : bar->actions())
        found << a->text() + QLatin1Char('=') + a->objectName();
    QCOMPARE(found, buttons);
    for (QAction *a : bar->actions()) {
        QCOMPARE(a->toolTip(), a->text());
        // Only login and exit work before a login; every other button is hidden and unusable.
        const bool free = a->objectName() == QLatin1String("b_xtdl") || a->objectName() == QLatin1String("b_Exit");
        QCOMPARE(a->isVisible(), free);
        QCOMPARE(a->isEnabled(), free);
    }
}

// FormCreate trims the organisation name and shows it in status panel 0, and takes the server mode
// from the connection.
void TstMainForm::formCreateShowsOrganisation()
{
    QUENDREL_REQUIRE_DB();
    Shell s;
    // Parameter 90 is stored with a blank on each side; the check after FormCreate shows the
    // blanks are trimmed before OrgName and panel 0 get it.
    s.t.db().execute(QStringLiteral("update S_XTCS set CSSZ = :v where CSBH = 90"),
                     QVariantMap{{QStringLiteral("v"), QStringLiteral(" 青岚人事处 ")}});
    QVERIFY(s.form->FormCreate());
    QCOMPARE(OrgName, QStringLiteral("青岚人事处"));
    QCOMPARE(s.form->statusPanel(0)->text(), OrgName);
    // SqlServerMode must follow the kind of test database in use, so the check holds for both
    // kinds.
    QCOMPARE(SqlServerMode, s.t.db().isServer());
    QVERIFY(s.ui.errors().isEmpty());
}

// With an empty program folder FormCreate fails and reports it in one prompt.
void TstMainForm::formCreateEndsWithoutDatabase()
{
    // No Quendrel.db and no DbConfig.ini in the program folder: the program ends.
    QTemporaryDir home;
    // The old value is kept for restoring; isNull tells an unset variable from one set to empty,
    // so the restore either unsets it or puts the value back.
    const QByteArray old = qgetenv("QUENDREL_HOME");
    // Points the program folder at an empty temporary directory for this test only.
    qputenv("QUENDREL_HOME", QFile::encodeName(home.path()));
    ScriptedUi ui;
    // No Shell here, so the globals are cleared by hand.
    ResetProgramGlobals();
    {
        // Scoped so the window is destroyed before the environment is put back.
        TQuendrelMainForm form;
        QVERIFY(!form.FormCreate());
    }
    if (old.isNull())
        qunsetenv("QUENDREL_HOME");
    else
        qputenv("QUENDREL_HOME", old);
    // The connection failure is the only prompt; no database reaches AppContext and no database
    // file is created in the folder as a side effect.
    QCOMPARE(ui.prompter.texts(), QStringList{QStringLiteral("连接桌面数据库失败！系统将退出！")});
    QVERIFY(!AppContext::instance().hasDatabase());
    QVERIFY(!QFile::exists(QDir(home.path()).filePath(QStringLiteral("Quendrel.db"))));
}

// Rows 0, 1, 91 and 92 of S_XTCS are read into RemindOnStart, SeniorityMode, VendorName and
// VendorWeb; each row gives the stored texts and the values FormShow must derive from them.
void TstMainForm::systemParameters_data()
{
    // Row values; "-" removes the row.
    QTest::addColumn<QString>("row0");
    QTest::addColumn<QString>("row1");
    QTest::addColumn<QString>("row91");
    QTest::addColumn<QString>("row92");
    QTest::addColumn<bool>("dropTable");
    QTest::addColumn<int>("remind");
    QTest::addColumn<int>("seniority");
    QTest::addColumn<QString>("vendorName");
    QTest::addColumn<QString>("vendorWeb");

    const QString name = QStringLiteral("Quendrel 软件工作室");
    const QString web = QStringLiteral("https://quendrel.example.com");
    QTest::newRow("delivered") << "1" << "1" << name << web << false << 1 << 1 << name << web;
    // Missing rows fall back to 0 for the reminder, 1 for seniority and the delivered vendor
    // texts.
    QTest::newRow("missing rows") << "-" << "-" << "-" << "-" << false << 0 << 1 << name << web;
    // The numbers are trimmed before parsing: " 3 " gives seniority 3.
    QTest::newRow("blanks around") << " 1 " << " 3 " << name << web << false << 1 << 3 << name << web;
    // A value that is no integer falls back just as a missing row does: reminder 0, seniority 1.
    QTest::newRow("not integers") << "x" << "x" << name << web << false << 0 << 1 << name << web;
    // Present but empty rows: the numbers fall back, while the vendor texts come through empty
    // rather than falling back.
    QTest::newRow("empty values") << "" << "" << "" << "" << false << 0 << 1 << QString() << QString();
    // Any integer passes through unchanged, including 2 for the reminder and 0 for seniority.
    QTest::newRow("other value") << "2" << "0" << name << web << false << 2 << 0 << name << web;
    // Unlike the numbers, the vendor texts keep their blanks.
    QTest::newRow("vendor texts untrimmed") << "1" << "1" << QStringLiteral(" 青岚软件 ") << QStringLiteral(" qinglan.example ")
                                            << false << 1 << 1 << QStringLiteral(" 青岚软件 ") << QStringLiteral(" qinglan.example ");
    // With S_XTCS dropped the reading fails quietly: the same fallbacks as missing rows, and no
    // error is recorded.
    QTest::newRow("table unreadable") << "1" << "1" << name << web << true << 0 << 1 << name << web;
}

void TstMainForm::systemParameters()
{
    QFETCH(QString, row0);
    QFETCH(QString, row1);
    QFETCH(QString, row91);
    QFETCH(QString, row92);
    QFETCH(bool, dropTable);
    QFETCH(int, remind);
    QFETCH(int, seniority);
    QFETCH(QString, vendorName);
    QFETCH(QString, vendorWeb);
    QUENDREL_REQUIRE_DB();
    Shell s;
    const QList<QPair<int, QString>> rows = {{0, row0}, {1, row1}, {91, row91}, {92, row92}};
    // Each parameter row is deleted or overwritten through t.db() before FormShow reads them; p is
    // built for both branches but only the update uses it.
    for (const auto &r : rows) {
        const QVariantMap p{{QStringLiteral("n"), r.first}, {QStringLiteral("v"), r.second}};
        if (r.second == QLatin1String("-"))
            s.t.db().execute(QStringLiteral("delete from S_XTCS where CSBH = :n"), QVariantMap{{QStringLiteral("n"), r.first}});
        else
            s.t.db().execute(QStringLiteral("update S_XTCS set CSSZ = :v where CSBH = :n"), p);
    }
    if (dropTable)
        s.t.db().execute(QStringLiteral("drop table S_XTCS"));

    s.form->FormShow();
    QCOMPARE(RemindOnStart, remind);
    QCOMPARE(SeniorityMode, seniority);
    QCOMPARE(VendorName, vendorName);
    QCOMPARE(VendorWeb, vendorWeb);
    // Panel 2 joins name and web with two blanks; with empty vendor texts it holds just the two
    // blanks.
    QCOMPARE(s.form->statusPanel(2)->text(), vendorName + QStringLiteral("  ") + vendorWeb);
    // The one-shot start-up timer runs whatever the parameters held.
    QVERIFY(s.form->mainTimer()->isActive());
    QVERIFY(s.form->mainTimer()->isSingleShot());
    // It fires 5000 ms after FormShow; the reminder test calls MainTimerTimer directly instead of
    // waiting.
    QCOMPARE(s.form->mainTimer()->interval(), 5000);
    QVERIFY(s.ui.errors().isEmpty());
}

// row0 is the reminder parameter; loginFirst says whether Admin logs in before the timer fires,
// and the counts give the reminder windows opened at the timer and in total after the login.
void TstMainForm::startupReminder_data()
{
    QTest::addColumn<QString>("row0");
    QTest::addColumn<bool>("loginFirst");      // Admin logs in before the timer fires
    QTest::addColumn<bool>("reminderRight");   // the operator holds the reminder right
    QTest::addColumn<int>("atTimer");          // reminders opened when the timer fires
    QTest::addColumn<int>("afterLogin");       // reminders opened in all after the login
    QTest::newRow("1, logged in") << "1" << true << true << 1 << 1;
    QTest::newRow(" 1 , logged in") << " 1 " << true << true << 1 << 1;
    // Only 1 opens the reminder; 2, though non-zero, opens nothing.
    QTest::newRow("2, logged in") << "2" << true << true << 0 << 0;
    QTest::newRow("0, logged in") << "0" << true << true << 0 << 0;
    // The timer fires before any login, so nothing opens then; the first login opens it.
    QTest::newRow("1, deferred to the login") << "1" << false << true << 0 << 1;
    QTest::newRow("0, nothing deferred") << "0" << false << true << 0 << 0;
    // Deferred as above, but the operator lacks the right, so the login opens nothing.
    QTest::newRow("1, operator without the right") << "1" << false << false << 0 << 0;
}

void TstMainForm::startupReminder()
{
    QFETCH(QString, row0);
    QFETCH(bool, loginFirst);
    QFETCH(bool, reminderRight);
    QFETCH(int, atTimer);
    QFETCH(int, afterLogin);
    QUENDREL_REQUIRE_DB();
    Shell s;
    s.t.db().execute(QStringLiteral("update S_XTCS set CSSZ = :v where CSBH = 0"), QVariantMap{{QStringLiteral("v"), row0}});
    // Clears the reminder right for every operator by zeroing CZQX on the function whose code is
    // m_rcgztx.
    if (!reminderRight)
        s.t.db().execute(QStringLiteral("update S_CZRYFunction set CZQX = 0 where FId in "
                                        "(select Id from S_FunctionList where Code = 'm_rcgztx')"));
    int opened = 0;
    bool dialogGone = true;
    // Takes the place of the reminder window: it counts the calls, and dialogGone stays true only
    // if no modal widget was up at any call.
    s.form->registerOpener(QStringLiteral("m_rcgztx"), [&] {
        ++opened;
        dialogGone = dialogGone && QApplication::activeModalWidget() == nullptr;
    });
    QVERIFY(s.form->FormCreate());
    s.form->FormShow();

    // The real login dialog, answered from inside its own event loop.
    int dialogs = 0;
    // Schedules the answer before triggering m_xtdl, so it runs inside the login dialog's loop:
    // code Admin, empty password, OK.
    auto login = [&] {
        onModal<TLoginForm>([](TLoginForm *d) {
            d->CodeTextEdit->setText(QStringLiteral("Admin"));
            d->PassTextEdit->clear();
            d->Okbtn->click();
        }, &dialogs);
        s.form->action(QStringLiteral("m_xtdl"))->trigger();
    };
    if (loginFirst)
        login();
    // Calling the slot directly does not stop a timer, so the check after it shows MainTimerTimer
    // stops the timer itself.
    s.form->MainTimerTimer();
    QVERIFY(!s.form->mainTimer()->isActive());
    QCOMPARE(opened, atTimer);
    if (!loginFirst)
        login();
    // Both orders end with Admin logged in.
    QCOMPARE(OperatorId, AdminId);
    QCOMPARE(opened, afterLogin);
    // A later login does not bring it back.
    login();
    // One login before or after the timer, plus the repeated one, each answered inside its dialog.
    QCOMPARE(dialogs, 2);
    QCOMPARE(opened, afterLogin);
    // It opens once the login dialog has gone, not on top of it.
    QVERIFY(dialogGone);
    QVERIFY(s.ui.errors().isEmpty());
}

// backImage chooses what the BackImage key in Config.ini names; an empty choice writes the key
// without a value, and only a readable picture replaces the built-in background.
void TstMainForm::backgroundFromConfig_data()
{
    QTest::addColumn<bool>("config");
    QTest::addColumn<QString>("backImage");   // "picture", "text file", "missing" or empty
    QTest::addColumn<bool>("loaded");
    QTest::newRow("picture") << true << "picture" << true;
    QTest::newRow("no Config.ini") << false << "picture" << false;
    QTest::newRow("no key value") << true << "" << false;
    QTest::newRow("deleted file") << true << "missing" << false;
    QTest::newRow("not a picture") << true << "text file" << false;
}

void TstMainForm::backgroundFromConfig()
{
    QFETCH(bool, config);
    QFETCH(QString, backImage);
    QFETCH(bool, loaded);
    QUENDREL_REQUIRE_DB();
    Shell s;
    // The 37x23 size is what tells a loaded picture apart from the built-in one in the comparison.
    QImage picture(37, 23, QImage::Format_RGB32);
    picture.fill(Qt::darkGreen);
    QVERIFY(picture.save(s.file(QStringLiteral("back.png"))));
    // A file with a picture extension but text content.
    s.writeFile(QStringLiteral("fake.png"), "no picture here");
    // path stays empty for the no-value row; gone.png is never written, so that row names a file
    // that does not exist.
    QString path;
    if (backImage == QLatin1String("picture"))
        path = s.file(QStringLiteral("back.png"));
    else if (backImage == QLatin1String("text file"))
        path = s.file(QStringLiteral("fake.png"));
    else if (backImage == QLatin1String("missing"))
        path = s.file(QStringLiteral("gone.png"));
    if (config)
        s.writeFile(QStringLiteral("Config.ini"), "[XTInfo]\r\nLoginCode=Admin\r\nBackImage=" + path.toLocal8Bit() + "\r\n");

    // Taken before FormShow, so the comparison works whatever size the built-in picture has.
    const QSize builtIn = s.form->backgroundPicture().size();
    s.form->FormShow();
    QCOMPARE(s.form->backgroundPicture().size(), loaded ? QSize(37, 23) : builtIn);
    // The parameters and the timer follow whatever became of the picture.
    QCOMPARE(RemindOnStart, 1);
    QVERIFY(s.form->mainTimer()->isActive());
    // A picture that cannot be loaded is skipped without any prompt.
    QVERIFY(s.ui.prompter.shown().isEmpty());
}

// choice is what the scripted file dialog returns; changed says whether the background is
// replaced, written whether the chosen path ends up in Config.ini.
void TstMainForm::changeBackground_data()
{
    QTest::addColumn<bool>("config");
    QTest::addColumn<QString>("choice");   // "picture", "text file" or empty (cancel)
    QTest::addColumn<bool>("changed");
    QTest::addColumn<bool>("written");
    QTest::newRow("with Config.ini") << true << "picture" << true << true;
    QTest::newRow("without Config.ini") << false << "picture" << true << false;
    QTest::newRow("cancelled") << true << "" << false << false;
    QTest::newRow("not a picture") << true << "text file" << false << false;
}

void TstMainForm::changeBackground()
{
    QFETCH(bool, config);
    QFETCH(QString, choice);
    QFETCH(bool, changed);
    QFETCH(bool, written);
    QUENDREL_REQUIRE_DB();
    Shell s;
    QImage picture(41, 29, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    QVERIFY(picture.save(s.file(QStringLiteral("new.jpg"))));
    s.writeFile(QStringLiteral("fake.jpg"), "no picture here");
    // BackImage starts empty, so a stored value can only come from the change.
    const QByteArray before = "[XTInfo]\r\nLoginCode=Admin\r\nBackImage=\r\n";
    if (config)
        s.writeFile(QStringLiteral("Config.ini"), before);
    const QString path = choice.isEmpty() ? QString()
                                          : s.file(choice == QLatin1String("picture") ? QStringLiteral("new.jpg")
                                                                                       : QStringLiteral("fake.jpg"));
    // The next file dialog returns this path; an empty path is how a cancelled dialog comes back.
    s.ui.fileDialogs.choose(path);
    const QSize builtIn = s.form->backgroundPicture().size();

    // The background menu's action, found by object name among the window's children.
    s.form->findChild<QAction *>(QStringLiteral("MPOP_GHBJTP"))->trigger();

    // Exactly one file dialog, whose filter must list every accepted picture kind.
    QCOMPARE(s.ui.fileDialogs.requests().size(), 1);
    const QString filter = s.ui.fileDialogs.last().filter;
    for (const char *kind : {"*.jpg", "*.jpeg", "*.bmp", "*.png", "*.ico"})
        QVERIFY2(filter.contains(QLatin1String(kind)), qPrintable(filter));
    QCOMPARE(s.form->backgroundPicture().size(), changed ? QSize(41, 29) : builtIn);
    // Only a file that cannot be read as a picture brings a prompt; a cancel is silent.
    QCOMPARE(s.ui.prompter.shown().size(), choice == QLatin1String("text file") ? 1 : 0);
    // Config.ini is never created by the change: without the file the picture still changes but
    // nothing is written.
    QCOMPARE(QFile::exists(s.file(QStringLiteral("Config.ini"))), config);
    if (config) {
        const QString stored = IniFile(s.file(QStringLiteral("Config.ini"))).readString(QStringLiteral("XTInfo"), QStringLiteral("BackImage"));
        // Choosing new.jpg with Config.ini present stores its full path; a cancel or the text file
        // leaves the empty value written before.
        QCOMPARE(stored, written ? path : QString());
    }
}

void TstMainForm::openerRefusesDisabledItem()
{
    QUENDREL_REQUIRE_DB();
    Shell s;
    int opened = 0;
    // Counts calls and opens one Probe; openSingleChild brings an existing Probe forward instead
    // of adding another, so two calls leave one sub-window.
    auto opener = [&] {
        ++opened;
        s.form->windows().openSingleChild<Probe>(s.form->mdiArea(), [] { return new Probe; });
    };
    s.form->registerOpener(QStringLiteral("m_zydagl"), opener);

    // Before a login the item is disabled: neither the item nor its button (even if something
    // made the button usable) nor a direct call opens the window.
    s.form->action(QStringLiteral("m_zydagl"))->trigger();
    // The button is forced visible and enabled to show the refusal rests on the item's state, not
    // on the button's own.
    QAction *button = s.form->action(QStringLiteral("b_zgdagl"));
    button->setVisible(true);
    button->setEnabled(true);
    button->trigger();
    QVERIFY(!s.form->openFunction(QStringLiteral("m_zydagl")));
    QCOMPARE(opened, 0);
    // Nor does a hidden item.
    s.logInAs(AdminId, QStringLiteral("Admin"));
    s.form->action(QStringLiteral("m_zydagl"))->setVisible(false);
    QVERIFY(!s.form->openFunction(QStringLiteral("m_zydagl")));
    QCOMPARE(opened, 0);

    // Granted: item and button open the one child window; a second call brings it forward.
    s.form->action(QStringLiteral("m_zydagl"))->setVisible(true);
    s.form->action(QStringLiteral("m_zydagl"))->trigger();
    s.form->action(QStringLiteral("b_zgdagl"))->trigger();
    // Both triggers reached the opener, but the single-child rule left one window.
    QCOMPARE(opened, 2);
    QCOMPARE(s.form->mdiArea()->subWindowList().size(), 1);
    // An item without an opener opens nothing.
    s.form->registerOpener(QStringLiteral("m_zydacx"), {});
    QVERIFY(!s.form->openFunction(QStringLiteral("m_zydacx")));
    QCOMPARE(s.form->mdiArea()->subWindowList().size(), 1);
    QVERIFY(s.ui.errors().isEmpty());
}

void TstMainForm::aboutBox()
{
    QUENDREL_REQUIRE_DB();
    Shell s;
    // Parameter 93 feeds the telephone line of the box.
    s.t.db().execute(QStringLiteral("update S_XTCS set CSSZ = :v where CSBH = 93"), QVariantMap{{QStringLiteral("v"), QStringLiteral("0532-1234")}});
    QVERIFY(s.form->FormCreate());
    s.form->FormShow();
    int seen = 0;
    QStringList labels;
    QString caption;
    // Reads the caption and the five labels, then rejects the dialog so exec returns.
    onModal<TAboutForm>([&](TAboutForm *d) {
        caption = d->windowTitle();
        labels << d->editionLabel()->text() << d->mailLabel()->text() << d->telLabel()->text() << d->webLabel()->text()
               << d->vendorLabel()->text();
        d->reject();
    }, &seen);
    s.form->action(QStringLiteral("m_About"))->trigger();
    QCOMPARE(seen, 1);
    QCOMPARE(caption, QStringLiteral("关于"));
    // The edition label depends on whether the test database is a server or a desktop file.
    QCOMPARE(labels, (QStringList{s.t.db().isServer() ? QStringLiteral("(网络版)") : QStringLiteral("(单机版)"),
                                  QStringLiteral("EMail: support@quendrel.example.com"), QStringLiteral("Tel  : 0532-1234"),
                                  QStringLiteral("https://quendrel.example.com"), QStringLiteral("Quendrel 软件工作室")}));
}

// Children A, B and C are polled from the active one back; verdictsB scripts B's answers,
// answerYes the exit question, and the expected log, question count, closed connection and
// remaining windows follow.
void TstMainForm::shutdown_data()
{
    QTest::addColumn<QList<bool>>("verdictsB");   // the middle child's answers
    QTest::addColumn<bool>("answerYes");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("ended");
    QTest::addColumn<int>("open");   // child windows left
    // Children A, B, C opened in this order; C is the active one.
    QTest::newRow("child refuses") << QList<bool>{false} << true
                                   << QStringList{QStringLiteral("C may close"), QStringLiteral("B refuses")} << 0 << false << 3;
    // Every child agrees, the exit question gets No, and nothing closes.
    QTest::newRow("No") << QList<bool>{} << false
                        << QStringList{QStringLiteral("C may close"), QStringLiteral("B may close"), QStringLiteral("A may close")}
                        << 1 << false << 3;
    // After Yes the closing round runs the other way, A to C, and each child is asked again in its
    // closeEvent before it closes.
    QTest::newRow("Yes") << QList<bool>{} << true
                         << QStringList{QStringLiteral("C may close"), QStringLiteral("B may close"), QStringLiteral("A may close"),
                                        QStringLiteral("A may close"), QStringLiteral("A closed"), QStringLiteral("B may close"),
                                        QStringLiteral("B closed"), QStringLiteral("C may close"), QStringLiteral("C closed")}
                         << 1 << true << 0;
    // B agrees at first, then refuses as it is closed (its save failed, say): the program goes
    // on with its connection, and the windows not yet closed stay.
    QTest::newRow("refusal in the closing round") << QList<bool>{true, false} << true
                         << QStringList{QStringLiteral("C may close"), QStringLiteral("B may close"), QStringLiteral("A may close"),
                                        QStringLiteral("A may close"), QStringLiteral("A closed"), QStringLiteral("B refuses")}
                         << 1 << false << 2;
}

void TstMainForm::shutdown()
{
    QFETCH(QList<bool>, verdictsB);
    QFETCH(bool, answerYes);
    QFETCH(QStringList, log);
    QFETCH(int, questions);
    QFETCH(bool, ended);
    QFETCH(int, open);
    QUENDREL_REQUIRE_DB();
    Shell s;
    QVERIFY(s.form->FormCreate());
    QStringList events;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        // Only B gets the scripted verdicts; A and C agree every time.
        const QList<bool> verdicts = name == QLatin1String("B") ? verdictsB : QList<bool>{};
        // The name argument lets three children of the same class be opened side by side.
        s.form->windows().openSingleChild<GuardedChild>(s.form->mdiArea(), name,
                                                        [&] { return new GuardedChild(name, verdicts, &events); });
    }
    // One scripted answer, used by the exit question if it is asked.
    s.ui.prompter.answer(answerYes ? Prompter::Answer::Yes : Prompter::Answer::No);

    s.form->action(QStringLiteral("m_Exit"))->trigger();

    QCOMPARE(events, log);
    QCOMPARE(s.ui.prompter.shown().size(), questions);
    if (questions) {
        QCOMPARE(s.ui.prompter.last().message.text, QStringLiteral("真的要退出系统吗？"));
        QCOMPARE(s.ui.prompter.last().message.caption, QStringLiteral("提示信息"));
        QCOMPARE(s.ui.prompter.last().message.buttons, Prompter::Buttons::YesNo);
    }
    // The connection is closed only when the shut-down went through.
    QCOMPARE(AppDb().isOpen(), !ended);
    // Closed frames are freed by the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Run twice so that deletions posted while the first batch is handled are also done before the
    // windows are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCOMPARE(s.form->mdiArea()->subWindowList().size(), open);
}

// Each row answers the exit question differently after three No answers to the save questions.
void TstMainForm::cancelledShutdownForgetsTheNo_data()
{
    QTest::addColumn<bool>("exitYes");
    QTest::newRow("exit question No") << false;
    QTest::newRow("exit question Yes") << true;
}

// 系统退出 with changes in an archive, a record and an admin window, each answered 否: when the
// exit question is answered 否 too, each window asks again at its own 返回; when the shut-down
// goes on, none asks twice.
void TstMainForm::cancelledShutdownForgetsTheNo()
{
    QFETCH(bool, exitYes);
    QUENDREL_REQUIRE_DB();
    Shell s;
    QVERIFY(s.form->FormCreate());
    // One department and one staff member, so the archive window has a record to edit.
    s.t.db().execute(QStringLiteral("insert into H_Depart (Id, Code, Name, LvCode, PLvCode) values ('d1', '01', '一部', '0101', '01')"));
    s.t.db().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode, State) "
                                    "values ('s1', '010001', '张三', 'd1', '0101', '在职')"));
    s.logInAs(AdminId, QStringLiteral("Admin"));
    for (const char *item : {"m_zydagl", "m_zypxgl", "m_czygl"})
        QVERIFY2(s.form->openFunction(QString::fromLatin1(item)), item);
    // QPointer turns null once its window is deleted, which is how the test sees the windows go.
    QPointer<TStafferEditForm> archive = s.form->windows().find<TStafferEditForm>();
    QPointer<TZYPXGLForm> training = s.form->windows().find<TZYPXGLForm>();
    QPointer<TCZRYGLForm> operators = s.form->windows().find<TCZRYGLForm>();
    QVERIFY(archive && training && operators);
    archive->StafferADOQuery->edit();
    archive->StafferADOQuery->setValue(QStringLiteral("Name"), QStringLiteral("李四"));
    // post keeps the change as a pending update in the window; nothing reaches the database until
    // a save.
    archive->StafferADOQuery->post();
    training->AppendBtn->trigger();
    operators->AppendBtn->trigger();
    // The operators window is checked through its query, the other two through their own
    // hasPendingUpdates.
    QVERIFY(archive->hasPendingUpdates() && training->hasPendingUpdates() && HasPendingUpdates(operators->CZRYADOQuery));
    QVERIFY(s.ui.prompter.shown().isEmpty());

    const QString save = QStringLiteral("数据已经修改，需要保存吗？");
    const QString exit = QStringLiteral("真的要退出系统吗？");
    // Three No answers for the save questions, then the answer to the exit question.
    s.ui.prompter.answer({Prompter::Answer::No, Prompter::Answer::No, Prompter::Answer::No,
                          exitYes ? Prompter::Answer::Yes : Prompter::Answer::No});
    s.form->action(QStringLiteral("m_Exit"))->trigger();
    // All three windows ask about saving before the exit question is asked.
    QCOMPARE(s.ui.prompter.texts(), (QStringList{save, save, save, exit}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (exitYes) {
        // With Yes the three windows are deleted and the connection is closed.
        QVERIFY(!archive && !training && !operators);
        QVERIFY(!AppDb().isOpen());
        return;
    }
    QVERIFY(AppDb().isOpen());
    QCOMPARE(s.form->mdiArea()->subWindowList().size(), 3);

    // Each edit is still there, and 返回 asks for it again: 取消 keeps the window, 否 closes it.
    const QList<QPair<QWidget *, QAction *>> windows{{archive, archive->CloseBtn}, {training, training->CloseBtn},
                                                     {operators, operators->CloseBtn}};
    for (const auto &[window, closeButton] : windows) {
        const qsizetype before = s.ui.prompter.shown().size();
        // Cancel must keep the window; the question being asked at all shows the earlier No was
        // forgotten.
        s.ui.prompter.answer(Prompter::Answer::Cancel);
        closeButton->trigger();
        QCOMPARE(s.ui.prompter.shown().size(), before + 1);
        QCOMPARE(s.ui.prompter.last().message.text, save);
        QVERIFY(!window->isHidden());
        // No closes the window without saving.
        s.ui.prompter.answer(Prompter::Answer::No);
        closeButton->trigger();
        QCOMPARE(s.ui.prompter.shown().size(), before + 2);
        QCOMPARE(s.ui.prompter.last().message.text, save);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!archive && !training && !operators);
    // The discarded edit never reached the database: the stored name is the one inserted above.
    QCOMPARE(s.t.db().scalar(QStringLiteral("select Name from H_Staffer where Id = 's1'")).toString(), QStringLiteral("张三"));
    QVERIFY(s.ui.errors().isEmpty());
}

// Each row names the window, where the value is typed, the field, the value, and the single
// message it must bring; the same field can carry a different caption in an editor and in a grid.
void TstMainForm::refusalsNameTheCaption_data()
{
    QTest::addColumn<QString>("item");    // the menu item that opens the window
    QTest::addColumn<QString>("where");   // editor, grid; archive: detail, training
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("message");
    // 31 characters, one over the 30 allowed for the field.
    const QString tooLongName(31, QChar(u'训'));
    QTest::newRow("training editor, type") << "m_zypxgl" << "editor" << "PXFY" << "abc" << "字段“培训费用”的值“abc”类型不符";
    QTest::newRow("training grid, type") << "m_zypxgl" << "grid" << "PXFY" << "abc" << "字段“培训费”的值“abc”类型不符";
    // A well-formed date string for a day that does not exist.
    QTest::newRow("training grid, date") << "m_zypxgl" << "grid" << "JSRQ" << "2024-02-30" << "字段“结束日期”的值“2024-02-30”类型不符";
    QTest::newRow("training grid, length") << "m_zypxgl" << "grid" << "PXMC" << tooLongName << "字段“培训名称”最多30个字符";
    QTest::newRow("archive record, length") << "m_zydagl" << "detail" << "Name" << QString(21, QChar(u'张'))
                                            << "字段“职员姓名”最多20个字符";
    QTest::newRow("archive training list, type") << "m_zydagl" << "training" << "PXFY" << "abc" << "字段“培训费”的值“abc”类型不符";
    QTest::newRow("archive training list, date") << "m_zydagl" << "training" << "KSRQ" << "2024-13-01"
                                                 << "字段“开始日期”的值“2024-13-01”类型不符";
    QTest::newRow("operators, length") << "m_czygl" << "grid" << "Code" << QString(21, QLatin1Char('a')) << "字段“登录编号”最多20个字符";
    // The digits parse as a number, so the refusal is one of range, not of type.
    QTest::newRow("operators' rights, range") << "m_czygl" << "rights" << "CZQX" << "3000000000"
                                              << "字段“操作权限”的值“3000000000”超出范围";
}

// A refused value, typed in a window opened from its menu, is named by its caption there.
void TstMainForm::refusalsNameTheCaption()
{
    QFETCH(QString, item);
    QFETCH(QString, where);
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(QString, message);
    QUENDREL_REQUIRE_DB();
    Shell s;
    QVERIFY(s.form->FormCreate());
    s.t.db().execute(QStringLiteral("insert into H_Depart (Id, Code, Name, LvCode, PLvCode) values ('d1', '01', '一部', '0101', '01')"));
    s.t.db().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode, State) "
                                    "values ('s1', '010001', '张三', 'd1', '0101', '在职')"));
    // One training record for s1, so the archive's training list has a row to edit.
    s.t.db().execute(QStringLiteral("insert into H_PXJL (StafferId, PXMC, KSRQ) values ('s1', '安全', :d)"),
                     QVariantMap{{QStringLiteral("d"), QDate(2024, 3, 1)}});
    s.logInAs(AdminId, QStringLiteral("Admin"));
    QVERIFY(s.form->openFunction(item));

    // Writes through the grid's model at the current record's row, recNo being 1-based, and at the
    // named field's column; the model must refuse, returning false.
    const auto setCell = [](DataGrid *grid, const QString &name, const QVariant &v) {
        QVERIFY(grid->dataSet() && !grid->dataSet()->isEmpty());
        QAbstractItemModel *model = grid->model();
        QVERIFY(!model->setData(model->index(grid->dataSet()->recNo() - 1, grid->dataSet()->fieldIndex(name)), v));
    };
    if (item == QLatin1String("m_zypxgl")) {
        auto *w = s.form->windows().find<TZYPXGLForm>();
        QVERIFY(w);
        // A new record first, so the value goes into a fresh row.
        w->AppendBtn->trigger();
        if (where == QLatin1String("editor")) {
            auto *edit = qobject_cast<QLineEdit *>(w->editor(field));
            QVERIFY(edit);
            edit->setText(value);
            // setText does not emit editingFinished, which the refusal hangs on, so it is emitted
            // by hand.
            Q_EMIT edit->editingFinished();
        } else {
            setCell(w->Grid, field, value);
        }
    } else if (item == QLatin1String("m_zydagl")) {
        auto *w = s.form->windows().find<TStafferEditForm>();
        QVERIFY(w);
        // Makes s1 the current record, so its detail panel and training list are shown.
        QVERIFY(w->StafferADOQuery->locate(QStringLiteral("Id"), QStringLiteral("s1")));
        if (where == QLatin1String("detail")) {
            auto *edit = qobject_cast<QLineEdit *>(w->StafferPanel->editor(field));
            QVERIFY(edit);
            edit->setText(value);
            Q_EMIT edit->editingFinished();
        } else {
            // Finds the sub-record tab whose kind reads the H_PXJL table.
            const auto tab = std::find_if(w->subRecords.cbegin(), w->subRecords.cend(), [](const auto &t) {
                return t.kind->table == QLatin1String("H_PXJL");
            });
            QVERIFY(tab != w->subRecords.cend());
            setCell(tab->grid, field, value);
        }
    } else {
        auto *w = s.form->windows().find<TCZRYGLForm>();
        QVERIFY(w);
        // The rights row edits the rights grid; every other row of this window edits the operators
        // grid.
        setCell(where == QLatin1String("rights") ? w->CZQXDBGridEh : w->CZRYDBGridEh, field, value);
    }
    // Exactly one prompt, and it names the field by its caption in that window.
    QCOMPARE(s.ui.prompter.texts(), QStringList{message});
    QVERIFY(s.ui.errors().isEmpty());
}

void TstMainForm::lostConnectionIsOneMessage_data()
{
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("failed");   // the window's own text of a failed save
    QTest::newRow("archive") << "m_zydagl" << "保存失败！";
    QTest::newRow("training records") << "m_zypxgl" << "数据存储失败！";
}

// The server goes away under an open window: 保存 says so once, in Chinese with the server's
// own words, and keeps every change for the save that goes through once it is back.
void TstMainForm::lostConnectionIsOneMessage()
{
    QFETCH(QString, item);
    QFETCH(QString, failed);
    QUENDREL_REQUIRE_DB();
    // Skipped unless a server database was requested.
    if (!TestDb::serverRequested())
        QSKIP("a lost connection is a server matter");
    Shell s;
    QVERIFY(s.form->FormCreate());
    s.t.db().execute(QStringLiteral("insert into H_Depart (Id, Code, Name, LvCode, PLvCode) values ('d1', '01', '一部', '0101', '01')"));
    s.t.db().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode, State) "
                                    "values ('s1', '010001', '张三', 'd1', '0101', '在职')"));
    s.logInAs(AdminId, QStringLiteral("Admin"));
    QVERIFY(s.form->openFunction(item));
    QAction *saveButton = nullptr;
    std::function<bool()> pending;
    if (auto *archive = s.form->windows().find<TStafferEditForm>()) {
        // A new staff member: his pictures are looked for in the database until he is stored.
        archive->AppendBtn->trigger();
        archive->StafferADOQuery->edit();
        archive->StafferADOQuery->setValue(QStringLiteral("Name"), QStringLiteral("李四"));
        archive->StafferADOQuery->post();
        saveButton = archive->SaveBtn;
        pending = [archive] { return archive->hasPendingUpdates(); };
    } else {
        auto *training = s.form->windows().find<TZYPXGLForm>();
        QVERIFY(training);
        training->AppendBtn->trigger();
        saveButton = training->SaveBtn;
        pending = [training] { return training->hasPendingUpdates(); };
    }
    QVERIFY(pending());

    // The server lets nobody in any more, and the window's session ends.
    const QString dbName = s.t.serverParams().database;
    // A separate maintenance connection to the server that survives the application's session.
    auto admin = Database::openServer(TestDb::maintenanceParams());
    // Blocks new connections, so the window cannot reconnect on its own.
    admin->execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS false").arg(dbName));
    // The server process behind the application's connection, which is then ended.
    const QVariant pid = AppDb().scalar(QStringLiteral("select pg_backend_pid()"));
    admin->scalar(QStringLiteral("select pg_terminate_backend(:p)"), QVariantMap{{QStringLiteral("p"), pid}});
    // QTRY_COMPARE polls until the ended session is gone from pg_stat_activity, failing after its
    // timeout.
    QTRY_COMPARE(admin->scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = :p"),
                               QVariantMap{{QStringLiteral("p"), pid}}).toInt(), 0);

    saveButton->trigger();
    QCOMPARE(s.ui.prompter.shown().size(), 1);
    const QString text = s.ui.prompter.last().message.text;
    // The window's own failure text, a line saying the connection is lost, then the server's own
    // message.
    QVERIFY2(text.startsWith(failed + QStringLiteral("\n与数据库服务器的连接已断开！\n")), qPrintable(text));
    QVERIFY2(text.contains(dbName), qPrintable(text));   // the server's own words name the database
    // The failed save kept every change.
    QVERIFY(pending());

    // The server is back: the same save goes through, without a word.
    admin->execute(QStringLiteral("ALTER DATABASE %1 ALLOW_CONNECTIONS true").arg(dbName));
    // The same button saves again once connections are allowed; the prompt count does not grow.
    saveButton->trigger();
    QCOMPARE(s.ui.prompter.shown().size(), 1);
    QVERIFY(!pending());
    if (item == QLatin1String("m_zydagl"))
        QCOMPARE(s.t.db().scalar(QStringLiteral("select count(*) from H_Staffer where Name = '李四'")).toInt(), 1);
    else
        QCOMPARE(s.t.db().scalar(QStringLiteral("select count(*) from H_PXJL")).toInt(), 1);
}

// verdictsB scripts B's answers; the expected log and whether the new login takes effect follow.
void TstMainForm::newLoginClosesTheWindows_data()
{
    QTest::addColumn<QList<bool>>("verdictsB");   // the middle child's answers
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<bool>("loggedIn");
    QTest::newRow("all close") << QList<bool>{}
                               << QStringList{QStringLiteral("C may close"), QStringLiteral("B may close"), QStringLiteral("A may close"),
                                              QStringLiteral("A may close"), QStringLiteral("A closed"), QStringLiteral("B may close"),
                                              QStringLiteral("B closed"), QStringLiteral("C may close"), QStringLiteral("C closed")}
                               << true;
    // Cancel in B's save question: no window closes and the login does not happen.
    QTest::newRow("cancel") << QList<bool>{false} << QStringList{QStringLiteral("C may close"), QStringLiteral("B refuses")}
                            << false;
}

void TstMainForm::newLoginClosesTheWindows()
{
    QFETCH(QList<bool>, verdictsB);
    QFETCH(QStringList, log);
    QFETCH(bool, loggedIn);
    QUENDREL_REQUIRE_DB();
    Shell s;
    QVERIFY(s.form->FormCreate());
    // An earlier operator with every right and three windows open.
    s.logInAs(AdminId, QStringLiteral("Admin"));
    OperatorCode = QStringLiteral("earlier");
    QStringList events;
    for (const QString &name : {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}) {
        const QList<bool> verdicts = name == QLatin1String("B") ? verdictsB : QList<bool>{};
        s.form->windows().openSingleChild<GuardedChild>(s.form->mdiArea(), name,
                                                        [&] { return new GuardedChild(name, verdicts, &events); });
    }
    // The login's rights are read afresh; a change made meanwhile shows whether they applied.
    s.t.db().execute(QStringLiteral("update S_CZRYFunction set CZQX = 0 where RYId = :id"), QVariantMap{{QStringLiteral("id"), AdminId}});

    int seen = 0;
    bool dialogClosed = false;
    // Presses OK, notes whether the dialog has closed, and rejects it if not, so the test never
    // hangs in its loop.
    onModal<TLoginForm>([&](TLoginForm *d) {
        d->CodeTextEdit->setText(QStringLiteral("Admin"));
        d->PassTextEdit->clear();
        d->Okbtn->click();
        dialogClosed = !d->isVisible();
        if (!dialogClosed)
            d->reject();
    }, &seen);
    s.form->action(QStringLiteral("m_xtdl"))->trigger();

    QCOMPARE(seen, 1);
    // In both rows the dialog itself has closed, even when B refused.
    QVERIFY(dialogClosed);
    QCOMPARE(events, log);
    QCOMPARE(OperatorCode, loggedIn ? QStringLiteral("Admin") : QStringLiteral("earlier"));
    // The earlier rights stand until a login succeeds.
    QCOMPARE(s.form->action(QStringLiteral("m_czygl"))->isEnabled(), !loggedIn);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A successful login closes every child; a refused one leaves all three.
    QCOMPARE(s.form->mdiArea()->subWindowList().size(), loggedIn ? 0 : 3);
    QVERIFY(s.ui.errors().isEmpty());
}

void TstMainForm::menuHintsInTheStatusBar()
{
    QUENDREL_REQUIRE_DB();
    Shell s;
    s.form->show();
    // Every governed item and button plus the login, about and exit entries.
    for (const QString &name : TQuendrelMainForm::governedItems() + TQuendrelMainForm::governedButtons()
                                   + QStringList{QStringLiteral("m_xtdl"), QStringLiteral("m_About"), QStringLiteral("b_Exit")}) {
        QAction *a = s.form->action(name);
        QCOMPARE(a->statusTip(), a->text());
        // What hovering over the item does: the hint goes to the main window's status bar.
        QVERIFY(a->showStatusText(s.form.get()));
        QCOMPARE(s.form->statusBar()->currentMessage(), a->text());
    }
}

void TstMainForm::backgroundMenuOnlyOnTheBackground()
{
    QUENDREL_REQUIRE_DB();
    Shell s;
    // Large enough that (600, 400) on the viewport lies well outside the child's frame.
    s.form->resize(800, 600);
    s.form->show();
    auto *child = s.form->windows().openSingleChild<Probe>(s.form->mdiArea(), [] { return new Probe; });
    // Places the child's frame at 10,10 with a 300x200 size, away from the point clicked on the
    // background.
    child->parentWidget()->setGeometry(10, 10, 300, 200);
    // Lets the geometry and show events settle before the clicks.
    QCoreApplication::processEvents();

    int menus = 0;
    const auto rightClick = [&](QWidget *target, const QPoint &pos) {
        // The menu runs its own loop: close it from inside and count it.
        QTimer::singleShot(0, [&menus] {
            if (QWidget *popup = QApplication::activePopupWidget()) {
                ++menus;
                popup->close();
            }
        });
        // A synthetic mouse context menu event at pos, with the matching global position.
        QContextMenuEvent event(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
        QApplication::sendEvent(target, &event);
        QCoreApplication::processEvents();
    };
    // A right click inside the child must bring no menu.
    rightClick(child, QPoint(20, 20));
    QCOMPARE(menus, 0);
    // A right click on the bare viewport brings exactly one.
    rightClick(s.form->mdiArea()->viewport(), QPoint(600, 400));
    QCOMPARE(menus, 1);
}

void TstMainForm::dialogsHaveOnlyACloseBox_data()
{
    // Each row is tagged with the dialog's caption.
    QTest::addColumn<QString>("dialog");
    for (const char *name : {"关于", "系统登录", "修改密码", "系统参数设置", "基础代码维护", "数据清理", "数据库备份与恢复(文件)",
                             "数据库备份与恢复(服务器)"})
        QTest::newRow(name) << QString::fromUtf8(name);
}

void TstMainForm::dialogsHaveOnlyACloseBox()
{
    QFETCH(QString, dialog);
    QUENDREL_REQUIRE_DB();
    Shell s;
    std::unique_ptr<QDialog> d;
    // The two backup dialogs are told apart by their suffix; any other caption falls to the server
    // one.
    if (dialog == QLatin1String("关于"))
        d = std::make_unique<TAboutForm>();
    else if (dialog == QLatin1String("系统登录"))
        d = std::make_unique<TLoginForm>();
    else if (dialog == QLatin1String("修改密码"))
        d = std::make_unique<TChangePassForm>();
    else if (dialog == QLatin1String("系统参数设置"))
        d = std::make_unique<TXtcsszForm>();
    else if (dialog == QLatin1String("基础代码维护"))
        d = std::make_unique<TJCDMWHForm>();
    else if (dialog == QLatin1String("数据清理"))
        d = std::make_unique<TSJQLWHForm>();
    else if (dialog.endsWith(QLatin1String("(文件)")))
        d = std::make_unique<TDBFileBackupForm>();
    else
        d = std::make_unique<TDBBackupForm>();
    const Qt::WindowFlags flags = d->windowFlags();
    // The window manager honours the hints only with CustomizeWindowHint set.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowContextHelpButtonHint));
}

// Generates main(), which creates the application object and runs every slot of TstMainForm,
// including those defined after it.
QTEST_MAIN(TstMainForm)
void TstMainForm::shutDownStopsAtARefusedValue_data()
{
    // Each way of shutting down runs twice: once with the refusal already shown, once with the
    // value only typed.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("toldBefore");
    for (const char *how : {"close box", "系统退出"}) {
        QTest::addRow("%s, told before", how) << QString::fromUtf8(how) << true;
        QTest::addRow("%s, typed only", how) << QString::fromUtf8(how) << false;
    }
}

// A shut-down stops at the first window that waits for a refused value: it is told once, that
// window comes forward with the value in its editor, and the answers given before are forgotten.
void TstMainForm::shutDownStopsAtARefusedValue()
{
    QFETCH(QString, how);
    QFETCH(bool, toldBefore);
    QUENDREL_REQUIRE_DB();
    Shell s;
    QVERIFY(s.form->FormCreate());
    s.logInAs(AdminId, QStringLiteral("Admin"));
    s.form->show();
    // Waiting for the window to be exposed lets activation and focus behave as on a real screen.
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    QVERIFY(s.form->openFunction(QStringLiteral("m_zypxgl")));
    auto *training = s.form->windows().find<TZYPXGLForm>();
    QVERIFY(training);
    training->AppendBtn->trigger();
    auto *fee = qobject_cast<QLineEdit *>(training->editor(QStringLiteral("PXFY")));
    QVERIFY(fee);
    fee->setText(QStringLiteral("abc"));
    // Emitting the signal shows the refusal now; otherwise the value is only typed and the refusal
    // waits for the shut-down.
    if (toldBefore)
        Q_EMIT fee->editingFinished();
    QCoreApplication::processEvents();
    QVERIFY(s.form->openFunction(QStringLiteral("m_zykhgl")));   // in front, with a change of its own
    auto *assessments = s.form->windows().find<TZYKHGLForm>();
    QVERIFY(assessments);
    assessments->AppendBtn->trigger();
    // One prompt already when told before, none otherwise; later prompts are counted past these.
    const QStringList before = s.ui.prompter.texts();
    QCOMPARE(before.size(), toldBefore ? 1 : 0);

    const auto shutDown = [&] {
        // close() returns false because the shut-down stopped.
        if (how == QLatin1String("close box"))
            QVERIFY(!s.form->close());
        else
            s.form->action(QStringLiteral("m_Exit"))->trigger();
    };
    const QString question = QStringLiteral("数据已经修改，需要保存吗？");
    // A second attempt shows the first stop left no state behind: the same two prompts come again.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        // The assessments in front: asked first, they may lose their change.
        s.form->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow *>(assessments->parentWidget()));
        // The No for the assessments' save question; the refusal that follows still keeps their
        // change.
        s.ui.prompter.answer(Prompter::Answer::No);
        shutDown();
        QCoreApplication::processEvents();
        // Skips earlier prompts: with the refusal told before, before holds one text, so the
        // second attempt reads from index 3.
        const QStringList texts = s.ui.prompter.texts().mid(before.size() + (attempt - 1) * 2);
        QCOMPARE(texts.size(), 2);
        QCOMPARE(texts.at(0), question);
        QVERIFY2(texts.at(1).startsWith(QStringLiteral("字段“培训费用”")), qPrintable(texts.at(1)));
        QVERIFY(s.form->isVisible());
        // No close round is left open after the stop.
        QVERIFY(!CloseRound::isOpen());
        QCOMPARE(s.form->mdiArea()->subWindowList().size(), 2);
        // The window holding the refused value is brought forward, its text untouched.
        QCOMPARE(s.form->mdiArea()->activeSubWindow()->widget(), training);
        QCOMPARE(fee->text(), QStringLiteral("abc"));
        QVERIFY(assessments->hasPendingUpdates());
    }
    QVERIFY(s.ui.errors().isEmpty());
    fee->setText(QStringLiteral("12"));   // no refusal left when the fixture ends
    // The fee is fixed and saved so no refusal remains for teardown.
    QVERIFY(training->SaveBtnClick());
}

// A shut-down that asks several windows whether to save brings each forward before its question.
void TstMainForm::saveQuestionsBringEachWindowForward()
{
    QUENDREL_REQUIRE_DB();
    Shell s;
    QVERIFY(s.form->FormCreate());
    s.logInAs(AdminId, QStringLiteral("Admin"));
    s.form->show();
    QVERIFY(QTest::qWaitForWindowExposed(s.form.get()));
    // Opens three windows, each becoming the active sub-window, and gives each a new record.
    for (const char *item : {"m_zypxgl", "m_zykhgl", "m_Zytjgl"}) {
        QVERIFY(s.form->openFunction(QString::fromLatin1(item)));
        auto *window = qobject_cast<RecordWindow *>(s.form->mdiArea()->activeSubWindow()->widget());
        QVERIFY(window);
        window->AppendBtn->trigger();
    }
    // Records the object name of the active window at each save question before answering as
    // scripted.
    struct ActiveAtQuestion : ScriptedPrompter {
        QMdiArea *area = nullptr;
        QStringList active;
        Answer present(const Message &m) override
        {
            if (m.text == QStringLiteral("数据已经修改，需要保存吗？"))
                active << area->activeSubWindow()->widget()->objectName();
            return ScriptedPrompter::present(m);
        }
    } prompter;
    prompter.area = s.form->mdiArea();
    // Three No answers for the save questions and a fourth for the exit question.
    prompter.answer({Prompter::Answer::No, Prompter::Answer::No, Prompter::Answer::No, Prompter::Answer::No});
    UiServices::setPrompter(&prompter);
    // Puts Shell's prompter back when the test returns, even through a failed check, since this
    // one lives on the stack.
    const auto restore = qScopeGuard([&s] { UiServices::setPrompter(&s.ui.prompter); });
    QVERIFY(!s.form->close());   // No to the exit question
    // The questions run from the last window opened back to the first, each window in front as it
    // is asked.
    QCOMPARE(prompter.active, (QStringList{QStringLiteral("ZYTJGLForm"), QStringLiteral("ZYKHGLForm"), QStringLiteral("ZYPXGLForm")}));
    QCOMPARE(prompter.texts().last(), QStringLiteral("真的要退出系统吗？"));
}

#include "tst_main_form.moc"
