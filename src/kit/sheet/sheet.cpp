#include "sheet.h"

#include <QStringList>

#include <algorithm>

Sheet::Sheet(const QString &name) : m_name(name)
{
}

const Cell &Sheet::cell(int row, int column) const
{
    static const Cell empty;
    if (row < 0 || column < 0 || row >= int(m_rows.size()))
        return empty;
    const std::vector<Cell> &cells = m_rows[size_t(row)];
    return column < int(cells.size()) ? cells[size_t(column)] : empty;
}

void Sheet::setCell(int row, int column, const Cell &cell)
{
    setCell(row, column, Cell(cell));
}

void Sheet::setCell(int row, int column, Cell &&cell)
{
    if (row < 0 || column < 0)
        return;
    if (cell.isBlank()) {
        if (row < int(m_rows.size()) && column < int(m_rows[size_t(row)].size())) {
            m_rows[size_t(row)][size_t(column)] = Cell();
            trim(row);
        }
        return;
    }
    if (row >= int(m_rows.size()))
        m_rows.resize(size_t(row) + 1);
    std::vector<Cell> &cells = m_rows[size_t(row)];
    if (column >= int(cells.size())) {
        cells.resize(size_t(column) + 1);
        if (m_columnCount >= 0)
            m_columnCount = std::max(m_columnCount, column + 1);
    }
    cells[size_t(column)] = std::move(cell);
}

void Sheet::trim(int row)
{
    std::vector<Cell> &cells = m_rows[size_t(row)];
    const size_t before = cells.size();
    while (!cells.empty() && cells.back().isBlank())
        cells.pop_back();
    if (cells.size() != before)
        m_columnCount = -1;
    while (!m_rows.empty() && m_rows.back().empty())
        m_rows.pop_back();
}

int Sheet::usedColumnCount() const
{
    if (m_columnCount < 0) {
        m_columnCount = 0;
        for (const std::vector<Cell> &cells : m_rows)
            m_columnCount = std::max(m_columnCount, int(cells.size()));
    }
    return m_columnCount;
}

int Sheet::usedColumnCount(int row) const
{
    return row >= 0 && row < int(m_rows.size()) ? int(m_rows[size_t(row)].size()) : 0;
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
    for (int c = column + 1; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}
