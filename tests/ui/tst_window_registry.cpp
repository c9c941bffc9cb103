#include "close_query.h"
#include "editing_window.h"
#include "scripted_ui.h"
#include "window_registry.h"

#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QtTest>

namespace {

// What the event loop does between two commands: frees the windows that closed (a window
// that closes itself frees its frame in a second step).
void processDeferredDeletes()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// A modal dialog that, once running, tries to open a second one of its kind and then closes
// with the result it was given.
class ProbeDialog : public QDialog {
    Q_OBJECT

public:
    static inline int alive = 0;
    static inline int created = 0;

    ProbeDialog(WindowRegistry *registry, int result, bool freesItself)
    {
        ++alive;
        ++created;
        if (freesItself)
            setAttribute(Qt::WA_DeleteOnClose);
        QTimer::singleShot(0, this, [this, registry, result] {
            nestedResult = registry->openModal<ProbeDialog>(registry, QDialog::Accepted, false);
            seenOpen = registry->find<ProbeDialog>() == this;
            done(result);
        });
    }
    ~ProbeDialog() override { --alive; }

    static inline int nestedResult = -1;
    static inline bool seenOpen = false;
};

class ChildA : public QWidget {
    Q_OBJECT

public:
    static inline int alive = 0;
    ChildA() { ++alive; }
    ~ChildA() override { --alive; }
};

class ChildB : public QWidget {
    Q_OBJECT
};

// A child that answers its close query from a list of verdicts (yes once the list is used up)
// and writes what happens into a shared log.
class GuardedChild : public QWidget, public CloseQuery {
    Q_OBJECT

public:
    GuardedChild(const QString &name, QList<bool> verdicts, QStringList *log)
        : m_verdicts(std::move(verdicts))
        , m_log(log)
    {
        setObjectName(name);
    }

    bool mayClose() override
    {
        const bool yes = m_verdicts.isEmpty() || m_verdicts.takeFirst();
        m_log->append(objectName() + (yes ? QStringLiteral(" may close") : QStringLiteral(" refuses")));
        return yes;
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!mayClose()) {
            event->ignore();
            return;
        }
        m_log->append(objectName() + QStringLiteral(" closed"));
    }

private:
    QList<bool> m_verdicts;
    QStringList *m_log;
};

// A window with unsaved changes that asks the editing windows' close question.
class EditingChild : public QWidget, public CloseQuery {
    Q_OBJECT

public:
    explicit EditingChild(const QString &name) { setObjectName(name); }
    bool mayClose() override { return MayCloseAfterAsking(this, true, [] { return false; }); }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (!mayClose())
            event->ignore();
    }
};

} // namespace

class TstWindowRegistry : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modalIsCreatedRunOnceAndFreed_data();
    void modalIsCreatedRunOnceAndFreed();
    void singleChildIsCreatedOnceAndBroughtForward();
    void singleChildClosedFromInsideIsGone();
    void maximisedChildrenFillTheArea();
    void shutDownAsksAllThenClosesLastToFirst_data();
    void shutDownAsksAllThenClosesLastToFirst();
    void aNoCountsForItsClosingOnly_data();
    void aNoCountsForItsClosingOnly();
};

void TstWindowRegistry::modalIsCreatedRunOnceAndFreed_data()
{
    QTest::addColumn<int>("result");
    QTest::addColumn<bool>("freesItself");
    QTest::newRow("accepted") << int(QDialog::Accepted) << false;
    QTest::newRow("rejected") << int(QDialog::Rejected) << false;
    QTest::newRow("frees itself on close") << int(QDialog::Accepted) << true;
}

void TstWindowRegistry::modalIsCreatedRunOnceAndFreed()
{
    QFETCH(int, result);
    QFETCH(bool, freesItself);
    ProbeDialog::created = 0;
    ProbeDialog::nestedResult = -1;
    ProbeDialog::seenOpen = false;

    WindowRegistry registry;
    QCOMPARE(registry.openModal<ProbeDialog>(&registry, result, freesItself), result);

    QCOMPARE(ProbeDialog::created, 1);                     // the nested call made no second one
    QCOMPARE(ProbeDialog::nestedResult, int(QDialog::Rejected));
    QVERIFY(ProbeDialog::seenOpen);
    processDeferredDeletes();
    QCOMPARE(ProbeDialog::alive, 0);
    QCOMPARE(registry.find<ProbeDialog>(), nullptr);
}

