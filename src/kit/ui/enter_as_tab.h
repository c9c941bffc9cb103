#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Makes Enter act as Tab in one window: plain Enter or Return moves the focus to the next
// widget in the tab order. Exceptions: a focused push or tool button is pressed; a multi-line
// editor makes a new line; in an editing window a grid (or its cell editor) keeps the key.
// Check boxes and radio buttons are fields here and pass the focus on.
//
// The filter lives as a child of the window and watches the application's events, so it sees
// the key before the focused widget or a dialog's default button does, whichever widget has
// the focus. Popups (combo lists, completers) are windows of their own and are left alone.
class EnterAsTab : public QObject {
    Q_OBJECT

public:
    enum class Mode { Dialog, EditingWindow };

    EnterAsTab(QWidget *window, Mode mode);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool insideWindow(const QWidget *widget) const;
    template<class T> bool insideA(const QWidget *widget) const;

    QPointer<QWidget> m_window;
    Mode m_mode;
};
