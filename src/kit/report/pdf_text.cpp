/*
 * Rewrites the ToUnicode character maps of a PDF written by Qt, so that a glyph which stands for
 * several characters reads back as the one Chinese text most likely holds when the text is copied
 * or searched. For each font whose dictionary names a /BaseFont and a /ToUnicode stream, the
 * installed family behind the name is asked for the glyph of every BMP character, and the
 * characters sharing a glyph are ranked; this is cached per font name. The map stream, found
 * through the cross-reference table, is parsed, its single-character entries are swapped for the
 * preferred ones, and it is written back as bfchar blocks. The new streams are spliced into a copy
 * of the file, and every table offset and the startxref value are moved by how much the bytes
 * before them grew. A font whose stream cannot be read is skipped; a file whose table cannot be
 * read, or whose edits overlap, comes back unchanged.
 */
#include "pdf_text.h"

#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPrinter>
#include <QRawFont>
#include <QRegularExpression>
#include <QSaveFile>

#include <algorithm>
#include <cctype>

namespace {

// How likely Chinese text holds a character, among those that share one glyph.
int preference(char16_t c)
{
    // Ranks matter only against other characters of the same glyph: a glyph reached from a radical
    // (1) and an ideograph (4) goes to the ideograph.
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF))
        return 4;   // ideographs
    if ((c >= 0x3000 && c <= 0x303F) || (c >= 0xFF01 && c <= 0xFF5E) || (c >= 0xFFE0 && c <= 0xFFE6))
        return 3;   // Chinese punctuation, full-width forms
    if ((c >= 0x2E80 && c <= 0x2FDF) || (c >= 0x31C0 && c <= 0x31EF))
        return 1;   // radicals and strokes
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F))
        return 0;   // control characters
    return 2;
}

// For one font: the character that the engine's reversed map finds first for a glyph, mapped to
// the character of that glyph that Chinese text most likely holds, where the two differ.
using Preferred = QHash<char16_t, char16_t>;

Preferred preferredOf(const QRawFont &font)
{
    // Position c holds character c, so glyphs[c] below is the glyph of c; position 0 and the
    // surrogate positions keep U+FFFF, so no two positions combine into one character.
    QString all(0x10000, QChar(0xFFFF));
    for (int c = 1; c < 0x10000; ++c) {
        if (c < 0xD800 || c > 0xDFFF)
            all[c] = QChar(char16_t(c));
    }
    const QList<quint32> glyphs = font.glyphIndexesForString(all);
    QHash<quint32, QPair<char16_t, char16_t>> firstAndBest;   // by glyph
    for (int c = 1; c < glyphs.size() && c < 0x10000; ++c) {
        // Glyph 0 is the font's missing glyph, shared by every character the font lacks, so it
        // says nothing about sharing.
        if (glyphs[c] == 0 || (c >= 0xD800 && c <= 0xDFFF))
            continue;
        auto it = firstAndBest.find(glyphs[c]);
        // Codes run upwards, so the first character recorded is the lowest code with this glyph; a
        // later one replaces the best only with a strictly higher rank, so ties keep the earlier.
        if (it == firstAndBest.end())
            firstAndBest.insert(glyphs[c], {char16_t(c), char16_t(c)});
        else if (preference(char16_t(c)) > preference(it->second))
            it->second = char16_t(c);
    }
    Preferred out;
    // Only differing pairs go in: U+2F08 (rank 1) met first and U+4EBA (rank 4) later on one glyph
    // give the entry 2F08 -> 4EBA.
    for (const auto &pair : std::as_const(firstAndBest)) {
        if (pair.first != pair.second)
            out.insert(pair.first, pair.second);
    }
    return out;
}

// The installed family a PDF font name ("NotoSansCJKsc-Regular", "ABCDEF+DejaVuSans-Bold")
// stands for, or none.
QString familyOf(const QByteArray &baseFont)
{
    QString name = QString::fromLatin1(baseFont);
    // A subset tag of six letters and '+' is dropped, then everything from the first '-':
    // "ABCDEF+DejaVuSans-Bold" gives "DejaVuSans".
    if (name.size() > 7 && name.at(6) == QLatin1Char('+'))
        name = name.mid(7);
    name = name.section(QLatin1Char('-'), 0, 0);
    // Built on the first call from the families installed then, keyed without spaces and in lower
    // case ("DejaVu Sans" under "dejavusans").
    static QHash<QString, QString> families;
    if (families.isEmpty()) {
        for (const QString &family : QFontDatabase::families())
            families.insert(QString(family).remove(QLatin1Char(' ')).toLower(), family);
    }
    return families.value(name.toLower());
}

