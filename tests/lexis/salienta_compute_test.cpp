// The keyness of one study word list against a reference list, checked against a plain
// reference written from the steps: four-cell log likelihood, both passes, the filters and
// trims, 64-bit totals, and the cases at the edges of the settings.

#include "lexis/salienta_holder.h"
#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QMap>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace {

using Counts = QMap<QString, std::int64_t>;

// The plain reference: G2 over the four cells (a, b; c - a, d - b), signed negative when
// a / c < b / d.
struct Expected
{
    QString word;
    double keyness = 0;
    bool negative = false;
    std::int64_t freq = 0;
    std::int64_t ref = 0;
};

double g2(double a, double b, double c, double d)
{
    const double n = c + d;
    const double cells[4] = {a, b, c - a, d - b};
    const double rows[4] = {a + b, a + b, n - a - b, n - a - b};
    const double cols[4] = {c, d, c, d};
    double sum = 0;
    for (int i = 0; i < 4; ++i)
        if (cells[i] > 0)
            sum += cells[i] * std::log(cells[i] / (rows[i] * cols[i] / n));
    return 2 * sum;
}

QList<Expected> plainReference(const Counts &study, const Counts &ref, double c, double d,
                               int minFreq, double maxP, bool secondPass, int wanted)
{
    QList<Expected> out;
    QSet<QString> first;
    for (int pass = 0; pass < (secondPass ? 2 : 1); ++pass) {
        const Counts &walked = pass == 0 ? study : ref;
        for (auto it = walked.begin(); it != walked.end(); ++it) {
            if (it.value() < minFreq)
                continue;
            const double a = double(study.value(it.key()));
            const double b = double(ref.value(it.key()));
            const double k = g2(a, b, c, d);
            const bool negative = a / c < b / d;
            if (std::erfc(std::sqrt(k / 2)) > maxP)
                continue;
            const double bic = k - std::log(c + d);
            const double lr = std::log2((std::max(a, 0.5) / c) / (std::max(b, 0.5) / d));
            if (!negative && (bic < 0 || lr < 0))
                continue;
            if (pass == 1 && first.contains(it.key()))
                continue;
            if (pass == 0)
                first.insert(it.key());
            out.append({it.key(), negative ? -k : k, negative, std::int64_t(a), std::int64_t(b)});
        }
    }
    std::stable_sort(out.begin(), out.end(), [](const Expected &x, const Expected &y) {
        return !x.negative && y.negative;
    });
    if (out.size() > wanted)
        out.resize(wanted);
    return out;
}

class SalientaCompute : public ::testing::Test
{
protected:
    void SetUp() override
    {
        current_tool_var = 2;
        Global_run_without_error_messages = false;
        setSettings(3, 0.05f, 500);
    }
    void TearDown() override
    {
        current_tool_var = 0;
        global_panic_state = 0;
        Global_run_without_error_messages = false;
    }

    static void setSettings(std::int16_t minFreq, float maxP, std::int32_t wanted,
                            float minTextPercent = 0, bool byTexts = false)
    {
        TLX_salienta_settings_type32 s{};
        GetSalientaSettings(2, &s);
        lxsal::PutInt16(s, lxsalsett::MinFreq, minFreq);
        lxsal::PutFloat(s, lxsalsett::MaxP, maxP);
        lxsal::PutInt32(s, lxsalsett::MaxWanted, wanted);
        lxsal::PutFloat(s, lxsalsett::MinTextPercent, minTextPercent);
        lxsal::PutFlag(s, lxsalsett::TextDispersion, byTexts);
        SetSalientaSettings(2, s);
    }

