/*
 * Tests the staff archive window TStafferEditForm against a freshly created test database.
 * StaffFixture seeds it with departments, four staff members and a few sub-records, and sets the
 * program globals (operator, subtree, seniority mode, today). Tests act through the window's
 * widgets, actions and data sets. They then check what it lists and shows, the exact prompts
 * ScriptedUi collected, and what the database holds, read with stored(). Two-clerk cases change
 * rows between a window's read and its save, through Clerks or a second connection. Modal dialogs
 * are answered by polling timers armed before the command that opens them.
 */
#include "app_context.h"
#include "choose_dept_form.h"
#include "choosers.h"
#include "data_grid.h"
#include "data_set.h"
#include "data_tree_view.h"
#include "dept_edit_form.h"
#include "dataset_helpers.h"
#include "detail_panel.h"
#include "program_globals.h"
#include "schema.h"
#include "scripted_ui.h"
#include "staffer_columns.h"
#include "staffer_edit_form.h"
#include "sub_record_kinds.h"
#include "test_db.h"
#include "archive_printing.h"
#include "batch_modif_form.h"
#include "archive_window_checks.h"
#include "report.h"
#include "archive_openers.h"
#include "window_registry.h"
#include "from_excel_form.h"
#include "grid_printer.h"
#include "xls_writer.h"
#include "scripted_prompter.h"
#include "ui_services.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QComboBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QToolBar>
#include <QtTest>

#include <memory>
#include <utility>

namespace {

// The operator keeps subtree 01: 总公司 (01), 人事部 (0101) with 招聘组 (010101), and the empty
// 财务部 (0102). 分公司 (02) is another operator's; its staff member s4 has a number of 人事部's
// series, as an import over the whole table may leave it.
struct StaffFixture {
    // The test database. The fixture closes its first connection and installs a second one as the
    // program's connection.
    TestDb t;
    ScriptedUi ui;
    // Holds the JPEG, workbook and export files a test writes, and removes them with the fixture.
    QTemporaryDir files;
    // The window under test. open() replaces it, and the destructor resets it first.
    std::unique_ptr<TStafferEditForm> form;

    StaffFixture()
    {
        CreateOptions options;
        // demoData false creates the schema without sample rows. The table clears below then start
        // every test from the same few rows.
        options.demoData = false;
        CreateDatabaseContent(t.db(), options);
        t.db().close();
        AppContext::instance().setDatabase(t.openSecond());
        // The globals are reset before these assignments, so values a previous test set do not
        // carry over.
        ResetProgramGlobals();
        SqlServerMode = TestDb::serverRequested();
        OperatorId = QStringLiteral("op1");
        OperatorDeptLvCode = QStringLiteral("01");
        SeniorityMode = 1;
        // The fixed today governs every seniority result and the date in the export file name.
        ui.clock.setToday(QDate(2001, 1, 1));
        exec("delete from H_Staffer");
        exec("delete from H_Depart");
        // Switching off every custom attribute hides their labels, combos and columns unless a
        // test enables one.
        exec("update H_StafferSX set Sfqy=0");
        // Departments link to their parent by LvCode. The Code (A1, A11, B1) prefixes new staff
        // numbers: tests expect 人事部's series to run A1000n and 财务部 to start at B10001.
        addDept("d1", "01", {}, "01", "总公司");
        addDept("d2", "0101", "01", "A1", "人事部");
        addDept("d3", "010101", "0101", "A11", "招聘组");
        addDept("d4", "0102", "01", "B1", "财务部");
        addDept("d5", "02", {}, "02", "分公司");
        // s3's state O'Neil carries a quote into the state filter. s4 sits under 02, outside the
        // operator's subtree, so it is stored but never listed.
        addStaffer("s1", "A10001", "张三", "0101", "在职", QDate(2000, 12, 31));
        addStaffer("s2", "A10002", "李四", "0101", "离职", QDate(1999, 5, 1));
        addStaffer("s3", "A110001", "王五", "010101", "O'Neil", {});
        addStaffer("s4", "A10004", "赵六", "02", "在职", {});
        // Adds O'Neil as a code row, with the quote doubled in the SQL literal. The test filtering
        // by O'Neil selects its state entry.
        exec("insert into S_DMDZB (DMFL, CODE, Name) values (6, '99', 'O''Neil')");
        // s1 gets two examinations: tests count them on the tab and in the delete question.
        for (const char *result : {"良好", "优秀"})
            AppDb().execute(QStringLiteral("insert into H_TJJL (StafferId, Tjrq, Tjyy, Tjqk) values (:s, :d, :y, :q)"),
                            QVariantMap{{"s", "s1"}, {"d", QDate(2000, 6, 1)}, {"y", "人民医院"}, {"q", QString::fromUtf8(result)}});
        // s3's single work-history row is what the 工作经历 tab shows after a move to him.
        AppDb().execute(QStringLiteral("insert into H_GZJL (StafferId, KSRQ, Dwmc) values ('s3', :d, '旧单位')"),
                        QVariantMap{{"d", QDate(1990, 1, 1)}});
    }
    ~StaffFixture()
    {
        // The window goes before the database, since its data sets and choosers were read through
        // that connection.
        form.reset();
        // Choosers keep lists read from this database; invalidating them keeps the next test from
        // seeing them.
        InvalidateChoosers();
        AppContext::instance().setDatabase(nullptr);
    }

    TStafferEditForm &open()
    {
        // Any earlier window is destroyed here. A test that opens twice keeps using only the
        // newest one through f() and staff().
        form = std::make_unique<TStafferEditForm>();
        // A window that failed to read its lists only warns. The test goes on and fails on its own
        // checks.
        if (!form->isOpened())
            qWarning("the window could not read its lists");
        return *form;
    }
    TStafferEditForm &f() { return *form; }
    // The window's staff list. Its filter follows the selected tree node and the state combo.
    DataSet &staff() { return *form->StafferADOQuery; }

    static void exec(const char *sql) { AppDb().execute(QString::fromUtf8(sql)); }
    static void addDept(const char *id, const char *lv, const char *parent, const char *code, const char *name)
    {
        // A null parent becomes a typed NULL PLvCode, which marks the root departments.
        AppDb().execute(QStringLiteral("insert into H_Depart (Id, LvCode, PLvCode, Code, Name) values (:id, :lv, :p, :c, :n)"),
                        QVariantMap{{"id", id}, {"lv", lv}, {"p", parent ? QVariant(QString::fromLatin1(parent)) : QVariant()},
                         {"c", code}, {"n", QString::fromUtf8(name)}});
    }
    static void addStaffer(const char *id, const char *code, const char *name, const char *dept, const char *state,
                           const QDate &gzrq)
    {
        // DeptId is written as "d" for every row. Tests that need real department ids update it
        // themselves.
        AppDb().execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode, State, GZRQ) "
                                       "values (:id, :code, :name, :did, :dept, :state, :gzrq)"),
                        {{"id", id}, {"code", code}, {"name", QString::fromUtf8(name)}, {"did", "d"},
                         {"dept", dept}, {"state", QString::fromUtf8(state)},
                         {"gzrq", gzrq.isValid() ? QVariant(gzrq) : QVariant(QMetaType::fromType<QDate>())}});
    }

    void selectDept(const QString &lvCode)
    {
        // Every tree item is visited and the last one whose UserRole+1 data equals the code is
        // made current. The check after the loop fails when no node carries it.
        for (QTreeWidgetItemIterator it(form->DeptdxDBTreeView); *it; ++it)
            if ((*it)->data(0, Qt::UserRole + 1).toString() == lvCode)
                form->DeptdxDBTreeView->setCurrentItem(*it);
        // On failure, QCOMPARE returns from this helper only, so the calling test goes on;
        // MakeRefusedValue's callers check currentTestFailed for that reason.
        QCOMPARE(form->DeptdxDBTreeView->selectedKey(), lvCode);
    }
    void selectState(const QString &item)
    {
        // Matches the full item text; QVERIFY2 names the missing item.
        const int index = form->StateBarCombo->findText(item);
        QVERIFY2(index >= 0, qPrintable(item));
        form->StateBarCombo->setCurrentIndex(index);
    }
    QStringList listed(const char *field = "Code")
    {
        QStringList values;
        // Reads the column by view index without moving the current staff member, so the order is
        // the list's current sort.
        const int f = staff().fieldIndex(QString::fromLatin1(field));
        for (int i = 0; i < staff().count(); ++i)
            values << staff().valueAt(i, f).toString();
        return values;
    }
    // locate also makes the row current. It fails if the staff member is filtered out of the list.
    void gotoStaffer(const QString &id) { QVERIFY(staff().locate(QStringLiteral("Id"), id)); }
    QVariant stored(const QString &sql, const QVariantMap &params = {}) { return AppDb().scalar(sql, params); }

    QString jpegFile(const QString &name, QColor colour)
    {
        // A tiny image filled with one colour. Different colours give different bytes, so tests
        // can tell pictures apart by comparing bytes.
        QImage image(8, 6, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = files.filePath(name);
        if (!image.save(path, "JPEG"))
            qWarning("no JPEG writer");
        return path;
    }
    static QByteArray bytesOf(const QString &path)
    {
        QFile file(path);
        // An unreadable file gives an empty array, which makes a later byte comparison fail.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The window shown and active on 人事部's 张三, with a refused value told once: "cell" typed into
// 培训记录's 培训费 (a new row) and Enter, "field" typed into 试用期限 and a real Tab.
void MakeRefusedValue(StaffFixture &x, const QString &where, const QString &typed, QWidget *&editor, QString &message)
{
    TStafferEditForm &f = x.open();
    f.resize(1400, 900);
    f.show();
    // The window must be active for the focus checks. A refused value is expected to keep the
    // focus in its editor.
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    x.selectDept(QStringLiteral("0101"));
    x.gotoStaffer("s1");
    if (where == QLatin1String("cell")) {
        // The cell case: a new 培训记录 row, its 培训费 cell edited in place, and Enter to commit.
        auto *tab = f.subRecord(QStringLiteral("PXJL"));
        f.StafferPageControl->setCurrentWidget(tab->grid->parentWidget());
        tab->appendButton->click();
        DataGrid *grid = tab->grid;
        grid->setCurrentCell(0, grid->columnByField(QStringLiteral("PXFY"))->index());
        grid->setFocus();
        grid->edit(grid->currentIndex());
        // The in-place editor is the line edit living on the grid's viewport while the cell is
        // edited.
        auto *line = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(line);
        line->setText(typed);
        QTest::keyClick(line, Qt::Key_Return);
        editor = line;
        // The message names the grid column's caption and the typed text.
        message = QStringLiteral("字段“培训费”的值“%1”类型不符").arg(typed);
    } else {
        f.StafferPageControl->setCurrentIndex(0);
        // The field case: 试用期限 on the first page, left with a real Tab key.
        auto *line = qobject_cast<QLineEdit *>(f.StafferPanel->editor(QStringLiteral("Syqx")));
        QVERIFY(line);
        line->setFocus();
        QVERIFY(line->hasFocus());
        line->clear();
        line->insert(typed);   // as typed (keyClicks knows no Chinese)
        QTest::keyClick(line, Qt::Key_Tab);
        editor = line;
        // The caption is read from the panel's label, so the expected message follows whatever the
        // panel shows.
        message = QStringLiteral("字段“%1”的值“%2”类型不符").arg(f.StafferPanel->label(QStringLiteral("Syqx"))->text(), typed);
    }
    // One try, one message, with the editor still shown and focused. Callers then add one more
    // message for each further try.
    QCOMPARE(x.ui.prompter.texts(), QStringList{message});
    QVERIFY(editor->isVisible());
    QCOMPARE(QApplication::focusWidget(), editor);
    // The operator's next action is a new try.
    QCoreApplication::processEvents();
}

QString EditorText(QWidget *editor)
{
    auto *line = qobject_cast<QLineEdit *>(editor);
    // Only line edits have text to report; any other editor gives an empty string.
    return line ? line->text() : QString();
}

// Two clerks on one database, each on a connection of his own: swap() makes the program's one
// connection the other clerk's, for what his window does next.
class Clerks {
public:
    // The parked connection starts as a second one on the same database.
    explicit Clerks(const TestDb &t) : m_parked(t.openSecond()) {}
    void swap()
    {
        // Exchanges the program's connection with the parked one. Calling it twice restores the
        // first clerk. Whatever runs between the calls, constructing a window or saving, goes
        // through the other clerk's connection.
        std::unique_ptr<Database> current = AppContext::instance().takeDatabase();
        AppContext::instance().setDatabase(std::move(m_parked));
        m_parked = std::move(current);
    }

private:
    std::unique_ptr<Database> m_parked;
};

// Asked after every conflict message. Yes takes the stored rows; No keeps the edits for another
// try.
const QString kConflictQuestion = QStringLiteral("放弃对这些记录的修改，改用数据库中现在的内容吗？\n其余的修改仍然保留，可以再次保存。");

QString conflictMessage(const QStringList &names)
{
    // Two heading lines, then one line for each conflicting row as the window names it.
    return (QStringList{QStringLiteral("保存失败！"), QStringLiteral("下列记录已被其他操作员修改或删除：")} + names)
        .join(QLatin1Char('\n'));
}

} // namespace

class TestStafferEditForm : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void seniority_data();
    void seniority();
    void seniorityColumnsFollowTheMode_data();
    void seniorityColumnsFollowTheMode();
    void filterByNodeAndState_data();
    void filterByNodeAndState();
    void appendSkipsUsedNumbers_data();
    void appendSkipsUsedNumbers();
    void appendNeedsADepartment();
    void nameChangeSetsInitials();
    void customAttributesShownAndHidden();
    void sequenceNumberFollowsSortAndFilter();
    void subListsFollowTheStaffMember();
    void subRecordAppendNeverMoves();
    void refusedSubRecordValueWaitsForCorrection();
    void tabsTakeWhatTheyNeed();
    void photographSeenWholeFromTheMenu();
    void noStafferShowsNoSubRecords();
    void disabledListFetchesNoPictures();
    void batchChangeIsAllOrNothing();
    void endsWhateverHoldsTheFocus_data();
    void endsWhateverHoldsTheFocus();
    void transferMovesTheStaffMember();
    void deptChooserMovesOnlyWhenConfirmed();
    void saveIsOneTransaction();
    void refusedValueStaysForCorrection_data();
    void refusedValueStaysForCorrection();
    void gridRowsArePostedOrDroppedBeforeSave();
    void picturesRoundTripByteIdentical();
    void untouchedNewSubRecordsAreNotSaved_data();
    void untouchedNewSubRecordsAreNotSaved();
    void deletingAStafferTakesHisRecords();
    void staffNumberTakenMeanwhileIsRefused_data();
    void staffNumberTakenMeanwhileIsRefused();
    void departmentCodeIsTheStoredOne();
    void departmentDeletedMeanwhileIsRefused();
    void recordOfAStafferDeletedMeanwhileIsRefused();
    void departmentWindowSaveShowsInTheArchive();
    void picturesOfTwoClerks();
    void conflictNamesTheStaffAndTakesTheStoredVersion();
    void undecodablePictureShowsNothing();
    void failedPictureReadToldOnce();
    void closeAsksWhenOnlyAPictureChanged();
    void exportWritesTheListedRows();
    void importReloadsTheList();
    void openerKeepsOneChild();
    void moveAwayWaitsForARefusedValue_data();
    void moveAwayWaitsForARefusedValue();
    void refusedValueOnAHiddenTabIsBroughtForward_data();
    void refusedValueOnAHiddenTabIsBroughtForward();
    void focusComesBackToARefusedBox();
    void escapeGivesTheStoredValueBack();
    void printWaitsForARefusedValue_data();
    void printWaitsForARefusedValue();
    void printMenuTellsAFreshRefusalOnce_data();
    void printMenuTellsAFreshRefusalOnce();
};

