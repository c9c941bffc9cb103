/*
 * Converts, compares and prints single cell values held in QVariant. convertCell brings a value
 * into a field's type, throwing a field refusal for a mismatched or out-of-range value; loadedCell
 * adjusts a value to a field type without refusing anything; sameCellValue compares with null and
 * numeric rules of its own; roundedToScale rounds doubles on their shortest decimal text; cellText
 * and cellKeyText give a display text and a kind-tagged key text. Null, as cellIsNull decides it,
 * stays null through convertCell, loadedCell and both texts.
 */
#include "cell_values.h"

#include "database.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>

#include <cmath>
#include <limits>

namespace {

// Bool and the char types count as integral, so comparisons and key texts treat them as whole
// numbers.
bool isIntegral(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool isFloating(int typeId)
{
    return typeId == QMetaType::Double || typeId == QMetaType::Float;
}

QDate dateFromText(const QString &text)
{
    // 'YYYY-MM-DD', possibly followed by a time of day.
    return QDate::fromString(text.left(10), Qt::ISODate);
}

// Tries ISO with milliseconds, then two blank-separated forms, then a bare date taken at its start
// of day; an invalid result means no form matched.
QDateTime dateTimeFromText(const QString &text)
{
    const QString t = text.trimmed();
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!dt.isValid()) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        if (d.isValid())
            dt = d.startOfDay();
    }
    return dt;
}

// The field's caption goes where "%1" stands; the value follows it, so it is never taken for one.
[[noreturn]] void conversionError(const QVariant &v, const QString &fieldName)
{
    throw DbError::fieldRefusal(fieldName, fieldName, QStringLiteral("字段“%1”的值“") + cellText(v) + QStringLiteral("”类型不符"));
}

[[noreturn]] void rangeError(const QVariant &v, const QString &fieldName)
{
    throw DbError::fieldRefusal(fieldName, fieldName, QStringLiteral("字段“%1”的值“") + cellText(v) + QStringLiteral("”超出范围"));
}

// Whether an integer fits an integral type; converting would wrap it silently.
bool fitsIn(qlonglong n, int typeId)
{
    // The lower bound is checked in signed, the upper in unsigned arithmetic, so neither
    // comparison overflows; for uint, -1 fails the first and 4294967296 the second.
    const auto within = [n](auto sample) {
        using T = decltype(sample);
        return n >= qlonglong(std::numeric_limits<T>::min()) && (n <= 0 || quint64(n) <= quint64(std::numeric_limits<T>::max()));
    };
    switch (typeId) {
    case QMetaType::Int:
        return within(int());
    case QMetaType::UInt:
        return within(uint());
    case QMetaType::Long:
        return within(long());
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return n >= 0;
    case QMetaType::Short:
        return within(short());
    case QMetaType::UShort:
        return within(ushort());
    case QMetaType::Char:
    case QMetaType::SChar:
        return within((signed char)0);
    case QMetaType::UChar:
        return within(uchar());
    default:
        return true;
    }
}

} // namespace

bool cellIsNull(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return true;
    // A null QString is bound as NULL by the drivers: it is null here too.
    return v.typeId() == QMetaType::QString && static_cast<const QString *>(v.constData())->isNull();
}

bool cellIsNumeric(const QVariant &v)
{
    const int t = v.typeId();
    return isIntegral(t) || isFloating(t);
}

bool sameCellValue(const QVariant &a, const QVariant &b)
{
    // The common cases without QVariant's generic comparison: the save and the pending test
    // compare every cell of every changed row.
    const int type = a.typeId();
    // Only identical types take this path; null numbers and dates and every other pair fall
    // through to the general rules below.
    if (type == b.typeId()) {
        switch (type) {
        case QMetaType::UnknownType:
            return true;
        case QMetaType::QString: {
            const QString &x = *static_cast<const QString *>(a.constData());
            const QString &y = *static_cast<const QString *>(b.constData());
            // A null string equals only a null string, so null and "" differ here although
            // cellText gives both as empty.
            if (x.isNull() || y.isNull())
                return x.isNull() == y.isNull();
            return x == y;
        }
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Double:
        case QMetaType::QDate:
            if (a.isNull() || b.isNull())
                break;
            if (type == QMetaType::LongLong)
                return *static_cast<const qlonglong *>(a.constData()) == *static_cast<const qlonglong *>(b.constData());
            if (type == QMetaType::Int)
                return *static_cast<const int *>(a.constData()) == *static_cast<const int *>(b.constData());
            if (type == QMetaType::Double)
                return *static_cast<const double *>(a.constData()) == *static_cast<const double *>(b.constData());
            return *static_cast<const QDate *>(a.constData()) == *static_cast<const QDate *>(b.constData());
        default:
            break;
        }
    }
    const bool an = cellIsNull(a);
    const bool bn = cellIsNull(b);
    // From here a null equals only a null, whatever the types, so QVariant() equals a null
    // QString.
    if (an || bn)
        return an == bn;
    const int ta = a.typeId();
    const int tb = b.typeId();
    if (ta == tb)
        return a == b;
    // Integral pairs compare as qlonglong, so int 3 equals qlonglong 3 and true equals int 1.
    if (isIntegral(ta) && isIntegral(tb))
        return a.toLongLong() == b.toLongLong();
    // Mixed numeric pairs compare as doubles, so int 3 equals double 3.0.
    if (cellIsNumeric(a) && cellIsNumeric(b))
        return a.toDouble() == b.toDouble();
    // Different kinds (a text and a number, say) are different values: no guessing here.
    return false;
}

