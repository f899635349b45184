#include "platform/system/native_names.h"
#include "platform/zip/zip_archive.h"
#include "tests/support/file_bytes.h"

#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QTemporaryDir>
#include <QtEndian>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <zip.h>
#include <zlib.h>

using lx::zip::ZipArchive;

namespace {

struct SanitiseRow
{
    const char *name;
    const char16_t *entry;
    const char16_t *path;
};

const SanitiseRow kSanitiseRows[] = {
    {"plain", u"sub/file.txt", u"sub/file.txt"},
    {"parent_segments", u"../../etc/passwd", u"etc/passwd"},
    {"absolute", u"/abs/x", u"abs/x"},
    {"windows_drive_and_backslashes", u"C:\\win\\x.txt", u"win/x.txt"},
    {"dots_and_empty_segments", u"a/./b//c", u"a/b/c"},
    {"inner_parent", u"a\\..\\b", u"a/b"},
    {"nothing_left", u"../..", u""},
};

class Sanitise : public ::testing::TestWithParam<SanitiseRow>
{
};

TEST_P(Sanitise, EntryPath)
{
    EXPECT_EQ(lx::zip::SanitisedEntryPath(QString::fromUtf16(GetParam().entry)),
              QString::fromUtf16(GetParam().path));
}

INSTANTIATE_TEST_SUITE_P(Zip, Sanitise, ::testing::ValuesIn(kSanitiseRows),
                         [](const auto &p) { return std::string(p.param.name); });

class ZipFixture : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // An archive with a text member, a file member and a comment.
    QString makeArchive()
    {
        const QString source = file("source.bin");
        QFile f(source);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(5000, 'q'));
        f.close();
        const QString name = file("a.zip");
        ZipArchive z;
        EXPECT_TRUE(z.open(name, ZipArchive::Mode::Create));
        EXPECT_TRUE(z.addBuffer(QStringLiteral("texts/one.txt"), QByteArray("first text")));
        EXPECT_TRUE(z.addFile(QStringLiteral("../two.bin"), source));
        EXPECT_TRUE(z.setComment(QStringLiteral("Lantro Batch file ")));
        EXPECT_TRUE(z.close());
        return name;
    }

    QTemporaryDir dir;
};

TEST_F(ZipFixture, WritesAndReadsBack)
{
    ZipArchive z;
    ASSERT_TRUE(z.open(makeArchive()));
    ASSERT_EQ(z.entryCount(), 2);
    EXPECT_EQ(z.entryName(0), QStringLiteral("texts/one.txt"));
    EXPECT_EQ(z.entryName(1), QStringLiteral("two.bin")); // sanitised when added
    EXPECT_EQ(z.uncompressedSize(0), 10);
    EXPECT_EQ(z.uncompressedSize(1), 5000);
    EXPECT_EQ(z.uncompressedSize(2), -1);
    EXPECT_EQ(z.comment(), QStringLiteral("Lantro Batch file "));
    QByteArray bytes;
    ASSERT_TRUE(z.extract(0, bytes));
    EXPECT_EQ(bytes, QByteArray("first text"));
    ASSERT_TRUE(z.extract(1, bytes));
    EXPECT_EQ(bytes, QByteArray(5000, 'q'));
    EXPECT_FALSE(z.extract(2, bytes));
}

// Every way of adding honours the chosen level, and what was added reads back the same.
TEST_F(ZipFixture, EntriesOfEveryLevelReadBack)
{
    QByteArray text;
    for (int i = 0; i < 4000; ++i)
        text += QByteArray::number(i * 7919 % 1000) + " word\t";
    const QString source = file("source.txt");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    for (const int level : {1, 9, 0, 42}) {
        const QString name = dir.filePath(QStringLiteral("level%1.zip").arg(level));
        ZipArchive z;
        ASSERT_TRUE(z.open(name, ZipArchive::Mode::Create));
        z.setCompressionLevel(level);
        ASSERT_TRUE(z.addBuffer(QStringLiteral("a.txt"), text));
        ASSERT_TRUE(z.addFile(QStringLiteral("b.txt"), source));
        ASSERT_TRUE(z.addNewFile(QStringLiteral("c.txt"), source));
        ASSERT_TRUE(z.close());
        ZipArchive r;
        ASSERT_TRUE(r.open(name));
        ASSERT_EQ(r.entryCount(), 3) << level;
        // One array for every entry, longer at first than any: each gives exactly its bytes.
        QByteArray bytes(2 * text.size(), 'x');
        for (qint64 i = 0; i < 3; ++i) {
            ASSERT_TRUE(r.extract(i, bytes)) << level;
            EXPECT_EQ(bytes, text) << level;
        }
        EXPECT_LT(QFileInfo(name).size(), text.size()) << level; // deflated, not stored
    }
}

