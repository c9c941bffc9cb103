#pragma once

#include <QByteArray>
#include <QColor>
#include <QFont>
#include <QRect>
#include <QString>
#include <QStringList>
#include <QXmlStreamAttributes>

class QXmlStreamReader;
class QXmlStreamWriter;

// One object placed on a band. Lengths are tenths of a millimetre, relative to the band's
// top-left corner; font sizes are points.
struct ReportObject {
    // The add-in kinds after Picture: formatted text, bar codes, cross tables, text at an
    // angle and amounts in Chinese capital numerals.
    enum class Kind { Text, Line, Rect, Picture, RichText, Barcode, CrossTable, AngledLabel, ChineseMoney };
    enum class BarcodeType { Code128, Code39, Ean13, QrCode };
    // What a cross table's cells hold.
    enum class CellFunction { Count, Sum };
    // How a picture fills its object.
    enum class Fit { KeepAspect, Stretch, Center };
    enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

    Kind kind = Kind::Text;
    QString name;
    int x = 0;
    int y = 0;
    int width = 300;
    int height = 50;

    // Text, angled label: literal text with [expressions]. Rich text: HTML with [expressions]
    // in its text. Bar code, Chinese amount: the value as a text, usually one [expression].
    // Cross table: the caption of its top-left cell.
    QString text;
    QString fontFamily = QStringLiteral("宋体");
    double fontSize = 10.5;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    QColor color = QColor(Qt::black);
    QColor fill;   // invalid: transparent
    Qt::Alignment hAlign = Qt::AlignLeft;
    Qt::Alignment vAlign = Qt::AlignTop;
    bool wordWrap = true;
    // Text grows to show all of its text; any stretching object grows with its band.
    bool stretch = false;
    QString format;   // display format of the values: a date pattern or a number pattern
    int frame = 0;    // FrameSide flags (text, picture); a rectangle always has its frame
    int lineWidth = 2;
    // Text, Chinese amount: the room between the edges and the text on every side; -1: the
    // engine's own (ReportTextLayout::PaddingX and PaddingY), which leaves a framed cell's text
    // close to its lines.
    int padding = -1;
    // The object prints only when this expression holds; empty: always. A shrinking object
    // that is hidden, or a text that comes out empty, closes up its line of the band.
    QString printIf;
    bool shrink = false;

    // Picture: an expression naming a field that holds the picture ("[link.field]"), or
    // embedded image data when source is empty.
    QString source;
    QByteArray imageData;
    Fit fit = Fit::KeepAspect;

    // Angled label: degrees, counter-clockwise, about the centre of its frame.
    double angle = 90;

    // Bar code.
    BarcodeType barcodeType = BarcodeType::Code128;
    bool showText = true;   // the human-readable text under the bars

    // Cross table: rows and columns are the values of two fields of the link's dataset, each
    // cell the count of its rows or the sum of a third field; totals on the right and below.
    QString link;
    QString rowField;
    QString columnField;
    QString valueField;
    CellFunction cellFunction = CellFunction::Sum;
    int headerWidth = 300;   // the row titles
    int cellWidth = 200;
    int cellHeight = 60;

    // What this version did not understand, written back unchanged.
    QXmlStreamAttributes extraAttributes;
    QStringList extraElements;

    QRect rect() const { return QRect(x, y, width, height); }
    void setRect(const QRect &r);
    // The font at its point size, with the usual Chinese face names mapped to installed faces.
    QFont font() const;
    void setFont(const QFont &font);
    double paddingX() const;
    double paddingY() const;

    // Text, angled label and Chinese amount: objects that print their text in one font.
    bool isTextual() const;
    static QString kindCaption(Kind kind);
    static bool isObjectElement(QStringView elementName);
    // The reader stands on the object's start element; on return it stands on its end element.
    static ReportObject read(QXmlStreamReader &reader);
    void write(QXmlStreamWriter &writer) const;
};
