#pragma once

#include "report_page.h"

#include <QList>
#include <QString>

class QPagedPaintDevice;

// A built report: its pages of positioned primitives, ready to be shown, printed, stored or
// exported. Built pages are stored in a file of their own (".qrp") and can be loaded again to
// be looked at or printed later without the data.
class ReportDocument {
public:
    static const QString FileSuffix;   // "qrp"

    QList<ReportPage> pages;

    int pageCount() const { return int(pages.size()); }
    bool isEmpty() const { return pages.isEmpty(); }

    bool save(const QString &path, QString *error) const;
    bool load(const QString &path, QString *error);

    // Paints the pages from firstPage to lastPage (0-based, inclusive) on a printer or PDF
    // writer, one device page per built page. Returns false when the device cannot be painted on.
    bool paint(QPagedPaintDevice *device, int firstPage, int lastPage) const;
    // False when the file cannot be written. Its text repair (PdfText) is best effort: a file
    // it could not repair is kept as written.
    bool writePdf(const QString &path, QString *error) const;
    // One line per row of each page (see ReportPageGrid), fields separated by ";"; UTF-8.
    bool writeCsv(const QString &path, QString *error) const;

    struct Match {
        int page = -1;
        int primitive = -1;
        bool isValid() const { return page >= 0; }
    };
    // The next text that holds what (ignoring case) after the match given; from the start for
    // an invalid one. Does not wrap around.
    Match find(const QString &what, const Match &after) const;
    Match find(const QString &what) const;
};
