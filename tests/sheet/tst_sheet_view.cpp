// The sheet view: its model passes QAbstractItemModelTester through loading, editing and
// switching sheets; headers, displayed texts, edits as text, and the sheet tabs.
#include "cell_text.h"
#include "sheet_model.h"
#include "sheet_view.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTest>

// Each slot builds its own model or view, so no state carries over between cases.
class TestSheetView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void modelPassesTester();
    void headersAndTexts();
    void editsAreText();
    void tabsFollowSheets();
};

namespace {

// A fixed Chinese (China) locale keeps the displayed dates such as 1990/5/3 independent of the
// machine's locale.
const QLocale zh(QLocale::Chinese, QLocale::China);

Workbook twoSheets()
{
    Workbook book;
    Sheet first("部门");
    first.setCell(0, 0, Cell::text("层次编号"));
    first.setCell(1, 0, Cell::text("01"));
    Sheet second("职员");
    second.setCell(0, 0, Cell::text("编号"));
    second.setCell(0, 1, Cell::text("出生日期"));
    second.setCell(0, 2, Cell::text("比例"));
    second.setCell(1, 0, Cell::text("A001"));
    second.setCell(1, 1, Cell::dateTime(QDateTime(QDate(1990, 5, 3), QTime(0, 0), Qt::UTC), 14));
    second.setCell(1, 2, Cell::number(0.125, 9));
    book.addSheet(first);
    book.addSheet(second);
    book.setActiveSheet(1);
    return book;
}

} // namespace

void TestSheetView::modelPassesTester()
{
    SheetModel model;
    // The tester follows every signal of the model and fails the test through QtTest on any wrong
    // count, index or change notification.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    model.setWorkbook(twoSheets());
    model.setDisplayLocale(zh);
    // Row 2, column 3 lies in the spare row and spare column past the data; writing there grows
    // the model by one row and one column.
    QVERIFY(model.setData(model.index(2, 3), "新的"));        // grows by a row and a column
    QVERIFY(model.setData(model.index(2, 3), QString()));     // cleared: the spare rows stay
    // Switching sheets replaces the whole content, and the tester checks that this change is
    // reported.
    model.setSheetIndex(0);
    QVERIFY(model.setData(model.index(0, 0), "改"));
    // An empty workbook leaves the model with no rows.
    model.setWorkbook(Workbook());
    QCOMPARE(model.rowCount(), 0);
}

void TestSheetView::headersAndTexts()
{
    SheetModel model;
    model.setDisplayLocale(zh);
    model.setWorkbook(twoSheets());
    // The active sheet is shown first, with one spare row and column to type into.
    QCOMPARE(model.sheetIndex(), 1);
    // Sheet 1 uses 2 rows and 3 columns; one spare of each gives 3 and 4.
    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), "A");
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), "C");
    // Row headers count from 1, while column headers are letters.
    QCOMPARE(model.headerData(0, Qt::Vertical).toString(), "1");
    QCOMPARE(model.headerData(2, Qt::Vertical).toString(), "3");
    QCOMPARE(model.data(model.index(1, 1)).toString(), "1990/5/3");
    QCOMPARE(model.data(model.index(1, 2)).toString(), "13%");
    // A number cell asks to be aligned to the right.
    QCOMPARE(model.data(model.index(1, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight, Qt::AlignRight);
    QVERIFY(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    QCOMPARE(Sheet::columnName(27), "AB");
}

void TestSheetView::editsAreText()
{
    SheetModel model;
    model.setDisplayLocale(zh);
    model.setWorkbook(twoSheets());
    QSignalSpy edited(&model, &SheetModel::cellEdited);

    // Leaving an editor unchanged keeps the date a date.
    QVERIFY(model.setData(model.index(1, 1), "1990/5/3"));
    // Text equal to the cell's displayed text changes nothing, so the date stays a date and no
    // cellEdited is emitted.
    QCOMPARE(model.workbook().sheet(1).cell(1, 1).kind(), Cell::DateTime);
    QCOMPARE(edited.count(), 0);

    // A different text replaces the date with a Text cell; the edit is not parsed back into a
    // date.
    QVERIFY(model.setData(model.index(1, 1), "1990/5/4"));
    const Cell &changed = model.workbook().sheet(1).cell(1, 1);
    QCOMPARE(changed.kind(), Cell::Text);
    QCOMPARE(CellText::displayed(changed, zh), "1990/5/4");
    QCOMPARE(edited.count(), 1);
    // The cellEdited arguments are the row and then the column of the edit, here 1 and 1.
    QCOMPARE(edited.at(0).at(0).toInt(), 1);
    QCOMPARE(edited.at(0).at(1).toInt(), 1);

    // Typing into the spare row adds another.
    QVERIFY(model.setData(model.index(2, 0), "A002"));
    // The model always shows one spare row past the sheet's used rows, so 3 used rows give 4 model
    // rows.
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(model.workbook().sheet(1).usedRowCount(), 3);
    // Emptying a cell clears it.
    QVERIFY(model.setData(model.index(2, 0), ""));
    // An empty string clears the cell, so the used rows drop back to 2.
    QCOMPARE(model.workbook().sheet(1).usedRowCount(), 2);
    // Only the edit role is taken; setData with DisplayRole returns false.
    QVERIFY(!model.setData(model.index(0, 0), "x", Qt::DisplayRole));
}

void TestSheetView::tabsFollowSheets()
{
    SheetView view;
    view.setDisplayLocale(zh);
    Workbook single;
    single.addSheet(Sheet("唯一"));
    view.setWorkbook(single);
    // With a single sheet the tab bar is hidden.
    QVERIFY(view.tabs()->isHidden());

    view.setWorkbook(twoSheets());
    QVERIFY(!view.tabs()->isHidden());
    QCOMPARE(view.tabs()->count(), 2);
    QCOMPARE(view.tabs()->tabText(0), "部门");
    // The tab of the active sheet is current, and the model shows that sheet's first cell.
    QCOMPARE(view.tabs()->currentIndex(), 1);
    QCOMPARE(view.model()->data(view.model()->index(0, 0)).toString(), "编号");

    QSignalSpy edited(&view, &SheetView::cellEdited);
    // Changing the tab makes that sheet active in the view's workbook and loads it into the model.
    view.tabs()->setCurrentIndex(0);
    QCOMPARE(view.workbook().activeSheet(), 0);
    QCOMPARE(view.model()->data(view.model()->index(1, 0)).toString(), "01");
    QVERIFY(view.model()->setData(view.model()->index(1, 0), "02"));
    // An edit through the view's model reaches both the view's cellEdited signal and its workbook.
    QCOMPARE(edited.count(), 1);
    QCOMPARE(view.workbook().sheet(0).cell(1, 0).value().toString(), "02");
    // The table shows the view's own model, the same one these checks write through.
    QCOMPARE(view.table()->model(), view.model());
}

QTEST_MAIN(TestSheetView)
#include "tst_sheet_view.moc"
