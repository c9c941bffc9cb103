#pragma once

#include "data_set_report_source.h"
#include "report.h"
#include "report_data_link.h"

#include <QHash>

#include <memory>

class DataSet;

// The program's two report objects and the seven dataset links they share. A printing window
// points the links at its datasets (bind), loads a template into one report object and shows
// or designs it. "dwmc" is answered with OrgName by both objects; "cxrq" with QueryDateText by
// the grid report only; "zdysx1" … "zdysx21" (the custom attributes' captions) by MyRMReport.
class ReportObjects {
public:
    ReportObjects();
    ~ReportObjects();
    ReportObjects(const ReportObjects &) = delete;
    ReportObjects &operator=(const ReportObjects &) = delete;

    Report MyRMReport{QStringLiteral("MyRMReport")};
    Report MyRMGridReport{QStringLiteral("MyRMGridReport")};

    ReportDataLink MyRMDBDataSet{QStringLiteral("MyRMDBDataSet")};
    ReportDataLink gzjlRMDBDataSet{QStringLiteral("gzjlRMDBDataSet")};
    ReportDataLink jyjlRMDBDataSet{QStringLiteral("jyjlRMDBDataSet")};
    ReportDataLink shgxRMDBDataSet{QStringLiteral("shgxRMDBDataSet")};
    ReportDataLink TJJLRMDBDataSet{QStringLiteral("TJJLRMDBDataSet")};
    ReportDataLink PXJLRMDBDataSet{QStringLiteral("PXJLRMDBDataSet")};
    ReportDataLink PhotoDBDataSet{QStringLiteral("PhotoDBDataSet")};

    // Points a link at a dataset (null: at nothing). The link lets go of the dataset when it is
    // destroyed, as when the window that bound it closes.
    void bind(ReportDataLink &link, DataSet *dataSet);
    // The captions of the custom attributes 1 … 21 that the archive templates print beside
    // Zdyxm1 … Zdyxm21, set by the window that prints; an attribute not in use has an empty one.
    QStringList attributeCaptions;

    // The variable answers of the two objects.
    QVariant MyRMReportGetValue(const QString &name) const;
    static QVariant MyRMGridReportGetValue(const QString &name);

private:
    struct Binding {
        std::shared_ptr<DataSetReportSource> source;
        QMetaObject::Connection destroyed;
    };
    QHash<ReportDataLink *, Binding> m_bindings;
};
