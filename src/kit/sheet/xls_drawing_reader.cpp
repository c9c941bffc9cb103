/*
 * Parses OfficeArt records from joined drawing bytes into SheetPicture values. images reads the
 * drawing group's blip store into a list indexed by position. addPictures then walks a sheet
 * drawing's shape containers, takes each picture shape's blip number and two-cell anchor, and
 * turns the anchor into a pixel offset and size through CellEdges. ArtRecords is the shared
 * cursor: it bounds every read by the stretch of bytes it was given, so a nested reader never runs
 * past its parent record.
 */
#include "xls_drawing_reader.h"

#include "cell_edges.h"
#include "sheet.h"

#include <QtEndian>

#include <memory>
#include <optional>

namespace {

enum : quint16 {
    DggContainer = 0xF000, BStoreContainer = 0xF001, DgContainer = 0xF002, SpgrContainer = 0xF003,
    SpContainer = 0xF004, Bse = 0xF007, Opt = 0xF00B, ClientAnchor = 0xF010,
    BlipFirst = 0xF018, BlipJpeg = 0xF01D, BlipPng = 0xF01E, BlipCmykJpeg = 0xF02A, BlipLast = 0xF117
};

// A shape property whose id equals this once the two flag bits are masked off holds the shape's
// blip number.
constexpr quint16 BlipProperty = 0x0104;
constexpr quint16 PropertyIsBlip = 0x4000;
constexpr quint16 PropertyIsComplex = 0x8000;

quint16 u16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const uchar *p) { return qFromLittleEndian<quint32>(p); }

// Points into the buffer being read, so a record is valid only while that buffer lives.
struct ArtRecord {
    quint16 instance = 0;
    quint16 type = 0;
    const uchar *body = nullptr;
    quint32 length = 0;
};

// The OfficeArt records that follow one another in a stretch of bytes. A record that runs past
// the end stops the reading, except a container, which keeps what is there of its children.
class ArtRecords {
public:
    ArtRecords(const uchar *begin, quint32 size) : m_pos(begin), m_end(begin + size) {}
    explicit ArtRecords(const QByteArray &data)
        : ArtRecords(reinterpret_cast<const uchar *>(data.constData()), quint32(data.size()))
    {
    }
    explicit ArtRecords(const ArtRecord &parent) : ArtRecords(parent.body, parent.length) {}

    bool next(ArtRecord &record)
    {
        // Every record starts with an 8-byte header: 16 bits of version and instance, 16 bits of
        // type, then a 32-bit length.
        if (m_end - m_pos < 8)
            return false;
        const quint16 versionAndInstance = u16(m_pos);
        // The low 4 bits are the version and the upper 12 bits are the instance.
        record.instance = versionAndInstance >> 4;
        record.type = u16(m_pos + 2);
        record.length = u32(m_pos + 4);
        record.body = m_pos + 8;
        const quint32 available = quint32(m_end - record.body);
        if (record.length > available) {
            // Version 0xF marks a container. An atom that overruns ends the reading, while a
            // container is cut to what remains: a length of 100 with 60 bytes left becomes 60.
            if ((versionAndInstance & 0x0F) != 0x0F)
                return false;
            record.length = available;
        }
        m_pos = record.body + record.length;
        return true;
    }

    // The first record of a type from here on.
    bool find(quint16 type, ArtRecord &record)
    {
        // Records before the match are consumed, so a later find or next carries on after the
        // found record.
        while (next(record)) {
            if (record.type == type)
                return true;
        }
        return false;
    }

private:
    const uchar *m_pos;
    const uchar *m_end;
};

// The PNG or JPEG image of a blip record; a null picture for any other kind.
SheetPicture blipImage(const ArtRecord &blip)
{
    int uids;
    // For these instances, two 16-byte ids come before the image instead of one.
    if (blip.type == BlipPng)
        uids = blip.instance == 0x6E1 ? 2 : 1;
    else if (blip.type == BlipJpeg || blip.type == BlipCmykJpeg)
        uids = blip.instance == 0x46B || blip.instance == 0x6E3 ? 2 : 1;
    else
        return {};
    // With one id, the image starts 17 bytes into the body.
    const quint32 header = 16 * quint32(uids) + 1;   // the ids and a tag
    if (blip.length <= header)
        return {};
    const QByteArray data(reinterpret_cast<const char *>(blip.body + header), qsizetype(blip.length - header));
    // Only bytes that begin as PNG or JPEG are handed on; anything else gives a null picture.
    if (!data.startsWith("\x89PNG") && !data.startsWith("\xFF\xD8\xFF"))
        return {};
    return SheetPicture::fromData(data);
}

// A store entry: an FBSE, with the blip after its fixed part and name, or a blip by itself.
SheetPicture storeEntryImage(const ArtRecord &entry)
{
    if (entry.type >= BlipFirst && entry.type <= BlipLast)
        return blipImage(entry);
    constexpr quint32 FixedSize = 36;
    if (entry.type != Bse || entry.length < FixedSize)
        return {};
    // Byte 33 of the fixed part gives the length of the name, and the blip follows the name.
    const quint32 nameSize = entry.body[33];
    if (entry.length < FixedSize + nameSize)
        return {};
    ArtRecords rest(entry.body + FixedSize + nameSize, entry.length - FixedSize - nameSize);
    ArtRecord blip;
    return rest.next(blip) ? blipImage(blip) : SheetPicture();
}

