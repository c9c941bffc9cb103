/*
 * Reads the Workbook stream of an Excel 5.0/95 (BIFF5) or 97-2003 (BIFF8) file into a Workbook.
 * Parser first walks the globals to their EOF, gathering the code page, date system, number
 * formats, XF format ids, shared strings, sheet entries and drawing group. It then resolves each
 * XF's format category once, checks the sheets' offsets and reads each worksheet from its offset
 * to the next sheet's. Content a Workbook cannot hold is not kept but marked in m_losses.
 * Truncated or inconsistent data throws SheetError, mostly Damaged.
 */
#include "biff_parser.h"

#include "excel_date.h"
#include "number_format.h"
#include "xls_house_style.h"
#include "sheet_error.h"
#include "xls_drawing_reader.h"

#include <QHash>
#include <QTextCodec>
#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <vector>

namespace {

enum RecordType : quint16 {
    BofRecord = 0x0809, EofRecord = 0x000A, ContinueRecord = 0x003C, FilePassRecord = 0x002F,
    DateModeRecord = 0x0022, CodePageRecord = 0x0042, FormatRecord = 0x041E, XfRecord = 0x00E0,
    Window1Record = 0x003D, BoundSheetRecord = 0x0085, SstRecord = 0x00FC,
    Window2Record = 0x023E, LabelSstRecord = 0x00FD, LabelRecord = 0x0204, RStringRecord = 0x00D6,
    RkRecord = 0x027E, MulRkRecord = 0x00BD, NumberRecord = 0x0203, FormulaRecord = 0x0006,
    StringRecord = 0x0207, BlankRecord = 0x0201, MulBlankRecord = 0x00BE, BoolErrRecord = 0x0205,
    ColInfoRecord = 0x007D, RowRecord = 0x0208, MsoDrawingGroupRecord = 0x00EB, MsoDrawingRecord = 0x00EC,
    FontRecord = 0x0031,
    // What the reader does not take in: found, it is told as a loss of the workbook.
    ArrayRecord = 0x0221, SharedFormulaRecord = 0x04BC, TableRecord = 0x0236,
    MergedCellsRecord = 0x00E5, CondFmtRecord = 0x01B0, NameRecord = 0x0018, NoteRecord = 0x001C,
    HyperlinkRecord = 0x01B8, DataValidationsRecord = 0x01B2,
    ProtectRecord = 0x0012, PasswordRecord = 0x0013, WindowProtectRecord = 0x0019, ObjProtectRecord = 0x0063,
    ScenProtectRecord = 0x00DD, PaneRecord = 0x0041, HeaderRecord = 0x0014, FooterRecord = 0x0015,
    SetupRecord = 0x00A1, LeftMarginRecord = 0x0026, RightMarginRecord = 0x0027, TopMarginRecord = 0x0028,
    BottomMarginRecord = 0x0029, HCenterRecord = 0x0083, VCenterRecord = 0x0084, PrintHeadersRecord = 0x002A,
    PrintGridlinesRecord = 0x002B, HPageBreaksRecord = 0x001B, VPageBreaksRecord = 0x001A, WsBoolRecord = 0x0081,
    ObjRecord = 0x005D
};

// The version word of every BOF; each sheet's BOF must repeat the globals' one.
constexpr quint16 Biff8Version = 0x0600;
constexpr quint16 Biff5Version = 0x0500;   // Excel 5.0 and Excel 95 (BIFF7) alike
// BOF substream types: the stream must open with globals, and a listed sheet whose BOF has another
// type is skipped.
constexpr quint16 GlobalsType = 0x0005;
constexpr quint16 WorksheetType = 0x0010;
// Columns 0 to 255; a cell at column 256 or beyond makes its record damaged.
constexpr int MaxColumns = 256;

// BIFF stores every multi-byte value little-endian; callers check the record size before reading
// at an offset.
quint16 u16(const uchar *p) { return qFromLittleEndian<quint16>(p); }

// A record whose first 16-bit value, when set, switches something on (protection, centring,
// printed grid lines, page breaks by their count).
bool setFlag(const uchar *data, quint16 size) { return size >= 2 && qFromLittleEndian<quint16>(data) != 0; }
quint32 u32(const uchar *p) { return qFromLittleEndian<quint32>(p); }

[[noreturn]] void damaged() { throw SheetError(SheetError::Damaged); }

// The codec of a BIFF5 workbook's CODEPAGE; Western (1252) for a page Qt does not know.
QTextCodec *codecOf(quint16 page)
{
    QByteArray name;
    switch (page) {
    case 367: name = "US-ASCII"; break;
    case 932: name = "Shift_JIS"; break;
    case 936: name = "GBK"; break;
    case 949: name = "cp949"; break;
    case 950: name = "Big5"; break;
    case 10000: case 32768: name = "macintosh"; break;
    case 32769: name = "windows-1252"; break;
    default:
        // Pages 1250 to 1258 become windows-NNNN and any other page cpNNN; e.g. 1251 gives
        // windows-1251 and 866 gives cp866.
        name = (page >= 1250 && page <= 1258 ? "windows-" : "cp") + QByteArray::number(page);
        break;
    }
    QTextCodec *codec = QTextCodec::codecForName(name);
    // Qt returns null for a name it does not know, so the result is never null.
    return codec ? codec : QTextCodec::codecForName("windows-1252");
}

// An Excel 95 text in code page 1200, as Gnumeric writes it when it saves a newer workbook as
// Excel 95: a text of plain ASCII stays one byte per character, any other is UTF-16. So bytes
// that are all printable ASCII, or an odd number of bytes, are one-byte text.
QString mixedUtf16(const QByteArray &bytes)
{
    bool ascii = true;
    for (const char c : bytes)
        ascii = ascii && c >= 0x20 && c <= 0x7E;
    // e.g. bytes 41 42 read as two Latin-1 letters; 41 00 holds a non-printable byte and is even
    // in length, so it reads as one UTF-16 character 0x0041.
    if (ascii || bytes.size() % 2)
        return QString::fromLatin1(bytes);
    QString text(bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes.constData(), text.size(), text.data());
    return text;
}

// A view into the caller's stream: data points just past the 4-byte header and size is the payload
// length; it owns nothing.
struct Record {
    quint16 type = 0;
    quint16 size = 0;
    const uchar *data = nullptr;
};

// One payload among a record and its CONTINUE records, kept in file order.
struct Segment {
    const uchar *data;
    quint32 size;
};

// Reads across a record and its CONTINUE records. Character data split over a CONTINUE starts
// again with an option byte that says whether the rest is one byte or two bytes per character.
class SegmentReader {
public:
    explicit SegmentReader(std::vector<Segment> segments) : m_segments(std::move(segments)) {}

