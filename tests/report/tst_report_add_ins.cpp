/*
 * Tests the report engine's add-in objects end to end. Each test builds a template from
 * ReportObject values and runs ReportBuilder against a MemorySource reached through a
 * ReportDataLink. It then checks the resulting ReportDocument by its texts, its primitives, or a
 * grayscale image painted from a page. Bar codes are read back with ZXing, and cross-table cells
 * are compared with totals worked out from the same rows. Stored pages and template XML are saved,
 * loaded and compared. The last test drives the designer's widgets and checks the working template
 * they edit.
 */
#include "memory_source.h"
#include "report_barcode.h"
#include "report_builder.h"
#include "report_design_canvas.h"
#include "report_designer.h"
#include "report_property_panel.h"
#include "report_renderer.h"
#include "report_test_helpers.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QToolButton>
#include <QUndoStack>
#include <QTextCursor>
#include <QTextDocument>
#include <QTemporaryDir>
#include <QtTest>

#define ZX_USE_UTF8   // zxing 1.4: text() gives UTF-8
#include <ZXing/ReadBarcode.h>

using T = ReportBand::Type;
using Kind = ReportObject::Kind;

// The add-in objects of the report engine (bar codes, cross tables, amounts in capital
// numerals, angled labels, formatted text) as they print: built from in-memory data and, where
// the picture matters, painted to an image and looked at.
class TstReportAddIns : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void barcodesDecodeBack_data();
    void barcodesDecodeBack();
    void barcodeThatCannotBeEncodedSaysWhy();
    void crossTableSumsAndCountsMatchTheDataset_data();
    void crossTableSumsAndCountsMatchTheDataset();
    void crossTablePagesDownAndAcrossRepeatingItsHeader();
    void chineseAmountPrints_data();
    void chineseAmountPrints();
    void addInsPrintTotals();
    void angledLabelTurnsAboutItsFrame();
    void richTextEvaluatesExpressionsKeepingTheirFormat();
    void storedPagesKeepTheNewPrimitives();
    void everyObjectSurvivesSavingAndLoading();
    void designerPlacesAndEditsTheNewObjects();
};

namespace {

// Takes textObject's geometry and text and changes only the kind, so every other property keeps
// textObject's defaults.
ReportObject object(Kind kind, int x, int y, int width, int height, const QString &text)
{
    ReportObject o = textObject(x, y, width, height, text);
    o.kind = kind;
    return o;
}

// One band per row of the source: the objects print once for each row.
ReportDocument buildRows(MemorySource *source, const QList<ReportObject> &objects, int bandHeight)
{
    // The band is bound to this link by the name "L", which is why the expressions in these tests
    // read [L.field].
    ReportDataLink link(QStringLiteral("L"));
    link.setSource(source);
    ReportTemplate t;
    t.bands = { band(T::MasterData, bandHeight, QStringLiteral("L"), objects) };
    ReportBuilder::Environment env;
    // The environment holds a pointer to the local link, so it is good only for the build call
    // below.
    env.links = { &link };
    return ReportBuilder(t, env).build();
}

QImage render(const ReportPage &page, int dpi)
{
    // Page sizes are in units of which 254 make an inch. A width of 2100 units at 200 dpi
    // therefore becomes qRound(2100*200/254) = 1654 pixels.
    QImage image(qRound(page.size.width() * dpi / 254.0), qRound(page.size.height() * dpi / 254.0),
                 QImage::Format_Grayscale8);
    // An inch is 0.0254 m, so dpi / 0.0254 gives dots per metre. This makes the image report the
    // same resolution its size was computed from.
    image.setDotsPerMeterX(qRound(dpi / 0.0254));
    image.setDotsPerMeterY(qRound(dpi / 0.0254));
    // A new QImage's pixels are not initialised, and inkBox counts anything under 128 as ink, so
    // the page must start white.
    image.fill(Qt::white);
    QPainter painter(&image);
    // After scaling, paintPage can draw in page units onto the pixel image.
    const double scale = ReportRenderer::unitScale(&painter);
    painter.scale(scale, scale);
    ReportRenderer::paintPage(&painter, page);
    return image;
}

// The bounding box of the dark pixels, in pixels.
QRect inkBox(const QImage &image)
{
    // A null QRect united with a pixel becomes that pixel. The box therefore stays empty only when
    // no pixel is darker than 128.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        // This needs a Grayscale8 image, one byte per pixel, so line[x] is the pixel's brightness.
        // image.copy keeps that format.
        const uchar *line = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] < 128)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

// Returns a pointer into page.primitives, valid only while that page lives. It returns nullptr
// when there is no primitive of that kind, which tests use to assert absence.
const ReportPrimitive *firstOf(const ReportPage &page, ReportPrimitive::Kind kind)
{
    for (const ReportPrimitive &p : page.primitives) {
        if (p.kind == kind)
            return &p;
    }
    return nullptr;
}

} // namespace

