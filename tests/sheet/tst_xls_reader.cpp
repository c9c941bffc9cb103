// The .xls reader: fixtures written by xlwt (formats, Chinese built-in dates, 1904 dates,
// shared strings across CONTINUE records, the active sheet, column widths and row heights, a
// bitmap), by LibreOffice and by Gnumeric as Excel 95, the displayed text under format codes,
// drawings laid out as other writers lay them out, crafted Excel 5 workbooks, streams cut short,
// and a corpus of damaged and foreign files that must end in a clear error, never a crash or a
// hang.
#include "biff_builder.h"
#include "cell_text.h"
#include "compound_file.h"
#include "format_code.h"
#include "number_format.h"
#include "sheet_error.h"
#include "test_images.h"
#include "xls_reader.h"
#include "xls_house_style.h"
#include "xls_writer.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

class TestXlsReader : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void formats_data();
    void formats();
    void formatCodes_data();
    void formatCodes();
    void percentOfOtherWriters();
    void chineseBuiltInDates();
    void dateMode1904();
    void sharedStringsAcrossContinue();
    void activeSecondSheet();
    void lyingDimensions();
    void craftedWorkbooks();
    void sizesAndBitmapOfXlwt();
    void drawingsOfOtherWriters();
    void excel95Fixtures_data();
    void excel95Fixtures();
    void craftedExcel5();
    void olderThanExcel5();
    void cutShort_data();
    void cutShort();
    void badFiles_data();
    void badFiles();
    void damagedCorpus();
    void lossesOfTheWorkbook_data();
    void lossesOfTheWorkbook();

private:
    // SHEET_FIXTURES names the directory of the fixture files; the files the tests make are saved
    // under m_dir instead.
    QString fixture(const QString &name) const { return QStringLiteral(SHEET_FIXTURES "/") + name; }
    QString save(const QString &name, const QByteArray &data);
    // A fresh temporary directory is made in init for each test function; the previous one is
    // removed when the pointer is replaced.
    std::unique_ptr<QTemporaryDir> m_dir;
    const QLocale m_zh{QLocale::Chinese, QLocale::China};
};

Q_DECLARE_METATYPE(Cell::Kind)
Q_DECLARE_METATYPE(SheetError::Kind)
Q_DECLARE_METATYPE(Workbook::Losses)

namespace {

// Wraps a stream in a compound file under the given name, the container in which .xls files keep
// their workbook stream.
QByteArray container(const QString &streamName, const QByteArray &stream)
{
    QByteArray file;
    QBuffer buffer(&file);
    buffer.open(QIODevice::WriteOnly);
    CompoundFile::write(buffer, streamName, stream);
    return file;
}

// A one-sheet BIFF8 workbook: the given shared strings, extra globals and sheet records.
// boundSheetOffset overrides the sheet's offset when not negative.
QByteArray workbook(const QByteArray &sheetRecords, const QList<QByteArray> &strings = {},
                    const QByteArray &extraGlobals = {}, qint64 boundSheetOffset = -1,
                    quint8 sheetType = 0)
{
    BiffBuilder globals;
    // 0x0809 is the BIFF8 BOF record, and type 0x0005 marks the globals.
    globals.record(0x0809, BiffBuilder::bof(0x0005));
    globals.bytes += extraGlobals;
    // The sheet's stream offset is the first 4 bytes of the BOUNDSHEET data, just after the 4-byte
    // record header. It is written as 0 here and patched once the size of the globals is known.
    const qsizetype offsetAt = globals.bytes.size() + 4;
    // BOUNDSHEET holds the offset, a visibility byte of 0, the sheet type, a name length of 2, a
    // flag of 0 for one byte per character, and the name S1.
    globals.record(0x0085, BiffBuilder::le32(0) + QByteArray(1, '\0') + QByteArray(1, char(sheetType))
                               + QByteArray(1, 2) + QByteArray(1, '\0') + "S1");
    // The SST begins with the total count and the unique count, both set to the number of strings
    // given here, followed by each string in compressed form.
    QByteArray sst = BiffBuilder::le32(quint32(strings.size())) + BiffBuilder::le32(quint32(strings.size()));
    for (const QByteArray &s : strings)
        sst += BiffBuilder::narrow(s);
    globals.record(0x00FC, sst);
    // 0x000A is the EOF closing the globals. The sheet's BOF follows at once, so the default
    // offset is the size of the globals.
    globals.record(0x000A, {});
    // A non-negative boundSheetOffset replaces that value, so tests can point the sheet past the
    // end or into the globals.
    const quint32 offset = boundSheetOffset >= 0 ? quint32(boundSheetOffset) : quint32(globals.bytes.size());
    qToLittleEndian(offset, globals.bytes.data() + offsetAt);
    BiffBuilder sheet;
    // Sheet type 2 gets a BOF of type 0x0020, which the only a chart case below expects to be
    // refused with NoSheets; any other type gets a worksheet BOF.
    sheet.record(0x0809, BiffBuilder::bof(sheetType == 2 ? 0x0020 : 0x0010));
    sheet.bytes += sheetRecords;
    sheet.record(0x000A, {});
    // Workbook is the stream name that BIFF8 files use.
    return container(QStringLiteral("Workbook"), globals.bytes + sheet.bytes);
}

// One record with its 4-byte header, ready to be spliced into a list of sheet records.
QByteArray rec(quint16 type, const QByteArray &data)
{
    return BiffBuilder().record(type, data).bytes;
}

} // namespace

void TestXlsReader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestXlsReader::save(const QString &name, const QByteArray &data)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // A failed write ends the whole run, because every later check would read a missing or partial
    // file.
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

void TestXlsReader::formats_data()
{
    QTest::addColumn<QString>("label");
    QTest::addColumn<Cell::Kind>("kind");
    QTest::addColumn<int>("formatId");   // -1: a custom id
    QTest::addColumn<QString>("text");

    // As the spreadsheet shows them; the system's short date (14, 22) in the locale's form.
    QTest::newRow("percent 9") << "percent 9" << Cell::Number << 9 << "13%";
    QTest::newRow("percent 10") << "percent 10" << Cell::Number << 10 << "7.25%";
    QTest::newRow("date 14") << "date 14" << Cell::DateTime << 14 << "1990/5/3";
    QTest::newRow("date 15") << "date 15" << Cell::DateTime << 15 << "3-May-90";
    QTest::newRow("date 16") << "date 16" << Cell::DateTime << 16 << "3-May";
    QTest::newRow("date 17") << "date 17" << Cell::DateTime << 17 << "May-90";
    QTest::newRow("time 18") << "time 18" << Cell::DateTime << 18 << "8:30 AM";
    QTest::newRow("time 20") << "time 20" << Cell::DateTime << 20 << "8:30";
    QTest::newRow("time 21") << "time 21" << Cell::DateTime << 21 << "8:30:15";
    QTest::newRow("datetime 22") << "datetime 22" << Cell::DateTime << 22 << "2021/11/8 14:30";
    QTest::newRow("time 45") << "time 45" << Cell::DateTime << 45 << "12:34";
    QTest::newRow("time 46") << "time 46" << Cell::DateTime << 46 << "8:30:15";
    QTest::newRow("time 47") << "time 47" << Cell::DateTime << 47 << "12:34.0";
    // Rows with -1 only require a custom id of 164 or more with a non-empty code.
    QTest::newRow("custom date") << "custom date" << Cell::DateTime << -1 << "1990-05-03";
    QTest::newRow("custom chinese") << "custom chinese" << Cell::DateTime << -1 << "1990年5月3日";
    QTest::newRow("custom datetime") << "custom datetime" << Cell::DateTime << -1 << "2021/11/08 14:30:00";
    QTest::newRow("general number") << "general number" << Cell::Number << 0 << "1234.5";
    QTest::newRow("integer") << "integer" << Cell::Number << 0 << "42";
    QTest::newRow("fixed 2") << "fixed 2" << Cell::Number << 2 << "3.14";
    QTest::newRow("text") << "text" << Cell::Text << 0 << "张三";
    QTest::newRow("boolean") << "boolean" << Cell::Boolean << 0 << "TRUE";
    QTest::newRow("midnight datetime") << "midnight datetime" << Cell::DateTime << 22 << "2000/1/31";
    QTest::newRow("blank date") << "blank date" << Cell::Empty << 14 << "";
}

void TestXlsReader::formats()
{
    QFETCH(QString, label);
    QFETCH(Cell::Kind, kind);
    QFETCH(int, formatId);
    QFETCH(QString, text);

    // Each row reads the whole fixture again and finds its value by the label in column A.
    const Workbook book = XlsReader::read(fixture("formats.xls"));
    QCOMPARE(book.sheetCount(), 1);
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.name(), "格式");
    QCOMPARE(sheet.cell(0, 0).value().toString(), "名称");
    int row = 1;
    // The search starts at row 1, past the header; if the label is not found, the check fails with
    // the label in its message.
    while (row < sheet.usedRowCount() && sheet.cell(row, 0).value().toString() != label)
        ++row;
    QVERIFY2(row < sheet.usedRowCount(), qPrintable(label));
    const Cell &cell = sheet.cell(row, 1);
    QCOMPARE(cell.kind(), kind);
    if (formatId >= 0)
        QCOMPARE(cell.formatId(), formatId);
    else
        QVERIFY(cell.formatId() >= 164 && !cell.formatString().isEmpty());
    QCOMPARE(CellText::displayed(cell, m_zh), text);
}

