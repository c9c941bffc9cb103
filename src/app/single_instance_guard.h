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

    // True: this is the only instance and now holds the lock. False: another instance runs and
    // has been asked to bring its main window forward.
    bool tryAcquire();

    QString lockPath() const { return m_lockPath; }
    QString serverName() const { return m_serverName; }

Q_SIGNALS:
    void activationRequested();

private:
    QString m_lockPath;
    QString m_serverName;
    std::unique_ptr<QLockFile> m_lock;
    QLocalServer *m_server = nullptr;
};
