/*
 * Lays the non-blank texts of a built page onto a grid of rows and columns. The constructor merges
 * the texts' top and left edges into sorted row tops and column lefts. It then puts each text in
 * the row and column of the last edge at or before it. Texts landing in one cell are joined with a
 * space and lose their value.
 */
#include "report_page_grid.h"

#include <algorithm>

namespace {

// Edges closer than half a millimetre are one edge.
constexpr double Tolerance = 5;

QList<double> distinctEdges(QList<double> edges)
{
    std::sort(edges.begin(), edges.end());
    QList<double> out;
    for (double e : edges) {
        // An edge is kept only when it lies more than the tolerance past the last kept edge, so a
        // cluster is measured from its first edge: tops 0, 4 and 8 give rows at 0 and 8.
        if (out.isEmpty() || e - out.last() > Tolerance)
            out.append(e);
    }
    return out;
}

int indexOf(const QList<double> &edges, double e)
{
    // The last edge at or above e (within the tolerance).
    int found = 0;
    for (int i = 0; i < edges.size(); ++i) {
        // The edges are sorted, so the scan ends on the greatest match; a position before the
        // first edge still gets index 0.
        if (edges.at(i) <= e + Tolerance)
            found = i;
    }
    return found;
}

bool isExported(const ReportPrimitive &p)
{
    return p.kind == ReportPrimitive::Kind::Text && !p.text().trimmed().isEmpty();
}

} // namespace

ReportPageGrid::ReportPageGrid(const ReportPage &page)
{
    QList<double> tops, lefts;
    for (const ReportPrimitive &p : page.primitives) {
        if (!isExported(p))
            continue;
        tops.append(p.rect.top());
        lefts.append(p.rect.left());
    }
    m_rowTops = distinctEdges(tops);
    m_columnLefts = distinctEdges(lefts);
    for (const ReportPrimitive &p : page.primitives) {
        if (!isExported(p))
            continue;
        const int row = indexOf(m_rowTops, p.rect.top());
        const int column = indexOf(m_columnLefts, p.rect.left());
        const QString text = p.text().trimmed();
        auto same = std::find_if(m_cells.begin(), m_cells.end(), [&](const Cell &c) {
            return c.row == row && c.column == column;
        });
        if (same != m_cells.end()) {
            same->text += QLatin1Char(' ') + text;
            same->value = QVariant();
        } else {
            // The first text in a cell keeps its value; a second one clears it above.
            m_cells.append({ row, column, text, p.value });
        }
    }
}

QStringList ReportPageGrid::rowTexts(int row) const
{
    QStringList out;
    // Every column gets an entry, so empty cells and an out-of-range row give empty strings.
    for (int i = 0; i < columnCount(); ++i)
        out.append(QString());
    for (const Cell &c : m_cells) {
        if (c.row == row)
            out[c.column] = c.text;
    }
    return out;
}
