#include "data_set_report_source.h"

#include "data_set.h"

QStringList DataSetReportSource::fieldNames() const
{
    return m_dataSet ? m_dataSet->fieldNames() : QStringList();
}

// A list that could not be read stays closed; it prints as a list without rows.
void DataSetReportSource::first()
{
    if (m_dataSet && m_dataSet->isOpen())
        m_dataSet->first();
}

void DataSetReportSource::next()
{
    if (m_dataSet && m_dataSet->isOpen())
        m_dataSet->next();
}

bool DataSetReportSource::eof() const
{
    return !m_dataSet || !m_dataSet->isOpen() || m_dataSet->isEmpty() || m_dataSet->eof();
}

QVariant DataSetReportSource::value(const QString &field) const
{
    if (!m_dataSet || m_dataSet->isEmpty() || m_dataSet->fieldIndex(field) < 0)
        return QVariant();
    return m_dataSet->value(field);
}
