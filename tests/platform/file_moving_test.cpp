/*
 * Checks moving and copying that refuse to overwrite, and the building of target paths that keep a
 * source's folder structure. The file tests work on real files in a temporary folder: one helper
 * creates them, and two others read back contents and folder listings, so each refusal is judged
 * by its result and by what is left on disk. The path tests are a table of strings and touch no
 * files.
 */
#include "platform/files/file_moving.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <string>

namespace {

class FileMovingTest : public ::testing::Test
{
protected:
    // Returns the full path for use as a source or target. The local QFile closes on return, so
    // the bytes are written out before the caller moves or copies the file.
    QString put(const QString &relative, const QByteArray &bytes)
    {
        const QString name = dir.filePath(relative);
        QDir().mkpath(QFileInfo(name).absolutePath());
        QFile f(name);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return name;
    }
    QByteArray read(const QString &relative)
    {
        QFile f(dir.filePath(relative));
        // The marker keeps a missing file distinct from an empty one, since both would otherwise
        // read as no bytes.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QStringList entries(const QString &relative)
    {
        // Hidden files are listed too, so a leftover temporary file with a leading dot would show
        // up.
        return QDir(dir.filePath(relative))
            .entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }
    QTemporaryDir dir;
};

TEST_F(FileMovingTest, MoveNeverReplaces)
{
    const QString a = put(QStringLiteral("a.txt"), "a");
    const QString b = put(QStringLiteral("b.txt"), "b");
    QString error;
    EXPECT_FALSE(lx::MoveFileNoReplace(a, b, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(read(QStringLiteral("b.txt")), "b");
    EXPECT_EQ(read(QStringLiteral("a.txt")), "a");
    EXPECT_TRUE(lx::MoveFileNoReplace(a, dir.filePath(QStringLiteral("c.txt"))));
    EXPECT_EQ(read(QStringLiteral("c.txt")), "a");
    EXPECT_FALSE(QFileInfo::exists(a));
}

TEST_F(FileMovingTest, CopyNeverReplacesNorLeavesATemporaryFile)
{
    const QString a = put(QStringLiteral("a.txt"), "new");
    put(QStringLiteral("out/a.txt"), "old");
    EXPECT_FALSE(lx::CopyFileNoReplace(a, dir.filePath(QStringLiteral("out/a.txt"))));
    EXPECT_EQ(read(QStringLiteral("out/a.txt")), "old");
    // The target is the source itself, so it already exists; the next line makes sure it was not
    // truncated.
    EXPECT_FALSE(lx::CopyFileNoReplace(a, a));
    EXPECT_EQ(read(QStringLiteral("a.txt")), "new");
    EXPECT_TRUE(lx::CopyFileNoReplace(a, dir.filePath(QStringLiteral("out/b.txt"))));
    EXPECT_EQ(read(QStringLiteral("out/b.txt")), "new");
    EXPECT_EQ(entries(QStringLiteral("out")),
              (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")}));
    EXPECT_FALSE(lx::CopyFileNoReplace(dir.filePath(QStringLiteral("missing")),
                                       dir.filePath(QStringLiteral("out/c.txt"))));
    // A missing source must leave neither c.txt nor a temporary file, so the count stays at the
    // two from before.
    EXPECT_EQ(entries(QStringLiteral("out")).size(), 2);
}

// Across file systems a move copies, flushes and only then deletes.
TEST_F(FileMovingTest, MoveAcrossFileSystems)
{
    QTemporaryDir shm(QStringLiteral("/dev/shm/lxmove-XXXXXX"));
    if (!shm.isValid())
        GTEST_SKIP() << "no /dev/shm";
    const QString a = put(QStringLiteral("a.txt"), "across");
    const QString target = shm.filePath(QStringLiteral("a.txt"));
    ASSERT_TRUE(lx::MoveFileNoReplace(a, target));
    EXPECT_FALSE(QFileInfo::exists(a));
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "across");
    // The first move took a.txt away, so it is created anew; the target still exists, and the
    // refused move must not delete this source.
    const QString back = put(QStringLiteral("a.txt"), "here");
    EXPECT_FALSE(lx::MoveFileNoReplace(back, target));
    EXPECT_TRUE(QFileInfo::exists(back));
}

struct TargetRow
{
    const char *name;
    const char16_t *file;
    const char16_t *subFolder;
    const char16_t *target; // empty: refused
};

const TargetRow kTargetRows[] = {
    {"top_level", u"/src/report2019.txt", u"repo", u"/dst/repo/report2019.txt"},
    {"keeps_the_structure", u"/src/a/b/x.txt", u"xx", u"/dst/xx/a/b/x.txt"},
    {"no_sub_folder", u"/src/a/x.txt", u"", u"/dst/a/x.txt"},
    {"dot_refused", u"/src/a..b.txt", u".", u""},
    {"dot_dot_refused", u"/src/a..b.txt", u"..", u""},
    {"slash_refused", u"/src/x.txt", u"a/b", u""},
    {"outside_the_source_refused", u"/elsewhere/x.txt", u"a", u""},
};

class StructureTargets : public ::testing::TestWithParam<TargetRow>
{
};

TEST_P(StructureTargets, Builds)
{
    const TargetRow &row = GetParam();
    // The source root has no closing slash and the target root has one, yet the results hold
    // single slashes: "/src/a/b/x.txt" with "xx" loses "/src" and becomes "/dst/xx/a/b/x.txt".
    EXPECT_EQ(lx::StructureKeepingTarget(QString::fromUtf16(row.file),
                                         QString::fromUtf16(row.subFolder), QStringLiteral("/src"),
                                         QStringLiteral("/dst/")),
              QString::fromUtf16(row.target));
}

INSTANTIATE_TEST_SUITE_P(Targets, StructureTargets, ::testing::ValuesIn(kTargetRows),
                         [](const ::testing::TestParamInfo<TargetRow> &row) {
                             return std::string(row.param.name);
                         });

} // namespace
