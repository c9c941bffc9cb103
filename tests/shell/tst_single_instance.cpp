#include "single_instance_guard.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QUuid>
#include <QtTest>

#include <sys/wait.h>
#include <unistd.h>

namespace {

// A key of this test alone, so that runs side by side never meet.
QString uniqueKey()
{
    return QStringLiteral("QuendrelTest-") + QUuid::createUuid().toString(QUuid::Id128);
}

// The number of a process that has just ended.
qint64 deadPid()
{
    const pid_t child = fork();
    if (child == 0)
        _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

} // namespace

class TstSingleInstance : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void secondStartSignalsTheFirst();
    void staleLockIsTakenOver();
    void lockErrorIsReported();
};

void TstSingleInstance::secondStartSignalsTheFirst()
{
    const QString key = uniqueKey();
    auto first = std::make_unique<SingleInstanceGuard>(key);
    QCOMPARE(first->tryAcquire(), SingleInstanceGuard::Result::Acquired);
    QSignalSpy raised(first.get(), &SingleInstanceGuard::activationRequested);

    SingleInstanceGuard second(key);
    QCOMPARE(second.tryAcquire(), SingleInstanceGuard::Result::AnotherRuns);
    QVERIFY(raised.wait(5000));
    QCOMPARE(raised.size(), 1);

    // Once the first has ended, the next start runs.
    first.reset();
    SingleInstanceGuard third(key);
    QCOMPARE(third.tryAcquire(), SingleInstanceGuard::Result::Acquired);
}

void TstSingleInstance::staleLockIsTakenOver()
{
    const QString key = uniqueKey();
    SingleInstanceGuard guard(key);

    // What an instance that crashed leaves behind: its lock file, naming a process that is
    // gone, and its socket file.
    QByteArray content;
    {
        QLockFile real(guard.lockPath());
        QVERIFY(real.tryLock(0));
        QFile f(guard.lockPath());
        QVERIFY(f.open(QIODevice::ReadOnly));
        content = f.readAll();
        real.unlock();
    }
    content = QByteArray::number(deadPid()) + content.mid(content.indexOf('\n'));
    {
        QFile f(guard.lockPath());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        QFile socket(guard.serverName());
        QVERIFY(socket.open(QIODevice::WriteOnly));
    }

    QCOMPARE(guard.tryAcquire(), SingleInstanceGuard::Result::Acquired);
    // It listens again: a further start reaches it.
    QSignalSpy raised(&guard, &SingleInstanceGuard::activationRequested);
    SingleInstanceGuard second(key);
    QCOMPARE(second.tryAcquire(), SingleInstanceGuard::Result::AnotherRuns);
    QVERIFY(raised.wait(5000));
}

void TstSingleInstance::lockErrorIsReported()
{
    // A folder where the lock file goes: no instance holds it, yet it cannot be taken. The start
    // must say so rather than end quietly as if another instance ran.
    const QString key = uniqueKey();
    SingleInstanceGuard guard(key);
    QVERIFY(QDir().mkdir(guard.lockPath()));
    const auto removeFolder = qScopeGuard([&guard] { QDir().rmdir(guard.lockPath()); });
    QCOMPARE(guard.tryAcquire(), SingleInstanceGuard::Result::Failed);
    QVERIFY2(guard.errorText().contains(guard.lockPath()), qPrintable(guard.errorText()));
    QVERIFY(guard.errorText().startsWith(QStringLiteral("无法建立程序锁文件")));
}

QTEST_GUILESS_MAIN(TstSingleInstance)
#include "tst_single_instance.moc"
