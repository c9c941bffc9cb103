/*
 * Paints built report pages onto any QPainter whose transformation maps tenths of a millimetre to
 * device pixels. paintPage hands the page's primitives to paintPrimitive in list order, so a later
 * primitive paints over an earlier one. paintPrimitive chooses the drawing by the primitive's
 * kind, and saves and restores the painter around each one so pen, brush, clip and rotation never
 * carry over to the next. Helpers build pens, draw frame sides and place pictures; formatted text
 * goes to ReportRichText together with the device scale from unitScale.
 */
#include "report_renderer.h"

#include "pdf_text.h"
#include "report_object.h"
#include "report_rich_text.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>

namespace {

// Fonts are sized in points for the device's resolution, but the painter draws in tenths of
// a millimetre: shrink the point size by the same factor the transformation enlarges it.
QFont deviceFont(const QPainter *painter, const QFont &font)
{
    // Example: 10 pt on a 300 dpi device becomes 10 * 254 / 300 ≈ 8.47 pt.
    QFont f = PdfText::paperFont(font);
    const double dpi = painter->device()->logicalDpiY();
    // A font sized in pixels reports a point size of -1, so it keeps the size paperFont gave it,
    // as does a device without a resolution.
    if (dpi > 0 && font.pointSizeF() > 0)
        f.setPointSizeF(font.pointSizeF() * 254.0 / dpi);
    return f;
}

QPen linePen(const ReportPrimitive &p)
{
    QPen pen(p.color);
    pen.setWidthF(p.lineWidth);
    // Square caps stretch each end by half the width, so frame sides meet at the corners without
    // notches.
    pen.setCapStyle(Qt::SquareCap);
    return pen;
}

void paintFrame(QPainter *painter, const ReportPrimitive &p)
{
    // The frame is a bit set of sides; with no side set or no width, nothing is drawn.
    if (!p.frame || p.lineWidth <= 0)
        return;
    painter->setPen(linePen(p));
    const QRectF r = p.rect;
    if (p.frame & ReportObject::FrameLeft)
        painter->drawLine(r.topLeft(), r.bottomLeft());
    if (p.frame & ReportObject::FrameTop)
        painter->drawLine(r.topLeft(), r.topRight());
    if (p.frame & ReportObject::FrameRight)
        painter->drawLine(r.topRight(), r.bottomRight());
    if (p.frame & ReportObject::FrameBottom)
        painter->drawLine(r.bottomLeft(), r.bottomRight());
}

QRectF imageTarget(const ReportPrimitive &p)
{
    const QSizeF imageSize = p.image.size();
    // A null picture is given the whole box.
    if (imageSize.isEmpty())
        return p.rect;
    switch (ReportObject::Fit(p.fit)) {
    case ReportObject::Fit::Stretch:
        return p.rect;
    case ReportObject::Fit::KeepAspect: {
        // Example: a 200×100 picture in a 400×400 box becomes 400×200, centred with its top at
        // 100.
        const QSizeF s = imageSize.scaled(p.rect.size(), Qt::KeepAspectRatio);
        return QRectF(p.rect.center() - QPointF(s.width() / 2, s.height() / 2), s);
    }
    case ReportObject::Fit::Center: {
        // Pictures carry their own resolution; without one, take 96 dots per inch.
        const double dpmX = p.image.dotsPerMeterX() > 0 ? p.image.dotsPerMeterX() : 3780;
        const double dpmY = p.image.dotsPerMeterY() > 0 ? p.image.dotsPerMeterY() : 3780;
        // The natural size in tenths of a millimetre is pixels * 10000 / dots per metre. Example:
        // 378 px at 3780 dpm gives 1000, i.e. 100 mm. A larger picture is cut off by the clip in
        // the Image case.
        const QSizeF s(imageSize.width() * 10000 / dpmX, imageSize.height() * 10000 / dpmY);
        return QRectF(p.rect.center() - QPointF(s.width() / 2, s.height() / 2), s);
    }
    }
    // A fit value outside the enum falls back to the whole box.
    return p.rect;
}

} // namespace

double ReportRenderer::unitScale(const QPainter *painter)
{
    // Uses the horizontal resolution only. Example: 300 dpi gives 300 / 254 ≈ 1.18 pixels per
    // tenth of a millimetre.
    return painter->device()->logicalDpiX() / 254.0;
}

void ReportRenderer::paintPrimitive(QPainter *painter, const ReportPrimitive &p)
{
    painter->save();
    switch (p.kind) {
    case ReportPrimitive::Kind::Text:
        if (p.fill.isValid())
            painter->fillRect(p.rect, p.fill);
        painter->save();
        // IntersectClip keeps any clip the caller already set.
        painter->setClipRect(p.rect, Qt::IntersectClip);
        if (p.angle != 0) {
            // The lines stand in the unturned box; turn the painter about the frame's centre.
            painter->translate(p.rect.center());
            // The angle is counter-clockwise, but Qt turns clockwise on a y-down device, hence the
            // minus sign.
            painter->rotate(-p.angle);
            painter->translate(-p.rect.center());
        }
        painter->setFont(deviceFont(painter, p.font));
        painter->setPen(p.color);
        for (const ReportPrimitive::TextLine &l : p.lines) {
            QString shown = l.text;
            // Trailing blanks still count towards width, and would push right- or centre-aligned
            // text away from its edge.
            while (shown.endsWith(QLatin1Char(' ')))
                shown.chop(1);
            // Each line is centred vertically in its own rect. TextDontClip is used because the
            // clip to the box is already in force.
            painter->drawText(l.rect, int(p.hAlign) | Qt::AlignVCenter | Qt::TextDontClip, shown);
        }
        // Restored before the frame, so the frame is neither turned nor clipped.
        painter->restore();
        paintFrame(painter, p);
        break;
    case ReportPrimitive::Kind::Line:
        if (p.lineWidth > 0) {
            painter->setPen(linePen(p));
            painter->drawLine(p.line);
        }
        break;
    case ReportPrimitive::Kind::Rect:
        painter->setBrush(p.fill.isValid() ? QBrush(p.fill) : QBrush(Qt::NoBrush));
        // An invalid fill leaves the inside empty; with no line width, no outline is drawn.
        painter->setPen(p.lineWidth > 0 ? linePen(p) : QPen(Qt::NoPen));
        painter->drawRect(p.rect);
        break;
    case ReportPrimitive::Kind::Image:
        painter->save();
        painter->setClipRect(p.rect, Qt::IntersectClip);
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(imageTarget(p), p.image);
        painter->restore();
        paintFrame(painter, p);
        break;
    case ReportPrimitive::Kind::RichText:
        if (p.fill.isValid())
            painter->fillRect(p.rect, p.fill);
        ReportRichText::paint(painter, p, unitScale(painter));
        paintFrame(painter, p);
        break;
    case ReportPrimitive::Kind::Bars: {
        if (p.fill.isValid())
            painter->fillRect(p.rect, p.fill);
        // One shape for all modules: touching modules show no seams, and print stays sharp.
        QPainterPath path;
        // With winding fill, overlapping module rects join. An odd-even fill would punch holes
        // where they overlap.
        path.setFillRule(Qt::WindingFill);
        for (const QRectF &b : p.bars)
            path.addRect(b);
        painter->fillPath(path, p.color);
        paintFrame(painter, p);
        break;
    }
    }
    painter->restore();
}

void ReportRenderer::paintPage(QPainter *painter, const ReportPage &page)
{
    for (const ReportPrimitive &p : page.primitives)
        paintPrimitive(painter, p);
}
