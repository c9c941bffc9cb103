// The grid over a dataset: footers, the filter row, column settings, Enter, the check box and
// lookup editors, and the find dialog.
#include "data_grid.h"
#include "database.h"
#include "grid_date_edit.h"
#include "grid_edit_finisher.h"
#include "grid_find_dialog.h"
#include "grid_fixture.h"
#include "grid_header_view.h"
#include "scripted_ui.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

// Each slot builds its own grid over a fresh StaffFixture and checks what the operator sees
// against the dataset's values, its filter text and the prompts recorded by ScriptedUi.
class TstDataGrid : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void columnsFollowSettings();
    void footersFollowDataAndFilter();
    void filterRowOperators_data();
    void filterRowOperators();
    void filterRowKeepsWindowFilter();
    void filterRowFollowsWindowFilter();
    void enterCommitsAndMoves();
    void checkBoxToggles();
    void lookupEditorSetsChosenKey();
    void findDialogMovesToMatch();
    void finishingKeepsAWrongDateForCorrection();
    void refusedValueStaysForCorrection_data();
    void refusedValueStaysForCorrection();
    void escapeCancelsARefusedValue();
    void clickOnAnotherCellKeepsTheRefusedCell_data();
    void clickOnAnotherCellKeepsTheRefusedCell();
    void rowMoveGuardKeepsTheRow();

private:
    // Recreated in init and dropped in cleanup, so edits, filters and positions from one test
    // never reach the next.
    std::unique_ptr<StaffFixture> m_data;
    // Records errors and shown prompts; tests read prompter.shown() to count how often a message
    // reached the operator.
    std::unique_ptr<ScriptedUi> m_ui;
};

void TstDataGrid::init()
{
    m_data = std::make_unique<StaffFixture>();
    m_ui = std::make_unique<ScriptedUi>();
}

void TstDataGrid::cleanup()
{
    m_ui.reset();
    m_data.reset();
}

void TstDataGrid::columnsFollowSettings()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    grid.clearColumns();
    // An empty caption falls back to the field's label, so column 0 reads 姓名; Name gets width 90,
    // which the frozen view matches below.
    grid.addColumn(QStringLiteral("Name"), {}, 90);
    grid.addColumn(QStringLiteral("Code"), QStringLiteral("编号"), 60);
    grid.addColumn(QStringLiteral("Age"));
    // A field the dataset lacks adds no visible column: visibleColumns is {0, 1, 2}, which is
    // Name, Code and Age only.
    grid.addColumn(QStringLiteral("NoSuchField"));
    grid.setFrozenCount(1);
    grid.resize(600, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const int name = m_data->staff.fieldIndex(QStringLiteral("Name"));
    const int code = m_data->staff.fieldIndex(QStringLiteral("Code"));
    const int age = m_data->staff.fieldIndex(QStringLiteral("Age"));
    // Header sections are addressed by dataset field index, while the visual order follows the
    // order of addColumn.
    QCOMPARE(grid.horizontalHeader()->visualIndex(name), 0);
    QCOMPARE(grid.horizontalHeader()->visualIndex(code), 1);
    QCOMPARE(grid.columnWidth(code), 60);
    // Fields left out of the column list, like Pay, stay hidden.
    QVERIFY(grid.isColumnHidden(m_data->staff.fieldIndex(QStringLiteral("Pay"))));
    QCOMPARE(grid.column(0).caption(), QStringLiteral("姓名"));
    QCOMPARE(grid.visibleColumns(), (QList<int>{0, 1, 2}));

    // The frozen part shows the first column only, over the same rows.
    QVERIFY(!grid.frozenView()->isHidden());
    QVERIFY(!grid.frozenView()->isColumnHidden(name));
    QVERIFY(grid.frozenView()->isColumnHidden(code));
    QCOMPARE(grid.frozenView()->width(), 90);

    // Index 1 is the grid column (Code), not the field index; hiding it leaves visibleColumns {0,
    // 2}.
    grid.setColumnVisible(1, false);
    QVERIFY(grid.isColumnHidden(code));
    QCOMPARE(grid.visibleColumns(), (QList<int>{0, 2}));
    // Reopening the dataset keeps the layout.
    m_data->staff.close();
    m_data->staff.openInMemory();
    QVERIFY(grid.isColumnHidden(code));
    QVERIFY(!grid.isColumnHidden(age));
    QCOMPARE(grid.horizontalHeader()->visualIndex(age), 2);

    // A dataset whose fields come with its open gets its columns then.
    DataSet later;
    DataGrid fresh;
    fresh.setDataSet(&later);
    // The dataset has no fields before the open, so the grid has no columns either.
    QCOMPARE(fresh.columnCount(), 0);
    later.addField(QStringLiteral("Code"), QMetaType::QString).setLabel(QStringLiteral("编号"));
    later.openInMemory();
    QCOMPARE(fresh.columnCount(), 1);
    QCOMPARE(fresh.column(0).caption(), QStringLiteral("编号"));
}

