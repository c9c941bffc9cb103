#pragma once

#include <QString>

#include <functional>

class QTabWidget;
class QWidget;

// A value an editor holds that its field refused: it stays in the editor, and whatever would
// leave it waits, with one message a try. The editor losing the focus to a click tells it; the
// move that same click asks for then waits without telling it again. A command (保存, 返回, Enter
// in the editor ...) is a new try: it tells it again.
namespace RefusedValue {

// Tells the refusal, unless this message was told already in the action being handled (until
// the event loop next goes round) and no new try began since.
void tell(const QString &message);
// A command the operator gave, or a key he pressed again: its refusal is told again.
void newTry();

// Brings the editor into view and gives it the focus: the window (an MDI child) forward, and
// every tab or page that holds it.
void show(QWidget *editor);

// Whatever the operator does to leave a refused value on the pages of `tabs` waits while
// `waits` (which tells it and brings it forward) says so: another tab (a click or the wheel on
// the tab bar, Ctrl+Tab, Ctrl+PageUp/PageDown), each a new try, and the focus moved into
// another editor on the pages (a click, Tab) while `refusedEditor` names one holding a refused
// value, as it does after it was told. The program itself may still turn the tabs.
void guardPages(QTabWidget *tabs, std::function<QWidget *()> refusedEditor, std::function<bool()> waits);

} // namespace RefusedValue
