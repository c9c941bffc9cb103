// The .xls writer: what it writes reads back the same through our reader, through FreeXL and
// through python3-xlrd; loaded fixtures are saved without losing values; sheets beyond the
// format's limits fail with their message and leave no file behind; pictures, column widths
// and row heights are written as Excel writes them.
#include "cell_text.h"
#include "compound_file.h"
#include "number_format.h"
#include "sheet_error.h"
#include "xls_reader.h"
#include "xls_writer.h"
#include "test_images.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QCryptographicHash>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <freexl.h>

// Each private slot runs as one QTest test function. A slot ending in _data supplies rows for the
// slot of the same name. init runs before every test, so each test writes into a fresh temporary
// directory.
class TestXlsWriter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void roundTrip();
    void savingLoadedWorkbookKeepsValues_data();
    void savingLoadedWorkbookKeepsValues();
    void sharedStringsPastOneRecord();
    void largeFileNeedsExtraAllocationTables();
    void freexlReadsWhatWeWrite();
    void xlrdReadsWhatWeWrite();
    void exportTable();
    void limits_data();
    void limits();
    void unwritablePath();
    void sheetNamesExcelAccepts();
    void picturesAndSizesRoundTrip();
    void largePictureCrossesContinue();
    void xlrdAndFreexlReadPictures();
    void pictureBeyondTheSheet();

private:
    // Every file a test writes lands in the current temporary directory, so a bare file name is
    // enough to keep tests apart.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    static Workbook sample();
    static Workbook manyStrings();
    static Workbook withPictures();
    static void compareWorkbooks(const Workbook &actual, const Workbook &expected);
    // Replaced in init before each test, and the previous directory is deleted with it. limits
    // relies on this when it checks that its directory holds exactly one file.
    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

// Locale for the displayed-text checks; expected strings such as "1990/5/3" and "13%" are spelt as
// it shows them.
const QLocale zh(QLocale::Chinese, QLocale::China);

// Timestamps are built in UTC, so the dates written and read back do not move with the time zone
// of the machine running the tests.
QDateTime at(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// The python3 that has xlrd: Debian's own first, then whatever the PATH offers.
QString pythonWithXlrd()
{
    for (const QString &candidate : {QStringLiteral("/usr/bin/python3"),
                                     QStandardPaths::findExecutable(QStringLiteral("python3"))}) {
        // An empty entry means python3 is not on the PATH, and a path that does not exist cannot
        // be probed.
        if (candidate.isEmpty() || !QFile::exists(candidate))
            continue;
        QProcess probe;
        probe.start(candidate, {"-c", "import xlrd"});
        // Only a normal exit with status 0 counts. A crash, a failed import or a 30-second timeout
        // moves on to the next candidate.
        if (probe.waitForFinished(30000) && probe.exitStatus() == QProcess::NormalExit && probe.exitCode() == 0)
            return candidate;
    }
    // An empty result makes the xlrd tests skip rather than fail.
    return {};
}

// Prints, as JSON, every non-empty cell of each sheet as [row, column, xlrd type, value, format
// string], with dates turned into six-part tuples under the book's own date mode. formatting_info
// is needed for xlrd to fill xf_list and format_map. ensure_ascii=False keeps Chinese text as
// itself, which is why the caller asks for UTF-8 output.
const char *XlrdDump = R"(
import json, sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
out = {'datemode': b.datemode, 'sheets': []}
for s in b.sheets():
    cells = []
    for r in range(s.nrows):
        for c in range(s.ncols):
            cell = s.cell(r, c)
            if cell.ctype == xlrd.XL_CELL_EMPTY:
                continue
            fmt = b.format_map[b.xf_list[cell.xf_index].format_key].format_str
            v = cell.value
            if cell.ctype == xlrd.XL_CELL_DATE:
                v = list(xlrd.xldate_as_tuple(v, b.datemode))
            cells.append([r, c, cell.ctype, v, fmt])
    out['sheets'].append({'name': s.name, 'shown': s.sheet_visible, 'cells': cells})
sys.stdout.write(json.dumps(out, ensure_ascii=False))
)";

QJsonObject xlrdDump(const QString &python, const QString &file)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Without this, printing the Chinese names could fail wherever Python's default output
    // encoding is not UTF-8.
    env.insert("PYTHONIOENCODING", "utf-8");
    process.setProcessEnvironment(env);
    process.start(python, {"-c", XlrdDump, file});
    // A failure or a two-minute timeout only warns. The output that is missing or partial then
    // parses to an empty object, and the caller's comparisons fail and show the values they got.
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qWarning() << "xlrd failed:" << process.readAllStandardError();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

// Walks the file as Excel would, without our reader: the records of each part of the Workbook
// stream, the drawing group joined from MSODRAWINGGROUP and its CONTINUE records, each
// sheet's drawing joined from its MSODRAWING records, every OfficeArt record inside checked to
// lie within its container. xlrd itself, with its drawing checks on, must open the file: each
// MSODRAWING record must end with a shape's client data, each OBJ record be well formed.
const char *DrawingDump = R"(
import hashlib, json, os, struct, sys, xlrd
from xlrd import compdoc
xlrd.sheet.OBJ_MSO_DEBUG = 1
log = open(os.devnull, 'w')
book = xlrd.open_workbook(sys.argv[1], logfile=log)
stream = compdoc.CompDoc(open(sys.argv[1], 'rb').read(), logfile=log).get_named_stream('Workbook')

def art(buf):
    out = []
    def walk(pos, end):
        while pos < end:
            vi, t, n = struct.unpack_from('<HHI', buf, pos)
            if pos + 8 + n > end:
                raise ValueError('record 0x%04X runs past its container' % t)
            out.append((t, vi >> 4, buf[pos + 8:pos + 8 + n]))
            if vi & 0xF == 0xF:
                walk(pos + 8, pos + 8 + n)
            elif t == 0xF007 and n > 36:   # a store entry: the image after its fixed part and name
                walk(pos + 8 + 36 + buf[pos + 8 + 33], pos + 8 + n)
            pos += 8 + n
    walk(0, len(buf))
    return out

