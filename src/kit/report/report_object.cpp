/*
 * Reads and writes one report object as a single XML element named after its kind. Reading starts
 * from a default-constructed object and lets readAttribute parse each attribute. An attribute it
 * does not recognise or cannot parse, and any child element, is kept verbatim in extraAttributes
 * or extraElements. Writing omits attributes that equal the defaults or that the kind does not
 * use, then replays the kept extras, then the content text or the base64 image data. Because
 * omitted attributes read back as defaults, a template survives a read and write cycle.
 */
#include "report_object.h"

#include "report_text_layout.h"
#include "report_xml.h"

#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace {

// Built once; the writer compares against it to leave defaults out, and the reader starts from the
// same values, so a left-out attribute reads back unchanged.
const ReportObject &defaults()
{
    static const ReportObject d;
    return d;
}

// The reader and isObjectElement match element names through this same switch, so a new kind needs
// a case here and an entry in AllKinds.
QString kindElement(ReportObject::Kind kind)
{
    switch (kind) {
    case ReportObject::Kind::Text: return QStringLiteral("text");
    case ReportObject::Kind::Line: return QStringLiteral("line");
    case ReportObject::Kind::Rect: return QStringLiteral("rect");
    case ReportObject::Kind::Picture: return QStringLiteral("picture");
    case ReportObject::Kind::RichText: return QStringLiteral("richText");
    case ReportObject::Kind::Barcode: return QStringLiteral("barcode");
    case ReportObject::Kind::CrossTable: return QStringLiteral("crossTable");
    case ReportObject::Kind::AngledLabel: return QStringLiteral("angledLabel");
    case ReportObject::Kind::ChineseMoney: return QStringLiteral("chineseMoney");
    }
    return {};
}

constexpr ReportObject::Kind AllKinds[] = {
    ReportObject::Kind::Text, ReportObject::Kind::Line, ReportObject::Kind::Rect,
    ReportObject::Kind::Picture, ReportObject::Kind::RichText, ReportObject::Kind::Barcode,
    ReportObject::Kind::CrossTable, ReportObject::Kind::AngledLabel, ReportObject::Kind::ChineseMoney,
};

// One table serves both directions: reading matches the text, and writing looks up the type. A
// type missing here is written with no type attribute.
const QList<QPair<ReportObject::BarcodeType, QString>> &barcodeTypeNames()
{
    static const QList<QPair<ReportObject::BarcodeType, QString>> names = {
        { ReportObject::BarcodeType::Code128, QStringLiteral("code128") },
        { ReportObject::BarcodeType::Code39, QStringLiteral("code39") },
        { ReportObject::BarcodeType::Ean13, QStringLiteral("ean13") },
        { ReportObject::BarcodeType::QrCode, QStringLiteral("qr") },
    };
    return names;
}

// Which attributes belong to which kinds: the writer leaves out what a kind does not use.
bool hasFont(ReportObject::Kind k)
{
    return k != ReportObject::Kind::Line && k != ReportObject::Kind::Rect && k != ReportObject::Kind::Picture;
}

bool hasAlignment(ReportObject::Kind k)
{
    return k == ReportObject::Kind::Text || k == ReportObject::Kind::AngledLabel
        || k == ReportObject::Kind::ChineseMoney;
}

// Text content is kept only for kinds that have a font; the Picture kind uses its content for
// image data instead.
bool hasContentText(ReportObject::Kind k)
{
    return hasFont(k);
}

bool hasPadding(ReportObject::Kind k)
{
    return k == ReportObject::Kind::Text || k == ReportObject::Kind::ChineseMoney;
}

// Line and Rect are drawn by their own outline, so they never read or write frame sides.
bool hasFrameSides(ReportObject::Kind k)
{
    return k != ReportObject::Kind::Line && k != ReportObject::Kind::Rect;
}

// HCenter is tested before Right, and any other flags print as "left", so the writer compares
// alignments by these words rather than by raw flags.
QString hAlignText(Qt::Alignment a)
{
    if (a & Qt::AlignHCenter)
        return QStringLiteral("center");
    if (a & Qt::AlignRight)
        return QStringLiteral("right");
    return QStringLiteral("left");
}

QString vAlignText(Qt::Alignment a)
{
    if (a & Qt::AlignVCenter)
        return QStringLiteral("middle");
    if (a & Qt::AlignBottom)
        return QStringLiteral("bottom");
    return QStringLiteral("top");
}

