#pragma once

#include "report_data_source.h"

class DataSet;

// Lets a report walk a window's dataset with the dataset's own navigation, so its filter holds
// and its after-scroll handlers run for every printed row.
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
    DataSet *m_dataSet;
};
