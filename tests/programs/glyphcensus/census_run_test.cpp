// A run's control: stopping, yielding, the chargram memory budget, files that cannot be read.

#include "tests/programs/glyphcensus/census_support.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <random>
#include <string_view>
#include <unistd.h>

using namespace censustest;

namespace {

// Installs a yield routine for the test's lifetime.
class YieldHook
{
public:
    explicit YieldHook(std::function<void()> hook) { Global_YieldProcessProc = std::move(hook); }
    ~YieldHook() { Global_YieldProcessProc = nullptr; }
};

QByteArray words(qsizetype bytes)
{
    QByteArray out;
    out.reserve(bytes);
    while (out.size() < bytes)
        out += "lorem ipsum dolor sit amet, ";
    return out;
}

} // namespace

TEST(CensusRun, StopEndsTheTextAtOnceAndTheRunAfterIt)
{
    CharCensus census;
    census.setYieldInterval(0); // every point that looks at Stop yields
    census.PrepareRun();
    // Stop at the first yield once counting has begun.
    YieldHook hook([&] {
        if (census.CharacterCount(u'l') > 0)
            census.RequestStop();
    });
    const QByteArray text = words(4 << 20);
    EXPECT_TRUE(census.AnalyseBuffer(text)); // counted as far as it got
    std::int64_t counted = 0;
    for (unsigned c = 0; c < 65536; ++c)
        counted += census.CharacterCount(char16_t(c));
    EXPECT_GT(counted, 0);
    EXPECT_LT(counted, text.size() / 4);
    EXPECT_FALSE(census.AnalyseBuffer(text));
    census.PrepareRun();
    EXPECT_FALSE(census.StopRequested());
}

// A text taken for UTF-8 on its first block that turns out not to be is counted again in the
// code page. A Stop while the first count is taken back or the text counted again keeps what
// had been counted: the new count goes as far as the first one did.
TEST(CensusRun, StopWhileCountingAgainKeepsWhatWasCounted)
{
    const QByteArray text = QByteArray(200, 'a') + "\xE9" + QByteArray(100, 'b');
    CharCensus census;
    census.setBlockBytes(64);
    census.setPieceBytes(16);
    census.setYieldInterval(0);
    census.PrepareRun();
    std::int64_t most = 0;
    YieldHook hook([&] {
        const std::int64_t a = census.CharacterCount(u'a');
        if (a < most) // taking back
            census.RequestStop();
        most = std::max(most, a);
    });
    EXPECT_TRUE(census.AnalyseBuffer(text));
    EXPECT_TRUE(census.StopRequested());
    EXPECT_EQ(most, 200);
    EXPECT_EQ(census.CharacterCount(u'a'), 200);
    EXPECT_EQ(census.CharacterCount(u'\u00E9'), 1);
    EXPECT_EQ(census.CharacterCount(u'\uFFFD'), 0);
    EXPECT_GT(census.CharacterCount(u'b'), 0);
}

// The counting looks at the yield routine after a bounded stretch of text, and yields at
// most once per interval however often it looks.
TEST(CensusRun, YieldsAreThrottled)
{
    for (auto mode : {TMyAnalysis::characters, TMyAnalysis::chargrams}) {
        const QByteArray text = words(1 << 20);
        {
            // Interval 0: every look yields.
            CharCensus census;
            census.analysis = mode;
            census.setYieldInterval(0);
            census.PrepareRun();
            auto counted = [&] {
                std::int64_t sum = 0;
                for (char16_t c : std::u16string_view(u"lorem ipsudta,")) // the text's units
                    sum += census.CharacterCount(c);
                return sum;
            };
            int looks = 0;
            std::int64_t last = 0, longestStretch = 0;
            YieldHook hook([&] {
                ++looks;
                const std::int64_t now = counted();
                longestStretch = std::max(longestStretch, now - last);
                last = now;
            });
            ASSERT_TRUE(census.AnalyseBuffer(text));
            EXPECT_GE(looks, text.size() / 65536) << int(mode);
            if (mode == TMyAnalysis::characters) {
                EXPECT_LE(longestStretch, 16384);
            }
        }
        {
            // The default interval: fewer yields than looks, never more than one per 20 ms.
            CharCensus census;
            census.analysis = mode;
            census.PrepareRun();
            int yields = 0;
            QElapsedTimer clock;
            clock.start();
            YieldHook hook([&] { ++yields; });
            ASSERT_TRUE(census.AnalyseBuffer(text));
            EXPECT_GE(yields, 1);
            EXPECT_LE(yields, clock.elapsed() / 20 + 2);
        }
    }
}

// With spaces allowed and long chargrams the table would grow with the text; past its budget
// the run stops and keeps what it counted.
TEST(CensusRun, ChargramBudgetStopsTheRun)
{
    CharCensus census;
    census.analysis = TMyAnalysis::chargrams;
    census.chargram_length = 200;
    census.allow_spaces_in_chargrams = true;
    census.setChargramMemoryBudget(1 << 20);
    census.PrepareRun();
    std::mt19937 rng(3);
    QByteArray text;
    for (int i = 0; i < 200000; ++i)
        text += "abcdefgh "[rng() % 9];
    EXPECT_TRUE(census.AnalyseBuffer(text));
    EXPECT_TRUE(census.ChargramBudgetExceeded());
    EXPECT_TRUE(census.StopRequested());
    EXPECT_GT(census.CharGramTree.BytesUsed(), 1 << 20);
    EXPECT_LT(census.CharGramTree.BytesUsed(), (1 << 20) + 4096);
    const qsizetype rows = census.FillChargramRows();
    EXPECT_GT(rows, 1000);
    EXPECT_EQ(census.CharGramList.total_chargrams, rows); // all distinct, once each
    census.PrepareRun();
    EXPECT_FALSE(census.ChargramBudgetExceeded());
    EXPECT_EQ(census.CharGramTree.Count(), 0);
}