QVariant convertCell(const QVariant &v, QMetaType::Type type, const QString &fieldName)
{
    if (cellIsNull(v))
        return QVariant();
    const int from = v.typeId();
    if (from == type || type == QMetaType::UnknownType)
        return v;
    // Blank text, empty or only spaces, becomes null for date, boolean and number targets.
    const bool emptyText = from == QMetaType::QString && v.toString().trimmed().isEmpty();
    switch (type) {
    case QMetaType::QString:
        if (from == QMetaType::QByteArray)
            conversionError(v, fieldName);
        return cellText(v);
    case QMetaType::QDate: {
        if (emptyText)
            return QVariant();
        if (from == QMetaType::QDateTime)
            return v.toDateTime().date();
        if (from == QMetaType::QString) {
            // Only the first ten characters are read, so a date followed by a time of day gives
            // its date.
            const QDate d = dateFromText(v.toString().trimmed());
            if (d.isValid())
                return d;
        }
        conversionError(v, fieldName);
    }
    case QMetaType::QDateTime: {
        if (emptyText)
            return QVariant();
        if (from == QMetaType::QDate)
            return v.toDate().startOfDay();
        if (from == QMetaType::QString) {
            const QDateTime dt = dateTimeFromText(v.toString());
            if (dt.isValid())
                return dt;
        }
        conversionError(v, fieldName);
    }
    case QMetaType::Bool: {
        if (emptyText)
            return QVariant();
        // Numbers give false only for zero: 0.0 is false, 2 and -0.5 are true; texts may be true,
        // false, 1 or 0 in any case.
        if (cellIsNumeric(v))
            return v.toDouble() != 0;
        const QString t = v.toString().trimmed().toLower();
        if (t == QLatin1String("true") || t == QLatin1String("1"))
            return true;
        if (t == QLatin1String("false") || t == QLatin1String("0"))
            return false;
        conversionError(v, fieldName);
    }
    case QMetaType::QByteArray:
        if (from == QMetaType::QString)
            return v.toString().toUtf8();
        conversionError(v, fieldName);
    default:
        break;
    }
    if (isIntegral(type)) {
        if (emptyText)
            return QVariant();
        // Only texts and numbers can become integers; a date, say, is refused.
        if (from != QMetaType::QString && !cellIsNumeric(v))
            conversionError(v, fieldName);
        bool whole = false;   // read as a qlonglong without loss
        qlonglong n = 0;
        if (from == QMetaType::QString) {
            // Text such as "12.0" fails here and is settled by the double path below.
            n = v.toString().trimmed().toLongLong(&whole);
        } else if (isIntegral(from)) {
            n = v.toLongLong();
            // Floating values leave whole false and take the double path; an unsigned 64-bit value
            // above qlonglong's maximum reads back negative, so it does too.
            whole = (from != QMetaType::ULongLong && from != QMetaType::ULong) || n >= 0;
        }
        if (!whole) {
            // "12.0" is an integer written the long way; "12.5" is no integer.
            bool ok = true;
            const double d = from == QMetaType::QString ? v.toString().trimmed().toDouble(&ok) : v.toDouble();
            // NaN fails here as well, since it never equals its truncation.
            if (!ok || d != std::trunc(d))
                conversionError(v, fieldName);
            // The bounds are qlonglong's range as doubles, so 2^63 and above, and infinities, are
            // a range error.
            if (!(d >= -0x1p63 && d < 0x1p63))
                rangeError(v, fieldName);
            n = qlonglong(d);
        }
        // E.g. "300" for a UChar field: n is 300, above 255, so a range error rather than a
        // silently wrapped 44.
        if (!fitsIn(n, type))
            rangeError(v, fieldName);
        QVariant out = n;
        out.convert(QMetaType(type));
        return out;
    }
    if (isFloating(type)) {
        if (emptyText)
            return QVariant();
        // Text is parsed as a double and then narrowed, so a Float field gets the nearest float.
        if (from == QMetaType::QString) {
            bool ok = false;
            const double d = v.toString().trimmed().toDouble(&ok);
            if (!ok)
                conversionError(v, fieldName);
            QVariant out = d;
            out.convert(QMetaType(type));
            return out;
        }
        if (!cellIsNumeric(v))
            conversionError(v, fieldName);
        QVariant out = v;
        if (!out.convert(QMetaType(type)))
            conversionError(v, fieldName);
        return out;
    }
    // Other targets use QVariant's generic conversion; a conversion that fails is a type mismatch.
    QVariant out = v;
    if (!out.convert(QMetaType(type)))
        conversionError(v, fieldName);
    return out;
}

