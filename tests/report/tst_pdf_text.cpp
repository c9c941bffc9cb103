// The text of the PDF files the report engine writes, read back by another program (pdftotext):
// it must be the text that was printed, digits after letters, shared ideograph glyphs and blanks
// included, whichever way the file was written.
#include "pdf_reader.h"
#include "pdf_text.h"
#include "report_test_helpers.h"

#include <QPrinter>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

using T = ReportBand::Type;

namespace {

// What pdftotext reads, line by line in the order the lines were painted. A reader that had to
// rebuild the file's cross-reference table says so on its error output.
QStringList pdfLines(const QString &path, QString *complaints)
{
    const PdfTextRead read = readPdfText(path, {QStringLiteral("-raw")});
    *complaints = read.errors;
    if (!read.ok)
        return {};
    QStringList lines;
    for (const QString &line : read.text.split(QLatin1Char('\n'))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty() && trimmed != QStringLiteral("\f"))
            lines.append(trimmed);
    }
    return lines;
}

} // namespace

class TstPdfText : public QObject {
    Q_OBJECT

public:
    // Runs of letters and digits (stated as ranges in the file), Latin letters before digits, an
    // e-mail address, ideographs whose glyphs the CJK faces share with radicals (工 ⼯, 日 ⽇,
    // 门 ⻔, 见 ⻅, 长 ⻓, 户 ⼾), a ligature, full-width forms, blanks between them.
    static QStringList printed()
    {
        return {QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZ 0123456789"), QStringLiteral("HT000001"), QStringLiteral("合计 12345.67 元 No.890"), QStringLiteral("mc857@example.com"),
                QStringLiteral("工 日 门 见 长"), QStringLiteral("工作 日期 户口 office"), QStringLiteral("（１２）〈附件〉")};
    }

private Q_SLOTS:
    void init();
    void pdfReadsAsPrinted_data();
    void pdfReadsAsPrinted();
    void fileOfAnotherStructureIsLeftAlone();
    void failedRepairKeepsTheWrittenPdf_data();
    void failedRepairKeepsTheWrittenPdf();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<TestLinks> m_links;
    std::unique_ptr<Report> m_report;
};

void TstPdfText::init()
{
    m_links = std::make_unique<TestLinks>();
    m_report = std::make_unique<Report>(QStringLiteral("MyRMReport"));
    m_links->addTo(*m_report);
}

void TstPdfText::pdfReadsAsPrinted_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("throughPrinter");
    QTest::newRow("宋体, saved as PDF") << "宋体" << false << false;
    QTest::newRow("黑体 bold, saved as PDF") << "黑体" << true << false;
    QTest::newRow("宋体, printed to a PDF file") << "宋体" << false << true;
    QTest::newRow("program font, printed to a PDF file") << "Noto Sans CJK SC" << false << true;
}

void TstPdfText::pdfReadsAsPrinted()
{
    QFETCH(QString, family);
    QFETCH(bool, bold);
    QFETCH(bool, throughPrinter);
    QList<ReportObject> objects;
    int y = 0;
    for (const QString &text : printed()) {
        ReportObject o = textObject(0, y, 1500, 100, text);
        o.fontFamily = family;
        o.bold = bold;
        objects.append(o);
        y += 120;
    }
    ReportTemplate t;
    t.bands = {band(T::ReportTitle, y, {}, objects)};
    m_report->setReportTemplate(t);
    const ReportDocument doc = m_report->prepareReport();
    QCOMPARE(doc.pageCount(), 1);

    const QString path = m_dir.filePath(QStringLiteral("text.pdf"));
    QFile::remove(path);
    if (throughPrinter) {
        // As the preview's print command does when the operator prints to a file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setFullPage(true);
        QVERIFY(doc.paint(&printer, 0, 0));
    } else {
        QString error;
        QVERIFY2(doc.writePdf(path, &error), qPrintable(error));
    }
    QString complaints;
    QCOMPARE(pdfLines(path, &complaints), printed());
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
}

void TstPdfText::fileOfAnotherStructureIsLeftAlone()
{
    for (const QByteArray &data : {QByteArray("not a pdf"), QByteArray("%PDF-1.4\n1 0 obj\n<< >>\nendobj\n"),
                                   QByteArray("%PDF-1.4\nstartxref\n99999\n%%EOF\n")})
        QCOMPARE(PdfText::repaired(data), data);
}

void TstPdfText::failedRepairKeepsTheWrittenPdf_data()
{
    QTest::addColumn<bool>("throughPrinter");
    QTest::newRow("saved as PDF") << false;
    QTest::newRow("printed to a PDF file") << true;
}

// The repair is best effort: when its rewrite fails, the PDF as painted stays, whole, and
// counts as written.
void TstPdfText::failedRepairKeepsTheWrittenPdf()
{
    QFETCH(bool, throughPrinter);
    int attempts = 0;
    const PdfText::FileWriter original = PdfText::fileWriter();
    PdfText::fileWriter() = [&attempts](const QString &, const QByteArray &, QString *error) {
        ++attempts;
        if (error)
            *error = QStringLiteral("磁盘已满");
        return false;
    };
    const auto restore = qScopeGuard([&original] { PdfText::fileWriter() = original; });

    QList<ReportObject> objects;
    int y = 0;
    for (const QString &text : printed()) {
        objects.append(textObject(0, y, 1500, 100, text));
        y += 120;
    }
    ReportTemplate t;
    t.bands = {band(T::ReportTitle, y, {}, objects)};
    m_report->setReportTemplate(t);
    const ReportDocument doc = m_report->prepareReport();
    const QString path = m_dir.filePath(QStringLiteral("unrepaired.pdf"));
    QFile::remove(path);
    if (throughPrinter) {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        printer.setFullPage(true);
        QVERIFY(doc.paint(&printer, 0, 0));
    } else {
        QString error;
        QVERIFY2(doc.writePdf(path, &error), qPrintable(error));
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QCOMPARE(attempts, 1);

    // The file is the one Qt wrote: a whole PDF that still wants its repair, and reads back.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    QVERIFY(written.startsWith("%PDF-"));
    QVERIFY(PdfText::repaired(written) != written);
    QCOMPARE(pdfPageSizes(path).size(), 1);
    QString complaints;
    const QStringList lines = pdfLines(path, &complaints);
    QVERIFY2(complaints.isEmpty(), qPrintable(complaints));
    QCOMPARE(lines.size(), printed().size());
    QCOMPARE(lines.first(), printed().first());
    QVERIFY(lines.contains(QStringLiteral("mc857@example.com")));
}

QTEST_MAIN(TstPdfText)
#include "tst_pdf_text.moc"
