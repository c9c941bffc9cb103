#pragma once

#include "report_object.h"
#include "report_primitive.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class ReportDataSource;

// A cross table: the distinct values of one field down the side, of another across the top,
// and in each cell the count of the rows that have both, or the sum of a third field over
// them; a total column on the right and a total row at the bottom. Rows and columns come in
// the order the dataset first shows them, so the query's ORDER BY decides it.
class ReportCrossTable {
public:
    struct Table {
        QStringList rows;
        QStringList columns;
        // Cell (row, column) → value; a cell without rows is absent and prints empty.
        QHash<QPair<int, int>, double> cells;
        QList<double> rowTotals;
        QList<double> columnTotals;
        double total = 0;
        double value(int row, int column) const { return cells.value({ row, column }); }
        bool hasValue(int row, int column) const { return cells.contains({ row, column }); }
    };
    // One printed line of the table: its height and its cells, placed from the object's left
    // edge and the line's top.
    struct Line {
        double height = 0;
        QList<ReportPrimitive> cells;
    };
    // The table printed in slices of columns that fit the width given: each slice repeats the
    // row titles, and its header line is printed again at the top of every page it runs onto.
    struct Slice {
        Line header;
        QList<Line> body;   // the rows, then the total row
    };

    // Walks the source from its first row with its own navigation.
    static Table collect(const ReportObject &object, ReportDataSource *source);
    static QList<Slice> layout(const ReportObject &object, const Table &table, const QString &caption,
                               double width);
};