// Rounds half away from zero on the shortest decimal text of the value rather than on its binary
// value: 2.675 at scale 2 reads as "2.675", is cut to "2.67", and its next digit 5 lifts it to
// 2.68, though the double lies just below 2.675.
QVariant roundedToScale(const QVariant &v, int scale)
{
    if (!isFloating(v.typeId()) || v.isNull() || scale < 0)
        return v;
    const double d = v.toDouble();
    // Infinities and NaN have no decimal digits to round and come back unchanged.
    if (!std::isfinite(d))
        return v;
    const QString text = QString::number(std::fabs(d), 'f', QLocale::FloatingPointShortest);
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // A value with no more decimals than the scale needs no rounding, e.g. 1.5 at scale 2; nor
    // does a text without a point.
    if (point < 0 || text.size() - point - 1 <= scale)
        return v;
    double rounded = text.left(scale > 0 ? point + 1 + scale : point).toDouble();
    if (text.at(point + 1 + scale) >= QLatin1Char('5'))
        rounded = QString::number(rounded + std::pow(10.0, -scale), 'f', scale).toDouble();
    // The result is a double even for a Float input.
    return d < 0 ? -rounded : rounded;
}

// Adjusts a value to a field type without ever refusing it: for date and date-time fields an empty
// text becomes null and a readable text a date, while unreadable text stays text; an integer for a
// Bool field becomes true when nonzero.
QVariant loadedCell(const QVariant &v, QMetaType::Type type)
{
    if (cellIsNull(v))
        return QVariant();
    if (v.typeId() == QMetaType::QString) {
        switch (type) {
        case QMetaType::QDate: {
            const QString t = v.toString();
            if (t.isEmpty())
                return QVariant();
            const QDate d = dateFromText(t);
            return d.isValid() ? QVariant(d) : v;
        }
        case QMetaType::QDateTime: {
            const QString t = v.toString();
            if (t.isEmpty())
                return QVariant();
            const QDateTime dt = dateTimeFromText(t);
            return dt.isValid() ? QVariant(dt) : v;
        }
        default:
            return v;
        }
    }
    if (type == QMetaType::Bool && isIntegral(v.typeId()) && v.typeId() != QMetaType::Bool)
        return v.toLongLong() != 0;
    return v;
}

QString cellText(const QVariant &v)
{
    if (cellIsNull(v))
        return QString();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        return dt.time().msec() ? dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"))
                                : dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Shortest round-trip form: 0.1 prints "0.1" and 1e20 prints "1e+20".
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Bool:
        // Booleans print as 1 and 0, texts that convertCell reads back as a Bool.
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    default:
        return v.toString();
    }
}

// Counts code points: a letter followed by one character outside the Basic Multilingual Plane has
// size 3, since that character is a surrogate pair, and count 2.
qsizetype characterCount(const QString &s)
{
    qsizetype n = s.size();
    for (const QChar c : s)
        if (c.isLowSurrogate())
            --n;
    return n;
}

// Numbers of any type share the prefix n and whole values print without a fraction, so int 3 and
// double 3.0 both give "n3", while the text "3" gives "s3" and never matches them.
QString cellKeyText(const QVariant &v)
{
    if (cellIsNull(v))
        return QString();
    const int t = v.typeId();
    if (isIntegral(t))
        return QLatin1Char('n') + QString::number(v.toLongLong());
    if (isFloating(t)) {
        const double d = v.toDouble();
        // Below 9.0e15 a whole double converts to qlonglong exactly; larger or fractional values
        // print in shortest form.
        if (d == std::trunc(d) && std::fabs(d) < 9.0e15)
            return QLatin1Char('n') + QString::number(qlonglong(d));
        return QLatin1Char('n') + QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    if (t == QMetaType::QByteArray)
        return QLatin1Char('b') + QString::fromLatin1(v.toByteArray().toHex());
    // Dates and all other kinds key by their display text.
    return QLatin1Char('s') + cellText(v);
}
