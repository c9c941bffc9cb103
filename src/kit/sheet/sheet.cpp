/*
 * Stores a worksheet's cells sparsely: one vector per row holds Entry values sorted by column,
 * with no blank entries. Trailing empty rows are trimmed, so m_rows.size() is the used row count.
 * find locates a column by binary search, after a quick check for appending at the end, and
 * setCell inserts, replaces or (for a blank cell) erases through it. m_columnCount caches the
 * widest row. It is set to -1 when a row's last entry is removed and rebuilt on demand by
 * usedColumnCount.
 */
#include "sheet.h"

#include <QStringList>

#include <algorithm>

Sheet::Sheet(const QString &name) : m_name(name)
{
}

Sheet::Row::iterator Sheet::find(Row &row, int column)
{
    // Readers store a row's cells left to right: the end is the usual place.
    if (row.empty() || row.back().column < column)
        return row.end();
    // lower_bound returns the first entry at or past column, so callers compare it->column with
    // column to tell a hit from an insertion point.
    return std::lower_bound(row.begin(), row.end(), column,
                            [](const Entry &e, int c) { return e.column < c; });
}

Sheet::Row::const_iterator Sheet::find(const Row &row, int column)
{
    return find(const_cast<Row &>(row), column);
}

const Cell &Sheet::cell(int row, int column) const
{
    // A shared static empty cell lets a miss return a reference without storing anything.
    static const Cell empty;
    if (row < 0 || column < 0 || row >= int(m_rows.size()))
        return empty;
    const Row &cells = m_rows[size_t(row)];
    const auto it = find(cells, column);
    return it != cells.end() && it->column == column ? *it : empty;
}

void Sheet::setCell(int row, int column, const Cell &cell)
{
    // Copies the cell and forwards it to the move overload, so blank handling lives in one place.
    setCell(row, column, Cell(cell));
}

void Sheet::setCell(int row, int column, Cell &&cell)
{
    if (row < 0 || column < 0)
        return;
    if (cell.isBlank()) {
        if (row >= int(m_rows.size()))
            return;
        Row &cells = m_rows[size_t(row)];
        const auto it = find(cells, column);
        if (it == cells.end() || it->column != column)
            return;
        // Removing a row's last entry may narrow the widest row, so the cached count is
        // invalidated; removing an inner entry cannot change it.
        if (it + 1 == cells.end())
            m_columnCount = -1;
        cells.erase(it);
        // Popping empty rows off the end keeps usedRowCount one past the last row with a cell;
        // empty rows in the middle stay.
        while (!m_rows.empty() && m_rows.back().empty())
            m_rows.pop_back();
        return;
    }
    if (row >= int(m_rows.size()))
        m_rows.resize(size_t(row) + 1);
    Row &cells = m_rows[size_t(row)];
    const auto it = find(cells, column);
    if (it != cells.end() && it->column == column) {
        // Assigns through the Cell base, so the entry keeps its column.
        static_cast<Cell &>(*it) = std::move(cell);
        return;
    }
    cells.insert(it, Entry{std::move(cell), column});
    // While a recount is pending (-1) the count is left alone, since the recount will see the new
    // cell.
    if (m_columnCount >= 0)
        m_columnCount = std::max(m_columnCount, column + 1);
}

int Sheet::usedColumnCount() const
{
    if (m_columnCount < 0) {
        m_columnCount = 0;
        for (const Row &cells : m_rows)
            if (!cells.empty())
                m_columnCount = std::max(m_columnCount, cells.back().column + 1);
    }
    return m_columnCount;
}

int Sheet::usedColumnCount(int row) const
{
    if (row < 0 || row >= int(m_rows.size()) || m_rows[size_t(row)].empty())
        return 0;
    return m_rows[size_t(row)].back().column + 1;
}

void Sheet::setColumnWidth(int column, int pixels)
{
    if (column >= 0)
        m_columnWidths.insert(column, qMax(pixels, 0));
}

void Sheet::setRowHeight(int row, int pixels)
{
    if (row >= 0)
        m_rowHeights.insert(row, qMax(pixels, 0));
}

void Sheet::addPicture(const SheetPicture &picture)
{
    if (!picture.isNull())
        m_pictures.append(picture);
}

Sheet Sheet::fromTable(const QString &name, const QStringList &captions,
                       const QList<QVariantList> &rows)
{
    Sheet sheet(name);
    // Captions fill row 0, so the value lists start at row 1.
    for (int c = 0; c < captions.size(); ++c)
        sheet.setCell(0, c, Cell::text(captions.at(c)));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariantList &values = rows.at(r);
        for (int c = 0; c < values.size(); ++c)
            sheet.setCell(r + 1, c, Cell::fromVariant(values.at(c)));
    }
    return sheet;
}

QString Sheet::columnName(int column)
{
    QString name;
    // Bijective base 26: column 25 gives c=26 and "Z"; column 26 gives c=27, then 'A' plus (26 %
    // 26) is A and c becomes 1, which adds another A, giving "AA". A negative column gives an
    // empty string.
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}
