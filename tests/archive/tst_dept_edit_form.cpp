/*
 * Tests the department window TDeptEditForm: its MDI opener and layout, the tree kept in step with
 * the department list, how codes are numbered when departments are added, the rules for deleting
 * and dropping, and the re-coding of moved subtrees at save. Re-coding also rewrites the staff,
 * operator and transfer rows that carry those codes. Further tests cover conflicts, the close
 * question, and Excel export and import. Fixture seeds H_Depart and the related tables from
 * compact strings and reads them back. Window wraps one form and reaches its dataset by Id or
 * bookmark. The global OperatorDeptLvCode limits which subtree the form loads, so tests set it
 * before they declare a Window.
 */
#include "app_fixture.h"

#include "choose_dept_form.h"
#include "choosers.h"
#include "data_grid.h"
#include "data_set.h"
#include "dataset_helpers.h"
#include "data_tree_view.h"
#include "archive_openers.h"
#include "dept_edit_form.h"
#include "from_excel_form.h"
#include "window_registry.h"
#include "xls_reader.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSqlRecord>
#include <QToolBar>

namespace {

const QString kSaveQuestion = QStringLiteral("数据已经修改，需要保存吗？");

// The second question after a conflict; it offers to take the stored version of the conflicting
// records.
const QString kConflictQuestion = QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。");

struct Fixture : AppFixture {
    // Scope "00" loads the subtree of the root 00 unless a test changes it.
    Fixture() : AppFixture(withDemoData(false)) { OperatorDeptLvCode = QStringLiteral("00"); }

    // Departments written as "id:LvCode:PLvCode" ("-" for a root).
    void departments(const QString &rows)
    {
        // Each item is split on colons, a "-" parent becomes a null string, Code is LvCode without
        // its first two characters, and the name is 部门 plus the Id. For example, "A:0001:00" gives
        // Id A, parent 00, Code 01 and name 部门A, while "R:00:-" gives an empty Code.
        for (const QString &item : rows.split(u' ', Qt::SkipEmptyParts)) {
            const QStringList p = item.split(u':');
            db().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (?, ?, ?, ?, ?)"),
                         QVariantList{p[0], p[1], p[2] == QLatin1String("-") ? QVariant(QMetaType(QMetaType::QString)) : p[2],
                                      p[1].mid(2), QStringLiteral("部门") + p[0]});
        }
    }
    void staffer(const QString &id, const QString &deptId, const QString &lvCode)
    {
        // DeptId and DeptLvCode are stored separately, so tests can check that a save rewrites the
        // code from the department.
        db().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode) values (?, ?, ?, ?, ?)"),
                     QVariantList{id, id, QStringLiteral("职员") + id, deptId, lvCode});
    }
    void operatorScope(const QString &id, const QString &scope)
    {
        // An operator row whose DeptLvCode is the scope the save must keep in step.
        db().execute(QStringLiteral("insert into S_CZRYB (Id, Code, Name, DeptLvCode) values (?, ?, ?, ?)"),
                     QVariantList{id, id, id, scope});
    }
    void transfer(const QString &staffer, const QString &before, const QString &after)
    {
        // A transfer record whose DQBM and DHBM hold the department codes before and after the
        // transfer.
        db().execute(QStringLiteral("insert into H_DDJL (StafferId, DQBM, DHBM) values (?, ?, ?)"),
                     QVariantList{staffer, before, after});
    }
    // "id:LvCode:PLvCode:Code" of every stored department, by Id.
    QStringList stored()
    {
        QSqlQuery q = db().exec(QStringLiteral("select Id, LvCode, PLvCode, Code from H_Depart order by Id"));
        QStringList out;
        while (q.next())
            out << QStringLiteral("%1:%2:%3:%4").arg(q.value(0).toString(), q.value(1).toString(),
                                                     q.value(2).isNull() ? QStringLiteral("-") : q.value(2).toString(),
                                                     q.value(3).toString());
        return out;
    }
    QStringList column(const QString &sql)
    {
        QSqlQuery q = db().exec(sql);
        QStringList out;
        while (q.next()) {
            QStringList values;
            // All columns of a row are joined with colons, so multi-column selects compare as one
            // string.
            for (int i = 0; i < q.record().count(); ++i)
                values << q.value(i).toString();
            out << values.join(u':');
        }
        return out;
    }
};

