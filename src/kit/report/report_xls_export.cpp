#include "report_xls_export.h"

#include "report_document.h"
#include "report_page_grid.h"
#include "report_renderer.h"

#include "sheet_error.h"
#include "workbook.h"
#include "xls_writer.h"

#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QtMath>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double PixelsPerUnit = 96.0 / 254.0;   // a tenth of a millimetre at 96 dots per inch
constexpr double Tolerance = 5;                    // edges the page grid takes as one
constexpr int MaxFillerRow = 400;                  // pixels; Excel's rows end at 409 points

int pixels(double units)
{
    return qMax(qRound(units * PixelsPerUnit), 0);
}

// The row or column an edge falls in: the last one starting at or before it.
int edgeIndex(const QList<double> &edges, double at)
{
    int found = 0;
    for (int i = 0; i < edges.size(); ++i) {
        if (edges.at(i) <= at + Tolerance)
            found = i;
    }
    return found;
}

// The export's view of one page: the grid of its texts, the boxes of those texts and of its
// pictures (a frame's outer half included).
struct PageContent {
    explicit PageContent(const ReportPage &page) : grid(page)
    {
        for (const ReportPrimitive &p : page.primitives) {
            if (p.kind == ReportPrimitive::Kind::Text && !p.text().trimmed().isEmpty()) {
                texts.append(p.rect);
            } else if (p.kind == ReportPrimitive::Kind::Image && !p.image.isNull() && !p.rect.isEmpty()) {
                const double margin = p.frame && p.lineWidth > 0 ? p.lineWidth / 2 : 0;
                pictures.append(&p);
                areas.append(p.rect.adjusted(-margin, -margin, margin, margin));
            }
        }
    }

    // The left edges of the grid's columns; for a page of pictures only, the leftmost picture's.
    QList<double> columnLefts() const
    {
        if (grid.columnCount() > 0 || areas.isEmpty())
            return grid.columnLefts();
        double left = areas.first().left();
        for (const QRectF &area : areas)
            left = qMin(left, area.left());
        return {left};
    }

    ReportPageGrid grid;
    QList<QRectF> texts;
    QList<const ReportPrimitive *> pictures;
    QList<QRectF> areas;
};

// A row of the grid on the sheet: a row as tall as its texts, no taller than the distance to
// the next row, and below it, where a picture reaches into the gap before the next row,
// filler rows that keep the picture clear of it. Other gaps close up, so that a text never
// sits far from the texts it stands by. A band without a grid row holds only a picture that
// stands above the page's texts.
struct RowBand {
    double top = 0;
    double text = 0;     // the height of the texts, on the page
    double filler = 0;   // the gap below them that pictures take
    bool hasRow = true;
    QList<int> heights;  // of its rows on the sheet, in pixels
    int firstRow = 0;    // its first row, counted from the page's first row on the sheet
};

std::vector<RowBand> rowBands(const PageContent &page)
{
    std::vector<RowBand> bands;
    const QList<double> &tops = page.grid.rowTops();
    double pictureTop = std::numeric_limits<double>::max();
    for (const QRectF &area : page.areas)
        pictureTop = qMin(pictureTop, area.top());
    if (!page.areas.isEmpty() && (tops.isEmpty() || pictureTop < tops.first() - Tolerance))
        bands.push_back({pictureTop, 0, 0, false, {}, 0});
    for (const double top : tops)
        bands.push_back({top, 0, 0, true, {}, 0});
    const int lead = tops.isEmpty() ? 0 : int(bands.size() - tops.size());
    for (const QRectF &text : page.texts) {
        RowBand &band = bands[size_t(lead + edgeIndex(tops, text.top()))];
        band.text = qMax(band.text, text.height());
    }
    int row = 0;
    for (size_t i = 0; i < bands.size(); ++i) {
        RowBand &band = bands[i];
        const double next = i + 1 < bands.size() ? bands[i + 1].top : std::numeric_limits<double>::max();
        band.text = qMin(band.text, next - band.top);
        const double gap = band.top + band.text;
        for (const QRectF &area : page.areas) {
            if (area.top() < next - Tolerance && area.bottom() > gap + Tolerance)
                band.filler = qMax(band.filler, qMin(area.bottom(), next) - gap);
        }
        band.firstRow = row;
        if (band.hasRow)
            band.heights.append(qMax(pixels(band.text), 1));
        int filler = pixels(band.filler);
        for (int parts = (filler + MaxFillerRow - 1) / MaxFillerRow; parts > 0; --parts) {
            band.heights.append(filler / parts);
            filler -= filler / parts;
        }
        row += int(band.heights.size());
    }
    return bands;
}

