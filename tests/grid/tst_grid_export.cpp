// Export of a grid to .xls, read back with the sheet reader; the file naming of the export
// command and its messages.
#include "data_grid.h"
#include "grid_export.h"
#include "grid_fixture.h"
#include "grid_title_sort.h"
#include "scripted_ui.h"
#include "sheet_error.h"
#include "xls_reader.h"
#include "xlrd_reader.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

// Each test slot runs between init() and cleanup(), so every test gets a new staff fixture, a new
// scripted UI and an empty temporary directory, and no exported file carries over from one test to
// the next.
class TstGridExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void exportsVisibleColumnsOfTheView();
    void exportsTwoLevelTitles();
    void titlesCarryNoSortMarker_data();
    void titlesCarryNoSortMarker();
    void failureRaisesAndLeavesNoFile();
    void fileName_data();
    void fileName();
    void exportWithDialog();
    void sheetRowLimit_data();
    void sheetRowLimit();

private:
    std::unique_ptr<StaffFixture> m_data;
    std::unique_ptr<ScriptedUi> m_ui;
    // The exports are written here; the directory is expected to be empty before each test, which
    // the checks on its entry list rely on.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TstGridExport::init()
{
    m_data = std::make_unique<StaffFixture>();
    m_ui = std::make_unique<ScriptedUi>();
    m_dir = std::make_unique<QTemporaryDir>();
}

void TstGridExport::cleanup()
{
    // The objects are released in the reverse order of init(); resetting the directory removes it
    // together with every file a test wrote.
    m_dir.reset();
    m_ui.reset();
    m_data.reset();
}

// Only the shown columns of the grid reach the sheet, in the view's sort order and through its
// filter. Row 0 holds the titles, rows 1 to 3 hold the records and row 4 holds the footer.
void TstGridExport::exportsVisibleColumnsOfTheView()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    grid.clearColumns();
    grid.addColumn(QStringLiteral("Code")).setFooter(GridFooterKind::Text, QStringLiteral("共"));
    grid.addColumn(QStringLiteral("Name")).setFooter(GridFooterKind::Count);
    grid.addColumn(QStringLiteral("Age"));
    grid.addColumn(QStringLiteral("Pay")).setFooter(GridFooterKind::Sum);
    grid.addColumn(QStringLiteral("CSRQ"));
    grid.addColumn(QStringLiteral("DeptName"));
    // With Age (index 2) hidden, five of the six columns are exported, so Pay moves to sheet
    // column 2 and CSRQ moves to column 3.
    grid.setColumnVisible(2, false);
    m_data->staff.setSort(QStringLiteral("Code DESC"));
    grid.setFilterRowVisible(true);
    // The filter drops record 001, and the descending sort puts 004, 003 and 002 in rows 1 to 3,
    // which is why the Count footer reads 3.
    grid.setFilterCellText(0, QStringLiteral("<>001"));

    const QString path = m_dir->filePath(QStringLiteral("list.xls"));
    ExportGridToXls(&grid, path);
    const Workbook book = XlsReader::read(path);
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.usedRowCount(), 5);   // titles, three rows, footer
    QCOMPARE(sheet.usedColumnCount(), 5);
    auto rowText = [&](int row) {
        QStringList texts;
        for (int c = 0; c < 5; ++c)
            texts.append(sheet.cell(row, c).value().toString());
        return texts;
    };
    // The title row holds the captions shown in the grid, not the field names such as Code or Pay.
    QCOMPARE(rowText(0), (QStringList{"职员编号", "姓名", "工资", "出生日期", "部门名称"}));
    QCOMPARE(rowText(1).mid(0, 2), (QStringList{"004", "O'Brien"}));
    QCOMPARE(rowText(2).mid(0, 2), (QStringList{"003", "张三"}));
    QCOMPARE(rowText(3).mid(0, 2), (QStringList{"002", "张小明"}));
    QCOMPARE(sheet.cell(1, 2).kind(), Cell::Number);
    QCOMPARE(sheet.cell(1, 2).value().toDouble(), 4200.0);
    QCOMPARE(sheet.cell(1, 3).kind(), Cell::DateTime);
    QCOMPARE(sheet.cell(1, 3).value().toDateTime().date(), QDate(1983, 11, 20));
    QCOMPARE(sheet.cell(1, 4).value().toString(), QStringLiteral("人事部"));
    // Record 002 has no Pay, and its cell is left empty rather than written as 0.
    QVERIFY(sheet.cell(3, 2).isEmpty());
    QCOMPARE(sheet.cell(4, 0).value().toString(), QStringLiteral("共"));
    QCOMPARE(sheet.cell(4, 1).value().toDouble(), 3.0);
    QCOMPARE(sheet.cell(4, 2).value().toDouble(), 7200.5);
    // CSRQ has no footer, so its footer cell stays empty.
    QVERIFY(sheet.cell(4, 3).isEmpty());
}