void TestXlsReader::formatCodes_data()
{
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");   // null: the code cannot show the value

    const double born = 32996;                        // 1990-05-03, a Thursday
    const double half = 8.5 / 24;                     // 08:30
    const double afternoon = (14 * 60 + 30) / 1440.0; // 14:30
    // Percent, decimals, rounding as Excel does (15 digits, half up).
    QTest::newRow("0%") << "0%" << 0.88 << "88%";
    // 0.125 in whole percents is 12.5, which rounds half up to 13.
    QTest::newRow("0% rounds") << "0%" << 0.125 << "13%";
    QTest::newRow("0.00%") << "0.00%" << 0.0725 << "7.25%";
    QTest::newRow("0.0% of more than one") << "0.0%" << 1.5 << "150.0%";
    QTest::newRow("0") << "0" << 2.5 << "3";
    QTest::newRow("0 negative") << "0" << -2.5 << "-3";
    QTest::newRow("0.00") << "0.00" << 3.14159 << "3.14";
    // 1.005 is stored as slightly less than 1.005. Rounding from 15 significant digits sees
    // 1.00500000000000 and gives 1.01, not the 1.00 that exact binary rounding would give.
    QTest::newRow("0.00 decimal rounding") << "0.00" << 1.005 << "1.01";
    // -0.001 rounds to zero and is shown without a minus sign.
    QTest::newRow("0.00 tiny negative") << "0.00" << -0.001 << "0.00";
    QTest::newRow("0.0#") << "0.0#" << 2.5 << "2.5";
    QTest::newRow("0.0# two") << "0.0#" << 2.567 << "2.57";
    // A # with no digit to show prints nothing, so 5 under #.## keeps only the decimal point.
    QTest::newRow("#.##") << "#.##" << 5.0 << "5.";
    QTest::newRow("#,##0") << "#,##0" << 1234567.891 << "1,234,568";
    QTest::newRow("#,##0.00 negative") << "#,##0.00" << -1234.5 << "-1,234.50";
    QTest::newRow("#,##0 small") << "#,##0" << 12.0 << "12";
    QTest::newRow("#,##0 zero") << "#,##0" << 0.0 << "0";
    // Each comma after the last digit placeholder divides by 1000: 1234567 / 1000 rounds to 1,235,
    // and 12345678 / 1,000,000 gives 12.3.
    QTest::newRow("scaled thousands") << "#,##0," << 1234567.0 << "1,235";
    QTest::newRow("scaled millions") << "0.0,," << 12345678.0 << "12.3";
    QTest::newRow("leading zeros") << "00000" << 42.0 << "00042";
    // Digits are filled in from the right around the literal dash, so 1234567 gives 123-4567.
    QTest::newRow("digits around a literal") << "000-0000" << 1234567.0 << "123-4567";
    QTest::newRow("question marks") << "???.??" << 1.5 << "  1.5 ";
    QTest::newRow("scientific") << "0.00E+00" << 12345.0 << "1.23E+04";
    QTest::newRow("scientific small") << "0.00E+00" << 0.000123 << "1.23E-04";
    // 9.96 to one decimal is 10.0, so the exponent moves up: 1.0E+1.
    QTest::newRow("scientific rounds up") << "0.0E+0" << 9.96 << "1.0E+1";
    // With ##0 before the point, the exponent is kept a multiple of 3: 12345 is 12.345E+3, shown
    // as 12.3E+3.
    QTest::newRow("engineering") << "##0.0E+0" << 12345.0 << "12.3E+3";
    // Literal text: quoted, escaped, blanks for _x, fills dropped, currency brackets.
    QTest::newRow("quoted yuan") << "\"¥\"#,##0.00" << 1234.5 << "¥1,234.50";
    // [$¥-804] shows the symbol ¥; the part after the dash is not shown.
    QTest::newRow("currency bracket") << "[$¥-804]#,##0.00" << 1234.5 << "¥1,234.50";
    // The minus sign goes before the currency symbol.
    QTest::newRow("negative currency") << "[$¥-804]#,##0.00" << -1234.5 << "-¥1,234.50";
    QTest::newRow("chinese unit") << "0\"元\"" << 5200.0 << "5200元";
    QTest::newRow("escaped letter") << "0\\d" << 3.0 << "3d";
    QTest::newRow("bare chinese text") << "0.0万" << 12.5 << "12.5万";
    // Built-in code 41 is expected to show its _x spacers as blanks, negatives in parentheses, and
    // a dash for zero.
    QTest::newRow("accounting positive") << NumberFormat::builtInCode(41) << 1234.0 << " 1,234 ";
    QTest::newRow("accounting negative") << NumberFormat::builtInCode(41) << -1234.0 << " (1,234)";
    QTest::newRow("accounting zero") << NumberFormat::builtInCode(41) << 0.0 << " - ";
    // The fill marker * and the character after it are dropped, leaving only the 5.
    QTest::newRow("fill") << "* #,##0" << 5.0 << "5";
    // Sections, colours and conditions.
    QTest::newRow("negative section") << "#,##0;[Red](#,##0)" << -5.0 << "(5)";
    QTest::newRow("negative section, positive") << "#,##0;[Red](#,##0)" << 5.0 << "5";
    // The third section is for zero, and here it is quoted text.
    QTest::newRow("zero section") << "0;-0;\"零\"" << 0.0 << "零";
    // An empty negative section shows nothing for -1: an empty text, not a null one.
    QTest::newRow("empty negative section") << "0.00;;" << -1.0 << "";
    QTest::newRow("colour") << "[Red]0.00" << 1.5 << "1.50";
    QTest::newRow("colour number") << "[Color10]0" << 7.0 << "7";
    // The conditions pick the section: 150 meets >=100, -1 meets <0, and 5 falls through to the
    // third.
    QTest::newRow("condition first") << "[>=100]\"大\";[<0]\"负\";\"小\"" << 150.0 << "大";
    QTest::newRow("condition second") << "[>=100]\"大\";[<0]\"负\";\"小\"" << -1.0 << "负";
    QTest::newRow("condition else") << "[>=100]\"大\";[<0]\"负\";\"小\"" << 5.0 << "小";
    QTest::newRow("general") << "General" << 1234.5 << "1234.5";
    QTest::newRow("general with text") << "\"No. \"General" << 7.0 << "No. 7";
    // @ alone has no number section, so a number under it is shown as General.
    QTest::newRow("text format, number") << "@" << 42.0 << "42";
    QTest::newRow("number and text sections") << "0.0;-0.0;0.0;\"名：\"@" << 2.0 << "2.0";
    // With the text section first, the number sections are the remaining ones, so -2 takes the
    // negative section 0 and is shown without a minus.
    QTest::newRow("text section first") << "@;0.0;0;0" << -2.0 << "2";   // 0.0 and 0 left for numbers
    // Five sections are accepted, and 2 is shown by the first one.
    QTest::newRow("five sections") << "0;0;0;@;0.0" << 2.0 << "2";
    // A fraction code is expected to give a null text. The isNull check in formatCodes keeps this
    // apart from an empty text.
    QTest::newRow("fraction not shown") << "# ?/?" << 1.5 << QString();
    // Dates and times, Chinese literals among them.
    QTest::newRow("chinese date") << "yyyy\"年\"m\"月\"d\"日\"" << born << "1990年5月3日";
    // A backslash before each Chinese character makes it a literal, the same as quoting it.
    QTest::newRow("chinese date, escaped") << "yyyy\\年m\\月d\\日" << born << "1990年5月3日";
    QTest::newRow("chinese month") << "yyyy\"年\"m\"月\"" << born << "1990年5月";
    QTest::newRow("iso date") << "yyyy-mm-dd" << born << "1990-05-03";
    QTest::newRow("two-digit year") << "yy/m/d" << born << "90/5/3";
    QTest::newRow("month names") << "d-mmm-yy" << born << "3-May-90";
    QTest::newRow("long month") << "mmmm d, yyyy" << born << "May 3, 1990";
    // mmmmm shows only the first letter of the month.
    QTest::newRow("month letter") << "mmmmm" << born << "M";
    QTest::newRow("day names") << "ddd dddd" << born << "Thu Thursday";
    // aaaa and aaa give the Chinese weekday, long and short; 32996 falls on a Thursday.
    QTest::newRow("chinese weekday") << "aaaa aaa" << born << "星期四 四";
    QTest::newRow("upper case") << "YYYY-MM-DD" << born << "1990-05-03";
    // 36585 is 2000-02-29, a leap day that really exists, unlike the one in 1900.
    QTest::newRow("leap day") << "yyyy-mm-dd" << 36585.0 << "2000-02-29";
    QTest::newRow("system date code") << "[$-F800]yyyy/m/d" << born << "1990/5/3";
    QTest::newRow("h:mm") << "h:mm" << half << "8:30";
    QTest::newRow("hh:mm:ss") << "hh:mm:ss" << half + 15 / 86400.0 << "08:30:15";
    // 8:29:59.7 rounds to the whole second, carrying into the minute: 8:30:00.
    QTest::newRow("seconds round") << "h:mm:ss" << (8 * 3600 + 29 * 60 + 59.7) / 86400 << "8:30:00";
    // An m right after h means minutes, not the month, even with a literal in between.
    QTest::newRow("minutes after hours") << "h\"时\"mm\"分\"" << half << "8时30分";
    // An m right before ss also means minutes.
    QTest::newRow("minutes before seconds") << "mm:ss" << (12 * 60 + 34) / 86400.0 << "12:34";
    // In one code, the m of yyyy/m/d is the month and the mm of h:mm is minutes.
    QTest::newRow("month beside time") << "yyyy/m/d h:mm" << born + afternoon << "1990/5/3 14:30";
    QTest::newRow("AM/PM") << "h:mm AM/PM" << afternoon << "2:30 PM";
    // 0:30 under AM/PM shows hour 0 as 12: 12:30 AM.
    QTest::newRow("midnight AM/PM") << "h:mm AM/PM" << 0.5 / 24 << "12:30 AM";
    QTest::newRow("a/p") << "h:mm a/p" << afternoon << "2:30 p";
    QTest::newRow("上午/下午") << "上午/下午h\"时\"mm\"分\"" << afternoon << "下午2时30分";
    QTest::newRow("上午") << "上午/下午h\"时\"mm\"分\"" << half << "上午8时30分";
    // [h] counts hours beyond 24: 1.5 days plus 15 seconds is 36:00:15.
    QTest::newRow("elapsed hours") << "[h]:mm:ss" << 1.5 + 15 / 86400.0 << "36:00:15";
    QTest::newRow("elapsed minutes") << "[mm]:ss" << 0.5 / 24 << "30:00";
    // 12:34.56 is shown in tenths of a second, rounded: 34.6.
    QTest::newRow("tenths of seconds") << "mm:ss.0" << (12 * 60 + 34.56) / 86400 << "12:34.6";
    QTest::newRow("date with a colour") << "[Blue]yyyy-mm-dd" << born << "1990-05-03";
    // Serials outside the valid date range give a null text.
    QTest::newRow("date before 1900") << "yyyy-mm-dd" << -1.0 << QString();
    QTest::newRow("date past 9999") << "yyyy-mm-dd" << 2958466.0 << QString();
    // Each of the 200 percent signs multiplies by 100, which takes 1e300 past the largest double;
    // the expected text is inf.
    QTest::newRow("percent past a double") << "0.0E+0" + QString(200, u'%') << 1e300 << "inf";
}

