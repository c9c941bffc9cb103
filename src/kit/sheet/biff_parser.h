#pragma once

#include "workbook.h"

#include <QByteArray>

// Reads the workbook stream of an Excel 97-2003 file (BIFF8, stream "Workbook") or of an
// Excel 5.0/95 file (BIFF5/BIFF7, stream "Book", its texts in the workbook's code page) into a
// Workbook, with every cell's number format, the column widths, row heights and pictures (see
// XlsDrawingReader) and the active sheet. Throws SheetError without a file name: OldFormat for
// Excel 2.x-4.0, NotExcel when the stream is no BIFF at all, Encrypted, Damaged (also for a
// stream cut short, so no rows go missing unnoticed), NoSheets.
// Sizes the file declares are checked against the data, never trusted for allocation.
class BiffParser {
public:
    static Workbook parse(const QByteArray &stream);
};
