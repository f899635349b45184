#include "concordance/concordance_holder.h"
#include "model/model_hooks.h"
#include "platform/settings_library/pivotlib.h"
#include "tests/support/recording_dialogs.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>

namespace {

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
    int FindWord(const QString &word) const override
    {
        return word == QStringLiteral("cat") ? 0 : -1;
    }
    double CorrectedFrequency(int) const override { return 0; }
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
    rec.collocate_horizons[0] = -5;
    rec.collocate_horizons[1] = 5;
    rec.context_horizons[0] = -10;
    rec.context_horizons[1] = 3;
    rec.case_sensitive = 1;
    SetConcSaveRec(rec);
    TConcordanceHolder h(nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(h.ListType(), lxlist::Concordance);
    EXPECT_EQ(h.EldestSister(), h.Concordance());
    ASSERT_EQ(h.LXBaseLists().Count(), 2);
    EXPECT_EQ(h.LXBaseLists().Items(0), h.Concordance());
    EXPECT_EQ(h.LXBaseLists().Items(1), h.fTextFilesWithSearchWord());
    EXPECT_EQ(h.Concordance()->fileNames, h.fTextFilesWithSearchWord());
    EXPECT_EQ(h.Concordance()->my_default_sort, 0);
    // The smaller left span and the larger right span of the two pairs.
    EXPECT_EQ(h.CurrentContextSpans(), (std::pair<std::uint8_t, std::uint8_t>{40, 55}));
    h.ClearLXBaseLists();
    EXPECT_EQ(h.LXBaseLists().Count(), 2);

    // The seam: the lines read ranks from the word list the holder keeps.
    h.SetReferenceWordLists(std::make_unique<OneWordList>());
    TKwickerEntryRec r;
    r.conc_line = QStringLiteral("cat dog");
    EXPECT_EQ(LineMeanWordRank(TConcordanceEntry(h.Concordance(), &h, r)), (5 + 1001) / 2);
}

struct ToggleCase
{
    const char *name;
    int kind; // 0 colouring, 1 display, 2 hide tags
    std::int32_t tag;
    std::uint8_t TConcSettingsRec32::*set;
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
    EXPECT_EQ(h.fSettings.*c.set, before ^ c.bit);
    EXPECT_EQ(stored.*c.set, before ^ c.bit);
    EXPECT_EQ(h.Concordance()->concSettings.*c.set, before ^ c.bit);
    if (c.bit) {
        EXPECT_EQ(GetMenuItemChecked(c.tag), ((before ^ c.bit) & c.bit) != 0);
    }
    toggle();
    GetConcSaveRec(&stored);
    EXPECT_EQ(stored.*c.set, before);
}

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
