/*
 * Checks lookups on concordance lines, their search words, position statistics and file names,
 * using lines and entries built in memory. lineOfWords turns a bracketed notation into a line
 * record with its text, midpoint and word positions, and tagAtSpan can then hang a tag on one of
 * those positions. The list tests put such records into a TConcordanceList owned by a holder and
 * ask it for words, tags or numbers. The fixture switches the lemma list on first, because its
 * in-use state lives in library settings outside the holder. The two table-driven tests keep
 * inputs and wanted results together in one struct per case.
 */
#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "concordance/kwicker_filenamelist.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/codepages.h"
#include "runtime/lists/percent_cells.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>

namespace {

// A line of words separated by blanks; "[word]" marks the hit. Every word gets its context
// position (the hit 50, the words left of it 49, 48 ..., right of it 51, 52 ...).
TKwickerEntryRec lineOfWords(const QString &notation)
{
    // Exactly one bracketed word is expected: without a "[" hitWord stays -1 and the lookups in
    // words below would index out of range. For "she [went] home" the words are (0,3), (4,4) and
    // (9,4), so the midpoint is 4 and the hit length 4.
    TKwickerEntryRec r;
    QString text;
    QList<std::pair<int, int>> words;
    int hitWord = -1;
    int start = -1;
    // The loop runs one step past the end and sees a made-up blank there, which closes a last word
    // that has no blank after it.
    for (qsizetype i = 0; i <= notation.size(); ++i) {
        const QChar c = i < notation.size() ? notation[i] : QChar(u' ');
        if (c == u'[') {
            // The bracket comes before its word has been stored, so the present size of words is
            // the index that word will get.
            hitWord = int(words.size());
            continue;
        }
        if (c == u']')
            continue;
        // A word is stored when the blank after it is reached; start is -1 between words, so a run
        // of blanks adds nothing.
        if (c == u' ') {
            if (start >= 0)
                words.append({start, int(text.size()) - start});
            start = -1;
        } else if (start < 0) {
            start = int(text.size());
        }
        // Brackets were skipped above and the made-up blank is kept out here, so all offsets count
        // characters of the bare text.
        if (i < notation.size())
            text += c;
    }
    r.conc_line = text;
    r.base.midpoint = std::int16_t(words[hitWord].first);
    r.base.hit_characters = words[hitWord].second;
    for (int w = 0; w < words.size(); ++w) {
        // Slot 5 is the hit, at position 50. Starts are relative to the midpoint: in "she [went]
        // home" the word "she" goes to slot 4 with start -4 and "home" to slot 6 with start 5.
        // Words more than five places away get no slot.
        const int span = 50 + w - hitWord;
        if (span >= 45 && span <= 55)
            r.base.fixed_sort_positions[span - 45] = {
                std::int16_t(words[w].first - r.base.midpoint), std::int16_t(words[w].second), 0,
                0};
    }
    return r;
}

// Tag record number (from 1) of the line's tag list at a position, with its tag number.
void tagAtSpan(TKwickerEntryRec &r, TConcordance_span span, int tagNumber)
{
    TTagPositionRec t{};
    t.tagnumber_1Based = std::int16_t(tagNumber);
    r.tag_positions_in_line.Add(t);
    // The count is taken after the record was added, which makes it the new record's number from
    // 1. The span has to lie between 45 and 55 to stay inside the array.
    r.tag_positions_in_line.extrainfo.tag_sort_numbers_1Based[span - 45] =
        std::int16_t(r.tag_positions_in_line.Count());
}

class ConcordanceListQueries : public ::testing::Test
{
protected:
    ConcordanceListQueries()
    {
        // A record that is zero except for in_use is enough to mark the lemma list as loaded for
        // the current tool; the variants themselves are given to the holder by the test.
        TLMSRLoadedRec rec{};
        rec.in_use = 1;
        SetLemmaMatchStopRelLoaded(current_tool_var, lmsrLemma, rec);
    }
    lxtest::SuiteHome home;
};

// One row of the lemma table. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits and underscores.
struct LemmaCase
{
    const char *name;
    const char *line; // the words, the hit in brackets
    int span;
    bool unicode;
    bool caseSensitive;
    bool lemmasInUse;
    int tagNumber; // at the span (0: none)
    const char *word;
    // Expected to be 0, with an empty text, when no saved tag belongs to the number found in the
    // line.
    int wantTag;
    const char *wantTagText;
};

class ConcordanceWordAtSpanWithLemma : public ConcordanceListQueries,
                                       public ::testing::WithParamInterface<LemmaCase>
{
};

} // namespace

