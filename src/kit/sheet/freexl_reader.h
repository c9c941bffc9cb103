#pragma once

#include "workbook.h"

#include <QString>

// Reads workbooks older than Excel 97 (BIFF5 and earlier) through FreeXL: values only, no number
// formats beyond date and time, the first sheet active. Throws SheetError naming the file.
class FreeXlReader {
public:
    static Workbook read(const QString &path);
};
