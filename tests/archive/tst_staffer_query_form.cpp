/*
 * Tests the staff archive query window against a small department tree and staff set written into
 * a test database. The tests check which staff it lists for a chosen department subtree and state,
 * and how the sub-record tabs, the read-only detail panel and the three pictures follow the
 * current staff member. They also check what export, the print menu, the MDI opener and a
 * department save from another window do to it. Each test builds a QueryFixture first, which seeds
 * the data and sets the program globals, and only then opens the form, which reads them when it is
 * constructed.
 */
#include "app_context.h"
#include "archive_openers.h"
#include "archive_printing.h"
#include "data_grid.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "dept_edit_form.h"
#include "detail_panel.h"
#include "program_globals.h"
#include "report.h"
#include "schema.h"
#include "scripted_ui.h"
#include "staffer_query_form.h"
#include "sub_record_kinds.h"
#include "test_db.h"
#include "archive_window_checks.h"
#include "window_registry.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// The operator keeps subtree 01: 总公司 (01) with 人事部 (0101, and its 招聘组 010101) and
// 财务部 (0102). 分公司 (02) is another operator's. Two of 人事部's staff are never listed: s5's
// department is missing, s6 has no state. 在职实习 is a state whose name holds 在职.
struct QueryFixture {
    TestDb t;
    ScriptedUi ui;
    // Gives the export test a directory to write into; it is removed with the fixture.
    QTemporaryDir files;
    // Owned here so the destructor can drop the window before the database is detached from the
    // application.
    std::unique_ptr<TStafferQueryForm> form;

    QueryFixture()
    {
        CreateOptions options;
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        // The schema is built on t.db(), which is then closed, and the application runs on the
        // second connection from t.openSecond(); every later AppDb() call goes through that one.
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        // The reset comes first so that the operator, its subtree 01 and SeniorityMode 1 set below
        // are not wiped again.
        ResetProgramGlobals();
        // SqlServerMode mirrors whether TestDb was asked for a server, so the global agrees with
        // the database actually in use.
        SqlServerMode = TestDb::serverRequested();
        OperatorId = QStringLiteral("op1");
        OperatorDeptLvCode = QStringLiteral("01");
        SeniorityMode = 1;
        // Today is fixed at 2001-01-01; the proposed export name 职员档案20010101 and the seniority of
        // 2 years in customAttributesAndSeniority both depend on it.
        ui.clock.setToday(QDate(2001, 1, 1));
        exec("delete from H_Staffer");
        exec("delete from H_Depart");
        // Sfqy=0 switches every custom attribute off, so only a test that sets Sfqy=1 on one sees
        // its label, box and column.
        exec("update H_StafferSX set Sfqy=0");
        // Level codes nest by prefix, each level two characters longer than its parent, and
        // PLvCode names the parent; 02 lies outside the operator's 01.
        addDept("d1", "01", nullptr, "01", "总公司");
        addDept("d2", "0101", "01", "A1", "人事部");
        addDept("d3", "010101", "0101", "A11", "招聘组");
        addDept("d4", "0102", "01", "B1", "财务部");
        addDept("d5", "02", nullptr, "02", "分公司");
        addStaffer("s1", "A10001", "d2", "0101", "在职");
        addStaffer("s2", "A10002", "d2", "0101", "离职");
        addStaffer("s3", "A110001", "d3", "010101", "在职实习");
        addStaffer("s4", "020001", "d5", "02", "在职");
        addStaffer("s5", "A10005", "gone", "0101", "在职");
        addStaffer("s6", "A10006", "d2", "0101", nullptr);
        // s7 sits directly in 01, so it shows only when the whole subtree 01 is chosen, never
        // under 0101.
        addStaffer("s7", "010001", "d1", "01", "在职");
        // Adds 在职实习 to the code table, so the state combo offers 在职实习状态的职员档案, as
        // opensOnTheSecondDepartment checks.
        exec("insert into S_DMDZB (DMFL, CODE, Name) values (6, '98', '在职实习')");
        // Two H_TJJL rows for s1 and one H_GZJL row for s3 give the tabs known counts: TJJL 2 and
        // GZJL 0 for s1, the reverse pattern 0 and 1 for s3.
        for (const char *result : {"良好", "优秀"})
            AppDb().execute(QStringLiteral("insert into H_TJJL (StafferId, Tjrq, Tjyy, Tjqk) values (:s, :d, :y, :q)"),
                            QVariantMap{{"s", "s1"}, {"d", QDate(2000, 6, 1)}, {"y", "人民医院"}, {"q", QString::fromUtf8(result)}});
        AppDb().execute(QStringLiteral("insert into H_GZJL (StafferId, KSRQ, Dwmc) values ('s3', :d, '旧单位')"),
                        QVariantMap{{"d", QDate(1990, 1, 1)}});
        // A row without its staff member must not show when the list is empty.
        AppDb().execute(QStringLiteral("insert into H_GZJL (StafferId, KSRQ, Dwmc) values ('', :d, '无主')"),
                        QVariantMap{{"d", QDate(1991, 1, 1)}});
        // The row above has an empty StafferId, this one a null one; both must stay out of every
        // GZJL count the tests take.
        exec("insert into H_GZJL (StafferId, Dwmc) values (null, '无主')");
    }
    ~QueryFixture()
    {
        // The window and its data sets go first, while the connection they read from is still set.
        form.reset();
        AppContext::instance().setDatabase(nullptr);
    }

