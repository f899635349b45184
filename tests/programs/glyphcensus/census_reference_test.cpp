// The counting core against a plain reference on generated texts: the same counts whatever
// the encoding, and however the text is cut into pieces (decoding) or blocks (file reading).

#include "platform/text/char_types.h"
#include "platform/text/word_chars.h"
#include "tests/programs/glyphcensus/census_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <map>
#include <random>

using namespace censustest;
using namespace lx::text;

namespace {

struct Settings
{
    bool chargrams = false;
    int length = 3;
    bool spaces = false;
    QString middle;
    bool hyphenBreaks = true;
    bool atEnd = false;
    bool atStart = false;
    QString header;
    bool caseInsensitive = false;

    void apply(CharCensus &c) const
    {
        c.analysis = chargrams ? TMyAnalysis::chargrams : TMyAnalysis::characters;
        c.chargram_length = length;
        c.allow_spaces_in_chargrams = spaces;
        c.li.middle_chars = middle;
        c.li.hyphen_breaks = hyphenBreaks;
        c.li.allow_at_end = atEnd;
        c.li.allow_at_start = atStart;
        c.header_to_cut = header;
        c.case_insensitive = caseInsensitive;
        c.PrepareRun();
    }
};

// The text after the header cut and upper-casing.
QString prepared(QString text, const Settings &s)
{
    if (!s.header.isEmpty()) {
        const qsizetype at = text.indexOf(s.header);
        if (at >= 0)
            text = text.mid(at + 1);
    }
    if (s.caseInsensitive) {
        // Lone surrogates stay as they are.
        QString upper;
        for (const QString &part : text.split(QChar(0xD800)))
            upper += part.toUpper() + QChar(0xD800);
        upper.chop(1);
        text = upper;
    }
    return text;
}

// The steps as written, on the whole text at once.
std::string reference(QString text, const Settings &s)
{
    text = prepared(text, s);
    const qsizetype n = text.size();
    std::vector<std::uint16_t> k(std::size_t(n) + 2, 0);
    GetStringTypes(0x0409, text, k.data());
    HandleMiddleCharsInNumbers(false, text, k.data());
    HandleMiddleChars(text, k.data(), MiddleCharsOf(s.middle, s.hyphenBreaks), s.atEnd, s.atStart);
    const char16_t *w = reinterpret_cast<const char16_t *>(text.constData());
    auto letter = [&](qsizetype j) { return (k[std::size_t(j)] & C1_ALPHA) != 0; };
    if (!s.chargrams) {
        std::map<unsigned, std::int64_t> counts;
        std::map<std::pair<unsigned, int>, std::int64_t> positions;
        int p = 0;
        for (qsizetype i = 0; i < n; ++i) {
            ++counts[w[i]];
            p = letter(i) ? p + 1 : 0;
            if (letter(i) && p <= 10)
                ++positions[{w[i], p}];
        }
        std::string units, pos;
        for (auto [c, v] : counts)
            units += (units.empty() ? "" : " ") + unitText(c) + "=" + std::to_string(v);
        for (auto [key, v] : positions)
            pos += (pos.empty() ? "" : " ") + unitText(key.first) + "@" +
                   std::to_string(key.second) + (v > 1 ? "=" + std::to_string(v) : "");
        return units + (pos.empty() ? "" : " | " + pos);
    }
    auto word = [&](qsizetype j) { return letter(j) || (s.spaces && w[j] == u' '); };
    std::map<std::pair<QString, int>, std::int64_t> grams;
    const qsizetype L = s.length;
    for (qsizetype i = 0; i < n; ++i) {
        if (!word(i))
            continue;
        qsizetype j = i;
        while (j < n && j < i + L && word(j))
            ++j;
        if (j - i < L)
            continue;
        int pos;
        if (i == 0 || !word(i - 1) || w[i] == u' ')
            pos = 0;
        else if (i + L >= n || !letter(i + L) || w[i + L - 1] == u' ')
            pos = 2;
        else
            pos = 1;
        QString g = text.mid(i, L);
        g.replace(u' ', u'_');
        ++grams[{g, pos}];
    }
    std::string out;
    for (auto &[key, v] : grams)
        out += (out.empty() ? "" : " ") + key.first.toStdString() + "/" + "IMF"[key.second] + "=" +
               std::to_string(v);
    return out;
}

std::string countedBy(CharCensus &c, const Settings &s)
{
    if (s.chargrams)
        return dumpChargrams(c);
    return dumpCharacters(c, false);
}

enum class Encoding { Utf16LE, Utf16BE, Utf8Mark, Utf8, Cp1252 };

QString randomText(std::mt19937 &rng, Encoding e)
{
    std::vector<std::u16string> parts = {u"a",  u"b",  u"e",    u"'",      u"-",
                                         u" ",  u" ",  u".",    u"3",      u"don't",
                                         u"l'", u"\t", u"\r\n", u"\u00E9", u"\u00DF"};
    if (e != Encoding::Cp1252) {
        parts.push_back(u"\U0001D400"); // a letter outside the BMP
        parts.push_back(u"e\u0301");    // a combining mark
        parts.push_back(u"\u2019");
    }
    if (e == Encoding::Utf16LE || e == Encoding::Utf16BE)
        parts.push_back(std::u16string(1, char16_t(0xD800))); // a lone surrogate
    QString text;
    const int n = 1 + int(rng() % 60);
    for (int i = 0; i < n; ++i) {
        const std::u16string &p = parts[rng() % parts.size()];
        text.append(QStringView(p.data(), qsizetype(p.size())));
    }
    if (e == Encoding::Utf8)
        text.append(QChar(0xE9)); // not plain ASCII
    return text;
}

QByteArray encode(const QString &text, Encoding e)
{
    switch (e) {
    case Encoding::Utf16LE:
        return utf16le(text);
    case Encoding::Utf16BE:
        return utf16be(text);
    case Encoding::Utf8Mark:
        return QByteArray("\xEF\xBB\xBF") + text.toUtf8();
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Cp1252:
        break;
    }
    return text.toLatin1();
}

// The text the census sees: a UTF-8 mark stays as U+FEFF.
QString seenText(const QString &text, Encoding e)
{
    return e == Encoding::Utf8Mark ? QChar(0xFEFF) + text : text;
}

} // namespace

