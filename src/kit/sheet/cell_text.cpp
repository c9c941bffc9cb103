#include "cell_text.h"

#include "number_format.h"

QString CellText::displayed(const Cell &cell, const QLocale &locale)
{
    switch (cell.kind()) {
    case Cell::Empty:
        return {};
    case Cell::Text:
        return cell.value().toString();
    case Cell::Boolean:
        return cell.value().toBool() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    case Cell::Number:
        if (NumberFormat::category(cell.formatId(), cell.formatString()) == NumberFormat::Percent)
            return decimal(cell.value().toDouble() * 100) + u'%';
        return decimal(cell.value().toDouble());
    case Cell::DateTime: {
        const QDateTime value = cell.value().toDateTime();
        const QString time = locale.toString(value.time(), QLocale::ShortFormat);
        if (NumberFormat::category(cell.formatId(), cell.formatString()) == NumberFormat::Time)
            return time;
        const QString date = locale.toString(value.date(), QLocale::ShortFormat);
        if (value.time().msecsSinceStartOfDay() == 0)
            return date;
        return date + u' ' + time;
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
