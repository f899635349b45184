/*
 * Checks what a concordance holder sets up when built, how its option toggles work, and how tag
 * colours and menu items follow its data. A holder takes its settings from the stored record as it
 * is constructed, so a test that needs certain values stores them first. Toggles change the
 * holder's settings, the copy kept by the line list and the stored record, and the tests compare
 * all three. Tags go from the text tag handler into the holder's saved tags, and from there their
 * colours reach the tags in the lines.
 */
#include "concordance/collocate_list.h"
#include "concordance/concordance_holder.h"
#include "framework/tag_handling_general.h"
#include "model/model_hooks.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>

namespace {

// The home and the dialog recorder are members, so each test has its own pair for as long as it
// runs. The model hooks are shared by the whole program and must be reset by hand.
class ConcordanceHolderTest : public ::testing::Test
{
protected:
    void TearDown() override { lx::modelHooks() = lx::ModelHooks{}; }
    lxtest::SuiteHome home;
    lxtest::ScopedRecordingDialogs dialogs;
};

// A word list in memory, as the word-list layer will give one.
class OneWordList final : public TConcordanceWordLists
{
public:
    bool LoadSavedWordList(const QString &) override { return true; }
    int MainListCount() const override { return 1; }
    // Just cat is known, at index 0. Any other word gives -1, which lets a test mix a ranked word
    // with an unranked one.
    int FindWord(const QString &word) const override
    {
        return word == QStringLiteral("cat") ? 0 : -1;
    }
    double CorrectedFrequency(int) const override { return 0; }
    // The index can be ignored because the list has a single entry.
    int Rank(int) const override { return 5; }
    QString EntryWord(int) const override { return QStringLiteral("cat"); }
    int EntryTexts(int) const override { return 1; }
    std::int64_t EntryFrequency(int) const override { return 1; }
    std::int64_t RunningWords() const override { return 1; }
    std::int64_t RecountRunningWords() override { return 1; }
};

} // namespace

TEST_F(ConcordanceHolderTest, BuildsItsListsAndTheirSettings)
{
    TConcSettingsRec32 rec{};
    GetConcSaveRec(&rec);
    // The two pairs differ on both sides, so taking either pair whole would give a wrong result.
    // The spans expected below are counted from 50: left 50 - 10 = 40, right 50 + 5 = 55.
    rec.collocate_horizons[0] = -5;
    rec.collocate_horizons[1] = 5;
    rec.context_horizons[0] = -10;
    rec.context_horizons[1] = 3;
    rec.case_sensitive = 1;
    // Must come before the holder is built, since the constructor reads the stored record.
    SetConcSaveRec(rec);
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(h.ListType(), lxlist::Concordance);
    EXPECT_EQ(h.EldestSister(), h.Concordance());
    // The lines first, then the derived lists in their order, then the file-name list.
    ASSERT_EQ(h.LXBaseLists().Count(), 7);
    EXPECT_EQ(h.LXBaseLists().Items(0), h.Concordance());
    EXPECT_EQ(h.LXBaseLists().Items(1), h.Collocates());
    EXPECT_EQ(h.LXBaseLists().Items(2), h.ConcPlotList());
    EXPECT_EQ(h.LXBaseLists().Items(3), h.PatternList());
    EXPECT_EQ(h.LXBaseLists().Items(4), h.ClusterList());
    EXPECT_EQ(h.LXBaseLists().Items(5), h.TimeLineList());
    EXPECT_EQ(h.LXBaseLists().Items(6), h.fTextFilesWithSearchWord());
    // The lines resolve their file names through the holder's own list, so both must be the same
    // object and not a copy.
    EXPECT_EQ(h.Concordance()->fileNames, h.fTextFilesWithSearchWord());
    EXPECT_EQ(h.Concordance()->my_default_sort, 0);
    // The smaller left span and the larger right span of the two pairs.
    EXPECT_EQ(h.CurrentContextSpans(), (std::pair<std::uint8_t, std::uint8_t>{40, 55}));
    // Clearing leaves the seven lists registered, so code that reaches a list by its place in the
    // order still finds it.
    h.ClearLXBaseLists();
    EXPECT_EQ(h.LXBaseLists().Count(), 7);

    // The seam: the lines read ranks from the word list the holder keeps.
    h.SetReferenceWordLists(std::make_unique<OneWordList>());
    TKwickerEntryRec r;
    r.conc_line = QStringLiteral("cat dog");
    // cat has rank 5 and dog, which the word list lacks, counts as 1001, so the mean is 1006 / 2 =
    // 503.
    EXPECT_EQ(LineMeanWordRank(TConcordanceEntry(h.Concordance(), &h, r)), (5 + 1001) / 2);
}