void TestXlsReader::formatCodes()
{
    QFETCH(QString, code);
    QFETCH(double, value);
    QFETCH(QString, text);
    // QCOMPARE treats null and empty QStrings as equal, so whether the text is null is compared
    // separately.
    const QString shown = FormatCode::number(value, code);
    QCOMPARE(shown, text);
    QCOMPARE(shown.isNull(), text.isNull());

    // Text cells take the text section, and only where there is one.
    QCOMPARE(FormatCode::text("张三", "@"), "张三");
    QCOMPARE(FormatCode::text("张三", "\"姓名：\"@"), "姓名：张三");
    QCOMPARE(FormatCode::text("张三", "0;-0;0;\"[\"@\"]\""), "[张三]");
    // A code with no text section leaves the text unchanged.
    QCOMPARE(FormatCode::text("张三", "0.00%"), "张三");
}

void TestXlsReader::percentOfOtherWriters()
{
    // LibreOffice saves percentages under formats of the workbook's own, as "0%" and "0.00%".
    const Workbook office = XlsReader::read(fixture("libreoffice_percent.xls"));
    const Sheet &staff = office.sheet(0);
    // LibreOffice stores its percent formats under custom ids with their own codes, not as
    // built-in ids 9 and 10.
    QVERIFY(staff.cell(1, 5).formatId() >= NumberFormat::FirstCustomId);
    QCOMPARE(staff.cell(1, 5).formatString(), "0%");
    const QStringList shown{CellText::displayed(staff.cell(1, 5), m_zh), CellText::displayed(staff.cell(2, 5), m_zh),
                            CellText::displayed(staff.cell(3, 5), m_zh), CellText::displayed(staff.cell(1, 4), m_zh),
                            CellText::displayed(staff.cell(1, 2), m_zh), CellText::displayed(staff.cell(2, 3), m_zh)};
    // The expected texts follow the custom codes of the fixture, including a grouped number, a
    // Chinese date and an ISO date-time.
    QCOMPARE(shown, QStringList({"88%", "7.25%", "150%", "5,200.50", "1990年5月3日", "2018-03-15 14:05"}));

    // Our own writer keeps a percentage format it is given as the workbook's own.
    Workbook ours;
    Sheet sheet("比例");
    // A percent code under a custom id has to survive the writer and reader as a custom format, so
    // it still shows 88.00%.
    sheet.setCell(0, 0, Cell::number(0.88, NumberFormat::FirstCustomId, "0.00%"));
    sheet.setCell(0, 1, Cell::number(0.5, 9));
    ours.addSheet(sheet);
    // XlsWriter::toData produces bytes that readData reads back without any file.
    const Workbook back = XlsReader::readData(XlsWriter::toData(ours));
    QCOMPARE(CellText::displayed(back.sheet(0).cell(0, 0), m_zh), "88.00%");
    QCOMPARE(CellText::displayed(back.sheet(0).cell(0, 1), m_zh), "50%");
}

void TestXlsReader::chineseBuiltInDates()
{
    // Ids stored without a FORMAT record, as Chinese Excel writes them: still dates, not serials.
    const Workbook book = XlsReader::read(fixture("chinese_dates.xls"));
    const Sheet &sheet = book.sheet(0);
    // Row 0 is a header. Each of rows 1 to 19 holds a format id in column A and the same moment
    // under that id in column B.
    QCOMPARE(sheet.usedRowCount(), 20);
    const QString month = QStringLiteral("1985年10月");
    const QString day = QStringLiteral("10月1日");
    const QHash<int, QString> shown{
        {27, month}, {36, month}, {50, month}, {52, month}, {57, month},
        {28, day}, {29, day}, {51, day}, {53, day}, {54, day}, {58, day},
        {30, "10-1-85"}, {31, "1985年10月1日"}, {32, "9时45分"}, {33, "9时45分00秒"},
        {34, "上午9时45分"}, {55, "上午9时45分"}, {35, "上午9时45分00秒"}, {56, "上午9时45分00秒"}};
    for (int row = 1; row < sheet.usedRowCount(); ++row) {
        const int id = sheet.cell(row, 0).value().toInt();
        const Cell &cell = sheet.cell(row, 1);
        QCOMPARE(cell.formatId(), id);
        // There is no FORMAT record, so the code is empty and the id alone has to make the value a
        // date or a time.
        QVERIFY(cell.formatString().isEmpty());
        QCOMPARE(cell.kind(), Cell::DateTime);
        QCOMPARE(cell.value().toDateTime(), QDateTime(QDate(1985, 10, 1), QTime(9, 45), Qt::UTC));
        QCOMPARE(CellText::displayed(cell, m_zh), shown.value(id));
    }
}

void TestXlsReader::dateMode1904()
{
    const Workbook book = XlsReader::read(fixture("date1904.xls"));
    // The workbook records the 1904 date system, and the serials below are read with it.
    QVERIFY(book.dateMode1904());
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.cell(1, 0).value().toDateTime(), QDateTime(QDate(1990, 5, 3), QTime(0, 0), Qt::UTC));
    QCOMPARE(sheet.cell(2, 0).value().toDateTime(), QDateTime(QDate(2021, 11, 8), QTime(14, 30), Qt::UTC));
    QCOMPARE(CellText::displayed(sheet.cell(1, 0), m_zh), "1990/5/3");
    // Row 3 holds a time of day with no date.
    QCOMPARE(CellText::displayed(sheet.cell(3, 0), m_zh), "8:30");
}

void TestXlsReader::sharedStringsAcrossContinue()
{
    // The 250 long rows push the shared strings past one record, so the SST continues in CONTINUE
    // records.
    const Workbook book = XlsReader::read(fixture("long_sst.xls"));
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.name(), "长表");
    QCOMPARE(sheet.usedRowCount(), 250);
    for (int r = 0; r < 250; ++r) {
        // Row numbers are padded to four digits, as the fixture writes them.
        const QString n = QStringLiteral("%1").arg(r, 4, 10, QLatin1Char('0'));
        QCOMPARE(sheet.cell(r, 0).value().toString(), "row " + n + " abcdefghijklmnopqrstuvwxyz");
        QCOMPARE(sheet.cell(r, 1).value().toString(), "第" + n + "行：中华人民共和国劳动合同法规定的试用期");
        QCOMPARE(sheet.cell(r, 2).value().toDouble(), double(r));
    }
}

void TestXlsReader::activeSecondSheet()
{
    const Workbook book = XlsReader::read(fixture("active_second.xls"));
    QCOMPARE(book.sheetCount(), 2);
    QCOMPARE(book.sheet(0).name(), "部门");
    QCOMPARE(book.sheet(1).name(), "职员");
    QCOMPARE(book.activeSheet(), 1);
    QCOMPARE(book.sheet(1).usedRowCount(), 3);
    QCOMPARE(book.sheet(1).cell(2, 1).value().toString(), "王五");
}

void TestXlsReader::lyingDimensions()
{
    // DIMENSIONS claims 65,536 x 256; the cells decide the used size.
    const Workbook book = XlsReader::read(fixture("lying_dimensions.xls"));
    // The used size is taken from the three cells, not from the 65,536 by 256 in DIMENSIONS.
    QCOMPARE(book.sheet(0).usedRowCount(), 3);
    QCOMPARE(book.sheet(0).usedColumnCount(), 3);
    QCOMPARE(book.sheet(0).cell(2, 2).value().toString(), "c");
}