    // The window reads its lists in its constructor; a failed read only warns, so a test can still
    // inspect the window and asserts isOpened() itself where that matters.
    TStafferQueryForm &open()
    {
        form = std::make_unique<TStafferQueryForm>();
        if (!form->isOpened())
            qWarning("the window could not read its lists");
        return *form;
    }
    DataSet &staff() { return *form->StafferADOQuery; }

    // Taken as UTF-8 because several statements carry Chinese literals.
    static void exec(const char *sql) { AppDb().execute(QString::fromUtf8(sql)); }
    // A null parent is bound as a null QVariant, which makes a root department without PLvCode.
    static void addDept(const char *id, const char *lv, const char *parent, const char *code, const char *name)
    {
        AppDb().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (:id, :lv, :p, :c, :n)"),
                        QVariantMap{{"id", id}, {"lv", lv}, {"p", parent ? QVariant(QString::fromLatin1(parent)) : QVariant()},
                         {"c", code}, {"n", QString::fromUtf8(name)}});
    }
    // The name is 职员 followed by the id, such as 职员s3, which the detail and print checks search
    // for; a null state is bound as a typed null string.
    static void addStaffer(const char *id, const char *code, const char *deptId, const char *dept, const char *state)
    {
        AppDb().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode, State) "
                                       "values (:id, :code, :name, :did, :dept, :state)"),
                        {{"id", id}, {"code", code}, {"name", QStringLiteral("职员") + QString::fromLatin1(id)},
                         {"did", deptId}, {"dept", dept},
                         {"state", state ? QVariant(QString::fromUtf8(state)) : QVariant(QMetaType::fromType<QString>())}});
    }
    // Encodes an 8 by 6 image of one colour as JPEG, so a test can compare what a picture box
    // holds with the exact bytes it stored.
    static QByteArray jpeg(QColor colour)
    {
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG");
        return bytes;
    }
    // The column name is spliced into the SQL because a column cannot be a bound parameter; the
    // bytes themselves are bound.
    static void storePicture(const char *id, const char *field, const QByteArray &bytes)
    {
        AppDb().execute(QStringLiteral("update H_Staffer set %1=:b where Id=:id").arg(QString::fromLatin1(field)),
                        QVariantMap{{"b", bytes}, {"id", id}});
    }

    // Walks every tree item and makes current the one whose UserRole+1 data is the level code; the
    // QCOMPARE fails the test if none matched or the selection did not take.
    void selectDept(const QString &lvCode)
    {
        for (QTreeWidgetItemIterator it(form->DeptdxDBTreeView); *it; ++it)
            if ((*it)->data(0, Qt::UserRole + 1).toString() == lvCode)
                form->DeptdxDBTreeView->setCurrentItem(*it);
        QCOMPARE(form->DeptdxDBTreeView->selectedKey(), lvCode);
    }
    // QVERIFY2 names the missing entry if the combo lacks it; the tests expect the list to change
    // as soon as the index is set.
    void selectState(const QString &item)
    {
        const int index = form->StateBarCombo->findText(item);
        QVERIFY2(index >= 0, qPrintable(item));
        form->StateBarCombo->setCurrentIndex(index);
    }
    // Reads the named column of every row in list order, since the expected lists are compared in
    // order.
    QStringList listed(const char *field = "Id")
    {
        QStringList values;
        const int f = staff().fieldIndex(QString::fromLatin1(field));
        for (int i = 0; i < staff().count(); ++i)
            values << staff().valueAt(i, f).toString();
        return values;
    }
    void gotoStaffer(const QString &id) { QVERIFY(staff().locate(QStringLiteral("Id"), id)); }
    // Row count of the tab whose kind is named, such as TJJL; the pointer from subRecord is used
    // unchecked.
    int subCount(const char *name) { return form->subRecord(QString::fromLatin1(name))->query->count(); }
};

