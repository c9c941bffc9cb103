/*
 * Splits a text into literal runs and bracketed expressions, parses each expression with
 * ReportExprParser, evaluates it against a context and formats the value as text. The parse
 * function is the base: names, check and Compiled all work from its segments. Compiled keeps each
 * parsed tree so a text can be evaluated many times. A part whose tree is null, because parsing
 * failed or markUnknownFields reset it, prints as ErrorMark and its bracketed source. KnownFields
 * lets check and markUnknownFields flag "link.field" names whose link is listed but whose field is
 * not.
 */
#include "report_expression.h"

#include "report_expr_parser.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>

const QString ReportExpression::PageNumberName = QStringLiteral("页码");
const QString ReportExpression::PageCountName = QStringLiteral("总页数");
const QString ReportExpression::DateName = QStringLiteral("日期");
const QString ReportExpression::TimeName = QStringLiteral("时间");
const QString ReportExpression::LineNumberName = QStringLiteral("行号");
const QString ReportExpression::ErrorMark = QStringLiteral("※");

namespace {

bool isDatePattern(const QString &format)
{
    // Any of these letters makes the format a date pattern, and formatValue tests this before the
    // number pattern: "yyyy-MM-dd" goes to dates, "#,##0.00" does not.
    static const QRegularExpression letters(QStringLiteral("[yMdhHms]"));
    return format.contains(letters);
}

// Splits "¥#,##0.00元" into prefix, number pattern and suffix; false when there is no pattern.
bool splitNumberPattern(const QString &format, QString *prefix, QString *pattern, QString *suffix)
{
    // "¥#,##0.00元" gives prefix "¥", pattern "#,##0.00" and suffix "元". The prefix cannot hold "#"
    // or "0", and the pattern must start with one of them.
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
    // Every character after the dot counts as a decimal: in "#,##0.00" the dot is at 5 and the
    // size is 8, so there are 2 decimals.
    const int decimals = dot < 0 ? 0 : int(pattern.size() - dot - 1);
    // The absolute value is rounded here so the sign can be added after grouping.
    QString digits = QString::number(std::abs(value), 'f', decimals);
    if (pattern.contains(QLatin1Char(','))) {
        qsizetype intEnd = digits.indexOf(QLatin1Char('.'));
        if (intEnd < 0)
            intEnd = digits.size();
        // Commas go in from the right of the integer part: "1234567.00" has intEnd 7, so commas go
        // at 4, then at 1, giving "1,234,567.00". Stopping at i > 0 keeps a comma off the front.
        // Only the presence of a comma in the pattern matters, not where it is.
        for (qsizetype i = intEnd - 3; i > 0; i -= 3)
            digits.insert(i, QLatin1Char(','));
    }
    // The minus is kept only if a non-zero digit survives rounding, so -0.004 with 2 decimals
    // prints "0.00", not "-0.00".
    const bool negative = value < 0 && digits.contains(QRegularExpression(QStringLiteral("[1-9]")));
    return negative ? QLatin1Char('-') + digits : digits;
}

QDateTime asDateTime(const QVariant &value)
{
    // Any other type gives an invalid date-time, and formatValue then falls back to plain text.
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().startOfDay();
    case QMetaType::QDateTime:
        return value.toDateTime();
    case QMetaType::QString: {
        const QString s = value.toString().trimmed();
        // A text is tried as an ISO date-time, then with a space before the time, then as an ISO
        // date at the start of the day.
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
        // A date-time at midnight prints as its date alone.
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("yyyy-MM-dd"))
                                         : dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 prints "0.3".
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QByteArray:
        return {};   // picture and other binary data have no text
    default:
        return value.toString();
    }
}

// The "]" that closes the "[" at open, past nested brackets and quoted texts; else the first
// "]" after it, as a plain name would end; -1 when there is none.
qsizetype closingBracket(const QString &text, qsizetype open)
{
    // The "[" at open raises depth to 1. Brackets inside quotes do not count, so in "[IF(a=']', 1,
    // 2)]" the last "]" closes.
    int depth = 0;
    QChar quote;
    for (qsizetype i = open; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
        } else if (c == QLatin1Char('[')) {
            ++depth;
        } else if (c == QLatin1Char(']') && --depth == 0) {
            return i;
        }
    }
    // Used when nesting or quotes never balance.
    return text.indexOf(QLatin1Char(']'), open + 1);
}

