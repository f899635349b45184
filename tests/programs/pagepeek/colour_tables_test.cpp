#include "programs/pagepeek/colour_tables.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(ColourTables, Defaults)
{
    TColourTables t;
    t.SetDefaults(0x123456);
    struct Row
    {
        int unit;
        std::uint32_t fore, back;
    };
    const Row rows[] = {
        {0, 0x008080, 0xC0C0C0},  {1, 0x008080, 0xFFFFFF},  {8, 0x008080, 0xFFFFFF},
        {9, 0x123456, 0x00FFFF},  {10, 0x123456, 0x00FFFF}, {11, 0xFF0000, 0x00FFFF},
        {12, 0xFF0000, 0x00FFFF}, {13, 0x123456, 0x00FFFF}, {14, 0x008080, 0xFFFFFF},
        {31, 0x008080, 0xFFFFFF}, {32, 0, 0xFFFFFF},        {48, 0xFF0000, 0xFFFFFF},
        {57, 0xFF0000, 0xFFFFFF}, {58, 0, 0xFFFFFF},        {65535, 0, 0xFFFFFF},
    };
    for (const Row &r : rows) {
        EXPECT_EQ(t.character_colours[std::size_t(r.unit)], r.fore) << r.unit;
        EXPECT_EQ(t.background_colours[std::size_t(r.unit)], r.back) << r.unit;
    }
    EXPECT_EQ(ColorFromWin(0x008080), QColor(128, 128, 0));
    EXPECT_EQ(WinFromColor(QColor(128, 128, 0)), 0x008080u);
}

TEST(ColourTables, FileIsBothTablesLittleEndianForegroundFirst)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("pagepeek.colours"));
    TColourTables t;
    t.SetDefaults(0);
    t.character_colours[0x41] = 0x00112233;
    t.background_colours[0xFFFF] = 0x00ABCDEF;
    ASSERT_TRUE(t.SaveColourTables(name));
    const QByteArray bytes = readAll(name);
    ASSERT_EQ(bytes.size(), 524288);
    EXPECT_EQ(bytes.mid(0x41 * 4, 4), QByteArray("\x33\x22\x11\x00", 4));
    EXPECT_EQ(bytes.mid(0, 8), QByteArray("\x80\x80\x00\x00\x80\x80\x00\x00", 8));
    EXPECT_EQ(bytes.mid(262144, 4), QByteArray("\xC0\xC0\xC0\x00", 4));
    EXPECT_EQ(bytes.right(4), QByteArray("\xEF\xCD\xAB\x00", 4));
    TColourTables back;
    ASSERT_TRUE(back.ReadColourTables(name));
    EXPECT_EQ(back.character_colours, t.character_colours);
    EXPECT_EQ(back.background_colours, t.background_colours);
}

TEST(ColourTables, ShortLongAndMissingFilesFillWhatTheyCan)
{
    QTemporaryDir dir;
    TColourTables t;
    EXPECT_FALSE(t.ReadColourTables(dir.filePath(QStringLiteral("none.colours"))));
    // 262,144 bytes: the foreground only.
    const QString half = dir.filePath(QStringLiteral("half.colours"));
    writeFile(half, QByteArray(262144, '\x01'));
    t.SetDefaults(0);
    ASSERT_TRUE(t.ReadColourTables(half));
    EXPECT_EQ(t.character_colours[65535], 0x01010101u);
    EXPECT_EQ(t.background_colours[0], 0xC0C0C0u);
    // A torn value at the end is left at its default.
    const QString torn = dir.filePath(QStringLiteral("torn.colours"));
    writeFile(torn, QByteArray(262144 + 6, '\x02'));
    t.SetDefaults(0);
    ASSERT_TRUE(t.ReadColourTables(torn));
    EXPECT_EQ(t.background_colours[0], 0x02020202u);
    EXPECT_EQ(t.background_colours[1], 0xFFFFFFu);
    // Longer than both tables: the rest is ignored.
    const QString longer = dir.filePath(QStringLiteral("long.colours"));
    writeFile(longer, QByteArray(600000, '\x03'));
    ASSERT_TRUE(t.ReadColourTables(longer));
    EXPECT_EQ(t.background_colours[65535], 0x03030303u);
}

TEST(ColourTables, AnUnwritableFileIsReportedNotThrown)
{
    QTemporaryDir dir;
    TColourTables t;
    QString why;
    EXPECT_FALSE(
        t.SaveColourTables(dir.filePath(QStringLiteral("no/such/folder/x.colours")), &why));
    EXPECT_FALSE(why.isEmpty());
}

} // namespace
