#include "platform/documents/compound_file.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace lx::documents {

namespace {

constexpr unsigned char kSignature[] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr qsizetype kHeaderSize = 512;
constexpr int kHeaderFatSectors = 109; // the first FAT sectors are listed in the header
constexpr std::uint32_t kLastSector = 0xFFFFFFFA;
constexpr std::uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr std::uint32_t kNoEntry = 0xFFFFFFFF;
constexpr qsizetype kEntrySize = 128;
constexpr std::uint8_t kStorage = 1;
constexpr std::uint8_t kStream = 2;
constexpr std::uint8_t kRoot = 5;

std::uint16_t u16At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint16>(bytes.constData() + at);
}

std::uint32_t u32At(const QByteArray &bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.constData() + at);
}

QString cutShort()
{
    return QStringLiteral("the file is cut short (a sector lies past its end)");
}

QString loops()
{
    return QStringLiteral("a chain of its sectors loops");
}

} // namespace

bool CompoundFile::hasSignature(QByteArrayView bytes)
{
    return bytes.size() >= qsizetype(sizeof kSignature) &&
           std::memcmp(bytes.constData(), kSignature, sizeof kSignature) == 0;
}

std::uint32_t CompoundFile::fatEntry(std::uint32_t sector) const
{
    return sector < m_fat.size() ? m_fat[sector] : kNoEntry;
}

bool CompoundFile::chain(std::uint32_t start, std::int64_t count,
                         std::vector<std::uint32_t> &sectors, QString &error) const
{
    sectors.clear();
    // Each sector can stand in a chain once: a second visit is a loop, so no chain is longer
    // than the file.
    std::vector<bool> seen(m_sectors);
    std::uint32_t sector = start;
    while (count >= 0 ? std::int64_t(sectors.size()) < count : sector != kEndOfChain) {
        if (sector >= m_sectors) {
            error = sector <= kLastSector ? cutShort()
                                          : QStringLiteral("a chain of its sectors ends early");
            return false;
        }
        if (seen[sector]) {
            error = loops();
            return false;
        }
        seen[sector] = true;
        sectors.push_back(sector);
        sector = fatEntry(sector);
    }
    return true;
}

bool CompoundFile::open(const QByteArray &bytes, QString &error)
{
    if (!hasSignature(bytes)) {
        error = QStringLiteral("not a compound file");
        return false;
    }
    if (bytes.size() < kHeaderSize) {
        error = QStringLiteral("the file is cut short (in its header)");
        return false;
    }
    m_bytes = bytes;
    m_shift = u16At(bytes, 0x1E);
    m_miniShift = u16At(bytes, 0x20);
    if ((m_shift != 9 && m_shift != 12) || m_miniShift < 2 || m_miniShift > m_shift) {
        error = QStringLiteral("its header is damaged");
        return false;
    }
    m_sectorSize = qsizetype(1) << m_shift;
    // The header takes the first sector; only whole sectors after it count.
    m_sectors = std::uint32_t(
        std::min<qsizetype>(std::max<qsizetype>(bytes.size() / m_sectorSize - 1, 0), kLastSector));
    const std::uint32_t fatCount = u32At(bytes, 0x2C);
    const std::uint32_t firstDirectory = u32At(bytes, 0x30);
    m_miniCutoff = u32At(bytes, 0x38);
    m_firstMiniFat = u32At(bytes, 0x3C);
    m_miniFatCount = u32At(bytes, 0x40);
    const std::uint32_t firstDifat = u32At(bytes, 0x44);
    const std::uint32_t difatCount = u32At(bytes, 0x48);
    // Tables cannot take more sectors than the file holds: refused before anything is read.
    if (fatCount > m_sectors || difatCount > m_sectors || m_miniFatCount > m_sectors) {
        error = QStringLiteral("its allocation tables claim more sectors than the file holds");
        return false;
    }

    // The FAT's own sectors: first from the header, then along the DIFAT sectors' chain.
    std::vector<std::uint32_t> fatSectors;
    fatSectors.reserve(fatCount);
    for (int i = 0; i < kHeaderFatSectors && fatSectors.size() < fatCount; ++i)
        fatSectors.push_back(u32At(bytes, 0x4C + 4 * i));
    std::vector<bool> used(m_sectors);
    const qsizetype perSector = m_sectorSize / 4;
    for (std::uint32_t difat = firstDifat; fatSectors.size() < fatCount;) {
        if (difat >= m_sectors) {
            error = difat <= kLastSector
                        ? cutShort()
                        : QStringLiteral("its allocation table's list of sectors ends early");
            return false;
        }
        if (used[difat]) {
            error = loops();
            return false;
        }
        used[difat] = true;
        const qsizetype at = (qsizetype(difat) + 1) * m_sectorSize;
        for (qsizetype i = 0; i < perSector - 1 && fatSectors.size() < fatCount; ++i)
            fatSectors.push_back(u32At(bytes, at + 4 * i));
        difat = u32At(bytes, at + m_sectorSize - 4);
    }
    m_fat.resize(std::size_t(fatCount) * std::size_t(perSector));
    for (std::size_t f = 0; f < fatSectors.size(); ++f) {
        const std::uint32_t sector = fatSectors[f];
        if (sector >= m_sectors) {
            error = sector <= kLastSector ? cutShort()
                                          : QStringLiteral("its allocation table is damaged");
            return false;
        }
        if (used[sector]) { // a sector named twice as a table sector
            error = loops();
            return false;
        }
        used[sector] = true;
        qFromLittleEndian<quint32>(bytes.constData() + (qsizetype(sector) + 1) * m_sectorSize,
                                   perSector, m_fat.data() + f * std::size_t(perSector));
    }
    return readDirectory(firstDirectory, error);
}

