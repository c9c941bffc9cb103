#pragma once

#include <QKeySequence>
#include <QString>
#include <QStyle>

#include <functional>

class QAction;
class QObject;
class QToolBar;
class QWidget;

// What the operator chose at "数据已经修改，需要保存吗？".
enum class SaveAnswer {
    Saved,       // Yes, and the save succeeded: go on
    Discarded,   // No: go on without saving
    Stay,        // Cancel, or Yes and the save failed: the window stays with every change
};

// The save question of every editing window before it closes or reloads with pending changes.
// `save` returns false when the save failed (it has said so itself).
SaveAnswer AskToSaveChanges(const std::function<bool()> &save);

// The close question of `window`: true when it may close. An MDI child comes to the front before
// it is asked. With nothing pending it closes without asking, and so it does after a No given earlier in the same closing round (CloseRound); a No
// given in a round that was called off counts for nothing afterwards.
bool MayCloseAfterAsking(const QObject *window, bool pending, const std::function<bool()> &save);

// The toolbar most editing windows share: 增加 (Ctrl+A), 删除 (Ctrl+D), 保存 (Ctrl+S), a rule,
// 返回 (Ctrl+Q). The buttons are named AppendBtn, the given delete name, SaveBtn and CloseBtn.
struct EditingToolBar {
    QToolBar *bar = nullptr;
    QAction *append = nullptr;
    QAction *remove = nullptr;
    QAction *save = nullptr;
    QAction *close = nullptr;
};
EditingToolBar MakeEditingToolBar(QWidget *window, const QString &deleteName = QStringLiteral("DelBtn"));

// A button of an editing window's own toolbar whose short-cut works anywhere in that window and
// nowhere else.
QAction *AddWindowAction(QWidget *window, QToolBar *bar, const QString &name, const QString &caption,
                         QStyle::StandardPixmap icon, const QKeySequence &shortcut);
