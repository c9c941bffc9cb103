// Grid printing: pages of a wide or long grid, the footer macros on every page, and the same
// pages as a PDF file.
#include "data_grid.h"
#include "grid_fixture.h"
#include "grid_printer.h"
#include "pdf_reader.h"
#include "grid_title_sort.h"
#include "scripted_ui.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextItem>
#include <QtTest>

namespace {

// A page-sized paint device that keeps the text drawn on each page (96 dpi, A4).
class TextPages : public QPaintDevice {
public:
    QStringList pages{QString()};
    static constexpr int kWidth = 794;
    static constexpr int kHeight = 1123;

    QPaintEngine *paintEngine() const override { return &m_engine; }
    void newPage() { pages.append(QString()); }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth: return kWidth;
        case PdmHeight: return kHeight;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(devicePixelRatioFScale());
        }
        return 0;
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(TextPages *device) : QPaintEngine(AllFeatures), m_device(device) {}
        bool begin(QPaintDevice *) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState &) override {}
        void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
        void drawPath(const QPainterPath &) override {}
        void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
        void drawPolygon(const QPoint *, int, PolygonDrawMode) override {}
        void drawLines(const QLineF *, int) override {}
        void drawRects(const QRectF *, int) override {}
        void drawTextItem(const QPointF &, const QTextItem &item) override { m_device->pages.last() += item.text(); }
        Type type() const override { return User; }

    private:
        TextPages *m_device;
    };
    mutable Engine m_engine{this};
};

}   // namespace

class TstGridPrinter : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void widePagesContinue();
    void longListPagesInRowsThenColumns();
    void overflowPagesRepeatLeadingColumns_data();
    void overflowPagesRepeatLeadingColumns();
    void titlesCarryNoSortMarker();
    void orientation_data();
    void orientation();
    void macros_data();
    void macros();
    void pdfHasThePages();
    void pdfReadsAsPrinted();
    void cellsPrintWhole_data();
    void cellsPrintWhole();
    void wrappedRowsPageWhole();
    void narrowListPrintsAtGridSize();
    void inkKeepsMargins_data();
    void inkKeepsMargins();

private:
    // A grid of `rows` rows and `columns` columns 150 pixels wide (four fit across A4 with
    // margins of 10 mm), captions 列1, 列2 …, cells r<row>c<column>.
    void makeWideList(int rows, int columns);
    QStringList print(GridPrinter &printer);
    // A one-column list of `texts` with the caption and width given.
    void makeList(const QString &caption, int width, const QStringList &texts);

    std::unique_ptr<ScriptedUi> m_ui;
    std::unique_ptr<DataSet> m_set;
    std::unique_ptr<DataGrid> m_grid;
};

void TstGridPrinter::init()
{
    m_ui = std::make_unique<ScriptedUi>();
    m_ui->clock.setNow(QDateTime(QDate(2024, 3, 8), QTime(10, 0)));
}

void TstGridPrinter::cleanup()
{
    m_grid.reset();
    m_set.reset();
    m_ui.reset();
}

void TstGridPrinter::makeWideList(int rows, int columns)
{
    m_set = std::make_unique<DataSet>();
    for (int c = 1; c <= columns; ++c)
        m_set->addField(QStringLiteral("F%1").arg(c), QMetaType::QString, 20).setLabel(QStringLiteral("列%1").arg(c));
    m_set->openInMemory();
    for (int r = 1; r <= rows; ++r) {
        m_set->append();
        for (int c = 1; c <= columns; ++c)
            m_set->setValue(c - 1, QStringLiteral("r%1c%2").arg(r).arg(c));
        m_set->post();
    }
    m_grid = std::make_unique<DataGrid>();
    m_grid->setDataSet(m_set.get());
    for (int c = 0; c < columns; ++c)
        m_grid->column(c).setWidth(150);
    m_grid->column(0).setFooter(GridFooterKind::Text, QStringLiteral("合计"));
}

QStringList TstGridPrinter::print(GridPrinter &printer)
{
    TextPages device;
    QPainter painter(&device);
    const int pages = printer.paint(painter, QRectF(0, 0, TextPages::kWidth, TextPages::kHeight), 96,
                                    [&device] { device.newPage(); });
    painter.end();
    if (pages != device.pages.size())
        qWarning("paint() counted %d pages, painted %lld", pages, qlonglong(device.pages.size()));
    return device.pages;
}

