/*
 * Tests the interface services the program shows messages and dialogs through. While a ScriptedUi
 * is alive, UiServices hands out its scripted prompter, file dialogs and clock. These record every
 * request and answer from a queue, and each script mismatch becomes a warning and an error instead
 * of a blocked dialog. Once the ScriptedUi is gone, the widget versions are back. Tests of the
 * widget versions show real modal boxes and drive them with whenModal, which acts from inside the
 * box's own event loop. The last test checks AskToSaveChanges against each answer to its question.
 */
#include "editing_window.h"
#include "prompter.h"
#include "scripted_ui.h"
#include "ui_services.h"
#include "widget_file_dialogs.h"
#include "widget_prompter.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

Q_DECLARE_METATYPE(Prompter::Answer)
Q_DECLARE_METATYPE(Prompter::Buttons)
Q_DECLARE_METATYPE(Prompter::Icon)

namespace {

// One enumerator per Prompter method, so a data row can pick which method a test calls.
enum class Call { Info, Warning, Error, Ask, AskDestructive, AskYesNoCancel, AskConnectionRetry };

// info, warning and error return nothing, so the helper reports Ok for them. That lets one
// expected-answer column cover plain messages and questions alike.
Prompter::Answer call(Prompter &p, Call c, const QString &text)
{
    switch (c) {
    case Call::Info: p.info(text); return Prompter::Answer::Ok;
    case Call::Warning: p.warning(text); return Prompter::Answer::Ok;
    case Call::Error: p.error(text); return Prompter::Answer::Ok;
    case Call::Ask: return p.ask(text);
    case Call::AskDestructive: return p.askDestructive(text);
    case Call::AskYesNoCancel: return p.askYesNoCancel(text);
    case Call::AskConnectionRetry: return p.askConnectionRetry(text);
    }
    // Reached only for a value outside the enumerators.
    return Prompter::Answer::Ok;
}

// Runs act on the next modal window as soon as it is shown (the box runs its own event loop).
void whenModal(QObject *context, std::function<void(QWidget *)> act)
{
    // A zero-interval timer fires on every pass of whichever event loop is running, including the
    // box's own exec loop. It keeps polling until a modal widget is active. Parenting it to
    // context frees it with the test object even if no modal ever appears.
    auto *timer = new QTimer(context);
    QObject::connect(timer, &QTimer::timeout, context, [timer, act] {
        if (QWidget *modal = QApplication::activeModalWidget()) {
            // The timer is stopped before act runs, so it acts on one modal only, even when act
            // clicks or closes the box and that spins the event loop again.
            timer->deleteLater();
            timer->stop();
            act(modal);
        }
    });
    timer->start(0);
}

} // namespace

// Registering Call lets QTest data columns hold it.
Q_DECLARE_METATYPE(Call)

class TstUiServices : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void boxesHaveTheirCaptionsAndButtons_data();
    void boxesHaveTheirCaptionsAndButtons();
    void scriptMismatchesAreReportedNotBlocking();
    void widgetPrompterShowsChineseButtons_data();
    void widgetPrompterShowsChineseButtons();
    void boxIsWideEnoughForItsCaption_data();
    void boxIsWideEnoughForItsCaption();
    void enterPressesTheDefaultButton_data();
    void enterPressesTheDefaultButton();
    void scriptedUiReplacesAndRestoresServices();
    void scriptedFileDialogsRecordAndAnswer();
    void widgetSaveDialogProposesTheName();
    void saveQuestion_data();
    void saveQuestion();
};

void TstUiServices::boxesHaveTheirCaptionsAndButtons_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<Prompter::Answer>("scripted");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<Prompter::Icon>("icon");
    QTest::addColumn<Prompter::Buttons>("buttons");
    using A = Prompter::Answer;
    using I = Prompter::Icon;
    using B = Prompter::Buttons;
    // Plain messages carry the caption "Quendrel" and only an Ok button. Questions are captioned
    // "提示信息". The connection retry question is captioned "提示" and shows the Stop icon with Yes and
    // No.
    QTest::newRow("info") << Call::Info << A::Ok << "Quendrel" << I::Information << B::Ok;
    QTest::newRow("warning") << Call::Warning << A::Ok << "Quendrel" << I::Warning << B::Ok;
    QTest::newRow("error") << Call::Error << A::Ok << "Quendrel" << I::Stop << B::Ok;
    QTest::newRow("ask yes") << Call::Ask << A::Yes << "提示信息" << I::Question << B::YesNo;
    QTest::newRow("ask no") << Call::Ask << A::No << "提示信息" << I::Question << B::YesNo;
    QTest::newRow("destructive yes") << Call::AskDestructive << A::Yes << "提示信息" << I::Question << B::YesNo;
    QTest::newRow("save question cancel") << Call::AskYesNoCancel << A::Cancel << "提示信息" << I::Question << B::YesNoCancel;
    QTest::newRow("connection retry") << Call::AskConnectionRetry << A::Yes << "提示" << I::Stop << B::YesNo;
}