void TstGridExport::exportsTwoLevelTitles()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    grid.clearColumns();
    grid.addColumn(QStringLiteral("Name"), QStringLiteral("姓名"));
    // A '|' in a caption splits it into an upper and a lower title; neighbouring columns with the
    // same upper title share one upper cell.
    grid.addColumn(QStringLiteral("Age"), QStringLiteral("合计|年龄"));
    grid.addColumn(QStringLiteral("Pay"), QStringLiteral("合计|工资"));
    grid.setTwoLevelTitles(true);
    const QString path = m_dir->filePath(QStringLiteral("two.xls"));
    ExportGridToXls(&grid, path);
    const Sheet sheet = XlsReader::read(path).sheet(0);
    QCOMPARE(sheet.cell(0, 0).value().toString(), QStringLiteral("姓名"));
    QCOMPARE(sheet.cell(0, 1).value().toString(), QStringLiteral("合计"));
    QCOMPARE(sheet.cell(1, 1).value().toString(), QStringLiteral("年龄"));
    QCOMPARE(sheet.cell(1, 2).value().toString(), QStringLiteral("工资"));
    QCOMPARE(sheet.cell(2, 0).value().toString(), QStringLiteral("张三"));
    // Two title rows come before the records, so the first record starts on row 2.
    QCOMPARE(sheet.usedRowCount(), 6);
}

void TstGridExport::titlesCarryNoSortMarker_data()
{
    QTest::addColumn<bool>("twoLevels");
    QTest::newRow("one title row") << false;
    QTest::newRow("two title rows") << true;
}

// The markers a title sort shows on screen stay there: another program reads the plain captions.
void TstGridExport::titlesCarryNoSortMarker()
{
    QFETCH(bool, twoLevels);
    // An empty path means no python3 with xlrd was found. The sheet is then read by a program
    // outside this code base instead of XlsReader.
    const QString python = pythonWithXlrd();
    if (python.isEmpty())
        QSKIP("python3 with xlrd is not installed");
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    grid.clearColumns();
    grid.addColumn(QStringLiteral("Code"));
    grid.addColumn(QStringLiteral("Name"));
    grid.addColumn(QStringLiteral("Age"), QStringLiteral("合计|年龄"));
    grid.addColumn(QStringLiteral("Pay"), QStringLiteral("合计|工资"));
    grid.setTwoLevelTitles(twoLevels);
    GridTitleSort(&grid, &grid.column(2));
    GridTitleSort(&grid, &grid.column(0));
    // A second sort on the same column switches it to descending, as the ▽ on its caption shows.
    GridTitleSort(&grid, &grid.column(0));
    GridTitleSort(&grid, &grid.column(3));
    QCOMPARE(grid.column(0).caption(), QStringLiteral("职员编号▽"));
    QCOMPARE(grid.column(2).caption(), QStringLiteral("合计|年龄△"));

    const QString path = m_dir->filePath(QStringLiteral("sorted.xls"));
    ExportGridToXls(&grid, path);
    const QList<QStringList> rows = xlrdRows(python, path);
    QCOMPARE(rows.size(), twoLevels ? 6 : 5);
    if (twoLevels) {
        QCOMPARE(rows.at(0), (QStringList{"职员编号", "姓名", "合计", "合计"}));
        // A one-level caption fills only the upper title row, and the lower row is blank below it.
        QCOMPARE(rows.at(1), (QStringList{"", "", "年龄", "工资"}));
    } else {
        // With one title row, a caption keeps its '|' unchanged.
        QCOMPARE(rows.at(0), (QStringList{"职员编号", "姓名", "合计|年龄", "合计|工资"}));
    }
    // Sorted by age first: the youngest leads.
    QCOMPARE(rows.at(twoLevels ? 2 : 1).at(1), QStringLiteral("李四"));
}

void TstGridExport::failureRaisesAndLeavesNoFile()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    // The parent folder does not exist, so the write fails. The test expects a SheetError and no
    // file, partial or temporary, anywhere in the directory.
    const QString path = m_dir->filePath(QStringLiteral("missing/list.xls"));
    QVERIFY_THROWS_EXCEPTION(SheetError, ExportGridToXls(&grid, path));
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TstGridExport::fileName_data()
{
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("file");
    // A chosen name that ends in "xls" in any case is kept as given; any other name gets ".Xls"
    // appended, so "e.xlsx" becomes "e.xlsx.Xls".
    QTest::newRow("no extension") << "a" << "a.Xls";
    QTest::newRow("lower case") << "b.xls" << "b.xls";
    QTest::newRow("upper case") << "c.XLS" << "c.XLS";
    QTest::newRow("ends in xls without a dot") << "dxls" << "dxls";
    QTest::newRow("another extension") << "e.xlsx" << "e.xlsx.Xls";
}

