/*
 * DataGrid is a table view over a DataSetModel that it builds for the bound DataSet. It shows a
 * list of grid columns, and applyLayout maps each one to a model section through
 * m_gridColumnOfModel. A second view over the same model and selection model is laid over the left
 * part to show the frozen columns, and it scrolls vertically with the main view. A footer widget
 * over the bottom of the viewport shows per-column text, count or sum, kept in a cache until the
 * data changes. A filter row narrows the window's own filter while remembering that filter, cell
 * editors that hold a refused value stay open, and a row-move guard can veto leaving the current
 * row.
 */
#include "data_grid.h"

#include "data_set.h"
#include "data_set_model.h"
#include "database.h"
#include "filter_expression.h"
#include "grid_date_edit.h"
#include "grid_delegate.h"
#include "grid_filter_term.h"
#include "grid_find_dialog.h"
#include "grid_footer_view.h"
#include "grid_title_sort.h"
#include "grid_header_view.h"
#include "prompter.h"
#include "refused_value.h"
#include "ui_services.h"

#include <QAction>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

#include <cmath>
#include <utility>

namespace {

// Shared by both views; setReadOnly switches between these triggers and none.
constexpr auto kDefaultTriggers = QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                  | QAbstractItemView::AnyKeyPressed;

// Return or Enter with no modifier beyond the keypad flag, so Shift+Enter or Ctrl+Enter still
// reach the view's own handling.
bool isEnterKey(const QKeyEvent *key)
{
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
           && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

// For these types the footer sum is rounded to a whole qlonglong.
bool isIntegral(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

// Numeric fields get right alignment and a nine-digit default width.
bool isNumeric(QMetaType::Type type)
{
    return isIntegral(type) || type == QMetaType::Double || type == QMetaType::Float;
}

// Both views of the grid (the main one and the frozen columns) look and behave alike.
void setUpView(QTableView *view, int rowHeight)
{
    view->verticalHeader()->hide();
    // A minimum equal to the default keeps rows from being dragged below the text height.
    view->verticalHeader()->setMinimumSectionSize(rowHeight);
    view->verticalHeader()->setDefaultSectionSize(rowHeight);
    // The whole current row is highlighted, and only one row at a time.
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setEditTriggers(kDefaultTriggers);
    view->setWordWrap(false);
}

// The view of the frozen columns: its cell editors keep a refused value as the grid's do.
class FrozenView : public QTableView {
public:
    // The grid is the view's parent, so m_grid outlives it.
    FrozenView(DataGrid *grid)
        : QTableView(grid)
        , m_grid(grid)
    {
    }

protected:
    // An editor holding a refused value stays open unless the grid lets it close.
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override
    {
        if (m_grid->mayCloseEditor(editor, hint))
            QTableView::closeEditor(editor, hint);
    }
    // Mirrors DataGrid::mousePressEvent: a refused value keeps focus, and a click on another row
    // asks the row-move guard.
    void mousePressEvent(QMouseEvent *event) override
    {
        if (QWidget *editor = m_grid->refusedEditor()) {
            editor->setFocus();
            event->accept();
            return;
        }
        // rowAt gives -1 below the last row; such a click goes through without asking the guard.
        if (const int row = rowAt(event->position().toPoint().y()); row >= 0 && !m_grid->mayMoveToRow(row)) {
            event->accept();
            return;
        }
        QTableView::mousePressEvent(event);
    }
    // Keyboard moves to another row ask the guard too; a veto returns the current index, so the
    // cursor stays put.
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override
    {
        const QModelIndex to = QTableView::moveCursor(cursorAction, modifiers);
        return to.isValid() && !m_grid->mayMoveToRow(to.row()) ? currentIndex() : to;
    }

private:
    // Not owned.
    DataGrid *m_grid;
};

}   // namespace

DataGrid::DataGrid(QWidget *parent)
    : QTableView(parent)
    , m_header(new GridHeaderView(this, false, this))
    , m_frozenHeader(new GridHeaderView(this, true, this))
    , m_frozenView(new FrozenView(this))
    , m_footer(new GridFooterView(this))
{
    // Row height is the font height plus 6 pixels, for example 16 → 22, used by both views.
    const int rowHeight = fontMetrics().height() + 6;
    setHorizontalHeader(m_header);
    setUpView(this, rowHeight);
    // The delegate gets the grid so that its editors can report refused values to it.
    setItemDelegate(new GridDelegate(this, this));

    // Frozen columns: a second view over the same model and selection, laid over the left part
    // of this one and scrolled vertically with it.
    m_frozenView->setHorizontalHeader(m_frozenHeader);
    setUpView(m_frozenView, rowHeight);
    m_frozenView->setItemDelegate(new GridDelegate(this, m_frozenView));
    m_frozenView->setFrameShape(QFrame::NoFrame);
    m_frozenView->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozenView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Enter and Right/Tab in the frozen view are handled in eventFilter.
    m_frozenView->installEventFilter(this);
    // Stays hidden until layoutFrozenView finds frozen columns with a width.
    m_frozenView->hide();
    // The frozen view lies above the main viewport's cells, and the footer is raised above both.
    viewport()->stackUnder(m_frozenView);
    m_footer->raise();

    // The sync runs both ways; setValue with an unchanged value emits nothing, so the pair does
    // not loop.
    connect(verticalScrollBar(), &QAbstractSlider::valueChanged, m_frozenView->verticalScrollBar(),
            &QAbstractSlider::setValue);
    connect(m_frozenView->verticalScrollBar(), &QAbstractSlider::valueChanged, verticalScrollBar(),
            &QAbstractSlider::setValue);
    // A user resize of a main section is stored in the grid column. It is skipped while
    // applyLayout is setting the widths from the columns itself.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int modelColumn, int, int size) {
        if (m_applyingLayout)
            return;
        // Sections that no grid column shows give -1 and store nothing.
        if (const int c = columnOfModelColumn(modelColumn); c >= 0)
            m_columns[c]->m_width = size;
        // The equality check stops the echo between the two headers' handlers.
        if (m_frozenView->columnWidth(modelColumn) != size)
            m_frozenView->setColumnWidth(modelColumn, size);
        layoutFrozenView();
        m_header->updateFilterEditors();
        m_footer->update();
    });
    // A resize in the frozen header is pushed to the main view, whose handler above then records
    // it.
    connect(m_frozenHeader, &QHeaderView::sectionResized, this, [this](int modelColumn, int, int size) {
        if (!m_applyingLayout && columnWidth(modelColumn) != size)
            setColumnWidth(modelColumn, size);
        m_frozenHeader->updateFilterEditors();
    });
    connect(m_header, &GridHeaderView::titleClicked, this, &DataGrid::titleClicked);
    connect(m_frozenHeader, &GridHeaderView::titleClicked, this, &DataGrid::titleClicked);

