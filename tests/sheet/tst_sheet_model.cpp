// The workbook model: number-format categories, date serials, the displayed text of cells, the
// used size of a sheet, its column widths and row heights and the pictures placed on it.
#include "cell.h"
#include "cell_text.h"
#include "excel_date.h"
#include "number_format.h"
#include "sheet.h"
#include "test_images.h"

#include <QTest>

#include <malloc.h>

// Each slot is one Qt Test case. A slot ending in _data fills a table of rows, and the slot of the
// same name without the suffix runs once for each row, fetching the columns by name.
class TestSheetModel : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void formatCategory_data();
    void formatCategory();
    void serialDates_data();
    void serialDates();
    void displayedText_data();
    void displayedText();
    void displayedTextFollowsLocale();
    void cellFromVariant_data();
    void cellFromVariant();
    void usedSize();
    void cellsInAnyOrder();
    void memoryFollowsStoredCells();
    void fromTable();
    void columnWidthsAndRowHeights();
    void pictureData_data();
    void pictureData();
    void pictureAnchor();
};

// These registrations let QTest data columns and QFETCH carry format categories, whole cells and
// cell kinds; addColumn needs a registered metatype for each column type.
Q_DECLARE_METATYPE(NumberFormat::Category)
Q_DECLARE_METATYPE(Cell)
Q_DECLARE_METATYPE(Cell::Kind)

void TestSheetModel::formatCategory_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("code");
    QTest::addColumn<NumberFormat::Category>("category");

    // With a null code, a built-in id alone decides the category: 0, 2 and 49 are expected as
    // Plain, and 9 and 10 as Percent.
    QTest::newRow("general") << 0 << QString() << NumberFormat::Plain;
    QTest::newRow("0.00") << 2 << QString() << NumberFormat::Plain;
    QTest::newRow("text @") << 49 << QString() << NumberFormat::Plain;
    QTest::newRow("percent 9") << 9 << QString() << NumberFormat::Percent;
    QTest::newRow("percent 10") << 10 << QString() << NumberFormat::Percent;
    // Each built-in date and time id gets its own row, named after the id through addRow's
    // printf-style format, so a failure names the id.
    for (int id : {14, 15, 16, 17})
        QTest::addRow("built-in date %d", id) << id << QString() << NumberFormat::Date;
    for (int id : {18, 19, 20, 21, 45, 46, 47})
        QTest::addRow("built-in time %d", id) << id << QString() << NumberFormat::Time;
    QTest::newRow("built-in date and time 22") << 22 << QString() << NumberFormat::DateTime;
    // These ids are the date and time ids that Chinese Excel writes without a code; the rows
    // expect them to be recognised by id alone.
    for (int id : {27, 28, 29, 30, 31, 36, 50, 51, 52, 53, 54, 57, 58})
        QTest::addRow("chinese date %d", id) << id << QString() << NumberFormat::Date;
    for (int id : {32, 33, 34, 35, 55, 56})
        QTest::addRow("chinese time %d", id) << id << QString() << NumberFormat::Time;
    // Custom codes decide by their tokens.
    QTest::newRow("yyyy-mm-dd") << 164 << "yyyy-mm-dd" << NumberFormat::Date;
    // The quoted 年, 月 and 日 are literals; the y, m and d outside the quotes still make the code a
    // date.
    QTest::newRow("chinese literal") << 164 << "yyyy\"年\"m\"月\"d\"日\"" << NumberFormat::Date;
    QTest::newRow("month name") << 164 << "mmmm" << NumberFormat::Date;
    QTest::newRow("hh:mm") << 164 << "hh:mm" << NumberFormat::Time;
    // An m next to ss counts as minutes, so this code is a Time although it has no hour token.
    QTest::newRow("mm:ss minutes") << 164 << "mm:ss" << NumberFormat::Time;
    QTest::newRow("elapsed [h]") << 164 << "[h]:mm" << NumberFormat::Time;
    QTest::newRow("date and time") << 164 << "yyyy/mm/dd hh:mm:ss" << NumberFormat::DateTime;
    // 上午/下午 is an AM/PM marker, which together with h makes a Time.
    QTest::newRow("chinese am/pm") << 164 << "上午/下午h\"时\"mm\"分\"" << NumberFormat::Time;
    // A [$-F800] or [$-F400] prefix in brackets is passed over, and the tokens after it decide the
    // category.
    QTest::newRow("system long date") << 164 << "[$-F800]dddd, mmmm dd, yyyy" << NumberFormat::Date;
    QTest::newRow("system time") << 164 << "[$-F400]h:mm:ss AM/PM" << NumberFormat::Time;
    // A colour in brackets, quoted text and a backslash-escaped d are not date tokens, so these
    // three codes stay Plain.
    QTest::newRow("red brackets") << 164 << "[Red]0.00" << NumberFormat::Plain;
    QTest::newRow("quoted days") << 164 << "0\" days\"" << NumberFormat::Plain;
    QTest::newRow("escaped d") << 164 << "0\\d" << NumberFormat::Plain;
    QTest::newRow("scientific") << 164 << "0.00E+00" << NumberFormat::Plain;
    // The accounting code has four sections, quoted text and _x spacers, but no date token in any
    // section.
    QTest::newRow("accounting") << 164 << "_(* #,##0_);_(* (#,##0);_(* \"-\"_);_(@_)" << NumberFormat::Plain;
    QTest::newRow("custom percent") << 164 << "0.0%" << NumberFormat::Percent;
    // Here the built-in id 14 and the spelt-out date code agree, and the expected category is
    // Date.
    QTest::newRow("code spelt out for 14") << 14 << "yyyy/m/d" << NumberFormat::Date;
}

