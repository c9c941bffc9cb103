/*
 * Mirrors a DataSet's view as a QTreeWidget and keeps the selection and the dataset's current row
 * in step. Nodes are indexed by bookmark in m_nodeOfBookmark, and each carries its bookmark, key
 * text and parent text in item data roles. Dataset signals (scroll, reset, insert, remove, change,
 * state) call back into the tree, and selection changes in the tree move the dataset. m_syncing
 * stops either side from echoing a move back to the other. Changes that would re-hang the row
 * being edited wait in m_rebuildAfterEdit until the dataset returns to Browse. nodeChanged is
 * emitted through reportChange only when the selected bookmark or key really differs.
 */
#include "data_tree_view.h"

#include "data_set.h"
#include "database.h"
#include "prompter.h"
#include "ui_services.h"

#include <QDropEvent>
#include <QHash>
#include <QMouseEvent>
#include <QScopedValueRollback>
#include <QSet>

namespace {

// Item data roles in column 0; rowsChanged compares the stored key and parent texts to spot a row
// that must move.
constexpr int BookmarkRole = Qt::UserRole;
constexpr int KeyRole = Qt::UserRole + 1;
constexpr int ParentRole = Qt::UserRole + 2;

// Keys are compared as trimmed text: a code read from a fixed-width column still finds its parent.
QString keyText(const QVariant &value)
{
    // A null value gives an empty key, which rebuild treats as having no parent.
    return value.isNull() ? QString() : value.toString().trimmed();
}

// The image of a node in its normal state, and the selected image while it is selected.
QIcon withSelectedImage(const QIcon &normal, const QIcon &selected)
{
    // No icon at all when neither image is set, so the node shows none.
    if (normal.isNull() && selected.isNull())
        return {};
    // Both images are rendered at 16×16 pixels into one icon, one per mode.
    const QSize size(16, 16);
    QIcon icon;
    if (!normal.isNull())
        icon.addPixmap(normal.pixmap(size), QIcon::Normal);
    if (!selected.isNull())
        icon.addPixmap(selected.pixmap(size), QIcon::Selected);
    return icon;
}

} // namespace

DataTreeView::DataTreeView(QWidget *parent)
    : QTreeWidget(parent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragDropMode(QAbstractItemView::NoDragDrop);
    // Every change of the current item, by the operator or by code, reaches nodeSelected;
    // m_syncing tells the two apart.
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *current) { nodeSelected(current); });
    // The image switches between collapsed and expanded as the node opens and closes.
    connect(this, &QTreeWidget::itemExpanded, this, &DataTreeView::updateImage);
    connect(this, &QTreeWidget::itemCollapsed, this, &DataTreeView::updateImage);
}

void DataTreeView::setDataSet(DataSet *dataSet, const QString &keyField, const QString &parentField,
                              const QString &displayField)
{
    // Drops every connection from the old dataset to this tree, so its signals no longer rebuild
    // it.
    if (m_dataSet)
        disconnect(m_dataSet, nullptr, this, nullptr);
    m_dataSet = dataSet;
    // Names are kept, not indexes: a dataset without declared fields gets them at its open.
    m_keyName = keyField;
    m_parentName = parentField;
    m_displayName = displayField;
    if (dataSet) {
        connect(dataSet, &DataSet::afterScroll, this, &DataTreeView::followCurrentRow);
        connect(dataSet, &DataSet::viewReset, this, &DataTreeView::rebuild);
        connect(dataSet, &DataSet::viewRowInserted, this, &DataTreeView::rowInserted);
        connect(dataSet, &DataSet::stateChanged, this, &DataTreeView::editEnded);
        connect(dataSet, &DataSet::viewRowRemoved, this, &DataTreeView::rebuild);
        connect(dataSet, &DataSet::viewRowsChanged, this, &DataTreeView::rowsChanged);
    }
    // Builds the tree at once; with no dataset, or one that is closed, the tree is left empty.
    rebuild();
}

