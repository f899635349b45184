#include "concordance/concordance_list.h"
#include "concordance/kwicker_filenamelist.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// A line from a notation: "[hit]" marks the hit, "{word}" another context word (the first one
// also the line's context word position); "<..>" is a tag (number 1). Runs of letters and
// digits outside tags are the words at the context positions, counted out from the hit.
// midpoint -1: the hit's start.
TKwickerEntryRec cellLine(const QString &notation, int midpoint)
{
    TKwickerEntryRec r;
    QString text;
    int hitStart = -1;
    int hitEnd = -1;
    int contextStart = -1;
    QList<std::pair<int, int>> contextWords;
    for (QChar c : notation) {
        if (c == u'[')
            hitStart = int(text.size());
        else if (c == u']')
            hitEnd = int(text.size());
        else if (c == u'{')
            contextStart = int(text.size());
        else if (c == u'}')
            contextWords.append({contextStart, int(text.size()) - contextStart});
        else
            text += c;
    }
    const int mid = midpoint >= 0 ? midpoint : hitStart;
    r.conc_line = text;
    r.base.midpoint = std::int16_t(mid);
    r.base.hit_characters = hitEnd - hitStart;
    r.base.fixed_sort_positions[5] = {std::int16_t(hitStart - mid), std::int16_t(hitEnd - hitStart),
                                      0, 0};

    QList<std::pair<int, int>> left;
    QList<std::pair<int, int>> right;
    for (int i = 0; i < text.size();) {
        if (text[i] == u'<') {
            const int close = int(text.indexOf(u'>', i));
            TTagPositionRec t{};
            t.tag_position = std::int16_t(i);
            t.used_length = std::int16_t(close - i + 1);
            t.tagnumber_1Based = 1;
            r.tag_positions_in_line.Add(t);
            i = close + 1;
        } else if (text[i].isLetterOrNumber()) {
            int j = i;
            while (j < text.size() && text[j].isLetterOrNumber())
                ++j;
            if (j <= hitStart)
                left.prepend({i, j - i});
            else if (i >= hitEnd)
                right.append({i, j - i});
            i = j;
        } else {
            ++i;
        }
    }
    const auto place = [&](int p, std::pair<int, int> w) {
        const TSortInfoRec s{std::int16_t(w.first - mid), std::int16_t(w.second), 0, 0};
        if (p >= lxspan::L5 && p <= lxspan::R5)
            r.base.fixed_sort_positions[p - lxspan::L5] = s;
        else if (p < lxspan::L5)
            r.other_left_collocs.Add(s);
        else
            r.other_right_collocs.Add(s);
        for (const auto &[start, length] : contextWords)
            if (start == w.first && r.other_context_words.Count() == 0)
                r.base.context_word_span = TConcordance_span(p);
    };
    for (int k = 0; k < left.size(); ++k)
        place(lxspan::Centre - 1 - k, left[k]);
    for (int k = 0; k < right.size(); ++k)
        place(lxspan::Centre + 1 + k, right[k]);
    for (const auto &[start, length] : contextWords)
        r.other_context_words.Add({std::int16_t(start - mid), std::int16_t(length), 0, 0});
    return r;
}

// The stretches of the displayed cell as "kind=characters" (blanks shown as "_").
QString stretchesOf(const TConcordanceList &list, const QString &shown)
{
    QStringList out;
    for (const TSortAndTagRec &s : list.SortAndTagList()->Items()) {
        EXPECT_GE(s.start, 0);
        EXPECT_LE(s.start + s.length, shown.size());
        out.append(QStringLiteral("%1=%2").arg(s.kind).arg(
            shown.mid(s.start, s.length).replace(u' ', u'_')));
    }
    return out.join(u' ');
}

struct CellCase
{
    const char *name;
    const char *line;
    int midpoint; // -1: the hit's start
    int sort1;    // sort systems of the first and second level (-1: one level only)
    int sort2;
    std::uint8_t blanking;
    std::uint8_t displayOptions; // 1: tags hidden
    int width;                   // the holder's characters to show (0: the whole line)
    const char *savedTag;        // display text of tag 1 (null: none)
    int lit1;                    // highlighted positions (-1: none)
    int lit2;
    bool textOnly;
    const char *wantText;
    const char *wantStretches;
};