void TestStafferEditForm::seniority_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QVariant>("expected");
    const QDate day(2000, 12, 31);
    // Today is fixed a day after this date. In mode 0 one month boundary lies between, giving 1;
    // modes 1 and 3 give whole years, 1 and 0 (1 month / 12).
    QTest::newRow("mode 0 months") << day << 0 << QVariant(1);
    QTest::newRow("mode 1 years") << day << 1 << QVariant(1);
    QTest::newRow("mode 2 years plus one") << day << 2 << QVariant(2);
    QTest::newRow("mode 3 months / 12") << day << 3 << QVariant(0);
    // This start lies 11 years less 2 months before today: 130 months, and 130 / 12 = 10 in mode
    // 3.
    QTest::newRow("mode 3 long ago") << QDate(1990, 3, 5) << 3 << QVariant(10);
    // No start date, or a mode the function does not know, gives a null variant rather than 0.
    QTest::newRow("no date") << QDate() << 1 << QVariant();
    // Future dates give negative seniority: 4 months ahead in mode 0. In mode 3, 13 months ahead
    // gives -13 / 12, truncated toward zero to -1.
    QTest::newRow("future mode 0") << QDate(2001, 5, 1) << 0 << QVariant(-4);
    QTest::newRow("future mode 3 toward zero") << QDate(2002, 2, 1) << 3 << QVariant(-1);
    QTest::newRow("unknown mode") << day << 7 << QVariant();
}

void TestStafferEditForm::seniority()
{
    QFETCH(QDate, date);
    QFETCH(int, mode);
    QFETCH(QVariant, expected);
    // Called with today passed explicitly, so the expectations do not depend on the fixture.
    const QVariant got = StafferSeniority(date, QDate(2001, 1, 1), mode);
    // Checks nullness first, so a null result is never compared as 0.
    QCOMPARE(got.isNull(), expected.isNull());
    if (!expected.isNull())
        QCOMPARE(got.toInt(), expected.toInt());
}

void TestStafferEditForm::seniorityColumnsFollowTheMode_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("gl");
    QTest::addColumn<QString>("unit");
    // Only mode 0 counts months. The number column repeats the seniority table for s1's start
    // date.
    QTest::newRow("0") << 0 << "1" << "月";
    QTest::newRow("1") << 1 << "1" << "年";
    QTest::newRow("2") << 2 << "2" << "年";
    QTest::newRow("3") << 3 << "0" << "年";
}

void TestStafferEditForm::seniorityColumnsFollowTheMode()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(int, mode);
    QFETCH(QString, gl);
    QFETCH(QString, unit);
    StaffFixture x;
    SeniorityMode = mode;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s1");
    // Grid columns 19 and 21 are the two seniority columns, and their captions carry the unit.
    QCOMPARE(f.StafferDBGridEh->column(19).caption(), QStringLiteral("工龄[%1]").arg(unit));
    QCOMPARE(f.StafferDBGridEh->column(21).caption(), QStringLiteral("本单位工龄[%1]").arg(unit));
    QCOMPARE(f.Labelgl->text(), unit);
    QCOMPARE(f.Labeldwgl->text(), unit);
    QCOMPARE(x.staff().value("gl").toString(), gl);
    QVERIFY(x.staff().value("bdwgl").isNull());   // no 入职日期
    // The panel editor for gl shows the same value as the list row.
    QCOMPARE(qobject_cast<QLineEdit *>(f.StafferPanel->editor("gl"))->text(), gl);
}

void TestStafferEditForm::filterByNodeAndState_data()
{
    QTest::addColumn<QString>("node");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QStringList>("codes");
    const QString all = QStringLiteral("所有状态的职员档案");
    // Selecting a node lists its whole subtree. The root lists s1, s2 and s3, in code order, never
    // s4 under 02.
    QTest::newRow("root, all states") << "01" << all << QStringList{"A10001", "A10002", "A110001"};
    // Under 0101 only 张三 is 在职: 李四 is 离职, and 王五's state is O'Neil.
    QTest::newRow("subtree 0101, 在职") << "0101" << "在职状态的职员档案" << QStringList{"A10001"};
    QTest::newRow("leaf, 离职") << "010101" << "离职状态的职员档案" << QStringList{};
    QTest::newRow("a quote in the state") << "01" << "O'Neil状态的职员档案" << QStringList{"A110001"};
    QTest::newRow("empty department") << "0102" << all << QStringList{};
}

void TestStafferEditForm::filterByNodeAndState()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, node);
    QFETCH(QString, state);
    QFETCH(QStringList, codes);
    StaffFixture x;
    TStafferEditForm &f = x.open();
    QCOMPARE(f.StateBarCombo->itemText(0), QStringLiteral("所有状态的职员档案"));
    QCOMPARE(f.StateBarCombo->itemText(1), QStringLiteral("在职状态的职员档案"));
    // State first, then node. Both filters apply together whichever changed last.
    x.selectState(state);
    x.selectDept(node);
    QCOMPARE(x.listed(), codes);
    // The editors can be used exactly when someone is listed.
    QCOMPARE(f.StafferPanel->editor("Name")->isEnabled(), !codes.isEmpty());
    // The photo box follows the same rule as the editors: enabled only with a current staff
    // member.
    QCOMPARE(f.PhotoImage->isEnabled(), !codes.isEmpty());
    // Another operator's staff member is never listed, whatever the filter.
    x.selectState(QStringLiteral("所有状态的职员档案"));
    x.selectDept(QStringLiteral("01"));
    QVERIFY(!x.listed().contains(QStringLiteral("A10004")));
}

void TestStafferEditForm::appendSkipsUsedNumbers_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("code");
    // 在职: one listed, A10002 is taken by a row the filter hides.
    QTest::newRow("number of a hidden row") << "在职状态的职员档案" << "A10003";
    // All: three listed, A10004 is taken in the database only (another subtree).
    QTest::newRow("number only in the database") << "所有状态的职员档案" << "A10005";
}

void TestStafferEditForm::appendSkipsUsedNumbers()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, state);
    QFETCH(QString, code);
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.selectState(state);
    x.selectDept(QStringLiteral("0101"));
    // Appending takes the selected node's department: 0101, id d2. The new row is 在职.
    f.AppendBtn->trigger();
    QCOMPARE(x.staff().value("Code").toString(), code);
    QCOMPARE(x.staff().value("State").toString(), QStringLiteral("在职"));
    QCOMPARE(x.staff().value("DeptLvCode").toString(), QStringLiteral("0101"));
    QCOMPARE(x.staff().value("DeptId").toString(), QStringLiteral("d2"));
    // The generated Id is expected to fill 20 characters.
    QCOMPARE(x.staff().value("Id").toString().size(), 20);
    // A second one right after gets the next free number, never the same.
    f.AppendBtn->trigger();
    QVERIFY(x.staff().value("Code").toString() != code);
    QVERIFY(f.SaveBtnClick());
    // Exactly one stored row carries the first number, so the two appends did not collide.
    QCOMPARE(x.stored("select count(*) from H_Staffer where Code=:c", QVariantMap{{"c", code}}).toInt(), 1);

    // An empty department starts at 0001.
    x.selectDept(QStringLiteral("0102"));
    // The list for 财务部 is empty, so its editors are disabled until an append makes a current row.
    QVERIFY(!f.StafferPanel->editor("Name")->isEnabled());
    f.AppendBtn->trigger();
    QCOMPARE(x.staff().value("Code").toString(), QStringLiteral("B10001"));
    QVERIFY(f.StafferPanel->editor("Name")->isEnabled());
    QVERIFY(x.ui.errors().isEmpty());
}

void TestStafferEditForm::appendNeedsADepartment()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    // Set after the fixture and before open(), so the window reads a subtree that has no
    // departments.
    OperatorDeptLvCode = QStringLiteral("09");   // a subtree without departments
    TStafferEditForm &f = x.open();
    QVERIFY(x.staff().isEmpty());
    f.AppendBtn->trigger();
    // The append is refused with a message, and the empty list stays empty.
    QCOMPARE(x.ui.prompter.texts(), QStringList{"没有指定部门，不能添加职员！"});
    QVERIFY(x.staff().isEmpty());
}

void TestStafferEditForm::nameChangeSetsInitials()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s1");
    // The name box is a line edit in the panel; emitting editingFinished stands for leaving the
    // box.
    auto *name = qobject_cast<QLineEdit *>(f.StafferPanel->editor("Name"));
    QVERIFY(name);
    // Twenty characters give twenty initials: the column holds them all.
    const QString longName = QStringLiteral("欧阳张王李赵刘陈杨黄吴周徐孙马朱胡郭何高");
    name->setText(longName);
    Q_EMIT name->editingFinished();
    QCOMPARE(x.staff().value("Name").toString(), longName);
    // Two initials come from the two-character surname 欧阳 and one from each other character:
    // twenty in all.
    QCOMPARE(x.staff().value("PyJm").toString(), QStringLiteral("oyzwlzlcyhwzxsmzhghg"));
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select PyJm from H_Staffer where Id='s1'").toString(), QStringLiteral("oyzwlzlcyhwzxsmzhghg"));
}

void TestStafferEditForm::customAttributesShownAndHidden()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    // Enables attribute 2 under the name 血型 and gives it exactly two options, after clearing any
    // it had.
    StaffFixture::exec("update H_StafferSX set Name='血型', Sfqy=1 where Id=2");
    StaffFixture::exec("delete from H_StafferSXXX where SxId=2");
    StaffFixture::exec("insert into H_StafferSXXX (SxId, Name) values (2, 'A型')");
    StaffFixture::exec("insert into H_StafferSXXX (SxId, Name) values (2, 'B型')");
    TStafferEditForm &f = x.open();
    // Attribute ids are 1-based and the arrays 0-based, so attribute 2 is index 1. The object
    // names keep the 1-based number.
    QCOMPARE(f.MyLabels[1]->objectName(), QStringLiteral("MyLabel2"));
    QCOMPARE(f.MyLabels[1]->text(), QStringLiteral("血型"));
    QVERIFY(!f.MyLabels[1]->isHidden());
    QVERIFY(!f.MyDBComboBoxes[1]->isHidden());
    QVERIFY(f.MyDBComboBoxes[1]->isEnabled());
    QCOMPARE(f.MyDBComboBoxes[1]->objectName(), QStringLiteral("MyDBComboBox2"));
    QCOMPARE(f.MyDBComboBoxes[1]->count(), 2);
    QCOMPARE(f.MyDBComboBoxes[1]->itemText(1), QStringLiteral("B型"));
    // Attribute 2's list column is 42 and is shown. Columns 41 and 61, checked below, stay hidden
    // because their attributes are not in use.
    QCOMPARE(f.StafferDBGridEh->column(42).caption(), QStringLiteral("血型"));
    QVERIFY(f.StafferDBGridEh->column(42).isVisible());
    QCOMPARE(x.staff().field("Zdyxm2").label(), QStringLiteral("血型"));
    // Attributes not in use have neither label, combo nor column, even with rows listed.
    QVERIFY(f.MyLabels[0]->isHidden());
    QVERIFY(f.MyDBComboBoxes[0]->isHidden());
    QVERIFY(!f.StafferDBGridEh->column(41).isVisible());
    QVERIFY(!f.StafferDBGridEh->column(61).isVisible());
    // 设置, 查找 and 批量修改 offer the attribute in use and none of those switched off.
    const QStringList offered = OfferedByListDialogs(*f.StafferDBGridEh, x.staff());
    // Three list dialogs each offer the enabled attribute once. No dialog may offer a switched-off
    // attribute under its generic caption.
    QCOMPARE(offered.filter(QStringLiteral("血型")).size(), 3);
    QVERIFY2(offered.filter(QStringLiteral("自定义属性")).isEmpty(), qPrintable(offered.filter(QStringLiteral("自定义属性")).join(',')));
    // The combo writes the staff row.
    x.gotoStaffer("s1");
    f.MyDBComboBoxes[1]->setCurrentIndex(1);
    // activated is emitted by hand because setCurrentIndex alone does not emit it. The window
    // writes the row on activated.
    Q_EMIT f.MyDBComboBoxes[1]->activated(1);
    QCOMPARE(x.staff().value("Zdyxm2").toString(), QStringLiteral("B型"));
}

