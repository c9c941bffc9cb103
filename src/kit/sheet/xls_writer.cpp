/*
 * Builds an Excel 97-2003 (BIFF8) workbook stream from a Workbook and stores it as the Workbook
 * stream of a compound file. StreamBuilder first checks the limits and counts text cells, then
 * builds every sheet's records; while it does, xfOf and stringIndex collect the number formats,
 * cell XFs and shared strings the sheets use. Only after that are the globals written, because
 * their FORMAT, XF and SST records depend on what the sheets used. The BOUNDSHEET offsets start as
 * zero and are patched once each sheet's place in the stream is known. Out is the little-endian
 * byte writer under all of it.
 */
#include "xls_writer.h"

#include "cell_edges.h"
#include "compound_file.h"
#include "excel_date.h"
#include "number_format.h"
#include "sheet_error.h"
#include "xls_drawing_writer.h"
#include "xls_house_style.h"

#include <QBuffer>
#include <QHash>
#include <QSaveFile>
#include <QSet>
#include <QtEndian>

#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

constexpr int MaxRows = 65536;
constexpr int MaxColumns = 256;
constexpr int MaxTextLength = 32767;
// The largest data part of one BIFF8 record; longer data must go on in CONTINUE records.
constexpr int MaxRecordData = 8224;
// XFs 0 to 14 are style XFs, XF 15 is DefaultXf, and the cell XFs of formats follow from 16.
constexpr int StyleXfCount = 15;
constexpr quint16 DefaultXf = XlsHouseStyle::DefaultXf;
// Compound files keep streams shorter than 4,096 bytes in the mini stream.
constexpr qsizetype MinStreamSize = 4096;
// 1,440 twips per inch divided by 96 pixels per inch gives 15.
constexpr int TwipsPerPixel = 15;   // at 96 dots per inch

// Little-endian record writer over one growing byte array; bytes() hands over what was written.
class Out {
public:
    // The written length; m_bytes may be longer, because grow and reserve allocate ahead.
    qsizetype size() const { return m_size; }
    // Resizes rather than reserves, so later writes up to capacity need no reallocation; it never
    // cuts below what is already written.
    void reserve(qsizetype capacity) { m_bytes.resize(qMax(capacity, m_size)); }
    QByteArray bytes()
    {
        // Drops the unused tail that grow allocated ahead, so the result is exactly the written
        // bytes.
        m_bytes.truncate(m_size);
        return m_bytes;
    }

    void u8(quint8 v) { *grow(1) = char(v); }
    void u16(quint16 v) { qToLittleEndian(v, grow(2)); }
    void u32(quint32 v) { qToLittleEndian(v, grow(4)); }
    void f64(double v) { qToLittleEndian(v, grow(8)); }
    void raw(const QByteArray &data) { std::memcpy(grow(data.size()), data.constData(), size_t(data.size())); }
    void header(quint16 type, quint16 size)
    {
        u16(type);
        u16(size);
    }
    // A cell record: header, row, column, XF; the caller adds the rest.
    void cell(quint16 type, quint16 size, int row, int column, quint16 xf)
    {
        // A single grow for all 10 bytes, because a pointer from grow can move on the next grow.
        // The size is the data length after the 4-byte header: NUMBER's 14 is row, column and XF
        // (6) plus the double (8).
        char *p = grow(10);
        qToLittleEndian(type, p);
        qToLittleEndian(size, p + 2);
        qToLittleEndian(quint16(row), p + 4);
        qToLittleEndian(quint16(column), p + 6);
        qToLittleEndian(xf, p + 8);
    }
    // Starts a record whose size is patched by end().
    qsizetype begin(quint16 type)
    {
        // Returns the position just after the header. Example: begin at size 100 returns 104;
        // after 10 data bytes, end(104) writes 10 into bytes 102 and 103.
        header(type, 0);
        return m_size;
    }
    void end(qsizetype start) { qToLittleEndian(quint16(m_size - start), m_bytes.data() + start - 2); }
    void patch32(qsizetype at, quint32 v) { qToLittleEndian(v, m_bytes.data() + at); }

