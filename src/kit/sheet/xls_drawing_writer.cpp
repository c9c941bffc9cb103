/*
 * Encodes a workbook's pictures as Excel 97-2003 drawing records. The constructor runs once over
 * all sheets: it gives each sheet with pictures a drawing id and a first shape-id cluster, and
 * stores each distinct image once as a blip keyed by the MD4 hash of its bytes, counting its uses.
 * groupRecords writes the single drawing group with the blip store and the cluster table.
 * sheetRecords writes one sheet's drawing, whose shapes point at those blips by number. Both read
 * only the state the constructor built and the workbook it refers to.
 */
#include "xls_drawing_writer.h"

#include "cell_edges.h"
#include "workbook.h"

#include <QCryptographicHash>
#include <QHash>
#include <QtEndian>

namespace {

// A BIFF record holds at most this many data bytes; longer data carries on in CONTINUE records.
constexpr int MaxRecordData = 8224;
constexpr quint32 ClusterSize = 1024;   // shape ids are handed out in clusters of 1,024

enum : quint16 {
    MsoDrawingGroupRecord = 0x00EB, MsoDrawingRecord = 0x00EC, ObjRecord = 0x005D, ContinueRecord = 0x003C
};

enum : quint16 {
    DggContainer = 0xF000, BStoreContainer = 0xF001, DgContainer = 0xF002, SpgrContainer = 0xF003,
    SpContainer = 0xF004, Dgg = 0xF006, Bse = 0xF007, Dg = 0xF008, Spgr = 0xF009, Sp = 0xF00A,
    Opt = 0xF00B, ClientAnchor = 0xF010, ClientData = 0xF011, BlipJpeg = 0xF01D, BlipPng = 0xF01E,
    SplitMenuColors = 0xF11E
};

void put16(QByteArray &out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

void put32(QByteArray &out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

// An OfficeArt record header: version and instance, type, length of what follows.
void artHeader(QByteArray &out, quint16 version, quint16 instance, quint16 type, quint32 length)
{
    // The version takes the low 4 bits and the instance the upper 12, so an instance over 0xFFF
    // would spill out of its field.
    put16(out, quint16(version | (instance << 4)));
    put16(out, type);
    put32(out, length);
}

QByteArray atom(quint16 version, quint16 instance, quint16 type, const QByteArray &body)
{
    QByteArray out;
    artHeader(out, version, instance, type, quint32(body.size()));
    return out + body;
}

QByteArray container(quint16 type, const QByteArray &children, quint16 instance = 0)
{
    // Version 0xF is what marks a record as a container.
    return atom(0xF, instance, type, children);
}

// A property table: each property's id and value.
QByteArray options(std::initializer_list<std::pair<quint16, quint32>> properties)
{
    QByteArray body;
    for (const auto &[id, value] : properties) {
        put16(body, id);
        put32(body, value);
    }
    // The instance holds the number of properties.
    return atom(3, quint16(properties.size()), Opt, body);
}

void biffRecord(QByteArray &out, quint16 type, const QByteArray &data)
{
    put16(out, type);
    // The BIFF header is the type and a 16-bit data length, so data must stay within 65,535 bytes.
    put16(out, quint16(data.size()));
    out.append(data);
}

quint16 fraction(int part, int whole, int scale)
{
    if (whole <= 0)
        return 0;
    // Rounds part/whole to the nearest step and keeps the result below scale: part 16 of a
    // 64-pixel column at scale 1024 gives (16384 + 32) / 64 = 256. A column or row with no width
    // gives 0.
    return quint16(qBound<qint64>(0, (qint64(part) * scale + whole / 2) / whole, qint64(scale) - 1));
}

// The two-cell anchor of a picture: the cells of its top-left and bottom-right corners and
// where in them the corners lie, in 1/1024 of the column's width and 1/256 of the row's height.
QByteArray clientAnchor(const CellEdges &edges, const SheetPicture &picture)
{
    QByteArray body;
    put16(body, 0x0002);   // moves with its cells, keeps its size
    // The sheet's far right and bottom edges bound the picture, so an offset or size reaching past
    // them is cut off there.
    const qint64 right = edges.columnLeft(CellEdges::Columns);
    const qint64 bottom = edges.rowTop(CellEdges::Rows);
    // The writer has checked that the anchor cell lies on the sheet.
    const qint64 left = qMin(qint64(edges.columnLeft(picture.column())) + picture.offset().x(), right);
    const qint64 top = qMin(qint64(edges.rowTop(picture.row())) + picture.offset().y(), bottom);
    const int x[2] = {int(left), int(qMin(left + picture.size().width(), right))};
    const int y[2] = {int(top), int(qMin(top + picture.size().height(), bottom))};
    for (int corner = 0; corner < 2; ++corner) {
        // Each corner's pixel position is turned back into the cell that holds it plus a fraction
        // of that cell.
        const int column = edges.columnAt(x[corner]);
        const int row = edges.rowAt(y[corner]);
        put16(body, quint16(column));
        put16(body, fraction(x[corner] - edges.columnLeft(column), edges.columnWidth(column), 1024));
        put16(body, quint16(row));
        put16(body, fraction(y[corner] - edges.rowTop(row), edges.rowHeight(row), 256));
    }
    return atom(0, 0, ClientAnchor, body);
}

// The OBJ record of a picture: common data (object type 8, locked, printed), clipboard format
// left open, picture options, end.
QByteArray pictureObject(quint16 id)
{
    QByteArray data;
    put16(data, 0x0015);   // ftCmo
    put16(data, 18);
    put16(data, 8);
    put16(data, id);
    put16(data, 0x6011);
    data.append(12, '\0');
    put16(data, 0x0007);   // ftCf
    put16(data, 2);
    put16(data, 0xFFFF);
    put16(data, 0x0008);   // ftPioGrbit
    put16(data, 2);
    put16(data, 0x0001);
    put32(data, 0);        // ftEnd
    QByteArray out;
    biffRecord(out, ObjRecord, data);
    return out;
}

} // namespace

XlsDrawingWriter::XlsDrawingWriter(const Workbook &workbook) : m_workbook(workbook)
{
    QHash<QByteArray, quint32> blipOfUid;
    for (int s = 0; s < workbook.sheetCount(); ++s) {
        Drawing drawing;
        const QList<SheetPicture> &pictures = workbook.sheet(s).pictures();
        if (!pictures.isEmpty()) {
            drawing.id = ++m_drawingCount;
            drawing.firstCluster = m_clusters + 1;
            // The group shape takes an id too, so n pictures need ceil((n + 1) / 1024) clusters:
            // 1,023 pictures fit in one cluster, and 1,024 need two.
            m_clusters += (quint32(pictures.size()) + ClusterSize) / ClusterSize;   // with the group shape
            for (const SheetPicture &picture : pictures) {
                // Identical bytes share one blip wherever they appear. Blips are numbered from 1
                // in order of first use.
                const QByteArray uid = QCryptographicHash::hash(picture.data(), QCryptographicHash::Md4);
                auto it = blipOfUid.constFind(uid);
                if (it == blipOfUid.constEnd()) {
                    m_blips.push_back({uid, picture.data(), picture.format(), 0});
                    it = blipOfUid.insert(uid, quint32(m_blips.size()));
                }
                ++m_blips[it.value() - 1].references;
                drawing.blips.push_back(it.value());
            }
        }
        // Every sheet gets an entry, with id 0 for a sheet without pictures, so sheetRecords can
        // index by sheet.
        m_drawings.push_back(std::move(drawing));
    }
}

QByteArray XlsDrawingWriter::groupRecords() const
{
    if (m_blips.empty())
        return {};

    QByteArray dgg;
    quint32 shapes = 0;
    quint32 lastShape = 0;
    QByteArray clusters;
    for (const Drawing &drawing : m_drawings) {
        if (drawing.id == 0)
            continue;
        // The count is one more than the pictures, for the group shape. A drawing of more than
        // 1,024 shapes writes one row per cluster, each with its share of the count.
        const quint32 count = quint32(drawing.blips.size()) + 1;
        shapes += count;
        for (quint32 used = 0; used < count; used += ClusterSize) {
            put32(clusters, drawing.id);
            put32(clusters, qMin(ClusterSize, count - used));
        }
        // Only the last drawing's value is kept, and it is the highest id because drawings take
        // clusters in order: first cluster 1 with 3 shapes gives 1026.
        lastShape = drawing.firstCluster * ClusterSize + count - 1;   // clusters of a drawing follow on
    }
    // The header gives the next free shape id, the cluster count plus one, the number of shapes
    // saved and the number of drawings.
    put32(dgg, lastShape + 1);
    put32(dgg, m_clusters + 1);
    put32(dgg, shapes);
    put32(dgg, m_drawingCount);
    dgg.append(clusters);

    QByteArray store;
    for (const Blip &blip : m_blips) {
        const bool png = blip.format == SheetPicture::Png;
        // The blip body is the 16-byte hash and one tag byte, then the image; the reader skips
        // these 17 bytes.
        QByteArray body = blip.uid;
        body.append('\xFF');
        body.append(blip.data);
        const QByteArray image = atom(0, png ? 0x6E0 : 0x46A, png ? BlipPng : BlipJpeg, body);

        // The type is 6 for PNG and 5 for JPEG.
        const quint8 type = png ? 6 : 5;
        QByteArray entry;
        entry.append(char(type));   // for Windows
        entry.append(char(type));   // for the Mac
        entry.append(blip.uid);
        put16(entry, 0x00FF);
        put32(entry, quint32(image.size()));
        put32(entry, blip.references);
        put32(entry, 0);            // not in a delay stream: the image follows
        put32(entry, 0);            // no name
        // The entry's fixed part is 36 bytes, which the reader skips, together with the empty
        // name, before it reaches the blip.
        store.append(atom(2, type, Bse, entry + image));
    }

    QByteArray colours;
    for (const quint32 c : {0x0800000Du, 0x0800000Cu, 0x08000017u, 0x100000F7u})
        put32(colours, c);
    const quint16 entries = quint16(qMin<size_t>(m_blips.size(), 0xFFF));   // as far as the field goes
    const QByteArray art = container(DggContainer,
                                     atom(0, 0, Dgg, dgg) + container(BStoreContainer, store, entries)
                                         + options({{0x00BF, 0x00080008}, {0x0181, 0x08000041}, {0x01C0, 0x08000040}})
                                         + atom(0, 4, SplitMenuColors, colours));

    QByteArray out;
    // Data longer than 8,224 bytes is split: 20,000 bytes go out as one MSODRAWINGGROUP record of
    // 8,224 bytes and two CONTINUE records of 8,224 and 3,552.
    for (qsizetype at = 0; at < art.size(); at += MaxRecordData)
        biffRecord(out, at == 0 ? MsoDrawingGroupRecord : ContinueRecord, art.mid(at, MaxRecordData));
    return out;
}

QByteArray XlsDrawingWriter::sheetRecords(int sheet) const
{
    // sheet must be a valid index: m_drawings has one entry per sheet of the workbook given to the
    // constructor.
    const Drawing &drawing = m_drawings[size_t(sheet)];
    if (drawing.id == 0)
        return {};
    const QList<SheetPicture> &pictures = m_workbook.sheet(sheet).pictures();
    const CellEdges edges(m_workbook.sheet(sheet));
    auto shapeId = [&drawing](quint32 index) {
        // Index 0 is the group shape and picture i has index i + 1. With first cluster 1, index 0
        // gives 1024 and index 1025 gives 2049.
        return (drawing.firstCluster + index / ClusterSize) * ClusterSize + index % ClusterSize;
    };

    // Each picture's shape, ending in its client data, which the picture's OBJ record follows.
    std::vector<QByteArray> shapes;
    qsizetype shapesSize = 0;
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        QByteArray sp;
        put32(sp, shapeId(quint32(i) + 1));
        put32(sp, 0x0A00);   // has an anchor and a shape type
        const QByteArray shape = container(SpContainer,
                                           atom(2, 75, Sp, sp)   // a picture frame
                                               + options({{0x4104, drawing.blips[size_t(i)]},   // the blip
                                                          {0x01BF, 0x00010000},
                                                          {0x03BF, 0x00080000}})
                                               + clientAnchor(edges, pictures.at(i))
                                               + atom(0, 0, ClientData, {}));
        shapesSize += shape.size();
        shapes.push_back(shape);
    }

    QByteArray group;
    group.append(QByteArray(16, '\0'));
    QByteArray patriarch;
    put32(patriarch, shapeId(0));
    put32(patriarch, 0x0005);   // the group that holds the drawing's shapes
    const QByteArray groupShape = container(SpContainer, atom(1, 0, Spgr, group) + atom(2, 0, Sp, patriarch));

    QByteArray dg;
    // The drawing's shape count, group shape included, followed by its last shape id.
    put32(dg, quint32(pictures.size()) + 1);
    put32(dg, shapeId(quint32(pictures.size())));
    // The drawing id goes in the instance field.
    const QByteArray dgAtom = atom(0, quint16(drawing.id), Dg, dg);

    // The containers' lengths cover all shapes, though the shapes are spread over records.
    const quint32 groupLength = quint32(groupShape.size() + shapesSize);
    QByteArray first;
    // The SpgrContainer header's 8 bytes sit inside the DgContainer, so they count toward its
    // length.
    artHeader(first, 0xF, 0, DgContainer, quint32(dgAtom.size()) + 8 + groupLength);
    first.append(dgAtom);
    artHeader(first, 0xF, 0, SpgrContainer, groupLength);
    first.append(groupShape);

    QByteArray out;
    for (size_t i = 0; i < shapes.size(); ++i) {
        // The first MSODRAWING carries both container headers, the Dg atom and the group shape
        // along with the first picture's shape. Each later shape gets a record of its own, and
        // every shape is followed by its OBJ record, with object ids counting from 1.
        biffRecord(out, MsoDrawingRecord, i == 0 ? first + shapes[i] : shapes[i]);
        out.append(pictureObject(quint16(i + 1)));
    }
    return out;
}
