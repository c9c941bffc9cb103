#include "enter_as_tab.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

EnterAsTab::EnterAsTab(QWidget *window, Mode mode)
    : QObject(window)
    , m_window(window)
    , m_mode(mode)
{
    qApp->installEventFilter(this);
}

bool EnterAsTab::insideWindow(const QWidget *widget) const
{
    return m_window && (widget == m_window || m_window->isAncestorOf(widget));
}

// Whether the widget or one of its parents up to the window is a T.
template<class T> bool EnterAsTab::insideA(const QWidget *widget) const
{
    for (const QWidget *w = widget; w; w = w->parentWidget()) {
        if (qobject_cast<const T *>(w))
            return true;
        if (w == m_window)
            break;
    }
    return false;
}

bool EnterAsTab::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter)
        return false;
    if ((key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // Only the key as the focus widget receives it: one that widget ignored travels on to its
    // parents and must keep going (a grid's Enter in an editing window).
    auto *widget = qobject_cast<QWidget *>(watched);
    if (!widget || widget != QApplication::focusWidget() || !insideWindow(widget))
        return false;

    if (auto *button = qobject_cast<QAbstractButton *>(widget);
        button && !qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button)) {
        button->click();
        return true;
    }
    if (insideA<QPlainTextEdit>(widget) || insideA<QTextEdit>(widget))
        return false;
    if (m_mode == Mode::EditingWindow && insideA<QAbstractItemView>(widget))
        return false;

    // A Tab sent to the window moves the focus on from the focus widget exactly as the Tab key
    // would, staying inside the window (or its MDI sub-window).
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QCoreApplication::sendEvent(m_window, &tab);
    return true;
}