TEST(CensusReference, AgreesWhateverTheEncodingAndTheCuts)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("t.txt"));
    // One census per way of reading, reused (a fresh census takes its tables from new memory).
    CharCensus whole;
    CharCensus pieces[4];
    const qint64 pieceSizes[4] = {1, 2, 3, 7};
    CharCensus blocks[3];
    const qint64 blockSizes[3] = {3, 5, 64};
    for (int i = 0; i < 4; ++i)
        pieces[i].setPieceBytes(pieceSizes[i]);
    for (int i = 0; i < 3; ++i) {
        blocks[i].setBlockBytes(blockSizes[i]);
        blocks[i].setPieceBytes(2);
    }
    // The text kept for display, whole or up to a limit.
    const qsizetype shownUnits[3] = {1 << 20, 7, 1 << 20};
    for (int i = 0; i < 3; ++i)
        blocks[i].setLastTextLimit(shownUnits[i]);
    std::mt19937 rng(2024);
    for (int round = 0; round < 200; ++round) {
        const auto e = Encoding(rng() % 5);
        Settings s;
        s.chargrams = rng() % 2;
        s.length = 2 + int(rng() % 4);
        s.spaces = rng() % 2;
        s.middle = rng() % 3 ? QStringLiteral("'") : QString();
        s.hyphenBreaks = rng() % 2;
        s.atEnd = rng() % 4 == 0;
        s.atStart = rng() % 4 == 0;
        s.header = rng() % 4 == 0 ? QStringLiteral("b'") : QString();
        s.caseInsensitive = rng() % 4 == 0;
        const QString text = randomText(rng, e);
        const QByteArray bytes = encode(text, e);
        if (bytes.size() < 3)
            continue;
        const std::string expected = reference(seenText(text, e), s);
        SCOPED_TRACE("round " + std::to_string(round) + " text " + text.toStdString());

        s.apply(whole);
        ASSERT_TRUE(whole.AnalyseBuffer(bytes));
        ASSERT_EQ(countedBy(whole, s), expected);
        const QString shown = prepared(seenText(text, e), s);
        ASSERT_EQ(whole.last_text(), shown);

        for (int i = 0; i < 4; ++i) {
            s.apply(pieces[i]);
            ASSERT_TRUE(pieces[i].AnalyseBuffer(bytes));
            ASSERT_EQ(countedBy(pieces[i], s), expected) << "pieces of " << pieceSizes[i];
        }

        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        f.close();
        for (int i = 0; i < 3; ++i) {
            s.apply(blocks[i]);
            ASSERT_EQ(blocks[i].AnalyseFile(file), CharCensus::FileOutcome::Analysed);
            ASSERT_EQ(blocks[i].files_processed, 1);
            ASSERT_EQ(countedBy(blocks[i], s), expected) << "blocks of " << blockSizes[i];
            // A file's text is decoded again when asked for.
            ASSERT_EQ(blocks[i].last_text(), shown.left(shownUnits[i]))
                << "blocks of " << blockSizes[i];
        }
    }
}