bool CompoundFile::readDirectory(std::uint32_t start, QString &error)
{
    std::vector<std::uint32_t> sectors;
    if (!chain(start, -1, sectors, error))
        return false;
    const qsizetype perSector = m_sectorSize / kEntrySize;
    const qsizetype count = qsizetype(sectors.size()) * perSector;
    const auto entryAt = [&](qsizetype id) {
        return (qsizetype(sectors[std::size_t(id / perSector)]) + 1) * m_sectorSize +
               (id % perSector) * kEntrySize;
    };
    const auto entry = [&](qsizetype at) {
        Entry e;
        const int nameBytes = std::min<int>(u16At(m_bytes, at + 64), 64);
        QString name(nameBytes / 2, Qt::Uninitialized);
        qFromLittleEndian<quint16>(m_bytes.constData() + at, name.size(), name.data());
        const qsizetype end = name.indexOf(QChar(0));
        name.truncate(end < 0 ? name.size() : end);
        e.name = name;
        e.start = u32At(m_bytes, at + 116);
        // Version 3 files (512-byte sectors) keep only the size's low 32 bits.
        e.size = m_shift == 9 ? u32At(m_bytes, at + 120)
                              : qFromLittleEndian<quint64>(m_bytes.constData() + at + 120);
        return e;
    };
    const auto damaged = [&error] {
        error = QStringLiteral("its directory is damaged");
        return false;
    };
    if (count == 0 || m_bytes.at(entryAt(0) + 66) != char(kRoot))
        return damaged();
    m_root = entry(entryAt(0));
    // The root storage's children form a tree through their left and right siblings; an entry
    // met twice is passed over, so a tree that loops ends.
    std::vector<bool> seen(std::size_t(count), false);
    std::vector<std::uint32_t> pending{u32At(m_bytes, entryAt(0) + 76)};
    while (!pending.empty()) {
        const std::uint32_t id = pending.back();
        pending.pop_back();
        if (id == kNoEntry)
            continue;
        if (qsizetype(id) >= count)
            return damaged();
        if (seen[id])
            continue;
        seen[id] = true;
        const qsizetype at = entryAt(id);
        const auto type = std::uint8_t(m_bytes.at(at + 66));
        if (type != kStream && type != kStorage)
            continue;
        if (type == kStream)
            m_streams.push_back(entry(at));
        pending.push_back(u32At(m_bytes, at + 68));
        pending.push_back(u32At(m_bytes, at + 72));
    }
    return true;
}

bool CompoundFile::hasStream(QStringView name) const
{
    return std::any_of(m_streams.begin(), m_streams.end(), [&](const Entry &e) {
        return name.compare(e.name, Qt::CaseInsensitive) == 0;
    });
}

bool CompoundFile::readMiniTables(QString &error) const
{
    if (!m_miniRead) {
        m_miniRead = true;
        std::vector<std::uint32_t> sectors;
        if (m_miniFatCount == 0 || chain(m_firstMiniFat, -1, sectors, m_miniProblem)) {
            const qsizetype perSector = m_sectorSize / 4;
            m_miniFat.resize(sectors.size() * std::size_t(perSector));
            for (std::size_t i = 0; i < sectors.size(); ++i)
                qFromLittleEndian<quint32>(m_bytes.constData() +
                                               (qsizetype(sectors[i]) + 1) * m_sectorSize,
                                           perSector, m_miniFat.data() + i * perSector);
            // The mini stream is the root entry's stream.
            if (m_root.size > std::uint64_t(m_sectors) * std::uint64_t(m_sectorSize)) {
                m_miniProblem = cutShort();
            } else if (chain(
                           m_root.start,
                           std::int64_t((m_root.size + std::uint64_t(m_sectorSize) - 1) >> m_shift),
                           sectors, m_miniProblem)) {
                m_miniStream.resize(qsizetype(m_root.size));
                for (std::size_t i = 0; i < sectors.size(); ++i) {
                    const qsizetype at = qsizetype(i) * m_sectorSize;
                    std::memcpy(m_miniStream.data() + at,
                                m_bytes.constData() + (qsizetype(sectors[i]) + 1) * m_sectorSize,
                                std::size_t(std::min(m_sectorSize, m_miniStream.size() - at)));
                }
            }
        }
    }
    error = m_miniProblem;
    return m_miniProblem.isEmpty();
}

