#include "concordance/concordance_list.h"
#include "concordance/kwicker_filenamelist.h"
#include "platform/settings_library/pivotlib.h"

#include <QBuffer>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// A line from a notation: "[hit]" marks the hit; "{word}" marks another context word; "<..>"
// stays as text. The midpoint is the hit's start.
TKwickerEntryRec lineFrom(const QString &notation)
{
    TKwickerEntryRec r;
    QString text;
    int hitStart = -1;
    int hitEnd = -1;
    QList<std::pair<int, int>> words;
    int wordStart = -1;
    for (QChar c : notation) {
        if (c == u'[')
            hitStart = int(text.size());
        else if (c == u']')
            hitEnd = int(text.size());
        else if (c == u'{')
            wordStart = int(text.size());
        else if (c == u'}')
            words.append({wordStart, int(text.size()) - wordStart});
        else
            text += c;
    }
    r.conc_line = text;
    r.base.midpoint = std::int16_t(hitStart);
    r.base.hit_characters = hitEnd - hitStart;
    r.base.fixed_sort_positions[5] = {0, std::int16_t(hitEnd - hitStart), 0, 0};
    for (const auto &[start, length] : words)
        r.other_context_words.Add({std::int16_t(start - hitStart), std::int16_t(length), 0, 0});
    return r;
}

} // namespace

struct DisplayCase
{
    const char *name;
    const char *line;
    int midpoint; // -1: the hit's start
    std::uint8_t blanking;
    std::uint8_t displayOptions;
    std::uint8_t hideOptions;
    int tagAt; // a tag of this length at that place (-1: none)
    int tagLength;
    bool textOnly;
    const char *want;
};

class ConcordanceDisplayedLine : public ::testing::TestWithParam<DisplayCase>
{
};

TEST_P(ConcordanceDisplayedLine, Cases)
{
    const DisplayCase &c = GetParam();
    TConcordanceList list(nullptr, 0);
    list.SetUnicode(true);
    TKwickerEntryRec r = lineFrom(QString::fromUtf8(c.line));
    if (c.midpoint >= 0)
        r.base.midpoint = std::int16_t(c.midpoint);
    if (c.tagAt >= 0) {
        TTagPositionRec t{};
        t.tag_position = std::int16_t(c.tagAt);
        t.used_length = std::int16_t(c.tagLength);
        t.tagnumber_1Based = 1;
        r.tag_positions_in_line.Add(t);
    }
    list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr, r));
    TKwickerEntryRec wide = lineFrom(QStringLiteral("a [widest] b"));
    list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr, wide));
    list.concSettings.blanking = c.blanking;
    list.concSettings.display_options = c.displayOptions;
    list.concSettings.hide_options = c.hideOptions;
    list.concSettings.tag_distance = 1000;
    list.concordance_textOnly = c.textOnly;
    list.tag_string_only_on = QStringLiteral("<s>");
    list.tag_string_only_off = QStringLiteral("</s>");
    EXPECT_EQ(list.DisplayedLine(0).toStdString(), std::string(c.want));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConcordanceDisplayedLine,
    ::testing::Values(
        DisplayCase{"plain", "the [cat] sat  ", -1, 0, 0, 0, -1, 0, false, "the cat sat "},
        // A text of 10 characters with midpoint 30: " (short line)" twice.
        DisplayCase{"short_line", "[0]123456789", 30, 0, 0, 0, -1, 0, false,
                    "0123456789 (short line) (short line) "},
        DisplayCase{"as_long_as_midpoint", "[0]123456789", 10, 0, 0, 0, -1, 0, false,
                    "0123456789 "},
        // The hit blanked as wide as the widest hit (6).
        DisplayCase{"blanking", "a [cat] b", -1, 1, 0, 0, -1, 0, false, "a        b "},
        // A tag of kind 1 hidden (bit 1 of the display options selects other kinds).
        DisplayCase{"tag_hidden", "x<b>y [cat] z", -1, 0, 1, 0, 1, 3, false, "xy cat z "},
        DisplayCase{"tag_kept", "x<b>y [cat] z", -1, 0, 0, 0, 1, 3, false, "x<b>y cat z "},
        DisplayCase{"sentence_cut", "One. Two [cat] here. Three.", -1, 0, 8, 0, -1, 0, false,
                    "     Two cat here. "},
        DisplayCase{"tag_string_only", "a <s>b [cat] c</s> d", -1, 0, 16, 0, -1, 0, false,
                    "\xe2\x80\xa6 <s>b cat c</s> \xe2\x80\xa6 "},
        DisplayCase{"markers", "{one} two [cat] three", -1, 0, 0, 0, -1, 0, true,
                    "_one_ two *cat* three "}),
    [](const ::testing::TestParamInfo<DisplayCase> &i) { return std::string(i.param.name); });

