#pragma once

#include "cell.h"

#include <QString>

#include <vector>

// One worksheet: a name and a grid of cells, rows and columns counted from 0. Only cells that
// hold a value or a format are stored.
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

    // The letters Excel shows over a column: A, B, … Z, AA, AB, ….
    static QString columnName(int column);

    // A sheet of a title row of captions followed by one row per value list (Cell::fromVariant).
    static Sheet fromTable(const QString &name, const QStringList &captions,
                           const QList<QVariantList> &rows);

private:
    void trim(int row);

    QString m_name;
    std::vector<std::vector<Cell>> m_rows;   // no row or row end is blank
    mutable int m_columnCount = 0;           // -1: to be recounted
};
