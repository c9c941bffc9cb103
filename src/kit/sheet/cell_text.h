#pragma once

#include "cell.h"

#include <QLocale>
#include <QString>

// The text of a cell as the import reads it, "as displayed": a date in the locale's short date
// format followed by a blank and the time in its short time format (a time format shows the
// time alone; a time of exactly midnight is left out, so a birthday reads as a plain date);
// a number in the built-in percentage formats 9 and 10 as the number times 100 followed by "%";
// other numbers as decimal text with up to 15 significant digits; booleans as TRUE and FALSE;
// text as it is; an empty cell as the empty text.
class CellText {
public:
    static QString displayed(const Cell &cell, const QLocale &locale = QLocale::system());

    // Up to 15 significant digits with '.' as the decimal point, as the import hands numbers on
    // to the database; an exponent only for very large or very small numbers.
    static QString decimal(double value);
};