TEST_P(ConcordanceWordAtSpanWithLemma, Cases)
{
    const LemmaCase &c = GetParam();
    // Overwrites the record that the fixture's constructor marked as in use, so the variants set
    // below are present but must not be applied.
    if (!c.lemmasInUse)
        SetLemmaMatchStopRelLoaded(current_tool_var, lmsrLemma, TLMSRLoadedRec{});
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcordanceList &list = *h.Concordance();
    list.SetUnicode(c.unicode);
    list.concSettings.case_sensitive = c.caseSensitive ? 1 : 0;
    h.LemMatchStopRelLists().SetLemmaVariants(
        {{QStringLiteral("go"), QStringLiteral("went")},
         {QStringLiteral("wend"), QStringLiteral("went")}, // the first head wins
         {QStringLiteral("c\u0153ur"), QStringLiteral("c\u0153urs")}});
    TStoredTagRec saved;
    saved.tag = QStringLiteral("<n\u0153>");
    h.fArrayOfSavedTags = {TVisibleTagRec{saved, false}};
    // An 8-bit line holds the code page's bytes (Windows-1252 here).
    const QString words = QString::fromUtf8(c.line);
    TKwickerEntryRec r = lineOfWords(
        c.unicode ? words
                  : QString::fromLatin1(lx::text::EncodeCodePage(words, GetSystemAnsiCodePage())));
    if (c.tagNumber)
        tagAtSpan(r, TConcordance_span(c.span), c.tagNumber);
    // Brings a wanted text into the same form as the line's own, since an 8-bit list hands back
    // code page bytes and not decoded letters.
    const auto inList = [&](const QString &t) {
        return c.unicode
                   ? t
                   : QString::fromLatin1(lx::text::EncodeCodePage(t, GetSystemAnsiCodePage()));
    };
    // The limit of 1000 lies far beyond the end of these short lines, so it cuts no word off.
    const TConcordanceList::TWordWithLemma got =
        list.WordAtSpanWithLemma(r, TConcordance_span(c.span), 1000);
    EXPECT_EQ(got.word, inList(QString::fromUtf8(c.word)));
    EXPECT_EQ(got.tagNumber, c.wantTag);
    EXPECT_EQ(got.tagText, inList(QString::fromUtf8(c.wantTagText)));
}

// The rows change one condition at a time. "Went" becomes "go" when case is ignored but stays as
// it is when case counts, and span 53 in a three-word line whose hit is the second word has no
// word at all.
INSTANTIATE_TEST_SUITE_P(
    Table, ConcordanceWordAtSpanWithLemma,
    ::testing::Values(
        LemmaCase{"form_takes_its_first_head", "she [went] home", 50, true, false, true, 0, "go", 0,
                  ""},
        LemmaCase{"without_case", "she [Went] home", 50, true, false, true, 0, "go", 0, ""},
        LemmaCase{"with_case_stays", "she [Went] home", 50, true, true, true, 0, "Went", 0, ""},
        LemmaCase{"list_not_in_use", "she [went] home", 50, true, false, false, 0, "went", 0, ""},
        LemmaCase{"not_a_form", "she [went] home now", 51, true, false, true, 0, "home", 0, ""},
        LemmaCase{"eight_bit_form", "my c\xc5\x93urs [beat]", 49, false, false, true, 0,
                  "c\xc5\x93ur", 0, ""},
        LemmaCase{"saved_tag", "she [went] home now", 51, true, false, true, 1, "home", 1,
                  "<n\xc5\x93>"},
        LemmaCase{"eight_bit_saved_tag", "she [went] home now", 51, false, false, true, 1, "home",
                  1, "<n\xc5\x93>"},
        LemmaCase{"tag_beyond_saved_tags", "she [went] home now", 51, true, false, true, 2, "home",
                  0, ""},
        LemmaCase{"no_word_there", "she [went] home", 53, true, false, true, 0, "", 0, ""}),
    [](const ::testing::TestParamInfo<LemmaCase> &i) { return std::string(i.param.name); });

