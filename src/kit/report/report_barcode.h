#pragma once

#include "report_object.h"
#include "report_primitive.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <vector>

// Bar codes of the report engine: encoded by zxing-cpp, printed as filled modules so that
// they stay sharp on paper and in PDF.
class ReportBarcode {
public:
    // The modules of an encoded symbol, without its quiet zone: one row for the linear codes.
    struct Symbol {
        int width = 0;
        int height = 0;
        std::vector<bool> dark;   // row by row
        QString text;             // the human-readable text (EAN-13 with its check digit)
        bool isDark(int x, int y) const { return dark[size_t(y) * size_t(width) + size_t(x)]; }
    };

    // Encodes data; false with a reason (for the operator) when this type cannot hold it.
    static bool encode(ReportObject::BarcodeType type, const QString &data, Symbol *symbol, QString *error);
    // What a bar code object with this data prints inside rect: the bars and, when asked for,
    // the text under them; a short message in place of data that cannot be encoded.
    static QList<ReportPrimitive> layout(const ReportObject &object, const QRectF &rect, const QString &data);
};