    bool atEnd()
    {
        settle();
        return m_index >= m_segments.size();
    }

    quint8 u8()
    {
        settle();
        if (m_index >= m_segments.size())
            damaged();
        return m_segments[m_index].data[m_offset++];
    }
    // Low byte first: bytes 34 12 give 0x1234, and each byte may come from a different segment.
    quint16 u16() { const quint16 lo = u8(); return quint16(lo | (u8() << 8)); }
    quint32 u32() { const quint32 lo = u16(); return lo | (quint32(u16()) << 16); }

    void skip(quint64 count)
    {
        while (count > 0) {
            settle();
            if (m_index >= m_segments.size())
                damaged();
            // settle leaves unread bytes in the current segment, so part is at least 1 and the
            // loop always advances.
            const quint32 part = quint32(qMin<quint64>(count, m_segments[m_index].size - m_offset));
            m_offset += part;
            count -= part;
        }
    }

    // count characters, one byte each (Latin-1) or two bytes each (UTF-16LE).
    QString chars(quint32 count, bool wide)
    {
        QString result;
        bool first = true;
        while (count > 0) {
            // Crossing into the next segment here, unlike in settle, consumes that segment's
            // option byte, whose bit 0 replaces wide mid-text.
            if (m_index < m_segments.size() && m_offset >= m_segments[m_index].size) {
                ++m_index;
                m_offset = 0;
                if (m_index >= m_segments.size())
                    damaged();
                // An empty CONTINUE in the middle of a text lacks even the option byte.
                if (m_segments[m_index].size == 0)
                    damaged();
                wide = m_segments[m_index].data[m_offset++] & 0x01;
            }
            if (m_index >= m_segments.size())
                damaged();
            const Segment &segment = m_segments[m_index];
            const quint32 width = wide ? 2 : 1;
            const quint32 available = (segment.size - m_offset) / width;
            if (available == 0)
                damaged();   // half a character before the end of a record
            const quint32 part = qMin(count, available);
            const uchar *p = segment.data + m_offset;
            QString piece;
            if (wide) {
                piece.resize(part);
                qFromLittleEndian<quint16>(p, part, piece.data());
            } else {
                piece = QString::fromLatin1(reinterpret_cast<const char *>(p), part);
            }
            // The first piece is moved in whole, so a text within one segment is built without a
            // second copy.
            if (first)
                result = std::move(piece);
            else
                result += piece;
            first = false;
            m_offset += part * width;
            count -= part;
        }
        return result;
    }

    // count bytes, across CONTINUE records without option bytes (BIFF5 text).
    QByteArray bytes(quint32 count)
    {
        // BIFF5 CONTINUE records carry no option byte, so the bytes just run on across segments.
        QByteArray result;
        while (count > 0) {
            settle();
            if (m_index >= m_segments.size())
                damaged();
            const Segment &segment = m_segments[m_index];
            const quint32 part = qMin(count, segment.size - m_offset);
            result.append(reinterpret_cast<const char *>(segment.data + m_offset), part);
            m_offset += part;
            count -= part;
        }
        return result;
    }

    // An XLUnicodeString: 16-bit length, option byte, characters.
    QString unicodeString()
    {
        // The length is read in its own statement so that it comes before the option byte read in
        // the call's arguments.
        const quint16 length = u16();
        return chars(length, u8() & 0x01);
    }

