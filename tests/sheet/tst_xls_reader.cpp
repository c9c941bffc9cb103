// The .xls reader: fixtures written by xlwt (formats, Chinese built-in dates, 1904 dates,
// shared strings across CONTINUE records, the active sheet), old files through FreeXL, and a
// corpus of damaged and foreign files that must end in a clear error, never a crash or a hang.
#include "biff_builder.h"
#include "cell_text.h"
#include "compound_file.h"
#include "sheet_error.h"
#include "xls_reader.h"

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
    void chineseBuiltInDates();
    void dateMode1904();
    void sharedStringsAcrossContinue();
    void activeSecondSheet();
    void lyingDimensions();
    void craftedWorkbooks();
    void oldWorkbookThroughFreeXl();
    void badFiles_data();
    void badFiles();
    void damagedCorpus();

private:
    QString fixture(const QString &name) const { return QStringLiteral(SHEET_FIXTURES "/") + name; }
    QString save(const QString &name, const QByteArray &data);
    std::unique_ptr<QTemporaryDir> m_dir;
    const QLocale m_zh{QLocale::Chinese, QLocale::China};
};

Q_DECLARE_METATYPE(Cell::Kind)
Q_DECLARE_METATYPE(SheetError::Kind)

namespace {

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
    globals.record(0x0809, BiffBuilder::bof(0x0005));
    globals.bytes += extraGlobals;
    const qsizetype offsetAt = globals.bytes.size() + 4;
    globals.record(0x0085, BiffBuilder::le32(0) + QByteArray(1, '\0') + QByteArray(1, char(sheetType))
                               + QByteArray(1, 2) + QByteArray(1, '\0') + "S1");
    QByteArray sst = BiffBuilder::le32(quint32(strings.size())) + BiffBuilder::le32(quint32(strings.size()));
    for (const QByteArray &s : strings)
        sst += BiffBuilder::narrow(s);
    globals.record(0x00FC, sst);
    globals.record(0x000A, {});
    const quint32 offset = boundSheetOffset >= 0 ? quint32(boundSheetOffset) : quint32(globals.bytes.size());
    qToLittleEndian(offset, globals.bytes.data() + offsetAt);
    BiffBuilder sheet;
    sheet.record(0x0809, BiffBuilder::bof(sheetType == 2 ? 0x0020 : 0x0010));
    sheet.bytes += sheetRecords;
    sheet.record(0x000A, {});
    return container(QStringLiteral("Workbook"), globals.bytes + sheet.bytes);
}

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

    QTest::newRow("percent 9") << "percent 9" << Cell::Number << 9 << "12.5%";
    QTest::newRow("percent 10") << "percent 10" << Cell::Number << 10 << "7.25%";
    QTest::newRow("date 14") << "date 14" << Cell::DateTime << 14 << "1990/5/3";
    QTest::newRow("date 15") << "date 15" << Cell::DateTime << 15 << "1990/5/3";
    QTest::newRow("date 16") << "date 16" << Cell::DateTime << 16 << "1990/5/3";
    QTest::newRow("date 17") << "date 17" << Cell::DateTime << 17 << "1990/5/3";
    QTest::newRow("time 18") << "time 18" << Cell::DateTime << 18 << "08:30";
    QTest::newRow("time 20") << "time 20" << Cell::DateTime << 20 << "08:30";
    QTest::newRow("time 21") << "time 21" << Cell::DateTime << 21 << "08:30";
    QTest::newRow("datetime 22") << "datetime 22" << Cell::DateTime << 22 << "2021/11/8 14:30";
    QTest::newRow("time 45") << "time 45" << Cell::DateTime << 45 << "00:12";
    QTest::newRow("time 46") << "time 46" << Cell::DateTime << 46 << "08:30";
    QTest::newRow("time 47") << "time 47" << Cell::DateTime << 47 << "00:12";
    QTest::newRow("custom date") << "custom date" << Cell::DateTime << -1 << "1990/5/3";
    QTest::newRow("custom chinese") << "custom chinese" << Cell::DateTime << -1 << "1990/5/3";
    QTest::newRow("custom datetime") << "custom datetime" << Cell::DateTime << -1 << "2021/11/8 14:30";
    QTest::newRow("general number") << "general number" << Cell::Number << 0 << "1234.5";
    QTest::newRow("integer") << "integer" << Cell::Number << 0 << "42";
    QTest::newRow("fixed 2") << "fixed 2" << Cell::Number << 2 << "3.14159";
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

    const Workbook book = XlsReader::read(fixture("formats.xls"));
    QCOMPARE(book.sheetCount(), 1);
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.name(), "格式");
    QCOMPARE(sheet.cell(0, 0).value().toString(), "名称");
    int row = 1;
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