parts, pos = [], 0
while pos + 4 <= len(stream):
    t, n = struct.unpack_from('<HH', stream, pos)
    if t == 0x0809:
        parts.append([])
    if t != 0 and parts:
        parts[-1].append((t, stream[pos + 4:pos + 4 + n]))
    pos += 4 + n

group, continues, joining = b'', 0, False
for t, b in parts[0]:
    joining = t == 0x00EB or (joining and t == 0x003C)
    if joining:
        group += b
        continues += t == 0x003C
records = art(group) if group else []
assert not records or (records[0][0] == 0xF000 and len(records[0][2]) + 8 == len(group))
out = {'firstCell': book.sheet_by_index(0).cell_value(0, 0),
       'largestRecord': max(len(b) for p in parts for t, b in p),
       'continues': continues,
       'storeEntries': sum(1 for t, i, b in records if t == 0xF007),
       'blips': [[t, hashlib.sha1(b[17:]).hexdigest()] for t, i, b in records if t in (0xF01D, 0xF01E)],
       'sheets': []}
for p in parts[1:]:
    drawing = b''.join(b for t, b in p if t == 0x00EC)
    shapes = art(drawing)
    assert not shapes or (shapes[0][0] == 0xF002 and len(shapes[0][2]) + 8 == len(drawing))
    blips = []
    for t, i, b in shapes:
        if t == 0xF00B:
            props = [struct.unpack_from('<HI', b, 6 * k) for k in range(i)]
            blips += [v for k, v in props if k == 0x4104]
    out['sheets'].append({
        'pictureFrames': sum(1 for t, i, b in shapes if t == 0xF00A and i == 75),
        'objects': [struct.unpack_from('<HHH', b, 0)[2] for t, b in p if t == 0x005D],
        'blips': blips,
        'anchors': [list(struct.unpack_from('<9H', b)) for t, i, b in shapes if t == 0xF010]})
sys.stdout.write(json.dumps(out, ensure_ascii=False))
)";

// Runs DrawingDump the way xlrdDump runs its script. The object it returns holds the first cell,
// the longest record, the number of CONTINUE records joined into the drawing group and the store
// entries. It also holds each blip's type with the SHA-1 of its bytes past the first 17, which the
// test matches against the image's own hash. For each sheet it holds the picture frames, the
// object types, the blip indices and the nine 16-bit anchor values.
QJsonObject drawingDump(const QString &python, const QString &file)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("PYTHONIOENCODING", "utf-8");
    process.setProcessEnvironment(env);
    process.start(python, {"-c", DrawingDump, file});
    if (!process.waitForFinished(120000) || process.exitCode() != 0)
        qWarning() << "xlrd failed:" << process.readAllStandardError();
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QString sha1(const QByteArray &data)
{
    // Lower-case hex, the same form as Python's hexdigest, so the hashes from DrawingDump compare
    // as plain strings.
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

bool near(QPoint a, QPoint b)
{
    // Allows one pixel of difference on each axis. Picture positions are stored as fractions of a
    // column or a row, so a pixel may be lost to rounding on the way back.
    return qAbs(a.x() - b.x()) <= 1 && qAbs(a.y() - b.y()) <= 1;
}

bool near(QSize a, QSize b)
{
    // Applies the same one-pixel tolerance to width and height.
    return near(QPoint(a.width(), a.height()), QPoint(b.width(), b.height()));
}

} // namespace

