// Loading and saving whole text files: encodings, atomic writes, and folder names.

#include "platform/files/file_name_cleaning.h"
#include "platform/system/safe_save.h"
#include "platform/text/file_format.h"
#include "platform/text/plain_text_file.h"
#include "tests/support/file_size_limit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Gives an empty array for a file that cannot be opened as well as for an empty one, so a match
// with non-empty bytes also proves that the file exists.
QByteArray readAll(const QString &file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct LoadCase
{
    const char *name;
    // A view carries its own length, which the UTF-16 rows need: their zero bytes would end a
    // plain C string early, hence the sv suffix there.
    std::string_view bytes;
    const char16_t *text;
    TextFileEncoding encoding;
    // How many places could not be decoded and became U+FFFD; above zero, the saving half of the
    // test is left out.
    int undecodable;
};

class PlainLoading : public testing::TestWithParam<LoadCase>
{
};

TEST_P(PlainLoading, DecodesAndSavesBackTheSameBytes)
{
    const LoadCase &c = GetParam();
    // Copied with an explicit size so that zero bytes inside the sample survive.
    const QByteArray bytes(c.bytes.data(), static_cast<qsizetype>(c.bytes.size()));
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.txt"));
    {
        // The block ends the life of the QFile, which flushes and closes it before the loads below
        // read the file.
        QFile f(source);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // From bytes, from a file (decoded in its own buffer), and from a file keeping its bytes.
    for (int way = 0; way < 3; ++way) {
        lx::PlainTextFile list;
        // Bytes that are not valid UTF-8 are read in this page: 0xE9 becomes U+00E9, and 0x81,
        // which the page leaves undefined, becomes U+0081 and still saves back as 0x81.
        list.SetEightBitCodePage(1252);
        list.SetKeepingRawBytes(way == 2);
        ASSERT_TRUE(way == 0 ? list.LoadFromBytes(bytes) : list.LoadFromFile(source)) << way;
        EXPECT_EQ(list.Text(), QString::fromUtf16(c.text)) << way;
        EXPECT_EQ(list.Encoding(), c.encoding) << way;
        EXPECT_EQ(list.Undecodable(), c.undecodable) << way;
        // A replaced character no longer tells which byte it stood for, so the row whose lone 0xC3
        // became U+FFFD cannot be expected to give its bytes back.
        if (c.undecodable == 0) {
            const QString file = dir.filePath(QStringLiteral("out.txt"));
            ASSERT_TRUE(list.SaveToFile(file));
            EXPECT_EQ(readAll(file), bytes);
        }
    }
}

using namespace std::literals;
// A byte order mark settles the encoding, even if bad bytes follow it; without one, valid UTF-8
// wins and the rest is read in the page. Some literals are split after the mark because a hex
// escape swallows each hex digit that follows: "\xBFa" would be one escape, not a byte and a
// letter.
const LoadCase kLoadCases[] = {
    {"utf8_without_mark", "caf\xC3\xA9\n", u"caf\u00E9\n", TextFileEncoding::Utf8, 0},
    {"utf8_with_mark",
     "\xEF\xBB\xBF"
     "a\r\n",
     u"a\r\n", TextFileEncoding::Utf8Bom, 0},
    {"utf16_le",
     "\xFF\xFE"
     "a\0\x16\x04"sv,
     u"a\u0416", TextFileEncoding::Utf16LE, 0},
    {"utf16_be", "\xFE\xFF\0a\x04\x16"sv, u"a\u0416", TextFileEncoding::Utf16BE, 0},
    {"invalid_utf8_read_in_the_page", "caf\xE9", u"caf\u00E9", TextFileEncoding::EightBit, 0},
    {"line_ends_kept", "a\nb\r\nc\r", u"a\nb\r\nc\r", TextFileEncoding::Utf8, 0},
    {"bad_utf8_after_mark_counted",
     "\xEF\xBB\xBF"
     "a\xC3"sv,
     u"a\uFFFD", TextFileEncoding::Utf8Bom, 1},
    {"not_utf8_early", "\xE9 0123456789012345678901234567890123456789",
     u"\u00E9 0123456789012345678901234567890123456789", TextFileEncoding::EightBit, 0},
    {"not_utf8_late", "0123456789012345678901234567890123456789 \xE9",
     u"0123456789012345678901234567890123456789 \u00E9", TextFileEncoding::EightBit, 0},
    {"undefined_byte_of_the_page", "abc\x81", u"abc\u0081", TextFileEncoding::EightBit, 0},
    {"utf16_be_long", "\xFE\xFF\0a\0b\0c\0d\0e\0f\0g\0h\0i\0j\0k\0l\0m\0n\0o\0p\0q"sv,
     u"abcdefghijklmnopq", TextFileEncoding::Utf16BE, 0},
    {"ascii_longer_than_a_block", "0123456789abcdefghijklmnopqrstuvwxyz\r\n",
     u"0123456789abcdefghijklmnopqrstuvwxyz\r\n", TextFileEncoding::Utf8, 0},
};

INSTANTIATE_TEST_SUITE_P(Files, PlainLoading, testing::ValuesIn(kLoadCases),
                         [](const auto &row) { return std::string(row.param.name); });

// The format is judged on the first chunk; a text that is UTF-8 there and not after it is read
// in the code page, so that saving it back gives the same bytes instead of replacements.
TEST(PlainLoading, TextThatBreaksUtf8AfterTheFirstChunkIsReadInThePage)
{
    QByteArray bytes(lx::text::kFirstChunkBytes + 4096, 'a');
    // A valid two-byte sequence near the start makes the first chunk proper UTF-8 rather than mere
    // ASCII.
    bytes[1] = '\xC3';
    bytes[2] = '\xA9';
    // 0xE9 opens a three-byte sequence in UTF-8, but an 'a' follows, so the text becomes invalid
    // 100 bytes past the first chunk.
    bytes[lx::text::kFirstChunkBytes + 100] = '\xE9';
    QTemporaryDir dir;
    const QString source = dir.filePath(QStringLiteral("in.txt"));
    ASSERT_TRUE(lx::SaveFileAtomically(source, {QByteArrayView(bytes)}));
    for (const bool keepRaw : {false, true}) {
        lx::PlainTextFile list;
        list.SetKeepingRawBytes(keepRaw);
        ASSERT_TRUE(list.LoadFromFile(source));
        EXPECT_EQ(list.Encoding(), TextFileEncoding::EightBit);
        // The page gives one character for each byte, so the early pair 0xC3 0xA9 counts as two;
        // decoded as UTF-8 it would be one and the sizes would differ.
        EXPECT_EQ(list.Text().size(), bytes.size());
        const QString out = dir.filePath(QStringLiteral("out.txt"));
        ASSERT_TRUE(list.SaveToFile(out));
        EXPECT_EQ(readAll(out), bytes);
    }
}

TEST(PlainSaving, FallsBackToUtf16WhenThePageLacksCharactersOrNothingWasLoaded)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("f.txt"));
    lx::PlainTextFile list;
    ASSERT_TRUE(list.LoadFromBytes(QByteArray("caf\xE9")));
    // The list was loaded as eight-bit text, and U+0416 has no byte in that page, so saving must
    // change the encoding and tell the caller through the note.
    list.SetText(QStringLiteral("\u0416"));
    QString note;
    ASSERT_TRUE(list.SaveToFile(file, nullptr, &note));
    EXPECT_EQ(readAll(file), QByteArray("\xFF\xFE\x16\x04", 4));
    EXPECT_FALSE(note.isEmpty());

    // Nothing was loaded, so there is no encoding to keep, and even a plain "x" is written as
    // UTF-16LE with a mark.
    lx::PlainTextFile empty;
    empty.SetText(QStringLiteral("x"));
    // Cleared so that the check below can only be met by a note from this save.
    note.clear();
    ASSERT_TRUE(empty.SaveToFile(file, nullptr, &note));
    // The length is given because the last byte is zero, and QByteArray would otherwise stop
    // before it.
    EXPECT_EQ(readAll(file), QByteArray("\xFF\xFEx\0", 4));
    EXPECT_FALSE(note.isEmpty());
}

