#include "programs/recaster/converter_routines.h"
#include "programs/recaster/file_conversion.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using Tree = std::map<std::string, std::string>;

void writeFile(const QString &name, const std::string &bytes)
{
    QDir().mkpath(name.left(name.lastIndexOf(u'/')));
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes.data(), qint64(bytes.size()));
}

// Every file under root (relative path: content) and every empty folder (path/: "").
Tree treeOf(const QString &root)
{
    Tree t;
    QDirIterator it(root, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString rel = QDir(root).relativeFilePath(path);
        const QFileInfo fi(path);
        if (fi.isDir()) {
            if (QDir(path).isEmpty())
                t[(rel + u'/').toStdString()] = "";
            continue;
        }
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            t[rel.toStdString()] = f.readAll().toStdString();
    }
    return t;
}

// One call of the filter: the file (relative to the root) and what it should answer.
struct Call
{
    QString file;
    bool taken;
    bool failed = false;
};

struct Case
{
    const char *name;
    Tree before;
    QStringList strings;
    QString text;
    TFileFilterType action;
    TFileFilterPlaceType place = TFFP_anywhere;
    bool missing = false;
    bool subDir = false;
    bool tryAll = false;
    bool addTxt = false;
    QString alternate = QStringLiteral("dst");
    std::vector<Call> calls;
    Tree after;
};

class FileFilterTest : public ::testing::TestWithParam<Case>
{
};

TEST_P(FileFilterTest, LeavesTheTreeAsExpected)
{
    const Case &c = GetParam();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path() + u'/';
    for (const auto &[path, content] : c.before) {
        if (path.back() == '/')
            QDir().mkpath(root + QString::fromStdString(path));
        else
            writeFile(root + QString::fromStdString(path), content);
    }
    TTextConverter tc(1033);
    for (const Call &call : c.calls) {
        const bool taken = tc.FilteredAFile(
            root + call.file, root + c.alternate, c.strings, c.text, QStringLiteral("<body>"),
            QStringLiteral("<a>"), QStringLiteral("</a>"), c.action, c.place, c.missing,
            root + QStringLiteral("miss"), c.subDir, c.tryAll, c.addTxt, false);
        EXPECT_EQ(taken, call.taken) << c.name << ": " << call.file.toStdString();
        EXPECT_EQ(tc.FilterFailed, call.failed) << c.name << ": " << call.file.toStdString();
    }
    EXPECT_EQ(treeOf(dir.path()), c.after) << c.name;
}

const QStringList kFoo{QStringLiteral("foo")};