    // An XLUnicodeRichExtendedString of the shared-string table.
    QString richExtendedString(bool *rich = nullptr)
    {
        const quint16 length = u16();
        const quint8 options = u8();
        // Order: length, options, run count if bit 3 is set, extension size if bit 2 is set,
        // characters, then skipped runs and extension; e.g. 2 runs and extSize 10 skip 18 bytes.
        const quint16 runs = (options & 0x08) ? u16() : 0;
        if (rich && runs > 0)
            *rich = true;
        const quint32 extSize = (options & 0x04) ? u32() : 0;
        QString text = chars(length, options & 0x01);
        // Computed in 64 bits, so 65535 runs plus a large extension size cannot wrap around.
        skip(quint64(runs) * 4 + extSize);
        return text;
    }

private:
    // Steps past exhausted and empty segments, so that m_index and m_offset name the next unread
    // byte, or m_index equals the segment count at the end.
    void settle()
    {
        while (m_index < m_segments.size() && m_offset >= m_segments[m_index].size) {
            ++m_index;
            m_offset = 0;
        }
    }

    std::vector<Segment> m_segments;
    size_t m_index = 0;
    quint32 m_offset = 0;
};

// An XF's number format: its id, the code from a FORMAT record (empty when none defines that id),
// and the category that decides between date-time and number.
struct XfFormat {
    int id = 0;
    QString code;
    NumberFormat::Category category = NumberFormat::Plain;
};

// One BOUNDSHEET entry: the stream offset of the sheet's BOF, whether its type byte marks a
// worksheet, and whether either visibility bit hides it.
struct SheetEntry {
    quint32 offset;
    int boundIndex;   // position among all sheets, as the active-sheet index counts
    bool worksheet;
    bool hidden = false;
    QString name;
};

// Holds pointers into the caller's QByteArray, which must outlive it; readGlobals must run before
// readSheet, whose cells use the strings, XFs and images it gathers.
class Parser {
public:
    explicit Parser(const QByteArray &stream)
        : m_data(reinterpret_cast<const uchar *>(stream.constData())), m_size(quint32(stream.size()))
    {
    }

    Workbook parse();

private:
    bool next(quint32 &pos, quint32 end, Record &record) const;
    SegmentReader continued(const Record &record, quint32 &pos, quint32 end) const;
    void appendContinued(QByteArray &to, const Record &record, quint32 &pos, quint32 end) const;
    void readGlobals(quint32 &pos);
    // A text whose length takes lengthBytes: BIFF8 adds an option byte and may store two bytes
    // per character; BIFF5 stores one byte per character in the workbook's code page.
    QString text(SegmentReader &reader, int lengthBytes) const;
    void readSharedStrings(const Record &record, quint32 &pos);
    bool readSheet(const SheetEntry &entry, quint32 end, Sheet &sheet, bool &selected);
    // An XF number past the list falls back to m_general, format id 0, so a cell's XF never
    // indexes out of range.
    const XfFormat &format(quint16 xf) const { return xf < m_xfs.size() ? m_xfs[xf] : m_general; }
    Cell numberCell(double value, quint16 xf) const;
    static void checkColumn(quint16 column)
    {
        if (column >= MaxColumns)
            damaged();
    }