class ResolverContext : public ReportExprContext {
public:
    explicit ResolverContext(const ReportExpression::Resolver &resolve) : m_resolve(resolve) {}
    // An empty resolver answers every name with an invalid value.
    QVariant value(const QString &name) const override { return m_resolve ? m_resolve(name) : QVariant(); }

private:
    // A reference, so this context is used only inside the call that builds it, as in evaluate
    // below.
    const ReportExpression::Resolver &m_resolve;
};

} // namespace

// Literal runs and expressions come out in text order, with adjacent literal characters joined
// into one segment. Each expression's position is the index of its first non-blank character in
// the whole text: in "Total: [ a+b]" the "[" is at 7 and the lead is 1, so the position is 9.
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
        // "[[" is a literal "["; a "]" has no escape and stays as written.
        if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('[')) {
            literal += QLatin1Char('[');
            i += 2;
            continue;
        }
        const qsizetype close = closingBracket(text, i);
        // A "[" that is never closed keeps the rest of the text as a literal.
        if (close < 0) {
            literal += text.mid(i);
            break;
        }
        if (!literal.isEmpty()) {
            out.append({ literal, false });
            literal.clear();
        }
        const QString inner = text.mid(i + 1, close - i - 1);
        qsizetype lead = 0;
        while (lead < inner.size() && inner.at(lead).isSpace())
            ++lead;
        out.append({ inner.trimmed(), true, int(i + 1 + lead) });
        i = close + 1;
    }
    if (!literal.isEmpty())
        out.append({ literal, false });
    return out;
}

// Gives each expression's whole trimmed source, such as "a+b", not the single names;
// Compiled::names gives those.
QStringList ReportExpression::names(const QString &text)
{
    QStringList out;
    for (const Segment &s : parse(text)) {
        if (s.isExpression)
            out.append(s.text);
    }
    return out;
}

// Parses the text again on every call; Compiled keeps the trees for repeated use.
QString ReportExpression::evaluate(const QString &text, const Resolver &resolve, const QString &format)
{
    return Compiled(text).evaluate(ResolverContext(resolve), format);
}

QString ReportExpression::evaluate(const QString &text, const ReportExprContext &context, const QString &format)
{
    return Compiled(text).evaluate(context, format);
}

void ReportExpression::KnownFields::add(const QString &link, const QStringList &fields)
{
    if (fields.isEmpty())
        return;
    // Links and fields are stored in lower case, so lookups ignore letter case. An empty list adds
    // no link, so that link's fields are never reported.
    QSet<QString> &known = m_fields[link.toLower()];
    for (const QString &f : fields)
        known.insert(f.toLower());
}

bool ReportExpression::KnownFields::lacks(const QString &name) const
{
    // Only a name with a dot after its first character can lack a field. After add("L", {"Pay"}),
    // "l.PAY" is known, "L.Tax" is lacking, and "X.Tax" and "dwmc" are not reported.
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot <= 0)
        return false;
    const auto it = m_fields.constFind(name.left(dot).toLower());
    return it != m_fields.constEnd() && !it->contains(name.mid(dot + 1).trimmed().toLower());
}

const ReportExprNode *ReportExpression::unknownField(const ReportExprNode &node, const KnownFields &fields)
{
    // Searches depth first, a node before its arguments, and returns the first match from left to
    // right.
    if (node.kind == ReportExprNode::Kind::Name && fields.lacks(node.name))
        return &node;
    for (const auto &a : node.args) {
        if (const ReportExprNode *found = unknownField(*a, fields))
            return found;
    }
    return nullptr;
}

QString ReportExpression::unknownFieldMessage(const QString &name)
{
    return QStringLiteral("没有字段“%1”").arg(name);
}

namespace {

// One expression's source, its position within the whole text: false with the message and
// position of its mistake.
bool checkOne(const QString &source, int offset, QString *message, int *position,
              const ReportExpression::KnownFields *fields)
{
    QString error;
    int at = 0;
    const auto node = ReportExprParser::parse(source, &error, &at);
    // A parse error is reported before any unknown field. In both cases the position is relative
    // to source, so offset moves it into the whole text.
    if (node && fields) {
        if (const ReportExprNode *unknown = ReportExpression::unknownField(*node, *fields)) {
            error = ReportExpression::unknownFieldMessage(unknown->name);
            at = unknown->position;
        } else {
            return true;
        }
    } else if (node) {
        return true;
    }
    // The outputs are written only on failure.
    if (message)
        *message = error;
    if (position)
        *position = offset + at;
    return false;
}

} // namespace