    // Characters, one byte each when all fit (the "compressed" form) or UTF-16LE.
    void chars(QStringView text, bool wide)
    {
        // An empty text writes nothing, so the caller's length field of 0 stands alone.
        if (text.isEmpty())
            return;
        if (wide) {
            qToLittleEndian<quint16>(text.utf16(), text.size(), grow(text.size() * 2));
        } else {
            // Keeps only the low byte of each unit, so the caller must pass wide whenever isWide
            // is true.
            char *p = grow(text.size());
            for (const QChar c : text)
                *p++ = char(c.unicode());
        }
    }
    // The count is in UTF-16 units, and bit 0 of the flag byte marks the two-byte form.
    void unicodeString(const QString &text)   // XLUnicodeString
    {
        const bool w = isWide(text);
        u16(quint16(text.size()));
        u8(w ? 1 : 0);
        chars(text, w);
    }
    // An 8-bit count; the sheet names sent here are at most 31 units long.
    void shortUnicodeString(const QString &text)   // ShortXLUnicodeString
    {
        const bool w = isWide(text);
        u8(quint8(text.size()));
        u8(w ? 1 : 0);
        chars(text, w);
    }

    static bool isWide(QStringView text)
    {
        for (const QChar c : text) {
            // A surrogate is above 0xFF, so text outside the BMP always takes the wide form.
            if (c.unicode() > 0xFF)
                return true;
        }
        return false;
    }

private:
    char *grow(qsizetype count)
    {
        // Grows to twice the size, or to the need plus 4,096 when that is more: the first grow(2)
        // on an empty array allocates 4,098 bytes.
        if (m_size + count > m_bytes.size())
            m_bytes.resize(qMax<qsizetype>(2 * m_bytes.size(), m_size + count + 4096));
        char *p = m_bytes.data() + m_size;
        m_size += count;
        return p;
    }

    QByteArray m_bytes;
    qsizetype m_size = 0;
};

// Shared strings are our own data, not an attacker's: a plain FNV-1a hash is much cheaper than
// the seeded one of QHash.
struct TextHash {
    // Hashes UTF-16 units, so equal QStrings always land in the same bucket.
    size_t operator()(const QString &text) const noexcept
    {
        quint64 h = 14695981039346656037ull;
        for (const QChar c : text) {
            h ^= c.unicode();
            h *= 1099511628211ull;
        }
        return size_t(h);
    }
};

// Sheet names Excel accepts: at most 31 characters, none of []:*?/\, not starting or ending
// with an apostrophe, unique without regard to case.
QStringList sheetNames(const Workbook &workbook)
{
    QStringList names;
    QSet<QString> taken;
    for (int s = 0; s < workbook.sheetCount(); ++s) {
        QString name = workbook.sheet(s).name();
        // Control characters below 0x20 are replaced as well as the listed ones.
        for (QChar &c : name) {
            if (QStringView(u"[]:*?/\\").contains(c) || c.unicode() < 0x20)
                c = u'_';
        }
        if (name.startsWith(u'\''))
            name[0] = u'_';
        // Cut to 31 before the check for a trailing apostrophe, so an apostrophe that becomes the
        // last character is replaced too.
        name = name.left(31);
        if (name.endsWith(u'\''))
            name[name.size() - 1] = u'_';
        if (name.isEmpty())
            name = QStringLiteral("Sheet%1").arg(s + 1);
        QString unique = name;
        // Compared in lower case: "Data" then "data" gives "data(2)"; a taken 31-character name
        // keeps its first 28 characters before "(2)".
        for (int n = 2; taken.contains(unique.toLower()); ++n) {
            const QString suffix = QStringLiteral("(%1)").arg(n);
            unique = name.left(31 - suffix.size()) + suffix;
        }
        taken.insert(unique.toLower());
        names.append(unique);
    }
    return names;
}

// The records of the workbook globals and of each sheet.
class StreamBuilder {
public:
    explicit StreamBuilder(const Workbook &workbook) : m_workbook(workbook), m_drawing(workbook) {}
    QByteArray build();

private:
    void checkLimits();
    QByteArray sheetRecords(int index);
    quint16 xfOf(const Cell &cell);
    quint32 stringIndex(const QString &text);
    void writeGlobals(Out &out, const QStringList &names, std::vector<qsizetype> &sheetOffsetAt);
    void writeSharedStrings(Out &out);