void TestSheetModel::formatCategory()
{
    QFETCH(int, id);
    QFETCH(QString, code);
    QFETCH(NumberFormat::Category, category);
    // For id 164 the rows expect the category to come from the code's tokens; for built-in ids
    // with a null code, it comes from the id.
    QCOMPARE(NumberFormat::category(id, code), category);
}

void TestSheetModel::serialDates_data()
{
    QTest::addColumn<double>("serial");
    QTest::addColumn<bool>("mode1904");
    QTest::addColumn<QDateTime>("expected");

    // The expected values are built in UTC, so the comparisons do not depend on the time zone of
    // the machine running the test.
    auto at = [](int y, int m, int d, int h = 0, int min = 0, int s = 0) {
        return QDateTime(QDate(y, m, d), QTime(h, min, s), Qt::UTC);
    };
    QTest::newRow("day 1") << 1.0 << false << at(1900, 1, 1);
    QTest::newRow("day 59") << 59.0 << false << at(1900, 2, 28);
    // Serial 60 would be 29 February 1900, a day that does not exist. It is expected to give 28
    // February, the same date as 59, rather than an invalid value.
    QTest::newRow("phantom 1900-02-29") << 60.0 << false << at(1900, 2, 28);
    // From 61 on, the serials step over the phantom day, so 61 is 1 March. A plain count of days
    // from 1 January 1900 would make 61 fall on 2 March.
    QTest::newRow("day 61") << 61.0 << false << at(1900, 3, 1);
    QTest::newRow("birthday") << 32996.0 << false << at(1990, 5, 3);
    // 44508 is 2021-11-08, and the fraction 14.5/24 of a day is 14:30.
    QTest::newRow("afternoon") << 44508.0 + 14.5 / 24 << false << at(2021, 11, 8, 14, 30);
    // A serial below 1 holds a time with no date; it is expected on 1899-12-31, which is day 0.
    QTest::newRow("time of day 0") << 8.5 / 24 << false << at(1899, 12, 31, 8, 30);
    // In the 1904 system, serial 0 is 1904-01-01. The two systems differ by 1462 days, so 32996 -
    // 1462 is the same birthday.
    QTest::newRow("1904 day 0") << 0.0 << true << at(1904, 1, 1);
    QTest::newRow("1904 birthday") << 32996.0 - 1462 << true << at(1990, 5, 3);
    // 32996.9999999999 falls about 9 microseconds short of midnight. It is expected to round up to
    // the next day, not to give 23:59:59.
    QTest::newRow("rounds to next day") << 32996.9999999999 << false << at(1990, 5, 4);
    // Serials outside day 0 to 2958465 (9999-12-31) give an invalid QDateTime: -1 is one day too
    // early, and 2958466 is one day too late.
    QTest::newRow("negative") << -1.0 << false << QDateTime();
    QTest::newRow("past 9999") << 2958466.0 << false << QDateTime();
    QTest::newRow("last day") << 2958465.0 << false << at(9999, 12, 31);
}