    const uchar *m_data;
    quint32 m_size;
    bool m_biff5 = false;
    quint16 m_version = Biff8Version;
    // The value 1200 sends BIFF5 text through mixedUtf16 instead of m_codec.
    quint16 m_codePage = 1252;
    QTextCodec *m_codec = nullptr;
    bool m_mode1904 = false;
    int m_activeTab = -1;
    QHash<int, QString> m_formatCodes;
    // One format id per XF record, in order, so the position is the XF number that cells carry.
    std::vector<int> m_xfFormatIds;
    std::vector<XfFormat> m_xfs;
    XfFormat m_general;
    std::vector<QString> m_strings;
    std::vector<SheetEntry> m_sheets;
    // MSODRAWINGGROUP payloads and their CONTINUE records, joined; decoded into m_images once the
    // globals are read.
    QByteArray m_drawingGroup;
    QList<SheetPicture> m_images;
    Workbook::Losses m_losses;
};

// Returns false only when pos has reached end; a cut-off header or a payload running past end is
// damage, e.g. pos 100, end 110, size 8: 110 - 100 - 4 = 6 < 8.
bool Parser::next(quint32 &pos, quint32 end, Record &record) const
{
    if (pos >= end)
        return false;
    if (end - pos < 4)
        damaged();
    record.type = u16(m_data + pos);
    record.size = u16(m_data + pos + 2);
    if (end - pos - 4 < record.size)
        damaged();
    record.data = m_data + pos + 4;
    pos += 4 + record.size;
    return true;
}

// Takes the record plus every CONTINUE directly after it and moves pos past them; the next record
// of another type stays unread.
SegmentReader Parser::continued(const Record &record, quint32 &pos, quint32 end) const
{
    std::vector<Segment> segments{{record.data, record.size}};
    while (end - pos >= 4 && u16(m_data + pos) == ContinueRecord) {
        Record more;
        next(pos, end, more);
        segments.push_back({more.data, more.size});
    }
    return SegmentReader(std::move(segments));
}

void Parser::appendContinued(QByteArray &to, const Record &record, quint32 &pos, quint32 end) const
{
    to.append(reinterpret_cast<const char *>(record.data), record.size);
    // The same scan as continued, joining raw bytes instead of keeping segments.
    while (end - pos >= 4 && u16(m_data + pos) == ContinueRecord) {
        Record more;
        next(pos, end, more);
        to.append(reinterpret_cast<const char *>(more.data), more.size);
    }
}

Workbook Parser::parse()
{
    // Eight bytes hold a BOF header plus its version and type words.
    if (m_size < 8)
        throw SheetError(SheetError::NotExcel);
    const quint16 firstType = u16(m_data);
    if (firstType == 0x0009 || firstType == 0x0209 || firstType == 0x0409)
        throw SheetError(SheetError::OldFormat);   // BIFF2 to BIFF4
    if (firstType != BofRecord)
        throw SheetError(SheetError::NotExcel);
    quint32 pos = 0;
    Record bof;
    next(pos, m_size, bof);
    if (bof.size < 4)
        damaged();
    m_version = u16(bof.data);
    if (m_version != Biff8Version && m_version != Biff5Version)
        damaged();
    m_biff5 = m_version == Biff5Version;
    // BIFF5 text before any CODEPAGE record is read as Western.
    m_codec = codecOf(1252);
    if (u16(bof.data + 2) != GlobalsType)
        damaged();

    // pos now stands just past the globals' EOF, where sheet data may begin.
    readGlobals(pos);
    const quint32 globalsEnd = pos;
    // Decoded once, after every drawing-group record has been joined, and shared by the sheets'
    // pictures.
    if (!m_drawingGroup.isEmpty())
        m_images = XlsDrawingReader::images(m_drawingGroup);

    // Each format's category once, however many XF records share it.
    QHash<int, NumberFormat::Category> categories;
    m_xfs.reserve(m_xfFormatIds.size());
    // The position in m_xfs matches the XF number, as format() expects.
    for (int id : m_xfFormatIds) {
        XfFormat xf;
        xf.id = id;
        xf.code = m_formatCodes.value(id);
        auto known = categories.constFind(id);
        if (known == categories.constEnd())
            known = categories.insert(id, NumberFormat::category(id, xf.code));
        xf.category = known.value();
        m_xfs.push_back(std::move(xf));
    }

    // Each sheet's records run from its offset to the next sheet's; sheets that share or
    // overlap an offset would make the reading of a hostile file quadratic.
    std::vector<quint32> offsets;
    for (const SheetEntry &entry : m_sheets) {
        // An offset inside the globals or past the stream is damage; with the duplicate check
        // below, each sheet starts after the globals at an offset of its own.
        if (entry.offset < globalsEnd || entry.offset >= m_size)
            damaged();
        offsets.push_back(entry.offset);
    }
    std::sort(offsets.begin(), offsets.end());
    if (std::adjacent_find(offsets.begin(), offsets.end()) != offsets.end())
        damaged();

    Workbook workbook;
    workbook.setDateMode1904(m_mode1904);
    int activeSheet = -1;
    int selectedSheet = -1;
    for (const SheetEntry &entry : m_sheets) {
        // Chart, macro and hidden sheets count as a loss, but a hidden worksheet is still read.
        if (!entry.worksheet || entry.hidden)
            m_losses |= Workbook::OtherSheets;
        if (!entry.worksheet)
            continue;
        // The next larger offset of any sheet bounds this one: with offsets 5000 and 9000 the
        // first reads up to 9000, the last to the stream's end.
        const auto after = std::upper_bound(offsets.begin(), offsets.end(), entry.offset);
        const quint32 end = after == offsets.end() ? m_size : *after;
        Sheet sheet(entry.name);
        bool selected = false;
        if (!readSheet(entry, end, sheet, selected)) {
            m_losses |= Workbook::OtherSheets;
            continue;
        }
        // Indexes count the sheets added, not BOUNDSHEET entries, since skipped sheets shift the
        // later ones down.
        if (entry.boundIndex == m_activeTab)
            activeSheet = workbook.sheetCount();
        if (selected && selectedSheet < 0)
            selectedSheet = workbook.sheetCount();
        workbook.addSheet(std::move(sheet));
    }
    if (workbook.sheetCount() == 0)
        throw SheetError(SheetError::NoSheets);
    // WINDOW1 names the active tab; without it, the sheet whose window is marked as shown.
    workbook.setActiveSheet(activeSheet >= 0 ? activeSheet : qMax(selectedSheet, 0));
    workbook.addLosses(m_losses);
    return workbook;
}

QString Parser::text(SegmentReader &reader, int lengthBytes) const
{
    // The caller picks a 1- or 2-byte length; BIFF8 then reads an option byte whose bit 0 selects
    // two bytes per character.
    const quint16 length = lengthBytes == 1 ? reader.u8() : reader.u16();
    if (m_biff5) {
        const QByteArray bytes = reader.bytes(length);
        // m_codec is whatever CODEPAGE has set so far, so a text read before that record uses the
        // default.
        return m_codePage == 1200 ? mixedUtf16(bytes) : m_codec->toUnicode(bytes);
    }
    return reader.chars(length, reader.u8() & 0x01);
}

void Parser::readGlobals(quint32 &pos)
{
    Record record;
    while (next(pos, m_size, record)) {
        switch (record.type) {
        case EofRecord:
            return;
        case CodePageRecord:
            if (record.size >= 2) {
                m_codePage = u16(record.data);
                m_codec = codecOf(m_codePage);
            }
            break;
        case FilePassRecord:
            throw SheetError(SheetError::Encrypted);
        case DateModeRecord:
            if (record.size >= 2)
                m_mode1904 = u16(record.data) == 1;
            break;
        case FormatRecord: {
            if (record.size < 2)
                damaged();
            const int id = u16(record.data);
            // The code follows the 2-byte id and may run into CONTINUE records; BIFF5 gives it a
            // 1-byte length, BIFF8 a 2-byte one.
            const Record rest{record.type, quint16(record.size - 2), record.data + 2};
            SegmentReader code = continued(rest, pos, m_size);
            // A second FORMAT with the same id replaces the first.
            m_formatCodes.insert(id, text(code, m_biff5 ? 1 : 2));
            break;
        }
        case XfRecord:
            if (record.size < 4)
                damaged();
            m_xfFormatIds.push_back(u16(record.data + 2));
            // An Excel 5.0/95 font never is the writer's, so its XF needs no look of its own.
            if (!m_biff5 && !XlsHouseStyle::isPlainXf(record.data, record.size))
                m_losses |= Workbook::Formatting;
            break;
        case FontRecord:
            // Compared byte for byte with the house font, so any difference counts as a formatting
            // loss.
            if (QByteArray::fromRawData(reinterpret_cast<const char *>(record.data), record.size)
                != XlsHouseStyle::fontData())
                m_losses |= Workbook::Formatting;
            break;
        case NameRecord:
            m_losses |= Workbook::OtherContent;
            break;
        case ProtectRecord:
        case PasswordRecord:
        case WindowProtectRecord:
            if (setFlag(record.data, record.size))
                m_losses |= Workbook::Protection;
            break;
        case Window1Record:
            // This tab index counts every BOUNDSHEET entry, chart and hidden sheets included,
            // which is why entries keep boundIndex.
            if (record.size >= 12)
                m_activeTab = u16(record.data + 10);
            break;
        case BoundSheetRecord: {
            if (record.size < 6)
                damaged();
            SheetEntry entry;
            // Bytes 0 to 3 hold the BOF offset, byte 4 the visibility, byte 5 the sheet type, then
            // the name with a 1-byte length.
            entry.offset = u32(record.data);
            entry.worksheet = record.data[5] == 0;
            entry.hidden = (record.data[4] & 0x03) != 0;
            entry.boundIndex = int(m_sheets.size());
            const Record rest{record.type, quint16(record.size - 6), record.data + 6};
            SegmentReader name = continued(rest, pos, m_size);
            entry.name = text(name, 1);
            m_sheets.push_back(std::move(entry));
            break;
        }
        case SstRecord:
            readSharedStrings(record, pos);
            break;
        case MsoDrawingGroupRecord:   // Excel may split it over more of its kind as well
            appendContinued(m_drawingGroup, record, pos, m_size);
            break;
        default:
            break;
        }
    }
    damaged();   // the globals stop before their EOF: the stream was cut short
}

void Parser::readSharedStrings(const Record &record, quint32 &pos)
{
    // The header holds the total and the unique string counts; only the unique count at offset 4
    // is used.
    if (record.size < 8)
        damaged();
    const quint32 unique = u32(record.data + 4);
    const Record rest{record.type, quint16(record.size - 8), record.data + 8};
    quint32 before = pos;
    // pos - before then measures the CONTINUE records, headers included; e.g. unique 1000000 over
    // 300 bytes reserves at most 100.
    SegmentReader reader = continued(rest, pos, m_size);
    // Every string takes at least three bytes: never reserve more than the data can hold.
    m_strings.reserve(qMin<quint64>(unique, (quint64(pos - before) + rest.size) / 3));
    // Some writers count more strings than they write; the cells' indexes are checked instead.
    while (m_strings.size() < unique && !reader.atEnd()) {
        bool rich = false;
        m_strings.push_back(reader.richExtendedString(&rich));
        if (rich)
            m_losses |= Workbook::Formatting;
    }
}

// A date, time or date-time format turns the serial into a date-time; an invalid result leaves the
// cell a number with its format.
Cell Parser::numberCell(double value, quint16 xf) const
{
    const XfFormat &f = format(xf);
    if (f.category == NumberFormat::Date || f.category == NumberFormat::Time
        || f.category == NumberFormat::DateTime) {
        // A time of day reads the same in both date systems: on day 0 of the 1900 one.
        const bool timeOfDay = f.category == NumberFormat::Time && value >= 0 && value < 1;
        // e.g. 0.5 in a Time format is noon in either date system, so the 1904 offset is left out.
        const QDateTime date = ExcelDate::fromSerial(value, m_mode1904 && !timeOfDay);
        if (date.isValid())
            return Cell::dateTime(date, f.id, f.code);
    }
    return Cell::number(value, f.id, f.code);
}

// With bit 1 set the upper 30 bits are a signed integer; otherwise they are a double's top 30
// bits, the rest zero. Bit 0 divides by 100: 0x0E gives 14 >> 2 = 3, and 0x0F gives 0.03.
double rkValue(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFCu) << 32;
        std::memcpy(&value, &bits, sizeof value);
    }
    return (rk & 0x01) ? value / 100 : value;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    default: return QStringLiteral("#N/A");
    }
}