    const Workbook &m_workbook;
    const XlsDrawingWriter m_drawing;
    // Ids are FirstCustomId plus the position in m_customCodes, the order in which FORMAT records
    // are written.
    QHash<QString, int> m_customFormats;     // code -> id from 164 on
    QList<QString> m_customCodes;
    QHash<int, quint16> m_xfByFormat;        // format id -> cell XF index
    // The entry at i is the format of XF 16 + i; writeGlobals writes the cell XFs in this order.
    std::vector<quint16> m_xfFormats;        // format id of each cell XF from 16 on
    std::unordered_map<QString, quint32, TextHash> m_stringIndex;
    // SST order: a string's index is its position here.
    std::vector<QString> m_strings;
    // Counted by checkLimits and used only to size m_stringIndex ahead.
    qsizetype m_textCells = 0;
    // Every reference, repeats included, for the SST's total count.
    quint32 m_stringRefs = 0;
    // A one-entry cache of xfOf's last input and result; runs of cells with the same format skip
    // the hash lookups.
    int m_lastFormatId = -1;
    QString m_lastFormatCode;
    bool m_lastDate = false;
    quint16 m_lastXf = DefaultXf;
};

// Also counts text cells, so it must run before anything reserves m_stringIndex. Pictures widen
// the checked area: a picture at row 70,000 throws TooLarge with "70001行、…列".
void StreamBuilder::checkLimits()
{
    for (int s = 0; s < m_workbook.sheetCount(); ++s) {
        const Sheet &sheet = m_workbook.sheet(s);
        qint64 rows = sheet.usedRowCount();
        qint64 columns = sheet.usedColumnCount();
        for (const SheetPicture &picture : sheet.pictures()) {
            rows = qMax(rows, qint64(picture.row()) + 1);
            columns = qMax(columns, qint64(picture.column()) + 1);
        }
        if (rows > MaxRows || columns > MaxColumns)
            throw SheetError(SheetError::TooLarge, {}, sheet.name(),
                             QStringLiteral("%1行、%2列").arg(rows).arg(columns));
        for (int r = 0; r < sheet.usedRowCount(); ++r) {
            for (int c = 0, n = sheet.usedColumnCount(r); c < n; ++c) {
                const Cell &cell = sheet.cell(r, c);
                if (cell.kind() != Cell::Text)
                    continue;
                ++m_textCells;
                // The length is counted in UTF-16 units.
                if (cell.value().toString().size() > MaxTextLength)
                    throw SheetError(SheetError::TextTooLong, {}, sheet.name(),
                                     Sheet::columnName(c) + QString::number(r + 1));
            }
        }
    }
}

quint16 StreamBuilder::xfOf(const Cell &cell)
{
    const bool date = cell.kind() == Cell::DateTime;
    // Keyed on the cell's own format id, format string and date flag, not on the id the rest of
    // the method derives.
    if (cell.formatId() == m_lastFormatId && date == m_lastDate && cell.formatString() == m_lastFormatCode)
        return m_lastXf;
    m_lastFormatId = cell.formatId();
    m_lastFormatCode = cell.formatString();
    m_lastDate = date;

    int id = cell.formatId();
    QString code = cell.formatString();
    if (date) {
        // A date cell always gets a date format, so it reads back as a date.
        const NumberFormat::Category category = NumberFormat::category(id, code);
        if (category != NumberFormat::Date && category != NumberFormat::Time
            && category != NumberFormat::DateTime) {
            // A date cell whose format is not a date or time gets built-in 14 when its time is
            // midnight and 22 otherwise.
            id = cell.value().toDateTime().time().msecsSinceStartOfDay() == 0 ? 14 : 22;
            code.clear();
        }
    }
    // A built-in format that is the same in every locale is written by id alone and needs no
    // FORMAT record.
    if (NumberFormat::isUniversalBuiltIn(id) && (code.isEmpty() || code == NumberFormat::builtInCode(id))) {
        code.clear();
    } else {
        if (code.isEmpty())
            code = NumberFormat::builtInCode(id);   // a locale built-in: spell it out
        if (code.isEmpty()) {
            id = 0;   // an unknown built-in of another locale
        } else {
            auto it = m_customFormats.constFind(code);
            if (it == m_customFormats.constEnd()) {
                // The first new code gets FirstCustomId, the next one FirstCustomId + 1, and so
                // on; a repeated code reuses its id.
                it = m_customFormats.insert(code, NumberFormat::FirstCustomId + int(m_customCodes.size()));
                m_customCodes.append(code);
            }
            id = it.value();
        }
    }
    if (id == 0) {
        // Format 0 uses the shared DefaultXf and adds no XF.
        m_lastXf = DefaultXf;
    } else {
        auto it = m_xfByFormat.constFind(id);
        if (it == m_xfByFormat.constEnd()) {
            // The first format seen gets XF 16, the next one 17, matching the order writeGlobals
            // writes them in.
            it = m_xfByFormat.insert(id, quint16(StyleXfCount + 1 + m_xfFormats.size()));
            m_xfFormats.push_back(quint16(id));
        }
        m_lastXf = it.value();
    }
    return m_lastXf;
}

