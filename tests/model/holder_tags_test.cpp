// The holder's tag handling: a tag-settings change and ReCheckTags load the tag lists from
// their exchange files; a run starts with the handler's part counts cleared.

#include "framework/tag_handling_general.h"
#include "model/model_hooks.h"
#include "model/work_derived.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "tests/support/suite_home.h"

#include <gtest/gtest.h>

namespace {

class Holder : public TLantrovexholder
{
public:
    Holder(TTextTagHandler *th, TTagsToTranslateList *tl)
        : TLantrovexholder({}, {}, TTextsett_rec32{}, th, tl)
    {
    }
};

class HolderTags : public ::testing::Test
{
protected:
    void SetUp() override
    {
        lx::modelHooks() = lx::ModelHooks{};
        m_oldTemp = my_temp_path;
        my_temp_path = home.path() + u'/';
        TTagsToKeepList keep(0x409, 1252);
        TStoredTagRec r;
        r.tag = QStringLiteral("<p>");
        keep.Add(r);
        ASSERT_TRUE(keep.SavedToTempfile());
        TTagsToTranslateList entities(0x409, 1252);
        entities.Add({u'&', 0x210, QStringLiteral("&amp;")});
        ASSERT_TRUE(entities.SavedToTempfile());
        SetTagsWanted(1);
        SetTagsTranslateWanted(1);
        SetTagModified(true);
        SetTagTranslateModified(true);
    }
    void TearDown() override { my_temp_path = m_oldTemp; }

    lxtest::SuiteHome home;
    QString m_oldTemp;
};

TEST_F(HolderTags, TagSettingsChangeLoadsTheLists)
{
    TTextTagHandler handler(0x409, 1252);
    TTagsToTranslateList entities(0x409, 1252);
    Holder h(&handler, &entities);
    h.UpdateSettingsFromTextbuf(1);
    EXPECT_EQ(handler.Count(), 0);
    h.UpdateSettingsFromTextbuf(lxholder::TagSettingsChanged);
    EXPECT_EQ(handler.Count(), 1);
    EXPECT_EQ(handler.TagfileTags().size(), 1);
    EXPECT_EQ(entities.Count(), 1);
}

TEST_F(HolderTags, ReCheckTagsNeedsBothHandlers)
{
    TTextTagHandler handler(0x409, 1252);
    TTagsToTranslateList entities(0x409, 1252);
    SetTagPreferences(1);
    Holder alone(&handler, nullptr);
    alone.ReCheckTags();
    EXPECT_TRUE(alone.ReplaceTagsWithDescriptions);
    EXPECT_EQ(handler.Count(), 0);
    Holder h(&handler, &entities);
    h.ReCheckTags();
    EXPECT_EQ(handler.Count(), 1);
    EXPECT_EQ(entities.Count(), 1);
    SetTagsWanted(0);
    h.ReCheckTags();
    EXPECT_EQ(handler.Count(), 0);
}

TEST_F(HolderTags, RunStartClearsThePartCounts)
{
    TTextTagHandler handler(0x409, 1252);
    SetTextSelectingWithin(true);
    handler.LoadCurrentTextMarkers();
    char16_t text[] = u"abc";
    std::uint16_t kinds[5] = {0x102, 0x102, 0x102, 0, 0};
    handler.CharSize = 2;
    EXPECT_TRUE(handler.HandleOnlyPartsOfText(text, kinds, 3)); // nothing chosen: all cut
    EXPECT_EQ(handler.Parts_of_text_counts().cut_count, 1);
    Holder h(&handler, nullptr);
    h.StartProcessUsingTextTagHandler();
    EXPECT_EQ(handler.Parts_of_text_counts().cut_count, 0);
    Holder none(nullptr, nullptr);
    none.StartProcessUsingTextTagHandler(); // nothing to reset
}

} // namespace