void TestXlsReader::chineseBuiltInDates()
{
    // Ids stored without a FORMAT record, as Chinese Excel writes them: still dates, not serials.
    const Workbook book = XlsReader::read(fixture("chinese_dates.xls"));
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.usedRowCount(), 20);
    const QSet<int> timeIds{32, 33, 34, 35, 55, 56};
    for (int row = 1; row < sheet.usedRowCount(); ++row) {
        const int id = sheet.cell(row, 0).value().toInt();
        const Cell &cell = sheet.cell(row, 1);
        QCOMPARE(cell.formatId(), id);
        QVERIFY(cell.formatString().isEmpty());
        QCOMPARE(cell.kind(), Cell::DateTime);
        QCOMPARE(cell.value().toDateTime(), QDateTime(QDate(1985, 10, 1), QTime(9, 45), Qt::UTC));
        QCOMPARE(CellText::displayed(cell, m_zh), timeIds.contains(id) ? "09:45" : "1985/10/1 09:45");
    }
}

void TestXlsReader::dateMode1904()
{
    const Workbook book = XlsReader::read(fixture("date1904.xls"));
    QVERIFY(book.dateMode1904());
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.cell(1, 0).value().toDateTime(), QDateTime(QDate(1990, 5, 3), QTime(0, 0), Qt::UTC));
    QCOMPARE(sheet.cell(2, 0).value().toDateTime(), QDateTime(QDate(2021, 11, 8), QTime(14, 30), Qt::UTC));
    QCOMPARE(CellText::displayed(sheet.cell(1, 0), m_zh), "1990/5/3");
    QCOMPARE(CellText::displayed(sheet.cell(3, 0), m_zh), "08:30");
}

