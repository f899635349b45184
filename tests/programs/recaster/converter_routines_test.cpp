// Setting the folder walker from the source path of a run.

#include "programs/recaster/converter_routines.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(SetWalkerFromPath, FolderFileAndNeither)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("sub"));
    for (const char *name : {"sub/one.txt", "sub/two.txt"}) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    TFileAndDirIterator walker;
    QString mask = QStringLiteral("*.txt");

    ASSERT_TRUE(SetWalkerFromPath(dir.filePath(QStringLiteral("sub/")), &mask, walker));
    EXPECT_EQ(walker.HeadDir, dir.filePath(QStringLiteral("sub")));
    EXPECT_EQ(mask, QStringLiteral("*.txt"));

    // A file: its folder and its name, so the walk takes that one file.
    ASSERT_TRUE(SetWalkerFromPath(dir.filePath(QStringLiteral("sub/two.txt")), &mask, walker));
    EXPECT_EQ(walker.HeadDir, dir.filePath(QStringLiteral("sub")));
    EXPECT_EQ(mask, QStringLiteral("two.txt"));
    EXPECT_EQ(walker.FileMask, QStringLiteral("two.txt"));
    EXPECT_EQ(walker.IterateFindingFiles(), 1);

    walker.HeadDir = QStringLiteral("/kept");
    EXPECT_FALSE(SetWalkerFromPath(dir.filePath(QStringLiteral("none")), &mask, walker));
    EXPECT_FALSE(SetWalkerFromPath(QString(), &mask, walker));
    EXPECT_EQ(walker.HeadDir, QStringLiteral("/kept"));
    EXPECT_EQ(mask, QStringLiteral("two.txt"));
}

} // namespace
