#pragma once

#include <cstddef>
#include <vector>

class Sheet;

// Where the cells of a BIFF8 sheet (256 columns, 65,536 rows) lie, in pixels from its top-left
// corner, by the sheet's column widths and row heights as far as Excel takes them (255
// characters of 8 pixels, 409 points): what a drawing needs to turn a picture's place and size
// into the two cells its corners lie in, and back.
class CellEdges {
public:
    static constexpr int Columns = 256;
    static constexpr int Rows = 65536;
    static constexpr int MaxColumnWidth = 2040;
    static constexpr int MaxRowHeight = 545;

    explicit CellEdges(const Sheet &sheet);

    // The left of column 0..Columns and the top of row 0..Rows: the edge after the last
    // column or row is the sheet's right or bottom edge.
    int columnLeft(int column) const { return m_lefts[std::size_t(column)]; }
    int rowTop(int row) const { return m_tops[std::size_t(row)]; }
    int columnWidth(int column) const { return columnLeft(column + 1) - columnLeft(column); }
    int rowHeight(int row) const { return rowTop(row + 1) - rowTop(row); }

    // The column and the row that hold a point, the last ones for a point beyond the sheet.
    int columnAt(int x) const { return indexAt(m_lefts, x); }
    int rowAt(int y) const { return indexAt(m_tops, y); }

private:
    static int indexAt(const std::vector<int> &edges, int at);

    std::vector<int> m_lefts;
    std::vector<int> m_tops;
};