// Sides are written in the order l, t, r, b; for example, FrameLeft|FrameBottom gives "lb", and 0
// gives an empty text.
QString frameText(int frame)
{
    QString s;
    if (frame & ReportObject::FrameLeft)
        s += QLatin1Char('l');
    if (frame & ReportObject::FrameTop)
        s += QLatin1Char('t');
    if (frame & ReportObject::FrameRight)
        s += QLatin1Char('r');
    if (frame & ReportObject::FrameBottom)
        s += QLatin1Char('b');
    return s;
}

// Any letter other than l, t, r, b rejects the whole value, leaving frame untouched; an empty
// value is accepted as no sides.
bool parseFrame(QStringView text, int *frame)
{
    int f = 0;
    for (QChar c : text) {
        switch (c.unicode()) {
        case 'l': f |= ReportObject::FrameLeft; break;
        case 't': f |= ReportObject::FrameTop; break;
        case 'r': f |= ReportObject::FrameRight; break;
        case 'b': f |= ReportObject::FrameBottom; break;
        default: return false;
        }
    }
    *frame = f;
    return true;
}

// Opaque colours are written as #rrggbb and translucent ones as #aarrggbb, so alpha is kept only
// when it matters.
QString colorText(const QColor &c)
{
    return c.name(c.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb);
}

QString fitText(ReportObject::Fit fit)
{
    switch (fit) {
    case ReportObject::Fit::KeepAspect: return QStringLiteral("keepAspect");
    case ReportObject::Fit::Stretch: return QStringLiteral("stretch");
    case ReportObject::Fit::Center: return QStringLiteral("center");
    }
    return {};
}

// An unreadable colour text returns false and leaves the colour unchanged.
bool parseColor(QStringView text, QColor *color)
{
    const QColor c = QColor::fromString(text);
    if (!c.isValid())
        return false;
    *color = c;
    return true;
}

// Declared ahead because readAttribute falls through to them for the two add-in kinds.
bool readBarcodeAttribute(ReportObject &o, QStringView name, QStringView value);
bool readCrossTableAttribute(ReportObject &o, QStringView name, QStringView value);

// Each known attribute either parses or stays an unknown attribute, so a value this version
// cannot read is never lost.
bool readAttribute(ReportObject &o, QStringView name, QStringView value)
{
    if (name == u"name") {
        o.name = value.toString();
        return true;
    }
    if (name == u"x")
        return reportXmlInt(value, &o.x);
    if (name == u"y")
        return reportXmlInt(value, &o.y);
    if (name == u"width")
        return reportXmlInt(value, &o.width);
    if (name == u"height")
        return reportXmlInt(value, &o.height);
    if (name == u"font") {
        o.fontFamily = value.toString();
        return true;
    }
    // A size that is not positive is refused, as are a negative line width and a negative padding
    // below.
    if (name == u"size")
        return reportXmlDouble(value, &o.fontSize) && o.fontSize > 0;
    if (name == u"bold")
        return reportXmlBool(value, &o.bold);
    if (name == u"italic")
        return reportXmlBool(value, &o.italic);
    if (name == u"underline")
        return reportXmlBool(value, &o.underline);
    if (name == u"color")
        return parseColor(value, &o.color);
    if (name == u"fill")
        return parseColor(value, &o.fill);
    if (name == u"align") {
        if (value == u"left")
            o.hAlign = Qt::AlignLeft;
        else if (value == u"center")
            o.hAlign = Qt::AlignHCenter;
        else if (value == u"right")
            o.hAlign = Qt::AlignRight;
        else
            return false;
        return true;
    }
    if (name == u"valign") {
        if (value == u"top")
            o.vAlign = Qt::AlignTop;
        else if (value == u"middle")
            o.vAlign = Qt::AlignVCenter;
        else if (value == u"bottom")
            o.vAlign = Qt::AlignBottom;
        else
            return false;
        return true;
    }
    if (name == u"wrap")
        return reportXmlBool(value, &o.wordWrap);
    if (name == u"stretch")
        return reportXmlBool(value, &o.stretch);
    if (name == u"format") {
        o.format = value.toString();
        return true;
    }
    if (name == u"frame")
        return parseFrame(value, &o.frame);
    if (name == u"lineWidth")
        return reportXmlInt(value, &o.lineWidth) && o.lineWidth >= 0;
    // Padding is read only for kinds that use it; on any other kind the name falls through to the
    // later checks and ends up kept as an unknown attribute.
    if (name == u"padding" && hasPadding(o.kind))
        return reportXmlInt(value, &o.padding) && o.padding >= 0;
    if (name == u"printIf") {
        o.printIf = value.toString();
        return true;
    }
    if (name == u"shrink")
        return reportXmlBool(value, &o.shrink);
    if (name == u"source") {
        o.source = value.toString();
        return true;
    }
    if (name == u"fit") {
        if (value == u"keepAspect")
            o.fit = ReportObject::Fit::KeepAspect;
        else if (value == u"stretch")
            o.fit = ReportObject::Fit::Stretch;
        else if (value == u"center")
            o.fit = ReportObject::Fit::Center;
        else
            return false;
        return true;
    }
    // The add-in attributes belong to their kinds; on another kind they stay unknown and kept.
    using K = ReportObject::Kind;
    // On any kind other than AngledLabel, angle returns false and is kept as an extra.
    if (name == u"angle")
        return o.kind == K::AngledLabel && reportXmlDouble(value, &o.angle);
    // Every name not matched above reaches the barcode or cross-table reader only for those kinds;
    // on any other kind it returns false.
    if (o.kind == K::Barcode)
        return readBarcodeAttribute(o, name, value);
    if (o.kind == K::CrossTable)
        return readCrossTableAttribute(o, name, value);
    return false;
}