void TstGridPrinter::widePagesContinue()
{
    makeWideList(5, 10);
    m_grid->setColumnVisible(4, false);   // nine columns print: four, four, one
    GridPrinter printer(m_grid.get());
    printer.setMargins(QMarginsF(10, 10, 10, 10));
    printer.setHeaderLines({QStringLiteral("入职的职员列表")});
    printer.setFooterLeft(QStringLiteral("&[Date]"));
    printer.setFooterRight(QStringLiteral("第&[Page]页 共&[Pages]页"));
    const QStringList pages = print(printer);
    QCOMPARE(pages.size(), 3);
    for (int p = 0; p < 3; ++p) {
        QVERIFY(pages[p].contains(QStringLiteral("入职的职员列表")));
        QVERIFY2(pages[p].contains(QStringLiteral("第%1页 共3页").arg(p + 1)), qPrintable(pages[p]));
        QVERIFY(pages[p].contains(QStringLiteral("r5")));
    }
    QVERIFY(pages[0].contains(QStringLiteral("列1")) && pages[0].contains(QStringLiteral("r1c4")));
    QVERIFY(!pages[0].contains(QStringLiteral("列6")));
    QVERIFY(!pages[0].contains(QStringLiteral("r1c5")));
    QVERIFY(pages[1].contains(QStringLiteral("列6")) && pages[1].contains(QStringLiteral("r3c8")));
    QVERIFY(!pages[1].contains(QStringLiteral("r1c2")));
    QVERIFY(pages[2].contains(QStringLiteral("列10")) && pages[2].contains(QStringLiteral("r5c10")));
    QVERIFY(pages[0].contains(QStringLiteral("合计")));
}

void TstGridPrinter::longListPagesInRowsThenColumns()
{
    makeWideList(120, 6);   // two bands of columns; the rows need more than one page
    GridPrinter printer(m_grid.get());
    printer.setFooterRight(QStringLiteral("&[Page]/&[Pages]"));
    const QStringList pages = print(printer);
    QVERIFY(pages.size() >= 4);
    QCOMPARE(pages.size() % 2, 0);
    QVERIFY(pages[0].contains(QStringLiteral("r1c1")));
    QVERIFY(pages[1].contains(QStringLiteral("r1c5")));   // the same rows, further columns
    QVERIFY(!pages[1].contains(QStringLiteral("r1c2")));
    QVERIFY(!pages[2].contains(QStringLiteral("r1c1")));
    QVERIFY(pages.last().contains(QStringLiteral("r120c6")));
    QVERIFY(pages.last().endsWith(QStringLiteral("%1/%1").arg(pages.size())));
    QVERIFY(pages[pages.size() - 2].contains(QStringLiteral("合计")));
}

void TstGridPrinter::overflowPagesRepeatLeadingColumns_data()
{
    // Nine columns; four fit across a page.
    QTest::addColumn<int>("frozen");
    QTest::addColumn<int>("hidden");   // a column not shown; -1: none
    QTest::addColumn<QList<QList<int>>>("pageColumns");
    QTest::newRow("first column") << 0 << -1 << QList<QList<int>>{{1, 2, 3, 4}, {1, 5, 6, 7}, {1, 8, 9}};
    QTest::newRow("frozen columns")
        << 2 << -1 << QList<QList<int>>{{1, 2, 3, 4}, {1, 2, 5, 6}, {1, 2, 7, 8}, {1, 2, 9}};
    QTest::newRow("first shown column") << 0 << 0 << QList<QList<int>>{{2, 3, 4, 5}, {2, 6, 7, 8}, {2, 9}};
    QTest::newRow("shown frozen column") << 2 << 0 << QList<QList<int>>{{2, 3, 4, 5}, {2, 6, 7, 8}, {2, 9}};
}

