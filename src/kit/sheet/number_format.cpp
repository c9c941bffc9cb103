/*
 * Maps Excel format ids to their codes and sorts formats into plain, percent, date, time and
 * date-time. When no code is given, category works from its own switch over ids, which has to stay
 * in step with the codes builtInCode returns for those ids. When a code is given, categoryOfCode
 * scans its first section one character at a time. The scan skips quoted text and escaped or fill
 * characters and reads bracketed tokens for elapsed time or the system date and time. Only after
 * the whole section has been scanned does it decide whether an m means a month or minutes.
 */
#include "number_format.h"

QString NumberFormat::builtInCode(int id)
{
    switch (id) {
    case 0: return QStringLiteral("General");
    case 1: return QStringLiteral("0");
    case 2: return QStringLiteral("0.00");
    case 3: return QStringLiteral("#,##0");
    case 4: return QStringLiteral("#,##0.00");
    case 5: return QStringLiteral("\"$\"#,##0_);(\"$\"#,##0)");
    case 6: return QStringLiteral("\"$\"#,##0_);[Red](\"$\"#,##0)");
    case 7: return QStringLiteral("\"$\"#,##0.00_);(\"$\"#,##0.00)");
    case 8: return QStringLiteral("\"$\"#,##0.00_);[Red](\"$\"#,##0.00)");
    case 9: return QStringLiteral("0%");
    case 10: return QStringLiteral("0.00%");
    case 11: return QStringLiteral("0.00E+00");
    case 12: return QStringLiteral("# ?/?");
    case 13: return QStringLiteral("# ?\?/?\?");   // escaped: not a trigraph
    case 14: return QStringLiteral("m/d/yy");
    case 15: return QStringLiteral("d-mmm-yy");
    case 16: return QStringLiteral("d-mmm");
    case 17: return QStringLiteral("mmm-yy");
    case 18: return QStringLiteral("h:mm AM/PM");
    case 19: return QStringLiteral("h:mm:ss AM/PM");
    case 20: return QStringLiteral("h:mm");
    case 21: return QStringLiteral("h:mm:ss");
    case 22: return QStringLiteral("m/d/yy h:mm");
    // Chinese-locale built-ins: Chinese Excel stores them by id without a FORMAT record.
    case 27: case 36: case 50: case 52: case 57:
        return QStringLiteral("yyyy\"年\"m\"月\"");
    case 28: case 29: case 51: case 53: case 54: case 58:
        return QStringLiteral("m\"月\"d\"日\"");
    case 30: return QStringLiteral("m-d-yy");
    case 31: return QStringLiteral("yyyy\"年\"m\"月\"d\"日\"");
    case 32: return QStringLiteral("h\"时\"mm\"分\"");
    case 33: return QStringLiteral("h\"时\"mm\"分\"ss\"秒\"");
    case 34: case 55: return QStringLiteral("上午/下午h\"时\"mm\"分\"");
    case 35: case 56: return QStringLiteral("上午/下午h\"时\"mm\"分\"ss\"秒\"");
    case 37: return QStringLiteral("#,##0_);(#,##0)");
    case 38: return QStringLiteral("#,##0_);[Red](#,##0)");
    case 39: return QStringLiteral("#,##0.00_);(#,##0.00)");
    case 40: return QStringLiteral("#,##0.00_);[Red](#,##0.00)");
    case 41: return QStringLiteral("_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)");
    case 42: return QStringLiteral("_(\"$\"* #,##0_);_(\"$\"* (#,##0);_(\"$\"* \"-\"_);_(@_)");
    case 43: return QStringLiteral("_(* #,##0.00_);_(* (#,##0.00);_(* \"-\"??_);_(@_)");
    case 44: return QStringLiteral("_(\"$\"* #,##0.00_);_(\"$\"* (#,##0.00);_(\"$\"* \"-\"??_);_(@_)");
    case 45: return QStringLiteral("mm:ss");
    case 46: return QStringLiteral("[h]:mm:ss");
    case 47: return QStringLiteral("mm:ss.0");
    case 48: return QStringLiteral("##0.0E+0");
    case 49: return QStringLiteral("@");
    // Ids 23-26, and those from 59 upward, return an empty string.
    default: return {};
    }
}

