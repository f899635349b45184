#include "platform/zip/member_layout.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace lx::zip {
namespace {

constexpr std::uint32_t kCentralMagic = 0x02014b50;
constexpr std::uint32_t kEnd64LocatorMagic = 0x07064b50;
constexpr std::uint32_t kEnd64Magic = 0x06064b50;
constexpr std::uint32_t kDescriptorMagic = 0x08074b50;
constexpr qsizetype kLocalHeaderSize = 30;
constexpr qsizetype kCentralHeaderSize = 46;
constexpr qsizetype kEndSize = 22;
constexpr qsizetype kEnd64LocatorSize = 20;
constexpr qsizetype kEnd64Size = 56;
// libzip looks for the end record among the file's last bytes: the record, the longest
// comment and a zip64 locator.
constexpr qint64 kEndSearch = 65535 + kEndSize + kEnd64LocatorSize;
constexpr std::uint16_t kZip64ExtraId = 0x0001;
constexpr std::uint16_t kDescriptorFlag = 0x0008;
constexpr std::uint32_t kNoValue32 = 0xFFFFFFFF;

std::uint16_t le16(const char *p)
{
    return qFromLittleEndian<quint16>(p);
}
std::uint32_t le32(const char *p)
{
    return qFromLittleEndian<quint32>(p);
}
std::uint64_t le64(const char *p)
{
    return qFromLittleEndian<quint64>(p);
}

std::uint64_t saturatingAdd(std::uint64_t a, std::uint64_t b)
{
    return a + b < a ? UINT64_MAX : a + b;
}

// Reads exactly n bytes at offset; false when the file ends first or the read fails.
bool readAt(int fd, std::uint64_t offset, char *to, qsizetype n)
{
    while (n > 0) {
        if (offset > std::uint64_t(INT64_MAX))
            return false;
        const ssize_t got = ::pread(fd, to, std::size_t(n), off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        to += got;
        n -= got;
        offset += std::uint64_t(got);
    }
    return true;
}

// Reads a range of the file front to back through a buffer, so that a directory of many
// small records costs few system calls and no more memory than a block.
class RangeReader
{
public:
    RangeReader(int fd, std::uint64_t from, std::uint64_t to) : m_fd(fd), m_pos(from), m_end(to) {}

    // The next n bytes, valid until the next call; nullptr when the range or the file ends
    // first.
    const char *next(qsizetype n)
    {
        if (std::uint64_t(n) > m_end - m_pos)
            return nullptr;
        if (m_buffer.size() - m_at < n) {
            m_buffer.remove(0, m_at);
            m_at = 0;
            const qsizetype had = m_buffer.size();
            const std::uint64_t bufferedTo = m_pos + std::uint64_t(had);
            const auto more = qsizetype(
                std::min<std::uint64_t>(std::uint64_t(std::max(n, kBlock)), m_end - bufferedTo));
            m_buffer.resize(had + more);
            if (!readAt(m_fd, bufferedTo, m_buffer.data() + had, more))
                return nullptr;
        }
        const char *p = m_buffer.constData() + m_at;
        m_at += n;
        m_pos += std::uint64_t(n);
        return p;
    }

private:
    static constexpr qsizetype kBlock = 1 << 20;
    int m_fd;
    std::uint64_t m_pos;
    std::uint64_t m_end;
    QByteArray m_buffer;
    qsizetype m_at = 0;
};

// What the check needs of a central directory record.
struct Member
{
    std::uint64_t entry = 0;
    std::uint64_t offset = 0; // of the local header
    std::uint64_t storedSize = 0;
    std::uint64_t size = 0;
    std::uint32_t crc = 0;
    std::uint16_t flags = 0;
};

// The data of the first extra field with that id in an extra block; none when it is absent.
std::optional<QByteArrayView> extraField(QByteArrayView extra, std::uint16_t id)
{
    qsizetype at = 0;
    while (at + 4 <= extra.size()) {
        const qsizetype length = le16(extra.data() + at + 2);
        if (at + 4 + length > extra.size())
            break;
        if (le16(extra.data() + at) == id)
            return extra.sliced(at + 4, length);
        at += 4 + length;
    }
    return std::nullopt;
}

// Reads the central directory that the end record at endAt (its bytes at end) describes into
// members. False when the record or the directory does not parse, or differs from the entries
// libzip gives (count, stored and inflated sizes, CRC).
bool readDirectory(int fd, const char *end, std::uint64_t endAt, ::zip *archive,
                   std::uint64_t count, std::vector<Member> &members)
{
    std::uint64_t entries = le16(end + 10);
    std::uint64_t directorySize = le32(end + 12);
    std::uint64_t directoryAt = le32(end + 16);
    char locator[kEnd64LocatorSize];
    if (endAt >= std::uint64_t(kEnd64LocatorSize) &&
        readAt(fd, endAt - kEnd64LocatorSize, locator, kEnd64LocatorSize) &&
        le32(locator) == kEnd64LocatorMagic) {
        // As libzip does, a zip64 locator before the end record makes the zip64 record count.
        char end64[kEnd64Size];
        if (!readAt(fd, le64(locator + 8), end64, kEnd64Size) || le32(end64) != kEnd64Magic)
            return false;
        entries = le64(end64 + 32);
        directorySize = le64(end64 + 40);
        directoryAt = le64(end64 + 48);
    }
    if (entries != count || directoryAt > endAt || directorySize > endAt - directoryAt)
        return false;
    members.clear();
    members.reserve(std::size_t(count));
    RangeReader in(fd, directoryAt, directoryAt + directorySize);
    for (std::uint64_t i = 0; i < count; ++i) {
        const char *h = in.next(kCentralHeaderSize);
        if (!h || le32(h) != kCentralMagic)
            return false;
        Member m;
        m.entry = i;
        m.flags = le16(h + 8);
        m.crc = le32(h + 16);
        m.storedSize = le32(h + 20);
        m.size = le32(h + 24);
        m.offset = le32(h + 42);
        const qsizetype nameLength = le16(h + 28);
        const qsizetype extraLength = le16(h + 30);
        const qsizetype commentLength = le16(h + 32);
        const char *rest = in.next(nameLength + extraLength + commentLength);
        if (!rest)
            return false;
        if (m.size == kNoValue32 || m.storedSize == kNoValue32 || m.offset == kNoValue32) {
            // The zip64 field holds, in this order, each of these that the record leaves open.
            const auto zip64 =
                extraField(QByteArrayView(rest + nameLength, extraLength), kZip64ExtraId);
            if (!zip64)
                return false;
            qsizetype at = 0;
            for (std::uint64_t *value : {&m.size, &m.storedSize, &m.offset}) {
                if (*value != kNoValue32)
                    continue;
                if (at + 8 > zip64->size())
                    return false;
                *value = le64(zip64->data() + at);
                at += 8;
            }
        }
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, i, ZIP_FL_UNCHANGED, &st) != 0 ||
            !(st.valid & ZIP_STAT_COMP_SIZE) || st.comp_size != m.storedSize ||
            ((st.valid & ZIP_STAT_SIZE) && st.size != m.size) ||
            ((st.valid & ZIP_STAT_CRC) && st.crc != m.crc))
            return false;
        members.push_back(m);
    }
    return true;
}

