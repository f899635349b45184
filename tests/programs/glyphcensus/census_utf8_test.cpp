// UTF-8 counted straight from its bytes (where the processor can) against the same text
// decoded first and counted unit by unit: the same counts, word positions and last text,
// however the text is cut into blocks and pieces.

#include "tests/programs/glyphcensus/census_support.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>

using namespace censustest;

namespace {

// Mostly ASCII and Latin-1 words of any length (positions beyond the tenth letter included),
// with middle characters and hyphens at word edges, and now and then what the direct count
// leaves to the window: units from U+0100 on in two and three bytes, surrogate pairs, and
// (when illFormed) bytes that are no UTF-8.
QByteArray randomText(std::mt19937 &rng, int bytes, bool illFormed)
{
    static const char *const letters[] = {"a", "e",        "i",        "n",        "r", "s", "t",
                                          "l", "\xC3\xA9", "\xC3\xA0", "\xC3\x9F", "E", "Z"};
    static const char *const gaps[] = {" ",        " ",        " ",        ", ", ". ",
                                       "'",        "-",        "\n",       "3",  "\t",
                                       "\xC2\xA0", "\xC2\xAB", "\xC3\x97", "''", "'-"};
    static const char *const rare[] = {"\xC5\x93", "\xE2\x80\xA6", "\xF0\x9D\x90\x80",
                                       "\xE2\x80\x99", "\xC4\x81"};
    static const char *const broken[] = {"\xFF", "\x80", "\xE2\x82", "\xC3", "\xED\xA0\x80"};
    QByteArray out;
    while (out.size() < bytes) {
        const int length = int(rng() % 16);
        for (int k = 0; k < length; ++k)
            out += letters[rng() % std::size(letters)];
        out += gaps[rng() % std::size(gaps)];
        if (rng() % 50 == 0)
            out += rare[rng() % std::size(rare)];
        if (illFormed && rng() % 200 == 0)
            out += broken[rng() % std::size(broken)];
    }
    return out;
}

struct Outcome
{
    std::string counts;
    QString last;
};

Outcome countFile(const QString &file, bool vector, qint64 block, qint64 piece, int round)
{
    CharCensus c;
    c.setVectorCounting(vector);
    if (block > 0)
        c.setBlockBytes(block);
    if (piece > 0)
        c.setPieceBytes(piece);
    // Round 6: a space may be a letter too (inside a word).
    c.li.middle_chars = round == 6       ? QStringLiteral("' ")
                        : round % 3 != 2 ? QStringLiteral("'")
                                         : QString();
    c.li.hyphen_breaks = round % 2 == 0;
    c.li.allow_at_end = round % 4 == 1;
    c.li.allow_at_start = round % 4 == 3;
    c.PrepareRun();
    EXPECT_EQ(c.AnalyseFile(file), CharCensus::FileOutcome::Analysed);
    return {dumpCharacters(c), c.last_text()};
}

} // namespace

// Texts with and without a byte-order mark (with one, ill-formed bytes stay UTF-8, as U+FFFD),
// one that is UTF-8 on its first block only (its count is taken back and made again in the
// code page), read whole and in blocks, decoded in pieces of several sizes.
TEST(CensusUtf8, DirectCountAgreesWithTheWindow)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    std::mt19937 rng(4343);
    for (int round = 0; round < 8; ++round) {
        const bool bom = round % 2 == 1;
        QByteArray text = randomText(rng, 3000 + int(rng() % 9000), bom);
        if (bom)
            text.prepend("\xEF\xBB\xBF");
        if (round == 4)
            text.insert(text.size() - 100, "\xE9"); // Latin-1 after all
        const QString file = dir.filePath(QStringLiteral("t%1.txt").arg(round));
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        f.close();
        SCOPED_TRACE("round " + std::to_string(round));
        const Outcome expected = countFile(file, false, 0, 0, round);
        EXPECT_EQ(expected.counts.find(" 8:") != std::string::npos, round != 4);
        for (const qint64 block : {qint64(0), qint64(1000)}) {
            for (const qint64 piece : {qint64(0), qint64(97), qint64(4099)}) {
                const Outcome direct = countFile(file, true, block, piece, round);
                EXPECT_EQ(direct.counts, expected.counts)
                    << "blocks of " << block << ", pieces of " << piece;
                EXPECT_EQ(direct.last, expected.last)
                    << "blocks of " << block << ", pieces of " << piece;
            }
        }
    }
}

// A text in memory keeps a copy of its first units (the last-text limit), made through the
// window; past the limit it is counted directly.
TEST(CensusUtf8, TextsInMemoryPastTheCopiedUnits)
{
    std::mt19937 rng(77);
    const QByteArray text = QByteArray("\xEF\xBB\xBF") + randomText(rng, 20000, false);
    for (const qsizetype limit : {qsizetype(0), qsizetype(5000), qsizetype(1) << 20}) {
        std::string counts[2];
        QString last[2];
        for (const bool vector : {false, true}) {
            CharCensus c;
            c.setVectorCounting(vector);
            c.setLastTextLimit(limit);
            c.li.middle_chars = QStringLiteral("'");
            c.PrepareRun();
            ASSERT_TRUE(c.AnalyseBuffer(text));
            counts[vector] = dumpCharacters(c);
            last[vector] = c.last_text();
        }
        EXPECT_EQ(counts[true], counts[false]) << "limit " << limit;
        EXPECT_EQ(last[true], last[false]) << "limit " << limit;
    }
}