void TestStafferEditForm::sequenceNumberFollowsSortAndFilter()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    // Reads 序号 from grid column 0 for each listed row.
    const auto numbers = [&] {
        QStringList n;
        for (int row = 0; row < x.staff().count(); ++row)
            n << f.StafferDBGridEh->cellText(row, 0);
        return n;
    };
    QCOMPARE(numbers(), QStringList({"1", "2", "3"}));
    // The numbers stay 1, 2, 3 in view order after a descending sort. They count list positions,
    // not stored rows.
    x.staff().setSort(QStringLiteral("Code DESC"));
    QCOMPARE(x.listed(), QStringList({"A110001", "A10002", "A10001"}));
    QCOMPARE(numbers(), QStringList({"1", "2", "3"}));
    x.selectState(QStringLiteral("离职状态的职员档案"));
    // Filtering to 离职 leaves only 李四, numbered 1.
    QCOMPARE(numbers(), QStringList({"1"}));
}

void TestStafferEditForm::subListsFollowTheStaffMember()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    auto *exams = f.subRecord("TJJL");
    auto *work = f.subRecord("GZJL");
    // The tab buttons keep their object names.
    QCOMPARE(exams->appendButton->objectName(), QStringLiteral("TJJLAppBtn"));
    QCOMPARE(work->deleteButton->objectName(), QStringLiteral("gzjlDelBtn"));
    x.gotoStaffer("s1");
    QCOMPARE(exams->query->count(), 2);
    // A tab with rows has a writable grid and a visible 删除. An empty tab is read-only and hides 删除
    // but keeps 增加.
    QVERIFY(!exams->grid->isReadOnly());
    QVERIFY(!exams->deleteButton->isHidden());
    QCOMPARE(work->query->count(), 0);
    QVERIFY(work->grid->isReadOnly());
    QVERIFY(work->deleteButton->isHidden());
    QVERIFY(!work->appendButton->isHidden());

    // An edit of A's examination, kept when moving to B and written by the save.
    exams->query->edit();
    exams->query->setValue(QStringLiteral("Tjqk"), QStringLiteral("复查"));
    exams->query->post();
    // Moving to s3 re-reads both tabs for him. The posted edit of s1's examination stays in the
    // cache, to be saved below.
    x.gotoStaffer("s3");
    QCOMPARE(exams->query->count(), 0);
    QCOMPARE(work->query->count(), 1);
    QCOMPARE(work->query->value("Dwmc").toString(), QStringLiteral("旧单位"));

    // 增加 on an empty tab: the grid becomes writable, 删除 shows; deleting the last hides it.
    exams->appendButton->click();
    // 增加 gives the new row the current staff member's Id.
    QCOMPARE(exams->query->count(), 1);
    QCOMPARE(exams->query->value("StafferId").toString(), QStringLiteral("s3"));
    QVERIFY(!exams->grid->isReadOnly());
    QVERIFY(!exams->deleteButton->isHidden());
    exams->deleteButton->click();
    QCOMPARE(exams->query->count(), 0);
    QVERIFY(exams->grid->isReadOnly());
    QVERIFY(exams->deleteButton->isHidden());

    // Rows added by 增加 that nothing was typed into are no change and are not stored.
    exams->appendButton->click();
    exams->appendButton->click();
    // The save stores the kept edit and drops the two untouched rows, so s3 ends with no
    // examinations and nothing stays pending.
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select count(*) from H_TJJL where Tjqk=:q", QVariantMap{{"q", QStringLiteral("复查")}}).toInt(), 1);
    QCOMPARE(x.stored("select count(*) from H_TJJL where StafferId='s3'").toInt(), 0);
    QVERIFY(!f.hasPendingUpdates());
}

// On a full screen the tabs below the list take the height their editors need, the list the rest.
void TestStafferEditForm::photographSeenWholeFromTheMenu()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    // Custom attributes in use under names as long as their column takes.
    AppDb().execute(QStringLiteral("update H_StafferSX set Sfqy=1, Name=:n where Id<=3"),
                    QVariantMap{{"n", QString(100, QChar(0x5C5E))}});
    // The check opens the window through the given opener, as the menu does.
    CheckPhotographSeenWhole(&OpenStafferEditForm);
}

void TestStafferEditForm::tabsTakeWhatTheyNeed()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    // Hands the list, the tab control and the photo box to the shared layout check.
    CheckFullScreenLayout(f, f.StafferDBGridEh, f.StafferPageControl, f.PhotoImage);
}

// 增加 stays where it is when 删除 appears, so a second click on it adds again and never deletes.
void TestStafferEditForm::subRecordAppendNeverMoves()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    f.resize(1600, 1000);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    // Runs once for each sub-record tab, always on s2, who has no records of any kind.
    for (auto &tab : f.subRecords) {
        f.StafferPageControl->setCurrentWidget(tab.grid->parentWidget());
        x.gotoStaffer("s2");   // nothing of any kind
        QVERIFY(tab.deleteButton->isHidden());
        QApplication::processEvents();
        // Records 增加's rectangle in window coordinates before the click, to compare after 删除
        // appears.
        const QRect append(tab.appendButton->mapTo(&f, QPoint(0, 0)), tab.appendButton->size());
        const QPoint spot = append.center();
        // Clicking at the window point, rather than on the button itself, proves the button is
        // what a real click there would hit.
        QCOMPARE(f.childAt(spot), tab.appendButton);
        QTest::mouseClick(f.childAt(spot), Qt::LeftButton);
        QApplication::processEvents();
        QVERIFY(!tab.deleteButton->isHidden());
        QCOMPARE(QRect(tab.appendButton->mapTo(&f, QPoint(0, 0)), tab.appendButton->size()), append);
        // 删除 must appear beside 增加, not over it.
        QVERIFY(!QRect(tab.deleteButton->mapTo(&f, QPoint(0, 0)), tab.deleteButton->size()).intersects(append));
        QCOMPARE(f.childAt(spot), tab.appendButton);
        QTest::mouseClick(f.childAt(spot), Qt::LeftButton);
        // 增加 again: the untouched first row gives way to the second (删除 would leave none).
        QVERIFY2(tab.query->count() == 1, qPrintable(tab.kind->name));
        // The second 增加 leaves one row, still in insert state: the untouched first row was dropped
        // for the new one, not deleted.
        QVERIFY2(tab.query->state() == DataSet::State::Insert, qPrintable(tab.kind->name));
    }
}

// 培训费 typed as "abc" is told once under its caption, stays in its cell to be corrected, and
// 保存 waits for it; corrected, it is saved.
void TestStafferEditForm::refusedSubRecordValueWaitsForCorrection()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    f.resize(1600, 1000);
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    x.gotoStaffer("s1");
    // Finds the 培训记录 tab by its caption.
    auto tab = std::find_if(f.subRecords.begin(), f.subRecords.end(),
                            [](const auto &t) { return t.kind->tab == QStringLiteral("培训记录"); });
    QVERIFY(tab != f.subRecords.end());
    f.StafferPageControl->setCurrentWidget(tab->grid->parentWidget());
    tab->appendButton->click();
    DataGrid *grid = tab->grid;
    grid->setCurrentCell(0, grid->columnByField(QStringLiteral("PXFY"))->index());
    grid->setFocus();
    grid->edit(grid->currentIndex());
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The refusal names the column caption 培训费 and the typed text.
    const QString refused = QStringLiteral("字段“培训费”的值“abc”类型不符");
    QCOMPARE(x.ui.prompter.texts(), QStringList{refused});
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("abc"));

    // Closing waits for it too, telling it once and asking nothing about a text that cannot be
    // saved.
    QVERIFY(!f.mayClose());
    // Each further try adds exactly one more copy of the same message.
    QCOMPARE(x.ui.prompter.texts(), (QStringList{refused, refused}));
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("abc"));

    QVERIFY(!f.SaveBtnClick());
    QCOMPARE(x.ui.prompter.texts(), (QStringList{refused, refused, refused}));
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("abc"));
    // The new row with the refused value stays pending, and nothing is written.
    QVERIFY(f.hasPendingUpdates());

    editor->setText(QStringLiteral("120.5"));
    // Corrected in place, the value is taken by the save with no further message; the message
    // count stays at 3.
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.ui.prompter.texts().size(), 3);
    QCOMPARE(x.stored(QStringLiteral("select PXFY from H_PXJL where StafferId = 's1'")).toDouble(), 120.5);
}

// Sub-records made elsewhere without a staff member (StafferId null or '') show under nobody.
void TestStafferEditForm::noStafferShowsNoSubRecords()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    // Each sub-record table gets one row with a NULL StafferId and one with an empty one.
    for (const SubRecordKind &kind : SubRecordKinds()) {
        AppDb().execute(QStringLiteral("insert into ") + kind.table + QStringLiteral(" (StafferId) values (null)"));
        AppDb().execute(QStringLiteral("insert into ") + kind.table + QStringLiteral(" (StafferId) values ('')"));
    }
    TStafferEditForm &f = x.open();
    x.selectDept(QStringLiteral("0102"));   // 财务部 has no staff
    QVERIFY(x.staff().isEmpty());
    for (auto &tab : f.subRecords) {
        QVERIFY2(tab.query->isEmpty(), qPrintable(tab.kind->name));
        QVERIFY(tab.deleteButton->isHidden());
        // With no current staff member, 删除 and 增加 on each tab must change nothing.
        tab.deleteButton->click();
        tab.appendButton->click();
        QVERIFY2(tab.query->isEmpty(), qPrintable(tab.kind->name));
    }
    QVERIFY(!f.hasPendingUpdates());
    x.selectDept(QStringLiteral("0101"));
    x.gotoStaffer("s2");
    // s2's tabs must not pick up the empty-id rows either.
    for (auto &tab : f.subRecords)
        QVERIFY2(tab.query->isEmpty(), qPrintable(tab.kind->name));
}

// A batch change or a current-archive print walks the list with its controls disabled: no staff
// member's pictures are fetched on the way (one cache row a fetch), only the current one's after.
// 批量修改 changes every listed staff member or none: an empty 试用期限 stays empty under 加, and
// one value that cannot take the change keeps every row as it was, naming the staff member, the
// field and why. The sub-record lists follow the row the change ended on.
void TestStafferEditForm::batchChangeIsAllOrNothing()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    // Seeds the values used below: 试用期限 3, empty and 6, and 办公电话 100, 200 and x9, where x9 is not
    // a number.
    StaffFixture::exec("update H_Staffer set Syqx=3, BGDH='100' where Id='s1'");
    StaffFixture::exec("update H_Staffer set BGDH='200' where Id='s2'");
    StaffFixture::exec("update H_Staffer set Syqx=6, BGDH='x9' where Id='s3'");
    TStafferEditForm &f = x.open();
    x.selectDept(QStringLiteral("0101"));   // 张三, 李四, and 王五 of 招聘组
    QCOMPARE(x.staff().count(), 3);
    DataSet *workHistory = f.subRecord(QStringLiteral("GZJL"))->query;
    // Drives the batch dialog that ChangBtn shows modally: field by caption, mode, operand, then
    // 确定 and close.
    const auto batch = [&](const QString &field, int mode, const QString &operand) {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [=] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TBatchModifForm *>(w); d && d->isVisible()) {
                    timer->stop();
                    timer->deleteLater();
                    d->xmComboBox->setCurrentText(field);
                    d->MSComboBox->setCurrentIndex(mode);
                    d->NRTextEdit->setText(operand);
                    d->OkBtnClick();
                    d->CloseBtnClick();
                }
        });
        timer->start();
        f.ChangBtn->trigger();
    };
    // Walks the three staff members by Id. It leaves s3 current, and the check after the first
    // batch was already made before this ran.
    const auto column = [&](const char *field) {
        QStringList values;
        for (const char *id : {"s1", "s2", "s3"}) {
            x.gotoStaffer(QString::fromLatin1(id));
            values << x.staff().value(QString::fromLatin1(field)).toString();
        }
        return values;
    };

    // Mode 1 adds: 3 + 10 = 13 and 6 + 10 = 16, while 李四's empty value stays empty.
    batch(QStringLiteral("试用期限"), 1, QStringLiteral("10"));
    QCOMPARE(x.ui.prompter.texts(), QStringList());
    // The batch ends on the last listed row, s3, and the work-history tab shows his one row.
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s3"));
    QCOMPARE(workHistory->count(), 1);   // 王五's
    QCOMPARE(column("Syqx"), (QStringList{"13", "", "16"}));

    // 王五's x9 cannot take an addition. Nothing changes, and the window's name fields (职工编号, 职工姓名)
    // identify him in the message.
    batch(QStringLiteral("办公电话"), 1, QStringLiteral("10"));
    QCOMPARE(x.ui.prompter.texts(),
             QStringList{QStringLiteral("修改失败！\n职工编号“A110001”，职工姓名“王五”：字段“办公电话”的值“x9”不是数值。\n"
                                        "所有记录均未修改。")});
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s3"));
    QCOMPARE(column("BGDH"), (QStringList{"100", "200", "x9"}));
    QCOMPARE(column("Syqx"), (QStringList{"13", "", "16"}));

    // Without the window's button too, the lists follow once the change has ended.
    x.gotoStaffer(QStringLiteral("s1"));
    QCOMPARE(workHistory->count(), 0);
    // A dialog bound to the staff list directly, outside the window's button. Mode stays at its
    // default, replace, so all three get 300.
    TBatchModifForm direct;
    direct.LoadFields(x.staff());
    direct.TargetDataSet = &x.staff();
    direct.xmComboBox->setCurrentText(QStringLiteral("办公电话"));
    direct.NRTextEdit->setText(QStringLiteral("300"));
    direct.OkBtnClick();
    // The dialog still walks the list; it ends on s3, and the work-history tab follows him.
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s3"));
    QCOMPARE(workHistory->count(), 1);

    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored(QStringLiteral("select count(*) from H_Staffer where Syqx is null and Id='s2'")).toInt(), 1);
    // Stored 试用期限 sum: 13 + 16 = 29. 李四 and 赵六 have none.
    QCOMPARE(x.stored(QStringLiteral("select sum(Syqx) from H_Staffer")).toInt(), 29);
    QCOMPARE(x.stored(QStringLiteral("select count(*) from H_Staffer where BGDH='300'")).toInt(), 3);
}