void TestXlsReader::craftedWorkbooks()
{
    using B = BiffBuilder;
    // Dimensions claiming one cell while cells lie far beyond; a record type nobody knows;
    // an XF index past the table (read as General).
    {
        // DIMENSIONS claims a single cell at (0,0).
        QByteArray records = rec(0x0200, B::le32(0) + B::le32(1) + B::le16(0) + B::le16(1) + B::le16(0));
        // A number at row 100, column 3, under XF 999, beyond any XF table.
        records += rec(0x0203, B::cell(100, 3, 999) + B::f64(2.5));
        // An unknown record type is skipped by its length.
        records += rec(0x7777, "whatever");
        // 0x00FD points at shared string 0, hello.
        records += rec(0x00FD, B::cell(0, 0, 0) + B::le32(0));
        const Workbook book = XlsReader::read(save("lies.xls", workbook(records, {"hello"})));
        // The used rows follow the cell at row 100, giving 101.
        QCOMPARE(book.sheet(0).usedRowCount(), 101);
        QCOMPARE(book.sheet(0).cell(100, 3).value().toDouble(), 2.5);
        QCOMPARE(book.sheet(0).cell(0, 0).value().toString(), "hello");
    }
    // A shared-string count far above the strings there are.
    {
        BiffBuilder globals;
        QByteArray sst = B::le32(1) + B::le32(0xFFFFFFFF) + B::narrow("only");
        const QByteArray stream = workbook(rec(0x00FD, B::cell(0, 0, 0) + B::le32(0)), {"only"});
        QCOMPARE(XlsReader::read(save("count.xls", stream)).sheet(0).cell(0, 0).value().toString(), "only");
    }
    // A formula with a text result in the STRING record that follows; booleans and errors.
    {
        // The result field of the formula marks a text result, so its value comes from the STRING
        // record (0x0207) that follows.
        QByteArray records = rec(0x0006, B::cell(0, 0, 0) + QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8)
                                             + B::le16(0) + B::le32(0) + B::le16(0));
        records += rec(0x0207, B::narrow("result"));
        // 0x0205 holds a value byte and then a type byte. Value 1 with type 0 is expected as a
        // Boolean, and value 7 with type 1 as the error #DIV/0!.
        records += rec(0x0205, B::cell(0, 1, 0) + QByteArray("\x01\x00", 2));
        records += rec(0x0205, B::cell(0, 2, 0) + QByteArray("\x07\x01", 2));
        // An RK value: bit 1 marks an integer in the upper 30 bits, and bit 0 divides by 100, so
        // 12345 gives 123.45.
        records += rec(0x027E, B::cell(0, 3, 0) + B::le32((12345u << 2) | 0x3));   // RK 123.45
        const Workbook book = XlsReader::read(save("formula.xls", workbook(records)));
        QCOMPARE(book.sheet(0).cell(0, 0).value().toString(), "result");
        QCOMPARE(book.sheet(0).cell(0, 1).kind(), Cell::Boolean);
        QCOMPARE(CellText::displayed(book.sheet(0).cell(0, 2)), "#DIV/0!");
        QCOMPARE(book.sheet(0).cell(0, 3).value().toDouble(), 123.45);
    }

    // Files that must be refused, with the reason.
    struct Case {
        const char *name;
        QByteArray data;
        SheetError::Kind kind;
    };
    // Each case holds one fault. An SST index of 5 with one string. Column 300, past IV (255). A
    // MULRK whose last column is 256. A number record with no value. A record claiming 0x4000
    // bytes that are not there. A sheet offset past the stream or inside the globals. A password
    // record. A chart as the only sheet. An SST string claiming 50 characters but holding 3.
    // Containers without a BIFF8 or BIFF5 workbook stream.
    const QList<Case> refused{
        {"sst index out of range", workbook(rec(0x00FD, B::cell(0, 0, 0) + B::le32(5)), {"one"}), SheetError::Damaged},
        {"column past IV", workbook(rec(0x0203, B::cell(0, 300, 0) + B::f64(1))), SheetError::Damaged},
        {"mulrk past IV", workbook(rec(0x00BD, B::le16(0) + B::le16(254) + B::le16(0) + B::le32(2)
                                                   + B::le16(0) + B::le32(2) + B::le16(0) + B::le32(2) + B::le16(256))),
         SheetError::Damaged},
        {"short cell record", workbook(rec(0x0203, B::cell(0, 0, 0))), SheetError::Damaged},
        {"record past the end", workbook(B::le16(0x0203) + B::le16(0x4000)), SheetError::Damaged},
        {"sheet offset past the end", workbook({}, {}, {}, 0x100000), SheetError::Damaged},
        {"sheet offset inside the globals", workbook({}, {}, {}, 4), SheetError::Damaged},
        {"password", workbook({}, {}, rec(0x002F, B::le16(0) + QByteArray(52, '\0'))), SheetError::Encrypted},
        {"only a chart", workbook({}, {}, {}, -1, 2), SheetError::NoSheets},
        {"sst string cut short", workbook({}, {}, rec(0x00FC, B::le32(1) + B::le32(1) + B::le16(50) + QByteArray(1, '\0') + "abc")),
         SheetError::Damaged},
        {"no workbook stream", container("WordDocument", QByteArray(5000, 'x')), SheetError::NotExcel},
        {"encrypted xlsx", container("EncryptedPackage", QByteArray(5000, 'x')), SheetError::Encrypted},
        {"excel 5 stream of zeros", container("Book", QByteArray(100, '\0')), SheetError::Damaged},
    };
    // Each case is saved to its own file. Reading it must throw a SheetError of the expected kind
    // whose message names that file with native separators.
    for (const Case &c : refused) {
        const QString path = save(QStringLiteral("%1.xls").arg(c.name), c.data);
        try {
            XlsReader::read(path);
            QFAIL(c.name);
        } catch (const SheetError &e) {
            QVERIFY2(e.kind() == c.kind, c.name);
            QVERIFY2(e.message().contains(QDir::toNativeSeparators(path)), c.name);
        }
    }

    // Container links that loop: the directory's sector chain points back at itself.
    QByteArray looping = workbook({});
    // In the compound-file header, offset 0x4C holds the first FAT sector and offset 0x30 the
    // first directory sector.
    const quint32 fatSector = qFromLittleEndian<quint32>(looping.constData() + 0x4C);
    const quint32 dirSector = qFromLittleEndian<quint32>(looping.constData() + 0x30);
    // Sector n starts at 512 * (n + 1), after the 512-byte header. Writing the directory sector's
    // own number into its FAT entry makes its chain point back at itself.
    qToLittleEndian<quint32>(dirSector, looping.data() + 512 * (fatSector + 1) + 4 * dirSector);
    try {
        XlsReader::read(save("loop.xls", looping));
        QFAIL("a looping chain was read");
    } catch (const SheetError &e) {
        QCOMPARE(e.kind(), SheetError::Damaged);
    }
}

void TestXlsReader::sizesAndBitmapOfXlwt()
{
    // A bitmap in IMDATA records, the way before drawings, is passed over with its CONTINUE.
    const Workbook book = XlsReader::read(fixture("bitmap.xls"));
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.cell(0, 0).value().toString(), "照片");
    QCOMPARE(sheet.cell(5, 2).value().toString(), "在图下");
    // Column 0 was never sized and keeps the default, while column 1 reads as 160 pixels.
    QCOMPARE(sheet.columnWidth(0), Sheet::DefaultColumnWidth);
    QCOMPARE(sheet.columnWidth(1), 160);
    QCOMPARE(sheet.rowHeight(1), Sheet::DefaultRowHeight);
    QCOMPARE(sheet.rowHeight(2), 40);
    // IMDATA bitmaps are skipped, so the sheet has no pictures.
    QVERIFY(sheet.pictures().isEmpty());
}

namespace {

// An Office drawing record header: the version in the low 4 bits with the instance above it, then
// the type and a 32-bit body length.
QByteArray artRecord(quint16 version, quint16 instance, quint16 type, const QByteArray &body)
{
    return BiffBuilder::le16(quint16(version | (instance << 4))) + BiffBuilder::le16(type)
           + BiffBuilder::le32(quint32(body.size())) + body;
}

// A client anchor: a 2-byte flag word, then column, offset in the column, row and offset in the
// row, first for the top-left corner and then for the bottom-right. Offsets are in 1/1024 of a
// column's width and 1/256 of a row's height.
QByteArray anchor(quint16 column, quint16 dx, quint16 row, quint16 dy, quint16 column2, quint16 dx2,
                  quint16 row2, quint16 dy2)
{
    QByteArray body = BiffBuilder::le16(2);
    for (const quint16 v : {column, dx, row, dy, column2, dx2, row2, dy2})
        body += BiffBuilder::le16(v);
    return artRecord(0, 0, 0xF010, body);
}

// A picture shape container: a shape record, options whose property 0x4104 holds the blip index in
// the store (1 the metafile, 2 the PNG, 9 none), a name property, the anchor, and an empty client
// data record.
QByteArray pictureShape(quint32 blip, const QByteArray &anchorRecord)
{
    const QByteArray options = BiffBuilder::le16(0x4104) + BiffBuilder::le32(blip)
                               + BiffBuilder::le16(0x8380) + BiffBuilder::le32(4) + QByteArray("n\0a\0", 4);
    return artRecord(0xF, 0, 0xF004, artRecord(2, 75, 0xF00A, BiffBuilder::le32(1025) + BiffBuilder::le32(0x0A00))
                                         + artRecord(3, 2, 0xF00B, options) + anchorRecord
                                         + artRecord(0, 0, 0xF011, {}));
}

// A store entry: fixed part (types, id, tag, size, references, offset, name length) and name.
QByteArray storeEntry(quint8 type, const QByteArray &name, const QByteArray &blip)
{
    // The two blip-type bytes hold the same type.
    QByteArray entry(2, char(type));
    entry += QByteArray(16, 'u') + BiffBuilder::le16(0xFF) + BiffBuilder::le32(quint32(blip.size()))
             + BiffBuilder::le32(1) + BiffBuilder::le32(0);
    // The fixed part ends in a byte, the name's length in bytes, and two unused bytes. The name
    // follows, and the blip record comes directly after it inside the entry.
    entry += QByteArray(1, '\0') + QByteArray(1, char(name.size())) + QByteArray(2, '\0') + name;
    return artRecord(2, type, 0xF007, entry + blip);
}

} // namespace