void TstDataGrid::footersFollowDataAndFilter()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    grid.clearColumns();
    grid.addColumn(QStringLiteral("Code")).setFooter(GridFooterKind::Text, QStringLiteral("共"));
    grid.addColumn(QStringLiteral("Name")).setFooter(GridFooterKind::Count);
    grid.addColumn(QStringLiteral("Age")).setFooter(GridFooterKind::Sum);
    grid.addColumn(QStringLiteral("Pay")).setFooter(GridFooterKind::Sum);
    grid.addColumn(QStringLiteral("CSRQ"));
    QVERIFY(grid.hasFooter());

    QCOMPARE(grid.footerValue(0), QVariant(QStringLiteral("共")));
    // Over all four rows: ages 35+28+41+30 = 134, summed as qlonglong for an Int field; pays
    // 3000.5+2500+4200 = 9700.5.
    QCOMPARE(grid.footerValue(1).toInt(), 4);
    QCOMPARE(grid.footerValue(2), QVariant(qlonglong(134)));
    QCOMPARE(grid.footerValue(3).toDouble(), 9700.5);   // the empty pay counts nothing
    // CSRQ has no footer set, so its value is null.
    QVERIFY(grid.footerValue(4).isNull());

    // The dataset filter keeps 003 (35), 004 (41) and 002 (30): count 3, ages 106, pays
    // 3000.5+4200.
    m_data->staff.setFilter(QStringLiteral("Age >= 30"));
    QCOMPARE(grid.footerValue(1).toInt(), 3);
    QCOMPARE(grid.footerText(2), QStringLiteral("106"));
    QCOMPARE(grid.footerText(3), QStringLiteral("7200.5"));

    grid.setFilterRowVisible(true);
    // The filter row narrows further to the names containing 张, 003 and 002: count 2, ages 35+30 =
    // 65.
    grid.setFilterCellText(1, QStringLiteral("张"));
    QCOMPARE(grid.footerValue(1).toInt(), 2);
    QCOMPARE(grid.footerText(2), QStringLiteral("65"));

    QVERIFY(m_data->staff.locate(QStringLiteral("Code"), QStringLiteral("003")));
    m_data->staff.edit();
    m_data->staff.setValue(QStringLiteral("Age"), 36);
    m_data->staff.post();
    // Posting a changed value refreshes the sum: 36+30 = 66.
    QCOMPARE(grid.footerText(2), QStringLiteral("66"));
}