    auto *find = new QAction(this);
    // WidgetWithChildrenShortcut lets the shortcut fire while the focus is in the frozen view or
    // in a cell editor.
    find->setShortcut(QKeySequence::Find);
    find->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find, &QAction::triggered, this, &DataGrid::showFindDialog);
    addAction(find);
}

DataGrid::~DataGrid() = default;

void DataGrid::setDataSet(DataSet *dataSet)
{
    // The old model is deleted only after both views and the shared selection model have moved to
    // the new one.
    DataSetModel *old = m_model;
    // Only the sort connection is removed; the old model's connections go with the old model.
    if (m_dataSet)
        disconnect(m_dataSet.data(), &DataSet::sortChanged, this, nullptr);
    m_dataSet = dataSet;
    // A sort set outside the grid updates the title markers.
    if (dataSet)
        connect(dataSet, &DataSet::sortChanged, this, [this] { GridFollowTitleSort(this); });
    m_model = new DataSetModel(dataSet, this);
    setModel(m_model);
    // Both views share this selection model, so the current row is the same in each.
    setSelectionModel(m_model->selectionModel());
    m_frozenView->setModel(m_model);
    m_frozenView->setSelectionModel(m_model->selectionModel());
    delete old;

    // The model resets on every open or reopen, and the field list may differ each time.
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        // Fields of a dataset bound before its first open are known now.
        if (m_autoColumns && m_columns.empty() && m_dataSet)
            addDefaultColumns();
        applyLayout();
        dataChangedSomewhere();
    });
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &DataGrid::dataChangedSomewhere);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &DataGrid::dataChangedSomewhere);
    connect(m_model, &QAbstractItemModel::dataChanged, this, &DataGrid::dataChangedSomewhere);
    connect(m_model, &DataSetModel::editFailed, this, &DataGrid::reportError);
    // Captions for the model's refusal messages; a section without a grid column gets an empty
    // caption.
    m_model->setColumnCaption([this](int modelColumn) {
        const int c = columnOfModelColumn(modelColumn);
        return c < 0 ? QString() : m_columns[c]->messageCaption();
    });
    // After the model's own handler, so the model has finished its reset when the grid filters.
    if (dataSet)
        connect(dataSet, &DataSet::viewReset, m_model, [this] { windowFilterChanged(); });

    // A new dataset starts with an empty filter row and no remembered row filter.
    m_filterTexts.clear();
    m_rowFilterActive = false;
    m_columns.clear();
    if (dataSet)
        addDefaultColumns();
    // Set after addDefaultColumns, since each addColumn clears it. It marks the columns as
    // automatic, so a reset that finds none adds them again.
    m_autoColumns = true;
    applyLayout();
    dataChangedSomewhere();
}

void DataGrid::addDefaultColumns()
{
    // Adds the visible fields in dataset order; each addColumn reruns applyLayout.
    for (int i = 0; i < m_dataSet->fieldCount(); ++i)
        if (m_dataSet->field(i).isVisible())
            addColumn(m_dataSet->field(i).name());
}

// ---- Columns --------------------------------------------------------------------------------

