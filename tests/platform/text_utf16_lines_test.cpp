// Text files of lines written a line at a time in blocks: the same bytes as the whole-file
// writer, and a file that is not finished leaves the old one.

#include "platform/text/utf16_text.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as empty, so a lost file fails the comparisons with expected
// bytes below instead of stopping the test.
QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(Utf16LineBlocks, GiveTheBytesOfTheWholeFileWriter)
{
    // Lines of many lengths, non-BMP text among them, past several blocks.
    QStringList lines;
    // Lengths run from 0 to 699 characters before the emoji, which takes two UTF-16 units. The
    // whole text comes to about 3.5 MB, so the ends of blocks fall at many different places in a
    // line.
    for (int i = 0; i < 5000; ++i)
        lines << QString(i % 700, QChar(u'a' + i % 26)) + QStringLiteral("\U0001F600\t") +
                     QString::number(i);
    lines << QString();
    QByteArray streamed;
    int blocks = 0;
    const std::function<bool(QByteArrayView)> sink = [&](QByteArrayView b) {
        streamed += b;
        ++blocks;
        return true;
    };
    lx::Utf16LineBlocks out(sink);
    for (const QString &line : lines) {
        // Each line starts with text that is thrown away, so a dropLine that left anything behind
        // would show up in the bytes or in the line count.
        out.text() += QStringLiteral("dropped");
        out.dropLine();
        out.text() += line;
        ASSERT_TRUE(out.endLine());
    }
    // Text without an endLine must not reach the output: the count and the bytes below are those
    // of the ended lines alone.
    out.text() += QStringLiteral("not ended");
    ASSERT_TRUE(out.finish());
    EXPECT_EQ(out.lineCount(), lines.size());
    EXPECT_GT(blocks, 2);
    EXPECT_EQ(streamed, lx::Utf16LinesWithBom(lines));
}

TEST(Utf16LineBlocks, AFailedBlockOrAnAbandonedFileKeepsTheOldFile)
{
    const std::function<bool(QByteArrayView)> failing = [](QByteArrayView) { return false; };
    lx::Utf16LineBlocks out(failing);
    bool ok = true;
    // Lines are gathered into blocks, so the first endLine calls may succeed before the sink is
    // asked. The loop offers up to about 2 MB and stops at the first refusal.
    for (int i = 0; i < 1000 && ok; ++i) {
        out.text() += QString(1000, u'x');
        ok = out.endLine();
    }
    EXPECT_FALSE(ok);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString name = dir.filePath(QStringLiteral("lines.txt"));
    ASSERT_TRUE(lx::SaveLinesAsUtf16(name, QStringList{QStringLiteral("old")}));
    const QByteArray old = readAll(name);
    // endLine succeeds here and the callback turns that into false, so the save is given up by the
    // callback's answer and not by a write error.
    EXPECT_FALSE(lx::SaveLinesAsUtf16(name, [](lx::Utf16LineBlocks &lines) {
        lines.text() += QStringLiteral("new");
        return !lines.endLine();
    }));
    EXPECT_EQ(readAll(name), old);
    // The listing also shows that the abandoned save leaves no second file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("lines.txt")});
    EXPECT_TRUE(lx::SaveLinesAsUtf16(name, [](lx::Utf16LineBlocks &lines) {
        lines.text() += QStringLiteral("new");
        return lines.endLine();
    }));
    EXPECT_EQ(readAll(name), lx::Utf16LinesWithBom({QStringLiteral("new")}));
}