void TestSheetModel::serialDates()
{
    QFETCH(double, serial);
    QFETCH(bool, mode1904);
    QFETCH(QDateTime, expected);
    const QDateTime value = ExcelDate::fromSerial(serial, mode1904);
    QCOMPARE(value, expected);
    // The round trip back to a serial is checked to within 1e-8 only where it can return the
    // input. Serial 60 comes back as 59, and the rounded row comes back as the next whole day.
    if (expected.isValid() && serial != 60.0 && !QByteArray(QTest::currentDataTag()).startsWith("rounds"))
        QVERIFY(qAbs(ExcelDate::toSerial(value, mode1904) - serial) < 1e-8);
}

void TestSheetModel::displayedText_data()
{
    QTest::addColumn<Cell>("cell");
    QTest::addColumn<QString>("text");

    const QDateTime birthday(QDate(1990, 5, 3), QTime(0, 0), Qt::UTC);
    const QDateTime afternoon(QDate(2021, 11, 8), QTime(14, 30), Qt::UTC);
    QTest::newRow("empty") << Cell() << "";
    // A blank cell that carries a date format still shows nothing; the format alone does not make
    // text.
    QTest::newRow("formatted blank") << Cell::blank(14) << "";
    QTest::newRow("text") << Cell::text("张三") << "张三";
    QTest::newRow("integer") << Cell::number(42) << "42";
    QTest::newRow("decimal") << Cell::number(1234.5) << "1234.5";
    // Negative zero is shown as 0, with no minus sign.
    QTest::newRow("negative zero") << Cell::number(-0.0) << "0";
    // 0.1 + 0.2 is 0.30000000000000004 as a double; showing 15 significant digits gives 0.3.
    QTest::newRow("15 digits") << Cell::number(0.1 + 0.2) << "0.3";
    // A 15-digit whole number is expected in full, not in exponent form.
    QTest::newRow("id number") << Cell::number(110101199001011.0) << "110101199001011";
    QTest::newRow("fixed format rounds") << Cell::number(3.14159, 2) << "3.14";
    // Format 9 shows whole percents: 0.125 is 12.5%, which rounds half up to 13%.
    QTest::newRow("percent 9") << Cell::number(0.125, 9) << "13%";
    QTest::newRow("percent 10") << Cell::number(0.0725, 10) << "7.25%";
    // 0.07 * 100 is slightly above 7 in doubles; the expected 7% shows that this noise is dropped
    // before rounding.
    QTest::newRow("percent rounding noise") << Cell::number(0.07, 9) << "7%";
    // Format 10 keeps two decimals even above 100%, so 1.5 shows as 150.00%.
    QTest::newRow("percent over 100") << Cell::number(1.5, 10) << "150.00%";
    QTest::newRow("custom percent") << Cell::number(0.5, 164, "0.0%") << "50.0%";
    QTest::newRow("date 14") << Cell::dateTime(birthday, 14) << "1990/5/3";
    QTest::newRow("chinese date 31") << Cell::dateTime(birthday, 31) << "1990年5月3日";
    QTest::newRow("custom date") << Cell::dateTime(birthday, 164, "yyyy-mm-dd") << "1990-05-03";
    QTest::newRow("date and time 22") << Cell::dateTime(afternoon, 22) << "2021/11/8 14:30";
    // A time of day is still shown under the date-only format 14, in the same form as format 22.
    QTest::newRow("date format with a time of day") << Cell::dateTime(afternoon, 14) << "2021/11/8 14:30";
    // Under format 22, a value at midnight drops its time part and shows the date alone.
    QTest::newRow("midnight in 22") << Cell::dateTime(birthday, 22) << "1990/5/3";
    // A value on 1899-12-31, day 0, holds only a time of day, and format 20 shows just hours and
    // minutes.
    QTest::newRow("time 20") << Cell::dateTime(QDateTime(QDate(1899, 12, 31), QTime(8, 30), Qt::UTC), 20)
                             << "8:30";
    QTest::newRow("chinese time 32") << Cell::dateTime(QDateTime(QDate(1899, 12, 31), QTime(8, 30), Qt::UTC), 32)
                                     << "8时30分";
    QTest::newRow("true") << Cell::boolean(true) << "TRUE";
    QTest::newRow("false") << Cell::boolean(false) << "FALSE";
}

