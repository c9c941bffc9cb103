/*
 * Turns bar code data into printable primitives. encode checks EAN-13 data, has zxing-cpp build
 * the symbol and copies its modules into a Symbol. layout sizes the modules to the object's frame,
 * merges each run of dark modules in a row into one filled rectangle of a Bars primitive, and adds
 * the human-readable text beneath when the object asks for it. Data that cannot be encoded prints
 * as a red message inside the frame in place of the bars.
 */
#include "report_barcode.h"

#include "report_text_layout.h"

#include <QRegularExpression>

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>

#include <stdexcept>

namespace {

ZXing::BarcodeFormat zxingFormat(ReportObject::BarcodeType type)
{
    switch (type) {
    case ReportObject::BarcodeType::Code128: return ZXing::BarcodeFormat::Code128;
    case ReportObject::BarcodeType::Code39: return ZXing::BarcodeFormat::Code39;
    case ReportObject::BarcodeType::Ean13: return ZXing::BarcodeFormat::EAN13;
    case ReportObject::BarcodeType::QrCode: return ZXing::BarcodeFormat::QRCode;
    }
    // Reached only for a value outside the enumerators; Code 128 is used then.
    return ZXing::BarcodeFormat::Code128;
}

// Modules of light space that readers need on each side.
int quietZone(ReportObject::BarcodeType type)
{
    switch (type) {
    case ReportObject::BarcodeType::QrCode: return 4;
    case ReportObject::BarcodeType::Ean13: return 11;
    default: return 10;
    }
}

// Digits at even positions weigh 1 and those at odd positions weigh 3, and the check digit brings
// the sum up to a multiple of ten. For 400638133393 the sum is 89, so (10 - 9) % 10 gives 1. A sum
// that is already a multiple of ten gives 0 through the outer % 10. Needs at least twelve digit
// characters, which encode has checked.
QString ean13CheckDigit(const QString &twelveDigits)
{
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += twelveDigits.at(i).digitValue() * (i % 2 ? 3 : 1);
    return QString::number((10 - sum % 10) % 10);
}

// Centred and wrapped, with lines stacked from the top of rect and no padding above them; used for
// the error message and for the text under the bars.
ReportPrimitive textPrimitive(const ReportObject &o, const QRectF &rect, const QString &text, const QColor &color)
{
    ReportPrimitive p;
    p.kind = ReportPrimitive::Kind::Text;
    p.rect = rect;
    p.font = o.font();
    p.color = color;
    p.hAlign = Qt::AlignHCenter;
    const QList<ReportTextLayout::Line> lines =
        ReportTextLayout::layout(text, p.font, rect.width() - 2 * ReportTextLayout::PaddingX, true);
    double y = rect.top();
    for (const ReportTextLayout::Line &l : lines) {
        p.lines.append({ l.text, QRectF(rect.left() + ReportTextLayout::PaddingX, y,
                                        rect.width() - 2 * ReportTextLayout::PaddingX, l.height),
                         l.wrapped });
        y += l.height;
    }
    return p;
}

} // namespace

bool ReportBarcode::encode(ReportObject::BarcodeType type, const QString &data, Symbol *symbol, QString *error)
{
    QString content = data;
    if (type == ReportObject::BarcodeType::Ean13) {
        // Twelve digits get their check digit appended; thirteen are accepted only when the last
        // digit equals the computed one.
        static const QRegularExpression digits(QStringLiteral("^\\d{12,13}$"));
        if (!digits.match(content).hasMatch()) {
            *error = QStringLiteral("EAN-13 条码须为12或13位数字");
            return false;
        }
        const QString check = ean13CheckDigit(content);
        if (content.size() == 13 && content.right(1) != check) {
            *error = QStringLiteral("EAN-13 条码的校验位应为 %1").arg(check);
            return false;
        }
        // For valid thirteen-digit input this rebuilds the same digits; for twelve it appends the
        // check digit.
        content = content.left(12) + check;
    }
    try {
        ZXing::MultiFormatWriter writer(zxingFormat(type));
        // No margin from the library: layout adds the quiet zone itself, from quietZone.
        writer.setMargin(0);
        if (type == ReportObject::BarcodeType::QrCode)
            writer.setEncoding(ZXing::CharacterSet::UTF8);
        const ZXing::BitMatrix m = writer.encode(content.toStdWString(), 0, 0);
        // Exceptions from the library and the empty-symbol throw here both end in the catch below,
        // which returns the message for the operator.
        if (m.width() <= 0 || m.height() <= 0)
            throw std::invalid_argument("empty symbol");
        // Linear codes come back as one row; a matrix code as its modules.
        const int rows = type == ReportObject::BarcodeType::QrCode ? m.height() : 1;
        symbol->width = m.width();
        symbol->height = rows;
        // dark is sized width × rows, in the order isDark reads it: row y, column x, at index y ×
        // width + x.
        symbol->dark.assign(size_t(m.width()) * size_t(rows), false);
        for (int y = 0; y < rows; ++y) {
            for (int x = 0; x < m.width(); ++x)
                symbol->dark[size_t(y) * size_t(m.width()) + size_t(x)] = m.get(x, y);
        }
        // The text keeps the EAN-13 check digit, so the printed number matches the bars.
        symbol->text = content;
        return true;
    } catch (const std::exception &) {
        *error = QStringLiteral("无法编成条码：%1").arg(data);
        return false;
    }
}

