#include "report_expression.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

const QString ReportExpression::PageNumberName = QStringLiteral("页码");
const QString ReportExpression::PageCountName = QStringLiteral("总页数");
const QString ReportExpression::DateName = QStringLiteral("日期");
const QString ReportExpression::TimeName = QStringLiteral("时间");
const QString ReportExpression::LineNumberName = QStringLiteral("行号");

namespace {

bool isDatePattern(const QString &format)
{
    static const QRegularExpression letters(QStringLiteral("[yMdhHms]"));
    return format.contains(letters);
}

// Splits "¥#,##0.00元" into prefix, number pattern and suffix; false when there is no pattern.
bool splitNumberPattern(const QString &format, QString *prefix, QString *pattern, QString *suffix)
{
    static const QRegularExpression re(QStringLiteral("^([^#0]*)([#0][#0,]*(?:\\.[#0]+)?)(.*)$"));
    const QRegularExpressionMatch m = re.match(format);
    if (!m.hasMatch())
        return false;
    *prefix = m.captured(1);
    *pattern = m.captured(2);
    *suffix = m.captured(3);
    return true;
}

QString formatNumber(double value, const QString &pattern)
{
    const qsizetype dot = pattern.indexOf(QLatin1Char('.'));
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    QString digits = QString::number(std::abs(value), 'f', decimals);
    if (pattern.contains(QLatin1Char(','))) {
        qsizetype intEnd = digits.indexOf(QLatin1Char('.'));
        if (intEnd < 0)
            intEnd = digits.size();
        for (qsizetype i = intEnd - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    }
    const bool negative = value < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QLatin1Char('-') + digits : digits;
}

QDateTime asDateTime(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QString: {
        const QString s = value.toString().trimmed();
        QDateTime dt = QDateTime::fromString(s, Qt::ISODate);
        if (!dt.isValid())
            dt = QDateTime::fromString(s, QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        if (!dt.isValid()) {
            const QDate d = QDate::fromString(s, Qt::ISODate);
            if (d.isValid())
                dt = d.startOfDay();
        }
        return dt;
    }
    default:
        return {};
    }
}

QString plainText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                         : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return {};   // picture and other binary data have no text
    default:
        return value.toString();
    }
}

} // namespace

QList<ReportExpression::Segment> ReportExpression::parse(const QString &text)
{
    QList<Segment> out;
    QString literal;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += QLatin1Char('[');
            i += 2;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char(']'), i + 1);
        if (close < 0) {
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            out.append({ literal, false });
            literal.clear();
        }
        out.append({ text.mid(i + 1, close - i - 1).trimmed(), true });
        i = close + 1;
    }
    if (!literal.isEmpty())
        out.append({ literal, false });
    return out;
}

QStringList ReportExpression::names(const QString &text)
{
    QStringList out;
    for (const Segment &s : parse(text)) {
        if (s.isExpression)
            out.append(s.text);
    }
    return out;
}

QString ReportExpression::evaluate(const QString &text, const Resolver &resolve, const QString &format)
{
    QString out;
    for (const Segment &s : parse(text))
        out += s.isExpression ? formatValue(resolve(s.text), format) : s.text;
    return out;
}

QString ReportExpression::formatValue(const QVariant &value, const QString &format)
{
    if (!value.isValid() || value.isNull())
        return {};
    if (format.isEmpty())
        return plainText(value);
    if (isDatePattern(format)) {
        const QDateTime dt = asDateTime(value);
        return dt.isValid() ? dt.toString(format) : plainText(value);
    }
    QString prefix, pattern, suffix;
    if (splitNumberPattern(format, &prefix, &pattern, &suffix)) {
        bool ok = false;
        const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                               : value.toDouble(&ok);
        if (ok && value.typeId() != QMetaType::QByteArray)
            return prefix + formatNumber(d, pattern) + suffix;
    }
    return plainText(value);
}
