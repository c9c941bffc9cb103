/*
 * Holds a link's name and gathers the field lists of bound links.
 */
#include "report_data_link.h"

#include "report_data_source.h"

ReportDataLink::ReportDataLink(const QString &name)
    : m_name(name)
{
}

ReportExpression::KnownFields ReportDataLink::knownFields(const QList<ReportDataLink *> &links)
{
    ReportExpression::KnownFields known;
    for (const ReportDataLink *l : links) {
        // Links that are null or have no source add nothing.
        if (l && l->source())
            known.add(l->name(), l->source()->fieldNames());
    }
    return known;
}
