#pragma once

#include "database.h"

#include <QObject>

#include <memory>

class ReportObjects;

// What one window of the program tells the others it stored, so that they show it without
// reaching into each other.
class AppNotices : public QObject {
    Q_OBJECT

Q_SIGNALS:
    // The department window saved: departments added, renamed, moved (re-coded) or deleted,
    // and every staff row's department code brought in step.
    void departmentsSaved();
};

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

    AppNotices &notices() { return m_notices; }

private:
    AppContext();
    ~AppContext();
    std::unique_ptr<Database> m_db;
    std::unique_ptr<ReportObjects> m_reports;
    AppNotices m_notices;
};

// Short form used throughout the windows.
inline Database &AppDb() { return AppContext::instance().db(); }
