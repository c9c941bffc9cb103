/*
 * Checks what the report engine writes out, with no screen involved: PDF, semicolon-separated
 * text, XLS sheets, stored pages and the preview's commands. QtTest runs init before every slot,
 * giving it a fresh Report, test links and an empty message list. Each test then fills an
 * in-memory dataset, points the "MyRMDBDataSet" link at it, sets or loads a template and prepares
 * a document. The document is exported, and the result is read back through PDF, XLS or xlrd
 * readers and compared with expected values. The two xlrd-based tests skip themselves when no
 * python3 with xlrd is found.
 */
#include "memory_source.h"
#include "pdf_reader.h"
#include "report_preview.h"
#include "report_test_helpers.h"
#include "report_xls_export.h"

#include "xls_reader.h"
#include "xlrd_reader.h"

#include <QBuffer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

using T = ReportBand::Type;

// Builds a small list report over an in-memory dataset and checks what leaves the engine:
// PDF, separated text, sheets, stored pages and the preview's commands, all without a screen.
class TstReportOutput : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Replaces the report and links on every run, so no template, source or value handler carries
    // over from one test to the next.
    void init();
    void pdfHasOnePagePerBuiltPage();
    void csvUsesSemicolonsAndTheTableLayout();
    void xlsPutsTenPagesOnASheet();
    void xlsCarriesThePictures();
    void xlsPlacesPicturesBesideTheTexts();
    void xlsWritesNumbersAsNumbers();
    void xlsWritesCrossTableNumbers();
    void storedPagesLoadAgain();
    void previewNavigatesAndFinds();
    void samplePdfHoldsTheExpectedTexts();

private:
    // Fills m_source with rows records and a three-band list template (page header, data, page
    // footer), then returns the prepared document.
    ReportDocument build(int rows);

    // One temporary folder for the whole fixture. Tests use different file names, except where one
    // test deliberately overwrites its own file.
    QTemporaryDir m_dir;
    // Kept as a member rather than a local, so the object whose raw pointer is handed to the link
    // lives as long as the fixture.
    std::unique_ptr<MemorySource> m_source;
    std::unique_ptr<TestLinks> m_links;
    std::unique_ptr<Report> m_report;
    // Collects every text the report passes to its message handler; previewNavigatesAndFinds
    // expects exactly one.
    QStringList m_messages;
};

void TstReportOutput::init()
{
    m_messages.clear();
    m_links = std::make_unique<TestLinks>();
    m_report = std::make_unique<Report>(QStringLiteral("MyRMGridReport"));
    m_links->addTo(*m_report);
    m_report->setMessageHandler([this](const QString &text) { m_messages.append(text); });
}