class ConcordanceCell : public ::testing::TestWithParam<CellCase>
{
};

} // namespace

// Systems: 4 the first word left of the hit, 6 the first right, 7 the second right, 11 the
// line's context word, 12 the set column (no word).
TEST_P(ConcordanceCell, StretchesPointAtTheirCharacters)
{
    const CellCase &c = GetParam();
    TConcordanceList list(nullptr, 0);
    list.SetUnicode(true);
    list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr,
                                                 cellLine(QString::fromUtf8(c.line), c.midpoint)));
    list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr,
                                                 cellLine(QStringLiteral("a [widest] b"), -1)));
    list.concSettings.tag_distance = 1000;
    list.concSettings.blanking = c.blanking;
    list.concSettings.display_options = c.displayOptions;
    list.concSettings.characters_to_save_on_disk = std::uint16_t(c.width);
    list.Set3ConcSorts(c.sort1, std::max(c.sort2, 0), 0, c.sort2 < 0 ? 0 : 1);
    if (c.savedTag)
        list.savedTagTexts = {QString::fromUtf8(c.savedTag)};
    for (int p : {c.lit1, c.lit2})
        if (p >= 0) {
            list.HighlightRec.active = true;
            list.Line(0)->fhighlightnumAndPos.addPosition(TConcordance_span(p));
        }
    list.concordance_textOnly = c.textOnly;

    const QString shown = list.DisplayedLine(0);
    EXPECT_EQ(shown.toStdString(), std::string(c.wantText));
    EXPECT_EQ(stretchesOf(list, shown).toStdString(), std::string(c.wantStretches));

    // The runs of the list base cover the cell once, in order.
    int at = 0;
    for (const TWordsAndTagsDisplayer::Run &r : list.words_and_tags.Runs()) {
        EXPECT_EQ(r.start, at);
        at += r.length;
    }
    EXPECT_EQ(at, shown.size());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConcordanceCell,
    ::testing::Values(
        CellCase{"midpoint", "one two [cat] sat down", -1, 6, 4, 0, 0, 0, nullptr, -1, -1, false,
                 "one two cat sat down ", "5=two 3=cat 4=sat"},
        // Centred on the hit's middle; words cut by the window keep what is left of them.
        CellCase{"window", "one two [cat] sat down", -1, 6, 4, 0, 0, 9, nullptr, -1, -1, false,
                 "wo cat sa", "5=wo 3=cat 4=sa"},
        CellCase{"window_blanks_in_front", "[cat] sat", -1, 6, -1, 0, 0, 10, nullptr, -1, -1, false,
                 "    cat sa", "3=cat 4=sa"},
        CellCase{"short_line", "ab [cd]", 20, 4, -1, 0, 0, 0, nullptr, -1, -1, false,
                 "ab cd (short line) (short line) ", "4=ab 3=cd"},
        CellCase{"hidden_tag_shifts_words", "x <b>y [cat] z", -1, 6, 4, 0, 1, 0, nullptr, -1, -1,
                 false, "x y cat z ", "5=y 3=cat 4=z"},
        CellCase{"kept_tag_coloured", "x <b>y [cat] z", -1, 6, 4, 0, 0, 0, nullptr, -1, -1, false,
                 "x <b>y cat z ", "7=<b> 5=y 3=cat 4=z"},
        CellCase{"tag_display_text", "x <bold>y [cat] z", -1, 6, 4, 0, 0, 0, "<B>", -1, -1, false,
                 "x <B>y cat z ", "7=<B> 5=y 3=cat 4=z"},
        // A tag inside the search word stays a tag of its own; hidden, the hit closes up.
        CellCase{"tag_inside_search_word", "a [ca<i>t] b", -1, 12, -1, 0, 0, 0, nullptr, -1, -1,
                 false, "a ca<i>t b ", "3=ca 7=<i> 3=t"},
        CellCase{"tag_inside_search_word_hidden", "a [ca<i>t] b", -1, 12, -1, 0, 1, 0, nullptr, -1,
                 -1, false, "a cat b ", "3=ca 3=t"},
        // With the hit blanked to the widest hit (6), the words and tags right of it move on.
        CellCase{"blanking_moves_later_tags", "a [cat] b<i>c d", -1, 6, 7, 1, 1, 0, nullptr, -1, -1,
                 false, "a        bc d ", "3=______ 4=b 5=c"},
        CellCase{"highlighted_collocate", "one two [cat] sat down", -1, 12, -1, 0, 0, 0, nullptr,
                 52, -1, false, "one two cat sat down ", "3=cat 2=down"},
        CellCase{"highlighted_hit_alone", "one two [cat] sat down", -1, 12, -1, 0, 0, 0, nullptr,
                 50, -1, false, "one two cat sat down ", "2=cat"},
        CellCase{"highlighted_hit_with_others", "one two [cat] sat down", -1, 12, -1, 0, 0, 0,
                 nullptr, 50, 52, false, "one two cat sat down ", "3=cat 2=down"},
        CellCase{"sort_on_context_word", "{one} two [cat]", -1, 11, -1, 0, 0, 0, nullptr, -1, -1,
                 false, "one two cat ", "4=one 3=cat"},
        CellCase{"text_only_markers", "{one} two [cat] three", -1, 12, -1, 0, 0, 0, nullptr, -1, -1,
                 true, "_one_ two *cat* three ", "1=one 3=cat"}),
    [](const ::testing::TestParamInfo<CellCase> &i) { return std::string(i.param.name); });

