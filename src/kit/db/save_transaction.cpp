/*
 * Runs one save across several caches: the constructor begins a transaction, apply() sends a
 * cache's pending rows and collects conflicting rows instead of stopping, and commit() either
 * throws them all or commits and lets each cache accept. Any path that does not end in a good
 * commit rolls back first, then calls cancelApply() on each registered cache still alive.
 */
#include "save_transaction.h"

#include "data_set.h"
#include "database.h"

SaveTransaction::SaveTransaction(Database &db)
    : m_db(db)
{
    m_db.begin();
}

SaveTransaction::~SaveTransaction()
{
    if (m_done)
        return;
    m_db.rollback();
    cancelAll();
}

void SaveTransaction::apply(DataSet &set, const QString &table, const QStringList &keyFields)
{
    if (m_done)
        throw DbError(QStringLiteral("保存事务已经结束"));
    // Registered first: a failed apply also needs cancelApply() once the rollback is done.
    m_applied.push_back(&set);
    try {
        set.applyUpdates(m_db, table, keyFields);
    } catch (const UpdateConflict &conflict) {
        m_conflicts << conflict.rows();
    }
}

void SaveTransaction::commit()
{
    if (m_done)
        throw DbError(QStringLiteral("保存事务已经结束"));
    // Set first so the destructor adds nothing, whichever way commit ends; each failing branch
    // rolls back itself.
    m_done = true;
    if (!m_conflicts.isEmpty()) {
        m_db.rollback();
        cancelAll();
        throw UpdateConflict(m_conflicts);
    }
    try {
        m_db.commit();
    } catch (...) {
        m_db.rollback();
        cancelAll();
        throw;
    }
    for (const QPointer<DataSet> &set : m_applied)
        if (set)
            set->commitUpdates();
    m_applied.clear();
}

void SaveTransaction::cancelAll()
{
    for (const QPointer<DataSet> &set : m_applied)
        if (set)
            set->cancelApply();
    m_applied.clear();
}

void TakeStoredRows(Database &db, const UpdateConflict &conflict)
{
    // One read per cache and table, in the order the save met them.
    QList<ConflictRow> groups;
    QList<QList<int>> bookmarks;
    for (const ConflictRow &row : conflict.rows()) {
        if (!row.set)
            continue;
        // Linear search: rows (A,T),(B,T),(A,T) give two groups, A's bookmarks being the first and
        // third.
        qsizetype i = 0;
        while (i < groups.size() && !(groups[i].set == row.set && groups[i].table == row.table))
            ++i;
        if (i == groups.size()) {
            groups << row;
            bookmarks << QList<int>();
        }
        bookmarks[i] << row.bookmark;
    }
    for (qsizetype i = 0; i < groups.size(); ++i)
        if (groups[i].set)
            groups[i].set->takeStoredRows(db, groups[i].table, groups[i].keyFields, bookmarks[i]);
}