GridColumn *DataGrid::columnByField(const QString &fieldName) const
{
    // Matching ignores case and the first match wins, so with two columns on one field only the
    // first is found.
    for (const auto &c : m_columns)
        if (c->fieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            return c.get();
    return nullptr;
}

int DataGrid::defaultWidth(const QString &fieldName) const
{
    // Worked example with a digit width of 8: size 10 gives 92, bounded to [48, 240]; size 50
    // gives 412, capped at 240; a field missing from the dataset gets 80.
    const DataField *f = m_dataSet ? m_dataSet->findField(fieldName) : nullptr;
    const int digit = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    if (!f)
        return 10 * digit;
    if (f->size() > 0)
        return qBound(6 * digit, f->size() * digit + 12, 30 * digit);
    if (f->type() == QMetaType::QDate || f->type() == QMetaType::QDateTime)
        return 12 * digit;
    if (isNumeric(f->type()))
        return 9 * digit;
    return 14 * digit;
}

int DataGrid::contentWidth(int index) const
{
    const GridColumn &column = *m_columns.at(index);
    // The padding the header, the cells and the footer keep beside their texts, and a pixel to spare.
    constexpr int titlePadding = 7, markerRoom = 12, cellPadding = 9;
    // With two-level titles, only the lower part of a "upper|lower" caption is measured, because
    // the upper part spans several columns.
    const QString title = m_twoLevelTitles && column.caption().contains(QLatin1Char('|')) ? column.lowerCaption()
                                                                                          : column.caption();
    int width = m_header->fontMetrics().horizontalAdvance(title) + titlePadding
                + (column.isTitleButton() ? markerRoom : 0);
    const QFontMetrics cells = fontMetrics();
    // Every row is measured, so the cost grows with the row count. A closed dataset measures only
    // the title and the footer.
    const int rows = m_dataSet && m_dataSet->isOpen() ? m_dataSet->count() : 0;
    for (int r = 0; r < rows; ++r)
        width = qMax(width, cells.horizontalAdvance(cellText(r, index)) + cellPadding);
    if (column.footerKind() != GridFooterKind::None)
        width = qMax(width, m_footer->fontMetrics().horizontalAdvance(footerText(index)) + cellPadding);
    return width;
}

GridColumn &DataGrid::addColumn(const QString &fieldName, const QString &caption, int width)
{
    // An explicit caption sets m_captionSet; otherwise the column keeps whatever caption
    // GridColumn works out itself.
    std::unique_ptr<GridColumn> column(new GridColumn(this, fieldName));
    const DataField *f = m_dataSet ? m_dataSet->findField(fieldName) : nullptr;
    if (!caption.isEmpty()) {
        column->m_caption = caption;
        column->m_captionSet = true;
    }
    // A width of 0 or less takes defaultWidth.
    column->m_width = width > 0 ? width : defaultWidth(fieldName);
    if (f && isNumeric(f->type()))
        column->m_alignment = Qt::AlignRight | Qt::AlignVCenter;
    if (f && (f->type() == QMetaType::QDate || f->type() == QMetaType::QDateTime))
        column->m_editor = GridEditor::Date;
    m_columns.push_back(std::move(column));
    // An explicitly added column ends automatic columns, so a later reset does not append the
    // dataset's fields.
    m_autoColumns = false;
    applyLayout();
    return *m_columns.back();
}

// Not automatic afterwards, so an emptied grid stays empty through model resets.
void DataGrid::clearColumns()
{
    m_columns.clear();
    m_autoColumns = false;
    applyLayout();
}

void DataGrid::setColumnVisible(int index, bool visible)
{
    // Out-of-range indexes are ignored.
    if (index >= 0 && index < columnCount())
        column(index).setVisible(visible);
}

int DataGrid::columnOfModelColumn(int modelColumn) const
{
    // Returns -1 for out-of-range sections and for sections that no grid column owns.
    if (modelColumn < 0 || modelColumn >= int(m_gridColumnOfModel.size()))
        return -1;
    return m_gridColumnOfModel[modelColumn];
}

GridColumn *DataGrid::columnOfModelIndex(int modelColumn) const
{
    const int c = columnOfModelColumn(modelColumn);
    return c >= 0 ? m_columns[c].get() : nullptr;
}

int DataGrid::currentColumn() const
{
    const QModelIndex current = currentIndex();
    return current.isValid() ? columnOfModelColumn(current.column()) : -1;
}

void DataGrid::setCurrentCell(int viewRow, int column)
{
    // A view row out of range gives an invalid index and leaves the current cell as it is.
    if (!m_model || column < 0 || column >= columnCount())
        return;
    const QModelIndex index = m_model->index(viewRow, m_columns[column]->modelColumn());
    if (index.isValid())
        setCurrentIndex(index);
}

QList<int> DataGrid::visibleColumns() const
{
    // Only columns that own their model section count. A second column on the same field, or a
    // column whose field is not in the model, is left out.
    QList<int> result;
    for (int i = 0; i < columnCount(); ++i)
        if (m_columns[i]->isVisible() && columnOfModelColumn(m_columns[i]->modelColumn()) == i)
            result.append(i);
    return result;
}

void DataGrid::columnChanged(GridColumn &, bool layout)
{
    // A change that moves or resizes sections needs the full layout; anything else only needs
    // repainting and a recomputed footer.
    if (layout) {
        applyLayout();
        return;
    }
    m_footerValid = false;
    m_header->viewport()->update();
    m_frozenHeader->viewport()->update();
    m_footer->update();
    updateGeometries();
}

// Puts the model's sections in the order of the grid's columns, hides what no visible column
// shows, and sizes them. Runs after every change of the columns and after every model reset
// (fields may come and go when a dataset is opened again).
void DataGrid::applyLayout()
{
    m_footerValid = false;
    const int sections = m_model ? m_model->columnCount() : 0;
    // Example: grid columns A on section 2, B on 0 and C on 2 give map[2]=0 and map[0]=1, with
    // order [2, 0]. C gets no section because the first owner wins. Unowned section 1 is appended
    // at the end, giving [2, 0, 1].
    m_gridColumnOfModel.assign(sections, -1);
    std::vector<int> order;
    for (int i = 0; i < columnCount(); ++i) {
        const int mc = m_columns[i]->modelColumn();
        if (mc >= 0 && mc < sections && m_gridColumnOfModel[mc] < 0) {
            m_gridColumnOfModel[mc] = i;
            order.push_back(mc);
        }
    }
    // Set before the sections move or resize, so the sectionResized handlers do not write the
    // widths back into the columns.
    m_applyingLayout = true;
    for (int mc = 0; mc < sections; ++mc)
        if (m_gridColumnOfModel[mc] < 0)
            order.push_back(mc);
    for (QHeaderView *header : {static_cast<QHeaderView *>(m_header), static_cast<QHeaderView *>(m_frozenHeader)}) {
        // During a reset a header may not yet have the new section count; it is left until the
        // next layout.
        if (header->count() != sections)
            continue;
        // Sections before `visual` are already in place, so each move fixes one more position.
        for (int visual = 0; visual < int(order.size()); ++visual) {
            const int from = header->visualIndex(order[visual]);
            if (from != visual)
                header->moveSection(from, visual);
        }
    }
    for (int mc = 0; mc < sections; ++mc) {
        const int c = m_gridColumnOfModel[mc];
        const bool shown = c >= 0 && m_columns[c]->isVisible();
        setColumnHidden(mc, !shown);
        // m_frozenCount counts grid columns, hidden ones included, not visible columns.
        m_frozenView->setColumnHidden(mc, !shown || c >= m_frozenCount);
        if (c >= 0) {
            setColumnWidth(mc, m_columns[c]->width());
            m_frozenView->setColumnWidth(mc, m_columns[c]->width());
        }
    }
    m_applyingLayout = false;
    m_header->viewport()->update();
    m_frozenHeader->viewport()->update();
    m_footer->update();
    updateGeometries();
}

// ---- Look and behaviour ---------------------------------------------------------------------

void DataGrid::setReadOnly(bool readOnly)
{
    m_readOnly = readOnly;
    // Both views must change together, or editing would still start in the frozen columns.
    const EditTriggers triggers = readOnly ? NoEditTriggers : kDefaultTriggers;
    setEditTriggers(triggers);
    m_frozenView->setEditTriggers(triggers);
}

void DataGrid::setFrozenCount(int count)
{
    // Negative counts become 0, which hides the frozen view.
    m_frozenCount = qMax(0, count);
    applyLayout();
}

void DataGrid::setOddRowColor(const QColor &color)
{
    m_oddRowColor = color;
    viewport()->update();
    m_frozenView->viewport()->update();
}

void DataGrid::setEvenRowColor(const QColor &color)
{
    m_evenRowColor = color;
    viewport()->update();
    m_frozenView->viewport()->update();
}

void DataGrid::setRowColorFunction(RowColorFunction function)
{
    m_rowColor = std::move(function);
    viewport()->update();
    m_frozenView->viewport()->update();
}

QColor DataGrid::rowColor(int viewRow) const
{
    // The function's colour wins; an invalid QColor falls back to the alternating colours.
    if (m_rowColor) {
        const QColor c = m_rowColor(viewRow);
        if (c.isValid())
            return c;
    }
    // Row 0 of the view is the operator's row 1, an odd row.
    return viewRow % 2 == 0 ? m_oddRowColor : m_evenRowColor;
}

void DataGrid::setTwoLevelTitles(bool on)
{
    m_twoLevelTitles = on;
    m_header->titlesChanged();
    m_frozenHeader->titlesChanged();
    updateGeometries();
}

void DataGrid::layoutFrozenView()
{
    int width = 0;
    // Only frozen columns that own a section and are shown add width, so with no model the width
    // stays 0.
    if (m_model) {
        for (int i = 0; i < qMin(m_frozenCount, columnCount()); ++i) {
            const int mc = m_columns[i]->modelColumn();
            if (mc >= 0 && columnOfModelColumn(mc) == i && !isColumnHidden(mc))
                width += columnWidth(mc);
        }
    }
    if (width == 0) {
        m_frozenView->hide();
        return;
    }
    const QRect vg = viewport()->geometry();
    const int footerHeight = m_footer->isHidden() ? 0 : m_footer->height();
    // Starts one header height above the viewport so that it covers the header too. It is no wider
    // than the viewport and stops above the footer.
    m_frozenView->setGeometry(vg.left(), vg.top() - m_header->height(), qMin(width, vg.width()),
                              m_header->height() + vg.height() - footerHeight);
    m_frozenView->show();
}

void DataGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // The footer lies over the bottom of the viewport; the rows may scroll up from under it.
    const int footerHeight = hasFooter() ? m_footer->sizeHint().height() : 0;
    const QRect vg = viewport()->geometry();
    m_footer->setGeometry(vg.left(), vg.bottom() + 1 - footerHeight, vg.width(), footerHeight);
    m_footer->setVisible(footerHeight > 0);
    if (footerHeight > 0) {
        const int content = verticalHeader()->length();
        // Lets the last row scroll above the footer. Example: content 500, viewport 300, footer 22
        // gives a maximum of 222 instead of 200.
        verticalScrollBar()->setRange(0, qMax(0, content - (vg.height() - footerHeight)));
    }
    layoutFrozenView();
    m_header->updateFilterEditors();
    m_frozenHeader->updateFilterEditors();
}

void DataGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The filter editors and the footer follow the columns horizontally, so vertical scrolling
    // leaves them as they are.
    if (dx != 0) {
        m_header->updateFilterEditors();
        m_footer->update();
    }
}

void DataGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const int c = columnOfModelColumn(index.column());
    const bool frozenShown = !m_frozenView->isHidden();
    if (frozenShown && c >= 0 && c < m_frozenCount) {
        // A frozen column is always in sight: only the row is scrolled to.
        const int x = horizontalScrollBar()->value();
        QTableView::scrollTo(index, hint);
        horizontalScrollBar()->setValue(x);
    } else {
        QTableView::scrollTo(index, hint);
        // Not under the frozen columns on the left.
        const int hidden = frozenShown ? m_frozenView->width() - visualRect(index).left() : 0;
        if (hidden > 0)
            horizontalScrollBar()->setValue(horizontalScrollBar()->value() - hidden);
    }
    // Nor under the footer.
    const int footerHeight = m_footer->isHidden() ? 0 : m_footer->height();
    // Pixels of the cell that lie under the footer; the view scrolls down by that much.
    const int below = visualRect(index).bottom() + 1 - (viewport()->height() - footerHeight);
    if (footerHeight > 0 && below > 0)
        verticalScrollBar()->setValue(verticalScrollBar()->value() + below);
}

void DataGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    // With no frozen view shown, the focus stays in the main view.
    if (!current.isValid() || m_frozenView->isHidden())
        return;
    // The keyboard follows the current cell into and out of the frozen columns.
    const int c = columnOfModelColumn(current.column());
    const bool frozen = c >= 0 && c < m_frozenCount;
    if (frozen && hasFocus())
        m_frozenView->setFocus();
    else if (!frozen && m_frozenView->hasFocus())
        setFocus();
}

bool DataGrid::isCellEditable(int modelColumn) const
{
    const GridColumn *c = columnOfModelIndex(modelColumn);
    // An empty model is never editable, since the flags are read from row 0, taken as standing for
    // every row.
    if (m_readOnly || !c || c->isReadOnly() || !m_model || m_model->rowCount() == 0)
        return false;
    return m_model->flags(m_model->index(0, modelColumn)).testFlag(Qt::ItemIsEditable);
}

// ---- Keys -----------------------------------------------------------------------------------

void DataGrid::moveToNextCell()
{
    // Read-only grids move down within the same column. Editable ones move right, wrapping to the
    // first column of the next row, and the last cell of the last row stays put.
    if (!m_model || m_model->rowCount() == 0)
        return;
    const QList<int> columns = visibleColumns();
    if (columns.isEmpty())
        return;
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        setCurrentCell(0, columns.first());
        return;
    }
    const int row = current.row();
    const bool lastRow = row + 1 >= m_model->rowCount();
    // -1 when the current section has no visible grid column. Read-only then goes to the first
    // column below; editable goes to at + 1 = 0, the first column of the same row.
    const int at = columns.indexOf(columnOfModelColumn(current.column()));
    if (m_readOnly) {
        if (!lastRow)
            setCurrentCell(row + 1, at >= 0 ? columns[at] : columns.first());
    } else if (at + 1 < columns.size()) {
        setCurrentCell(row, columns[at + 1]);
    } else if (!lastRow) {
        setCurrentCell(row + 1, columns.first());
    }
}

bool DataGrid::handleEnter(QKeyEvent *event)
{
    // Keys other than Enter are left to the caller's own handling.
    if (!isEnterKey(event))
        return false;
    moveToNextCell();
    event->accept();
    return true;
}

void DataGrid::keyPressEvent(QKeyEvent *event)
{
    if (!handleEnter(event))
        QTableView::keyPressEvent(event);
}

