/*
 * Reads and writes the OLE compound-file container. Container parses the header, collects the FAT
 * sectors from the header and the DIFAT chain and loads the directory, and it loads the mini
 * stream and mini FAT only on the first small read. readStream walks the root's children for the
 * best-named stream and reads it by its size. Sector indexes, chain lengths and byte ranges are
 * checked as they are followed, and a failed check throws SheetError::Damaged. write lays out a
 * new container with 512-byte sectors holding one stream.
 */
#include "compound_file.h"

#include "sheet_error.h"

#include <QIODevice>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace {

// Special FAT values mark a free sector, the end of a chain, and sectors that hold the FAT or
// DIFAT; NoStream marks a missing directory link.
constexpr quint32 FreeSect = 0xFFFFFFFF;
constexpr quint32 EndOfChain = 0xFFFFFFFE;
constexpr quint32 FatSect = 0xFFFFFFFD;
constexpr quint32 DifSect = 0xFFFFFFFC;
constexpr quint32 NoStream = 0xFFFFFFFF;
// Streams shorter than MiniStreamCutoff live in 64-byte mini sectors inside the root entry's own
// stream.
constexpr quint32 MiniSectorSize = 64;
constexpr quint32 MiniStreamCutoff = 4096;
constexpr int HeaderDifatEntries = 109;
constexpr int DirEntrySize = 128;
constexpr uchar Signature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};

quint16 u16(const uchar *p) { return qFromLittleEndian<quint16>(p); }
quint32 u32(const uchar *p) { return qFromLittleEndian<quint32>(p); }

[[noreturn]] void damaged() { throw SheetError(SheetError::Damaged); }

// A parsed container: header, sector allocation table and directory, each reference checked.
class Container {
public:
    explicit Container(const QByteArray &file);
    QByteArray readStream(quint32 start, quint64 size);
    // The directory is read as whole sectors, so the count includes unused entries at its end.
    int entryCount() const { return int(m_directory.size() / DirEntrySize); }
    const uchar *entry(int index) const
    {
        // No bounds check here: callers pass 0, which the constructor ensures exists, or an index
        // already checked against entryCount.
        return reinterpret_cast<const uchar *>(m_directory.constData()) + qsizetype(index) * DirEntrySize;
    }

private:
    // Sector 0 starts right after the one-sector header: with 512-byte sectors, sector 3 begins at
    // byte 2048.
    quint64 sectorOffset(quint32 sector) const { return (quint64(sector) + 1) << m_shift; }
    const uchar *fullSector(quint32 sector) const;
    QByteArray readChain(quint32 start, quint64 size);
    QByteArray readWholeChain(quint32 start);
    QByteArray readMiniChain(quint32 start, quint64 size);

    // Points into the array given to the constructor, which must outlive the Container.
    const uchar *m_data;
    quint64 m_fileSize;
    int m_shift = 9;
    quint32 m_sectorSize = 512;
    quint32 m_sectorCount = 0;
    std::vector<quint32> m_fat;
    QByteArray m_directory;
    quint32 m_firstMiniFat = EndOfChain;
    quint32 m_miniFatSectors = 0;
    bool m_miniLoaded = false;
    std::vector<quint32> m_miniFat;
    QByteArray m_miniStream;
};

