/*
 * Reads the row's values through its DataSet's cellValue, passing the row's view position on to
 * calculated fields.
 */
#include "data_row.h"

#include "data_set.h"

DataRow::DataRow(const DataSet &set, int bookmark, int recNo)
    : m_set(&set), m_bookmark(bookmark), m_recNo(recNo)
{
}

QVariant DataRow::value(const QString &field) const
{
    return m_set->cellValue(m_bookmark, m_set->requireFieldIndex(field), m_recNo);
}

QVariant DataRow::value(int fieldIndex) const
{
    return m_set->cellValue(m_bookmark, fieldIndex, m_recNo);
}
