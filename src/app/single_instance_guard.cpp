#include "single_instance_guard.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>

#include <unistd.h>

namespace {

// The user's private runtime folder where there is one, so that no other user can hold our lock
// or our socket; else the temporary folder, under a name with the user's number.
QString guardFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QDir(runtime).exists() ? runtime : QDir::tempPath();
}

} // namespace

SingleInstanceGuard::SingleInstanceGuard(const QString &key, QObject *parent)
    : QObject(parent)
{
    const QString name = QStringLiteral("%1-%2").arg(key).arg(::getuid());
    const QDir folder(guardFolder());
    m_lockPath = folder.filePath(name + QStringLiteral(".lock"));
    m_serverName = folder.filePath(name + QStringLiteral(".socket"));
}

SingleInstanceGuard::~SingleInstanceGuard()
{
    if (m_server)
        m_server->close();
}

SingleInstanceGuard::Result SingleInstanceGuard::tryAcquire()
{
    m_error.clear();
    m_lock = std::make_unique<QLockFile>(m_lockPath);
    m_lock->setStaleLockTime(0);   // only a lock whose process is gone counts as stale
    if (!m_lock->tryLock(0)) {
        // Held by another instance only when the lock names its owner; anything else (no right
        // to write there, a folder in the lock file's place) would leave the program silently
        // unable to start.
        qint64 pid = 0;
        QString host, application;
        if (m_lock->error() != QLockFile::LockFailedError || !m_lock->getLockInfo(&pid, &host, &application)) {
            const QString why = m_lock->error() == QLockFile::PermissionError ? QStringLiteral("没有在该文件夹中建立文件的权限")
                                : m_lock->error() == QLockFile::LockFailedError ? QStringLiteral("该位置的锁文件无法读取")
                                                                                : QStringLiteral("文件系统拒绝了这个操作");
            m_error = QStringLiteral("无法建立程序锁文件“%1”：%2。").arg(m_lockPath, why);
            m_lock.reset();
            return Result::Failed;
        }
        // Another instance runs: ask it to come forward.
        QLocalSocket socket;
        socket.connectToServer(m_serverName);
        if (socket.waitForConnected(2000)) {
            socket.write("raise\n");
            socket.waitForBytesWritten(2000);
            socket.disconnectFromServer();
        }
        m_lock.reset();
        return Result::AnotherRuns;
    }
    m_server = new QLocalServer(this);
    QLocalServer::removeServer(m_serverName);   // a socket left by a crashed instance
    if (m_server->listen(m_serverName)) {
        connect(m_server, &QLocalServer::newConnection, this, [this] {
            // Being reached is the whole request; what was sent does not matter.
            while (QLocalSocket *c = m_server->nextPendingConnection()) {
                c->deleteLater();
                Q_EMIT activationRequested();
            }
        });
    }
    return Result::Acquired;
}