void TestSheetModel::displayedText()
{
    QFETCH(Cell, cell);
    QFETCH(QString, text);
    // The locale is fixed to Chinese (China), so the built-in date forms such as 1990/5/3 do not
    // depend on the machine's locale.
    QCOMPARE(CellText::displayed(cell, QLocale(QLocale::Chinese, QLocale::China)), text);
}

void TestSheetModel::displayedTextFollowsLocale()
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const Cell cell = Cell::dateTime(QDateTime(QDate(2021, 11, 8), QTime(14, 30), Qt::UTC), 22);
    // For the US locale, format 22 is expected as that locale's short date, a space and its short
    // time. The expected text is taken from QLocale itself, not spelt out.
    QCOMPARE(CellText::displayed(cell, us),
             us.toString(QDate(2021, 11, 8), QLocale::ShortFormat) + u' '
                 + us.toString(QTime(14, 30), QLocale::ShortFormat));
    QVERIFY(CellText::displayed(cell, us) != CellText::displayed(cell, QLocale(QLocale::Chinese, QLocale::China)));
    // Numbers keep '.' whatever the locale: the import hands them on to the database.
    QCOMPARE(CellText::displayed(Cell::number(0.125, 10), QLocale(QLocale::German, QLocale::Germany)), "12.50%");
}

void TestSheetModel::cellFromVariant_data()
{
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<Cell::Kind>("kind");
    QTest::addColumn<int>("formatId");
    QTest::addColumn<QString>("text");

    QTest::newRow("null") << QVariant() << Cell::Empty << 0 << "";
    // A null QDate variant still carries its type, so the cell is Empty but keeps date format 14.
    QTest::newRow("null date keeps its format") << QVariant(QMetaType(QMetaType::QDate)) << Cell::Empty << 14 << "";
    QTest::newRow("text") << QVariant("王五") << Cell::Text << 0 << "王五";
    QTest::newRow("int") << QVariant(7) << Cell::Number << 0 << "7";
    // 123456789012 is beyond the range of int; it is expected as a number shown in full.
    QTest::newRow("long long") << QVariant(qlonglong(123456789012)) << Cell::Number << 0 << "123456789012";
    QTest::newRow("double") << QVariant(2.5) << Cell::Number << 0 << "2.5";
    // NaN cannot be held as a number, so the cell becomes Text.
    QTest::newRow("nan") << QVariant(qQNaN()) << Cell::Text << 0 << "nan";
    QTest::newRow("bool") << QVariant(true) << Cell::Boolean << 0 << "TRUE";
    // Each temporal type gets the built-in format that shows just its own parts: 14 for a date, 22
    // for a date-time and 21 for a time. Format 21 includes the seconds, so 8:30 shows as 8:30:00.
    QTest::newRow("date") << QVariant(QDate(1990, 5, 3)) << Cell::DateTime << 14 << "1990/5/3";
    QTest::newRow("date-time") << QVariant(QDateTime(QDate(2021, 11, 8), QTime(14, 30)))
                               << Cell::DateTime << 22 << "2021/11/8 14:30";
    QTest::newRow("time") << QVariant(QTime(8, 30)) << Cell::DateTime << 21 << "8:30:00";
}