struct Anchor {
    // Index 0 of each array is the top-left corner and index 1 the bottom-right.
    quint16 column[2];
    quint16 dx[2];
    quint16 row[2];
    quint16 dy[2];
};

// The blip (from 1) and the anchor of a shape; nullopt for a shape that is no picture.
std::optional<std::pair<quint32, Anchor>> pictureShape(const ArtRecord &shape)
{
    quint32 blip = 0;
    std::optional<Anchor> anchor;
    ArtRecords parts(shape);
    ArtRecord part;
    while (parts.next(part)) {
        if (part.type == Opt) {
            // The instance counts the properties, each 6 bytes (a 2-byte id, a 4-byte value). The
            // length caps that count, so a short table is not read past its end.
            const quint32 count = qMin<quint32>(part.instance, part.length / 6);
            for (quint32 i = 0; i < count; ++i) {
                const quint16 id = u16(part.body + 6 * i);
                // A complex property keeps its data elsewhere, so only a simple blip property's
                // value is taken as a blip number.
                if ((id & 0x3FFF) == BlipProperty && (id & PropertyIsBlip) && !(id & PropertyIsComplex))
                    blip = u32(part.body + 6 * i + 2);
            }
        } else if (part.type == ClientAnchor && part.length >= 18) {
            const uchar *d = part.body + 2;   // after the flags
            Anchor a;
            for (int corner = 0; corner < 2; ++corner) {
                // Each corner is 8 bytes: column, dx, row, dy. The column is held on the sheet, dx
                // to 1024ths of the column width and dy to 256ths of the row height.
                a.column[corner] = qMin<quint16>(u16(d + 8 * corner), CellEdges::Columns - 1);
                a.dx[corner] = qMin<quint16>(u16(d + 8 * corner + 2), 1024);
                a.row[corner] = u16(d + 8 * corner + 4);
                a.dy[corner] = qMin<quint16>(u16(d + 8 * corner + 6), 256);
            }
            anchor = a;
        }
    }
    // Both the blip and the anchor are needed; a later Opt or anchor replaces an earlier one.
    if (blip == 0 || !anchor)
        return std::nullopt;
    return std::make_pair(blip, *anchor);
}

} // namespace

QList<SheetPicture> XlsDrawingReader::images(const QByteArray &group)
{
    QList<SheetPicture> out;
    ArtRecords top(group);
    ArtRecord dgg, store;
    // Only the first top-level record is looked at, and it must be the group container.
    if (!top.next(dgg) || dgg.type != DggContainer || !ArtRecords(dgg).find(BStoreContainer, store))
        return out;
    ArtRecords entries(store);
    ArtRecord entry;
    while (entries.next(entry))
        out.append(storeEntryImage(entry));
    return out;
}

void XlsDrawingReader::addPictures(Sheet &sheet, const QByteArray &drawing, const QList<SheetPicture> &images)
{
    ArtRecords top(drawing);
    ArtRecord dg, group;
    if (!top.next(dg) || dg.type != DgContainer || !ArtRecords(dg).find(SpgrContainer, group))
        return;
    std::unique_ptr<CellEdges> edges;   // made once a picture is found
    ArtRecords shapes(group);
    ArtRecord shape;
    // Only the direct children of the group container are searched, so shapes nested in subgroups
    // are passed over. The group's own shape has no blip and is skipped.
    while (shapes.find(SpContainer, shape)) {
        const auto found = pictureShape(shape);
        // Blip numbers count from 1; 0 never gets this far, because pictureShape rejects it.
        if (!found || found->first > quint32(images.size()) || images.at(found->first - 1).isNull())
            continue;
        if (!edges)
            edges = std::make_unique<CellEdges>(sheet);
        const Anchor &a = found->second;
        int x[2], y[2];
        for (int corner = 0; corner < 2; ++corner) {
            // Fractions are rounded to the nearest pixel: a column at left 128 with width 64 and
            // dx 512 gives 128 + (32768 + 512) / 1024 = 160.
            x[corner] = edges->columnLeft(a.column[corner])
                        + (a.dx[corner] * edges->columnWidth(a.column[corner]) + 512) / 1024;
            y[corner] = edges->rowTop(a.row[corner]) + (a.dy[corner] * edges->rowHeight(a.row[corner]) + 128) / 256;
        }
        SheetPicture picture = images.at(found->first - 1);
        // The offset is measured from the top-left cell, so it falls within that cell.
        picture.setAnchor(a.row[0], a.column[0],
                          QPoint(x[0] - edges->columnLeft(a.column[0]), y[0] - edges->rowTop(a.row[0])));
        // A bottom-right corner above or left of the top-left one gives a negative extent, which
        // setSize takes as 0.
        picture.setSize(QSize(x[1] - x[0], y[1] - y[0]));
        sheet.addPicture(picture);
    }
}