bool NumberFormat::isUniversalBuiltIn(int id)
{
    // Ids 0-22 and 37-49 count; 23-36 and 50 upward do not, so for example id 31 has to be spelled
    // out.
    return (id >= 0 && id <= 22) || (id >= 37 && id <= 49);
}

NumberFormat::Category NumberFormat::category(int id, const QString &code)
{
    // A code that is given wins over the id's built-in category, so an id that a workbook defines
    // for itself is judged by its own code.
    if (!code.isEmpty())
        return categoryOfCode(code);
    switch (id) {
    case 14: case 15: case 16: case 17:
    case 27: case 28: case 29: case 30: case 31: case 36:
    case 50: case 51: case 52: case 53: case 54: case 57: case 58:
        return Date;
    case 18: case 19: case 20: case 21:
    case 32: case 33: case 34: case 35: case 55: case 56:
    // Codes 45-47 (mm:ss, [h]:mm:ss, mm:ss.0) hold minutes and seconds and no date.
    case 45: case 46: case 47:
        return Time;
    case 9: case 10:
        return Percent;
    // Code 22, m/d/yy h:mm, shows both a date and a time.
    case 22:
        return DateTime;
    default:
        // Covers 0-8, 11-13, 37-44, 48, 49 and every unknown id.
        return Plain;
    }
}

NumberFormat::Category NumberFormat::categoryOfCode(const QString &code)
{
    bool date = false;
    bool time = false;
    bool month = false;   // an m that is a month unless the format also shows a time
    bool percent = false;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        // Lower-casing makes Y, D, H, S, M and [H] count like their lower-case forms; the CJK
        // characters are unchanged by it.
        const QChar c = code.at(i).toLower();
        if (c == u';') {
            break;   // the first section decides
        } else if (c == u'%') {
            percent = true;
        } else if (c == u'"') {
            // An unclosed quote makes the rest of the code literal, and setting i to n ends the
            // loop.
            const qsizetype close = code.indexOf(u'"', i + 1);
            i = close < 0 ? n : close;
        } else if (c == u'\\' || c == u'_' || c == u'*') {
            ++i;   // the next character is a literal or a fill
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            // With no closing ], everything left is taken as the inside and the scan ends. [hh] is
            // elapsed time because every character equals the first, while [red], [>100] or
            // [$¥-804] set nothing.
            const QString inside = code.mid(i + 1, close < 0 ? -1 : close - i - 1).toLower();
            i = close < 0 ? n : close;
            // [h], [mm], [ss]: elapsed time; [$-F800] and [$-F400]: the system's date and time.
            if (!inside.isEmpty() && (inside.count(inside.at(0)) == inside.size())
                && (inside.at(0) == u'h' || inside.at(0) == u'm' || inside.at(0) == u's'))
                time = true;
            else if (inside.startsWith(u"$-f800"))
                date = true;
            else if (inside.startsWith(u"$-f400"))
                time = true;
        } else if (c == u'y' || c == u'd') {
            date = true;
        } else if (c == u'h' || c == u's') {
            time = true;
        } else if (c == u'm') {
            // Whether this m is a month or minutes is settled only after the scan, once it is
            // known whether the section shows a time.
            month = true;
        } else if (c == u'a' || c == u'上') {
            // Only am/pm, a/p and 上午/下午 mark a 12-hour time; any other a, as in aaa, sets nothing.
            const QStringView rest = QStringView(code).mid(i);
            if (rest.startsWith(u"am/pm", Qt::CaseInsensitive) || rest.startsWith(u"a/p", Qt::CaseInsensitive)
                || rest.startsWith(u"上午/下午"))
                time = true;
        }
    }
    // "mm:ss" sets both month and time, so its m is minutes and the result is Time;
    // "yyyy\"年\"m\"月\"" sets no time, so its m is a month and it gives Date.
    if (month && !time)
        date = true;
    // "m/d/yy h:mm" sets both, so it is DateTime.
    if (date && time)
        return DateTime;
    if (date)
        return Date;
    if (time)
        return Time;
    // Percent wins only when no date or time was found.
    return percent ? Percent : Plain;
}