    // A word-list holder of the counts over texts texts, with tokens running words (the sum of
    // the counts when 0).
    static void fill(T_WholeVocablerHolder &h, const Counts &counts, int texts = 1,
                     std::int32_t tokens = 0)
    {
        std::int64_t sum = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it) {
            h.MainListOfKind(0)->AddEntry({1, std::int32_t(it.value()), 0, it.key(), {}, {}});
            sum += it.value();
        }
        for (int t = 0; t < texts; ++t) {
            TOne_text_stats_rec rec;
            rec.file_name = QStringLiteral("/corpus/text%1.txt").arg(t);
            rec.SetInt(lxstats::Tokens, 0);
            h.StatsList()->AddText(rec);
        }
        h.StatsList()->Overall_stats.SetInt(
            lxstats::Tokens,
            tokens ? tokens : std::int32_t(std::min<std::int64_t>(sum, TotalAtMaximum)));
    }

    struct Run
    {
        T_WholeSalientaHolder run;
        T_WholeVocablerHolder reference;
        T_WholeVocablerHolder study;
        std::int32_t mismatches = 0;
        std::int32_t texts = 0;
        bool stop = false;

        Run(const Counts &s, const Counts &r, std::int64_t refTokens = 0, int studyTexts = 1,
            std::int32_t studyTokens = 0)
        {
            fill(reference, r);
            fill(study, s, studyTexts, studyTokens);
            std::int64_t sum = 0;
            for (const std::int64_t v : r)
                sum += v;
            run.counters.reference_tokens = refTokens ? refTokens : sum;
            run.counters.reference_lcid = 1033;
            lxsal::PutInt32(run.SLs()->SLSettings, lxsalsett::Lcid, 1033);
            lxsal::PutInt32(run.SLs()->SLSettings, lxsalsett::ReferenceTexts, 1);
            EnsureAlphabeticalOrder(*reference.MainListOfKind(0));
        }
        bool compute(bool secondPass = true, bool warn = false)
        {
            return ComputeOneSalientaList(QStringLiteral("study.lst"), 1, *run.SLs(), run, nullptr,
                                          *reference.MainListOfKind(0), study, 0, {}, secondPass,
                                          warn, {}, mismatches, texts, stop);
        }
    };

    static void expectAgrees(const TSalientaList &SLs, const QList<Expected> &expected)
    {
        ASSERT_EQ(SLs.Count(), expected.size());
        for (int i = 0; i < SLs.Count(); ++i) {
            const TSalientaEntry &e = *SLs.At(i);
            const Expected &x = expected[i];
            EXPECT_EQ(e.word, x.word) << i;
            EXPECT_NEAR(e.data.keyness, x.keyness, std::abs(x.keyness) * 1e-5 + 1e-4)
                << x.word.toStdString();
            EXPECT_EQ(e.data.negative != 0, x.negative) << x.word.toStdString();
            EXPECT_EQ(e.data.freq, x.freq) << x.word.toStdString();
            EXPECT_EQ(e.data.ref_freq, x.ref) << x.word.toStdString();
            EXPECT_LE(std::abs(PValueOfKeyness(e.data.keyness)), 0.05);
        }
    }

    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

// Counts of study and reference words: shared words of several shapes, words only in one list,
// and words below the minimum frequency on one side.
void makeCorpus(Counts &study, Counts &ref)
{
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7FFF;
    };
    for (int i = 0; i < 400; ++i) {
        const QString w = QStringLiteral("w%1").arg(i, 3, 10, QLatin1Char('0'));
        const int shape = i % 5;
        const std::int64_t base = 1 + next() % 60;
        if (shape != 4)
            study[w] = shape == 0 ? base * 8 : base;
        if (shape != 3)
            ref[w] = (shape == 1 ? base * 40 : base * 10) + next() % 7;
    }
    // Below the minimum in the study list, far more frequent in the reference list: found only
    // by the second pass, with its study count of 2.
    study[QStringLiteral("zz_rare")] = 2;
    ref[QStringLiteral("zz_rare")] = 900;
}

