#pragma once

#include "data_filter.h"
#include "data_set.h"
#include "grid_column.h"

#include <QColor>
#include <QHash>
#include <QPointer>
#include <QTableView>

#include <functional>
#include <memory>
#include <vector>

class DataSetModel;
class GridFooterView;
class GridHeaderView;

// The list grid of every window: a table over a DataSet (through a DataSetModel, so the grid's
// current row is the dataset's current row) with its own columns, title buttons and sort
// markers, footers, a filter row, frozen leading columns, row colours and cell editors.
//
// Columns. setDataSet() gives one column per visible field; a window then usually replaces them
// with clearColumns() and addColumn() in its own order. A field is shown by at most one column.
//
// Titles. A click on the title of a title-button column raises titleBtnClick before the grid
// changes any marker. With automatic sort marking the clicked column's marker then goes none →
// down → up → down …, the other markers are cleared and the rows are ordered by the column (down
// ascending, up descending, the sort held in the DataSet); with Ctrl held, up goes back to none,
// the other markers stay and the order stays. With two-level titles a caption "upper|lower"
// shows the upper part once over neighbouring columns with the same upper part.
//
// Filter row. A row of cells under the titles. Each non-empty cell keeps the rows whose value
// contains its text (ignoring case), or, with a leading =, <>, <, >, <= or >=, compares with it.
// The cells become the DataSet's own filter text, joined to the filter the window sets: a window
// that sets or clears its filter gets it narrowed by the cells at once, and a filter it saved and
// puts back shows the same rows.
//
// Enter commits an open cell editor and moves to the next cell (at the end of a row to the next
// row; in a read-only grid to the next row); it never reaches a dialog's default button.
//
// A value the dataset refuses (a text in a number field, too long a text) is told once and stays
// in its editor, which keeps the focus, to be corrected: Enter, Tab, leaving the editor or a
// click on another cell do not close it until a value is taken; Escape cancels the edit.
class DataGrid : public QTableView {
    Q_OBJECT

public:
    // The background of one row of the view (0-based); an invalid colour keeps the default.
    using RowColorFunction = std::function<QColor(int viewRow)>;

    explicit DataGrid(QWidget *parent = nullptr);
    ~DataGrid() override;

    // Binds the grid to a dataset (not owned) and makes one column per visible field (for a
    // dataset whose fields come with its first open: at that open, unless columns were added).
    void setDataSet(DataSet *dataSet);
    DataSet *dataSet() const { return m_dataSet; }
    DataSetModel *dataModel() const { return m_model; }

    // ---- Columns ------------------------------------------------------------------------
    int columnCount() const { return int(m_columns.size()); }
    GridColumn &column(int index) { return *m_columns.at(index); }
    const GridColumn &column(int index) const { return *m_columns.at(index); }
    // The column showing the field (name ignoring case); nullptr when none does.
    GridColumn *columnByField(const QString &fieldName) const;
    // A caption left empty follows the field's display name; a width of 0 gives a width for the field.
    GridColumn &addColumn(const QString &fieldName, const QString &caption = {}, int width = 0);
    void clearColumns();
    // The width in pixels that shows the column's title (with room for a sort marker on a title
    // button; of two-level titles the lower part), the cells of the view and the footer uncut.
    int contentWidth(int index) const;
    // Column visibility by index; export and print follow it.
    void setColumnVisible(int index, bool visible);
    // The grid column of a model column; -1 when no column shows it.
    int columnOfModelColumn(int modelColumn) const;
    // The grid column of the current cell; -1 when there is none.
    int currentColumn() const;
    void setCurrentCell(int viewRow, int column);

    // ---- Look and behaviour -------------------------------------------------------------
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // The first `count` columns stay in place when the grid scrolls sideways.
    void setFrozenCount(int count);
    int frozenCount() const { return m_frozenCount; }
    // Rows 1, 3, 5 … (as the operator counts) and rows 2, 4, 6 …; invalid: the base colour.
    void setOddRowColor(const QColor &color);
    void setEvenRowColor(const QColor &color);
    void setRowColorFunction(RowColorFunction function);
    QColor rowColor(int viewRow) const;
    void setTwoLevelTitles(bool on);
    bool hasTwoLevelTitles() const { return m_twoLevelTitles; }
    void setAutoSortMarking(bool on) { m_autoSortMarking = on; }
    bool hasAutoSortMarking() const { return m_autoSortMarking; }

    // ---- Filter row ---------------------------------------------------------------------
    // Shown and filtering together; hiding it empties the cells and removes their filter.
    void setFilterRowVisible(bool visible);
    bool isFilterRowVisible() const { return m_filterRowVisible; }
    QString filterCellText(int column) const;
    // Sets the cell and filters the dataset at once (as the operator's Enter in the cell does).
    void setFilterCellText(int column, const QString &text);
    void clearFilterRow();