// Joins only the text primitives of a page, one per line, so contains() searches all the text on
// it.
QString pageText(const ReportPage &page)
{
    QStringList texts;
    for (const ReportPrimitive &p : page.primitives)
        if (p.kind == ReportPrimitive::Kind::Text)
            texts << p.text();
    return texts.join(QLatin1Char('\n'));
}

// Captions in column order, for comparing whole column layouts.
QStringList captions(const DataGrid *grid)
{
    QStringList c;
    for (int i = 0; i < grid->columnCount(); ++i)
        c << grid->column(i).caption();
    return c;
}

} // namespace

class TestStafferQueryForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void opensOnTheSecondDepartment();
    void departmentWindowSaveShowsHere();
    void listsBySubtreeAndState_data();
    void listsBySubtreeAndState();
    void singleDepartmentSubtreeStaysInside_data();
    void singleDepartmentSubtreeStaysInside();
    void detailsFollowTheStaffMember();
    void picturesPerStaffMember();
    void failedPictureReadToldOnce();
    void readOnlyPanelAndColumns();
    void photographAndTabsKeepTheirSize();
    void photographSeenWholeFromTheMenu();
    void customAttributesAndSeniority();
    void exportWritesTheListedRows();
    void printsFromItsOwnLists();
    void openerKeepsOneChild();
};

// The tree starts on 0101, the first department under the operator's root 01, so the list holds
// only 0101 and below, with s1 current, and the combo's first entry is the all-states one.
void TestStafferQueryForm::opensOnTheSecondDepartment()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    TStafferQueryForm &f = x.open();
    QVERIFY(f.isOpened());
    QCOMPARE(f.windowTitle(), QStringLiteral("职员档案查询"));
    QCOMPARE(f.DeptdxDBTreeView->selectedKey(), QStringLiteral("0101"));
    QCOMPARE(f.CurLvCode, QStringLiteral("0101"));
    QCOMPARE(x.listed(), (QStringList{"s1", "s2", "s3"}));
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s1"));
    QCOMPARE(f.StateBarCombo->itemText(0), QStringLiteral("所有状态的职员档案"));
    QVERIFY(f.StateBarCombo->findText(QStringLiteral("在职实习状态的职员档案")) > 0);
    QVERIFY(x.ui.errors().isEmpty());
    QVERIFY(x.ui.prompter.texts().isEmpty());
}

// Each row gives a department level code, a state entry and the ids expected in list order.
void TestStafferQueryForm::listsBySubtreeAndState_data()
{
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("expected");
    // Under 01 the order is s7 (01), then s1 and s2 (0101), then s3 (010101): by level code, then
    // by code.
    QTest::newRow("whole subtree, by level code then number")
        << "01" << "所有状态的职员档案" << QStringList{"s7", "s1", "s2", "s3"};
    // 在职 also matches s3's 在职实习, but not s2's 离职.
    QTest::newRow("a state lists every state holding its name") << "01" << "在职状态的职员档案" << QStringList{"s7", "s1", "s3"};
    QTest::newRow("one state") << "0101" << "离职状态的职员档案" << QStringList{"s2"};
    QTest::newRow("the longer state alone") << "01" << "在职实习状态的职员档案" << QStringList{"s3"};
    QTest::newRow("a department without staff") << "0102" << "所有状态的职员档案" << QStringList{};
}

