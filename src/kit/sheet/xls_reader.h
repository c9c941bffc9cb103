#pragma once

#include "workbook.h"

#include <QByteArray>
#include <QString>

// Reads Excel workbooks (.xls) of Excel 97-2003 and of Excel 5.0/95 with our own reader.
// Anything that is not a readable workbook throws SheetError with a message naming the file:
// an .xlsx or a text file renamed .xls, a workbook older than Excel 5.0, a truncated or damaged
// file, an encrypted one.
class XlsReader {
public:
    static Workbook read(const QString &path);

    // The same for a file's bytes already in memory. Throws SheetError without a file name.
    static Workbook readData(const QByteArray &data);
};
