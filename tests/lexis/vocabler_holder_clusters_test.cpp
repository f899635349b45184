// Cluster and phrase-frame word lists of the word-list holder, made from a small index whose
// clusters are known by construction: every cluster is three words ending a sentence.

#include "framework/batch_procs.h"
#include "lexis/index_contexts.h"
#include "lexis/vocabler_holder.h"
#include "model/stats_unit.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/zip/zip_archive.h"
#include "runtime/streams.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"
#include "tests/support/text_literals.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <gtest/gtest.h>
#include <map>
#include <stdexcept>
#include <string>

namespace vocabler_holder_clusters_test {

// Three texts: the first and third share "a b c"; the second has no word met twice.
const QStringList kThreeTexts{
    QStringLiteral("a b c . a b c . a d c . a d c ."),
    QStringLiteral("u v w ."),
    QStringLiteral("a b c . a b c . p q r . p q r . p s r . p s r ."),
};

// An entry as the test compares it: word, frequency, texts and the words joined under it.
struct Row
{
    std::int32_t freq;
    std::int32_t texts;
    std::vector<std::string> joined;
    bool operator==(const Row &) const = default;
};
using Rows = std::map<std::string, Row>;

void PrintTo(const Row &r, std::ostream *os)
{
    *os << r.freq << "/" << r.texts << " [";
    for (const std::string &w : r.joined)
        *os << w << ";";
    *os << "]";
}

Rows rowsOf(const TLXVocabler *list)
{
    Rows rows;
    if (!list)
        return rows;
    for (int i = 0; i < list->Count(); ++i) {
        const TVocablerEntry *e = list->At(i);
        if (!e)
            continue;
        std::vector<std::string> joined;
        for (const auto &form : e->Joins())
            joined.push_back(form->MainWordOnly().toStdString());
        std::sort(joined.begin(), joined.end());
        rows[e->data.word.toStdString()] = Row{e->data.freq, e->data.n_texts, joined};
    }
    return rows;
}

struct ClusterSettings
{
    bool perText = false;
    bool noFrames = false;
    bool excludeStop = false;
    bool numbersRemoved = false;
    bool dispersion = false;
};

class HolderClusters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        global_panic_state = 0;
        global_batch_rec = TBatchProceduresRec{};
        TVocablerIndexSettings s{};
        GetVocablerIndexSettings(&s);
        lx::putInt32(s.bytes, lxindex::MinFrequencyLoading, 1);
        SetVocablerIndexSettings(s);
    }
    void TearDown() override
    {
        global_panic_state = 0;
        global_batch_rec = TBatchProceduresRec{};
        Global_batch_mode = false;
    }

    // Writes an index of the texts (words split by blanks; "." ends the sentence of the word
    // before it) and opens it in a new holder.
    void open(const QStringList &texts, bool withStats = true, bool unicode = false)
    {
        // A new name each time: making an index over an existing one extends it.
        ++indexes;
        const QString name = home.file(QStringLiteral("corpus%1.tokens").arg(indexes));
        {
            T_WholeVocablerHolder maker;
            TIndexHandler h(&maker, 0, name, maker.StatsList(),
                            maker.MainListOfKind(lxlist::IndexWordList));
            ASSERT_TRUE(h.LoadedTheFiles());
            ASSERT_TRUE(h.ReadyToStartComputing());
            std::int32_t newTypes = 0;
            std::int32_t running = 0;
            for (int t = 0; t < texts.size(); ++t) {
                h.SetRunningWordsAtFileStart(running);
                TOne_text_stats_rec one;
                one.file_name = QStringLiteral("text%1.txt").arg(t + 1);
                one.SetInt(lxstats::Size, 100);
                maker.StatsList()->AddText(one);
                const QStringList words = texts[t].split(u' ', Qt::SkipEmptyParts);
                for (int i = 0; i < words.size(); ++i) {
                    if (words[i] == u".")
                        continue;
                    const bool ends = i + 1 < words.size() && words[i + 1] == u".";
                    ++running;
                    ASSERT_TRUE(h.HandleAWord(newTypes, words[i], ends ? lxindex::SentenceEnd : 0,
                                              running, i * 4, t + 1));
                }
                ASSERT_TRUE(h.MakeLastEntryEOT());
            }
            h.SetIndexHandlerUnicode(unicode);
            ASSERT_TRUE(h.Save());
        }
        if (!withStats) {
            ASSERT_TRUE(QFile::remove(home.file(QStringLiteral("corpus%1.stats").arg(indexes))));
        }
        holder = std::make_unique<T_WholeVocablerHolder>();
        ASSERT_TRUE(holder->StartAnIndexHandler(name, 2));
        ASSERT_TRUE(holder->IndexHandler()->LoadedTheFiles());
    }

    // Three-word clusters of frequency 2 or more, of words however frequent, ending at a
    // sentence's end.
    static void setSettings(const ClusterSettings &c)
    {
        TVocablerIndexSettings s{};
        GetVocablerIndexSettings(&s);
        lx::putInt32(s.bytes, lxindex::ClusterSizeMin, 3);
        lx::putInt32(s.bytes, lxindex::ClusterSizeMax, 3);
        lx::putInt32(s.bytes, lxindex::MinFrequencyComputing, 2);
        const float percent = 100.0f;
        std::memcpy(s.bytes + lxindex::WorkingPercentMax, &percent, sizeof percent);
        s.bytes[lxindex::ClustersPerText] = c.perText;
        s.bytes[lxindex::NoPhraseFrames] = c.noFrames;
        s.bytes[lxindex::ExcludeStopClusters] = c.excludeStop;
        s.bytes[lxindex::Dispersion] = c.dispersion;
        TRelation_settings32 r{};
        std::memcpy(&r, s.bytes + lxindex::RelationshipSettings, sizeof r);
        r.stop_at = 2;
        r.numbers_removed = c.numbersRemoved;
        std::memcpy(s.bytes + lxindex::RelationshipSettings, &r, sizeof r);
        SetVocablerIndexSettings(s);
    }

    void expectNotBusy() const
    {
        EXPECT_FALSE(Global_Busy_Dont_Show_Data);
        EXPECT_EQ(holder->StatsList()->busy, 0);
        EXPECT_EQ(holder->MainListOfKind(lxlist::WordList)->busy, 0);
        EXPECT_EQ(holder->MainListOfKind(lxlist::IndexWordList)->busy, 0);
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
    std::unique_ptr<T_WholeVocablerHolder> holder;
    int indexes = 0;
};

