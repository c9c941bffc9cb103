#pragma once

#include "workbook.h"

#include <QByteArray>

// Reads the Workbook stream of an Excel 97-2003 file (BIFF8) into a Workbook, with every cell's
// number format, the column widths, row heights and pictures (see XlsDrawingReader) and the
// active sheet. Throws SheetError without a file name: OldFormat for an older BIFF version,
// NotExcel when the stream is no BIFF at all, Encrypted, Damaged, NoSheets.
// Sizes the file declares are checked against the data, never trusted for allocation.
class Biff8Parser {
public:
    static Workbook parse(const QByteArray &stream);
};
