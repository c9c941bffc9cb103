/*
 * Turns a cell's stored value into the text the spreadsheet shows: text and numbers go through
 * FormatCode under the cell's format code, booleans read TRUE or FALSE, and dates use their code
 * or else the locale.
 */
#include "cell_text.h"

#include "excel_date.h"
#include "format_code.h"
#include "number_format.h"

namespace {

// The workbook's own format string wins; only without one does the built-in code for the format id
// apply.
QString codeOf(const Cell &cell)
{
    return cell.formatString().isEmpty() ? NumberFormat::builtInCode(cell.formatId()) : cell.formatString();
}

} // namespace

QString CellText::displayed(const Cell &cell, const QLocale &locale)
{
    switch (cell.kind()) {
    case Cell::Empty:
        return {};
    case Cell::Text:
        return FormatCode::text(cell.value().toString(), codeOf(cell));
    case Cell::Boolean:
        return cell.value().toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Cell::Number: {
        const double value = cell.value().toDouble();
        const QString text = FormatCode::number(value, codeOf(cell));
        // A null result means the code cannot show the value, such as a fraction, so General's
        // decimal text stands in.
        return text.isNull() ? decimal(value) : text;
    }
    case Cell::DateTime: {
        const QDateTime value = cell.value().toDateTime();
        const int id = cell.formatId();
        const bool systemFormat = codeOf(cell).isEmpty()
                                  || (cell.formatString().isEmpty() && (id == 14 || id == 22));
        if (!systemFormat) {
            // The code is applied to the 1900-system serial; a null text, as before 1900, falls
            // through to the locale form below.
            const QString text = FormatCode::number(ExcelDate::toSerial(value, false), codeOf(cell));
            if (!text.isNull())
                return text;
        }
        const QString date = locale.toString(value.date(), QLocale::ShortFormat);
        if (value.time().msecsSinceStartOfDay() == 0)
            return date;
        return date + u' ' + locale.toString(value.time(), QLocale::ShortFormat);
    }
    }
    return {};
}

QString CellText::decimal(double value)
{
    if (value == 0)
        return QStringLiteral("0");   // also for -0
    return QString::number(value, 'g', 15);
}
