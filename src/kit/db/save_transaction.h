#pragma once

#include "update_conflict.h"

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <vector>

class Database;
class DataSet;

// One save of a window: a transaction in which the pending rows of several caches are sent, and
// which makes the caches accept their changes only after the commit went through.
//
//     SaveTransaction save(db);
//     save.apply(staff, "H_Staffer", {"Id"});
//     save.apply(contracts, "H_HTGL", {"Id"});
//     db.execute(...);          // statements that need the rows above
//     save.commit();
//
// Leaving the scope without commit() (an exception, a return) rolls back; every cache then keeps
// all its changes pending, generated keys removed, so that saving again sends each row once.
//
// Rows changed meanwhile by another operator do not stop the save at the first: the rest is still
// sent, so that commit() can name them all in one UpdateConflict, and rolls back.
class SaveTransaction {
public:
    explicit SaveTransaction(Database &db);   // begins the transaction (throws DbError)
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction &) = delete;
    SaveTransaction &operator=(const SaveTransaction &) = delete;

    Database &database() { return m_db; }
    // DataSet::applyUpdates inside this transaction; throws DbError. Rows changed meanwhile by
    // someone else are kept for commit() to name.
    void apply(DataSet &set, const QString &table, const QStringList &keyFields);
    // A write of the caller's own statements that found its row changed meanwhile.
    void addConflict(const ConflictRow &row) { m_conflicts << row; }
    bool hasConflicts() const { return !m_conflicts.isEmpty(); }
    // Commits; then every applied cache accepts its changes. With conflicts it rolls back and
    // throws UpdateConflict naming all of them; when the commit fails, throws DbError. The
    // caches then keep their changes pending.
    void commit();

private:
    void cancelAll();

    Database &m_db;
    std::vector<QPointer<DataSet>> m_applied;
    QList<ConflictRow> m_conflicts;
    bool m_done = false;
};
