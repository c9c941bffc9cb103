#pragma once

// Builds small BIFF streams record by record, for the tests that need files no writer would
// make: damaged, hostile or old ones.
#include <QByteArray>
#include <QString>
#include <QtEndian>

class BiffBuilder {
public:
    QByteArray bytes;

    BiffBuilder &record(quint16 type, const QByteArray &data)
    {
        bytes += le16(type) + le16(quint16(data.size())) + data;
        return *this;
    }

    static QByteArray le16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        return QByteArray(b, 2);
    }
    static QByteArray le32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        return QByteArray(b, 4);
    }
    static QByteArray f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        return QByteArray(b, 8);
    }
    // BIFF8 BOF of the globals (0x0005) or of a worksheet (0x0010).
    static QByteArray bof(quint16 type, quint16 version = 0x0600)
    {
        return le16(version) + le16(type) + le16(0x0DBB) + le16(0x07CC) + le32(0) + le32(6);
    }
    // A compressed (one byte per character) XLUnicodeString.
    static QByteArray narrow(const QByteArray &latin1)
    {
        return le16(quint16(latin1.size())) + QByteArray(1, '\0') + latin1;
    }
    static QByteArray cell(quint16 row, quint16 column, quint16 xf)
    {
        return le16(row) + le16(column) + le16(xf);
    }
};