void DataTreeView::setNodeImages(const QIcon &collapsed, const QIcon &expanded, const QIcon &selected)
{
    m_collapsed = withSelectedImage(collapsed, selected);
    m_expanded = withSelectedImage(expanded, selected);
    // Rows that are not shown have a null entry in the bookmark table and are skipped.
    for (QTreeWidgetItem *node : m_nodeOfBookmark)
        if (node)
            updateImage(node);
}

// Uses the expanded image only for an open node that has children.
void DataTreeView::updateImage(QTreeWidgetItem *node)
{
    // A leaf counts as collapsed, even after an expand-all has marked it expanded.
    node->setIcon(0, node->isExpanded() && node->childCount() > 0 ? m_expanded : m_collapsed);
}

void DataTreeView::rebuild()
{
    // Clearing and filling the tree changes the current item; while m_syncing is set, those
    // changes do not move the dataset. The flag is restored when the method returns.
    QScopedValueRollback syncing(m_syncing, true);
    // A full rebuild re-hangs every row, so any move still pending for the edited row is done here
    // too.
    m_rebuildAfterEdit = false;
    // The operator's view of the tree survives a rebuild: expanded nodes stay expanded.
    QSet<QString> expanded;
    for (QTreeWidgetItem *node : m_nodeOfBookmark)
        if (node && node->isExpanded())
            expanded.insert(node->data(0, KeyRole).toString());
    // Paints nothing until the tree is complete and then repaints once.
    setUpdatesEnabled(false);
    clear();
    m_nodeOfBookmark.clear();

    DataSet *set = m_dataSet;
    // Field indexes are looked up again on each rebuild. When the dataset is closed they keep
    // their old values, but the next test skips the build anyway.
    if (set && set->isOpen()) {
        m_keyField = set->fieldIndex(m_keyName);
        m_parentField = set->fieldIndex(m_parentName);
        m_displayField = set->fieldIndex(m_displayName);
    }
    // Without a key field or a parent field the tree stays empty.
    if (set && set->isOpen() && m_keyField >= 0 && m_parentField >= 0) {
        const int n = set->count();
        std::vector<QTreeWidgetItem *> nodes(n);
        std::vector<int> up(n, -1);   // view row of the parent node; -1: a root
        QHash<QString, int> rowOfKey;
        rowOfKey.reserve(n);
        for (int i = 0; i < n; ++i) {
            const int bookmark = set->bookmarkAt(i);
            const QString key = keyText(set->valueAt(i, m_keyField));
            const QString text = m_displayField >= 0 ? set->valueAt(i, m_displayField).toString() : key;
            auto *node = new QTreeWidgetItem(QStringList{text});
            node->setData(0, BookmarkRole, bookmark);
            node->setData(0, KeyRole, key);
            node->setData(0, ParentRole, keyText(set->valueAt(i, m_parentField)));
            node->setToolTip(0, text);
            node->setIcon(0, m_collapsed);
            nodes[i] = node;
            // Duplicate keys keep the first row's index. Children hang under that first row, and
            // later rows with the same key get none.
            if (!rowOfKey.contains(key))   // where keys repeat, the first row takes the children
                rowOfKey.insert(key, i);
        }
        for (int i = 0; i < n; ++i) {
            const QString parentKey = nodes[i]->data(0, ParentRole).toString();
            if (!parentKey.isEmpty()) {
                const int p = rowOfKey.value(parentKey, -1);
                // A row naming itself as parent becomes a root. A parent key found in no row gives
                // -1, so that row is a root too.
                up[i] = p == i ? -1 : p;
            }
        }
        // Rows whose parents lead round in a loop would hang under no root: the row that closes
        // the loop becomes a root.
        std::vector<char> state(n, 0);   // 0 not seen, 1 on the path being walked, 2 done
        std::vector<int> path;
        for (int i = 0; i < n; ++i) {
            path.clear();
            int j = i;
            // Follows parents up from row i until it reaches a root or a row already met. Example:
            // rows 0→1, 1→2, 2→0. Starting at 0 the walk marks 0, 1 and 2 as on the path, then
            // meets 0 still marked 1. Row 0's parent link is cut and row 0 becomes the root, with
            // 2 under it and 1 under 2.
            while (j >= 0 && state[j] == 0) {
                state[j] = 1;
                path.push_back(j);
                j = up[j];
            }
            // Meeting a row already finished (state 2) means this path joins a tree that was
            // checked before, so there is no loop.
            if (j >= 0 && state[j] == 1)
                up[j] = -1;
            // Marking the path finished means each row is walked once, so all the loop checks
            // together take linear time.
            for (int p : path)
                state[p] = 2;
        }
        QList<QTreeWidgetItem *> roots;
        for (int i = 0; i < n; ++i) {
            if (up[i] < 0)
                roots.append(nodes[i]);
            else
                nodes[up[i]]->addChild(nodes[i]);
            // The bookmark table grows to the largest bookmark seen; bookmarks not in the view
            // keep nullptr.
            const int bookmark = set->bookmarkAt(i);
            if (bookmark >= int(m_nodeOfBookmark.size()))
                m_nodeOfBookmark.resize(bookmark + 1, nullptr);
            m_nodeOfBookmark[bookmark] = nodes[i];
        }
        addTopLevelItems(roots);
        // Expanded nodes are found again by key text, so a node keeps its open state even when its
        // bookmark changed. When keys repeat, every node with that key that has children is
        // expanded.
        if (!expanded.isEmpty())
            for (QTreeWidgetItem *node : nodes)
                if (node->childCount() > 0 && expanded.contains(node->data(0, KeyRole).toString()))
                    node->setExpanded(true);
        // Selects the dataset's current row; m_syncing is still set, so the dataset is not moved.
        if (QTreeWidgetItem *node = nodeOfBookmark(set->bookmark()))
            setCurrentItem(node);
    }
    setUpdatesEnabled(true);
    // Still runs under m_syncing. It emits nodeChanged only when the selected bookmark or key
    // differs from the last one reported.
    reportChange();
}

