/*
 * Draws a designer band as a caption strip above its white body. The caption text is built once,
 * when the item is made, from the band's type, link, group condition and page flags, so a changed
 * band needs a new item to show it. The body height can change during a drag, and the grid setting
 * adds faint guide lines.
 */
#include "report_design_band_item.h"

#include <QPaintDevice>
#include <QPainter>

ReportDesignBandItem::ReportDesignBandItem(int bandIndex, const ReportBand &band, double width)
    : m_bandIndex(bandIndex)
    , m_width(width)
    , m_height(band.height)
{
    m_caption = ReportBand::typeCaption(band.type);
    // Data bands always show their link, or a placeholder when none is set.
    if (band.isDataBand())
        m_caption += QStringLiteral("：") + (band.link.isEmpty() ? QStringLiteral("（未指定数据集）") : band.link);
    if (band.type == ReportBand::Type::GroupHeader && !band.condition.isEmpty())
        m_caption += QStringLiteral("：") + band.condition;
    if (band.newPage)
        m_caption += QStringLiteral("  [新页]");
    if (band.repeatOnEveryPage)
        m_caption += QStringLiteral("  [每页重复]");
}

void ReportDesignBandItem::setBodyHeight(double height)
{
    // prepareGeometryChange must come before the height changes, because boundingRect depends on
    // m_height and the scene has to drop the old extent.
    prepareGeometryChange();
    m_height = height;
}

void ReportDesignBandItem::setCurrent(bool current)
{
    m_current = current;
    update();
}

QRectF ReportDesignBandItem::boundingRect() const
{
    // The caption lies above the origin at negative y, so the body starts at y 0 and objects
    // placed in band coordinates land in the body.
    return QRectF(0, -CaptionHeight, m_width, CaptionHeight + m_height);
}

void ReportDesignBandItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF caption(0, -CaptionHeight, m_width, CaptionHeight);
    painter->fillRect(caption, m_current ? QColor(160, 190, 230) : QColor(215, 222, 232));
    QFont font = painter->font();
    // The point size is multiplied by 254 over the device's vertical dpi, which offsets the view's
    // scaling of scene units by dpi / 254 so the caption text keeps a readable size.
    font.setPointSizeF(8.0 * 254.0 / painter->device()->logicalDpiY());
    painter->setFont(font);
    painter->setPen(Qt::black);
    painter->drawText(caption.adjusted(15, 0, -15, 0), Qt::AlignLeft | Qt::AlignVCenter, m_caption);

    const QRectF body = bodyRect();
    painter->fillRect(body, Qt::white);
    if (m_grid > 0) {
        // A light line every five grid steps; the steps themselves would only be noise.
        QPen pen(QColor(232, 232, 232));
        pen.setCosmetic(true);
        painter->setPen(pen);
        // Only every fifth grid step gets a line. The cosmetic pen stays one pixel wide at any
        // zoom.
        const int step = m_grid * 5;
        for (int x = step; x < m_width; x += step)
            painter->drawLine(QPointF(x, 0), QPointF(x, m_height));
        for (int y = step; y < m_height; y += step)
            painter->drawLine(QPointF(0, y), QPointF(m_width, y));
    }
    QPen edge(QColor(120, 120, 120));
    edge.setCosmetic(true);
    painter->setPen(edge);
    // Only the bottom edge is drawn; the canvas grabs that edge to drag the band's height.
    painter->drawLine(body.bottomLeft(), body.bottomRight());
}