void TestXlsReader::drawingsOfOtherWriters()
{
    using B = BiffBuilder;
    // The blip store: a metafile (not read), then a PNG with a name and two ids.
    const QByteArray png = TestImages::bytes(TestImages::drawing(40, 30), "PNG");
    // Entry 1 is a metafile of filler bytes that the reader must step over. Entry 2 is a PNG named
    // logo whose blip carries two 16-byte ids and a tag byte, 33 bytes to skip before the image.
    const QByteArray store = storeEntry(3, {}, artRecord(0, 0x3D4, 0xF01A, QByteArray(16 + 34 + 20, 'm')))
                             + storeEntry(6, QByteArray("l\0o\0g\0o\0", 8),
                                          artRecord(0, 0x6E1, 0xF01E, QByteArray(32, 'i') + '\xFF' + png));
    // The drawing group container: a 24-byte group record, then the blip store container holding
    // both entries.
    const QByteArray group = artRecord(0xF, 0, 0xF000, artRecord(0, 0, 0xF006, QByteArray(24, '\0'))
                                                           + artRecord(0xF, 2, 0xF001, store));
    // Split over two MSODRAWINGGROUP records and a CONTINUE record.
    const QByteArray globals = rec(0x00EB, group.left(60)) + rec(0x00EB, group.mid(60, 100))
                               + rec(0x003C, group.mid(160));

    // The shapes: the group's own; the metafile; a group of its own with a picture inside; the
    // PNG, its shape continued in a CONTINUE record; after a text box whose text is in a
    // CONTINUE record, the PNG again; a blip that does not exist.
    const QByteArray groupShape = artRecord(0xF, 0, 0xF004, artRecord(1, 0, 0xF009, QByteArray(16, '\0'))
                                                                + artRecord(2, 0, 0xF00A, B::le32(1024) + B::le32(5)));
    const QByteArray metafile = pictureShape(1, anchor(0, 0, 0, 0, 1, 0, 1, 0));
    const QByteArray inner = artRecord(0xF, 0, 0xF003, groupShape + pictureShape(2, anchor(0, 0, 0, 0, 1, 0, 1, 0)));
    // From B3, 512/1024 into column B and 128/256 into row 3, to D at 256/1024 and the top of row
    // 5.
    const QByteArray placed = pictureShape(2, anchor(1, 512, 2, 128, 3, 256, 4, 0));
    const QByteArray again = pictureShape(2, anchor(0, 0, 0, 0, 0, 1024, 1, 0));
    const QByteArray missing = pictureShape(9, anchor(0, 0, 0, 0, 1, 0, 1, 0));
    const QByteArray shapes = groupShape + metafile + inner + placed + again + missing;
    // The length of the sheet's drawing container covers the 16-byte drawing record, the 8-byte
    // header of the shape group and every shape, though they are spread over several records.
    const QByteArray head = artRecord(0, 1, 0xF008, B::le32(6) + B::le32(1029)).prepend(
        B::le16(0x000F) + B::le16(0xF002) + B::le32(quint32(16 + 8 + shapes.size())));
    const QByteArray spgr = B::le16(0x000F) + B::le16(0xF003) + B::le32(quint32(shapes.size()));
    // An OBJ record follows each drawing record; its object kind 8 is the one the losses test
    // treats as a picture's object.
    const QByteArray object = B::le16(0x15) + B::le16(18) + B::le16(8) + B::le16(1) + B::le16(0x6011)
                              + QByteArray(12, '\0') + B::le32(0);
    // COLINFO for columns 1 to 300 with width 2560 and XF 15, expected to read as 80 pixels.
    QByteArray records = rec(0x007D, B::le16(1) + B::le16(300) + B::le16(2560) + B::le16(15) + B::le16(0) + B::le16(0));
    // A ROW record giving row 2 a height of 600 twips, which reads as 40 pixels.
    records += rec(0x0208, B::le16(2) + B::le16(0) + B::le16(0) + B::le16(600) + B::le32(0) + B::le32(0x000F0140));
    records += rec(0x00FD, B::cell(0, 0, 0) + B::le32(0));
    records += rec(0x00EC, head + spgr + groupShape + metafile) + rec(0x005D, object);
    records += rec(0x00EC, inner) + rec(0x005D, object);
    // The placed shape is cut after 30 bytes, and the rest comes in a CONTINUE record that has to
    // be joined back on.
    records += rec(0x00EC, placed.left(30)) + rec(0x003C, placed.mid(30)) + rec(0x005D, object);
    // The CONTINUE after a TXO carries the text box's text, and it must not be taken as drawing
    // data.
    records += rec(0x01B6, QByteArray(18, '\0')) + rec(0x003C, QByteArray("\0text box", 9));   // TXO
    records += rec(0x00EC, again) + rec(0x005D, object);
    records += rec(0x00EC, missing) + rec(0x005D, object);

    const Workbook book = XlsReader::read(save("drawing.xls", workbook(records, {"cell"}, globals)));
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.cell(0, 0).value().toString(), "cell");
    QCOMPARE(sheet.columnWidth(0), Sheet::DefaultColumnWidth);
    QCOMPARE(sheet.columnWidth(255), 80);   // COLINFO up to column 300: up to the last there is
    QCOMPARE(sheet.rowHeight(2), 40);
    // Of the six shapes, only placed and again give pictures. The group's own shape, the metafile,
    // the shape in the nested group and blip 9 give none.
    QCOMPARE(sheet.pictures().size(), 2);
    // B3, half of B's 80 pixels and half of row 3's 40 in; to a fourth into D, the top of row 5.
    const SheetPicture &placedPicture = sheet.pictures().at(0);
    QCOMPARE(placedPicture.data(), png);
    QCOMPARE(placedPicture.row(), 2);
    QCOMPARE(placedPicture.column(), 1);
    // 512/1024 of column B's 80 pixels is 40, and 128/256 of row 3's 40 pixels is 20.
    QCOMPARE(placedPicture.offset(), QPoint(40, 20));
    // Width: the 40 left in B, all 80 of C, and 256/1024 of D's 80, which is 20. Height: the 20
    // left in row 3 and the 18 of row 4.
    QCOMPARE(placedPicture.size(), QSize(40 + 80 + 20, 20 + 18));
    // again runs from A1 to the end of column A and the top of row 2, so its size is the default
    // column width of 72 and row height of 18.
    QCOMPARE(sheet.pictures().at(1).size(), QSize(72, 18));

    // A drawing that is no drawing leaves the cells readable.
    QByteArray junk = rec(0x00FD, B::cell(0, 0, 0) + B::le32(0));
    // A drawing container header claiming far more bytes than the record holds, with junk after
    // it; the drawing group in the globals is junk too.
    junk += rec(0x00EC, QByteArray("\x0F\x00\x02\xF0\xFF\xFF\xFF\x7F junk", 13)) + rec(0x005D, object);
    const Workbook junkBook = XlsReader::read(save("junk.xls", workbook(junk, {"cell"}, rec(0x00EB, "junk"))));
    QCOMPARE(junkBook.sheet(0).cell(0, 0).value().toString(), "cell");
    QVERIFY(junkBook.sheet(0).pictures().isEmpty());
}

namespace {

// An Excel 5 workbook (BIFF5, stream "Book", one-byte texts in the code page): CODEPAGE, the
// given extra globals, 16 XF records all General but for XF 16 = format formatId, one BOUNDSHEET
// per sheet, and each sheet's records closed by an EOF.
QByteArray excel5(const QList<QByteArray> &sheets, quint16 codePage = 936, const QByteArray &extraGlobals = {},
                  quint16 formatId = 0, qint64 firstOffset = -1)
{
    using B = BiffBuilder;
    BiffBuilder globals;
    // A BIFF5 BOF of the globals: version 0x0500, type 0x0005, and 8 bytes only.
    globals.record(0x0809, B::le16(0x0500) + B::le16(0x0005) + B::le16(0x0DBB) + B::le16(0x07CC));
    // The CODEPAGE record, which sets how the one-byte texts are decoded.
    globals.record(0x0042, B::le16(codePage));
    globals.bytes += extraGlobals;
    // Seventeen XF records, 0 to 16. The first 15 hold 0xFFF5 in their third field and XF 15 and
    // 16 hold 1. Only XF 16 takes formatId. The cells use XF 15 for General and XF 16 for the
    // format.
    for (int i = 0; i < 17; ++i)
        globals.record(0x00E0, B::le16(0) + B::le16(i == 16 ? formatId : 0) + B::le16(i < 15 ? 0xFFF5 : 0x0001)
                                   + QByteArray(10, '\0'));
    QList<qsizetype> offsetsAt;
    for (int i = 0; i < sheets.size(); ++i) {
        offsetsAt.append(globals.bytes.size() + 4);
        const QByteArray name = "S" + QByteArray::number(i + 1);
        // A BIFF5 BOUNDSHEET: offset, two zero bytes for state and type, then the name as a length
        // byte and its bytes.
        globals.record(0x0085, B::le32(0) + B::le16(0) + QByteArray(1, char(name.size())) + name);
    }
    globals.record(0x000A, {});
    QByteArray stream = globals.bytes;
    for (int i = 0; i < sheets.size(); ++i) {
        // firstOffset replaces the first sheet's offset only; the others point at their real
        // position.
        const quint32 offset = i == 0 && firstOffset >= 0 ? quint32(firstOffset) : quint32(stream.size());
        qToLittleEndian(offset, stream.data() + offsetsAt.at(i));
        BiffBuilder sheet;
        sheet.record(0x0809, B::le16(0x0500) + B::le16(0x0010) + B::le16(0x0DBB) + B::le16(0x07CC));
        sheet.bytes += sheets.at(i);
        sheet.record(0x000A, {});
        stream += sheet.bytes;
    }
    // The stream is named Book, the name under which BIFF5 files keep their workbook stream.
    return container("Book", stream);
}

QByteArray gbk(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        // The few characters the tests use, in GBK.
        static const QHash<QChar, QByteArray> table{{u'张', "\xD5\xC5"}, {u'三', "\xC8\xFD"}, {u'%', "%"},
                                                    {u'元', "\xD4\xAA"}, {u'0', "0"}, {u'.', "."}};
        // Characters missing from the table are written as their low byte, which covers plain
        // ASCII.
        bytes += table.value(c, QByteArray(1, char(c.unicode())));
    }
    return bytes;
}

// A BIFF5 LABEL, STRING or FORMAT text: 16-bit (or 8-bit) length in bytes, then the bytes.
QByteArray byteString(const QByteArray &bytes, bool shortLength = false)
{
    // Excel 5 FORMAT records use the one-byte length; LABEL and STRING use the 16-bit one.
    return (shortLength ? QByteArray(1, char(bytes.size())) : BiffBuilder::le16(quint16(bytes.size()))) + bytes;
}

// The workbook stream of a compound file.
QByteArray streamOf(const QByteArray &file, QString *name)
{
    // Returns the stream named Workbook or Book and reports its name, so a test can wrap the
    // stream again under the same name.
    return CompoundFile::readStream(file, {"Workbook", "Book"}, name);
}

} // namespace

void TestXlsReader::excel95Fixtures_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("code page 936") << "excel95_gbk.xls";
    QTest::newRow("code page 1200") << "excel95_utf16.xls";
}

