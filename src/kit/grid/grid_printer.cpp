#include "grid_printer.h"

#include "clock.h"
#include "data_grid.h"
#include "data_set.h"
#include "grid_date_edit.h"
#include "grid_title_sort.h"
#include "pdf_text.h"
#include "ui_services.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QTextLayout>

#include <cmath>

namespace {

// A font for paper: pixel sizes are read as pixels of a 96 dpi screen.
QFont paperFont(QFont font)
{
    if (font.pixelSize() > 0)
        font.setPointSizeF(font.pixelSize() * 72.0 / 96.0);
    return PdfText::paperFont(font);
}

// One line of text in a box, on a baseline set by the font itself: a text whose characters come
// from a fallback font (Chinese in a Latin font) stands on the same line as any other. A page
// header or footer line too long for the box is cut with "…"; a cell's lines are wrapped to fit
// before they are drawn and are never cut.
void drawTextLine(QPainter &painter, const QRectF &box, Qt::Alignment alignment, const QString &text,
                  bool elide = true)
{
    const QFontMetricsF metrics(painter.font(), painter.device());
    const QString shown = !elide || metrics.horizontalAdvance(text) <= box.width()
                              ? text
                              : metrics.elidedText(text, Qt::ElideRight, box.width());
    const qreal width = metrics.horizontalAdvance(shown);
    qreal x = box.left();
    if (alignment & Qt::AlignRight)
        x = box.right() - width;
    else if (alignment & Qt::AlignHCenter)
        x = box.left() + (box.width() - width) / 2;
    const qreal baseline = box.top() + (box.height() + metrics.ascent() - metrics.descent()) / 2;
    painter.drawText(QPointF(x, baseline), shown);
}

// A cell's text in lines no wider than `width`: broken at its line breaks, then between words,
// and within a word (a card number, an e-mail address) that is wider than the cell by itself.
QStringList wrapText(const QString &text, const QFont &font, QPaintDevice *device, qreal width)
{
    const QFontMetricsF metrics(font, device);
    QStringList lines;
    for (const QString &paragraph : text.split(QLatin1Char('\n'))) {
        const QString plain = QString(paragraph).remove(QLatin1Char('\r'));
        if (metrics.horizontalAdvance(plain) <= width) {
            lines << plain;
            continue;
        }
        // An e-mail address or a path breaks after its punctuation where it can, not in a word.
        constexpr QChar kBreak(0x200B);   // zero width space: a break opportunity, no ink
        QString marked;
        for (qsizetype i = 0; i < plain.size(); ++i) {
            marked += plain.at(i);
            if (i + 1 < plain.size() && QStringLiteral("@./\\-_:,;").contains(plain.at(i)) && !plain.at(i + 1).isSpace())
                marked += kBreak;
        }
        QTextLayout layout(marked, font, device);
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (line.textLength() == 0)   // nothing more fits, not even one character
                break;
            QString part = marked.mid(line.textStart(), line.textLength()).remove(kBreak);
            while (!part.isEmpty() && part.back().isSpace())
                part.chop(1);
            lines << part;
        }
        layout.endLayout();
    }
    return lines;
}

// How much smaller than on screen a table may print to fit across its page.
constexpr qreal kLeastFit = 0.8;
// The least page margin: a printer's unprintable edge stays clear of the table and the page texts.
constexpr qreal kLeastMargin = 10;

}   // namespace

struct GridPrinter::Layout {
    QRectF area;            // the paper within the margins
    qreal dpi = 96;
    qreal scale = 1;        // device pixels per screen pixel (less for a table printed smaller)
    qreal pen = 1;
    qreal pad = 1;
    QFont gridFont, headerFont, footerFont;
    qreal lineHeight = 0;   // one line of cell text
    qreal rowHeight = 0;    // a row of one line
    QList<qreal> heights;   // of each line (rows, then the footer row): the most lines of its cells
    QList<qreal> titleHeights;   // of each title level
    QList<int> pageStarts;       // the first line of each page of rows
    int titleLevels = 1;
    qreal headerHeight = 0; // header lines and their rule
    qreal footerHeight = 0; // the page footer with its rule
    QList<QList<int>> bands;   // grid columns of each band of pages, left to right
    int rows = 0;              // rows of the view
    int lines = 0;             // rows, and the footer row when there is one
    int pages = 1;
    QString date;
};

GridPrinter::GridPrinter(DataGrid *grid, QObject *parent)
    : QObject(parent)
    , m_grid(grid)
    , m_headerFont(QStringLiteral("宋体"), 12)
    , m_footerFont(QStringLiteral("宋体"), 9)
{
}

QString GridPrinter::expandMacros(const QString &text, int page, int pages, const QString &date)
{
    QString t = text;
    // "&[Pages]" before "&[Page]", which is its start.
    t.replace(QLatin1String("&[Pages]"), QString::number(pages));
    t.replace(QLatin1String("&[Page]"), QString::number(page));
    t.replace(QLatin1String("&[Date]"), date);
    return t;
}