void TstWindowRegistry::singleChildIsCreatedOnceAndBroughtForward()
{
    QMdiArea area;
    area.show();
    WindowRegistry registry;
    int madeA = 0;
    auto makeA = [&] { ++madeA; return new ChildA; };

    ChildA *a = registry.openSingleChild<ChildA>(&area, makeA);
    QVERIFY(a->isVisible());
    QCOMPARE(area.activeSubWindow()->widget(), a);
    auto *b = registry.openSingleChild<ChildB>(&area, [] { return new ChildB; });
    QCOMPARE(area.activeSubWindow()->widget(), b);

    // Second opening: the same window comes forward, restored from minimised.
    area.activeSubWindow()->showMinimized();
    area.setActiveSubWindow(qobject_cast<QMdiSubWindow *>(b->parentWidget()));
    qobject_cast<QMdiSubWindow *>(a->parentWidget())->showMinimized();
    QCOMPARE(registry.openSingleChild<ChildA>(&area, makeA), a);
    QCOMPARE(madeA, 1);
    QCOMPARE(area.activeSubWindow()->widget(), a);
    QVERIFY(!area.activeSubWindow()->isMinimized());
    QCOMPARE(area.subWindowList().size(), 2);

    // Closing clears the reference at once and frees the window; the next opening makes a new one.
    QVERIFY(area.activeSubWindow()->close());
    QCOMPARE(registry.find<ChildA>(), nullptr);
    processDeferredDeletes();
    QCOMPARE(ChildA::alive, 0);
    QCOMPARE(area.subWindowList().size(), 1);
    QVERIFY(registry.openSingleChild<ChildA>(&area, makeA));
    QCOMPARE(madeA, 2);

    // One class serving two windows, told apart by key.
    auto *x = registry.openSingleChild<ChildB>(&area, QStringLiteral("x"), [] { return new ChildB; });
    QCOMPARE(registry.openSingleChild<ChildB>(&area, QStringLiteral("x"), [] { return new ChildB; }), x);
    QVERIFY(x != b);
    QCOMPARE(area.subWindowList().size(), 3);
}

// The second window opened maximised over a maximised first one fills the area too (it was left
// at its own small size, still marked maximised).
void TstWindowRegistry::maximisedChildrenFillTheArea()
{
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    WindowRegistry registry;
    const auto small = [] { auto *w = new ChildB; w->resize(200, 100); return w; };
    const auto fills = [&area](QWidget *w) {
        return w->parentWidget()->isMaximized() && w->parentWidget()->size() == area.viewport()->size();
    };
    ChildA *a = registry.openMaximisedChild<ChildA>(&area, WindowRegistry::makeOpened<ChildA>);
    QVERIFY(fills(a));
    ChildB *b = registry.openMaximisedChild<ChildB>(&area, small);
    QVERIFY(fills(b));
    // Closing the maximised one brings the other forward maximised, not at its restored size.
    b->close();   // as its own 返回 does
    QTRY_VERIFY(area.subWindowList().size() == 1 && fills(a));
}

void TstWindowRegistry::singleChildClosedFromInsideIsGone()
{
    QMdiArea area;
    area.show();
    WindowRegistry registry;
    ChildA *a = registry.openSingleChild<ChildA>(&area, [] { return new ChildA; });
    qobject_cast<QMdiSubWindow *>(a->parentWidget())->showMinimized();
    QCOMPARE(registry.find<ChildA>(), a);   // minimised is still open
    QVERIFY(a->close());                    // the window's own close command
    QCOMPARE(registry.find<ChildA>(), nullptr);
    processDeferredDeletes();
    QCOMPARE(ChildA::alive, 0);
    QCOMPARE(area.subWindowList().size(), 0);
}