Row plain(std::int32_t freq, std::int32_t texts)
{
    return Row{freq, texts, {}};
}

} // namespace vocabler_holder_clusters_test

using namespace vocabler_holder_clusters_test;

// The corpus's clusters become the main list, each with its size as its category, and the
// notes say what was computed. One text with per-text clusters is the whole corpus.
TEST_F(HolderClusters, WholeCorpusClustersBecomeTheMainList)
{
    struct Case
    {
        QStringList texts;
        bool perText;
        Rows want;
        bool noted;
    };
    const Case cases[] = {
        {kThreeTexts,
         false,
         {{"a b c", plain(4, 2)},
          {"a d c", plain(2, 1)},
          {"p q r", plain(2, 1)},
          {"p s r", plain(2, 1)}},
         true},
        {{kThreeTexts[0]}, true, {{"a b c", plain(2, 1)}, {"a d c", plain(2, 1)}}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.texts.size());
        open(c.texts);
        setSettings({.perText = c.perText, .noFrames = true});
        int events = 0;
        ASSERT_TRUE(holder->ComputeClusters([&](T_WholeVocablerHolder &) { ++events; }));
        EXPECT_EQ(events, 0);
        const TLXVocabler *list = holder->MainListOfKind(lxlist::WordList);
        EXPECT_EQ(rowsOf(list), c.want);
        for (int i = 0; i < list->Count(); ++i)
            EXPECT_EQ(list->At(i)->GetCategory(), QStringLiteral("3"));
        EXPECT_EQ(holder->ListType(), lxlist::WordList);
        const QString notes = holder->MainNotes().join(u'\n');
        EXPECT_EQ(notes.contains(QStringLiteral("Procedure: Clusters")), c.noted)
            << notes.toStdString();
        expectNotBusy();
    }
}