// The grid's cells of a line: the row number, the displayed line with its stretches, the set
// text, the file name (hidden while the hit is blanked) and the numbers.
TEST(ConcordanceCell, GridColumns)
{
    TKwickerFilenamelist files(nullptr, 0);
    files.Add(std::make_unique<TKwickerFilenameEntry>(&files, 10, QStringLiteral("/t/a.txt"), 0.0,
                                                      22, 3, 0));
    TConcordanceList list(nullptr, 0);
    list.SetUnicode(true);
    list.fileNames = &files;
    TKwickerEntryRec r = cellLine(QStringLiteral("one [cat] sat"), -1);
    r.base.filenum_1_based_original = 1;
    r.base.word_num = 7;
    r.base.percent_of_file = 12.5f;
    list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr, r));
    list.Line(0)->SetCategoryString(QStringLiteral("noun"));
    list.Set3ConcSorts(6, 0, 0, 0);
    int row = 0;

    EXPECT_EQ(list.DrawgridDataRec(0, row, 0).text, QStringLiteral("1"));
    const TGrid_data_rec line = list.DrawgridDataRec(1, row, 0);
    EXPECT_EQ(line.text, QStringLiteral("one cat sat "));
    EXPECT_TRUE(line.is_main_word_column);
    EXPECT_EQ(stretchesOf(list, line.text), QStringLiteral("3=cat 4=sat"));
    EXPECT_EQ(list.words_and_tags.Count(), 5);
    EXPECT_EQ(list.DrawgridDataRec(2, row, 0).text, QStringLiteral("noun"));
    EXPECT_EQ(list.DrawgridDataRec(4, row, 0).value, 7);
    EXPECT_TRUE(list.DrawgridDataRec(5, row, 0).no_value); // no statistics
    const TGrid_data_rec percent = list.DrawgridDataRec(15, row, 0);
    EXPECT_EQ(percent.value, 12.5);
    EXPECT_EQ(percent.display_kind, lxcell::Percent);
    EXPECT_EQ(list.DrawgridDataRec(13, row, 0).text, QStringLiteral("a.txt"));
    list.concSettings.blanking = 1;
    EXPECT_TRUE(list.DrawgridDataRec(13, row, 0).text.isEmpty());
    int beyond = 5;
    EXPECT_TRUE(list.DrawgridDataRec(1, beyond, 0).no_value);
}
