/*
 * Formats numbers and texts under an Excel number format code. A code is split at unquoted
 * semicolons into sections, each parsed into tokens plus flags for dates, digits, text and
 * General. number() picks a section by condition or sign and renders it either as a date from the
 * serial or as digits filled into the placeholders; text() uses the section holding @. A null
 * result from number() tells the caller the code cannot show the value.
 */
#include "format_code.h"

#include "cell_text.h"
#include "excel_date.h"

#include <QList>

#include <cmath>
#include <vector>

namespace {

// One piece of a parsed section; ch and count carry the letter and how often it repeats, text the
// literal.
struct Token {
    enum Kind {
        Literal,    // text shown as it is
        Digit,      // 0, # or ?, in ch
        Point,      // the decimal point
        Comma,      // thousands separator or scaling
        Percent,
        Exponent,   // E+ or E-, sign in ch
        General,
        At,         // the text itself
        Date,       // y m d h s (ch) repeated count times; m resolved to minutes as ch 'n'
        Elapsed,    // [h] [m] [s] (ch)
        SubSecond,  // .0 .00 .000 after seconds: count digits
        AmPm,       // ch: 'A' AM/PM, 'a' am/pm, 'P' A/P, 'p' a/p, 'c' 上午/下午
        Weekday     // aaa (count 3) or aaaa: the Chinese day of the week
    };
    Token(Kind kind, QChar ch = {}, int count = 1, const QString &text = {})
        : kind(kind), ch(ch), count(count), text(text)
    {
    }
    Kind kind;
    QChar ch;
    int count;
    QString text;
};

// A section's tokens and its optional bracketed condition; the flags record what parseSection met,
// and number() uses them to choose date, digit or General rendering.
struct Section {
    QList<Token> tokens;
    bool hasCondition = false;
    QString op;
    double operand = 0;
    bool date = false;
    bool text = false;   // holds @
    bool digits = false;
    bool general = false;
};

bool conditionHolds(const Section &s, double v)
{
    if (s.op == u"<")
        return v < s.operand;
    if (s.op == u"<=")
        return v <= s.operand;
    if (s.op == u">")
        return v > s.operand;
    if (s.op == u">=")
        return v >= s.operand;
    if (s.op == u"<>")
        return v != s.operand;
    // Any operator not matched above, = included, tests equality.
    return v == s.operand;
}

// Splits at semicolons outside quotes and brackets and not escaped by \, _ or *; pieces keep their
// quotes and brackets for parseSection. 0;"a;b" gives two sections, and an empty code gives one
// empty section.
QList<QString> splitSections(const QString &code)
{
    QList<QString> sections;
    QString current;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar c = code.at(i);
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            // An unclosed quote or bracket runs to the end of the code.
            const qsizetype end = close < 0 ? code.size() - 1 : close;
            current += code.mid(i, end - i + 1);
            i = end;
        } else if ((c == u'\\' || c == u'_' || c == u'*') && i + 1 < code.size()) {
            current += code.mid(i, 2);
            ++i;
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const qsizetype end = close < 0 ? code.size() - 1 : close;
            current += code.mid(i, end - i + 1);
            i = end;
        } else if (c == u';') {
            sections.append(current);
            current.clear();
        } else {
            current += c;
        }
    }
    sections.append(current);
    return sections;
}

void addLiteral(Section &s, const QString &text)
{
    // Adjacent literal text merges into one token, so isFraction sees a single literal between two
    // digits.
    if (text.isEmpty())
        return;
    if (!s.tokens.isEmpty() && s.tokens.last().kind == Token::Literal)
        s.tokens.last().text += text;
    else
        s.tokens.append(Token(Token::Literal, {}, 1, text));
}

