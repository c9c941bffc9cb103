// The program's application object keeps every exception a handler lets escape away from Qt's
// event loop: the operator is told, and the program goes on.
#include "database.h"
#include "program_application.h"
#include "scripted_ui.h"

#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <stdexcept>

Q_DECLARE_METATYPE(std::function<void()>)

namespace {

// A box whose key presses run a given handler.
class KeyBox : public QWidget {
public:
    std::function<void()> onKey;

protected:
    void keyPressEvent(QKeyEvent *) override { onKey(); }
};

} // namespace

class TstProgramApplication : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void escapingExceptionIsTold_data();
    void escapingExceptionIsTold();
};

void TstProgramApplication::escapingExceptionIsTold_data()
{
    QTest::addColumn<std::function<void()>>("fault");
    QTest::addColumn<QString>("message");
    QTest::newRow("database") << std::function<void()>([] { throw DbError(QStringLiteral("字段“对应列号”的值“abc”类型不符")); })
                              << QStringLiteral("字段“对应列号”的值“abc”类型不符");
    QTest::newRow("standard") << std::function<void()>([] { throw std::runtime_error("bad thing"); })
                              << QStringLiteral("操作未能完成！\nbad thing");
    QTest::newRow("anything else") << std::function<void()>([] { throw 42; }) << QStringLiteral("操作未能完成！");
}

void TstProgramApplication::escapingExceptionIsTold()
{
    QFETCH(std::function<void()>, fault);
    QFETCH(QString, message);
    ScriptedUi ui;

    // A button's slot, a key handler and a timer: each failure is told once, and the next
    // event is handled as usual.
    QPushButton button(QStringLiteral("导入数据"));
    int clicks = 0;
    QObject::connect(&button, &QPushButton::clicked, [&] {
        if (++clicks == 1)
            fault();
    });
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(ui.prompter.texts(), QStringList{message});
    QTest::mouseClick(&button, Qt::LeftButton);
    QCOMPARE(clicks, 2);

    KeyBox box;
    box.onKey = fault;
    box.show();
    QVERIFY(QTest::qWaitForWindowExposed(&box));
    QTest::keyClick(&box, Qt::Key_Return);
    QCOMPARE(ui.prompter.texts(), (QStringList{message, message}));

    bool after = false;
    QTimer::singleShot(0, &button, fault);
    QTimer::singleShot(0, &button, [&] { after = true; });
    QTRY_VERIFY(after);
    QCOMPARE(ui.prompter.texts(), (QStringList{message, message, message}));
}

int main(int argc, char **argv)
{
    ProgramApplication app(argc, argv);
    TstProgramApplication test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_program_application.moc"
