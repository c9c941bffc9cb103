/*
 * Tests EnterAsTab on a form of varied controls, in dialog mode and in editing-window mode. Each
 * data row focuses one control and sends one key with given modifiers. It then checks where the
 * focus went, how often the default button was clicked, what the memo holds and that the window is
 * still visible. Two further tests cover Enter in a table cell editor and focus wrapping inside
 * one MDI child.
 */
#include "enter_as_tab.h"

#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

// Needed so that the mode can be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(EnterAsTab::Mode)

namespace {

// A window with one of each kind of control, in tab order: a dialog, whose push button is the
// default button, so that a stray Enter would press it, or a plain editing window.
struct Form {
    // Declared before window, so owner is already set when window binds to *owner in the
    // constructor's initialiser list.
    std::unique_ptr<QWidget> owner;
    QWidget &window;
    // These are created without a parent. Adding them to the window's layout makes the window
    // their parent, so they are deleted with it.
    QLineEdit *first = new QLineEdit;
    QLineEdit *second = new QLineEdit;
    QCheckBox *check = new QCheckBox(QStringLiteral("在职"));
    QPlainTextEdit *memo = new QPlainTextEdit;
    QTableWidget *grid = new QTableWidget(2, 2);
    QPushButton *ok = new QPushButton(QStringLiteral("确认"));
    QLineEdit *last = new QLineEdit;
    // Counts every click on ok, whether from the focused button or from a default-button press.
    int clicks = 0;

    explicit Form(EnterAsTab::Mode mode)
        : owner(mode == EnterAsTab::Mode::Dialog ? new QDialog : new QWidget)
        , window(*owner)
    {
        auto *layout = new QVBoxLayout(&window);
        const QList<QWidget *> widgets{first, second, check, memo, grid, ok, last};
        for (QWidget *w : widgets) {
            // Object names are the tab-order indices "0" to "6"; tests look widgets up through
            // byName instead.
            w->setObjectName(QString::number(widgets.indexOf(w)));
            layout->addWidget(w);
        }
        ok->setDefault(true);
        QObject::connect(ok, &QPushButton::clicked, &window, [this] { ++clicks; });
        // The helper is created with the window as its parent and is not kept in any field.
        new EnterAsTab(&window, mode);
    }

    QWidget *byName(const QString &name)
    {
        const QMap<QString, QWidget *> names{{"first", first}, {"second", second}, {"check", check}, {"memo", memo},
                                             {"grid", grid},   {"ok", ok},         {"last", last}};
        // An unknown name gives null.
        return names.value(name);
    }
};

QString nameOf(Form &f, QWidget *w)
{
    const QStringList names{"first", "second", "check", "memo", "grid", "ok", "last"};
    for (const QString &n : names)
        if (f.byName(n) == w)
            return n;
    // A focus outside the form's named controls, such as a table's cell editor, is reported by its
    // class name, and no focus at all as "nothing".
    return w ? w->metaObject()->className() : QStringLiteral("nothing");
}

} // namespace

class TstEnterAsTab : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void enterMovesOnUnlessTheFocusKeepsIt_data();
    void enterMovesOnUnlessTheFocusKeepsIt();
    void gridCellEditorKeepsEnterInEditingWindow();
    void focusStaysInsideTheMdiChild();
};