INSTANTIATE_TEST_SUITE_P(
    Table, FileFilterTest,
    ::testing::Values(
        Case{"copy",
             {{"src/a.txt", "a foo"}, {"dst/", ""}},
             kFoo,
             QStringLiteral("foo"),
             TFCopy,
             TFFP_anywhere,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), true}},
             {{"src/a.txt", "a foo"}, {"dst/a.txt", "a foo"}}},
        Case{"copy skips a file without the string",
             {{"src/a.txt", "a bar"}, {"dst/", ""}},
             kFoo,
             QStringLiteral("foo"),
             TFCopy,
             TFFP_anywhere,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), false}},
             {{"src/a.txt", "a bar"}, {"dst/", ""}}},
        Case{"move",
             {{"src/a.txt", "a foo"}, {"dst/", ""}},
             kFoo,
             QStringLiteral("foo"),
             TFMove,
             TFFP_anywhere,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), true}},
             {{"src/", ""}, {"dst/a.txt", "a foo"}}},
        Case{"delete",
             {{"src/a.txt", "a foo"}, {"src/b.txt", "b"}},
             kFoo,
             QStringLiteral("foo"),
             TFdelete,
             TFFP_anywhere,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), true}, {QStringLiteral("src/b.txt"), false}},
             {{"src/b.txt", "b"}}},
        Case{"before: a match after the marker is not taken",
             {{"src/a.txt", "x <body> foo"}, {"src/b.txt", "foo <body>"}},
             kFoo,
             QStringLiteral("foo"),
             TFdelete,
             TFFP_before,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), false}, {QStringLiteral("src/b.txt"), true}},
             {{"src/a.txt", "x <body> foo"}}},
        Case{"between: only text strictly between the markers counts",
             {{"src/a.txt", "<a>xo</a>"}, {"src/b.txt", "<a>o<b</a>"}},
             {QStringLiteral("o<")},
             QStringLiteral("o<"),
             TFdelete,
             TFFP_between,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), false}, {QStringLiteral("src/b.txt"), true}},
             {{"src/a.txt", "<a>xo</a>"}}},
        Case{"try all: the first item found names the sub-folder",
             {{"src/a.txt", "a and b"}, {"dst/", ""}},
             {QStringLiteral("b"), QStringLiteral("a")},
             QStringLiteral("x"),
             TFCopy,
             TFFP_anywhere,
             false,
             true,
             true,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), true}},
             {{"src/a.txt", "a and b"}, {"dst/b/a.txt", "a and b"}}},
        Case{"a sub-folder name holds no colon, no slash, never ..",
             {{"src/a.txt", "C:x and ../.."}, {"src/b.txt", "up ../.. here"}, {"dst/", ""}},
             {QStringLiteral("C:x"), QStringLiteral("../..")},
             QString(),
             TFCopy,
             TFFP_anywhere,
             false,
             true,
             true,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), true}, {QStringLiteral("src/b.txt"), true}},
             {{"src/a.txt", "C:x and ../.."},
              {"src/b.txt", "up ../.. here"},
              {"dst/C x/a.txt", "C:x and ../.."},
              {"dst/.._../b.txt", "up ../.. here"}}},
        Case{"missed files are copied to their folder",
             {{"src/a.txt", "a foo"}, {"src/b.txt", "b"}, {"dst/", ""}},
             kFoo,
             QStringLiteral("foo"),
             TFCopy,
             TFFP_anywhere,
             true,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), true}, {QStringLiteral("src/b.txt"), true}},
             {{"src/a.txt", "a foo"},
              {"src/b.txt", "b"},
              {"dst/a.txt", "a foo"},
              {"miss/b.txt", "b"}}},
        Case{"delete with missed files keeps the files without the string",
             {{"src/a.txt", "a foo"}, {"src/b.txt", "b"}},
             kFoo,
             QStringLiteral("foo"),
             TFdelete,
             TFFP_anywhere,
             true,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), true}, {QStringLiteral("src/b.txt"), true}},
             {{"src/b.txt", "b"}, {"miss/b.txt", "b"}}},
        Case{"a second x.txt never over-writes the first, and keeps its source",
             {{"src/one/x.txt", "1 foo"}, {"src/two/x.txt", "2 foo"}, {"dst/", ""}},
             kFoo,
             QStringLiteral("foo"),
             TFMove,
             TFFP_anywhere,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/one/x.txt"), true},
              {QStringLiteral("src/two/x.txt"), false, true}},
             {{"src/one/", ""}, {"src/two/x.txt", "2 foo"}, {"dst/x.txt", "1 foo"}}},
        Case{"a failing move keeps its source",
             {{"src/a.txt", "a foo"}, {"dst/a.txt/", ""}},
             kFoo,
             QStringLiteral("foo"),
             TFMove,
             TFFP_anywhere,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), false, true}},
             {{"src/a.txt", "a foo"}, {"dst/a.txt/", ""}}},
        Case{"a move onto itself leaves the file and takes it",
             {{"src/a.txt", "a foo"}},
             kFoo,
             QStringLiteral("foo"),
             TFMove,
             TFFP_anywhere,
             false,
             false,
             false,
             false,
             QStringLiteral("src"),
             {{QStringLiteral("src/a.txt"), true}},
             {{"src/a.txt", "a foo"}}},
        Case{"add .txt to a name without extension",
             {{"src/readme", "foo"}, {"dst/", ""}},
             kFoo,
             QStringLiteral("foo"),
             TFCopy,
             TFFP_anywhere,
             false,
             false,
             false,
             true,
             QStringLiteral("dst"),
             {{QStringLiteral("src/readme"), true}},
             {{"src/readme", "foo"}, {"dst/readme.txt", "foo"}}},
        Case{"the typed string is looked for without a list",
             {{"src/a.txt", "a caf\xC3\xA9"}, {"src/b.txt", "b caf\xE9"}, {"src/c.txt", "cafe"}},
             {},
             QStringLiteral(u"caf\u00e9"),
             TFdelete,
             TFFP_anywhere,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), true},
              {QStringLiteral("src/b.txt"), true},
              {QStringLiteral("src/c.txt"), false}},
             {{"src/c.txt", "cafe"}}},
        Case{"the typed string is looked for, not the list's items",
             {{"src/a.txt", "a foo"}, {"src/b.txt", "b bar"}},
             kFoo,
             QStringLiteral("bar"),
             TFdelete,
             TFFP_anywhere,
             false,
             false,
             false,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), false}, {QStringLiteral("src/b.txt"), true}},
             {{"src/a.txt", "a foo"}}},
        Case{"try all with an empty list takes nothing",
             {{"src/a.txt", "a foo"}},
             {},
             QStringLiteral("foo"),
             TFdelete,
             TFFP_anywhere,
             false,
             false,
             true,
             false,
             QStringLiteral("dst"),
             {{QStringLiteral("src/a.txt"), false}},
             {{"src/a.txt", "a foo"}}}),
    [](const ::testing::TestParamInfo<Case> &param) {
        return "case" + std::to_string(param.index);
    });

TEST(CleanedUpFilename, IsOneValidName)
{
    EXPECT_EQ(CleanedUpFilename(QStringLiteral("a/b")), QStringLiteral("a_b"));
    EXPECT_EQ(CleanedUpFilename(QStringLiteral("..")), QStringLiteral("_"));
    EXPECT_EQ(CleanedUpFilename(QStringLiteral(" . ")), QStringLiteral("_"));
    EXPECT_EQ(CleanedUpFilename(QStringLiteral("a\tb")), QStringLiteral("a_b"));
    EXPECT_EQ(CleanedUpFilename(QString()), QString());
}

} // namespace