void TstDataGrid::filterRowOperators_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("cell");
    QTest::addColumn<QStringList>("codes");
    // Rows in load order: 003 张三 35, 001 李四 28, 004 O'Brien 41, 002 张小明 30 (no pay, no birth date).
    QTest::newRow("contains") << "Name" << "张" << QStringList{"003", "002"};
    // Contains matching ignores case, so o'b finds O'Brien, and a lone quote is matched as a plain
    // character.
    QTest::newRow("contains ignores case") << "Name" << "o'b" << QStringList{"004"};
    QTest::newRow("a lone quote") << "Name" << "'" << QStringList{"004"};
    QTest::newRow("= text") << "Name" << "=张三" << QStringList{"003"};
    // Spaces after an operator are skipped, and the quote in O'Brien survives an equality test.
    QTest::newRow("= text with a quote") << "Name" << "= O'Brien" << QStringList{"004"};
    QTest::newRow("<> text") << "Name" << "<>张三" << QStringList{"001", "004", "002"};
    QTest::newRow("< number") << "Age" << "<30" << QStringList{"001"};
    QTest::newRow(">= number") << "Age" << ">= 30" << QStringList{"003", "004", "002"};
    // Rows with a null value drop out of comparisons: 002 has no pay and is not in the >3000
    // result, and it has no birth date for the date rows below.
    QTest::newRow("> number, nulls out") << "Pay" << ">3000" << QStringList{"003", "004"};
    QTest::newRow("<= number") << "Pay" << "<=2500" << QStringList{"001"};
    QTest::newRow("< ISO date") << "CSRQ" << "<1990-01-01" << QStringList{"003", "004"};
    // Dates typed in the editor's own text form compare like ISO dates: only 001 (1996) is born on
    // or after 1990-01-01.
    QTest::newRow(">= short date") << "CSRQ" << ">=" + GridDateEdit::toText(QDate(1990, 1, 1)) << QStringList{"001"};
    // Without an operator, a date column is matched by contained text: only 003 starts in 2020.
    QTest::newRow("contains in a date") << "KSRQ" << "2020" << QStringList{"003"};
    // An operator with no operand leaves all four rows, in load order.
    QTest::newRow("operator alone: no filter") << "Age" << ">=" << QStringList{"003", "001", "004", "002"};
    // The lookup column filters on the looked-up name: 人事部 is department 1, the department of 001
    // and 004.
    QTest::newRow("lookup column") << "DeptName" << "人事" << QStringList{"001", "004"};
}

void TstDataGrid::filterRowOperators()
{
    QFETCH(QString, field);
    QFETCH(QString, cell);
    QFETCH(QStringList, codes);
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    grid.setFilterRowVisible(true);
    // columnByField maps the dataset field to its grid column, whose index the filter cell takes.
    grid.setFilterCellText(grid.columnByField(field)->index(), cell);
    QCOMPARE(m_data->codes(), codes);
    // No case may report an error or show a prompt.
    QVERIFY(m_ui->errors().isEmpty());
    QVERIFY(m_ui->prompter.shown().isEmpty());
}

void TstDataGrid::filterRowKeepsWindowFilter()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    const int name = grid.columnByField(QStringLiteral("Name"))->index();
    const int age = grid.columnByField(QStringLiteral("Age"))->index();
    // The window filter keeps 003, 004 and 002; the 张 cell narrows that to 003 and 002.
    m_data->staff.setFilter(QStringLiteral("Age > 29"));
    grid.setFilterRowVisible(true);
    grid.setFilterCellText(name, QStringLiteral("张"));
    QCOMPARE(m_data->codes(), (QStringList{"003", "002"}));

    // A window that takes the filter, switches it off (the cells still filter) and puts it back.
    const DataFilter saved = m_data->staff.filter();
    // The filter the window reads back holds the cell's condition as well as its own, so putting
    // it back restores both.
    QVERIFY(saved.text().contains(QStringLiteral("Age > 29")));
    m_data->staff.clearFilter();
    QVERIFY(!m_data->staff.filter().text().contains(QStringLiteral("Age")));
    m_data->staff.setFilter(saved);
    QCOMPARE(m_data->codes(), (QStringList{"003", "002"}));

    grid.setFilterCellText(name, QString());
    // Clearing the only cell leaves exactly the window's own text, with nothing of the row left in
    // it.
    QCOMPARE(m_data->staff.filter().text(), QStringLiteral("Age > 29"));

    // A filter the window sets meanwhile is the one the row narrows from then on.
    grid.setFilterCellText(name, QStringLiteral("张"));
    m_data->staff.setFilter(QStringLiteral("Age < 40"));
    // Age < 40 now replaces Age > 29 under the row: with 张 and >30, only 003 (35) is left, since
    // 002 is 30.
    grid.setFilterCellText(age, QStringLiteral(">30"));
    QCOMPARE(m_data->codes(), (QStringList{"003"}));
    grid.setFilterRowVisible(false);
    // Hiding the row drops its conditions and empties its cells, giving the window filter back
    // unchanged.
    QCOMPARE(m_data->staff.filter().text(), QStringLiteral("Age < 40"));
    QCOMPARE(grid.filterCellText(name), QString());
}

