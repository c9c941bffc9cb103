#pragma once

#include "workbook.h"

#include <QByteArray>
#include <QString>

// Reads Excel 97-2003 workbooks (.xls) with our own BIFF8 reader; older workbooks go through
// FreeXL. Anything that is not a readable workbook throws SheetError with a message naming the
// file: an .xlsx or a text file renamed .xls, a truncated or damaged file, an encrypted one.
class XlsReader {
public:
    static Workbook read(const QString &path);

    // The same for a file's bytes already in memory. Throws SheetError without a file name;
    // OldFormat for a workbook older than Excel 97, which only read() can take to FreeXL.
    static Workbook readData(const QByteArray &data);
};