void TstGridPrinter::overflowPagesRepeatLeadingColumns()
{
    QFETCH(int, frozen);
    QFETCH(int, hidden);
    QFETCH(QList<QList<int>>, pageColumns);
    makeWideList(2, 9);
    m_grid->setFrozenCount(frozen);
    if (hidden >= 0)
        m_grid->setColumnVisible(hidden, false);
    GridPrinter printer(m_grid.get());
    const QStringList pages = print(printer);
    QCOMPARE(pages.size(), pageColumns.size());
    for (int p = 0; p < pages.size(); ++p) {
        for (int c = 1; c <= 9; ++c) {
            const bool shown = pageColumns[p].contains(c);
            QVERIFY2(pages[p].contains(QStringLiteral("列%1").arg(c)) == shown, qPrintable(pages[p]));
            QVERIFY2(pages[p].contains(QStringLiteral("r2c%1").arg(c)) == shown, qPrintable(pages[p]));
        }
    }
}

// The markers a title sort shows on screen are not printed; two-level titles included.
void TstGridPrinter::titlesCarryNoSortMarker()
{
    makeWideList(3, 4);
    m_grid->column(2).setCaption(QStringLiteral("合计|列3"));
    m_grid->column(3).setCaption(QStringLiteral("合计|列4"));
    m_grid->setTwoLevelTitles(true);
    GridTitleSort(m_grid.get(), &m_grid->column(0));
    GridTitleSort(m_grid.get(), &m_grid->column(1));
    GridTitleSort(m_grid.get(), &m_grid->column(1));
    GridTitleSort(m_grid.get(), &m_grid->column(3));
    QCOMPARE(m_grid->column(1).caption(), QStringLiteral("列2▽"));
    QCOMPARE(m_grid->column(3).caption(), QStringLiteral("合计|列4△"));
    GridPrinter printer(m_grid.get());
    const QStringList pages = print(printer);
    QCOMPARE(pages.size(), 1);
    QVERIFY2(pages[0].startsWith(QStringLiteral("列1列2合计列3列4r1c1")), qPrintable(pages[0]));
    QVERIFY(!pages[0].contains(QChar(0x25B3)) && !pages[0].contains(QChar(0x25BD)));
}

void TstGridPrinter::orientation_data()
{
    // Columns 150 pixels (about 40 mm) wide; A4 within margins of 10 mm is 190 mm across
    // standing and 277 mm lying. Eight columns (318 mm) print at 87 % to fit; ten (397 mm)
    // would need 70 %.
    QTest::addColumn<int>("columns");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("pages");
    QTest::newRow("fits standing") << 4 << false << 1;
    QTest::newRow("fits lying only") << 6 << true << 1;
    QTest::newRow("fits lying exactly") << 7 << true << 1;
    QTest::newRow("fits lying a little smaller") << 8 << true << 1;
    QTest::newRow("fits neither: standing pages side by side") << 10 << false << 3;
}

// A list too wide for a standing page that fits across a lying one prints on lying pages.
void TstGridPrinter::orientation()
{
    QFETCH(int, columns);
    QFETCH(bool, landscape);
    QFETCH(int, pages);
    makeWideList(3, columns);
    if (columns == 7)   // 7 × 150 pixels is 277.8 mm: one pixel less fits 277 mm
        m_grid->column(6).setWidth(146);
    GridPrinter printer(m_grid.get());
    QCOMPARE(printer.orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QCOMPARE(printer.printToPdf(path), pages);
    const QList<QSizeF> sizes = pdfPageSizes(path);
    QCOMPARE(sizes.size(), pages);
    for (const QSizeF &size : sizes) {
        QCOMPARE(size.width() > size.height(), landscape);
        QVERIFY(qAbs(qMax(size.width(), size.height()) - 841.89) < 1);   // A4
    }
    if (pages == 1) {   // every column on the page, none cut
        const QString text = pdfText(path);
        for (int c = 1; c <= columns; ++c)
            QVERIFY2(text.contains(QStringLiteral("r3c%1").arg(c)), qPrintable(text));
    }
}

void TstGridPrinter::macros_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("page of pages") << "第&[Page]页 共&[Pages]页" << "第2页 共12页";
    QTest::newRow("date") << "&[Date]" << "2024-03-08";
    QTest::newRow("plain") << "Quendrel" << "Quendrel";
    QTest::newRow("twice") << "&[Page]&[Page]" << "22";
}

void TstGridPrinter::macros()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(GridPrinter::expandMacros(text, 2, 12, QStringLiteral("2024-03-08")), expected);
}