const Preferred &preferredFor(const QByteArray &baseFont)
{
    // Holds every name asked for, an empty map included, so a font with no installed family is
    // looked up once.
    static QHash<QByteArray, Preferred> cache;
    auto it = cache.find(baseFont);
    if (it == cache.end()) {
        Preferred preferred;
        const QString family = familyOf(baseFont);
        if (!family.isEmpty()) {
            QFont font(family);
            // Only "Bold" in the name picks a style; any other style takes the regular face.
            font.setBold(baseFont.contains("Bold"));
            const QRawFont raw = QRawFont::fromFont(font);
            // fromFont may fall back to another family; the glyphs of that one would not describe
            // the embedded font, so the map then stays empty and nothing of this font changes.
            if (raw.isValid() && raw.familyName() == family)
                preferred = preferredOf(raw);
        }
        it = cache.insert(baseFont, preferred);
    }
    return *it;
}

// --- The character map of one font: code (glyph) -> characters, as a CMap stream states it.

QList<QByteArray> tokens(const QByteArray &text)
{
    // Splits CMap text into hex strings kept whole with their brackets, single '[' and ']', and
    // runs up to whitespace or a delimiter; a '%' comment is dropped to its line end, and a '<'
    // with no '>' after it ends the list.
    QList<QByteArray> out;
    qsizetype i = 0;
    while (i < text.size()) {
        const char c = text.at(i);
        if (c == '<') {
            const qsizetype end = text.indexOf('>', i);
            if (end < 0)
                break;
            out.append(text.mid(i, end - i + 1));
            i = end + 1;
        } else if (c == '[' || c == ']') {
            out.append(QByteArray(1, c));
            ++i;
        } else if (c == '%') {
            while (i < text.size() && text.at(i) != '\n' && text.at(i) != '\r')
                ++i;
        } else if (QChar::isSpace(uchar(c))) {
            ++i;
        } else {
            qsizetype end = i;
            while (end < text.size() && !QChar::isSpace(uchar(text.at(end))) && text.at(end) != '<'
                   && text.at(end) != '[' && text.at(end) != ']')
                ++end;
            out.append(text.mid(i, end - i));
            i = end;
        }
    }
    return out;
}

bool isHex(const QByteArray &token)
{
    return token.size() >= 2 && token.startsWith('<') && token.endsWith('>');
}

uint codeOf(const QByteArray &token)
{
    // The source code as a number: "<0A1F>" gives 2591.
    return token.mid(1, token.size() - 2).toUInt(nullptr, 16);
}

QString charactersOf(const QByteArray &token)
{
    const QByteArray hex = token.mid(1, token.size() - 2);
    QString out;
    // Four hex digits per UTF-16 unit: "<4EBA0020>" gives two characters; digits short of four at
    // the end are ignored.
    for (qsizetype i = 0; i + 4 <= hex.size(); i += 4)
        out.append(QChar(char16_t(hex.mid(i, 4).toUShort(nullptr, 16))));
    return out;
}