TEST(PlainLoadingFailures, OddUtf16MissingAndFolders)
{
    lx::PlainTextFile list;
    QString reason;
    // Three bytes after the mark cannot be split into two-byte units, so the load is refused
    // instead of dropping the last one.
    EXPECT_FALSE(list.LoadFromBytes(QByteArray("\xFF\xFE"
                                               "abc"),
                                    &reason));
    EXPECT_FALSE(reason.isEmpty());
    QTemporaryDir dir;
    EXPECT_FALSE(list.LoadFromFile(dir.filePath(QStringLiteral("none.txt")), &reason));
    EXPECT_FALSE(list.LoadFromFile(dir.path(), &reason));
    EXPECT_TRUE(list.Text().isEmpty());
}

TEST(AtomicSave, KeepsModeReplacesLinkTargetAndLeavesNoTemporaryFile)
{
    QTemporaryDir dir;
    const QString real = dir.filePath(QStringLiteral("real.txt"));
    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(lx::SaveFileAtomically(real, {QByteArrayView("old")}));
    // An unusual mode on purpose: a newly created file would commonly get 0644, so finding 0604
    // later shows that the mode was carried over.
    ASSERT_EQ(::chmod(QFile::encodeName(real).constData(), 0604), 0);
    ASSERT_TRUE(QFile::link(real, link));
    // The pieces are written one after the other, and the save goes through the link to the real
    // file, leaving the link itself in place.
    ASSERT_TRUE(lx::SaveFileAtomically(link, {QByteArrayView("ne"), QByteArrayView("w")}));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("new"));
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u);
    // Hidden and system entries are listed too, so a leftover temporary file with a dot-name would
    // raise the count above the real file and the link.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);

    QString error;
    EXPECT_FALSE(lx::SaveFileAtomically(dir.path(), {QByteArrayView("x")}, &error));
    EXPECT_FALSE(error.isEmpty());
    // Missing parent folders are not created; the save fails.
    EXPECT_FALSE(lx::SaveFileAtomically(dir.filePath(QStringLiteral("no/such/file")),
                                        {QByteArrayView("x")}, &error));
    // A dangling link is written at its target.
    const QString dangling = dir.filePath(QStringLiteral("dangling.txt"));
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("target.txt")), dangling));
    ASSERT_TRUE(lx::SaveFileAtomically(dangling, {QByteArrayView("t")}));
    EXPECT_EQ(readAll(dir.filePath(QStringLiteral("target.txt"))), QByteArray("t"));
}