quint32 StreamBuilder::stringIndex(const QString &text)
{
    ++m_stringRefs;
    // A repeated text returns its first index: "a", "b", "a" gives 0, 1, 0, with three references
    // and two unique strings.
    const auto [it, added] = m_stringIndex.try_emplace(text, quint32(m_strings.size()));
    if (added)
        m_strings.push_back(text);
    return it->second;
}

QString dateText(const QDateTime &value)
{
    // For dates the date system cannot hold: 1800-05-01 at midnight becomes "1800-05-01", and a
    // time adds " HH:mm:ss".
    return value.time().msecsSinceStartOfDay() == 0
               ? value.date().toString(QStringLiteral("yyyy-MM-dd"))
               : value.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray StreamBuilder::sheetRecords(int index)
{
    const Sheet &sheet = m_workbook.sheet(index);
    const bool mode1904 = m_workbook.dateMode1904();
    const int rows = sheet.usedRowCount();
    const int columns = sheet.usedColumnCount();
    Out out;
    // A first guess at the size; grow takes over if the sheet needs more.
    out.reserve(qsizetype(rows) * columns * 14 + 128);

    // Order matters: BOF, default sizes, COLINFO, DIMENSIONS, ROW, cells, drawing, WINDOW2, EOF.
    // 0x0600 is BIFF8 and 0x0010 a worksheet.
    out.header(0x0809, 16);   // BOF: worksheet
    out.u16(0x0600);
    out.u16(0x0010);
    out.u16(0x0DBB);
    out.u16(0x07CC);
    out.u32(0);
    out.u32(6);

    out.header(0x0225, 4);   // DEFAULTROWHEIGHT, the height of the 11-point font in twips
    out.u16(0);
    // Sheet's default row height in pixels, converted to twips.
    out.u16(quint16(Sheet::DefaultRowHeight * TwipsPerPixel));
    out.header(0x0055, 2);   // DEFCOLWIDTH: eight digits, 72 pixels with the padding
    out.u16(8);

    // Column widths in 1/256 of the width of a digit, 8 pixels in the 11-point 宋体.
    for (auto it = sheet.columnWidths().constBegin(); it != sheet.columnWidths().constEnd(); ++it) {
        // Every later entry is dropped once a column of 256 or more comes up.
        if (it.key() >= MaxColumns)
            break;
        const int width = qMin(it.value(), CellEdges::MaxColumnWidth);
        out.header(0x007D, 12);   // COLINFO
        out.u16(quint16(it.key()));
        out.u16(quint16(it.key()));
        // A width in pixels at 32 units each (256 / 8): 72 pixels gives 2,304, nine digits. Width
        // 0 hides the column.
        out.u16(quint16(width * 32));
        out.u16(DefaultXf);
        out.u16(width == 0 ? 0x0001 : 0);   // hidden
        out.u16(0);
    }

    // The last row and last column are stored one past the end, so an empty sheet gives 0 and 0.
    out.header(0x0200, 14);   // DIMENSIONS
    out.u32(0);
    out.u32(quint32(rows));
    out.u16(0);
    out.u16(quint16(columns));
    out.u16(0);

    for (auto it = sheet.rowHeights().constBegin(); it != sheet.rowHeights().constEnd(); ++it) {
        if (it.key() >= MaxRows)
            break;
        const int r = it.key();
        const int height = qMin(it.value(), CellEdges::MaxRowHeight);
        int first = 0;
        const int end = sheet.usedColumnCount(r);
        // The ROW record names the first non-blank column and the row's used end; a row with only
        // blanks gives 0 as its first column.
        while (first < end && sheet.cell(r, first).isBlank())
            ++first;
        out.header(0x0208, 16);   // ROW with a height of its own
        out.u16(quint16(r));
        out.u16(quint16(first < end ? first : 0));
        out.u16(quint16(end));
        // A hidden row (height 0) keeps the default height; 30 pixels gives 450 twips.
        out.u16(quint16((height == 0 ? Sheet::DefaultRowHeight : height) * TwipsPerPixel));
        out.u16(0);
        out.u16(0);
        out.u32(0x000F0140 | (height == 0 ? 0x20 : 0));   // custom height, hidden when 0
    }

    for (int r = 0; r < rows; ++r) {
        for (int c = 0, n = sheet.usedColumnCount(r); c < n; ++c) {
            const Cell &cell = sheet.cell(r, c);
            // Blank cells get no record at all; an Empty cell that is not blank gets a BLANK
            // record that keeps its format.
            if (cell.isBlank())
                continue;
            // Called for every written cell, including dates that end up as text, so their formats
            // still get an XF.
            const quint16 xf = xfOf(cell);
            switch (cell.kind()) {
            case Cell::Empty:
                out.cell(0x0201, 6, r, c, xf);   // BLANK
                break;
            case Cell::Number:
                out.cell(0x0203, 14, r, c, xf);   // NUMBER
                out.f64(cell.value().toDouble());
                break;
            case Cell::DateTime: {
                const QDateTime value = cell.value().toDateTime();
                double serial = ExcelDate::toSerial(value, mode1904);
                // A time of day on day 0 of either date system is the time alone.
                if (NumberFormat::category(cell.formatId(), cell.formatString()) == NumberFormat::Time
                    && (value.date() == QDate(1899, 12, 31) || value.date() == QDate(1904, 1, 1)))
                    serial = value.time().msecsSinceStartOfDay() / 86400000.0;
                // Such a cell is written with the plain XF, because its format would show a
                // number.
                if (serial < 0) {
                    // Before the first day the date system can show: kept as text.
                    out.cell(0x00FD, 10, r, c, DefaultXf);   // LABELSST
                    out.u32(stringIndex(dateText(value)));
                } else {
                    out.cell(0x0203, 14, r, c, xf);
                    out.f64(serial);
                }
                break;
            }
            case Cell::Text:
                out.cell(0x00FD, 10, r, c, xf);   // LABELSST
                out.u32(stringIndex(cell.value().toString()));
                break;
            case Cell::Boolean:
                out.cell(0x0205, 8, r, c, xf);   // BOOLERR
                out.u8(cell.value().toBool() ? 1 : 0);
                out.u8(0);
                break;
            }
        }
    }

    // Between the cells and WINDOW2; empty when the sheet has no picture.
    out.raw(m_drawing.sheetRecords(index));

    const bool active = index == m_workbook.activeSheet();
    out.header(0x023E, 18);   // WINDOW2: grid lines, headers, zeros; the active sheet selected and shown
    // The two values differ only in the bits that select and show the sheet.
    out.u16(active ? 0x06B6 : 0x00B6);
    out.u16(0);
    out.u16(0);
    out.u32(64);
    out.u16(0);
    out.u16(0);
    out.u32(0);

    out.header(0x000A, 0);   // EOF
    return out.bytes();
}

// Runs after every sheetRecords call, because FORMAT, XF and SST come from what those calls
// collected. sheetOffsetAt receives, for each sheet, where its BOUNDSHEET offset lies, for build
// to patch.
void StreamBuilder::writeGlobals(Out &out, const QStringList &names, std::vector<qsizetype> &sheetOffsetAt)
{
    out.header(0x0809, 16);   // BOF: workbook globals
    out.u16(0x0600);
    out.u16(0x0005);
    out.u16(0x0DBB);
    out.u16(0x07CC);
    out.u32(0);
    out.u32(6);

    out.header(0x0042, 2);   // CODEPAGE: UTF-16
    out.u16(1200);

    out.header(0x003D, 18);   // WINDOW1
    out.u16(0);
    out.u16(0);
    out.u16(0x4000);
    out.u16(0x2000);
    out.u16(0x0038);
    // The active sheet's index; WINDOW2 of the same sheet marks it selected.
    out.u16(quint16(m_workbook.activeSheet()));
    out.u16(0);
    out.u16(1);
    out.u16(0x0258);

    if (m_workbook.dateMode1904()) {
        out.header(0x0022, 2);   // DATEMODE
        out.u16(1);
    }

    // Four fonts, as Excel expects (index 4 does not exist); 11-point 宋体 for Chinese text.
    for (int f = 0; f < 4; ++f) {
        // The same FONT data four times, so every font index a style XF uses points at the house
        // font.
        const qsizetype at = out.begin(0x0031);   // FONT
        out.raw(XlsHouseStyle::fontData());
        out.end(at);
    }

    for (int i = 0; i < m_customCodes.size(); ++i) {
        const qsizetype at = out.begin(0x041E);   // FORMAT
        // The same ids xfOf handed out, because both come from the position in m_customCodes.
        out.u16(quint16(NumberFormat::FirstCustomId + i));
        out.unicodeString(m_customCodes.at(i));
        out.end(at);
    }

    // These 20 bytes are what XlsHouseStyle::isPlainXf checks for; changing them makes the reader
    // treat saved workbooks as differently styled.
    auto xf = [&out](quint16 font, quint16 format, bool style, quint8 usedAttributes) {
        out.header(0x00E0, 20);   // XF
        out.u16(font);
        out.u16(format);
        out.u16(style ? 0xFFF5 : 0x0001);   // locked; a style XF has no parent
        out.u8(0x20);                       // bottom aligned
        out.u8(0);
        out.u8(0);
        out.u8(usedAttributes);
        out.u32(0);
        out.u32(0);
        out.u16(0x20C0);                    // automatic pattern colours
    };
    // XF 0, the Normal style XF that STYLE refers to.
    xf(0, 0, true, 0);
    for (int i = 1; i < StyleXfCount; ++i)
        xf(i < 3 ? 1 : (i < 5 ? 2 : 0), 0, true, 0xF4);
    // XF 15, DefaultXf.
    xf(0, 0, false, 0);
    // XF 16 on, one for each number format the sheets used.
    for (const quint16 format : m_xfFormats)
        xf(0, format, false, 0x04);

    out.header(0x0293, 4);   // STYLE: Normal
    out.u16(0x8000);
    out.u8(0);
    out.u8(0xFF);

    for (const QString &name : names) {
        const qsizetype at = out.begin(0x0085);   // BOUNDSHEET
        // The offset is still unknown here; build writes each sheet's BOF position into it.
        sheetOffsetAt.push_back(out.size());
        out.u32(0);
        out.u8(0);
        out.u8(0);
        out.shortUnicodeString(name);
        out.end(at);
    }

    // Goes before SST, which ends the globals with EOF.
    out.raw(m_drawing.groupRecords());
    writeSharedStrings(out);
    out.header(0x000A, 0);   // EOF
}

// SST, split into CONTINUE records of at most 8,224 bytes: a string's header never splits;
// its characters may, and each CONTINUE then starts with the option byte again. EXTSST indexes
// every dsst-th string.
void StreamBuilder::writeSharedStrings(Out &out)
{
    const quint32 unique = quint32(m_strings.size());
    const quint32 perBucket = qMax<quint32>(8, unique / 128 + 1);
    std::vector<std::pair<quint32, quint16>> buckets;

    qsizetype record = out.begin(0x00FC);   // SST
    out.u32(m_stringRefs);
    out.u32(unique);
    // Bytes of data so far in the current SST or CONTINUE record, header not counted.
    auto used = [&]() { return out.size() - record; };
    auto startContinue = [&]() {
        out.end(record);
        record = out.begin(0x003C);   // CONTINUE
    };

    for (quint32 i = 0; i < unique; ++i) {
        const QString &text = m_strings[i];
        const bool wide = Out::isWide(text);
        const int width = wide ? 2 : 1;
        // The 3-byte header plus the first character must fit: at 8,222 bytes used, a narrow
        // string starts a CONTINUE first.
        if (used() + 3 + (text.isEmpty() ? 0 : width) > MaxRecordData)
            startContinue();
        if (i % perBucket == 0)
            buckets.emplace_back(quint32(out.size()), quint16(used() + 4));
        out.u16(quint16(text.size()));
        out.u8(wide ? 1 : 0);
        qsizetype done = 0;
        while (done < text.size()) {
            qsizetype room = (MaxRecordData - used()) / width;
            // No room for even one character (a wide one needs 2 bytes): a new CONTINUE, which
            // starts with the option byte again.
            if (room == 0) {
                startContinue();
                out.u8(wide ? 1 : 0);
                room = (MaxRecordData - used()) / width;
            }
            const qsizetype part = qMin(room, text.size() - done);
            out.chars(QStringView(text).mid(done, part), wide);
            done += part;
        }
    }
    out.end(record);

    // About 128 buckets at most, so the record fits its 16-bit size.
    out.header(0x00FF, quint16(2 + 8 * buckets.size()));   // EXTSST
    out.u16(quint16(perBucket));
    for (const auto &[position, offset] : buckets) {
        out.u32(position);
        out.u16(offset);
        out.u16(0);
    }
}

QByteArray StreamBuilder::build()
{
    // Must come first: it throws before anything is built, and it counts the text cells the
    // reserve uses.
    checkLimits();
    m_stringIndex.reserve(size_t(m_textCells));
    std::vector<QByteArray> sheets;
    for (int s = 0; s < m_workbook.sheetCount(); ++s)
        sheets.push_back(sheetRecords(s));

    Out out;
    std::vector<qsizetype> offsetAt;
    // Written after the sheets, whose records decided the formats, XFs and strings.
    writeGlobals(out, sheetNames(m_workbook), offsetAt);
    qsizetype total = out.size();
    for (const QByteArray &sheet : sheets)
        total += sheet.size();
    out.reserve(total);
    for (size_t s = 0; s < sheets.size(); ++s) {
        // The BOF of sheet s lies at the current end of the globals-and-earlier-sheets buffer.
        out.patch32(offsetAt[s], quint32(out.size()));
        out.raw(sheets[s]);
        // Freed as soon as it is copied, so the whole workbook is not held twice.
        sheets[s] = QByteArray();
    }
    return out.bytes();
}

} // namespace

