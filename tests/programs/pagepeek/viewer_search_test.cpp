#include "programs/pagepeek/viewed_file.h"
#include "programs/pagepeek/viewer_search.h"
#include "runtime/search/search_syntax.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class ViewedBytes
{
public:
    explicit ViewedBytes(const QByteArray &bytes)
    {
        name = dir.filePath(QStringLiteral("f.bin"));
        QFile f(name);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        f.close();
        (void)file.open(name);
    }
    QTemporaryDir dir;
    QString name;
    ViewedFile file;
};

QByteArray utf16le(const QString &s)
{
    return InterspersedWithBlanks(s);
}

// Plain references: the first match at or after from of either pattern; of the UTF-16 units
// aligned to from up to the first zero unit.
std::int64_t refEither(const QByteArray &hay, qsizetype from, const QByteArray &a,
                       const QByteArray &b)
{
    for (qsizetype i = from; i < hay.size(); ++i)
        for (const QByteArray *p : {&a, &b})
            if (!p->isEmpty() && hay.mid(i, p->size()) == *p)
                return i;
    return -1;
}

std::int64_t refUnits(const QByteArray &hay, qsizetype from, const QByteArray &pattern)
{
    for (qsizetype i = from; i + 1 < hay.size(); i += 2) {
        if (hay[i] == 0 && hay[i + 1] == 0)
            return -1;
        bool ok = i + pattern.size() <= hay.size();
        for (qsizetype k = 0; ok && k < pattern.size(); k += 2) {
            if (hay[i + k] == 0 && hay[i + k + 1] == 0)
                return -1;
            ok = hay[i + k] == pattern[k] && hay[i + k + 1] == pattern[k + 1];
        }
        if (ok)
            return i;
    }
    return -1;
}

TEST(ViewerSearch, AgreesWithPlainSearchOnGeneratedFiles)
{
    QRandomGenerator rng(12345);
    for (int round = 0; round < 40; ++round) {
        // Small alphabets make matches frequent; sizes cross the 1 MiB pieces in some rounds.
        const int size =
            round % 8 == 0 ? (1 << 20) + int(rng.bounded(64)) : int(rng.bounded(300)) + 4;
        QByteArray hay(size, '\0');
        for (int i = 0; i < size; ++i)
            hay[i] = "ab\0c"[rng.bounded(round % 2 ? 3 : 4)];
        if (round % 8 == 0)
            hay.replace(size - 40, 4, QByteArray("a\0b\0", 4));
        ViewedBytes v(hay);
        const QString text = round % 2 ? QStringLiteral("ab") : QStringLiteral("ba");
        const QByteArray a = SearchBytesOf(text);
        const QByteArray b = utf16le(text);
        for (qsizetype from : {qsizetype(0), qsizetype(1), qsizetype(size / 2)}) {
            EXPECT_EQ(FindEitherPattern(v.file, from, size, a, b), refEither(hay, from, a, b))
                << round << " from " << from;
            EXPECT_EQ(FindUtf16Units(v.file, from & ~1, size, text), refUnits(hay, from & ~1, b))
                << round << " from " << from;
        }
    }
}

