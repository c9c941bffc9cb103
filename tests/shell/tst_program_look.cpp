// The program's look whatever the machine: Chinese locale and texts, one CJK font, its own icon;
// and a second start that finds the program still at its connection questions.
#include "grid_date_edit.h"
#include "program_look.h"
#include "quendrel_main_form.h"
#include "single_instance_guard.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QFont>
#include <QFontInfo>
#include <QIcon>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QUuid>
#include <QtTest>

class TstProgramLook : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // As on a machine set up in English.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        ApplyProgramLook(*qApp);
    }
    void chineseLocaleAndDates();
    void qtDialogsSpeakChinese_data();
    void qtDialogsSpeakChinese();
    void oneCjkFontFamily();
    void programIcon();
    void readOnlyBoxesLookReadOnly();
    void secondStartDuringConnectionQuestion();
};

void TstProgramLook::chineseLocaleAndDates()
{
    QCOMPARE(QLocale().language(), QLocale::Chinese);
    QCOMPARE(QLocale().territory(), QLocale::China);
    // Grids, editors and prints show this form, which the machine's locale does not change.
    QCOMPARE(GridDateEdit::toText(QDate(1970, 7, 4)), QStringLiteral("1970-07-04"));
    QCOMPARE(GridDateEdit::toText(QDate(2026, 12, 12)), QStringLiteral("2026-12-12"));
    QCOMPARE(GridDateEdit::fromText(QStringLiteral("1970-07-04")), QDate(1970, 7, 4));
}

void TstProgramLook::qtDialogsSpeakChinese_data()
{
    QTest::addColumn<QString>("context");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("chinese");
    QTest::newRow("file type: folder") << "QAbstractFileIconProvider" << "Folder" << "文件夹";
    QTest::newRow("file type: file") << "QAbstractFileIconProvider" << "%1 File" << "%1 文件";
    QTest::newRow("file dialog") << "QFileDialog" << "Look in:" << "查找范围：";
    QTest::newRow("print preview") << "QPrintPreviewDialog" << "Fit width" << "适应宽度";
}

void TstProgramLook::qtDialogsSpeakChinese()
{
    QFETCH(QString, context);
    QFETCH(QString, source);
    QFETCH(QString, chinese);
    QCOMPARE(QCoreApplication::translate(context.toLatin1().constData(), source.toLatin1().constData()), chinese);
}

void TstProgramLook::oneCjkFontFamily()
{
    QCOMPARE(QApplication::font().family(), QString::fromLatin1(ProgramFontFamily));
    // The family is there, so Latin and Chinese text come from the same font.
    QCOMPARE(QFontInfo(QApplication::font()).family(), QString::fromLatin1(ProgramFontFamily));
    QWidget w;
    QCOMPARE(w.font().family(), QString::fromLatin1(ProgramFontFamily));
    // Fonts made for prints start from it too.
    QCOMPARE(QFont().family(), QString::fromLatin1(ProgramFontFamily));
}

void TstProgramLook::programIcon()
{
    QVERIFY(!ProgramIcon().isNull());
    QVERIFY(!QApplication::windowIcon().isNull());
    QCOMPARE(QApplication::windowIcon().pixmap(32).toImage(), ProgramIcon().pixmap(32).toImage());
}

// What a box shows behind its text: a pixel near its right edge, inside the frame.
static QColor boxFill(QWidget *box)
{
    const QImage image = box->grab().toImage();
    return image.pixelColor(image.width() - 6, image.height() / 2);
}

void TstProgramLook::readOnlyBoxesLookReadOnly()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *editable = new QLineEdit;
    auto *line = new QLineEdit;
    line->setReadOnly(true);
    auto *memo = new QPlainTextEdit;
    memo->setReadOnly(true);
    auto *date = new QDateEdit;
    date->setReadOnly(true);
    for (QWidget *w : {static_cast<QWidget *>(editable), static_cast<QWidget *>(line), static_cast<QWidget *>(memo),
                       static_cast<QWidget *>(date)})
        layout->addWidget(w);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    const QColor white = window.palette().color(QPalette::Base);
    const QColor face = window.palette().color(QPalette::Window);
    QVERIFY(white != face);
    QCOMPARE(boxFill(editable), white);
    QCOMPARE(boxFill(line), face);
    QCOMPARE(memo->viewport()->palette().color(memo->viewport()->backgroundRole()), face);
    QCOMPARE(boxFill(date->findChild<QLineEdit *>()), face);

    // A box that changes its mind changes its look.
    line->setReadOnly(false);
    editable->setReadOnly(true);
    memo->setReadOnly(false);
    QCOMPARE(boxFill(line), white);
    QCOMPARE(boxFill(editable), face);
    QCOMPARE(memo->viewport()->palette().color(memo->viewport()->backgroundRole()), white);
}

void TstProgramLook::secondStartDuringConnectionQuestion()
{
    const QString key = QStringLiteral("QuendrelTest-") + QUuid::createUuid().toString(QUuid::Id128);
    SingleInstanceGuard first(key);
    QCOMPARE(first.tryAcquire(), SingleInstanceGuard::Result::Acquired);
    TQuendrelMainForm form;   // not shown yet: the start-up still waits on the connection
    QWidget *raised = nullptr;
    QObject::connect(&first, &SingleInstanceGuard::activationRequested, &form,
                     [&] { raised = form.bringProgramForward(); });

    QDialog question;   // the retry question or the link settings
    QTimer::singleShot(0, [&] {
        SingleInstanceGuard second(key);
        QCOMPARE(second.tryAcquire(), SingleInstanceGuard::Result::AnotherRuns);
        QTRY_VERIFY(raised != nullptr);
        question.reject();
    });
    question.exec();
    QCOMPARE(raised, &question);
}

QTEST_MAIN(TstProgramLook)
#include "tst_program_look.moc"