void TestXlsReader::sharedStringsAcrossContinue()
{
    const Workbook book = XlsReader::read(fixture("long_sst.xls"));
    const Sheet &sheet = book.sheet(0);
    QCOMPARE(sheet.name(), "长表");
    QCOMPARE(sheet.usedRowCount(), 250);
    for (int r = 0; r < 250; ++r) {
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
    QCOMPARE(book.sheet(0).usedRowCount(), 3);
    QCOMPARE(book.sheet(0).usedColumnCount(), 3);
    QCOMPARE(book.sheet(0).cell(2, 2).value().toString(), "c");
}

void TestXlsReader::craftedWorkbooks()
{
    using B = BiffBuilder;
    // Dimensions claiming one cell while cells lie far beyond; a record type nobody knows;
    // an XF index past the table (read as General); no EOF at the end of the sheet.
    {
        QByteArray records = rec(0x0200, B::le32(0) + B::le32(1) + B::le16(0) + B::le16(1) + B::le16(0));
        records += rec(0x0203, B::cell(100, 3, 999) + B::f64(2.5));
        records += rec(0x7777, "whatever");
        records += rec(0x00FD, B::cell(0, 0, 0) + B::le32(0));
        const Workbook book = XlsReader::read(save("lies.xls", workbook(records, {"hello"})));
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
        QByteArray records = rec(0x0006, B::cell(0, 0, 0) + QByteArray("\x00\x00\x00\x00\x00\x00\xFF\xFF", 8)
                                             + B::le16(0) + B::le32(0) + B::le16(0));
        records += rec(0x0207, B::narrow("result"));
        records += rec(0x0205, B::cell(0, 1, 0) + QByteArray("\x01\x00", 2));
        records += rec(0x0205, B::cell(0, 2, 0) + QByteArray("\x07\x01", 2));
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
        {"old excel 5 stream, damaged", container("Book", QByteArray(100, '\0')), SheetError::Damaged},
    };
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
    const quint32 fatSector = qFromLittleEndian<quint32>(looping.constData() + 0x4C);
    const quint32 dirSector = qFromLittleEndian<quint32>(looping.constData() + 0x30);
    qToLittleEndian<quint32>(dirSector, looping.data() + 512 * (fatSector + 1) + 4 * dirSector);
    try {
        XlsReader::read(save("loop.xls", looping));
        QFAIL("a looping chain was read");
    } catch (const SheetError &e) {
        QCOMPARE(e.kind(), SheetError::Damaged);
    }
}

void TestXlsReader::oldWorkbookThroughFreeXl()
{
    // An Excel 5 workbook (BIFF5, stream "Book", one-byte strings in the code page).
    using B = BiffBuilder;
    BiffBuilder globals;
    globals.record(0x0809, B::le16(0x0500) + B::le16(0x0005) + B::le16(0x0DBB) + B::le16(0x07CC));
    globals.record(0x0042, B::le16(1252));
    for (int i = 0; i < 16; ++i)
        globals.record(0x00E0, B::le16(0) + B::le16(0) + B::le16(i < 15 ? 0xFFF5 : 0x0001) + QByteArray(10, '\0'));
    const qsizetype offsetAt = globals.bytes.size() + 4;
    globals.record(0x0085, B::le32(0) + B::le16(0) + QByteArray(1, 6) + "Legacy");
    globals.record(0x000A, {});
    qToLittleEndian(quint32(globals.bytes.size()), globals.bytes.data() + offsetAt);
    BiffBuilder sheet;
    sheet.record(0x0809, B::le16(0x0500) + B::le16(0x0010) + B::le16(0x0DBB) + B::le16(0x07CC));
    sheet.record(0x0200, B::le16(0) + B::le16(2) + B::le16(0) + B::le16(2) + B::le16(0));
    sheet.record(0x0204, B::cell(0, 0, 15) + B::le16(4) + "Name");
    sheet.record(0x0203, B::cell(1, 1, 15) + B::f64(42.5));
    sheet.record(0x000A, {});
    const QByteArray stream = globals.bytes + sheet.bytes + QByteArray(4096, '\0');
    const Workbook book = XlsReader::read(save("excel5.xls", container("Book", stream)));
    QCOMPARE(book.sheetCount(), 1);
    QCOMPARE(book.sheet(0).name(), "Legacy");
    QCOMPARE(book.sheet(0).cell(0, 0).value().toString(), "Name");
    QCOMPARE(book.sheet(0).cell(1, 1).value().toDouble(), 42.5);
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
        QCOMPARE(QString::fromUtf8(e.what()), e.message());
    }
    // The same through an empty file and one of random bytes.
    for (const QByteArray &data : {QByteArray(), QByteArray("\x01\x02\x03"),
                                   QByteArray::fromHex("0908100000060500")}) {
        try {
            XlsReader::read(save("odd.xls", data));
            QFAIL("read without error");
        } catch (const SheetError &e) {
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
    for (const char *name : {"formats.xls", "chinese_dates.xls", "date1904.xls", "long_sst.xls",
                                "active_second.xls"}) {
        QFile file(fixture(name));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray original = file.readAll();
        QList<QByteArray> corpus;
        for (qsizetype cut = 0; cut < original.size(); cut += qMax<qsizetype>(37, original.size() / 150))
            corpus.append(original.left(cut));
        for (int n = 0; n < 250; ++n) {
            QByteArray changed = original;
            const int changes = 1 + int(random.bounded(4));
            for (int i = 0; i < changes; ++i) {
                // Mostly within the first sectors, where the container and globals live.
                const qsizetype at = random.bounded(2) ? random.bounded(qMin<qsizetype>(3000, changed.size()))
                                                       : random.bounded(changed.size());
                changed[at] = char(random.bounded(256));
            }
            corpus.append(changed);
        }
        for (int i = 0; i < corpus.size(); ++i) {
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
    QVERIFY(refused > 0);
    QVERIFY(read > 0);
}

QTEST_GUILESS_MAIN(TestXlsReader)
#include "tst_xls_reader.moc"