bool ReportExpression::check(const QString &text, QString *message, int *position, const KnownFields *fields)
{
    // Stops at the first expression that fails, so only that one mistake is reported.
    for (const Segment &s : parse(text)) {
        if (s.isExpression && !checkOne(s.text, s.position, message, position, fields))
            return false;
    }
    return true;
}

bool ReportExpression::checkCondition(const QString &condition, QString *message, int *position,
                                      const KnownFields *fields)
{
    const QString source = conditionSource(condition);
    // An empty condition passes. The offset is the first occurrence of the source in the
    // condition: for "[ x ]" it is 2.
    return source.isEmpty() || checkOne(source, int(condition.indexOf(source)), message, position, fields);
}

QString ReportExpression::conditionSource(const QString &condition)
{
    const QString c = condition.trimmed();
    // The brackets are stripped only when one bracketed expression fills the whole condition. In
    // "[a] and [b]" the first bracket closes at 2, so the text is parsed as it is, with [a] and
    // [b] as bracketed names.
    if (c.startsWith(QLatin1Char('[')) && !c.startsWith(QLatin1String("[["))
        && closingBracket(c, 0) == c.size() - 1)
        return c.mid(1, c.size() - 2).trimmed();
    return c;
}

ReportExpression::Compiled::Compiled(const QString &text)
{
    for (const Segment &s : ReportExpression::parse(text)) {
        Part p;
        p.text = s.text;
        p.isExpression = s.isExpression;
        if (s.isExpression)
            p.node = ReportExprParser::parse(s.text);
        parts.append(p);
    }
}

ReportExpression::Compiled ReportExpression::Compiled::condition(const QString &condition)
{
    Compiled c;
    const QString source = conditionSource(condition);
    // An empty condition leaves no parts, which holds counts as true.
    if (!source.isEmpty())
        c.parts.append({ source, ReportExprParser::parse(source), true });
    return c;
}

QString ReportExpression::Compiled::evaluate(const ReportExprContext &context, const QString &format) const
{
    QString out;
    for (const Part &p : parts) {
        if (!p.isExpression)
            out += p.text;
        else if (p.node)
            out += formatValue(ReportExprEval::evaluate(*p.node, context), format);
        else
            out += ErrorMark + QLatin1Char('[') + p.text + QLatin1Char(']');
    }
    return out;
}

QVariant ReportExpression::Compiled::value(const ReportExprContext &context) const
{
    // Gives only the first expression's raw value and ignores literals; a text without an
    // expression gives an invalid value.
    for (const Part &p : parts) {
        if (p.isExpression)
            return p.node ? ReportExprEval::evaluate(*p.node, context) : QVariant();
    }
    return {};
}

bool ReportExpression::Compiled::holds(const ReportExprContext &context) const
{
    if (parts.isEmpty())
        return true;
    // A condition that cannot be parsed holds, so the mistake shows rather than hides the object.
    const Part &p = parts.first();
    return !p.node || ReportExprEval::isTrue(ReportExprEval::evaluate(*p.node, context));
}

void ReportExpression::Compiled::markUnknownFields(const KnownFields &fields)
{
    if (fields.isEmpty())
        return;
    for (Part &p : parts) {
        // A reset node prints with the error mark, and a condition holding it holds, so the
        // mistake shows in the output.
        if (p.node && unknownField(*p.node, fields))
            p.node.reset();
    }
}

QStringList ReportExpression::Compiled::names() const
{
    QStringList out;
    for (const Part &p : parts) {
        if (p.node)
            ReportExprEval::collectNames(*p.node, &out);
    }
    return out;
}

QString ReportExpression::formatValue(const QVariant &value, const QString &format)
{
    // A null value prints as nothing, whatever the format.
    if (!value.isValid() || value.isNull())
        return {};
    if (format.isEmpty())
        return plainText(value);
    if (isDatePattern(format)) {
        const QDateTime dt = asDateTime(value);
        return dt.isValid() ? dt.toString(format) : plainText(value);
    }
    QString prefix, pattern, suffix;
    // 1234.5 with "¥#,##0.00元" prints "¥1,234.50元". A value that does not convert to a number
    // prints as plain text.
    if (splitNumberPattern(format, &prefix, &pattern, &suffix)) {
        bool ok = false;
        const double d = value.typeId() == QMetaType::QString ? value.toString().trimmed().toDouble(&ok)
                                                               : value.toDouble(&ok);
        // Binary data never formats as a number; plainText gives it no text.
        if (ok && value.typeId() != QMetaType::QByteArray)
            return prefix + formatNumber(d, pattern) + suffix;
    }
    return plainText(value);
}
