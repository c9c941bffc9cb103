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
// bar and the stretched background picture. It opens every function window from its menu items
// and toolbar buttons and runs the one-shot start-up reminder timer.
class TQuendrelMainForm : public QMainWindow {
    Q_OBJECT

public:
    explicit TQuendrelMainForm(QWidget *parent = nullptr);
    ~TQuendrelMainForm() override;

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

    // Opener of a function window, by the component name of its menu item. Windows register
    // their opener here; an item without one opens nothing.
    void registerOpener(const QString &menuItem, std::function<void()> opener);
    // Runs the opener of a menu item, unless the item is disabled or hidden.
    bool openFunction(const QString &menuItem);

    // FormShow: background picture, system parameters, status bar, start-up timer.
    void FormShow();
    // Puts every governed item and button back into the not-logged-in state.
    void ResetOperatorRights();
    // Applies the rights of an operator (after a successful login).
    void ApplyOperatorRights(const QString &operatorId);
    // What the start-up timer does when it fires.
    void MainTimerTimer();

    // Called by the login once it succeeds: runs the reminder if the start-up timer deferred it.
    void loginSucceeded();

    // Closes the children last to first, each asked once more; false when one refuses.
    bool closeChildrenForShutdown();
    // The reminder window's opener (its own window registers it).
    void setReminderOpener(std::function<void()> opener);
    // Reads the system parameters 0, 1 and 91 to 94 into the program globals.
    void ReadSystemParameters();

Q_SIGNALS:
    void reminderRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    void buildMenus();
    void buildToolBars();
    void buildStatusBar();
    void loadBackgroundFromConfig();
    void MPOP_GHBJTPClick();
    void m_helpClick();
    void m_AboutClick();
    void m_xtdlClick();
    void m_xgmimClick();
    void openReminder();

    QMdiArea *m_mdi = nullptr;
    BackgroundArea *m_background = nullptr;
    QTimer *m_timer = nullptr;
    QLabel *m_panels[3] = {nullptr, nullptr, nullptr};
    QHash<QString, QAction *> m_actions;
    QHash<QString, QToolBar *> m_bars;
    QHash<QString, std::function<void()>> m_openers;
    std::function<void()> m_reminderOpener;
    WindowRegistry m_windows;
    bool m_shown = false;
    bool m_reminderPending = false;
};

// The one main window of the program (null until it is created).
extern QPointer<TQuendrelMainForm> QuendrelMainForm;
