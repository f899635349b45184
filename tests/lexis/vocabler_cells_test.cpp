// The word list's user columns and cell display, and the word-list holder's merge and notes.

#include "lexis/vocabler_holder.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <QColor>
#include <QFile>
#include <QRegularExpression>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <map>

namespace {

class VocablerCells : public ::testing::Test
{
protected:
    // The current tool is global state, so each test begins from the same one.
    void SetUp() override { SetCurrentTool(0); }

    // Adds a user column with the heading text; gives its grid column.
    static int addUserColumn(TLXVocabler &list, const QString &heading)
    {
        TGrid_head32 h;
        h.kind_code = lxvoccol::ExtraHeading;
        h.text = heading;
        h.decimals = 2;
        list.GridHeadings().Add(h);
        // The new heading goes to the end, so its index is also the number of its grid column.
        return list.GridHeadings().Count() - 1;
    }

    // Each test has its own suite home, so its settings start at their defaults.
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

// ---------------------------------------------------------------------------------------------
// User columns: the heading's formula over the row's other columns.

struct FormulaRow
{
    const char *name;
    const char16_t *heading;
    float value; // lxvoccol::NotApplicable: no value
};

// The row has C2 = 40 and C4 = 2. So 40 / 2 = 20, 40 * 2 + 1 = 81 and -(40 - 2) * 0.5 = -19. Text
// before the equals sign is passed over, and the c may be small. A zero divisor, an empty cell, an
// unknown column, the column itself or a broken formula gives no value.
const FormulaRow kFormulas[] = {
    {"FrequencyPerText", u"Per text = C2 / C4", 20.0f},
    {"WholeHeadingIsTheFormula", u"c2*2+1", 81.0f},
    {"BracketsAndSigns", u"=-(C2 - C4) * 0.5", -19.0f},
    {"DivisionByZero", u"=C2/(C4-2)", lxvoccol::NotApplicable},
    {"CellWithoutValue", u"=C6+1", lxvoccol::NotApplicable},
    {"ColumnBeyondTheHeadings", u"=C40", lxvoccol::NotApplicable},
    {"ItselfIsNoValue", u"=C9+1", lxvoccol::NotApplicable},
    {"NotAFormula", u"Ratio", lxvoccol::NotApplicable},
    {"TrailingOperator", u"=C2+", lxvoccol::NotApplicable},
    {"UnclosedBracket", u"=(C2", lxvoccol::NotApplicable},
};

class VocablerUserColumn : public VocablerCells, public ::testing::WithParamInterface<FormulaRow>
{
};

// The value is asked for in three ways, through the grid column, through the user column's own
// index and through the drawn cell, and they have to agree.
TEST_P(VocablerUserColumn, ValueOfTheHeadingsFormula)
{
    T_WholeVocablerHolder h;
    TLXVocabler &list = *h.MainListOfKind(0);
    list.AddEntry({2, 40, 0, QStringLiteral("be"), {}, {}});
    // Leaves the dispersion column, C6, without a value, which one of the formulas relies on.
    list.StoredListInfo().Set(lxstored::HasDispersion, false);
    const int column = addUserColumn(list, QString::fromUtf16(GetParam().heading));
    // The formula that names itself says C9, so the new column must be number 9 for that case to
    // mean anything.
    ASSERT_EQ(column, 9);

    EXPECT_FLOAT_EQ(list.NumericalData(column, 0).value, GetParam().value);
    // This call counts from the first user column, so the standard headings are taken off first.
    EXPECT_FLOAT_EQ(list.GetParsedValue(column - list.StandardNOfHeaders(), 0).value,
                    GetParam().value);
    int row = 0;
    const TGrid_data_rec rec = list.DrawgridDataRec(column, row, lxvoccol::PlainView);
    EXPECT_EQ(rec.no_value, GetParam().value == lxvoccol::NotApplicable);
}

// The names become part of the test names, where GoogleTest allows letters, digits and underscores
// and wants each one to be unique.
INSTANTIATE_TEST_SUITE_P(Formulas, VocablerUserColumn, ::testing::ValuesIn(kFormulas),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(VocablerCells, UserColumnsSortByTheirValues)
{
    T_WholeVocablerHolder h;
    TLXVocabler &list = *h.MainListOfKind(0);
    // The frequency is 30 in each row, so just the number of texts can tell the rows apart: the
    // formula gives 30 for a, 10 for b and 15 for c.
    list.AddEntry({1, 30, 0, QStringLiteral("a"), {}, {}});
    list.AddEntry({3, 30, 0, QStringLiteral("b"), {}, {}});
    list.AddEntry({2, 30, 0, QStringLiteral("c"), {}, {}});
    const int column = addUserColumn(list, QStringLiteral("=C2/C4"));
    ASSERT_EQ(list.HeaderColumnToSortNeeded(0, column), lxvocsort::Extra);
    // False puts the smallest value first, hence b, c, a.
    list.Set1Sort(0, column, false);
    list.DoASort(column, 0, list.Count() - 1);
    QStringList words;
    for (int i = 0; i < list.Count(); ++i)
        words.append(list.At(i)->data.word);
    // 30/3, 30/2, 30/1.
    EXPECT_EQ(words, (QStringList{QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a")}));
}

// ---------------------------------------------------------------------------------------------
// Cell display.

struct TagTreatmentRow
{
    const char *name;
    std::uint8_t treatment;
    const char16_t *prefix;
    const char16_t *suffix;
    const char16_t *shown;
};

// An affix in angle brackets is a tag and moves with the treatment; a plain one stays at its side
// of the word. With treatment 1, "un" and "<V>" around "house" give "<V>unhouse". Treatment 3
// shows the tag alone, but falls back on the word where there is no tag, so the cell is not left
// empty.
const TagTreatmentRow kTagTreatments[] = {
    {"HiddenDropsTheTag", 0, u"<NN>", u"", u"house"},
    {"AsPrefix", 1, u"<NN>", u"", u"<NN>house"},
    {"AsSuffix", 2, u"<NN>", u"", u"house<NN>"},
    {"WordsHidden", 3, u"<NN>", u"", u"<NN>"},
    {"WordsHiddenWithoutATagShowsTheWord", 3, u"", u"", u"house"},
    {"PlainAffixesStayInPlace", 0, u"un", u"s", u"unhouses"},
    {"PlainPrefixAndATagSuffixAsPrefix", 1, u"un", u"<V>", u"<V>unhouse"},
    {"PlainPrefixAndATagSuffixAsSuffix", 2, u"un", u"<V>", u"unhouse<V>"},
};

class VocablerTagTreatment : public VocablerCells,
                             public ::testing::WithParamInterface<TagTreatmentRow>
{
};

TEST_P(VocablerTagTreatment, WordCellFollowsTheHoldersTreatment)
{
    TTextsett_rec32 text{};
    GetTextSettings(&text);
    text.vocabler_tag_treatment = GetParam().treatment;
    // Stored before the holder is made; the assertion below makes sure that the holder has the
    // treatment before the cell is judged by it.
    SetTextSettings(text);
    T_WholeVocablerHolder h;
    ASSERT_EQ(h.TextSettings_VocablerTagTreatment(), GetParam().treatment);
    TLXVocabler &list = *h.MainListOfKind(0);
    list.AddEntry({1, 5, 0, QStringLiteral("house"), QString::fromUtf16(GetParam().prefix),
                   QString::fromUtf16(GetParam().suffix)});
    int row = 0;
    EXPECT_EQ(list.DrawgridDataRec(lxvoccol::Word, row, lxvoccol::PlainView).text,
              QString::fromUtf16(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(Treatments, VocablerTagTreatment, ::testing::ValuesIn(kTagTreatments),
                         [](const auto &row) { return std::string(row.param.name); });

TEST_F(VocablerCells, ListsFindTheirWordListHolderWhicheverListAskedBefore)
{
    T_WholeVocablerHolder words;
    // A holder of another type than the word list's. A list that belongs to it must answer null,
    // just as a list without a holder does.
    TLantrovexholder bare({}, {}, TTextsett_rec32{}, nullptr, nullptr);
    TLXVocabler ofWords(&words);
    TLXVocabler ofBare(&bare);
    TLXVocabler ofNone(nullptr);
    // Asked in turn, so that a holder type remembered from one list meets the other lists.
    for (int round = 0; round < 2; ++round) {
        EXPECT_EQ(ofBare.VocablerHolder(), nullptr);
        EXPECT_EQ(ofWords.VocablerHolder(), &words);
        EXPECT_EQ(ofBare.VocablerHolder(), nullptr);
        EXPECT_EQ(ofNone.VocablerHolder(), nullptr);
    }
}

TEST_F(VocablerCells, NumbersShowTheirHeadingsDecimalsAndNothingWithoutAValue)
{
    T_WholeVocablerHolder h;
    TOne_text_stats_rec text;
    text.file_name = QStringLiteral("/t/a.txt");
    text.SetInt(lxstats::Tokens, 300);
    h.StatsList()->AddText(text);
    // Has to follow AddText: the percentage is taken from the total of 300 tokens, 100 / 300 =
    // 33.333 %.
    h.StatsList()->ComputeTotalWordStats();
    TLXVocabler &list = *h.MainListOfKind(0);
    list.AddEntry({1, 100, 0, QStringLiteral("the"), {}, {}});
    // Without dispersion that cell has no value, and the export must leave its field empty instead
    // of writing a number.
    list.StoredListInfo().Set(lxstored::HasDispersion, false);

    int row = 0;
    const TGrid_data_rec freq = list.DrawgridDataRec(lxvoccol::Frequency, row, 6);
    EXPECT_FALSE(freq.no_value);
    EXPECT_EQ(freq.decimals, 0);
    const TGrid_data_rec percent = list.DrawgridDataRec(lxvoccol::FrequencyPercent, row, 6);
    EXPECT_FALSE(percent.no_value);
    EXPECT_EQ(percent.decimals, 2);
    // The record keeps the unrounded value. The two decimals apply when it is written out, as in
    // the 33.33 of the export.
    EXPECT_NEAR(percent.value, 33.333, 1e-3);
    const TGrid_data_rec dispersion = list.DrawgridDataRec(lxvoccol::Dispersion, row, 6);
    EXPECT_TRUE(dispersion.no_value);

    // The tab-separated export shows them that way.
    const QString file = home.file(QStringLiteral("cells.txt"));
    ASSERT_TRUE(h.SaveListAsTXT(&list, file));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The export is UTF-16, so two bytes make one character.
    const QString saved =
        QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData()), bytes.size() / 2);
    // After the word come the frequency and its percentage, then 1 text and its 100 %, as there is
    // one text in all. The two tabs at the end enclose the empty dispersion.
    EXPECT_TRUE(saved.contains(QStringLiteral("\tthe\t100\t33.33\t1\t100.00\t\t")))
        << saved.toStdString();
}

TEST_F(VocablerCells, PercentagesTakeTheirColourWhenTheSettingsAsk)
{
    T_WholeVocablerHolder h;
    TOne_text_stats_rec text;
    text.file_name = QStringLiteral("/t/a.txt");
    text.SetInt(lxstats::Tokens, 300);
    h.StatsList()->AddText(text);
    h.StatsList()->ComputeTotalWordStats();
    TLXVocabler &list = *h.MainListOfKind(0);
    list.AddEntry({1, 100, 0, QStringLiteral("the"), {}, {}});
    // Colours are kept by whole percentage. These are the two that the row reaches: 33 for its
    // share of the tokens and 100 for its share of the texts.
    SetAPercentageColour(33, QColor(0x11, 0x22, 0x33));
    SetAPercentageColour(100, QColor(0x44, 0x55, 0x66));

    int row = 0;
    auto colourOf = [&](int column) {
        return list.DrawgridDataRec(column, row, lxvoccol::PlainView).colour;
    };
    // -1 stands for no colour of its own. The colours have been chosen by now but are not used
    // until the switch is on.
    EXPECT_EQ(colourOf(lxvoccol::FrequencyPercent), -1);
    SetShouldColourPercentages(true);
    // 33.33 % rounds to 33; the colour is held as 0x00BBGGRR.
    EXPECT_EQ(colourOf(lxvoccol::FrequencyPercent), 0x332211);
    EXPECT_EQ(colourOf(lxvoccol::TextsPercent), 0x665544);
    // A plain count stays uncoloured even while the switch is on.
    EXPECT_EQ(colourOf(lxvoccol::Frequency), -1);
    // Per million is no percentage.
    SetDisplayWordsPerMillion(true);
    EXPECT_EQ(colourOf(lxvoccol::FrequencyPercent), -1);
}

// ---------------------------------------------------------------------------------------------
// The holder: merging two word-list results, and the notes of a word list.

class VocablerHolderMerge : public VocablerCells
{
protected:
    // Adds one text's row of statistics. The overall figures are not touched; a test sets them
    // with the method below.
    static void addText(T_WholeVocablerHolder &h, const QString &name, std::int32_t tokens,
                        std::int32_t words3)
    {
        TOne_text_stats_rec rec;
        rec.file_name = name;
        rec.SetInt(lxstats::Tokens, tokens);
        rec.SetInt(lxstats::Size, tokens * 6);
        rec.AddToLengthCount(3, words3);
        h.StatsList()->AddText(rec);
    }
    // Sets the overall figures directly, without working them out from the rows, so a test can
    // choose the two apart from each other. Each side counts 2 standardised values.
    static void overall(T_WholeVocablerHolder &h, std::int32_t tokens, float mean, float sd,
                        std::int32_t words3)
    {
        TOne_text_stats_rec &o = h.StatsList()->Overall_stats;
        o.SetInt(lxstats::Tokens, tokens);
        o.SetInt(lxstats::Size, tokens * 6);
        o.SetInt(lxstats::StandardisedCount, 2);
        o.SetSingle(lxstats::StandardisedMean, mean);
        // The standard deviation lies 4 bytes after the mean, right behind that float.
        o.SetSingle(lxstats::StandardisedMean + 4, sd);
        o.AddToLengthCount(3, words3);
    }
};

TEST_F(VocablerHolderMerge, MergesListsStatisticsAndCounts)
{
    T_WholeVocablerHolder a;
    T_WholeVocablerHolder b;
    a.MainListOfKind(0)->AddEntry({1, 10, 0, QStringLiteral("cat"), {}, {}});
    a.MainListOfKind(0)->AddEntry({1, 4, 0, QStringLiteral("dog"), {}, {}});
    b.MainListOfKind(0)->AddEntry({1, 6, 0, QStringLiteral("cat"), {}, {}});
    b.MainListOfKind(0)->AddEntry({1, 3, 0, QStringLiteral("emu"), {}, {}});
    addText(a, QStringLiteral("/c/a.txt"), 14, 14);
    addText(b, QStringLiteral("/c/b.txt"), 9, 9);
    // This row brings b's rows to 23 tokens while b's overall figure stays at 9. The merged total
    // of 23 is therefore 14 + 9 from the overall figures; adding up the rows would give 37.
    addText(b, QStringLiteral("/c/a.txt"), 14, 14); // the same text again
    overall(a, 14, 40.0f, 0.0f, 14);
    overall(b, 9, 50.0f, 0.0f, 9);
    a.running_words = 14;
    a.types = 2;
    b.running_words = 9;
    b.types = 2;
    b.MainNotes() << QStringLiteral("made from b");

    ASSERT_TRUE(a.MergeWith(b, QStringLiteral("b.lst")));

    const TLXVocabler &list = *a.MainListOfKind(0);
    ASSERT_EQ(list.Count(), 3);
    // Gathered into a map so that the check does not depend on the order of the merged entries.
    std::map<QString, std::int32_t> freq;
    for (int i = 0; i < list.Count(); ++i)
        freq[list.At(i)->data.word] = list.At(i)->data.freq;
    EXPECT_EQ(freq, (std::map<QString, std::int32_t>{{QStringLiteral("cat"), 16},
                                                     {QStringLiteral("dog"), 4},
                                                     {QStringLiteral("emu"), 3}}));
    EXPECT_EQ(a.running_words, 23);
    // The holder's count is the plain sum 2 + 2, although cat is in both lists. The overall
    // statistics count the different words after the merge, which are 3.
    EXPECT_EQ(a.types, 4);
    EXPECT_EQ(a.merged_entry_count, 3);

    const TLXStatsList &stats = *a.StatsList();
    // The text found on both sides keeps one row, and the rows stand in the order of their names.
    ASSERT_EQ(stats.Count(), 2);
    EXPECT_EQ(stats.StatsRowFullFilename(0), QStringLiteral("/c/a.txt"));
    EXPECT_EQ(stats.StatsRowFullFilename(1), QStringLiteral("/c/b.txt"));
    const TOne_text_stats_rec &o = stats.Overall_stats;
    EXPECT_EQ(o.Int(lxstats::Tokens), 23);
    EXPECT_EQ(o.Int(lxstats::Size), 23 * 6);
    EXPECT_EQ(o.Int(lxstats::Types), 3);
    EXPECT_EQ(o.LengthCount(3), 23);
    // Equal bases: the standardised means are pooled (2 and 2 values, 40 and 50).
    EXPECT_EQ(o.Int(lxstats::StandardisedCount), 4);
    EXPECT_FLOAT_EQ(o.Single(lxstats::StandardisedMean), 45.0f);
    // Deviation of {40, 40, 50, 50}: sqrt(100 / 3).
    EXPECT_NEAR(o.Single(lxstats::StandardisedMean + 4), std::sqrt(100.0 / 3.0), 1e-4);

    ASSERT_GE(a.MainNotes().size(), 2);
    // The line about the merge comes first and the other side's notes follow it, so it is the last
    // but one.
    EXPECT_TRUE(
        a.MainNotes().at(a.MainNotes().size() - 2).startsWith(QStringLiteral("Merged with b.lst")));
    EXPECT_EQ(a.MainNotes().last(), QStringLiteral("made from b"));
}

TEST_F(VocablerHolderMerge, OtherBasesZeroTheStandardisedMean)
{
    T_WholeVocablerHolder a;
    T_WholeVocablerHolder b;
    overall(a, 10, 40.0f, 1.0f, 0);
    overall(b, 10, 50.0f, 1.0f, 0);
    // Means taken over 1000 and over 500 words cannot be pooled. The mean is set to 0, but the
    // merge still succeeds and the tokens add up to 20.
    a.vocabler_settings.sttr_basis = 1000;
    b.vocabler_settings.sttr_basis = 500;
    ASSERT_TRUE(a.MergeWith(b, QStringLiteral("b.lst")));
    EXPECT_FLOAT_EQ(a.StatsList()->Overall_stats.Single(lxstats::StandardisedMean), 0.0f);
    EXPECT_EQ(a.StatsList()->Overall_stats.Int(lxstats::Tokens), 20);
}

TEST_F(VocablerHolderMerge, RelationshipsNeedTheIndexHandler)
{
    T_WholeVocablerHolder a;
    T_WholeVocablerHolder b;
    a.SetListType(lxlist::Relationships);
    b.MainListOfKind(0)->AddEntry({1, 6, 0, QStringLiteral("cat"), {}, {}});
    // The refusal has to come before anything is changed: b's entry must not arrive in a, and no
    // note of a merge may be left.
    EXPECT_FALSE(a.MergeWith(b, QStringLiteral("b.lst")));
    EXPECT_EQ(a.MainListOfKind(0)->Count(), 0);
    EXPECT_TRUE(a.MainNotes().isEmpty());
}

TEST_F(VocablerCells, NotesOfAWordListRun)
{
    TTextsett_rec32 text{};
    GetTextSettings(&text);
    text.vocabler_tag_treatment = 1;
    // Seven letters and the closing zero are eight units of two bytes, which makes the 16.
    std::memcpy(text.lang.name, u"English", 16);
    SetTextSettings(text);
    TVocablerIndexSettings index{};
    // The settings are a block of bytes with little-endian numbers at fixed offsets, so the
    // cluster sizes 2 and 4 are written into it by offset.
    qToLittleEndian<std::int32_t>(2, index.bytes + lxindexsett::ClusterSizeFrom);
    qToLittleEndian<std::int32_t>(4, index.bytes + lxindexsett::ClusterSizeTo);
    SetVocablerIndexSettings(index);

    T_WholeVocablerHolder h;
    h.MainListOfKind(0)->StoredListInfo().Set(lxstored::TagsMet, true);
    h.clusters_computed = true;
    h.MainListOfKind(0)->stop_listed_types = 3;
    h.MainListOfKind(0)->stop_listed_tokens = 12;
    h.AddTextSettingsNotes();

    const QStringList notes = h.MainNotes();
    auto has = [&](const QString &line) { return notes.contains(line); };
    // On an empty list value() gives an empty string, so missing notes fail the comparison instead
    // of reading past the end.
    EXPECT_EQ(notes.value(0), QStringLiteral("Current Language settings"));
    EXPECT_TRUE(has(QStringLiteral("\tLanguage used: English")));
    EXPECT_TRUE(has(QStringLiteral("\t\tStop list Types: 3")));
    EXPECT_TRUE(has(QStringLiteral("\t\tStop list Tokens: 12")));
    EXPECT_TRUE(has(QStringLiteral("\tTag treatment = tags as prefix")));
    EXPECT_TRUE(has(QStringLiteral("\tComputed:")));
    EXPECT_TRUE(has(QStringLiteral("\t2 to 4 word clusters")));
    // The word list's own settings follow the text settings, one tab in.
    const qsizetype minimum = notes.indexOf(QRegularExpression(QStringLiteral("^\\tMinimum .*")));
    // A missing line has the index -1, which cannot be greater than that of the language line, so
    // this also proves that the line was found.
    EXPECT_GT(minimum, notes.indexOf(QStringLiteral("\tLanguage used: English")));
    EXPECT_EQ(notes.last(), QStringLiteral("\t2 to 4 word clusters"));
}

} // namespace
