#include "platform/zip/zip_archive.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstring>
#include <gtest/gtest.h>
#include <string>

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

TEST_F(ZipFixture, OpeningAMissingArchiveFails)
{
    ZipArchive z;
    EXPECT_FALSE(z.open(file("missing.zip")));
    EXPECT_FALSE(z.isOpen());
    EXPECT_EQ(z.entryCount(), 0);
}

} // namespace