TEST(ConcordanceDisplayedLine, PadHitToWidthMovesTheRightWords)
{
    TKwickerEntryRec r = lineFrom(QStringLiteral("a [cat] b"));
    r.base.fixed_sort_positions[6] = {4, 1, 0, 0};
    QString text = r.conc_line;
    PadHitToWidth(text, 5, r);
    EXPECT_EQ(text, QStringLiteral("a       b"));
    EXPECT_EQ(r.base.fixed_sort_positions[6].start_position, 6);
}

// A saved list is at version 25 at least and ends with its 192 bytes; the lines come back,
// with their percentages filled in when they had none.
TEST(ConcordanceListStream, SavesVersion25AndFillsPercentages)
{
    TKwickerFilenamelist files(nullptr, 0);
    auto text = std::make_unique<TKwickerFilenameEntry>(&files, 10, QStringLiteral("/t/a.txt"), 0.0,
                                                        22, 3, 0);
    text->SetWordsInFile(200);
    files.Add(std::move(text));
    files.Add(std::make_unique<TKwickerFilenameEntry>(&files, 10, QStringLiteral("/t/b.txt"), 0.0,
                                                      22, 3, 1));
    TConcordanceList list(nullptr, 0);
    list.SetUnicode(true);
    list.fileNames = &files;
    list.SetVersionNumber(3);
    for (int i = 0; i < 2; ++i) {
        TKwickerEntryRec r = lineFrom(QStringLiteral("a [cat] b"));
        r.base.word_num = 50;
        r.base.filenum_1_based_original = i + 1;
        list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr, r));
    }
    list.fSpare_colours[191] = 0x5A;
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(list.SaveToStream(buf));
    EXPECT_EQ(list.GetVersionNumber(), 25);
    EXPECT_EQ(buf.data().right(1), QByteArray("\x5A"));

    TConcordanceList back(nullptr, 0);
    back.fileNames = &files;
    buf.close();
    buf.open(QIODevice::ReadOnly);
    ASSERT_TRUE(back.ReadFromStream(buf));
    ASSERT_EQ(back.Count(), 2);
    EXPECT_EQ(back.fSpare_colours[191], 0x5A);
    EXPECT_FLOAT_EQ(back.Line(0)->data().base.percent_of_file, 25.0f);
    EXPECT_FLOAT_EQ(back.Line(1)->data().base.percent_of_file, 0.01f);
    EXPECT_EQ(back.Line(0)->data().conc_line, QStringLiteral("a cat b"));
    EXPECT_EQ(files.OriginalFilenumbers, (QList<std::int32_t>{0, 1}));

    // Cut short within its last block, the read fails.
    QByteArray cut = buf.data().chopped(5);
    QBuffer c(&cut);
    c.open(QIODevice::ReadOnly);
    TConcordanceList shorter(nullptr, 0);
    EXPECT_FALSE(shorter.ReadFromStream(c));
}

// A saved list cut at any byte fails to read, and whole it reads back every line: the list is
// read through a block of the stream's bytes, so every length check must see the stream's end.
TEST(ConcordanceListStream, ACutAnywhereFailsAndTheWholeReadsBack)
{
    TConcordanceList list(nullptr, 0);
    list.SetUnicode(true);
    for (int i = 0; i < 3; ++i) {
        TKwickerEntryRec r = lineFrom(QStringLiteral("one {two} [three] four"));
        r.base.word_num = 10 + i;
        r.other_right_collocs.Add({9, 4, 0, 0});
        if (i == 1) {
            TTagPositionRec tag{};
            tag.tagnumber_1Based = 2;
            r.tag_positions_in_line.Add(tag);
        }
        list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr, r));
    }
    QBuffer buf;
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(list.SaveToStream(buf));
    const QByteArray whole = buf.data();
    for (qsizetype n = 0; n < whole.size(); ++n) {
        QByteArray cut = whole.left(n);
        QBuffer in(&cut);
        in.open(QIODevice::ReadOnly);
        TConcordanceList back(nullptr, 0);
        ASSERT_FALSE(back.ReadFromStream(in)) << n;
    }
    QByteArray all = whole + "after";
    QBuffer in(&all);
    in.open(QIODevice::ReadOnly);
    TConcordanceList back(nullptr, 0);
    ASSERT_TRUE(back.ReadFromStream(in));
    EXPECT_EQ(in.pos(), whole.size());
    ASSERT_EQ(back.Count(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(back.Line(i)->data().base.word_num, 10 + i);
        EXPECT_EQ(back.Line(i)->data().conc_line, QStringLiteral("one two three four"));
        EXPECT_EQ(back.Line(i)->data().other_right_collocs.Count(), 1);
        EXPECT_EQ(back.Line(i)->data().tag_positions_in_line.Count(), i == 1 ? 1 : 0);
    }
}