struct Window {
    // The form loads the departments inside OperatorDeptLvCode as it is when the Window is
    // declared.
    std::unique_ptr<TDeptEditForm> form = std::make_unique<TDeptEditForm>();
    DataSet &depts() { return *form->DeptADOQuery; }
    bool go(const QString &id) { return depts().locate(QStringLiteral("Id"), id); }
    int bookmarkOf(const QString &id)
    {
        // Returns -1 when the Id is not cached, the same value dropRefused passes for a drop onto
        // nothing.
        return go(id) ? depts().bookmark() : -1;
    }
    QString current(const QString &field) { return depts().value(field).toString(); }
    bool pending() { return HasPendingUpdates(&depts()); }
    // Every cached department "LvCode<PLvCode" in the dataset's order, the filter switched off.
    QStringList codes()
    {
        QStringList out;
        // The filter is saved, cleared so that every cached row is counted, and restored
        // afterwards. Rows come in the dataset's current order, so a sort shows here.
        const DataFilter filter = depts().filter();
        depts().clearFilter();
        const int lv = depts().fieldIndex(QStringLiteral("LvCode"));
        const int plv = depts().fieldIndex(QStringLiteral("PLvCode"));
        for (int row = 0; row < depts().count(); ++row) {
            const QVariant parent = depts().valueAt(row, plv);
            out << depts().valueAt(row, lv).toString() + u'<'
                       + (parent.isNull() ? QStringLiteral("-") : parent.toString());
        }
        depts().setFilter(filter);
        return out;
    }
};

} // namespace

class TestDeptEditForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { InstallSchemaTypeHints(); }
    void init() { QUENDREL_REQUIRE_DB(); }

    // One window at a time, maximised, freed when closed.
    void opener()
    {
        Fixture f;
        f.departments("R:00:-");
        QMdiArea area;
        WindowRegistry windows;
        QPointer<TDeptEditForm> form = OpenDeptEditForm(windows, &area);
        QVERIFY(form);
        // A second call returns the existing form rather than opening another.
        QCOMPARE(OpenDeptEditForm(windows, &area), form.data());
        QCOMPARE(area.subWindowList().size(), 1);
        QVERIFY(area.subWindowList().first()->isMaximized());
        QVERIFY(WindowRegistry::closeChildren(&area));
        // QTRY_VERIFY keeps processing events until the pointer clears, so a deletion after
        // closeChildren returns is still seen.
        QTRY_VERIFY(!form);
    }

    void looksAsDesigned()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00");
        Window w;
        QVERIFY(w.form->isOpened());
        QCOMPARE(w.form->windowTitle(), QStringLiteral("组织机构管理"));
        QStringList buttons;
        for (QAction *a : w.form->ToolBar->actions()) {
            // Actions without an object name are left out, as separators are.
            if (!a->isSeparator() && !a->objectName().isEmpty())
                buttons << a->objectName() + u' ' + a->text() + u' ' + a->shortcut().toString();
        }
        QCOMPARE(buttons, (QStringList{"AppendBtn 添加同级部门 Ctrl+A", "AppSubBtn 添加下级部门 Ctrl+Alt+A",
                                       "Delbtn 删除 Ctrl+D", "SaveBtn 保存 Ctrl+S", "FromExcelButton 导入 ",
                                       "ToExcelButton 导出 ", "CloseBtn 返回 Ctrl+Q"}));
        QCOMPARE(w.form->dxBarStatic1->text().trimmed(), QStringLiteral("组织机构管理"));
        QStringList columns;
        for (int i = 0; i < w.form->DepartDBGridEh->columnCount(); ++i) {
            const GridColumn &c = w.form->DepartDBGridEh->column(i);
            columns << c.fieldName() + u' ' + c.caption() + (c.isVisible() ? QString() : QStringLiteral(" hidden"));
        }
        QCOMPARE(columns, (QStringList{"LvCode 层次号码 hidden", "PLvCode 父层次号 hidden", "Code 部门编号",
                                       "Name 部门名称", "FZRM 负责人", "LXDH 联系电话", "Czdh 传真电话", "MyMemo 备注"}));
        QCOMPARE(w.depts().count(), 2);
        QCOMPARE(w.current(QStringLiteral("Id")), QStringLiteral("R"));
        // The Text field is "[Code]Name", and the root's empty Code gives "[]部门R".
        QCOMPARE(w.current(QStringLiteral("Text")), QStringLiteral("[]部门R"));
        w.go("A");
        QCOMPARE(w.current(QStringLiteral("Text")), QStringLiteral("[01]部门A"));
    }

    // Only the operator's subtree is shown and edited.
    void operatorSubtree()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 A1:000101:0001 B:0002:00");
        OperatorDeptLvCode = QStringLiteral("0001");
        Window w;
        // B, outside scope 0001, is not loaded, nor is the root.
        QCOMPARE(w.codes(), (QStringList{"0001<00", "000101<0001"}));
        // No sibling for the operator's own department, though it has a parent.
        w.go("A");
        w.form->AppendBtn->trigger();
        // AppendBtn on the operator's own department adds nothing and asks nothing.
        QVERIFY(!w.pending());
        w.form->AppSubBtn->trigger();
        // The new child follows the highest existing child, 000101.
        QCOMPARE(w.current(QStringLiteral("LvCode")), QStringLiteral("000102"));
    }

    // The tree shows the list: fully expanded, orphans at the top, node and row in step both
    // ways, and a drop re-parents the row through the window, which refuses one into its subtree.
    void tree()
    {
        Fixture f;
        // O's parent 0077 is not in the list, so O becomes a top-level node after the root.
        f.departments("R:00:- A:0001:00 A1:000101:0001 B:0002:00 O:007701:0077");
        Window w;
        DataTreeView *tree = w.form->DeptdxDBTreeView;
        QStringList top;
        for (int i = 0; i < tree->topLevelItemCount(); ++i)
            top << tree->topLevelItem(i)->text(0);
        QCOMPARE(top, (QStringList{"[]部门R", "[7701]部门O"}));
        QTreeWidgetItem *a1 = tree->nodeOfBookmark(w.bookmarkOf("A1"));
        QVERIFY(a1 && a1->parent() && a1->parent()->text(0) == QStringLiteral("[01]部门A"));
        QVERIFY(a1->parent()->isExpanded() && a1->parent()->parent()->isExpanded());

        // Selecting a node moves the dataset; moving the dataset selects the node.
        tree->setCurrentItem(tree->nodeOfBookmark(w.bookmarkOf("B")));
        QCOMPARE(w.current(QStringLiteral("Id")), QStringLiteral("B"));
        w.go("A1");
        QCOMPARE(tree->selectedBookmark(), w.bookmarkOf("A1"));

        // A drop of A onto its own child A1 is refused and leaves nothing pending.
        QVERIFY(!tree->dropOnto(w.bookmarkOf("A"), w.bookmarkOf("A1")));
        QVERIFY(!w.pending());
        QVERIFY(tree->dropOnto(w.bookmarkOf("A"), w.bookmarkOf("B")));
        // The tree re-parents at once, while the new code only appears after the save, here [0201]
        // because B has no child yet.
        QCOMPARE(tree->nodeOfBookmark(w.bookmarkOf("A"))->parent(), tree->nodeOfBookmark(w.bookmarkOf("B")));
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(tree->nodeOfBookmark(w.bookmarkOf("A"))->text(0), QStringLiteral("[0201]部门A"));
        QCOMPARE(tree->nodeOfBookmark(w.bookmarkOf("A1"))->parent(), tree->nodeOfBookmark(w.bookmarkOf("A")));
    }

    // The department chooser, kept between its uses, sees what the window saved.
    void choosersReadTheSavedTree()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00");
        // Counts every node of a freshly built chooser's tree: 2 before the save and 3 after it.
        const auto nodes = [] {
            int n = 0;
            for (QTreeWidgetItemIterator it(ChooseDeptForm().DeptDBTreeView); *it; ++it)
                ++n;
            return n;
        };
        QCOMPARE(nodes(), 2);
        Window w;
        w.form->AppSubBtn->trigger();
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(nodes(), 3);
        InvalidateChoosers();
    }

    void addCommands()
    {
        Fixture f;
        Window w;
        // With no departments in scope, the subtree is empty.
        QVERIFY(w.depts().isEmpty());
        // An empty subtree: either button adds the root.
        w.form->AppendBtn->trigger();
        QCOMPARE(w.depts().count(), 1);
        QCOMPARE(w.current(QStringLiteral("LvCode")), QStringLiteral("00"));
        // A root added here gets Code equal to its LvCode, not LvCode without its first two
        // characters.
        QCOMPARE(w.current(QStringLiteral("Code")), QStringLiteral("00"));
        QVERIFY(w.depts().value(QStringLiteral("PLvCode")).isNull());
        QCOMPARE(w.current(QStringLiteral("Name")), QStringLiteral("NoName"));
        // The generated Id is 20 characters long.
        QCOMPARE(w.current(QStringLiteral("Id")).size(), 20);
        // No sibling of a root.
        w.form->AppendBtn->trigger();
        // Appending a sibling to a root adds nothing.
        QCOMPARE(w.depts().count(), 1);
        w.form->AppSubBtn->trigger();
        QCOMPARE(w.current(QStringLiteral("LvCode")), QStringLiteral("0001"));
        QCOMPARE(w.current(QStringLiteral("PLvCode")), QStringLiteral("00"));
        QCOMPARE(w.current(QStringLiteral("Code")), QStringLiteral("01"));
        w.form->AppendBtn->trigger();
        // Appending from 0001 gives the next sibling under 00, 0002.
        QCOMPARE(w.current(QStringLiteral("LvCode")), QStringLiteral("0002"));
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(f.count("H_Depart"), 3);
        QVERIFY(!w.pending());
        QVERIFY(f.ui.prompter.shown().isEmpty());
    }

    // Suffixes freed by deletion are not reused while a higher one exists; the highest is.
    void nextChildAfterGapsAndDeletion()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 B:0002:00 C:0005:00");
        Window w;
        w.go("R");
        w.form->AppSubBtn->trigger();
        // The highest child is 0005, so the next is 0006; the gaps 0003 and 0004 are skipped.
        QCOMPARE(w.current(QStringLiteral("LvCode")), QStringLiteral("0006"));
        QVERIFY(w.form->SaveBtnClick());
        // Deletes the new 0006 row, which is current after the add.
        w.form->DelBtnClick();
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(f.count("H_Depart"), 4);
        w.go("R");
        w.form->AppSubBtn->trigger();
        // With 0006 gone, the highest child is 0005 again, so 0006 is issued once more.
        QCOMPARE(w.current(QStringLiteral("LvCode")), QStringLiteral("0006"));
    }

    // A department dropped elsewhere keeps its old code until the save: a new sibling must not
    // get that code as well.
    void nextChildAfterPendingMove()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 B:0002:00 C:0003:00");
        Window w;
        // C is dropped onto A but keeps 0003 in the cache until the save.
        QVERIFY(w.form->DeptdxDBTreeViewDragDropTreeNode(w.bookmarkOf("C"), w.bookmarkOf("A")));
        w.go("B");
        w.form->AppendBtn->trigger();
        // B's new sibling skips 0003, still held by the pending C, and gets 0004.
        QCOMPARE(w.current(QStringLiteral("LvCode")), QStringLiteral("0004"));
        QVERIFY(w.form->SaveBtnClick());
        // At the save, C becomes A's first child, 000101.
        QCOMPARE(f.column("select LvCode from H_Depart order by LvCode"),
                 (QStringList{"00", "0001", "000101", "0002", "0004"}));
    }

    void addRefused_data()
    {
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QString>("at");
        QTest::addColumn<QString>("message");
        // The highest child is 0099, so the next would need three digits.
        QTest::newRow("hundredth child") << "R:00:- A:0099:00" << "R"
                                         << "层次号码为“00”的部门已有99个下级部门编号，不能再增加下级部门！";
        // D is a root whose 20-character code would grow to 22 with a child.
        QTest::newRow("code over 20 characters")
            << "R:00:- D:00112233445566778899:-" << "D" << "层次号码“0011223344556677889901”超过20个字符，部门层次不能再加深！";
        // The next child under R is numbered from its highest child, which has a non-numeric
        // suffix, so adding is refused.
        QTest::newRow("suffix not two digits") << "R:00:- X:00AB:00" << "R"
                                               << "层次号码“00AB”的末两位不是数字，无法为其同级部门编排层次号码！";
        QTest::newRow("suffix of one digit") << "R:00:- X:5:00" << "R"
                                             << "层次号码“5”的末两位不是数字，无法为其同级部门编排层次号码！";
    }
    void addRefused()
    {
        QFETCH(QString, rows);
        QFETCH(QString, at);
        QFETCH(QString, message);
        Fixture f;
        OperatorDeptLvCode.clear();   // every department is listed, one of a single character too
        f.departments(rows);
        Window w;
        w.go(at);
        const int count = w.depts().count();
        w.form->AppSubBtn->trigger();
        QCOMPARE(f.ui.prompter.texts(), QStringList{message});
        // A refused add leaves the count unchanged and nothing pending, and shows exactly one
        // message.
        QCOMPARE(w.depts().count(), count);
        QVERIFY(!w.pending());
    }

    // A save whose re-coding meets a code it cannot number from says so before anything is sent,
    // and leaves the cache as it was, the drop still pending.
    void saveRefusedByCodes()
    {
        Fixture f;
        f.departments("R:00:- X:00AB:00 B:0002:00 M:000201:0002");
        Window w;
        // M re-coded under R would be numbered after R's children, X among them, whose suffix AB
        // is not a number.
        QVERIFY(w.form->DeptdxDBTreeViewDragDropTreeNode(w.bookmarkOf("M"), w.bookmarkOf("R")));
        const QStringList before = w.codes();
        const QStringList stored = f.stored();
        QVERIFY(!w.form->SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(), QStringList{"层次号码“00AB”的末两位不是数字，无法为其同级部门编排层次号码！"});
        QCOMPARE(w.codes(), before);
        // The drop stays as the one pending change.
        QCOMPARE(w.depts().pendingCount(), 1);
        QCOMPARE(f.stored(), stored);
    }

    void deleteRefused()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 B:0002:00 C:0003:00");
        // C keeps LvCode 0003 but names 0002 as its parent, so B has a child by PLvCode.
        f.db().execute(QStringLiteral("update H_Depart set PLvCode = '0002' where Id = 'C'"));
        f.staffer("S1", "A", "0001");
        Window w;
        w.go("B");
        w.form->DelBtnClick();
        w.go("A");
        w.form->DelBtnClick();
        // Messages come in the order of the two refused deletes: B for its child, then A for its
        // staffer S1.
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{"本部门有下级部门,不可删除！", "本部门有职员,不可删除！"}));
        QVERIFY(!w.pending());
        w.go("C");
        w.form->DelBtnClick();
        QVERIFY(w.pending());
        // C is deleted and pending, and the cache shows 3 of the 4 rows.
        QCOMPARE(w.depts().count(), 3);
    }

    // A department deleted here that another clerk gave a staff member meanwhile is refused,
    // named, and stays; the deletion stays pending.
    void deleteRefusedForStaffAddedMeanwhile()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 B:0002:00");
        Window w;
        w.go("B");
        w.form->DelBtnClick();
        QVERIFY(w.pending());
        // A second connection writes after the delete is pending, so only the save can see the new
        // staffer.
        std::unique_ptr<Database> other = f.t.openSecond();
        other->execute(QStringLiteral("insert into H_Staffer (Id, Code, DeptId, DeptLvCode) values ('S9', '9', 'B', '0002')"));
        QVERIFY(!w.form->SaveBtnClick());
        // The refusal names the department by its name.
        QCOMPARE(f.ui.prompter.texts(), QStringList{QStringLiteral("保存失败！\n部门“部门B”有职员，不可删除！")});
        QCOMPARE(f.column("select Id from H_Depart where Id = 'B'"), QStringList{"B"});
        QVERIFY(w.pending());
    }

    // Under the root R, A = 0001 with 000101 and 000102 is dropped onto B = 0002 with 000201.
    void moveAndSave()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 A1:000101:0001 A2:000102:0001 B:0002:00 B1:000201:0002");
        f.staffer("S1", "A", "0001");
        f.staffer("S2", "A2", "000102");
        f.staffer("S3", "B1", "000201");
        f.staffer("S4", "R", "stale");
        f.operatorScope("OP1", "0001");
        f.operatorScope("OP2", "000102");
        f.operatorScope("OP3", "0002");
        f.transfer("S1", "0002", "0001");
        f.transfer("S2", "000101", "000102");
        Window w;
        // B already has child 000201, so A will become 000202, and its children 00020201 and
        // 00020202.
        QVERIFY(w.form->DeptdxDBTreeViewDragDropTreeNode(w.bookmarkOf("A"), w.bookmarkOf("B")));
        QVERIFY(w.pending());
        // The codes wait for the save.
        w.go("A");
        QCOMPARE(w.current(QStringLiteral("LvCode")), QStringLiteral("0001"));
        QCOMPARE(w.current(QStringLiteral("PLvCode")), QStringLiteral("0002"));
        QVERIFY(w.form->SaveBtnClick());
        QVERIFY(!w.pending());
        QCOMPARE(f.stored(), (QStringList{"A:000202:0002:0202", "A1:00020201:000202:020201", "A2:00020202:000202:020202",
                                          "B:0002:00:02", "B1:000201:0002:0201", "R:00:-:"}));
        QCOMPARE(f.column("select Id, DeptLvCode from H_Staffer order by Id"),
                 (QStringList{"S1:000202", "S2:00020202", "S3:000201", "S4:00"}));
        QCOMPARE(f.column("select Id, DeptLvCode from S_CZRYB where Id like 'OP%' order by Id"),
                 (QStringList{"OP1:000202", "OP2:00020202", "OP3:0002"}));
        QCOMPARE(f.column("select DQBM, DHBM from H_DDJL order by StafferId"),
                 (QStringList{"0002:000202", "00020201:00020202"}));
        // The cache keeps the order in which rows were inserted, now carrying the new codes.
        QCOMPARE(w.codes(), (QStringList{"00<-", "000202<0002", "00020201<000202", "00020202<000202", "0002<00",
                                         "000201<0002"}));
    }

    // Under a title sort the moved children are numbered in the order the list shows them, and
    // every row is visited once although the sort key changes under it.
    void recodeUnderTitleSort()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 A1:000101:0001 A2:000102:0001 B:0002:00 B1:000201:0002");
        Window w;
        // Descending order lists A2 (000102) before A1 (000101), so A2 is numbered first and gets
        // 00020201.
        w.depts().setSort(QStringLiteral("LvCode DESC"));
        QVERIFY(w.form->DeptdxDBTreeViewDragDropTreeNode(w.bookmarkOf("A"), w.bookmarkOf("B")));
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(f.stored(), (QStringList{"A:000202:0002:0202", "A1:00020202:000202:020202", "A2:00020201:000202:020201",
                                          "B:0002:00:02", "B1:000201:0002:0201", "R:00:-:"}));
    }

    // Roots are consistent as they are: a root whose code is not two characters long stays.
    void rootsKeepTheirCodes()
    {
        Fixture f;
        OperatorDeptLvCode = QStringLiteral("0001");
        Window w;
        // With no departments in scope, the added root takes the operator's code 0001 as both
        // LvCode and Code.
        w.form->AppendBtn->trigger();
        w.form->AppSubBtn->trigger();
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(f.column("select LvCode, Code from H_Depart order by LvCode"),
                 (QStringList{"0001:0001", "000101:0101"}));
    }

    void dropRefused_data()
    {
        QTest::addColumn<QString>("dragged");
        QTest::addColumn<QString>("target");
        QTest::newRow("onto itself") << "A" << "A";
        QTest::newRow("onto its child") << "A" << "A1";
        QTest::newRow("onto its grandchild") << "A" << "A11";
        // A1 is already under A, so the drop would change nothing and is refused.
        QTest::newRow("onto its parent") << "A1" << "A";
        // A drop onto nothing is refused too.
        QTest::newRow("onto nothing") << "A" << "";
        // After A is dropped onto B, A11 lies under B, so dropping B onto it would make a cycle.
        QTest::newRow("onto a pending descendant") << "B" << "A11";
    }
    void dropRefused()
    {
        QFETCH(QString, dragged);
        QFETCH(QString, target);
        Fixture f;
        f.departments("R:00:- A:0001:00 A1:000101:0001 A11:00010101:000101 B:0002:00");
        Window w;
        // A dropped onto B, not yet saved: A11 lies under B now, though its code does not say so.
        if (QByteArray(QTest::currentDataTag()) == "onto a pending descendant")
            QVERIFY(w.form->DeptdxDBTreeViewDragDropTreeNode(w.bookmarkOf("A"), w.bookmarkOf("B")));
        const QStringList before = w.codes();
        const int pending = w.depts().pendingCount();
        QVERIFY(!w.form->DeptdxDBTreeViewDragDropTreeNode(w.bookmarkOf(dragged),
                                                           target.isEmpty() ? -1 : w.bookmarkOf(target)));
        // A refused drop adds no pending change and alters no code.
        QCOMPARE(w.depts().pendingCount(), pending);
        QCOMPARE(w.codes(), before);
    }

    // A save that fails keeps every change pending (the repaired codes included) and the
    // window open after Yes; nothing reaches the database.
    void failedSaveKeepsEverything()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 A1:000101:0001 B:0002:00");
        f.staffer("S1", "A1", "000101");
        f.operatorScope("OP1", "000101");
        Window w;
        QVERIFY(w.form->DeptdxDBTreeViewDragDropTreeNode(w.bookmarkOf("A"), w.bookmarkOf("B")));
        // Someone else renumbers A meanwhile: the save meets a conflict.
        f.db().execute(QStringLiteral("update H_Depart set Code = '别人改的' where Id = 'A'"));
        const QStringList storedBefore = f.stored();
        // Yes to the close question starts the save; No to taking the stored version keeps the
        // window open.
        f.ui.prompter.answer({Prompter::Answer::Yes, Prompter::Answer::No});
        QVERIFY(!w.form->close());
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{kSaveQuestion, "保存失败！\n下列记录已被其他操作员修改或删除：\n0201 部门A", kConflictQuestion}));
        QVERIFY(w.pending());
        // The codes repaired by the failed save stay in the cache, still pending.
        QCOMPARE(w.codes(), (QStringList{"00<-", "000201<0002", "00020101<000201", "0002<00"}));
        QCOMPARE(f.stored(), storedBefore);
        // Neither the staffer nor the operator scope was rewritten.
        QCOMPARE(f.column("select DeptLvCode from H_Staffer"), QStringList{"000101"});
        QCOMPARE(f.column("select DeptLvCode from S_CZRYB where Id = 'OP1'"), QStringList{"000101"});

        // Taking A as stored drops the move; its sub-department follows it back.
        f.ui.prompter.answer(Prompter::Answer::Yes);
        // This save still returns false; the stored version replaces the conflicting row.
        QVERIFY(!w.form->SaveBtnClick());
        // A goes back to 0001 under 00, and A1 follows to 000101.
        QCOMPARE(w.codes(), (QStringList{"00<-", "0001<00", "000101<0001", "0002<00"}));
        QVERIFY(w.go("A"));
        QCOMPARE(w.current("Code"), QStringLiteral("别人改的"));
        QVERIFY(!w.pending());
    }

    // Another operator renamed a department meanwhile, on a connection of his own: the message
    // names it; taking its stored version keeps the other rename, which the next 保存 stores.
    void conflictIsNamedAndItsStoredVersionTaken()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 B:0002:00");
        Window w;
        std::unique_ptr<Database> theirs = f.t.openSecond();
        theirs->execute(QStringLiteral("update H_Depart set Name = '别人的名字' where Id = 'A'"));
        for (const char *id : {"A", "B"}) {
            QVERIFY(w.go(QString::fromLatin1(id)));
            w.depts().edit();
            w.depts().setValue(QStringLiteral("Name"), QStringLiteral("新名") + QString::fromLatin1(id));
            w.depts().post();
        }
        f.ui.prompter.answer(Prompter::Answer::Yes);
        QVERIFY(!w.form->SaveBtnClick());
        QCOMPARE(f.ui.prompter.texts(),
                 (QStringList{"保存失败！\n下列记录已被其他操作员修改或删除：\n01 新名A", kConflictQuestion}));
        QVERIFY(w.go("A"));
        QCOMPARE(w.current("Name"), QStringLiteral("别人的名字"));
        // B's rename is the one change still pending.
        QCOMPARE(w.depts().pendingCount(), 1);
        QVERIFY(w.form->SaveBtnClick());
        QCOMPARE(f.column("select Name from H_Depart order by Id"), (QStringList{"别人的名字", "新名B", "部门R"}));
        // No error was reported along the way.
        QVERIFY(f.ui.errors().isEmpty());
    }

    // The operator keeps subtree 0001, stored under 0002 with its own old code (as an import may
    // leave it): the save re-codes it 000201, and the operator's scope follows his department;
    // when that save fails at its commit, his scope is what it was.
    void operatorScopeFollowsTheSave_data()
    {
        QTest::addColumn<bool>("commitFails");
        QTest::newRow("saved") << false;
        QTest::newRow("failed") << true;
    }
    void operatorScopeFollowsTheSave()
    {
        QFETCH(bool, commitFails);
        Fixture f;
        // A is stored under 0002 with a code that does not start with 0002.
        f.departments("R:00:- A:0001:0002 A1:000101:0001 B:0002:00");
        OperatorDeptLvCode = QStringLiteral("0001");
        // A unique LvCode and a deferred reference to '0001' let the re-coding run, but it fails
        // at the commit.
        if (commitFails) {
            // A row that names A's present code, checked only at the commit: the re-coding breaks it.
            if (!f.db().isServer())
                f.db().execute(QStringLiteral("PRAGMA foreign_keys=ON"));
            f.db().execute(QStringLiteral("CREATE UNIQUE INDEX T_DepartCode ON H_Depart (LvCode)"));
            f.db().execute(QStringLiteral("CREATE TABLE T_Guard (LvCode VARCHAR(20) REFERENCES H_Depart (LvCode) "
                                          "DEFERRABLE INITIALLY DEFERRED)"));
            f.db().execute(QStringLiteral("INSERT INTO T_Guard (LvCode) VALUES ('0001')"));
        }
        Window w;
        QCOMPARE(w.codes(), (QStringList{"0001<0002", "000101<0001"}));
        // A save with nothing edited still re-codes A and A1, so it meets the guard.
        QCOMPARE(w.form->SaveBtnClick(), !commitFails);
        if (commitFails) {
            // A failure at the commit shows only the plain message, with no record list and no
            // second question.
            QCOMPARE(f.ui.prompter.texts(), QStringList{"保存失败！"});
            QCOMPARE(OperatorDeptLvCode, QStringLiteral("0001"));
            QCOMPARE(f.column("select LvCode from H_Depart order by LvCode"),
                     (QStringList{"00", "0001", "000101", "0002"}));
            QVERIFY(w.pending());
        } else {
            QVERIFY(f.ui.prompter.texts().isEmpty());
            // The operator's scope follows A's new code 000201.
            QCOMPARE(OperatorDeptLvCode, QStringLiteral("000201"));
            QCOMPARE(f.column("select LvCode from H_Depart order by LvCode"),
                     (QStringList{"00", "0002", "000201", "00020101"}));
        }
    }

    void closeQuestion_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("stored");
        // Each row gives the answer, whether the window closes, and the department count
        // afterwards; only Yes stores the sub-department added before the close.
        QTest::newRow("yes") << int(Prompter::Answer::Yes) << true << 3;
        QTest::newRow("no") << int(Prompter::Answer::No) << true << 2;
        QTest::newRow("cancel") << int(Prompter::Answer::Cancel) << false << 2;
    }
    void closeQuestion()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(int, stored);
        Fixture f;
        f.departments("R:00:- A:0001:00");
        Window w;
        QVERIFY(w.form->close());   // nothing pending: no question
        QVERIFY(f.ui.prompter.shown().isEmpty());
        w.form->AppSubBtn->trigger();
        f.ui.prompter.answer(Prompter::Answer(answer));
        // Cancel leaves the window open; Yes and No both let it close.
        QCOMPARE(w.form->close(), closes);
        QCOMPARE(f.ui.prompter.texts(), QStringList{kSaveQuestion});
        QCOMPARE(f.count("H_Depart"), stored);
    }

    // All departments go out, whatever the filter row shows, with the two code columns first.
    void exportAll()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00 B:0002:00");
        Window w;
        w.form->DepartDBGridEh->setFilterRowVisible(true);
        w.form->DepartDBGridEh->setFilterCellText(w.form->DepartDBGridEh->columnByField("Name")->index(), "部门A");
        // The filter row narrows the dataset to 部门A alone.
        QCOMPARE(w.depts().count(), 1);
        const QString path = f.t.programDir() + QStringLiteral("/部门");
        // The chosen path has no extension; the export adds ".Xls".
        f.ui.fileDialogs.choose(path);
        w.form->ToExcelButtonClick();
        QCOMPARE(f.ui.prompter.texts(), QStringList{"导出成功！"});
        QCOMPARE(f.ui.fileDialogs.last().proposedName, QStringLiteral("部门列表20240101"));
        const Sheet sheet = XlsReader::read(path + QStringLiteral(".Xls")).sheet(0);
        QStringList header;
        for (int c = 0; c < sheet.usedColumnCount(); ++c)
            header << sheet.cell(0, c).value().toString();
        QCOMPARE(header, (QStringList{"层次号码", "父层次号", "部门编号", "部门名称", "负责人", "联系电话", "传真电话", "备注"}));
        // A header row and all three departments, despite the filter.
        QCOMPARE(sheet.usedRowCount(), 4);
        // Row 3 is B, with its code and parent code in the first two columns.
        QCOMPARE(sheet.cell(3, 0).value().toString(), QStringLiteral("0002"));
        QCOMPARE(sheet.cell(3, 1).value().toString(), QStringLiteral("00"));
        // Afterwards the codes are hidden again and the filter is back.
        QVERIFY(!w.form->DepartDBGridEh->columnByField("LvCode")->isVisible());
        // The filter from before the export still holds.
        QCOMPARE(w.depts().count(), 1);
    }

    // The import first asks the save question; after an import the list is read again.
    void importAsksFirst()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00");
        Window w;
        int runs = 0;
        // Replaces the import step with a stub that adds N and reports success, so no dialog is
        // shown.
        w.form->runImport = [&](QWidget *) {
            ++runs;
            f.departments("N:0009:00");
            return true;
        };
        w.form->AppSubBtn->trigger();
        // Cancel to the save question leaves the import unrun and the added department pending.
        f.ui.prompter.answer(Prompter::Answer::Cancel);
        w.form->FromExcelButtonClick();
        QCOMPARE(runs, 0);
        QVERIFY(w.pending());
        f.ui.prompter.answer(Prompter::Answer::No);
        w.form->FromExcelButtonClick();
        // No discards the pending change and runs the import, after which the list is read again
        // and N appears.
        QCOMPARE(runs, 1);
        QVERIFY(!w.pending());
        QCOMPARE(w.codes(), (QStringList{"00<-", "0001<00", "0009<00"}));
        QCOMPARE(f.ui.prompter.texts(), (QStringList{kSaveQuestion, kSaveQuestion}));
    }

    // The import dialog opened for departments; 导入数据 makes the window read its list again.
    void importDialog()
    {
        Fixture f;
        f.departments("R:00:- A:0001:00");
        Window w;
        w.form->AppSubBtn->trigger();
        QString title, table;
        // Same zero-delay timer as the dakzsxsz opener test: it finds the modal import dialog and
        // clicks its 导入数据 step.
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<TFromExcelForm *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            title = dialog->windowTitle();
            table = dialog->TableName;
            dialog->SaveDBBtnClick();
        });
        // No discards the sub-department added above before the dialog opens.
        f.ui.prompter.answer(Prompter::Answer::No);
        w.form->FromExcelButtonClick();
        QCOMPARE(title, QStringLiteral("导入组织机构数据"));
        QCOMPARE(table, QStringLiteral("H_Depart"));
        QVERIFY(!w.pending());
        // Once the list is read again, only the two stored departments remain.
        QCOMPARE(w.depts().count(), 2);
    }
};

QTEST_MAIN(TestDeptEditForm)
#include "tst_dept_edit_form.moc"