// False when the map holds something this reader does not know.
bool readMap(const QByteArray &cmap, QMap<uint, QString> *map)
{
    const QList<QByteArray> t = tokens(cmap);
    for (qsizetype i = 0; i < t.size(); ++i) {
        // Tokens outside bf blocks, such as the codespace range, are passed over; a later entry
        // for the same code overwrites an earlier one.
        if (t[i] == "beginbfchar") {
            for (++i; i < t.size() && t[i] != "endbfchar"; i += 2) {
                if (i + 1 >= t.size() || !isHex(t[i]) || !isHex(t[i + 1]))
                    return false;
                map->insert(codeOf(t[i]), charactersOf(t[i + 1]));
            }
        } else if (t[i] == "beginbfrange") {
            for (++i; i < t.size() && t[i] != "endbfrange";) {
                if (i + 2 >= t.size() || !isHex(t[i]) || !isHex(t[i + 1]))
                    return false;
                const uint first = codeOf(t[i]);
                const uint last = codeOf(t[i + 1]);
                // A reversed range, or one over 65536 codes, is refused, which bounds the work one
                // entry can cause.
                if (last < first || last - first > 0xFFFF)
                    return false;
                // Array form: one destination per code, then a closing bracket must follow.
                if (t[i + 2] == "[") {
                    i += 3;
                    for (uint code = first; code <= last; ++code, ++i) {
                        if (i >= t.size() || !isHex(t[i]))
                            return false;
                        map->insert(code, charactersOf(t[i]));
                    }
                    if (i >= t.size() || t[i] != "]")
                        return false;
                    ++i;
                } else if (isHex(t[i + 2])) {
                    const QString start = charactersOf(t[i + 2]);
                    if (start.isEmpty())
                        return false;
                    // Incrementing form: the last unit of the start grows with the code, so <0010>
                    // <0012> <4E00> maps 0010, 0011, 0012 to 4E00, 4E01, 4E02.
                    for (uint code = first; code <= last; ++code) {
                        QString s = start;
                        s.back() = QChar(char16_t(s.back().unicode() + (code - first)));
                        map->insert(code, s);
                    }
                    i += 3;
                } else {
                    return false;
                }
            }
        }
    }
    return true;
}

QByteArray hex4(uint value)
{
    // Upper-case hex padded to four digits: 10 gives "000A".
    return QByteArray::number(value, 16).toUpper().rightJustified(4, '0');
}

// The map written again with each shared glyph read as its preferred character; empty when
// nothing changes.
QByteArray repairedMap(const QByteArray &cmap, const Preferred &preferred)
{
    const qsizetype begin = cmap.indexOf("begincmap");
    const qsizetype end = cmap.indexOf("endcmap");
    if (begin < 0 || end < begin)
        return {};
    // The entries start at the count before the first "beginbf...".
    const qsizetype firstEntries = cmap.indexOf("beginbf", begin);
    if (firstEntries < 0 || firstEntries > end)
        return {};
    // The replaced part starts at the line holding the first "beginbf", so the count before it is
    // replaced too; the header before it (codespace and the rest) is kept byte for byte.
    qsizetype head = cmap.lastIndexOf('\n', firstEntries);
    if (head < begin)
        return {};
    ++head;
    QMap<uint, QString> map;
    if (!readMap(cmap.mid(head, end - head), &map))
        return {};
    bool changed = false;
    for (auto it = map.begin(); it != map.end(); ++it) {
        // Code 0 and destinations of several characters, such as ligatures, keep their text.
        if (it.key() == 0 || it->size() != 1)
            continue;
        const char16_t c = it->at(0).unicode();
        char16_t better = preferred.value(c, c);
        if (better == c && preference(c) == 0 && c != 0)
            better = u' ';   // whatever a font draws for a control character is a blank
        if (better != c) {
            *it = QString(QChar(better));
            changed = true;
        }
    }
    // An empty result tells the caller to leave this stream's bytes alone.
    if (!changed)
        return {};
    QByteArray entries;
    QByteArray chunk;
    int count = 0;
    // A block takes at most 100 entries, as the CMap format allows no more in one block.
    auto flush = [&] {
        if (count > 0)
            entries += QByteArray::number(count) + " beginbfchar\n" + chunk + "endbfchar\n";
        chunk.clear();
        count = 0;
    };
    // Every entry, ranges included, is written as a single pair in code order; 250 entries give
    // blocks of 100, 100 and 50.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QByteArray characters;
        for (QChar c : *it)
            characters += hex4(c.unicode());
        chunk += '<' + hex4(it.key()) + "> <" + characters + ">\n";
        if (++count == 100)
            flush();
    }
    flush();
    // Header, new entries, then everything from "endcmap" on.
    return cmap.left(head) + entries + cmap.mid(end);
}

// --- The file: its cross-reference table and the character-map streams of its fonts.

struct XrefEntry {
    // Kept so that the 10-digit field can be overwritten in place once offsets move.
    qsizetype fieldAt;   // where the entry's offset field stands in the file
    qsizetype offset;    // the object's offset
};

struct Xref {
    qsizetype at = -1;   // "xref"
    qsizetype startValueAt = -1;   // the number after "startxref"
    qsizetype startValueEnd = -1;
    QMap<int, XrefEntry> objects;   // in use, by number
};