// Reads from the sheet's BOF to its own EOF, never past end; returns false for a sheet that is no
// worksheet, and throws for one cut off.
bool Parser::readSheet(const SheetEntry &entry, quint32 end, Sheet &sheet, bool &selected)
{
    quint32 pos = entry.offset;
    Record record;
    if (!next(pos, end, record) || record.type != BofRecord || record.size < 4
        || u16(record.data) != m_version)
        damaged();
    if (u16(record.data + 2) != WorksheetType)
        return false;   // a chart or macro sheet listed as a worksheet

    int depth = 0;            // inside an embedded chart's BOF..EOF
    int formulaRow = -1;      // a formula whose text result follows in a STRING record
    int formulaColumn = -1;
    quint16 formulaXf = 0;
    QByteArray drawing;       // the data of the MSODRAWING records and their CONTINUE records
    bool inDrawing = false;
    bool ended = false;
    while (next(pos, end, record)) {
        const uchar *d = record.data;
        // MSODRAWING and the CONTINUE records right after it form one byte run; any other record
        // in between ends the run, so a later CONTINUE is not taken as drawing data.
        const bool drawingGoesOn = depth == 0 && (record.type == MsoDrawingRecord
                                                  || (record.type == ContinueRecord && inDrawing));
        inDrawing = drawingGoesOn;
        if (drawingGoesOn) {
            drawing.append(reinterpret_cast<const char *>(d), record.size);
            continue;
        }
        if (record.type == BofRecord) {
            ++depth;
            m_losses |= Workbook::OtherContent;   // an embedded chart
            continue;
        }
        if (record.type == EofRecord) {
            // Tested before decrementing: the EOF at depth 0 ends the sheet, while one at depth 1
            // or more closes an embedded chart.
            if (depth-- == 0) {
                ended = true;
                break;
            }
            continue;
        }
        if (depth > 0)
            continue;
        switch (record.type) {
        case LabelSstRecord: {
            if (record.size < 10)
                damaged();
            checkColumn(u16(d + 2));
            const quint32 index = u32(d + 6);
            // An index past the strings actually read is damage, which also covers an SST that
            // counted more strings than it held.
            if (index >= m_strings.size())
                damaged();
            const XfFormat &f = format(u16(d + 4));
            sheet.setCell(u16(d), u16(d + 2), Cell::text(m_strings[index], f.id, f.code));
            break;
        }
        case NumberRecord:
            if (record.size < 14)
                damaged();
            checkColumn(u16(d + 2));
            double value;
            std::memcpy(&value, d + 6, sizeof value);
            value = qFromLittleEndian(value);
            sheet.setCell(u16(d), u16(d + 2), numberCell(value, u16(d + 4)));
            break;
        case RkRecord:
            if (record.size < 10)
                damaged();
            checkColumn(u16(d + 2));
            sheet.setCell(u16(d), u16(d + 2), numberCell(rkValue(u32(d + 6)), u16(d + 4)));
            break;
        case MulRkRecord: {
            if (record.size < 12)
                damaged();
            const quint16 row = u16(d);
            const int first = u16(d + 2);
            // Row, first column, then a 6-byte XF and RK pair per cell and a 2-byte last column;
            // size 18 gives (18 - 6) / 6 = 2 cells.
            const int count = (record.size - 6) / 6;
            // Checks the whole run, so every column written stays below 256.
            if (first + count > MaxColumns)
                damaged();
            for (int i = 0; i < count; ++i) {
                const uchar *item = d + 4 + 6 * i;
                sheet.setCell(row, first + i, numberCell(rkValue(u32(item + 2)), u16(item)));
            }
            break;
        }
        // The text of a rich string is kept and its runs are lost; the fall-through reads it as a
        // LABEL.
        case RStringRecord:
            m_losses |= Workbook::Formatting;
            [[fallthrough]];
        case LabelRecord: {
            if (record.size < 8)
                damaged();
            checkColumn(u16(d + 2));
            // The text begins after row, column and XF, with a 2-byte length in both versions; its
            // CONTINUE records are taken only within this sheet's range.
            const Record rest{record.type, quint16(record.size - 6), d + 6};
            SegmentReader reader = continued(rest, pos, end);
            const XfFormat &f = format(u16(d + 4));
            sheet.setCell(u16(d), u16(d + 2), Cell::text(text(reader, 2), f.id, f.code));
            break;
        }
        case ArrayRecord:
        case SharedFormulaRecord:
        case TableRecord:
            m_losses |= Workbook::Formulas;
            break;
        case MergedCellsRecord:
        case CondFmtRecord:
            m_losses |= Workbook::Formatting;
            break;
        case NoteRecord:
        case HyperlinkRecord:
        case DataValidationsRecord:
            m_losses |= Workbook::OtherContent;
            break;
        case FormulaRecord: {
            if (record.size < 20)
                damaged();
            // Only the cached result is kept; the formula itself is a loss.
            m_losses |= Workbook::Formulas;
            const quint16 row = u16(d);
            const quint16 column = u16(d + 2);
            const quint16 xf = u16(d + 4);
            checkColumn(column);
            // A text result waits only for the STRING right after its own formula; any newer
            // formula drops the pending one.
            formulaRow = -1;
            // 0xFFFF in bytes 12 and 13 marks a result that is no number, with its kind in byte 6
            // and its value in byte 8; otherwise bytes 6 to 13 hold the double.
            if (d[12] == 0xFF && d[13] == 0xFF) {
                const XfFormat &f = format(xf);
                switch (d[6]) {
                case 0:   // text, in the STRING record that follows
                    formulaRow = row;
                    formulaColumn = column;
                    formulaXf = xf;
                    // An empty text is set now, with the formula's format, so the cell exists even
                    // when no STRING follows.
                    sheet.setCell(row, column, Cell::text(QString(), f.id, f.code));
                    break;
                case 1:
                    sheet.setCell(row, column, Cell::boolean(d[8] != 0, f.id, f.code));
                    break;
                case 2:
                    sheet.setCell(row, column, Cell::text(errorText(d[8]), f.id, f.code));
                    break;
                default:   // an empty text
                    sheet.setCell(row, column, Cell::text(QString(), f.id, f.code));
                    break;
                }
            } else {
                double value;
                std::memcpy(&value, d + 6, sizeof value);
                sheet.setCell(row, column, numberCell(qFromLittleEndian(value), xf));
            }
            break;
        }
        case StringRecord: {
            SegmentReader reader = continued(record, pos, end);
            const QString result = text(reader, 2);
            // A STRING with no formula waiting is still read, to step over its CONTINUE records,
            // and then dropped.
            if (formulaRow >= 0) {
                const XfFormat &f = format(formulaXf);
                sheet.setCell(formulaRow, formulaColumn, Cell::text(result, f.id, f.code));
                formulaRow = -1;
            }
            break;
        }
        case BoolErrRecord: {
            if (record.size < 8)
                damaged();
            checkColumn(u16(d + 2));
            const XfFormat &f = format(u16(d + 4));
            sheet.setCell(u16(d), u16(d + 2),
                          d[7] ? Cell::text(errorText(d[6]), f.id, f.code)
                               : Cell::boolean(d[6] != 0, f.id, f.code));
            break;
        }
        case BlankRecord: {
            if (record.size < 6)
                damaged();
            checkColumn(u16(d + 2));
            const XfFormat &f = format(u16(d + 4));
            // A blank is stored only when its number format is other than id 0; otherwise the cell
            // stays absent.
            if (f.id != 0)
                sheet.setCell(u16(d), u16(d + 2), Cell::blank(f.id, f.code));
            break;
        }
        case MulBlankRecord: {
            if (record.size < 8)
                damaged();
            const quint16 row = u16(d);
            const int first = u16(d + 2);
            // XF indexes of 2 bytes each lie between the first-column field and a 2-byte last
            // column; size 12 gives (12 - 6) / 2 = 3 blanks.
            const int count = (record.size - 6) / 2;
            if (first + count > MaxColumns)
                damaged();
            for (int i = 0; i < count; ++i) {
                const XfFormat &f = format(u16(d + 4 + 2 * i));
                if (f.id != 0)
                    sheet.setCell(row, first + i, Cell::blank(f.id, f.code));
            }
            break;
        }
        case Window2Record:
            // The first flag test feeds selected, the active sheet when WINDOW1 gives none; the
            // second marks frozen panes as lost.
            if (record.size >= 2 && (u16(d) & 0x0400))
                selected = true;
            if (record.size >= 2 && (u16(d) & 0x0008))
                m_losses |= Workbook::FrozenPanes;
            break;
        case PaneRecord:
            m_losses |= Workbook::FrozenPanes;
            break;
        case ProtectRecord:
        case PasswordRecord:
        case ObjProtectRecord:
        case ScenProtectRecord:
            if (setFlag(d, record.size))
                m_losses |= Workbook::Protection;
            break;
        // The BIFF5 test reads a 1-byte length and the BIFF8 one a 16-bit word, each at its
        // version's width.
        case HeaderRecord:
        case FooterRecord:
            // An empty record, or a text of no characters, is no header.
            if (record.size >= 1 && (m_biff5 ? d[0] != 0 : setFlag(d, record.size)))
                m_losses |= Workbook::HeadersFooters;
            break;
        case HCenterRecord:
        case VCenterRecord:
        case PrintHeadersRecord:
        case PrintGridlinesRecord:
        case HPageBreaksRecord:
        case VPageBreaksRecord:
            if (setFlag(d, record.size))
                m_losses |= Workbook::PageSetup;
            break;
        case LeftMarginRecord:
        case RightMarginRecord:
        case TopMarginRecord:
        case BottomMarginRecord: {
            // Without the record a sheet has Excel's margins: 0.75 inch at the sides, 1 at top
            // and bottom.
            if (record.size < 8)
                break;
            // The margin in inches, as a little-endian double in the first eight bytes.
            double inches;
            std::memcpy(&inches, d, sizeof inches);
            inches = qFromLittleEndian(inches);
            const bool side = record.type == LeftMarginRecord || record.type == RightMarginRecord;
            // Within 0.005 inch of the default counts as unchanged: a left margin of 0.7 is a
            // loss, 0.752 is not.
            if (std::fabs(inches - (side ? 0.75 : 1.0)) > 0.005)
                m_losses |= Workbook::PageSetup;
            break;
        }
        case SetupRecord: {
            if (record.size < 12)
                break;
            const quint16 flags = u16(d + 10);
            const bool printerSettings = !(flags & 0x0004);   // fNoPls clear: scale and orientation hold
            const bool landscape = printerSettings && !(flags & 0x0040) && !(flags & 0x0002);
            // Scale and orientation count only when printer settings apply; a scale of 90 is a
            // loss, 100 is not.
            const bool scaled = printerSettings && u16(d + 2) != 100;
            // Across then down, a first page number of its own; black and white, draft, notes.
            if (landscape || scaled || (flags & 0x0081) || (printerSettings && (flags & 0x0038)))
                m_losses |= Workbook::PageSetup;
            break;
        }
        case WsBoolRecord:
            if (record.size >= 2 && (u16(d) & 0x0100))   // fit to pages
                m_losses |= Workbook::PageSetup;
            break;
        case ObjRecord: {
            // Its common data comes first: ft 0x15, then the object's kind.
            if (record.size < 6 || u16(d) != 0x0015)
                break;
            const quint16 kind = u16(d + 4);
            if (kind == 0x0006)
                m_losses |= Workbook::TextBoxes;
            else if (kind != 0x0008 && kind != 0x0019 && kind != 0x0005)   // pictures are kept; notes and charts told already
                m_losses |= Workbook::OtherContent;
            break;
        }
        case ColInfoRecord: {   // a short one, as of a careless writer, is passed over
            // Columns at 0 and 2, width at 4, XF at 6, options at 8. At 8 pixels a digit, 32 units
            // make a pixel, rounded: 2340 gives (2340 + 16) / 32 = 73; options bit 0 gives width
            // 0.
            if (record.size < 10)
                break;
            // A column's own format or outline level is not kept.
            if (u16(d + 6) != XlsHouseStyle::DefaultXf || (u16(d + 8) & 0x1700))
                m_losses |= Workbook::Formatting;
            // Widths in 1/256 of a digit's width, 8 pixels in the 11-point 宋体 we write.
            const int width = (u16(d + 8) & 0x0001) ? 0 : (u16(d + 4) + 16) / 32;
            // The last column is clamped to 255, so a range reaching beyond stops at the edge, and
            // a first column past it sets nothing.
            for (int c = u16(d), last = qMin<int>(u16(d + 2), MaxColumns - 1); c <= last; ++c)
                sheet.setColumnWidth(c, width);
            break;
        }
        case RowRecord: {
            if (record.size < 16)
                break;
            const quint32 flags = u32(d + 12);
            // A row's own format, outline level or collapsed state is not kept.
            if (flags & 0x97)
                m_losses |= Workbook::Formatting;
            // Twips become pixels at 15 to a pixel, rounded to nearest, with bit 15 masked off;
            // e.g. 300 twips give (300 + 7) / 15 = 20 pixels.
            if (flags & 0x20)
                sheet.setRowHeight(u16(d), 0);   // hidden
            else if (flags & 0x40)
                sheet.setRowHeight(u16(d), ((u16(d + 6) & 0x7FFF) + 7) / 15);   // a height of its own, in twips
            break;
        }
        default:
            break;
        }
    }
    // A sheet cut off before its EOF has lost rows: an import must not take the rest for all.
    if (!ended)
        damaged();
    if (!drawing.isEmpty())
        XlsDrawingReader::addPictures(sheet, drawing, m_images);
    return true;
}

} // namespace

// Parser keeps offsets in 32 bits, so a stream too large for them is refused before its size is
// narrowed.
Workbook BiffParser::parse(const QByteArray &stream)
{
    if (quint64(stream.size()) > 0xFFFFFFFFull)
        throw SheetError(SheetError::Damaged);
    return Parser(stream).parse();
}