// A run of one of h, m or s is an elapsed count, a $ part adds its symbol, and a leading <, > or =
// sets the section's condition.
void bracket(Section &s, const QString &inside)
{
    const QString lower = inside.toLower();
    if (!lower.isEmpty() && lower.count(lower.at(0)) == lower.size()
        && (lower.at(0) == u'h' || lower.at(0) == u'm' || lower.at(0) == u's')) {
        s.tokens.append(Token(Token::Elapsed, lower.at(0), int(lower.size())));
        s.date = true;
    } else if (lower.startsWith(u'$')) {
        // [$¥-804]: a currency symbol and a locale; [$-F800] and [$-F400]: the system's long
        // date and time, shown here the way the codes that follow them say.
        const qsizetype dash = inside.indexOf(u'-');
        // The symbol runs from after $ to the first dash, so [$-F800] adds nothing and [$¥-804]
        // adds ¥.
        addLiteral(s, inside.mid(1, dash < 0 ? -1 : dash - 1));
    } else if (!lower.isEmpty() && (lower.at(0) == u'<' || lower.at(0) == u'>' || lower.at(0) == u'=')) {
        // The operator is the whole run of <, > and = characters; an operand that does not parse
        // as a number leaves the section without a condition.
        qsizetype n = 1;
        while (n < lower.size() && (lower.at(n) == u'<' || lower.at(n) == u'>' || lower.at(n) == u'='))
            ++n;
        bool ok = false;
        const double operand = lower.mid(n).trimmed().toDouble(&ok);
        if (ok) {
            s.hasCondition = true;
            s.op = lower.left(n);
            s.operand = operand;
        }
    }
    // Colours ([Red], [Color10]) and [DBNum1]-style switches show nothing.
}

// The first matching case wins, so General and am/pm are recognised before their letters could be
// read singly.
Section parseSection(const QString &code)
{
    Section s;
    const qsizetype n = code.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = code.at(i);
        const QChar lower = c.toLower();
        const QStringView rest = QStringView(code).mid(i);
        if (c == u'"') {
            const qsizetype close = code.indexOf(u'"', i + 1);
            // An unclosed quote takes the rest of the section as literal text.
            const qsizetype end = close < 0 ? n : close;
            addLiteral(s, code.mid(i + 1, end - i - 1));
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < n)
                addLiteral(s, code.at(++i));
        } else if (c == u'_') {
            ++i;   // room as wide as the next character: a blank
            addLiteral(s, QStringLiteral(" "));
        } else if (c == u'*') {
            ++i;   // repeated to fill the column: nothing in a text
        } else if (c == u'[') {
            const qsizetype close = code.indexOf(u']', i + 1);
            const qsizetype end = close < 0 ? n : close;
            bracket(s, code.mid(i + 1, end - i - 1));
            i = end;
        } else if (rest.startsWith(u"general", Qt::CaseInsensitive)) {
            s.tokens.append(Token(Token::General));
            s.general = true;
            i += 6;
        } else if (c == u'0' || c == u'#' || c == u'?') {
            // In a date section, zeros after a .0 sub-second mark add to its count, so ss.000
            // gives one SubSecond token of count 3.
            if (s.date && c == u'0' && !s.tokens.isEmpty() && s.tokens.last().kind == Token::SubSecond) {
                ++s.tokens.last().count;
            } else {
                s.tokens.append(Token(Token::Digit, c));
                s.digits = true;
            }
        } else if (c == u'.') {
            // A point starts sub-seconds only when a 0 follows and a date token came first;
            // elsewhere it is the decimal point.
            if (i + 1 < n && code.at(i + 1) == u'0' && !s.tokens.isEmpty() && s.date)
                s.tokens.append(Token(Token::SubSecond, {}, 0));
            else
                s.tokens.append(Token(Token::Point));
        } else if (c == u',') {
            s.tokens.append(Token(Token::Comma));
        } else if (c == u'%') {
            s.tokens.append(Token(Token::Percent));
        } else if (lower == u'e' && i + 1 < n && (code.at(i + 1) == u'+' || code.at(i + 1) == u'-')) {
            // The exponent token keeps its sign character, which decides whether a positive
            // exponent shows +.
            s.tokens.append(Token(Token::Exponent, code.at(++i)));
        } else if (c == u'@') {
            s.tokens.append(Token(Token::At));
            s.text = true;
        } else if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
            // The first letter's case picks the output's: am/pm gives am and pm, AM/PM or Am/pm
            // gives AM and PM.
            s.tokens.append(Token(Token::AmPm, c == u'a' ? QChar(u'a') : QChar(u'A')));
            s.date = true;
            i += 4;
        } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
            s.tokens.append(Token(Token::AmPm, c == u'a' ? QChar(u'p') : QChar(u'P')));
            s.date = true;
            i += 2;
        } else if (rest.startsWith(u"上午/下午")) {
            s.tokens.append(Token(Token::AmPm, u'c'));
            s.date = true;
            i += 4;
        } else if (lower == u'y' || lower == u'm' || lower == u'd' || lower == u'h' || lower == u's'
                   || (lower == u'a' && rest.startsWith(u"aaa", Qt::CaseInsensitive))) {
            // A run of one letter, in any case, becomes one token: yyyy is y with count 4, and aaa
            // or longer is a weekday.
            int count = 1;
            while (i + count < n && code.at(i + count).toLower() == lower)
                ++count;
            s.tokens.append(Token(lower == u'a' ? Token::Weekday : Token::Date, lower, count));
            s.date = true;
            i += count - 1;
        } else {
            addLiteral(s, c);
        }
    }
    if (s.date) {
        // An m or mm right after hours, or right before seconds, counts minutes.
        for (qsizetype t = 0; t < s.tokens.size(); ++t) {
            Token &token = s.tokens[t];
            if (token.kind != Token::Date || token.ch != u'm' || token.count > 2)
                continue;
            auto timeToken = [&s](qsizetype from, int step) -> const Token * {
                for (qsizetype k = from; k >= 0 && k < s.tokens.size(); k += step) {
                    const Token &other = s.tokens.at(k);
                    if (other.kind == Token::Date || other.kind == Token::Elapsed)
                        return &other;
                }
                return nullptr;
            };
            const Token *before = timeToken(t - 1, -1);
            const Token *after = timeToken(t + 1, 1);
            // Only the nearest date or elapsed token on each side counts, literals being passed
            // over: in h:mm the m means minutes, in mm/dd it stays the month; mmm and longer
            // always name months.
            if ((before && before->ch == u'h') || (after && after->ch == u's'))
                token.ch = u'n';
        }
    }
    return s;
}

