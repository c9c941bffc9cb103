// A PDF file as another program reads it: its text through pdftotext, its page sizes through
// pdfinfo and its pages as pictures through pdftoppm (all poppler-utils), so that tests check
// what a reader of the file gets.
#pragma once

#include <QDebug>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QProcess>
#include <QRegularExpression>
#include <QDir>
#include <QSizeF>
#include <QString>
#include <QStringList>

// What pdftotext made of a file: whether it ran and succeeded, its text and its complaints.
struct PdfTextRead {
    bool ok = false;
    QString text;
    QString errors;
};

// Runs pdftotext on `path` with `options` (e.g. -raw, -layout) before the file name, reading UTF-8.
inline PdfTextRead readPdfText(const QString &path, const QStringList &options = {})
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"),
            QStringList(options) << QStringLiteral("-enc") << QStringLiteral("UTF-8") << path << QStringLiteral("-"));
    PdfTextRead read;
    read.ok = p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    read.text = QString::fromUtf8(p.readAllStandardOutput());
    read.errors = QString::fromUtf8(p.readAllStandardError());
    if (!read.ok)
        read.errors.prepend(QStringLiteral("pdftotext (poppler-utils) failed: "));
    return read;
}

// The text of a PDF file as pdftotext reads it; a failure is warned of and gives what was read.
inline QString pdfText(const QString &path, const QStringList &options = {})
{
    const PdfTextRead read = readPdfText(path, options);
    if (!read.ok)
        qWarning().noquote() << read.errors;
    return read.text;
}

// The size of each page of a PDF file in points, as pdfinfo reads it.
inline QList<QSizeF> pdfPageSizes(const QString &path)
{
    QProcess p;
    p.start(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                        QStringLiteral("9999"), path});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        qWarning() << "pdfinfo (poppler-utils) failed:" << p.readAllStandardError();
    QList<QSizeF> sizes;
    static const QRegularExpression line(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(QString::fromUtf8(p.readAllStandardOutput())); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        sizes << QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble());
    }
    return sizes;
}

// A word as pdftotext -bbox places it: its text and its box in points from the page's top left.
struct PdfWord {
    QString text;
    QRectF box;
};

// The words of each page, with the page sizes in points.
struct PdfWords {
    QList<QSizeF> pageSizes;
    QList<QList<PdfWord>> pages;
};

inline PdfWords pdfWords(const QString &path)
{
    PdfWords words;
    QXmlStreamReader xml(pdfText(path, {QStringLiteral("-bbox")}));
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QLatin1String("page")) {
            words.pageSizes << QSizeF(a.value(QLatin1String("width")).toDouble(), a.value(QLatin1String("height")).toDouble());
            words.pages << QList<PdfWord>();
        } else if (xml.name() == QLatin1String("word") && !words.pages.isEmpty()) {
            const QRectF box(QPointF(a.value(QLatin1String("xMin")).toDouble(), a.value(QLatin1String("yMin")).toDouble()),
                             QPointF(a.value(QLatin1String("xMax")).toDouble(), a.value(QLatin1String("yMax")).toDouble()));
            words.pages.last() << PdfWord{xml.readElementText(), box};
        }
    }
    return words;
}

// Each page rendered by pdftoppm at `dpi`, in grey.
inline QList<QImage> pdfPageImages(const QString &path, int dpi)
{
    QTemporaryDir dir;
    QProcess p;
    p.start(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                        QStringLiteral("-png"), path, dir.filePath(QStringLiteral("page"))});
    if (!p.waitForFinished(120000) || p.exitCode() != 0)
        qWarning() << "pdftoppm (poppler-utils) failed:" << p.readAllStandardError();
    QList<QImage> images;
    QStringList files = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString &file : files)
        images << QImage(dir.filePath(file));
    return images;
}

// The box of a page's ink (pixels darker than near-white); empty for a blank page.
inline QRect inkBox(const QImage &page)
{
    const QImage grey = page.convertToFormat(QImage::Format_Grayscale8);
    int left = grey.width(), right = -1, top = grey.height(), bottom = -1;
    for (int y = 0; y < grey.height(); ++y) {
        const uchar *line = grey.constScanLine(y);
        for (int x = 0; x < grey.width(); ++x) {
            if (line[x] < 240) {
                left = qMin(left, x);
                right = qMax(right, x);
                top = qMin(top, y);
                bottom = qMax(bottom, y);
            }
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}
