#pragma once

#include "database.h"

#include <memory>

// The shared objects every window reaches: the one database connection of the program. The main
// window sets it up at start; a test fixture may set up its own instead.
class AppContext {
public:
    static AppContext &instance();

    bool hasDatabase() const { return m_db != nullptr; }
    Database &db();                                  // throws DbError when no database is open
    void setDatabase(std::unique_ptr<Database> db);
    std::unique_ptr<Database> takeDatabase();

private:
    AppContext() = default;
    std::unique_ptr<Database> m_db;
};

// Short form used throughout the windows.
inline Database &AppDb() { return AppContext::instance().db(); }