QList<Section> parse(const QString &code)
{
    QList<Section> sections;
    for (const QString &part : splitSections(code))
        sections.append(parseSection(part));
    return sections;
}

// The integer and fraction digits of v >= 0 rounded to decimals places. Excel keeps 15
// significant digits, so those are rounded (half up), not the binary value: 1.005 gives 1.01.
void roundedDigits(double v, int decimals, QString &integer, QString &fraction)
{
    // Fifteen significant digits: digits holds them without the point and point says how many
    // stand before it, so 1.005 gives 100500000000000 and point 1.
    const QString e = QString::number(v, 'e', 14);   // d.dddddddddddddde±x
    const qsizetype ePos = e.indexOf(u'e');
    QString digits = e.left(1) + e.mid(2, ePos - 2);
    int point = e.mid(ePos + 1).toInt() + 1;   // digits before the decimal point
    const int keep = point + decimals;
    // keep is how many digits survive: with point 1 and two decimals, 3; below zero none survive
    // and the value rounds to zero.
    if (keep < 0) {
        digits.clear();
    } else if (keep < digits.size()) {
        const bool up = digits.at(keep) >= u'5';
        digits.truncate(keep);
        // A round-up carries through nines; a carry out of the first digit adds one in front, so
        // 9.995 at two decimals becomes 1000 with point 2, read as 10.00.
        if (up) {
            qsizetype k = digits.size() - 1;
            while (k >= 0 && digits.at(k) == u'9')
                digits[k--] = u'0';
            if (k >= 0) {
                digits[k] = QChar(digits.at(k).unicode() + 1);
            } else {
                digits.prepend(u'1');
                ++point;
            }
        }
    }
    // Small values get leading zeros so the decimal places line up; missing places are filled with
    // zeros.
    if (point < 0) {
        digits.prepend(QString(-point, u'0'));
        point = 0;
    }
    if (digits.size() < point + decimals)
        digits += QString(point + decimals - digits.size(), u'0');
    integer = digits.left(point);
    fraction = digits.mid(point, decimals);
    // Leading zeros go, so 0.5 gives an empty integer part and the placeholders decide whether a 0
    // shows.
    qsizetype lead = 0;
    while (lead < integer.size() && integer.at(lead) == u'0')
        ++lead;
    integer = integer.mid(lead);
}