QTreeWidgetItem *DataTreeView::nodeOfBookmark(int bookmark) const
{
    // Negative bookmarks and bookmarks beyond the table give nullptr instead of reading out of
    // range.
    return bookmark >= 0 && bookmark < int(m_nodeOfBookmark.size()) ? m_nodeOfBookmark[bookmark] : nullptr;
}

int DataTreeView::bookmarkOf(const QTreeWidgetItem *node)
{
    // -1 stands for no node, matching selectedBookmark when nothing is selected.
    return node ? node->data(0, BookmarkRole).toInt() : -1;
}

int DataTreeView::selectedBookmark() const
{
    return bookmarkOf(currentItem());
}

QString DataTreeView::selectedKey() const
{
    const QTreeWidgetItem *node = currentItem();
    return node ? node->data(0, KeyRole).toString() : QString();
}

void DataTreeView::followCurrentRow()
{
    // A scroll caused by nodeSelected's own gotoBookmark comes back here and is ignored.
    if (m_syncing || !m_dataSet)
        return;
    {
        QScopedValueRollback syncing(m_syncing, true);
        // A current row with no node, such as one removed from the view, leaves the tree with no
        // selection.
        QTreeWidgetItem *node = nodeOfBookmark(m_dataSet->bookmark());
        if (node)
            setCurrentItem(node);
        else
            setCurrentItem(nullptr);
    }
    reportChange();
}

void DataTreeView::mousePressEvent(QMouseEvent *event)
{
    // Not on the expand mark: that only opens or closes a node.
    const QModelIndex at = indexAt(event->position().toPoint());
    // A press left of the item's visual rectangle is on the indentation, where the expand mark is
    // drawn.
    const bool onMark = at.isValid() && event->position().x() < visualRect(at).left();
    // The guard is asked only when the press would select a different node. A refusal swallows the
    // press, so the base class never changes the selection.
    if (at.isValid() && !onMark && at != currentIndex() && m_nodeChangeGuard && !m_nodeChangeGuard()) {
        event->accept();
        return;
    }
    QTreeWidget::mousePressEvent(event);
}

