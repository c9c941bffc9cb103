#include "editing_window.h"

#include "prompter.h"
#include "ui_services.h"

#include <QAction>
#include <QToolBar>
#include <QWidget>

SaveAnswer AskToSaveChanges(const std::function<bool()> &save)
{
    switch (UiServices::prompter().askYesNoCancel(QStringLiteral("数据已经修改，需要保存吗？"))) {
    case Prompter::Answer::Yes:
        // A failed save keeps the window open with every change, rather than losing them.
        return save() ? SaveAnswer::Saved : SaveAnswer::Stay;
    case Prompter::Answer::No:
        return SaveAnswer::Discarded;
    default:
        return SaveAnswer::Stay;
    }
}

QAction *AddWindowAction(QWidget *window, QToolBar *bar, const QString &name, const QString &caption,
                         QStyle::StandardPixmap icon, const QKeySequence &shortcut)
{
    QAction *action = bar->addAction(window->style()->standardIcon(icon), caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(action);
    return action;
}
