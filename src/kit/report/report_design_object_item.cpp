/*
 * Paints one template object on the designer canvas at its band-relative position, in canvas units
 * where a grid step of 10 is one millimetre. The item keeps its own copy of the object and a
 * separate size, so setObjectRect can move and resize it during a drag while the copied object
 * stays as loaded. Engine-drawn kinds are laid out by their engine classes from placeholder data
 * so expressions show as written; the other kinds are painted directly. While marked, eight grips
 * are drawn at screen size, and gripAt tells the canvas which edges a point is on.
 */
#include "report_design_object_item.h"

#include "report_angled_label.h"
#include "report_barcode.h"
#include "report_cross_table.h"
#include "report_renderer.h"
#include "report_rich_text.h"

#include <QPaintDevice>
#include <QPainter>

namespace {

// boundingRect grows by this margin so grips drawn over the object's edges are repainted; paint
// caps a grip at this width, so its half (at most 20) stays inside.
constexpr double GripReach = 40;   // room around the object for its grips, in item units

// Qt turns points into device pixels by dpi/72, so after the factor 254/dpi a glyph spans pt ×
// 254/72 units, its printed size in tenths of a millimetre. A 10 pt font on a 96 dpi device
// becomes about 26.5 pt there, about 35 units tall.
QFont screenFont(const QPainter *painter, const QFont &font)
{
    QFont f(font);
    f.setPointSizeF(font.pointSizeF() * 254.0 / painter->device()->logicalDpiY());
    return f;
}

// The add-in objects drawn by the engine itself, with their expressions as written, so the
// canvas shows them as they print.
QList<ReportPrimitive> addInSketch(const ReportObject &o, const QRectF &r)
{
    switch (o.kind) {
    case ReportObject::Kind::RichText:
        // Fields resolve to their names in brackets, so the rich text shows its expressions rather
        // than values.
        return { ReportRichText::layout(o, r, [](const QString &name) {
            return QVariant(QLatin1Char('[') + name + QLatin1Char(']'));
        }) };
    case ReportObject::Kind::AngledLabel:
        return { ReportAngledLabel::layout(o, r, o.text) };
    case ReportObject::Kind::Barcode: {
        // Text without a bracket is a literal value and is drawn as real bars with its caption.
        if (!o.text.contains(QLatin1Char('[')))
            return ReportBarcode::layout(o, r, o.text);
        // An expression: sample bars, and the expression where the text goes.
        const QString sample = o.barcodeType == ReportObject::BarcodeType::Ean13 ? QStringLiteral("690123456789")
                                                                                 : QStringLiteral("12345678");
        // Bars come from a fixed digit string chosen by barcode type; each text primitive is then
        // cut to one line that shows the expression.
        QList<ReportPrimitive> out = ReportBarcode::layout(o, r, sample);
        for (ReportPrimitive &p : out) {
            if (p.kind == ReportPrimitive::Kind::Text && !p.lines.isEmpty()) {
                p.lines = p.lines.mid(0, 1);
                p.lines.first().text = o.text;
            }
        }
        return out;
    }
    case ReportObject::Kind::CrossTable: {
        // A one-row, one-column table of zeros; an empty row or column field gets a fixed caption.
        ReportCrossTable::Table table;
        table.rows = { o.rowField.isEmpty() ? QStringLiteral("行") : o.rowField };
        table.columns = { o.columnField.isEmpty() ? QStringLiteral("列") : o.columnField };
        table.cells.insert({ 0, 0 }, 0);
        table.rowTotals = { 0 };
        table.columnTotals = { 0 };
        const QString function = o.cellFunction == ReportObject::CellFunction::Count ? QStringLiteral("计数")
                                                                                     : QStringLiteral("求和");
        QList<ReportPrimitive> out;
        // Only the first slice is used, with 1e9 as the limit; its header and body lines are
        // stacked down from the object's top, each shifted by the heights of the lines before it.
        const QList<ReportCrossTable::Slice> slices = ReportCrossTable::layout(o, table, o.text, 1e9);
        double y = 0;
        for (ReportCrossTable::Line line : QList<ReportCrossTable::Line>{ slices.first().header } + slices.first().body) {
            for (ReportPrimitive cell : line.cells) {
                for (ReportPrimitive::TextLine &l : cell.lines) {
                    // Every cell reading "0" (the body cell and totals) shows the function caption
                    // and the value field instead.
                    if (l.text == QLatin1String("0"))
                        l.text = function + o.valueField;
                }
                cell.translate(r.left(), r.top() + y);
                out.append(cell);
            }
            y += line.height;
        }
        return out;
    }
    default:
        return {};
    }
}

} // namespace

ReportDesignObjectItem::ReportDesignObjectItem(int bandIndex, int objectIndex,
                                               const ReportObject &object, QGraphicsItem *parent)
    : QGraphicsItem(parent)
    , m_bandIndex(bandIndex)
    , m_objectIndex(objectIndex)
    , m_object(object)
    , m_size(object.width, object.height)
{
    // The picture is decoded only when embedded (no source); with a source, paint shows a grey box
    // with the source text.
    setPos(object.x, object.y);
    if (object.kind == ReportObject::Kind::Picture && object.source.isEmpty())
        m_image = QImage::fromData(object.imageData);
}

void ReportDesignObjectItem::setObjectRect(const QRectF &rect)
{
    // boundingRect depends on m_size, so the scene must be told before it changes or it keeps the
    // old area on screen.
    prepareGeometryChange();
    setPos(rect.topLeft());
    m_size = rect.size();
}

