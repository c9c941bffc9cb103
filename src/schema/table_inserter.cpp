/*
 * Builds one INSERT with a placeholder per column, after checking each column against the table
 * dictionary. Each row is then bound in that column order, and only inserts that return count.
 */
#include "table_inserter.h"

#include "schema_tables.h"

TableInserter::TableInserter(Database &db, const QString &table, const QStringList &columns)
    : m_db(db), m_table(table), m_columns(columns), m_known(columns.cbegin(), columns.cend())
{
    for (const QString &c : columns)
        if (!FindField(table, c))
            throw DbError(QStringLiteral("表 %1 没有字段 %2").arg(table, c));
    QStringList marks;
    marks.fill(QStringLiteral("?"), columns.size());
    m_query = m_db.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                               .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))));
}

void TableInserter::insert(const QVariantMap &values)
{
    // Keys must match the constructor's column names exactly, case included, although the
    // dictionary check ignored case.
    for (auto it = values.keyBegin(); it != values.keyEnd(); ++it)
        if (!m_known.contains(*it))
            throw DbError(QStringLiteral("表 %1 的插入语句没有字段 %2").arg(m_table, *it));
    QVariantList row;
    row.reserve(m_columns.size());
    for (const QString &c : m_columns)
        row << values.value(c);
    m_db.run(m_query, row);
    ++m_count;
}
