#pragma once

#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QImage>
#include <QLineF>
#include <QList>
#include <QRectF>
#include <QString>
#include <QVariant>

// One positioned piece of a built page. Coordinates are tenths of a millimetre from the
// page's top-left corner; fonts carry their size in points.
struct ReportPrimitive {
    enum class Kind { Text, Line, Rect, Image, RichText, Bars };
    // Text is laid out once, when the page is built, so that screen, printer and PDF show the
    // same line breaks and a split text keeps exactly its own lines.
    struct TextLine {
        QString text;
        QRectF rect;
        bool wrapped = false;   // the next line goes on with the same paragraph
    };

    Kind kind = Kind::Text;
    QRectF rect;
    QLineF line;             // Line
    QList<TextLine> lines;   // Text
    QFont font;
    QColor color = QColor(Qt::black);
    QColor fill;             // invalid: transparent
    int hAlign = Qt::AlignLeft;
    int frame = 0;           // ReportObject::FrameSide flags
    double lineWidth = 2;
    QImage image;            // Image
    int fit = 0;             // ReportObject::Fit
    double angle = 0;        // Text: degrees counter-clockwise about the centre of rect; the
                             // lines stand in the unturned box around that centre
    QString html;            // RichText, with its expressions already evaluated
    QList<QRectF> bars;      // Bars: the dark modules of a bar code, filled as one shape
    QVariant value;          // Text: what it shows when it is one expression alone, as the data
                             // held it (a number stays a number in a sheet); null otherwise

    // What a page break must not cut: it moves above or below it.
    bool keptWhole() const;
    // The text as written: wrapped lines joined again, paragraphs separated by line breaks.
    QString text() const;
    void translate(double dx, double dy);
};

// Stored pages: the current format. Format 1 knew neither turned text, formatted text nor
// bar codes, format 2 no values; readPrimitive still reads them.
QDataStream &operator<<(QDataStream &out, const ReportPrimitive &p);
QDataStream &operator>>(QDataStream &in, ReportPrimitive &p);
void readPrimitive(QDataStream &in, ReportPrimitive &p, int formatVersion);
