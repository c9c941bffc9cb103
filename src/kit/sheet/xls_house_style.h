#pragma once

#include <QByteArray>
#include <QtEndian>
#include <QtGlobal>

// The one font and the cell look that XlsWriter writes: 11-point 宋体, bottom aligned, no
// borders, no fill. The reader compares what it meets with them to tell a workbook whose look
// a save keeps from one whose fonts and formats a save would replace.
namespace XlsHouseStyle {

constexpr quint16 DefaultXf = 15;   // the cell XF of a cell, a row or a column without a format

// The data of the writer's FONT record (BIFF8).
inline QByteArray fontData()
{
    static const QByteArray data = [] {
        QByteArray d;
        const auto u16 = [&d](quint16 v) {
            char b[2];
            qToLittleEndian(v, b);
            d.append(b, 2);
        };
        u16(220);      // height in twips: 11 points
        u16(0);        // no italic, strike-out, outline or shadow
        u16(0x7FFF);   // the window text colour
        u16(400);      // normal weight
        u16(0);        // no super- or subscript
        d.append(char(0));     // no underline
        d.append(char(0));     // family
        d.append(char(134));   // GB2312 character set
        d.append(char(0));
        const char16_t name[] = u"宋体";
        d.append(char(2));     // characters
        d.append(char(1));     // stored as UTF-16
        for (char16_t c : name)
            if (c)
                u16(quint16(c));
        return d;
    }();
    return data;
}

// Whether a BIFF8 XF record's data shows a cell as the writer writes it: any font (they are all
// the house font) and number format, locked, bottom aligned, no rotation or indent, no border,
// no fill.
inline bool isPlainXf(const uchar *d, quint16 size)
{
    if (size < 20)
        return false;
    const quint16 kind = qFromLittleEndian<quint16>(d + 4);
    if (kind != 0x0001 && kind != 0xFFF5)   // a locked cell XF under Normal, or a style XF
        return false;
    if (d[6] != 0x20 || d[7] != 0 || d[8] != 0)
        return false;
    for (int i = 10; i < 18; ++i)
        if (d[i] != 0)
            return false;
    return qFromLittleEndian<quint16>(d + 18) == 0x20C0;
}

} // namespace XlsHouseStyle