TEST_F(SalientaCompute, AgreesWithThePlainReferenceInBothPasses)
{
    Counts study, ref;
    makeCorpus(study, ref);
    for (const bool secondPass : {false, true}) {
        Run r(study, ref);
        const double c = double(r.study.StatsList()->TotalTokens());
        const double d = double(r.run.counters.reference_tokens);
        ASSERT_TRUE(r.compute(secondPass));
        const QList<Expected> expected = plainReference(study, ref, c, d, 3, 0.05, secondPass, 500);
        ASSERT_GT(expected.size(), 20);
        expectAgrees(*r.run.SLs(), expected);
        const auto rare = std::find_if(expected.begin(), expected.end(), [](const Expected &x) {
            return x.word == QStringLiteral("zz_rare");
        });
        EXPECT_EQ(rare != expected.end(), secondPass);
    }
}

TEST_F(SalientaCompute, TotalsBeyond32BitsAreTakenAsThey)
{
    // The study list's 32-bit total stands at its maximum: its entries are counted instead.
    const Counts study{{QStringLiteral("big"), 1'500'000'000},
                       {QStringLiteral("more"), 1'500'000'000},
                       {QStringLiteral("word"), 40'000}};
    const Counts ref{{QStringLiteral("big"), 1'000'000},
                     {QStringLiteral("more"), 2'000'000'000},
                     {QStringLiteral("word"), 10}};
    const std::int64_t refTokens = 5'000'000'000;
    Run r(study, ref, refTokens, 1, TotalAtMaximum);
    ASSERT_TRUE(r.compute());
    const QList<Expected> expected =
        plainReference(study, ref, 3'000'040'000.0, double(refTokens), 3, 0.05, true, 500);
    expectAgrees(*r.run.SLs(), expected);
}

TEST_F(SalientaCompute, SettingsEdges)
{
    Counts study, ref;
    makeCorpus(study, ref);
    // Fewer than 600 running words lower a minimum frequency above 2 to 2; text-dispersion
    // mode keeps it.
    struct Case
    {
        std::int32_t tokens;
        bool byTexts;
        std::int16_t minimum;
    };
    for (const Case c : {Case{599, false, 2}, Case{600, false, 5}, Case{599, true, 5}}) {
        setSettings(5, 0.05f, 500, 0, c.byTexts);
        Run r(study, ref, 0, 1, c.tokens);
        lxsal::PutFlag(r.run.SLs()->SLSettings, lxsalsett::TextDispersion, c.byTexts);
        (void)r.compute();
        EXPECT_EQ(lxsal::GetInt16(r.run.SLs()->SLSettings, lxsalsett::MinFreq), c.minimum)
            << c.tokens << " " << c.byTexts;
    }

    // 10 texts at 15 % need 1 text and warn; 9 texts at 10 % need none and do not.
    for (const auto &[texts, percent, warned] :
         {std::tuple{10, 15.0f, true}, std::tuple{9, 10.0f, false}}) {
        setSettings(3, 0.05f, 500, percent);
        dialogs->boxes.clear();
        Run r(study, ref, 0, texts);
        (void)r.compute(true, true);
        EXPECT_EQ(!dialogs->boxes.isEmpty(), warned) << texts;
        EXPECT_TRUE(lxsal::GetFlag(r.run.SLs()->SLSettings, lxsalsett::MultiText));
        EXPECT_EQ(r.run.SLs()->SLStats()->Count(), texts);
        EXPECT_EQ(r.study.StatsList()->Count(), 0);
    }
}

TEST_F(SalientaCompute, TrimKeepsTheWantedNumberByBic)
{
    Counts study, ref;
    for (int i = 0; i < 620; ++i)
        study[QStringLiteral("k%1").arg(i, 3, 10, QLatin1Char('0'))] = 20 + i;
    ref[QStringLiteral("common")] = 100000;
    study[QStringLiteral("common")] = 10;
    Run r(study, ref);
    ASSERT_TRUE(r.compute());
    const TSalientaList &SLs = *r.run.SLs();
    EXPECT_EQ(SLs.n_actually_obtained, 621);
    ASSERT_EQ(SLs.Count(), 500);
    for (int i = 1; i < SLs.Count(); ++i)
        EXPECT_GE(SLs.At(i - 1)->data.BIC, SLs.At(i)->data.BIC);
    // The most frequent study words were kept.
    EXPECT_EQ(SLs.At(0)->word, QStringLiteral("k619"));
}

TEST_F(SalientaCompute, BadInputsGiveNoList)
{
    Counts study, ref;
    makeCorpus(study, ref);
    {
        // Different primary languages: nothing is computed, one message in the run.
        Run r(study, ref);
        r.run.counters.reference_lcid = 1031;
        EXPECT_FALSE(r.compute());
        EXPECT_FALSE(r.compute());
        EXPECT_EQ(r.run.SLs()->Count(), 0);
        EXPECT_EQ(dialogs->boxes.size(), 1);
    }
    {
        // No running words: no key words, no infinite or NaN value anywhere.
        Run r({{QStringLiteral("w"), 0}}, ref);
        r.study.StatsList()->Overall_stats.SetInt(lxstats::Tokens, 0);
        EXPECT_FALSE(r.compute());
        EXPECT_EQ(r.run.SLs()->Count(), 0);
    }
    {
        // No study word in the reference list: counted, and without messages the run stops.
        Global_run_without_error_messages = true;
        Counts other;
        for (int i = 0; i < 200; ++i)
            other[QStringLiteral("x%1").arg(i)] = 5;
        Run r(other, ref);
        EXPECT_FALSE(r.compute(false));
        EXPECT_EQ(r.mismatches, 1);
        EXPECT_TRUE(r.stop);
        EXPECT_EQ(r.run.SLs()->Count(), 0);
    }
}

// A word list already in strictly ascending order is marked sorted and left as it is; any other
// order (code-point order only, an equal neighbour, a word out of place, short or long) is
// sorted by the locale's order. Either way the list then finds its words by halves.
TEST_F(SalientaCompute, WordOrderIsCheckedBeforeSorting)
{
    QStringList many, manyShuffled;
    for (int i = 0; i < 40; ++i)
        many << QStringLiteral("m%1").arg(i, 2, 10, QLatin1Char('0'));
    manyShuffled = many;
    std::swap(manyShuffled[5], manyShuffled[31]);
    const auto w = [](const char16_t *words) { return QString::fromUtf16(words).split(u' '); };
    struct Case
    {
        QStringList words;
        QStringList sorted;
        bool inOrder;
    };
    const Case cases[] = {
        {w(u"able baker charlie"), w(u"able baker charlie"), true},
        {many, many, true},
        {w(u"zebra \u00C1bel"), w(u"\u00C1bel zebra"), false},
        {w(u"delta alpha charlie"), w(u"alpha charlie delta"), false},
        {w(u"alpha beta beta gamma"), w(u"alpha beta beta gamma"), false},
        {manyShuffled, many, false},
    };
    for (const Case &c : cases) {
        T_WholeVocablerHolder h;
        TLXVocabler &list = *h.MainListOfKind(0);
        std::int32_t freq = 1;
        for (const QString &word : c.words)
            list.AddEntry({1, freq++, 0, word, {}, {}});
        EXPECT_EQ(EnsureAlphabeticalOrder(list), c.inOrder) << c.words.join(u' ').toStdString();
        QStringList got;
        for (int i = 0; i < list.Count(); ++i)
            got << list.At(i)->data.word;
        EXPECT_EQ(got, c.sorted);
        EXPECT_NE(list.SortBlock().whole_list_ascending, 0);
        for (int i = 0; i < list.Count(); ++i)
            EXPECT_EQ(list.At(list.Find_WordStr(c.sorted[i], false))->data.word, c.sorted[i]);
    }
}

} // namespace
