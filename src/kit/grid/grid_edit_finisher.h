#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

class DataGrid;
class DataSet;

// Brings the editing of one grid's cached list to rest before a save: a cell editor still open
// writes its text into the row, a row being edited is posted, and a new row that the operator
// has not touched since it was started is dropped rather than saved empty.
//
// It also gives every new row of the list its defaults (which, set while the row starts, do not
// count as input).
class GridEditFinisher : public QObject {
    Q_OBJECT

public:
    using Defaults = std::function<void(DataSet &set)>;

    // The grid must be bound to its dataset already.
    explicit GridEditFinisher(DataGrid *grid, Defaults defaults = {});

    // A cell editor still open (the toolbar buttons do not take the focus from it) hands its
    // text to the dataset.
    // False when an editor holds a text that is no date, or a value the dataset refused (told
    // here, as the editor's own commit tells it): it stays open, nothing is written.
    bool commitEditor();
    // commitEditor() before a move or a close: when a value cannot be taken, it is told (once a
    // try), its editor brought into view with the focus, and true returned: the caller waits.
    bool refusedValueWaits();
    // True while the dataset inserts a row that holds nothing but its defaults.
    bool isUntouchedNewRow() const;
    // commitEditor(), then post a row being edited or inserted, or drop an untouched new row.
    // Throws DbError when an editor holds no valid date or a refused value (told by the caller
    // only), or the post is refused.
    void finish();

private:
    QPointer<DataGrid> m_grid;
    QPointer<DataSet> m_set;
    Defaults m_defaults;
    QString m_problem;   // why the last commitEditor() left an editor open
    QPointer<QWidget> m_problemEditor;
};