// format limits the reader to one symbology, so it cannot report a different code. decoded is what
// must come back, which for a 12-digit EAN-13 includes the check digit the engine appends.
void TstReportAddIns::barcodesDecodeBack_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("data");
    QTest::addColumn<bool>("showText");
    QTest::addColumn<int>("format");
    QTest::addColumn<QString>("decoded");
    using B = ReportObject::BarcodeType;
    using F = ZXing::BarcodeFormat;
    QTest::newRow("code 128 with text") << int(B::Code128) << "QD-2024/0815 ab" << true << int(F::Code128)
                                        << "QD-2024/0815 ab";
    QTest::newRow("code 39 without text") << int(B::Code39) << "STAFF 0815" << false << int(F::Code39) << "STAFF 0815";
    // Check digit of 690123456789: the odd places add to 6+0+2+4+6+8 = 26, the even places give
    // 3*(9+1+3+5+7+9) = 102, and 128 needs 2 to reach 130.
    QTest::newRow("ean-13 gets its check digit") << int(B::Ean13) << "690123456789" << true << int(F::EAN13)
                                                 << "6901234567892";
    QTest::newRow("ean-13 with its check digit") << int(B::Ean13) << "6901234567892" << false << int(F::EAN13)
                                                 << "6901234567892";
    QTest::newRow("qr code in chinese") << int(B::QrCode) << "职工编号0815 张三" << false << int(F::QRCode)
                                        << "职工编号0815 张三";
    QTest::newRow("qr code with text") << int(B::QrCode) << "https://example.org/?id=42" << true << int(F::QRCode)
                                       << "https://example.org/?id=42";
}

void TstReportAddIns::barcodesDecodeBack()
{
    QFETCH(int, type);
    QFETCH(QString, data);
    QFETCH(bool, showText);
    QFETCH(int, format);
    QFETCH(QString, decoded);
    MemorySource source({ "Code" }, { { data } });
    const bool qr = ReportObject::BarcodeType(type) == ReportObject::BarcodeType::QrCode;
    // QR codes get a squarer 400 by 450 frame, and the linear codes a wide 900 by 250 one.
    ReportObject o = object(Kind::Barcode, 100, 100, qr ? 400 : 900, qr ? 450 : 250, "[L.Code]");
    o.barcodeType = ReportObject::BarcodeType(type);
    o.showText = showText;
    const ReportDocument doc = buildRows(&source, { o }, 800);
    QCOMPARE(doc.pageCount(), 1);
    // The readable line is among the document's texts only with showText, and then it equals the
    // decoded value, check digit included.
    QCOMPARE(documentTexts(doc), showText ? QStringList{ decoded } : QStringList());

    // Grayscale8 matches ZXing's Lum view byte for byte. bytesPerLine is passed because QImage
    // pads each scan line to four bytes.
    const QImage image = render(doc.pages.first(), 200);
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat(format));
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                         int(image.bytesPerLine())),
        hints);
    QVERIFY(result.isValid());
    QCOMPARE(QString::fromStdString(result.text()), decoded);
    // The bars stay inside the object's frame on the page.
    const QRectF frame = QRectF(o.rect()).translated(100, 100);
    // Only the first bar of the first Bars primitive is tested against the frame.
    QVERIFY(frame.contains(firstOf(doc.pages.first(), ReportPrimitive::Kind::Bars)->bars.first()));
}

void TstReportAddIns::barcodeThatCannotBeEncodedSaysWhy()
{
    // There are three rows: one with a letter, a 13-digit code with a wrong check digit, and a
    // null. The first two print an error text instead of bars. The null prints nothing, so only
    // two texts appear and no Bars primitive at all.
    MemorySource source({ "Code" }, { { "69012345678X" }, { "6901234567890" }, { QVariant() } });
    ReportObject o = object(Kind::Barcode, 0, 0, 900, 250, "[L.Code]");
    o.barcodeType = ReportObject::BarcodeType::Ean13;
    const ReportDocument doc = buildRows(&source, { o }, 300);
    QCOMPARE(documentTexts(doc), (QStringList{ "EAN-13 条码须为12或13位数字", "EAN-13 条码的校验位应为 2" }));
    QVERIFY(!firstOf(doc.pages.first(), ReportPrimitive::Kind::Bars));
}

void TstReportAddIns::crossTableSumsAndCountsMatchTheDataset_data()
{
    // Count with no value field counts rows. Count on GZ skips the null at row 7, which falls in
    // 财务科/男, so that cell and its totals come out one lower.
    QTest::addColumn<int>("function");
    QTest::addColumn<QString>("valueField");
    QTest::newRow("sum of pay") << int(ReportObject::CellFunction::Sum) << "GZ";
    QTest::newRow("count of rows") << int(ReportObject::CellFunction::Count) << "";
    QTest::newRow("count skips null pay") << int(ReportObject::CellFunction::Count) << "GZ";
}