TEST_F(ZipFixture, EmptyEntryIsReadAsEmpty)
{
    const QString name = file("empty.zip");
    ZipArchive z;
    ASSERT_TRUE(z.open(name, ZipArchive::Mode::Create));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("empty.txt"), QByteArray()));
    ASSERT_TRUE(z.close());
    ASSERT_TRUE(z.open(name));
    QByteArray bytes("stale");
    EXPECT_TRUE(z.extract(0, bytes)) << z.errorString().toStdString();
    EXPECT_TRUE(bytes.isEmpty());
}

TEST_F(ZipFixture, SizeCapRefusesLargerEntries)
{
    ZipArchive z;
    ASSERT_TRUE(z.open(makeArchive()));
    QByteArray bytes("stale");
    EXPECT_FALSE(z.extract(1, bytes, 4999));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(z.errorString().isEmpty());
    EXPECT_TRUE(z.extract(1, bytes, 5000));
}

// Reading the start of an entry inflates only what is asked for: a bomb of 64 MiB of zeros is
// judged by its first bytes; a short entry comes whole and checked.
TEST_F(ZipFixture, StartOfAnEntryReadsOnlyWhatIsAsked)
{
    const QString name = file("bomb.zip");
    ZipArchive z;
    ASSERT_TRUE(z.open(name, ZipArchive::Mode::Create));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("zeros.txt"), QByteArray(64 << 20, 'z')));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("short.txt"), QByteArray("short")));
    ASSERT_TRUE(z.close());
    ASSERT_TRUE(z.open(name));
    QByteArray bytes;
    ASSERT_TRUE(z.extractStart(0, bytes, 4096));
    EXPECT_EQ(bytes, QByteArray(4096, 'z'));
    ASSERT_TRUE(z.extractStart(1, bytes, 4096));
    EXPECT_EQ(bytes, QByteArray("short"));
    EXPECT_FALSE(z.extractStart(2, bytes, 4096));
    EXPECT_TRUE(bytes.isEmpty());
    ASSERT_TRUE(lx::zip::ExtractEntryStartOf(name, 0, bytes, 10));
    EXPECT_EQ(bytes, QByteArray(10, 'z'));
    lx::zip::CloseKeptArchive();
}

// An entry that inflates far beyond its stored size is refused by every extraction, while
// dense text and small members of repeated bytes come whole.
TEST_F(ZipFixture, CompressionRatioCapRefusesBombs)
{
    QByteArray text;
    quint32 seed = 7;
    while (text.size() < (4 << 20)) {
        seed = seed * 1103515245u + 12345u;
        text.append(char('a' + (seed >> 16) % 26));
        if ((seed >> 8) % 7 == 0)
            text.append(' ');
    }
    const QString name = file("ratio.zip");
    ZipArchive z;
    ASSERT_TRUE(z.open(name, ZipArchive::Mode::Create));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("bomb.txt"), QByteArray(40 << 20, '\0')));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("small.txt"),
                            QByteArray(qsizetype(lx::zip::kRatioFreeSize), '\0')));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("text.txt"), text));
    ASSERT_TRUE(z.close());
    ASSERT_TRUE(z.open(name));
    QByteArray bytes("stale");
    EXPECT_FALSE(z.extract(0, bytes));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_TRUE(z.errorString().contains(QStringLiteral("times its stored size")))
        << z.errorString().toStdString();
    EXPECT_TRUE(z.extract(1, bytes)) << z.errorString().toStdString();
    EXPECT_EQ(bytes.size(), lx::zip::kRatioFreeSize);
    EXPECT_TRUE(z.extract(2, bytes)) << z.errorString().toStdString();
    EXPECT_EQ(bytes, text);
    QString error;
    EXPECT_FALSE(lx::zip::ExtractEntryOf(name, 0, bytes, lx::zip::kDefaultMaxEntrySize, &error));
    EXPECT_FALSE(error.isEmpty());
    lx::zip::CloseKeptArchive();
}

