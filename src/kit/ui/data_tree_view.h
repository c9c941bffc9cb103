#pragma once

#include "data_set.h"

#include <QIcon>
#include <QPointer>
#include <QTreeWidget>

#include <functional>
#include <vector>

// A tree over the rows of a DataSet: one node per row of the dataset's view, hung under the row
// whose key field equals its parent field (keys compared as trimmed text). A row without a
// parent value, with a parent that is not in the view, or caught in a loop of parents is a root,
// so no row is ever hidden. The selected node and the dataset's current row follow each other;
// the tree is built anew when the view is reset or a row's key or parent changes (for the row
// being edited or added: when it is posted, so that a node does not wander while it is typed).
//
// The department tree of the archive windows and the choosers: key LvCode, parent PLvCode,
// text Text.
class DataTreeView : public QTreeWidget {
    Q_OBJECT

public:
    // Re-parents the row `dragged` (a bookmark) under the row `target`; false refuses the drop.
    using DropHandler = std::function<bool(int draggedBookmark, int targetBookmark)>;

    explicit DataTreeView(QWidget *parent = nullptr);

    // Binds the tree to a dataset (not owned) and builds it.
    void setDataSet(DataSet *dataSet, const QString &keyField, const QString &parentField,
                    const QString &displayField);
    DataSet *dataSet() const { return m_dataSet; }

    // Collapsed, expanded and selected node images; null icons show none.
    void setNodeImages(const QIcon &collapsed, const QIcon &expanded, const QIcon &selected);

    void fullExpand() { expandAll(); }
    // Builds every node anew from the dataset's view.
    void rebuild();

    // The node of a row (bookmark); nullptr when the row is not in the tree.
    QTreeWidgetItem *nodeOfBookmark(int bookmark) const;
    static int bookmarkOf(const QTreeWidgetItem *node);
    // Of the selected node; -1 and an empty text when none is selected.
    int selectedBookmark() const;
    QString selectedKey() const;

    // Dragging a node onto another asks the handler to re-parent the row; without a handler the
    // tree accepts no drop.
    void setDropHandler(DropHandler handler);
    // What a drop does: the tree refuses a drop onto the node itself, onto one of its
    // descendants or onto its present parent; otherwise the handler decides. True when the row
    // was re-parented.
    bool dropOnto(int draggedBookmark, int targetBookmark);

    // Asked before the operator selects another node (a click, a key): false keeps the selected
    // one, as when a refused value in the window waits.
    void setNodeChangeGuard(std::function<bool()> guard) { m_nodeChangeGuard = std::move(guard); }

Q_SIGNALS:
    // The selected node is another row now (picked by the operator, or following the current
    // row of the dataset), or its key changed.
    void nodeChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool canDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const;
    void followCurrentRow();
    void nodeSelected(QTreeWidgetItem *node);
    void rowsChanged(int firstViewRow, int lastViewRow);
    void rowInserted(int viewRow);
    void editEnded();
    void updateImage(QTreeWidgetItem *node);
    void reportChange();

    QPointer<DataSet> m_dataSet;
    std::function<bool()> m_nodeChangeGuard;
    QString m_keyName;
    QString m_parentName;
    QString m_displayName;
    int m_keyField = -1;
    int m_parentField = -1;
    int m_displayField = -1;
    QIcon m_collapsed;
    QIcon m_expanded;
    DropHandler m_dropHandler;

    std::vector<QTreeWidgetItem *> m_nodeOfBookmark;   // by bookmark; nullptr for rows not shown
    bool m_syncing = false;           // a move made by the other side, not to be echoed back
    bool m_rebuildAfterEdit = false;  // the row being edited got another key or parent
    int m_reportedBookmark = -1;      // what nodeChanged last told
    QString m_reportedKey;
};
