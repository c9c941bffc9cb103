/*
 * Tests the department chooser and the staff chooser against two department subtrees and five
 * staff. ChooseDeptForm and ChooseDeptStafferForm return cached instances, while ChooseDept and
 * ChooseStaffer show them modally and return the choice, or nothing. Because showing blocks, each
 * test first arms whenShown, a polling timer that finds the visible dialog and acts on it from
 * inside the modal loop. The login globals decide which subtree the choosers load, and
 * InvalidateChoosers makes them load again.
 */
#include "app_context.h"
#include "choose_dept_form.h"
#include "choose_dept_staffer_form.h"
#include "choosers.h"
#include "data_grid.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "program_globals.h"
#include "schema.h"
#include "scripted_ui.h"
#include "test_db.h"

#include <QAction>
#include <QApplication>
#include <QTimer>
#include <QtTest>

#include <functional>

namespace {

// Two subtrees: 01 (with 0101, its child 010101, and 0102) and 02 (with 0201).
struct ChooserFixture {
    TestDb t;
    ScriptedUi ui;

    ChooserFixture()
    {
        CreateOptions options;
        // No demo data: the tables are emptied and filled by hand below.
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        ResetProgramGlobals();
        AppDb().execute(QStringLiteral("delete from H_Staffer"));
        AppDb().execute(QStringLiteral("delete from H_Depart"));
        addDept("d1", "01", {}, "总公司");
        addDept("d2", "0101", "01", "人事部");
        addDept("d3", "010101", "0101", "招聘组");
        addDept("d4", "0102", "01", "财务部");
        addDept("d5", "02", {}, "分公司");
        addDept("d6", "0201", "02", "销售部");
        // s2 sits in the grandchild 010101 and s4 directly in 01, so subtree listing can be told
        // apart from listing one department; s5 is the only one in 02.
        addStaffer("s1", "001", "张三", "zs", "0101");
        addStaffer("s2", "002", "李四", "ls", "010101");
        addStaffer("s3", "003", "王五", "ww", "0102");
        addStaffer("s4", "004", "赵六", "zl", "01");
        addStaffer("s5", "005", "孙七", "sq", "0201");
        // op1 logs in at 01, so the choosers open on that subtree and never show 02.
        login("op1", "01");
    }
    ~ChooserFixture()
    {
        // The cached choosers are dropped so that the next fixture's database is loaded afresh
        // instead of these rows.
        InvalidateChoosers();
        AppContext::instance().setDatabase(nullptr);
    }

    static void login(const QString &id, const QString &deptLvCode)
    {
        OperatorId = id;
        OperatorDeptLvCode = deptLvCode;
    }
    static void addDept(const QString &id, const QString &lvCode, const QString &parent, const QString &name)
    {
        // An empty parent is stored as NULL, and Code is LvCode without its first two characters:
        // "0101" gives "01", which the tree shows as "[01]人事部".
        AppDb().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (:id, :lv, :p, :c, :n)"),
                        {{"id", id}, {"lv", lvCode}, {"p", parent.isEmpty() ? QVariant() : parent},
                         {"c", lvCode.mid(2)}, {"n", name}});
    }
    static void addStaffer(const QString &id, const QString &code, const QString &name, const QString &pyjm,
                           const QString &dept)
    {
        AppDb().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, PyJm, Sex, CSRQ, DeptLvCode) "
                                       "values (:id, :code, :name, :py, :sex, :csrq, :dept)"),
                        {{"id", id}, {"code", code}, {"name", name}, {"py", pyjm}, {"sex", "男"},
                         {"csrq", QDate(1990, 1, 2)}, {"dept", dept}});
    }
};

QStringList column(DataSet &set, const QString &field)
{
    QStringList values;
    const int f = set.fieldIndex(field);
    // Reads each row by index and field position.
    for (int i = 0; i < set.count(); ++i)
        values << set.valueAt(i, f).toString();
    return values;
}

QStringList treeKeys(const DataTreeView &tree)
{
    QStringList keys;
    // QTreeWidgetItemIterator takes a non-const tree, hence the const_cast.
    for (QTreeWidgetItemIterator it(const_cast<DataTreeView *>(&tree)); *it; ++it)
        keys << (*it)->data(0, Qt::UserRole + 1).toString();
    return keys;
}

void selectDept(DataTreeView &tree, const QString &lvCode)
{
    for (QTreeWidgetItemIterator it(&tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole + 1).toString() == lvCode)
            tree.setCurrentItem(*it);
}

// Acts on the chooser once it is shown modally.
template<class Dialog>
void whenShown(std::function<void(Dialog &)> act)
{
    // The timer lives on the heap because it must outlive this call, which returns before the
    // modal dialog opens; whenShown must be armed before the blocking Choose call.
    auto *timer = new QTimer;
    timer->setInterval(5);
    // Polls all top-level widgets every 5 ms. The timer is stopped and scheduled for deletion
    // before acting, so a dialog shown again later is not acted on twice. If no dialog of that
    // type ever becomes visible, it keeps polling.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *dialog = qobject_cast<Dialog *>(w); dialog && dialog->isVisible()) {
                timer->stop();
                timer->deleteLater();
                act(*dialog);
                return;
            }
    });
    timer->start();
}

} // namespace

