#include "chinese_money.h"

#include <QList>
#include <QLocale>

#include <cmath>

namespace {

const QChar kDigits[] = {u'零', u'壹', u'贰', u'叁', u'肆', u'伍', u'陆', u'柒', u'捌', u'玖'};
const QChar kPlaces[] = {QChar(), u'拾', u'佰', u'仟'};
const QString kSections[] = {QString(), QStringLiteral("万"), QStringLiteral("亿"), QStringLiteral("万亿")};

// The whole yuan. Zeros inside a run print one 零; a section of four digits that is all zero
// prints nothing, and a section below 1000 after a higher one starts with 零 (10010 -> 壹万零壹拾).
QString yuanText(qint64 yuan)
{
    QList<int> sections;   // four digits each, lowest first
    for (qint64 v = yuan; v > 0; v /= 10000)
        sections.append(int(v % 10000));
    QString out;
    bool zeroPending = false;
    for (int s = int(sections.size()) - 1; s >= 0; --s) {
        const int section = sections.at(s);
        if (section == 0) {
            zeroPending = !out.isEmpty();
            continue;
        }
        if (!out.isEmpty() && section < 1000)
            zeroPending = true;
        for (int place = 3; place >= 0; --place) {
            int digit = section;
            for (int i = 0; i < place; ++i)
                digit /= 10;
            digit %= 10;
            if (digit == 0) {
                zeroPending = zeroPending || !out.isEmpty();
                continue;
            }
            if (zeroPending && !out.isEmpty())
                out += kDigits[0];
            zeroPending = false;
            out += kDigits[digit];
            if (place > 0)
                out += kPlaces[place];
        }
        out += kSections[s];
        zeroPending = false;
    }
    return out;
}

// The amount in fen, rounded half away from zero at the third decimal of the shortest decimal
// text that reads back as the same double: 1.005 is 1.00499999999999989... in binary, but it was
// written, and is meant, as 1.005 (壹元零壹分).
qint64 roundedFen(double magnitude)
{
    const QString text = QString::number(magnitude, 'f', QLocale::FloatingPointShortest);
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    const QString fraction = (dot < 0 ? QString() : text.mid(dot + 1)) + QStringLiteral("000");
    qint64 fen = whole.toLongLong() * 100 + fraction.left(2).toInt();
    if (fraction.at(2) >= QLatin1Char('5'))
        ++fen;
    return fen;
}

} // namespace

QString ChineseMoney(double amount)
{
    // 10^15 fen is still exact in a double; beyond that the last places are noise.
    if (!std::isfinite(amount) || std::fabs(amount) >= 1e13)
        return {};
    const qint64 fen = roundedFen(std::fabs(amount));
    const qint64 yuan = fen / 100;
    const int jiao = int(fen / 10 % 10);
    const int fenDigit = int(fen % 10);

    QString out;
    if (fen > 0 && amount < 0)
        out += QStringLiteral("负");
    if (yuan > 0)
        out += yuanText(yuan) + QStringLiteral("元");
    if (jiao == 0 && fenDigit == 0) {
        if (yuan == 0)
            out += QStringLiteral("零元");
        return out + QStringLiteral("整");
    }
    // A zero in the yuan place (or a missing jiao) before the fractions is read as 零.
    if (yuan > 0 && (yuan % 10 == 0 || jiao == 0))
        out += kDigits[0];
    if (jiao > 0)
        out += kDigits[jiao] + QStringLiteral("角");
    if (fenDigit > 0)
        out += kDigits[fenDigit] + QStringLiteral("分");
    return out;
}