bool readXref(const QByteArray &pdf, Xref *xref)
{
    // Only the table named by the last "startxref" is read; it must be a classic "xref" table
    // lying before that keyword.
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0)
        return false;
    qsizetype i = start + 9;
    while (i < pdf.size() && QChar::isSpace(uchar(pdf.at(i))))
        ++i;
    xref->startValueAt = i;
    while (i < pdf.size() && std::isdigit(uchar(pdf.at(i))))
        ++i;
    xref->startValueEnd = i;
    bool ok = false;
    xref->at = pdf.mid(xref->startValueAt, i - xref->startValueAt).toLongLong(&ok);
    if (!ok || xref->at <= 0 || xref->at >= start || pdf.mid(xref->at, 4) != "xref")
        return false;
    // One or more sections of "first count" and 20-byte entries, then "trailer".
    i = xref->at + 4;
    auto skipSpace = [&] {
        while (i < pdf.size() && QChar::isSpace(uchar(pdf.at(i))))
            ++i;
    };
    auto number = [&](qint64 *value) {
        skipSpace();
        const qsizetype from = i;
        while (i < pdf.size() && std::isdigit(uchar(pdf.at(i))))
            ++i;
        bool good = false;
        *value = pdf.mid(from, i - from).toLongLong(&good);
        return good && i > from;
    };
    for (;;) {
        skipSpace();
        if (pdf.mid(i, 7) == "trailer")
            return true;
        qint64 first = 0, count = 0;
        if (!number(&first) || !number(&count))
            return false;
        for (qint64 n = 0; n < count; ++n) {
            skipSpace();
            const qsizetype entry = i;
            // An entry is a 10-digit offset, a space, a 5-digit generation, a space and 'n' or
            // 'f'; its line end is skipped as space at the next entry.
            if (entry + 18 > pdf.size())
                return false;
            bool good = false;
            const qsizetype offset = pdf.mid(entry, 10).toLongLong(&good);
            if (!good || pdf.at(entry + 10) != ' ' || pdf.at(entry + 16) != ' ')
                return false;
            // Free entries are not kept, so their fields are never rewritten.
            if (pdf.at(entry + 17) == 'n')
                xref->objects.insert(int(first + n), {entry, offset});
            i = entry + 18;
        }
    }
}

struct Replacement {
    // The half-open byte range [from, to) of the input file that `with` takes the place of.
    qsizetype from;
    qsizetype to;
    QByteArray with;
};

} // namespace

QFont PdfText::paperFont(QFont font)
{
    // Adds PreferNoShaping to the font's strategy, keeping its other flags.
    font.setStyleStrategy(QFont::StyleStrategy(font.styleStrategy() | QFont::PreferNoShaping));
    return font;
}

