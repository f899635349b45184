// Which command tags the main menu shows for each kind of result list.

#include "runtime/menu_tags.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// Sets the running tool, the reserved-commands switch and the log switch for one test.
class MenuTagState
{
public:
    // The initialiser list saves the globals before the body overwrites them. The object must be a
    // named local: an unnamed temporary would restore the old values at the end of its own
    // statement.
    MenuTagState(tool_type tool, bool reserved = false, bool logging = false)
        : m_tool(current_tool_var), m_reserved(Global_Reserved_For_Next_version),
          m_logging(global_keeping_log)
    {
        current_tool_var = tool;
        Global_Reserved_For_Next_version = reserved;
        global_keeping_log = logging;
    }
    // Restoring in the destructor also covers a test that leaves early, so one test's tool or
    // switches do not leak into the next.
    ~MenuTagState()
    {
        current_tool_var = m_tool;
        Global_Reserved_For_Next_version = m_reserved;
        global_keeping_log = m_logging;
    }
    // A copy would write the saved values back a second time, possibly over a newer state.
    MenuTagState(const MenuTagState &) = delete;
    MenuTagState &operator=(const MenuTagState &) = delete;

private:
    tool_type m_tool;
    bool m_reserved;
    bool m_logging;
};

// Walks the tags upwards, so the result is sorted and can be compared directly with the ascending
// lists below.
std::vector<int> tagsOf(const TMenuTagSet &set)
{
    std::vector<int> tags;
    for (int tag = 0; tag <= TMenuTagSet::kMaxTag; ++tag)
        if (set.contains(tag))
            tags.push_back(tag);
    return tags;
}

// Keep this list and the next one in ascending order, because they are compared element by element
// with the output of tagsOf.
const std::vector<int> kBase = {3,  8,  60, 61, 62,  63,  64,  65, 66,
                                69, 71, 80, 91, 144, 145, 161, 207};
// The base and common tags of a tool other than 0 without a log.
const std::vector<int> kBaseAndCommon = {
    0,   1,   2,   3,   4,   5,   6,   8,   10,  11,  12,  13,  14,  15,  17,
    21,  22,  24,  26,  28,  29,  33,  37,  54,  60,  61,  62,  63,  64,  65,
    66,  69,  71,  76,  78,  79,  80,  81,  82,  83,  85,  91,  103, 110, 111,
    144, 145, 161, 164, 166, 170, 176, 177, 178, 180, 184, 186, 194, 198, 207};

TEST(MenuTags, SetOperationsStayInsideTheTagRange)
{
    // 231 is kept while 232, -1 and 500 are dropped without an error.
    TMenuTagSet s{0, 7, 231, 232, -1, 500};
    EXPECT_EQ(tagsOf(s), (std::vector<int>{0, 7, 231}));
    s -= TMenuTagSet{7};
    // Excluding a tag outside the range must change nothing.
    s.exclude(-3);
    EXPECT_EQ(tagsOf(s | TMenuTagSet{8}), (std::vector<int>{0, 8, 231}));
    EXPECT_TRUE((s - s).empty());
    // Equality ignores the order of insertion. It also shows that the union and difference above
    // left s itself unchanged.
    EXPECT_EQ(s, (TMenuTagSet{231, 0}));
}

TEST(MenuTags, BaseTagsFollowTheToolTheReservedSwitchAndTheLog)
{
    {
        MenuTagState state(7);
        EXPECT_EQ(tagsOf(BaseVisibleMenuTags()), kBase);
    }
    {
        MenuTagState state(0);
        const TMenuTagSet tags = BaseVisibleMenuTags();
        EXPECT_TRUE(tags.contains(72));
        EXPECT_FALSE(tags.contains(146));
        // The 17 tags of kBase plus 72 for tool 0.
        EXPECT_EQ(tags.count(), 18);
    }
    {
        MenuTagState state(0, true);
        EXPECT_TRUE(BaseVisibleMenuTags().contains(146));
    }
    {
        // The moving-window file is for the word-list tool alone.
        MenuTagState state(7, true, true);
        // Both switches are on, yet with tool 7 only the log has an effect: 146 needs tool 0 as
        // well as the reserved switch.
        const TMenuTagSet tags = BaseVisibleMenuTags();
        EXPECT_FALSE(tags.contains(72));
        EXPECT_FALSE(tags.contains(146));
        EXPECT_TRUE(tags.contains(56));
    }
}

