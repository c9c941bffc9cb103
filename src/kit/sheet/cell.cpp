/*
 * Builds cells through named factories that all go through one private constructor, which stores
 * the format id as 16 bits. fromVariant picks a factory by the variant's meta type, checking
 * nullness first so that a null date, date-time or time keeps a format while any other null gives
 * a default empty cell.
 */
#include "cell.h"

#include <cmath>

Cell::Cell(Kind kind, QVariant value, int formatId, const QString &formatString)
    : m_value(std::move(value)), m_formatString(formatString), m_formatId(quint16(formatId)),
      m_kind(kind)
{
}

Cell Cell::text(const QString &text, int formatId, const QString &formatString)
{
    return Cell(Text, text, formatId, formatString);
}

Cell Cell::number(double value, int formatId, const QString &formatString)
{
    return Cell(Number, value, formatId, formatString);
}

Cell Cell::dateTime(const QDateTime &value, int formatId, const QString &formatString)
{
    if (formatId < 0)
        formatId = value.time().msecsSinceStartOfDay() == 0 ? 14 : 22;
    // Rebuilding from date() and time() as UTC keeps the wall-clock reading whatever time spec the
    // input had.
    return Cell(DateTime, QDateTime(value.date(), value.time(), Qt::UTC), formatId, formatString);
}

Cell Cell::boolean(bool value, int formatId, const QString &formatString)
{
    return Cell(Boolean, value, formatId, formatString);
}

Cell Cell::blank(int formatId, const QString &formatString)
{
    return Cell(Empty, QVariant(), formatId, formatString);
}

Cell Cell::fromVariant(const QVariant &value)
{
    const int type = value.metaType().id();
    if (value.isNull()) {
        switch (type) {
        case QMetaType::QDate: return blank(14);
        case QMetaType::QDateTime: return blank(22);
        case QMetaType::QTime: return blank(21);
        default: return Cell();
        }
    }
    switch (type) {
    case QMetaType::Bool:
        return boolean(value.toBool());
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Double: case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d))
            return text(value.toString());
        return number(d);
    }
    case QMetaType::QDate:
        return dateTime(QDateTime(value.toDate(), QTime(0, 0), Qt::UTC), 14);
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Format 22 is passed explicitly, so a date-time at midnight still shows its time; the
        // default in dateTime would give 14.
        return dateTime(dt, 22);
    }
    case QMetaType::QTime:
        // A time of day is the fraction of day 0 (1899-12-31 in the 1900 date system).
        return dateTime(QDateTime(QDate(1899, 12, 31), value.toTime(), Qt::UTC), 21);
    default:
        return text(value.toString());
    }
}

void Cell::setFormat(int formatId, const QString &formatString)
{
    m_formatId = quint16(formatId);
    m_formatString = formatString;
}

bool Cell::operator==(const Cell &other) const
{
    // Two cells with the same value but a different format id or format string are unequal.
    return m_kind == other.m_kind && m_formatId == other.m_formatId
           && m_formatString == other.m_formatString && m_value == other.m_value;
}
