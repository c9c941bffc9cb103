#pragma once

#include "database.h"

#include <QSet>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Inserts many rows into one table through a single prepared statement. The columns are fixed
// when it is made and checked against the table dictionary; each row names its values by
// column, and a column a row leaves out is NULL.
class TableInserter {
public:
    TableInserter(Database &db, const QString &table, const QStringList &columns);

    // Throws DbError for a column the statement does not have, or when the insert fails.
    void insert(const QVariantMap &values);
    int count() const { return m_count; }

private:
    Database &m_db;
    QString m_table;
    QStringList m_columns;
    QSet<QString> m_known;
    QSqlQuery m_query;
    int m_count = 0;
};
