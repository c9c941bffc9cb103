/*
 * Builds the main window from static tables: a menu bar, a row of toolbars and a three-panel
 * status bar around a painted MDI area. Every menu item and toolbar action is kept in m_actions
 * under its component name. A trigger goes through openFunction to the opener registered for its
 * menu item, and toolbar buttons use their menu item's opener. FormCreate must run after
 * construction to connect the database. The first show loads the background and parameters and
 * starts the reminder timer. A login applies rights that show, enable or hide the governed
 * actions, and closing asks the children before the exit question.
 */
#include "quendrel_main_form.h"

#include "about_form.h"
#include "admin_openers.h"
#include "archive_openers.h"
#include "records_openers.h"
#include "stats_openers.h"
#include "brand_picture.h"
#include "app_context.h"
#include "change_pass_form.h"
#include "choosers.h"
#include "close_query.h"
#include "common.h"
#include "db_connection.h"
#include "file_dialogs.h"
#include "login_form.h"
#include "program_folder.h"
#include "program_globals.h"
#include "prompter.h"
#include "ui_services.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QSqlQuery>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QUrl>

#include <algorithm>

// Set by the constructor; the destructor clears it only while it still points to this window.
QPointer<TQuendrelMainForm> QuendrelMainForm;

namespace {

// initiallyOn is the item's enabled state when built; ruleBefore puts a separator above the item.
struct MenuItemDef {
    const char *caption;
    const char *name;
    bool initiallyOn;
    bool ruleBefore;
};

struct SubMenuDef {
    const char *caption;
    const char *name;
    std::initializer_list<MenuItemDef> items;
};

// The menu bar as the clerks know it; component names are what the rights table stores.
const std::initializer_list<SubMenuDef> &menuTable()
{
    // The order here is the order of the menus and items on screen, and governedItems follows the
    // same order.
    static const std::initializer_list<SubMenuDef> table = {
        {"系统管理", "m_xtgl", {
             {"系统登录", "m_xtdl", true, false},
             {"修改密码", "m_xgmim", false, true},
             {"系统退出", "m_Exit", true, true},
         }},
        {"人事工作管理", "m_rsgl", {
             {"组织机构管理", "m_zzjggl", false, false},
             {"职员档案管理", "m_zydagl", false, true},
             {"职员合同管理", "m_zyhtgl", false, true},
             {"职员培训管理", "m_zypxgl", false, false},
             {"职员考核管理", "m_zykhgl", false, false},
             {"职员奖惩管理", "m_zyjcgl", false, false},
             {"职称评定管理", "m_zcpdgl", false, false},
             {"职员调动管理", "m_zyddgl", false, false},
             {"职员体检管理", "m_Zytjgl", false, false},
             {"人事工作提醒", "m_rcgztx", false, true},
         }},
        {"人事工作查询", "m_recx", {
             {"职员档案查询", "m_zydacx", false, false},
             {"职员合同查询", "m_zyhtcx", false, true},
             {"职员培训查询", "m_zypxcx", false, false},
             {"职员考核查询", "m_zykhcx", false, false},
             {"职员奖惩查询", "m_zyjccx", false, false},
             {"职称评定查询", "m_zcpdcx", false, false},
             {"职员调动查询", "m_zyddcx", false, false},
             {"职员体检查询", "m_zytjcx", false, false},
         }},
        {"人事工作统计分析", "m_cjgzsjhzb", {
             {"职员构成分析", "m_zygcfx", false, false},
             {"职员构成分布汇总表", "m_zyfbhzb", false, true},
             {"参加工作时间汇总表", "m_zygzhz", false, true},
             {"职员工龄结构汇总表", "m_zygljghzb", false, false},
             {"本单位工龄结构报表", "m_bdwgljghzb", false, false},
             {"职员年龄结构汇总表", "m_zynljghzb", false, true},
             {"职员文化程度汇总表", "m_zywhcdhzb", false, true},
         }},
        {"系统维护", "m_xtwh", {
             {"操作人员管理", "m_czygl", false, false},
             {"系统参数设置", "m_xtcssz", false, true},
             {"档案属性设置", "m_dazdyxmsz", false, false},
             {"基础代码维护", "m_jcdmwh", false, true},
             {"数据初始与清理", "m_csqlwh", false, true},
             {"数据备份与恢复", "m_DbBackUp", false, false},
         }},
        {"帮助", "m_xtbz", {
             {"帮助", "m_help", true, false},
             {"关于", "m_About", true, true},
         }},
    };
    return table;
}

// menuItem names the menu item whose opener a button triggers and whose enabled state decides
// whether the button opens anything.
struct ButtonDef {
    const char *caption;
    const char *name;
    const char *menuItem;
    const char *glyph;     // the character on the button's picture
    QRgb colour;
};

// visibleAtStart only sets the bar's first state; ApplyOperatorRights shows Custom 4, 5 and 6
// after a login.
struct BarDef {
    const char *name;
    bool visibleAtStart;
    std::initializer_list<ButtonDef> buttons;
};

// Toolbars in one row, left to right.
const std::initializer_list<BarDef> &barTable()
{
    // Bar names become object names and the keys of m_bars, which ApplyOperatorRights looks up by
    // these exact strings.
    static const std::initializer_list<BarDef> table = {
        {"Custom 2", true, {{"系统登录", "b_xtdl", "m_xtdl", "登", 0x2e7d32}}},
        {"Custom 4", false, {{"档案管理", "b_zgdagl", "m_zydagl", "档", 0x1565c0},
                             {"工作提醒", "b_rcgztx", "m_rcgztx", "醒", 0xef6c00}}},
        {"Custom 6", false, {{"档案查询", "b_ZGDACX", "m_zydacx", "查", 0x00838f},
                             {"构成分析", "b_gcfx", "m_zygcfx", "析", 0x6a1b9a}}},
        {"Custom 5", false, {{"职员分布", "b_zyfb", "m_zyfbhzb", "布", 0x4527a0},
                             {"工龄结构", "b_gljg", "m_bdwgljghzb", "龄", 0x283593},
                             {"年龄结构", "b_nljghzb", "m_zynljghzb", "年", 0x0277bd},
                             {"文化程度", "b_zywhcd", "m_zywhcdhzb", "文", 0x558b2f}}},
        {"Custom 3", true, {{"系统退出", "b_Exit", "m_Exit", "退", 0xc62828}}},
    };
    return table;
}

// A toolbar picture: a rounded tile with one character, drawn at any size the bar asks for.
QIcon toolbarIcon(const QString &glyph, QColor colour)
{
    QIcon icon;
    // One pixmap per size lets the icon pick the nearest sharp image. For side 32, the corner
    // radius is 6.4 and the glyph is 20 pixels high (32 × 5 / 8).
    for (const int side : {16, 24, 32, 48, 64}) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The half-pixel inset keeps the antialiased edge inside the pixmap.
        p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), side / 5.0, side / 5.0);
        QFont f = p.font();
        f.setPixelSize(side * 5 / 8);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(pm.rect(), Qt::AlignCenter, glyph);
        icon.addPixmap(pm);
    }
    return icon;
}

