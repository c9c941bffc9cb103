#include "report_design_object_item.h"

#include <QPaintDevice>
#include <QPainter>

namespace {

constexpr double GripReach = 40;   // room around the object for its grips, in item units

QFont screenFont(const QPainter *painter, const QFont &font)
{
    QFont f(font);
    f.setPointSizeF(font.pointSizeF() * 254.0 / painter->device()->logicalDpiY());
    return f;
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
    setPos(object.x, object.y);
    if (object.kind == ReportObject::Kind::Picture && object.source.isEmpty())
        m_image = QImage::fromData(object.imageData);
}

void ReportDesignObjectItem::setObjectRect(const QRectF &rect)
{
    prepareGeometryChange();
    setPos(rect.topLeft());
    m_size = rect.size();
}

void ReportDesignObjectItem::setMarked(bool marked)
{
    m_marked = marked;
    update();
}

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
    pen.setWidthF(qMax(o.lineWidth, 1));
    switch (o.kind) {
    case ReportObject::Kind::Text: {
        if (o.fill.isValid())
            painter->fillRect(r, o.fill);
        painter->save();
        painter->setClipRect(r);
        painter->setFont(screenFont(painter, o.font()));
        painter->setPen(o.color);
        int flags = int(o.hAlign) | int(o.vAlign);
        if (o.wordWrap)
            flags |= Qt::TextWordWrap;
        painter->drawText(r.adjusted(5, 2, -5, -2), flags, o.text);
        painter->restore();
        break;
    }
    case ReportObject::Kind::Line:
        painter->setPen(pen);
        painter->drawLine(r.topLeft(), r.bottomRight());
        break;
    case ReportObject::Kind::Rect:
        painter->setPen(o.lineWidth > 0 ? pen : QPen(Qt::NoPen));
        painter->setBrush(o.fill.isValid() ? QBrush(o.fill) : QBrush(Qt::NoBrush));
        painter->drawRect(r);
        break;
    case ReportObject::Kind::Picture:
        if (!m_image.isNull()) {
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
    if (o.kind == ReportObject::Kind::Text || o.kind == ReportObject::Kind::Picture) {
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
