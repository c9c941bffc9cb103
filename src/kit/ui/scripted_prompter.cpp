/*
 * Stands in for the message boxes in tests. Each box is recorded with the answer it got, and
 * questions consume queued answers from the front. An answer that is missing, or is not one of the
 * box's buttons, is logged and replaced by what closing the box would give.
 */
#include "scripted_prompter.h"

#include <QDebug>

namespace {

bool fits(Prompter::Answer answer, Prompter::Buttons buttons)
{
    switch (answer) {
    case Prompter::Answer::Yes:
    case Prompter::Answer::No:
        // Yes and No fit both kinds of question.
        return buttons != Prompter::Buttons::Ok;
    case Prompter::Answer::Cancel:
        return buttons == Prompter::Buttons::YesNoCancel;
    case Prompter::Answer::Ok:
        return buttons == Prompter::Buttons::Ok;
    }
    // Reached only with a value outside the enum.
    return false;
}

Prompter::Answer closedWithoutChoice(Prompter::Buttons buttons)
{
    // Follows the real box's closing rule for questions; plain messages never reach this function.
    return buttons == Prompter::Buttons::YesNoCancel ? Prompter::Answer::Cancel : Prompter::Answer::No;
}

} // namespace

void ScriptedPrompter::answer(Answer next)
{
    m_answers.append(next);
}

void ScriptedPrompter::answer(std::initializer_list<Answer> next)
{
    for (Answer a : next)
        m_answers.append(a);
}

QStringList ScriptedPrompter::texts() const
{
    QStringList out;
    for (const Shown &s : m_shown)
        out.append(s.message.text);
    return out;
}

ScriptedPrompter::Shown ScriptedPrompter::last() const
{
    return m_shown.isEmpty() ? Shown{} : m_shown.last();
}

void ScriptedPrompter::clear()
{
    m_shown.clear();
    m_answers.clear();
    m_errors.clear();
}

Prompter::Answer ScriptedPrompter::present(const Message &message)
{
    // Plain messages consume no queued answer and always answer Ok.
    Answer result = Answer::Ok;
    if (message.buttons != Buttons::Ok) {
        QString problem;
        if (m_answers.isEmpty()) {
            problem = QStringLiteral("unexpected question: %1").arg(message.text);
        } else {
            // An answer is consumed even when it does not fit, so the next question gets the
            // answer queued after it.
            const Answer next = m_answers.takeFirst();
            if (fits(next, message.buttons))
                result = next;
            else
                problem = QStringLiteral("scripted answer does not fit the question: %1").arg(message.text);
        }
        if (!problem.isEmpty()) {
            m_errors.append(problem);
            qWarning().noquote() << "ScriptedPrompter:" << problem;
            result = closedWithoutChoice(message.buttons);
        }
    }
    // Every box is recorded, including questions that produced an error.
    m_shown.append({message, result});
    return result;
}