void TstGridExport::fileName()
{
    QFETCH(QString, chosen);
    QFETCH(QString, file);
    QCOMPARE(XlsExportFileName(chosen), file);
}

void TstGridExport::exportWithDialog()
{
    DataGrid grid;
    grid.setDataSet(&m_data->staff);
    // The fixed clock makes the proposed name predictable: the title plus the date as yyyyMMdd,
    // here 20240105.
    m_ui->clock.setNow(QDateTime(QDate(2024, 1, 5), QTime(9, 30)));

    const QString base = m_dir->filePath(QStringLiteral("入职的职员列表"));
    // The scripted dialog returns this name without an extension, so the file is written at base +
    // ".Xls".
    m_ui->fileDialogs.choose(base);
    QVERIFY(ExportGridWithDialog(&grid, QStringLiteral("入职的职员列表")));
    QCOMPARE(m_ui->fileDialogs.last().proposedName, QStringLiteral("入职的职员列表20240105"));
    QVERIFY(QFile::exists(base + QStringLiteral(".Xls")));
    QCOMPARE(m_ui->prompter.texts(), QStringList{QStringLiteral("导出成功！")});

    m_ui->fileDialogs.cancelNext();
    // A cancelled dialog returns false and shows no message, so the count of prompts stays at 1.
    QVERIFY(!ExportGridWithDialog(&grid, QStringLiteral("x")));
    QCOMPARE(m_ui->prompter.shown().size(), 1);

    m_ui->fileDialogs.choose(m_dir->filePath(QStringLiteral("missing/x.xls")));
    QVERIFY(!ExportGridWithDialog(&grid, QStringLiteral("x")));
    QCOMPARE(m_ui->prompter.last().message.text, QStringLiteral("导出失败！"));
    // The failed write shows as a prompt only: the SheetError is caught and is never reported as
    // an error.
    QVERIFY(m_ui->errors().isEmpty());
}

void TstGridExport::sheetRowLimit_data()
{
    // The title row and the data rows against the 65,536 rows a .xls sheet holds.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("message");
    // 65,535 records plus the title row come to exactly 65,536 rows, and one more record needs
    // 65,537 rows.
    QTest::newRow("fills the sheet") << 65535 << QStringLiteral("导出成功！");
    QTest::newRow("one row too many") << 65536 << QStringLiteral("导出失败！");
}

void TstGridExport::sheetRowLimit()
{
    QFETCH(int, rows);
    QFETCH(QString, message);
    DataSet set;
    set.addField(QStringLiteral("Code"), QMetaType::Int).setLabel(QStringLiteral("编号"));
    set.openInMemory();
    // Record r holds the value r, so the last record holds rows - 1.
    for (int r = 0; r < rows; ++r) {
        set.append();
        set.setValue(0, r);
        set.post();
    }
    DataGrid grid;
    grid.setDataSet(&set);
    // An earlier export of the same name.
    const QString path = m_dir->filePath(QStringLiteral("list.xls"));
    // A file of the same name already exists. A failed export must leave its bytes as they were,
    // and a successful one must replace it without leaving another file beside it.
    QFile earlier(path);
    QVERIFY(earlier.open(QIODevice::WriteOnly));
    earlier.write("earlier");
    earlier.close();

    m_ui->fileDialogs.choose(path);
    QCOMPARE(ExportGridWithDialog(&grid, QStringLiteral("x")), message == QStringLiteral("导出成功！"));
    QCOMPARE(m_ui->prompter.texts(), QStringList{message});
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"list.xls"});
    QVERIFY(earlier.open(QIODevice::ReadOnly));
    if (message == QStringLiteral("导出失败！")) {
        QCOMPARE(earlier.readAll(), QByteArray("earlier"));
    } else {
        earlier.close();
        const Sheet sheet = XlsReader::read(path).sheet(0);
        QCOMPARE(sheet.usedRowCount(), 65536);
        // Sheet row 0 is the title, so row 65535 holds the last record, whose value is 65534.
        QCOMPARE(sheet.cell(65535, 0).value().toInt(), 65534);
    }
}

// QTEST_MAIN supplies main(), which runs each private slot as a test. A slot that has a _data
// function runs once for each of its rows.
QTEST_MAIN(TstGridExport)
#include "tst_grid_export.moc"
