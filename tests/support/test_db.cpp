/*
 * Implements TestDb. The constructor points QUENDREL_HOME at a fresh temporary folder, then opens
 * either an embedded database file there or a new, uniquely named PostgreSQL database created
 * through the maintenance database. The destructor closes that connection, drops the server
 * database and restores QUENDREL_HOME.
 */
#include "test_db.h"

#include <QAtomicInteger>
#include <QCoreApplication>
#include <QDir>
#include <QRandomGenerator>

bool TestDb::serverRequested()
{
    // "pg" in any letter case selects the server; every other value, unset included, means the
    // embedded engine.
    return qEnvironmentVariable("QUENDREL_TEST_DB").compare(QStringLiteral("pg"), Qt::CaseInsensitive) == 0;
}

QString TestDb::unavailableReason()
{
    if (serverRequested() && qEnvironmentVariableIsEmpty("QUENDREL_PG_HOST"))
        return QStringLiteral("no PostgreSQL test server (QUENDREL_PG_HOST is not set)");
    return {};
}

ServerParams TestDb::maintenanceParams()
{
    ServerParams p;
    p.host = qEnvironmentVariable("QUENDREL_PG_HOST");
    p.port = qEnvironmentVariableIntValue("QUENDREL_PG_PORT");
    p.user = qEnvironmentVariable("QUENDREL_PG_USER", QStringLiteral("postgres"));
    p.database = QStringLiteral("postgres");
    p.connectTimeoutSeconds = 10;
    return p;
}

TestDb::TestDb()
{
    if (!m_dir.isValid())
        throw DbError(QStringLiteral("cannot create a temporary folder"));
    // qgetenv gives a null array when the variable is unset, and the destructor tells that apart
    // from an empty value.
    m_oldHome = qgetenv("QUENDREL_HOME");
    qputenv("QUENDREL_HOME", QFile::encodeName(m_dir.path()));

    if (!serverRequested()) {
        m_path = QDir(m_dir.path()).filePath(QStringLiteral("Quendrel.db"));
        m_db = Database::createEmbedded(m_path);
        return;
    }

    // The process id, a per-process counter and a random number keep names apart across parallel
    // test processes and across several TestDb objects in one process.
    static QAtomicInteger<int> counter;
    // The name is ours alone (letters and digits), so it may stand in the statement as it is.
    const QString name = QStringLiteral("qtest_%1_%2_%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(counter.fetchAndAddRelaxed(1))
                             .arg(QRandomGenerator::global()->bounded(1000000));
    {
        // The admin connection lives only in this block, so it is closed before the new database
        // is opened.
        auto admin = Database::openServer(maintenanceParams());
        admin->execute(QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(name));
    }
    m_params = maintenanceParams();
    m_params.database = name;
    m_db = Database::openServer(m_params);
}

TestDb::~TestDb()
{
    // The test's own connection is closed first; FORCE then ends any other session still attached
    // to the database.
    m_db.reset();
    if (!m_params.database.isEmpty()) {
        // A failed drop is only warned about, because a destructor must not throw.
        try {
            auto admin = Database::openServer(maintenanceParams());
            admin->execute(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(m_params.database));
        } catch (const DbError &e) {
            qWarning("could not drop test database %s: %s", qPrintable(m_params.database), e.what());
        }
    }
    if (m_oldHome.isNull())
        qunsetenv("QUENDREL_HOME");
    else
        qputenv("QUENDREL_HOME", m_oldHome);
}

std::unique_ptr<Database> TestDb::openSecond() const
{
    // m_params.database is set only in server runs, so it decides the engine here.
    if (!m_params.database.isEmpty())
        return Database::openServer(m_params);
    return Database::openEmbedded(m_path);
}
