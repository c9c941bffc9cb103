#pragma once

#include <QString>

class ReportDocument;

// Exports built pages to an Excel 97-2003 workbook: ten pages to a sheet, one after the other,
// each page's texts in the rows and columns of its printed layout (see ReportPageGrid), the
// rows and columns about as high and wide as on the page, and its pictures as bitmaps placed
// among the texts where they stand on the page.
class ReportXlsExport {
public:
    static constexpr int PagesPerSheet = 10;

    static bool write(const ReportDocument &document, const QString &path, QString *error);
};