bool readBarcodeAttribute(ReportObject &o, QStringView name, QStringView value)
{
    if (name == u"type") {
        // A type name missing from the table returns false, so the attribute is kept and the type
        // stays at its default.
        for (const auto &t : barcodeTypeNames()) {
            if (value == t.second) {
                o.barcodeType = t.first;
                return true;
            }
        }
        return false;
    }
    if (name == u"showText")
        return reportXmlBool(value, &o.showText);
    return false;
}

bool readCrossTableAttribute(ReportObject &o, QStringView name, QStringView value)
{
    if (name == u"link") {
        o.link = value.toString();
        return true;
    }
    if (name == u"rowField") {
        o.rowField = value.toString();
        return true;
    }
    if (name == u"columnField") {
        o.columnField = value.toString();
        return true;
    }
    if (name == u"valueField") {
        o.valueField = value.toString();
        return true;
    }
    if (name == u"function") {
        // Only "count" and "sum" are read; any other function name stays as an unknown attribute.
        if (value == u"count")
            o.cellFunction = ReportObject::CellFunction::Count;
        else if (value == u"sum")
            o.cellFunction = ReportObject::CellFunction::Sum;
        else
            return false;
        return true;
    }
    // The header width may be 0, but the cell width and height must be positive.
    if (name == u"headerWidth")
        return reportXmlInt(value, &o.headerWidth) && o.headerWidth >= 0;
    if (name == u"cellWidth")
        return reportXmlInt(value, &o.cellWidth) && o.cellWidth > 0;
    if (name == u"cellHeight")
        return reportXmlInt(value, &o.cellHeight) && o.cellHeight > 0;
    return false;
}

} // namespace

void ReportObject::setRect(const QRect &r)
{
    x = r.x();
    y = r.y();
    width = r.width();
    height = r.height();
}

// A negative padding means none was set, so the layout's own default margins apply; the writer
// likewise writes padding only when it is 0 or more.
double ReportObject::paddingX() const
{
    return padding >= 0 ? padding : ReportTextLayout::PaddingX;
}

double ReportObject::paddingY() const
{
    return padding >= 0 ? padding : ReportTextLayout::PaddingY;
}

