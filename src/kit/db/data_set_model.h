#pragma once

#include <QAbstractTableModel>
#include <QItemSelectionModel>
#include <QPointer>

#include <functional>

class DataSet;

// A table model over the view of a DataSet for the grids: one row per row of the view, one column
// per field (in field order; a grid hides what it does not show). Values are the cached values
// (null as an invalid QVariant); edits go through the DataSet: the row becomes current, goes into
// the Edit state and takes the value, and is posted when the current row changes or the window
// posts.
//
// The current row of the dataset and the current row of the views stay in step both ways when a
// view uses this model's selection model:
//     view->setModel(model);
//     view->setSelectionModel(model->selectionModel());
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit DataSetModel(DataSet *dataSet, QObject *parent = nullptr);

    DataSet *dataSet() const { return m_set; }
    QItemSelectionModel *selectionModel() const { return m_selection; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    // The caption under which a view shows a column (a grid's column title): a value refused in
    // that column is reported under it. Without one, or where it gives none, the field's own
    // caption names it.
    void setColumnCaption(std::function<QString(int column)> caption) { m_columnCaption = std::move(caption); }

Q_SIGNALS:
    // An edit or a move that the dataset refused (too long a text, a failed post ...); the grid
    // tells the operator.
    void editFailed(const QString &message);

private:
    bool isCell(const QModelIndex &index) const;
    void syncSelection();
    void viewCurrentChanged(const QModelIndex &current);

    QPointer<DataSet> m_set;
    QItemSelectionModel *m_selection;
    bool m_inReset = false;
    bool m_syncing = false;
    std::function<QString(int column)> m_columnCaption;
};