// A window re-filters its list at every tree click: the typed cells narrow the new filter at
// once, and a cleared window filter leaves the cells filtering alone.
void TstDataGrid::filterRowFollowsWindowFilter()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    grid.setFilterRowVisible(true);
    grid.setFilterCellText(grid.columnByField(QStringLiteral("Name"))->index(), QStringLiteral("张"));
    QCOMPARE(m_data->codes(), (QStringList{"003", "002"}));

    // Each new window filter is combined with the 张 cell at once: above 32 leaves 003 (35), and
    // below 32 leaves 002 (30).
    m_data->staff.setFilter(QStringLiteral("Age > 32"));
    QCOMPARE(m_data->codes(), (QStringList{"003"}));
    m_data->staff.setFilter(QStringLiteral("Age < 32"));
    QCOMPARE(m_data->codes(), (QStringList{"002"}));
    m_data->staff.clearFilter();
    QCOMPARE(m_data->codes(), (QStringList{"003", "002"}));
    // A predicate filter is combined the same way: only 002 is in department 3.
    m_data->staff.setFilter(DataFilter([](const DataRow &r) { return r.value(QStringLiteral("DeptId")) == 3; }));
    QCOMPARE(m_data->codes(), (QStringList{"002"}));

    // A filter set while the controls are off meets the cells when they come back on.
    m_data->staff.disableControls();
    m_data->staff.setFilter(QStringLiteral("Age > 32"));
    m_data->staff.enableControls();
    QCOMPARE(m_data->codes(), (QStringList{"003"}));

    // Emptying the cells gives the window its own filter back.
    grid.clearFilterRow();
    QCOMPARE(m_data->staff.filter().text(), QStringLiteral("Age > 32"));
    // Without the 张 cell, Age > 32 keeps 003 (35) and 004 (41).
    QCOMPARE(m_data->codes(), (QStringList{"003", "004"}));
}

void TstDataGrid::enterCommitsAndMoves()
{
    QDialog dialog;
    auto *grid = new DataGrid(&dialog);
    auto *ok = new QPushButton(QStringLiteral("确定"), &dialog);
    // A default button makes Enter accept the dialog unless the grid keeps the key; result 0 and
    // visibility show that it did.
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    layout->addWidget(ok);
    grid->setDataSet(&m_data->staff);
    grid->clearColumns();
    grid->addColumn(QStringLiteral("Code"));
    grid->addColumn(QStringLiteral("Name"));
    grid->addColumn(QStringLiteral("Age"));
    dialog.resize(600, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    grid->setFocus();

    auto editCell = [&](int row, int column, const QString &text) {
        grid->setCurrentCell(row, column);
        // Flushes the deleteLater of the previous editor so that findChild finds the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);   // the last editor
        grid->edit(grid->currentIndex());
        auto *editor = grid->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
    };

    // Enter commits into the current record and moves one column right in the same row, from 1 to
    // 2.
    editCell(0, 1, QStringLiteral("王五"));
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->currentColumn(), 2);
    QCOMPARE(m_data->staff.value(QStringLiteral("Name")).toString(), QStringLiteral("王五"));
    QCOMPARE(dialog.result(), 0);
    QVERIFY(dialog.isVisible());

    // At the end of the row: on to the next row, which posts the edited one.
    editCell(0, 2, QStringLiteral("52"));
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->currentColumn(), 0);
    QCOMPARE(m_data->staff.state(), DataSet::State::Browse);
    QCOMPARE(m_data->staff.valueAt(0, 1).toString(), QStringLiteral("王五"));
    QCOMPARE(m_data->staff.valueAt(0, 2).toInt(), 52);

    // Without an editor Enter moves as well.
    QTest::keyClick(grid, Qt::Key_Return);
    // From column 0 of row 1 to column 1.
    QCOMPARE(grid->currentColumn(), 1);

    // Enter in a filter cell filters and stays in the grid.
    grid->setFilterRowVisible(true);
    // filterEditor takes the dataset field index of Name.
    QLineEdit *cell = grid->gridHeader()->filterEditor(m_data->staff.fieldIndex(QStringLiteral("Name")));
    QVERIFY(cell);
    cell->setFocus();
    cell->setText(QStringLiteral("张"));
    QTest::keyClick(cell, Qt::Key_Return);
    // Row 0 was renamed 王五 above, so only 002 still contains 张.
    QCOMPARE(m_data->codes(), (QStringList{"002"}));
    QCOMPARE(dialog.result(), 0);
    QVERIFY(dialog.isVisible());

    // A read-only grid goes down the rows.
    grid->setFilterRowVisible(false);
    grid->setReadOnly(true);
    grid->setCurrentCell(0, 1);
    // Keypad Enter in a read-only grid keeps the column and moves to the next row, from row 0 to
    // row 1.
    QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(grid->currentIndex().row(), 1);
    QCOMPARE(grid->currentColumn(), 1);
    QVERIFY(dialog.isVisible());
}