void TestStafferEditForm::endsWhateverHoldsTheFocus_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    // One row per kind of editor: a line, a number and a date that refuse text, a suggest list, a
    // memo, and a sub-record grid cell.
    QTest::newRow("line") << "Name" << "x";
    QTest::newRow("number refused") << "Syqx" << "abc";
    QTest::newRow("date refused") << "CSRQ" << "abc";
    QTest::newRow("suggest list") << "HYZK" << "x";
    QTest::newRow("memo") << "MyMemo" << "x";
    QTest::newRow("sub-record cell") << "PXFY" << "abc";
}

// The window deleted while one of its editors has the focus, with text typed into it, ends
// without writing or telling anything.
void TestStafferEditForm::endsWhateverHoldsTheFocus()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    f.resize(1600, 1000);
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    x.gotoStaffer("s1");
    QWidget *editor = nullptr;
    if (field == QLatin1String("PXFY")) {
        auto *tab = f.subRecord(QStringLiteral("PXJL"));
        QVERIFY(tab);
        f.StafferPageControl->setCurrentWidget(tab->grid->parentWidget());
        tab->appendButton->click();
        // For the cell case a new 培训记录 row is added and its 培训费 cell opened for editing.
        tab->grid->setCurrentCell(0, tab->grid->columnByField(field)->index());
        tab->grid->setFocus();
        tab->grid->edit(tab->grid->currentIndex());
        editor = tab->grid->viewport()->findChild<QLineEdit *>();
    } else {
        editor = f.StafferPanel->editor(field);
        // For a panel editor, the tab page that contains it is brought forward so it can take the
        // focus.
        for (int i = 0; i < f.StafferPageControl->count(); ++i)
            if (f.StafferPageControl->widget(i)->isAncestorOf(editor))
                f.StafferPageControl->setCurrentIndex(i);
    }
    QVERIFY(editor);
    editor->setFocus();
    QTRY_VERIFY(editor->hasFocus());
    // Types into whatever child actually holds the focus, for example a combo's inner line edit.
    QTest::keyClicks(QApplication::focusWidget(), typed);
    // Deletes the window while its editor holds the focus with unfinished text.
    x.form.reset();
    // Lets deferred deletes and queued focus events run, so a late refusal or write would show up
    // here.
    QCoreApplication::processEvents();
    QVERIFY(x.ui.prompter.shown().isEmpty());
    QVERIFY(x.ui.errors().isEmpty());
}

void TestStafferEditForm::disabledListFetchesNoPictures()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    // Thirty more 在职 staff under 人事部, numbered A10010 to A10039, so the root lists 33.
    for (int i = 10; i < 40; ++i) {
        const QByteArray id = "n" + QByteArray::number(i);
        const QByteArray code = "A100" + QByteArray::number(i);
        StaffFixture::addStaffer(id.constData(), code.constData(), "新人", "0101", "在职", {});
    }
    TStafferEditForm &f = x.open();
    QCOMPARE(x.staff().count(), 33);
    // Opening fetches pictures for the first current staff member only: one cache row.
    QCOMPARE(f.PhotoADOQuery->count(), 1);   // the first staff member's

    auto *timer = new QTimer;
    timer->setInterval(5);
    const QString phone = x.staff().field(QStringLiteral("BGDH")).label();
    // The timer answers the batch dialog by the field's caption, read from the list's field label.
    QObject::connect(timer, &QTimer::timeout, [timer, phone] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TBatchModifForm *>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                d->xmComboBox->setCurrentText(phone);
                d->NRTextEdit->setText(QStringLiteral("010-1234"));
                d->OkBtnClick();
                d->CloseBtnClick();
            }
    });
    timer->start();
    f.ChangBtn->trigger();
    x.staff().first();
    QCOMPARE(x.staff().value("BGDH").toString(), QStringLiteral("010-1234"));
    x.staff().last();
    QCOMPARE(x.staff().value("BGDH").toString(), QStringLiteral("010-1234"));
    // After walking 33 rows the picture cache holds at most the starting staff member's row and
    // the one the batch ended on.
    QVERIFY(f.PhotoADOQuery->count() <= 2);

    // Printing the current archive reduces the list to him and back: no fetch either.
    const QString reports = x.t.programDir() + QStringLiteral("/Reports/");
    QDir().mkpath(reports);
    // The archive report template must exist in the program's Reports directory for the print
    // command to run.
    QVERIFY(QFile::copy(QStringLiteral(QUENDREL_REPORTS_DIR "/StafferDA.rmf"), reports + QStringLiteral("StafferDA.rmf")));
    x.gotoStaffer("s1");
    const int fetched = f.PhotoADOQuery->count();
    QString pictureRow;
    // Replaces the report display, recording whose picture row is current while the report would
    // show.
    ArchivePrinting::reportShower() = [&](Report &, QWidget *) {
        pictureRow = f.PhotoADOQuery->value(QStringLiteral("Id")).toString();
    };
    // Restores the normal report display even if a check fails first.
    const auto restore = qScopeGuard([] {
        ArchivePrinting::reportShower() = [](Report &r, QWidget *parent) { r.ShowReport(parent); };
    });
    f.Printing->PrintDaBtn->trigger();
    QCOMPARE(pictureRow, QStringLiteral("s1"));
    // s1's pictures were already fetched, so printing his archive adds no cache row.
    QCOMPARE(f.PhotoADOQuery->count(), fetched);
}

void TestStafferEditForm::transferMovesTheStaffMember()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s1");
    auto *transfers = f.subRecord("DDJL");
    transfers->appendButton->click();
    transfers->query->edit();
    // Only the 调后部门 (DHBMName) moves the staff member. Setting 调前部门 leaves his department as it
    // was.
    transfers->query->setValue(QStringLiteral("DqbmName"), QStringLiteral("人事部"));
    QCOMPARE(x.staff().value("DeptLvCode").toString(), QStringLiteral("0101"));   // 调前部门 moves nobody
    transfers->query->setValue(QStringLiteral("DHBMName"), QStringLiteral("财务部"));
    transfers->query->post();
    // Posting resolves the department name to its code 0102 in the record and moves s1 in the
    // list, department name included.
    QCOMPARE(transfers->query->value("DHBM").toString(), QStringLiteral("0102"));
    QCOMPARE(x.staff().value("Id").toString(), QStringLiteral("s1"));
    QCOMPARE(x.staff().value("DeptLvCode").toString(), QStringLiteral("0102"));
    QCOMPARE(x.staff().value("DeptName").toString(), QStringLiteral("财务部"));
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select DeptLvCode from H_Staffer where Id='s1'").toString(), QStringLiteral("0102"));
    // The save stores the move as both the department code and the department id, d4.
    QCOMPARE(x.stored("select DeptId from H_Staffer where Id='s1'").toString(), QStringLiteral("d4"));
    QCOMPARE(x.stored("select DHBM from H_DDJL where StafferId='s1'").toString(), QStringLiteral("0102"));
}

void TestStafferEditForm::deptChooserMovesOnlyWhenConfirmed()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s1");
    // Answers the department chooser that the button opens modally. It selects 招聘组 by LvCode and
    // then confirms or closes.
    const auto choose = [&](bool confirm) {
        auto *timer = new QTimer;
        timer->setInterval(5);
        QObject::connect(timer, &QTimer::timeout, [timer, confirm] {
            for (QWidget *w : QApplication::topLevelWidgets())
                if (auto *d = qobject_cast<TChooseDeptForm *>(w); d && d->isVisible()) {
                    timer->stop();
                    timer->deleteLater();
                    d->DeptADOQuery->locate(QStringLiteral("LvCode"), QStringLiteral("010101"));
                    (confirm ? d->OKBtn : d->CloseBtn)->trigger();
                }
        });
        timer->start();
        f.DeptNameDBButtonEditPropertiesButtonClick();
    };
    choose(false);
    QCOMPARE(x.staff().value("DeptLvCode").toString(), QStringLiteral("0101"));
    choose(true);
    QCOMPARE(x.staff().value("DeptLvCode").toString(), QStringLiteral("010101"));
    QCOMPARE(x.staff().value("DeptId").toString(), QStringLiteral("d3"));
    // The department editor is a button edit. Its inner line edit shows the chosen name.
    QCOMPARE(f.StafferPanel->editor("DeptName")->findChild<QLineEdit *>()->text(),
             QStringLiteral("招聘组"));
}

void TestStafferEditForm::saveIsOneTransaction()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.selectDept(QStringLiteral("0102"));
    // A new staff member in 财务部 with a loaded photo, both pending, before the edit of s1's
    // examination.
    f.AppendBtn->trigger();
    const QString newId = x.staff().value("Id").toString();
    x.ui.fileDialogs.choose(x.jpegFile("new.jpg", Qt::red));
    f.PhotoImage->loadItem->trigger();
    x.selectDept(QStringLiteral("0101"));
    x.gotoStaffer("s1");
    auto *exams = f.subRecord("TJJL");
    exams->query->first();
    const int examId = exams->query->value("Id").toInt();
    exams->query->edit();
    exams->query->setValue(QStringLiteral("Tjyy"), QStringLiteral("中心医院"));
    exams->query->post();
    // Another operator changed the examination meanwhile: its update finds no row, half-way.
    AppDb().execute(QStringLiteral("update H_TJJL set Tjyy='别处' where Id=:id"), QVariantMap{{"id", examId}});
    // No keeps every edit pending rather than taking the stored rows.
    x.ui.prompter.answer(Prompter::Answer::No);
    QVERIFY(!f.SaveBtnClick());
    QCOMPARE(x.ui.prompter.texts(), (QStringList{conflictMessage({QStringLiteral("A10001 张三 体检记录")}), kConflictQuestion}));
    // The insert made before the failure is not stored: the whole save is one transaction.
    QCOMPARE(x.stored("select count(*) from H_Staffer where Id=:id", QVariantMap{{"id", newId}}).toInt(), 0);
    QVERIFY(f.hasPendingUpdates());
    // The save returns to the staff member who was current, and his examinations are listed again.
    QCOMPARE(x.staff().value("Id").toString(), QStringLiteral("s1"));   // where it was
    QCOMPARE(exams->query->count(), 2);
    // Closing with Yes and a save that fails again keeps the window open, with every change.
    x.ui.prompter.answer({Prompter::Answer::Yes, Prompter::Answer::No});
    QVERIFY(!f.mayClose());
    QCOMPARE(x.ui.prompter.last().message.text, kConflictQuestion);
    QVERIFY(f.hasPendingUpdates());

    // Once the conflict is gone, the same changes go in: the new staff member first, then his photo.
    AppDb().execute(QStringLiteral("update H_TJJL set Tjyy='人民医院' where Id=:id"), QVariantMap{{"id", examId}});
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select count(*) from H_Staffer where Id=:id", QVariantMap{{"id", newId}}).toInt(), 1);
    QCOMPARE(x.stored("select Photo from H_Staffer where Id=:id", QVariantMap{{"id", newId}}).toByteArray(),
             StaffFixture::bytesOf(x.files.filePath("new.jpg")));
    QCOMPARE(x.stored("select Tjyy from H_TJJL where Id=:id", QVariantMap{{"id", examId}}).toString(), QStringLiteral("中心医院"));
    QVERIFY(!f.hasPendingUpdates());
}

void TestStafferEditForm::refusedValueStaysForCorrection_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("refusal");   // the message after the caption
    QTest::addColumn<QString>("corrected");
    // One row per kind of refusal: text in a number field, 51 characters where the column takes
    // 50, and text in a date field.
    QTest::newRow("number") << "Syqx" << "abc" << "的值“abc”类型不符" << "60";
    QTest::newRow("too long") << "BYXX" << QString(51, QLatin1Char('x')) << "最多50个字符" << "师范学院";
    QTest::newRow("no date") << "BYRQ" << "abc" << "的值“abc”类型不符" << "1995-07-01";
}

