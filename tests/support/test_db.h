#pragma once

#include "database.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

// A fresh, empty database for one test, on the engine that QUENDREL_TEST_DB names ("sqlite", the
// default, or "pg"), inside a fresh temporary program folder that QUENDREL_HOME points at.
// PostgreSQL is reached through QUENDREL_PG_HOST (a socket folder or host), QUENDREL_PG_PORT
// and QUENDREL_PG_USER (default "postgres"); each TestDb creates its own database there and
// drops it at the end.
class TestDb {
public:
    TestDb();
    ~TestDb();
    TestDb(const TestDb &) = delete;
    TestDb &operator=(const TestDb &) = delete;

    // Non-empty when the requested engine cannot be used here; tests QSKIP with it.
    static QString unavailableReason();
    static bool serverRequested();

    Database &db() { return *m_db; }
    // The temporary program folder (also QUENDREL_HOME while this object lives).
    QString programDir() const { return m_dir.path(); }
    // A second, independent connection to the same database.
    std::unique_ptr<Database> openSecond() const;
    // Connection parameters of the server database (server runs only).
    ServerParams serverParams() const { return m_params; }
    // Parameters of the server's maintenance database (server runs only).
    static ServerParams maintenanceParams();

private:
    QTemporaryDir m_dir;
    QString m_path;
    ServerParams m_params;
    QByteArray m_oldHome;
    std::unique_ptr<Database> m_db;
};

// Skips the current test function when the engine it runs on is not available.
#define QUENDREL_REQUIRE_DB()                                            \
    do {                                                                 \
        const QString reason_ = TestDb::unavailableReason();             \
        if (!reason_.isEmpty())                                          \
            QSKIP(qPrintable(reason_));                                  \
    } while (false)