Container::Container(const QByteArray &file)
    : m_data(reinterpret_cast<const uchar *>(file.constData())), m_fileSize(quint64(file.size()))
{
    if (m_fileSize < 512 || std::memcmp(m_data, Signature, 8) != 0)
        damaged();
    if (u16(m_data + 0x1C) != 0xFFFE)
        damaged();
    // Only 512- and 4096-byte sectors are accepted.
    m_shift = u16(m_data + 0x1E);
    if ((m_shift != 9 && m_shift != 12) || u16(m_data + 0x20) != 6)
        damaged();
    m_sectorSize = 1u << m_shift;
    // Counts the sectors after the header, a cut-short last one included: a 1512-byte file with
    // 512-byte sectors gives (1000 + 511) >> 9 = 2.
    m_sectorCount = m_fileSize <= m_sectorSize
                        ? 0 : quint32((m_fileSize - m_sectorSize + m_sectorSize - 1) >> m_shift);
    const quint32 fatCount = u32(m_data + 0x2C);
    const quint32 firstDir = u32(m_data + 0x30);
    m_firstMiniFat = u32(m_data + 0x3C);
    m_miniFatSectors = u32(m_data + 0x40);
    quint32 difat = u32(m_data + 0x44);
    const quint32 difatCount = u32(m_data + 0x48);
    // No count may exceed the sectors the file has, which also bounds the loops that follow.
    if (fatCount == 0 || fatCount > m_sectorCount || difatCount > m_sectorCount)
        damaged();

    std::vector<quint32> fatSectors;
    fatSectors.reserve(fatCount);
    // The header holds up to 109 FAT sector numbers; the rest come from DIFAT sectors, whose last
    // slot links to the next one.
    for (int i = 0; i < HeaderDifatEntries && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32(m_data + 0x4C + 4 * i));
    const quint32 perSector = m_sectorSize / 4;
    // difatCount bounds the walk, so a looping DIFAT chain cannot run forever, and fullSector
    // rejects a bad link.
    for (quint32 n = 0; n < difatCount && fatSectors.size() < fatCount; ++n) {
        const uchar *sector = fullSector(difat);
        for (quint32 i = 0; i + 1 < perSector && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32(sector + 4 * i));
        difat = u32(sector + 4 * (perSector - 1));
    }
    if (fatSectors.size() < fatCount)
        damaged();

    m_fat.resize(size_t(fatCount) * perSector);
    for (size_t f = 0; f < fatSectors.size(); ++f)
        qFromLittleEndian<quint32>(fullSector(fatSectors[f]), perSector, &m_fat[f * perSector]);

    // The directory's length is not stored, so its whole chain is read; entry 0 must have type 5,
    // the type write gives the root entry.
    m_directory = readWholeChain(firstDir);
    if (entryCount() == 0 || entry(0)[0x42] != 5)
        damaged();
}

const uchar *Container::fullSector(quint32 sector) const
{
    // Only sectors wholly inside the file pass; readChain instead lets the last sector be cut
    // short.
    if (sector >= m_sectorCount || sectorOffset(sector) + m_sectorSize > m_fileSize)
        damaged();
    return m_data + sectorOffset(sector);
}

QByteArray Container::readChain(quint32 start, quint64 size)
{
    if (size > m_fileSize)
        damaged();
    QByteArray result(qsizetype(size), Qt::Uninitialized);
    char *out = result.data();
    quint64 done = 0;
    quint32 sector = start;
    quint32 steps = 0;
    while (done < size) {
        // The chain must stay inside the FAT and take no more steps than there are sectors, so a
        // looping chain ends in damaged().
        if (sector >= m_sectorCount || sector >= m_fat.size() || ++steps > m_sectorCount)
            damaged();
        const quint64 offset = sectorOffset(sector);
        // Only the bytes still owed are copied from the last sector, so a chain may be longer than
        // needed.
        const quint64 part = qMin<quint64>(m_sectorSize, size - done);
        if (offset + part > m_fileSize)   // the last sector of a file may be cut short
            damaged();
        std::memcpy(out + done, m_data + offset, size_t(part));
        done += part;
        sector = m_fat[sector];
    }
    return result;
}

QByteArray Container::readWholeChain(quint32 start)
{
    QByteArray result;
    quint32 sector = start;
    quint32 steps = 0;
    // Whole sectors until EndOfChain, so the result is a multiple of the sector size; a chain
    // starting at EndOfChain gives an empty array.
    while (sector != EndOfChain) {
        if (sector >= m_fat.size() || ++steps > m_sectorCount)
            damaged();
        result.append(reinterpret_cast<const char *>(fullSector(sector)), m_sectorSize);
        sector = m_fat[sector];
    }
    return result;
}