// A value the field refuses is told once when the operator leaves its box, and stays there, with
// the focus, to be corrected; 保存 and 增加 wait for it and write nothing meanwhile.
void TestStafferEditForm::refusedValueStaysForCorrection()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, refusal);
    QFETCH(QString, corrected);
    StaffFixture x;
    TStafferEditForm &f = x.open();
    f.show();
    QVERIFY(QTest::qWaitForWindowExposed(&f));
    x.selectDept(QStringLiteral("0101"));
    x.gotoStaffer("s1");
    auto *edit = qobject_cast<QLineEdit *>(f.StafferPanel->editor(field));
    QVERIFY(edit);
    // The stored value before the edit, compared after the failed save to prove nothing was
    // written.
    const QString storedBefore = x.stored(QStringLiteral("select %1 from H_Staffer where Id='s1'").arg(field)).toString();
    const QString message = QStringLiteral("字段“%1”").arg(f.StafferPanel->label(field)->text()) + refusal;

    // The message box takes the focus from the box, which then finishes its editing again.
    struct FocusTakingPrompter : ScriptedPrompter {
        // Set only for the first prompt. std::exchange clears it, so the emission inside present
        // cannot recurse into a second one.
        QLineEdit *edit = nullptr;
        QString textThen;
        // Emits editingFinished from the box during the first prompt, as a real message box taking
        // the focus would. The window must not tell the refusal a second time for it.
        Answer present(const Message &m) override
        {
            if (QLineEdit *leaving = std::exchange(edit, nullptr)) {
                textThen = leaving->text();
                Q_EMIT leaving->editingFinished();
            }
            return ScriptedPrompter::present(m);
        }
    } focusTaking;
    focusTaking.edit = edit;
    // Installs this prompter for the test. The scope guard puts the fixture's prompter back, even
    // on failure.
    UiServices::setPrompter(&focusTaking);
    const auto restore = qScopeGuard([&x] { UiServices::setPrompter(&x.ui.prompter); });
    edit->setFocus();
    edit->setText(typed);
    Q_EMIT edit->editingFinished();   // Tab
    QCOMPARE(focusTaking.texts(), QStringList{message});
    // The box still held the refused text when the prompt took the focus.
    QCOMPARE(focusTaking.textThen, typed);
    QCOMPARE(edit->text(), typed);
    QCOMPARE(QApplication::focusWidget(), edit);

    QVERIFY(!f.SaveBtnClick());
    QCOMPARE(focusTaking.texts(), (QStringList{message, message}));
    QCOMPARE(edit->text(), typed);
    QCOMPARE(x.stored(QStringLiteral("select %1 from H_Staffer where Id='s1'").arg(field)).toString(), storedBefore);
    const int listed = x.staff().count();
    // 增加 waits too. No row is added and s1 stays current with the refused text.
    f.AppendBtn->trigger();
    QCOMPARE(x.staff().count(), listed);
    QCOMPARE(x.staff().value("Id").toString(), QStringLiteral("s1"));
    QCOMPARE(edit->text(), typed);

    edit->setText(corrected);
    // With the corrected text the save succeeds without a further message; the count stays at 3.
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(focusTaking.texts().size(), 3);
    const QVariant stored = x.stored(QStringLiteral("select %1 from H_Staffer where Id='s1'").arg(field));
    // A date is compared as a date because its string form depends on the driver.
    if (field == QLatin1String("BYRQ"))
        QCOMPARE(stored.toDate(), QDate(1995, 7, 1));
    else
        QCOMPARE(stored.toString(), corrected);
    QCOMPARE(edit->text(), corrected);
}

void TestStafferEditForm::gridRowsArePostedOrDroppedBeforeSave()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s2");
    auto *exams = f.subRecord("TJJL");
    // A row being typed into the grid is posted by the save; an untouched one is dropped.
    exams->query->append();
    exams->query->setValue(QStringLiteral("Tjyy"), QStringLiteral("新医院"));
    QVERIFY(f.SaveBtnClick());
    // The save posted the row and stored it under the current staff member, s2.
    QCOMPARE(x.stored("select StafferId from H_TJJL where Tjyy=:y", QVariantMap{{"y", QStringLiteral("新医院")}}).toString(),
             QStringLiteral("s2"));
    exams->query->append();
    QVERIFY(f.SaveBtnClick());
    // The untouched second row was dropped, so s2 still has one examination.
    QCOMPARE(x.stored("select count(*) from H_TJJL where StafferId='s2'").toInt(), 1);
    QVERIFY(!f.hasPendingUpdates());
}

void TestStafferEditForm::picturesRoundTripByteIdentical()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s1");
    const QString photo = x.jpegFile("photo.jpg", Qt::blue);
    const QString left = x.jpegFile("left.jpg", Qt::green);
    x.ui.fileDialogs.choose(photo);
    f.PhotoImage->loadItem->trigger();
    x.ui.fileDialogs.choose(left);
    f.LeftImage->loadItem->trigger();
    // Loading from the file dialog marks the picture as changed.
    QVERIFY(f.PhotoImage->hasPicture());
    QVERIFY(f.SaveBtnClick());
    // Stored bytes equal the chosen files' bytes: the pictures are stored as read, not re-encoded.
    QCOMPARE(x.stored("select Photo from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(photo));
    QCOMPARE(x.stored("select Lefthand from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(left));
    QVERIFY(x.stored("select Righthand from H_Staffer where Id='s1'").isNull());

    // Saved pictures are not written again by a later save: another's change stays.
    AppDb().execute(QStringLiteral("update H_Staffer set Righthand=:r where Id='s1'"),
                    QVariantMap{{"r", StaffFixture::bytesOf(left)}});
    x.gotoStaffer("s2");
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select Righthand from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(left));

    // Written to a file exactly as stored; a fresh window fetches and shows them.
    f.close();
    // open() destroys the old window and reads a fresh one, which fetches the stored pictures.
    TStafferEditForm &g = x.open();
    x.gotoStaffer("s1");
    QCOMPARE(g.PhotoImage->bytes(), StaffFixture::bytesOf(photo));
    QVERIFY(g.LeftImage->hasPicture());
    const QString copy = x.files.filePath("copy.jpg");
    x.ui.fileDialogs.choose(copy);
    // saveItem writes the held bytes to the chosen file unchanged.
    g.PhotoImage->saveItem->trigger();
    QCOMPARE(StaffFixture::bytesOf(copy), StaffFixture::bytesOf(photo));

    // Cleared and saved: null in the database; the palm prints stay.
    g.PhotoImage->clearItem->trigger();
    // Clearing counts as a change: the save stores NULL for the photo only.
    QVERIFY(!g.PhotoImage->hasPicture());
    QVERIFY(g.SaveBtnClick());
    QVERIFY(x.stored("select Photo from H_Staffer where Id='s1'").isNull());
    QCOMPARE(x.stored("select Lefthand from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(left));
    QVERIFY(x.ui.errors().isEmpty());
}

void TestStafferEditForm::failedPictureReadToldOnce()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    // s2 gets a stored left palm print, so the check has a picture to read on moving to him.
    AppDb().execute(QStringLiteral("update H_Staffer set Lefthand=:l where Id='s2'"),
                    QVariantMap{{"l", StaffFixture::bytesOf(x.jpegFile("left.jpg", Qt::green))}});
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s1");
    CheckFailedPictureReadToldOnce(f, x.staff(), x.ui.prompter, QStringLiteral("s2"));
}

// Two clerks' windows on one staff member: each writes only the pictures he changed, and one
// that the other changed since it was read is a conflict.
void TestStafferEditForm::picturesOfTwoClerks()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    Clerks clerks(x.t);
    TStafferEditForm &mine = x.open();
    x.gotoStaffer("s1");
    clerks.swap();
    TStafferEditForm theirs;
    // Their window is built on the other connection. Locating s1 fetches his pictures as they
    // stand then, which is none.
    QVERIFY(theirs.StafferADOQuery->locate(QStringLiteral("Id"), QStringLiteral("s1")));   // his pictures fetched
    QVERIFY(!theirs.PhotoImage->hasPicture());
    clerks.swap();

    const QString photo = x.jpegFile("photo.jpg", Qt::blue);
    x.ui.fileDialogs.choose(photo);
    mine.PhotoImage->loadItem->trigger();
    // My photo is saved through the program's own connection.
    QVERIFY(mine.SaveBtnClick());

    // The other clerk's left palm print leaves the photograph he never touched.
    clerks.swap();
    const QString left = x.jpegFile("left.jpg", Qt::green);
    x.ui.fileDialogs.choose(left);
    // Their window changed only the left palm print. Saving it writes that column alone, so my
    // photo stays.
    theirs.LeftImage->loadItem->trigger();
    QVERIFY(theirs.SaveBtnClick());
    QCOMPARE(x.stored("select Photo from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(photo));
    QCOMPARE(x.stored("select Lefthand from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(left));

    // His own photograph too, with a right palm print: the photograph stored now is not the one
    // he read. Nothing of the save is stored, and both stay pending.
    const QString ownPhoto = x.jpegFile("own.jpg", Qt::red);
    const QString right = x.jpegFile("right.jpg", Qt::yellow);
    x.ui.fileDialogs.choose(ownPhoto);
    // Their photo change now meets a stored photo that differs from the one they read: a conflict
    // named "照片".
    theirs.PhotoImage->loadItem->trigger();
    x.ui.fileDialogs.choose(right);
    theirs.RightImage->loadItem->trigger();
    x.ui.prompter.clear();
    x.ui.prompter.answer(Prompter::Answer::No);
    QVERIFY(!theirs.SaveBtnClick());
    QCOMPARE(x.ui.prompter.texts(), (QStringList{conflictMessage({QStringLiteral("A10001 张三 照片")}), kConflictQuestion}));
    QCOMPARE(x.stored("select Photo from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(photo));
    // Nothing of that save is stored, not even the right palm print.
    QVERIFY(x.stored("select Righthand from H_Staffer where Id='s1'").isNull());
    QVERIFY(theirs.hasPendingUpdates());
    QCOMPARE(theirs.PhotoImage->bytes(), StaffFixture::bytesOf(ownPhoto));

    // Taking the stored photograph keeps the right palm print pending; the next 保存 stores it.
    x.ui.prompter.answer(Prompter::Answer::Yes);
    QVERIFY(!theirs.SaveBtnClick());
    QCOMPARE(theirs.PhotoImage->bytes(), StaffFixture::bytesOf(photo));
    QCOMPARE(theirs.RightImage->bytes(), StaffFixture::bytesOf(right));
    QVERIFY(theirs.hasPendingUpdates());
    QVERIFY(theirs.SaveBtnClick());
    QCOMPARE(x.stored("select Photo from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(photo));
    QCOMPARE(x.stored("select Righthand from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(right));
    QCOMPARE(x.stored("select Lefthand from H_Staffer where Id='s1'").toByteArray(), StaffFixture::bytesOf(left));
    QVERIFY(!theirs.hasPendingUpdates());
    QVERIFY(x.ui.errors().isEmpty());
}

// One clerk's save meets rows the other changed: the message names every one of them as the
// window shows them; taking their stored version keeps his other edits, which the next 保存 stores.
void TestStafferEditForm::conflictNamesTheStaffAndTakesTheStoredVersion()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    Clerks clerks(x.t);
    TStafferEditForm &mine = x.open();
    clerks.swap();
    TStafferEditForm theirs;
    clerks.swap();
    // Edits one field and posts it, leaving the change in the window's cache.
    const auto edit = [](DataSet *set, const char *field, const QString &value) {
        set->edit();
        set->setValue(QString::fromLatin1(field), value);
        set->post();
    };

    x.gotoStaffer("s1");
    edit(mine.StafferADOQuery, "Name", QStringLiteral("张三丰"));
    DataSet *myExams = mine.subRecord("TJJL")->query;
    myExams->first();
    const QVariant examId = myExams->value("Id");
    edit(myExams, "Tjyy", QStringLiteral("中心医院"));
    // My save stores s1's new name and the examination change first.
    QVERIFY(mine.SaveBtnClick());

    clerks.swap();
    DataSet *staff = theirs.StafferADOQuery;
    QVERIFY(staff->locate(QStringLiteral("Id"), QStringLiteral("s1")));
    // Their edits of s1 and the same examination now conflict with mine. The edit of s2 does not
    // conflict.
    edit(staff, "Name", QStringLiteral("张叁"));
    DataSet *exams = theirs.subRecord("TJJL")->query;
    QVERIFY(exams->locate(QStringLiteral("Id"), examId));
    edit(exams, "Tjyy", QStringLiteral("别处医院"));
    QVERIFY(staff->locate(QStringLiteral("Id"), QStringLiteral("s2")));
    edit(staff, "Name", QStringLiteral("李思"));

    x.ui.prompter.clear();
    x.ui.prompter.answer(Prompter::Answer::No);
    QVERIFY(!theirs.SaveBtnClick());
    // The conflict names the rows as their window shows them, with the name 张叁, and the
    // examination row under its staff member.
    QCOMPARE(x.ui.prompter.texts(),
             (QStringList{conflictMessage({QStringLiteral("A10001 张叁"), QStringLiteral("A10001 张叁 体检记录")}),
                          kConflictQuestion}));
    // The one transaction stored nothing, not even the s2 edit.
    QCOMPARE(x.stored("select Name from H_Staffer where Id='s2'").toString(), QStringLiteral("李四"));
    // Pending: s1 and s2 in the staff list.
    QCOMPARE(staff->pendingCount(), 2);
    // No leaves everything as it was: the next 保存 meets the same rows.
    x.ui.prompter.answer(Prompter::Answer::Yes);
    QVERIFY(!theirs.SaveBtnClick());
    // The second try adds the conflict message and the question again.
    QCOMPARE(x.ui.prompter.texts().size(), 4);

    // Yes took the stored rows; the edit of 李四 is still pending and goes with the next 保存.
    QCOMPARE(staff->pendingCount(), 1);
    QVERIFY(!HasPendingUpdates(exams));
    QVERIFY(staff->locate(QStringLiteral("Id"), QStringLiteral("s1")));
    QCOMPARE(staff->value("Name").toString(), QStringLiteral("张三丰"));
    QVERIFY(exams->locate(QStringLiteral("Id"), examId));
    QCOMPARE(exams->value("Tjyy").toString(), QStringLiteral("中心医院"));
    QVERIFY(theirs.SaveBtnClick());
    QCOMPARE(x.stored("select Name from H_Staffer where Id='s2'").toString(), QStringLiteral("李思"));
    QCOMPARE(x.stored("select Name from H_Staffer where Id='s1'").toString(), QStringLiteral("张三丰"));
    QCOMPARE(x.stored("select Tjyy from H_TJJL where Id=:id", QVariantMap{{"id", examId}}).toString(),
             QStringLiteral("中心医院"));
    QVERIFY(!theirs.hasPendingUpdates());
    QVERIFY(x.ui.errors().isEmpty());
}

void TestStafferEditForm::undecodablePictureShowsNothing()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    const QString left = x.jpegFile("left.jpg", Qt::green);
    // A photo that is not a picture, and a real JPEG for the left palm print.
    AppDb().execute(QStringLiteral("update H_Staffer set Photo=:p, Lefthand=:l where Id='s1'"),
                    QVariantMap{{"p", QByteArray("not a picture")}, {"l", StaffFixture::bytesOf(left)}});
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s1");
    // Bytes that do not decode show no picture, without a message.
    QVERIFY(!f.PhotoImage->hasPicture());
    QVERIFY(f.LeftImage->hasPicture());
    QVERIFY(!f.RightImage->hasPicture());
    // A file that is no JPEG changes nothing.
    const QString text = x.files.filePath("note.jpg");
    QFile file(text);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("hello");
    file.close();
    x.ui.fileDialogs.choose(text);
    f.LeftImage->loadItem->trigger();
    // Choosing a file that is not a JPEG tells one message and leaves the held picture and the
    // pending state unchanged.
    QCOMPARE(x.ui.prompter.shown().size(), 1);
    QVERIFY(f.LeftImage->hasPicture());
    QVERIFY(!f.hasPendingUpdates());
}

void TestStafferEditForm::closeAsksWhenOnlyAPictureChanged()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s2");
    // With nothing changed, closing asks nothing.
    QVERIFY(f.mayClose());   // nothing changed: no question
    QVERIFY(x.ui.prompter.shown().isEmpty());
    x.ui.fileDialogs.choose(x.jpegFile("right.jpg", Qt::yellow));
    f.RightImage->loadItem->trigger();
    // Cancel at the save question keeps the window open. Yes saves the loaded picture and closes.
    x.ui.prompter.answer(Prompter::Answer::Cancel);
    QVERIFY(!f.mayClose());
    QCOMPARE(x.ui.prompter.last().message.text, QStringLiteral("数据已经修改，需要保存吗？"));
    QCOMPARE(x.ui.prompter.last().message.caption, QStringLiteral("提示信息"));
    x.ui.prompter.answer(Prompter::Answer::Yes);
    QVERIFY(f.mayClose());
    QVERIFY(!x.stored("select Righthand from H_Staffer where Id='s2'").isNull());
    // Clearing alone counts too.
    f.RightImage->clearItem->trigger();
    x.ui.prompter.answer(Prompter::Answer::No);
    QVERIFY(f.mayClose());
    // One question for each close that found a change: Cancel, Yes and No.
    QCOMPARE(x.ui.prompter.shown().size(), 3);
}

void TestStafferEditForm::exportWritesTheListedRows()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.selectDept(QStringLiteral("0101"));
    x.ui.fileDialogs.choose(x.files.filePath("list"));
    f.ToExcelBtn->trigger();
    // The proposed file name is 职员档案 followed by today's date.
    QCOMPARE(x.ui.fileDialogs.last().proposedName, QStringLiteral("职员档案20010101"));
    QCOMPARE(x.ui.prompter.texts(), QStringList{"导出成功！"});
    // The export appends the .Xls extension to the chosen name.
    QVERIFY(QFile::exists(x.files.filePath("list.Xls")));
}

void TestStafferEditForm::importReloadsTheList()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s1");
    x.staff().edit();
    x.staff().setValue(QStringLiteral("Name"), QStringLiteral("改名"));
    x.staff().post();
    // Cancel at the save question: no import, the change stays.
    x.ui.prompter.answer(Prompter::Answer::Cancel);
    f.FromExcelBtn->trigger();
    QCOMPARE(x.ui.prompter.texts(), QStringList{"数据已经修改，需要保存吗？"});
    QVERIFY(f.hasPendingUpdates());

    // Yes with a save that fails (another clerk changed the row): no import, the edit stays.
    StaffFixture::exec("update H_Staffer set Name='别人' where Id='s1'");
    bool importShown = false;
    // Watches for an import dialog that must not appear, closing it if it does. It is deleted
    // right after the command, so it cannot act on the later import.
    auto *watch = new QTimer;
    watch->setInterval(5);
    QObject::connect(watch, &QTimer::timeout, [&importShown] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFromExcelForm *>(w); d && d->isVisible()) {
                importShown = true;
                d->CloseBtnClick();
            }
    });
    watch->start();
    // Yes saves, the save conflicts, and No keeps the edit. The import is not opened.
    x.ui.prompter.answer({Prompter::Answer::Yes, Prompter::Answer::No});
    f.FromExcelBtn->trigger();
    delete watch;
    QCOMPARE(x.ui.prompter.texts().mid(x.ui.prompter.texts().size() - 2),
             (QStringList{conflictMessage({QStringLiteral("A10001 改名")}), kConflictQuestion}));
    QVERIFY(!importShown);
    QCOMPARE(x.staff().value("Name").toString(), QStringLiteral("改名"));
    QVERIFY(f.hasPendingUpdates());
    // Restores the name the window read, so the remaining steps meet no conflict.
    StaffFixture::exec("update H_Staffer set Name='张三' where Id='s1'");

    // No: the workbook's new staff member comes in and the list is read anew, the change dropped.
    const QString path = x.files.filePath("staff.xls");
    // An 8-column row: index 0, number A10009, name 新人, and department code A1 in the last column,
    // which is 人事部's code.
    QVariantList row(8);
    row[0] = 1;
    row[1] = QStringLiteral("A10009");
    row[2] = QStringLiteral("新人");
    row[7] = QStringLiteral("A1");
    XlsWriter::writeTable(path, QStringLiteral("Sheet1"),
                          {"列1", "列2", "列3", "列4", "列5", "列6", "列7", "列8"}, {row});
    QString title;
    auto *timer = new QTimer;
    timer->setInterval(5);
    // Loads the workbook into the import dialog and saves it. The dialog is closed only if saving
    // left it open.
    QObject::connect(timer, &QTimer::timeout, [timer, path, &title] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<TFromExcelForm *>(w); d && d->isVisible()) {
                timer->stop();
                timer->deleteLater();
                title = d->windowTitle();
                d->LoadWorkbook(path);
                d->SaveDBBtnClick();
                if (d->isVisible())
                    d->CloseBtnClick();
            }
    });
    timer->start();
    // No discards the pending rename before the import.
    x.ui.prompter.answer(Prompter::Answer::No);
    f.FromExcelBtn->trigger();
    QCOMPARE(title, QStringLiteral("导入职工档案数据"));
    QVERIFY(x.staff().locate(QStringLiteral("Code"), QStringLiteral("A10009")));
    // The department code A1 resolved to 人事部, 0101.
    QCOMPARE(x.staff().value("DeptLvCode").toString(), QStringLiteral("0101"));
    x.gotoStaffer("s1");
    // The list was read anew, so s1 shows the stored name again and nothing is pending.
    QCOMPARE(x.staff().value("Name").toString(), QStringLiteral("张三"));
    QVERIFY(!f.hasPendingUpdates());
}

// The menu's opener: one maximised child, brought forward on the second call.
void TestStafferEditForm::openerKeepsOneChild()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    QMdiArea area;
    area.resize(900, 600);
    area.show();
    WindowRegistry windows;
    TStafferEditForm *first = OpenStafferEditForm(windows, &area);
    QVERIFY(first);
    QCOMPARE(first->windowTitle(), QStringLiteral("职员档案管理"));
    QVERIFY(first->parentWidget()->isMaximized());
    // A second call brings the existing window forward instead of making another.
    QCOMPARE(OpenStafferEditForm(windows, &area), first);
    QCOMPARE(area.subWindowList().size(), 1);
    // QPointer clears itself when the window is deleted, so the test can wait for the deletion.
    QPointer<TStafferEditForm> gone(first);
    first->CloseBtn->trigger();
    // The close goes through the event loop, so both checks wait with QTRY.
    QTRY_VERIFY(gone.isNull());
    QTRY_COMPARE(area.subWindowList().size(), 0);
}

// 增加 twice in a tab and 保存: rows that nothing was typed into are no change and are not stored.
void TestStafferEditForm::untouchedNewSubRecordsAreNotSaved_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("table");
    // One data row for each sub-record kind, named and keyed by its table.
    for (const SubRecordKind &kind : SubRecordKinds())
        QTest::newRow(qPrintable(kind.name)) << kind.name << kind.table;
}

void TestStafferEditForm::untouchedNewSubRecordsAreNotSaved()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, kind);
    QFETCH(QString, table);
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s2");
    auto *tab = f.subRecord(kind);
    tab->appendButton->click();
    tab->appendButton->click();
    // 增加 fills StafferId with s2, yet an untouched row is no change.
    QCOMPARE(tab->query->value("StafferId").toString(), QStringLiteral("s2"));
    QVERIFY(!f.hasPendingUpdates());
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored(QStringLiteral("select count(*) from %1 where StafferId='s2'").arg(table)).toInt(), 0);
    // After the save the untouched rows are gone from the tab too.
    QCOMPARE(tab->query->count(), 0);
    QVERIFY(!f.hasPendingUpdates());
    QVERIFY(f.mayClose());
    QVERIFY(x.ui.prompter.shown().isEmpty());
}