QModelIndex DataTreeView::moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex to = QTreeWidget::moveCursor(cursorAction, modifiers);
    // Returning the present index keeps the keyboard from moving the selection when the guard
    // refuses.
    if (to.isValid() && to != currentIndex() && m_nodeChangeGuard && !m_nodeChangeGuard())
        return currentIndex();
    return to;
}

void DataTreeView::nodeSelected(QTreeWidgetItem *node)
{
    // A null node, such as the one left by clear, never moves the dataset.
    if (m_syncing || !m_dataSet || !node)
        return;
    {
        QScopedValueRollback syncing(m_syncing, true);
        try {
            // Moving may first post the row being edited; a DbError from that post is shown and
            // leaves the dataset where it was.
            m_dataSet->gotoBookmark(bookmarkOf(node));
        } catch (const DbError &e) {
            // The row being edited could not be posted: the tree goes back to it.
            UiServices::prompter().error(e.message());
        }
        // When the dataset did not reach the chosen row, the selection goes back to the row it is
        // on.
        if (m_dataSet->bookmark() != bookmarkOf(node))
            setCurrentItem(nodeOfBookmark(m_dataSet->bookmark()));
    }
    reportChange();
}

void DataTreeView::rowsChanged(int firstViewRow, int lastViewRow)
{
    if (!m_dataSet)
        return;
    // The row being edited or added moves to its new place once it is posted, not at every
    // value typed into it: one rebuild a row.
    const int editing = m_dataSet->state() == DataSet::State::Browse ? -1 : m_dataSet->bookmark();
    // Stops at the view's count, so a range reaching past the last row is cut short.
    for (int i = firstViewRow; i <= lastViewRow && i < m_dataSet->count(); ++i) {
        const int bookmark = m_dataSet->bookmarkAt(i);
        QTreeWidgetItem *node = nodeOfBookmark(bookmark);
        // A row whose key or parent text changed must hang elsewhere, and a changed row without a
        // node needs building. Both call for a rebuild, except for the row being edited, which
        // only sets the flag and is moved when it is posted.
        if (!node || node->data(0, KeyRole).toString() != keyText(m_dataSet->valueAt(i, m_keyField))
            || node->data(0, ParentRole).toString() != keyText(m_dataSet->valueAt(i, m_parentField))) {
            if (!node || bookmark != editing) {
                rebuild();
                return;
            }
            m_rebuildAfterEdit = true;
        }
        // The node is never null here: a missing node has already led to a rebuild and a return.
        if (m_displayField >= 0) {
            const QString text = m_dataSet->valueAt(i, m_displayField).toString();
            node->setText(0, text);
            node->setToolTip(0, text);
        }
    }
}

void DataTreeView::rowInserted(int viewRow)
{
    // A new row starts empty: it shows at the top until it is posted with its key and parent.
    if (!m_dataSet || m_dataSet->state() != DataSet::State::Insert || m_keyField < 0) {
        rebuild();
        return;
    }
    const int bookmark = m_dataSet->bookmarkAt(viewRow);
    const QString text = m_displayField >= 0 ? m_dataSet->valueAt(viewRow, m_displayField).toString() : QString();
    auto *node = new QTreeWidgetItem(QStringList{text});
    node->setData(0, BookmarkRole, bookmark);
    node->setData(0, KeyRole, keyText(m_dataSet->valueAt(viewRow, m_keyField)));
    node->setData(0, ParentRole, keyText(m_dataSet->valueAt(viewRow, m_parentField)));
    node->setIcon(0, m_collapsed);
    if (bookmark >= int(m_nodeOfBookmark.size()))
        m_nodeOfBookmark.resize(bookmark + 1, nullptr);
    m_nodeOfBookmark[bookmark] = node;
    // Shields the dataset from any current-item change that adding the node brings.
    QScopedValueRollback syncing(m_syncing, true);
    addTopLevelItem(node);
    // The new node is a provisional root; editEnded puts it in its place once the row is posted.
    m_rebuildAfterEdit = true;
}

