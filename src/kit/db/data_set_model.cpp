/*
 * Adapts a DataSet's view to Qt's table model. The dataset's view signals become model resets,
 * single-row inserts and removals, and dataChanged notifications. Reads take the dataset's cached
 * values, and edits move the dataset to the row before setting a value. A private selection model
 * keeps the view's current row and the dataset's one-based recNo in step both ways. The flags
 * m_inReset and m_syncing stop one direction from echoing into the other, and DbError from the
 * dataset surfaces as editFailed.
 */
#include "data_set_model.h"

#include "data_set.h"
#include "database.h"

DataSetModel::DataSetModel(DataSet *dataSet, QObject *parent)
    : QAbstractTableModel(parent), m_set(dataSet), m_selection(new QItemSelectionModel(this, this))
{
    // With no dataset nothing is connected, and the null m_set makes every accessor return 0 or an
    // invalid value.
    if (!dataSet)
        return;
    connect(dataSet, &DataSet::viewAboutToBeReset, this, [this] {
        // While set, m_inReset blocks both syncSelection and viewCurrentChanged, since indexes are
        // stale until endResetModel; the selection is resynced only afterwards.
        m_inReset = true;
        beginResetModel();
    });
    connect(dataSet, &DataSet::viewReset, this, [this] {
        endResetModel();
        m_inReset = false;
        syncSelection();
    });
    // The selection model follows inserted and removed rows on its own; its moves then are not
    // the operator's. The dataset's afterScroll that follows sets the current row.
    connect(dataSet, &DataSet::viewRowAboutToBeInserted, this, [this](int row) {
        m_syncing = true;
        beginInsertRows(QModelIndex(), row, row);
    });
    connect(dataSet, &DataSet::viewRowInserted, this, [this] {
        endInsertRows();
        m_syncing = false;
    });
    connect(dataSet, &DataSet::viewRowAboutToBeRemoved, this, [this](int row) {
        m_syncing = true;
        beginRemoveRows(QModelIndex(), row, row);
    });
    connect(dataSet, &DataSet::viewRowRemoved, this, [this] {
        endRemoveRows();
        m_syncing = false;
    });
    connect(dataSet, &DataSet::viewRowsChanged, this, [this](int first, int last) {
        // With no fields, index(first, 0) would be invalid, so nothing is emitted.
        if (columnCount() > 0)
            Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
    });
    connect(dataSet, &DataSet::afterScroll, this, &DataSetModel::syncSelection);
    // The QPointer m_set is null by now, so after this reset the view sees zero rows and columns.
    connect(dataSet, &QObject::destroyed, this, [this] {
        beginResetModel();
        endResetModel();
    });
    connect(m_selection, &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) { viewCurrentChanged(current); });
    syncSelection();
}

bool DataSetModel::isCell(const QModelIndex &index) const
{
    // Refuses an index from another model or one beyond the dataset's current row or field count,
    // so a stale index is never read.
    return index.isValid() && index.model() == this && m_set && index.row() < m_set->count()
           && index.column() < m_set->fieldCount();
}

int DataSetModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_set ? 0 : m_set->count();
}

int DataSetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_set ? 0 : m_set->fieldCount();
}

QVariant DataSetModel::data(const QModelIndex &index, int role) const
{
    if (!isCell(index) || (role != Qt::DisplayRole && role != Qt::EditRole))
        return QVariant();
    try {
        const QVariant v = m_set->valueAt(index.row(), index.column());
        // A null value becomes an invalid QVariant, shown as an empty cell.
        return v.isNull() ? QVariant() : v;
    } catch (const DbError &) {
        // A calculated field that cannot be computed shows empty; painting must not fail.
        return QVariant();
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || !m_set || section < 0)
        return QVariant();
    if (orientation == Qt::Vertical)
        return section < rowCount() ? QVariant(section + 1) : QVariant();
    return section < m_set->fieldCount() ? QVariant(m_set->field(section).displayName()) : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex &index) const
{
    if (!isCell(index))
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemNeverHasChildren;
    const DataField &field = m_set->field(index.column());
    if (!m_set->isReadOnly() && !field.isReadOnly() && !field.isCalculated())
        f |= Qt::ItemIsEditable;
    return f;
}

bool DataSetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !isCell(index))
        return false;
    try {
        m_set->setRecNo(index.row() + 1);
        // recNo is one-based (row 0 is record 1); if the dataset stayed on another record, the
        // edit is dropped.
        if (m_set->recNo() != index.row() + 1)
            return false;
        if (m_set->state() == DataSet::State::Browse)
            m_set->edit();
        m_set->setValue(index.column(), value);
        return true;
    } catch (const DbError &e) {
        // With a caption supplier, the error names the view's column title; namingField keeps the
        // error unchanged when it concerns another field or the caption is empty.
        Q_EMIT editFailed(m_columnCaption ? e.namingField(m_set->field(index.column()).name(), m_columnCaption(index.column())).message()
                                          : e.message());
        return false;
    }
}

void DataSetModel::syncSelection()
{
    if (m_inReset || !m_set)
        return;
    // Makes viewCurrentChanged ignore the currentRowChanged that setCurrentIndex emits, so this
    // move is not sent back to the dataset.
    m_syncing = true;
    // recNo 0 gives row -1, meaning no current record, so the selection is cleared.
    const int row = m_set->recNo() - 1;
    if (row < 0) {
        m_selection->clear();
    } else if (m_selection->currentIndex().row() != row || !m_selection->isRowSelected(row)) {
        const QModelIndex current = m_selection->currentIndex();
        // Keeps the operator's column: current (3, 2) with recNo 6 selects (5, 2).
        const int column = current.isValid() ? current.column() : 0;
        if (column < columnCount())
            m_selection->setCurrentIndex(index(row, column),
                                         QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    m_syncing = false;
}

void DataSetModel::viewCurrentChanged(const QModelIndex &current)
{
    // Skips a row that already is the dataset's record, so a repeated move does nothing.
    if (m_syncing || m_inReset || !m_set || !current.isValid() || current.row() + 1 == m_set->recNo())
        return;
    try {
        m_set->setRecNo(current.row() + 1);
    } catch (const DbError &e) {
        // The row being edited could not be posted: the view goes back to it.
        syncSelection();
        Q_EMIT editFailed(e.message());
    }
}
