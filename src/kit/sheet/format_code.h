#pragma once

#include <QString>

// The text a value shows under an Excel number format code, as the spreadsheet shows it:
// sections (positive;negative;zero;text, or chosen by [>100]-style conditions), digit
// placeholders 0 # ?, decimals, thousands separators and scaling commas, percent, scientific
// E+00, literal text ("…", \x, _x as a blank, [$¥-804] as its symbol), @ for the text, General,
// and the date and time codes y m d h s (m as minutes after h or before s), AM/PM, A/P, 上午/下午,
// aaa/aaaa (Chinese weekday), elapsed [h] [m] [s] and fractions of seconds. Colours and
// conditions show nothing. Decimal point and separators are '.' and ',' whatever the locale, as
// the import hands numbers on; month and day names are Excel's English ones.
class FormatCode {
public:
    // A number under code (an empty code is General). A date code takes the number as a date
    // serial of the 1900 date system. A null QString when the code cannot show the number (a
    // negative serial or one past the year 9999 under a date code, or a fraction code), so the
    // caller shows the value its own way.
    static QString number(double value, const QString &code);

    // A text under the code's text section (the one with @, or the fourth); the text itself
    // when the code has none.
    static QString text(const QString &text, const QString &code);
};