ReportDocument TstReportOutput::build(int rows)
{
    // Codes are zero-padded to three digits (i = 7 gives "007"). Only row 2's remark holds a
    // semicolon, so the CSV test sees exactly one quoted field.
    QList<QVariantList> data;
    for (int i = 1; i <= rows; ++i)
        data.append({ QStringLiteral("%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("姓名%1").arg(i),
                      i == 2 ? QStringLiteral("甲;乙") : QStringLiteral("备注") });
    // The column names must match the [MyRMDBDataSet.Code], .XM and .BZ fields used in the
    // template below.
    m_source = std::make_unique<MemorySource>(QStringList{ "Code", "XM", "BZ" }, data);
    (*m_links)["MyRMDBDataSet"]->setSource(m_source.get());
    ReportTemplate t;
    // Units are tenths of a millimetre: a 100-unit band is the 10 mm the XLS tests convert to 38
    // pixels.
    t.bands = { band(T::PageHeader, 100, {}, { textObject(0, 0, 300, 100, "编号"), textObject(300, 0, 500, 100, "姓名"),
                                               textObject(800, 0, 500, 100, "备注") }),
                band(T::MasterData, 100, "MyRMDBDataSet",
                     { textObject(0, 0, 300, 100, "[MyRMDBDataSet.Code]"), textObject(300, 0, 500, 100, "[MyRMDBDataSet.XM]"),
                       textObject(800, 0, 500, 100, "[MyRMDBDataSet.BZ]") }),
                band(T::PageFooter, 100, {}, { textObject(1000, 0, 800, 100, "第[页码]页 共[总页数]页") }) };
    m_report->setReportTemplate(t);
    return m_report->prepareReport();
}

void TstReportOutput::pdfHasOnePagePerBuiltPage()
{
    // The XLS test shows 25 records per page, so 60 records give 25 + 25 + 10, which is three
    // pages.
    const ReportDocument doc = build(60);
    QCOMPARE(doc.pageCount(), 3);
    const QString path = m_dir.filePath("list.pdf");
    QString error;
    QVERIFY2(doc.writePdf(path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray pdf = f.readAll();
    QVERIFY(pdf.startsWith("%PDF-"));
    // The negative lookahead skips "/Pages" and similar names, so only the page dictionaries
    // themselves are counted.
    const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![a-zA-Z])"));
    QCOMPARE(QString::fromLatin1(pdf).count(page), 3);
}

void TstReportOutput::csvUsesSemicolonsAndTheTableLayout()
{
    const ReportDocument doc = build(2);
    const QString path = m_dir.filePath("list.csv");
    QString error;
    QVERIFY2(doc.writeCsv(path, &error), qPrintable(error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    // The file begins with the UTF-8 byte order mark; mid(3) drops it before the text is split on
    // CRLF.
    QVERIFY(csv.startsWith("\xEF\xBB\xBF"));
    // Every line ends with a separator, and the field that holds a semicolon is wrapped in double
    // quotes.
    const QStringList lines = QString::fromUtf8(csv.mid(3)).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    // The footer starts a column of its own, right of the table's.
    QCOMPARE(lines, (QStringList{ "编号;姓名;备注;", "001;姓名1;备注;", "002;姓名2;\"甲;乙\";", ";;;第1页 共1页" }));
}

void TstReportOutput::xlsPutsTenPagesOnASheet()
{
    // 260 records at 25 per page is ten full pages plus 10 records. The exporter puts ten pages on
    // each sheet and names the sheet after its page range.
    const ReportDocument doc = build(260);   // 11 pages
    QCOMPARE(doc.pageCount(), 11);
    const QString path = m_dir.filePath("list.xls");
    QString error;
    QVERIFY2(ReportXlsExport::write(doc, path, &error), qPrintable(error));
    const Workbook book = XlsReader::read(path);
    QCOMPARE(book.sheetCount(), 2);
    QCOMPARE(book.sheet(0).name(), QStringLiteral("第1-10页"));
    QCOMPARE(book.sheet(1).name(), QStringLiteral("第11页"));
    const Sheet &first = book.sheet(0);
    // cell takes (row, column). In a sheet the semicolon stays part of the value, with no quoting.
    QCOMPARE(first.cell(0, 0).value().toString(), QStringLiteral("编号"));
    QCOMPARE(first.cell(1, 1).value().toString(), QStringLiteral("姓名1"));
    QCOMPARE(first.cell(2, 2).value().toString(), QStringLiteral("甲;乙"));
    // Page 2 follows page 1 after its 27 rows (header, 25 records, footer) and a blank row.
    QCOMPARE(first.cell(26, 3).value().toString(), QStringLiteral("第1页 共11页"));
    // Row 27 is the blank row after page 1's 27 rows, so page 2's header lands on row 28.
    QCOMPARE(first.cell(28, 0).value().toString(), QStringLiteral("编号"));
    QCOMPARE(first.cell(29, 1).value().toString(), QStringLiteral("姓名26"));
    // The second sheet starts with page 11, whose first record is 10 × 25 + 1 = 251.
    QCOMPARE(book.sheet(1).cell(1, 1).value().toString(), QStringLiteral("姓名251"));

    // A folder that does not exist makes write return false and fill error.
    QVERIFY(!ReportXlsExport::write(doc, m_dir.filePath("no/such/folder/list.xls"), &error));
    QVERIFY(!error.isEmpty());
}

void TstReportOutput::xlsCarriesThePictures()
{
    // A card per staff member: two rows of texts at the left, the framed photograph at the
    // right, four text rows high; the second member has no photograph.
    QImage photo(150, 200, QImage::Format_RGB32);
    // Red rises left to right, green rises top to bottom, and blue stays at 128. The centre pixel,
    // x = 75 of 150, is therefore about (127, 127, 128), which is checked below.
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb(255 * x / photo.width(), 255 * y / photo.height(), 128));
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QVERIFY(photo.save(&buffer, "JPEG", 90));
    // The second record's null photograph must yield no picture, so three records give two
    // pictures.
    m_source = std::make_unique<MemorySource>(
        QStringList{"Code", "XM", "Photo"},
        QList<QVariantList>{{"001", "张三", jpeg}, {"002", "李四", QVariant()}, {"003", "王五", jpeg}});
    (*m_links)["MyRMDBDataSet"]->setSource(m_source.get());
    ReportObject picture;
    picture.kind = ReportObject::Kind::Picture;
    // 300 × 400 units is 30 × 40 mm, placed 100 mm from the band's left edge. The 600-unit band is
    // taller than the picture.
    picture.x = 1000;
    picture.width = 300;
    picture.height = 400;
    picture.source = "[MyRMDBDataSet.Photo]";
    picture.fit = ReportObject::Fit::Stretch;
    picture.frame = ReportObject::FrameAll;
    ReportTemplate t;
    t.bands = {band(T::MasterData, 600, "MyRMDBDataSet",
                    {textObject(0, 0, 300, 100, "编号"), textObject(300, 0, 500, 100, "[MyRMDBDataSet.Code]"),
                     textObject(0, 100, 300, 100, "姓名"), textObject(300, 100, 500, 100, "[MyRMDBDataSet.XM]"),
                     picture})};
    m_report->setReportTemplate(t);
    const ReportDocument doc = m_report->prepareReport();
    QCOMPARE(doc.pageCount(), 1);
    QString error;
    QVERIFY2(ReportXlsExport::write(doc, m_dir.filePath("cards.xls"), &error), qPrintable(error));
    const Sheet sheet = XlsReader::read(m_dir.filePath("cards.xls")).sheet(0);

    // The texts' rows are as tall as the texts (10 mm, 38 pixels); below a card with a
    // photograph a filler row keeps the photograph clear of the next card.
    QCOMPARE(sheet.cell(0, 1).value().toString(), "001");
    QCOMPARE(sheet.cell(1, 1).value().toString(), "张三");
    QCOMPARE(sheet.cell(3, 1).value().toString(), "002");
    // Card 2 has no photograph and no filler row, so card 3 starts right after its two text rows.
    QCOMPARE(sheet.cell(5, 1).value().toString(), "003");
    QCOMPARE(sheet.rowHeight(0), 38);
    QCOMPARE(sheet.rowHeight(2), 76);   // 20 mm left of the photograph's 40
    QCOMPARE(sheet.rowHeight(3), 38);
    QCOMPARE(sheet.columnWidth(0), 113);   // 30 mm, to the next column
    QCOMPARE(sheet.columnWidth(1), 378);   // 100 mm: from its texts to the photograph's right edge

    // The photographs 70 mm into the second column, from the top of their cards, 30 by 40 mm
    // and their frame.
    QCOMPARE(sheet.pictures().size(), 2);
    for (int i = 0; i < 2; ++i) {
        const SheetPicture &p = sheet.pictures().at(i);
        // The pictures sit on the rows of cards 1 and 3; card 3 starts at row 5.
        QCOMPARE(p.row(), i == 0 ? 0 : 5);
        QCOMPARE(p.column(), 1);
        // 70 mm is about 264.6 px and 30 × 40 mm is about 113 × 151 px. The ±1 allows for rounding
        // between millimetres and pixels.
        QVERIFY(qAbs(p.offset().x() - 264) <= 1 && p.offset().y() <= 1);
        QVERIFY(qAbs(p.size().width() - 114) <= 1 && qAbs(p.size().height() - 152) <= 1);
    }
    const QImage shown = QImage::fromData(sheet.pictures().first().data());
    // The embedded image must not be shrunk below the source's 150-pixel width.
    QVERIFY(shown.width() >= photo.width());   // no coarser than the photograph
    const QColor middle = shown.pixelColor(shown.width() / 2, shown.height() / 2);
    QVERIFY(qAbs(middle.red() - 127) < 24 && qAbs(middle.green() - 127) < 24 && qAbs(middle.blue() - 128) < 24);
    // FrameAll draws over the image, so the left edge at mid-height is dark rather than the
    // gradient's red-free blue-green.
    QVERIFY(shown.pixelColor(0, shown.height() / 2).lightness() < 64);   // the frame
}

void TstReportOutput::xlsPlacesPicturesBesideTheTexts()
{
    // This test builds the pages from primitives directly, with no template or data source, so the
    // positions are exact.
    auto text = [](const QRectF &rect, const QString &s) {
        ReportPrimitive p;
        p.rect = rect;
        p.lines = {{s, rect, false}};
        return p;
    };
    auto picture = [](const QRectF &rect) {
        ReportPrimitive p;
        p.kind = ReportPrimitive::Kind::Image;
        p.rect = rect;
        p.fit = int(ReportObject::Fit::Stretch);
        p.image = QImage(60, 80, QImage::Format_RGB32);
        p.image.fill(Qt::blue);
        return p;
    };
    // A picture left of and above the texts; then a page of a picture alone.
    ReportDocument doc;
    // On page 1 the texts span x 500–1100 and y 500–700. The picture spans x 100–400 and y
    // 300–700, so it reaches left of and above them.
    doc.pages = {{QSize(2100, 2970), {text({500, 500, 300, 100}, "甲"), text({800, 500, 300, 100}, "乙"),
                                       text({500, 600, 300, 100}, "丙"), picture({100, 300, 300, 400})}},
                 {QSize(2100, 2970), {picture({200, 200, 300, 300})}}};
    QString error;
    QVERIFY2(ReportXlsExport::write(doc, m_dir.filePath("beside.xls"), &error), qPrintable(error));
    const Sheet sheet = XlsReader::read(m_dir.filePath("beside.xls")).sheet(0);

    // A column of its own left of the texts, as wide as from the picture to the texts; a row
    // above them for the part of the picture above the texts.
    QCOMPARE(sheet.columnWidth(0), 151);
    QCOMPARE(sheet.rowHeight(0), 76);
    QCOMPARE(sheet.cell(1, 1).value().toString(), "甲");
    QCOMPARE(sheet.cell(1, 2).value().toString(), "乙");
    QCOMPARE(sheet.cell(2, 1).value().toString(), "丙");
    QCOMPARE(sheet.pictures().size(), 2);
    const SheetPicture &first = sheet.pictures().at(0);
    QCOMPARE(first.row(), 0);
    QCOMPARE(first.column(), 0);
    QCOMPARE(first.offset(), QPoint(0, 0));
    // 30 × 40 mm at 96 dpi is about 113 × 151 px.
    QVERIFY(qAbs(first.size().width() - 113) <= 1 && qAbs(first.size().height() - 151) <= 1);
    // The picture alone on the next page, after the blank row that ends the first.
    const SheetPicture &second = sheet.pictures().at(1);
    // Rows 0–2 belong to page 1's picture and texts, row 3 is the blank separator, so page 2
    // starts at row 4.
    QCOMPARE(second.row(), 4);
    QCOMPARE(second.column(), 1);
    QCOMPARE(second.offset(), QPoint(0, 0));
    // The lone picture's row takes its 300-unit height, 30 mm or 113 px.
    QCOMPARE(sheet.rowHeight(4), 113);
    // A sampled pixel shows the image's own blue fill reached the file.
    QCOMPARE(QImage::fromData(second.data()).pixelColor(10, 10), QColor(Qt::blue));
}

// A text that shows a number alone goes to the sheet as a number, with the decimals and
// separators it shows; digits held as text (a card number, a code with a leading zero) and a
// number among words stay text. Also after the pages were stored and loaded again.
void TstReportOutput::xlsWritesNumbersAsNumbers()
{
    // Cell types are read through xlrd in python, because the check needs to tell numeric records
    // from text ones.
    const QString python = pythonWithXlrd();
    if (python.isEmpty())
        QSKIP("python3 with xlrd is not installed");
    m_source = std::make_unique<MemorySource>(
        QStringList{"Code", "Card", "Age", "Pay", "Rate"},
        QList<QVariantList>{{"010001", "6222021234567890123", 35, 12345.5, 0.125},
                            {"010002", "6222021234567890124", -7, 0.0, 2.0}});
    (*m_links)["MyRMDBDataSet"]->setSource(m_source.get());
    // The explicit format must reach the sheet as the cell's number format, as checked after the
    // loop.
    ReportObject pay = textObject(1300, 0, 300, 100, "[MyRMDBDataSet.Pay]");
    pay.format = QStringLiteral("#,##0.00");
    ReportTemplate t;
    t.bands = {band(T::MasterData, 100, "MyRMDBDataSet",
                    {textObject(0, 0, 200, 100, "[MyRMDBDataSet.Code]"), textObject(200, 0, 500, 100, "[MyRMDBDataSet.Card]"),
                     textObject(700, 0, 200, 100, "[MyRMDBDataSet.Age]"), textObject(900, 0, 400, 100, "[MyRMDBDataSet.Age]岁"),
                     pay, textObject(1600, 0, 200, 100, "[MyRMDBDataSet.Rate]")})};
    m_report->setReportTemplate(t);
    ReportDocument doc = m_report->prepareReport();
    const QString stored = m_dir.filePath("numbers.qrp");
    QString error;
    QVERIFY2(doc.save(stored, &error), qPrintable(error));
    ReportDocument loaded;
    QVERIFY2(loaded.load(stored, &error), qPrintable(error));
    // Exporting the loaded copy as well checks that whatever marks a text as a number survives
    // save and load. Both passes overwrite the same numbers.xls.
    for (const ReportDocument *d : {&doc, &loaded}) {
        const QString path = m_dir.filePath("numbers.xls");
        QVERIFY2(ReportXlsExport::write(*d, path, &error), qPrintable(error));
        // Each cell as its kind and value: "n:" a number, "t:" a text.
        QList<QStringList> rows;
        for (const QVariantList &row : xlrdCells(python, path)) {
            QStringList cells;
            for (const QVariant &cell : row)
                cells << (cell.typeId() == QMetaType::QString ? QStringLiteral("t:") + cell.toString()
                                                              : QStringLiteral("n:") + QString::number(cell.toDouble()));
            rows << cells;
        }
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(0), (QStringList{"t:010001", "t:6222021234567890123", "n:35", "t:35岁", "n:12345.5", "n:0.125"}));
        QCOMPARE(rows.at(1), (QStringList{"t:010002", "t:6222021234567890124", "n:-7", "t:-7岁", "n:0", "n:2"}));
        // As shown: two decimals with thousands separators.
        const Sheet sheet = XlsReader::read(path).sheet(0);
        QCOMPARE(sheet.cell(0, 4).formatString(), QStringLiteral("#,##0.00"));
        // The unformatted Age cell keeps format index 0, the sheet's default, while Pay has its
        // own format.
        QCOMPARE(sheet.cell(0, 2).formatId(), 0);
    }
}

// The counts and sums of a cross table go to the sheet as numbers, its captions as texts.
void TstReportOutput::xlsWritesCrossTableNumbers()
{
    const QString python = pythonWithXlrd();
    if (python.isEmpty())
        QSKIP("python3 with xlrd is not installed");
    m_source = std::make_unique<MemorySource>(
        QStringList{"Dept", "Sex", "GZ"},
        QList<QVariantList>{{"办公室", "男", 1000.5}, {"办公室", "女", 2000}, {"财务科", "男", 1500.25}});
    (*m_links)["MyRMDBDataSet"]->setSource(m_source.get());
    // The object's text becomes the corner caption. The C++ escape leaves a single backslash in
    // the value.
    ReportObject table = textObject(0, 0, 1600, 300, "部门\\性别");
    table.kind = ReportObject::Kind::CrossTable;
    table.link = QStringLiteral("MyRMDBDataSet");
    table.rowField = QStringLiteral("Dept");
    table.columnField = QStringLiteral("Sex");
    table.valueField = QStringLiteral("GZ");
    table.cellFunction = ReportObject::CellFunction::Sum;
    table.format = QStringLiteral("0.00");
    ReportTemplate t;
    t.bands = {band(T::ReportTitle, 300, {}, {table})};
    m_report->setReportTemplate(t);
    const QString path = m_dir.filePath("cross.xls");
    QString error;
    QVERIFY2(ReportXlsExport::write(m_report->prepareReport(), path, &error), qPrintable(error));
    QList<QStringList> rows;
    for (const QVariantList &row : xlrdCells(python, path)) {
        QStringList cells;
        for (const QVariant &cell : row)
            cells << (cell.typeId() == QMetaType::QString ? cell.toString() : QStringLiteral("n:") + QString::number(cell.toDouble()));
        rows << cells;
    }
    // Sums work out as 1000.5 + 2000 = 3000.5 for the row and 1000.5 + 1500.25 = 2500.75 for the
    // column, with a grand total of 4500.75. The missing 财务科/女 pair stays an empty text, not zero.
    QCOMPARE(rows, (QList<QStringList>{{"部门\\性别", "男", "女", "合计"},
                                       {"办公室", "n:1000.5", "n:2000", "n:3000.5"},
                                       {"财务科", "n:1500.25", "", "n:1500.25"},
                                       {"合计", "n:2500.75", "n:2000", "n:4500.75"}}));
}

void TstReportOutput::storedPagesLoadAgain()
{
    ReportDocument doc = build(30);
    // An image primitive is added to the last page by hand, because the list template produces
    // none.
    QImage picture(5, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    ReportPrimitive image;
    image.kind = ReportPrimitive::Kind::Image;
    image.rect = QRectF(100, 200, 300, 400);
    image.image = picture;
    doc.pages.last().primitives.append(image);

    const QString path = m_dir.filePath("list.qrp");
    QString error;
    QVERIFY2(doc.save(path, &error), qPrintable(error));
    ReportDocument loaded;
    QVERIFY2(loaded.load(path, &error), qPrintable(error));
    QCOMPARE(loaded.pageCount(), doc.pageCount());
    QCOMPARE(documentTexts(loaded), documentTexts(doc));
    QCOMPARE(loaded.pages.last().primitives.last().image, picture);
    // The first primitive's font is compared as well, so fonts are part of what is stored.
    QCOMPARE(loaded.pages.first().primitives.first().font, doc.pages.first().primitives.first().font);

    QFile junk(m_dir.filePath("junk.qrp"));
    QVERIFY(junk.open(QIODevice::WriteOnly));
    // The content starts like a stored file but is not one; load must still refuse it.
    junk.write("QRPT but not really");
    junk.close();
    QVERIFY(!loaded.load(junk.fileName(), &error));
    QCOMPARE(loaded.pageCount(), doc.pageCount());   // a failed load keeps what was there
}

void TstReportOutput::previewNavigatesAndFinds()
{
    // 60 records give three pages, indices 0–2.
    ReportPreview preview(m_report.get(), build(60));
    QCOMPARE(preview.pageIndex(), 0);
    preview.nextPage();
    preview.nextPage();
    preview.nextPage();
    // Three nextPage calls from page 0 stop at the last page; there is no wrap-around.
    QCOMPARE(preview.pageIndex(), 2);
    preview.firstPage();
    QCOMPARE(preview.pageIndex(), 0);
    preview.zoomIn();
    QCOMPARE(preview.zoom(), 1.25);
    preview.setZoom(0.5);
    preview.zoomOut();
    // zoomIn moves to 1.25. Set to 0.5, zoomOut moves to 0.25.
    QCOMPARE(preview.zoom(), 0.25);

    // 姓名30 is record 30, which falls in records 26–50 on page 1.
    QVERIFY(preview.findText(QStringLiteral("姓名30")));
    QCOMPARE(preview.pageIndex(), 1);
    // A new search text starts again from the front, so 姓名5 on page 0 is found even though 姓名50
    // follows on page 1.
    QVERIFY(preview.findText(QStringLiteral("姓名5")));   // 姓名5, then 姓名50..59
    QCOMPARE(preview.pageIndex(), 0);
    // Repeating the same text moves past the last hit: 姓名50 on page 1, then 姓名51–59 on page 2, ten
    // hits in all.
    for (int i = 0; i < 10; ++i)
        QVERIFY(preview.findText(QStringLiteral("姓名5")));
    QCOMPARE(preview.pageIndex(), 2);
    // After the last match, findText returns false instead of wrapping around.
    QVERIFY(!preview.findText(QStringLiteral("姓名5")));

    // Stored pages come back into the preview; export of what is shown goes on working.
    QVERIFY(preview.savePages(m_dir.filePath("a.qrp")));
    QVERIFY(preview.loadPages(m_dir.filePath("a.qrp")));
    QCOMPARE(preview.document().pageCount(), 3);
    QVERIFY(preview.exportCsv(m_dir.filePath("a.csv")));
    QVERIFY(!preview.loadPages(m_dir.filePath("missing.qrp")));
    // Only the failed load produced a message. The successful save, load and export added none.
    QCOMPARE(m_messages.size(), 1);
    // The failed load leaves the previously loaded three pages in the preview.
    QCOMPARE(preview.document().pageCount(), 3);
}

void TstReportOutput::samplePdfHoldsTheExpectedTexts()
{
    // A pay list as a clerk would write it: group counts before the rows, subtotals, a total in
    // Chinese capitals, a mark on high pays only, and a misspelt expression that still prints.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<quendrelReport version="1">
  <page width="2100" height="2970" orientation="portrait" left="100" top="100" right="100" bottom="100"/>
  <band type="title" height="120"><text x="0" y="0" width="1900" height="120">[dwmc]工资表 共[COUNT()]人</text></band>
  <band type="groupHeader" height="80" condition="[MyRMDBDataSet.Dept]">
    <text x="0" y="0" width="1900" height="80">部门：[MyRMDBDataSet.Dept]（[COUNT()]人）</text>
  </band>
  <band type="masterData" height="80" link="MyRMDBDataSet">
    <text x="0" y="0" width="400" height="80">[行号]. [TRIM(MyRMDBDataSet.XM)]</text>
    <text x="400" y="0" width="500" height="80" format="#,##0.00">[MyRMDBDataSet.Pay]</text>
    <text x="900" y="0" width="300" height="80" printIf="[MyRMDBDataSet.Pay] &gt;= 5000">高薪</text>
    <text x="1200" y="0" width="600" height="80">[IF(MyRMDBDataSet.Pay = null, '待定', '')]</text>
  </band>
  <band type="groupFooter" height="80">
    <text x="0" y="0" width="1900" height="80">小计 [FORMAT(SUM(MyRMDBDataSet.Pay), '#,##0.00')]</text>
  </band>
  <band type="summary" height="160">
    <text x="0" y="0" width="1900" height="80">合计 [FORMAT(SUM(MyRMDBDataSet.Pay), '#,##0.00')] [CHINESEMONEY(SUM(MyRMDBDataSet.Pay))]</text>
    <text x="0" y="80" width="1900" height="80">平均 [FORMAT(AVG(MyRMDBDataSet.Pay), '0.00')] [1 +]</text>
  </band>
  <band type="pageFooter" height="80"><text x="0" y="0" width="1900" height="80">第[页码]页 共[总页数]页</text></band>
</quendrelReport>
)";
    // The template goes through a file so that LoadFromFile, not setReportTemplate, is exercised.
    const QString templatePath = m_dir.filePath("GZB.rmf");
    QFile file(templatePath);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(xml);
    file.close();
    // " 张三" has a leading space for TRIM to remove, and 赵六's null pay drives IF to print 待定.
    m_source = std::make_unique<MemorySource>(
        QStringList{ "Dept", "XM", "Pay" },
        QList<QVariantList>{ { "办公室", " 张三", 5200.5 }, { "办公室", "李四", 3100 },
                             { "车间", "王五", 4000.25 }, { "车间", "赵六", QVariant() } });
    (*m_links)["MyRMDBDataSet"]->setSource(m_source.get());
    // Only the name dwmc gets a value; every other name gets an invalid QVariant.
    m_report->setValueHandler([](const QString &name) {
        return name == QLatin1String("dwmc") ? QVariant(QStringLiteral("第一分公司")) : QVariant();
    });
    QVERIFY(m_report->LoadFromFile(templatePath));
    const QString pdf = m_dir.filePath("GZB.pdf");
    QString error;
    QVERIFY2(m_report->prepareReport().writePdf(pdf, &error), qPrintable(error));

    // Lines are simplified and empty ones dropped, so the spacing that -layout produces does not
    // matter.
    const PdfTextRead read = readPdfText(pdf, { QStringLiteral("-layout") });
    QVERIFY2(read.ok, qPrintable(read.errors));
    // Read back as printed: the ideographs whose glyphs the CJK faces share with radicals too.
    QStringList lines;
    for (const QString &line : read.text.split(QLatin1Char('\n'))) {
        const QString squeezed = line.simplified();
        if (!squeezed.isEmpty())
            lines.append(squeezed);
    }
    // COUNT() counts all four people, including 赵六. AVG skips the null: 12300.75 / 3 = 4100.25.
    // Only 张三's 5200.5 meets printIf's 5000, and the malformed [1 +] prints as its own text after
    // ※.
    QStringList expected{ "第一分公司工资表 共4人",
                                  "部门：办公室（2人）",
                                  "1. 张三 5,200.50 高薪",
                                  "2. 李四 3,100.00",
                                  "小计 8,300.50",
                                  "部门：车间（2人）",
                                  "3. 王五 4,000.25",
                                  "4. 赵六 待定",
                                  "小计 4,000.25",
                                  "合计 12,300.75 壹万贰仟叁佰元零柒角伍分",
                                  "平均 4100.25 ※[1 +]",
                                  "第1页 共1页" };
    QCOMPARE(lines, expected);
}

QTEST_MAIN(TstReportOutput)
#include "tst_report_output.moc"