// Reads small pieces of the file at rising offsets through a window, so that the headers of
// many small members cost few system calls.
class WindowReader
{
public:
    explicit WindowReader(int fd) : m_fd(fd) {}

    // The n bytes at offset (n at most 64 KiB), valid until the next call; nullptr when the
    // file ends first.
    const char *at(std::uint64_t offset, qsizetype n)
    {
        if (offset >= m_from && offset - m_from <= std::uint64_t(m_have) &&
            qsizetype(offset - m_from) + n <= m_have)
            return m_window.constData() + (offset - m_from);
        m_window.resize(kWindow);
        m_from = offset;
        m_have = 0;
        while (m_have < kWindow && offset <= std::uint64_t(INT64_MAX) - kWindow) {
            const ssize_t got = ::pread(m_fd, m_window.data() + m_have,
                                        std::size_t(kWindow - m_have), off_t(offset) + m_have);
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            m_have += got;
        }
        return n <= m_have ? m_window.constData() : nullptr;
    }

private:
    static constexpr qsizetype kWindow = 64 * 1024;
    int m_fd;
    QByteArray m_window;
    std::uint64_t m_from = 0;
    qsizetype m_have = 0;
};

// The bytes a member takes in the file: from its local header to one past its last byte.
struct Span
{
    std::uint64_t from = 0;
    std::uint64_t to = 0;
};

