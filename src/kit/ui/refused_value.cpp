#include "refused_value.h"

#include "prompter.h"
#include "ui_services.h"

#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QWidget>

namespace {

QString &toldText()
{
    static QString text;
    return text;
}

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

} // namespace RefusedValue