// Items that work without a login, and therefore without a rights row.
bool isFreeItem(const QString &name)
{
    // These items bypass rights. m_xgmim still starts disabled and is enabled by any login.
    static const QStringList free = {QStringLiteral("m_xtdl"), QStringLiteral("m_xgmim"), QStringLiteral("m_Exit"),
                                     QStringLiteral("m_help"), QStringLiteral("m_About")};
    return free.contains(name);
}

QPixmap builtInBackground(const QSize &size)
{
    // The text height is a ninth of the picture height, so 133 pixels for the 1200-high picture
    // built in the constructor.
    return BrandPicture(size, QStringLiteral("Quendrel"), size.height() / 9, QStringLiteral("人事档案管理系统"));
}

} // namespace

// The MDI client area painted with the stretched background picture.
class BackgroundArea : public QMdiArea {
public:
    using QMdiArea::QMdiArea;
    void setPicture(const QPixmap &pm)
    {
        // Only the viewport is repainted, because paintEvent draws on the viewport rather than on
        // the area itself.
        m_picture = pm;
        viewport()->update();
    }
    QPixmap picture() const { return m_picture; }

protected:
    void paintEvent(QPaintEvent *event) override
    {
        // With no picture, the area keeps QMdiArea's own background.
        if (m_picture.isNull()) {
            QMdiArea::paintEvent(event);
            return;
        }
        QPainter p(viewport());
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to the viewport's full rectangle, so its aspect ratio follows
        // the window.
        p.drawPixmap(viewport()->rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

TQuendrelMainForm::TQuendrelMainForm(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("QuendrelMainForm"));
    setWindowTitle(QStringLiteral("Quendrel"));
    m_background = new BackgroundArea(this);
    m_background->setObjectName(QStringLiteral("MainImage"));
    // A large built-in picture is made once and then scaled down to whatever size the area has.
    m_background->setPicture(builtInBackground(QSize(1920, 1200)));
    m_background->setContextMenuPolicy(Qt::CustomContextMenu);
    // m_mdi and m_background are the same object: child windows open on the painted area.
    m_mdi = m_background;
    setCentralWidget(m_mdi);

    m_popup = new QMenu(this);
    m_popup->setObjectName(QStringLiteral("MainPopupMenu"));
    QAction *change = m_popup->addAction(QStringLiteral("更换背景图片"));
    change->setObjectName(QStringLiteral("MPOP_GHBJTP"));
    connect(change, &QAction::triggered, this, &TQuendrelMainForm::MPOP_GHBJTPClick);
    connect(m_background, &QWidget::customContextMenuRequested, this, &TQuendrelMainForm::MainImageContextMenu);

    buildMenus();
    buildToolBars();
    buildStatusBar();

    m_timer = new QTimer(this);
    m_timer->setObjectName(QStringLiteral("MainTimer"));
    // Single shot, five seconds; FormShow starts it once, on the first show.
    m_timer->setInterval(5000);
    m_timer->setSingleShot(true);
    connect(m_timer, &QTimer::timeout, this, &TQuendrelMainForm::MainTimerTimer);

    QuendrelMainForm = this;
}

TQuendrelMainForm::~TQuendrelMainForm()
{
    if (QuendrelMainForm == this)
        QuendrelMainForm = nullptr;
}

bool TQuendrelMainForm::FormCreate()
{
    AppContext &context = AppContext::instance();
    // A database already set on the context is used as it is, and the server mode is taken from
    // it.
    if (context.hasDatabase()) {
        SqlServerMode = context.db().isServer();   // a test fixture's database
    } else {
        // The presence of DbConfig.ini beside the program selects the server connection; otherwise
        // the embedded database is opened.
        SqlServerMode = QFileInfo::exists(ProgramFile(QStringLiteral("DbConfig.ini")));
        std::unique_ptr<Database> db = SqlServerMode ? ConnectServerDb(this) : OpenEmbeddedDb();
        // No database means no main window: main then skips showing it and ends.
        if (!db)
            return false;
        context.setDatabase(std::move(db));
    }
    OrgName = ReadOrgName(context.db());
    // Panel 0 shows the organisation name read from the connected database.
    m_panels[0]->setText(OrgName);
    return true;
}

void TQuendrelMainForm::buildMenus()
{
    menuBar()->setObjectName(QStringLiteral("Custom 1"));
    for (const SubMenuDef &sub : menuTable()) {
        QMenu *menu = menuBar()->addMenu(QString::fromUtf8(sub.caption));
        menu->setObjectName(QString::fromUtf8(sub.name));
        for (const MenuItemDef &item : sub.items) {
            if (item.ruleBefore)
                menu->addSeparator();
            QAction *a = menu->addAction(QString::fromUtf8(item.caption));
            const QString name = QString::fromUtf8(item.name);
            a->setObjectName(name);
            a->setToolTip(a->text());
            a->setStatusTip(a->text());   // the hint repeats the caption, in the status bar
            // The table's initial state is provisional: ResetOperatorRights, run at the end of
            // buildToolBars, disables every governed item afterwards.
            a->setEnabled(item.initiallyOn);
            // Menu items and toolbar buttons share this map, so their component names must not
            // collide.
            m_actions.insert(name, a);
            // The name is captured by value; openFunction decides on each trigger whether the item
            // may open.
            connect(a, &QAction::triggered, this, [this, name] { openFunction(name); });
        }
    }
    // An opener given m_mdi puts its window inside the main area, while one given this opens a
    // window over the main window.
    registerOpener(QStringLiteral("m_Exit"), [this] { close(); });
    registerOpener(QStringLiteral("m_help"), [this] { m_helpClick(); });
    registerOpener(QStringLiteral("m_About"), [this] { m_AboutClick(); });
    registerOpener(QStringLiteral("m_xtdl"), [this] { m_xtdlClick(); });
    registerOpener(QStringLiteral("m_xgmim"), [this] { m_xgmimClick(); });
    registerOpener(QStringLiteral("m_czygl"), [this] { OpenCZRYGLForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zydagl"), [this] { OpenStafferEditForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zydacx"), [this] { OpenStafferQueryForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_xtcssz"), [this] { OpenXtcsszForm(m_windows, this); });
    registerOpener(QStringLiteral("m_jcdmwh"), [this] { OpenJCDMWHForm(m_windows, this); });
    registerOpener(QStringLiteral("m_csqlwh"), [this] { OpenSJQLWHForm(m_windows, this); });
    registerOpener(QStringLiteral("m_DbBackUp"), [this] { OpenDBBackupForm(m_windows, this); });
    registerOpener(QStringLiteral("m_zzjggl"), [this] { OpenDeptEditForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_dazdyxmsz"), [this] { OpenDAKZSXSZForm(m_windows, this); });
    registerOpener(QStringLiteral("m_rcgztx"), [this] { OpenRSGZTXForm(m_windows, this); });
    registerOpener(QStringLiteral("m_zyhtcx"), [this] { OpenRSHTCXForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zypxcx"), [this] { OpenZYPXCXForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zykhcx"), [this] { OpenZYKHCXForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zyjccx"), [this] { OpenZYJCCXForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zcpdcx"), [this] { OpenZCPDCXForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zyddcx"), [this] { OpenZYDDCXForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zytjcx"), [this] { OpenZYTJCXForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_bdwgljghzb"), [this] { OpenBDWGLJGHZBForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zygljghzb"), [this] { OpenZYGLJGHZBForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zynljghzb"), [this] { OpenZYNLJGHZBForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zygzhz"), [this] { OpenZYCJGZSJHZBForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zywhcdhzb"), [this] { OpenZYWHCDJGHZBForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zyfbhzb"), [this] { OpenZYGCFBHZBForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zygcfx"), [this] { OpenZYGCFXForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zyhtgl"), [this] { OpenRSHTGLForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zypxgl"), [this] { OpenZYPXGLForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zykhgl"), [this] { OpenZYKHGLForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zyjcgl"), [this] { OpenZYJCGLForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zcpdgl"), [this] { OpenZCPDGLForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_zyddgl"), [this] { OpenZYDDGLForm(m_windows, m_mdi); });
    registerOpener(QStringLiteral("m_Zytjgl"), [this] { OpenZYTJGLForm(m_windows, m_mdi); });
}

void TQuendrelMainForm::buildToolBars()
{
    for (const BarDef &bar : barTable()) {
        const QString barName = QString::fromUtf8(bar.name);
        QToolBar *tb = addToolBar(barName);
        tb->setObjectName(barName);
        tb->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
        tb->setIconSize(QSize(32, 32));
        tb->setMovable(false);
        for (const ButtonDef &b : bar.buttons) {
            // The button passes its menu item's name, so it opens only while that menu item is
            // visible and enabled.
            QAction *a = tb->addAction(toolbarIcon(QString::fromUtf8(b.glyph), QColor(b.colour)), QString::fromUtf8(b.caption));
            const QString name = QString::fromUtf8(b.name);
            const QString item = QString::fromUtf8(b.menuItem);
            a->setObjectName(name);
            a->setToolTip(a->text());
            a->setStatusTip(a->text());
            m_actions.insert(name, a);
            connect(a, &QAction::triggered, this, [this, item] { openFunction(item); });
        }
        tb->setVisible(bar.visibleAtStart);
        m_bars.insert(barName, tb);
    }
    // Runs after both menus and bars exist, because rights cover items and buttons alike.
    ResetOperatorRights();
}

void TQuendrelMainForm::buildStatusBar()
{
    statusBar()->setObjectName(QStringLiteral("MainStatusBar"));
    // Panels 0 and 1 have fixed widths; panel 2 has none and takes the remaining space through
    // stretch factor 1.
    static const int widths[3] = {260, 360, 0};
    for (int i = 0; i < 3; ++i) {
        m_panels[i] = new QLabel(this);
        m_panels[i]->setObjectName(QStringLiteral("MainStatusPanel%1").arg(i));
        if (widths[i] > 0)
            m_panels[i]->setFixedWidth(widths[i]);
        if (i > 0)
            m_panels[i]->setAlignment(Qt::AlignCenter);
        if (i == 2)
            m_panels[i]->setMinimumWidth(1);   // clips rather than pushing into panel 1
        m_panels[i]->setFrameShape(QFrame::StyledPanel);
        statusBar()->addWidget(m_panels[i], i == 2 ? 1 : 0);
    }
}

QAction *TQuendrelMainForm::action(const QString &componentName) const
{
    return m_actions.value(componentName);
}

QToolBar *TQuendrelMainForm::toolBar(const QString &barName) const
{
    return m_bars.value(barName);
}

QLabel *TQuendrelMainForm::statusPanel(int index) const
{
    // Any index outside 0 to 2 yields nullptr.
    return (index >= 0 && index < 3) ? m_panels[index] : nullptr;
}

QPixmap TQuendrelMainForm::backgroundPicture() const
{
    return m_background->picture();
}

// Every menu item except the five free ones, recomputed from the table on each call.
QStringList TQuendrelMainForm::governedItems()
{
    QStringList out;
    for (const SubMenuDef &sub : menuTable())
        for (const MenuItemDef &item : sub.items)
            if (!isFreeItem(QString::fromUtf8(item.name)))
                out << QString::fromUtf8(item.name);
    return out;
}

// A button is governed when its menu item is. This excludes the login and exit buttons and leaves
// the other eight.
QStringList TQuendrelMainForm::governedButtons()
{
    QStringList out;
    for (const BarDef &bar : barTable())
        for (const ButtonDef &b : bar.buttons)
            if (!isFreeItem(QString::fromUtf8(b.menuItem)))
                out << QString::fromUtf8(b.name);
    return out;
}

void TQuendrelMainForm::registerOpener(const QString &menuItem, std::function<void()> opener)
{
    // A second registration for the same name replaces the first.
    m_openers.insert(menuItem, std::move(opener));
}

bool TQuendrelMainForm::openFunction(const QString &menuItem)
{
    QAction *item = m_actions.value(menuItem);
    // A hidden or disabled item opens nothing, whichever button or shortcut asked for it.
    if (!item || !item->isEnabled() || !item->isVisible())
        return false;
    const auto it = m_openers.constFind(menuItem);
    // A name with no opener, or an empty function, reports false rather than throwing.
    if (it == m_openers.constEnd() || !*it)
        return false;
    (*it)();
    return true;
}

void TQuendrelMainForm::ResetOperatorRights()
{
    // Before any login, governed items stay visible but greyed, so their menus remain on the bar.
    for (const QString &name : governedItems()) {
        if (QAction *a = m_actions.value(name)) {
            a->setVisible(true);
            a->setEnabled(false);
        }
    }
    // A governed button stays hidden and unusable until a right grants it.
    for (const QString &name : governedButtons()) {
        if (QAction *a = m_actions.value(name)) {
            a->setVisible(false);
            a->setEnabled(false);
        }
    }
    // The reset can leave bars with nothing visible; those are hidden here.
    hideEmptyMenusAndBars();
}

void TQuendrelMainForm::hideEmptyMenusAndBars()
{
    // A menu that would drop down nothing is not offered; a later login that grants one of its
    // items brings it back. Separators do not count as items.
    const auto anyVisible = [](const QList<QAction *> &actions) {
        return std::any_of(actions.cbegin(), actions.cend(), [](const QAction *a) { return !a->isSeparator() && a->isVisible(); });
    };
    for (QAction *top : menuBar()->actions()) {
        // A menu disappears only when all of its items are hidden. For example, a login whose rows
        // deny every statistics item hides that whole menu, while greyed but visible items keep a
        // menu on the bar.
        if (QMenu *menu = top->menu())
            top->setVisible(anyVisible(menu->actions()));
    }
    // Likewise a toolbar whose buttons are all hidden leaves no empty slot in the row.
    for (QToolBar *bar : std::as_const(m_bars)) {
        // This only hides bars; a bar comes back solely through an explicit setVisible, as the
        // login does for three of them.
        if (!bar->isHidden() && !anyVisible(bar->actions()))
            bar->hide();
    }
}

void TQuendrelMainForm::ApplyOperatorRights(const QString &operatorId)
{
    // Rights never carry over from an earlier operator of the same run.
    ResetOperatorRights();
    // The login time is shown as hours, minutes and seconds.
    m_panels[1]->setText(QStringLiteral("登录人：[%1]%2  | 登录时间：%3")
                             .arg(OperatorCode, OperatorName, LoginTime.toString(QStringLiteral("HH:mm:ss"))));
    m_actions.value(QStringLiteral("m_xgmim"))->setEnabled(true);
    // The three working bars are shown first; hideEmptyMenusAndBars then hides any of them left
    // without a granted button.
    for (const QString &bar : {QStringLiteral("Custom 4"), QStringLiteral("Custom 5"), QStringLiteral("Custom 6")})
        m_bars.value(bar)->setVisible(true);

    // A row reaches only the items and buttons that rights govern, whatever names it holds.
    const QStringList items = governedItems();
    const QStringList buttons = governedButtons();
    try {
        // Rows come in Id order, so a later row for the same item overrides an earlier one.
        QSqlQuery q = AppDb().exec(QStringLiteral("select b.Code, b.BarCode, a.CZQX from S_CZRYFunction a, S_FunctionList b "
                                                  "where a.FId = b.Id and b.Xtbs = 1 and a.RYId = :ryid order by a.Id"),
                                   QVariantMap{{QStringLiteral("ryid"), operatorId}});
        while (q.next()) {
            const QString item = q.value(0).toString().trimmed();
            const QString button = q.value(1).toString().trimmed();
            // A CZQX of zero, a negative value or text that is not a number denies the right, and
            // a denied item is hidden, not just greyed.
            const bool allowed = q.value(2).toInt() > 0;
            if (!items.contains(item))
                continue;   // an empty or unknown item name skips the row, its button included
            QAction *itemAction = m_actions.value(item);
            itemAction->setVisible(allowed);
            itemAction->setEnabled(allowed);
            // The button follows its row only when it is governed; an empty or unknown button name
            // leaves the buttons untouched.
            if (buttons.contains(button)) {
                QAction *b = m_actions.value(button);
                b->setVisible(allowed);
                b->setEnabled(allowed);
            }
        }
    } catch (const DbError &e) {
        // The governed items stay as they were reset: nothing is granted.
        UiServices::prompter().error(FailureText(e));
    }
    hideEmptyMenusAndBars();
}

void TQuendrelMainForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // m_shown limits FormShow to the first show; later restores or reshows do not reread
    // parameters or restart the timer.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TQuendrelMainForm::FormShow()
{
    loadBackgroundFromConfig();
    ReadSystemParameters();
    m_panels[2]->setText(VendorName + QStringLiteral("  ") + VendorWeb);
    // The timer fires five seconds after the first show, giving the window time to appear before
    // the reminder.
    m_timer->start();
}

void TQuendrelMainForm::MainTimerTimer()
{
    m_timer->stop();
    // Only a stored value of exactly 1 opens the reminder; any other value, or the default 0,
    // skips it.
    if (RemindOnStart != 1)
        return;
    // The reminder lists names and personal dates: before a login it waits for the first one.
    if (OperatorId.isEmpty()) {
        m_reminderPending = true;
        return;
    }
    // openFunction checks the item's state, so an operator without the reminder right gets
    // nothing.
    openFunction(QStringLiteral("m_rcgztx"));
}

void TQuendrelMainForm::loginSucceeded()
{
    InvalidateChoosers();   // they must show the departments of the operator now logged in
    // The flag is set only by MainTimerTimer before a login, so the reminder opens at most once
    // for it.
    if (m_reminderPending) {
        m_reminderPending = false;
        openFunction(QStringLiteral("m_rcgztx"));
    }
}

void TQuendrelMainForm::ReadSystemParameters()
{
    // A missing row, or a failed read, keeps that parameter's default; the rest still load.
    auto read = [](int number) -> QVariant {
        try {
            return AppDb().scalar(QStringLiteral("select CSSZ from S_XTCS where CSBH = :n"),
                                  QVariantMap{{QStringLiteral("n"), number}});
        } catch (const DbError &) {
            return QVariant();
        }
    };
    const QVariant p0 = read(0);
    // The value is trimmed before conversion: a stored "1 " gives 1, and text that is not a number
    // gives 0.
    RemindOnStart = p0.isValid() ? StrToIntDef(p0.toString().trimmed(), 0) : 0;
    const QVariant p1 = read(1);
    SeniorityMode = p1.isValid() ? StrToIntDef(p1.toString().trimmed(), 1) : 1;
    // Parameters 91 to 94 hold the supplier's particulars; a stored value replaces the built-in
    // text untrimmed.
    const QVariant v91 = read(91), v92 = read(92), v93 = read(93), v94 = read(94);
    VendorName = v91.isValid() ? v91.toString() : QStringLiteral("Quendrel 软件工作室");
    VendorWeb = v92.isValid() ? v92.toString() : QStringLiteral("https://quendrel.example.com");
    VendorTel = v93.isValid() ? v93.toString() : QStringLiteral("010-62345678  400-800-6123");
    VendorMail = v94.isValid() ? v94.toString() : QStringLiteral("support@quendrel.example.com");
}

void TQuendrelMainForm::loadBackgroundFromConfig()
{
    // Without Config.ini the built-in picture stays.
    IniFile config(ProgramFile(QStringLiteral("Config.ini")));
    if (!config.exists())
        return;
    const QString file = config.readString(QStringLiteral("XTInfo"), QStringLiteral("BackImage"));
    // An empty setting, or a path to a file that no longer exists, keeps the built-in picture.
    if (file.isEmpty() || !QFileInfo::exists(file))
        return;
    QPixmap pm;
    if (pm.load(file))   // a file that is no picture keeps the built-in one
        m_background->setPicture(pm);
}

void TQuendrelMainForm::MainImageContextMenu(const QPoint &viewportPos)
{
    // A right click that a child window left unanswered comes up to the area as well; the
    // menu belongs to the bare background alone.
    if (m_background->viewport()->childAt(viewportPos))
        return;
    // The popup opens at the click, converted from viewport to screen coordinates.
    m_popup->exec(m_background->viewport()->mapToGlobal(viewportPos));
}

void TQuendrelMainForm::MPOP_GHBJTPClick()
{
    const QString file = UiServices::fileDialogs().openPicture(QStringLiteral("更换背景图片"));
    // An empty name means the operator cancelled the file dialog.
    if (file.isEmpty())
        return;
    QPixmap pm;
    if (!pm.load(file)) {
        UiServices::prompter().error(QStringLiteral("无法读取图片文件“%1”。").arg(file));
        return;
    }
    m_background->setPicture(pm);
    // The new picture is applied for this run in any case, but is remembered, as an absolute path,
    // only when Config.ini exists.
    IniFile config(ProgramFile(QStringLiteral("Config.ini")));
    if (config.exists())
        config.writeString(QStringLiteral("XTInfo"), QStringLiteral("BackImage"), QFileInfo(file).absoluteFilePath());
}

void TQuendrelMainForm::m_helpClick()
{
    const QString help = ProgramFile(QStringLiteral("QuendrelHelp.chm"));
    // Without the help file, the menu item does nothing at all; the notice appears only when the
    // file exists but cannot be opened.
    if (!QFileInfo::exists(help))
        return;
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(help)))
        UiServices::prompter().info(QStringLiteral("帮助正在建设中"));
}

void TQuendrelMainForm::m_AboutClick()
{
    m_windows.openModal<TAboutForm>(this);
}

void TQuendrelMainForm::m_xtdlClick()
{
    // The login dialog receives two callbacks: one applies the operator's rights, the other closes
    // the child windows and reports whether they all closed.
    const int result = m_windows.openModal<TLoginForm>(this, [this](const QString &id) { ApplyOperatorRights(id); },
                                                       [this] { return closeChildWindows(); });
    // A reminder held back for the login opens once the login dialog has gone.
    if (result == QDialog::Accepted)
        loginSucceeded();
}

void TQuendrelMainForm::m_xgmimClick()
{
    m_windows.openModal<TChangePassForm>(this);
}

bool TQuendrelMainForm::closeChildWindows()
{
    // Every window is asked before any closes, so a Cancel leaves all of them as they were; a
    // No given before that Cancel counts for nothing afterwards.
    return WindowRegistry::mayCloseChildren(m_mdi) && WindowRegistry::closeChildren(m_mdi);
}

QWidget *TQuendrelMainForm::bringProgramForward()
{
    QWidget *window = this;
    if (isVisible()) {
        // A minimised main window comes back maximised, the same state main shows it in.
        if (isMinimized())
            showMaximized();
    } else {
        // Still starting: the connection question or the link settings, else the splash.
        window = QApplication::activeModalWidget();
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (!window && w->isVisible() && w != this)
                window = w;
        }
        // With nothing visible yet, nothing is raised and the caller gets nullptr.
        if (!window)
            return nullptr;
    }
    window->raise();
    window->activateWindow();
    return window;
}

bool TQuendrelMainForm::FormCloseQuery()
{
    // Every child may refuse first (each asks its own save question); then the exit question.
    if (!WindowRegistry::mayCloseChildren(m_mdi))
        return false;
    if (UiServices::prompter().ask(QStringLiteral("真的要退出系统吗？")) != Prompter::Answer::Yes) {
        // A child's No counted for this shut-down only: it asks again at its own close.
        CloseRound::end();
        return false;
    }
    return true;   // the children's answers stand while FormClose closes them
}

bool TQuendrelMainForm::FormClose()
{
    // A child that still refuses here stops the close and keeps the window open.
    if (!WindowRegistry::closeChildren(m_mdi))
        return false;
    m_timer->stop();
    // The database is closed only if one was set; a failed FormCreate leaves none.
    if (AppContext::instance().hasDatabase())
        AppDb().close();
    return true;
}

void TQuendrelMainForm::closeEvent(QCloseEvent *event)
{
    // The close question comes before the close itself; a refusal in either ignores the event, so
    // the window stays open.
    if (!FormCloseQuery() || !FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
}

QMenu *TQuendrelMainForm::createPopupMenu()
{
    // Returning nullptr removes the right-click menu that would let the operator show or hide
    // toolbars.
    return nullptr;   // the toolbars are shown and hidden by the login, not by the operator
}
