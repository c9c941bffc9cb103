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
    enum class Kind { Text, Line, Rect, Picture };
    // How a picture fills its object.
    enum class Fit { KeepAspect, Stretch, Center };
    enum FrameSide { FrameLeft = 1, FrameTop = 2, FrameRight = 4, FrameBottom = 8, FrameAll = 15 };

    Kind kind = Kind::Text;
    QString name;
    int x = 0;
    int y = 0;
    int width = 300;
    int height = 50;

    // Text: literal text with [expressions].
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
    // The object prints only when this expression holds; empty: always. A shrinking object
    // that is hidden, or a text that comes out empty, closes up its line of the band.
    QString printIf;
    bool shrink = false;

    // Picture: an expression naming a field that holds the picture ("[link.field]"), or
    // embedded image data when source is empty.
    QString source;
    QByteArray imageData;
    Fit fit = Fit::KeepAspect;

    // What this version did not understand, written back unchanged.
    QXmlStreamAttributes extraAttributes;
    QStringList extraElements;

    QRect rect() const { return QRect(x, y, width, height); }
    void setRect(const QRect &r);
    // The font at its point size, with the usual Chinese face names mapped to installed faces.
    QFont font() const;
    void setFont(const QFont &font);

    static QString kindCaption(Kind kind);
    static bool isObjectElement(QStringView elementName);
    // The reader stands on the object's start element; on return it stands on its end element.
    static ReportObject read(QXmlStreamReader &reader);
    void write(QXmlStreamWriter &writer) const;
};
