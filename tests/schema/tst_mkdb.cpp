/*
 * Runs the database-creation tool as a separate process and checks its exit codes, messages and
 * the files it leaves behind. The mkdb helper starts the program at the path fixed by the build
 * and captures both output streams. staffCount then opens the resulting file through
 * Database::openEmbedded and counts the staff rows. One test covers creating a file, refusing an
 * existing one and --keep-existing; the other covers the synthetic-staff option and rejected
 * arguments.
 */
#include "database.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

class TstMkdb : public QObject {
    Q_OBJECT

private:
    // Outcome of one tool run, with both streams decoded as UTF-8.
    struct Result {
        int exitCode;
        QString out;
        QString err;
    };
    static Result mkdb(const QStringList &args)
    {
        QProcess p;
        p.start(QStringLiteral(QUENDREL_MKDB_PATH), args);
        // Waits at most 120000 ms, two minutes. A run that takes longer, or that does not exit
        // normally, yields exitCode -1, so a hang or crash never passes as a real code.
        if (!p.waitForFinished(120000))
            return {-1, {}, {}};
        return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
                QString::fromUtf8(p.readAllStandardError())};
    }
    static int staffCount(const QString &path)
    {
        auto db = Database::openEmbedded(path);
        return db->scalar(QStringLiteral("SELECT count(*) FROM H_Staffer")).toInt();
    }

private Q_SLOTS:
    void createsRefusesAndKeeps();
    void options();
};

void TstMkdb::createsRefusesAndKeeps()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("program/Quendrel.db"));
    QCOMPARE(mkdb({path}).exitCode, 0);
    // 40 is the staff count that demoDataIsConsistent also expects from demo data.
    QCOMPARE(staffCount(path), 40);

    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Keeps the exact bytes so the later runs can be shown to leave the file untouched.
    const QByteArray before = f.readAll();
    f.close();

    const Result again = mkdb({path});
    // Without options, a second run on the same path must fail and name the path on standard
    // error.
    QVERIFY(again.exitCode != 0);
    QVERIFY(again.err.contains(path));
    const Result kept = mkdb({path, QStringLiteral("--keep-existing")});
    QCOMPARE(kept.exitCode, 0);
    QVERIFY(kept.out.contains(QStringLiteral("exists, left alone")));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), before);
}

void TstMkdb::options()
{
    QTemporaryDir dir;
    const QString synthetic = dir.filePath(QStringLiteral("Synthetic.db"));
    QCOMPARE(mkdb({synthetic, QStringLiteral("--no-demo"), QStringLiteral("--synthetic"), QStringLiteral("7")}).exitCode, 0);
    QCOMPARE(staffCount(synthetic), 7);

    const QString bad = dir.filePath(QStringLiteral("Bad.db"));
    // Exit code 2 is returned for a non-numeric count, a negative count and a missing path. None
    // of these runs may create Bad.db.
    QCOMPARE(mkdb({bad, QStringLiteral("--synthetic"), QStringLiteral("many")}).exitCode, 2);
    QCOMPARE(mkdb({bad, QStringLiteral("--synthetic"), QStringLiteral("-3")}).exitCode, 2);
    QCOMPARE(mkdb({}).exitCode, 2);
    QVERIFY(!QFileInfo::exists(bad));
}

QTEST_GUILESS_MAIN(TstMkdb)
#include "tst_mkdb.moc"
