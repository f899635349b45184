// The shuffled numbers, the scrambling pair and the file tests of the runtime.

#include "platform/files/file_tests.h"
#include "platform/zip/zip_archive.h"
#include "runtime/scrambling.h"
#include "runtime/shuffled_numbers.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

namespace {

// ---------------------------------------------------------------------------------------------
// TShuffledNumbers

bool isPermutation(const std::vector<std::int32_t> &v, std::int32_t n)
{
    std::vector<std::int32_t> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    // Sorted, a permutation of 0 to n - 1 has each number at its own index, so a duplicate or a
    // gap shows at once. The size is compared before the element is read, which keeps the index in
    // range.
    for (std::int32_t i = 0; i < n; ++i)
        if (sorted.size() != std::size_t(n) || sorted[std::size_t(i)] != i)
            return false;
    return true;
}

TEST(ShuffledNumbers, APermutationReproducibleBySeed)
{
    for (const std::int32_t n : {1, 2, 7, 1000}) {
        const TShuffledNumbers a(n, 42);
        EXPECT_EQ(a.Count(), n);
        EXPECT_TRUE(isPermutation(a.Numbers(), n)) << n;
        // A second object with the same count and seed must repeat the order, so nothing else may
        // influence it.
        EXPECT_EQ(TShuffledNumbers(n, 42).Numbers(), a.Numbers()) << n;
    }
    // Another seed gives another order; an unseeded one is still a permutation.
    EXPECT_NE(TShuffledNumbers(1000, 1).Numbers(), TShuffledNumbers(1000, 2).Numbers());
    const TShuffledNumbers unseeded(500);
    EXPECT_TRUE(isPermutation(unseeded.Numbers(), 500));
    // Seed() tells which seed an unseeded object took, and that is enough to build the same order
    // again.
    EXPECT_EQ(TShuffledNumbers(500, unseeded.Seed()).Numbers(), unseeded.Numbers());
    // The order is really mixed: most numbers leave their place.
    const TShuffledNumbers big(1000, 7);
    // A random order leaves about one number in its place on average, whatever its length, so some
    // 999 of 1000 should move and 950 leaves a wide margin. The fixed seed makes the outcome the
    // same on each run.
    int moved = 0;
    for (std::int32_t i = 0; i < 1000; ++i)
        moved += big.Number(i) != i;
    EXPECT_GT(moved, 950);
}

TEST(ShuffledNumbers, ADefaultSeedMakesUnseededOrdersReproducible)
{
    // The default seed belongs to the class, not to an object. Both unseeded lists take 99 itself,
    // so making one does not change the order of the next.
    TShuffledNumbers::SetDefaultSeed(99);
    const TShuffledNumbers a(200);
    const TShuffledNumbers b(200);
    // The default is withdrawn as soon as both lists exist, since it would otherwise fix the
    // orders of unseeded objects in later tests of the same process.
    TShuffledNumbers::SetDefaultSeed(std::nullopt);
    EXPECT_EQ(a.Seed(), 99u);
    EXPECT_EQ(a.Numbers(), b.Numbers());
    EXPECT_EQ(a.Numbers(), TShuffledNumbers(200, 99).Numbers());
}

TEST(ShuffledNumbers, EdgesOfTheRange)
{
    EXPECT_EQ(TShuffledNumbers(0, 1).Count(), 0);
    // A negative count is treated like 0 and gives an empty list.
    EXPECT_EQ(TShuffledNumbers(-5, 1).Count(), 0);
    const TShuffledNumbers one(1, 3);
    EXPECT_EQ(one.Number(0), 0);
    // Indexes outside the list give -1, which cannot be mistaken for an entry because the numbers
    // start at 0.
    EXPECT_EQ(one.Number(1), -1);
    EXPECT_EQ(one.Number(-1), -1);
}

TEST(ShuffledNumbers, EveryOrderOfThreeAppearsEvenly)
{
    // 6,000 seeds: each of the six orders of 0..2 about 1,000 times.
    std::map<std::vector<std::int32_t>, int> seen;
    // The seeds simply count up, so neighbouring seeds must also lead to unrelated orders. By
    // chance a count strays from 1000 by about 29 (the root of 6000 * 1/6 * 5/6), so the allowed
    // 150 is some five times that.
    for (std::uint64_t seed = 0; seed < 6000; ++seed)
        ++seen[TShuffledNumbers(3, seed).Numbers()];
    ASSERT_EQ(seen.size(), 6u);
    for (const auto &[order, count] : seen)
        EXPECT_NEAR(count, 1000, 150);
}

// ---------------------------------------------------------------------------------------------
// TextFileContentsEsculhambado / TextFileContentsDesculhambado

QString longText()
{
    // The units run from 0x20 to 0x501F, so the text has no line breaks and no surrogates. The
    // largest product, 99,999 * 7919, is below 792 million and fits in an int.
    QString s;
    for (int i = 0; i < 100000; ++i)
        s += QChar(char16_t(0x20 + (i * 7919) % 0x5000));
    return s;
}

struct ScrambleRow
{
    // The name becomes part of the test's name, so it must be unique among the rows and hold only
    // letters, digits and underscores.
    const char *name;
    QString text;
};

class Scrambling : public ::testing::TestWithParam<ScrambleRow>
{
};

TEST_P(Scrambling, RoundTripsExactly)
{
    // The key mixes a space, a comma, an accented letter and a surrogate pair, so it is not
    // limited to ASCII.
    const QString key = QStringLiteral("my secret, ñ \U0001F511");
    const QString &text = GetParam().text;
    const QString scrambled = TextFileContentsEsculhambado(text, key);
    // Scrambling replaces unit by unit and never changes the length, which is what lets the loop
    // below compare the two texts index by index.
    EXPECT_EQ(scrambled.size(), text.size());
    EXPECT_EQ(TextFileContentsDesculhambado(scrambled, key), text);
    // Line breaks stay where they were; pairs stay pairs.
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        const char16_t s = scrambled[i].unicode();
        if (u == u'\n' || u == u'\r' || u == 0) {
            ASSERT_EQ(s, u) << i;
        }
        // A high surrogate may only become a high one and a low one a low one. Otherwise a valid
        // pair could break, or ordinary text could gain surrogates.
        ASSERT_EQ(QChar::isHighSurrogate(u), QChar::isHighSurrogate(s)) << i;
        ASSERT_EQ(QChar::isLowSurrogate(u), QChar::isLowSurrogate(s)) << i;
    }
    // Short rows are left out, since the empty text cannot differ from its scrambled form.
    if (text.size() > 20) {
        EXPECT_NE(scrambled, text);
    }
}