void TstUiServices::boxesHaveTheirCaptionsAndButtons()
{
    QFETCH(Call, call);
    QFETCH(Prompter::Answer, scripted);
    QFETCH(QString, caption);
    QFETCH(Prompter::Icon, icon);
    QFETCH(Prompter::Buttons, buttons);

    ScriptedUi ui;
    // An Ok-only box takes no scripted answer, as the info call in the next test shows. So only
    // questions get one, and it must be consumed, which pendingAnswers() == 0 checks.
    if (buttons != Prompter::Buttons::Ok)
        ui.prompter.answer(scripted);
    const QString text = QStringLiteral("数据已经修改，需要保存吗？");
    // The QFETCH above declares a local variable named call, which hides the helper, so the helper
    // is reached through the global scope.
    QCOMPARE(::call(UiServices::prompter(), call, text), scripted);

    QCOMPARE(ui.prompter.shown().size(), 1);
    const auto shown = ui.prompter.last();
    QCOMPARE(shown.message.text, text);
    QCOMPARE(shown.message.caption, caption);
    QCOMPARE(shown.message.icon, icon);
    QCOMPARE(shown.message.buttons, buttons);
    QCOMPARE(shown.answer, scripted);
    QCOMPARE(ui.prompter.pendingAnswers(), 0);
    QVERIFY2(ui.errors().isEmpty(), qPrintable(ui.errors().join(QLatin1Char('\n'))));
}

void TstUiServices::scriptMismatchesAreReportedNotBlocking()
{
    ScriptedUi ui;
    using A = Prompter::Answer;
    ui.prompter.info(QStringLiteral("导出成功！"));   // a plain message takes no answer
    QVERIFY(ui.errors().isEmpty());

    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unexpected question: 真的要退出系统吗？")));
    // With no scripted answer, ask returns No and askYesNoCancel returns Cancel. Each logs a
    // warning instead of waiting.
    QCOMPARE(ui.prompter.ask(QStringLiteral("真的要退出系统吗？")), A::No);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unexpected question: 数据已经修改")));
    QCOMPARE(ui.prompter.askYesNoCancel(QStringLiteral("数据已经修改，需要保存吗？")), A::Cancel);

    // Cancel is no answer to a Yes/No question: reported, and the question counts as closed.
    ui.prompter.answer({A::Cancel, A::Yes});
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("does not fit the question: 删除吗？")));
    QCOMPARE(ui.prompter.ask(QStringLiteral("删除吗？")), A::No);
    QCOMPARE(ui.prompter.ask(QStringLiteral("再问")), A::Yes);

    // Three errors: the two unexpected questions and the Cancel given to a Yes/No question. The
    // plain info adds none, but all five messages are recorded as shown.
    QCOMPARE(ui.prompter.errors().size(), 3);
    QCOMPARE(ui.prompter.texts(),
             QStringList({QStringLiteral("导出成功！"), QStringLiteral("真的要退出系统吗？"),
                          QStringLiteral("数据已经修改，需要保存吗？"), QStringLiteral("删除吗？"), QStringLiteral("再问")}));
}