// The hit word is sought, not the whole line, whatever order the lines are in.
TEST_F(ConcordanceListQueries, FindWordComparesTheHits)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcordanceList &list = *h.Concordance();
    list.SetUnicode(true);
    for (const char *line : {"a [Cat] sat", "the [dog] ran", "one [cat] more", "[bird] cat"})
        list.Add(
            std::make_unique<TConcordanceEntry>(&list, &h, lineOfWords(QString::fromUtf8(line))));
    // With this sort value case counts unless the second argument is true. "cat" then passes over
    // "Cat" at 0 and finds index 2, while the same search with true stops at index 0.
    list.my_default_sort = 0;
    EXPECT_EQ(list.Find_Word(QStringLiteral("cat"), false), 2);
    EXPECT_EQ(list.Find_Word(QStringLiteral("cat"), true), 0);
    EXPECT_EQ(list.Find_Word(QStringLiteral("dog"), false), 1);
    EXPECT_EQ(list.Find_Word(QStringLiteral("the dog ran"), false), -1);
    // "sat" stands in the first line, but as a context word, so it must not be found.
    EXPECT_EQ(list.Find_Word(QStringLiteral("sat"), false), -1);
    list.my_default_sort = 16; // the list sorts without case
    EXPECT_EQ(list.Find_Word(QStringLiteral("CAT"), false), 0);
}

TEST_F(ConcordanceListQueries, SearchWordsNumbersAndOldLines)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    TConcordanceList &list = *h.Concordance();
    EXPECT_TRUE(list.SearchWordsAsStringlist().isEmpty());
    // Both words are expected back unchanged and in the order they were added, the blank and the
    // asterisk included; the settings summary joins them with a slash.
    ASSERT_TRUE(h.SearchWords().AddedSearchWords(QStringLiteral("New York")));
    ASSERT_TRUE(h.SearchWords().AddedSearchWords(QStringLiteral("cat*")));
    EXPECT_EQ(list.SearchWordsAsStringlist(),
              (QStringList{QStringLiteral("New York"), QStringLiteral("cat*")}));
    EXPECT_EQ(list.DetailsOfCurrentSettings().last(),
              lx::Res(u"_LXSearchWord") + QStringLiteral(": New York/cat*"));

    // The list's one line carries search word number 1, so index 0 gives 1 and index 1, past the
    // end, gives -1.
    TKwickerEntryRec r = lineOfWords(QStringLiteral("a [b] c"));
    r.base.sw_number = 1;
    list.Add(std::make_unique<TConcordanceEntry>(&list, &h, r));
    EXPECT_EQ(list.TimelineDataNumber(0), 1);
    EXPECT_EQ(list.TimelineDataNumber(1), -1);

    EXPECT_FALSE(list.AnyUnknownAverageWordFrequency());
    list.fLX4data = true; // the lines came from the old layout, without context-word lists
    EXPECT_TRUE(list.AnyUnknownAverageWordFrequency());
    // The old-layout flag alone is not enough: a list without lines has no average that could be
    // unknown.
    TConcordanceList empty(&h, 0);
    empty.fLX4data = true;
    EXPECT_FALSE(empty.AnyUnknownAverageWordFrequency());
}