// The literal with lone surrogates is split before the b, which would otherwise be read as another
// hex digit of the escape. The row of controls passes its length of 8 because it begins with
// U+0000, where a search for the end would stop at once.
const ScrambleRow kScrambleRows[] = {
    {"empty", QString()},
    {"plain", QStringLiteral("The cat sat on the mat.\r\nA second line.\n")},
    {"surrogate_pairs", QStringLiteral("\U0001F600 x \U00010400\U0001D11E")},
    {"lone_surrogates", QString::fromUtf16(u"a\xD800"
                                           "b\xDC00\xDBFF")},
    {"controls_and_specials",
     QString::fromUtf16(u"\x0000\x0001\x0009\xFEFF\xFFFE\xFFFF\xE000\xD7FF", 8)},
    {"long", longText()},
};

INSTANTIATE_TEST_SUITE_P(Texts, Scrambling, ::testing::ValuesIn(kScrambleRows),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(Scrambling, AnotherKeyDoesNotRestore)
{
    const QString text = QStringLiteral("Confidential interview transcript, speaker A.");
    const QString scrambled = TextFileContentsEsculhambado(text, QStringLiteral("alpha"));
    // A wrong key raises no error; it only gives another text, so a caller cannot learn from this
    // function that the key was wrong. One changed letter or a change of case is enough.
    EXPECT_NE(TextFileContentsDesculhambado(scrambled, QStringLiteral("alphb")), text);
    EXPECT_NE(TextFileContentsDesculhambado(scrambled, QStringLiteral("Alpha")), text);
    EXPECT_NE(TextFileContentsDesculhambado(scrambled, QString()), text);
    // Keys that differ only in a high byte, or by order, differ too.
    EXPECT_NE(TextFileContentsEsculhambado(text, QStringLiteral("ab")),
              TextFileContentsEsculhambado(text, QStringLiteral("ba")));
    EXPECT_NE(TextFileContentsEsculhambado(text, QString(QChar(0x0141))),
              TextFileContentsEsculhambado(text, QString(QChar(0x0142))));
    // Repeated characters do not scramble to one repeated character.
    const QString same(64, u'e');
    const QString s = TextFileContentsEsculhambado(same, QStringLiteral("k"));
    // The set keeps the distinct units. More than 32 different ones out of 64 equal letters show
    // that the result depends on the place of a unit and not only on its value.
    EXPECT_GT(std::set<char16_t>(reinterpret_cast<const char16_t *>(s.constData()),
                                 reinterpret_cast<const char16_t *>(s.constData()) + s.size())
                  .size(),
              32u);
}

// ---------------------------------------------------------------------------------------------
// IsAZipFile and DriveAndFileExist

class FileTests : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString write(const char *name, const QByteArray &bytes)
    {
        // The file object closes when the function returns, so the bytes are on disk before the
        // caller uses the path.
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // Each test has a directory of its own, which is removed with its files when the fixture is
    // destroyed.
    QTemporaryDir dir;
};

TEST_F(FileTests, ZipByContentNotByName)
{
    // A real archive under a name without ".zip".
    const QString archive = dir.filePath(QStringLiteral("results.dat"));
    {
        lx::zip::ZipArchive z;
        ASSERT_TRUE(z.open(archive, lx::zip::ZipArchive::Mode::Create));
        ASSERT_TRUE(z.addBuffer(QStringLiteral("a.txt"), QByteArray("hello")));
        ASSERT_TRUE(z.close());
    }
    EXPECT_TRUE(IsAZipFile(archive));
    // An archive without entries is just its end record: the 4 bytes of the signature and 18 more,
    // here all zero. The lengths are given because the bytes include zeros.
    EXPECT_TRUE(
        IsAZipFile(write("empty_archive.bin", QByteArray("PK\x05\x06", 4) + QByteArray(18, '\0'))));
    EXPECT_TRUE(IsAZipFile(write("spanned", QByteArray("PK\x07\x08rest", 8))));

    EXPECT_FALSE(IsAZipFile(write("text.zip", "just some text")));
    // Three bytes cannot hold the four-byte signature.
    EXPECT_FALSE(IsAZipFile(write("short.zip", "PK\x03")));
    EXPECT_FALSE(IsAZipFile(write("empty.zip", {})));
    // PK 01 02 marks an entry of the central directory, which does not stand at the start of an
    // archive, so PK alone is not enough.
    EXPECT_FALSE(IsAZipFile(write("other_pk.zip", QByteArray("PK\x01\x02", 4))));
    EXPECT_FALSE(IsAZipFile(dir.filePath(QStringLiteral("missing.zip"))));
    EXPECT_FALSE(IsAZipFile(dir.path()));
    EXPECT_FALSE(IsAZipFile(QString()));
    // A pipe is neither opened for long nor read.
    const QString fifo = dir.filePath(QStringLiteral("pipe.zip"));
    // Nothing ever writes to this pipe, so a plain blocking open for reading would wait forever
    // and hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    EXPECT_FALSE(IsAZipFile(fifo));
}

TEST_F(FileTests, DriveAndFileExistForFilesOnly)
{
    EXPECT_TRUE(DriveAndFileExist(write("a.txt", "x")));
    // An empty file counts as existing; only the directory, the missing file and the empty name
    // are refused.
    EXPECT_TRUE(DriveAndFileExist(write("b.txt", {})));
    EXPECT_FALSE(DriveAndFileExist(dir.filePath(QStringLiteral("none.txt"))));
    EXPECT_FALSE(DriveAndFileExist(dir.path()));
    EXPECT_FALSE(DriveAndFileExist(QString()));
}

} // namespace
