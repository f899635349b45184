/*
 * Checks the functions that replace the blanks inside given hits of a text file and insert a mark
 * before them. Each test writes a small file, passes a list of hits as position and count, and
 * compares both what the callback was shown and the bytes left on disk. The callback receives the
 * altered hit and returns the mark, already in the file's encoding. One table covers the 8-bit and
 * UTF-8 form, and separate tests cover UTF-16.
 */
#include "platform/files/source_text_insertion.h"
#include "platform/system/native_names.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value; a failed read is
// reported and the test goes on.
QByteArray fileBytes(const QString &name)
{
    QByteArray out;
    EXPECT_TRUE(lx::files::ReadFileBytes(name, out, 1 << 20));
    return out;
}

// A failed ASSERT leaves just this helper, not the test that called it. The file is closed when f
// goes out of scope, so the bytes are on disk before the caller goes on.
void writeTextBytes(const QString &name, const QByteArray &bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    ASSERT_EQ(f.write(bytes), bytes.size());
}

struct AlterACase
{
    const char *name;
    const char *text;
    qint64 position; // 1-based, bytes
    int count;       // characters
    bool utf8;
    char ch;
    const char *altered; // what the callback sees; empty: not called
    const char *want;    // the file afterwards, "<" and ">" round the inserted mark
};

class AlterFileACases : public ::testing::TestWithParam<AlterACase>
{
};

} // namespace

TEST_P(AlterFileACases, BlanksOfTheHitAndTheMarkBeforeIt)
{
    const AlterACase &c = GetParam();
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.txt"));
    writeTextBytes(name, c.text);
    // Stays empty if the callback is not called, which is what the rows with an empty altered text
    // expect.
    QByteArray seen;
    qint64 size = -1;
    ASSERT_TRUE(lx::files::AlterFileA(
        name, {{c.position, c.count}}, c.ch, c.utf8,
        [&](int hit, const QByteArray &altered) {
            EXPECT_EQ(hit, 0);
            seen = altered;
            return QByteArray("<>");
        },
        &size));
    EXPECT_EQ(seen, QByteArray(c.altered));
    EXPECT_EQ(fileBytes(name), QByteArray(c.want));
    // The size must be reported for untouched files too. In the first row it is 17 bytes plus 2
    // for the mark, 19.
    EXPECT_EQ(size, qint64(qstrlen(c.want)));
}

// In past_the_end the hit would reach byte 12 of an 11-byte text, so it is skipped. In
// utf8_counts_sequences three characters span five bytes. The byte E9 cannot stand alone in UTF-8,
// so that row changes nothing. The last literals are split because a b straight after \xe9 would
// be read as another hex digit.
INSTANTIATE_TEST_SUITE_P(
    Table, AlterFileACases,
    ::testing::Values(
        AlterACase{"blank_and_tab", "in New York\tCity.", 4, 13, false, '_', "New_York_City",
                   "in <>New_York_City."},
        AlterACase{"no_blank_left_alone", "in New York.", 4, 3, false, '_', "", "in New York."},
        AlterACase{"past_the_end", "in New York", 4, 9, false, '_', "", "in New York"},
        AlterACase{"before_the_start", "in New York", 0, 3, false, '_', "", "in New York"},
        AlterACase{"utf8_counts_sequences", "\xc3\xa9 \xc3\xa9 x", 1, 3, true, '-',
                   "\xc3\xa9-\xc3\xa9", "<>\xc3\xa9-\xc3\xa9 x"},
        AlterACase{"utf8_needs_one_byte", "a b", 1, 3, true, '\xe9', "", "a b"},
        AlterACase{"eight_bit_byte", "a b", 1, 3, false, '\xe9',
                   "a\xe9"
                   "b",
                   "<>a\xe9"
                   "b"}),
    [](const ::testing::TestParamInfo<AlterACase> &i) { return std::string(i.param.name); });

// UTF-16 in either byte order: one unit for each blank, the mark's bytes right before the hit,
// and several hits in one write.
TEST(AlterFileW, BothByteOrdersAndSeveralHits)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.txt"));
    for (const bool bigEndian : {false, true}) {
        const auto utf16 = [&](const QString &t) {
            QByteArray out;
            for (QChar ch : t) {
                const char lo = char(ch.unicode() & 0xFF);
                const char hi = char(ch.unicode() >> 8);
                out.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
            }
            return out;
        };
        writeTextBytes(name, utf16(QStringLiteral("a\u00a0b c d\u2003e")));
        QStringList seen;
        // The second hit, the single c, has no blank, so the callback is not called for it. The
        // third still arrives as number 2, its place in the list, and an empty answer for hit 0
        // alters the text without a mark.
        ASSERT_TRUE(lx::files::AlterFileW(name, {{1, 3}, {5, 1}, {7, 3}}, u'\u2010', bigEndian,
                                          [&](int hit, const QString &altered) {
                                              seen.append(altered);
                                              return hit == 0
                                                         ? QByteArray()
                                                         : utf16(QStringLiteral("<%1>").arg(hit));
                                          }));
        EXPECT_EQ(seen, (QStringList{QStringLiteral("a\u2010b"), QStringLiteral("d\u2010e")}));
        EXPECT_EQ(fileBytes(name), utf16(QStringLiteral("a\u2010b c <2>d\u2010e"))) << bigEndian;
    }
}

// A file that cannot be read is refused; one without a hit to alter is left unwritten.
TEST(AlterFileW, MissingFileAndNothingToAlter)
{
    QTemporaryDir dir;
    const QString name = dir.filePath(QStringLiteral("t.txt"));
    QString error;
    EXPECT_FALSE(lx::files::AlterFileW(name, {{1, 1}}, u'_', false, {}, nullptr, &error));
    EXPECT_FALSE(error.isEmpty());
    // The length is given because the zero bytes belong to the text, "ab" in UTF-16 with the low
    // byte first.
    writeTextBytes(name, QByteArray("a\0b\0", 4));
    // The word struct is required, as stat is also the name of the function called below.
    struct stat before
    {
    };
    ASSERT_EQ(::stat(lx::files::NativeFromName(name).constData(), &before), 0);
    qint64 size = 0;
    // The hit covers both letters and holds no blank, so the empty callback is not needed and the
    // size is still filled in.
    EXPECT_TRUE(lx::files::AlterFileW(name, {{1, 2}}, u'_', false, {}, &size));
    EXPECT_EQ(size, 4);
    EXPECT_EQ(fileBytes(name), QByteArray("a\0b\0", 4));
    // A rewrite would have put a new file in its place.
    struct stat after
    {
    };
    ASSERT_EQ(::stat(lx::files::NativeFromName(name).constData(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
}