void DataTreeView::editEnded()
{
    // Runs on every state change, but rebuilds only on the return to Browse, and only when the
    // edited row's key or parent changed.
    if (m_rebuildAfterEdit && m_dataSet && m_dataSet->state() == DataSet::State::Browse)
        rebuild();
}

void DataTreeView::reportChange()
{
    const int bookmark = selectedBookmark();
    const QString key = selectedKey();
    // Equal bookmark and key mean nothing new to report, so repeated syncs emit nodeChanged once.
    if (bookmark == m_reportedBookmark && key == m_reportedKey)
        return;
    m_reportedBookmark = bookmark;
    m_reportedKey = key;
    Q_EMIT nodeChanged();
}

// ---- Drag and drop ----------------------------------------------------------------------------

void DataTreeView::setDropHandler(DropHandler handler)
{
    m_dropHandler = std::move(handler);
    // An empty handler switches off dragging and dropping together.
    const bool on = bool(m_dropHandler);
    setDragEnabled(on);
    setAcceptDrops(on);
    viewport()->setAcceptDrops(on);
    setDropIndicatorShown(on);
    setDragDropMode(on ? QAbstractItemView::DragDrop : QAbstractItemView::NoDragDrop);
    // The row moves through the dataset; the tree never moves or removes nodes itself.
    setDefaultDropAction(Qt::CopyAction);
}

bool DataTreeView::canDrop(const QTreeWidgetItem *dragged, const QTreeWidgetItem *target) const
{
    // Refuses dropping onto itself or onto its present parent, where the drop would change
    // nothing.
    if (!dragged || !target || dragged == target || target == dragged->parent())
        return false;
    // Walking up from the target refuses any of the dragged node's descendants, so a drop can
    // never form a parent loop.
    for (const QTreeWidgetItem *up = target->parent(); up; up = up->parent())
        if (up == dragged)
            return false;
    return true;
}

bool DataTreeView::dropOnto(int draggedBookmark, int targetBookmark)
{
    // Both bookmarks are checked again against the present tree, since a rebuild may have come
    // between the drop and this queued call.
    if (!m_dropHandler || !canDrop(nodeOfBookmark(draggedBookmark), nodeOfBookmark(targetBookmark)))
        return false;
    try {
        // An exception from the handler's database work is shown as an error and counts as a
        // refused drop.
        return m_dropHandler(draggedBookmark, targetBookmark);
    } catch (const DbError &e) {
        UiServices::prompter().error(e.message());
        return false;
    }
}

void DataTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    // The base class runs first for its drop indicator and autoscroll, and then its verdict is
    // overruled.
    QTreeWidget::dragMoveEvent(event);
    // Only drags started in this tree count. The dragged node is the current item, because
    // pressing on it to start the drag selected it.
    if (event->source() == this && canDrop(currentItem(), itemAt(event->position().toPoint()))) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void DataTreeView::dropEvent(QDropEvent *event)
{
    QTreeWidgetItem *target = itemAt(event->position().toPoint());
    if (event->source() != this || !canDrop(currentItem(), target)) {
        event->ignore();
        return;
    }
    // A copy action, so the base class does not delete the source item once the drag ends.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    // After the drag has ended: the re-parented row rebuilds the tree, which the running drag
    // must not see.
    const int dragged = selectedBookmark();
    const int onto = bookmarkOf(target);
    // A queued call runs after the drag's event loop has returned, when a rebuild can safely
    // delete the nodes.
    QMetaObject::invokeMethod(this, [this, dragged, onto] { dropOnto(dragged, onto); }, Qt::QueuedConnection);
}
