#pragma once

#include "workbook.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// Writes Excel 97-2003 workbooks (.xls, BIFF8) that Excel, FreeXL and xlrd read: every sheet's
// values with their number formats, dates as numbers in a date format, column widths, row
// heights and pictures (see XlsDrawingWriter), the active sheet and the date system. The file
// is written to a temporary file and renamed over the target, so a failure leaves no partial
// file and an existing file untouched. A sheet beyond 65,536 rows or 256 columns (a picture's
// anchor cell counted), or a cell text beyond 32,767 characters, fails with its message before
// anything is written. Failures throw SheetError naming the file.
class XlsWriter {
public:
    static void write(const Workbook &workbook, const QString &path);

    // The file's bytes; a failure throws SheetError without a file name.
    static QByteArray toData(const Workbook &workbook);

    // Exports a table: one sheet with a title row of captions and one row per value list, each
    // value as Cell::fromVariant makes it (QDate and QDateTime as date cells, numbers as numbers,
    // null as empty).
    static void writeTable(const QString &path, const QString &sheetName, const QStringList &captions,
                           const QList<QVariantList> &rows);

private:
    static QByteArray workbookStream(const Workbook &workbook);
};