TEST(ConcordanceStatsCellAsPercent, PositionInItsUnitCaptioned)
{
    // Positions go into values 6 to 9 and unit sizes into 11 to 14, all sizes being 8. For k = 3
    // the cell is 3 of 8, or 37.5 percent; with the flag false it is the plain 3.
    TSearchStatsRec stats{};
    for (int k = 1; k <= 4; ++k) {
        stats.values[5 + k] = k;
        stats.values[10 + k] = 8;
    }
    for (int k = 1; k <= 4; ++k) {
        const TNumberDisplayAndSinglesRec cell = StatsCellAsPercent(stats, true, k);
        EXPECT_FLOAT_EQ(cell.value, 12.5f * float(k)) << k;
        EXPECT_EQ(cell.display_kind, lxcell::Percent);
        EXPECT_EQ(cell.label, TextStatsStrings(k));
        EXPECT_EQ(StatsCellAsPercent(stats, false, k).value, float(k));
    }
    // Position 2 is still set, so a zero size must give 0 and not a division by zero. Number 5
    // lies outside the four captioned ones and gets an empty label.
    stats.values[10 + 2] = 0; // a unit of unknown size
    EXPECT_EQ(StatsCellAsPercent(stats, true, 2).value, 0.0f);
    EXPECT_TRUE(StatsCellAsPercent(stats, true, 5).label.isEmpty());
}

struct PosWordCase
{
    const char *name;
    const char *pattern;
    bool ignoreCase;
    bool atStart;
    bool atEnd;
    bool hash;
    // The one entry that is looked at, not where a search begins: "take" with case kept wants -1
    // at index 0, although entry 1 contains it. An index past the last entry also gives -1.
    int index;
    int want;
};

class KwickerFilenamelistFindPosWord : public ::testing::TestWithParam<PosWordCase>
{
};

TEST_P(KwickerFilenamelistFindPosWord, Cases)
{
    const PosWordCase &c = GetParam();
    TKwickerFilenamelist files(nullptr, 0);
    // The count is read before the entry joins the list, so the three entries are numbered 0, 1
    // and 2.
    for (const char *name : {"/c/Take#1.TXT", "/c/take12.txt", "/d/notes.txt"})
        files.Add(std::make_unique<TKwickerFilenameEntry>(&files, 1, QString::fromUtf8(name), 0.0,
                                                          22, 2, int(files.Count())));
    EXPECT_EQ(files.Find_PosWord(QString::fromUtf8(c.pattern), c.ignoreCase, c.atStart, c.atEnd,
                                 c.hash, c.index),
              c.want);
}

// With hash set, "take#" does not match "take12", so the sign stands for itself and not for a
// digit. Start and end together demand the whole name, and an empty pattern matches nothing.
INSTANTIATE_TEST_SUITE_P(
    Table, KwickerFilenamelistFindPosWord,
    ::testing::Values(PosWordCase{"inside", "take", true, false, false, false, 0, 0},
                      PosWordCase{"case_kept", "take", false, false, false, false, 0, -1},
                      PosWordCase{"hash_is_a_character", "take#", true, false, false, true, 1, -1},
                      PosWordCase{"hash_found", "take#1", true, false, false, true, 0, 0},
                      PosWordCase{"at_start", "/d/", false, true, false, false, 2, 2},
                      PosWordCase{"at_start_not", "notes", false, true, false, false, 2, -1},
                      PosWordCase{"at_end", ".txt", true, false, true, false, 0, 0},
                      PosWordCase{"whole", "/d/notes.txt", false, true, true, false, 2, 2},
                      PosWordCase{"whole_not", "/d/notes", false, true, true, false, 2, -1},
                      PosWordCase{"no_entry", "t", true, false, false, false, 3, -1},
                      PosWordCase{"empty_pattern", "", true, false, false, false, 0, -1}),
    [](const ::testing::TestParamInfo<PosWordCase> &i) { return std::string(i.param.name); });