void TestXlsWriter::init()
{
    // A new directory for every test function. Assigning it destroys the previous one, which
    // QTemporaryDir removes along with its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Three sheets: the first holds one cell of each kind under several built-in formats, the second
// is empty and the third is made active. withPictures and the reader tests build on this workbook.
Workbook TestXlsWriter::sample()
{
    Workbook book;
    Sheet staff("人员");
    const QStringList captions{"编号", "姓名", "出生日期", "工资", "比例", "在职", "入职时间", "备注"};
    for (int c = 0; c < captions.size(); ++c)
        staff.setCell(0, c, Cell::text(captions.at(c)));
    staff.setCell(1, 0, Cell::text("A001"));
    staff.setCell(1, 1, Cell::text("张三"));
    // Format ids: 14 shows a date, 9 a whole percent and 22 a date with a time.
    // xlrdReadsWhatWeWrite expects them back as "m/d/yy", "0%" and "m/d/yy h:mm".
    staff.setCell(1, 2, Cell::dateTime(at(1990, 5, 3), 14));
    staff.setCell(1, 3, Cell::number(1234.5));
    staff.setCell(1, 4, Cell::number(0.125, 9));
    staff.setCell(1, 5, Cell::boolean(true));
    staff.setCell(1, 6, Cell::dateTime(at(2021, 11, 8, 14, 30), 22));
    // A thousand two-byte characters in one cell, which freexlReadsWhatWeWrite expects back whole.
    staff.setCell(1, 7, Cell::text(QString(1000, u'长')));
    staff.setCell(2, 0, Cell::text("A002"));
    staff.setCell(2, 1, Cell::text("O'Neil \"Li\""));
    staff.setCell(2, 2, Cell::dateTime(at(1985, 10, 1), 31));               // Chinese built-in
    staff.setCell(2, 3, Cell::number(-42));
    staff.setCell(2, 4, Cell::number(0.0725, 10));
    staff.setCell(2, 5, Cell::boolean(false));
    staff.setCell(2, 6, Cell::dateTime(at(1899, 12, 31, 8, 30), 20));       // a time of day
    staff.setCell(2, 7, Cell::number(1e20));
    staff.setCell(3, 0, Cell::text("A003"));
    // Id 164 comes with its own format string, unlike the built-in ids above; xlrd reads it back
    // as "yyyy-mm-dd".
    staff.setCell(3, 2, Cell::dateTime(at(2000, 2, 29), 164, "yyyy-mm-dd"));
    staff.setCell(3, 3, Cell::number(3.14159, 2));
    staff.setCell(3, 6, Cell::blank(14));                                   // pre-formatted blank
    staff.setCell(3, 7, Cell::dateTime(at(1850, 1, 1), 14));               // before 1900: kept as text
    book.addSheet(staff);
    book.addSheet(Sheet("空表"));
    Sheet third("第三");
    third.setCell(0, 0, Cell::text("在这里"));
    book.addSheet(third);
    // Index 2, the third sheet; xlrdReadsWhatWeWrite expects this sheet to be the one shown.
    book.setActiveSheet(2);
    return book;
}

// Compares per cell only what must survive a write: the kind, the value, the category of the
// number format and the text shown under the Chinese locale. The format id itself may change: the
// Chinese built-in 31 comes back as a workbook format numbered 164 or above. Only the category has
// to match.
void TestXlsWriter::compareWorkbooks(const Workbook &actual, const Workbook &expected)
{
    QCOMPARE(actual.sheetCount(), expected.sheetCount());
    QCOMPARE(actual.activeSheet(), expected.activeSheet());
    QCOMPARE(actual.dateMode1904(), expected.dateMode1904());
    for (int s = 0; s < expected.sheetCount(); ++s) {
        const Sheet &a = actual.sheet(s);
        const Sheet &e = expected.sheet(s);
        QCOMPARE(a.name(), e.name());
        // The used extents are checked before the loops, so iterating over the expected ranges
        // covers every cell of the actual sheet too.
        QCOMPARE(a.usedRowCount(), e.usedRowCount());
        QCOMPARE(a.usedColumnCount(), e.usedColumnCount());
        for (int r = 0; r < e.usedRowCount(); ++r) {
            for (int c = 0; c < e.usedColumnCount(); ++c) {
                const Cell &x = a.cell(r, c);
                const Cell &y = e.cell(r, c);
                // Each failure names its cell, e.g. sheet "人员", column 2, row index 2 gives
                // "人员!C3".
                const QByteArray where = QStringLiteral("%1!%2%3").arg(e.name(), Sheet::columnName(c)).arg(r + 1).toUtf8();
                QVERIFY2(x.kind() == y.kind(), where);
                QVERIFY2(x.value() == y.value(), where + " " + x.value().toString().toUtf8() + " vs " + y.value().toString().toUtf8());
                QVERIFY2(NumberFormat::category(x.formatId(), x.formatString())
                             == NumberFormat::category(y.formatId(), y.formatString()), where);
                QVERIFY2(CellText::displayed(x, zh) == CellText::displayed(y, zh), where);
            }
        }
    }
}

void TestXlsWriter::roundTrip()
{
    Workbook book = sample();
    XlsWriter::write(book, path("sample.xls"));
    const Workbook back = XlsReader::read(path("sample.xls"));

    // A date before 1900 cannot be a date cell: it comes back as its text.
    Workbook expected = book;
    // Only this cell of the expected workbook changes, so every other value must come back exactly
    // as it was written.
    expected.sheet(0).setCell(3, 7, Cell::text("1850-01-01"));
    compareWorkbooks(back, expected);

    // The Chinese built-in is spelt out as a format of the workbook's own.
    QVERIFY(back.sheet(0).cell(2, 2).formatId() >= 164);
    QCOMPARE(back.sheet(0).cell(2, 2).formatString(), "yyyy\"年\"m\"月\"d\"日\"");
    // 0.125 under format 9 is 12.5 percent, which rounds to "13%" with no decimals.
    QCOMPARE(CellText::displayed(back.sheet(0).cell(1, 4), zh), "13%");
    // Format 20 shows only the time of day, so the 1899 date part leaves no trace in the text.
    QCOMPARE(CellText::displayed(back.sheet(0).cell(2, 6), zh), "8:30");

    // The 1904 date system is kept.
    book.setDateMode1904(true);
    XlsWriter::write(book, path("sample1904.xls"));
    expected.setDateMode1904(true);
    // Every cell of the 1904-mode file must read back the same as in the 1900-mode file, so date
    // values are converted under the right epoch.
    compareWorkbooks(XlsReader::read(path("sample1904.xls")), expected);

    // The in-memory form is the file's content.
    QFile file(path("sample1904.xls"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // toData must give exactly the bytes that write puts on disk for the same workbook.
    QCOMPARE(XlsWriter::toData(book), file.readAll());
}

void TestXlsWriter::savingLoadedWorkbookKeepsValues_data()
{
    // One row per fixture file; each is loaded, saved and read again.
    QTest::addColumn<QString>("fixture");
    for (const char *name : {"formats.xls", "chinese_dates.xls", "date1904.xls", "long_sst.xls",
                             "active_second.xls", "lying_dimensions.xls"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestXlsWriter::savingLoadedWorkbookKeepsValues()
{
    QFETCH(QString, fixture);
    // SHEET_FIXTURES is a string literal, joined to "/" by literal concatenation before the
    // fixture name is added.
    const Workbook loaded = XlsReader::read(QStringLiteral(SHEET_FIXTURES "/") + fixture);
    XlsWriter::write(loaded, path(fixture));
    // The loaded workbook is itself the expectation, so whatever the reader made of the fixture
    // must come back unchanged after the write.
    compareWorkbooks(XlsReader::read(path(fixture)), loaded);
}

Workbook TestXlsWriter::manyStrings()
{
    // Strings of both widths, long ones among them, so that splits fall inside strings.
    Workbook book;
    Sheet sheet("SST");
    for (int r = 0; r < 3000; ++r) {
        // Row r repeats its text 1 + r % 7 times, e.g. row 6 gives "text 6 " seven times. The
        // string lengths vary, so record boundaries fall at different points inside strings.
        sheet.setCell(r, 0, Cell::text(QStringLiteral("text %1 ").arg(r).repeated(1 + r % 7)));
        sheet.setCell(r, 1, Cell::text(QStringLiteral("中文%1").arg(r).repeated(1 + r % 5)));
        // The same text in every row of this column; each cell must still read back as it.
        sheet.setCell(r, 2, Cell::text(QStringLiteral("same")));
    }
    // 20,000 one-byte characters, and 12,000 two-byte ones (24,000 bytes), each exceed a record's
    // 8,224 bytes, so the split must fall inside a single string of each width.
    sheet.setCell(3000, 0, Cell::text(QString(20000, u'x')));
    sheet.setCell(3000, 1, Cell::text(QString(12000, u'汉')));
    // xlrdReadsWhatWeWrite expects 3 × 3001 non-empty cells, so this empty text must come back as
    // a text cell rather than an empty one.
    sheet.setCell(3000, 2, Cell::text(QString()));
    book.addSheet(sheet);
    return book;
}

void TestXlsWriter::sharedStringsPastOneRecord()
{
    const Workbook book = manyStrings();
    XlsWriter::write(book, path("sst.xls"));
    compareWorkbooks(XlsReader::read(path("sst.xls")), book);
}

void TestXlsWriter::largeFileNeedsExtraAllocationTables()
{
    // Over 109 allocation-table sectors (about 7 MB): the container needs DIFAT sectors.
    Workbook book;
    Sheet sheet("big");
    // 500,000 numbers, each cell holding r * 10 + c, so the last cell (49999, 9) holds 499999.
    for (int r = 0; r < 50000; ++r)
        for (int c = 0; c < 10; ++c)
            sheet.setCell(r, c, Cell::number(r * 10 + c));
    book.addSheet(sheet);
    XlsWriter::write(book, path("big.xls"));
    // 109 × 128 × 512 = 7,143,424 bytes. An allocation-table sector of 512 bytes lists 128
    // four-byte entries, each covering a 512-byte sector, and the header has room for 109 such
    // table sectors. A file this large needs more than that.
    QVERIFY(QFileInfo(path("big.xls")).size() > 109 * 128 * 512);
    const Workbook back = XlsReader::read(path("big.xls"));
    QCOMPARE(back.sheet(0).usedRowCount(), 50000);
    QCOMPARE(back.sheet(0).cell(49999, 9).value().toDouble(), 499999.0);

    const void *handle = nullptr;
    // FreeXL has to follow the extra allocation tables too, or it could not reach the stream's
    // last cell.
    QCOMPARE(freexl_open(QFile::encodeName(path("big.xls")).constData(), &handle), FREEXL_OK);
    QCOMPARE(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    FreeXL_CellValue value;
    QCOMPARE(freexl_get_cell_value(handle, 49999, 9, &value), FREEXL_OK);
    // FreeXL may report a whole number as an int or as a double; either is converted to double for
    // the comparison.
    QVERIFY(value.type == FREEXL_CELL_INT || value.type == FREEXL_CELL_DOUBLE);
    QCOMPARE(value.type == FREEXL_CELL_INT ? double(value.value.int_value) : value.value.double_value, 499999.0);
    freexl_close(handle);
}

void TestXlsWriter::freexlReadsWhatWeWrite()
{
    const Workbook book = sample();
    XlsWriter::write(book, path("freexl.xls"));
    const void *handle = nullptr;
    QCOMPARE(freexl_open(QFile::encodeName(path("freexl.xls")).constData(), &handle), FREEXL_OK);
    unsigned int count = 0;
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_SHEET_COUNT, &count), FREEXL_OK);
    // The empty sheet counts as well: three sheets in all.
    QCOMPARE(count, 3u);
    // count is reused as the output for the BIFF version, which must be BIFF8.
    QCOMPARE(freexl_get_info(handle, FREEXL_BIFF_VERSION, &count), FREEXL_OK);
    QCOMPARE(count, unsigned(FREEXL_BIFF_VER_8));
    const char *name = nullptr;
    QCOMPARE(freexl_get_worksheet_name(handle, 0, &name), FREEXL_OK);
    QCOMPARE(QString::fromUtf8(name), "人员");
    QCOMPARE(freexl_select_active_worksheet(handle, 0), FREEXL_OK);

    // Turns each FreeXL cell into a [kind, value] list so that whole rows compare in one QCOMPARE.
    // A read error becomes "error" and so fails the comparison.
    auto cell = [handle](int r, int c) {
        FreeXL_CellValue value;
        if (freexl_get_cell_value(handle, r, c, &value) != FREEXL_OK)
            return QVariantList{"error"};
        switch (value.type) {
        case FREEXL_CELL_INT: return QVariantList{"number", double(value.value.int_value)};
        case FREEXL_CELL_DOUBLE: return QVariantList{"number", value.value.double_value};
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT: return QVariantList{"text", QString::fromUtf8(value.value.text_value)};
        // FreeXL hands dates, times and date-times over as text, hence expected values such as
        // "1990-05-03".
        case FREEXL_CELL_DATE: return QVariantList{"date", QString::fromUtf8(value.value.text_value)};
        case FREEXL_CELL_DATETIME: return QVariantList{"datetime", QString::fromUtf8(value.value.text_value)};
        case FREEXL_CELL_TIME: return QVariantList{"time", QString::fromUtf8(value.value.text_value)};
        case FREEXL_CELL_NULL: return QVariantList{"null"};
        default: return QVariantList{"other"};
        }
    };
    QCOMPARE(cell(0, 1), (QVariantList{"text", "姓名"}));
    QCOMPARE(cell(1, 1), (QVariantList{"text", "张三"}));
    QCOMPARE(cell(1, 2), (QVariantList{"date", "1990-05-03"}));
    QCOMPARE(cell(1, 3), (QVariantList{"number", 1234.5}));
    QCOMPARE(cell(1, 4), (QVariantList{"number", 0.125}));
    QCOMPARE(cell(1, 6), (QVariantList{"datetime", "2021-11-08 14:30:00"}));
    QCOMPARE(cell(1, 7), (QVariantList{"text", QString(1000, u'长')}));
    QCOMPARE(cell(2, 2), (QVariantList{"date", "1985-10-01"}));
    // The 1899-12-31 value under format 20 reaches FreeXL as a time only.
    QCOMPARE(cell(2, 6), (QVariantList{"time", "08:30:00"}));
    QCOMPARE(cell(3, 2), (QVariantList{"date", "2000-02-29"}));
    // The pre-1900 date was written as text and reads back as a plain string.
    QCOMPARE(cell(3, 7), (QVariantList{"text", "1850-01-01"}));
    freexl_close(handle);
}

void TestXlsWriter::xlrdReadsWhatWeWrite()
{
    const QString python = pythonWithXlrd();
    if (python.isEmpty())
        QSKIP("python3 with xlrd is not installed");
    const Workbook book = sample();
    XlsWriter::write(book, path("xlrd.xls"));

    const QJsonObject dump = xlrdDump(python, path("xlrd.xls"));
    // 0 is the 1900 date system; sample keeps the default, and only roundTrip switches its own
    // copy to 1904.
    QCOMPARE(dump.value("datemode").toInt(), 0);
    const QJsonArray sheets = dump.value("sheets").toArray();
    QCOMPARE(sheets.size(), 3);
    QCOMPARE(sheets.at(1).toObject().value("name").toString(), "空表");
    // Only the active third sheet is reported as shown; the first sheet reports 0.
    QCOMPARE(sheets.at(2).toObject().value("shown").toInt(), 1);   // the active sheet
    QCOMPARE(sheets.at(0).toObject().value("shown").toInt(), 0);

    // Cells by position: [type, value, format]. xlrd types: 1 text, 2 number, 3 date, 4 boolean, 6 blank.
    QHash<QString, QJsonArray> cells;
    for (const QJsonValue &v : sheets.at(0).toObject().value("cells").toArray()) {
        const QJsonArray c = v.toArray();
        // Keys such as "B1": the column letters followed by the 1-based row.
        cells.insert(Sheet::columnName(c.at(1).toInt()) + QString::number(c.at(0).toInt() + 1),
                     QJsonArray{c.at(2), c.at(3), c.at(4)});
    }
    // Six-part tuples as xldate_as_tuple returns them, with the seconds always 0 here.
    auto date = [](int y, int m, int d, int h = 0, int min = 0) { return QJsonArray{y, m, d, h, min, 0}; };
    QCOMPARE(cells.value("B1"), (QJsonArray{1, "姓名", "General"}));
    QCOMPARE(cells.value("B2"), (QJsonArray{1, "张三", "General"}));
    QCOMPARE(cells.value("C2"), (QJsonArray{3, date(1990, 5, 3), "m/d/yy"}));
    QCOMPARE(cells.value("D2"), (QJsonArray{2, 1234.5, "General"}));
    QCOMPARE(cells.value("E2"), (QJsonArray{2, 0.125, "0%"}));
    QCOMPARE(cells.value("F2"), (QJsonArray{4, 1, "General"}));
    QCOMPARE(cells.value("G2"), (QJsonArray{3, date(2021, 11, 8, 14, 30), "m/d/yy h:mm"}));
    QCOMPARE(cells.value("B3"), (QJsonArray{1, "O'Neil \"Li\"", "General"}));
    // The Chinese built-in 31 reaches xlrd as a format string of the workbook's own.
    QCOMPARE(cells.value("C3"), (QJsonArray{3, date(1985, 10, 1), "yyyy\"年\"m\"月\"d\"日\""}));
    QCOMPARE(cells.value("E3"), (QJsonArray{2, 0.0725, "0.00%"}));
    // A time of day alone: xlrd gives zero for year, month and day.
    QCOMPARE(cells.value("G3"), (QJsonArray{3, QJsonArray{0, 0, 0, 8, 30, 0}, "h:mm"}));
    QCOMPARE(cells.value("H3"), (QJsonArray{2, 1e20, "General"}));
    QCOMPARE(cells.value("C4"), (QJsonArray{3, date(2000, 2, 29), "yyyy-mm-dd"}));
    // The pre-formatted blank has type 6 yet keeps format 14, shown as "m/d/yy".
    QCOMPARE(cells.value("G4").at(0).toInt(), 6);
    QCOMPARE(cells.value("G4").at(2).toString(), "m/d/yy");

    // Shared strings split over CONTINUE records, inside one-byte and two-byte strings.
    const Workbook strings = manyStrings();
    XlsWriter::write(strings, path("xlrd_sst.xls"));
    // A fresh dump of the shared-string workbook; only the first sheet's cells are needed.
    const QJsonArray stringCells = xlrdDump(python, path("xlrd_sst.xls"))
                                       .value("sheets").toArray().at(0).toObject().value("cells").toArray();
    // 3 columns × 3001 rows, every cell non-empty in xlrd's eyes.
    QCOMPARE(stringCells.size(), 3 * 3001);
    for (const QJsonValue &v : stringCells) {
        const QJsonArray c = v.toArray();
        QCOMPARE(c.at(3).toString(), strings.sheet(0).cell(c.at(0).toInt(), c.at(1).toInt()).value().toString());
    }
}

void TestXlsWriter::exportTable()
{
    // What a grid export hands over: captions and rows of dataset values.
    const QList<QVariantList> rows{
        {QVariant(1), QVariant("张三"), QVariant(QDate(1990, 5, 3)), QVariant(5200.5), QVariant()},
        {QVariant(2), QVariant("李四"), QVariant(QMetaType(QMetaType::QDate)), QVariant(qlonglong(0)),
         QVariant(QDateTime(QDate(2020, 1, 2), QTime(9, 0)))},
        {QVariant(), QVariant("合计"), QVariant(), QVariant(5200.5), QVariant()},
    };
    // The captions take the first row, so the three rows of data become rows 2 to 4 and
    // usedRowCount is 4.
    XlsWriter::writeTable(path("export.xls"), "职员档案", {"序号", "姓名", "出生日期", "工资", "更新时间"}, rows);
    const Workbook back = XlsReader::read(path("export.xls"));
    const Sheet &sheet = back.sheet(0);
    QCOMPARE(sheet.name(), "职员档案");
    QCOMPARE(sheet.usedRowCount(), 4);
    QCOMPARE(CellText::displayed(sheet.cell(0, 2), zh), "出生日期");
    // A QDate becomes a date cell, shown under the Chinese locale as "1990/5/3".
    QCOMPARE(sheet.cell(1, 2).kind(), Cell::DateTime);
    QCOMPARE(CellText::displayed(sheet.cell(1, 2), zh), "1990/5/3");
    QCOMPARE(sheet.cell(1, 0).kind(), Cell::Number);
    // A null QDate value is written as a blank cell that still carries date format 14.
    QCOMPARE(sheet.cell(2, 2).kind(), Cell::Empty);
    QCOMPARE(sheet.cell(2, 2).formatId(), 14);
    // A QDateTime is shown with both date and time.
    QCOMPARE(CellText::displayed(sheet.cell(2, 4), zh), "2020/1/2 09:00");
    // The total row has a null first column, yet its number still reads back.
    QCOMPARE(CellText::displayed(sheet.cell(3, 3), zh), "5200.5");
}

void TestXlsWriter::limits_data()
{
    // Each pair of rows sits on one of the format's limits: 65,536 rows, 256 columns and 32,767
    // characters in one cell fit, while one more of any fails.
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("textLength");
    QTest::addColumn<bool>("fits");
    QTest::newRow("65536 rows") << 65536 << 1 << 1 << true;
    QTest::newRow("65537 rows") << 65537 << 1 << 1 << false;
    QTest::newRow("256 columns") << 1 << 256 << 1 << true;
    QTest::newRow("257 columns") << 1 << 257 << 1 << false;
    QTest::newRow("32767 characters") << 1 << 1 << 32767 << true;
    QTest::newRow("32768 characters") << 1 << 1 << 32768 << false;
}

void TestXlsWriter::limits()
{
    QFETCH(int, rows);
    QFETCH(int, columns);
    QFETCH(int, textLength);
    QFETCH(bool, fits);
    Workbook book;
    Sheet sheet("大表");
    // A single cell at the far corner, holding text of the given length, is enough to give the
    // sheet its full size.
    sheet.setCell(rows - 1, columns - 1, Cell::text(QString(textLength, u'字')));
    book.addSheet(sheet);

    // An earlier file of the same name stays as it was when the export fails.
    const QString target = path("limit.xls");
    {
        QFile old(target);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("earlier content");
    }
    try {
        XlsWriter::write(book, target);
        // Reaching this line means the write succeeded, which is allowed only for rows that fit.
        QVERIFY(fits);
        QCOMPARE(XlsReader::read(target).sheet(0).cell(rows - 1, columns - 1).value().toString().size(), textLength);
    } catch (const SheetError &e) {
        QVERIFY2(!fits, qPrintable(e.message()));
        // The message has to name the file, in native separators, and the sheet.
        QVERIFY(e.message().contains(QDir::toNativeSeparators(target)));
        QVERIFY(e.message().contains("大表"));
        // Overlong text has an error kind of its own; too many rows or columns report TooLarge.
        QCOMPARE(e.kind(), textLength > 32767 ? SheetError::TextTooLong : SheetError::TooLarge);
        QFile old(target);
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier content"));
    }
    // Success or failure, nothing else is left beside limit.xls, such as a half-written or
    // temporary file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{"limit.xls"});

    if (rows > 65536) {
        // The caption row plus rows − 1 data rows makes 65,537 rows, one more than fits.
        const QList<QVariantList> table(rows - 1, QVariantList{QVariant(1)});
        QVERIFY_THROWS_EXCEPTION(SheetError, XlsWriter::writeTable(path("table.xls"), "大表", {"序号"}, table));
        QVERIFY(!QFile::exists(path("table.xls")));
    }
}

void TestXlsWriter::unwritablePath()
{
    const QString target = path("no such folder/out.xls");
    try {
        XlsWriter::write(sample(), target);
        QFAIL("wrote into a missing folder");
    } catch (const SheetError &e) {
        QCOMPARE(e.kind(), SheetError::CannotWrite);
        // The CannotWrite message quotes the native path inside Chinese quotation marks.
        QCOMPARE(e.message(), QStringLiteral("无法写入文件“%1”。").arg(QDir::toNativeSeparators(target)));
    }
}

void TestXlsWriter::sheetNamesExcelAccepts()
{
    // The six characters / : [ ] * ? each become "_". The second name differs from the first only
    // in case and comes back with "(2)". Forty characters are cut to 31, and the empty name
    // becomes "Sheet4", after its 1-based position.
    Workbook book;
    book.addSheet(Sheet("a/b:c[d]*?"));
    book.addSheet(Sheet("A/B:C[D]*?"));
    book.addSheet(Sheet(QString(40, u'名')));
    book.addSheet(Sheet(""));
    XlsWriter::write(book, path("names.xls"));
    const Workbook back = XlsReader::read(path("names.xls"));
    QCOMPARE(back.sheet(0).name(), "a_b_c_d___");
    QCOMPARE(back.sheet(1).name(), "A_B_C_D___(2)");
    QCOMPARE(back.sheet(2).name(), QString(31, u'名'));
    QCOMPARE(back.sheet(3).name(), "Sheet4");
}

Workbook TestXlsWriter::withPictures()
{
    // A drawing as PNG and a photograph as JPEG on the first sheet, the drawing again on the
    // third; sizes of columns and rows the pictures span.
    Workbook book = sample();
    Sheet &staff = book.sheet(0);
    // Column widths and row heights are set in pixels; each one is checked again after reading.
    staff.setColumnWidth(1, 100);
    staff.setColumnWidth(3, 0);       // hidden
    staff.setColumnWidth(200, 64);    // far beyond the cells
    // Comes back as 2040, which is 255 × 8.
    staff.setColumnWidth(6, 5000);    // wider than Excel's 255 characters
    staff.setRowHeight(2, 40);
    staff.setRowHeight(5, 0);         // hidden
    // A row far below every cell, whose height must still be kept.
    staff.setRowHeight(60000, 30);
    SheetPicture logo = SheetPicture::fromData(TestImages::bytes(TestImages::drawing(40, 30), "PNG"));
    logo.setAnchor(1, 1, QPoint(10, 5));
    staff.addPicture(logo);
    SheetPicture photo = SheetPicture::fromData(TestImages::bytes(TestImages::photo(64, 48, 1), "JPEG", 85));
    photo.setAnchor(2, 0, QPoint(0, 50));   // past row 2's 40 pixels: 10 pixels into row 3
    photo.setSize(QSize(250, 120));         // over the hidden column and the hidden row
    staff.addPicture(photo);
    // The same picture object is anchored again for the third sheet. Its bytes are unchanged, so
    // xlrdAndFreexlReadPictures expects this image only once in the store.
    logo.setAnchor(0, 0);
    book.sheet(2).addPicture(logo);
    return book;
}

void TestXlsWriter::picturesAndSizesRoundTrip()
{
    const Workbook book = withPictures();
    XlsWriter::write(book, path("pictures.xls"));
    const Workbook back = XlsReader::read(path("pictures.xls"));
    // Pictures and sizes must not change any cell, so the expected cells are those of sample with
    // the 1850 text.
    Workbook expected = sample();
    expected.sheet(0).setCell(3, 7, Cell::text("1850-01-01"));
    compareWorkbooks(back, expected);

    const Sheet &staff = back.sheet(0);
    // A column never set reports the default width.
    QCOMPARE(staff.columnWidth(0), Sheet::DefaultColumnWidth);
    QCOMPARE(staff.columnWidth(1), 100);
    QCOMPARE(staff.columnWidth(3), 0);
    QCOMPARE(staff.columnWidth(200), 64);
    // The 5,000-pixel width was capped on writing.
    QCOMPARE(staff.columnWidth(6), 2040);
    QCOMPARE(staff.rowHeight(1), Sheet::DefaultRowHeight);
    QCOMPARE(staff.rowHeight(2), 40);
    QCOMPARE(staff.rowHeight(5), 0);
    QCOMPARE(staff.rowHeight(60000), 30);

    // Pictures come back with their bytes, anchored at the cell their top-left corner lies in.
    QCOMPARE(staff.pictures().size(), 2);
    const SheetPicture &logo = staff.pictures().at(0);
    const SheetPicture &original = book.sheet(0).pictures().at(0);
    QCOMPARE(logo.format(), SheetPicture::Png);
    QCOMPARE(logo.data(), original.data());
    QCOMPARE(logo.row(), 1);
    QCOMPARE(logo.column(), 1);
    QVERIFY(near(logo.offset(), QPoint(10, 5)));
    QVERIFY(near(logo.size(), QSize(40, 30)));
    const SheetPicture &photo = staff.pictures().at(1);
    QCOMPARE(photo.format(), SheetPicture::Jpeg);
    QCOMPARE(photo.data(), book.sheet(0).pictures().at(1).data());
    // The photo was anchored at row 2 with 50 pixels down. Row 2 is 40 pixels high, so it comes
    // back anchored in row 3, 10 pixels down.
    QCOMPARE(photo.row(), 3);
    QCOMPARE(photo.column(), 0);
    QVERIFY(near(photo.offset(), QPoint(0, 10)));
    QVERIFY(near(photo.size(), QSize(250, 120)));
    QVERIFY(back.sheet(1).pictures().isEmpty());
    QCOMPARE(back.sheet(2).pictures().size(), 1);
    QCOMPARE(back.sheet(2).pictures().first().data(), original.data());

    // What is read is written again the same.
    XlsWriter::write(back, path("again.xls"));
    const Workbook again = XlsReader::read(path("again.xls"));
    QCOMPARE(again.sheet(0).pictures().size(), 2);
    // Values read from a file are already rounded, so writing them again must give them back
    // exactly, not just to within a pixel.
    QCOMPARE(again.sheet(0).pictures().at(1).offset(), photo.offset());
    QCOMPARE(again.sheet(0).pictures().at(1).size(), photo.size());
    QCOMPARE(again.sheet(0).columnWidths(), staff.columnWidths());
    QCOMPARE(again.sheet(0).rowHeights(), staff.rowHeights());
}

void TestXlsWriter::largePictureCrossesContinue()
{
    // A photograph of some 200 KB: the drawing group runs over many CONTINUE records.
    const QByteArray jpeg = TestImages::bytes(TestImages::photo(900, 700, 7), "JPEG", 95);
    QVERIFY(jpeg.size() > 200 * 1024);
    Workbook book;
    Sheet sheet("照片");
    sheet.setCell(0, 0, Cell::text("大图"));
    SheetPicture picture = SheetPicture::fromData(jpeg);
    picture.setAnchor(1, 1);
    picture.setSize(QSize(450, 350));
    sheet.addPicture(picture);
    book.addSheet(sheet);
    XlsWriter::write(book, path("large.xls"));

    const Workbook back = XlsReader::read(path("large.xls"));
    QCOMPARE(back.sheet(0).cell(0, 0).value().toString(), "大图");
    QCOMPARE(back.sheet(0).pictures().size(), 1);
    QCOMPARE(back.sheet(0).pictures().first().data(), jpeg);
    QVERIFY(near(back.sheet(0).pictures().first().size(), QSize(450, 350)));

    // The records as they lie in the stream: one MSODRAWINGGROUP, then CONTINUE records, none
    // longer than 8,224 bytes.
    QFile file(path("large.xls"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString found;
    // Only the Workbook stream is taken from the compound file, and its records are walked
    // directly.
    const QByteArray stream = CompoundFile::readStream(file.readAll(), {"Workbook"}, &found);
    int groups = 0;
    int continues = 0;
    quint16 previous = 0;
    // Each record starts with a 16-bit type and a 16-bit length, both little-endian, followed by
    // that many bytes.
    for (qsizetype pos = 0; pos + 4 <= stream.size();) {
        const quint16 type = qFromLittleEndian<quint16>(stream.constData() + pos);
        const quint16 size = qFromLittleEndian<quint16>(stream.constData() + pos + 2);
        QVERIFY(size <= 8224);
        if (type == 0x00EB)
            ++groups;
        // A CONTINUE record counts only when it follows the drawing group or another CONTINUE in
        // the same chain.
        if (type == 0x003C && (previous == 0x00EB || previous == 0x003C))
            ++continues;
        previous = type;
        pos += 4 + size;
    }
    QCOMPARE(groups, 1);
    // At most 8,224 bytes fit in each record, so e.g. a 204,800-byte image needs at least 204,800
    // / 8,224 = 24 CONTINUE records.
    QVERIFY(continues >= jpeg.size() / 8224);
}

void TestXlsWriter::xlrdAndFreexlReadPictures()
{
    Workbook book = withPictures();
    const QByteArray large = TestImages::bytes(TestImages::photo(900, 700, 7), "JPEG", 95);
    SheetPicture big = SheetPicture::fromData(large);
    big.setAnchor(5, 3, QPoint(4, 4));
    // The large photo goes on the second sheet, which has no cells, so a drawing stands on a sheet
    // without data.
    book.sheet(1).addPicture(big);
    XlsWriter::write(book, path("pictures.xls"));

    const void *handle = nullptr;
    QCOMPARE(freexl_open(QFile::encodeName(path("pictures.xls")).constData(), &handle), FREEXL_OK);
    // Selecting each sheet makes FreeXL parse that sheet's records, drawings included. The first
    // sheet is then selected again to read a cell.
    for (unsigned short s = 0; s < 3; ++s)
        QCOMPARE(freexl_select_active_worksheet(handle, s), FREEXL_OK);
    QCOMPARE(freexl_select_active_worksheet(handle, 0), FREEXL_OK);
    FreeXL_CellValue value;
    QCOMPARE(freexl_get_cell_value(handle, 1, 1, &value), FREEXL_OK);
    QCOMPARE(QString::fromUtf8(value.value.text_value), "张三");
    freexl_close(handle);

    const QString python = pythonWithXlrd();
    if (python.isEmpty())
        QSKIP("python3 with xlrd is not installed");
    const QJsonObject dump = drawingDump(python, path("pictures.xls"));
    QCOMPARE(dump.value("firstCell").toString(), "编号");
    QVERIFY(dump.value("largestRecord").toInt() <= 8224);
    // The large image alone forces this many CONTINUE records into the drawing group.
    QVERIFY(dump.value("continues").toInt() >= large.size() / 8224);

    // Each image once, however many pictures show it: the drawing, the photograph, the large one.
    const QList<QByteArray> images{book.sheet(0).pictures().at(0).data(), book.sheet(0).pictures().at(1).data(), large};
    // Four pictures show only three distinct images, because the logo on the third sheet reuses
    // the first entry.
    QCOMPARE(dump.value("storeEntries").toInt(), 3);
    // The PNG is stored as an 0xF01E blip and each JPEG as 0xF01D, in the order their images first
    // appear.
    QCOMPARE(dump.value("blips").toArray(), (QJsonArray{QJsonArray{0xF01E, sha1(images.at(0))},
                                                         QJsonArray{0xF01D, sha1(images.at(1))},
                                                         QJsonArray{0xF01D, sha1(images.at(2))}}));

    const QJsonArray sheets = dump.value("sheets").toArray();
    QCOMPARE(sheets.size(), 3);
    // The 1-based store entries each sheet's pictures point to: the logo 1 and the photo 2 on the
    // first sheet, the large photo 3 on the second, and the logo 1 again on the third.
    const QList<QJsonArray> blips{{1, 2}, {3}, {1}};
    for (int s = 0; s < 3; ++s) {
        const QJsonObject sheet = sheets.at(s).toObject();
        QCOMPARE(sheet.value("pictureFrames").toInt(), blips.at(s).size());
        QCOMPARE(sheet.value("blips").toArray(), blips.at(s));
        for (const QJsonValue &type : sheet.value("objects").toArray())
            QCOMPARE(type.toInt(), 8);   // a picture
        // There is one object record per picture frame, so each picture has exactly one.
        QCOMPARE(sheet.value("objects").toArray().size(), blips.at(s).size());
    }
    // The photograph's corners, in 1/1024 of a column and 1/256 of a row: A4 and 10 of its 18
    // pixels down; 250 pixels right, past A, B (100), C and the hidden D, 6 of E's 72 pixels;
    // 120 pixels down, past rows 4 and 5, the hidden 6 and rows 7 to 11, 4 pixels into row 12.
    const QJsonArray anchor = sheets.at(0).toObject().value("anchors").toArray().at(1).toArray();
    // The fractions: 10 × 256 / 18 = 142.2 gives 142, 6 × 1024 / 72 = 85.3 gives 85, and 4 × 256 /
    // 18 = 56.9 gives 57.
    QCOMPARE(anchor, (QJsonArray{2, 0, 0, 3, 142, 4, 85, 11, 57}));
}

void TestXlsWriter::pictureBeyondTheSheet()
{
    // A picture's anchor cell must lie on the sheet; one that reaches past the last row or
    // column ends at the sheet's edge.
    const SheetPicture logo = SheetPicture::fromData(TestImages::bytes(TestImages::drawing(40, 30), "PNG"));
    Workbook book;
    Sheet sheet("图");
    SheetPicture far = logo;
    // Row 70,000 is past the last row index, 65,535, so the write must fail.
    far.setAnchor(70000, 0);
    sheet.addPicture(far);
    book.addSheet(sheet);
    QVERIFY_THROWS_EXCEPTION(SheetError, XlsWriter::write(book, path("far.xls")));
    // The failed write leaves no file behind.
    QVERIFY(!QFile::exists(path("far.xls")));

    SheetPicture corner = logo;
    corner.setAnchor(65535, 255, QPoint(10, 10));
    corner.setSize(QSize(5000, 5000));
    // A new sheet of the same name, so the rejected picture is gone before the second write.
    book.sheet(0) = Sheet("图");
    book.sheet(0).addPicture(corner);
    XlsWriter::write(book, path("corner.xls"));
    const Workbook back = XlsReader::read(path("corner.xls"));
    QCOMPARE(back.sheet(0).pictures().size(), 1);
    QCOMPARE(back.sheet(0).pictures().first().row(), 65535);
    QCOMPARE(back.sheet(0).pictures().first().column(), 255);
    // The picture is cut off at the sheet's right edge. Only the last column's width minus the
    // 10-pixel offset remains, e.g. DefaultColumnWidth − 10.
    QVERIFY(back.sheet(0).pictures().first().size().width() < Sheet::DefaultColumnWidth);
}

QTEST_GUILESS_MAIN(TestXlsWriter)
#include "tst_xls_writer.moc"
