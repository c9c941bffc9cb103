/*
 * Turns a built page primitive into plain text, decides which primitives a page break must keep in
 * one piece, shifts all of its geometry, and writes and reads it on a QDataStream. The writer
 * always puts out the newest layout, while readPrimitive takes a format version and reads only the
 * fields that version stored. It marks the stream as corrupt when the kind or the line count is
 * out of range.
 */
#include "report_primitive.h"

#include <QTextDocumentFragment>

QString ReportPrimitive::text() const
{
    // Formatted text has no laid-out lines, so its plain text comes from the HTML instead.
    if (kind == Kind::RichText)
        return QTextDocumentFragment::fromHtml(html).toPlainText();
    QString out;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        out += lines.at(i).text;
        // A line break goes only after a line that ends its paragraph and is not the last. For
        // example, "ab" (wrapped), "cd", "ef" gives "abcd\nef".
        if (i + 1 < lines.size() && !lines.at(i).wrapped)
            out += QLatin1Char('\n');
    }
    return out;
}

bool ReportPrimitive::keptWhole() const
{
    // Text counts as whole only when it is turned; level text can still be split between its
    // lines.
    return kind == Kind::Image || kind == Kind::RichText || kind == Kind::Bars
        || (kind == Kind::Text && angle != 0);
}

void ReportPrimitive::translate(double dx, double dy)
{
    rect.translate(dx, dy);
    line.translate(dx, dy);
    for (TextLine &l : lines)
        l.rect.translate(dx, dy);
    for (QRectF &b : bars)
        b.translate(dx, dy);
}

QDataStream &operator<<(QDataStream &out, const ReportPrimitive &p)
{
    out << qint32(p.kind) << p.rect << p.line << qint32(p.lines.size());
    for (const ReportPrimitive::TextLine &l : p.lines)
        out << l.text << l.rect << l.wrapped;
    out << p.font << p.color << p.fill << qint32(p.hAlign) << qint32(p.frame) << p.lineWidth
        << p.image << qint32(p.fit) << p.angle << p.html << p.bars << p.value;
    return out;
}

QDataStream &operator>>(QDataStream &in, ReportPrimitive &p)
{
    // Reads as format 3, the layout operator<< writes.
    readPrimitive(in, p, 3);
    return in;
}

void readPrimitive(QDataStream &in, ReportPrimitive &p, int formatVersion)
{
    qint32 kind = 0, lineCount = 0;
    in >> kind >> p.rect >> p.line >> lineCount;
    // Format 1 had kinds only up to Image, so a higher kind in such a stream is corrupt.
    const auto last = formatVersion < 2 ? ReportPrimitive::Kind::Image : ReportPrimitive::Kind::Bars;
    if (kind < 0 || kind > qint32(last) || lineCount < 0) {
        in.setStatus(QDataStream::ReadCorruptData);
        return;
    }
    p.kind = ReportPrimitive::Kind(kind);
    p.lines.clear();
    // Stops early once the stream fails, so a damaged count does not keep appending empty lines.
    for (qint32 i = 0; i < lineCount && in.status() == QDataStream::Ok; ++i) {
        ReportPrimitive::TextLine l;
        in >> l.text >> l.rect >> l.wrapped;
        p.lines.append(l);
    }
    qint32 hAlign = 0, frame = 0, fit = 0;
    in >> p.font >> p.color >> p.fill >> hAlign >> frame >> p.lineWidth >> p.image >> fit;
    // Fields missing from older formats are not reset; they keep whatever p held before.
    if (formatVersion >= 2)
        in >> p.angle >> p.html >> p.bars;
    if (formatVersion >= 3)
        in >> p.value;
    p.hAlign = hAlign;
    p.frame = frame;
    p.fit = fit;
}