// The counts of several texts add up over a run.
TEST(CensusReference, CountsGrowOverTheFilesOfARun)
{
    CharCensus census;
    census.PrepareRun();
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(census.AnalyseBuffer("abc"));
    EXPECT_EQ(census.CharacterCount(u'b'), 3);
    EXPECT_EQ(census.PositionCount(2, u'b'), 3);
    census.PrepareRun();
    EXPECT_EQ(census.CharacterCount(u'b'), 0);
}

// A text larger than a block is taken for UTF-8 on its first block and checked as it is read;
// one that turns out otherwise is counted again from its code page, as if judged whole.
TEST(CensusReference, ATextThatIsNotUtf8AfterAllIsCountedAgain)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("t.txt"));
    const struct
    {
        const char *name;
        QByteArray bytes;
        bool utf8;
    } texts[] = {
        {"utf8_throughout",
         QByteArray("l'homme caf\xC3\xA9 don't ") + QByteArray(40, 'x') +
             QByteArray(" \xC3\xA9t\xC3\xA9"),
         true},
        {"latin1_later",
         QByteArray("l'homme caf\xC3\xA9 don't ") + QByteArray(40, 'x') +
             QByteArray(" \xE9t\xE9 fin"),
         false},
        {"ascii_throughout", QByteArray("l'homme don't ") + QByteArray(40, 'x'), false},
        {"cut_sequence_at_the_end", QByteArray("caf\xC3\xA9 ") + QByteArray(40, 'y') + "\xC3",
         false},
    };
    CharCensus judgedWhole, guessed;
    judgedWhole.setBlockBytes(1 << 20);
    guessed.setBlockBytes(8);
    for (const auto &t : texts) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(t.bytes);
        f.close();
        for (CharCensus *c : {&judgedWhole, &guessed}) {
            c->li.middle_chars = QStringLiteral("'");
            c->PrepareRun();
            ASSERT_EQ(c->AnalyseFile(file), CharCensus::FileOutcome::Analysed) << t.name;
            EXPECT_EQ(c->UTF8_Texts, t.utf8 ? 1 : 0) << t.name;
        }
        EXPECT_EQ(dumpCharacters(guessed), dumpCharacters(judgedWhole)) << t.name;
        EXPECT_EQ(guessed.last_text(), judgedWhole.last_text()) << t.name;
    }
}