void TstReportAddIns::crossTableSumsAndCountsMatchTheDataset()
{
    QFETCH(int, function);
    QFETCH(QString, valueField);
    const QStringList depts = { "办公室", "财务科", "技术科" };
    QList<QVariantList> rows;
    // 女 goes to rows 0, 10, 15, 25 and 30, which are multiples of 5 outside 技术科. Rows 5, 20 and 35
    // land in 技术科 and stay 男.
    for (int i = 0; i < 40; ++i) {
        // No 女 in 技术科: that cell is empty, and its totals still add up.
        const QString dept = depts.at(i % 3);
        const QString sex = (i % 5 == 0 && dept != depts.at(2)) ? QStringLiteral("女") : QStringLiteral("男");
        rows.append({ dept, sex, i == 7 ? QVariant() : QVariant(1000 + i * 37.25) });
    }
    MemorySource data({ "Dept", "Sex", "GZ" }, rows);
    ReportDataLink link(QStringLiteral("Pay"));
    link.setSource(&data);
    // The backslash is escaped for C++, so the corner caption prints as 部门\性别.
    ReportObject o = object(Kind::CrossTable, 0, 0, 1000, 300, "部门\\性别");
    o.link = QStringLiteral("Pay");
    o.rowField = QStringLiteral("dept");   // field names ignore case
    o.columnField = QStringLiteral("Sex");
    o.valueField = valueField;
    o.cellFunction = ReportObject::CellFunction(function);
    // Every cell prints with two decimals, which the expected values match with
    // QString::number(..., 'f', 2).
    o.format = QStringLiteral("0.00");
    ReportTemplate t;
    t.bands = { band(T::ReportTitle, 300, {}, { o }) };
    ReportBuilder::Environment env;
    env.links = { &link };
    const ReportDocument doc = ReportBuilder(t, env).build();

    // What the cells should hold, worked out from the rows.
    const QStringList sexes = { "女", "男" };
    // Keys are (row, column): row 3 is the totals row and column 2 the totals column.
    QMap<QPair<int, int>, double> expected;
    for (const QVariantList &r : rows) {
        // The lists fix the expected order of rows and columns, and indexOf maps each data row to
        // its cell.
        const int dr = int(depts.indexOf(r.at(0).toString()));
        const int sc = int(sexes.indexOf(r.at(1).toString()));
        double add = 1;
        if (valueField == QLatin1String("GZ"))
            add = r.at(2).isNull() ? 0 : (function == int(ReportObject::CellFunction::Sum) ? r.at(2).toDouble() : 1);
        expected[{ dr, sc }] += add;
        expected[{ dr, 2 }] += add;
        expected[{ 3, sc }] += add;
        expected[{ 3, 2 }] += add;
    }
    QStringList wanted = { "部门\\性别", "女", "男", "合计" };
    // The table is laid out row by row: the corner and column titles first, then each row title
    // and its three cells. A cell no data row reached is an empty string, not 0.00.
    for (int r = 0; r < 4; ++r) {
        wanted.append(r < 3 ? depts.at(r) : QStringLiteral("合计"));
        for (int c = 0; c < 3; ++c)
            wanted.append(expected.contains({ r, c }) ? QString::number(expected.value({ r, c }), 'f', 2) : QString());
    }
    // Index 3*4+1 = 13 passes the header row, two department rows and the title 技术科, landing on
    // its 女 cell.
    QCOMPARE(wanted.at(3 * 4 + 1), QString());   // 技术科 has no 女
    QCOMPARE(documentTexts(doc), wanted);
}

void TstReportAddIns::crossTablePagesDownAndAcrossRepeatingItsHeader()
{
    // 70 rows by 12 columns on A4: eight columns fit beside the row titles, about 45 lines a page.
    QList<QVariantList> rows;
    // Each of the 70 row values meets each of the 12 column values once with N = 1. So every cell
    // is 1, a row total is 12, a column total is 70, and the grand total is 840.
    for (int r = 0; r < 70; ++r) {
        for (int c = 0; c < 12; ++c)
            rows.append({ QStringLiteral("R%1").arg(r, 2, 10, QLatin1Char('0')), QStringLiteral("C%1").arg(c), 1 });
    }
    MemorySource data({ "R", "C", "N" }, rows);
    ReportObject o = object(Kind::CrossTable, 0, 50, 1000, 300, "行\\列");
    o.link = QStringLiteral("L");
    o.rowField = QStringLiteral("R");
    o.columnField = QStringLiteral("C");
    o.valueField = QStringLiteral("N");
    ReportDataLink link(QStringLiteral("L"));
    link.setSource(&data);
    ReportTemplate t;
    t.bands = { band(T::ReportTitle, 100, {}, { textObject(0, 0, 500, 50, "标题"), o }) };
    ReportBuilder::Environment env;
    env.links = { &link };
    const ReportDocument doc = ReportBuilder(t, env).build();
    // Four pages: two slices of columns, each spread over two pages of rows.
    QCOMPARE(doc.pageCount(), 4);

    QStringList columnsSeen;
    QMap<QString, int> rowTitles;
    for (int i = 0; i < doc.pageCount(); ++i) {
        const QStringList texts = pageTexts(doc.pages.at(i));
        const int skip = i == 0 ? 1 : 0;   // the title above the table
        QCOMPARE(texts.at(skip), QStringLiteral("行\\列"));
        const int width = i < 2 ? 9 : 6;   // row titles and 8 columns, then 4 columns and the totals
        QCOMPARE((texts.size() - skip) % width, 0);
        // Even pages start a slice of columns, so their header titles are collected. Odd pages
        // continue the rows of the page before and must repeat its header exactly, skipping the
        // title on page 0.
        if (i % 2 == 0)
            columnsSeen += texts.mid(skip + 1, width - 1);
        else
            QCOMPARE(texts.mid(skip, width), pageTexts(doc.pages.at(i - 1)).mid(i == 1 ? 1 : 0, width));
        // The last entry of each row is checked. On pages 2 and 3 it is the row total: 12, or 840
        // for 合计. On pages 0 and 1 it is the eighth column's cell: 1, or 70 in the totals row.
        for (qsizetype k = skip + width; k < texts.size(); k += width) {
            rowTitles[texts.at(k)] += 1;
            const bool totals = texts.at(k) == QStringLiteral("合计");
            QCOMPARE(texts.at(k + width - 1), QString::number(i < 2 ? (totals ? 70 : 1) : (totals ? 840 : 12)));
        }
    }
    QStringList allColumns;
    for (int c = 0; c < 12; ++c)
        allColumns.append(QStringLiteral("C%1").arg(c));
    allColumns.append(QStringLiteral("合计"));
    // The columns come in data order C0 to C11. A plain text sort would put C10 before C2.
    QCOMPARE(columnsSeen, allColumns);
    // 70 row titles plus 合计, each seen once per column slice.
    QCOMPARE(rowTitles.size(), 71);
    for (auto it = rowTitles.cbegin(); it != rowTitles.cend(); ++it)
        QCOMPARE(it.value(), 2);   // once in each slice of columns
    // The grand total of the last slice is the last text printed.
    QCOMPARE(pageTexts(doc.pages.at(3)).last(), QStringLiteral("840"));
}

