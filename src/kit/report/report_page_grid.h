#pragma once

#include "report_page.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// The texts of a built page put into rows and columns, for the exports to sheets and to
// separated text: every distinct top edge starts a row, every distinct left edge a column, so
// the cells of a printed table land in the cells of a sheet.
class ReportPageGrid {
public:
    struct Cell {
        int row = 0;
        int column = 0;
        QString text;
        QVariant value;   // of the one text in the cell (ReportPrimitive::value); null for several
    };

    explicit ReportPageGrid(const ReportPage &page);

    int rowCount() const { return int(m_rowTops.size()); }
    int columnCount() const { return int(m_columnLefts.size()); }
    const QList<double> &rowTops() const { return m_rowTops; }
    const QList<double> &columnLefts() const { return m_columnLefts; }
    const QList<Cell> &cells() const { return m_cells; }
    // The texts of one row, one entry per column.
    QStringList rowTexts(int row) const;

private:
    QList<double> m_rowTops;
    QList<double> m_columnLefts;
    QList<Cell> m_cells;
};