// Renders v, made non-negative by number(): it finds the point and exponent, applies percent and
// comma scaling, rounds to the decimal places, then fills placeholders and joins the tokens.
QString renderNumber(const Section &s, double v)
{
    // A General section shows the General text where the word stands and its literals, nothing
    // else.
    if (s.general) {
        QString out;
        for (const Token &t : s.tokens)
            out += t.kind == Token::General ? CellText::decimal(v) : t.kind == Token::Literal ? t.text : QString();
        return out;
    }
    // Where the placeholders stand: integer part, decimals, exponent.
    qsizetype point = -1;
    qsizetype exponent = -1;
    for (qsizetype t = 0; t < s.tokens.size(); ++t) {
        // Only the first point before any exponent counts; each percent sign multiplies by 100.
        if (s.tokens[t].kind == Token::Point && point < 0 && exponent < 0)
            point = t;
        else if (s.tokens[t].kind == Token::Exponent && exponent < 0)
            exponent = t;
        else if (s.tokens[t].kind == Token::Percent)
            v *= 100;
    }
    // Enough percent signs take any number past what a double holds: show what is left plainly.
    if (!std::isfinite(v))
        return CellText::decimal(v);
    const qsizetype mantissaEnd = exponent < 0 ? s.tokens.size() : exponent;
    const qsizetype integerEnd = point < 0 ? mantissaEnd : point;
    QList<qsizetype> integerSlots;
    QList<qsizetype> decimalSlots;
    QList<qsizetype> exponentSlots;
    bool grouping = false;
    for (qsizetype t = 0; t < s.tokens.size(); ++t) {
        const Token &token = s.tokens[t];
        if (token.kind == Token::Digit)
            (t < integerEnd ? integerSlots : t < mantissaEnd ? decimalSlots : exponentSlots).append(t);
    }
    // A comma between integer digits groups thousands; each comma right after the last digit
    // scales the number down by a thousand; any other comma is shown.
    std::vector<bool> shownComma(size_t(s.tokens.size()), false);
    const qsizetype lastDigit = !decimalSlots.isEmpty() ? decimalSlots.last()
                                : !integerSlots.isEmpty() ? integerSlots.last() : -1;
    // Scaling holds only while each token after the last mantissa digit is a comma: 0,, divides by
    // a million, and #,##0, groups and divides by a thousand.
    bool scaling = lastDigit >= 0;
    for (qsizetype t = 0; t < mantissaEnd; ++t) {
        if (t > lastDigit && s.tokens[t].kind != Token::Comma)
            scaling = false;
        if (s.tokens[t].kind != Token::Comma)
            continue;
        if (!integerSlots.isEmpty() && t > integerSlots.first() && t < integerSlots.last())
            grouping = true;
        else if (t > lastDigit && scaling)
            v /= 1000;
        else
            shownComma[size_t(t)] = true;
    }
    const int decimals = int(decimalSlots.size());

    int power = 0;
    if (exponent >= 0 && v != 0) {
        // With one integer place the mantissa runs 1 to 9.99; with ##0 the power drops to a
        // multiple of 3, so under ##0.0E+0 12345 shows 12.3E+3 and 0.00012 shows 120.0E-6.
        const int width = qMax(1, int(integerSlots.size()));
        power = int(std::floor(std::log10(v)));
        if (width > 1) {   // ##0.0E+0: the exponent a multiple of the integer places
            power = power >= 0 ? power / width * width : -((-power + width - 1) / width * width);
        }
        v /= std::pow(10.0, power);
        if (!std::isfinite(v))
            return CellText::decimal(v);
        QString integer, fraction;
        roundedDigits(v, decimals, integer, fraction);
        // 9.96 under 0.0E+0 rounds to 10.0, so the power rises by the width and the value is
        // divided again, giving 1.0E+1.
        if (integer.size() > width) {   // rounded up to the next power
            power += width;
            v /= std::pow(10.0, width);
        }
    }
    QString integer, fraction;
    roundedDigits(v, decimals, integer, fraction);

    QList<QString> out(s.tokens.size());
    // Integer digits fill the placeholders from the right; the leftmost takes any left over.
    qsizetype next = integer.size();
    int emitted = 0;
    for (qsizetype k = integerSlots.size() - 1; k >= 0; --k) {
        const qsizetype t = integerSlots[k];
        QString piece;
        auto put = [&](QChar digit) {
            // With grouping a comma goes before every third digit from the right, so 1234567 under
            // #,##0 reads 1,234,567 while the comma tokens stay hidden.
            if (grouping && emitted > 0 && emitted % 3 == 0)
                piece.prepend(u',');
            piece.prepend(digit);
            ++emitted;
        };
        if (next > 0) {
            put(integer.at(--next));
            while (k == 0 && next > 0)
                put(integer.at(--next));
        } else if (s.tokens[t].ch == u'0') {
            put(u'0');
        } else if (s.tokens[t].ch == u'?') {
            piece = QStringLiteral(" ");
        }
        out[t] = piece;
    }
    // Decimals left to right; trailing zeros vanish under # and turn to blanks under ?.
    bool trailing = true;
    // The walk runs right to left so trailing tells whether only zeros lie further right: 1.5
    // under 0.0# shows 1.5.
    for (qsizetype k = decimalSlots.size() - 1; k >= 0; --k) {
        const qsizetype t = decimalSlots[k];
        const QChar digit = fraction.at(k);
        if (trailing && digit == u'0' && s.tokens[t].ch != u'0') {
            out[t] = s.tokens[t].ch == u'?' ? QStringLiteral(" ") : QString();
        } else {
            trailing = false;
            out[t] = digit;
        }
    }
    // Exponent digits are zero-padded to the placeholder count and take - when negative, + only
    // under E+: 12345 under 0.00E+00 shows 1.23E+04.
    if (exponent >= 0) {
        QString digits = QString::number(qAbs(power));
        if (digits.size() < exponentSlots.size())
            digits.prepend(QString(exponentSlots.size() - digits.size(), u'0'));
        const QString sign = power < 0 ? QStringLiteral("-") : s.tokens[exponent].ch == u'+' ? QStringLiteral("+")
                                                                                          : QString();
        out[exponent] = u'E' + sign + digits;   // the exponent's placeholders stay empty
    }
    QString result;
    for (qsizetype t = 0; t < s.tokens.size(); ++t) {
        const Token &token = s.tokens[t];
        switch (token.kind) {
        case Token::Literal: result += token.text; break;
        // Points other than the first before the exponent show nothing.
        case Token::Point: result += t == point ? QStringLiteral(".") : QString(); break;
        case Token::Comma: result += shownComma[size_t(t)] ? QStringLiteral(",") : QString(); break;
        case Token::Percent: result += u'%'; break;
        default: result += out[t]; break;
        }
    }
    return result;
}

