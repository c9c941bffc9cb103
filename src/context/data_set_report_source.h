#pragma once

#include "data_set.h"
#include "report_data_source.h"

#include <QPointer>

// Lets a report walk a window's dataset with the dataset's own navigation, so its filter holds
// and its after-scroll handlers run for every printed row. A dataset destroyed meanwhile (its
// window closed) leaves a source without fields or rows.
class DataSetReportSource : public ReportDataSource {
public:
    explicit DataSetReportSource(DataSet *dataSet) : m_dataSet(dataSet) {}

    DataSet *dataSet() const { return m_dataSet; }
    QStringList fieldNames() const override;
    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString &field) const override;

private:
    QPointer<DataSet> m_dataSet;
};
