#pragma once

#include "data_set.h"
#include "database.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariantList>

// One row that another operator changed or deleted since the window read it.
struct ConflictRow {
    QString table;
    QStringList keyFields;
    QVariantList key;          // the row's key as read
    QPointer<DataSet> set;     // the cache holding the row; null for a statement of the window's own
    int bookmark = -1;         // the row in `set`
    QString item;              // for a statement of the window's own: what it wrote (a picture column)
};

// Pending rows could not be written because the rows in the database are no longer the ones the
// caches read: another operator changed or deleted them since. The save fails as a whole, and
// names every such row it met, so that the operator can take their stored version
// (TakeStoredRows) and save the rest. Other refusals of a save are DbErrors of their own kinds.
class UpdateConflict : public DbError {
public:
    explicit UpdateConflict(QList<ConflictRow> rows)
        : DbError(QStringLiteral("记录已被其他操作员修改或删除，保存失败（%1：%2）")
                      .arg(rows.value(0).table, keyText(rows.value(0)))),
          m_rows(std::move(rows))
    {
    }
    const QList<ConflictRow> &rows() const { return m_rows; }
    // The table and key of the first row; the key as "Field=value" pairs.
    QString table() const { return m_rows.value(0).table; }
    QString key() const { return keyText(m_rows.value(0)); }

    static QString keyText(const ConflictRow &row)
    {
        QStringList parts;
        for (qsizetype i = 0; i < row.keyFields.size(); ++i)
            parts << row.keyFields.at(i) + QLatin1Char('=') + row.key.value(i).toString();
        return parts.join(QLatin1Char(','));
    }

private:
    QList<ConflictRow> m_rows;
};

// Takes the stored version of the conflicting rows that are cached: each is read again from the
// database (one deleted there leaves its cache), dropping the operator's change to it and nothing
// else. Rows of no cache are left to the caller. Throws DbError.
void TakeStoredRows(Database &db, const UpdateConflict &conflict);