void TstUiServices::widgetPrompterShowsChineseButtons_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QStringList>("buttonTexts");
    QTest::addColumn<QString>("click");   // empty: close the box with Escape
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("icon");
    QTest::addColumn<Prompter::Answer>("expected");
    using A = Prompter::Answer;
    const QStringList yesNo{QStringLiteral("是"), QStringLiteral("否")};
    const QStringList yesNoCancel{QStringLiteral("是"), QStringLiteral("否"), QStringLiteral("取消")};
    QTest::newRow("plain") << Call::Info << QStringList{QStringLiteral("确定")} << QStringLiteral("确定")
                           << "Quendrel" << int(QMessageBox::Information) << A::Ok;
    QTest::newRow("yes") << Call::Ask << yesNo << QStringLiteral("是") << "提示信息" << int(QMessageBox::Question) << A::Yes;
    QTest::newRow("no") << Call::Ask << yesNo << QStringLiteral("否") << "提示信息" << int(QMessageBox::Question) << A::No;
    QTest::newRow("escape on yes/no") << Call::Ask << yesNo << QString() << "提示信息" << int(QMessageBox::Question) << A::No;
    QTest::newRow("cancel") << Call::AskYesNoCancel << yesNoCancel << QStringLiteral("取消") << "提示信息"
                            << int(QMessageBox::Question) << A::Cancel;
    QTest::newRow("escape on yes/no/cancel") << Call::AskYesNoCancel << yesNoCancel << QString() << "提示信息"
                                             << int(QMessageBox::Question) << A::Cancel;
    QTest::newRow("connection retry") << Call::AskConnectionRetry << yesNo << QStringLiteral("是") << "提示"
                                      << int(QMessageBox::Critical) << A::Yes;
}

void TstUiServices::widgetPrompterShowsChineseButtons()
{
    QFETCH(Call, call);
    QFETCH(QStringList, buttonTexts);
    QFETCH(QString, click);
    QFETCH(QString, caption);
    QFETCH(int, icon);
    QFETCH(Prompter::Answer, expected);

    // The text would be bold markup if the box read it as rich text.
    const QString text = QStringLiteral("数据库连接错误！是否现在重新设置！\r<b>no such host</b>");
    bool seen = false;
    QString seenCaption;
    int seenIcon = -1;
    QStringList seenButtons;
    QString seenLabel;
    // A modal that is not a message box is closed so the test cannot hang. For the box itself, the
    // callback records caption, icon, button texts and the plain-text label before answering it.
    whenModal(this, [&](QWidget *modal) {
        auto *box = qobject_cast<QMessageBox *>(modal);
        if (!box) {
            modal->close();
            return;
        }
        seen = true;
        seenCaption = box->windowTitle();
        seenIcon = int(box->icon());
        for (QAbstractButton *b : box->buttons())
            seenButtons.append(b->text());
        for (QLabel *l : box->findChildren<QLabel *>())
            if (l->text().contains(QStringLiteral("no such host")) && l->textFormat() == Qt::PlainText)
                seenLabel = l->text();
        // Escape gives No on a Yes/No box and Cancel on a Yes/No/Cancel box, as the escape rows
        // expect.
        if (click.isEmpty()) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton *b : box->buttons())
            if (b->text() == click)
                b->click();
    });
    WidgetPrompter prompter;
    const Prompter::Answer answer = ::call(prompter, call, text);

    QVERIFY(seen);   // the box was modal and is gone now
    QCOMPARE(answer, expected);
    // Button order depends on the platform's layout of QMessageBox, so the button texts are
    // compared as sorted sets.
    seenButtons.sort();
    buttonTexts.sort();
    QCOMPARE(seenButtons, buttonTexts);
    QCOMPARE(seenCaption, caption);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenLabel, QStringLiteral("数据库连接错误！是否现在重新设置！\n<b>no such host</b>"));
}

void TstUiServices::boxIsWideEnoughForItsCaption_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<QString>("text");
    QTest::newRow("export done") << Call::Info << QStringLiteral("导出成功！");
    QTest::newRow("change failed") << Call::Warning << QStringLiteral("修改失败！");
    QTest::newRow("question") << Call::Ask << QStringLiteral("删除吗？");
    QTest::newRow("connection retry") << Call::AskConnectionRetry << QStringLiteral("重试？");
}