void TestSheetModel::cellFromVariant()
{
    QFETCH(QVariant, value);
    QFETCH(Cell::Kind, kind);
    QFETCH(int, formatId);
    QFETCH(QString, text);
    const Cell cell = Cell::fromVariant(value);
    QCOMPARE(cell.kind(), kind);
    QCOMPARE(cell.formatId(), formatId);
    QCOMPARE(CellText::displayed(cell, QLocale(QLocale::Chinese, QLocale::China)), text);
}

void TestSheetModel::usedSize()
{
    Sheet sheet("S");
    QCOMPARE(sheet.usedRowCount(), 0);
    QCOMPARE(sheet.usedColumnCount(), 0);
    // The used counts are one past the highest occupied row and column: cells at (4,2) and (1,6)
    // give 5 rows and 7 columns.
    sheet.setCell(4, 2, Cell::text("x"));
    sheet.setCell(1, 6, Cell::number(1));
    QCOMPARE(sheet.usedRowCount(), 5);
    QCOMPARE(sheet.usedColumnCount(), 7);
    QCOMPARE(sheet.cell(4, 2).value().toString(), "x");
    // Reads outside the stored range, including negative indexes, return an empty cell instead of
    // failing.
    QVERIFY(sheet.cell(100, 100).isEmpty());
    QVERIFY(sheet.cell(-1, 0).isEmpty());

    // Clearing the last cells shrinks the used range; a formatted blank still counts.
    sheet.setCell(4, 2, Cell());
    // Once (4,2) is cleared, the highest remaining row is 1, so 2 rows are used.
    QCOMPARE(sheet.usedRowCount(), 2);
    // A formatted blank counts as used, so the 7 columns remain.
    sheet.setCell(1, 6, Cell::blank(14));
    QCOMPARE(sheet.usedColumnCount(), 7);
    sheet.setCell(1, 6, Cell());
    // Clearing the last cell brings both counts back to 0.
    QCOMPARE(sheet.usedRowCount(), 0);
    QCOMPARE(sheet.usedColumnCount(), 0);

    // An empty text is a value (a formula's empty result), not a blank.
    sheet.setCell(2, 0, Cell::text(QString()));
    // An empty text at row 2 makes 3 used rows.
    QCOMPARE(sheet.usedRowCount(), 3);
}

void TestSheetModel::cellsInAnyOrder()
{
    // The cells are set out of column order, overwritten and cleared, to check that lookups and
    // counts do not rely on cells arriving in column order.
    Sheet sheet("S");
    sheet.setCell(0, 5, Cell::number(5));
    sheet.setCell(0, 1, Cell::number(1));
    sheet.setCell(0, 3, Cell::number(3));
    sheet.setCell(0, 3, Cell::text("three"));
    sheet.setCell(0, 1, Cell());
    sheet.setCell(0, 2, Cell());   // nothing there: nothing to clear
    // usedColumnCount(row) counts a single row; its last cell is in column 5, so the count is 6.
    QCOMPARE(sheet.usedColumnCount(0), 6);
    // A cleared cell and a cell that was never set both read back as blank.
    QVERIFY(sheet.cell(0, 1).isBlank());
    QCOMPARE(sheet.cell(0, 3).value().toString(), "three");
    QCOMPARE(sheet.cell(0, 5).value().toDouble(), 5.0);
    QVERIFY(sheet.cell(0, 4).isBlank());
    sheet.setCell(0, 5, Cell());
    // With column 5 cleared, column 3 is the last, so both the row count and the sheet count drop
    // to 4.
    QCOMPARE(sheet.usedColumnCount(0), 4);
    QCOMPARE(sheet.usedColumnCount(), 4);
}

