#pragma once

#include <QStyledItemDelegate>

class DataGrid;

// Draws the cells of a DataGrid (texts as the grid formats them, column alignment, row colours,
// check boxes) and makes the editor each column asks for. Enter in an editor commits it and moves
// to the next cell, and goes no further.
class GridDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    GridDelegate(DataGrid *grid, QObject *parent);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    QWidget *createLookupEditor(QWidget *parent, const QModelIndex &index) const;
    QRect checkRect(const QStyleOptionViewItem &option) const;

    DataGrid *m_grid;
};