QByteArray XlsWriter::workbookStream(const Workbook &workbook)
{
    QByteArray stream;
    if (workbook.sheetCount() == 0) {
        Workbook single;   // Excel needs at least one sheet
        single.addSheet(Sheet(QStringLiteral("Sheet1")));
        // An empty workbook is saved with one empty sheet named Sheet1.
        stream = StreamBuilder(single).build();
    } else {
        stream = StreamBuilder(workbook).build();
    }
    // Excel's own files never keep the Workbook stream in the container's mini stream; padding
    // after the last EOF keeps a small workbook out of it too.
    if (stream.size() < MinStreamSize)
        stream.append(QByteArray(MinStreamSize - stream.size(), '\0'));
    return stream;
}

QByteArray XlsWriter::toData(const Workbook &workbook)
{
    // The same stream and container as write, built in memory without a file name in errors.
    const QByteArray stream = workbookStream(workbook);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    CompoundFile::write(buffer, QStringLiteral("Workbook"), stream);
    return data;
}

void XlsWriter::write(const Workbook &workbook, const QString &path)
{
    QByteArray stream;
    try {
        // Building errors get the file name, the same way XlsReader::read adds it.
        stream = workbookStream(workbook);
    } catch (const SheetError &e) {
        throw e.withFile(path);
    }
    // QSaveFile replaces the file only on commit, so a failed write leaves any old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !CompoundFile::write(file, QStringLiteral("Workbook"), stream)
        || !file.commit())
        throw SheetError(SheetError::CannotWrite, path);
}

void XlsWriter::writeTable(const QString &path, const QString &sheetName, const QStringList &captions,
                           const QList<QVariantList> &rows)
{
    // One row more for the captions: 65,536 data rows make 65,537 and throw before anything is
    // built.
    if (rows.size() + 1 > MaxRows)
        throw SheetError(SheetError::TooLarge, path, sheetName,
                         QStringLiteral("%1行").arg(rows.size() + 1));
    Workbook workbook;
    workbook.addSheet(Sheet::fromTable(sheetName, captions, rows));
    write(workbook, path);
}
