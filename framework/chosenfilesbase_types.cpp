/*
 * Converts the records of the chosen texts to and from fixed little-endian byte layouts, and adds
 * small helpers for jump lists, byte ranges and folder names. A record is built in, or taken apart
 * from, a plain byte buffer by put and get at fixed offsets, so the layout depends neither on
 * struct padding nor on the machine's byte order. The stream functions pass a short read or a
 * failed write on as false. Offsets in a writer and its reader must change together, or existing
 * streams are misread.
 */
#include "framework/chosenfilesbase_types.h"

#include "runtime/streams.h"

#include <QtEndian>

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

template <typename T> void put(char *b, int offset, T value)
{
    qToLittleEndian<T>(value, b + offset);
}
template <typename T> T get(const char *b, int offset)
{
    return qFromLittleEndian<T>(b + offset);
}

// Copying the bit pattern into an integer lets a double take the same byte-order path as the
// integers, with no pointer cast.
void putDouble(char *b, int offset, double v)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &v, sizeof bits);
    put<std::uint64_t>(b, offset, bits);
}
double getDouble(const char *b, int offset)
{
    const auto bits = get<std::uint64_t>(b, offset);
    double v = 0;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

} // namespace

std::int32_t StoredFolderIndex(std::int32_t index)
{
    // Widening to 64 bits comes first because the absolute value of the lowest 32-bit index does
    // not fit in 32 bits. Index 5 gives 5 + 1 = 6 and is stored as -6.
    const std::int64_t a = std::llabs(std::int64_t(index));
    return std::int32_t(-std::min<std::int64_t>(a + 1, std::numeric_limits<std::int32_t>::max()));
}

// The sign tells the two forms apart: -6 gives -(-6 + 1) = 5, while an old 5 comes back as 5.
std::int32_t FolderIndexFromStored(std::int32_t stored)
{
    // Older streams stored the index as it stands (0 or more).
    return stored < 0 ? std::int32_t(-(std::int64_t(stored) + 1)) : stored;
}

QByteArray ChosenRecordToBytes(const TChosenFile_BaseRec &rec)
{
    QByteArray out(lxchosen::RecordBytes, '\0');
    char *b = out.data();
    put<std::int32_t>(b, 0, StoredFolderIndex(rec.folder));
    put<std::int32_t>(b, 4, rec.zip_entry);
    putDouble(b, 8, rec.last_write);
    put<std::int64_t>(b, 16, rec.size);
    put<std::int32_t>(b, 24, rec.words);
    b[28] = rec.scrambled ? 1 : 0;
    std::memcpy(b + 29, rec.reserved29.data(), 3);
    b[32] = char(rec.wanted);
    b[33] = char(rec.reserved33);
    b[34] = char(rec.format);
    b[35] = char(rec.reserved35);
    put<std::int32_t>(b, 36, std::max(rec.version, lxchosen::CurrentRecordVersion));
    putDouble(b, 40, rec.text_date);
    put<std::int32_t>(b, 48, rec.details_value);
    std::memcpy(b + 52, rec.reserved52.data(), 8);
    return out; // bytes 60 to 63 stay zero
}

// The caller must supply 64 readable bytes, since no length is checked here. The name is not among
// them and stays empty.
TChosenFile_BaseRec ChosenRecordFromBytes(const char *b)
{
    TChosenFile_BaseRec rec;
    rec.folder = FolderIndexFromStored(get<std::int32_t>(b, 0));
    rec.zip_entry = get<std::int32_t>(b, 4);
    rec.last_write = getDouble(b, 8);
    rec.size = get<std::int64_t>(b, 16);
    rec.words = get<std::int32_t>(b, 24);
    rec.scrambled = b[28] != 0;
    std::memcpy(rec.reserved29.data(), b + 29, 3);
    rec.wanted = std::uint8_t(b[32]);
    rec.reserved33 = std::uint8_t(b[33]);
    rec.format = TLXFileFormat(b[34]);
    rec.reserved35 = std::uint8_t(b[35]);
    rec.version = get<std::int32_t>(b, 36);
    rec.text_date = getDouble(b, 40);
    rec.details_value = get<std::int32_t>(b, 48);
    std::memcpy(rec.reserved52.data(), b + 52, 8);
    return rec;
}