bool CompoundFile::readMiniStream(const Entry &entry, QByteArray &out, QString &error) const
{
    if (!readMiniTables(error))
        return false;
    const qsizetype miniSize = qsizetype(1) << m_miniShift;
    const qsizetype size = qsizetype(entry.size);
    const std::size_t miniSectors = std::size_t((m_miniStream.size() + miniSize - 1) / miniSize);
    std::vector<bool> seen(miniSectors);
    out.resize(size);
    std::uint32_t sector = entry.start;
    for (qsizetype at = 0; at < size; at += miniSize) {
        const qsizetype piece = std::min(miniSize, size - at);
        if (sector >= miniSectors || qsizetype(sector) * miniSize + piece > m_miniStream.size()) {
            error = sector <= kLastSector ? cutShort()
                                          : QStringLiteral("a chain of its sectors ends early");
            return false;
        }
        if (seen[sector]) {
            error = loops();
            return false;
        }
        seen[sector] = true;
        std::memcpy(out.data() + at, m_miniStream.constData() + qsizetype(sector) * miniSize,
                    std::size_t(piece));
        sector = sector < m_miniFat.size() ? m_miniFat[sector] : kNoEntry;
    }
    return true;
}

bool CompoundFile::readStream(QStringView name, QByteArray &out, qint64 maxBytes,
                              QString &error) const
{
    QByteArrayView view;
    if (!streamView(name, view, out, maxBytes, error))
        return false;
    if (view.data() != out.constData())
        out = view.toByteArray();
    return true;
}

bool CompoundFile::streamView(QStringView name, QByteArrayView &view, QByteArray &storage,
                              qint64 maxBytes, QString &error) const
{
    view = {};
    storage.clear();
    const auto found = std::find_if(m_streams.begin(), m_streams.end(), [&](const Entry &e) {
        return name.compare(e.name, Qt::CaseInsensitive) == 0;
    });
    if (found == m_streams.end()) {
        error = QStringLiteral("it holds no stream %1").arg(name);
        return false;
    }
    const Entry &entry = *found;
    if (entry.size > std::uint64_t(maxBytes)) {
        error = QStringLiteral("its stream %1 is larger than %2 bytes").arg(name).arg(maxBytes);
        return false;
    }
    if (entry.size < m_miniCutoff) {
        if (!readMiniStream(entry, storage, error)) {
            storage.clear();
            return false;
        }
        view = storage;
        return true;
    }
    if (entry.size > std::uint64_t(m_sectors) * std::uint64_t(m_sectorSize)) {
        error = cutShort();
        return false;
    }
    std::vector<std::uint32_t> sectors;
    const auto count = std::int64_t((entry.size + std::uint64_t(m_sectorSize) - 1) >> m_shift);
    if (!chain(entry.start, count, sectors, error))
        return false;
    const auto at = [&](std::size_t i) {
        return m_bytes.constData() + (qsizetype(sectors[i]) + 1) * m_sectorSize;
    };
    const auto size = qsizetype(entry.size);
    std::size_t run = 1;
    while (run < sectors.size() && sectors[run] == sectors[0] + run)
        ++run;
    if (!sectors.empty() && run == sectors.size()) { // one run of sectors: no copy
        view = QByteArrayView(at(0), size);
        return true;
    }
    storage.resize(size);
    // Runs of consecutive sectors are copied at once.
    for (std::size_t i = 0; i < sectors.size();) {
        std::size_t j = i + 1;
        while (j < sectors.size() && sectors[j] == sectors[j - 1] + 1)
            ++j;
        const qsizetype offset = qsizetype(i) * m_sectorSize;
        std::memcpy(storage.data() + offset, at(i),
                    std::size_t(std::min(qsizetype(j - i) * m_sectorSize, size - offset)));
        i = j;
    }
    view = storage;
    return true;
}

} // namespace lx::documents