// One row of the toggle table: which toggle to call with which menu tag, and which bit of which
// settings byte must flip.
struct ToggleCase
{
    // Becomes the end of the test's name, so it must be unique in the table and made of letters,
    // digits and underscores.
    const char *name;
    int kind; // 0 colouring, 1 display, 2 hide tags
    std::int32_t tag;
    // A pointer to member, so one test body can check the colouring, display and hide options
    // alike.
    std::uint8_t TConcSettingsRec32::*set;
    // A mask, not a bit number: 8 is option 3. With 0 the tag belongs to no option, and the toggle
    // must leave the byte as it was.
    std::uint8_t bit;
};

class ConcordanceHolderToggles : public ConcordanceHolderTest,
                                 public ::testing::WithParamInterface<ToggleCase>
{
};

// A toggle flips one option, checks its menu item and stores the record at once.
TEST_P(ConcordanceHolderToggles, FlipStoreAndCheck)
{
    const ToggleCase &c = GetParam();
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    // Read from the holder and not assumed, because the starting value comes from the stored
    // settings.
    const std::uint8_t before = h.fSettings.*c.set;
    const auto toggle = [&] {
        if (c.kind == 0)
            h.ToggleConcColouringSetting(c.tag);
        else if (c.kind == 1)
            h.ToggleConcDisplay(c.tag);
        else
            h.ToggleHidetags(c.tag);
    };
    toggle();
    TConcSettingsRec32 stored{};
    GetConcSaveRec(&stored);
    // XOR gives the expected byte for set and clear bits alike: with bit 8, 0b0001 becomes 0b1001
    // and 0b1001 becomes 0b0001. With bit 0 it equals the old value, so the same line also covers
    // tags without an option.
    EXPECT_EQ(h.fSettings.*c.set, before ^ c.bit);
    EXPECT_EQ(stored.*c.set, before ^ c.bit);
    // The line list has its own copy of the settings, which would go stale if the toggle changed
    // the holder's alone.
    EXPECT_EQ(h.Concordance()->concSettings.*c.set, before ^ c.bit);
    // A tag without an option has no state for its menu item to show.
    if (c.bit) {
        EXPECT_EQ(GetMenuItemChecked(c.tag), ((before ^ c.bit) & c.bit) != 0);
    }
    // The second call must restore the whole byte, which shows that the toggle flips its bit and
    // leaves the others alone.
    toggle();
    GetConcSaveRec(&stored);
    EXPECT_EQ(stored.*c.set, before);
}

// The same tag is tried through different toggles: 100 flips a display option even when it comes
// through the hide-tags toggle. From 117 on, the hide option is the tag less 117, so 121 gives
// option 4, mask 16.
INSTANTIATE_TEST_SUITE_P(
    Table, ConcordanceHolderToggles,
    ::testing::Values(
        ToggleCase{"colouring_138", 0, 138, &TConcSettingsRec32::colouring_options, 1},
        ToggleCase{"colouring_other", 0, 139, &TConcSettingsRec32::colouring_options, 2},
        ToggleCase{"display_100", 1, 100, &TConcSettingsRec32::display_options, 1},
        ToggleCase{"display_101", 1, 101, &TConcSettingsRec32::display_options, 8},
        ToggleCase{"display_112", 1, 112, &TConcSettingsRec32::display_options, 16},
        ToggleCase{"display_other", 1, 113, &TConcSettingsRec32::display_options, 0},
        ToggleCase{"hide_100", 2, 100, &TConcSettingsRec32::display_options, 1},
        ToggleCase{"hide_117", 2, 117, &TConcSettingsRec32::hide_options, 1},
        ToggleCase{"hide_121", 2, 121, &TConcSettingsRec32::hide_options, 16},
        ToggleCase{"hide_110", 2, 110, &TConcSettingsRec32::hide_options, 0}),
    [](const ::testing::TestParamInfo<ToggleCase> &i) { return std::string(i.param.name); });