QMarginsF GridPrinter::printedMargins() const
{
    return QMarginsF(qMax(m_margins.left(), kLeastMargin), qMax(m_margins.top(), kLeastMargin),
                     qMax(m_margins.right(), kLeastMargin), qMax(m_margins.bottom(), kLeastMargin));
}

GridPrinter::Layout GridPrinter::layout(QPainter &painter, const QRectF &paper, qreal dpi) const
{
    Layout l;
    const qreal mm = dpi / 25.4;
    l.pen = qMax<qreal>(1, 0.15 * mm);
    // The rules' ink, half a pen either side of them, stays within the margins too.
    const QMarginsF margins = printedMargins();
    const qreal ink = l.pen / 2;
    l.area = paper.adjusted(margins.left() * mm + ink, margins.top() * mm + ink, -margins.right() * mm - ink,
                            -margins.bottom() * mm - ink);
    l.dpi = dpi;
    l.scale = dpi / 96.0;
    l.pad = 0.8 * mm;
    l.gridFont = paperFont(m_grid ? m_grid->font() : QFont());
    l.headerFont = paperFont(m_headerFont);
    l.footerFont = paperFont(m_footerFont);
    const QList<int> columns = m_grid ? m_grid->visibleColumns() : QList<int>();
    // A table a little too wide for the page is printed smaller, columns and text alike, to fit
    // across it; a wider one continues on further pages.
    qreal tableWidth = 0;
    for (int c : columns)
        tableWidth += m_grid->column(c).width() * l.scale;
    if (tableWidth > l.area.width() && tableWidth * kLeastFit <= l.area.width()) {
        const qreal fit = (l.area.width() - 1) / tableWidth;   // a pixel to spare for rounding
        l.scale *= fit;
        l.pad *= fit;
        l.gridFont.setPointSizeF(l.gridFont.pointSizeF() * fit);
    }
    QPaintDevice *device = painter.device();
    l.lineHeight = QFontMetricsF(l.gridFont, device).height();
    l.rowHeight = l.lineHeight + 2 * l.pad;
    l.date = GridDateEdit::toText(UiServices::clock().today());

    const qreal headerLine = QFontMetricsF(l.headerFont, device).height() * 1.2;
    l.headerHeight = m_headerLines.size() * headerLine + (m_headerLines.isEmpty() ? 0 : 3 * mm);
    l.footerHeight = QFontMetricsF(l.footerFont, device).height() * 1.2 + 2 * mm;

    bool twoLevels = false;
    if (m_grid && m_grid->hasTwoLevelTitles())
        for (int c : columns)
            twoLevels = twoLevels || m_grid->column(c).caption().contains(QLatin1Char('|'));
    l.titleLevels = twoLevels ? 2 : 1;
    // Pages of overflow columns start with the frozen columns, or else the first column, so a
    // row there can still be told by its person; not when they would leave too little room.
    QList<int> leading;
    qreal leadingWidth = 0;
    auto widthOf = [&](int c) { return m_grid->column(c).width() * l.scale; };
    for (int c : columns)
        if (c < m_grid->frozenCount())
            leading.append(c);
    if (leading.isEmpty() && !columns.isEmpty())
        leading.append(columns.first());
    for (int c : leading)
        leadingWidth += widthOf(c);
    if (leadingWidth > l.area.width() / 2 && leading.size() > 1) {
        leading = {columns.first()};
        leadingWidth = widthOf(columns.first());
    }
    if (leadingWidth > l.area.width() / 2) {
        leading.clear();
        leadingWidth = 0;
    }
    qreal used = 0;
    int fresh = 0;   // columns of the band beyond the repeated ones
    l.bands.append(QList<int>());
    for (int c : columns) {
        const qreal w = widthOf(c);
        if (fresh > 0 && used + w > l.area.width()) {
            l.bands.append(leading);
            used = leadingWidth;
            fresh = 0;
        }
        l.bands.last().append(c);
        used += w;
        if (!leading.contains(c))
            ++fresh;
    }

    // Every text prints whole: a text wider than its column wraps, and its row grows to the most
    // lines of its cells on any page, so the rows of a page line up with their continuation.
    // (A column wider than the whole page prints as wide as the page.)
    auto textHeight = [&](const QString &text, qreal width) {
        width = qMin(width, l.area.width());
        return qMax<qsizetype>(1, wrapText(text, l.gridFont, device, cellWidth(l, width)).size()) * l.lineHeight
               + 2 * l.pad;
    };
    l.titleHeights = QList<qreal>(l.titleLevels, l.rowHeight);
    qreal wholeTitle = l.rowHeight;   // a title standing over both levels
    for (const QList<int> &band : l.bands) {
        for (int i = 0; i < band.size(); ++i) {
            const GridColumn &column = m_grid->column(band[i]);
            const qreal w = widthOf(band[i]);
            if (l.titleLevels == 2 && column.caption().contains(QLatin1Char('|'))) {
                const int last = upperSpanEnd(band, i);
                if (last >= 0) {
                    qreal span = 0;
                    for (int j = i; j <= last; ++j)
                        span += widthOf(band[j]);
                    l.titleHeights[0] = qMax(l.titleHeights[0], textHeight(column.upperCaption(), span));
                }
                l.titleHeights[1] = qMax(l.titleHeights[1], textHeight(GridPlainCaption(column.lowerCaption()), w));
            } else {
                wholeTitle = qMax(wholeTitle, textHeight(GridPlainCaption(column.caption()), w));
            }
        }
    }
    if (l.titleLevels == 2)
        l.titleHeights[1] = qMax(l.titleHeights[1], wholeTitle - l.titleHeights[0]);
    else
        l.titleHeights[0] = wholeTitle;

    const DataSet *set = m_grid ? m_grid->dataSet() : nullptr;
    l.rows = set && set->isOpen() ? set->count() : 0;
    l.lines = l.rows + (m_grid && m_grid->hasFooter() ? 1 : 0);
    for (int line = 0; line < l.lines; ++line) {
        qreal h = l.rowHeight;
        for (int c : columns) {
            const QString text = line < l.rows ? m_grid->cellText(line, c) : m_grid->footerText(c);
            if (!text.isEmpty())
                h = qMax(h, textHeight(text, widthOf(c)));
        }
        l.heights.append(h);
    }
    qreal titles = 0;
    for (qreal h : l.titleHeights)
        titles += h;
    const qreal body = l.area.height() - l.headerHeight - l.footerHeight - titles;
    l.pageStarts.append(0);
    qreal filled = 0;
    for (int line = 0; line < l.lines; ++line) {
        if (filled > 0 && filled + l.heights[line] > body) {
            l.pageStarts.append(line);
            filled = 0;
        }
        filled += l.heights[line];
    }
    l.pages = int(l.pageStarts.size()) * int(l.bands.size());
    return l;
}

