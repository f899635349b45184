#include "platform/files/matching_files.h"
#include "platform/system/globals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <filesystem>
#include <gtest/gtest.h>
#include <string>

namespace fs = std::filesystem;

namespace {

// A tree with files of several kinds, a hidden file and folder, a symbolic link to a folder
// outside the root and a link to a file.
class MatchingFilesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        root = fs::path(m_root.path().toStdString());
        outside = fs::path(m_outside.path().toStdString());
        for (const char *name : {"a.txt", "b.xml", "c.doc", ".hidden.txt", "sub/d.txt",
                                 "sub/deeper/e.txt", "sub/keep.doc", ".dot/f.txt", "only/g.txt"})
            touch(root / name);
        touch(outside / "x.txt");
        fs::create_directory_symlink(outside, root / "link");
        fs::create_symlink(outside / "x.txt", root / "tolink.txt");
    }
    void TearDown() override { Global_YieldProcessProc = nullptr; }

    static void touch(const fs::path &p)
    {
        fs::create_directories(p.parent_path());
        QFile f(QString::fromStdString(p.string()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    QStringList relative(const QStringList &names) const
    {
        QStringList out;
        const QString prefix = QString::fromStdString(root.string()) + u'/';
        for (const QString &n : names)
            out.append(n.startsWith(prefix) ? n.mid(prefix.size()) : n);
        return out;
    }
    QString rootName() const { return QString::fromStdString(root.string()); }

    fs::path root, outside;

private:
    QTemporaryDir m_root, m_outside;
};

struct ListRow
{
    const char *name;
    const char16_t *specs;
    bool subFolders;
    const char16_t *expected; // "|"-separated, relative to the root
};

const ListRow kListRows[] = {
    {"txt_and_xml_root_only", u"*.txt;*.xml", false, u"a.txt|b.xml|tolink.txt"},
    {"txt_in_sub_folders", u"*.txt", true,
     u"a.txt|tolink.txt|only/g.txt|sub/d.txt|sub/deeper/e.txt"},
    {"every_name", u"*.*", false, u"a.txt|b.xml|c.doc|tolink.txt"},
    {"single_character_wildcard", u"?.DOC", true, u"c.doc"},
};

class MatchingFilesList : public MatchingFilesTest, public ::testing::WithParamInterface<ListRow>
{
};

// Dot-names are skipped and the symbolic link to a folder is not followed (x.txt outside the
// root is never listed); the link to a file counts as a file.
TEST_P(MatchingFilesList, ListsByTheWalkersRules)
{
    const ListRow &row = GetParam();
    const QStringList names =
        lx::ListMatchingFiles(rootName(), QString::fromUtf16(row.specs), row.subFolders);
    EXPECT_EQ(relative(names).join(u'|'), QString::fromUtf16(row.expected));
}

INSTANTIATE_TEST_SUITE_P(Specs, MatchingFilesList, ::testing::ValuesIn(kListRows),
                         [](const ::testing::TestParamInfo<ListRow> &row) {
                             return std::string(row.param.name);
                         });

TEST_F(MatchingFilesTest, DeletesWhatCountSeesAndRemovesEmptiedSubFoldersOnly)
{
    const QStringList counted = lx::ListMatchingFiles(rootName(), QStringLiteral("*.txt"), true);
    const lx::DeletedFiles result =
        lx::DeleteMatchingFiles(rootName(), QStringLiteral("*.txt"), true, true);
    EXPECT_EQ(result.deleted, counted.size());
    EXPECT_TRUE(result.failed.isEmpty());
    // The link went as a link; its target outside the root stays.
    EXPECT_FALSE(fs::is_symlink(root / "tolink.txt"));
    EXPECT_TRUE(fs::exists(outside / "x.txt"));
    EXPECT_TRUE(fs::is_symlink(root / "link"));
    // Hidden names are left alone; emptied folders go, a folder still holding a file stays.
    EXPECT_TRUE(fs::exists(root / ".hidden.txt"));
    EXPECT_TRUE(fs::exists(root / ".dot/f.txt"));
    EXPECT_FALSE(fs::exists(root / "only"));
    EXPECT_FALSE(fs::exists(root / "sub/deeper"));
    EXPECT_TRUE(fs::exists(root / "sub/keep.doc"));
    EXPECT_TRUE(fs::exists(root / "b.xml"));
}

TEST_F(MatchingFilesTest, NeverRemovesTheRootNorFoldersWithoutTheOption)
{
    const fs::path empty = root / "sub/deeper";
    lx::DeletedFiles result =
        lx::DeleteMatchingFiles(rootName(), QStringLiteral("*.*"), true, false);
    EXPECT_TRUE(fs::exists(empty));
    result = lx::DeleteMatchingFiles(rootName(), QStringLiteral("*.*"), true, true);
    EXPECT_EQ(result.deleted, 0);
    EXPECT_TRUE(fs::is_directory(root));
    EXPECT_FALSE(fs::exists(root / "sub"));
    EXPECT_TRUE(fs::exists(root / ".dot"));
}

// A file that turns into a folder between listing and deleting cannot be deleted: it is
// reported, not counted.
TEST_F(MatchingFilesTest, FilesThatCannotBeDeletedAreReported)
{
    Global_YieldProcessProc = [this] {
        if (fs::is_regular_file(root / "a.txt")) {
            fs::remove(root / "a.txt");
            touch(root / "a.txt/inner");
        }
    };
    const lx::DeletedFiles result =
        lx::DeleteMatchingFiles(rootName(), QStringLiteral("a.txt;b.xml"), false, false);
    EXPECT_EQ(result.deleted, 1);
    EXPECT_EQ(relative(result.failed), QStringList{QStringLiteral("a.txt")});
}

} // namespace