namespace {

TStoredTagRec storedTag(const char16_t *tag, std::int32_t foreground, std::int32_t background,
                        const char16_t *description = u"")
{
    TStoredTagRec r;
    r.tag = QString::fromUtf16(tag);
    r.foreground_colour = foreground;
    r.background_colour = background;
    r.description = QString::fromUtf16(description);
    return r;
}

// A text tag handler holding the given tags to keep.
struct KeepTags
{
    // The tags are prepared once all are in. Build this before the holder: the constructor copies
    // the tags, and later updates read the same handler again, so it must also outlive the holder.
    explicit KeepTags(std::initializer_list<TStoredTagRec> tags)
    {
        for (const TStoredTagRec &t : tags)
            h.Add(t);
        h.PrepareKeepTags();
    }
    TTextTagHandler h{0x409, 1252};
};

// A line whose first tag is tag number 1.
std::unique_ptr<TConcordanceEntry> lineWithTag(TConcordanceHolder &h)
{
    TKwickerEntryRec r;
    r.conc_line = QStringLiteral("a <b>cat</b>");
    TTagPositionRec t{};
    // In the text above, <b> starts at character 2, counted from 0, and is 3 characters long.
    t.used_length = 3;
    t.tag_position = 2;
    t.tagnumber_1Based = 1;
    r.tag_positions_in_line.Add(t);
    return std::make_unique<TConcordanceEntry>(h.Concordance(), &h, r);
}

// Needs a line at place 0 with at least one tag. Colour slot 0 is the foreground, the one the
// tests compare.
std::int32_t firstTagForeground(const TConcordanceHolder &h)
{
    return h.Concordance()
        ->Line(0)
        ->data()
        .tag_positions_in_line.TagPositionRecordAt(0)
        .tag_colours[0];
}

} // namespace

// A new holder keeps a copy of the handler's tags and notes what they hold.
TEST_F(ConcordanceHolderTest, SavedTagsComeFromTheHandler)
{
    // Read from the current style and not written as constants, because a tag counts as coloured
    // only when it differs from these.
    const std::int32_t text = ColourAsBGR(GetABaseTMSTextColour_TAGS(Global_TMSStyle));
    const std::int32_t back = ColourAsBGR(GetABaseTMSBackgroundColour_TAGS(Global_TMSStyle));
    {
        TStoredTagRec media = storedTag(u"<audio>", text, back);
        media.isMediaTag = true;
        TStoredTagRec on = storedTag(u"<q>", text, back);
        on.tag_type = on_tag;
        on.added.isTagForTagStringOnlyDisplay = true;
        TStoredTagRec off = storedTag(u"</q>", text, back);
        off.tag_type = off_tag;
        off.added.isTagForTagStringOnlyDisplay = true;
        KeepTags tags{storedTag(u"<b>", text, back, u"bold"), media, on, off};
        TConcordanceHolder h(nullptr, nullptr, &tags.h, nullptr);
        ASSERT_EQ(h.fArrayOfSavedTags.size(), 4);
        EXPECT_EQ(h.fArrayOfSavedTags[0].stored.tag, QStringLiteral("<b>"));
        // This tag has the base colours, so it is not marked for colouring.
        EXPECT_FALSE(h.fArrayOfSavedTags[0].sem_colorir);
        EXPECT_TRUE(h.HasMediaTags);
        EXPECT_FALSE(h.DataHasColourTags); // all in the style's own tag colours
        EXPECT_EQ(h.Concordance()->tag_string_only_on, QStringLiteral("<q>"));
        EXPECT_EQ(h.Concordance()->tag_string_only_off, QStringLiteral("</q>"));
        // The text shown for a tag is its description in angle brackets, where it has one, and not
        // the tag itself.
        EXPECT_EQ(h.Concordance()->savedTagTexts.value(0), QStringLiteral("<bold>"));
    }
    {
        // Flipping the low eight bits makes a colour that is sure to differ from the base. One
        // such tag among several is enough to set the colour mark.
        KeepTags tags{storedTag(u"<b>", text, back), storedTag(u"<i>", text, back ^ 0xFF)};
        TConcordanceHolder h(nullptr, nullptr, &tags.h, nullptr);
        EXPECT_TRUE(h.DataHasColourTags);
        EXPECT_FALSE(h.HasMediaTags);
        EXPECT_TRUE(h.Concordance()->tag_string_only_on.isEmpty());
        // Copied again into an empty array, tags in the base colours leave no colour mark.
        h.fArrayOfSavedTags.clear();
        // The handler now holds one plain tag, so the mark left by <i> has to be worked out again
        // and not just kept.
        tags.h.Clear();
        tags.h.Add(storedTag(u"<b>", text, back));
        tags.h.PrepareKeepTags();
        // True because the saved tags were empty and have been filled from the handler. The next
        // test gets false, since there the array already has entries.
        EXPECT_TRUE(h.CopyTagFileTagsToArrayOfSavedTagsDifferent());
        EXPECT_FALSE(h.DataHasColourTags);
    }
}