// The lists keep every character of the index's words (a UTF-16 index's Greek, an 8-bit index's
// Latin-1 letters), and carry each cluster's dispersion over its places only when asked.
TEST_F(HolderClusters, ListsKeepTheWordsAndTakeDispersionWhenAsked)
{
    for (const bool unicode : {false, true}) {
        const QString greek = unicode ? lxtest::q16(u"\u03bb\u03bc \u00e9 \u03bd")
                                      : lxtest::q16(u"\u00e9t\u00e9 \u00f1 \u00fc");
        SCOPED_TRACE(unicode);
        // Each cluster once in each text, at a start and further on.
        open({QStringLiteral("a b c . ") + greek + QStringLiteral(" ."),
              greek + QStringLiteral(" . a b c .")},
             true, unicode);
        setSettings({.noFrames = true, .dispersion = unicode});
        ASSERT_TRUE(holder->ComputeClusters());
        const TLXVocabler *list = holder->MainListOfKind(lxlist::WordList);
        EXPECT_EQ(list->StringKind(), 4);
        // Each cluster's places: text from 1 and the position of its first word.
        std::map<std::string, TNeighbourRec> places;
        places["a b c"].places = {{1, 0}, {2, 16}};
        places[greek.toStdString()].places = {{1, 16}, {2, 0}};
        ASSERT_EQ(list->Count(), 2);
        for (int i = 0; i < list->Count(); ++i) {
            const TVocablerEntry &e = *list->At(i);
            ASSERT_TRUE(places.contains(e.data.word.toStdString())) << i;
            EXPECT_FLOAT_EQ(e.data.dispersion,
                            unicode ? NeighbourDispersion(*holder->StatsList(),
                                                          places[e.data.word.toStdString()])
                                    : 0.0f);
            if (unicode) {
                EXPECT_GT(e.data.dispersion, 0.0f); // the value is no trivial 0
            }
        }
    }
}

// Frames are entries of their own with the clusters that share them joined under them; a
// cluster that shares its frame with no other stays on its own.
TEST_F(HolderClusters, PhraseFramesTakeTheirClusters)
{
    open(kThreeTexts);
    setSettings({});
    ASSERT_TRUE(holder->ComputeClusters());
    const Rows want{
        {"a * c", Row{6, 0, {"a b c", "a d c"}}},
        {"p * r", Row{4, 0, {"p q r", "p s r"}}},
    };
    EXPECT_EQ(rowsOf(holder->MainListOfKind(lxlist::WordList)), want);
}

// Per-text clusters over three texts: each text's list gets the frames of its own clusters
// only, so the third text's "a b c" is joined under no frame of the first text's list; the
// event sees the lists, and an empty one stays empty.
TEST_F(HolderClusters, PerTextFramesStayInTheirOwnList)
{
    open(kThreeTexts);
    setSettings({.perText = true});
    std::vector<Rows> seen;
    const bool result = holder->ComputeClusters([&](T_WholeVocablerHolder &h) {
        for (int i = 0; i < h.TempClusterVocablerCount(); ++i)
            seen.push_back(rowsOf(h.TempClusterVocabler(i)));
    });
    const std::vector<Rows> want{
        {{"a * c", Row{4, 1, {"a b c", "a d c"}}}},
        {},
        {{"a b c", plain(2, 1)}, {"p * r", Row{4, 1, {"p q r", "p s r"}}}},
    };
    EXPECT_EQ(seen, want);
    // The main list is left as it was: empty.
    EXPECT_FALSE(result);
    EXPECT_EQ(holder->MainListOfKind(lxlist::WordList)->Count(), 0);
    expectNotBusy();
}

