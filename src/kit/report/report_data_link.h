#pragma once

#include "report_expression.h"

#include <QList>
#include <QString>

class ReportDataSource;

// A named link between a template and a data source. The links belong to the application and
// are shared by its report objects; a printing window points them at its own datasets before
// it loads a template. The link never owns its source.
class ReportDataLink {
public:
    explicit ReportDataLink(const QString &name);

    QString name() const { return m_name; }
    ReportDataSource *source() const { return m_source; }
    void setSource(ReportDataSource *source) { m_source = source; }

    // The fields the bound links offer, to tell a field a template names wrongly.
    static ReportExpression::KnownFields knownFields(const QList<ReportDataLink *> &links);

private:
    QString m_name;
    ReportDataSource *m_source = nullptr;
};