// The span of member m: its local header (with the header's own name and extra lengths,
// which may differ from the directory's), its stored bytes and its data descriptor. False
// when its local header does not lie in the file.
bool memberSpan(WindowReader &file, const Member &m, Span &span)
{
    const char *h = file.at(m.offset, kLocalHeaderSize);
    if (!h)
        return false;
    const std::uint64_t nameLength = le16(h + 26);
    const qsizetype extraLength = le16(h + 28);
    const std::uint64_t extraAt = m.offset + kLocalHeaderSize + nameLength;
    span.from = m.offset;
    span.to = saturatingAdd(extraAt + std::uint64_t(extraLength), m.storedSize);
    if ((m.flags & kDescriptorFlag) && span.to != UINT64_MAX) {
        // Signature (optional), CRC, then both sizes: 8 bytes each when the local header has
        // a zip64 field, else 4.
        const char *extra = extraLength > 0 ? file.at(extraAt, extraLength) : nullptr;
        const bool zip64 =
            extra && extraField(QByteArrayView(extra, extraLength), kZip64ExtraId).has_value();
        const char *magic = file.at(span.to, 4);
        const bool signedDescriptor = magic && le32(magic) == kDescriptorMagic;
        span.to = saturatingAdd(span.to, (signedDescriptor ? 4 : 0) + 4 + (zip64 ? 16 : 8));
    }
    return true;
}

// Empty when no two members' spans overlap; otherwise the reason. Sorts members by offset.
QString overlapProblem(int fd, std::vector<Member> &members)
{
    std::sort(members.begin(), members.end(), [](const Member &a, const Member &b) {
        return a.offset != b.offset ? a.offset < b.offset : a.entry < b.entry;
    });
    WindowReader file(fd);
    Span previous;
    std::uint64_t previousEntry = 0;
    bool first = true;
    for (const Member &m : members) {
        // A member that stores no bytes inflates to nothing, whatever it points at: folders
        // and empty files of some writers share an offset or have no local header at all.
        if (m.storedSize == 0)
            continue;
        Span span;
        if (!memberSpan(file, m, span))
            return QStringLiteral("damaged archive: the header of entry %1 lies outside the file")
                .arg(m.entry);
        // In the order of their starts, each span must end before the next begins; then none
        // overlaps another.
        if (!first && span.from < previous.to)
            return QStringLiteral("entries %1 and %2 overlap in the archive")
                .arg(std::min(previousEntry, m.entry))
                .arg(std::max(previousEntry, m.entry));
        previous = span;
        previousEntry = m.entry;
        first = false;
    }
    return {};
}

} // namespace

QString MemberLayoutProblem(int fd, ::zip *archive)
{
    const zip_int64_t count = zip_get_num_entries(archive, ZIP_FL_UNCHANGED);
    if (count <= 0)
        return {};
    struct stat st
    {
    };
    if (::fstat(fd, &st) != 0)
        return QStringLiteral("cannot read the archive");
    const qint64 fileSize = st.st_size;
    const qint64 tailAt = std::max<qint64>(0, fileSize - kEndSearch);
    QByteArray tail(qsizetype(fileSize - tailAt), '\0');
    if (!readAt(fd, std::uint64_t(tailAt), tail.data(), tail.size()))
        return QStringLiteral("cannot read the archive");
    // Every end record that describes libzip's entries is checked, so that the check never
    // passes a directory other than the one libzip reads.
    bool matched = false;
    std::vector<Member> members;
    const QByteArrayView endMagic("PK\x05\x06"); // 0x06054b50
    for (qsizetype at = tail.size() - kEndSize;
         at >= 0 && (at = tail.lastIndexOf(endMagic, at)) >= 0; --at) {
        if (!readDirectory(fd, tail.constData() + at, std::uint64_t(tailAt + at), archive,
                           std::uint64_t(count), members))
            continue;
        matched = true;
        const QString problem = overlapProblem(fd, members);
        if (!problem.isEmpty())
            return problem;
    }
    return matched ? QString() : QStringLiteral("damaged archive: its directory cannot be read");
}

} // namespace lx::zip
