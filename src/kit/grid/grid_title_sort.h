#pragma once

class DataGrid;
class GridColumn;
class QObject;
class QString;

// The title-click sorts of the list grids. Both order the rows of the grid's DataSet by the
// clicked column (the sort held in the DataSet, see GridColumn::sortFieldName for what a column
// sorts by) and change nothing for a sender that is no DataGrid, a grid without an open dataset,
// or a column that cannot be sorted.

// Three states per column, kept in the column's tag: 0 not sorted → 1 ascending, caption + "△",
// title dark green → 2 descending, caption + "▽", navy → 0, plain caption, black. Each column
// takes part on its own: a first click adds its term at the end of the sort, a second flips it
// in place, a third removes it, so several columns sort at once. The current row stays current.
// A DbError of the sort is thrown after the row is made current again.
void GridTitleSort(QObject *sender, GridColumn *column);

// Once the title sort has ordered a grid, its markers follow the dataset's sort, whoever sets
// it (the grid calls this on DataSet::sortChanged): a column whose field has a term shows its
// direction, one whose term is gone (a reopen with other columns drops it) shows no marker.
// A window that rebuilds its columns may call it to mark the new ones.
void GridFollowTitleSort(DataGrid *grid);

// One column at a time, by the sort marker the grid is about to advance (automatic sort
// marking): a column showing none or up becomes down and sorts ascending, one showing down
// becomes up and sorts descending. The sort holds this one term. Shows the wait cursor meanwhile.
void GridMarkerSort(QObject *sender, GridColumn *column);

// A title as it goes on paper and into a workbook: the caption without the "△" or "▽" the title
// sort shows at its end (a marker inside the text is part of it).
QString GridPlainCaption(const QString &caption);