class TestChoosers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void stafferChooserListsTheSelectedSubtree();
    void singleDepartmentStillListsItsStaff();
    void nodeWithoutCodeListsNobody();
    void choosersFollowLoginAndDepartmentSaves();
    void deptChooserCountsOnlyConfirmed_data();
    void deptChooserCountsOnlyConfirmed();
    void stafferChooserConfirmsByKey();
};

void TestChoosers::stafferChooserListsTheSelectedSubtree()
{
    QUENDREL_REQUIRE_DB();
    ChooserFixture f;
    TChooseDeptStafferForm &form = ChooseDeptStafferForm();
    QCOMPARE(form.windowTitle(), QStringLiteral("选择职员"));
    // Only the subtree of op1's department 01 is listed, in code order.
    QCOMPARE(treeKeys(*form.DeptdxDBTreeView), QStringList({"01", "0101", "010101", "0102"}));
    // Opens on the second department, with the staff of its subtree in code order.
    QCOMPARE(form.DeptdxDBTreeView->selectedKey(), QStringLiteral("0101"));
    QCOMPARE(form.DeptdxDBTreeView->currentItem()->text(0), QStringLiteral("[01]人事部"));
    // The subtree of 0101 takes in 002 from its child 010101.
    QCOMPARE(column(*form.StafferADOQuery, "Code"), QStringList({"001", "002"}));
    selectDept(*form.DeptdxDBTreeView, "01");
    // The root lists all four staff of subtree 01, including 004, who sits in 01 itself.
    QCOMPARE(column(*form.StafferADOQuery, "Code"), QStringList({"001", "002", "003", "004"}));

    whenShown<TChooseDeptStafferForm>([](TChooseDeptStafferForm &shown) {
        shown.StafferADOQuery->locate(QStringLiteral("Code"), QStringLiteral("003"));
        shown.OKBtn->trigger();
    });
    // Blocks until the armed action confirms code 003, which belongs to s3 in 0102.
    const auto chosen = ChooseStaffer();
    QVERIFY(chosen);
    QCOMPARE(chosen->id, QStringLiteral("s3"));
    QCOMPARE(chosen->deptLvCode, QStringLiteral("0102"));

    // The same instance next time, where the last use ended; 放弃 counts for nothing.
    whenShown<TChooseDeptStafferForm>([](TChooseDeptStafferForm &shown) { shown.CloseBtn->trigger(); });
    QVERIFY(!ChooseStaffer());
    QCOMPARE(&ChooseDeptStafferForm(), &form);
    // The last use ended on department 01 with row 003 current, and cancelling does not move
    // either.
    QCOMPARE(form.DeptdxDBTreeView->selectedKey(), QStringLiteral("01"));
    QCOMPARE(form.StafferADOQuery->value(QStringLiteral("Code")).toString(), QStringLiteral("003"));
}

void TestChoosers::singleDepartmentStillListsItsStaff()
{
    QUENDREL_REQUIRE_DB();
    ChooserFixture f;
    // op2 sees only 0102, a tree with one node and no children.
    ChooserFixture::login("op2", "0102");
    TChooseDeptStafferForm &form = ChooseDeptStafferForm();
    QCOMPARE(treeKeys(*form.DeptdxDBTreeView), QStringList{"0102"});
    // The list is open and filled even though there is no other node to choose.
    QVERIFY(form.StafferADOQuery->isOpen());
    QCOMPARE(column(*form.StafferADOQuery, "Code"), QStringList{"003"});
}

void TestChoosers::nodeWithoutCodeListsNobody()
{
    QUENDREL_REQUIRE_DB();
    ChooserFixture f;
    // A department with an empty LvCode and no parent.
    ChooserFixture::addDept("d7", "", {}, "未编码");
    ChooserFixture::login(QString(), QString());   // before a login every department is seen
    TChooseDeptStafferForm &form = ChooseDeptStafferForm();
    // The six fixture departments plus the new one.
    QCOMPARE(treeKeys(*form.DeptdxDBTreeView).size(), 7);
    selectDept(*form.DeptdxDBTreeView, "");
    // Selecting the node with the empty code leaves an empty selected key.
    QCOMPARE(form.DeptdxDBTreeView->selectedKey(), QString());
    QVERIFY(form.StafferADOQuery->isOpen());
    // The list is open but lists nobody.
    QCOMPARE(form.StafferADOQuery->count(), 0);
    whenShown<TChooseDeptStafferForm>([](TChooseDeptStafferForm &shown) { shown.OKBtn->trigger(); });
    QVERIFY(!ChooseStaffer());   // confirmed, but with nobody to choose
}

