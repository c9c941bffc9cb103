// A PDF file as another program reads it: its text through pdftotext and its page sizes through
// pdfinfo (both poppler-utils), so that tests check what a reader of the file gets.
#pragma once

#include <QDebug>
#include <QList>
#include <QProcess>
#include <QRegularExpression>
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
