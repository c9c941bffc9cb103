/*
 * Paints one footer cell under each visible grid column, placing it by asking whichever header
 * draws that column where its section sits in the viewport. Frozen columns take their position
 * from the frozen view's header and are drawn unclipped. The others are clipped to the strip right
 * of the frozen part, so cells scrolled beneath it never show through.
 */
#include "grid_footer_view.h"

#include "data_grid.h"
#include "grid_header_view.h"

#include <QPainter>

GridFooterView::GridFooterView(DataGrid *grid)
    : QWidget(grid)
    , m_grid(grid)
{
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
}

QSize GridFooterView::sizeHint() const
{
    return QSize(100, fontMetrics().height() + 8);
}

void GridFooterView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const QTableView *frozen = m_grid->frozenView();
    // A hidden frozen view counts as zero width, so every column then uses the main header and the
    // full-width clip.
    const int frozenWidth = frozen->isHidden() ? 0 : frozen->width();
    const QColor line = palette().color(QPalette::Mid);
    for (int c : m_grid->visibleColumns()) {
        const GridColumn &column = m_grid->column(c);
        const bool isFrozen = frozenWidth > 0 && c < m_grid->frozenCount();
        const QHeaderView *header = isFrozen ? frozen->horizontalHeader() : m_grid->horizontalHeader();
        const int mc = column.modelColumn();
        // The section's viewport position already follows horizontal scrolling, so the cell moves
        // with its column.
        const QRect cell(header->sectionViewportPosition(mc), 0, header->sectionSize(mc), height());
        painter.save();
        if (!isFrozen)
            painter.setClipRect(QRect(frozenWidth, 0, width() - frozenWidth, height()));
        painter.setPen(line);
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        painter.setPen(palette().color(QPalette::ButtonText));
        const QRect textRect = cell.adjusted(3, 1, -4, 0);
        painter.drawText(textRect, int((column.footerAlignment() & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter),
                         fontMetrics().elidedText(m_grid->footerText(c), Qt::ElideRight, textRect.width()));
        painter.restore();
    }
}
