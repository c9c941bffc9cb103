#pragma once

#include "database.h"

#include <QString>
#include <QtGlobal>

// The PostgreSQL server a benchmark measures on, named by the same variables as ./test's throwaway
// cluster (QUENDREL_PG_HOST, QUENDREL_PG_PORT, QUENDREL_PG_USER); no host: no server run.
inline ServerParams BenchServerParams(const QString &database)
{
    ServerParams p;
    p.host = qEnvironmentVariable("QUENDREL_PG_HOST");
    p.port = qEnvironmentVariableIntValue("QUENDREL_PG_PORT");
    p.user = qEnvironmentVariable("QUENDREL_PG_USER", QStringLiteral("postgres"));
    p.database = database;
    return p;
}
