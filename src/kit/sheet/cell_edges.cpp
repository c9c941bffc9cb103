/*
 * Computes the pixel edges of every column and row once, as running sums over a sheet's size maps,
 * and finds the cell under a point by binary search over those edges.
 */
#include "cell_edges.h"

#include "sheet.h"

#include <algorithm>

namespace {

std::vector<int> edges(int count, int standard, int largest, const QMap<int, int> &sizes)
{
    std::vector<int> out(size_t(count) + 1);
    auto given = sizes.constBegin();
    for (int i = 0; i < count; ++i) {
        // The map is ordered by key, so one forward pass pairs each index with its size; negative
        // keys are skipped and keys at or past count are never reached.
        while (given != sizes.constEnd() && given.key() < i)
            ++given;
        const int size = given != sizes.constEnd() && given.key() == i ? given.value() : standard;
        // Each size is capped before summing; for sizes 10 and 3000 with a cap of 2040 the edges
        // are 0, 10, 2050.
        out[size_t(i) + 1] = out[size_t(i)] + qMin(size, largest);
    }
    return out;
}

} // namespace

CellEdges::CellEdges(const Sheet &sheet)
    : m_lefts(edges(Columns, Sheet::DefaultColumnWidth, MaxColumnWidth, sheet.columnWidths())),
      m_tops(edges(Rows, Sheet::DefaultRowHeight, MaxRowHeight, sheet.rowHeights()))
{
}

int CellEdges::indexAt(const std::vector<int> &edges, int at)
{
    // The last cell whose leading edge is at or before the point; a hidden cell never holds it.
    const auto after = std::upper_bound(edges.begin(), edges.end() - 1, at);
    // Searching all but the last edge maps a point beyond the sheet to the last cell, and the max
    // sends a negative point to cell 0.
    return int(std::max<std::ptrdiff_t>(after - edges.begin() - 1, 0));
}