void TstEnterAsTab::enterMovesOnUnlessTheFocusKeepsIt_data()
{
    QTest::addColumn<EnterAsTab::Mode>("mode");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focusAfter");
    QTest::addColumn<int>("clicks");
    QTest::addColumn<QString>("memoText");
    QTest::addColumn<bool>("dialogOpen");
    using M = EnterAsTab::Mode;
    // Keys and modifiers are stored as plain ints and cast back to Qt::Key and
    // Qt::KeyboardModifiers in the test.
    const int ret = Qt::Key_Return;
    const int none = Qt::NoModifier;
    QTest::newRow("line edit to next") << M::Dialog << "first" << ret << none << "second" << 0 << "" << true;
    QTest::newRow("keypad Enter") << M::Dialog << "first" << int(Qt::Key_Enter) << int(Qt::KeypadModifier)
                                  << "second" << 0 << "" << true;
    QTest::newRow("editing window line edit") << M::EditingWindow << "second" << ret << none << "check" << 0 << "" << true;
    QTest::newRow("check box is a field") << M::Dialog << "check" << ret << none << "memo" << 0 << "" << true;
    // A focused button takes Enter as a press in both modes: the focus stays on it and clicks
    // becomes 1.
    QTest::newRow("button is pressed") << M::Dialog << "ok" << ret << none << "ok" << 1 << "" << true;
    QTest::newRow("button in editing window") << M::EditingWindow << "ok" << ret << none << "ok" << 1 << "" << true;
    QTest::newRow("memo makes a new line") << M::Dialog << "memo" << ret << none << "memo" << 0 << "\n" << true;
    // The grid keeps Enter only in an editing window; in a dialog the focus passes on to ok
    // without pressing it.
    QTest::newRow("grid in editing window keeps Enter") << M::EditingWindow << "grid" << ret << none << "grid" << 0 << ""
                                                        << true;
    QTest::newRow("grid in dialog passes on") << M::Dialog << "grid" << ret << none << "ok" << 0 << "" << true;
    QTest::newRow("last wraps to first") << M::Dialog << "last" << ret << none << "first" << 0 << "" << true;
    // Enter with Ctrl is not ours (nor the dialog's).
    QTest::newRow("ctrl+Enter left alone") << M::Dialog << "first" << ret << int(Qt::ControlModifier) << "first" << 0
                                           << "" << true;
}

void TstEnterAsTab::enterMovesOnUnlessTheFocusKeepsIt()
{
    QFETCH(EnterAsTab::Mode, mode);
    QFETCH(QString, start);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focusAfter);
    QFETCH(int, clicks);
    QFETCH(QString, memoText);
    QFETCH(bool, dialogOpen);

    Form f(mode);
    f.window.show();
    f.window.activateWindow();
    // The window must be active before setFocus can give a control real keyboard focus.
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    QWidget *from = f.byName(start);
    from->setFocus();
    QCOMPARE(QApplication::focusWidget(), from);

    QTest::keyClick(from, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    QCOMPARE(nameOf(f, QApplication::focusWidget()), focusAfter);
    QCOMPARE(f.clicks, clicks);
    QCOMPARE(f.memo->toPlainText(), memoText);
    // dialogOpen is true in every row: no key sent here may close or hide the window.
    QCOMPARE(f.window.isVisible(), dialogOpen);
}

void TstEnterAsTab::gridCellEditorKeepsEnterInEditingWindow()
{
    Form f(EnterAsTab::Mode::EditingWindow);
    f.window.show();
    f.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f.window));
    f.grid->setFocus();
    f.grid->setCurrentCell(0, 1);
    // An item is set before editItem so that the cell has something to open an editor on; that
    // editor then becomes the focus widget, inside the grid.
    f.grid->setItem(0, 1, new QTableWidgetItem);
    f.grid->editItem(f.grid->item(0, 1));
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    QVERIFY(editor);
    QVERIFY(f.grid->isAncestorOf(editor));

    QTest::keyClicks(editor, QStringLiteral("A12"));
    QTest::keyClick(editor, Qt::Key_Return);

    // The grid's own editor handling took the key: the value is in, the focus back on the grid.
    QTRY_COMPARE(f.grid->item(0, 1)->text(), QStringLiteral("A12"));   // committed by a queued call
    QCOMPARE(QApplication::focusWidget(), f.grid);
}

void TstEnterAsTab::focusStaysInsideTheMdiChild()
{
    QMdiArea area;
    auto makeChild = [&](const QString &prefix) {
        auto *child = new QWidget;
        auto *layout = new QVBoxLayout(child);
        for (int i = 0; i < 2; ++i) {
            auto *edit = new QLineEdit;
            edit->setObjectName(prefix + QString::number(i));
            layout->addWidget(edit);
        }
        new EnterAsTab(child, EnterAsTab::Mode::EditingWindow);
        area.addSubWindow(child)->show();
        return child;
    };
    QWidget *a = makeChild(QStringLiteral("a"));
    makeChild(QStringLiteral("b"));
    area.show();
    area.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&area));

    auto *a1 = a->findChild<QLineEdit *>(QStringLiteral("a1"));
    // Child a is made the active subwindow before a1, the last field in its tab order, takes the
    // focus.
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(a->parentWidget()));
    a1->setFocus();
    QCOMPARE(QApplication::focusWidget(), a1);
    QTest::keyClick(a1, Qt::Key_Return);
    // Enter on the last field wraps to a0 within the same child rather than moving into child b.
    QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("a0"));
}

QTEST_MAIN(TstEnterAsTab)
#include "tst_enter_as_tab.moc"
