/*
 * Checks that ReportTemplate's XML form loses nothing. A template from everything(), which has one
 * band per type and every object kind in band 4, must save, load and save again to the same bytes.
 * Attributes and elements the reader does not know must be written back unchanged. Damaged input
 * must be refused with an error while the template keeps its previous state.
 */
#include "report_template.h"

#include <QBuffer>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>

using T = ReportBand::Type;

class TstReportTemplate : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void saveLoadSaveIsByteIdentical();
    void unknownAttributesAndElementsSurvive();
    void damagedFilesAreRefused_data();
    void damagedFilesAreRefused();
};

namespace {

// Builds the same template on every call, so a second call serves as an unchanged reference to
// compare against.
ReportTemplate everything()
{
    ReportTemplate t;
    t.page.paperWidth = 2100;
    t.page.paperHeight = 2970;
    t.page.landscape = true;
    t.page.leftMargin = 150;
    for (T type : ReportBand::allTypes()) {
        ReportBand b;
        b.type = type;
        b.height = 123;
        if (b.isDataBand())
            b.link = QStringLiteral("MyRMDBDataSet");
        // Only the group header gets a condition, only master data starts a new page, and only the
        // master header repeats, so each flag is checked on one band type.
        b.condition = type == T::GroupHeader ? QStringLiteral("[MyRMDBDataSet.DeptName]") : QString();
        b.newPage = type == T::MasterData;
        b.repeatOnEveryPage = type == T::MasterHeader;
        t.bands.append(b);
    }
    ReportObject text;
    text.name = QStringLiteral("文本1");
    text.setRect(QRect(10, 20, 300, 60));
    // Mixes XML special characters, quotes, a doubled bracket, a newline and leading and trailing
    // spaces, to check escaping and preservation of whitespace.
    text.text = QStringLiteral("  姓名：[MyRMDBDataSet.XM] <&> \"引号\" [[字面]\n第二行  ");
    text.fontFamily = QStringLiteral("黑体");
    text.fontSize = 10.5;
    text.bold = text.italic = text.underline = true;
    text.color = QColor(10, 20, 30);
    text.fill = QColor(200, 210, 220, 128);
    text.hAlign = Qt::AlignRight;
    text.vAlign = Qt::AlignVCenter;
    text.wordWrap = false;
    text.stretch = true;
    text.format = QStringLiteral("yyyy年MM月dd日");
    text.frame = ReportObject::FrameLeft | ReportObject::FrameBottom;
    text.lineWidth = 5;
    text.padding = 8;
    ReportObject line;
    line.kind = ReportObject::Kind::Line;
    line.setRect(QRect(0, 0, 0, 100));
    line.stretch = true;
    ReportObject rect;
    rect.kind = ReportObject::Kind::Rect;
    // A negative x and a zero line width are stored as given.
    rect.setRect(QRect(-5, 0, 1800, 100));
    rect.lineWidth = 0;
    ReportObject field;
    field.kind = ReportObject::Kind::Picture;
    field.source = QStringLiteral("[PhotoDBDataSet.Photo]");
    field.fit = ReportObject::Fit::Stretch;
    ReportObject embedded;
    embedded.kind = ReportObject::Kind::Picture;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    // The PNG bytes go into imageData; field, by contrast, takes its picture from a data source.
    QBuffer buffer(&embedded.imageData);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    embedded.fit = ReportObject::Fit::Center;
    embedded.frame = ReportObject::FrameAll;
    // Index 4 assumes allTypes yields at least five band types.
    t.bands[4].objects = { text, line, rect, field, embedded };
    return t;
}

} // namespace