void TestXlsReader::excel95Fixtures()
{
    // Written by Gnumeric as Excel 95 from the same staff sheet as libreoffice_percent.xls, in
    // code page 936 and in 1200; the expected texts are those LibreOffice shows for the file.
    QFETCH(QString, file);
    const Workbook book = XlsReader::read(fixture(file));
    QCOMPARE(book.sheetCount(), 3);
    QCOMPARE(book.sheet(0).name(), "职员");
    QCOMPARE(book.sheet(1).name(), "部门");
    QCOMPARE(book.sheet(2).name(), "说明");
    QCOMPARE(book.activeSheet(), 0);
    const Sheet &staff = book.sheet(0);
    // Row 4 is blank but row 5 holds the totals, so 6 rows are used.
    QCOMPARE(staff.usedRowCount(), 6);
    const QList<QStringList> expected{
        {"编号", "姓名", "出生日期", "入职时间", "工资", "比例", "备注", "在职"},
        {"001", "张三", "1990年5月3日", "2015-07-01 08:30", "5,200.50", "88%", "张三（在职）", "TRUE"},
        {"002", "李四", "1985-10-01", "2018-03-15 14:05", "12,345.68", "7.25%", "李四（在职）", "FALSE"},
        {"003", "王五·欧阳", "2000年2月29日", "2021-11-08 00:00", "800.00", "150%", "王五·欧阳（在职）", "TRUE"},
        {"", "", "", "", "", "", "", ""},
        {"合计", "", "", "", "18,346.18", "42", "", ""},
    };
    for (int r = 0; r < expected.size(); ++r) {
        QStringList row;
        for (int c = 0; c < 8; ++c)
            row.append(CellText::displayed(staff.cell(r, c), m_zh));
        QCOMPARE(row, expected.at(r));
    }
    QCOMPARE(staff.cell(1, 2).kind(), Cell::DateTime);
    QCOMPARE(staff.cell(1, 2).value().toDateTime(), QDateTime(QDate(1990, 5, 3), QTime(0, 0), Qt::UTC));
    QCOMPARE(staff.cell(1, 4).value().toDouble(), 5200.5);
    QCOMPARE(book.sheet(1).cell(2, 1).value().toString(), "人力资源部");
    QCOMPARE(book.sheet(2).cell(0, 0).value().toString(), "本表由人事处整理，数据截至2021年11月。");
    QCOMPARE(CellText::displayed(book.sheet(2).cell(2, 3), m_zh), "3.3");
    // The western fixture is checked once, in the GBK row only.
    if (file != "excel95_gbk.xls")
        return;

    // Code page 1252 and the 1904 date system.
    const Workbook western = XlsReader::read(fixture("excel95_western.xls"));
    // The flag for the 1904 date system is read from the Excel 95 globals too.
    QVERIFY(western.dateMode1904());
    const Sheet &s = western.sheet(0);
    QCOMPARE(s.name(), "Staff");
    QCOMPARE(s.cell(1, 0).value().toString(), "Jürgen Müller");
    QCOMPARE(s.cell(2, 0).value().toString(), "Zoë Café €5");
    QCOMPARE(s.cell(1, 1).value().toDateTime(), QDateTime(QDate(1990, 5, 3), QTime(0, 0), Qt::UTC));
    QCOMPARE(CellText::displayed(s.cell(1, 2), m_zh), "12.5%");
    QCOMPARE(CellText::displayed(s.cell(2, 2), m_zh), "1,234.50");
}

void TestXlsReader::craftedExcel5()
{
    using B = BiffBuilder;
    // Every cell record of BIFF5, texts in GBK, a format of the workbook's own in one-byte text.
    QByteArray records = rec(0x0204, B::cell(0, 0, 15) + byteString(gbk("张三")));
    // A rich-text label (0x00D6): the text, then one formatting run whose run data is not shown in
    // the cell.
    records += rec(0x00D6, B::cell(0, 1, 15) + byteString("rich") + QByteArray(1, 1) + B::le16(0) + B::le16(0));
    // XF 16 carries format 164, whose code 0.0% comes from the FORMAT record below, so 0.125 shows
    // as 12.5%.
    records += rec(0x0203, B::cell(1, 0, 16) + B::f64(0.125));
    records += rec(0x027E, B::cell(1, 1, 15) + B::le32((12345u << 2) | 0x3));
    // A MULRK on row 2 covering columns 0 to 1 with two integer RKs, 7 and 8, marked by bit 1 with
    // bit 0 clear.
    records += rec(0x00BD, B::le16(2) + B::le16(0) + B::le16(15) + B::le32(7u << 2 | 0x2) + B::le16(15)
                               + B::le32(8u << 2 | 0x2) + B::le16(1));
    records += rec(0x0006, B::cell(3, 0, 15) + QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8) + B::le16(0)
                               + B::le32(0) + B::le16(0));
    records += rec(0x0207, byteString(gbk("张三元")));
    records += rec(0x0205, B::cell(3, 1, 15) + QByteArray("\x01\x00", 2));
    records += rec(0x0205, B::cell(3, 2, 15) + QByteArray("\x07\x01", 2));
    // A BIFF5 FORMAT record: id 164 and the code with a one-byte length, in GBK.
    const QByteArray format = rec(0x041E, B::le16(164) + byteString(gbk("0.0%"), true));
    const Workbook book = XlsReader::read(save("excel5.xls", excel5({records}, 936, format, 164)));
    QCOMPARE(book.sheetCount(), 1);
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.name(), "S1");
    QCOMPARE(sheet.cell(0, 0).value().toString(), "张三");
    QCOMPARE(sheet.cell(0, 1).value().toString(), "rich");
    QCOMPARE(sheet.cell(1, 0).formatString(), "0.0%");
    QCOMPARE(CellText::displayed(sheet.cell(1, 0), m_zh), "12.5%");
    QCOMPARE(sheet.cell(1, 1).value().toDouble(), 123.45);
    QCOMPARE(sheet.cell(2, 0).value().toDouble(), 7.0);
    QCOMPARE(sheet.cell(2, 1).value().toDouble(), 8.0);
    QCOMPARE(sheet.cell(3, 0).value().toString(), "张三元");
    QCOMPARE(sheet.cell(3, 1).kind(), Cell::Boolean);
    QCOMPARE(CellText::displayed(sheet.cell(3, 2)), "#DIV/0!");

    // Code page 1200, as Gnumeric writes an Excel 95 copy of a newer file: UTF-16, but plain
    // ASCII in one byte per character.
    const QByteArray utf16 = rec(0x0204, B::cell(0, 0, 15) + byteString(QByteArray("\x20\x5F\x09\x4E", 4)))
                             + rec(0x0204, B::cell(0, 1, 15) + byteString("01"))
                             + rec(0x0204, B::cell(0, 2, 15) + byteString("001"));
    // In code page 1200 the labels hold UTF-16 bytes where the text needs them and one byte per
    // character for plain ASCII; all three labels have to read back as written.
    const Sheet mixed = XlsReader::read(save("utf16.xls", excel5({utf16}, 1200))).sheet(0);
    QCOMPARE(mixed.cell(0, 0).value().toString(), "张三");
    QCOMPARE(mixed.cell(0, 1).value().toString(), "01");
    QCOMPARE(mixed.cell(0, 2).value().toString(), "001");

    // Twenty sheets that each declare 65,536 rows and 256 columns hold one cell each: what is
    // kept is what the file holds.
    QList<QByteArray> large;
    // In BIFF5 each DIMENSIONS record uses 16-bit row bounds here and claims 0 to 0xFFFF rows and
    // 0 to 0x100 columns.
    for (int i = 0; i < 20; ++i)
        large.append(rec(0x0200, B::le16(0) + B::le16(0xFFFF) + B::le16(0) + B::le16(0x100) + B::le16(0))
                     + rec(0x0203, B::cell(0, 0, 15) + B::f64(i)));
    const Workbook many = XlsReader::read(save("large.xls", excel5(large)));
    QCOMPARE(many.sheetCount(), 20);
    for (int i = 0; i < 20; ++i) {
        // Each sheet's used size follows its single cell, not the claimed dimensions.
        QCOMPARE(many.sheet(i).usedRowCount(), 1);
        QCOMPARE(many.sheet(i).usedColumnCount(), 1);
        QCOMPARE(many.sheet(i).cell(0, 0).value().toDouble(), double(i));
    }

    // Files that must be refused, with the reason.
    const QByteArray label = rec(0x0204, B::cell(0, 0, 15) + byteString("Name"));
    QByteArray noSheetEof = excel5({label});
    {
        QString name;
        QByteArray stream = streamOf(noSheetEof, &name);
        stream.chop(4);   // the sheet's EOF
        noSheetEof = container(name, stream);
    }
    // The faults: a label claiming 40 bytes with only 4 present, a sheet offset past the end, a
    // sheet with its EOF removed, and a password record.
    const QList<std::pair<const char *, QByteArray>> refusedFiles{
        {"label longer than its record", excel5({rec(0x0204, B::cell(0, 0, 15) + B::le16(40) + "Name")})},
        {"sheet offset past the end", excel5({label}, 936, {}, 0, 0x100000)},
        {"sheet without EOF", noSheetEof},
        {"password", excel5({label}, 936, rec(0x002F, QByteArray(4, '\0')))},
    };
    const QList<SheetError::Kind> kinds{SheetError::Damaged, SheetError::Damaged, SheetError::Damaged,
                                        SheetError::Encrypted};
    // Every case reuses refused.xls, which save overwrites.
    for (int i = 0; i < refusedFiles.size(); ++i) {
        try {
            XlsReader::read(save("refused.xls", refusedFiles.at(i).second));
            QFAIL(refusedFiles.at(i).first);
        } catch (const SheetError &e) {
            QVERIFY2(e.kind() == kinds.at(i), refusedFiles.at(i).first);
        }
    }
}

void TestXlsReader::olderThanExcel5()
{
    // Excel 2.x, 3.0 and 4.0 wrote a bare BIFF stream; it cannot be read, and the clerk is told
    // how to get a file that can.
    using B = BiffBuilder;
    // These are the BOF record types of Excel 2.x to 4.0, written as a bare stream with no
    // compound file; each has to be refused as OldFormat.
    for (const quint16 bof : {quint16(0x0009), quint16(0x0209), quint16(0x0409)}) {
        const QByteArray data = B().record(bof, B::le16(0x0000) + B::le16(0x0010)).record(0x000A, {}).bytes;
        const QString path = save(QStringLiteral("excel4_%1.xls").arg(bof), data);
        try {
            XlsReader::read(path);
            QFAIL("read an Excel 4 workbook");
        } catch (const SheetError &e) {
            QCOMPARE(e.kind(), SheetError::OldFormat);
            // The message is compared in full: the file name with native separators, and how to
            // save it again in a format that can be read.
            QCOMPARE(e.message(), QStringLiteral("文件“%1”是Excel 5.0以前版本的格式，无法读取，"
                                                 "请先在Excel中另存为“Excel 97-2003 工作簿(*.xls)”。")
                                      .arg(QDir::toNativeSeparators(path)));
        }
    }
}

void TestXlsReader::cutShort_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("excel 97, many rows") << fixture("long_sst.xls");
    QTest::newRow("excel 97, formats") << fixture("formats.xls");
    QTest::newRow("excel 95") << fixture("excel95_gbk.xls");
    QTest::newRow("excel 95, western") << fixture("excel95_western.xls");
}