void TestStafferQueryForm::listsBySubtreeAndState()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, dept);
    QFETCH(QString, state);
    QFETCH(QStringList, expected);
    QueryFixture x;
    x.open();
    x.selectDept(dept);
    x.selectState(state);
    QCOMPARE(x.listed(), expected);
    // The state stays when the department changes.
    x.selectDept(QStringLiteral("0102"));
    // Coming back gives the same list, so the state filter survived two department changes.
    x.selectDept(dept);
    QCOMPARE(x.listed(), expected);
}

// Operator subtrees holding a single department: the leaf 010101 with s3, or the other root 02
// with s4.
void TestStafferQueryForm::singleDepartmentSubtreeStaysInside_data()
{
    QTest::addColumn<QString>("operatorDept");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("a leaf of the tree") << "010101" << QStringList{"s3"};
    QTest::newRow("another root") << "02" << QStringList{"s4"};
}

void TestStafferQueryForm::singleDepartmentSubtreeStaysInside()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, operatorDept);
    QFETCH(QStringList, expected);
    QueryFixture x;
    // Set after the fixture but before open(), since the window reads it in its constructor.
    OperatorDeptLvCode = operatorDept;
    TStafferQueryForm &f = x.open();
    // Only one department is read, yet the staff list is open and filled for it.
    QCOMPARE(f.DeptADOQuery->count(), 1);
    QVERIFY(f.StafferADOQuery->isOpen());
    QCOMPARE(x.listed(), expected);
    // A state change reads the list anew, never beyond the subtree.
    x.selectState(QStringLiteral("在职状态的职员档案"));
    // s3 is 在职实习 and s4 is 在职, so the 在职 filter keeps each test's one row.
    QCOMPARE(x.listed(), expected);
    x.selectState(QStringLiteral("所有状态的职员档案"));
    QCOMPARE(x.listed(), expected);
}

// s1 has 2 TJJL rows and no GZJL row, s3 the reverse; the detail panel's Name box shows the
// current staff member.
void TestStafferQueryForm::detailsFollowTheStaffMember()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    TStafferQueryForm &f = x.open();
    QCOMPARE(f.subRecords.size(), 11);
    x.gotoStaffer("s1");
    QCOMPARE(x.subCount("TJJL"), 2);
    QCOMPARE(x.subCount("GZJL"), 0);
    x.gotoStaffer("s3");
    QCOMPARE(x.subCount("TJJL"), 0);
    QCOMPARE(x.subCount("GZJL"), 1);
    QCOMPARE(f.subRecord("GZJL")->query->value(QStringLiteral("Dwmc")).toString(), QStringLiteral("旧单位"));
    auto *name = qobject_cast<QLineEdit *>(f.StafferPanel->editor(QStringLiteral("Name")));
    QVERIFY(name);
    QCOMPARE(name->text(), QStringLiteral("职员s3"));
    // A department or state without staff empties every list.
    x.selectDept(QStringLiteral("0102"));
    QVERIFY(x.staff().isEmpty());
    for (const auto &tab : f.subRecords)
        QVERIFY2(tab.query->isEmpty(), qPrintable(tab.kind->name));
    // The detail panel is emptied with the lists.
    QVERIFY(name->text().isEmpty());
    // Back on 0101 the first staff member, s1, is current again, so his 2 TJJL rows return.
    x.selectDept(QStringLiteral("0101"));
    QCOMPARE(x.subCount("TJJL"), 2);
    // Only s2 is 离职 and he has no sub-records, so every tab is empty although the list is not.
    x.selectState(QStringLiteral("离职状态的职员档案"));
    for (const auto &tab : f.subRecords)
        QVERIFY2(tab.query->isEmpty(), qPrintable(tab.kind->name));
}