// The width a cell's text may take: the column less the padding either side.
qreal GridPrinter::cellWidth(const Layout &l, qreal columnWidth)
{
    return qMax<qreal>(1, columnWidth - 2 * l.pad);
}

// For the first of the neighbours of a band that share an upper caption, the last of them; -1
// for the others.
int GridPrinter::upperSpanEnd(const QList<int> &columns, int i) const
{
    const GridColumn &column = m_grid->column(columns[i]);
    const bool first = i == 0 || !m_grid->column(columns[i - 1]).caption().contains(QLatin1Char('|'))
                       || m_grid->column(columns[i - 1]).upperCaption() != column.upperCaption();
    if (!first)
        return -1;
    int last = i;
    while (last + 1 < columns.size() && m_grid->column(columns[last + 1]).caption().contains(QLatin1Char('|'))
           && m_grid->column(columns[last + 1]).upperCaption() == column.upperCaption())
        ++last;
    return last;
}

int GridPrinter::paint(QPainter &painter, const QRectF &paper, qreal dpi, const std::function<void()> &newPage) const
{
    const Layout l = layout(painter, paper, dpi);
    for (int page = 0; page < l.pages; ++page) {
        if (page > 0)
            newPage();
        paintPage(painter, l, page);
    }
    return l.pages;
}