// The window manager writes the caption in the title bar, often bold, beside an icon and three
// buttons: a box as narrow as its short text shows "Q…" there.
void TstUiServices::boxIsWideEnoughForItsCaption()
{
    QFETCH(Call, call);
    QFETCH(QString, text);
    int width = 0;
    int needed = 0;
    whenModal(this, [&](QWidget *modal) {
        QFont bold = modal->font();
        bold.setBold(true);
        // The box must fit its title in a bold font plus 120 pixels for the icon and the title bar
        // buttons. For example, a title 80 pixels wide requires a box at least 200 pixels wide.
        needed = QFontMetrics(bold).horizontalAdvance(modal->windowTitle()) + 120;
        width = modal->width();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    WidgetPrompter prompter;
    ::call(prompter, call, text);
    // More than 120 shows the title is not empty, so the width check measures something.
    QVERIFY(needed > 120);
    QVERIFY2(width >= needed, qPrintable(QStringLiteral("%1 < %2").arg(width).arg(needed)));
}

void TstUiServices::enterPressesTheDefaultButton_data()
{
    QTest::addColumn<Call>("call");
    QTest::addColumn<Prompter::Answer>("expected");
    using A = Prompter::Answer;
    // Enter chooses Yes on ordinary questions and on the save question, but No on a destructive
    // one.
    QTest::newRow("question") << Call::Ask << A::Yes;
    QTest::newRow("save question") << Call::AskYesNoCancel << A::Yes;
    // Emptying the archive or overwriting the database takes a deliberate 是.
    QTest::newRow("destructive") << Call::AskDestructive << A::No;
}

void TstUiServices::enterPressesTheDefaultButton()
{
    QFETCH(Call, call);
    QFETCH(Prompter::Answer, expected);

    // The scripted twin records the default, so windows' tests can check it.
    {
        // The scope ends the ScriptedUi, restoring the widget prompter, before the real box below
        // is shown.
        ScriptedUi ui;
        // Yes is scripted only so the question is answered. The check is on the recorded default.
        ui.prompter.answer(Prompter::Answer::Yes);
        ::call(UiServices::prompter(), call, QStringLiteral("要清理演示数据吗？"));
        QCOMPARE(ui.prompter.last().message.defaultAnswer, expected);
    }

    bool seen = false;
    whenModal(this, [&](QWidget *modal) {
        seen = qobject_cast<QMessageBox *>(modal) != nullptr;
        // Return presses whatever button the box has as its default, so the returned answer
        // reveals that default.
        QTest::keyClick(modal, Qt::Key_Return);
    });
    WidgetPrompter prompter;
    QCOMPARE(::call(prompter, call, QStringLiteral("要清理演示数据吗？")), expected);
    QVERIFY(seen);
}

void TstUiServices::scriptedUiReplacesAndRestoresServices()
{
    {
        ScriptedUi ui;
        ui.clock.setNow(QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59)));
        QCOMPARE(&UiServices::prompter(), &ui.prompter);
        QCOMPARE(&UiServices::fileDialogs(), &ui.fileDialogs);
        // today() follows the time set on the scripted clock.
        QCOMPARE(UiServices::clock().today(), QDate(2023, 12, 31));
    }
    // After the scope closes, the widget services are installed again and the clock reads real
    // time, between two readings of the system clock.
    QVERIFY(dynamic_cast<WidgetPrompter *>(&UiServices::prompter()));
    QVERIFY(dynamic_cast<WidgetFileDialogs *>(&UiServices::fileDialogs()));
    const QDateTime before = QDateTime::currentDateTime();
    const QDateTime now = UiServices::clock().now();
    QVERIFY(now >= before && now <= QDateTime::currentDateTime());
}

