#pragma once

#include <QFont>
#include <QMarginsF>
#include <QObject>
#include <QPageLayout>
#include <QPointer>
#include <QStringList>

#include <functional>

class DataGrid;
class QPainter;
class QPrinter;

// The print component of a list grid: the visible columns of the grid's current view as a table
// under a page header (centre lines with a double rule under them) and over a page footer (left
// and right texts with a rule above). Footer texts may hold "&[Date]" (today, short date
// format), "&[Page]" and "&[Pages]"; the pages are laid out first, so every page knows the
// count. Column widths follow the grid (a narrow table is not enlarged). A text longer than its
// column wraps within its cell and the row grows: nothing printed is cut. A table a little too
// wide for the page (up to a fifth) prints smaller to fit across it; the columns of a wider one
// continue on further pages, the same rows side by side before the next rows. The titles repeat
// on every page; the grid's footer row follows the last row. Everything printed, the page texts
// included, stays at least 10 mm from the paper's edges, whatever margins are set.
class GridPrinter : public QObject {
    Q_OBJECT

public:
    explicit GridPrinter(DataGrid *grid = nullptr, QObject *parent = nullptr);

    void setGrid(DataGrid *grid) { m_grid = grid; }
    DataGrid *grid() const { return m_grid; }

    void setHeaderLines(const QStringList &lines) { m_headerLines = lines; }
    QStringList headerLines() const { return m_headerLines; }
    // Fonts in pixels count as pixels of a 96 dpi screen (16 pixels high is 12 points).
    void setHeaderFont(const QFont &font) { m_headerFont = font; }
    void setFooterLeft(const QString &text) { m_footerLeft = text; }
    void setFooterRight(const QString &text) { m_footerRight = text; }
    void setFooterFont(const QFont &font) { m_footerFont = font; }
    // Page margins in millimetres (left, top, right, bottom); less than 10 prints as 10.
    void setMargins(const QMarginsF &millimetres) { m_margins = millimetres; }
    QMarginsF margins() const { return m_margins; }
    // The margins the pages keep: those set, at least 10 mm each.
    QMarginsF printedMargins() const;

    // A4 portrait, or landscape when the visible columns are too wide for a portrait page but
    // fit across a landscape one (printed smaller if need be, as above), so that they print
    // side by side.
    QPageLayout::Orientation orientation() const;

    // The preview window (modal), from which the pages can be printed; it starts in orientation().
    void preview(QWidget *parent = nullptr);
    // The same pages as a PDF file (A4 in orientation()). Returns the number of pages, 0 when the
    // file cannot be written.
    int printToPdf(const QString &path);

    // Paints every page on a painter whose device is a page of `paper` (device pixels, the
    // whole sheet) at `dpi`; `newPage` moves the device to the next sheet. Returns the number
    // of pages.
    int paint(QPainter &painter, const QRectF &paper, qreal dpi, const std::function<void()> &newPage) const;

    // The footer macros replaced.
    static QString expandMacros(const QString &text, int page, int pages, const QString &date);

private:
    struct Layout;
    Layout layout(QPainter &painter, const QRectF &paper, qreal dpi) const;
    void paintPage(QPainter &painter, const Layout &l, int page) const;
    static qreal cellWidth(const Layout &l, qreal columnWidth);
    int upperSpanEnd(const QList<int> &columns, int i) const;
    int paintOn(QPrinter &printer) const;

    QPointer<DataGrid> m_grid;
    QStringList m_headerLines;
    QFont m_headerFont;
    QString m_footerLeft;
    QString m_footerRight;
    QFont m_footerFont;
    QMarginsF m_margins{10, 10, 10, 10};
};