void TstReportAddIns::chineseAmountPrints_data()
{
    // A value that reads as a number, even text with blanks, is converted. A null prints no text.
    // Other text prints unchanged.
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("printed");
    QTest::newRow("number") << QVariant(100.10) << "壹佰元零壹角";
    QTest::newRow("numeric text") << QVariant(QStringLiteral(" 1001 ")) << "壹仟零壹元整";
    QTest::newRow("negative") << QVariant(-10.5) << "负壹拾元零伍角";
    QTest::newRow("null prints nothing") << QVariant() << "";
    QTest::newRow("a text that is no number shows as it is") << QVariant(QStringLiteral("待定")) << "待定";
}

void TstReportAddIns::chineseAmountPrints()
{
    QFETCH(QVariant, value);
    QFETCH(QString, printed);
    MemorySource source({ "JE" }, { { value } });
    ReportObject o = object(Kind::ChineseMoney, 0, 0, 1200, 80, "[L.JE]");
    o.format = QStringLiteral("#,##0.00");   // a display format does not stop the amount
    // The second object shows the band still printing when the amount leaves no text.
    const ReportDocument doc = buildRows(&source, { o, textObject(0, 80, 400, 80, "下一行") }, 160);
    const QStringList expected = printed.isEmpty() ? QStringList{ "下一行" } : QStringList{ printed, "下一行" };
    QCOMPARE(documentTexts(doc), expected);
}

// The add-ins read their value through the same parsed expressions as texts, totals included.
void TstReportAddIns::addInsPrintTotals()
{
    // SUM gives 100 + 200.5 + 0.1 = 300.6, hence 叁佰元零陆角, and COUNT gives 3.
    MemorySource source({ "JE" }, { { 100 }, { 200.5 }, { 0.1 } });
    ReportDataLink link(QStringLiteral("L"));
    link.setSource(&source);
    ReportTemplate t;
    // The summary band has no link and follows the data band, so its aggregates see all three rows
    // of L.
    t.bands = { band(T::MasterData, 80, QStringLiteral("L"), { textObject(0, 0, 400, 80, "[L.JE]") }),
                band(T::ReportSummary, 160, {},
                     { object(Kind::ChineseMoney, 0, 0, 1200, 80, "[SUM(L.JE)]"),
                       object(Kind::AngledLabel, 0, 80, 600, 80, "共[COUNT()]笔") }) };
    ReportBuilder::Environment env;
    env.links = { &link };
    const QStringList texts = documentTexts(ReportBuilder(t, env).build());
    // On failure, every text is shown joined by | to see what did print.
    QVERIFY2(texts.contains(QStringLiteral("叁佰元零陆角")), qPrintable(texts.join(QLatin1Char('|'))));
    QVERIFY2(texts.contains(QStringLiteral("共3笔")), qPrintable(texts.join(QLatin1Char('|'))));
}

