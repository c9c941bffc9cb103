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
    set.applyUpdates(m_db, table, keyFields);
}

void SaveTransaction::commit()
{
    if (m_done)
        throw DbError(QStringLiteral("保存事务已经结束"));
    m_done = true;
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