// s1 has all three pictures, s2 only a photograph, s3 only a right palm print; visiting them in
// that order shows each box is cleared when the next staff member lacks its picture.
void TestStafferQueryForm::picturesPerStaffMember()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    const QByteArray photo = QueryFixture::jpeg(Qt::red);
    const QByteArray palm = QueryFixture::jpeg(Qt::blue);
    QueryFixture::storePicture("s1", "Photo", photo);
    QueryFixture::storePicture("s1", "Lefthand", palm);
    QueryFixture::storePicture("s1", "Righthand", palm);
    QueryFixture::storePicture("s2", "Photo", photo);
    QueryFixture::storePicture("s3", "Righthand", palm);
    TStafferQueryForm &f = x.open();
    x.gotoStaffer("s1");
    QCOMPARE(f.PhotoImage->bytes(), photo);
    QVERIFY(f.LeftImage->hasPicture());
    QVERIFY(f.RightImage->hasPicture());
    // A photograph without palm prints, right after one with them.
    x.gotoStaffer("s2");
    QVERIFY(f.PhotoImage->hasPicture());
    QVERIFY(!f.LeftImage->hasPicture());
    QVERIFY(!f.RightImage->hasPicture());
    // Palm prints without a photograph.
    x.gotoStaffer("s3");
    QVERIFY(!f.PhotoImage->hasPicture());
    QCOMPARE(f.RightImage->bytes(), palm);
    // Read once per staff member: a later change in the database is not seen by this window.
    QueryFixture::exec("update H_Staffer set Photo=null where Id='s1'");
    x.gotoStaffer("s1");
    QCOMPARE(f.PhotoImage->bytes(), photo);
    // Three rows after visiting s1, s2, s3 and s1 again: one per staff member, so the return to s1
    // reused the stored row.
    QCOMPARE(f.PhotoADOQuery->count(), 3);
    // An empty list clears all three.
    x.selectDept(QStringLiteral("0102"));
    QVERIFY(!f.PhotoImage->hasPicture());
    QVERIFY(!f.LeftImage->hasPicture());
    QVERIFY(!f.RightImage->hasPicture());
    // The photograph box offers no context menu in this window.
    QCOMPARE(f.PhotoImage->contextMenuPolicy(), Qt::NoContextMenu);
}

void TestStafferQueryForm::failedPictureReadToldOnce()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    QueryFixture::storePicture("s2", "Lefthand", QueryFixture::jpeg(Qt::green));
    TStafferQueryForm &f = x.open();
    // The list opens on s1, so s2, whose left palm print was stored, is still unvisited when the
    // shared check starts.
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s1"));
    CheckFailedPictureReadToldOnce(f, x.staff(), x.ui.prompter, QStringLiteral("s2"));
}

void TestStafferQueryForm::readOnlyPanelAndColumns()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    TStafferQueryForm &f = x.open();
    x.gotoStaffer("s3");
    // The department comes from the join.
    QCOMPARE(x.staff().value(QStringLiteral("DeptCode")).toString(), QStringLiteral("A11"));
    QCOMPARE(x.staff().value(QStringLiteral("DeptName")).toString(), QStringLiteral("招聘组"));
    // 62 grid columns, with columns 7 and 8 showing the joined department code and name.
    QCOMPARE(f.StafferDBGridEh->columnCount(), 62);
    QCOMPARE(f.StafferDBGridEh->column(7).caption(), QStringLiteral("部门编号"));
    QCOMPARE(f.StafferDBGridEh->column(8).caption(), QStringLiteral("部门名称"));
    QVERIFY(f.StafferDBGridEh->isReadOnly());
    // Every editor is read-only, the memos included.
    for (QWidget *editor : f.StafferPanel->editors()) {
        if (auto *line = qobject_cast<QLineEdit *>(editor))
            QVERIFY2(line->isReadOnly(), qPrintable(editor->objectName()));
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(editor))
            QVERIFY2(memo->isReadOnly(), qPrintable(editor->objectName()));
        else
            QFAIL(qPrintable(QStringLiteral("not a text box: ") + editor->objectName()));
    }
    auto *dept = qobject_cast<QLineEdit *>(f.StafferPanel->editor(QStringLiteral("DeptName")));
    QCOMPARE(dept->text(), QStringLiteral("招聘组"));
    // Only the first six characters are compared, so whatever follows them does not matter.
    QCOMPARE(f.StafferPanel->label(QStringLiteral("Sex"))->text().left(6), QStringLiteral("性    别"));
    QCOMPARE(f.StafferPanel->label(QStringLiteral("HKSZD"))->text().left(6), QStringLiteral("户    籍"));

    // The contract list has no state column; the transfer list shows units and raw level codes.
    const QStringList contract = captions(f.subRecord("HTGL")->grid);
    QCOMPARE(contract.size(), 20);
    QVERIFY(!contract.contains(QStringLiteral("合同状态")));
    QCOMPARE(contract.first(), QStringLiteral("合同编号"));
    DataGrid *transfers = f.subRecord("DDJL")->grid;
    QCOMPARE(captions(transfers), (QStringList{"调动日期", "调前单位", "调后单位", "调前部门", "调后部门", "调前职务",
                                               "调后职务", "调动原因", "经办人"}));
    // Column 3 shows DQBM, the stored level code rather than a department name.
    QCOMPARE(transfers->column(3).fieldName(), QStringLiteral("DQBM"));
    // Title buttons: the first five columns, six in the work history and relations.
    QVERIFY(transfers->column(4).isTitleButton());
    // In the transfer grid column index 4, the fifth, is a title button and index 5 is not; GZJL
    // and SHGX have one at index 5 too, HTGL does not.
    QVERIFY(!transfers->column(5).isTitleButton());
    QVERIFY(f.subRecord("GZJL")->grid->column(5).isTitleButton());
    QVERIFY(f.subRecord("SHGX")->grid->column(5).isTitleButton());
    QVERIFY(!f.subRecord("HTGL")->grid->column(5).isTitleButton());
    // Every sub-record grid is read-only as well.
    for (const auto &tab : f.subRecords)
        QVERIFY2(tab.grid->isReadOnly(), qPrintable(tab.kind->name));
}