QFont ReportObject::font() const
{
    // Templates name the faces of the Chinese office; map them once to the faces installed here.
    static const bool substituted = [] {
        const QString serif = QStringLiteral("Noto Serif CJK SC");
        const QString sans = QStringLiteral("Noto Sans CJK SC");
        QFont::insertSubstitution(QStringLiteral("宋体"), serif);
        QFont::insertSubstitution(QStringLiteral("新宋体"), serif);
        QFont::insertSubstitution(QStringLiteral("仿宋"), serif);
        QFont::insertSubstitution(QStringLiteral("仿宋_GB2312"), serif);
        QFont::insertSubstitution(QStringLiteral("楷体"), serif);
        QFont::insertSubstitution(QStringLiteral("楷体_GB2312"), serif);
        QFont::insertSubstitution(QStringLiteral("黑体"), sans);
        QFont::insertSubstitution(QStringLiteral("微软雅黑"), sans);
        return true;
    }();
    Q_UNUSED(substituted);
    QFont f(fontFamily);
    f.setPointSizeF(fontSize);
    f.setBold(bold);
    f.setItalic(italic);
    f.setUnderline(underline);
    // Layout and painting happen at different resolutions; unhinted metrics keep them alike.
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

void ReportObject::setFont(const QFont &f)
{
    fontFamily = f.family();
    // A font sized in pixels reports a point size of -1, so the old size is kept instead of taking
    // a size that is not positive.
    if (f.pointSizeF() > 0)
        fontSize = f.pointSizeF();
    bold = f.bold();
    italic = f.italic();
    underline = f.underline();
}

QString ReportObject::kindCaption(Kind kind)
{
    switch (kind) {
    case Kind::Text: return QStringLiteral("文本");
    case Kind::Line: return QStringLiteral("线条");
    case Kind::Rect: return QStringLiteral("矩形框");
    case Kind::Picture: return QStringLiteral("图片");
    case Kind::RichText: return QStringLiteral("格式文本");
    case Kind::Barcode: return QStringLiteral("条码");
    case Kind::CrossTable: return QStringLiteral("交叉表");
    case Kind::AngledLabel: return QStringLiteral("斜排文字");
    case Kind::ChineseMoney: return QStringLiteral("大写金额");
    }
    return {};
}

bool ReportObject::isTextual() const
{
    return kind == Kind::Text || kind == Kind::AngledLabel || kind == Kind::ChineseMoney;
}

bool ReportObject::isObjectElement(QStringView elementName)
{
    for (Kind k : AllKinds) {
        if (elementName == kindElement(k))
            return true;
    }
    return false;
}

ReportObject ReportObject::read(QXmlStreamReader &reader)
{
    ReportObject o;
    const QStringView element = reader.name();
    // An element name that matches no kind leaves kind at its default.
    for (Kind k : AllKinds) {
        if (element == kindElement(k))
            o.kind = k;
    }
    // The qualified name keeps any prefix, so a kept attribute is written back under the same
    // name.
    for (const QXmlStreamAttribute &a : reader.attributes()) {
        if (!readAttribute(o, a.qualifiedName(), a.value()))
            o.extraAttributes.append(a);
    }
    // Beside an unknown child element, blank pieces are the writer's indentation, not text.
    QStringList pieces;
    QList<bool> blank;
    // The first end element met ends the object; start elements met on the way become kept extra
    // elements.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement())
            break;
        if (reader.isCharacters()) {
            pieces.append(reader.text().toString());
            blank.append(reader.isWhitespace());
        } else if (reader.isStartElement()) {
            o.extraElements.append(reportXmlCaptureElement(reader));
        }
    }
    QString content;
    // Blank pieces are dropped only when the element also has kept children; without children even
    // a text of only spaces is kept as content.
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        if (!(blank.at(i) && !o.extraElements.isEmpty()))
            content += pieces.at(i);
    }
    // Any other kind drops its content.
    if (hasContentText(o.kind))
        o.text = content;
    else if (o.kind == Kind::Picture)
        o.imageData = QByteArray::fromBase64(content.trimmed().toLatin1());
    return o;
}