// 删除 of a staff member with records asks once, with their number; yes deletes them with him
// in the save (those another clerk added meanwhile too). Without records, no question.
void TestStafferEditForm::deletingAStafferTakesHisRecords()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    // Gives s1 a reward on top of his two examinations: three records in all.
    AppDb().execute(QStringLiteral("insert into H_JCJL (StafferId, JCFL) values ('s1', '奖励')"));
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s1");   // two examinations and a reward
    const QString question = QStringLiteral("职员“A10001 张三”有3条记录，将与该职员一起删除。确定要删除吗？");
    // No leaves s1 listed and nothing pending.
    x.ui.prompter.answer(Prompter::Answer::No);
    f.Delbtn->trigger();
    QCOMPARE(x.ui.prompter.texts(), QStringList{question});
    QVERIFY(!f.hasPendingUpdates());
    QCOMPARE(x.staff().value("Id").toString(), QStringLiteral("s1"));

    x.ui.prompter.answer(Prompter::Answer::Yes);
    f.Delbtn->trigger();
    QCOMPARE(x.ui.prompter.texts(), (QStringList{question, question}));
    // Another clerk added one more meanwhile: it goes with him as well.
    std::unique_ptr<Database> other = x.t.openSecond();
    // A record added on another connection after the question, before the save.
    other->execute(QStringLiteral("insert into H_PXJL (StafferId, PXMC) values ('s1', '安全培训')"));
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select count(*) from H_Staffer where Id='s1'").toInt(), 0);
    // Every sub-record table is checked, so the record added on the other connection was deleted
    // too.
    for (const SubRecordKind &kind : SubRecordKinds())
        QCOMPARE(x.stored(QStringLiteral("select count(*) from %1 where StafferId='s1'").arg(kind.table)).toInt(), 0);
    QVERIFY(!f.hasPendingUpdates());

    // s2 has no records: deleted as before, without a question.
    x.gotoStaffer("s2");
    f.Delbtn->trigger();
    // s2 has no records, so the count of questions stays at 2.
    QCOMPARE(x.ui.prompter.shown().size(), 2);
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select count(*) from H_Staffer where Id='s2'").toInt(), 0);
}

void TestStafferEditForm::staffNumberTakenMeanwhileIsRefused_data()
{
    QTest::addColumn<bool>("uniqueIndex");
    // Both with and without the unique index on staff numbers, the duplicate is refused with the
    // same message.
    QTest::newRow("new database") << true;
    QTest::newRow("database without the unique index") << false;
}

// Two clerks press 增加 in one department and get the same number; the second save is refused
// with a message naming it, and his edits stay pending.
void TestStafferEditForm::staffNumberTakenMeanwhileIsRefused()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(bool, uniqueIndex);
    StaffFixture x;
    if (!uniqueIndex)
        StaffFixture::exec("drop index UX_H_Staffer_Code");
    TStafferEditForm &f = x.open();
    x.selectDept(QStringLiteral("0102"));
    f.AppendBtn->trigger();
    const QString code = x.staff().value("Code").toString();
    QCOMPARE(code, QStringLiteral("B10001"));
    x.staff().edit();
    x.staff().setValue(QStringLiteral("Name"), QStringLiteral("测试乙"));
    x.staff().post();
    // The other clerk's window proposed the same number and saved first.
    std::unique_ptr<Database> other = x.t.openSecond();
    // The other clerk stores the same number first.
    other->execute(QStringLiteral("insert into H_Staffer (Id, Code, Name, DeptId, DeptLvCode) "
                                  "values ('other', :code, '测试甲', 'd4', '0102')"),
                   QVariantMap{{"code", code}});
    QVERIFY(!f.SaveBtnClick());
    // The refusal names the number. The clerk's new row and its name edit stay pending.
    QCOMPARE(x.ui.prompter.last().message.text, QStringLiteral("保存失败！\n职员编号“B10001”已有其他职员使用。"));
    QCOMPARE(x.stored("select count(*) from H_Staffer where Code='B10001'").toInt(), 1);
    QVERIFY(f.hasPendingUpdates());
    QCOMPARE(x.staff().value("Name").toString(), QStringLiteral("测试乙"));
    // Another number, and the same edits go in.
    x.staff().edit();
    x.staff().setValue(QStringLiteral("Code"), QStringLiteral("B10002"));
    x.staff().post();
    // With a free number the same pending row saves under it.
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select Name from H_Staffer where Code='B10002'").toString(), QStringLiteral("测试乙"));
    // Renumbering a stored staff member onto a number taken meanwhile is refused the same way.
    x.selectDept(QStringLiteral("0101"));
    x.gotoStaffer("s2");
    x.staff().edit();
    x.staff().setValue(QStringLiteral("Code"), QStringLiteral("B10003"));
    x.staff().post();
    // The number is taken by the other clerk's row after the window read it. The renumbering is
    // refused and s2 keeps his stored number.
    other->execute(QStringLiteral("update H_Staffer set Code='B10003' where Id='other'"));
    QVERIFY(!f.SaveBtnClick());
    QCOMPARE(x.ui.prompter.last().message.text, QStringLiteral("保存失败！\n职员编号“B10003”已有其他职员使用。"));
    QCOMPARE(x.stored("select Code from H_Staffer where Id='s2'").toString(), QStringLiteral("A10002"));
}

