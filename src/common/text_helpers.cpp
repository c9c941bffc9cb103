#include "text_helpers.h"

#include "gbk.h"

#include <array>
#include <optional>

namespace {

struct PinyinRange {
    char letter;
    int last; // inclusive upper bound; each range starts right after the previous one
};

// First-level GB2312 characters are ordered by reading, so each initial owns one contiguous
// block of codes. There is no block for i, u and v: no reading starts with them.
constexpr int FirstPinyinCode = 0xB0A1;
constexpr std::array<PinyinRange, 23> PinyinRanges{{
    {'a', 45252}, {'b', 45760}, {'c', 46317}, {'d', 46825}, {'e', 47009}, {'f', 47296},
    {'g', 47613}, {'h', 48118}, {'j', 49061}, {'k', 49323}, {'l', 49895}, {'m', 50370},
    {'n', 50613}, {'o', 50621}, {'p', 50905}, {'q', 51386}, {'r', 51445}, {'s', 52217},
    {'t', 52697}, {'w', 52979}, {'x', 53688}, {'y', 54480}, {'z', 55289},
}};

QString initialOfCode(int code)
{
    if (code < FirstPinyinCode)
        return {};
    for (const PinyinRange &range : PinyinRanges) {
        if (code <= range.last)
            return QString(QChar::fromLatin1(range.letter));
    }
    return {};
}

int digitValue(QChar ch, bool hex)
{
    const char16_t c = ch.unicode();
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (hex && c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (hex && c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

// Parses the IsIntStr syntax; the result keeps 32-bit wrap-around for hexadecimal values.
std::optional<int> parseInt(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    bool hex = false;
    if (i < n && (text.at(i) == u'$' || text.at(i) == u'x' || text.at(i) == u'X')) {
        hex = true;
        ++i;
    } else if (i + 1 < n && text.at(i) == u'0' && (text.at(i + 1) == u'x' || text.at(i + 1) == u'X')) {
        hex = true;
        i += 2;
    }
    if (i == n)
        return std::nullopt;

    // Decimal magnitudes may reach 2^31 (for the negative limit); hexadecimal ones all 32 bits.
    const quint64 limit = hex ? 0xFFFFFFFFull : (negative ? 0x80000000ull : 0x7FFFFFFFull);
    quint64 value = 0;
    for (; i < n; ++i) {
        const int digit = digitValue(text.at(i), hex);
        if (digit < 0)
            return std::nullopt;
        value = value * (hex ? 16 : 10) + quint64(digit);
        if (value > limit)
            return std::nullopt;
    }
    const quint32 bits = quint32(value);
    return int(negative ? 0u - bits : bits);
}

} // namespace

QString PinyinInitial(const QString &character)
{
    // Only the first character counts: a text starting with an ASCII character has a code
    // below the table whatever follows.
    const QByteArray bytes = ToGbk(character.left(1));
    const int first = bytes.size() > 0 ? quint8(bytes.at(0)) : 0;
    const int second = bytes.size() > 1 ? quint8(bytes.at(1)) : 0;
    return initialOfCode(first * 256 + second);
}

QString PinyinInitials(const QString &text)
{
    QString result;
    for (const QChar ch : text) {
        if (ch.unicode() > 0x7F)
            result += PinyinInitial(QString(ch));
    }
    return result;
}

bool HasDoubleByte(const QString &text)
{
    for (const QChar ch : text) {
        if (ch.unicode() > 0x7F)
            return true;
    }
    return false;
}

QString PadStr(const QString &text, int length, QChar fill, bool left)
{
    if (text.size() >= length)
        return text;
    const QString padding(length - text.size(), fill);
    return left ? padding + text : text + padding;
}

QString ZeroPad(int number, int width)
{
    return PadStr(QString::number(number), width, u'0', true);
}

QString TextBefore(const QString &sub, const QString &text)
{
    if (sub.isEmpty())
        return text;
    const qsizetype at = text.indexOf(sub);
    return at < 0 ? text : text.left(at);
}

bool IsIntStr(const QString &text)
{
    return parseInt(text).has_value();
}

int StrToIntDef(const QString &text, int defaultValue)
{
    return parseInt(text).value_or(defaultValue);
}

QString RightChars(const QString &text, quint16 count)
{
    return text.right(count);
}

QString LeftChars(const QString &text, quint16 count)
{
    return text.left(count);
}