void ReportObject::write(QXmlStreamWriter &w) const
{
    const ReportObject &d = defaults();
    w.writeStartElement(kindElement(kind));
    // A name is written only when set, while the geometry is always written.
    if (!name.isEmpty())
        w.writeAttribute(QStringLiteral("name"), name);
    w.writeAttribute(QStringLiteral("x"), QString::number(x));
    w.writeAttribute(QStringLiteral("y"), QString::number(y));
    w.writeAttribute(QStringLiteral("width"), QString::number(width));
    w.writeAttribute(QStringLiteral("height"), QString::number(height));
    if (hasFont(kind)) {
        if (fontFamily != d.fontFamily)
            w.writeAttribute(QStringLiteral("font"), fontFamily);
        if (fontSize != d.fontSize)
            w.writeAttribute(QStringLiteral("size"), QString::number(fontSize));
        // Bold, italic and underline are written only when set.
        if (bold)
            w.writeAttribute(QStringLiteral("bold"), reportXmlBoolText(bold));
        if (italic)
            w.writeAttribute(QStringLiteral("italic"), reportXmlBoolText(italic));
        if (underline)
            w.writeAttribute(QStringLiteral("underline"), reportXmlBoolText(underline));
    }
    // Colour is compared with the default for every kind; fill is written only when valid, so an
    // invalid fill reads back as no fill.
    if (color != d.color)
        w.writeAttribute(QStringLiteral("color"), colorText(color));
    if (fill.isValid())
        w.writeAttribute(QStringLiteral("fill"), colorText(fill));
    if (hasAlignment(kind)) {
        // Compared by word, so alignment flags that map to the default word are left out.
        if (hAlignText(hAlign) != hAlignText(d.hAlign))
            w.writeAttribute(QStringLiteral("align"), hAlignText(hAlign));
        if (vAlignText(vAlign) != vAlignText(d.vAlign))
            w.writeAttribute(QStringLiteral("valign"), vAlignText(vAlign));
        if (wordWrap != d.wordWrap)
            w.writeAttribute(QStringLiteral("wrap"), reportXmlBoolText(wordWrap));
    }
    if (stretch)
        w.writeAttribute(QStringLiteral("stretch"), reportXmlBoolText(stretch));
    if (!format.isEmpty())
        w.writeAttribute(QStringLiteral("format"), format);
    // Frame sides are left out when there are none, and always for Line and Rect.
    if (hasFrameSides(kind) && frame != 0)
        w.writeAttribute(QStringLiteral("frame"), frameText(frame));
    if (lineWidth != d.lineWidth)
        w.writeAttribute(QStringLiteral("lineWidth"), QString::number(lineWidth));
    if (hasPadding(kind) && padding >= 0)
        w.writeAttribute(QStringLiteral("padding"), QString::number(padding));
    if (!printIf.isEmpty())
        w.writeAttribute(QStringLiteral("printIf"), printIf);
    if (shrink)
        w.writeAttribute(QStringLiteral("shrink"), reportXmlBoolText(shrink));
    if (kind == Kind::Picture) {
        if (!source.isEmpty())
            w.writeAttribute(QStringLiteral("source"), source);
        if (fit != d.fit)
            w.writeAttribute(QStringLiteral("fit"), fitText(fit));
    }
    // The angle is written for every AngledLabel, even when it is 0.
    if (kind == Kind::AngledLabel)
        w.writeAttribute(QStringLiteral("angle"), QString::number(angle));
    if (kind == Kind::Barcode) {
        for (const auto &t : barcodeTypeNames()) {
            if (t.first == barcodeType)
                w.writeAttribute(QStringLiteral("type"), t.second);
        }
        if (showText != d.showText)
            w.writeAttribute(QStringLiteral("showText"), reportXmlBoolText(showText));
    }
    // link, rowField, columnField and function are always written for a cross table, even when
    // empty; valueField only when set.
    if (kind == Kind::CrossTable) {
        w.writeAttribute(QStringLiteral("link"), link);
        w.writeAttribute(QStringLiteral("rowField"), rowField);
        w.writeAttribute(QStringLiteral("columnField"), columnField);
        if (!valueField.isEmpty())
            w.writeAttribute(QStringLiteral("valueField"), valueField);
        w.writeAttribute(QStringLiteral("function"),
                         cellFunction == CellFunction::Count ? QStringLiteral("count") : QStringLiteral("sum"));
        if (headerWidth != d.headerWidth)
            w.writeAttribute(QStringLiteral("headerWidth"), QString::number(headerWidth));
        if (cellWidth != d.cellWidth)
            w.writeAttribute(QStringLiteral("cellWidth"), QString::number(cellWidth));
        if (cellHeight != d.cellHeight)
            w.writeAttribute(QStringLiteral("cellHeight"), QString::number(cellHeight));
    }
    // Kept attributes must follow the known ones and precede any child or character data, since
    // the XML writer accepts attributes only before content.
    for (const QXmlStreamAttribute &a : extraAttributes)
        w.writeAttribute(a.qualifiedName().toString(), a.value().toString());
    for (const QString &xml : extraElements)
        reportXmlReplayElement(w, xml);
    // Embedded image data is written only when there is no source, so a Picture with a source
    // loses its data on write.
    if (hasContentText(kind) && !text.isEmpty())
        w.writeCharacters(text);
    else if (kind == Kind::Picture && source.isEmpty() && !imageData.isEmpty())
        w.writeCharacters(QString::fromLatin1(imageData.toBase64()));
    w.writeEndElement();
}