void TstDataGrid::checkBoxToggles()
{
    DataSet rights;
    rights.addField(QStringLiteral("FName"), QMetaType::QString, 20);
    rights.addField(QStringLiteral("CZQX"), QMetaType::Int);
    rights.openInMemory();
    StaffFixture::add(rights, {"职员档案管理", 0});
    StaffFixture::add(rights, {"人事合同管理", 1});
    DataGrid grid;
    grid.setDataSet(&rights);
    // setCheckBox makes the Int column a box that a click toggles, writing 1 or 0.
    grid.column(1).setCheckBox();
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    const QModelIndex box = grid.model()->index(0, 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(box).center());
    // Row 0 starts at 0, so the first click writes 1 and the second writes 0 again.
    QCOMPARE(rights.valueAt(0, 1).toInt(), 1);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(box).center());
    QCOMPARE(rights.valueAt(0, 1).toInt(), 0);
    // Row 1 holds 1, shown as the check mark text.
    QCOMPARE(grid.cellText(1, 1), QStringLiteral("√"));

    // A read-only grid ignores the click: the value stays 0.
    grid.setReadOnly(true);
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(box).center());
    QCOMPARE(rights.valueAt(0, 1).toInt(), 0);
}

void TstDataGrid::lookupEditorSetsChosenKey()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    GridColumn &dept = *grid.columnByField(QStringLiteral("DeptName"));
    // The drop-down list shows the LvCode and Name columns of depts; Id, the key, stays hidden, as
    // checked below.
    dept.setLookupList({QStringLiteral("LvCode"), QStringLiteral("Name")});
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));

    grid.setCurrentCell(1, dept.index());   // 001, 人事部
    grid.edit(grid.currentIndex());
    auto *combo = grid.viewport()->findChild<QComboBox *>();
    QVERIFY(combo);
    QCOMPARE(combo->currentText(), QStringLiteral("人事部"));
    auto *list = qobject_cast<QTableView *>(combo->view());
    QVERIFY(list);
    QVERIFY(!list->isColumnHidden(m_data->depts.fieldIndex(QStringLiteral("LvCode"))));
    QVERIFY(list->isColumnHidden(m_data->depts.fieldIndex(QStringLiteral("Id"))));

    // The second 办公室 (code 0201): the key of the row chosen, not of the first equal name.
    combo->setCurrentIndex(3);
    QTest::keyClick(combo, Qt::Key_Return);
    // Combo index 3 is the fourth depts row, so DeptId must read 4 and not 3.
    QCOMPARE(m_data->staff.valueAt(1, m_data->staff.fieldIndex(QStringLiteral("DeptId"))).toInt(), 4);
    QCOMPARE(grid.cellText(1, dept.index()), QStringLiteral("办公室"));
}

void TstDataGrid::findDialogMovesToMatch()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    GridFindDialog dialog(&grid);
    // Reads the code of the dataset's current record, which findNext moves.
    const auto code = [this] { return m_data->staff.value(QStringLiteral("Code")).toString(); };
    dialog.textEdit()->setText(QStringLiteral("张"));
    QVERIFY(dialog.findNext());                 // 张三, the current row, matches itself
    QCOMPARE(code(), QStringLiteral("003"));
    QVERIFY(dialog.findNext());                 // 查找 again goes on to the next one
    QCOMPARE(code(), QStringLiteral("002"));
    QVERIFY(dialog.findNext());                 // past the end, round to the first again
    QCOMPARE(code(), QStringLiteral("003"));
    dialog.upButton()->setChecked(true);
    QVERIFY(dialog.findNext());                 // up from 张三, over the top to the last row
    QCOMPARE(code(), QStringLiteral("002"));
    QVERIFY(m_ui->prompter.shown().isEmpty());
    dialog.textEdit()->setText(QStringLiteral("王"));
    // A text that no row holds returns false, prompts with the text quoted and leaves the current
    // record on 002.
    QVERIFY(!dialog.findNext());
    QCOMPARE(m_ui->prompter.last().message.text, QStringLiteral("没有找到“王”！"));
    QCOMPARE(code(), QStringLiteral("002"));
}

