/*
 * Checks how a lemma list is built from tagged text: which entries are refused, how a context
 * pattern is split at its star, and what is counted and listed after scanning. The counting tests
 * get a configured run from initialRun, pass it one or more texts through ScanText and then read
 * lemma_pairs. Counts stay in the run between scans, while the two minimums are applied when
 * OutputLines is called.
 */
#include "programs/dossierkit/lemma_list.h"

#include <gtest/gtest.h>
#include <string>

using namespace dossierkit;

namespace {

struct EntryRow
{
    const char *name;
    const char16_t *text;
    bool unacceptable;
};

// Letters of any script pass, and so does a complete bracketed code before them. The refusal also
// looks inside the code: the 2 in <NN2>DOGS is enough, although DOGS itself is all letters.
const EntryRow kEntryRows[] = {
    {"letters", u"WENT", false},
    {"bracketed_code", u"<VVD>WENT", false},
    {"empty", u"", false},
    {"accented_and_other_scripts", u"ÉTÉ日本", false},
    {"digit", u"<NN2>DOGS", true},
    {"apostrophe", u"DON'T", true},
    {"hyphen", u"WELL-KNOWN", true},
    {"open_without_close", u"<VVD", true},
    {"close_without_open", u"VVD>", true},
    {"space", u"NEW YORK", true},
};

class LemmaEntryRows : public ::testing::TestWithParam<EntryRow>
{
};

TEST_P(LemmaEntryRows, Judges)
{
    EXPECT_EQ(IsUnacceptableLemmaEntry(QString::fromUtf16(GetParam().text)),
              GetParam().unacceptable);
}

INSTANTIATE_TEST_SUITE_P(Entries, LemmaEntryRows, ::testing::ValuesIn(kEntryRows),
                         [](const ::testing::TestParamInfo<EntryRow> &row) {
                             // The row name becomes part of the test name, where gtest accepts
                             // only letters, digits and underscores, and it must be unique in the
                             // table.
                             return std::string(row.param.name);
                         });

// Each pattern gives the text to the left and right of the wanted value, so hw="*" takes go out of
// hw="go". The splits are checked here because a pattern that failed to split would only show up
// later as wrong counts.
LemmaListRun initialRun(const QString &wordContext = QStringLiteral(">*<"))
{
    LemmaListRun run;
    EXPECT_TRUE(SplitLemmaContext(QStringLiteral(" <w* </w> "), run.markup));
    EXPECT_TRUE(SplitLemmaContext(QStringLiteral("hw=\"*\""), run.attribute));
    EXPECT_TRUE(SplitLemmaContext(QStringLiteral("c5=\"*\""), run.extraAttribute, true));
    EXPECT_TRUE(SplitLemmaContext(wordContext, run.word));
    return run;
}

TEST(LemmaContexts, SplitAtTheStar)
{
    LemmaContext c;
    EXPECT_TRUE(SplitLemmaContext(QStringLiteral(" <w* </w> "), c));
    // The outer blanks are trimmed but the one after the star stays, since it belongs to the right
    // half.
    EXPECT_EQ(c.left, QStringLiteral("<w"));
    EXPECT_EQ(c.right, QStringLiteral(" </w>"));
    // The initial word context has no right half.
    EXPECT_FALSE(SplitLemmaContext(QStringLiteral(">*"), c));
    // The third argument accepts an empty right half. It does not excuse a missing star, as the
    // next check shows.
    EXPECT_TRUE(SplitLemmaContext(QStringLiteral(">*"), c, true));
    EXPECT_FALSE(SplitLemmaContext(QStringLiteral("no star"), c, true));
}

TEST(LemmaListRun, CountsHeadWordsAndForms)
{
    LemmaListRun run = initialRun();
    const QString went = QStringLiteral("<w c5=\"VVD\" hw=\"go\" pos=\"VERB\">went </w>");
    const QString goes = QStringLiteral("<w c5=\"VVZ\" hw=\"go\">goes </w>");
    const QString go = QStringLiteral("<w hw=\"go\">go </w>");
    const QString dogs = QStringLiteral("<w c5=\"NN2\" hw=\"dog\">dogs </w>");
    const QString broken = QStringLiteral("<w hw=\"x\">no end");
    run.ScanText(went + went + QStringLiteral("\r\n") + goes + go + dogs + dogs + broken);
    // Two went and one goes make 3. The plain go equals its head word and adds nothing.
    EXPECT_EQ(run.lemma_pairs.HeadWordFreq(QStringLiteral("GO")), 3);
    EXPECT_EQ(run.lemma_pairs.VariantFreq(QStringLiteral("GO"), QStringLiteral("<VVD>WENT")), 2);
    // A word identical to its head word counts nowhere.
    EXPECT_EQ(run.lemma_pairs.VariantFreq(QStringLiteral("GO"), QStringLiteral("GO")), 0);
    // The broken word has no closing " </w>", so its head word x is never counted.
    EXPECT_EQ(run.lemma_pairs.HeadWordFreq(QStringLiteral("X")), 0);
    // Minimums 2 and 2: GOES once is left out; DOGS carries a digit in its code.
    EXPECT_EQ(run.lemma_pairs.OutputLines(), QStringList{QStringLiteral("GO -> <VVD>WENT")});
    // Lowering the minimum needs no new scan: GOES, seen once, now joins the line.
    run.lemma_pairs.min_variant_freq = 1;
    EXPECT_EQ(run.lemma_pairs.OutputLines(),
              QStringList{QStringLiteral("GO -> <VVD>WENT,<VVZ>GOES")});
    // GO was counted 3 times, so a minimum of 4 drops the whole line whatever its forms.
    run.lemma_pairs.minimum_headword_Freq = 4;
    EXPECT_TRUE(run.lemma_pairs.OutputLines().isEmpty());
}

TEST(LemmaListRun, WithoutExtraAttributeTheFormIsTheWord)
{
    LemmaListRun run = initialRun();
    // With this context emptied the c5 value is ignored and the form is WENT, not <VVD>WENT.
    run.extraAttribute = {};
    run.ScanText(
        QStringLiteral("<w c5=\"VVD\" hw=\"go\">went </w><w c5=\"VVD\" hw=\"go\">went </w>"));
    EXPECT_EQ(run.lemma_pairs.OutputLines(), QStringList{QStringLiteral("GO -> WENT")});
}

// Finds that differ only in case are one entry, and the counts of several texts add up.
TEST(LemmaListRun, CaseVariantsAndTextsAddUp)
{
    LemmaListRun run = initialRun();
    run.ScanText(
        QStringLiteral("<w c5=\"VVD\" hw=\"go\">went </w><w c5=\"vvd\" hw=\"Go\">Went </w>"));
    // The last word has no c5 attribute, so its form is the bare GOES even though the extra
    // attribute is set. It still raises GO to 4.
    run.ScanText(QStringLiteral("<w c5=\"VVD\" hw=\"GO\">WENT </w><w hw=\"go\">goes </w>"));
    EXPECT_EQ(run.lemma_pairs.HeadWordFreq(QStringLiteral("GO")), 4);
    EXPECT_EQ(run.lemma_pairs.VariantFreq(QStringLiteral("GO"), QStringLiteral("<VVD>WENT")), 3);
    EXPECT_EQ(run.lemma_pairs.VariantFreq(QStringLiteral("GO"), QStringLiteral("GOES")), 1);
}

} // namespace
