#pragma once

#include "cell.h"
#include "sheet_picture.h"

#include <QList>
#include <QMap>
#include <QString>

#include <vector>

// One worksheet: a name, a grid of cells, rows and columns counted from 0, the widths of its
// columns, the heights of its rows and the pictures placed on it. Only cells that hold a value
// or a format are stored, each row's by column: memory follows the cells present, so a row
// with a single number in column IV costs one cell, not 256.
class Sheet {
public:
    explicit Sheet(const QString &name = {});

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }

    // The cell at row, column; an empty cell outside what is stored.
    const Cell &cell(int row, int column) const;
    // Stores a cell; a blank cell (empty, no format) clears the position.
    void setCell(int row, int column, const Cell &cell);
    void setCell(int row, int column, Cell &&cell);

    // One past the last row, and one past the last column, that holds a value or a format.
    int usedRowCount() const { return int(m_rows.size()); }
    int usedColumnCount() const;
    // One past the last column of a row that holds a value or a format.
    int usedColumnCount(int row) const;

    // Column widths and row heights in pixels at 96 dots per inch. A column or row given none
    // has the size Excel gives the workbook's 11-point 宋体: 72 and 18 pixels. Width or height
    // 0 hides it; a negative index is ignored, a negative size taken as 0.
    static constexpr int DefaultColumnWidth = 72;
    static constexpr int DefaultRowHeight = 18;
    int columnWidth(int column) const { return m_columnWidths.value(column, DefaultColumnWidth); }
    void setColumnWidth(int column, int pixels);
    // The columns given a width, by column.
    const QMap<int, int> &columnWidths() const { return m_columnWidths; }
    int rowHeight(int row) const { return m_rowHeights.value(row, DefaultRowHeight); }
    void setRowHeight(int row, int pixels);
    const QMap<int, int> &rowHeights() const { return m_rowHeights; }

    const QList<SheetPicture> &pictures() const { return m_pictures; }
    // A null picture is ignored.
    void addPicture(const SheetPicture &picture);

    // The letters Excel shows over a column: A, B, … Z, AA, AB, ….
    static QString columnName(int column);

    // A sheet of a title row of captions followed by one row per value list (Cell::fromVariant).
    static Sheet fromTable(const QString &name, const QStringList &captions,
                           const QList<QVariantList> &rows);

private:
    // A stored cell and its column; the column sits in the cell's tail padding (64 bytes in all).
    struct Entry : Cell {
        int column;
    };
    using Row = std::vector<Entry>;   // by column, no blank cell

    // The entry of a column in a row, or where it would go.
    static Row::iterator find(Row &row, int column);
    static Row::const_iterator find(const Row &row, int column);

    QString m_name;
    std::vector<Row> m_rows;                 // the last row is not empty
    mutable int m_columnCount = 0;           // -1: to be recounted
    QMap<int, int> m_columnWidths;
    QMap<int, int> m_rowHeights;
    QList<SheetPicture> m_pictures;
};
