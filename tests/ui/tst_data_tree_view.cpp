#include "data_set.h"
#include "data_tree_view.h"
#include "database.h"
#include "scripted_ui.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// Departments as "LvCode:PLvCode" ("01:" has a null parent), named after their code.
void fill(DataSet &set, const QStringList &rows)
{
    for (const QString &r : rows) {
        const QStringList parts = r.split(QLatin1Char(':'));
        set.append();
        set.setValue(QStringLiteral("LvCode"), parts.at(0));
        if (!parts.at(1).isEmpty())
            set.setValue(QStringLiteral("PLvCode"), parts.at(1));
        set.setValue(QStringLiteral("Name"), QStringLiteral("部门") + parts.at(0));
        set.post();
    }
    set.first();
}

void openDepts(DataSet &set, const QStringList &rows)
{
    set.addField(QStringLiteral("LvCode"), QMetaType::QString, 20);
    set.addField(QStringLiteral("PLvCode"), QMetaType::QString, 20);
    set.addField(QStringLiteral("Name"), QMetaType::QString, 80);
    set.openInMemory();
    fill(set, rows);
}

// The tree written out by keys: "01[0101[010101] 0102] 99".
QString shapeOf(const QTreeWidgetItem *node)
{
    QString s = node->data(0, Qt::UserRole + 1).toString();
    if (node->childCount() == 0)
        return s;
    QStringList children;
    for (int i = 0; i < node->childCount(); ++i)
        children << shapeOf(node->child(i));
    return s + QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']');
}

QString shapeOf(const DataTreeView &tree)
{
    QStringList roots;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
        roots << shapeOf(tree.topLevelItem(i));
    return roots.join(QLatin1Char(' '));
}

QTreeWidgetItem *nodeOfKey(const DataTreeView &tree, const QString &key)
{
    const auto found = tree.findItems(QStringLiteral("部门") + key, Qt::MatchExactly | Qt::MatchRecursive);
    return found.size() == 1 ? found.first() : nullptr;
}

} // namespace

class TestDataTreeView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void buildsNodesFromKeyAndParent_data();
    void buildsNodesFromKeyAndParent();
    void selectedNodeAndCurrentRowFollowEachOther();
    void dropReparentsThroughTheWindowsHandler();
    void treeFollowsEditsFilterAndReopen();
    void nodeImagesFollowExpansionAndSelection();
    void guardKeepsTheSelectedNode();
};

void TestDataTreeView::buildsNodesFromKeyAndParent_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("shape");
    QTest::newRow("levels") << QStringList{"01:", "0101:01", "010101:0101", "0102:01"} << "01[0101[010101] 0102]";
    QTest::newRow("children before their parent")
        << QStringList{"010101:0101", "0102:01", "01:", "0101:01"} << "01[0102 0101[010101]]";
    QTest::newRow("missing parent at the top")
        << QStringList{"01:", "0101:01", "0301:03", "030101:0301"} << "01[0101] 0301[030101]";
    QTest::newRow("empty parent is a root") << QStringList{"01:", "02: "} << "01 02";
    QTest::newRow("own parent") << QStringList{"01:01"} << "01";
    // A loop of parents hangs under no root: it must still show.
    QTest::newRow("loop of parents") << QStringList{"01:", "05:06", "06:05"} << "01 05[06]";
    QTest::newRow("keys with trailing blanks") << QStringList{"01  :", "0101:01  "} << "01[0101]";
}

void TestDataTreeView::buildsNodesFromKeyAndParent()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, shape);
    DataSet set;
    openDepts(set, rows);
    DataTreeView tree;
    tree.setDataSet(&set, QStringLiteral("lvcode"), QStringLiteral("PLvCode"), QStringLiteral("Name"));
    QCOMPARE(shapeOf(tree), shape);
    int nodes = 0;
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        ++nodes;
    QCOMPARE(nodes, rows.size());
    // The first row is current, so its node is selected.
    QCOMPARE(tree.selectedBookmark(), set.bookmark());
}