// Lines share slabs: many made, freed in a scattered order and made again keep their own
// texts and places (the sanitizer build also sees a freed line used).
TEST(ConcordanceList, LinesFreedInAnyOrderLeaveTheOthersIntact)
{
    TConcordanceList list(nullptr, 0);
    list.SetUnicode(true);
    // Enough lines for many slabs.
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        TKwickerEntryRec r;
        r.conc_line = QString::number(i);
        list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr, r));
    }
    // Two lines in three go, in a scattered order.
    for (int k = 0; k < n; ++k) {
        const int i = int(std::int64_t(k) * 7919 % n);
        if (i % 3 < 2)
            list.Put(i, nullptr);
    }
    list.Pack();
    const int kept = n / 3;
    ASSERT_EQ(list.Count(), kept);
    for (int i = 0; i < n; ++i) {
        TKwickerEntryRec r;
        r.conc_line = QStringLiteral("new %1").arg(i);
        list.Add(std::make_unique<TConcordanceEntry>(&list, nullptr, r));
    }
    QSet<const void *> places;
    for (int i = 0; i < list.Count(); ++i) {
        places.insert(list.Line(i));
        const QString want =
            i < kept ? QString::number(3 * i + 2) : QStringLiteral("new %1").arg(i - kept);
        ASSERT_EQ(list.Line(i)->data().conc_line, want) << i;
    }
    EXPECT_EQ(places.size(), list.Count());
    list.Clear();
}

TEST(ConcordanceList, MergeEnoughLinesAndFattestHit)
{
    TConcordanceList a(nullptr, 0);
    TConcordanceList b(nullptr, 0);
    TKwickerEntryRec r = lineFrom(QStringLiteral("[longest] x"));
    r.base.filenum_1_based_original = 2;
    r.base.sw_number = 1;
    b.Add(std::make_unique<TConcordanceEntry>(&b, nullptr, r));
    a.Add(std::make_unique<TConcordanceEntry>(&a, nullptr, lineFrom(QStringLiteral("[a] b"))));
    EXPECT_EQ(a.FattestHit(), 1);
    ASSERT_TRUE(a.MergeWith(b));
    ASSERT_EQ(a.Count(), 2);
    EXPECT_EQ(a.Line(1)->data().base.filenum_1_based_original, 2 + 536870911);
    EXPECT_EQ(a.Line(1)->data().base.sw_number, 1 + 536870911);
    EXPECT_EQ(a.attributes & 16u, 16u);
    a.fsearch_words_to_seek = 3;
    EXPECT_TRUE(a.EnoughLines(0));
    EXPECT_FALSE(a.EnoughLines(1)); // 3 lines wanted
    a.fsearch_words_to_seek = 1;
    EXPECT_TRUE(a.EnoughLines(2));
}

TEST(ConcordanceList, WordAtSpanStaysInsideTheLine)
{
    TConcordanceList list(nullptr, 0);
    TKwickerEntryRec r = lineFrom(QStringLiteral("one [cat], two."));
    r.base.fixed_sort_positions[5].coll_length = 4; // "cat," : the comma is dropped
    r.base.fixed_sort_positions[6] = {5, 3, 0, 0};
    r.base.fixed_sort_positions[4] = {-40, 3, 0, 0}; // before the text
    r.base.fixed_sort_positions[7] = {9, 50, 0, 0};  // beyond it
    const auto hit = list.WordAtSpan(r, 50, 1000);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(r.conc_line.mid(hit->start, hit->end - hit->start), QStringLiteral("cat"));
    EXPECT_FALSE(list.WordAtSpan(r, 49, 1000).has_value());
    EXPECT_FALSE(list.WordAtSpan(r, 52, 1000).has_value());
    // A word must end before the limit (its next character is where a terminator goes).
    EXPECT_FALSE(list.WordAtSpan(r, 51, 12).has_value());
    EXPECT_TRUE(list.WordAtSpan(r, 51, 1000).has_value());
}