// QTEST_MAIN defines main to run every private slot; the definitions after it still belong to the
// class declared above.
QTEST_MAIN(TstDataGrid)
void TstDataGrid::finishingKeepsAWrongDateForCorrection()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    // finish() either commits the open editor and posts the record, or throws DbError and leaves
    // the editor as it was.
    GridEditFinisher finisher(&grid);
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const int birth = grid.columnByField(QStringLiteral("CSRQ"))->index();
    grid.setCurrentCell(0, birth);
    grid.edit(grid.currentIndex());
    auto *editor = grid.viewport()->findChild<GridDateEdit *>();
    QVERIFY(editor);
    // Month 13 and day 45 cannot form a date, so the text cannot be written to CSRQ.
    editor->setText(QStringLiteral("1989-13-45"));

    // A save must not drop what was typed: it stops, says why, and the editor stays open.
    QVERIFY_THROWS_EXCEPTION(DbError, finisher.finish());
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), QStringLiteral("1989-13-45"));
    // The record keeps its loaded birth date, 1989-05-01.
    QCOMPARE(m_data->staff.valueAt(0, m_data->staff.fieldIndex(QStringLiteral("CSRQ"))).toDate(), QDate(1989, 5, 1));

    // Text made by GridDateEdit::toText is accepted, and finish posts the record.
    editor->setText(GridDateEdit::toText(QDate(1989, 6, 2)));
    finisher.finish();
    QCOMPARE(m_data->staff.state(), DataSet::State::Browse);
    QCOMPARE(m_data->staff.valueAt(0, m_data->staff.fieldIndex(QStringLiteral("CSRQ"))).toDate(), QDate(1989, 6, 2));
}

void TstDataGrid::refusedValueStaysForCorrection_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("corrected");
    QTest::addColumn<int>("key");   // 0: a save finishes the editing, the editor not left
    QTest::addColumn<QString>("message");
    // The message names the field by its label (年龄, 工资) and quotes the text as typed.
    QTest::newRow("int, Enter") << "Age" << "abc" << "52" << int(Qt::Key_Return) << "字段“年龄”的值“abc”类型不符";
    QTest::newRow("int, Tab") << "Age" << "abc" << "52" << int(Qt::Key_Tab) << "字段“年龄”的值“abc”类型不符";
    // A unit after the number is enough for a Double field to refuse the text.
    QTest::newRow("double, Enter") << "Pay" << "3.5元" << "3.5" << int(Qt::Key_Return) << "字段“工资”的值“3.5元”类型不符";
    QTest::newRow("int, save") << "Age" << "abc" << "52" << 0 << "字段“年龄”的值“abc”类型不符";
}