QByteArray Container::readMiniChain(quint32 start, quint64 size)
{
    // The mini stream is the root entry's own stream, read through the regular FAT; the mini FAT
    // is read as its whole chain.
    if (!m_miniLoaded) {
        const uchar *root = entry(0);
        m_miniStream = readChain(u32(root + 0x74), u32(root + 0x78));
        if (m_miniFatSectors > m_sectorCount)
            damaged();
        const QByteArray table = m_miniFatSectors == 0 ? QByteArray() : readWholeChain(m_firstMiniFat);
        m_miniFat.resize(size_t(table.size() / 4));
        if (!m_miniFat.empty())
            qFromLittleEndian<quint32>(table.constData(), qsizetype(m_miniFat.size()), m_miniFat.data());
        m_miniLoaded = true;
    }
    QByteArray result(qsizetype(size), Qt::Uninitialized);
    quint64 done = 0;
    quint32 sector = start;
    size_t steps = 0;
    while (done < size) {
        // Mini sector n starts at n * 64 in the mini stream; checking each step against the mini
        // stream's length and the mini FAT's size also ends a looping chain.
        const quint64 offset = quint64(sector) * MiniSectorSize;
        const quint64 part = qMin<quint64>(MiniSectorSize, size - done);
        if (sector >= m_miniFat.size() || offset + part > quint64(m_miniStream.size())
            || ++steps > m_miniFat.size())
            damaged();
        std::memcpy(result.data() + done, m_miniStream.constData() + offset, size_t(part));
        done += part;
        sector = m_miniFat[sector];
    }
    return result;
}

QByteArray Container::readStream(quint32 start, quint64 size)
{
    if (size == 0)
        return {};
    // The size alone decides where a stream lives: under 4096 bytes it is in the mini stream.
    return size < MiniStreamCutoff ? readMiniChain(start, size) : readChain(start, size);
}

QString entryName(const uchar *entry)
{
    // The length is in bytes with the terminating zero included, so 12 bytes give a 5-character
    // name; a length outside 4 to 64 gives an empty name.
    const int bytes = u16(entry + 0x40);
    if (bytes < 4 || bytes > 64)
        return {};
    QString name(bytes / 2 - 1, Qt::Uninitialized);
    qFromLittleEndian<quint16>(entry, name.size(), name.data());
    return name;
}

void put16(uchar *p, quint16 v) { qToLittleEndian(v, p); }
void put32(uchar *p, quint32 v) { qToLittleEndian(v, p); }

quint32 ceilDiv(quint64 a, quint64 b) { return quint32((a + b - 1) / b); }

} // namespace

bool CompoundFile::hasSignature(const QByteArray &file)
{
    return file.size() >= 8 && std::memcmp(file.constData(), Signature, 8) == 0;
}

QByteArray CompoundFile::readStream(const QByteArray &file, const QStringList &names, QString *foundName)
{
    Container container(file);
    const int count = container.entryCount();

    // Walk the root storage's children (a tree through left and right siblings), without
    // descending into sub-storages and without trusting the links to form a tree.
    std::vector<bool> seen(size_t(count), false);
    // The walk starts at the root's child link; each entry then adds its left and right siblings.
    std::vector<quint32> pending{u32(container.entry(0) + 0x4C)};
    int best = -1;
    int bestRank = int(names.size());
    while (!pending.empty()) {
        const quint32 index = pending.back();
        pending.pop_back();
        if (index == NoStream)
            continue;
        // An index out of range or reached twice means the links do not form a tree.
        if (index >= quint32(count) || seen[index])
            damaged();
        seen[index] = true;
        const uchar *entry = container.entry(int(index));
        pending.push_back(u32(entry + 0x44));
        pending.push_back(u32(entry + 0x48));
        // Only stream entries, type 2, can match; storages are neither matched nor entered.
        if (entry[0x42] != 2)
            continue;
        const QString name = entryName(entry);
        // Only ranks better than the best so far are tried, so an earlier name in names wins, and
        // for one name the first entry reached is kept.
        for (int rank = 0; rank < bestRank; ++rank) {
            if (name.compare(names.at(rank), Qt::CaseInsensitive) == 0) {
                best = int(index);
                bestRank = rank;
                break;
            }
        }
    }
    if (foundName)
        *foundName = best < 0 ? QString() : names.at(bestRank);
    if (best < 0)
        return {};
    const uchar *entry = container.entry(best);
    return container.readStream(u32(entry + 0x74), u32(entry + 0x78));
}