// A device writer that gives up, or whose file cannot take the bytes, leaves the old file.
TEST(AtomicSave, ADeviceWriterThatFailsLeavesTheOldFile)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("list.dat"));
    ASSERT_TRUE(lx::SaveFileAtomically(name, {QByteArrayView("old")}));
    // The writer's answer decides: all ten bytes are accepted, but the lambda still returns false,
    // so the old content must stay.
    EXPECT_FALSE(lx::SaveFileAtomically(
        name, [](QIODevice &d) { return d.write("partly new") == 10 && false; }));
    EXPECT_EQ(readAll(name), QByteArray("old"));
    {
        // The bytes may reach the file only at the flush, where the write then fails.
        lxtest::FileSizeLimit limit(50);
        // The limit of 50 is below the 100 bytes written next, which makes the write fail without
        // needing a full disk.
        ASSERT_TRUE(limit.Set());
        QString error;
        EXPECT_FALSE(lx::SaveFileAtomically(
            name, [](QIODevice &d) { return d.write(QByteArray(100, 'x')) == 100; }, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_EQ(readAll(name), QByteArray("old"));
    // Neither failed save may leave a temporary file beside list.dat.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

// A new file is written straight under its name (with the umask's mode); an existing file, a
// link or a folder take the atomic path with its guarantees.
TEST(AtomicSave, NewFilesDirectlyExistingOnesAtomically)
{
    QTemporaryDir dir;
    const QString fresh = dir.filePath(QStringLiteral("fresh.txt"));
    ASSERT_TRUE(lx::SaveNewFileOrReplace(fresh, {QByteArrayView("a"), QByteArrayView("b")}));
    EXPECT_EQ(readAll(fresh), QByteArray("ab"));
    // The umask can only be read by setting it, so it is set to 0 and put back at once.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st
    {
    };
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    // With a umask of 022, for example, this expects 0644.
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

    ASSERT_EQ(::chmod(QFile::encodeName(fresh).constData(), 0604), 0);
    ASSERT_TRUE(lx::SaveNewFileOrReplace(fresh, {QByteArrayView("new")}));
    EXPECT_EQ(readAll(fresh), QByteArray("new"));
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0604u); // replaced, mode kept

    const QString link = dir.filePath(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(fresh, link));
    ASSERT_TRUE(lx::SaveNewFileOrReplace(link, {QByteArrayView("via link")}));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(fresh), QByteArray("via link"));

    QString error;
    EXPECT_FALSE(lx::SaveNewFileOrReplace(dir.path(), {QByteArrayView("x")}, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(lx::SaveNewFileOrReplace(dir.filePath(QStringLiteral("no/such/file")),
                                          {QByteArrayView("x")}, &error));
    // Just fresh.txt and the link: the refused saves and the replacements left nothing else
    // behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST(FolderNames, SameInsideAndRelative)
{
    EXPECT_TRUE(
        lx::FolderProposedIsOriginalFolder(QStringLiteral("/a/b/"), QStringLiteral("/a/b")));
    // Case matters in the comparison, while the trailing slash above does not.
    EXPECT_FALSE(
        lx::FolderProposedIsOriginalFolder(QStringLiteral("/a/B"), QStringLiteral("/a/b")));
    EXPECT_TRUE(lx::FolderIsInside(QStringLiteral("/a/b/c"), QStringLiteral("/a/b")));
    // "/a/bc" begins with the same characters as "/a/b" but is its sibling, so a bare prefix test
    // would be wrong here.
    EXPECT_FALSE(lx::FolderIsInside(QStringLiteral("/a/bc"), QStringLiteral("/a/b")));
    EXPECT_EQ(lx::NewSubFolderFrom(QStringLiteral("/s/x/y/f.txt"), QStringLiteral("/s")),
              QStringLiteral("x/y"));
    // A file directly in the folder and one outside it both give an empty string, so the result
    // alone does not tell these two cases apart.
    EXPECT_EQ(lx::NewSubFolderFrom(QStringLiteral("/s/f.txt"), QStringLiteral("/s/")), QString());
    EXPECT_EQ(lx::NewSubFolderFrom(QStringLiteral("/sx/f.txt"), QStringLiteral("/s")), QString());
}

} // namespace
