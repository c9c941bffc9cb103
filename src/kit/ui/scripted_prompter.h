#pragma once

#include "prompter.h"

#include <QList>
#include <QStringList>

// A prompter for tests: shows nothing, records every box in order and answers the questions
// from a queue. A question with no answer queued, or with a queued answer that is not one of
// its buttons, never blocks: it is recorded in errors(), warned about, and answered as if the
// box had been closed (Cancel, else No).
class ScriptedPrompter : public Prompter {
public:
    struct Shown {
        Message message;
        Answer answer = Answer::Ok;
    };

    // Queues answers for the next questions, in order.
    void answer(Answer next);
    void answer(std::initializer_list<Answer> next);

    const QList<Shown> &shown() const { return m_shown; }
    QStringList texts() const;
    Shown last() const;                                 // the latest box; empty when none was shown
    int pendingAnswers() const { return int(m_answers.size()); }
    const QStringList &errors() const { return m_errors; }
    void clear();                                       // forgets boxes, answers and errors

protected:
    Answer present(const Message &message) override;

private:
    QList<Shown> m_shown;
    QList<Answer> m_answers;
    QStringList m_errors;
};