bool DataGrid::eventFilter(QObject *watched, QEvent *event)
{
    // Only the frozen view's key presses come here; the main view handles its own in
    // keyPressEvent.
    if (watched == m_frozenView && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (handleEnter(key))
            return true;
        // Right or Tab from the last frozen column goes on into the scrolling part.
        const QList<int> columns = visibleColumns();
        const int at = columns.indexOf(currentColumn());
        // The jump happens only when the next visible column is a scrolling one; moves within the
        // frozen columns stay with the frozen view.
        if ((key->key() == Qt::Key_Right || key->key() == Qt::Key_Tab) && key->modifiers() == Qt::NoModifier && at >= 0
            && at + 1 < columns.size() && columns[at + 1] >= m_frozenCount) {
            setCurrentCell(currentIndex().row(), columns[at + 1]);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

// ---- Titles ---------------------------------------------------------------------------------

void DataGrid::titleClicked(int modelColumn, Qt::KeyboardModifiers modifiers)
{
    const int c = columnOfModelColumn(modelColumn);
    if (c < 0 || !m_columns[c]->isTitleButton())
        return;
    // A DbError from the handler is reported, and the marker is not advanced.
    try {
        Q_EMIT titleBtnClick(c, m_columns[c].get());
    } catch (const DbError &e) {
        reportError(e.message());
        return;
    }
    // The handler may have rebuilt the columns.
    if (m_autoSortMarking && c < columnCount())
        advanceMarker(*m_columns[c], modifiers);
}

void DataGrid::advanceMarker(GridColumn &column, Qt::KeyboardModifiers modifiers)
{
    // Without Ctrl the marker cycles None → Down → Up → Down, clears every other column's marker
    // and sorts the dataset. With Ctrl, Up goes on to None and only the markers change.
    const bool ctrl = modifiers.testFlag(Qt::ControlModifier);
    GridSortMarker next = GridSortMarker::Down;
    if (column.sortMarker() == GridSortMarker::Down)
        next = GridSortMarker::Up;
    else if (column.sortMarker() == GridSortMarker::Up && ctrl)
        next = GridSortMarker::None;
    if (!ctrl)
        for (auto &other : m_columns)
            if (other.get() != &column)
                other->m_sortMarker = GridSortMarker::None;
    column.setSortMarker(next);
    if (ctrl || !m_dataSet || !m_dataSet->isOpen())
        return;
    const QString field = column.sortFieldName();
    if (field.isEmpty())
        return;
    // Down sorts ascending and Up descending; for example, field Name marked Down gives "Name
    // ASC".
    const QString sort = field + (next == GridSortMarker::Up ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    // An unchanged sort is not set again, which spares a reload.
    if (m_dataSet->sort() == sort)
        return;
    try {
        m_dataSet->setSort(sort);
    } catch (const DbError &e) {
        reportError(e.message());
    }
}

// ---- Filter row -----------------------------------------------------------------------------

void DataGrid::setFilterRowVisible(bool visible)
{
    // Hiding the row clears its texts, which takes its filter off the dataset.
    if (m_filterRowVisible == visible)
        return;
    m_filterRowVisible = visible;
    if (!visible)
        clearFilterRow();
    m_header->titlesChanged();
    m_frozenHeader->titlesChanged();
    updateGeometries();
}

QString DataGrid::filterCellText(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    // Keyed by lower-case field name, so texts survive a rebuild of the columns and are shared by
    // columns on the same field.
    return m_filterTexts.value(m_columns[column]->fieldName().toLower());
}

void DataGrid::setFilterCellText(int column, const QString &text)
{
    if (column < 0 || column >= columnCount())
        return;
    const QString key = m_columns[column]->fieldName().toLower();
    // An unchanged text does not refilter.
    if (m_filterTexts.value(key) == text)
        return;
    if (text.isEmpty())
        m_filterTexts.remove(key);
    else
        m_filterTexts.insert(key, text);
    m_header->filterTextsChanged();
    m_frozenHeader->filterTextsChanged();
    applyFilterRow();
}

void DataGrid::clearFilterRow()
{
    // Only when texts exist, so an empty row causes no refilter.
    if (m_filterTexts.isEmpty())
        return;
    m_filterTexts.clear();
    m_header->filterTextsChanged();
    m_frozenHeader->filterTextsChanged();
    applyFilterRow();
}

void DataGrid::filterCellEdited(int modelColumn, const QString &text)
{
    // A section with no grid column maps to -1, which setFilterCellText ignores.
    setFilterCellText(columnOfModelColumn(modelColumn), text);
}

QString DataGrid::filterRowText() const
{
    QStringList terms;
    for (const auto &c : m_columns) {
        const QString text = m_filterTexts.value(c->fieldName().toLower());
        const DataField *f = c->field();
        // Fields missing from the dataset and blank texts add no term; FilterRowTerm may also give
        // an empty term, which is dropped.
        if (f && !text.trimmed().isEmpty()) {
            const QString term = FilterRowTerm(f->name(), f->type(), text);
            if (!term.isEmpty())
                terms.append(term);
        }
    }
    return terms.join(QStringLiteral(" and "));
}

namespace {

// The window's predicate narrowed by the filter row; the grid knows one of its own by this type.
struct RowNarrowedPredicate {
    // The window's filter, kept whole.
    DataFilter base;
    // The row's terms parsed as an expression; its FilterExpression is what identityOf compares.
    DataFilter row;

    bool operator()(const DataRow &r) const
    {
        // The window's predicate is tried first; the row's terms are only evaluated for rows it
        // keeps.
        if (!base.predicate()(r))
            return false;
        const FilterExpression *e = row.expression();
        // Each call of the getter overwrites `value`, so a reference stays valid only until the
        // next field is read.
        QVariant value;   // the getter hands out a reference, valid until its next call
        return e->matches([&](int p) -> const QVariant & { return value = r.value(e->fieldNames().at(p)); });
    }
};

QString narrowedText(const QString &base, const QString &rowText)
{
    // Example: base "A=1" and row text "B=2" give "(A=1) and B=2"; windowFilter later strips that
    // shape off again.
    return QStringLiteral("(%1) and %2").arg(base, rowText);
}

// What tells one filter the grid made from another: the parsed expression, which every copy shares
// (for a predicate, that of the row's terms).
const FilterExpression *identityOf(const DataFilter &filter)
{
    // Null for an empty filter and for predicates the grid did not make; two such filters
    // therefore compare equal.
    if (filter.isExpression())
        return filter.expression();
    if (filter.isEmpty())
        return nullptr;
    const auto *narrowed = filter.predicate().target<RowNarrowedPredicate>();
    return narrowed ? narrowed->row.expression() : nullptr;
}

}   // namespace

DataFilter DataGrid::windowFilter(const QString &rowText) const
{
    // Recovers the window's own part of the dataset's current filter, in one of three ways.
    const DataFilter current = m_dataSet->filter();
    // Still the filter the row set last: the base saved with it.
    if (m_rowFilterActive && identityOf(current) == identityOf(m_rowFilter))
        return m_baseFilter;
    // A filter the row made earlier, put back by the window (one it had saved): its own part.
    if (const auto *narrowed = current.isEmpty() || current.isExpression()
                                   ? nullptr : current.predicate().target<RowNarrowedPredicate>())
        return narrowed->base;
    const QString text = current.text();
    const QString tail = QStringLiteral(") and ") + rowText;
    // Example: "(A=1) and B=2" with row text "B=2" gives back "A=1". If the middle does not parse,
    // the whole text is taken as the window's.
    if (!rowText.isEmpty() && text.startsWith(QLatin1Char('(')) && text.endsWith(tail)) {
        try {
            return DataFilter(text.mid(1, text.size() - 1 - tail.size()));
        } catch (const DbError &) {
            // Only alike in shape: the whole filter is the window's.
        }
    }
    return current;
}

void DataGrid::applyFilterRow()
{
    if (!m_dataSet)
        return;
    const QString rowText = filterRowText();
    // With nothing typed and no row filter active, the window's filter is left untouched.
    if (rowText.isEmpty() && !m_rowFilterActive)
        return;
    const DataFilter base = windowFilter(rowText);
    DataFilter next = base;
    const DataFilter oldBase = m_baseFilter;
    const DataFilter oldRowFilter = m_rowFilter;
    const bool wasActive = m_rowFilterActive;
    try {
        if (!rowText.isEmpty()) {
            // Row text alone when the window has no filter. Combined text when its filter is an
            // expression. Otherwise a predicate wrapping both, which identityOf can still
            // recognise.
            if (base.isEmpty())
                next = DataFilter(rowText);
            else if (base.isExpression())
                next = DataFilter(narrowedText(base.text(), rowText));
            else
                next = DataFilter(RowNarrowedPredicate{base, DataFilter(rowText)});
        }
        // The dataset's reset below comes back here through windowFilterChanged(): it must see
        // the new filter as the row's own.
        m_baseFilter = base;
        m_rowFilter = next;
        m_rowFilterActive = !rowText.isEmpty();
        m_dataSet->setFilter(next);
    } catch (const DbError &e) {
        // A refused filter puts the remembered state back, so the grid still tells its old filter
        // apart.
        m_baseFilter = oldBase;
        m_rowFilter = oldRowFilter;
        m_rowFilterActive = wasActive;
        reportError(e.message());
    }
}

void DataGrid::windowFilterChanged()
{
    // Called at every reset of the dataset's view: cheap unless the window has just set a filter
    // of its own over typed cells.
    if (m_rowFilterActive && m_dataSet && identityOf(m_dataSet->filter()) != identityOf(m_rowFilter))
        applyFilterRow();
}

// ---- Cells and footers ----------------------------------------------------------------------

QVariant DataGrid::cellValue(int viewRow, int column) const
{
    // Columns without a section give an empty, invalid value.
    if (!m_dataSet || column < 0 || column >= columnCount())
        return {};
    const int mc = m_columns[column]->modelColumn();
    if (mc < 0)
        return {};
    try {
        // A DbError while reading gives an empty value, so painting and footer sums carry on.
        return m_dataSet->valueAt(viewRow, mc);
    } catch (const DbError &) {
        return {};
    }
}

QString DataGrid::cellText(int viewRow, int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    return displayText(*m_columns[column], cellValue(viewRow, column));
}

QString DataGrid::displayText(const GridColumn &column, const QVariant &value) const
{
    // Null and invalid values show as an empty cell.
    if (!value.isValid() || value.isNull())
        return {};
    if (column.editor() == GridEditor::CheckBox)
        return value.toInt() != 0 ? QStringLiteral("√") : QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return GridDateEdit::toText(value.toDate());
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A date-time at midnight shows as the date alone.
        if (dt.time() == QTime(0, 0))
            return GridDateEdit::toText(dt.date());
        return GridDateEdit::toText(dt.date()) + QLatin1Char(' ') + dt.time().toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits, so 0.1 shows as "0.1" without the binary tail.
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("√") : QString();
    default:
        return value.toString();
    }
}

bool DataGrid::hasFooter() const
{
    // The footer is shown when at least one column has a footer kind.
    for (const auto &c : m_columns)
        if (c->footerKind() != GridFooterKind::None)
            return true;
    return false;
}

void DataGrid::dataChangedSomewhere()
{
    // The footer is recomputed on its next paint, not on every change.
    m_footerValid = false;
    m_footer->update();
}

QVariant DataGrid::footerValue(int column) const
{
    if (column < 0 || column >= columnCount())
        return {};
    // The first request after an invalidation computes every column in one pass; the cache is
    // indexed like m_columns.
    if (!m_footerValid) {
        m_footerCache.clear();
        const int rows = m_dataSet && m_dataSet->isOpen() ? m_dataSet->count() : 0;
        for (const auto &c : m_columns) {
            QVariant v;
            switch (c->footerKind()) {
            case GridFooterKind::None:
                break;
            case GridFooterKind::Text:
                v = c->footerText();
                break;
            case GridFooterKind::Count:
                v = rows;
                break;
            case GridFooterKind::Sum: {
                const int mc = c->modelColumn();
                double sum = 0;
                // A column without a section sums to 0; null and non-numeric cells are skipped.
                for (int r = 0; mc >= 0 && r < rows; ++r) {
                    bool ok = false;
                    const double d = cellValue(r, c->index()).toDouble(&ok);
                    if (ok)
                        sum += d;
                }
                const DataField *f = c->field();
                // Integral fields round the sum, so a float total of 2.9999999 shows as 3.
                if (f && isIntegral(f->type()))
                    v = qlonglong(std::llround(sum));
                else
                    v = sum;
                break;
            }
            }
            m_footerCache.append(v);
        }
        m_footerValid = true;
    }
    return m_footerCache.value(column);
}

QString DataGrid::footerText(int column) const
{
    const QVariant v = footerValue(column);
    // Double sums use the same 15 digits as the cells.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

// ---- Find and errors ------------------------------------------------------------------------

void DataGrid::showFindDialog()
{
    // With nothing to search, no dialog opens.
    if (!m_dataSet || !m_dataSet->isOpen() || m_dataSet->isEmpty())
        return;
    // Finding moves the current row.
    if (m_rowMoveGuard && !m_rowMoveGuard())
        return;
    // Runs modally until the operator closes it.
    GridFindDialog dialog(this);
    dialog.exec();
}

void DataGrid::reportError(const QString &message)
{
    // A refusal while a cell editor writes is the delegate's to tell, beside the editor.
    if (m_writingCell) {
        // The message is kept for writeCell to hand to the delegate, not shown here.
        m_writeRefusal = message;
        return;
    }
    UiServices::prompter().error(message);
}

// ---- Refused cell values --------------------------------------------------------------------

QString DataGrid::writeCell(QAbstractItemModel *model, const QModelIndex &index, const QVariant &value)
{
    // The flag spans setData, so any editFailed it raises lands in m_writeRefusal through
    // reportError.
    m_writingCell = true;
    m_writeRefusal.clear();
    const bool written = model->setData(index, value);
    m_writingCell = false;
    if (written)
        return {};
    // Returns the captured message and clears it, so it cannot leak into the next write.
    return std::exchange(m_writeRefusal, QString());
}

void DataGrid::refuseEdit(QWidget *editor, const QString &typed, const QString &message)
{
    // The grid remembers which editor holds the refused value, the typed text and the message.
    m_refusedEditor = editor;
    m_refusedText = typed;
    m_refusal = message;
    // While refusals are held, only the state is recorded; nothing is told.
    if (!m_refusalsHeld)
        RefusedValue::tell(message);
    if (editor)
        editor->setFocus();
}

bool DataGrid::isRefusedEdit(const QWidget *editor, const QString &typed) const
{
    // The same open editor with the same text has already been refused and told.
    return editor && editor == refusedEditor() && typed == m_refusedText;
}

// The QPointer goes null once the editor is freed.
QWidget *DataGrid::refusedEditor() const
{
    // A closed editor is hidden until it is freed.
    return m_refusedEditor && !m_refusedEditor->isHidden() ? m_refusedEditor.data() : nullptr;
}

bool DataGrid::mayCloseEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // Editors holding no refused value close as usual.
    if (!editor || editor != m_refusedEditor)
        return true;
    // Reverting (Escape) drops the refused value and lets the editor close; any other hint keeps
    // it open with focus.
    if (hint == QAbstractItemDelegate::RevertModelCache) {
        m_refusedEditor = nullptr;
        return true;
    }
    editor->setFocus();
    return false;
}

void DataGrid::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    if (mayCloseEditor(editor, hint))
        QTableView::closeEditor(editor, hint);
}

bool DataGrid::mayMoveToRow(int row)
{
    const QModelIndex current = currentIndex();
    // Staying on the current row, or having no guard, always allows the move.
    if (!m_rowMoveGuard || (current.isValid() && current.row() == row))
        return true;
    return m_rowMoveGuard();
}

void DataGrid::mousePressEvent(QMouseEvent *event)
{
    // A click on another cell would leave the refused value behind.
    if (QWidget *editor = refusedEditor()) {
        editor->setFocus();
        event->accept();
        return;
    }
    // rowAt gives -1 below the last row; such a click goes through without asking the guard.
    if (const int row = rowAt(event->position().toPoint().y()); row >= 0 && !mayMoveToRow(row)) {
        event->accept();
        return;
    }
    QTableView::mousePressEvent(event);
}

QModelIndex DataGrid::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex to = QTableView::moveCursor(cursorAction, modifiers);
    // A veto returns the current index, so the keyboard leaves the cursor where it is.
    return to.isValid() && !mayMoveToRow(to.row()) ? currentIndex() : to;
}