// On a full screen the photograph keeps its size beside the three columns of boxes, and the
// tabs their height below the list.
void TestStafferQueryForm::photographSeenWholeFromTheMenu()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    // Custom attributes in use under names as long as their column takes.
    AppDb().execute(QStringLiteral("update H_StafferSX set Sfqy=1, Name=:n where Id<=3"),
                    QVariantMap{{"n", QString(100, QChar(0x5C5E))}});
    // The check gets the opener rather than a form, so it opens the window itself, after the three
    // long attribute names above are stored.
    CheckPhotographSeenWhole(&OpenStafferQueryForm);
}

void TestStafferQueryForm::photographAndTabsKeepTheirSize()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    TStafferQueryForm &f = x.open();
    // Hands the list grid, the tab control and the photograph box to the shared full-screen layout
    // check.
    CheckFullScreenLayout(f, f.StafferDBGridEh, f.StafferPageControl, f.PhotoImage);
}

void TestStafferQueryForm::customAttributesAndSeniority()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    // Set after the fixture and before open(), so the window reads mode 2.
    SeniorityMode = 2;
    QueryFixture::exec("update H_StafferSX set Sfqy=1, Name='血型' where Id=1");
    QueryFixture::exec("update H_Staffer set Zdyxm1='O' where Id='s1'");
    AppDb().execute(QStringLiteral("update H_Staffer set GZRQ=:d where Id='s1'"), QVariantMap{{"d", QDate(2000, 12, 15)}});
    TStafferQueryForm &f = x.open();
    x.gotoStaffer("s1");
    QCOMPARE(f.MyLabels[0]->text(), QStringLiteral("血型"));
    QVERIFY(!f.MyLabels[0]->isHidden());
    QCOMPARE(qobject_cast<QLineEdit *>(f.MyDBTextEdits[0])->text(), QStringLiteral("O"));
    // The boxes are stored from index 0 but named from 1.
    QCOMPARE(f.MyDBTextEdits[0]->objectName(), QStringLiteral("MyDBTextEdit1"));
    // Attribute columns follow each other in attribute order: attribute 1 is column 41, so
    // attribute 5 is column 45.
    QCOMPARE(f.StafferDBGridEh->column(41).caption(), QStringLiteral("血型"));
    QVERIFY(f.StafferDBGridEh->column(41).isVisible());
    // Attribute 5 is off: label, box and column hidden.
    QVERIFY(f.MyLabels[4]->isHidden());
    QVERIFY(f.MyDBTextEdits[4]->isHidden());
    QVERIFY(!f.StafferDBGridEh->column(45).isVisible());
    // 设置, 查找 and 批量修改 offer the attribute in use and none of those switched off.
    const QStringList offered = OfferedByListDialogs(*f.StafferDBGridEh, x.staff());
    // Three matches: one for each of the three list dialogs.
    QCOMPARE(offered.filter(QStringLiteral("血型")).size(), 3);
    QVERIFY2(offered.filter(QStringLiteral("自定义属性")).isEmpty(), qPrintable(offered.filter(QStringLiteral("自定义属性")).join(',')));
    // Joined work in December of last year: 2 years in mode 2.
    QCOMPARE(x.staff().value(QStringLiteral("gl")).toInt(), 2);
    QCOMPARE(f.Labelgl->text(), QStringLiteral("年"));
    // Columns 19 and 21 carry the unit shown in Labelgl.
    QCOMPARE(f.StafferDBGridEh->column(19).caption(), QStringLiteral("工龄[年]"));
    QCOMPARE(f.StafferDBGridEh->column(21).caption(), QStringLiteral("本单位工龄[年]"));
}

