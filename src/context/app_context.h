#pragma once

#include "database.h"

#include <memory>

class ReportObjects;

// The shared objects every window reaches: the one database connection of the program and the
// report objects. The main window sets them up at start; a test fixture may set up its own.
class AppContext {
public:
    static AppContext &instance();

    bool hasDatabase() const { return m_db != nullptr; }
    Database &db();                                  // throws DbError when no database is open
    void setDatabase(std::unique_ptr<Database> db);
    std::unique_ptr<Database> takeDatabase();

    // MyRMReport, MyRMGridReport and their dataset links, made on first use.
    ReportObjects &reports();

private:
    AppContext();
    ~AppContext();
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ReportObjects> m_reports;
};

// Short form used throughout the windows.
inline Database &AppDb() { return AppContext::instance().db(); }
