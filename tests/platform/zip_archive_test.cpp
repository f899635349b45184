#include "platform/zip/zip_archive.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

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

TEST_F(ZipFixture, OpeningAMissingArchiveFails)
{
    ZipArchive z;
    EXPECT_FALSE(z.open(file("missing.zip")));
    EXPECT_FALSE(z.isOpen());
    EXPECT_EQ(z.entryCount(), 0);
}

} // namespace