void TestStafferQueryForm::exportWritesTheListedRows()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    TStafferQueryForm &f = x.open();
    // The scripted file dialog answers with files/list; the window adds the .Xls extension.
    x.ui.fileDialogs.choose(x.files.filePath("list"));
    f.ToExcelBtn->trigger();
    // The proposed name is 职员档案 followed by today's date, 20010101.
    QCOMPARE(x.ui.fileDialogs.last().proposedName, QStringLiteral("职员档案20010101"));
    QCOMPARE(x.ui.prompter.texts(), QStringList{"导出成功！"});
    QVERIFY(QFile::exists(x.files.filePath("list.Xls")));
}

void TestStafferQueryForm::printsFromItsOwnLists()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    // The report templates are copied into Reports under the program directory, where the print
    // commands read them.
    const QString reports = x.t.programDir() + QStringLiteral("/Reports/");
    QDir().mkpath(reports);
    for (const char *name : {"StafferDA.rmf", "hxgzz.rmf"})
        QVERIFY(QFile::copy(QStringLiteral(QUENDREL_REPORTS_DIR "/") + QLatin1String(name), reports + QLatin1String(name)));
    const QByteArray photo = QueryFixture::jpeg(Qt::darkGreen);
    QueryFixture::storePicture("s2", "Photo", photo);
    QList<ReportDocument> shown;
    // Prepared documents are collected instead of shown; the scope guard puts the showing version
    // back even when a check returns early.
    ArchivePrinting::reportShower() = [&shown](Report &r, QWidget *) { shown << r.prepareReport(); };
    const auto restore = qScopeGuard([] {
        ArchivePrinting::reportShower() = [](Report &r, QWidget *parent) { r.ShowReport(parent); };
    });
    TStafferQueryForm &f = x.open();
    QCOMPARE(x.listed(), (QStringList{"s1", "s2", "s3"}));
    QMenu *menu = f.PrintBtn->menu();
    QVERIFY(menu);
    // Finds a menu command by object name.
    const auto command = [menu](const char *name) { return menu->findChild<QAction *>(QString::fromLatin1(name)); };

    // The current staff member alone, with the sub-records read for him; the list stays.
    x.gotoStaffer("s3");
    command("PrintDaBtn")->trigger();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().pageCount(), 1);
    QString text = pageText(shown.first().pages.at(0));
    QVERIFY(text.contains(QStringLiteral("职员s3")));
    // 旧单位 is s3's GZJL row, so his sub-records were read for the print.
    QVERIFY(text.contains(QStringLiteral("旧单位")));
    QVERIFY(!text.contains(QStringLiteral("职员s1")));
    QCOMPARE(x.listed(), (QStringList{"s1", "s2", "s3"}));
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s3"));
    // The data set's controls are enabled again after printing.
    QVERIFY(!x.staff().controlsDisabled());

    // Every listed staff member on his own page, each with his own sub-records.
    x.gotoStaffer("s2");
    command("PrintAllDaBtn")->trigger();
    QCOMPARE(shown.size(), 2);
    const ReportDocument &all = shown.last();
    // Three pages, one per listed staff member s1, s2, s3; page 0 holds s1's 人民医院 and not s3's
    // 旧单位, page 2 the reverse.
    QCOMPARE(all.pageCount(), 3);
    text = pageText(all.pages.at(0));
    QVERIFY(text.contains(QStringLiteral("职员s1")));
    QVERIFY(text.contains(QStringLiteral("人民医院")));
    QVERIFY(!text.contains(QStringLiteral("旧单位")));
    text = pageText(all.pages.at(2));
    QVERIFY(text.contains(QStringLiteral("旧单位")));
    QVERIFY(!text.contains(QStringLiteral("人民医院")));

    // Afterwards the list, its sub-records and picture are back on the staff member chosen
    // before, and the next work card is his.
    QCOMPARE(x.listed(), (QStringList{"s1", "s2", "s3"}));
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s2"));
    // s2 is current again: no GZJL rows, and his own stored photograph.
    QCOMPARE(x.subCount("GZJL"), 0);
    QCOMPARE(f.PhotoImage->bytes(), photo);
    command("PrintCardHXBtn")->trigger();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown.last().pageCount(), 1);
    text = pageText(shown.last().pages.at(0));
    QVERIFY2(text.contains(QStringLiteral("职员s2")), qPrintable(text));
    QVERIFY(!text.contains(QStringLiteral("职员s3")));
    int images = 0;
    for (const ReportPrimitive &p : shown.last().pages.at(0).primitives)
        images += p.kind == ReportPrimitive::Kind::Image && !p.image.isNull();
    QCOMPARE(images, 1);
    QVERIFY(x.ui.prompter.texts().isEmpty());
}