    // ---- Cells and footers --------------------------------------------------------------
    // The value of a cell of the view as the dataset holds it (lookups resolved).
    QVariant cellValue(int viewRow, int column) const;
    // The text the cell shows: dates in the short date format, a check box as "√" or nothing.
    QString cellText(int viewRow, int column) const;
    QString displayText(const GridColumn &column, const QVariant &value) const;
    bool hasFooter() const;
    // Static text as text, the count of rows of the view or the sum of the column over them as
    // a number; null for a column without footer.
    QVariant footerValue(int column) const;
    QString footerText(int column) const;

    // The grid's find dialog (also Ctrl+F): finds the next row whose cell contains a text.
    void showFindDialog();

    // For the header, the footer and the delegate.
    GridColumn *columnOfModelIndex(int modelColumn) const;
    bool isCellEditable(int modelColumn) const;
    // Commits nothing; moves the current cell as Enter does.
    void moveToNextCell();
    // Applies the text of the filter-row cell of a model column (the header's editors call it).
    void filterCellEdited(int modelColumn, const QString &text);
    GridHeaderView *gridHeader() const { return m_header; }
    QTableView *frozenView() const { return m_frozenView; }
    // Every visible column with a field, in grid order: what export and print take.
    QList<int> visibleColumns() const;

    // ---- Refused cell values (the delegate and GridEditFinisher) -----------------------------
    // Writes a cell; the dataset's refusal message, or nothing when the value was taken.
    QString writeCell(QAbstractItemModel *model, const QModelIndex &index, const QVariant &value);
    // The editor holding `typed` was refused with `message`: tells it (unless held) and keeps it open.
    void refuseEdit(QWidget *editor, const QString &typed, const QString &message);
    void clearRefusal() { m_refusedEditor = nullptr; }
    // True when the editor was refused and still holds the text that was told.
    bool isRefusedEdit(const QWidget *editor, const QString &typed) const;
    // The open editor holding a refused value; nullptr when none.
    QWidget *refusedEditor() const;
    QString refusalMessage() const { return m_refusal; }
    // While held, a refusal is not told here: the caller (a save) tells it.
    void setRefusalsHeld(bool held) { m_refusalsHeld = held; }
    // Whether a view closes the editor: not while it holds a refused value, unless cancelled.
    bool mayCloseEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint);

    // Asked before the operator moves the current row to another one (a click, a key): false
    // keeps the row current, as when a refused value elsewhere in the window waits.
    void setRowMoveGuard(std::function<bool()> guard) { m_rowMoveGuard = std::move(guard); }
    // For the views: whether the operator may move from the current row to view row `row`.
    bool mayMoveToRow(int row);

Q_SIGNALS:
    // A click on the title of a title-button column, before any marker changes.
    void titleBtnClick(int column, GridColumn *gridColumn);
    // The ellipsis button of a Button column's editor (the editor is closed first).
    void editButtonClick(int column);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    void mousePressEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;

private:
    friend class GridColumn;

    void addDefaultColumns();
    void columnChanged(GridColumn &column, bool layout);
    void applyLayout();
    void layoutFrozenView();
    void titleClicked(int modelColumn, Qt::KeyboardModifiers modifiers);
    void advanceMarker(GridColumn &column, Qt::KeyboardModifiers modifiers);
    QString filterRowText() const;
    DataFilter windowFilter(const QString &rowText) const;
    void applyFilterRow();
    void windowFilterChanged();
    void dataChangedSomewhere();
    void reportError(const QString &message);
    int defaultWidth(const QString &fieldName) const;
    bool handleEnter(QKeyEvent *event);

    QPointer<DataSet> m_dataSet;
    DataSetModel *m_model = nullptr;
    GridHeaderView *m_header;
    GridHeaderView *m_frozenHeader;
    QTableView *m_frozenView;
    GridFooterView *m_footer;
    std::vector<std::unique_ptr<GridColumn>> m_columns;
    std::vector<int> m_gridColumnOfModel;   // grid column showing each model column, or -1
    int m_frozenCount = 0;
    bool m_readOnly = false;
    QColor m_oddRowColor;
    QColor m_evenRowColor;
    RowColorFunction m_rowColor;
    bool m_twoLevelTitles = false;
    bool m_autoSortMarking = false;
    bool m_filterRowVisible = false;
    bool m_applyingLayout = false;
    bool m_autoColumns = false;   // the columns are setDataSet's own, one per visible field

    // The filter row's texts by field name; while they filter, the window's own filter and the
    // filter the row made of it (the dataset's filter until the window sets another).
    QHash<QString, QString> m_filterTexts;
    bool m_rowFilterActive = false;
    DataFilter m_baseFilter;
    DataFilter m_rowFilter;

    // The cell editor whose value was refused, what it held then and why.
    QPointer<QWidget> m_refusedEditor;
    QString m_refusedText;
    QString m_refusal;
    bool m_refusalsHeld = false;
    std::function<bool()> m_rowMoveGuard;
    bool m_writingCell = false;
    QString m_writeRefusal;

    // Footer values by grid column, computed when first asked for after a change.
    mutable QList<QVariant> m_footerCache;
    mutable bool m_footerValid = false;
};