void TestXlsReader::cutShort()
{
    // A workbook stream that stops anywhere after its globals (at a record's end or inside a
    // record) has lost rows: refused as damaged, never read as a shorter sheet.
    QFETCH(QString, file);
    QFile in(file);
    QVERIFY(in.open(QIODevice::ReadOnly));
    QString name;
    const QByteArray stream = streamOf(in.readAll(), &name);
    QVERIFY(!stream.isEmpty());
    // The whole stream, wrapped again, must read with more than one row, so each cut below has
    // rows to lose.
    const int rows = XlsReader::readData(container(name, stream)).sheet(0).usedRowCount();
    QVERIFY(rows > 1);

    // The record boundaries, and points inside records, from the globals' EOF to the last
    // sheet's EOF (writers may pad the stream after it).
    QList<qsizetype> cuts;
    qsizetype pos = 0;
    qsizetype lastEof = -1;
    // Walks the records by their 4-byte headers: the type, then the data length.
    while (pos + 4 <= stream.size()) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + pos);
        const qsizetype next = pos + 4 + qFromLittleEndian<quint16>(stream.constData() + pos + 2);
        // Cuts begin only after the globals' EOF. Each record gives three: at its start, one byte
        // in, and halfway between its start and the next record.
        if (lastEof >= 0) {
            cuts.append(pos);
            cuts.append(pos + 1);
            cuts.append((pos + next) / 2);
        }
        // Each EOF seen moves lastEof on, so at the end it is the last sheet's EOF.
        if (type == 0x000A)
            lastEof = pos;
        pos = next;
    }
    // Cuts after that EOF would only remove padding and are dropped; a cut at the EOF itself
    // stays, since it removes the EOF.
    cuts.removeIf([lastEof](qsizetype cut) { return cut > lastEof; });
    // More than 30 cuts make sure the walk found the records.
    QVERIFY(cuts.size() > 30);
    for (const qsizetype cut : cuts) {
        try {
            // Every cut must throw Damaged. A read that succeeds fails the test, reporting the cut
            // and how many rows it got.
            const Workbook book = XlsReader::readData(container(name, stream.left(cut)));
            QFAIL(qPrintable(QStringLiteral("cut at %1 of %2 read, %3 of %4 rows")
                                 .arg(cut).arg(stream.size()).arg(book.sheet(0).usedRowCount()).arg(rows)));
        } catch (const SheetError &e) {
            QCOMPARE(e.kind(), SheetError::Damaged);
        }
    }
}

void TestXlsReader::badFiles_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<SheetError::Kind>("kind");
    QTest::newRow("xlsx renamed") << fixture("renamed_xlsx.xls") << SheetError::NewFormat;
    QTest::newRow("text renamed") << fixture("text.xls") << SheetError::NotExcel;
    QTest::newRow("missing") << QStringLiteral("/nonexistent/人员.xls") << SheetError::CannotOpen;
}