// Where a point of the page comes down on the sheet, in pixels from the page's first row.
int sheetY(const std::vector<RowBand> &bands, double y)
{
    size_t b = 0;
    while (b + 1 < bands.size() && bands[b + 1].top <= y + Tolerance)
        ++b;
    int above = 0;
    for (size_t i = 0; i < b; ++i) {
        for (const int h : bands[i].heights)
            above += h;
    }
    const RowBand &band = bands[b];
    const double into = qMax(y - band.top, 0.0);
    if (into <= band.text)
        return above + pixels(into);
    return above + pixels(band.text) + qMin(pixels(into - band.text), pixels(band.filler));
}

// The columns of a sheet: each as wide as its texts and the pictures standing in it, no wider
// than the distance to the next column, the widest of the sheet's pages. A picture that stands
// left of a page's texts gets a column of its own before the texts' columns.
struct SheetColumns {
    int lead = 0;   // the width of that column; 0: none
    QList<int> widths;

    void add(const PageContent &page)
    {
        const QList<double> lefts = page.columnLefts();
        if (lefts.isEmpty())
            return;
        QList<double> need(lefts.size(), 0);
        for (const QRectF &text : page.texts) {
            double &n = need[edgeIndex(lefts, text.left())];
            n = qMax(n, text.width());
        }
        for (qsizetype i = 0; i < lefts.size(); ++i) {
            const double next = i + 1 < lefts.size() ? lefts.at(i + 1) : std::numeric_limits<double>::max();
            for (const QRectF &area : page.areas) {
                if (area.left() < next - Tolerance && area.right() > lefts.at(i) + Tolerance)
                    need[i] = qMax(need.at(i), qMin(area.right(), next) - lefts.at(i));
            }
            const int width = qMax(pixels(qMin(need.at(i), next - lefts.at(i))), 1);
            if (i < widths.size())
                widths[i] = qMax(widths.at(i), width);
            else
                widths.append(width);
        }
        for (const QRectF &area : page.areas) {
            if (area.left() < lefts.first() - Tolerance)
                lead = qMax(lead, pixels(lefts.first() - area.left()));
        }
    }
};

// A cell as the sheet holds it: one that shows a number is a number, told by the value's type as
// the grid export tells it (Cell::fromVariant), so that digits kept as text (a card number, a
// code with leading zeros) stay text; it keeps the decimals and the thousands separators shown.
Cell sheetCell(const ReportPageGrid::Cell &c)
{
    const Cell typed = Cell::fromVariant(c.value);
    if (typed.kind() != Cell::Number)
        return Cell::text(c.text);
    static const QRegularExpression shown(QStringLiteral("^-?\\d{1,3}((,\\d{3})*|\\d*)(\\.(\\d+))?$"));
    const QRegularExpressionMatch m = shown.match(c.text);
    if (!m.hasMatch())
        return Cell::text(c.text);   // a number shown in words or with other signs
    const bool grouped = c.text.contains(QLatin1Char(','));
    const qsizetype decimals = m.captured(4).size();
    const double value = typed.value().toDouble();
    if (!grouped && decimals == 0 && value == std::trunc(value))
        return typed;
    const QString code = (grouped ? QStringLiteral("#,##0") : QStringLiteral("0"))
                         + (decimals > 0 ? QLatin1Char('.') + QString(decimals, QLatin1Char('0')) : QString());
    return Cell::number(value, 0, code);
}