// A staff member added in a department that another clerk moved meanwhile gets the code the
// department has now, and the window takes it.
void TestStafferEditForm::departmentCodeIsTheStoredOne()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.selectDept(QStringLiteral("010101"));   // 招聘组, as the window read it
    // The other clerk moves 招聘组 under 财务部 and saves, staff codes in step.
    std::unique_ptr<Database> other = x.t.openSecond();
    // The other clerk moves 招聘组 to 010201 and moves its staff codes with it.
    other->execute(QStringLiteral("update H_Depart set LvCode='010201', PLvCode='0102' where Id='d3'"));
    other->execute(QStringLiteral("update H_Staffer set DeptLvCode='010201' where DeptLvCode='010101'"));
    f.AppendBtn->trigger();
    const QString id = x.staff().value("Id").toString();
    // The window still holds the code it read, 010101, for the new row.
    QCOMPARE(x.staff().value("DeptLvCode").toString(), QStringLiteral("010101"));
    // And a staff member moved into it with the department chooser, as the chooser read it.
    x.selectDept(QStringLiteral("0101"));
    x.gotoStaffer("s1");
    x.staff().edit();
    x.staff().setValue(QStringLiteral("DeptId"), QStringLiteral("d3"));
    x.staff().setValue(QStringLiteral("DeptLvCode"), QStringLiteral("010101"));
    x.staff().post();
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select DeptLvCode from H_Staffer where Id=:id", QVariantMap{{"id", id}}).toString(),
             QStringLiteral("010201"));
    // The save stores the department's current code, 010201, for both the new row and s1.
    QCOMPARE(x.stored("select DeptLvCode from H_Staffer where Id='s1'").toString(), QStringLiteral("010201"));
    // The window takes the stored code back into its list, and nothing stays pending.
    QCOMPARE(x.staff().lookup(QStringLiteral("Id"), id, QStringLiteral("DeptLvCode")).toString(), QStringLiteral("010201"));
    QVERIFY(!f.hasPendingUpdates());

    // A transfer to 招聘组 chosen on the 调动记录 tab as the window read it: the record and the
    // staff member moved get its code now.
    x.gotoStaffer("s2");
    auto *transfers = f.subRecord("DDJL");
    transfers->query->append();
    transfers->query->setValue(QStringLiteral("DHBM"), QStringLiteral("010101"));
    transfers->query->post();
    // Posting the transfer with the old code also sets s2's department id to d3, 招聘组.
    QCOMPARE(x.staff().value("DeptId").toString(), QStringLiteral("d3"));
    QVERIFY(f.SaveBtnClick());
    // The transfer record and the staff member both get the current code.
    QCOMPARE(x.stored("select DHBM from H_DDJL where StafferId='s2'").toString(), QStringLiteral("010201"));
    QCOMPARE(x.stored("select DeptLvCode from H_Staffer where Id='s2'").toString(), QStringLiteral("010201"));
}

void TestStafferEditForm::departmentDeletedMeanwhileIsRefused()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.selectDept(QStringLiteral("0102"));
    f.AppendBtn->trigger();
    std::unique_ptr<Database> other = x.t.openSecond();
    // The department the new staff member belongs to disappears before the save.
    other->execute(QStringLiteral("delete from H_Depart where Id='d4'"));
    QVERIFY(!f.SaveBtnClick());
    QCOMPARE(x.ui.prompter.last().message.text, QStringLiteral("保存失败！\n部门“财务部”已被删除。"));
    // The refusal names the department, and no staff row for d4 is stored.
    QCOMPARE(x.stored("select count(*) from H_Staffer where DeptId='d4'").toInt(), 0);
    QVERIFY(f.hasPendingUpdates());
}

// Clerk 1 deleted 010006 (here s1); clerk 2's window still shows him and saves a reward for him:
// refused, naming him, and nothing of that save is stored.
void TestStafferEditForm::recordOfAStafferDeletedMeanwhileIsRefused()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    TStafferEditForm &f = x.open();
    x.gotoStaffer("s2");
    x.staff().edit();
    x.staff().setValue(QStringLiteral("OldAdd"), QStringLiteral("北京"));
    x.staff().post();
    x.gotoStaffer("s1");
    auto *rewards = f.subRecord("JCJL");
    rewards->query->append();
    rewards->query->setValue(QStringLiteral("JCNR"), QStringLiteral("先进个人"));
    rewards->query->post();
    std::unique_ptr<Database> other = x.t.openSecond();
    // The examinations are deleted first, then the staff member.
    other->execute(QStringLiteral("delete from H_TJJL where StafferId='s1'"));
    other->execute(QStringLiteral("delete from H_Staffer where Id='s1'"));
    QVERIFY(!f.SaveBtnClick());
    QCOMPARE(x.ui.prompter.last().message.text,
             QStringLiteral("保存失败！\n职员“A10001 张三”已被删除，不能保存他的记录。"));
    // The reward is not stored, and neither is the unrelated s2 edit, since the save is one
    // transaction.
    QCOMPARE(x.stored("select count(*) from H_JCJL").toInt(), 0);
    QVERIFY(x.stored("select OldAdd from H_Staffer where Id='s2'").isNull());
    QVERIFY(f.hasPendingUpdates());
}

// Within one program: 组织机构管理 moves 招聘组 under 财务部 and saves; the open archive shows the
// new tree at once, its staff rows under their departments' new codes, and keeps its pending
// edits and its current staff member.
void TestStafferEditForm::departmentWindowSaveShowsInTheArchive()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    // Real department ids, since the department window's move updates staff rows by department.
    StaffFixture::exec("update H_Staffer set DeptId='d3' where Id='s3'");
    StaffFixture::exec("update H_Staffer set DeptId='d2' where Id in ('s1','s2')");
    TStafferEditForm &f = x.open();
    x.selectDept(QStringLiteral("0101"));
    x.gotoStaffer("s1");
    x.staff().edit();
    x.staff().setValue(QStringLiteral("OldAdd"), QStringLiteral("上海"));
    x.staff().post();

    // The department window runs in the same program, on the same connection.
    TDeptEditForm depts;
    QVERIFY(depts.DeptADOQuery->locate(QStringLiteral("Id"), QStringLiteral("d3")));
    const int dragged = depts.DeptADOQuery->bookmark();
    QVERIFY(depts.DeptADOQuery->locate(QStringLiteral("Id"), QStringLiteral("d4")));
    // Drags 招聘组 (d3) onto 财务部 (d4), addressing both by bookmark, then saves the move.
    QVERIFY(depts.DeptdxDBTreeViewDragDropTreeNode(dragged, depts.DeptADOQuery->bookmark()));
    QVERIFY(depts.SaveBtnClick());
    QCOMPARE(x.stored("select LvCode from H_Depart where Id='d3'").toString(), QStringLiteral("010201"));

    // Without reopening, the archive's department list and tree show 招聘组 under 0102 as 010201.
    QCOMPARE(f.DeptADOQuery->lookup(QStringLiteral("Id"), QStringLiteral("d3"), QStringLiteral("LvCode")).toString(),
             QStringLiteral("010201"));
    bool underFinance = false;
    for (QTreeWidgetItemIterator it(f.DeptdxDBTreeView); *it; ++it)
        if ((*it)->data(0, Qt::UserRole + 1).toString() == QStringLiteral("010201"))
            underFinance = (*it)->parent() && (*it)->parent()->data(0, Qt::UserRole + 1).toString() == QStringLiteral("0102");
    QVERIFY(underFinance);
    // s3's row shows the new code and the department's name.
    QCOMPARE(x.staff().lookup(QStringLiteral("Id"), QStringLiteral("s3"), QStringLiteral("DeptLvCode")).toString(),
             QStringLiteral("010201"));
    QCOMPARE(x.staff().lookup(QStringLiteral("Id"), QStringLiteral("s3"), QStringLiteral("DeptName")).toString(),
             QStringLiteral("招聘组"));
    // The refresh keeps s1 current and his pending address edit.
    QCOMPARE(x.staff().value("Id").toString(), QStringLiteral("s1"));
    QCOMPARE(x.staff().value("OldAdd").toString(), QStringLiteral("上海"));
    QVERIFY(f.hasPendingUpdates());
    // 财务部 now lists 招聘组's staff member; the save writes the edit and no conflict.
    x.selectDept(QStringLiteral("0102"));
    QCOMPARE(x.listed(), QStringList{QStringLiteral("A110001")});
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.stored("select OldAdd from H_Staffer where Id='s1'").toString(), QStringLiteral("上海"));
    QVERIFY(!f.hasPendingUpdates());
}

QTEST_MAIN(TestStafferEditForm)
void TestStafferEditForm::moveAwayWaitsForARefusedValue_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("move");
    // Each refused value is paired with each of eight moves. "1２0" mixes a full-width digit with
    // ASCII digits.
    const QList<std::pair<const char *, const char *>> refused{{"cell", "abc"}, {"cell", "1２0"}, {"field", "九十天"}};
    for (const auto &[where, typed] : refused)
        for (const char *move : {"list click", "list key", "tree click", "state", "增加", "删除", "tab 增加", "tab 删除"})
            QTest::addRow("%s %s, %s", where, typed, move) << where << QString::fromUtf8(typed) << QString::fromUtf8(move);
}

// A move away from the staff member whose value was refused waits, as 保存 does: he stays
// current, the value stays in its editor with the focus, and the try is told once.
void TestStafferEditForm::moveAwayWaitsForARefusedValue()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, where);
    QFETCH(QString, typed);
    QFETCH(QString, move);
    StaffFixture x;
    QWidget *editor = nullptr;
    QString message;
    MakeRefusedValue(x, where, typed, editor, message);
    // MakeRefusedValue's checks return only from itself, so the test stops here on their failure.
    if (QTest::currentTestFailed())
        return;
    TStafferEditForm &f = x.f();
    const int listed = x.staff().count();
    auto *exams = f.subRecord(QStringLiteral("TJJL"));
    auto *training = f.subRecord(QStringLiteral("PXJL"));
    const int examRows = exams->query->count();
    const int trainingRows = training->query->count();
    DataGrid *list = f.StafferDBGridEh;

    if (move == QLatin1String("list click")) {
        int row = 0;
        // Finds s2's view row by Id, to click one of its cells.
        while (row < x.staff().count() && x.staff().valueAt(row, x.staff().fieldIndex(QStringLiteral("Id"))) != QStringLiteral("s2"))
            ++row;
        // Clicks column 5 of that row in the list's viewport.
        const QRect cell = list->visualRect(list->model()->index(row, list->column(5).modelColumn()));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, cell.center());
    } else if (move == QLatin1String("list key")) {
        QTest::keyClick(list, Qt::Key_Down);
    } else if (move == QLatin1String("tree click")) {
        QTreeWidgetItem *node = nullptr;
        for (QTreeWidgetItemIterator it(f.DeptdxDBTreeView); *it; ++it)
            if ((*it)->data(0, Qt::UserRole + 1).toString() == QLatin1String("0102"))
                node = *it;
        QVERIFY(node);
        QTest::mouseClick(f.DeptdxDBTreeView->viewport(), Qt::LeftButton, {},
                          f.DeptdxDBTreeView->visualItemRect(node).center());
    } else if (move == QLatin1String("state")) {
        f.StateBarCombo->setCurrentIndex(f.StateBarCombo->findText(QStringLiteral("离职状态的职员档案")));
    } else if (move == QStringLiteral("增加")) {
        f.AppendBtn->trigger();
    } else if (move == QStringLiteral("删除")) {
        f.Delbtn->trigger();
    } else if (move == QStringLiteral("tab 增加")) {
        exams->appendButton->click();
    } else if (move == QStringLiteral("tab 删除")) {
        exams->deleteButton->click();
    }

    // The move is a second try: one more copy of the refusal, and no other message.
    QCOMPARE(x.ui.prompter.texts(), (QStringList{message, message}));
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s1"));
    QCOMPARE(list->currentIndex().row(), x.staff().recNo() - 1);
    QCOMPARE(f.DeptdxDBTreeView->selectedKey(), QStringLiteral("0101"));
    // State index 0 (所有状态) and node 0101 stay selected, and no list or tab gained or lost rows.
    QCOMPARE(f.StateBarCombo->currentIndex(), 0);
    QCOMPARE(x.staff().count(), listed);
    QCOMPARE(exams->query->count(), examRows);
    QCOMPARE(training->query->count(), trainingRows);
    QVERIFY(editor->isVisible());
    QCOMPARE(EditorText(editor), typed);
    QCOMPARE(QApplication::focusWidget(), editor);

    // Corrected, the value is taken and the move goes ahead.
    qobject_cast<QLineEdit *>(editor)->setText(QStringLiteral("90"));
    QVERIFY(f.SaveBtnClick());
    QCOMPARE(x.ui.prompter.texts().size(), 2);
    const QString stored = where == QLatin1String("cell") ? QStringLiteral("select PXFY from H_PXJL where StafferId='s1'")
                                                           : QStringLiteral("select Syqx from H_Staffer where Id='s1'");
    QCOMPARE(x.stored(stored).toInt(), 90);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s2"));
}

void TestStafferEditForm::refusedValueOnAHiddenTabIsBroughtForward_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::newRow("cell on 培训记录") << "cell" << "abc";
    QTest::newRow("field on 基本信息") << "field" << "九十天";
}

