// Converted copies: the conversion list, the file name, the bytes written, and failures.

#include "programs/glyphcensus/char_conversion.h"
#include "tests/programs/glyphcensus/census_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <unistd.h>

using namespace censustest;

namespace {

TCharDataRec row(int code, const QString &name, const QString &replacement)
{
    TCharDataRec r;
    r.code_number = code;
    r.code_name = name;
    r.replacement = replacement;
    return r;
}

QByteArray readAll(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeFile(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST(Conversion, ListHoldsTheRowsWhoseReplacementDiffers)
{
    TCharDataList rows, conversion;
    rows.AddRow(row('a', QStringLiteral("a"), QStringLiteral("a")));
    rows.AddRow(row('b', QStringLiteral("b"), QStringLiteral("B")));
    rows.AddRow(row(7, QString(QChar(7)), QStringLiteral(" ")));
    rows.AddRow(row('c', QStringLiteral("c"), QString()));
    rows.AddRow(row(9, QStringLiteral("Tab"), QStringLiteral("Tab")));
    EXPECT_EQ(BuildConversionList(rows, conversion), 2);
    EXPECT_EQ(conversion.Row(0).code_number, 'b');
    EXPECT_EQ(conversion.Row(1).code_number, 7);
    rows.Clear();
    EXPECT_EQ(BuildConversionList(rows, conversion), 0);
}

TEST(Conversion, ConvertedFileNames)
{
    const struct
    {
        const char *in;
        const char *out;
    } names[] = {
        {"/d/a.txt", "/d/a.chars_converted.txt"},
        {"/d/text.htm", "/d/text.chars_converted.txt"},
        {"/d/a.b.txt", "/d/a.b.chars_converted.txt"},
        {"/d/README", "/d/README.chars_converted.txt"},
        {"/d/.hidden", "/d/.hidden.chars_converted.txt"},
    };
    for (const auto &n : names)
        EXPECT_EQ(ConvertedFileName(QString::fromLatin1(n.in)), QString::fromLatin1(n.out));
}

// Rows replace their code units in one pass, tab and CR rows included; the copy is UTF-16 LE
// with a mark whatever the source's encoding.
TEST(Conversion, WritesTheReplacementsAsUtf16)
{
    QTemporaryDir dir;
    TCharDataList conversion;
    conversion.AddRow(row('a', QStringLiteral("a"), QStringLiteral("b")));
    conversion.AddRow(row('b', QStringLiteral("b"), QStringLiteral("c"))); // not applied to a's
    conversion.AddRow(row(9, QStringLiteral("Tab"), QStringLiteral("<T>")));
    conversion.AddRow(row(13, QStringLiteral("CR"), QStringLiteral("")));
    const QString expected = QStringLiteral("bc<T>\u00E9\n");
    const struct
    {
        const char *name;
        QByteArray bytes;
    } sources[] = {
        {"ansi.txt", QByteArray("ab\t\xE9\r\n")},
        {"utf8.txt", QByteArray("ab\t\xC3\xA9\r\n")},
        {"utf8mark.txt", QByteArray("\xEF\xBB\xBF"
                                    "ab\t\xC3\xA9\r\n")},
        {"utf16be.txt", utf16be(QStringLiteral("ab\t\u00E9\r\n"))},
    };
    for (const auto &s : sources) {
        const QString name = dir.filePath(QString::fromLatin1(s.name));
        writeFile(name, s.bytes);
        ASSERT_TRUE(ConvertFile(name, conversion, 1252)) << s.name;
        EXPECT_EQ(readAll(ConvertedFileName(name)), utf16le(expected)) << s.name;
        EXPECT_EQ(readAll(name), s.bytes) << "the source stays as it was";
    }
}

TEST(Conversion, SmallBlocksGiveTheSameCopy)
{
    QTemporaryDir dir;
    TCharDataList conversion;
    conversion.AddRow(row(0xE9, QStringLiteral("\u00E9"), QStringLiteral("e")));
    QByteArray bytes;
    for (int i = 0; i < 200; ++i)
        bytes += "caf\xC3\xA9 \xE2\x82\xAC ";
    const QString name = dir.filePath(QStringLiteral("a.txt"));
    writeFile(name, bytes);
    ASSERT_TRUE(ConvertFile(name, conversion, 1252));
    const QByteArray whole = readAll(ConvertedFileName(name));
    ASSERT_TRUE(ConvertFile(name, conversion, 1252, 7));
    EXPECT_EQ(readAll(ConvertedFileName(name)), whole);
    EXPECT_EQ(whole.size(), 2 + 200 * 7 * 2);
}

TEST(Conversion, FailuresLeaveEverythingAsItWas)
{
    QTemporaryDir dir;
    TCharDataList conversion;
    conversion.AddRow(row('a', QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(ConvertFile(dir.filePath(QStringLiteral("missing.txt")), conversion, 1252));
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("missing.chars_converted.txt"))));

    // The copy cannot take its name (a folder has it): nothing is left behind.
    const QString blocked = dir.filePath(QStringLiteral("b.txt"));
    writeFile(blocked, "abc");
    ASSERT_TRUE(QDir().mkdir(ConvertedFileName(blocked)));
    EXPECT_FALSE(ConvertFile(blocked, conversion, 1252));
    EXPECT_EQ(readAll(blocked), QByteArray("abc"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("b.txt")});

    // Stopped part-way (answering no the third time it asks): no copy.
    QDir(dir.path()).rmdir(ConvertedFileName(blocked));
    writeFile(blocked, QByteArray(100, 'a'));
    int asked = 0;
    EXPECT_FALSE(ConvertFile(blocked, conversion, 1252, 10, [&] { return ++asked < 3; }));
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("b.txt")});
}

TEST(Conversion, UnwritableFolderLeavesTheSource)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "an unwritable folder needs a user without root's rights";
    QTemporaryDir dir;
    TCharDataList conversion;
    conversion.AddRow(row('a', QStringLiteral("a"), QStringLiteral("b")));
    const QString sub = dir.filePath(QStringLiteral("ro"));
    ASSERT_TRUE(QDir().mkdir(sub));
    const QString name = sub + QStringLiteral("/a.txt");
    writeFile(name, "abc");
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_FALSE(ConvertFile(name, conversion, 1252));
    EXPECT_EQ(readAll(name), QByteArray("abc"));
    EXPECT_EQ(QDir(sub).entryList(QDir::Files), QStringList{QStringLiteral("a.txt")});
    QFile::setPermissions(sub, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