// An image as the page shows it, fitted and clipped to its box, with its frame, on white
// paper; painted at the image's own resolution, kept between screen and print (96 to 300 dots
// per inch).
SheetPicture pagePicture(const ReportPrimitive &p, const QRectF &area)
{
    const double scale = qBound(96.0 / 254, qMax(p.image.width() / p.rect.width(), p.image.height() / p.rect.height()),
                                300.0 / 254);
    QImage canvas(qCeil(area.width() * scale), qCeil(area.height() * scale), QImage::Format_RGB32);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    painter.scale(scale, scale);
    painter.translate(-area.topLeft());
    ReportRenderer::paintPrimitive(&painter, p);
    painter.end();
    SheetPicture picture = SheetPicture::fromImage(canvas);
    picture.setSize(QSize(pixels(area.width()), pixels(area.height())));
    return picture;
}

Sheet sheetOf(const ReportDocument &document, int first, int last)
{
    Sheet sheet(last - first > 1 ? QStringLiteral("第%1-%2页").arg(first + 1).arg(last)
                                 : QStringLiteral("第%1页").arg(first + 1));
    std::vector<PageContent> pages;
    SheetColumns columns;
    for (int page = first; page < last; ++page) {
        pages.emplace_back(document.pages.at(page));
        columns.add(pages.back());
    }
    const int shift = columns.lead > 0 ? 1 : 0;
    if (shift)
        sheet.setColumnWidth(0, columns.lead);
    for (qsizetype c = 0; c < columns.widths.size(); ++c)
        sheet.setColumnWidth(int(c) + shift, columns.widths.at(c));

    int rowOffset = 0;
    for (const PageContent &page : pages) {
        const std::vector<RowBand> bands = rowBands(page);
        const int lead = page.grid.rowCount() > 0 ? int(bands.size()) - page.grid.rowCount() : 0;
        for (const ReportPageGrid::Cell &c : page.grid.cells())
            sheet.setCell(rowOffset + bands[size_t(lead + c.row)].firstRow, c.column + shift, sheetCell(c));
        int rows = 0;
        for (const RowBand &band : bands) {
            for (const int height : band.heights)
                sheet.setRowHeight(rowOffset + rows++, height);
        }

        // Each picture in the column its left edge stands in, as far into it as on the page, or
        // right-aligned in the column before the texts; placed down from the page's first row.
        const QList<double> lefts = page.columnLefts();
        for (qsizetype i = 0; i < page.pictures.size(); ++i) {
            const QRectF &area = page.areas.at(i);
            SheetPicture picture = pagePicture(*page.pictures.at(i), area);
            int column = 0;
            int x = 0;
            if (area.left() < lefts.first() - Tolerance) {
                x = qMax(columns.lead - pixels(lefts.first() - area.left()), 0);
            } else {
                const int c = edgeIndex(lefts, area.left());
                column = c + shift;
                x = pixels(area.left() - lefts.at(c));
            }
            picture.setAnchor(rowOffset, column, QPoint(x, sheetY(bands, area.top())));
            sheet.addPicture(picture);
        }
        rowOffset += rows + 1;   // a blank row where one page ends
    }
    return sheet;
}

} // namespace

bool ReportXlsExport::write(const ReportDocument &document, const QString &path, QString *error)
{
    Workbook book;
    for (int first = 0; first < document.pageCount(); first += PagesPerSheet)
        book.addSheet(sheetOf(document, first, qMin(first + PagesPerSheet, document.pageCount())));
    if (book.sheetCount() == 0)
        book.addSheet(Sheet(QStringLiteral("第1页")));
    try {
        XlsWriter::write(book, path);
    } catch (const SheetError &e) {
        if (error)
            *error = e.message();
        return false;
    }
    return true;
}