void TstReportAddIns::angledLabelTurnsAboutItsFrame()
{
    // A tall narrow frame with a long text standing up in it, and the same text lying down.
    MemorySource source({ "XM" }, { { QStringLiteral("张三丰") } });
    // A 100 wide by 800 tall frame with word wrap on, turned by 90 degrees.
    ReportObject up = object(Kind::AngledLabel, 100, 0, 100, 800, "姓名：[L.XM]");
    up.angle = 90;
    up.hAlign = Qt::AlignHCenter;
    up.vAlign = Qt::AlignVCenter;
    up.wordWrap = true;
    // The copy moves to x 400 and lies flat, so the same narrow frame must wrap the text.
    ReportObject flat = up;
    flat.x = 400;
    flat.angle = 0;
    const ReportDocument doc = buildRows(&source, { up, flat }, 800);
    const ReportPage &page = doc.pages.first();
    QCOMPARE(pageTexts(page), QStringList({ "姓名：张三丰", "姓名：张三丰" }));
    const ReportPrimitive &turned = page.primitives.at(0);
    QCOMPARE(turned.angle, 90.0);
    QCOMPARE(turned.lines.size(), 1);   // laid out along the frame's height: one line
    // The single line sits at the frame's centre: within one unit vertically, exactly
    // horizontally.
    QVERIFY(qAbs(turned.lines.first().rect.center().y() - turned.rect.center().y()) < 1);
    QCOMPARE(turned.lines.first().rect.center().x(), turned.rect.center().x());
    QVERIFY(page.primitives.at(1).lines.size() > 1);   // lying down it wraps

    // Painted, the turned text stands upright inside its frame.
    const QImage image = render(page, 150);
    // Pixels per page unit at 150 dpi, with 254 units to the inch.
    const double px = 150 / 254.0;
    const QRect frame = QRectF(turned.rect.left() * px, turned.rect.top() * px, turned.rect.width() * px,
                               turned.rect.height() * px).toAlignedRect();
    // Only the ink inside the turned frame is measured. The flat copy beside it is outside the
    // copied area.
    const QRect ink = inkBox(image.copy(frame));
    QVERIFY(!ink.isEmpty());
    // Text standing upright in the frame must have ink more than three times as tall as it is
    // wide.
    QVERIFY2(ink.height() > 3 * ink.width(), qPrintable(QStringLiteral("%1x%2").arg(ink.width()).arg(ink.height())));
}

void TstReportAddIns::richTextEvaluatesExpressionsKeepingTheirFormat()
{
    // The angle brackets in the name show that a substituted value is escaped into the HTML rather
    // than read as markup.
    MemorySource source({ "XM", "GZ" }, { { QStringLiteral("张<三>"), 1234.5 } });
    // [[ is an escaped bracket, so [注] prints as it is and is not read as an expression.
    const QString html = QStringLiteral("<p>姓名：<b>[L.XM]</b></p><p><i>工资 [L.GZ] 元</i> [[注]</p>");
    const ReportDocument doc = buildRows(&source, { object(Kind::RichText, 0, 0, 1500, 300, html) }, 300);
    const ReportPrimitive *p = firstOf(doc.pages.first(), ReportPrimitive::Kind::RichText);
    QVERIFY(p);
    // Paragraphs join with a newline in the plain text, and field values appear as they are in the
    // data.
    QCOMPARE(p->text(), QStringLiteral("姓名：张<三>\n工资 1234.5 元 [注]"));
    QVERIFY(doc.find(QStringLiteral("1234.5")).isValid());   // the preview's find sees it
    QTextDocument shown;
    // The markup around each expression is kept, so the substituted value carries its bold or
    // italic while the plain label stays unbold.
    shown.setHtml(p->html);
    const QTextCursor name = shown.find(QStringLiteral("张<三>"));
    QVERIFY(!name.isNull());
    QCOMPARE(name.charFormat().fontWeight(), int(QFont::Bold));
    const QTextCursor pay = shown.find(QStringLiteral("1234.5"));
    QVERIFY(pay.charFormat().fontItalic());
    QVERIFY(shown.find(QStringLiteral("姓名")).charFormat().fontWeight() != int(QFont::Bold));
    // It paints inside its frame.
    const QImage image = render(doc.pages.first(), 100);
    const QRect ink = inkBox(image);
    QVERIFY(!ink.isEmpty());
    const double px = 100 / 254.0;
    // The ink must lie inside the frame scaled to 100 dpi, with one pixel of slack for rounding.
    QVERIFY(QRectF(p->rect.left() * px, p->rect.top() * px, p->rect.width() * px, p->rect.height() * px)
                .adjusted(-1, -1, 1, 1)
                .contains(QRectF(ink)));
}

