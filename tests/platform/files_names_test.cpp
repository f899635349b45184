/*
 * Checks that file names which are not valid UTF-8 survive the trip from disk to QString and back,
 * and that the writing routines put their output under exactly those bytes. A first table covers
 * the conversion alone. A second runs one writer per row in a fresh folder, after which a shared
 * test reads the target back and compares the folder's contents with the expected names. A last
 * table covers wildcard masks, which need no files.
 */
#include "platform/files/file_chunker.h"
#include "platform/files/file_masks.h"
#include "platform/files/file_moving.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/safe_save.h"

#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

struct NameRow
{
    const char *name;
    std::string native;
    const char16_t *expected; // the suite name
};

// A byte that is not part of valid UTF-8 becomes the single unit 0xDC00 plus the byte, so 0xE9 is
// held as U+DCE9. Truncated, overlong and surrogate sequences are held byte by byte; decoding C0
// AF leniently would yield a slash and change the path.
const NameRow kNameRows[] = {
    {"ascii", "plain.txt", u"plain.txt"},
    {"utf8", "caf\xC3\xA9", u"caf\u00E9"},
    {"four_byte_utf8", "\xF0\x9F\x98\x80", u"\U0001F600"},
    {"latin1_byte", "caf\xE9", u"caf\xDCE9"},
    {"truncated_sequence", "a\xE2\x82", u"a\xDCE2\xDC82"},
    {"overlong_slash", "\xC0\xAF", u"\xDCC0\xDCAF"},
    {"encoded_surrogate", "\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},
};

class NativeNames : public ::testing::TestWithParam<NameRow>
{
};

TEST_P(NativeNames, DecodeAndRoundTrip)
{
    const NameRow &row = GetParam();
    const QByteArray native(row.native.data(), qsizetype(row.native.size()));
    const QString name = lx::files::NameFromNative(native);
    EXPECT_EQ(name, QString::fromUtf16(row.expected));
    // The way back must restore the identical bytes, or a file found by listing a folder could not
    // be opened again under its name.
    EXPECT_EQ(lx::files::NativeFromName(name), native);
    EXPECT_EQ(lx::files::PathFromName(name).native(), row.native);
}

INSTANTIATE_TEST_SUITE_P(Files, NativeNames, ::testing::ValuesIn(kNameRows),
                         [](const auto &p) { return std::string(p.param.name); });

// A name that is not UTF-8 on disk, and what every writer puts under it.
const std::string kOddLeaf = "caf\xE9 \xFF.txt";
// Eight bytes, a length the chunk row below relies on. The closing newline matters to the log row,
// which passes the text without it.
const QByteArray kWritten("written\n");

// Writes bytes under a suite name with plain system calls, for the writers' starting points.
bool writeNative(const QString &name, const QByteArray &bytes)
{
    const int fd = ::open(lx::files::NativeFromName(name).constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, bytes.constData(), std::size_t(bytes.size())) == bytes.size();
    // The close comes first in the condition so that the descriptor is released even when the
    // write failed or was short.
    return ::close(fd) == 0 && ok;
}

// The folder is already a suite name while the leaf is native bytes, so just the leaf is decoded
// before the two are joined.
QString oddName(const QString &folder, const std::string &leaf)
{
    return folder + u'/' +
           lx::files::NameFromNative(QByteArrayView(leaf.data(), qsizetype(leaf.size())));
}

// A writer of the suite writing kWritten under target (a suite name in folder); others are
// the names it leaves beside it in folder.
struct WriterRow
{
    const char *name;
    bool (*write)(const QString &folder, const QString &target);
    std::vector<std::string> others;
};

const WriterRow kWriterRows[] = {
    {"save_atomically",
     [](const QString &, const QString &target) {
         return lx::SaveFileAtomically(target, {QByteArrayView(kWritten)});
     },
     {}},
    {"save_atomically_over_a_file",
     [](const QString &, const QString &target) {
         return writeNative(target, "old") &&
                lx::SaveFileAtomically(target, {QByteArrayView(kWritten)});
     },
     {}},
    {"save_atomically_through_a_link",
     [](const QString &folder, const QString &target) {
         // The link keeps its name and stays a link; its target (also not UTF-8) gets the bytes.
         const QString real = oddName(folder, "t\xE9.txt");
         struct stat st
         {
         };
         // The link text is relative and resolves inside the test folder. lstat looks at the link
         // itself, so S_ISLNK fails if the save replaced the link by a regular file.
         return writeNative(real, "old") &&
                ::symlink("t\xE9.txt", lx::files::NativeFromName(target).constData()) == 0 &&
                lx::SaveFileAtomically(target, {QByteArrayView(kWritten)}) &&
                ::lstat(lx::files::NativeFromName(target).constData(), &st) == 0 &&
                S_ISLNK(st.st_mode);
     },
     {"t\xE9.txt"}},
    {"save_through_a_device_over_a_file",
     [](const QString &, const QString &target) {
         // The header is filled in last, as the saved lists do.
         return writeNative(target, "old") && lx::SaveFileAtomically(target, [](QIODevice &d) {
                    // Four placeholder bytes are followed by "ten\n"; the seek back to 0 then lets
                    // "writ" overwrite the placeholder. The device handed to the callback
                    // therefore has to be seekable.
                    return d.write("....") == 4 && d.write(kWritten.mid(4)) > 0 && d.seek(0) &&
                           d.write(kWritten.left(4)) == 4;
                });
     },
     {}},
    {"save_new_file",
     [](const QString &, const QString &target) {
         return lx::SaveNewFileOrReplace(target, {QByteArrayView(kWritten)});
     },
     {}},
    {"save_new_file_over_a_file",
     [](const QString &, const QString &target) {
         return writeNative(target, "old") &&
                lx::SaveNewFileOrReplace(target, {QByteArrayView(kWritten)});
     },
     {}},
    {"write_new_file_no_replace",
     [](const QString &, const QString &target) {
         return lx::WriteNewFileNoReplace(target, kWritten);
     },
     {}},
    {"copy_no_replace",
     [](const QString &folder, const QString &target) {
         const QString source = oddName(folder, "src\xE9");
         // A copy leaves its source behind, which is why this row names it among the others; the
         // move row below expects none.
         return writeNative(source, kWritten) && lx::CopyFileNoReplace(source, target);
     },
     {"src\xE9"}},
    {"move_no_replace",
     [](const QString &folder, const QString &target) {
         const QString source = oddName(folder, "src\xE9");
         return writeNative(source, kWritten) && lx::MoveFileNoReplace(source, target);
     },
     {}},
    {"log_file",
     [](const QString &, const QString &target) {
         // The log name and the keeping flag are global. Both are reset after the one line, so
         // later tests do not log into a folder that is gone by then.
         SetLogFilename(target);
         global_keeping_log = true;
         // The newline is chopped off because the log routine ends the line itself; the file must
         // still equal the full text.
         AddToLogFile(QString::fromUtf8(kWritten.chopped(1)), true);
         global_keeping_log = false;
         SetLogFilename(QString());
         return true;
     },
     {}},
    {"chunks_cut_and_restored",
     [](const QString &folder, const QString &target) {
         // The file is cut in "in" into chunks named after it in "chunks", and restored here
         // under the name its chunks carry.
         const QString in = folder + QStringLiteral("/in");
         const QString chunks = folder + QStringLiteral("/chunks");
         if (::mkdir(lx::files::NativeFromName(in).constData(), 0700) != 0 ||
             ::mkdir(lx::files::NativeFromName(chunks).constData(), 0700) != 0)
             return false;
         // The slice starts at the last slash and includes it, so the source gets the target's
         // leaf inside the "in" folder.
         const QString source = in + target.mid(target.lastIndexOf(u'/'));
         TFileChunker chunker;
         chunker.ChunkSize = 3;
         // Eight bytes in chunks of three make 3 + 3 + 2, hence three chunk files.
         if (!writeNative(source, kWritten) || chunker.MakeChunkFiles(source, chunks) != 3)
             return false;
         const QString first = chunker.FirstChunk();
         return lx::files::FileExists(oddName(chunks, kOddLeaf + ".002")) &&
                chunker.RestoreAllChunks(first, folder);
     },
     {"in", "chunks"}},
};

class NameWriters : public ::testing::TestWithParam<WriterRow>
{
};

// A name that is not UTF-8, made by the routine the readers use, is written by every writer
// under the same bytes, read back through the readers' routine, and nothing else is left.
TEST_P(NameWriters, WriteUnderTheSameBytes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The temporary path is turned into native bytes and decoded again, so the folder follows the
    // same naming rule as the leaf.
    const QString folder = lx::files::NameFromNative(QFile::encodeName(dir.path()));
    const QString target = oddName(folder, kOddLeaf);
    ASSERT_TRUE(GetParam().write(folder, target));
    QByteArray back;
    EXPECT_TRUE(lx::files::ReadFileBytes(target, back, 1 << 20));
    EXPECT_EQ(back, kWritten);
    // Raw names are collected in a set because directory iteration has no fixed order. Dot files
    // are included, so a hidden temporary file left by a writer would fail the comparison.
    std::set<std::string> onDisk;
    for (const auto &entry : std::filesystem::directory_iterator(lx::files::PathFromName(folder)))
        onDisk.insert(entry.path().filename().native());
    std::set<std::string> expected(GetParam().others.begin(), GetParam().others.end());
    expected.insert(kOddLeaf);
    EXPECT_EQ(onDisk, expected);
}

INSTANTIATE_TEST_SUITE_P(Files, NameWriters, ::testing::ValuesIn(kWriterRows),
                         [](const auto &p) { return std::string(p.param.name); });

struct MaskRow
{
    const char *name;
    const char16_t *masks;
    const char16_t *file;
    bool matches;
};

// "*.*" also takes names without a dot, and each question mark stands for exactly one character.
// Blanks and empty parts of a list are dropped, while a wholly empty list matches any name. In
// "*a*b" against "xaxxab" the second star has to stretch over "xxa" to reach the final "b".
const MaskRow kMaskRows[] = {
    {"star_dot_star_no_dot", u"*.*", u"README", true},
    {"star_alone", u"*", u"a.b.c", true},
    {"upper_mask_lower_name", u"*.TXT", u"a.txt", true},
    {"other_extension", u"*.txt", u"a.txt.bak", false},
    {"question_marks_two", u"baby??.doll", u"baby12.doll", true},
    {"question_marks_one_short", u"baby??.doll", u"baby1.doll", false},
    {"question_marks_one_long", u"baby??.doll", u"baby123.doll", false},
    {"list_second", u"*.txt;*.xml", u"b.XML", true},
    {"list_none", u"*.txt;*.xml", u"c.htm", false},
    {"blanks_and_empty_parts", u" ; *.htm ;", u"x.HTM", true},
    {"empty_list_matches_all", u"", u"anything", true},
    {"two_stars_backtrack", u"*a*b", u"xaxxab", true},
    {"two_stars_no_match", u"*a*b", u"xaxxa", false},
    {"non_ascii_case", u"\u00C9T\u00C9.*", u"\u00E9t\u00E9.txt", true},
};

class Masks : public ::testing::TestWithParam<MaskRow>
{
};

TEST_P(Masks, Match)
{
    const MaskRow &row = GetParam();
    EXPECT_EQ(lx::files::FileMaskList(QString::fromUtf16(row.masks))
                  .matches(QString::fromUtf16(row.file)),
              row.matches);
}

INSTANTIATE_TEST_SUITE_P(Files, Masks, ::testing::ValuesIn(kMaskRows),
                         [](const auto &p) { return std::string(p.param.name); });

} // namespace