// A refused value on a tab that does not show: 返回, the close button, 系统退出 and 保存 each tell it
// once, bring its tab forward and give its editor the focus.
void TestStafferEditForm::refusedValueOnAHiddenTabIsBroughtForward()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, where);
    QFETCH(QString, typed);
    StaffFixture x;
    QWidget *editor = nullptr;
    QString message;
    MakeRefusedValue(x, where, typed, editor, message);
    if (QTest::currentTestFailed())
        return;
    TStafferEditForm &f = x.f();
    QWidget *page = f.StafferPageControl->currentWidget();
    // Page 0 hides the 培训记录 grid; page 12 hides the 基本信息 field.
    QWidget *other = f.StafferPageControl->widget(where == QLatin1String("cell") ? 0 : 12);
    QStringList told{message};
    // Four ways to end or save. Each must be refused and bring the editor back.
    const QList<std::pair<const char *, std::function<void()>>> commands{
        {"返回", [&] { f.CloseBtn->trigger(); }},
        {"close button", [&] { f.close(); }},
        {"系统退出", [&] {
             // The shut-down asks the child windows first (WindowRegistry); a bare window is asked alike.
             QVERIFY(!f.mayClose());
         }},
        {"保存", [&] { f.SaveBtn->trigger(); }},
    };
    for (const auto &[name, command] : commands) {
        // Hides the editor's page before each command.
        f.StafferPageControl->setCurrentWidget(other);
        QCoreApplication::processEvents();
        QVERIFY(!editor->isVisible());
        command();
        told << message;
        QVERIFY2(x.ui.prompter.texts() == told, qPrintable(QString::fromUtf8(name) + x.ui.prompter.texts().join(QLatin1Char('|'))));
        // The window stays open and the refused editor's page is current again, with the focus.
        QVERIFY2(f.isVisible(), name);
        QVERIFY2(f.StafferPageControl->currentWidget() == page, name);
        QVERIFY2(editor->isVisible(), name);
        QVERIFY2(QApplication::focusWidget() == editor, name);
        QCOMPARE(EditorText(editor), typed);
        QCoreApplication::processEvents();
    }
    // Only the cell case is required to leave pending changes, because its new 培训记录 row stays in
    // the cache.
    QVERIFY(f.hasPendingUpdates() || where == QLatin1String("field"));
}

// The focus comes back to a refused box after a real Tab and after a real click elsewhere, and
// what is typed next goes into it.
void TestStafferEditForm::focusComesBackToARefusedBox()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    QWidget *editor = nullptr;
    QString message;
    MakeRefusedValue(x, QStringLiteral("field"), QStringLiteral("九十天"), editor, message);
    if (QTest::currentTestFailed())
        return;
    TStafferEditForm &f = x.f();
    QWidget *name = f.StafferPanel->editor(QStringLiteral("Name"));
    // A real click on another editor is a new try: told again, focus back in the refused box.
    QTest::mouseClick(name, Qt::LeftButton);
    QCOMPARE(x.ui.prompter.texts(), (QStringList{message, message}));
    QCOMPARE(QApplication::focusWidget(), editor);
    QCoreApplication::processEvents();
    // A real Tab out of the refused box leaves the focus there.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), editor);
    auto *line = qobject_cast<QLineEdit *>(editor);
    line->selectAll();
    // Typed keys reach the box and replace the selected text.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("90"));
    QCOMPARE(line->text(), QStringLiteral("90"));
    // Now accepted, Tab leaves the box and the row takes 90.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QVERIFY(QApplication::focusWidget() != editor);
    QCOMPARE(x.staff().value(QStringLiteral("Syqx")).toInt(), 90);
}

// Escape in a field of the record gives it the stored value back; the list moves again.
void TestStafferEditForm::escapeGivesTheStoredValueBack()
{
    QUENDREL_REQUIRE_DB();
    StaffFixture x;
    QWidget *editor = nullptr;
    QString message;
    MakeRefusedValue(x, QStringLiteral("field"), QStringLiteral("九十天"), editor, message);
    if (QTest::currentTestFailed())
        return;
    TStafferEditForm &f = x.f();
    const QString stored = x.staff().value(QStringLiteral("Syqx")).toString();
    // Escape puts back the stored 试用期限. The refused text is gone, so the list can move without a
    // new message.
    QTest::keyClick(editor, Qt::Key_Escape);
    QCOMPARE(EditorText(editor), stored);
    QTest::keyClick(f.StafferDBGridEh, Qt::Key_Down);
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s2"));
    QCOMPARE(x.ui.prompter.texts(), QStringList{message});
    QVERIFY(!f.hasPendingUpdates());

    // The same in a combo that takes typed text, and without any refusal.
    auto *combo = qobject_cast<QComboBox *>(f.StafferPanel->editor(QStringLiteral("Minzu")));
    // 民族 is an editable combo whose line edit takes typed text.
    QVERIFY(combo && combo->isEditable());
    const QString minzu = combo->currentText();
    combo->setFocus();
    combo->lineEdit()->setText(QStringLiteral("别的"));
    // Escape restores the combo's text even without a refusal, and leaves nothing pending.
    QTest::keyClick(combo->lineEdit(), Qt::Key_Escape);
    QCOMPARE(combo->currentText(), minzu);
    QVERIFY(!f.hasPendingUpdates());
}

void TestStafferEditForm::printWaitsForARefusedValue_data()
{
    QTest::addColumn<QString>("where");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("command");
    const QList<std::pair<const char *, const char *>> refused{{"cell", "abc"}, {"field", "九十天"}};
    // Eight commands of the 打印 menu, found by object name.
    const char *commands[] = {"BrintListbtn",    "PrintDaBtn",    "PrintAllDaBtn",  "PrintDisnButton",
                              "PrintCardHXBtn", "DisnCardHXBtn", "PrintCardSXBtn", "DisnCardSXBtn"};
    for (const auto &[where, typed] : refused)
        for (const char *command : commands)
            QTest::addRow("%s %s, %s", where, typed, command) << where << QString::fromUtf8(typed) << command;
}

// Every command of 打印 waits for a refused value as the window's other commands do: told once a
// try, its tab brought forward with the focus in the editor, nothing printed or designed, and the
// value still in its editor. Corrected, the command goes ahead with it.
void TestStafferEditForm::printWaitsForARefusedValue()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, where);
    QFETCH(QString, typed);
    QFETCH(QString, command);
    StaffFixture x;
    const QString reports = x.t.programDir() + QStringLiteral("/Reports/");
    QDir().mkpath(reports);
    // The report templates the archive and card commands read.
    for (const char *name : {"StafferDA.rmf", "hxgzz.rmf", "shgzz.rmf"})
        QVERIFY(QFile::copy(QStringLiteral(QUENDREL_REPORTS_DIR "/") + QLatin1String(name), reports + QLatin1String(name)));
    int ran = 0;
    // Each replacement counts runs instead of showing, designing or previewing. The report is
    // still prepared, so a failing report would fail here.
    ArchivePrinting::reportShower() = [&](Report &r, QWidget *) { r.prepareReport(); ++ran; };
    ArchivePrinting::reportDesigner() = [&](Report &, QWidget *) { ++ran; };
    ArchivePrinting::listPreviewer() = [&](GridPrinter &, QWidget *) { ++ran; };
    // Puts the normal print functions back, even if a check fails.
    const auto restore = qScopeGuard([] {
        ArchivePrinting::reportShower() = [](Report &r, QWidget *parent) { r.ShowReport(parent); };
        ArchivePrinting::reportDesigner() = [](Report &r, QWidget *parent) { r.DesignReport(parent); };
        ArchivePrinting::listPreviewer() = [](GridPrinter &p, QWidget *parent) { p.preview(parent); };
    });
    QWidget *editor = nullptr;
    QString message;
    MakeRefusedValue(x, where, typed, editor, message);
    if (QTest::currentTestFailed())
        return;
    TStafferEditForm &f = x.f();
    QAction *action = f.Printing->PrintMenu->findChild<QAction *>(command);
    QVERIFY(action);
    const int listed = x.staff().count();
    auto *training = f.subRecord(QStringLiteral("PXJL"));
    const int trainingRows = training->query->count();
    QWidget *page = f.StafferPageControl->currentWidget();
    QStringList told{message};
    // Two tries, each from the other page. Each is told once and brings the refused editor back.
    for (int attempt = 0; attempt < 2; ++attempt) {
        f.StafferPageControl->setCurrentWidget(f.StafferPageControl->widget(where == QLatin1String("cell") ? 0 : 12));
        QCoreApplication::processEvents();
        action->trigger();
        told << message;
        QCOMPARE(x.ui.prompter.texts(), told);
        QCOMPARE(ran, 0);
        QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s1"));
        QCOMPARE(x.staff().count(), listed);
        QCOMPARE(training->query->count(), trainingRows);
        QCOMPARE(f.StafferPageControl->currentWidget(), page);
        QVERIFY(editor->isVisible());
        QCOMPARE(QApplication::focusWidget(), editor);
        QCOMPARE(EditorText(editor), typed);
        QCoreApplication::processEvents();
    }

    qobject_cast<QLineEdit *>(editor)->setText(QStringLiteral("90"));
    // Corrected, the command runs exactly once and tells nothing new.
    action->trigger();
    QCOMPARE(ran, 1);
    QCOMPARE(x.ui.prompter.texts(), told);
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s1"));
    // The corrected value was taken into the training row or the staff row.
    if (where == QLatin1String("cell"))
        QCOMPARE(training->query->value(QStringLiteral("PXFY")).toInt(), 90);
    else
        QCOMPARE(x.staff().value(QStringLiteral("Syqx")).toInt(), 90);
}

void TestStafferEditForm::printMenuTellsAFreshRefusalOnce_data()
{
    QTest::addColumn<QString>("where");
    // pressTakesTheFocus moves the focus to the window frame before the toolbar press.
    QTest::addColumn<bool>("pressTakesTheFocus");
    for (const char *where : {"field", "cell"}) {
        QTest::addRow("%s, focus kept", where) << where << false;
        // As in the main window, where a press in a window gives its frame the focus first.
        QTest::addRow("%s, focus taken by the press", where) << where << true;
    }
}

// A value typed and not yet taken, then 打印 pressed: the press and the menu it would open are
// one try. The refusal is told once, the menu does not open, and the value stays in its editor
// with the focus. Corrected, the menu opens and its command prints.
void TestStafferEditForm::printMenuTellsAFreshRefusalOnce()
{
    QUENDREL_REQUIRE_DB();
    QFETCH(QString, where);
    QFETCH(bool, pressTakesTheFocus);
    StaffFixture x;
    const QString reports = x.t.programDir() + QStringLiteral("/Reports/");
    QDir().mkpath(reports);
    QVERIFY(QFile::copy(QStringLiteral(QUENDREL_REPORTS_DIR "/StafferDA.rmf"), reports + QStringLiteral("StafferDA.rmf")));
    int ran = 0;
    ArchivePrinting::reportShower() = [&](Report &r, QWidget *) { r.prepareReport(); ++ran; };
    const auto restore = qScopeGuard([] {
        ArchivePrinting::reportShower() = [](Report &r, QWidget *parent) { r.ShowReport(parent); };
    });
    TStafferEditForm &f = x.open();
    f.resize(1400, 900);
    f.show();
    QApplication::setActiveWindow(&f);
    QVERIFY(QTest::qWaitForWindowActive(&f));
    x.selectDept(QStringLiteral("0101"));
    x.gotoStaffer("s1");
    QLineEdit *line = nullptr;
    QString typed;
    QString message;
    // The value is typed but not left: no Tab and no Enter, so no refusal has been told yet.
    if (where == QLatin1String("field")) {
        line = qobject_cast<QLineEdit *>(f.StafferPanel->editor(QStringLiteral("Syqx")));
        QVERIFY(line);
        line->setFocus();
        line->clear();
        typed = QStringLiteral("九十天");
        line->insert(typed);
        message = QStringLiteral("字段“%1”的值“九十天”类型不符").arg(f.StafferPanel->label(QStringLiteral("Syqx"))->text());
    } else {
        auto *tab = f.subRecord(QStringLiteral("PXJL"));
        f.StafferPageControl->setCurrentWidget(tab->grid->parentWidget());
        tab->appendButton->click();
        DataGrid *grid = tab->grid;
        grid->setCurrentCell(0, grid->columnByField(QStringLiteral("PXFY"))->index());
        grid->setFocus();
        grid->edit(grid->currentIndex());
        line = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(line);
        typed = QStringLiteral("abc");
        line->setText(typed);
        message = QStringLiteral("字段“培训费”的值“abc”类型不符");
    }
    QCoreApplication::processEvents();
    QCOMPARE(QApplication::focusWidget(), line);

    // The toolbar button behind the 打印 action. Clicking it opens the print menu.
    auto *button = qobject_cast<QToolButton *>(f.ToolBar->widgetForAction(f.PrintBtn));
    QVERIFY(button);
    // Clicks PrintDaBtn in the menu once it shows; records whether it showed.
    bool menuShown = false;
    // Arms a one-shot check that clicks PrintDaBtn in the open menu. The click on the toolbar
    // button follows, and qWait lets the check fire.
    const auto pressPrint = [&] {
        menuShown = false;
        // The 200 ms delay falls inside the 300 ms wait, so the check runs whether or not a menu
        // opened.
        QTimer::singleShot(200, &f, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            if (!menu)
                return;
            menuShown = true;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(f.Printing->PrintDaBtn).center());
        });
        if (pressTakesTheFocus)
            f.setFocus(Qt::MouseFocusReason);
        QTest::mouseClick(button, Qt::LeftButton);   // an open menu runs its own loop until clicked
        QTest::qWait(300);
    };
    pressPrint();
    // The press itself is the try: the refusal is told once and the menu never opens.
    QCOMPARE(x.ui.prompter.texts(), QStringList{message});
    QCOMPARE(ran, 0);
    QVERIFY(!menuShown);
    QCOMPARE(x.staff().value(QStringLiteral("Id")).toString(), QStringLiteral("s1"));
    QCOMPARE(line->text(), typed);
    QCOMPARE(QApplication::focusWidget(), line);

    line->setText(QStringLiteral("90"));
    // Corrected, the press opens the menu, and PrintDaBtn prepares the report once.
    pressPrint();
    QVERIFY(menuShown);
    QCOMPARE(ran, 1);
    // No new message: the corrected value was taken silently.
    QCOMPARE(x.ui.prompter.texts(), QStringList{message});
}

#include "tst_staffer_edit_form.moc"
