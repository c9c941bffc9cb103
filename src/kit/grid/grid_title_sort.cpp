#include "grid_title_sort.h"

#include "data_grid.h"
#include "data_set.h"
#include "dataset_helpers.h"

#include <QApplication>
#include <QStringList>

namespace {

const QChar kAscending(0x25B3);    // △
const QChar kDescending(0x25BD);   // ▽

// The field to sort by when the sender is a grid over an open dataset and the column can be
// sorted; empty otherwise.
QString sortField(QObject *sender, GridColumn *column)
{
    auto *grid = qobject_cast<DataGrid *>(sender);
    if (!grid || !column || column->grid() != grid || !grid->dataSet() || !grid->dataSet()->isOpen())
        return {};
    const QString field = column->sortFieldName();
    return field.contains(QLatin1Char(';')) ? QString() : field;
}

// The term of the sort text that orders by `field` (whole field names, ignoring case); empty
// when there is none.
QString termOf(const QString &sort, const QString &field)
{
    for (const QString &term : sort.split(QLatin1Char(','))) {
        const QString t = term.simplified();
        if (t.section(QLatin1Char(' '), 0, 0).compare(field, Qt::CaseInsensitive) == 0)
            return t;
    }
    return {};
}

// Marks a grid whose titles the title sort has ordered; only there do markers follow the sort.
const char *const kTitleSorted = "quendrelTitleSorted";

// Shows a column's state: 0 plain caption, black; 1 "△", dark green; 2 "▽", navy.
void markColumn(GridColumn &column, int state)
{
    switch (state) {
    case 1:
        column.setCaption(GridPlainCaption(column.caption()) + kAscending);
        column.setTitleColor(QColor(0, 64, 0));
        break;
    case 2:
        column.setCaption(GridPlainCaption(column.caption()) + kDescending);
        column.setTitleColor(QColor(0, 0, 128));
        break;
    default:
        column.setCaption(GridPlainCaption(column.caption()));
        column.setTitleColor(QColor(0, 0, 0));
        state = 0;
        break;
    }
    column.setTag(state);
}

// The state a sort term gives its column: none 0, ascending 1, descending 2.
int stateOf(const QString &term)
{
    if (term.isEmpty())
        return 0;
    return term.section(QLatin1Char(' '), 1, 1).compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0 ? 2 : 1;
}

class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

}   // namespace

void GridTitleSort(QObject *sender, GridColumn *column)
{
    const QString field = sortField(sender, column);
    if (field.isEmpty())
        return;
    DataGrid *grid = column->grid();
    DataSet &set = *grid->dataSet();
    // From now on the markers of this grid follow the dataset's sort, whoever changes it; the
    // click then starts from what the sort really is.
    grid->setProperty(kTitleSorted, true);
    GridFollowTitleSort(grid);
    const int bookmark = set.bookmark();
    const QString sort = set.sort();
    const QString term = termOf(sort, field);
    const QString asc = field + QStringLiteral(" ASC");
    const QString desc = field + QStringLiteral(" DESC");
    try {
        switch (column->tag()) {
        case 0:
            set.setSort(sort.isEmpty() ? asc : !term.isEmpty() ? ReplaceSortTerm(sort, term, asc) : sort + QLatin1Char(',') + asc);
            markColumn(*column, 1);
            break;
        case 1:
            set.setSort(sort.isEmpty() ? desc : !term.isEmpty() ? ReplaceSortTerm(sort, term, desc) : sort + QLatin1Char(',') + desc);
            markColumn(*column, 2);
            break;
        case 2:
            set.setSort(term.isEmpty() ? sort : ReplaceSortTerm(sort, term, QString()));
            markColumn(*column, 0);
            break;
        default:
            break;
        }
    } catch (...) {
        set.gotoBookmark(bookmark);
        throw;
    }
    set.gotoBookmark(bookmark);
}

void GridMarkerSort(QObject *sender, GridColumn *column)
{
    const WaitCursor wait;
    const QString field = sortField(sender, column);
    if (field.isEmpty())
        return;
    const bool descending = column->sortMarker() == GridSortMarker::Down;
    column->grid()->dataSet()->setSort(field + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC")));
}

QString GridPlainCaption(const QString &caption)
{
    QString c = caption.trimmed();
    if (c.endsWith(kAscending) || c.endsWith(kDescending))
        c.chop(1);
    return c.trimmed();
}

void GridFollowTitleSort(DataGrid *grid)
{
    if (!grid || !grid->property(kTitleSorted).toBool() || !grid->dataSet())
        return;
    const QString sort = grid->dataSet()->sort();
    for (int i = 0; i < grid->columnCount(); ++i) {
        GridColumn &column = grid->column(i);
        const QString field = column.sortFieldName();
        if (field.isEmpty() || field.contains(QLatin1Char(';')))
            continue;
        const int state = stateOf(termOf(sort, field));
        if (state != column.tag())
            markColumn(column, state);
    }
}