void TstReportAddIns::storedPagesKeepTheNewPrimitives()
{
    MemorySource source({ "Code" }, { { QStringLiteral("A-1") } });
    ReportObject code = object(Kind::Barcode, 0, 0, 600, 200, "[L.Code]");
    ReportObject turned = object(Kind::AngledLabel, 700, 0, 100, 400, "竖排");
    ReportObject rich = object(Kind::RichText, 900, 0, 600, 200, "<b>[L.Code]</b>");
    const ReportDocument doc = buildRows(&source, { code, turned, rich }, 400);
    QTemporaryDir dir;
    QString error;
    // The .qrp file stores the built pages, so the load must give back bars, HTML and a
    // pixel-identical rendering.
    QVERIFY2(doc.save(dir.filePath("a.qrp"), &error), qPrintable(error));
    ReportDocument loaded;
    QVERIFY2(loaded.load(dir.filePath("a.qrp"), &error), qPrintable(error));
    const ReportPage &a = doc.pages.first();
    const ReportPage &b = loaded.pages.first();
    QCOMPARE(b.primitives.size(), a.primitives.size());
    QCOMPARE(firstOf(b, ReportPrimitive::Kind::Bars)->bars, firstOf(a, ReportPrimitive::Kind::Bars)->bars);
    QCOMPARE(firstOf(b, ReportPrimitive::Kind::RichText)->html, firstOf(a, ReportPrimitive::Kind::RichText)->html);
    // Both pages are painted at 100 dpi and compared pixel for pixel.
    QCOMPARE(render(b, 100), render(a, 100));

    // Pages stored before these objects existed still load.
    QFile old(dir.filePath("old.qrp"));
    // The file is written by hand with QDataStream at a fixed stream version, so that QFont,
    // QColor and QImage are encoded the way the loader reads them. It holds one Text primitive
    // whose text is 旧报表 and nothing of the newer kinds.
    QVERIFY(old.open(QIODevice::WriteOnly));
    QDataStream out(&old);
    out.setVersion(QDataStream::Qt_6_4);
    out << quint32(0x51525054) << quint32(1) << qint32(1) << QSize(2100, 2970) << qint32(1);
    out << qint32(ReportPrimitive::Kind::Text) << QRectF(0, 0, 300, 50) << QLineF() << qint32(1)
        << QStringLiteral("旧报表") << QRectF(5, 2, 290, 40) << false;
    out << QFont() << QColor(Qt::black) << QColor() << qint32(Qt::AlignLeft) << qint32(0) << 2.0 << QImage()
        << qint32(0);
    old.close();
    // The same document object is reused, so loading must replace its earlier pages; only 旧报表 may
    // remain.
    QVERIFY2(loaded.load(old.fileName(), &error), qPrintable(error));
    QCOMPARE(documentTexts(loaded), QStringList{ "旧报表" });
}

void TstReportAddIns::everyObjectSurvivesSavingAndLoading()
{
    // Entities and a newline between paragraphs must come back byte for byte in the text.
    ReportObject rich = object(Kind::RichText, 10, 20, 1500, 300, "<p>甲 <b>[L.XM]</b> &amp; &lt;x&gt;</p>\n<p>第二段</p>");
    rich.fontFamily = QStringLiteral("黑体");
    rich.fill = QColor(250, 240, 200);
    rich.frame = ReportObject::FrameAll;
    ReportObject code = object(Kind::Barcode, 0, 0, 400, 400, "[L.Code]");
    code.barcodeType = ReportObject::BarcodeType::QrCode;
    code.showText = false;
    code.color = QColor(0, 0, 128);
    ReportObject cross = object(Kind::CrossTable, 0, 300, 1800, 400, "部门\\性别");
    cross.link = QStringLiteral("Pay");
    cross.rowField = QStringLiteral("Dept");
    cross.columnField = QStringLiteral("Sex");
    cross.valueField = QStringLiteral("GZ");
    cross.cellFunction = ReportObject::CellFunction::Count;
    cross.headerWidth = 350;
    cross.cellWidth = 180;
    cross.cellHeight = 70;
    cross.format = QStringLiteral("#,##0");
    cross.fontSize = 9;
    ReportObject turned = object(Kind::AngledLabel, 0, 0, 100, 600, "[L.XM]");
    turned.angle = 45.5;
    turned.hAlign = Qt::AlignRight;
    turned.vAlign = Qt::AlignVCenter;
    turned.bold = true;
    ReportObject money = object(Kind::ChineseMoney, 0, 0, 900, 80, "[L.JE]");
    money.frame = ReportObject::FrameBottom;
    // An attribute the object does not know is carried in extraAttributes and written back.
    money.extraAttributes.append(QStringLiteral("futureThing"), QStringLiteral("kept"));
    ReportTemplate t;
    t.bands = { band(T::ReportTitle, 800, {}, { rich, code, cross }),
                band(T::MasterData, 600, QStringLiteral("L"), { turned, money }) };
    const QByteArray xml = t.toXml();
    ReportTemplate back;
    QString error;
    QVERIFY2(back.fromXml(xml, &error), qPrintable(error));
    // Writing what was read must give the same bytes, so nothing is lost, reordered or
    // reformatted.
    QCOMPARE(back.toXml(), xml);
    const ReportObject &r = back.bands.at(0).objects.at(0);
    QCOMPARE(r.kind, Kind::RichText);
    QCOMPARE(r.text, rich.text);
    QCOMPARE(r.fill, rich.fill);
    const ReportObject &b = back.bands.at(0).objects.at(1);
    QCOMPARE(b.kind, Kind::Barcode);
    QCOMPARE(b.barcodeType, ReportObject::BarcodeType::QrCode);
    QCOMPARE(b.showText, false);
    QCOMPARE(b.color, code.color);
    const ReportObject &c = back.bands.at(0).objects.at(2);
    QCOMPARE(c.kind, Kind::CrossTable);
    QCOMPARE(QStringList({ c.link, c.rowField, c.columnField, c.valueField, c.format, c.text }),
             QStringList({ "Pay", "Dept", "Sex", "GZ", "#,##0", "部门\\性别" }));
    QCOMPARE(c.cellFunction, ReportObject::CellFunction::Count);
    QCOMPARE(QList<int>({ c.headerWidth, c.cellWidth, c.cellHeight }), QList<int>({ 350, 180, 70 }));
    QCOMPARE(c.fontSize, 9.0);
    const ReportObject &a = back.bands.at(1).objects.at(0);
    QCOMPARE(a.kind, Kind::AngledLabel);
    QCOMPARE(a.angle, 45.5);
    QCOMPARE(a.hAlign, Qt::AlignRight);
    QCOMPARE(a.vAlign, Qt::AlignVCenter);
    QVERIFY(a.bold);
    const ReportObject &m = back.bands.at(1).objects.at(1);
    QCOMPARE(m.kind, Kind::ChineseMoney);
    QCOMPARE(m.text, QStringLiteral("[L.JE]"));
    QCOMPARE(m.frame, int(ReportObject::FrameBottom));
    QCOMPARE(m.extraAttributes.value(QStringLiteral("futureThing")), QStringLiteral("kept"));

    // An add-in attribute on another kind of object is not taken, only kept.
    ReportTemplate other;
    // A plain text has no angle or bar code type of its own. Both attributes go to extraAttributes
    // and are written back in their order.
    QVERIFY(other.fromXml("<quendrelReport version=\"1\"><band type=\"title\" height=\"100\">"
                          "<text x=\"0\" y=\"0\" width=\"10\" height=\"10\" angle=\"30\" type=\"qr\">a</text>"
                          "</band></quendrelReport>",
                          &error));
    const ReportObject &plain = other.bands.first().objects.first();
    // The angle stays at the default of a fresh ReportObject.
    QCOMPARE(plain.angle, ReportObject().angle);
    QCOMPARE(plain.extraAttributes.size(), 2);
    QVERIFY(other.toXml().contains("angle=\"30\" type=\"qr\""));
}