// Long texts mostly below U+0100, which are counted sixteen units at a time, with what leaves
// that path now and then: middle characters and hyphens on either side of a block's edge,
// units from U+0100 on, surrogate pairs and a lone surrogate. Counted in blocks and unit by
// unit, in pieces of several sizes, both must give the reference counts; a text taken for
// UTF-8 and then counted again from its code page takes its counts back through both as well.
TEST(CensusReference, SixteenUnitBlocksCountAsUnitByUnit)
{
    const std::u16string common = u"aeiolnrstu''--  ..,3\u00E9\u00E0\u00DF\u00D7\u00AB\u00A0\t\n";
    const std::u16string rare[] = {u"\u0101", u"\u4E00", u"\U0001D400", u"\xD800", u"\u2019"};
    std::mt19937 rng(4242);
    CharCensus census;
    for (int round = 0; round < 24; ++round) {
        Settings s;
        s.middle = round % 3 != 0 ? QStringLiteral("'") : QString();
        s.hyphenBreaks = round % 2 == 0;
        s.atEnd = round % 4 == 1;
        s.atStart = round % 4 == 2;
        QString text;
        const int n = 300 + int(rng() % 3000);
        while (text.size() < n) {
            if (rng() % 40 == 0) {
                const std::u16string &r = rare[rng() % std::size(rare)];
                text.append(QStringView(r.data(), qsizetype(r.size())));
            } else {
                text.append(QChar(common[rng() % common.size()]));
            }
        }
        const std::string expected = reference(text, s);
        SCOPED_TRACE("round " + std::to_string(round));
        for (const bool blocks : {true, false}) {
            for (const qint64 piece : {qint64(5), qint64(97), qint64(1) << 20}) {
                census.setVectorCounting(blocks);
                census.setPieceBytes(piece);
                s.apply(census);
                ASSERT_TRUE(census.AnalyseBuffer(utf16le(text)));
                ASSERT_EQ(dumpCharacters(census, false), expected)
                    << (blocks ? "blocks" : "unit by unit") << ", pieces of " << piece;
            }
        }
    }
    // Taken for UTF-8 on its first block, then found to be Latin-1: the counts of the blocks
    // read so far are taken back and the text counted again.
    const QByteArray latin1 = QByteArray("l'homme caf\xC3\xA9 ").repeated(200) + "fin\xE9";
    Settings s;
    s.middle = QStringLiteral("'");
    std::string counts[2];
    for (const bool blocks : {true, false}) {
        CharCensus c;
        c.setVectorCounting(blocks);
        c.setBlockBytes(256);
        s.apply(c);
        ASSERT_TRUE(c.AnalyseBuffer(latin1));
        EXPECT_EQ(c.UTF8_Texts, 0);
        counts[blocks] = dumpCharacters(c, false);
    }
    EXPECT_EQ(counts[true], counts[false]);
    EXPECT_EQ(counts[true], reference(QString::fromLatin1(latin1), s));
}

// Enough distinct chargrams for the index to grow several times, the last into huge pages.
TEST(CensusReference, AGrowingChargramIndexKeepsEveryCount)
{
    std::mt19937 rng(77);
    QString text;
    while (text.size() < 250000) {
        const int length = 3 + int(rng() % 6);
        for (int j = 0; j < length; ++j)
            text.append(QChar(char16_t(rng() % 2 ? u'a' + rng() % 26 : 0xE0 + rng() % 31)));
        text.append(u' ');
    }
    Settings s;
    s.chargrams = true;
    CharCensus census;
    s.apply(census);
    ASSERT_TRUE(census.AnalyseBuffer(utf16le(text)));
    EXPECT_GT(census.FillChargramRows(), 40000); // an index of 131072 slots or more
    EXPECT_EQ(dumpChargrams(census), reference(text, s));
}