void TstGridPrinter::pdfHasThePages()
{
    makeWideList(5, 10);
    GridPrinter printer(m_grid.get());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QCOMPARE(printer.printToPdf(path), 3);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    QVERIFY(pdf.startsWith("%PDF"));
    const QRegularExpressionMatch count = QRegularExpression(QStringLiteral("/Type\\s*/Pages\\s*/Kids\\s*\\[[^\\]]*\\]\\s*/Count (\\d+)"))
                                              .match(QString::fromLatin1(pdf));
    QVERIFY(count.hasMatch());
    QCOMPARE(count.captured(1).toInt(), 3);

    QCOMPARE(printer.printToPdf(dir.filePath(QStringLiteral("missing/list.pdf"))), 0);
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("missing/list.pdf"))));
}

// pdftotext (another program) reads back the text that was printed: digits after letters, the
// ideographs whose glyphs the CJK faces share with radicals, the blanks between them.
void TstGridPrinter::pdfReadsAsPrinted()
{
    const QStringList printed{QStringLiteral("HT000001"), QStringLiteral("合计 12345.67 元 No.890"),
                              QStringLiteral("mc857@example.com"), QStringLiteral("工 日 门 见 长"),
                              QStringLiteral("工作 日期 户口 office")};
    m_set = std::make_unique<DataSet>();
    m_set->addField(QStringLiteral("F1"), QMetaType::QString, 40).setLabel(QStringLiteral("工作单位"));
    m_set->openInMemory();
    for (const QString &text : printed) {
        m_set->append();
        m_set->setValue(0, text);
        m_set->post();
    }
    m_grid = std::make_unique<DataGrid>();
    m_grid->setDataSet(m_set.get());
    m_grid->column(0).setWidth(400);
    GridPrinter printer(m_grid.get());
    printer.setHeaderLines({QStringLiteral("职员名单 No.890")});
    printer.setFooterRight(QStringLiteral("第&[Page]页 共&[Pages]页"));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QCOMPARE(printer.printToPdf(path), 1);

    const PdfTextRead read = readPdfText(path, {QStringLiteral("-raw")});
    QVERIFY2(read.ok, "pdftotext (poppler-utils) is needed");
    // A reader that had to rebuild the file's cross-reference table says so here.
    QCOMPARE(read.errors, QString());
    QStringList lines;
    for (const QString &line : read.text.split(QLatin1Char('\n')))
        lines.append(line.trimmed());
    for (const QString &text : printed + QStringList{QStringLiteral("职员名单 No.890"), QStringLiteral("工作单位"),
                                                     QStringLiteral("第1页 共1页")})
        QVERIFY2(lines.contains(text), qPrintable(text + QStringLiteral(" not in:\n") + lines.join(QLatin1Char('\n'))));
}

void TstGridPrinter::makeList(const QString &caption, int width, const QStringList &texts)
{
    m_set = std::make_unique<DataSet>();
    m_set->addField(QStringLiteral("F1"), QMetaType::QString, 200).setLabel(caption);
    m_set->addField(QStringLiteral("F2"), QMetaType::QString, 20).setLabel(QStringLiteral("序号"));
    m_set->openInMemory();
    for (int i = 0; i < texts.size(); ++i) {
        m_set->append();
        m_set->setValue(0, texts.at(i));
        m_set->setValue(1, QStringLiteral("行%1").arg(i + 1));
        m_set->post();
    }
    m_grid = std::make_unique<DataGrid>();
    m_grid->setDataSet(m_set.get());
    m_grid->column(0).setWidth(width);
    m_grid->column(1).setWidth(50);
    m_grid->column(0).setFooter(GridFooterKind::Text, caption);
}

void TstGridPrinter::cellsPrintWhole_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("texts");
    QTest::newRow("bank card numbers") << "银行卡号" << 100
                                       << QStringList{"6222021234567890123", "6217000010012345678"};
    QTest::newRow("e-mail addresses") << "邮箱" << 90
                                      << QStringList{"zhang.xiaoming@example.com.cn", "li_si_1990@mail.example.org"};
    QTest::newRow("home addresses") << "家庭住址" << 120
                                    << QStringList{"北京市海淀区中关村南大街5号院3号楼2单元1101室",
                                                   "Room 1101, Building 3, 5 Zhongguancun South Street"};
    QTest::newRow("certificate names") << "证照名称" << 60 << QStringList{"工作岗位 体检日期", "特种设备作业人员证"};
    QTest::newRow("long caption") << "职员家庭住址及邮政编码" << 50 << QStringList{"100081"};
    QTest::newRow("several lines") << "备注" << 80 << QStringList{"第一行很长的说明文字\n第二行"};
}

