/*
 * Presents the active sheet of a Workbook, held by value, as a Qt table model sized to the used
 * cells plus one spare row and column. setWorkbook and setSheetIndex reset the model and recompute
 * m_rows and m_columns through resetSize. setData writes into that copy, emits cellEdited and
 * grows the counts when an edit reaches the spare row or column. Cell text comes from
 * CellText::displayed under m_locale, so changing the locale repaints every cell.
 */
#include "sheet_model.h"

#include "cell_text.h"

SheetModel::SheetModel(QObject *parent) : QAbstractTableModel(parent)
{
}

void SheetModel::setWorkbook(const Workbook &workbook)
{
    beginResetModel();
    m_workbook = workbook;
    resetSize();
    endResetModel();
}

void SheetModel::setSheetIndex(int index)
{
    // An index out of range is ignored, and so is the sheet already shown, which spares the view a
    // full reset.
    if (index < 0 || index >= m_workbook.sheetCount() || index == m_workbook.activeSheet())
        return;
    beginResetModel();
    m_workbook.setActiveSheet(index);
    resetSize();
    endResetModel();
}

void SheetModel::setDisplayLocale(const QLocale &locale)
{
    m_locale = locale;
    // An empty model has no index(0, 0), so no signal is sent then.
    if (m_rows > 0 && m_columns > 0)
        Q_EMIT dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1), {Qt::DisplayRole, Qt::EditRole});
}

const Sheet *SheetModel::currentSheet() const
{
    return m_workbook.sheetCount() > 0 ? &m_workbook.sheet(m_workbook.activeSheet()) : nullptr;
}

void SheetModel::resetSize()
{
    const Sheet *sheet = currentSheet();
    // One more than the used count leaves the spare row: a sheet using 10 rows shows 11.
    m_rows = sheet ? sheet->usedRowCount() + 1 : 0;
    m_columns = sheet ? sheet->usedColumnCount() + 1 : 0;
}

int SheetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    const Sheet *sheet = currentSheet();
    if (!sheet || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return {};
    const Cell &cell = sheet->cell(index.row(), index.column());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return CellText::displayed(cell, m_locale);
    case Qt::TextAlignmentRole:
        // Numbers and date-times align right; everything else aligns left.
        if (cell.kind() == Cell::Number || cell.kind() == Cell::DateTime)
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
    default:
        return {};
    }
}

bool SheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const Sheet *sheet = currentSheet();
    if (!sheet || role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const int row = index.row();
    const int column = index.column();
    const QString text = value.toString();
    const Cell &old = sheet->cell(row, column);
    // Leaving an editor unchanged keeps the cell as it was: a date stays a date.
    if (text == CellText::displayed(old, m_locale))
        return true;
    // Typed text is stored as text even when it looks like a number, and empty text blanks the
    // cell; both keep the old cell's format id and format string.
    Cell cell = text.isEmpty() ? Cell::blank(old.formatId(), old.formatString())
                               : Cell::text(text, old.formatId(), old.formatString());
    m_workbook.sheet(m_workbook.activeSheet()).setCell(row, column, std::move(cell));
    // Alignment is included because an edit can turn a right-aligned number into left-aligned
    // text.
    Q_EMIT dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole, Qt::TextAlignmentRole});
    Q_EMIT cellEdited(row, column);

    // Keep one spare row and column to type into.
    const Sheet &changed = *currentSheet();
    // Editing the spare row makes it used. With m_rows at 11 and row 10 edited, the used count
    // becomes 11, so row 11 is inserted and m_rows becomes 12.
    if (changed.usedRowCount() + 1 > m_rows) {
        beginInsertRows({}, m_rows, changed.usedRowCount());
        m_rows = changed.usedRowCount() + 1;
        endInsertRows();
    }
    if (changed.usedColumnCount() + 1 > m_columns) {
        beginInsertColumns({}, m_columns, changed.usedColumnCount());
        m_columns = changed.usedColumnCount() + 1;
        endInsertColumns();
    }
    return true;
}

QVariant SheetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || section < 0)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_columns ? QVariant(Sheet::columnName(section)) : QVariant();
    // Row headers count from 1, though rows count from 0.
    return section < m_rows ? QVariant(section + 1) : QVariant();
}

Qt::ItemFlags SheetModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable;
}
