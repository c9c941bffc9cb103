/*
 * Paints one built page as a white sheet on a dark ground, scaled from tenths of a millimetre to
 * screen pixels by the zoom, with an optional highlight frame. setPage and setZoom resize the
 * widget to its size hint, so an enclosing scroll area follows the page's size.
 */
#include "report_page_view.h"

#include "report_renderer.h"

#include <QPainter>
#include <QtMath>

namespace {
constexpr int Border = 10;   // grey around the page, in pixels
}

ReportPageView::ReportPageView(QWidget *parent)
    : QWidget(parent)
{
    setBackgroundRole(QPalette::Dark);
    setAutoFillBackground(true);
}

void ReportPageView::setPage(const ReportPage &page)
{
    m_page = page;
    // A new page drops the previous highlight.
    m_highlight = QRectF();
    resize(sizeHint());
    update();
}

void ReportPageView::setZoom(double zoom)
{
    m_zoom = qBound(0.1, zoom, 8.0);
    resize(sizeHint());
    update();
}

void ReportPageView::setHighlight(const QRectF &rect)
{
    m_highlight = rect;
    update();
}

double ReportPageView::unitScale() const
{
    // There are 254 tenths of a millimetre in an inch: at 96 dpi one tenth is about 0.378 px, so
    // an A4 width of 2100 is about 794 px.
    return logicalDpiX() / 254.0;
}

QSize ReportPageView::sizeHint() const
{
    const double s = unitScale() * m_zoom;
    // Rounds up and adds the border on both sides: 794 + 20 = 814 px for A4 at zoom 1.
    return QSize(qCeil(m_page.size.width() * s) + 2 * Border,
                 qCeil(m_page.size.height() * s) + 2 * Border);
}

void ReportPageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const double s = unitScale() * m_zoom;
    painter.translate(Border, Border);
    // Filled before scaling, so this rectangle is given in pixels.
    painter.fillRect(QRectF(0, 0, m_page.size.width() * s, m_page.size.height() * s), Qt::white);
    painter.scale(s, s);
    ReportRenderer::paintPage(&painter, m_page);
    if (!m_highlight.isEmpty()) {
        QPen pen(QColor(220, 0, 0));
        // A cosmetic pen stays 2 px wide at any zoom, while the rectangle itself is in page units.
        pen.setCosmetic(true);
        pen.setWidth(2);
        painter.setPen(pen);
        painter.setBrush(QColor(255, 230, 0, 80));
        painter.drawRect(m_highlight);
    }
}