// Membership by kind for tool 7 with the default grid alternative.
struct KindRow
{
    // The two lists are samples: a tag named in neither is not checked for that kind.
    TLantrovexList kind;
    std::vector<int> present;
    std::vector<int> absent;
};

// A row can also take base tags away: kind 21 lacks 8, 66 and 69, which are all in kBase. The test
// name is built from the kind, so a kind may appear here once at most.
const KindRow kKinds[] = {
    // Word list: match tags and its own; 194 out; lemmatisable, so the joining tags.
    {0, {7, 23, 48, 104, 201, 223, 18, 19, 20, 47, 167}, {194, 89, 202}},
    {1, {7, 38, 41, 175, 194, 18, 19, 20, 47, 167}, {48, 46, 147, 43}},
    {2, {45, 58, 211, 175, 38}, {164, 18, 19, 20, 47, 167, 48}},
    {4, {53, 194, 195, 196, 48, 18}, {104}},
    {5, {34, 150, 155, 210, 7}, {194, 18, 167, 48}},
    // Kinds 6 and 20 keep the marking tags of their row although not lemmatisable.
    {6, {18, 167, 153, 30, 7}, {194, 19, 20, 47, 48}},
    {10, {73, 141, 208, 101}, {7, 18, 167, 48, 23}},
    {11, {46, 147, 195, 7, 194}, {175, 18}},
    {12, {39, 46, 55, 147}, {194, 7}},
    {13, {42, 58, 179, 194}, {7}},
    {14, {44, 150, 155}, {194}},
    {15, {43, 175, 194, 7}, {18, 48}},
    {16, {7, 38, 194}, {46, 175, 18}},
    {17, {17, 23, 40, 58, 185}, {10, 11, 12, 13, 14, 15, 194}},
    {19, {105, 162, 185, 195}, {194}},
    {20, {18, 167, 153}, {194, 19}},
    {21, {17, 20, 23, 32, 70, 130}, {4, 5, 6, 8, 10, 24, 66, 69, 81, 180, 194, 18, 19}},
    {22, {17, 20, 23, 32, 70}, {130, 4, 194}},
    {23, {38, 42, 50, 151, 194, 18, 19, 20, 47, 167, 48}, {164, 201}},
    {26, {26, 3, 144}, {24, 28, 164, 0}},
    {27, {2, 4, 22, 26, 40, 57, 145}, {24, 28, 0}},
    {29, {17, 20, 32}, {130, 194, 18}},
    {30, {0, 2, 22, 24, 28, 38, 51, 103, 160, 144}, {164, 1}},
    {33, {44, 50, 96, 98, 99, 126, 127, 179}, {97, 7}},
    {34, {44, 50, 179}, {96, 7}},
};

class MenuTagsByKind : public ::testing::TestWithParam<KindRow>
{
};

TEST_P(MenuTagsByKind, ShowsItsRowsTags)
{
    MenuTagState state(7);
    const KindRow &row = GetParam();
    const TMenuTagSet tags = VisibleMenuTagsForListType(row.kind, 0);
    for (int tag : row.present)
        EXPECT_TRUE(tags.contains(tag)) << "kind " << int(row.kind) << " tag " << tag;
    for (int tag : row.absent)
        EXPECT_FALSE(tags.contains(tag)) << "kind " << int(row.kind) << " tag " << tag;
}

INSTANTIATE_TEST_SUITE_P(Kinds, MenuTagsByKind, ::testing::ValuesIn(kKinds),
                         [](const auto &row) { return "kind" + std::to_string(row.param.kind); });

TEST(MenuTags, KindsWithoutARowShowTheBaseAndCommonTags)
{
    MenuTagState state(7);
    // Numbers with no row of their own, up to 255, must fall back to the same set instead of
    // failing or coming out empty.
    for (int kind : {7, 8, 9, 35, 40, 42, 47, 48, 200, 255})
        EXPECT_EQ(tagsOf(VisibleMenuTagsForListType(TLantrovexList(kind), 0)), kBaseAndCommon)
            << kind;
    std::vector<int> thirteen = kBaseAndCommon;
    // Kind 13 adds just these three to the fallback set. The sort is needed because tagsOf returns
    // ascending tags.
    thirteen.insert(thirteen.end(), {42, 58, 179});
    std::sort(thirteen.begin(), thirteen.end());
    EXPECT_EQ(tagsOf(VisibleMenuTagsForListType(13, 0)), thirteen);
}