void TestStafferQueryForm::openerKeepsOneChild()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    // A shown 900 by 600 MDI area gives the opener somewhere to place its maximized subwindow.
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    WindowRegistry windows;
    TStafferQueryForm *first = OpenStafferQueryForm(windows, &area);
    QVERIFY(first);
    QVERIFY(first->parentWidget()->isMaximized());
    // A second call returns the open window instead of creating another.
    QCOMPARE(OpenStafferQueryForm(windows, &area), first);
    QCOMPARE(area.subWindowList().size(), 1);
    QPointer<TStafferQueryForm> gone(first);
    first->CloseBtn->trigger();
    // Closing may finish after the trigger returns, so QTRY_ polls until the form is destroyed and
    // its subwindow gone.
    QTRY_VERIFY(gone.isNull());
    QTRY_COMPARE(area.subWindowList().size(), 0);
}

// Within one program: 组织机构管理 moves 招聘组 under 财务部 and saves; the open query window shows
// the new tree at once, still on the department and staff member it showed.
void TestStafferQueryForm::departmentWindowSaveShowsHere()
{
    QUENDREL_REQUIRE_DB();
    QueryFixture x;
    TStafferQueryForm &f = x.open();
    x.selectDept(QStringLiteral("010101"));
    x.gotoStaffer("s3");

    // The department window works on the same AppDb connection as the query window.
    TDeptEditForm depts;
    QVERIFY(depts.DeptADOQuery->locate(QStringLiteral("Id"), QStringLiteral("d3")));
    // d3's bookmark is taken before moving to d4, since the drop needs both rows.
    const int dragged = depts.DeptADOQuery->bookmark();
    QVERIFY(depts.DeptADOQuery->locate(QStringLiteral("Id"), QStringLiteral("d4")));
    // Dropping 招聘组 (010101) on 财务部 (0102) gives it 0102 plus two characters, 010201.
    QVERIFY(depts.DeptdxDBTreeViewDragDropTreeNode(dragged, depts.DeptADOQuery->bookmark()));
    QVERIFY(depts.SaveBtnClick());

    // The query window's tree and s3's joined DeptLvCode follow the save without reopening.
    QCOMPARE(f.DeptdxDBTreeView->selectedKey(), QStringLiteral("010201"));
    QCOMPARE(f.DeptADOQuery->value(QStringLiteral("Name")).toString(), QStringLiteral("招聘组"));
    QCOMPARE(x.staff().value("Id").toString(), QStringLiteral("s3"));
    QCOMPARE(x.staff().value("DeptLvCode").toString(), QStringLiteral("010201"));
    QCOMPARE(x.staff().value("DeptName").toString(), QStringLiteral("招聘组"));
    // s3 now lies under 0102, which listed nobody before the move.
    x.selectDept(QStringLiteral("0102"));
    QVERIFY(x.staff().locate(QStringLiteral("Id"), QStringLiteral("s3")));
}

QTEST_MAIN(TestStafferQueryForm)
#include "tst_staffer_query_form.moc"