bool TChosenFileRecFromStream(QIODevice &s, TChosenFile_BaseRec &rec)
{
    char b[lxchosen::RecordBytes];
    if (!lx::readBytes(s, b, sizeof b))
        return false;
    // This replaces the whole record, so a name set earlier is lost. A short read has already
    // returned and leaves rec as it was.
    rec = ChosenRecordFromBytes(b);
    return true;
}

bool ExtraStatsRecToStream(QIODevice &s, const TFileInfoExtraStatsRec &rec)
{
    char b[lxchosen::ExtraStatsBytes] = {};
    put<std::int64_t>(b, 0, rec.total_bytes);
    put<std::int32_t>(b, 8, rec.zips_added);
    put<std::int32_t>(b, 12, std::max(rec.version, lxchosen::CurrentRecordVersion));
    std::memcpy(b + 16, rec.reserved16.data(), rec.reserved16.size());
    return lx::writeBytes(s, b, sizeof b);
}

bool ExtraStatsRecFromStream(QIODevice &s, TFileInfoExtraStatsRec &rec)
{
    char b[lxchosen::ExtraStatsBytes];
    if (!lx::readBytes(s, b, sizeof b))
        return false;
    rec.total_bytes = get<std::int64_t>(b, 0);
    rec.zips_added = get<std::int32_t>(b, 8);
    rec.version = get<std::int32_t>(b, 12);
    std::memcpy(rec.reserved16.data(), b + 16, rec.reserved16.size());
    return true;
}

bool WriteJumpList(QIODevice &s, const T1LongintList &list)
{
    if (!lx::writeLE<std::int32_t>(s, std::int32_t(list.size())))
        return false;
    for (const std::int32_t v : list) {
        if (!lx::writeLE(s, v))
            return false;
    }
    return true;
}

bool ReadJumpList(QIODevice &s, T1LongintList &list)
{
    list.clear();
    std::int32_t n = 0;
    // The product is formed in 64 bits so that a large count cannot wrap. Testing it before
    // reserve keeps a damaged count from causing a huge allocation.
    if (!lx::readLE(s, n) || n < 0 || qint64(n) * 4 > lx::bytesRemaining(s))
        return false;
    list.reserve(n);
    for (std::int32_t i = 0; i < n; ++i) {
        std::int32_t v = 0;
        if (!lx::readLE(s, v))
            return false;
        list.append(v);
    }
    return true;
}

bool RunningUnderWine()
{
    return false;
}

bool AvoidDodgyRoutine(const QString &)
{
    return false;
}

std::vector<std::int64_t> ComputedByteDivisions(std::int64_t total, int count)
{
    std::vector<std::int64_t> ends;
    if (count < 1)
        return ends;
    ends.reserve(size_t(count));
    // The remainder is spread one byte each over the first divisions: total 10 and count 3 give
    // step 3 and rest 1, so the ends are 4, 7 and 10.
    const std::int64_t step = total / count, rest = total % count;
    std::int64_t at = 0;
    for (int i = 0; i < count; ++i) {
        at += step + (i < rest ? 1 : 0);
        ends.push_back(at);
    }
    return ends;
}

QString FolderNamesAsText(const QStringList &folders, int maxFolders)
{
    QStringList names;
    for (const QString &folder : folders) {
        // The limit counts names taken, so a folder that yields no name does not use up a place.
        if (names.size() >= maxFolders)
            break;
        QString f = folder;
        // Trailing slashes go first, or "/texts/old/" would give an empty last name instead of
        // "old". A lone "/" is kept here, gives an empty name and is left out below.
        while (f.size() > 1 && f.endsWith(u'/'))
            f.chop(1);
        const QString last = f.mid(f.lastIndexOf(u'/') + 1);
        if (!last.isEmpty())
            names.append(last);
    }
    return names.join(u'_');
}