void GridPrinter::paintPage(QPainter &painter, const Layout &l, int page) const
{
    const int band = page % int(l.bands.size());
    const int rowPage = page / int(l.bands.size());
    const int firstLine = l.pageStarts.value(rowPage);
    const int endLine = rowPage + 1 < l.pageStarts.size() ? l.pageStarts.at(rowPage + 1) : l.lines;
    const QList<int> &columns = l.bands.at(band);
    const QRectF &area = l.area;
    QPen pen(Qt::black);
    pen.setWidthF(l.pen);
    painter.setPen(pen);

    // Page header: centre lines, a double rule under them.
    qreal y = area.top();
    painter.setFont(l.headerFont);
    const qreal headerLine = QFontMetricsF(l.headerFont, painter.device()).height() * 1.2;
    for (const QString &line : m_headerLines) {
        drawTextLine(painter, QRectF(area.left(), y, area.width(), headerLine), Qt::AlignHCenter, line);
        y += headerLine;
    }
    if (!m_headerLines.isEmpty()) {
        const qreal gap = l.dpi / 25.4;
        painter.drawLine(QPointF(area.left(), y + gap), QPointF(area.right(), y + gap));
        painter.drawLine(QPointF(area.left(), y + gap + 3 * l.pen), QPointF(area.right(), y + gap + 3 * l.pen));
        y = area.top() + l.headerHeight;
    }

    // The table: each cell's text whole, in as many lines as it needs, centred in its height.
    painter.setFont(l.gridFont);
    auto cell = [&](const QRectF &r, const QString &text, Qt::Alignment alignment) {
        painter.drawRect(r);
        const QStringList lines = wrapText(text, l.gridFont, painter.device(), cellWidth(l, r.width()));
        qreal top = r.top() + (r.height() - lines.size() * l.lineHeight) / 2;
        for (const QString &line : lines) {
            drawTextLine(painter, QRectF(r.left() + l.pad, top, r.width() - 2 * l.pad, l.lineHeight), alignment, line,
                         false);
            top += l.lineHeight;
        }
    };
    QList<qreal> xs;   // left edge of each column of the band, then the right edge
    qreal x = area.left();
    for (int c : columns) {
        xs.append(x);
        x += qMin<qreal>(m_grid->column(c).width() * l.scale, area.right() - x);
    }
    xs.append(x);
    const qreal titles = l.titleHeights.value(0) + l.titleHeights.value(1);
    for (int i = 0; i < columns.size(); ++i) {
        const GridColumn &column = m_grid->column(columns[i]);
        const qreal w = xs[i + 1] - xs[i];
        if (l.titleLevels == 2 && column.caption().contains(QLatin1Char('|'))) {
            // The upper caption once over the neighbours that share it.
            const int last = upperSpanEnd(columns, i);
            if (last >= 0)
                cell(QRectF(xs[i], y, xs[last + 1] - xs[i], l.titleHeights[0]), column.upperCaption(), Qt::AlignHCenter);
            cell(QRectF(xs[i], y + l.titleHeights[0], w, l.titleHeights[1]), GridPlainCaption(column.lowerCaption()),
                 column.titleAlignment());
        } else {
            // The sort marker belongs to the screen only.
            cell(QRectF(xs[i], y, w, titles), GridPlainCaption(column.caption()), column.titleAlignment());
        }
    }
    y += titles;
    for (int line = firstLine; line < endLine; ++line) {
        for (int i = 0; i < columns.size(); ++i) {
            const GridColumn &column = m_grid->column(columns[i]);
            const QRectF r(xs[i], y, xs[i + 1] - xs[i], l.heights[line]);
            if (line < l.rows)
                cell(r, m_grid->cellText(line, columns[i]), column.alignment());
            else
                cell(r, m_grid->footerText(columns[i]), column.footerAlignment());
        }
        y += l.heights[line];
    }

    // Page footer: a rule, then the left and right texts.
    painter.setFont(l.footerFont);
    const qreal top = area.bottom() - l.footerHeight + l.dpi / 25.4;
    painter.drawLine(QPointF(area.left(), top), QPointF(area.right(), top));
    const QRectF text(area.left(), top + l.pen, area.width(), area.bottom() - top - l.pen);
    drawTextLine(painter, text, Qt::AlignLeft, expandMacros(m_footerLeft, page + 1, l.pages, l.date));
    drawTextLine(painter, text, Qt::AlignRight, expandMacros(m_footerRight, page + 1, l.pages, l.date));
}

QPageLayout::Orientation GridPrinter::orientation() const
{
    if (!m_grid)
        return QPageLayout::Portrait;
    qreal columns = 0;   // millimetres
    for (int c : m_grid->visibleColumns())
        columns += m_grid->column(c).width() * 25.4 / 96.0;
    const QSizeF a4 = QPageSize(QPageSize::A4).size(QPageSize::Millimeter);
    // Half a millimetre to spare: the printer's page is whole device pixels.
    const qreal margins = printedMargins().left() + printedMargins().right() + 0.5;
    return columns > a4.width() - margins && columns * kLeastFit <= a4.height() - margins ? QPageLayout::Landscape
                                                                                          : QPageLayout::Portrait;
}

int GridPrinter::paintOn(QPrinter &printer) const
{
    QPainter painter;
    if (!painter.begin(&printer))
        return 0;
    const QRectF paper = printer.pageLayout().fullRectPixels(printer.resolution());
    const int pages = paint(painter, paper, printer.resolution(), [&printer] { printer.newPage(); });
    painter.end();
    PdfText::repairPrinted(&printer);
    return pages;
}

void GridPrinter::preview(QWidget *parent)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation());
    printer.setFullPage(true);
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("打印预览"));
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this](QPrinter *p) { paintOn(*p); });
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        dialog.resize(screen->availableSize() * 0.9);   // where no window manager maximises it
    dialog.setWindowState(dialog.windowState() | Qt::WindowMaximized);
    dialog.exec();
}

int GridPrinter::printToPdf(const QString &path)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation());
    printer.setFullPage(true);
    return paintOn(printer);
}