// A text longer than its column wraps within its cell, titles and the footer row too: a reader
// of the PDF finds every text whole, in its order.
void TstGridPrinter::cellsPrintWhole()
{
    QFETCH(QString, caption);
    QFETCH(int, width);
    QFETCH(QStringList, texts);
    makeList(caption, width, texts);
    GridPrinter printer(m_grid.get());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QCOMPARE(printer.printToPdf(path), 1);
    const PdfTextRead read = readPdfText(path, {QStringLiteral("-raw")});
    QVERIFY2(read.ok, "pdftotext (poppler-utils) is needed");
    // Lines broken within a cell join again; radical forms read as the characters.
    const QString text = read.text.normalized(QString::NormalizationForm_KC).remove(QRegularExpression(QStringLiteral("\\s")));
    QVERIFY(!text.contains(QChar(0x2026)));
    QVERIFY2(text.contains(caption + QStringLiteral("序号")), qPrintable(text));
    for (int i = 0; i < texts.size(); ++i) {
        const QString t = QString(texts.at(i)).remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(text.contains(t + QStringLiteral("行%1").arg(i + 1)), qPrintable(t + QStringLiteral(" not in ") + text));
    }
    QCOMPARE(text.count(caption), 2);   // the title and the footer row
}

// Rows that grow still page whole: each row on one page, once, the titles on every page, and
// more pages than one-line rows take.
void TstGridPrinter::wrappedRowsPageWhole()
{
    QStringList texts;
    for (int i = 1; i <= 60; ++i)
        texts << QStringLiteral("北京市海淀区中关村南大街%1号院3号楼2单元1101室").arg(i);
    makeList(QStringLiteral("家庭住址"), 100, texts);
    GridPrinter printer(m_grid.get());
    printer.setFooterRight(QStringLiteral("&[Page]/&[Pages]"));
    const QStringList pages = print(printer);
    QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
    for (int i = 1; i <= 60; ++i) {
        int found = 0;
        for (const QString &page : pages) {
            QVERIFY(page.startsWith(QStringLiteral("家庭住址序号")));
            found += page.count(QStringLiteral("大街%1号院3号楼2单元1101室行%2").arg(i).arg(i));
        }
        QVERIFY2(found == 1, qPrintable(texts.at(i - 1)));
    }
}

// A list narrower than the page prints at the grid's size, not enlarged: 250 pixels of a 96 dpi
// screen are 66.1 mm of paper.
void TstGridPrinter::narrowListPrintsAtGridSize()
{
    makeWideList(3, 2);
    m_grid->column(0).setWidth(100);
    m_grid->column(1).setWidth(150);
    GridPrinter printer(m_grid.get());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QCOMPARE(printer.printToPdf(path), 1);
    const PdfWords words = pdfWords(path);
    QCOMPARE(words.pages.size(), 1);
    QRectF row;
    for (const PdfWord &w : words.pages.at(0))
        if (w.text == QStringLiteral("r2c1"))
            row = w.box;
    QVERIFY(!row.isEmpty());
    // The ink across the middle of that row: the table's left and right borders.
    constexpr int dpi = 300;
    const QImage page = pdfPageImages(path, dpi).value(0).convertToFormat(QImage::Format_Grayscale8);
    QVERIFY(!page.isNull());
    const int y = qRound(row.center().y() * dpi / 72.0);
    int left = page.width(), right = -1;
    for (int x = 0; x < page.width(); ++x)
        if (page.constScanLine(y)[x] < 128) {
            left = qMin(left, x);
            right = qMax(right, x);
        }
    const qreal millimetres = (right - left) * 25.4 / dpi;
    QVERIFY2(qAbs(millimetres - 250 * 25.4 / 96) < 0.5, qPrintable(QString::number(millimetres)));
}

