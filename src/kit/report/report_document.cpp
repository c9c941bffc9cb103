/*
 * Writes built pages to a versioned binary file and reads them back, paints them onto printers or
 * PDF writers, exports their texts as semicolon-separated rows, and searches those texts. save and
 * load share one layout: magic, format version and page count, then for each page its size, its
 * primitive count and the primitives themselves. load builds a separate list and replaces pages
 * only when the whole stream was read without error, so a failed load leaves the document
 * unchanged. writePdf goes through paint, which gives each device page the paper layout of its
 * built page before drawing it.
 */
#include "report_document.h"

#include "pdf_text.h"
#include "report_page_grid.h"
#include "report_renderer.h"

#include <QDataStream>
#include <QFile>
#include <QPageLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

const QString ReportDocument::FileSuffix = QStringLiteral("qrp");

namespace {

constexpr quint32 Magic = 0x51525054;   // "QRPT"
constexpr quint32 FormatVersion = 3;   // 2: turned texts, formatted texts, bar codes; 3: values

// Page sizes are held in tenths of a millimetre, hence the division by 10: a 2970 × 2100 page is
// wider than tall, so it becomes 210 × 297 mm paper turned landscape. FuzzyMatch lets a size close
// to a named paper take that paper.
QPageLayout layoutFor(const QSize &size)
{
    // A wide page is printed as landscape paper, so printers pick the usual paper for it.
    const bool landscape = size.width() > size.height();
    const QSizeF paper = landscape ? QSizeF(size.height() / 10.0, size.width() / 10.0)
                                   : QSizeF(size.width() / 10.0, size.height() / 10.0);
    return QPageLayout(QPageSize(paper, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch),
                       landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF());
}

// A field is quoted only when it holds the separator, a quote or a newline; inner quotes are
// doubled, so a"b;c becomes "a""b;c".
QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

bool ReportDocument::save(const QString &path, QString *error) const
{
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // save leaves an existing file as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QDataStream out(&f);
    // The stream version is pinned so that Qt types are encoded the same whatever Qt runs; load
    // pins the same one.
    out.setVersion(QDataStream::Qt_6_4);
    out << Magic << FormatVersion << qint32(pages.size());
    for (const ReportPage &page : pages) {
        out << page.size << qint32(page.primitives.size());
        for (const ReportPrimitive &p : page.primitives)
            out << p;
    }
    if (out.status() != QDataStream::Ok || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

bool ReportDocument::load(const QString &path, QString *error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return false;
    }
    QDataStream in(&f);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0;
    qint32 pageCount = 0;
    in >> magic >> version >> pageCount;
    // Every version from 1 to the current one is accepted, and readPrimitive is given the file's
    // version to read each primitive in that version's layout; a negative page count is rejected
    // here.
    if (magic != Magic || version < 1 || version > FormatVersion || pageCount < 0) {
        if (error)
            *error = QStringLiteral("不是报表文件");
        return false;
    }
    QList<ReportPage> loaded;
    // Both loops stop at the first stream error, so a truncated file that claims huge counts does
    // not keep appending empty items; the status check below then rejects it.
    for (qint32 i = 0; i < pageCount && in.status() == QDataStream::Ok; ++i) {
        ReportPage page;
        qint32 count = 0;
        in >> page.size >> count;
        for (qint32 j = 0; j < count && in.status() == QDataStream::Ok; ++j) {
            ReportPrimitive p;
            readPrimitive(in, p, int(version));
            page.primitives.append(p);
        }
        loaded.append(page);
    }
    if (in.status() != QDataStream::Ok) {
        if (error)
            *error = QStringLiteral("报表文件已损坏");
        return false;
    }
    pages = loaded;
    return true;
}

bool ReportDocument::paint(QPagedPaintDevice *device, int firstPage, int lastPage) const
{
    // The range is clamped to existing pages; an empty document or an inverted range returns false
    // before the device is touched.
    firstPage = qMax(0, firstPage);
    lastPage = qMin(lastPage, pageCount() - 1);
    if (firstPage > lastPage)
        return false;
    // The first page's layout is set before begin, because newPage is called only between pages.
    device->setPageLayout(layoutFor(pages.at(firstPage).size));
    QPainter painter;
    if (!painter.begin(device))
        return false;
    for (int i = firstPage; i <= lastPage; ++i) {
        if (i > firstPage) {
            device->setPageLayout(layoutFor(pages.at(i).size));
            device->newPage();
        }
        // The transform is reset for each page so the unit scale is not multiplied onto the
        // previous page's.
        painter.resetTransform();
        const double scale = ReportRenderer::unitScale(&painter);
        painter.scale(scale, scale);
        ReportRenderer::paintPage(&painter, pages.at(i));
    }
    if (!painter.end())
        return false;
    // Runs only after the painter has ended, once the device holds every page.
    PdfText::repairPrinted(device);
    return true;
}

bool ReportDocument::writePdf(const QString &path, QString *error) const
{
    if (isEmpty()) {
        if (error)
            *error = QStringLiteral("报表没有页面");
        return false;
    }
    QPdfWriter writer(path);
    writer.setResolution(600);
    writer.setCreator(QStringLiteral("Quendrel"));
    if (!paint(&writer, 0, pageCount() - 1)) {
        if (error)
            *error = QStringLiteral("无法写入文件：%1").arg(path);
        return false;
    }
    // Best effort: unrepaired, the file is still the whole PDF; only a few shared glyphs read
    // back as their radical or control character.
    PdfText::repairFile(path);
    return true;
}

bool ReportDocument::writeCsv(const QString &path, QString *error) const
{
    QByteArray data("\xEF\xBB\xBF");   // lets spreadsheet programs recognise UTF-8
    for (const ReportPage &page : pages) {
        const ReportPageGrid grid(page);
        for (int row = 0; row < grid.rowCount(); ++row) {
            QStringList fields;
            for (const QString &text : grid.rowTexts(row))
                fields.append(csvField(text));
            // Each row ends in CRLF, and the rows of successive pages follow one another with no
            // separating line.
            data += fields.join(QLatin1Char(';')).toUtf8() + "\r\n";
        }
    }
    QSaveFile f(path);
    // A short write counts as failure as well as a failed open or commit.
    if (!f.open(QIODevice::WriteOnly) || f.write(data) != data.size() || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
}

ReportDocument::Match ReportDocument::find(const QString &what) const
{
    return find(what, Match());
}

// An empty search text never matches. The search resumes one primitive past after on after's page,
// then starts each later page from its first primitive: after {2, 5} looks at page 2 from
// primitive 6, then pages 3 onward. Only Text and RichText primitives are searched.
ReportDocument::Match ReportDocument::find(const QString &what, const Match &after) const
{
    if (what.isEmpty())
        return {};
    int page = after.isValid() ? after.page : 0;
    int from = after.isValid() ? after.primitive + 1 : 0;
    for (; page < pageCount(); ++page, from = 0) {
        const QList<ReportPrimitive> &items = pages.at(page).primitives;
        for (int i = from; i < items.size(); ++i) {
            const ReportPrimitive::Kind kind = items.at(i).kind;
            if ((kind == ReportPrimitive::Kind::Text || kind == ReportPrimitive::Kind::RichText)
                && items.at(i).text().contains(what, Qt::CaseInsensitive))
                return { page, i };
        }
    }
    return {};
}