void ReportDesignObjectItem::setMarked(bool marked)
{
    m_marked = marked;
    update();
}

// Outside the rectangle widened by the tolerance, or inside it away from every edge, the result is
// 0. Left is tested before right and top before bottom, so on a narrow object the left edge wins:
// width 8, tolerance 6, x 5 gives EdgeLeft. A corner gives two flags, top-left being
// EdgeLeft|EdgeTop = 3.
int ReportDesignObjectItem::gripAt(const QPointF &p, double tolerance) const
{
    const QRectF r(QPointF(0, 0), m_size);
    if (!r.adjusted(-tolerance, -tolerance, tolerance, tolerance).contains(p))
        return 0;
    int edges = 0;
    if (qAbs(p.x() - r.left()) <= tolerance)
        edges |= EdgeLeft;
    else if (qAbs(p.x() - r.right()) <= tolerance)
        edges |= EdgeRight;
    if (qAbs(p.y() - r.top()) <= tolerance)
        edges |= EdgeTop;
    else if (qAbs(p.y() - r.bottom()) <= tolerance)
        edges |= EdgeBottom;
    return edges;
}

QRectF ReportDesignObjectItem::boundingRect() const
{
    return QRectF(QPointF(0, 0), m_size).adjusted(-GripReach, -GripReach, GripReach, GripReach);
}

void ReportDesignObjectItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r(QPointF(0, 0), m_size);
    const ReportObject &o = m_object;
    QPen pen(o.color);
    // The pen is at least one unit wide, so a line with zero width still shows.
    pen.setWidthF(qMax(o.lineWidth, 1));
    switch (o.kind) {
    case ReportObject::Kind::RichText:
    case ReportObject::Kind::Barcode:
    case ReportObject::Kind::CrossTable:
    case ReportObject::Kind::AngledLabel:
        painter->save();
        painter->setClipRect(r, Qt::IntersectClip);
        for (const ReportPrimitive &p : addInSketch(o, r))
            ReportRenderer::paintPrimitive(painter, p);
        painter->restore();
        break;
    case ReportObject::Kind::Text:
    case ReportObject::Kind::ChineseMoney: {
        if (o.fill.isValid())
            painter->fillRect(r, o.fill);
        painter->save();
        painter->setClipRect(r);
        painter->setFont(screenFont(painter, o.font()));
        painter->setPen(o.color);
        int flags = int(o.hAlign) | int(o.vAlign);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        painter->drawText(r.adjusted(o.paddingX(), o.paddingY(), -o.paddingX(), -o.paddingY()), flags, o.text);
        painter->restore();
        break;
    }
    case ReportObject::Kind::Line:
        painter->setPen(pen);
        // The line is the rectangle's diagonal, so height 0 draws it horizontal and width 0
        // vertical.
        painter->drawLine(r.topLeft(), r.bottomRight());
        break;
    case ReportObject::Kind::Rect:
        painter->setPen(o.lineWidth > 0 ? pen : QPen(Qt::NoPen));
        painter->setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
        painter->drawRect(r);
        break;
    case ReportObject::Kind::Picture:
        if (!m_image.isNull()) {
            // Unless stretched, the image keeps its aspect and is centred: 200×100 in a 300×300
            // object becomes 300×150 starting at y 75.
            const QSizeF s = o.fit == ReportObject::Fit::Stretch
                ? r.size() : QSizeF(m_image.size()).scaled(r.size(), Qt::KeepAspectRatio);
            painter->drawImage(QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s), m_image);
        } else {
            painter->fillRect(r, QColor(240, 240, 240));
            painter->setPen(Qt::darkGray);
            painter->setFont(screenFont(painter, QFont(QString(), 8)));
            painter->drawText(r, Qt::AlignCenter | Qt::TextWrapAnywhere,
                              QStringLiteral("图片\n") + o.source);
        }
        break;
    }
    // Frame sides as printed; an object without them still shows where it is.
    if (o.kind != ReportObject::Kind::Line && o.kind != ReportObject::Kind::Rect) {
        // Width 0 is Qt's cosmetic pen, so the dotted outline stays one pixel at any zoom.
        QPen thin(QColor(170, 170, 170), 0, Qt::DotLine);
        painter->setPen(thin);
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(r);
        painter->setPen(pen);
        if (o.frame & ReportObject::FrameLeft)
            painter->drawLine(r.topLeft(), r.bottomLeft());
        if (o.frame & ReportObject::FrameTop)
            painter->drawLine(r.topLeft(), r.topRight());
        if (o.frame & ReportObject::FrameRight)
            painter->drawLine(r.topRight(), r.bottomRight());
        if (o.frame & ReportObject::FrameBottom)
            painter->drawLine(r.bottomLeft(), r.bottomRight());
    }
    if (m_marked) {
        // m11 is the scale from item units to device pixels, so 6/scale keeps grips about six
        // pixels wide at any zoom; they are capped at GripReach, and are 10 units when the scale
        // is not positive.
        const double scale = painter->worldTransform().m11();
        const double grip = scale > 0 ? qMin(6 / scale, GripReach) : 10;
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(0, 90, 200));
        const QList<QPointF> points = { r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight(),
                                        QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()),
                                        QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()) };
        for (const QPointF &p : points)
            painter->drawRect(QRectF(p - QPointF(grip / 2, grip / 2), QSizeF(grip, grip)));
    }
}