// A sheet with one number in the last column (IV) of each row, as some exports write.
void TestSheetModel::memoryFollowsStoredCells()
{
    // Each of 2000 rows holds one cell, in column 255. A store that took room for every column up
    // to the last would grow far past the 200-byte limit below.
    constexpr int rows = 2000;
    // Heap in use according to glibc's mallinfo2: bytes in ordinary chunks plus bytes in mmapped
    // blocks. This ties the test to glibc.
    auto heap = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    const size_t before = heap();
    {
        Sheet sheet("S");
        for (int r = 0; r < rows; ++r)
            sheet.setCell(r, 255, Cell::number(r));
        // The heap growth over the 2000 stored cells must stay under 200 bytes per cell; the
        // measured figure is printed if the check fails.
        const double perCell = double(heap() - before) / rows;
        QVERIFY2(perCell < 200, qPrintable(QString::number(perCell)));
        // Column 255 (IV) is the 256th column.
        QCOMPARE(sheet.usedColumnCount(), 256);
        QCOMPARE(sheet.cell(rows - 1, 255).value().toDouble(), double(rows - 1));
    }
}

void TestSheetModel::fromTable()
{
    // The headers become row 0 and each data row follows below, so two data rows give 3 used rows.
    const Sheet sheet = Sheet::fromTable("导出", {"编号", "出生日期"},
                                         {{QVariant("A1"), QVariant(QDate(1990, 5, 3))},
                                          {QVariant("A2"), QVariant()}});
    QCOMPARE(sheet.name(), "导出");
    QCOMPARE(sheet.usedRowCount(), 3);
    QCOMPARE(sheet.cell(0, 1).value().toString(), "出生日期");
    QCOMPARE(sheet.cell(1, 1).kind(), Cell::DateTime);
    QCOMPARE(sheet.cell(1, 1).value().toDateTime().date(), QDate(1990, 5, 3));
    // A null QVariant in the table gives an empty cell.
    QVERIFY(sheet.cell(2, 1).isEmpty());
    // Column names count in base 26 with no zero digit: 25 is Z, 26 is AA and 255 is IV.
    QCOMPARE(Sheet::columnName(0), "A");
    QCOMPARE(Sheet::columnName(25), "Z");
    QCOMPARE(Sheet::columnName(26), "AA");
    QCOMPARE(Sheet::columnName(255), "IV");
}

void TestSheetModel::columnWidthsAndRowHeights()
{
    Sheet sheet("S");
    QCOMPARE(sheet.columnWidth(3), Sheet::DefaultColumnWidth);
    QCOMPARE(sheet.rowHeight(3), Sheet::DefaultRowHeight);
    sheet.setColumnWidth(3, 120);
    // A negative width is stored as 0, a hidden column, and kept among the set widths.
    sheet.setColumnWidth(4, -5);    // hidden
    // A negative column index is ignored, so columnWidths() holds only columns 3 and 4.
    sheet.setColumnWidth(-1, 50);   // no such column
    sheet.setRowHeight(2, 40);
    QCOMPARE(sheet.columnWidth(3), 120);
    QCOMPARE(sheet.columnWidth(4), 0);
    QCOMPARE(sheet.columnWidths().keys(), (QList<int>{3, 4}));
    QCOMPARE(sheet.rowHeight(2), 40);
    QCOMPARE(sheet.rowHeights().size(), 1);
    // Sizes are no cells.
    QCOMPARE(sheet.usedRowCount(), 0);
    QCOMPARE(sheet.usedColumnCount(), 0);
}

