#pragma once

#include <QString>

// Excel number formats as far as the program needs them: the code of a built-in format id and
// whether a format shows a percentage, a date, a time or both. FormatCode shows a value under a
// code.
class NumberFormat {
public:
    enum Category { Plain, Percent, Date, Time, DateTime };

    // Ids below this are built in; a workbook defines its own formats from here on.
    static constexpr int FirstCustomId = 164;

    // The code of a built-in format (the Chinese-locale codes for ids 27-36 and 50-58);
    // empty for ids without a known code.
    static QString builtInCode(int id);

    // True for the built-in ids that every Excel knows by number, so a writer need not spell
    // them out in a FORMAT record.
    static bool isUniversalBuiltIn(int id);

    // The category of format id with its code; an empty code means the built-in one of the id.
    static Category category(int id, const QString &code = {});

    // The category of a format code alone, by its first section: date when it holds y, d or a
    // month m, time when it holds h, s, minutes or AM/PM, percent when it holds %, outside
    // quoted text and brackets.
    static Category categoryOfCode(const QString &code);
};
