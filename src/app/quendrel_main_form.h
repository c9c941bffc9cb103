#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPixmap>
#include <QPointer>

#include "window_registry.h"

#include <functional>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QTimer;
class QToolBar;
class BackgroundArea;

// The program's main window: an MDI frame with the menu bar, five toolbars, the three-panel status
// bar and the stretched background picture. It opens the database, opens every function window
// from its menu items and toolbar buttons and runs the one-shot start-up reminder timer.
class TQuendrelMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TQuendrelMainForm(QWidget *parent = nullptr);
    ~TQuendrelMainForm() override;

    // Chooses the database kind and opens the database (unless the application context holds one
    // already, as in a test), then reads the organisation name into status-bar panel 0. False when
    // no database could be opened: the program then ends.
    bool FormCreate();
    // The first showing: background picture, system parameters, status bar, start-up timer.
    void FormShow();

    // A menu item or toolbar button by its component name (m_zydagl, b_zgdagl, ...).
    QAction *action(const QString &componentName) const;
    QToolBar *toolBar(const QString &barName) const;   // "Custom 2" ... "Custom 6"
    QLabel *statusPanel(int index) const;
    QMdiArea *mdiArea() const { return m_mdi; }
    WindowRegistry &windows() { return m_windows; }
    QTimer *mainTimer() const { return m_timer; }
    QPixmap backgroundPicture() const;

    // The component names of the items and buttons that operator rights govern.
    static QStringList governedItems();
    static QStringList governedButtons();

    // The opener of a function window, by the component name of its menu item; each window
    // registers its own (modal: WindowRegistry::openModal, child: openSingleChild). An item
    // without one opens nothing.
    void registerOpener(const QString &menuItem, std::function<void()> opener);
    // Runs the opener of a menu item; refuses (false) while the item is disabled or hidden,
    // whichever button, shortcut or timer asks.
    bool openFunction(const QString &menuItem);

    // Reads the system parameters 0, 1 and 91 to 94 into the program globals.
    void ReadSystemParameters();
    // Puts every governed item and button back into the not-logged-in state.
    void ResetOperatorRights();
    // Applies the rights of the operator who has just logged in.
    void ApplyOperatorRights(const QString &operatorId);
    // What the start-up timer does when it fires.
    void MainTimerTimer();
    // After a successful login: opens the reminder that the start-up timer held back.
    void loginSucceeded();

    // Before another operator's rights apply: every child window closes, each asking its own
    // save question. False, with every window still open, when one of them is kept open.
    bool closeChildWindows();
    // A second start of the program asks for this: the main window comes forward, or before it
    // is shown, the question or dialog the start-up is waiting on. Returns the window raised.
    QWidget *bringProgramForward();

    // Shut-down: every child may refuse, then the exit question.
    bool FormCloseQuery();
    // Closes the children last to first, then the connection; false when a child still refuses.
    bool FormClose();

    void MPOP_GHBJTPClick();
    void m_helpClick();
    void m_AboutClick();
    void m_xtdlClick();
    void m_xgmimClick();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    QMenu *createPopupMenu() override;

private:
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void loadBackgroundFromConfig();
    void hideEmptyMenusAndBars();
    void MainImageContextMenu(const QPoint &viewportPos);

    QMdiArea *m_mdi = nullptr;
    BackgroundArea *m_background = nullptr;
    QMenu *m_popup = nullptr;
    QTimer *m_timer = nullptr;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    QHash<QString, QAction *> m_actions;
    QHash<QString, QToolBar *> m_bars;
    QHash<QString, std::function<void()>> m_openers;
    WindowRegistry m_windows;
    bool m_shown = false;
    bool m_reminderPending = false;
};

// The one main window of the program (null until it is created).
extern QPointer<TQuendrelMainForm> QuendrelMainForm;