void TstGridPrinter::inkKeepsMargins_data()
{
    // Columns 150 pixels wide, as in orientation(); the margins set as the list windows set them.
    QTest::addColumn<int>("columns");
    QTest::addColumn<qreal>("margin");
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<int>("pages");
    QTest::newRow("standing, margins of 1 set") << 4 << 1.0 << false << 1;
    QTest::newRow("standing, margins of 10") << 4 << 10.0 << false << 1;
    QTest::newRow("lying") << 6 << 1.0 << true << 1;
    QTest::newRow("lying, a little smaller") << 8 << 1.0 << true << 1;
    QTest::newRow("pages side by side") << 10 << 1.0 << false << 3;
    QTest::newRow("wider margins kept") << 4 << 20.0 << false << 1;
}

// Whatever margins are set, nothing is printed within 10 mm of the paper's edges (within more
// when more are set): the table, the header and its rules, the page footer and its numbers. The
// orientation and fitting rules hold within them.
void TstGridPrinter::inkKeepsMargins()
{
    QFETCH(int, columns);
    QFETCH(qreal, margin);
    QFETCH(bool, landscape);
    QFETCH(int, pages);
    makeWideList(20, columns);
    m_set->first();
    m_set->edit();
    m_set->setValue(0, QStringLiteral("6222 0212 3456 7890"));
    m_set->post();
    GridPrinter printer(m_grid.get());
    printer.setMargins(QMarginsF(margin, margin, margin, margin));
    printer.setHeaderLines({QStringLiteral("职员档案明细表")});
    printer.setFooterLeft(QStringLiteral("&[Date]"));
    printer.setFooterRight(QStringLiteral("第&[Page]页 共&[Pages]页"));
    QCOMPARE(printer.orientation(), landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("list.pdf"));
    QCOMPARE(printer.printToPdf(path), pages);
    const qreal least = qMax<qreal>(margin, 10);
    constexpr int dpi = 300;
    const QList<QImage> images = pdfPageImages(path, dpi);
    QCOMPARE(images.size(), pages);
    for (int p = 0; p < pages; ++p) {
        const QRect ink = inkBox(images.at(p));
        QCOMPARE(images.at(p).width() > images.at(p).height(), landscape);
        const QList<qreal> clear = {ink.left() * 25.4 / dpi, ink.top() * 25.4 / dpi,
                                    (images.at(p).width() - 1 - ink.right()) * 25.4 / dpi,
                                    (images.at(p).height() - 1 - ink.bottom()) * 25.4 / dpi};
        // A pixel of the border may be touched by ink that starts within it, at the margin.
        for (qreal mm : clear)
            QVERIFY2(mm >= least - 25.4 / dpi, qPrintable(QStringLiteral("page %1: %2 mm").arg(p + 1).arg(mm)));
        // The rules span the printable width: the margins are not wider than asked.
        QVERIFY2(clear.at(0) < least + 0.5 && clear.at(2) < least + 0.5, qPrintable(QString::number(clear.at(2))));
    }
    // The page numbers stand inside the margins too, and every word across the page. (A word's
    // box as pdftotext gives it is the font's whole height, more than its ink: the ink is
    // measured above.)
    const PdfWords words = pdfWords(path);
    QCOMPARE(words.pages.size(), pages);
    const qreal edge = least * 72 / 25.4;
    for (int p = 0; p < pages; ++p) {
        bool numbered = false;
        const QSizeF size = words.pageSizes.at(p);
        for (const PdfWord &w : words.pages.at(p)) {
            QVERIFY2(w.box.left() >= edge && w.box.right() <= size.width() - edge, qPrintable(w.text));
            if (w.text.normalized(QString::NormalizationForm_KC).startsWith(QStringLiteral("第%1页").arg(p + 1))) {
                numbered = true;
                QVERIFY2(w.box.bottom() <= size.height() - edge,
                         qPrintable(QStringLiteral("%1 ends at %2 pt").arg(w.text).arg(w.box.bottom())));
            }
        }
        QVERIFY(numbered);
    }
    if (pages == 1) {
        const QString text = pdfText(path).remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY(text.contains(QStringLiteral("6222021234567890")));
    }
}

QTEST_MAIN(TstGridPrinter)
#include "tst_grid_printer.moc"