// Saved tags take over what the handler now says of the same tag; others keep their own.
TEST_F(ConcordanceHolderTest, SavedTagsTakeTheHandlersColours)
{
    KeepTags tags{storedTag(u"<b>", 0x0000FF, 0x00FF00, u"bold")};
    TConcordanceHolder h(nullptr, nullptr, &tags.h, nullptr);
    TStoredTagRec mine = storedTag(u"<b>", 1, 2, u"old");
    mine.added.isTagForTagStringOnlyDisplay = true;
    mine.tag_type = on_tag;
    // Replaces what the constructor copied: the first tag is known to the handler under the same
    // text, the second is not.
    h.fArrayOfSavedTags = {TVisibleTagRec{mine, true},
                           TVisibleTagRec{storedTag(u"<x>", 3, 4, u"keep"), false}};
    EXPECT_FALSE(h.CopyTagFileTagsToArrayOfSavedTagsDifferent());
    const TStoredTagRec &b = h.fArrayOfSavedTags[0].stored;
    EXPECT_EQ(b.foreground_colour, 0x0000FF);
    EXPECT_EQ(b.background_colour, 0x00FF00);
    EXPECT_EQ(b.description, QStringLiteral("bold"));
    EXPECT_FALSE(b.added.isTagForTagStringOnlyDisplay); // the handler's added data
    EXPECT_TRUE(h.fArrayOfSavedTags[0].sem_colorir);
    const TStoredTagRec &x = h.fArrayOfSavedTags[1].stored;
    EXPECT_EQ(x.foreground_colour, 3);
    EXPECT_EQ(x.description, QStringLiteral("keep"));
    // The handler's data cleared the flag that made <b> the opening tag, so no saved tag is left
    // to supply this string.
    EXPECT_TRUE(h.Concordance()->tag_string_only_on.isEmpty());
}

// The lines' tags take the handler's colours when the saved tags were empty, else the saved
// tags' colours; without tags in the handler nothing changes.
TEST_F(ConcordanceHolderTest, TryToUpdateTagsRecoloursTheLines)
{
    {
        KeepTags none{};
        TConcordanceHolder h(nullptr, nullptr, &none.h, nullptr);
        h.Concordance()->Add(lineWithTag(h));
        EXPECT_FALSE(h.TryToUpdateTags());
        // The tag record was zero-initialised, so 0 means that no colour was written.
        EXPECT_EQ(firstTagForeground(h), 0);
    }
    KeepTags tags{storedTag(u"<b>", 0x0000FF, 0x00FF00)};
    TConcordanceHolder h(nullptr, nullptr, &tags.h, nullptr);
    h.Concordance()->Add(lineWithTag(h));
    // The line's tag is <b>, yet it is expected to take the 7 of <other>: the saved tag is picked
    // by the tag number, 1 for index 0, and not by its text.
    h.fArrayOfSavedTags = {TVisibleTagRec{storedTag(u"<other>", 7, 8), false},
                           TVisibleTagRec{storedTag(u"<x>", 9, 9), false}};
    EXPECT_TRUE(h.TryToUpdateTags());
    EXPECT_EQ(firstTagForeground(h), 7);
    // With nothing saved, the update first refills the array from the handler, so the line gets
    // the handler's colour and one saved tag remains.
    h.fArrayOfSavedTags.clear();
    EXPECT_TRUE(h.TryToUpdateTags());
    EXPECT_EQ(firstTagForeground(h), 0x0000FF);
    EXPECT_EQ(h.fArrayOfSavedTags.size(), 1);
}

// After a concordance is read, its options show in the menu: set ones checked, others not.
TEST_F(ConcordanceHolderTest, MenuItemsFollowTheReadSettings)
{
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    // Starts even tags checked and odd ones unchecked, so some items must change each way: 100 has
    // to lose its check and 101 has to gain one.
    for (int tag : {138, 100, 101, 112, 117, 118, 119, 120, 121, 87, 181})
        SetMenuItemChecked(tag, tag % 2 == 0);
    h.fSettings.colouring_options = 0b001;
    h.fSettings.display_options = 0b01000; // option 3
    // Hide options count from menu item 117, so options 1 and 4 are items 118 and 121.
    h.fSettings.hide_options = 0b10010;    // options 1 and 4
    // These two are fields of their own and not bits in a mask: item 87 follows the padding and
    // item 181 the blanking.
    h.fSettings.sw_padded = 1;
    h.fSettings.blanking = 0;
    h.CheckMenuItemsAfterLoadFromFile();
    const std::pair<int, bool> want[] = {{138, true},  {100, false}, {101, true},  {112, false},
                                         {117, false}, {118, true},  {119, false}, {120, false},
                                         {121, true},  {87, true},   {181, false}};
    for (const auto &[tag, checked] : want)
        EXPECT_EQ(GetMenuItemChecked(tag), checked) << tag;
}