// A value the dataset refuses is told once and stays in its editor for correction; a save waits.
void TstDataGrid::refusedValueStaysForCorrection()
{
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, corrected);
    QFETCH(int, key);
    QFETCH(QString, message);
    QDialog dialog;
    auto *grid = new DataGrid(&dialog);
    auto *other = new QLineEdit(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    layout->addWidget(other);
    grid->setDataSet(&m_data->staff);
    GridEditFinisher finisher(grid);
    dialog.resize(900, 300);
    dialog.show();
    // The window must be active for the focus checks below to hold.
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const int f = m_data->staff.fieldIndex(field);
    // The value before the refused edit, compared at each step to show that nothing was written.
    const QVariant old = m_data->staff.valueAt(0, f);
    const int column = grid->columnByField(field)->index();
    grid->setCurrentCell(0, column);
    grid->setFocus();
    grid->edit(grid->currentIndex());
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    QVERIFY(editor->hasFocus());
    editor->setText(typed);

    // With a key, the grid itself prompts: one prompt per key press, two in all for the same text.
    if (key != 0) {
        QTest::keyClick(editor, Qt::Key(key));
        QCOMPARE(m_ui->prompter.shown().size(), 1);
        QCOMPARE(m_ui->prompter.last().message.text, message);
        // The same key again is a new try, told again.
        QTest::keyClick(editor, Qt::Key(key));
        QCOMPARE(m_ui->prompter.shown().size(), 2);
        QCOMPARE(m_ui->prompter.last().message.text, message);
    } else {
        // The save tells it (once, through its caller): the grid says nothing itself.
        try {
            // With a save, the refusal comes back as a DbError carrying the message, and the grid
            // shows no prompt of its own.
            finisher.finish();
            QFAIL("the save went on");
        } catch (const DbError &e) {
            QCOMPARE(e.message(), message);
        }
        QVERIFY(m_ui->prompter.shown().isEmpty());
    }
    // Either way, the editor stays open with the typed text and the focus, on row 0 and the same
    // column, and the record is unchanged.
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), typed);
    QVERIFY(editor->hasFocus());
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->currentColumn(), column);
    QCOMPARE(m_data->staff.valueAt(0, f), old);
    // The prompt count so far, which the steps below must not raise.
    const qsizetype told = m_ui->prompter.shown().size();

    // The focus going elsewhere (as to the message box) tells nothing more and closes nothing;
    // neither does a save, which is refused with the same words.
    other->setFocus(Qt::ActiveWindowFocusReason);
    QVERIFY(editor->isVisible());
    // commitEditor reports false while the text is still refused, and finish throws without a new
    // prompt.
    QVERIFY(!finisher.commitEditor());
    QVERIFY_THROWS_EXCEPTION(DbError, finisher.finish());
    QCOMPARE(m_ui->prompter.shown().size(), told);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->text(), typed);
    QCOMPARE(m_data->staff.valueAt(0, f), old);

    // Corrected, it is taken.
    editor->setFocus();
    editor->setText(corrected);
    // In the key cases the key commits the corrected text; in the save case finish does it alone.
    if (key != 0)
        QTest::keyClick(editor, Qt::Key(key));
    finisher.finish();
    // The editor closes once the corrected text is written and the record is posted.
    QVERIFY(editor->isHidden());
    QCOMPARE(m_ui->prompter.shown().size(), told);
    QCOMPARE(m_data->staff.state(), DataSet::State::Browse);
    QCOMPARE(m_data->staff.valueAt(0, f).toString(), corrected);
}

void TstDataGrid::escapeCancelsARefusedValue()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    GridEditFinisher finisher(&grid);
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    const int age = m_data->staff.fieldIndex(QStringLiteral("Age"));
    grid.setCurrentCell(0, grid.columnByField(QStringLiteral("Age"))->index());
    grid.edit(grid.currentIndex());
    auto *editor = grid.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("abc"));
    // Enter with abc is refused and prompts once; the editor stays.
    QTest::keyClick(editor, Qt::Key_Return);
    QVERIFY(editor->isVisible());
    // Escape drops the refused text and closes the editor, so nothing is left for commitEditor or
    // finish to refuse.
    QTest::keyClick(editor, Qt::Key_Escape);
    QVERIFY(editor->isHidden());
    QVERIFY(finisher.commitEditor());
    finisher.finish();
    QCOMPARE(m_ui->prompter.shown().size(), 1);
    // Age keeps its loaded 35, and no second prompt was shown.
    QCOMPARE(m_data->staff.valueAt(0, age).toInt(), 35);
    // The next edit of the cell starts afresh.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A new editor on the same cell takes 36 after the refused abc.
    grid.edit(grid.currentIndex());
    editor = grid.viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("36"));
    QTest::keyClick(editor, Qt::Key_Return);
    QCOMPARE(m_data->staff.valueAt(0, age).toInt(), 36);
}

void TstDataGrid::clickOnAnotherCellKeepsTheRefusedCell_data()
{
    QTest::addColumn<int>("frozen");   // frozen leading columns: the click may land in their view
    QTest::addColumn<QString>("target");
    QTest::newRow("another row") << 0 << "Name";
    QTest::newRow("the same row") << 0 << "Name same row";
    QTest::newRow("a frozen cell") << 2 << "frozen";
}