TEST_F(ZipFixture, UpdateAddsToAnExistingArchive)
{
    const QString name = makeArchive();
    ZipArchive z;
    ASSERT_TRUE(z.open(name, ZipArchive::Mode::Update));
    ASSERT_TRUE(z.addBuffer(QStringLiteral("three.txt"), QByteArray("3")));
    EXPECT_FALSE(z.addBuffer(QStringLiteral("/../"), QByteArray("no name")));
    ASSERT_TRUE(z.close());
    ASSERT_TRUE(z.open(name));
    EXPECT_EQ(z.entryCount(), 3);
    EXPECT_EQ(z.comment(), QStringLiteral("Lantro Batch file "));
}

// Sets a 32-bit field of the first entry in both its local header and its central directory
// record (offsets from each header's signature).
QByteArray setFirstEntryField(QByteArray b, int localOffset, int centralOffset, quint32 value)
{
    const qsizetype central = b.indexOf("PK\x01\x02");
    for (qsizetype at : {qsizetype(localOffset), central + centralOffset})
        for (int i = 0; i < 4; ++i)
            b[at + i] = char((value >> (8 * i)) & 0xFF);
    return b;
}
QByteArray setCompressedSize(QByteArray b, quint32 v)
{
    return setFirstEntryField(b, 18, 20, v);
}
QByteArray setSize(QByteArray b, quint32 v)
{
    return setFirstEntryField(b, 22, 24, v);
}
QByteArray setCrc(QByteArray b, quint32 v)
{
    return setFirstEntryField(b, 14, 16, v);
}

struct DamageRow
{
    const char *name;
    // How the good archive's bytes are spoilt.
    QByteArray (*spoil)(QByteArray);
};

const DamageRow kDamageRows[] = {
    {"not_an_archive", [](QByteArray) { return QByteArray("PK\x03\x04 nothing of a zip"); }},
    {"empty_file", [](QByteArray) { return QByteArray(); }},
    {"cut_short", [](QByteArray b) { return b.left(b.size() / 2); }},
    {"member_data_flipped",
     [](QByteArray b) {
         // The first member's data follows its 30-byte local header and its name.
         const int at = 30 + int(std::strlen("texts/one.txt")) + 2;
         for (int i = at; i < at + 4; ++i)
             b[i] = char(b[i] ^ 0x5A);
         return b;
     }},
    // The records disagree with the data: nothing may be taken for the member's bytes.
    {"compressed_size_zero", [](QByteArray b) { return setCompressedSize(b, 0); }},
    {"size_larger_than_data", [](QByteArray b) { return setSize(b, 11); }},
    {"size_smaller_than_data", [](QByteArray b) { return setSize(b, 9); }},
    {"crc_wrong", [](QByteArray b) { return setCrc(b, 0x12345678); }},
};

class DamagedZip : public ZipFixture, public ::testing::WithParamInterface<DamageRow>
{
};

TEST_P(DamagedZip, FailsCleanly)
{
    const QString name = makeArchive();
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray spoilt = GetParam().spoil(f.readAll());
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(spoilt);
    f.close();

    ZipArchive z;
    if (!z.open(name)) {
        EXPECT_FALSE(z.errorString().isEmpty());
        return;
    }
    // The directory survived: reading the spoilt member must fail, not return wrong bytes.
    QByteArray bytes;
    EXPECT_FALSE(z.extract(0, bytes));
    EXPECT_TRUE(bytes.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Zip, DamagedZip, ::testing::ValuesIn(kDamageRows),
                         [](const auto &p) { return std::string(p.param.name); });

// The entry reader gives an entry piece by piece; a damaged entry (record's CRC or size wrong)
// fails on its last piece instead of ending as though it were whole.
TEST_F(ZipFixture, EntryReaderGivesPiecesAndChecksTheEnd)
{
    QByteArray text;
    for (int i = 0; i < 40000; ++i)
        text += QByteArray::number(i * 7919 % 100003) + (i % 13 ? " " : "\n");
    const QString name = file("r.zip");
    {
        ZipArchive z;
        ASSERT_TRUE(z.open(name, ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("r.txt"), text));
        ASSERT_TRUE(z.close());
    }
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray good = f.readAll();
    f.close();
    const struct
    {
        const char *name;
        QByteArray bytes;
    } rows[] = {{"sound", good},
                {"crc_wrong", setCrc(good, 0x12345678)},
                {"size_smaller", setSize(good, quint32(text.size() - 1))},
                {"size_larger", setSize(good, quint32(text.size() + 1))}};
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(row.bytes);
        f.close();
        ZipArchive z;
        ASSERT_TRUE(z.open(name));
        lx::zip::EntryReader reader;
        ASSERT_TRUE(reader.open(z, 0));
        QByteArray got;
        char piece[7000];
        qint64 n = 0;
        while ((n = reader.read(piece, sizeof piece)) > 0)
            got.append(piece, n);
        const bool sound = std::string(row.name) == "sound";
        EXPECT_EQ(n, sound ? 0 : -1);
        EXPECT_EQ(reader.atEnd(), sound);
        EXPECT_EQ(reader.errorString().isEmpty(), sound) << reader.errorString().toStdString();
        if (sound)
            EXPECT_EQ(got, text);
        else
            EXPECT_LT(got.size(), text.size());
    }
}