void TstReportAddIns::designerPlacesAndEditsTheNewObjects()
{
    QTemporaryDir dir;
    // The template is saved first because LoadFromFile reads from a path.
    const QString path = dir.filePath("KHJL.rls");
    ReportTemplate start;
    start.bands = { band(T::ReportTitle, 1200),
                    band(T::MasterData, 100, "MyRMDBDataSet", { textObject(0, 0, 500, 100, "[MyRMDBDataSet.XM]") }) };
    QString error;
    QVERIFY(start.saveFile(path, &error));
    MemorySource staff({ "Code", "Dept", "Sex", "JE", "XM" },
                       { { "A-1", "办公室", "男", 1001, "张三" }, { "A-2", "财务科", "女", 0.05, "李四" } });
    TestLinks links;
    links["MyRMDBDataSet"]->setSource(&staff);
    Report report(QStringLiteral("MyRMGridReport"));
    links.addTo(report);
    QStringList messages;
    // Collects every message the report shows; the test ends by requiring none.
    report.setMessageHandler([&messages](const QString &text) { messages.append(text); });
    QVERIFY(report.LoadFromFile(path));
    ReportDesigner designer(&report);
    designer.show();
    QVERIFY(QTest::qWaitForWindowExposed(&designer));
    ReportDesignCanvas *canvas = designer.canvas();
    auto *panel = designer.findChild<ReportPropertyPanel *>();
    QVERIFY(panel);
    const ReportTemplate &t = designer.workingTemplate();

    // Each new object is on the object bar and placed with a click in the band.
    const QList<Kind> kinds = { Kind::RichText, Kind::Barcode, Kind::CrossTable, Kind::AngledLabel, Kind::ChineseMoney };
    // All five clicks are offset from the top left of band 0's scene rect, so every new object
    // goes into the title band.
    const QRectF area = canvas->bandSceneRect(0);
    for (int i = 0; i < kinds.size(); ++i) {
        QAction *tool = nullptr;
        for (QAction *a : designer.findChildren<QAction *>()) {
            // The tool is found by its caption among the checkable actions, and the last match
            // wins.
            if (a->text() == ReportObject::kindCaption(kinds.at(i)) && a->isCheckable())
                tool = a;
        }
        QVERIFY2(tool, qPrintable(ReportObject::kindCaption(kinds.at(i))));
        tool->setChecked(true);
        QTest::mouseClick(canvas->viewport(), Qt::LeftButton, {},
                          canvas->mapFromScene(area.topLeft() + QPointF(50, 50 + 220 * i)));
        // t is a reference to the working template, so each placement shows at once.
        QCOMPARE(t.bands.at(0).objects.size(), i + 1);
        QCOMPARE(t.bands.at(0).objects.at(i).kind, kinds.at(i));
        // A newly placed object becomes the only selection.
        QCOMPARE(canvas->selectedObjects(), QList<ReportDesignCanvas::ObjectRef>({ { 0, i } }));
    }

    // The property panel edits what is new about each.
    auto select = [&](int i) { canvas->select({ { 0, i } }, 0); };
    auto editText = [&](const QString &text) {
        panel->findChild<QPlainTextEdit *>("objectText")->setPlainText(text);
        // The text is set in the panel's editor, then committed to the selected object.
        panel->commitText();
    };
    auto choose = [&](const char *name, int data) {
        auto *box = panel->findChild<QComboBox *>(name);
        box->setCurrentIndex(box->findData(data));
        // setCurrentIndex does not emit activated, which QComboBox sends only for a user's choice,
        // so it is emitted here to make the panel apply it.
        Q_EMIT box->activated(box->currentIndex());
    };
    auto type = [&](const char *name, const QString &text) {
        auto *box = panel->findChild<QComboBox *>(name);
        box->setEditText(text);
        // setEditText does not emit editingFinished, so it is sent by hand to make the panel take
        // the typed field.
        Q_EMIT box->lineEdit()->editingFinished();
    };

    select(0);
    auto *rich = panel->findChild<QTextEdit *>("richText");
    QVERIFY(rich->isVisibleTo(panel));
    // The rich editor gets focus and a selection over the expression, so the bold button applies
    // to that word only.
    rich->setFocus();
    rich->setPlainText(QStringLiteral("姓名 [MyRMDBDataSet.XM]"));
    QTextCursor word = rich->document()->find(QStringLiteral("[MyRMDBDataSet.XM]"));
    rich->setTextCursor(word);
    panel->findChild<QToolButton *>("richBold")->click();
    QTextDocument stored;
    // The object's text is stored as HTML: its plain text must match, and only the expression must
    // be bold.
    stored.setHtml(t.bands.at(0).objects.at(0).text);
    QCOMPARE(stored.toPlainText(), QStringLiteral("姓名 [MyRMDBDataSet.XM]"));
    QCOMPARE(stored.find(QStringLiteral("[MyRMDBDataSet.XM]")).charFormat().fontWeight(), int(QFont::Bold));

    select(1);
    editText(QStringLiteral("[MyRMDBDataSet.Code]"));
    choose("barcodeType", int(ReportObject::BarcodeType::QrCode));
    panel->findChild<QCheckBox *>("showText")->setChecked(false);
    const ReportObject &code = t.bands.at(0).objects.at(1);
    QCOMPARE(code.text, QStringLiteral("[MyRMDBDataSet.Code]"));
    QCOMPARE(code.barcodeType, ReportObject::BarcodeType::QrCode);
    QVERIFY(!code.showText);

    select(2);
    QCOMPARE(t.bands.at(0).objects.at(2).link, QStringLiteral("MyRMDBDataSet"));   // the bound link
    type("rowField", "Dept");
    type("columnField", "Sex");
    choose("cellFunction", int(ReportObject::CellFunction::Count));
    const ReportObject &cross = t.bands.at(0).objects.at(2);
    QCOMPARE(QStringList({ cross.rowField, cross.columnField }), QStringList({ "Dept", "Sex" }));
    QCOMPARE(cross.cellFunction, ReportObject::CellFunction::Count);
    // The field choices are those of the cross table's link.
    QVERIFY(panel->findChild<QComboBox *>("rowField")->findText(QStringLiteral("Dept")) >= 0);

    select(3);
    panel->findChild<QDoubleSpinBox *>("angle")->setValue(30);
    QCOMPARE(t.bands.at(0).objects.at(3).angle, 30.0);

    select(4);
    editText(QStringLiteral("[MyRMDBDataSet.JE]"));
    QCOMPARE(t.bands.at(0).objects.at(4).text, QStringLiteral("[MyRMDBDataSet.JE]"));

    // The canvas draws every object as it prints, expressions shown as written.
    QVERIFY(!canvas->viewport()->grab().isNull());

    // Showing an object again is no edit: nothing new to undo.
    const int steps = designer.undoStack()->count();
    select(0);
    panel->commitText();
    select(2);
    panel->commitText();
    QCOMPARE(designer.undoStack()->count(), steps);

    // Saved and loaded again, the template is the same; built, each object prints.
    QVERIFY(designer.save());
    ReportTemplate loaded;
    QVERIFY(loaded.loadFile(path, &error));
    QCOMPARE(loaded.toXml(), t.toXml());
    staff.moveTo(0);   // the title reads the current row
    const ReportDocument doc = report.prepareReport(loaded);
    const QStringList texts = documentTexts(doc);
    // The title's cross table walks the dataset; the data band still prints every row after it.
    QCOMPARE(texts.mid(texts.size() - 2), QStringList({ "张三", "李四" }));
    // The first row's JE, 1001, read by the title's amount object.
    QVERIFY2(texts.contains(QStringLiteral("壹仟零壹元整")), qPrintable(texts.join('|')));
    // The angled label's text was never edited, so it prints the text it got when it was placed.
    QVERIFY(texts.contains(QStringLiteral("斜排文字1")));
    // 男 comes before 女 and 办公室 before 财务科, as in the rows. Each department has one person, so
    // cells are 1 or empty and the totals are 1, 1 and 2.
    const QStringList table = { "", "男", "女", "合计", "办公室", "1", "", "1", "财务科", "", "1", "1", "合计", "1", "1", "2" };
    QVERIFY2(texts.join('|').contains(table.join('|')), qPrintable(texts.join('|')));
    QVERIFY(firstOf(doc.pages.first(), ReportPrimitive::Kind::Bars));
    QVERIFY(firstOf(doc.pages.first(), ReportPrimitive::Kind::RichText)->text().contains(QStringLiteral("张三")));
    // Building and printing must have raised no message.
    QVERIFY(messages.isEmpty());
}

QTEST_MAIN(TstReportAddIns)
#include "tst_report_add_ins.moc"