// A cluster holding "#" is kept unless numbers are left out; one holding a stop-listed word
// is left out only when asked and a stop list is in use.
TEST_F(HolderClusters, NumbersAndStopListedClusters)
{
    const tool_type tool = current_tool_var;
    open({QStringLiteral("a # c . a # c . a of c . a of c . a b c . a b c .")});
    holder->LemMatchStopRelLists().SetWords(lmsrStop, {QStringLiteral("of")});
    struct Case
    {
        bool numbersRemoved;
        bool excludeStop;
        bool stopInUse;
        std::vector<std::string> want;
    };
    const std::string hash = "a # c", of = "a of c", abc = "a b c";
    const Case cases[] = {
        {false, false, true, {hash, abc, of}},
        {true, false, true, {abc, of}},
        {false, true, true, {hash, abc}},
        {false, true, false, {hash, abc, of}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.numbersRemoved << c.excludeStop << c.stopInUse);
        TLMSRLoadedRec rec{};
        rec.in_use = c.stopInUse;
        SetLemmaMatchStopRelLoaded(current_tool_var, lmsrStop, rec);
        setSettings(
            {.noFrames = true, .excludeStop = c.excludeStop, .numbersRemoved = c.numbersRemoved});
        ASSERT_TRUE(holder->ComputeClusters());
        std::vector<std::string> got;
        for (const auto &[word, row] : rowsOf(holder->MainListOfKind(lxlist::WordList)))
            got.push_back(word);
        EXPECT_EQ(got, c.want);
    }
    SetLemmaMatchStopRelLoaded(tool, lmsrStop, TLMSRLoadedRec{});
}

// Per-text clusters of an index without its statistics make no list to become the main list:
// the run throws for its caller, and the lists are no longer busy.
TEST_F(HolderClusters, NoListForTheMainListThrows)
{
    open(kThreeTexts, false);
    setSettings({.perText = true});
    try {
        (void)holder->ComputeClusters();
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error &e) {
        EXPECT_STREQ(e.what(), "clusters went wrong");
    }
    expectNotBusy();
}

// Per-text lists are saved as a batch: a list without entries is skipped, so the batch numbers
// are the lists' places from 1 with a gap; zipped, the lists go into "<index> cluster lists".
// The lists are the holder's again afterwards.
TEST_F(HolderClusters, PerTextListsSavedAsABatch)
{
    open(kThreeTexts);
    setSettings({.perText = true});
    const Rows third{{"a b c", plain(2, 1)}, {"p * r", Row{4, 1, {"p q r", "p s r"}}}};
    const QStringList names{QStringLiteral("text1 Clusters.lst"),
                            QStringLiteral("text3 Clusters.lst")};
    for (const bool zip : {false, true}) {
        SCOPED_TRACE(zip);
        const QString out = home.file(QStringLiteral("out%1").arg(zip));
        ASSERT_TRUE(QDir().mkpath(out));
        global_batch_rec = TBatchProceduresRec{};
        global_batch_rec.BatchRootFolder = out;
        global_batch_rec.Zip_Too = zip;
        std::vector<std::int32_t> numbers;
        global_batch_rec.OnProgressing = [&numbers](std::int32_t n) { numbers.push_back(n); };
        bool saved = false;
        (void)holder->ComputeClusters(
            [&saved](T_WholeVocablerHolder &h) { saved = h.SaveTempClusterVocablers(); });
        EXPECT_TRUE(saved);
        EXPECT_EQ(numbers, (std::vector<std::int32_t>{1, 3}));
        EXPECT_EQ(rowsOf(holder->TempClusterVocabler(2)), third);
        const QStringList lists =
            QDir(out).entryList({QStringLiteral("*.lst")}, QDir::Files, QDir::Name);
        const QStringList zips =
            QDir(out).entryList({QStringLiteral("*.zip")}, QDir::Files, QDir::Name);
        if (!zip) {
            EXPECT_EQ(lists, names);
            EXPECT_TRUE(zips.isEmpty());
            T_WholeVocablerHolder back;
            ASSERT_TRUE(back.ReadWholeFromFile(out + u'/' + names[1], 0).ok);
            EXPECT_EQ(rowsOf(back.MainListOfKind(lxlist::WordList)), third);
            ASSERT_EQ(back.StatsList()->Count(), 1);
            EXPECT_TRUE(back.StatsList()->StatsRowFullFilename(0).endsWith(u"text3.txt"));
            continue;
        }
        EXPECT_TRUE(lists.isEmpty());
        ASSERT_EQ(zips, QStringList{QStringLiteral("corpus1 cluster lists.zip")});
        lx::zip::ZipArchive archive;
        ASSERT_TRUE(archive.open(out + u'/' + zips[0], lx::zip::ZipArchive::Mode::Read));
        QStringList entries;
        for (qint64 i = 0; i < archive.entryCount(); ++i)
            entries << archive.entryName(i);
        entries.sort();
        EXPECT_EQ(entries, names);
    }
}
