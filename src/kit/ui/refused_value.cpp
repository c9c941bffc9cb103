#include "refused_value.h"

#include "prompter.h"
#include "ui_services.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

#include <utility>

namespace {

QString &toldText()
{
    static QString text;
    return text;
}

class PageGuard : public QObject {
public:
    PageGuard(QTabWidget *tabs, std::function<QWidget *()> refusedEditor, std::function<bool()> waits)
        : QObject(tabs)
        , m_tabs(tabs)
        , m_refusedEditor(std::move(refusedEditor))
        , m_waits(std::move(waits))
    {
        tabs->installEventFilter(this);
        for (QWidget *w : tabs->findChildren<QWidget *>())
            w->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
            if (watched == m_tabs->tabBar()) {
                // Turned when the button is let go, as a command is: a message shown with the
                // button still down would not get the keyboard.
                const int tab = m_tabs->tabBar()->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint());
                if (tab < 0 || tab == m_tabs->currentIndex() || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
                    return false;
                m_pressedTab = tab;
                return true;
            }
            // A click into another editor that has the focus already (the program gave it when
            // it turned the tab): no focus comes in to tell it.
            if (auto *w = qobject_cast<QWidget *>(watched); w && w->hasFocus() && movesAway(w))
                return m_waits();
            break;
        case QEvent::MouseButtonRelease:
            if (watched == m_tabs->tabBar() && m_pressedTab >= 0) {
                const int tab = std::exchange(m_pressedTab, -1);
                if (tab == m_tabs->tabBar()->tabAt(static_cast<QMouseEvent *>(event)->position().toPoint())
                    && !turnWaits())
                    m_tabs->setCurrentIndex(tab);
                return true;
            }
            break;
        case QEvent::Wheel:
            return watched == m_tabs->tabBar() && turnWaits();
        case QEvent::KeyPress:
            if (watched == m_tabs) {
                const auto *key = static_cast<QKeyEvent *>(event);
                const bool turns = (key->modifiers() & Qt::ControlModifier)
                    && (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_PageUp
                        || key->key() == Qt::Key_PageDown);
                return turns && turnWaits();
            }
            break;
        case QEvent::FocusIn: {
            // Only the operator's own moves: the program's (a tab turned, a message gone) pass.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::MouseFocusReason && reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason
                && reason != Qt::ShortcutFocusReason)
                break;
            if (auto *w = qobject_cast<QWidget *>(watched); w && movesAway(w))
                return m_waits();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    // `to` is another editor than the one holding a refused value (its own grid or combo keeps
    // it in its own way).
    bool movesAway(QWidget *to) const
    {
        QWidget *refused = m_refusedEditor();
        return refused && to != refused && !refused->isAncestorOf(to) && !to->isAncestorOf(refused);
    }

    bool turnWaits()
    {
        RefusedValue::newTry();
        return m_waits();
    }

    QTabWidget *m_tabs;
    int m_pressedTab = -1;   // pressed on the tab bar, turned to when let go there
    std::function<QWidget *()> m_refusedEditor;
    std::function<bool()> m_waits;
};

} // namespace

namespace RefusedValue {

void tell(const QString &message)
{
    if (!toldText().isNull() && toldText() == message)
        return;
    UiServices::prompter().error(message);
    // Only once the message has gone: the message box's own event loop does not end the action.
    toldText() = message;
    QTimer::singleShot(0, [] { toldText() = QString(); });
}

void newTry()
{
    toldText() = QString();
}

void show(QWidget *editor)
{
    if (!editor)
        return;
    for (QWidget *w = editor; w; w = w->parentWidget()) {
        QWidget *parent = w->parentWidget();
        if (auto *sub = qobject_cast<QMdiSubWindow *>(w)) {
            if (sub->isMinimized())
                sub->showNormal();
            if (QMdiArea *area = sub->mdiArea(); area && area->activeSubWindow() != sub)
                area->setActiveSubWindow(sub);
        }
        auto *stack = qobject_cast<QStackedWidget *>(parent);
        if (!stack)
            continue;
        if (auto *tabs = qobject_cast<QTabWidget *>(stack->parentWidget()))
            tabs->setCurrentWidget(w);
        else
            stack->setCurrentWidget(w);
    }
    editor->setFocus(Qt::OtherFocusReason);
}

void guardPages(QTabWidget *tabs, std::function<QWidget *()> refusedEditor, std::function<bool()> waits)
{
    new PageGuard(tabs, std::move(refusedEditor), std::move(waits));
}

} // namespace RefusedValue