void TstWindowRegistry::shutDownAsksAllThenClosesLastToFirst_data()
{
    // Three children opened a, b, c: c is on top, so the child order is c, b, a.
    QTest::addColumn<QList<bool>>("a");
    QTest::addColumn<QList<bool>>("b");
    QTest::addColumn<QList<bool>>("c");
    QTest::addColumn<bool>("mayClose");
    QTest::addColumn<bool>("closed");
    QTest::addColumn<QStringList>("log");
    QTest::addColumn<QStringList>("left");
    QTest::newRow("all agree") << QList<bool>{} << QList<bool>{} << QList<bool>{} << true << true
                               << QStringList{"c may close", "b may close", "a may close",
                                              "a may close", "a closed", "b may close", "b closed", "c may close", "c closed"}
                               << QStringList{};
    QTest::newRow("b refuses: nothing closes") << QList<bool>{} << QList<bool>{false} << QList<bool>{} << false << false
                                               << QStringList{"c may close", "b refuses"}
                                               << QStringList{"a", "b", "c"};
    QTest::newRow("b refuses at the second asking") << QList<bool>{} << QList<bool>{true, false} << QList<bool>{}
                                                    << true << false
                                                    << QStringList{"c may close", "b may close", "a may close",
                                                                   "a may close", "a closed", "b refuses"}
                                                    << QStringList{"b", "c"};
}

void TstWindowRegistry::shutDownAsksAllThenClosesLastToFirst()
{
    QFETCH(QList<bool>, a);
    QFETCH(QList<bool>, b);
    QFETCH(QList<bool>, c);
    QFETCH(bool, mayClose);
    QFETCH(bool, closed);
    QFETCH(QStringList, log);
    QFETCH(QStringList, left);

    QMdiArea area;
    area.show();
    WindowRegistry registry;
    QStringList happened;
    registry.openSingleChild<GuardedChild>(&area, QStringLiteral("a"), [&] { return new GuardedChild("a", a, &happened); });
    registry.openSingleChild<GuardedChild>(&area, QStringLiteral("b"), [&] { return new GuardedChild("b", b, &happened); });
    registry.openSingleChild<GuardedChild>(&area, QStringLiteral("c"), [&] { return new GuardedChild("c", c, &happened); });

    // As the main window does: ask all, then (its own question answered yes) close them.
    const bool may = WindowRegistry::mayCloseChildren(&area);
    QCOMPARE(may, mayClose);
    if (may)
        QCOMPARE(WindowRegistry::closeChildren(&area), closed);
    QCOMPARE(happened, log);

    processDeferredDeletes();
    QStringList open;
    for (QMdiSubWindow *sub : area.subWindowList(QMdiArea::CreationOrder))
        open.append(sub->widget()->objectName());
    QCOMPARE(open, left);
}

void TstWindowRegistry::aNoCountsForItsClosingOnly_data()
{
    // Two windows with changes, a then b: b is asked first and answers 否.
    QTest::addColumn<QString>("then");
    QTest::addColumn<Prompter::Answer>("aAnswers");
    QTest::addColumn<int>("questions");   // in the closing, then at b's own 返回
    QTest::newRow("a says 取消") << "" << Prompter::Answer::Cancel << 3;
    QTest::newRow("the closing is called off") << "call off" << Prompter::Answer::No << 3;
    QTest::newRow("the closing goes on") << "close" << Prompter::Answer::No << 2;
}

void TstWindowRegistry::aNoCountsForItsClosingOnly()
{
    QFETCH(QString, then);
    QFETCH(Prompter::Answer, aAnswers);
    QFETCH(int, questions);
    ScriptedUi ui;
    QMdiArea area;
    area.show();
    WindowRegistry registry;
    QPointer<EditingChild> a = registry.openSingleChild<EditingChild>(&area, QStringLiteral("a"), [] { return new EditingChild("a"); });
    QPointer<EditingChild> b = registry.openSingleChild<EditingChild>(&area, QStringLiteral("b"), [] { return new EditingChild("b"); });

    ui.prompter.answer({Prompter::Answer::No, aAnswers});
    const bool may = WindowRegistry::mayCloseChildren(&area);
    QCOMPARE(may, aAnswers == Prompter::Answer::No);
    QCOMPARE(ui.prompter.shown().size(), 2);
    if (then == QLatin1String("close")) {
        QVERIFY(WindowRegistry::closeChildren(&area));
    } else {
        if (then == QLatin1String("call off"))
            CloseRound::end();   // the exit question answered 否
        // b's No counted for that closing only: its own close asks again.
        ui.prompter.answer(Prompter::Answer::No);
        QVERIFY(b->close());
    }
    processDeferredDeletes();
    QCOMPARE(ui.prompter.shown().size(), questions);
    QVERIFY(!b);
    QCOMPARE(a.isNull(), then == QLatin1String("close"));
    QVERIFY(!CloseRound::isOpen());
    QVERIFY(ui.errors().isEmpty());
}

QTEST_MAIN(TstWindowRegistry)
#include "tst_window_registry.moc"
