#pragma once

#include "file_dialogs.h"

#include <QList>
#include <QStringList>

// File dialogs for tests: records every dialog asked for and returns queued paths in order
// (an empty path stands for Cancel). A dialog with nothing queued is recorded in errors(),
// warned about, and cancelled.
class ScriptedFileDialogs : public FileDialogs {
public:
    void choose(const QString &path);      // queues the next answer; empty: the operator cancels
    void cancelNext() { choose({}); }

    const QList<Request> &requests() const { return m_requests; }
    Request last() const;                  // the latest request; empty when none was made
    int pendingAnswers() const { return int(m_answers.size()); }
    const QStringList &errors() const { return m_errors; }
    void clear();

protected:
    QString run(const Request &request) override;

private:
    QList<Request> m_requests;
    QStringList m_answers;
    QStringList m_errors;
};