TEST(ViewerSearch, EdgeCases)
{
    // A hit at the very first byte.
    ViewedBytes first(QByteArrayLiteral("cat sat"));
    EXPECT_EQ(FindEitherPattern(first.file, 0, 7, "cat", utf16le(QStringLiteral("cat"))), 0);
    // The same text from past the hit finds the next one; none after the last.
    ViewedBytes twice(QByteArrayLiteral("xcatxcat"));
    EXPECT_EQ(FindEitherPattern(twice.file, 2, 8, "cat", {}), 5);
    EXPECT_EQ(FindEitherPattern(twice.file, 6, 8, "cat", {}), -1);
    // UTF-16: a text only after a zero unit is not found; without zero units the search
    // stops at the file's end.
    ViewedBytes held(utf16le(QStringLiteral("ab")) + QByteArray(2, '\0') +
                     utf16le(QStringLiteral("cd")));
    EXPECT_EQ(FindUtf16Units(held.file, 0, held.file.size(), QStringLiteral("cd")), -1);
    EXPECT_EQ(FindUtf16Units(held.file, 0, held.file.size(), QStringLiteral("ab")), 0);
    ViewedBytes plain(utf16le(QStringLiteral("abcd")));
    EXPECT_EQ(FindUtf16Units(plain.file, 0, plain.file.size(), QStringLiteral("cd")), 4);
    EXPECT_EQ(FindUtf16Units(plain.file, 0, plain.file.size(), QStringLiteral("de")), -1);
    // Byte mode finds UTF-16 text too, through its interspersed form.
    EXPECT_EQ(FindEitherPattern(plain.file, 0, 8, SearchBytesOf(QStringLiteral("bc")),
                                utf16le(QStringLiteral("bc"))),
              2);
    // Nothing open: no match.
    ViewedFile none;
    EXPECT_EQ(FindEitherPattern(none, 0, 1, "a", "a"), -1);
}

TEST(ViewerSearch, SearchBytesKeepHighBytesThatAreNotZero)
{
    EXPECT_EQ(SearchBytesOf(QStringLiteral("A\u0142")), QByteArray("A\x42\x01"));
    EXPECT_EQ(InterspersedWithBlanks(u"A\u0142"), QByteArray("A\0\x42\x01", 4));
}

struct ScanCase
{
    const char *name;
    QByteArray bytes;
    TDelicacy mode;
    std::int64_t anomalies;
    bool zeroes;
    int percent;
    QString before;
};

class AnomalyScanTest : public ::testing::TestWithParam<ScanCase>
{
};

TEST_P(AnomalyScanTest, CountsControlsAndFindsTheFirstHole)
{
    const ScanCase &c = GetParam();
    ViewedBytes v(c.bytes);
    const AnomalyScan scan = ScanUnitsForAnomalies(v.file, c.bytes.size(), c.mode, 1252);
    EXPECT_EQ(scan.anomalies, c.anomalies);
    EXPECT_EQ(scan.has_zeroes, c.zeroes);
    if (c.zeroes) {
        EXPECT_EQ(scan.zero_percent, c.percent);
        EXPECT_EQ(scan.text_before_zero, c.before);
    }
}

const ScanCase kScans[] = {
    {"tab_lf_cr_only", QByteArray("\t\n\r\t\n\r"), TDelicacy::as_bytes, 0, false, 0, {}},
    {"ctrl_z_last_byte_not_examined", QByteArray("abc\x1A"), TDelicacy::as_bytes, 0, false, 0, {}},
    {"controls_counted",
     QByteArray("a\x01\x01\x1F"
                "b."),
     TDelicacy::as_bytes,
     3,
     false,
     0,
     {}},
    {"zero_byte_is_a_hole", QByteArray("caf\xE9\0xyz", 8), TDelicacy::as_bytes, 0, true, 62,
     QStringLiteral("caf\u00E9")},
    {"words_hole_keeps_whole_units", InterspersedWithBlanks(u"hi") + QByteArray(2, '\0') + "zz",
     TDelicacy::as_words, 0, true, 75, QStringLiteral("hi")},
    {"words_control_unit",
     InterspersedWithBlanks(u"a\u0007b."),
     TDelicacy::as_words,
     1,
     false,
     0,
     {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, AnomalyScanTest, ::testing::ValuesIn(kScans),
                         [](const auto &row) { return std::string(row.param.name); });

TEST(AnomalyScanStop, StopsWhenAskedAndSaysSo)
{
    ViewedBytes v(QByteArray(3 << 20, 'a'));
    int calls = 0;
    const AnomalyScan scan = ScanUnitsForAnomalies(v.file, 3 << 20, TDelicacy::as_bytes, 1252,
                                                   [&](std::int64_t) { return ++calls < 2; });
    EXPECT_TRUE(scan.stopped);
    EXPECT_EQ(calls, 2);
}

} // namespace
