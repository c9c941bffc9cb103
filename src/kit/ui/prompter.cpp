/*
 * Gives each kind of box its fixed caption, icon and buttons, then hands the message to present(),
 * which a derived prompter implements. Only askDestructive changes the default button, to No;
 * every other question keeps Yes as the Enter answer.
 */
#include "prompter.h"

QString Prompter::programTitle()
{
    return QStringLiteral("Quendrel");
}

QString Prompter::questionCaption()
{
    return QStringLiteral("提示信息");
}

QString Prompter::connectionCaption()
{
    return QStringLiteral("提示");
}

void Prompter::info(const QString &text)
{
    present({Icon::Information, programTitle(), text, Buttons::Ok});
}

void Prompter::warning(const QString &text)
{
    present({Icon::Warning, programTitle(), text, Buttons::Ok});
}

void Prompter::error(const QString &text)
{
    present({Icon::Stop, programTitle(), text, Buttons::Ok});
}

Prompter::Answer Prompter::ask(const QString &text)
{
    // Leaves the default answer at Yes, so Enter answers Yes here.
    return present({Icon::Question, questionCaption(), text, Buttons::YesNo});
}

Prompter::Answer Prompter::askDestructive(const QString &text)
{
    return present({Icon::Question, questionCaption(), text, Buttons::YesNo, Answer::No});
}

Prompter::Answer Prompter::askYesNoCancel(const QString &text)
{
    return present({Icon::Question, questionCaption(), text, Buttons::YesNoCancel});
}

Prompter::Answer Prompter::askConnectionRetry(const QString &text)
{
    // A stop icon on a question, with its own shorter caption than the ordinary questions.
    return present({Icon::Stop, connectionCaption(), text, Buttons::YesNo});
}
