#pragma once

#include <QLockFile>
#include <QObject>

#include <memory>

class QLocalServer;

// Keeps the program to one running instance per user. The first instance holds a lock file
// (which a crashed instance does not leave stuck: a lock whose process is gone is taken over) and
// listens on a local socket; a second start reaches it there, asks it to come forward and ends.
class SingleInstanceGuard : public QObject {
    Q_OBJECT

public:
    explicit SingleInstanceGuard(const QString &key = QStringLiteral("QuendrelMutex"), QObject *parent = nullptr);
    ~SingleInstanceGuard() override;

    enum class Result {
        Acquired,      // this is the only instance and now holds the lock
        AnotherRuns,   // another instance holds it and has been asked to come forward
        Failed,        // the lock could not be taken or checked at all (see errorText)
    };
    Result tryAcquire();
    // Why the lock failed, for the operator.
    QString errorText() const { return m_error; }

    QString lockPath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

Q_SIGNALS:
    void activationRequested();

private:
    QString m_lockPath;
    QString m_serverName;
    QString m_error;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