void TestXlsReader::badFiles()
{
    QFETCH(QString, file);
    QFETCH(SheetError::Kind, kind);
    try {
        XlsReader::read(file);
        QFAIL("read without error");
    } catch (const SheetError &e) {
        QCOMPARE(e.kind(), kind);
        QVERIFY(e.message().contains(QDir::toNativeSeparators(file)));
        // what() returns the same message, encoded as UTF-8.
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
    // The same through an empty file and one of random bytes.
    for (const QByteArray &data : {QByteArray(), QByteArray("\x01\x02\x03"),
                                   QByteArray::fromHex("0908100000060500")}) {
        try {
            XlsReader::read(save("odd.xls", data));
            QFAIL("read without error");
        } catch (const SheetError &e) {
            // Each of these inputs may be NotExcel or Damaged, and the message is the fixed
            // wording for whichever kind was thrown.
            QVERIFY(e.kind() == SheetError::NotExcel || e.kind() == SheetError::Damaged);
            QCOMPARE(e.message(), QStringLiteral("文件“%1”%2").arg(QDir::toNativeSeparators(m_dir->filePath("odd.xls")),
                                                               e.kind() == SheetError::NotExcel
                                                                   ? "不是有效的Excel文件。" : "已损坏，无法读取。"));
        }
    }
}

void TestXlsReader::damagedCorpus()
{
    // Every fixture cut short at many lengths and with random bytes changed: each read ends in
    // a workbook or in a SheetError that names the file.
    QRandomGenerator random(20240611);
    int refused = 0;
    int read = 0;
    // A workbook of ours with pictures, for the drawing records.
    Workbook pictures;
    Sheet sheet("图");
    sheet.setCell(0, 0, Cell::text("照片"));
    // Three PNG pictures, 20 to 22 pixels wide, anchored along the diagonal at (0,0), (1,1) and
    // (2,2).
    for (int i = 0; i < 3; ++i) {
        SheetPicture picture = SheetPicture::fromData(TestImages::bytes(TestImages::drawing(20 + i, 20), "PNG"));
        picture.setAnchor(i, i);
        sheet.addPicture(picture);
    }
    sheet.setColumnWidth(1, 90);
    sheet.setRowHeight(1, 30);
    pictures.addSheet(sheet);
    save("pictures.xls", XlsWriter::toData(pictures));
    // The written file reads back with its three pictures before it is damaged.
    QCOMPARE(XlsReader::read(m_dir->filePath("pictures.xls")).sheet(0).pictures().size(), 3);

    for (const QString &name : {fixture("formats.xls"), fixture("chinese_dates.xls"), fixture("date1904.xls"),
                                fixture("long_sst.xls"), fixture("active_second.xls"), fixture("bitmap.xls"),
                                m_dir->filePath("pictures.xls")}) {
        QFile file(name);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        QList<QByteArray> corpus;
        // Prefixes every max(37, size/150) bytes, about 150 per file and at least 37 bytes apart,
        // starting with the empty file.
        for (qsizetype cut = 0; cut < original.size(); cut += qMax<qsizetype>(37, original.size() / 150))
            corpus.append(original.left(cut));
        for (int n = 0; n < 250; ++n) {
            QByteArray changed = original;
            // Then 250 copies, each with 1 to 4 random bytes changed.
            const int changes = 1 + int(random.bounded(4));
            // Half of the changes fall within the first 3000 bytes, or the whole file if it is
            // smaller.
            for (int i = 0; i < changes; ++i) {
                // Mostly within the first sectors, where the container and globals live.
                const qsizetype at = random.bounded(2) ? random.bounded(qMin<qsizetype>(3000, changed.size()))
                                                       : random.bounded(changed.size());
                changed[at] = char(random.bounded(256));
            }
            corpus.append(changed);
        }
        for (int i = 0; i < corpus.size(); ++i) {
            // Each input is saved under its own name, so the message can be checked to name that
            // exact path.
            const QString path = save(QStringLiteral("damaged_%1").arg(i), corpus.at(i));
            try {
                XlsReader::read(path);
                ++read;
            } catch (const SheetError &e) {
                ++refused;
                QVERIFY(e.message().contains(QDir::toNativeSeparators(path)));
            }
        }
    }
    // Both outcomes have to occur at least once: the corpus must not all read, nor all fail.
    QVERIFY(refused > 0);
    QVERIFY(read > 0);
}

QTEST_GUILESS_MAIN(TestXlsReader)

namespace {

// A workbook of everything our writer writes: two sheets, the second active, texts, numbers,
// dates, a custom format, a percentage, a boolean, widths, heights, hidden rows and columns, a
// picture, the 1904 date system.
Workbook ownWorkbook()
{
    Workbook book;
    book.setDateMode1904(true);
    Sheet first(QStringLiteral("职员"));
    first.setCell(0, 0, Cell::text(QStringLiteral("编号")));
    first.setCell(1, 0, Cell::text(QStringLiteral("A001")));
    first.setCell(1, 1, Cell::fromVariant(QDate(1985, 3, 7)));
    first.setCell(1, 2, Cell::number(0.125, 10));
    first.setCell(1, 3, Cell::number(1234.5, 0, QStringLiteral("#,##0.00\"元\"")));
    first.setCell(1, 4, Cell::boolean(true));
    first.setCell(2, 1, Cell::fromVariant(QDateTime(QDate(2001, 2, 3), QTime(8, 30))));
    first.setColumnWidth(0, 120);
    // A width and a height of 0 hide column 2 and row 2.
    first.setColumnWidth(2, 0);
    first.setRowHeight(1, 40);
    first.setRowHeight(2, 0);
    SheetPicture logo = SheetPicture::fromData(TestImages::bytes(TestImages::drawing(40, 30), "PNG"));
    // The logo is anchored at row 3, column 1.
    logo.setAnchor(3, 1);
    first.addPicture(logo);
    book.addSheet(first);
    book.addSheet(Sheet::fromTable(QStringLiteral("部门"), {QStringLiteral("层次号码")}, {{QStringLiteral("01")}}));
    book.setActiveSheet(1);
    return book;
}

// The file's bytes with one byte changed: the one at offset (may be negative) from the first
// place where marker stands.
QByteArray patched(QByteArray data, const QByteArray &marker, int offset, char value)
{
    // Only the first occurrence of the marker is patched.
    const qsizetype at = data.indexOf(marker);
    if (at < 0)
        qFatal("marker not found");
    data[at + offset] = value;
    return data;
}

} // namespace

void TestXlsReader::lossesOfTheWorkbook_data()
{
    using B = BiffBuilder;
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<Workbook::Losses>("losses");

    const QByteArray own = XlsWriter::toData(ownWorkbook());
    const Workbook::Losses none;
    // The second sheet's BOUNDSHEET ends in its name: "部门" as two UTF-16 characters.
    const QByteArray secondName = QByteArray("\x02\x01", 2) + QByteArray::fromHex("e890e895");
    QTest::newRow("written by us") << own << none;
    // Two bytes before the name's length is the state byte of the BOUNDSHEET; 1 hides the second
    // sheet.
    QTest::newRow("a hidden sheet") << patched(own, secondName, -2, 1) << Workbook::Losses(Workbook::OtherSheets);
    // One byte before the length is the sheet type; 2 makes the second sheet the kind the row
    // calls a chart sheet.
    QTest::newRow("a chart sheet") << patched(own, secondName, -1, 2) << Workbook::Losses(Workbook::OtherSheets);

    // A formula with the numeric result 3; its value can be read, but the formula is a loss.
    const QByteArray formula = rec(0x0006, B::cell(0, 0, 0) + B::f64(3) + B::le16(0) + B::le32(0) + B::le16(0));
    QTest::newRow("a formula") << workbook(formula) << Workbook::Losses(Workbook::Formulas);
    QTest::newRow("a shared formula") << workbook(rec(0x04BC, QByteArray(10, '\0'))) << Workbook::Losses(Workbook::Formulas);

    const QByteArray houseFont = rec(0x0031, XlsHouseStyle::fontData());
    QByteArray arial = B::le16(200) + B::le16(0) + B::le16(0x7FFF) + B::le16(400) + B::le16(0) + QByteArray(4, '\0')
                     + QByteArray(1, 5) + QByteArray(1, 0) + "Arial";
    QByteArray bold = XlsHouseStyle::fontData();
    // Bytes 6 and 7 of the font data hold the weight; 700 is bold.
    bold[6] = char(700 & 0xFF);
    bold[7] = char(700 >> 8);
    // An XF with format 14 that the our font and a plain format row expects to be no loss; the
    // variants change one byte each.
    const QByteArray plainXf = B::le16(0) + B::le16(14) + B::le16(0x0001) + QByteArray("\x20\x00\x00\x04", 4)
                             + QByteArray(8, '\0') + B::le16(0x20C0);
    QByteArray borderedXf = plainXf;
    borderedXf[10] = 0x01;   // a thin left border
    QByteArray centredXf = plainXf;
    // Byte 6 set to 0x22 gives the centred variant.
    centredXf[6] = 0x22;
    // The house font and the plain XF are what the writer itself writes, so they are no loss.
    QTest::newRow("our font and a plain format") << workbook({}, {}, houseFont + rec(0x00E0, plainXf)) << none;
    QTest::newRow("another font") << workbook({}, {}, houseFont + rec(0x0031, arial)) << Workbook::Losses(Workbook::Formatting);
    QTest::newRow("a bold font") << workbook({}, {}, rec(0x0031, bold)) << Workbook::Losses(Workbook::Formatting);
    QTest::newRow("a border") << workbook({}, {}, rec(0x00E0, borderedXf)) << Workbook::Losses(Workbook::Formatting);
    QTest::newRow("centred") << workbook({}, {}, rec(0x00E0, centredXf)) << Workbook::Losses(Workbook::Formatting);
    QTest::newRow("merged cells")
        << workbook(rec(0x00E5, B::le16(1) + B::le16(0) + B::le16(1) + B::le16(0) + B::le16(1))) << Workbook::Losses(Workbook::Formatting);
    QTest::newRow("a formatted row")
        << workbook(rec(0x0208, B::le16(0) + B::le16(0) + B::le16(1) + B::le16(300) + B::le32(0) + B::le32(0x00110180)))
        << Workbook::Losses(Workbook::Formatting);
    // The XF 17 here differs from the XF 15 of the COLINFO in the drawing test, and is expected to
    // count as Formatting.
    QTest::newRow("a formatted column")
        << workbook(rec(0x007D, B::le16(0) + B::le16(0) + B::le16(2560) + B::le16(17) + B::le16(0) + B::le16(0)))
        << Workbook::Losses(Workbook::Formatting);
    QTest::newRow("a comment") << workbook(rec(0x001C, B::cell(0, 0, 0) + B::le16(1) + B::le16(0))) << Workbook::Losses(Workbook::OtherContent);
    QTest::newRow("a defined name") << workbook({}, {}, rec(0x0018, QByteArray(14, '\0'))) << Workbook::Losses(Workbook::OtherContent);

    // What a sheet keeps for its printing, its protection and its window: the writer writes none
    // of it, so each is a loss when it holds more than Excel's defaults.
    const QByteArray window2 = B::le16(0x06BE) + B::le16(1) + B::le16(0) + B::le32(64) + B::le16(0) + B::le16(0) + B::le32(0);
    // A SETUP record. Scale 100 with flags 0x0002 or 0x0004 is expected as no loss; flags 0, scale
    // 80 or flags 0x000A are expected as PageSetup.
    const auto setup = [](quint16 scale, quint16 flags) {
        return rec(0x00A1, B::le16(9) + B::le16(scale) + B::le16(1) + B::le16(1) + B::le16(1) + B::le16(flags) + B::le16(600)
                               + B::le16(600) + B::f64(0.5) + B::f64(0.5) + B::le16(1));
    };
    // An OBJ record of the given kind: 6 is expected as a text box, 2 as other content, and 8, a
    // picture's object, as no loss.
    const auto object = [](quint16 kind) {
        return rec(0x005D, B::le16(0x15) + B::le16(0x12) + B::le16(kind) + B::le16(1) + B::le16(0x6011) + QByteArray(12, '\0')
                               + B::le32(0));
    };
    // A sheet protection flag of 1 together with a password record.
    QTest::newRow("a protected sheet") << workbook(rec(0x0012, B::le16(1)) + rec(0x0013, B::le16(0xCE4B)))
                                       << Workbook::Losses(Workbook::Protection);
    // The protection records are present but all hold 0, and that is no loss.
    QTest::newRow("protection records switched off")
        << workbook(rec(0x0012, B::le16(0)) + rec(0x0013, B::le16(0)) + rec(0x0063, B::le16(0)) + rec(0x00DD, B::le16(0))) << none;
    QTest::newRow("a protected workbook") << workbook({}, {}, rec(0x0012, B::le16(1)) + rec(0x0019, B::le16(0)))
                                          << Workbook::Losses(Workbook::Protection);
    QTest::newRow("frozen panes") << workbook(rec(0x023E, window2) + rec(0x0041, B::le16(0) + B::le16(1) + B::le16(1) + B::le16(0) + B::le16(2)))
                                  << Workbook::Losses(Workbook::FrozenPanes);
    QTest::newRow("split panes") << workbook(rec(0x0041, B::le16(1200) + B::le16(0) + B::le16(1) + B::le16(0) + B::le16(1)))
                                 << Workbook::Losses(Workbook::FrozenPanes);
    QTest::newRow("a portrait page") << workbook(setup(100, 0x0002)) << none;
    QTest::newRow("no printer settings") << workbook(setup(100, 0x0004)) << none;
    QTest::newRow("landscape") << workbook(setup(100, 0x0000)) << Workbook::Losses(Workbook::PageSetup);
    QTest::newRow("scaled") << workbook(setup(80, 0x0002)) << Workbook::Losses(Workbook::PageSetup);
    QTest::newRow("black and white") << workbook(setup(100, 0x000A)) << Workbook::Losses(Workbook::PageSetup);
    // 0x05C1 and 0x04C1 differ only in bit 0x0100, which turns fit to a page on or off.
    QTest::newRow("fit to a page") << workbook(rec(0x0081, B::le16(0x05C1))) << Workbook::Losses(Workbook::PageSetup);
    QTest::newRow("not fitted") << workbook(rec(0x0081, B::le16(0x04C1))) << none;
    // These two margin records hold values the row expects as no loss, while 0.25 in the next row
    // is a loss.
    QTest::newRow("default margins") << workbook(rec(0x0026, B::f64(0.75)) + rec(0x0028, B::f64(1.0))) << none;
    QTest::newRow("narrow margins") << workbook(rec(0x0027, B::f64(0.25))) << Workbook::Losses(Workbook::PageSetup);
    QTest::newRow("centred on the page") << workbook(rec(0x0083, B::le16(1)) + rec(0x0084, B::le16(0))) << Workbook::Losses(Workbook::PageSetup);
    QTest::newRow("printed grid lines") << workbook(rec(0x002B, B::le16(1))) << Workbook::Losses(Workbook::PageSetup);
    QTest::newRow("a page break") << workbook(rec(0x001B, B::le16(1) + B::le16(10) + B::le16(0) + B::le16(255)))
                                  << Workbook::Losses(Workbook::PageSetup);
    QTest::newRow("a header") << workbook(rec(0x0014, B::narrow("&CStaff"))) << Workbook::Losses(Workbook::HeadersFooters);
    QTest::newRow("a footer") << workbook(rec(0x0015, B::narrow("&P"))) << Workbook::Losses(Workbook::HeadersFooters);
    // An empty header record and a footer with an empty string are no loss.
    QTest::newRow("empty header and footer") << workbook(rec(0x0014, {}) + rec(0x0015, B::narrow(""))) << none;
    QTest::newRow("a text box") << workbook(object(0x0006)) << Workbook::Losses(Workbook::TextBoxes);
    QTest::newRow("a drawn rectangle") << workbook(object(0x0002)) << Workbook::Losses(Workbook::OtherContent);
    QTest::newRow("a picture's object") << workbook(object(0x0008)) << none;

    // Files of other writers.
    const auto file = [this](const char *name) {
        QFile f(fixture(QString::fromLatin1(name)));
        if (!f.open(QIODevice::ReadOnly))
            qFatal("no fixture %s", name);
        return f.readAll();
    };
    // xlwt gives every sheet a header (the page number), a footer (the file name) and margins of
    // its own.
    const Workbook::Losses xlwtPages = Workbook::PageSetup | Workbook::HeadersFooters;
    QTest::newRow("xlwt: a clerk's workbook")
        << file("clerk_book.xls") << (Workbook::Formulas | Workbook::OtherSheets | Workbook::Formatting | xlwtPages);
    QTest::newRow("xlwt: its own fonts") << file("formats.xls") << (Workbook::Formatting | xlwtPages);
    QTest::newRow("xlwt: a sheet set up for printing")
        << file("printed_sheet.xls") << (Workbook::Formatting | Workbook::Protection | Workbook::FrozenPanes | xlwtPages);
}

void TestXlsReader::lossesOfTheWorkbook()
{
    QFETCH(QByteArray, file);
    QFETCH(Workbook::Losses, losses);
    // Losses sum up, as flags, what the read workbook could not keep.
    const Workbook book = XlsReader::readData(file);
    QCOMPARE(book.losses(), losses);
    // What was read is written back whole: a second pass loses nothing more.
    QCOMPARE(XlsReader::readData(XlsWriter::toData(book)).losses(), Workbook::Losses());
}

#include "tst_xls_reader.moc"
