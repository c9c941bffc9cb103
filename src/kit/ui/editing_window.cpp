/*
 * Implements the shared save-before-close dialogue of editing windows and the actions of their
 * common toolbar. AskToSaveChanges turns the Yes/No/Cancel answer and the result of the save into
 * a SaveAnswer. MayCloseAfterAsking wraps it for closing: it skips the question when nothing is
 * pending or the window already said No in the open CloseRound, and it records a new No there.
 * AddWindowAction attaches each toolbar action to its window, so the short-cut belongs to that
 * window alone.
 */
#include "editing_window.h"

#include "close_query.h"
#include "prompter.h"
#include "ui_services.h"

#include <QAction>
#include <QMdiArea>
#include <QMdiSubWindow>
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
    // Cancel, and any other answer the prompter may return, keeps the window with its changes.
    default:
        return SaveAnswer::Stay;
    }
}

bool MayCloseAfterAsking(const QObject *window, bool pending, const std::function<bool()> &save)
{
    // A window with nothing to save, or one that already agreed to discard in this round, closes
    // without a question.
    if (!pending || CloseRound::discardAgreed(window))
        return true;
    // The window the question is about comes to the front first (a shut-down asks several).
    if (auto *sub = window && window->parent() ? qobject_cast<QMdiSubWindow *>(window->parent()) : nullptr) {
        if (sub->isMinimized())
            sub->showNormal();
        if (QMdiArea *area = sub->mdiArea())
            area->setActiveSubWindow(sub);
    }
    switch (AskToSaveChanges(save)) {
    case SaveAnswer::Saved:
        return true;
    case SaveAnswer::Discarded:
        // Recorded only while a round is open, so a later close in the same round does not ask
        // again.
        CloseRound::agreeToDiscard(window);
        return true;
    case SaveAnswer::Stay:
        break;
    }
    return false;
}

QAction *AddWindowAction(QWidget *window, QToolBar *bar, const QString &name, const QString &caption,
                         QStyle::StandardPixmap icon, const QKeySequence &shortcut)
{
    // The icon comes from the window's style, so it matches the platform look.
    QAction *action = bar->addAction(window->style()->standardIcon(icon), caption);
    action->setObjectName(name);
    action->setShortcut(shortcut);
    // The short-cut fires while focus is anywhere in the window or its children, and nowhere else.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    // Adding the action to the window as well makes its short-cut work even when the toolbar is
    // hidden.
    window->addAction(action);
    return action;
}

EditingToolBar MakeEditingToolBar(QWidget *window, const QString &deleteName)
{
    EditingToolBar t;
    // The toolbar is created with the window as parent, which owns it; the caller places it.
    t.bar = new QToolBar(window);
    t.bar->setObjectName(QStringLiteral("ToolBar"));
    t.bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    t.append = AddWindowAction(window, t.bar, QStringLiteral("AppendBtn"), QStringLiteral("增加"),
                               QStyle::SP_FileDialogNewFolder, QKeySequence(Qt::CTRL | Qt::Key_A));
    t.remove = AddWindowAction(window, t.bar, deleteName, QStringLiteral("删除"), QStyle::SP_TrashIcon,
                               QKeySequence(Qt::CTRL | Qt::Key_D));
    t.save = AddWindowAction(window, t.bar, QStringLiteral("SaveBtn"), QStringLiteral("保存"),
                             QStyle::SP_DialogSaveButton, QKeySequence(Qt::CTRL | Qt::Key_S));
    t.bar->addSeparator();
    t.close = AddWindowAction(window, t.bar, QStringLiteral("CloseBtn"), QStringLiteral("返回"),
                              QStyle::SP_DialogCloseButton, QKeySequence(Qt::CTRL | Qt::Key_Q));
    return t;
}