TEST(CensusRun, FilesThatCannotBeAnalysed)
{
    QTemporaryDir dir;
    auto write = [&](const char *name, const QByteArray &bytes) {
        QFile f(dir.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    CharCensus census;
    census.PrepareRun();
    using O = CharCensus::FileOutcome;
    EXPECT_EQ(census.AnalyseFile(dir.filePath(QStringLiteral("missing.txt"))), O::FailedToRead);
    EXPECT_EQ(census.AnalyseFile(dir.path()), O::FailedToRead);
    EXPECT_EQ(census.AnalyseFile(write("empty.txt", {})), O::Empty);
    EXPECT_EQ(census.files_processed, 0);
    EXPECT_EQ(census.AnalyseFile(write("two.txt", "ab")), O::Analysed);
    EXPECT_EQ(census.files_processed, 1);
    EXPECT_EQ(census.CharacterCount(u'a'), 0);
    if (geteuid() != 0) {
        const QString locked = write("locked.txt", "abc");
        QFile::setPermissions(locked, {});
        EXPECT_EQ(census.AnalyseFile(locked), O::FailedToRead);
    }
    EXPECT_EQ(census.AnalyseFile(write("ok.txt", "abc")), O::Analysed);
    EXPECT_EQ(census.files_processed, 2);
}

TEST(ChargramRows, TotalsTextsAndSorting)
{
    CharCensus census;
    census.analysis = TMyAnalysis::chargrams;
    census.PrepareRun();
    ASSERT_TRUE(census.AnalyseBuffer("cat cat scat"));
    ASSERT_EQ(census.FillChargramRows(), 3); // cat/I, sca/I, cat/F
    EXPECT_EQ(census.CharGramList.total_chargrams, 4);
    const TCharGramRec &first = census.CharGramList.Row(0);
    EXPECT_EQ(ChargramRowText(first, 4), QStringLiteral("cat\t2\t") + ChargramPercentText(2, 4) +
                                             u'\t' + WordPositionText(word_initial));

    auto order = [&] {
        std::string out;
        for (int i = 0; i < census.CharGramList.Count(); ++i) {
            const TCharGramRec &r = census.CharGramList.Row(i);
            out += r.chargram.toStdString() + "IMF"[r.word_position] + std::to_string(r.freq) + " ";
        }
        return out;
    };
    census.CharGramList.SortForHeaderColumn(1); // chargram, toggled to descending
    EXPECT_EQ(order(), "scaI1 catI2 catF1 ");
    census.CharGramList.SortForHeaderColumn(1); // ascending
    EXPECT_EQ(order(), "catI2 catF1 scaI1 ");
    census.CharGramList.SortForHeaderColumn(2); // frequency, descending
    EXPECT_EQ(order(), "catI2 catF1 scaI1 ");
    census.CharGramList.SortForHeaderColumn(4); // position, ascending, then frequency
    EXPECT_EQ(order(), "catI2 scaI1 catF1 ");
}

// Short chargrams are counted by a packed key and longer ones by their text, in one index: the
// two kinds never meet, and a cleared tree walks no freed record and starts its index afresh.
TEST(ChargramTree, ShortAndLongChargramsAndAClear)
{
    TCharGramTree tree;
    TCharGramList list;
    auto rows = [&] {
        list.Clear();
        tree.CharGramList = &list;
        tree.Traverse();
        std::string out;
        for (int i = 0; i < list.Count(); ++i) {
            const TCharGramRec &r = list.Row(i);
            out += r.chargram.toStdString() + "IMF"[r.word_position] + std::to_string(r.freq) + " ";
        }
        return out;
    };
    const struct
    {
        const char16_t *gram;
        TInitialMedialFinal position;
    } counts[] = {{u"ab", word_initial},  {u"ab", word_final},
                  {u"abc", word_medial},  {u"ab", word_initial},
                  {u"abcd", word_medial}, {u"a_b", word_initial},
                  {u"abc", word_medial},  {u"\u00E9\u2019x", word_final},
                  {u"abcd", word_medial}, {u"a", word_initial},
                  {u"abcde", word_final}};
    int added = 0;
    for (const auto &c : counts)
        added += tree.CountChargram(QStringView(c.gram), c.position);
    EXPECT_EQ(added, 8);
    EXPECT_EQ(rows(), "aI1 a_bI1 abI2 abF1 abcM2 abcdM2 abcdeF1 \u00E9\u2019xF1 ");
    EXPECT_EQ(list.total_chargrams, 11);

    tree.Clear();
    EXPECT_EQ(rows(), "");
    EXPECT_EQ(list.total_chargrams, 0);
    EXPECT_TRUE(tree.CountChargram(u"abc", word_medial));
    EXPECT_TRUE(tree.CountChargram(u"abcd", word_medial));
    EXPECT_FALSE(tree.CountChargram(u"abc", word_medial));
    EXPECT_EQ(rows(), "abcM2 abcdM1 ");
}
