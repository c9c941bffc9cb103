#include "report_data_link.h"

ReportDataLink::ReportDataLink(const QString &name)
    : m_name(name)
{
}