void TstUiServices::scriptedFileDialogsRecordAndAnswer()
{
    ScriptedUi ui;
    using K = FileDialogs::Kind;
    // Scripted choices are used in order by the next dialogs of any kind: the save dialog gets the
    // first path, the open dialog is cancelled and returns an empty string, and the picture dialog
    // gets the photo.
    ui.fileDialogs.choose(QStringLiteral("/tmp/职员档案20240101.xls"));
    ui.fileDialogs.cancelNext();
    ui.fileDialogs.choose(QStringLiteral("/tmp/photo.jpg"));

    FileDialogs &d = UiServices::fileDialogs();
    QCOMPARE(d.saveFile(QStringLiteral("导出"), QStringLiteral("职员档案20240101"), QStringLiteral("Excel 文件 (*.xls)")),
             QStringLiteral("/tmp/职员档案20240101.xls"));
    QCOMPARE(d.openFile(QStringLiteral("打开"), QStringLiteral("备份文件 (*.Bak)"), QStringLiteral("/tmp")), QString());
    QCOMPARE(d.openPicture(QStringLiteral("照片")), QStringLiteral("/tmp/photo.jpg"));
    // The fourth dialog finds nothing scripted. It logs a warning and returns an empty string, is
    // still recorded as a request, and is the single error counted below.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("unexpected file dialog: 文件夹")));
    QCOMPARE(d.chooseFolder(QStringLiteral("文件夹")), QString());

    const auto &r = ui.fileDialogs.requests();
    QCOMPARE(r.size(), 4);
    QCOMPARE(r[0].kind, K::SaveFile);
    QCOMPARE(r[0].proposedName, QStringLiteral("职员档案20240101"));
    QCOMPARE(r[0].filter, QStringLiteral("Excel 文件 (*.xls)"));
    QCOMPARE(r[1].kind, K::OpenFile);
    QCOMPARE(r[1].folder, QStringLiteral("/tmp"));
    QCOMPARE(r[2].kind, K::OpenPicture);
    // With no filter of its own the picture dialog offers what the program can load.
    QCOMPARE(r[2].filter, FileDialogs::loadablePictureFilter());
    QVERIFY(r[2].filter.contains(QStringLiteral("*.jpg")) && r[2].filter.contains(QStringLiteral("*.bmp")));
    QCOMPARE(r[3].kind, K::ChooseFolder);
    QCOMPARE(ui.errors().size(), 1);
}

void TstUiServices::widgetSaveDialogProposesTheName()
{
    QTemporaryDir dir;
    const QString proposed = dir.filePath(QStringLiteral("职员档案20240101"));
    QString title;
    QStringList filters;
    // A modal that is not a file dialog is closed. QFileDialog::accept is protected, so the call
    // goes through QDialog's public accept, which still runs the file dialog's override and keeps
    // the proposed name as the choice.
    whenModal(this, [&](QWidget *modal) {
        auto *dialog = qobject_cast<QFileDialog *>(modal);
        if (!dialog) {
            modal->close();
            return;
        }
        title = dialog->windowTitle();
        filters = dialog->nameFilters();
        static_cast<QDialog *>(dialog)->accept();
    });
    WidgetFileDialogs dialogs;
    // With an empty title the save dialog is titled "另存为", and it offers only the given filter.
    const QString chosen = dialogs.saveFile({}, proposed, QStringLiteral("Excel 文件 (*.xls)"));
    QCOMPARE(title, QStringLiteral("另存为"));
    QCOMPARE(filters, QStringList{QStringLiteral("Excel 文件 (*.xls)")});
    QCOMPARE(chosen, proposed);
}

QTEST_MAIN(TstUiServices)
void TstUiServices::saveQuestion_data()
{
    QTest::addColumn<Prompter::Answer>("answer");
    QTest::addColumn<bool>("saveSucceeds");
    QTest::addColumn<int>("saves");
    QTest::addColumn<SaveAnswer>("expected");
    using A = Prompter::Answer;
    // On Yes the save runs once, giving Saved if it succeeds and Stay if it fails. No discards
    // without saving, and Cancel stays without saving.
    QTest::newRow("yes, saved") << A::Yes << true << 1 << SaveAnswer::Saved;
    QTest::newRow("yes, save failed: stay") << A::Yes << false << 1 << SaveAnswer::Stay;
    QTest::newRow("no") << A::No << true << 0 << SaveAnswer::Discarded;
    QTest::newRow("cancel") << A::Cancel << true << 0 << SaveAnswer::Stay;
}

void TstUiServices::saveQuestion()
{
    QFETCH(Prompter::Answer, answer);
    QFETCH(bool, saveSucceeds);
    QFETCH(int, saves);
    QFETCH(SaveAnswer, expected);
    ScriptedUi ui;
    ui.prompter.answer(answer);
    int saved = 0;
    // The callback counts its runs and returns the row's result, so each row checks both the
    // answer and whether the save was tried.
    QCOMPARE(AskToSaveChanges([&] { ++saved; return saveSucceeds; }), expected);
    QCOMPARE(saved, saves);
    QCOMPARE(ui.prompter.last().message.text, QStringLiteral("数据已经修改，需要保存吗？"));
    QCOMPARE(ui.prompter.last().message.caption, QStringLiteral("提示信息"));
    QCOMPARE(ui.prompter.last().message.buttons, Prompter::Buttons::YesNoCancel);
    QVERIFY(ui.errors().isEmpty());
}

#include "tst_ui_services.moc"