// In a child process: extracts the first entry with 64 MiB of address space beyond what is in use
// (sanitizer builds reserve much of it). 0 when the read failed cleanly.
int extractUnderMemoryLimit(const ZipArchive &z)
{
    long pages = 0;
    if (FILE *statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld", &pages) != 1)
            pages = 0;
        std::fclose(statm);
    }
    const rlim_t limit = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + (rlim_t(64) << 20);
    const struct rlimit low
    {
        limit, limit
    };
    if (pages == 0 || setrlimit(RLIMIT_AS, &low) != 0)
        return 2;
    QByteArray bytes;
    const bool read = z.extract(0, bytes);
    return read || !bytes.isEmpty() ? 1 : 0;
}

// A small archive that claims a member of 200 MiB must not cost 200 MiB: under a memory limit
// far below that, reading it fails cleanly instead of ending the program.
TEST_F(ZipFixture, ClaimedSizeIsNotReservedBeforeTheBytesArrive)
{
    const QString name = makeArchive();
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray spoilt = setSize(f.readAll(), 200u << 20);
    f.close();
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(spoilt);
    f.close();
    ZipArchive z;
    ASSERT_TRUE(z.open(name));
    ASSERT_EQ(z.uncompressedSize(0), qint64(200) << 20);
    EXPECT_EXIT(_exit(extractUnderMemoryLimit(z)), ::testing::ExitedWithCode(0), "");
}

// Members read one after another through the kept archive; an archive replaced or changed on
// disk under the same name is opened again, one removed fails.
TEST_F(ZipFixture, KeptArchiveFollowsTheFileOnDisk)
{
    const QString name = makeArchive();
    QByteArray bytes;
    QString why;
    ASSERT_TRUE(lx::zip::ExtractEntryOf(name, 0, bytes));
    EXPECT_EQ(bytes, QByteArray("first text"));
    ASSERT_TRUE(lx::zip::ExtractEntryOf(name, 1, bytes));
    EXPECT_EQ(bytes, QByteArray(5000, 'q'));
    EXPECT_FALSE(lx::zip::ExtractEntryOf(name, 2, bytes, lx::zip::kDefaultMaxEntrySize, &why));
    EXPECT_FALSE(why.isEmpty());

    // Another archive renamed over it.
    const QString other = file("b.zip");
    {
        ZipArchive z;
        ASSERT_TRUE(z.open(other, ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("only.txt"), QByteArray("replaced")));
        ASSERT_TRUE(z.close());
    }
    ASSERT_TRUE(QFile::remove(name));
    ASSERT_TRUE(QFile::rename(other, name));
    ASSERT_TRUE(lx::zip::ExtractEntryOf(name, 0, bytes));
    EXPECT_EQ(bytes, QByteArray("replaced"));
    EXPECT_FALSE(lx::zip::ExtractEntryOf(name, 1, bytes));

    // The archive rewritten with a changed member.
    {
        ZipArchive z;
        ASSERT_TRUE(z.open(name, ZipArchive::Mode::Update));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("only.txt"), QByteArray("updated")));
        ASSERT_TRUE(z.close());
    }
    ASSERT_TRUE(lx::zip::ExtractEntryOf(name, 0, bytes));
    EXPECT_EQ(bytes, QByteArray("updated"));

    ASSERT_TRUE(QFile::remove(name));
    why.clear();
    EXPECT_FALSE(lx::zip::ExtractEntryOf(name, 0, bytes, lx::zip::kDefaultMaxEntrySize, &why));
    EXPECT_TRUE(bytes.isEmpty());
    EXPECT_FALSE(why.isEmpty());
    lx::zip::CloseKeptArchive();
}

