#pragma once

#include "cell.h"

#include <QLocale>
#include <QString>

// The text of a cell as the import reads it, "as displayed": what the spreadsheet shows under
// the cell's number format (see FormatCode), built-in or the workbook's own. The system's own
// date formats (built-in 14, and 22 for a date and time) and a date cell without a format show
// the date in the locale's short date format followed by a blank and the time in its short time
// format, a time of exactly midnight left out so a birthday reads as a plain date. A number a
// date format cannot show (before 1900) reads as decimal text, as General does: up to 15
// significant digits. Booleans read TRUE and FALSE; an empty cell gives the empty text.
class CellText {
public:
    static QString displayed(const Cell &cell, const QLocale &locale = QLocale::system());

    // Up to 15 significant digits with '.' as the decimal point, as the import hands numbers on
    // to the database; an exponent only for very large or very small numbers.
    static QString decimal(double value);
};