QByteArray PdfText::repaired(const QByteArray &pdf)
{
    Xref xref;
    // Without the "%PDF-" header or a readable table, the input comes back as it is.
    if (!pdf.startsWith("%PDF-") || !readXref(pdf, &xref))
        return pdf;
    // Each font's character map, with the name of the font.
    static const QRegularExpression fontWithMap(
        QStringLiteral(R"(/BaseFont\s*/([^\s/<>\[\]()]+)[^>]*?/ToUnicode\s+(\d+)\s+0\s+R)"));
    QList<Replacement> replacements;
    // Latin-1 turns each byte into one character, so the binary parts of the file cannot break the
    // search.
    const QString latin = QString::fromLatin1(pdf.left(xref.at));
    for (auto m = fontWithMap.globalMatch(latin); m.hasNext();) {
        const QRegularExpressionMatch match = m.next();
        const int object = match.captured(2).toInt();
        if (!xref.objects.contains(object))
            continue;
        const qsizetype at = xref.objects.value(object).offset;
        // "n 0 obj << /Length l >> stream" with the map unencoded, as Qt writes it.
        const qsizetype dictEnd = pdf.indexOf("stream", at);
        if (dictEnd < 0 || dictEnd >= xref.at)
            continue;
        const QByteArray dict = pdf.mid(at, dictEnd - at);
        static const QRegularExpression plainLength(QStringLiteral(R"(^\d+\s+0\s+obj\s*<<\s*/Length\s+(\d+)\s*>>\s*$)"));
        const QRegularExpressionMatch length = plainLength.match(QString::fromLatin1(dict));
        if (!length.hasMatch())
            continue;
        // The data starts after "stream" and its line end, CRLF or a single CR or LF.
        qsizetype data = dictEnd + 6;
        if (pdf.mid(data, 2) == "\r\n")
            data += 2;
        else if (pdf.at(data) == '\n' || pdf.at(data) == '\r')
            data += 1;
        const qsizetype size = length.captured(1).toLongLong();
        if (data + size > xref.at || pdf.indexOf("endstream", data + size) < 0)
            continue;
        const QByteArray map = repairedMap(pdf.mid(data, size), preferredFor(match.captured(1).toLatin1()));
        if (map.isEmpty())
            continue;
        // The object from its start to the end of its data is written anew with the new length;
        // the "endstream" and "endobj" after the data stay where they were.
        const QByteArray head = QByteArray::number(object) + " 0 obj\n<< /Length " + QByteArray::number(map.size())
                                + " >>\nstream\n";
        replacements.append({at, data + size, head + map});
    }
    if (replacements.isEmpty())
        return pdf;
    std::sort(replacements.begin(), replacements.end(),
              [](const Replacement &a, const Replacement &b) { return a.from < b.from; });
    for (qsizetype r = 1; r < replacements.size(); ++r) {
        // A map shared by two fonts gives two equal ranges; such an overlap returns the file
        // unchanged.
        if (replacements[r].from < replacements[r - 1].to)
            return pdf;
    }
    // Everything after a replacement moves by what it grew; the table's fields keep their width.
    auto moved = [&](qsizetype offset) {
        // Sums the growth of each replacement ending at or before the offset: [100, 200) replaced
        // by 150 bytes moves 200 and later by 50, while 100, the object's own start, stays; the
        // growth may be negative.
        qsizetype shift = 0;
        for (const Replacement &r : replacements) {
            if (r.to <= offset)
                shift += r.with.size() - (r.to - r.from);
        }
        return offset + shift;
    };
    QByteArray out;
    out.reserve(pdf.size() + 4096);
    qsizetype copied = 0;
    for (const Replacement &r : replacements) {
        out += pdf.mid(copied, r.from - copied);
        out += r.with;
        copied = r.to;
    }
    out += pdf.mid(copied);
    for (const XrefEntry &entry : std::as_const(xref.objects)) {
        // Each field keeps its 10 digits, so the positions of the other fields stay as moved()
        // computes them; an offset of more than 10 digits returns the original.
        const QByteArray field = QByteArray::number(moved(entry.offset)).rightJustified(10, '0');
        if (field.size() != 10)
            return pdf;
        out.replace(moved(entry.fieldAt), 10, field);
    }
    // The startxref value may change width, as nothing after it is located by offset.
    out.replace(moved(xref.startValueAt), xref.startValueEnd - xref.startValueAt, QByteArray::number(moved(xref.at)));
    return out;
}

bool PdfText::repairFile(const QString &path, QString *error)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly)) {
        if (error)
            *error = in.errorString();
        return false;
    }
    const QByteArray pdf = in.readAll();
    in.close();
    const QByteArray fixed = repaired(pdf);
    // Nothing is written when the content is unchanged, which includes a file this code cannot
    // read as a PDF; the result is false only when reading or writing fails.
    if (fixed == pdf)
        return true;
    return fileWriter()(path, fixed, error);
}

PdfText::FileWriter &PdfText::fileWriter()
{
    // Replaceable through the returned reference; by default QSaveFile writes a temporary file and
    // puts it in place only on commit, so a failed write leaves the old file.
    static FileWriter writer = [](const QString &path, const QByteArray &data, QString *error) {
        QSaveFile out(path);
        if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit()) {
            if (error)
                *error = out.errorString();
            return false;
        }
        return true;
    };
    return writer;
}

void PdfText::repairPrinted(QPaintDevice *device)
{
    // The file is read as it stands on disk, so this belongs after printing has ended; any error
    // is dropped.
    if (!device || device->devType() != QInternal::Printer)
        return;
    const auto *printer = static_cast<const QPrinter *>(device);
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty())
        repairFile(printer->outputFileName());
}
