/*
 * Compares pairs of files and checks each result the comparer offers: size, contents, share of
 * matching bytes, line ends, attributes, times, and whether both names lead to one file. Names and
 * options are set on the object first, Compare() does the work, and the other methods report on
 * that last run. Most pairs come from a table of short byte strings; larger files, links and
 * things that are not regular files have tests of their own.
 */
#include "platform/files/file_comparer.h"
#include "platform/files/file_dates.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    // An ASSERT leaves only this helper, so the calling test goes on after a failure. The file is
    // flushed and closed when f goes out of scope.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct CompareRow
{
    const char *name;
    QByteArray first;
    QByteArray second;
    bool ignoreLineEnds;
    bool sameSize;
    bool sameContents;
    // In crlf_against_lf_not_ignored the sizes are 6 and 4 and only "a" is common, so 100 * 2 * 1
    // / 10 = 20. A real difference gives the plain byte share even when line ends are ignored:
    // "a\r\nb" against "a\nc" is 200 / 7.
    double percent;
    // True only when the bytes differ and line ends are the whole difference. The share is then
    // 100 while sameContents stays false, and equal files leave this false because nothing had to
    // be ignored.
    bool lineEndsIgnored;
};

// Percent: 100 * 2 * common start / (size 1 + size 2).
const CompareRow kCompareRows[] = {
    {"equal", "abcdef", "abcdef", true, true, true, 100.0, false},
    {"both_empty", "", "", true, true, true, 100.0, false},
    {"one_empty", "", "abcd", true, false, false, 0.0, false},
    {"same_size_last_byte_differs", "abcd", "abcX", true, true, false, 75.0, false},
    {"prefix_of_other", "ab", "abcdef", true, false, false, 50.0, false},
    {"crlf_against_lf_ignored", "a\r\nb\r\n", "a\nb\n", true, false, false, 100.0, true},
    {"crlf_against_lf_not_ignored", "a\r\nb\r\n", "a\nb\n", false, false, false, 2 * 100.0 / 10,
     false},
    {"lone_cr_against_lf", "a\rb", "a\nb", true, true, false, 100.0, true},
    {"cr_then_crlf_split_at_difference", "x\r\ny", "x\ry", true, false, false, 100.0, true},
    {"trailing_cr_against_crlf", "x\r", "x\r\n", true, false, false, 100.0, true},
    {"line_ends_and_a_real_difference", "a\r\nb", "a\nc", true, false, false, 2 * 100.0 / 7, false},
};

class FileComparerRows : public ::testing::TestWithParam<CompareRow>
{
};

TEST_P(FileComparerRows, SizesContentsAndShare)
{
    const CompareRow &row = GetParam();
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    writeFile(a, row.first);
    writeFile(b, row.second);
    TFileComparer c;
    c.FileName1 = a;
    c.FileName2 = b;
    c.IgnoreLineEnds = row.ignoreLineEnds;
    ASSERT_TRUE(c.Compare()) << c.Error().toStdString();
    EXPECT_EQ(c.SameSize(), row.sameSize);
    EXPECT_EQ(c.SameContents(), row.sameContents);
    EXPECT_NEAR(c.PercentMatching(), row.percent, 1e-9);
    EXPECT_EQ(c.LineEndsIgnored(), row.lineEndsIgnored);
    EXPECT_FALSE(c.SameFile());
}

INSTANTIATE_TEST_SUITE_P(Pairs, FileComparerRows, ::testing::ValuesIn(kCompareRows),
                         [](const ::testing::TestParamInfo<CompareRow> &row) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique and hold only letters, digits and underscores.
                             return std::string(row.param.name);
                         });

// Blocks are 1 MiB: a difference past the first block and unequal block fills still count
// every byte of the common start.
TEST(FileComparer, DifferenceBeyondTheFirstBlock)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    QByteArray bytes(3 * 1024 * 1024 + 17, 'x');
    writeFile(a, bytes);
    // This lies in the third block. With equal sizes the formula reduces to common start / size,
    // here 2097157 of 3145745 bytes, or about 66.7 percent.
    bytes[2 * 1024 * 1024 + 5] = 'y';
    writeFile(b, bytes);
    TFileComparer c;
    c.FileName1 = a;
    c.FileName2 = b;
    ASSERT_TRUE(c.Compare());
    EXPECT_TRUE(c.SameSize());
    EXPECT_FALSE(c.SameContents());
    EXPECT_NEAR(c.PercentMatching(), 100.0 * (2 * 1024 * 1024 + 5) / bytes.size(), 1e-9);
}

TEST(FileComparer, AttributesAndTimes)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a")), b = dir.filePath(QStringLiteral("b"));
    writeFile(a, "same");
    writeFile(b, "same");
    const QDateTime when(QDate(2020, 5, 17), QTime(10, 5, 7));
    // Times and modes are set outright, since the two files are written one after the other and
    // their modes depend on the umask.
    ASSERT_TRUE(lx::SetFileLastWriteTime(a, when));
    ASSERT_TRUE(lx::SetFileLastWriteTime(b, when));
    ASSERT_EQ(::chmod(a.toLocal8Bit().constData(), 0644), 0);
    ASSERT_EQ(::chmod(b.toLocal8Bit().constData(), 0644), 0);
    TFileComparer c;
    c.FileName1 = a;
    c.FileName2 = b;
    ASSERT_TRUE(c.Compare());
    EXPECT_TRUE(c.PerfectDuplicates());

    ASSERT_EQ(::chmod(b.toLocal8Bit().constData(), 0600), 0);
    ASSERT_TRUE(lx::SetFileLastWriteTime(b, when.addSecs(1)));
    // The same object compares again, so the results of the first run must be replaced and not
    // kept.
    ASSERT_TRUE(c.Compare());
    EXPECT_TRUE(c.SameContents());
    EXPECT_FALSE(c.SameAttributes());
    EXPECT_FALSE(c.SameTimeAndDate());
    EXPECT_FALSE(c.PerfectDuplicates());
}

// The same file under two names is no pair of duplicates: deleting "one copy" would lose it.
TEST(FileComparer, SameFileThroughPathHardLinkOrSymlink)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    writeFile(a, "only copy");
    const std::filesystem::path pa = a.toStdString();
    // The hard link is a second name for the same inode and the symlink resolves to it, so
    // comparing the path strings would miss both.
    std::filesystem::create_hard_link(pa, pa.parent_path() / "hard");
    std::filesystem::create_symlink(pa, pa.parent_path() / "soft");
    for (const char *other : {"a", "hard", "soft"}) {
        TFileComparer c;
        c.FileName1 = a;
        c.FileName2 = dir.filePath(QString::fromLatin1(other));
        ASSERT_TRUE(c.Compare()) << other;
        EXPECT_TRUE(c.SameFile()) << other;
        EXPECT_TRUE(c.SameContents()) << other;
    }
}

TEST(FileComparer, RefusesFoldersFifosAndMissingFiles)
{
    QTemporaryDir dir;
    const QString a = dir.filePath(QStringLiteral("a"));
    writeFile(a, "x");
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // A FIFO with no writer would block a plain open for reading, so it has to be refused before
    // that.
    ASSERT_EQ(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
    for (const QString &other : {dir.path(), fifo, dir.filePath(QStringLiteral("missing"))}) {
        TFileComparer c;
        c.FileName1 = a;
        c.FileName2 = other;
        EXPECT_FALSE(c.Compare()) << other.toStdString();
        EXPECT_FALSE(c.Error().isEmpty());
        // A failed comparison must not report a match.
        EXPECT_FALSE(c.SameSize());
    }
}

} // namespace
