// Setting the folder walker from the source path of a run; the line ends a step sees.

#include "programs/recaster/converter_parts.h"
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

// A step sees every line end as CR LF; its result takes the text's first line end, so a text
// of mixed styles comes back in one. A text of CR LF alone reaches the step as it is.
TEST(WithCRLFLineEnds, StepSeesCRLFAndTheResultTheTextsFirstLineEnd)
{
    const struct
    {
        const char16_t *in, *seen, *out;
    } cases[] = {
        {u"a\nb\n", u"a\r\nb\r\n", u"a\nb\n"},
        {u"a\rb", u"a\r\nb", u"a\rb"},
        {u"a\r\nb", u"a\r\nb", u"a\r\nb"},
        {u"a\nb\r\nc\rd", u"a\r\nb\r\nc\r\nd", u"a\nb\nc\nd"},
        {u"a\r\nb\nc", u"a\r\nb\r\nc", u"a\r\nb\r\nc"},
        {u"\r\r\n\n", u"\r\n\r\n\r\n", u"\r\r\r"},
        {u"none", u"none", u"none"},
    };
    for (const auto &c : cases) {
        QString text = QString::fromUtf16(c.in);
        QString seen;
        recaster::WithCRLFLineEnds(text, [&](QString &t) { seen = t; });
        EXPECT_EQ(seen, QString::fromUtf16(c.seen));
        EXPECT_EQ(text, QString::fromUtf16(c.out));
    }
    // A break the step makes takes the text's line end too.
    QString text = QStringLiteral("a\nb");
    recaster::WithCRLFLineEnds(text, [](QString &t) { t += QStringLiteral("\r\nc"); });
    EXPECT_EQ(text, QStringLiteral("a\nb\nc"));
}

} // namespace