void TestChoosers::choosersFollowLoginAndDepartmentSaves()
{
    QUENDREL_REQUIRE_DB();
    ChooserFixture f;
    TChooseDeptForm *dept = &ChooseDeptForm();
    QCOMPARE(treeKeys(*dept->DeptDBTreeView), QStringList({"01", "0101", "010101", "0102"}));
    QCOMPARE(dept->DeptADOQuery->value(QStringLiteral("LvCode")).toString(), QStringLiteral("01"));

    // Another operator logs in: he sees his own subtree, never the previous one's.
    ChooserFixture::login("op2", "02");
    dept = &ChooseDeptForm();
    QCOMPARE(treeKeys(*dept->DeptDBTreeView), QStringList({"02", "0201"}));
    TChooseDeptStafferForm *staff = &ChooseDeptStafferForm();
    QCOMPARE(treeKeys(*staff->DeptdxDBTreeView), QStringList({"02", "0201"}));
    // Only 005 of 0201 belongs to subtree 02.
    QCOMPARE(column(*staff->StafferADOQuery, "Code"), QStringList{"005"});

    // A department saved meanwhile is seen once the department window has told the choosers.
    ChooserFixture::addDept("d8", "0202", "02", "市场部");
    // The department added after loading is not listed until the choosers are invalidated.
    QCOMPARE(treeKeys(*ChooseDeptForm().DeptDBTreeView), QStringList({"02", "0201"}));
    InvalidateChoosers();
    QCOMPARE(treeKeys(*ChooseDeptForm().DeptDBTreeView), QStringList({"02", "0201", "0202"}));
    QCOMPARE(treeKeys(*ChooseDeptStafferForm().DeptdxDBTreeView), QStringList({"02", "0201", "0202"}));
}

void TestChoosers::deptChooserCountsOnlyConfirmed_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("chosen");
    // The expected result is the id and LvCode of 财务部 joined by a space, or an empty string when
    // nothing is chosen.
    QTest::newRow("确认") << "ok" << "d4 0102";
    QTest::newRow("Ctrl+O") << "ctrl+o" << "d4 0102";
    QTest::newRow("放弃") << "cancel" << "";
    QTest::newRow("Esc") << "esc" << "";
    QTest::newRow("close box") << "close" << "";
}

void TestChoosers::deptChooserCountsOnlyConfirmed()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, how);
    QFETCH(QString, chosen);
    ChooserFixture f;
    // The way of closing is captured by value, since the lambda runs later inside the modal loop.
    whenShown<TChooseDeptForm>([how](TChooseDeptForm &form) {
        QCOMPARE(form.windowTitle(), QStringLiteral("选择部门"));
        selectDept(*form.DeptDBTreeView, "0102");
        if (how == "ok")
            form.OKBtn->trigger();
        else if (how == "ctrl+o")
            QTest::keyClick(form.DeptDBTreeView, Qt::Key_O, Qt::ControlModifier);
        else if (how == "cancel")
            form.CloseBtn->trigger();
        else if (how == "esc")
            QTest::keyClick(form.DeptDBTreeView, Qt::Key_Escape);
        else
            form.close();
    });
    const auto result = ChooseDept();
    // An empty result is compared as an empty string, so each cancelling row expects "".
    QCOMPARE(result ? result->id + QLatin1Char(' ') + result->lvCode : QString(), chosen);
}

void TestChoosers::stafferChooserConfirmsByKey()
{
    QUENDREL_REQUIRE_DB();
    ChooserFixture f;
    // Enter in the staff list chooses, as 确认[F8] does.
    whenShown<TChooseDeptStafferForm>([](TChooseDeptStafferForm &form) {
        // The last row of 0101's subtree is 002, which belongs to s2; Return is sent to the grid.
        form.StafferADOQuery->last();
        QTest::keyClick(form.StafferDBGridEh, Qt::Key_Return);
    });
    auto chosen = ChooseStaffer();
    QVERIFY(chosen);
    QCOMPARE(chosen->id, QStringLiteral("s2"));
    whenShown<TChooseDeptStafferForm>([](TChooseDeptStafferForm &form) {
        // F8 sent to the tree, not the grid, confirms the first row, which belongs to s1.
        form.StafferADOQuery->first();
        QTest::keyClick(form.DeptdxDBTreeView, Qt::Key_F8);
    });
    chosen = ChooseStaffer();
    QVERIFY(chosen);
    QCOMPARE(chosen->id, QStringLiteral("s1"));
    whenShown<TChooseDeptStafferForm>(
        [](TChooseDeptStafferForm &form) { QTest::keyClick(form.StafferDBGridEh, Qt::Key_Escape); });
    QVERIFY(!ChooseStaffer());
}

QTEST_MAIN(TestChoosers)
#include "tst_choosers.moc"
