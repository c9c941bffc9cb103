/*
 * One function-local static context owns the program's database connection and creates the report
 * objects on their first request.
 */
#include "app_context.h"

#include "report_objects.h"

AppContext::AppContext() = default;
AppContext::~AppContext() = default;

AppContext &AppContext::instance()
{
    static AppContext ctx;
    return ctx;
}

Database &AppContext::db()
{
    if (!m_db)
        throw DbError(QStringLiteral("数据库尚未连接"));
    return *m_db;
}

void AppContext::setDatabase(std::unique_ptr<Database> db)
{
    m_db = std::move(db);
}

std::unique_ptr<Database> AppContext::takeDatabase()
{
    // Leaves the context without a database, so db() throws DbError until setDatabase is called
    // again.
    return std::move(m_db);
}

ReportObjects &AppContext::reports()
{
    if (!m_reports)
        m_reports = std::make_unique<ReportObjects>();
    return *m_reports;
}