QString twoDigits(qint64 n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Renders a 1900-system serial: the time is rounded to the shown sub-second places, the day comes
// from ExcelDate, and each token adds its field.
QString renderDate(const Section &s, double serial)
{
    int subDigits = 0;
    bool twelveHour = false;
    for (const Token &t : s.tokens) {
        if (t.kind == Token::SubSecond)
            subDigits = qMax(subDigits, qMin(t.count, 3));
        else if (t.kind == Token::AmPm)
            twelveHour = true;
    }
    // Rounded to the shown precision, so 8:29:59.7 shows 8:30:00.
    const qint64 perSecond = qint64(std::pow(10, subDigits));
    // With two sub-second digits perSecond is 100, so units counts hundredths; a time rounding to
    // 24:00 carries into the next day.
    const qint64 units = std::llround(serial * 86400.0 * double(perSecond));
    const qint64 totalSeconds = units / perSecond;
    const qint64 sub = units % perSecond;
    const qint64 days = totalSeconds / 86400;
    const qint64 second = totalSeconds % 86400;
    const QDateTime day = ExcelDate::fromSerial(double(days), false);
    // A day outside the 1900 system gives a null text, which number() turns into an empty one.
    if (!day.isValid())
        return {};
    const QDate date = day.date();
    const int hour = int(second / 3600);
    static const char *const months[] = {"January", "February", "March", "April", "May", "June", "July",
                                         "August", "September", "October", "November", "December"};
    static const char *const weekdays[] = {"Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                           "Saturday", "Sunday"};
    static const char16_t chineseDays[] = u"一二三四五六日";
    QString out;
    for (const Token &t : s.tokens) {
        switch (t.kind) {
        case Token::Literal:
            out += t.text;
            break;
        case Token::Date:
            switch (t.ch.unicode()) {
            case u'y':
                out += t.count <= 2 ? twoDigits(date.year() % 100) : QString::number(date.year());
                break;
            case u'm': {
                const QString name = QString::fromLatin1(months[date.month() - 1]);
                // m gives the number for 1 and 2, the short name for 3, the full name for 4 and
                // its first letter for 5 or more; d ends at the full weekday name from 4 on.
                out += t.count == 1 ? QString::number(date.month()) : t.count == 2 ? twoDigits(date.month())
                       : t.count == 3 ? name.left(3) : t.count == 4 ? name : name.left(1);
                break;
            }
            case u'd': {
                const QString name = QString::fromLatin1(weekdays[date.dayOfWeek() - 1]);
                out += t.count == 1 ? QString::number(date.day()) : t.count == 2 ? twoDigits(date.day())
                       : t.count == 3 ? name.left(3) : name;
                break;
            }
            case u'h': {
                // Under a 12-hour marker hours 0 and 12 show as 12, the others modulo 12.
                const int shown = twelveHour ? (hour % 12 == 0 ? 12 : hour % 12) : hour;
                out += t.count == 1 ? QString::number(shown) : twoDigits(shown);
                break;
            }
            case u'n':
                out += t.count == 1 ? QString::number(second / 60 % 60) : twoDigits(second / 60 % 60);
                break;
            case u's':
                out += t.count == 1 ? QString::number(second % 60) : twoDigits(second % 60);
                break;
            }
            break;
        case Token::Elapsed: {
            // Elapsed fields count whole hours, minutes or seconds from serial 0 without wrapping,
            // padded to the letter count: 1.5 under [h] shows 36.
            const qint64 total = t.ch == u'h' ? totalSeconds / 3600 : t.ch == u'm' ? totalSeconds / 60 : totalSeconds;
            out += QStringLiteral("%1").arg(total, t.count, 10, QLatin1Char('0'));
            break;
        }
        case Token::SubSecond:
            // Sub-second digits are padded to the largest shown precision, then cut to this
            // token's count.
            out += u'.' + QStringLiteral("%1").arg(sub, subDigits, 10, QLatin1Char('0')).left(t.count);
            break;
        case Token::AmPm: {
            const bool pm = hour >= 12;
            switch (t.ch.unicode()) {
            case u'A': out += pm ? u"PM" : u"AM"; break;
            case u'a': out += pm ? u"pm" : u"am"; break;
            case u'P': out += pm ? u'P' : u'A'; break;
            case u'p': out += pm ? u'p' : u'a'; break;
            default: out += pm ? u"下午" : u"上午"; break;
            }
            break;
        }
        case Token::Weekday:
            out += (t.count == 3 ? QString() : QStringLiteral("星期")) + QChar(chineseDays[date.dayOfWeek() - 1]);
            break;
        case Token::Digit:
        case Token::Exponent:
            out += t.kind == Token::Exponent ? u'E' + QString(t.ch) : QString(t.ch);
            break;
        case Token::Point: out += u'.'; break;
        case Token::Comma: out += u','; break;
        case Token::Percent: out += u'%'; break;
        default:
            break;   // @ and General mean nothing in a date
        }
    }
    return out;
}

// A literal holding / between two digit placeholders, as in # ?/?, marks a fraction, for which
// number() returns a null text.
bool isFraction(const Section &s)
{
    for (qsizetype t = 1; t + 1 < s.tokens.size(); ++t) {
        if (s.tokens[t].kind == Token::Literal && s.tokens[t].text.contains(u'/')
            && s.tokens[t - 1].kind == Token::Digit && s.tokens[t + 1].kind == Token::Digit)
            return true;
    }
    return false;
}

} // namespace

// Returns null when the value falls outside a date section's range, the section is a fraction, or
// no section meets the conditions; an empty text means the chosen section shows nothing.
QString FormatCode::number(double value, const QString &code)
{
    if (code.isEmpty() || code.compare(u"General", Qt::CaseInsensitive) == 0 || !std::isfinite(value))
        return CellText::decimal(value);
    // Up to three sections for numbers; the fourth is for text, @ or not.
    const QList<Section> all = parse(code);
    QList<Section> sections;
    // Only the first three sections take numbers, and any of them holding @ is dropped, which
    // moves later ones forward.
    for (qsizetype i = 0; i < all.size() && i < 3; ++i) {
        if (!all.at(i).text)
            sections.append(all.at(i));
    }
    if (sections.isEmpty())
        return CellText::decimal(value);   // a text format shows a number as General does

    // Which section, and whether it shows the minus sign itself.
    qsizetype pick = 0;
    bool ownSign = false;
    // The first section takes values meeting its condition, or non-negative ones when only the
    // second has one; the second takes what its condition, or none, lets through; the rest go to
    // the third, or the second when there is none.
    if (sections.at(0).hasCondition || (sections.size() > 1 && sections.at(1).hasCondition)) {
        if (sections.at(0).hasCondition ? conditionHolds(sections.at(0), value) : value >= 0)
            pick = 0;
        else if (sections.size() > 1 && (!sections.at(1).hasCondition || conditionHolds(sections.at(1), value)))
            pick = 1;
        else
            pick = sections.size() > 2 ? 2 : 1;
        // A single conditioned section whose condition fails leaves nothing to show.
        if (pick >= sections.size())
            return {};
    } else if (value < 0 && sections.size() > 1) {
        pick = 1;
        ownSign = true;
    } else if (value == 0 && sections.size() > 2) {
        pick = 2;
    }
    const Section &section = sections.at(pick);
    if (section.date) {
        // Date sections show only serials from 0 up to the end of 9999.
        if (value < 0 || value >= 2958466)   // before 1900 or past 9999-12-31
            return {};
        const QString text = renderDate(section, value);
        return text.isNull() ? QStringLiteral("") : text;
    }
    if (isFraction(section))
        return {};
    QString text = renderNumber(section, std::fabs(value));
    // Other sections get a minus only when they show digits or General and a nonzero digit
    // appears, so -0.004 under 0.00 shows 0.00.
    if (value < 0 && !ownSign && (section.digits || section.general)) {
        // A value that rounds to nothing but zeros shows no sign.
        bool nonZero = false;
        for (const QChar c : text)
            nonZero = nonZero || (c >= u'1' && c <= u'9');
        if (nonZero)
            text.prepend(u'-');
    }
    return text.isNull() ? QStringLiteral("") : text;   // an empty section shows an empty text
}

// Uses the first section holding @, or the fourth when none does; literals show as written, @ as
// the text, other tokens nothing. Without such a section the text stands unchanged.
QString FormatCode::text(const QString &text, const QString &code)
{
    if (code.isEmpty())
        return text;
    const QList<Section> all = parse(code);
    const Section *section = nullptr;
    for (const Section &s : all) {
        if (s.text) {
            section = &s;
            break;
        }
    }
    if (!section && all.size() >= 4)
        section = &all.at(3);
    if (!section)
        return text;
    QString out;
    for (const Token &t : section->tokens) {
        if (t.kind == Token::Literal)
            out += t.text;
        else if (t.kind == Token::At)
            out += text;
    }
    return out;
}
