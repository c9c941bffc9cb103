/*
 * Lays out an angled label as one Text primitive that carries the angle for the painter to turn
 * it. The lines are placed in an unturned box centred on the frame, and they are aligned
 * vertically within that box. The box swaps its width and height when the angle lies nearer the
 * vertical.
 */
#include "report_angled_label.h"

#include "report_text_layout.h"

#include <QtMath>

ReportPrimitive ReportAngledLabel::layout(const ReportObject &o, const QRectF &rect, const QString &text)
{
    ReportPrimitive p;
    p.kind = ReportPrimitive::Kind::Text;
    p.rect = rect;
    p.font = o.font();
    p.color = o.color;
    p.fill = o.fill;
    p.frame = o.frame;
    p.lineWidth = o.lineWidth;
    p.hAlign = int(o.hAlign & Qt::AlignHorizontal_Mask);
    // An angle of 0 (or a whole turn) is plain text; keep it apart from the turned ones.
    p.angle = std::fmod(o.angle, 360.0);
    const double radians = qDegreesToRadians(p.angle);
    // Nearer the vertical when |sin| exceeds |cos|: at 90° a frame 100 wide and 30 tall gives a
    // box 30 wide and 100 tall. At exactly 45° the two are equal, so the box stays unturned.
    const bool upright = qAbs(std::sin(radians)) > qAbs(std::cos(radians));
    const QSizeF box = upright ? rect.size().transposed() : rect.size();
    const QList<ReportTextLayout::Line> lines = ReportTextLayout::layout(
        text, p.font, box.width() - 2 * ReportTextLayout::PaddingX, o.wordWrap);
    double content = 0;
    for (const ReportTextLayout::Line &l : lines)
        content += l.height;
    const QRectF boxRect(rect.center() - QPointF(box.width() / 2, box.height() / 2), box);
    const double room = box.height() - 2 * ReportTextLayout::PaddingY - content;
    double y = boxRect.top() + ReportTextLayout::PaddingY;
    if (room > 0 && (o.vAlign & Qt::AlignVCenter))
        y += room / 2;
    else if (room > 0 && (o.vAlign & Qt::AlignBottom))
        y += room;
    for (const ReportTextLayout::Line &l : lines) {
        p.lines.append({ l.text, QRectF(boxRect.left() + ReportTextLayout::PaddingX, y,
                                        box.width() - 2 * ReportTextLayout::PaddingX, l.height),
                         l.wrapped });
        y += l.height;
    }
    return p;
}