void TstReportTemplate::saveLoadSaveIsByteIdentical()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("StafferDA.rmf");
    QString error;
    QVERIFY(everything().saveFile(path, &error));
    QFile f(path);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray first = f.readAll();

    ReportTemplate loaded;
    QVERIFY2(loaded.loadFile(path, &error), qPrintable(error));
    // Saving what was loaded must reproduce the file byte for byte.
    QCOMPARE(loaded.toXml(), first);
    QCOMPARE(loaded.bands.size(), ReportBand::allTypes().size());
    const ReportObject &text = loaded.bands.at(4).objects.at(0);
    QCOMPARE(text.text, everything().bands.at(4).objects.at(0).text);
    QCOMPARE(text.fill, QColor(200, 210, 220, 128));
    QCOMPARE(text.fontSize, 10.5);
    QCOMPARE(text.padding, 8);
    QCOMPARE(loaded.bands.at(4).objects.at(1).padding, -1);   // a line has none
    QCOMPARE(loaded.bands.at(4).objects.at(4).imageData, everything().bands.at(4).objects.at(4).imageData);
    QVERIFY(loaded.page.landscape);
    // Landscape swaps the paper: 2100 × 2970 becomes 2970 × 2100.
    QCOMPARE(loaded.page.pageSize(), QSize(2970, 2100));
}

void TstReportTemplate::unknownAttributesAndElementsSurvive()
{
    const QByteArray written =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<quendrelReport version=\"2\" author=\"人事科\">\n"
        "  <page width=\"2100\" height=\"2970\" orientation=\"portrait\" left=\"100\" top=\"100\" right=\"100\" bottom=\"100\" paper=\"A4\"/>\n"
        "  <band type=\"masterData\" height=\"80\" link=\"MyRMDBDataSet\" keepTogether=\"1\">\n"
        "    <text x=\"0\" y=\"0\" width=\"400\" height=\"80\" rotation=\"90\" size=\"big\">[MyRMDBDataSet.XM]</text>\n"
        "    <gauge x=\"0\" y=\"0\" width=\"400\" height=\"80\" kind=\"code128\"><value>[MyRMDBDataSet.Id]</value></gauge>\n"
        "  </band>\n"
        "  <styles><style name=\"标题\" size=\"16\"/></styles>\n"
        "</quendrelReport>\n";
    ReportTemplate t;
    QString error;
    QVERIFY2(t.fromXml(written, &error), qPrintable(error));
    QCOMPARE(t.version, 2);
    // The unknown gauge element is not turned into an object; only the text counts.
    QCOMPARE(t.bands.first().objects.size(), 1);
    // The unreadable size="big" leaves fontSize at 10.5, while the attribute is still written out.
    QCOMPARE(t.bands.first().objects.first().fontSize, 10.5);   // "big" is kept, not taken
    const QByteArray saved = t.toXml();
    for (const char *kept : { "author=\"人事科\"", "paper=\"A4\"", "keepTogether=\"1\"", "rotation=\"90\"",
                              "size=\"big\"", "kind=\"code128\"", "<value>[MyRMDBDataSet.Id]</value>",
                              "<style name=\"标题\" size=\"16\"/>" })
        QVERIFY2(saved.contains(kept), kept);
    ReportTemplate again;
    QVERIFY(again.fromXml(saved, &error));
    // A second round trip changes nothing further.
    QCOMPARE(again.toXml(), saved);
    QCOMPARE(again.bands.first().objects.first().text, QStringLiteral("[MyRMDBDataSet.XM]"));
}

void TstReportTemplate::damagedFilesAreRefused_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("other xml") << QByteArray("<html><body/></html>");
    QTest::newRow("cut short") << QByteArray("<quendrelReport version=\"1\"><band type=\"title\" height=\"1\">");
    // Covers empty input, a foreign root element, an unclosed document and an unknown band type.
    QTest::newRow("unknown band type") << QByteArray("<quendrelReport><band type=\"sideways\"/></quendrelReport>");
}

void TstReportTemplate::damagedFilesAreRefused()
{
    QFETCH(QByteArray, content);
    ReportTemplate t = everything();
    QString error;
    QVERIFY(!t.fromXml(content, &error));
    QVERIFY(!error.isEmpty());
    // Compared against a fresh everything(), so any partial change from the failed read would
    // show.
    QCOMPARE(t.toXml(), everything().toXml());   // a failed read changes nothing
}

QTEST_MAIN(TstReportTemplate)
#include "tst_report_template.moc"