void TestDataTreeView::selectedNodeAndCurrentRowFollowEachOther()
{
    DataSet set;
    openDepts(set, {"01:", "0101:01", "010101:0101", "0102:01"});
    DataTreeView tree;
    tree.setDataSet(&set, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Name"));
    tree.fullExpand();
    QSignalSpy scrolls(&set, &DataSet::afterScroll);
    QSignalSpy changes(&tree, &DataTreeView::nodeChanged);

    // Node to row: one move of the dataset, one change of the tree.
    tree.setCurrentItem(nodeOfKey(tree, QStringLiteral("010101")));
    QCOMPARE(set.value(QStringLiteral("LvCode")).toString(), QStringLiteral("010101"));
    QCOMPARE(scrolls.size(), 1);
    QCOMPARE(changes.size(), 1);
    QCOMPARE(tree.selectedKey(), QStringLiteral("010101"));

    // Row to node: the tree follows without moving the dataset back.
    set.last();
    QCOMPARE(tree.currentItem(), nodeOfKey(tree, QStringLiteral("0102")));
    QCOMPARE(set.value(QStringLiteral("LvCode")).toString(), QStringLiteral("0102"));
    QCOMPARE(scrolls.size(), 2);
    QCOMPARE(changes.size(), 2);

    // A move to the row that is already current changes nothing.
    set.last();
    QCOMPARE(changes.size(), 2);

    // A row being edited is posted when another node is chosen.
    set.edit();
    set.setValue(QStringLiteral("Name"), QStringLiteral("财务部"));
    tree.setCurrentItem(nodeOfKey(tree, QStringLiteral("01")));
    QCOMPARE(set.state(), DataSet::State::Browse);
    QCOMPARE(set.value(QStringLiteral("LvCode")).toString(), QStringLiteral("01"));
    QCOMPARE(tree.findItems(QStringLiteral("财务部"), Qt::MatchRecursive).size(), 1);

    // A post the dataset refuses keeps the row and its node.
    ScriptedUi ui;
    set.setBeforePost([](DataSet &) { throw DbError(QStringLiteral("名称不能为空")); });
    set.edit();
    set.setValue(QStringLiteral("Name"), QStringLiteral("总部"));
    tree.setCurrentItem(nodeOfKey(tree, QStringLiteral("0101")));
    QCOMPARE(ui.prompter.texts(), QStringList{QStringLiteral("名称不能为空")});
    QCOMPARE(set.value(QStringLiteral("LvCode")).toString(), QStringLiteral("01"));
    QCOMPARE(tree.selectedKey(), QStringLiteral("01"));
    set.setBeforePost({});
    set.cancel();
}

void TestDataTreeView::dropReparentsThroughTheWindowsHandler()
{
    DataSet set;
    openDepts(set, {"01:", "0101:01", "010101:0101", "0102:01"});
    DataTreeView tree;
    tree.setDataSet(&set, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Name"));
    const auto bookmarkOf = [&](const QString &key) { return DataTreeView::bookmarkOf(nodeOfKey(tree, key)); };

    // Without a handler nothing can be dropped.
    QVERIFY(!tree.dropOnto(bookmarkOf("0102"), bookmarkOf("0101")));

    QList<QPair<int, int>> asked;
    bool accept = true;
    tree.setDropHandler([&](int dragged, int target) {
        asked.append({dragged, target});
        if (!accept)
            return false;
        const QString parent = set.row(target).value(QStringLiteral("LvCode")).toString();
        set.gotoBookmark(dragged);
        set.edit();
        set.setValue(QStringLiteral("PLvCode"), parent);
        set.post();
        return true;
    });

    // The tree refuses, without asking: onto the node itself, a descendant, the present parent.
    QVERIFY(!tree.dropOnto(bookmarkOf("0101"), bookmarkOf("0101")));
    QVERIFY(!tree.dropOnto(bookmarkOf("01"), bookmarkOf("010101")));
    QVERIFY(!tree.dropOnto(bookmarkOf("0101"), bookmarkOf("010101")));
    QVERIFY(!tree.dropOnto(bookmarkOf("0101"), bookmarkOf("01")));
    QVERIFY(!tree.dropOnto(bookmarkOf("0101"), -1));
    QVERIFY(asked.isEmpty());

    // The window refuses: nothing changes.
    accept = false;
    QVERIFY(!tree.dropOnto(bookmarkOf("0101"), bookmarkOf("0102")));
    QCOMPARE(asked.size(), 1);
    QCOMPARE(shapeOf(tree), QStringLiteral("01[0101[010101] 0102]"));

    // The window accepts: the subtree moves, and the moved row is current and selected.
    accept = true;
    QVERIFY(tree.dropOnto(bookmarkOf("0101"), bookmarkOf("0102")));
    QCOMPARE(shapeOf(tree), QStringLiteral("01[0102[0101[010101]]]"));
    QCOMPARE(set.value(QStringLiteral("LvCode")).toString(), QStringLiteral("0101"));
    QCOMPARE(tree.selectedKey(), QStringLiteral("0101"));
    // Now 0102 lies above 0101: dropping it onto 0101 would close a loop.
    QVERIFY(!tree.dropOnto(bookmarkOf("0102"), bookmarkOf("010101")));
}

void TestDataTreeView::treeFollowsEditsFilterAndReopen()
{
    DataSet set;
    openDepts(set, {"01:", "0101:01", "0102:01"});
    DataTreeView tree;
    tree.setDataSet(&set, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Name"));
    tree.fullExpand();
    QSignalSpy changes(&tree, &DataTreeView::nodeChanged);

    // A new child appears under its parent once its codes are set, and is selected.
    set.append();
    set.setValue(QStringLiteral("LvCode"), QStringLiteral("010201"));
    set.setValue(QStringLiteral("PLvCode"), QStringLiteral("0102"));
    set.setValue(QStringLiteral("Name"), QStringLiteral("部门010201"));
    QCOMPARE(tree.topLevelItemCount(), 2);   // at the top until posted
    QCOMPARE(tree.currentItem()->text(0), QStringLiteral("部门010201"));
    set.post();
    QCOMPARE(shapeOf(tree), QStringLiteral("01[0101 0102[010201]]"));
    QCOMPARE(tree.selectedKey(), QStringLiteral("010201"));
    QVERIFY(changes.size() >= 1);
    // Expanded nodes stay expanded through the rebuild.
    QVERIFY(nodeOfKey(tree, QStringLiteral("01"))->isExpanded());

    // A changed text is shown; a changed key re-hangs the children.
    set.locate(QStringLiteral("LvCode"), QStringLiteral("0101"));
    set.edit();
    set.setValue(QStringLiteral("Name"), QStringLiteral("人事部"));
    set.post();
    QCOMPARE(tree.currentItem()->text(0), QStringLiteral("人事部"));
    set.locate(QStringLiteral("LvCode"), QStringLiteral("0102"));
    changes.clear();
    set.edit();
    set.setValue(QStringLiteral("LvCode"), QStringLiteral("0103"));
    QCOMPARE(shapeOf(tree), QStringLiteral("01[0101 0102[010201]]"));
    set.post();
    QCOMPARE(shapeOf(tree), QStringLiteral("01[0101 0103] 010201"));
    QCOMPARE(changes.size(), 1);   // the selected node's key changed

    // A deleted row's node goes; a filter shows its rows only.
    set.deleteRecord();
    QCOMPARE(shapeOf(tree), QStringLiteral("01[0101] 010201"));
    set.setFilter(QStringLiteral("LvCode <> '01'"));
    QCOMPARE(shapeOf(tree), QStringLiteral("0101 010201"));
    QCOMPARE(tree.selectedBookmark(), set.bookmark());

    // Reopened or closed, the tree is built anew.
    set.clearFilter();
    set.close();
    QCOMPARE(tree.topLevelItemCount(), 0);
    QCOMPARE(tree.selectedKey(), QString());
    set.openInMemory();
    fill(set, {"02:", "0201:02"});
    QCOMPARE(shapeOf(tree), QStringLiteral("02[0201]"));
    QCOMPARE(tree.selectedKey(), QStringLiteral("02"));
}

void TestDataTreeView::nodeImagesFollowExpansionAndSelection()
{
    DataSet set;
    openDepts(set, {"01:", "0101:01"});
    DataTreeView tree;
    tree.setDataSet(&set, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Name"));
    const auto image = [](Qt::GlobalColor colour) {
        QPixmap pm(16, 16);
        pm.fill(colour);
        return QIcon(pm);
    };
    tree.setNodeImages(image(Qt::red), image(Qt::green), image(Qt::blue));
    const auto colourOf = [](QTreeWidgetItem *node, QIcon::Mode mode) {
        return node->icon(0).pixmap(QSize(16, 16), mode).toImage().pixelColor(8, 8);
    };
    QTreeWidgetItem *root = nodeOfKey(tree, QStringLiteral("01"));
    QTreeWidgetItem *leaf = nodeOfKey(tree, QStringLiteral("0101"));
    QCOMPARE(colourOf(root, QIcon::Normal), QColor(Qt::red));
    tree.fullExpand();
    QCOMPARE(colourOf(root, QIcon::Normal), QColor(Qt::green));
    QCOMPARE(colourOf(root, QIcon::Selected), QColor(Qt::blue));
    QCOMPARE(colourOf(leaf, QIcon::Normal), QColor(Qt::red));
    root->setExpanded(false);
    QCOMPARE(colourOf(root, QIcon::Normal), QColor(Qt::red));
}

// The window's guard decides whether the operator selects another node, by a click or a key; a
// click on a node's expand mark only opens or closes it.
void TestDataTreeView::guardKeepsTheSelectedNode()
{
    DataSet set;
    openDepts(set, {"01:", "0101:01", "010101:0101", "0102:01"});
    DataTreeView tree;
    tree.setDataSet(&set, QStringLiteral("LvCode"), QStringLiteral("PLvCode"), QStringLiteral("Name"));
    tree.resize(300, 300);
    tree.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tree));
    tree.fullExpand();
    tree.setCurrentItem(nodeOfKey(tree, QStringLiteral("0101")));
    bool allow = false;
    int asked = 0;
    tree.setNodeChangeGuard([&] {
        ++asked;
        return allow;
    });
    QSignalSpy changes(&tree, &DataTreeView::nodeChanged);
    const auto click = [&](const QString &key) {
        QTest::mouseClick(tree.viewport(), Qt::LeftButton, {}, tree.visualItemRect(nodeOfKey(tree, key)).center());
    };
    click(QStringLiteral("0102"));
    QTest::keyClick(&tree, Qt::Key_Down);
    QCOMPARE(asked, 2);
    QCOMPARE(changes.size(), 0);
    QCOMPARE(tree.selectedKey(), QStringLiteral("0101"));
    QCOMPARE(set.value(QStringLiteral("LvCode")).toString(), QStringLiteral("0101"));
    QCOMPARE(tree.selectedItems(), QList<QTreeWidgetItem *>{nodeOfKey(tree, QStringLiteral("0101"))});

    click(QStringLiteral("0101"));   // the selected node itself: not asked
    QCOMPARE(asked, 2);
    allow = true;
    click(QStringLiteral("0102"));
    QCOMPARE(tree.selectedKey(), QStringLiteral("0102"));
    QCOMPARE(set.value(QStringLiteral("LvCode")).toString(), QStringLiteral("0102"));
}

QTEST_MAIN(TestDataTreeView)
#include "tst_data_tree_view.moc"