bool CompoundFile::write(QIODevice &device, const QString &streamName, const QByteArray &stream)
{
    constexpr quint32 SectorSize = 512;
    constexpr quint32 PerSector = SectorSize / 4;
    const quint64 size = quint64(stream.size());
    // A stream under 4096 bytes goes into the mini stream; a longer one fills regular sectors from
    // sector 0.
    const bool mini = size < MiniStreamCutoff;

    // Layout: stream sectors, mini-stream sectors, mini FAT, directory, FAT, DIFAT.
    const quint32 streamSectors = mini ? 0 : ceilDiv(size, SectorSize);
    const quint32 miniSectors = mini ? ceilDiv(size, MiniSectorSize) : 0;
    const quint32 miniStreamSectors = ceilDiv(quint64(miniSectors) * MiniSectorSize, SectorSize);
    const quint32 miniFatSectors = ceilDiv(miniSectors, PerSector);
    const quint32 firstMiniStream = streamSectors;
    const quint32 firstMiniFat = firstMiniStream + miniStreamSectors;
    const quint32 dirSector = firstMiniFat + miniFatSectors;
    const quint32 firstFat = dirSector + 1;
    quint32 fatSectors = 0;
    quint32 difatSectors = 0;
    // The FAT must also map its own and the DIFAT's sectors, so its size is recomputed until it
    // settles. A 100-byte stream uses 2 mini sectors in one mini-stream sector (0), a mini FAT
    // sector (1) and the directory (2); the first pass finds 1 FAT sector for 3 sectors, the
    // second 1 for 4, and the loop ends.
    for (;;) {
        const quint32 total = firstFat + fatSectors + difatSectors;
        const quint32 needFat = ceilDiv(total, PerSector);
        const quint32 needDifat = needFat > HeaderDifatEntries ? ceilDiv(needFat - HeaderDifatEntries, PerSector - 1) : 0;
        if (needFat == fatSectors && needDifat == difatSectors)
            break;
        fatSectors = needFat;
        difatSectors = needDifat;
    }
    const quint32 firstDifat = firstFat + fatSectors;

    // Unused slots stay FreeSect; each region chains to its next sector and ends in EndOfChain,
    // and a region of zero sectors writes nothing.
    std::vector<quint32> fat(size_t(fatSectors) * PerSector, FreeSect);
    auto chain = [&fat](quint32 first, quint32 count) {
        for (quint32 i = 0; i < count; ++i)
            fat[first + i] = i + 1 == count ? EndOfChain : first + i + 1;
    };
    chain(0, streamSectors);
    chain(firstMiniStream, miniStreamSectors);
    chain(firstMiniFat, miniFatSectors);
    chain(dirSector, 1);
    for (quint32 i = 0; i < fatSectors; ++i)
        fat[firstFat + i] = FatSect;
    for (quint32 i = 0; i < difatSectors; ++i)
        fat[firstDifat + i] = DifSect;

    // The header carries, among others, the values Container checks: the signature, 0xFFFE at
    // 0x1C, sector shift 9 and 6 at 0x20.
    QByteArray header(SectorSize, '\0');
    uchar *h = reinterpret_cast<uchar *>(header.data());
    std::memcpy(h, Signature, 8);
    put16(h + 0x18, 0x003E);
    put16(h + 0x1A, 3);
    put16(h + 0x1C, 0xFFFE);
    put16(h + 0x1E, 9);
    put16(h + 0x20, 6);
    put32(h + 0x2C, fatSectors);
    put32(h + 0x30, dirSector);
    put32(h + 0x38, MiniStreamCutoff);
    put32(h + 0x3C, miniFatSectors ? firstMiniFat : EndOfChain);
    put32(h + 0x40, miniFatSectors);
    put32(h + 0x44, difatSectors ? firstDifat : EndOfChain);
    put32(h + 0x48, difatSectors);
    for (int i = 0; i < HeaderDifatEntries; ++i)
        put32(h + 0x4C + 4 * i, quint32(i) < fatSectors ? firstFat + quint32(i) : FreeSect);

    auto pad = [](QByteArray &bytes, quint32 unit) {
        if (bytes.size() % unit)
            bytes.append(QByteArray(unit - bytes.size() % unit, '\0'));
    };
    QByteArray tail;   // everything after the stream sectors

    if (mini) {
        // The mini stream is the stream padded to a whole sector; its mini FAT, filled with
        // FreeSect, chains mini sectors 0 to miniSectors - 1.
        QByteArray miniData = stream;
        pad(miniData, SectorSize);
        tail += miniData;
        QByteArray miniFat(qsizetype(miniFatSectors) * SectorSize, '\xFF');
        for (quint32 i = 0; i < miniSectors; ++i)
            put32(reinterpret_cast<uchar *>(miniFat.data()) + 4 * i, i + 1 == miniSectors ? EndOfChain : i + 1);
        tail += miniFat;
    }

    // One directory sector holds four 128-byte entries: the root, the stream and two unused ones.
    QByteArray directory(SectorSize, '\0');
    auto dirEntry = [&directory](int index, const QString &name, uchar type, quint32 child,
                                 quint32 start, quint32 entrySize) {
        uchar *e = reinterpret_cast<uchar *>(directory.data()) + index * DirEntrySize;
        // Names are cut to 31 characters so the name and its terminating zero, left by the zeroed
        // buffer, fit the 64-byte field.
        const QString shortName = name.left(31);
        qToLittleEndian<quint16>(shortName.utf16(), shortName.size(), e);
        put16(e + 0x40, quint16((shortName.size() + 1) * 2));
        e[0x42] = type;
        e[0x43] = 1;   // black
        put32(e + 0x44, NoStream);
        put32(e + 0x48, NoStream);
        put32(e + 0x4C, child);
        put32(e + 0x74, start);
        put32(e + 0x78, entrySize);
    };
    // The root's child is entry 1; when the stream is not mini, the root's own stream is
    // EndOfChain with size 0.
    dirEntry(0, QStringLiteral("Root Entry"), 5, 1, mini && miniSectors ? firstMiniStream : EndOfChain,
             miniSectors * MiniSectorSize);
    // The stream starts at sector 0 of either the mini stream or the file; an empty stream gets
    // EndOfChain.
    dirEntry(1, streamName, 2, NoStream, size == 0 ? EndOfChain : 0, quint32(size));
    for (int i = 2; i < 4; ++i) {
        uchar *e = reinterpret_cast<uchar *>(directory.data()) + i * DirEntrySize;
        put32(e + 0x44, NoStream);
        put32(e + 0x48, NoStream);
        put32(e + 0x4C, NoStream);
    }
    tail += directory;

    QByteArray fatBytes(qsizetype(fat.size()) * 4, Qt::Uninitialized);
    qToLittleEndian<quint32>(fat.data(), qsizetype(fat.size()), fatBytes.data());
    tail += fatBytes;

    // Each DIFAT sector lists the next 127 FAT sector numbers after the header's 109 and links to
    // the next DIFAT sector in its last slot.
    for (quint32 d = 0; d < difatSectors; ++d) {
        QByteArray sector(SectorSize, '\xFF');
        uchar *s = reinterpret_cast<uchar *>(sector.data());
        for (quint32 i = 0; i < PerSector - 1; ++i) {
            const quint32 n = HeaderDifatEntries + d * (PerSector - 1) + i;
            if (n < fatSectors)
                put32(s + 4 * i, firstFat + n);
        }
        put32(s + 4 * (PerSector - 1), d + 1 == difatSectors ? EndOfChain : firstDifat + d + 1);
        tail += sector;
    }

    // Stream sectors come first, so a long stream is written straight from the caller's array and
    // padded to whole sectors before the rest.
    if (device.write(header) != header.size())
        return false;
    if (!mini) {
        if (device.write(stream) != stream.size())
            return false;
        const qsizetype padding = qsizetype(streamSectors) * SectorSize - stream.size();
        if (padding > 0 && device.write(QByteArray(padding, '\0')) != padding)
            return false;
    }
    return device.write(tail) == tail.size();
}