// A real click on another cell while a refused value is open: the current cell stays, and what
// is typed next goes into the refused cell.
void TstDataGrid::clickOnAnotherCellKeepsTheRefusedCell()
{
    QFETCH(int, frozen);
    QFETCH(QString, target);
    QDialog dialog;
    auto *grid = new DataGrid(&dialog);
    auto *layout = new QVBoxLayout(&dialog);
    layout->addWidget(grid);
    grid->setDataSet(&m_data->staff);
    // With 2 frozen columns, the target column 0 lies in the frozen view, a separate table whose
    // clicks are checked as well.
    grid->setFrozenCount(frozen);
    dialog.resize(900, 300);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowActive(&dialog));
    const int age = grid->columnByField(QStringLiteral("Age"))->index();
    grid->setCurrentCell(0, age);
    grid->setFocus();
    grid->edit(grid->currentIndex());
    auto *editor = grid->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->setText(QStringLiteral("abc"));
    QTest::keyClick(editor, Qt::Key_Return);
    // One prompt so far, for the refused abc.
    QCOMPARE(m_ui->prompter.shown().size(), 1);

    // Row 0 only in the same-row case; the other two cases click row 2.
    const int row = target == QLatin1String("Name same row") ? 0 : 2;
    if (target == QLatin1String("frozen")) {
        auto *view = grid->frozenView();
        // column(0).modelColumn() is the model column of the first grid column, the one the frozen
        // view shows.
        const QModelIndex cell = grid->model()->index(row, grid->column(0).modelColumn());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    } else {
        const QModelIndex cell = grid->model()->index(row, grid->columnByField(QStringLiteral("Name"))->modelColumn());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(cell).center());
    }
    QCOMPARE(grid->currentIndex().row(), 0);
    QCOMPARE(grid->currentColumn(), age);
    // recNo counts from 1, so 1 is still row 0: the dataset did not move either.
    QCOMPARE(m_data->staff.recNo(), 1);
    QVERIFY(editor->isVisible());
    // Focus returns to the refused editor, so typing goes into the Age cell rather than the
    // clicked one.
    QCOMPARE(QApplication::focusWidget(), editor);
    QCOMPARE(m_ui->prompter.shown().size(), 1);

    editor->selectAll();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("52"));
    // 52 typed through the focus widget and Enter is taken, with no further prompt.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(m_data->staff.valueAt(0, m_data->staff.fieldIndex(QStringLiteral("Age"))).toInt(), 52);
    QCOMPARE(m_ui->prompter.shown().size(), 1);
}

// The window's guard decides whether the operator moves to another row, by a click or a key;
// within the row he moves freely.
void TstDataGrid::rowMoveGuardKeepsTheRow()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    grid.setReadOnly(true);
    grid.setFrozenCount(1);
    grid.resize(900, 300);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    bool allow = false;
    int asked = 0;
    // The guard is asked before a move to another row and returns allow; asked counts the calls.
    grid.setRowMoveGuard([&] {
        ++asked;
        return allow;
    });
    grid.setCurrentCell(0, 2);
    const auto click = [&](QTableView *view, int row, int column) {
        const QModelIndex cell = grid.model()->index(row, grid.column(column).modelColumn());
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(cell).center());
    };
    // Five tries at leaving row 0 (a click on row 1, a frozen-view click on row 2, Down, Ctrl+End
    // and the find dialog) together ask the guard 5 times.
    click(&grid, 1, 2);
    click(grid.frozenView(), 2, 0);
    QTest::keyClick(&grid, Qt::Key_Down);
    QTest::keyClick(&grid, Qt::Key_End, Qt::ControlModifier);
    grid.showFindDialog();
    QCOMPARE(m_data->staff.recNo(), 1);
    QCOMPARE(grid.currentIndex().row(), 0);
    QCOMPARE(asked, 5);
    // The refused moves leave the selection on row 0 as well.
    QVERIFY(grid.selectionModel()->isRowSelected(0));
    QVERIFY(!grid.selectionModel()->isRowSelected(1));

    click(&grid, 0, 3);   // the same row: not asked
    QCOMPARE(asked, 5);
    allow = true;
    // Once allowed, Down moves to recNo 2, and a click back on row 0 moves to recNo 1.
    QTest::keyClick(&grid, Qt::Key_Down);
    QCOMPARE(m_data->staff.recNo(), 2);
    click(&grid, 0, 2);
    QCOMPARE(m_data->staff.recNo(), 1);
}

#include "tst_data_grid.moc"