QList<ReportPrimitive> ReportBarcode::layout(const ReportObject &o, const QRectF &rect, const QString &data)
{
    QList<ReportPrimitive> out;
    // Empty data prints nothing at all, not even the frame.
    if (data.isEmpty())
        return out;
    Symbol symbol;
    QString error;
    if (!encode(o.barcodeType, data, &symbol, &error)) {
        out.append(textPrimitive(o, rect, error, Qt::red));
        return out;
    }
    const bool matrix = o.barcodeType == ReportObject::BarcodeType::QrCode;
    // When the text is shown, one text line plus its padding is taken off the bottom of the frame;
    // the area's height never goes below zero.
    const double textHeight = o.showText
        ? ReportTextLayout::lineHeight(o.font()) + ReportTextLayout::PaddingY : 0;
    const QRectF area(rect.left(), rect.top(), rect.width(), qMax(0.0, rect.height() - textHeight));
    const int quiet = quietZone(o.barcodeType);
    ReportPrimitive bars;
    bars.kind = ReportPrimitive::Kind::Bars;
    bars.rect = rect;
    bars.color = o.color;
    bars.fill = o.fill;
    bars.frame = o.frame;
    bars.lineWidth = o.lineWidth;
    if (matrix) {
        // Square modules, the symbol centred in its area.
        const double module = qMin(area.width() / (symbol.width + 2 * quiet),
                                   area.height() / (symbol.height + 2 * quiet));
        // The quiet zone only shrinks the module; the origin centres the symbol itself. For
        // example, in a 100 × 100 area a 21-module QR symbol gets a module of 100 / 29, about
        // 3.45, and spans about 72.4 in the middle.
        const QPointF origin(area.center().x() - module * symbol.width / 2,
                             area.center().y() - module * symbol.height / 2);
        for (int y = 0; y < symbol.height; ++y) {
            // Each run of adjacent dark modules in a row becomes one rectangle, not one per
            // module.
            for (int x = 0; x < symbol.width;) {
                if (!symbol.isDark(x, y)) {
                    ++x;
                    continue;
                }
                const int start = x;
                while (x < symbol.width && symbol.isDark(x, y))
                    ++x;
                bars.bars.append(QRectF(origin.x() + start * module, origin.y() + y * module,
                                        (x - start) * module, module));
            }
        }
    } else {
        // The bars fill the width of the frame, quiet zones included.
        const double module = area.width() / (symbol.width + 2 * quiet);
        // The bars start one quiet zone in from the left. An EAN-13 of 95 modules in an area 400
        // wide has a module of 400 / 117, about 3.42, and starts 11 modules, about 37.6, in.
        const double left = area.left() + quiet * module;
        for (int x = 0; x < symbol.width;) {
            if (!symbol.isDark(x, 0)) {
                ++x;
                continue;
            }
            const int start = x;
            while (x < symbol.width && symbol.isDark(x, 0))
                ++x;
            // Linear bars take the area's full height, so their modules are not square.
            bars.bars.append(QRectF(left + start * module, area.top(), (x - start) * module, area.height()));
        }
    }
    out.append(bars);
    // The text goes in the strip below the area, the same height that was taken off the frame
    // above.
    if (o.showText)
        out.append(textPrimitive(o, QRectF(rect.left(), area.bottom(), rect.width(), textHeight), symbol.text, o.color));
    return out;
}
