/*
 * Answers file dialogs from a queue of paths, taken in order, and records every request.
 */
#include "scripted_file_dialogs.h"

#include <QDebug>

void ScriptedFileDialogs::choose(const QString &path)
{
    m_answers.append(path);
}

FileDialogs::Request ScriptedFileDialogs::last() const
{
    return m_requests.isEmpty() ? Request{} : m_requests.last();
}

void ScriptedFileDialogs::clear()
{
    m_requests.clear();
    m_answers.clear();
    m_errors.clear();
}

QString ScriptedFileDialogs::run(const Request &request)
{
    // Recorded before the queue is checked, so an unexpected dialog still appears in requests().
    m_requests.append(request);
    if (m_answers.isEmpty()) {
        const QString problem = QStringLiteral("unexpected file dialog: %1").arg(request.title);
        m_errors.append(problem);
        qWarning().noquote() << "ScriptedFileDialogs:" << problem;
        // With no answer queued, the dialog counts as cancelled.
        return {};
    }
    return m_answers.takeFirst();
}
