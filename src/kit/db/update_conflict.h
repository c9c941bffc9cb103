#pragma once

#include "database.h"

// A pending row could not be written because the row in the database is no longer the one the
// cache loaded: another operator changed or deleted it since. The save fails as a whole.
class UpdateConflict : public DbError {
public:
    UpdateConflict(const QString &table, const QString &key)
        : DbError(QStringLiteral("记录已被其他用户修改或删除，保存失败（%1：%2）").arg(table, key)),
          m_table(table), m_key(key)
    {
    }
    QString table() const { return m_table; }
    // The key of the row, as "Field=value" pairs.
    QString key() const { return m_key; }

private:
    QString m_table;
    QString m_key;
};