TEST(MenuTags, KindsThatStandForOthers)
{
    MenuTagState state(7);
    // Repeating the check for several grid alternatives shows that the alternative is passed on to
    // the kind that is stood for.
    for (int a : {0, 6, 7}) {
        const auto alt = TGrid_alternatives(a);
        EXPECT_EQ(VisibleMenuTagsForListType(3, alt), VisibleMenuTagsForListType(0, alt));
        // 28 is 23 less the joining tags, which 23 has as a lemmatisable kind.
        const TMenuTagSet joining{18, 19, 20, 47, 48, 167};
        // Comparing with a computed difference, not a fixed list, keeps this valid when tags are
        // added to kind 23.
        EXPECT_EQ(VisibleMenuTagsForListType(28, alt),
                  VisibleMenuTagsForListType(23, alt) - joining);
    }
}

TEST(MenuTags, GridAlternativesOfTheWordList)
{
    MenuTagState state(7);
    const TMenuTagSet plain = VisibleMenuTagsForListType(0, 0);
    const TMenuTagSet seven{89, 194};
    const TMenuTagSet six{89, 96, 97, 98, 99, 112, 126, 127, 194, 202};
    // Tag 194 is absent from the plain word list but present under both alternatives; 202 belongs
    // to alternative 6 and not to 7.
    EXPECT_EQ(VisibleMenuTagsForListType(0, 7), plain | seven);
    EXPECT_EQ(VisibleMenuTagsForListType(0, 6), plain | six);
    // Kind 4 is built on the word list of the same alternative.
    EXPECT_TRUE(VisibleMenuTagsForListType(4, 6).contains(202));
    EXPECT_FALSE(VisibleMenuTagsForListType(4, 0).contains(202));
}

TEST(MenuTags, NoListShowsTheBaseTagsAndTheConverterLosesMore)
{
    {
        MenuTagState state(7);
        // With no list the grid alternative must not matter, so an arbitrary 29 is passed.
        EXPECT_EQ(tagsOf(VisibleMenuTagsForListType(lxlist::NoList, 29)), kBase);
        // These kinds get an empty set, without even the base tags.
        for (int kind : {31, 32, 41})
            EXPECT_TRUE(VisibleMenuTagsForListType(TLantrovexList(kind), 0).empty()) << kind;
    }
    {
        MenuTagState state(5);
        std::vector<int> expected;
        // Tool 5 removes 8, 66 and 69 from the 17 base tags, which leaves 14.
        for (int tag : kBase)
            if (tag != 8 && tag != 66 && tag != 69)
                expected.push_back(tag);
        EXPECT_EQ(tagsOf(VisibleMenuTagsForListType(lxlist::NoList, 0)), expected);
        // Only kind 25 loses them.
        EXPECT_TRUE(VisibleMenuTagsForListType(26, 0).contains(66));
    }
    {
        MenuTagState state(0, false, true);
        // The tags that depend on the tool and on the log must survive the path without a list.
        const TMenuTagSet tags = VisibleMenuTagsForListType(lxlist::NoList, 0);
        EXPECT_TRUE(tags.contains(72));
        EXPECT_TRUE(tags.contains(56));
    }
}

TEST(MenuTags, LemmatisableKinds)
{
    const auto &kinds = LemmatisableListTypes();
    // A count of five together with the five memberships below pins the set exactly, so an extra
    // kind would fail too.
    EXPECT_EQ(kinds.count(), 5u);
    for (int kind : {0, 1, 3, 4, 23})
        EXPECT_TRUE(kinds.test(std::size_t(kind))) << kind;
}

TEST(MenuTags, RepresentativeListType)
{
    // Three groups share a representative: 19 goes to 0; 11, 18 and 24 go to 1; 5, 12, 13 and 14
    // go to 10. The remaining kinds listed, among them the unassigned-looking 200, stand for
    // themselves.
    const std::pair<int, int> rows[] = {
        {0, 0},   {19, 0},  {1, 1}, {11, 1}, {18, 1},  {24, 1},  {5, 10},  {10, 10}, {12, 10},
        {13, 10}, {14, 10}, {2, 2}, {4, 4},  {15, 15}, {23, 23}, {25, 25}, {47, 47}, {200, 200}};
    for (const auto &[kind, representative] : rows)
        EXPECT_EQ(RepresentativeListType(TLantrovexList(kind)), representative) << kind;
}

} // namespace