void TestSheetModel::pictureData_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<bool>("kept");   // the bytes go in as they are
    QTest::addColumn<int>("format");

    const QImage photo = TestImages::photo(120, 90, 1);
    // PNG and JPEG bytes are expected to be kept byte for byte; BMP is converted and stored as
    // PNG, so its bytes differ from the input.
    QTest::newRow("png") << TestImages::bytes(TestImages::drawing(40, 30), "PNG") << true << true
                         << int(SheetPicture::Png);
    QTest::newRow("jpeg") << TestImages::bytes(photo, "JPEG", 80) << true << true << int(SheetPicture::Jpeg);
    QTest::newRow("bmp becomes png") << TestImages::bytes(TestImages::drawing(40, 30), "BMP") << true << false
                                     << int(SheetPicture::Png);
    QTest::newRow("not an image") << QByteArray("no picture here") << false << false << 0;
    // A PNG signature alone, or the start of a JPEG alone, does not decode, and each is expected
    // to give no picture.
    QTest::newRow("png signature only") << QByteArray("\x89PNG\r\n\x1A\n", 8) << false << false << 0;
    QTest::newRow("jpeg start only") << QByteArray("\xFF\xD8\xFF\xE0", 4) << false << false << 0;
    QTest::newRow("empty") << QByteArray() << false << false << 0;
}

void TestSheetModel::pictureData()
{
    QFETCH(QByteArray, data);
    QFETCH(bool, valid);
    QFETCH(bool, kept);
    QFETCH(int, format);
    const SheetPicture picture = SheetPicture::fromData(data);
    // A null picture means the data was refused; for those rows nothing else is checked.
    QCOMPARE(!picture.isNull(), valid);
    if (!valid)
        return;
    QCOMPARE(int(picture.format()), format);
    // kept compares the stored bytes with the bytes handed in.
    QCOMPARE(picture.data() == data, kept);
    const QImage decoded = QImage::fromData(picture.data());
    // imageSize is expected to match the size of the stored bytes once decoded.
    QCOMPARE(decoded.size(), picture.imageSize());
    QCOMPARE(picture.size(), picture.imageSize());   // shown at its own size until told otherwise
}

void TestSheetModel::pictureAnchor()
{
    // An image handed over decoded: a photograph goes in as JPEG, a drawing with sharp edges
    // and transparency as PNG; a null image gives no picture, which a sheet does not take.
    SheetPicture photo = SheetPicture::fromImage(TestImages::photo(200, 150, 2));
    // The grainy photograph is expected to be stored as JPEG, at its full 200 by 150.
    QCOMPARE(photo.format(), SheetPicture::Jpeg);
    QCOMPARE(photo.imageSize(), QSize(200, 150));
    const SheetPicture drawing = SheetPicture::fromImage(TestImages::drawing(200, 150));
    QCOMPARE(drawing.format(), SheetPicture::Png);
    // Point (100,75) lies inside the disc and decodes back as pure red, so the PNG holds the
    // drawing without loss.
    QCOMPARE(QImage::fromData(drawing.data()).pixelColor(100, 75), QColor(Qt::red));
    QVERIFY(SheetPicture::fromImage(QImage()).isNull());

    // Negative parts are raised to 0: row -3 becomes 0, x -1 becomes 0 and width -10 becomes 0.
    // Column 2, y 7 and height 60 are kept.
    photo.setAnchor(-3, 2, QPoint(-1, 7));
    photo.setSize(QSize(-10, 60));
    QCOMPARE(photo.row(), 0);
    QCOMPARE(photo.column(), 2);
    QCOMPARE(photo.offset(), QPoint(0, 7));
    QCOMPARE(photo.size(), QSize(0, 60));

    Sheet sheet("S");
    // A null picture is not added, so three calls leave two pictures, in the order they were
    // added.
    sheet.addPicture(SheetPicture());
    sheet.addPicture(photo);
    sheet.addPicture(drawing);
    QCOMPARE(sheet.pictures().size(), 2);
    QCOMPARE(sheet.pictures().first().column(), 2);
}

QTEST_GUILESS_MAIN(TestSheetModel)
#include "tst_sheet_model.moc"