// Little-endian fields of a zip record.
QByteArray zipLe16(quint64 v)
{
    QByteArray b(2, '\0');
    qToLittleEndian<quint16>(quint16(v), b.data());
    return b;
}
QByteArray zipLe32(quint64 v)
{
    QByteArray b(4, '\0');
    qToLittleEndian<quint32>(quint32(v), b.data());
    return b;
}
QByteArray zipLe64(quint64 v)
{
    QByteArray b(8, '\0');
    qToLittleEndian<quint64>(v, b.data());
    return b;
}

QByteArray rawDeflated(const QByteArray &data)
{
    z_stream z{};
    EXPECT_EQ(deflateInit2(&z, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
    QByteArray out(qsizetype(deflateBound(&z, uLong(data.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef *>(out.data());
    z.avail_out = uInt(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    return out;
}

// The content of a member named name in the layout tests: empty for folders and for files
// named "empty…", else the name repeated.
QByteArray memberText(const QByteArray &name)
{
    const QByteArray leaf = name.mid(name.lastIndexOf('/') + 1);
    return leaf.isEmpty() || leaf.startsWith("empty") ? QByteArray() : name.repeated(300);
}

quint32 zipCrc(const QByteArray &data)
{
    return quint32(crc32(0, reinterpret_cast<const Bytef *>(data.constData()), uInt(data.size())));
}

// An archive written byte by byte, for the shapes of writers other than libzip (data
// descriptors, local extra fields unlike the directory's, zip64 records) and for entries that
// share bytes, which no writer makes.
class RawZip
{
public:
    enum class Descriptor { None, Unsigned, Signed };
    // One central directory record.
    struct Entry
    {
        QByteArray name;
        quint16 flags = 0;
        quint16 method = 0;
        quint32 crc = 0;
        quint64 storedSize = 0;
        quint64 size = 0;
        quint64 offset = 0;
        QByteArray extra;
    };

    // Appends a member holding memberText(name); gives its directory record.
    Entry add(const QByteArray &name, bool deflate = false,
              Descriptor descriptor = Descriptor::None, const QByteArray &localExtra = {},
              const QByteArray &centralExtra = {})
    {
        return addBytes(name, memberText(name), deflate, descriptor, localExtra, centralExtra);
    }

    // Appends a member's local header, stored bytes and descriptor.
    Entry addBytes(const QByteArray &name, const QByteArray &data, bool deflate = false,
                   Descriptor descriptor = Descriptor::None, const QByteArray &localExtra = {},
                   const QByteArray &centralExtra = {})
    {
        const QByteArray stored = deflate ? rawDeflated(data) : data;
        Entry e;
        e.name = name;
        e.flags = descriptor == Descriptor::None ? 0 : 0x0008;
        e.method = deflate ? 8 : 0;
        e.crc = zipCrc(data);
        e.storedSize = quint64(stored.size());
        e.size = quint64(data.size());
        e.offset = quint64(bytes.size());
        e.extra = centralExtra;
        const bool later = descriptor != Descriptor::None; // the values follow the data
        bytes += zipLe32(0x04034b50) + zipLe16(20) + zipLe16(e.flags) + zipLe16(e.method) +
                 zipLe32(0) + zipLe32(later ? 0 : e.crc) + zipLe32(later ? 0 : e.storedSize) +
                 zipLe32(later ? 0 : e.size) + zipLe16(name.size()) + zipLe16(localExtra.size()) +
                 name + localExtra + stored;
        if (descriptor == Descriptor::Signed)
            bytes += zipLe32(0x08074b50);
        if (later)
            bytes += zipLe32(e.crc) + zipLe32(e.storedSize) + zipLe32(e.size);
        return e;
    }

    // The members written so far, then a directory of entries and its end record; with zip64,
    // every offset is in a zip64 field and a zip64 end record with its locator comes first.
    QByteArray finish(const QList<Entry> &entries, bool zip64 = false) const
    {
        QByteArray out = bytes;
        const qint64 directoryAt = out.size();
        for (const Entry &e : entries) {
            const QByteArray extra =
                zip64 ? zipLe16(0x0001) + zipLe16(8) + zipLe64(e.offset) + e.extra : e.extra;
            out += zipLe32(0x02014b50) + zipLe16(0x031E) + zipLe16(zip64 ? 45 : 20) +
                   zipLe16(e.flags) + zipLe16(e.method) + zipLe32(0) + zipLe32(e.crc) +
                   zipLe32(e.storedSize) + zipLe32(e.size) + zipLe16(e.name.size()) +
                   zipLe16(extra.size()) + zipLe16(0) + zipLe16(0) + zipLe16(0) + zipLe32(0) +
                   zipLe32(zip64 ? 0xFFFFFFFF : e.offset) + e.name + extra;
        }
        const qint64 directorySize = out.size() - directoryAt;
        const quint64 n = quint64(entries.size());
        if (zip64) {
            const qint64 end64At = out.size();
            out += zipLe32(0x06064b50) + zipLe64(44) + zipLe16(45) + zipLe16(45) + zipLe32(0) +
                   zipLe32(0) + zipLe64(n) + zipLe64(n) + zipLe64(directorySize) +
                   zipLe64(directoryAt);
            out += zipLe32(0x07064b50) + zipLe32(0) + zipLe64(end64At) + zipLe32(1);
        }
        out += zipLe32(0x06054b50) + zipLe16(0) + zipLe16(0) + zipLe16(zip64 ? 0xFFFF : n) +
               zipLe16(zip64 ? 0xFFFF : n) + zipLe32(zip64 ? 0xFFFFFFFF : directorySize) +
               zipLe32(zip64 ? 0xFFFFFFFF : directoryAt) + zipLe16(0);
        return out;
    }

    QByteArray bytes;
};

// Folders, empty files and files as libzip writes them.
QByteArray libzipLayout(const QString &path)
{
    const QList<QByteArray> names{"d/", "d/a.txt", "empty.txt", "d/e/", "b.txt"};
    QList<QByteArray> texts; // libzip reads them at close
    for (const QByteArray &name : names)
        texts.append(memberText(name));
    int error = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!z)
        return {};
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].endsWith('/')) {
            zip_dir_add(z, names[i].constData(), ZIP_FL_ENC_RAW);
            continue;
        }
        zip_source_t *src =
            zip_source_buffer(z, texts[i].constData(), zip_uint64_t(texts[i].size()), 0);
        zip_file_add(z, names[i].constData(), src, ZIP_FL_ENC_RAW);
    }
    zip_close(z);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Stored folders and empty files with the longer local extra fields of Info-ZIP's zip (times
// and owner in the local header, fewer in the directory).
QByteArray infoZipLayout(const QString &)
{
    const QByteArray owner = QByteArray::fromHex("75780b000104e803000004e8030000");
    const QByteArray localExtra = QByteArray::fromHex("5554090003a1b2c3d4a1b2c3d4") + owner;
    const QByteArray centralExtra = QByteArray::fromHex("5554050003a1b2c3d4") + owner;
    RawZip z;
    QList<RawZip::Entry> entries;
    for (const QByteArray name :
         {"top/", "top/sub/", "top/sub/a.txt", "top/empty.txt", "top/b.txt"})
        entries.append(z.add(name, !memberText(name).isEmpty(), RawZip::Descriptor::None,
                             localExtra, centralExtra));
    return z.finish(entries);
}

// Deflated members followed by data descriptors, folders included (as office suites and
// Java's jar write them); signed or not.
QByteArray descriptorLayout(RawZip::Descriptor kind)
{
    RawZip z;
    QList<RawZip::Entry> entries;
    for (const QByteArray name : {"META-INF/", "META-INF/MANIFEST.MF", "empty.txt", "word/doc.xml"})
        entries.append(z.add(name, true, kind));
    return z.finish(entries);
}

// Entries that store nothing may share one header: they inflate to nothing.
QByteArray sharedEmptyHeaderLayout(const QString &)
{
    RawZip z;
    const RawZip::Entry a = z.add("a.txt");
    const RawZip::Entry folder = z.add("x/");
    RawZip::Entry other = folder;
    other.name = "y/";
    RawZip::Entry empty = folder;
    empty.name = "empty.txt";
    const RawZip::Entry b = z.add("b.txt", true);
    return z.finish({a, folder, other, empty, b});
}

QByteArray zip64Layout(const QString &)
{
    RawZip z;
    QList<RawZip::Entry> entries;
    for (const QByteArray name : {"d/", "d/one.txt", "two.txt"})
        entries.append(z.add(name, true, RawZip::Descriptor::Signed));
    return z.finish(entries, true);
}

struct LayoutRow
{
    const char *name;
    QByteArray (*build)(const QString &path);
};

const LayoutRow kSoundLayouts[] = {
    {"libzip_folders_and_files", libzipLayout},
    {"info_zip_stored_folders_longer_local_extras", infoZipLayout},
    {"signed_data_descriptors",
     [](const QString &) { return descriptorLayout(RawZip::Descriptor::Signed); }},
    {"unsigned_data_descriptors",
     [](const QString &) { return descriptorLayout(RawZip::Descriptor::Unsigned); }},
    {"empty_entries_share_a_header", sharedEmptyHeaderLayout},
    {"zip64_records", zip64Layout},
};

// Archives whose members share bytes; libzip opens each of them.
const LayoutRow kOverlappingLayouts[] = {
    {"many_entries_over_one_member",
     [](const QString &) {
         // 20,000 entries over one deflated member of 1 MiB would inflate 20 GB.
         RawZip z;
         const RawZip::Entry big = z.addBytes("big.txt", QByteArray(1 << 20, 'x'), true);
         QList<RawZip::Entry> entries(20000, big);
         for (qsizetype i = 0; i < entries.size(); ++i)
             entries[i].name = "copy" + QByteArray::number(i) + ".txt";
         return z.finish(entries);
     }},
    {"member_inside_another",
     [](const QString &) {
         // The outer member stores the inner one whole: its header and its bytes.
         RawZip inner;
         RawZip::Entry nested = inner.add("inner.txt", true);
         RawZip z;
         const RawZip::Entry outer = z.addBytes("outer.bin", inner.bytes);
         nested.offset = outer.offset + 30 + quint64(outer.name.size());
         return z.finish({outer, nested});
     }},
    {"data_runs_into_next_header",
     [](const QString &) {
         RawZip z;
         RawZip::Entry a = z.add("a.txt");
         const RawZip::Entry b = z.add("b.txt");
         a.storedSize += 1;
         a.size += 1;
         return z.finish({a, b});
     }},
    {"descriptor_runs_into_next_header",
     [](const QString &) {
         RawZip z;
         const RawZip::Entry a = z.add("a.txt", true, RawZip::Descriptor::Signed);
         z.bytes.chop(4); // the next header starts on the descriptor's last field
         const RawZip::Entry b = z.add("b.txt", true);
         return z.finish({a, b});
     }},
    {"local_extra_pushes_data_into_next",
     [](const QString &) {
         // By the directory's lengths (no extra field) a.txt would end where b.txt starts; the
         // local header's extra field moves its bytes 8 further.
         RawZip z;
         const RawZip::Entry a = z.add("a.txt", false, RawZip::Descriptor::None,
                                       QByteArray::fromHex("9999040061626364"));
         RawZip::Entry b = z.add("b.txt");
         b.offset = a.offset + 30 + quint64(a.name.size()) + a.storedSize;
         return z.finish({a, b});
     }},
    {"zip64_entries_over_one_member",
     [](const QString &) {
         RawZip z;
         const RawZip::Entry a = z.add("a.txt", true);
         RawZip::Entry again = a;
         again.name = "again.txt";
         return z.finish({a, again}, true);
     }},
};

class ZipLayout : public ZipFixture, public ::testing::WithParamInterface<LayoutRow>
{
protected:
    QString write()
    {
        const QString name = file("layout.zip");
        const QByteArray bytes = GetParam().build(name);
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        return name;
    }
};

class SoundZipLayout : public ZipLayout
{
};

TEST_P(SoundZipLayout, OpensAndEveryMemberReadsBack)
{
    const QString name = write();
    ZipArchive z;
    ASSERT_TRUE(z.open(name)) << z.errorString().toStdString();
    ASSERT_GT(z.entryCount(), 2);
    for (qint64 i = 0; i < z.entryCount(); ++i) {
        SCOPED_TRACE(z.entryName(i).toStdString());
        QByteArray bytes;
        EXPECT_TRUE(z.extract(i, bytes)) << z.errorString().toStdString();
        EXPECT_EQ(bytes, memberText(z.entryName(i).toUtf8()));
    }
    z.discard();
    ASSERT_TRUE(z.open(name, ZipArchive::Mode::Update)) << z.errorString().toStdString();
    z.discard();
}

INSTANTIATE_TEST_SUITE_P(Zip, SoundZipLayout, ::testing::ValuesIn(kSoundLayouts),
                         [](const auto &p) { return std::string(p.param.name); });

class OverlappingZipLayout : public ZipLayout
{
};

// The caps hold per member: members that share bytes would inflate them once per entry, so
// such an archive is refused whole when it is opened, for reading and for updating.
TEST_P(OverlappingZipLayout, IsRefusedAtOpen)
{
    const QString name = write();
    int error = 0;
    zip_t *plain = zip_open(QFile::encodeName(name).constData(), ZIP_RDONLY, &error);
    ASSERT_NE(plain, nullptr) << "libzip itself reads the archive";
    EXPECT_GE(zip_get_num_entries(plain, 0), 2);
    zip_discard(plain);

    ZipArchive z;
    EXPECT_FALSE(z.open(name));
    EXPECT_FALSE(z.isOpen());
    EXPECT_TRUE(z.errorString().contains(QStringLiteral("overlap")))
        << z.errorString().toStdString();
    EXPECT_FALSE(z.open(name, ZipArchive::Mode::Update));
    QByteArray bytes;
    QString why;
    EXPECT_FALSE(lx::zip::ExtractEntryOf(name, 1, bytes, lx::zip::kDefaultMaxEntrySize, &why));
    EXPECT_TRUE(why.contains(QStringLiteral("overlap"))) << why.toStdString();
    lx::zip::CloseKeptArchive();
}

INSTANTIATE_TEST_SUITE_P(Zip, OverlappingZipLayout, ::testing::ValuesIn(kOverlappingLayouts),
                         [](const auto &p) { return std::string(p.param.name); });

TEST_F(ZipFixture, OpeningAMissingArchiveFails)
{
    ZipArchive z;
    EXPECT_FALSE(z.open(file("missing.zip")));
    EXPECT_FALSE(z.isOpen());
    EXPECT_EQ(z.entryCount(), 0);
}

} // namespace

namespace {

TEST_F(ZipFixture, AddNewFileRefusesATakenNameAndKeepsTheFirst)
{
    const QString first = file("first.cnc");
    const QString second = file("second.cnc");
    ASSERT_TRUE(lxtest::WriteFileBytes(first, QByteArray(3000, 'a')));
    ASSERT_TRUE(lxtest::WriteFileBytes(second, QByteArray(3000, 'b')));
    const QString name = file("new.zip");
    std::vector<double> progress;
    {
        ZipArchive z;
        ASSERT_TRUE(z.open(name, ZipArchive::Mode::Create));
        EXPECT_FALSE(z.hasEntry(QStringLiteral("ch1.cnc")));
        ASSERT_TRUE(z.addNewFile(QStringLiteral("ch1.cnc"), first));
        EXPECT_TRUE(z.hasEntry(QStringLiteral("ch1.cnc")));
        EXPECT_FALSE(z.addNewFile(QStringLiteral("ch1.cnc"), second));
        EXPECT_FALSE(z.addNewFile(QStringLiteral("other.cnc"), file("missing.cnc")));
        EXPECT_FALSE(z.addNewFile(QStringLiteral(".."), second));
        z.setProgressHandler([&](double done) { progress.push_back(done); });
        ASSERT_TRUE(z.close());
    }
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_DOUBLE_EQ(progress.back(), 1.0);
    ZipArchive r;
    ASSERT_TRUE(r.open(name));
    ASSERT_EQ(r.entryCount(), 1);
    QByteArray bytes;
    ASSERT_TRUE(r.extract(0, bytes));
    EXPECT_EQ(bytes, QByteArray(3000, 'a'));
}

TEST_F(ZipFixture, AddNewFileStoresTheBytesOfANameThatIsNotUtf8)
{
    const QString source = file("source.cnc");
    ASSERT_TRUE(lxtest::WriteFileBytes(source, "text"));
    const QByteArray raw("caf\xe9.cnc");
    const QString entry = lx::files::NameFromNative(raw);
    const QString name = file("raw.zip");
    {
        ZipArchive z;
        ASSERT_TRUE(z.open(name, ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addNewFile(entry, source));
        ASSERT_TRUE(z.close());
    }
    int err = 0;
    zip_t *za = zip_open(name.toUtf8().constData(), ZIP_RDONLY, &err);
    ASSERT_NE(za, nullptr);
    const char *stored = zip_get_name(za, 0, ZIP_FL_ENC_RAW);
    ASSERT_NE(stored, nullptr);
    EXPECT_EQ(QByteArray(stored), raw);
    zip_discard(za);
}

} // namespace
