#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs one statement on a SQLite file from another process (python3's sqlite3 module) and
// commits at once, without waiting for locks: "committed", or SQLite's refusal ("database is
// locked"). Locks that this process holds on the file keep that process out; tests QSKIP when
// HasPython3() is false.
inline bool HasPython3()
{
    return QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import sqlite3")}) == 0;
}

inline QString CommitInAnotherProcess(const QString &path, const QString &statement)
{
    static const char *script = "import sqlite3, sys\n"
                                "c = sqlite3.connect(sys.argv[1], timeout=0)\n"
                                "try:\n"
                                "    c.execute(sys.argv[2])\n"
                                "    c.commit()\n"
                                "    print('committed')\n"
                                "except sqlite3.OperationalError as e:\n"
                                "    print(e)\n";
    QProcess p;
    p.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromLatin1(script), path, statement});
    if (!p.waitForFinished(30000))
        return QStringLiteral("python3 did not finish");
    return QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError()).trimmed();
}
