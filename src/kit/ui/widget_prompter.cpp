#include "widget_prompter.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QStyle>

namespace {

// The window manager writes the caption in the title bar beside its icon and buttons, in a
// font of its own, often bold. A box sized for a short text alone shows "Q…" there; one as
// wide as the caption with that room beside it shows the whole caption.
void makeRoomForCaption(QMessageBox &box)
{
    QFont titleFont = box.font();
    titleFont.setBold(true);
    const QFontMetrics metrics(titleFont);
    const int barHeight = qMax(box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box), metrics.height() + 8);
    const int needed = metrics.horizontalAdvance(box.windowTitle()) + 5 * barHeight;
    // The box fixes its own size from its layout's minimum when shown: widen the layout.
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum), grid->rowCount(), 0, 1,
                      grid->columnCount());
}

} // namespace

Prompter::Answer WidgetPrompter::present(const Message &message)
{
    QMessageBox::Icon icon = QMessageBox::Information;
    switch (message.icon) {
    case Icon::Information: icon = QMessageBox::Information; break;
    case Icon::Warning: icon = QMessageBox::Warning; break;
    case Icon::Stop: icon = QMessageBox::Critical; break;
    case Icon::Question: icon = QMessageBox::Question; break;
    }

    // Texts may carry user data (names, file paths, driver messages): never read them as HTML.
    // Callers may end lines with a bare carriage return, which a plain-text label would not break.
    QString text = message.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));

    QMessageBox box(icon, message.caption, text, QMessageBox::NoButton, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);

    QPushButton *ok = nullptr;
    QPushButton *yes = nullptr;
    QPushButton *no = nullptr;
    QPushButton *cancel = nullptr;
    if (message.buttons == Buttons::Ok) {
        ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
        box.setEscapeButton(ok);
        box.setDefaultButton(ok);
    } else {
        yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
        no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
        if (message.buttons == Buttons::YesNoCancel) {
            cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
            box.setEscapeButton(cancel);
        } else {
            box.setEscapeButton(no);
        }
        QPushButton *defaultButton = message.defaultAnswer == Answer::No ? no : yes;
        box.setDefaultButton(defaultButton);
        // Enter presses the default button even where the focus rests on another one.
        for (QPushButton *b : {yes, no, cancel}) {
            if (b && b != defaultButton)
                b->setAutoDefault(false);
        }
    }

    makeRoomForCaption(box);
    box.exec();
    const auto *clicked = box.clickedButton();
    if (clicked == nullptr)
        return cancel ? Answer::Cancel : (no ? Answer::No : Answer::Ok);
    if (clicked == yes)
        return Answer::Yes;
    if (clicked == no)
        return Answer::No;
    if (clicked == cancel)
        return Answer::Cancel;
    return Answer::Ok;
}
