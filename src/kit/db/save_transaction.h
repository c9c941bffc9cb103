#pragma once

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
class SaveTransaction {
public:
    explicit SaveTransaction(Database &db);   // begins the transaction (throws DbError)
    ~SaveTransaction();
    SaveTransaction(const SaveTransaction &) = delete;
    SaveTransaction &operator=(const SaveTransaction &) = delete;

    Database &database() { return m_db; }
    // DataSet::applyUpdates inside this transaction; throws DbError (UpdateConflict for a row
    // changed meanwhile by someone else).
    void apply(DataSet &set, const QString &table, const QStringList &keyFields);
    // Commits; then every applied cache accepts its changes. When the commit fails, throws
    // DbError and the caches keep their changes pending.
    void commit();

private:
    void cancelAll();

    Database &m_db;
    std::vector<QPointer<DataSet>> m_applied;
    bool m_done = false;
};
