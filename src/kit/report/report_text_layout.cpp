/*
 * Breaks report text into lines, measuring on one shared 1×1 image of fixed resolution so that
 * heights and break points do not depend on the screen or printer in use. layout turns CRLF into
 * LF and splits the text into paragraphs. A paragraph goes to QTextLayout only when wrapping is
 * on, the width is positive and the paragraph is not empty.
 */
#include "report_text_layout.h"

#include "pdf_text.h"

#include <QFontMetricsF>
#include <QImage>
#include <QTextLayout>

namespace {

QPaintDevice *referenceDevice()
{
    // 10000 dots per metre is 254 per inch, one dot to a tenth of a millimetre; the image is built
    // once, on the first call.
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32_Premultiplied);
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        return image;
    }();
    return &device;
}

} // namespace

double ReportTextLayout::lineHeight(const QFont &font)
{
    return QFontMetricsF(font, referenceDevice()).lineSpacing();
}

QList<ReportTextLayout::Line> ReportTextLayout::layout(const QString &text, const QFont &font,
                                                       double width, bool wrap)
{
    QList<Line> out;
    const double plainHeight = lineHeight(font);
    QString normalized = text;
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString &paragraph : paragraphs) {
        if (!wrap || paragraph.isEmpty() || width <= 0) {
            out.append({ paragraph, plainHeight });
            continue;
        }
        const qsizetype firstLine = out.size();
        QTextLayout layout(paragraph, PdfText::paperFont(font), referenceDevice());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            out.append({ paragraph.mid(line.textStart(), line.textLength()),
                         qMax(plainHeight, line.height()), true });
        }
        layout.endLayout();
        // A paragraph's last line does not go on, so its flag is cleared; the check passes over a
        // paragraph that produced no lines.
        if (out.size() > firstLine)
            out.last().wrapped = false;
    }
    return out;
}
