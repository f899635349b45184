// Preparing a chunk before a tool scans it: text-selection criteria, header cutting, multi-word
// units, the order of the tag steps, and the word-list tool's case operations, in UTF-16 and in
// the 8-bit working form; the steps against plain references on generated texts.

#include "framework/tag_handling_general.h"
#include "model/buffer_preprocessing.h"
#include "model/work_derived.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/char_types.h"
#include "runtime/section_starts.h"
#include "tests/support/suite_home.h"
#include "tests/support/timing.h"

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace {

using Kinds = std::vector<std::uint16_t>;

// Builds a criterion as SetTextSelectCriterion takes it: a fixed buffer of UTF-16 units with a
// separate length.
Ttext_select_W_WITHIN criterion(const std::u16string &text)
{
    Ttext_select_W_WITHIN c{};
    // memcpy counts bytes, hence the factor 2 for at most 80 units. The rest of the buffer keeps
    // the zeros from c{}.
    std::memcpy(c.text, text.data(), std::min<std::size_t>(text.size(), 80) * 2);
    c.text_length = std::int32_t(text.size());
    return c;
}

// One chunk of working text with its kinds, in UTF-16 or in the 8-bit code page (1252).
struct Chunk
{
    Chunk(const std::u16string &s, bool utf16) : wide(s), narrow(s.begin(), s.end()), unicode(utf16)
    {
        // Two zero kinds follow those of the text. contextFor subtracts them again to get the
        // number of characters.
        kinds.assign(s.size() + 2, 0);
        if (utf16)
            lx::text::GetStringTypes(0x409, QStringView(wide.data(), qsizetype(wide.size())),
                                     kinds.data());
        else
            lx::text::GetStringTypesA(1252, narrow.data(), qsizetype(narrow.size()), kinds.data());
    }
    // The steps write through this pointer, so text() shows their result. It stays valid while the
    // chunk lives and its strings are not resized.
    void *data() { return unicode ? static_cast<void *>(wide.data()) : narrow.data(); }
    std::u16string text() const
    {
        if (unicode)
            return wide;
        std::u16string out;
        // Plain char may be signed, and the byte e9 would then widen to ffe9; going through
        // unsigned char gives 00e9.
        for (const char c : narrow)
            out += char16_t(static_cast<unsigned char>(c));
        return out;
    }
    std::u16string wide;
    std::string narrow;
    Kinds kinds;
    bool unicode = true;
};

// Not derived from Test, so it can serve the parameterized and the plain fixtures alike and be
// created inside a loop by the test of the tag order.
class PreProcessingBase
{
protected:
    PreProcessingBase()
    {
        // These three settings live outside the fixture, so values from an earlier test are
        // cleared here. The count of cut headers has to start at 0, because the table test expects
        // exactly 0 or 1.
        SetVocablerClusterTag({});
        SetEndOfDocHeader({});
        SetTimesEndOfTextHeaderCut(0);
        TTextsett_rec32 rec{};
        GetTextSettings(&rec);
        // Drops the ignored-tag pairs of the current settings and leaves one, < and >, so the
        // tests know which tags count as ignored.
        rec.ignore_tags = TIgnore_tag{};
        rec.ignore_tags.opening[0] = u'<';
        rec.ignore_tags.closing[0] = u'>';
        SetTextSettings(rec);
        // Called after SetTextSettings, as it takes no arguments; the test with several pairs sets
        // and loads them in the same order.
        handler.LoadUnwantedTags();
        holder = std::make_unique<TLantrovexholder>(
            TGetCentreOfMainFormEvent{}, TOnMainListEntriesKnown{}, rec, &handler, nullptr);
    }
    // Some tests switch the tool, so the value noted in m_tool at construction is put back.
    ~PreProcessingBase() { current_tool_var = m_tool; }

    // A context over the chunk with every step off.
    TPreProcessingContext contextFor(Chunk &chunk)
    {
        // The handler works on both forms and has to be told the character width of this chunk. As
        // the handler is shared, the latest call decides.
        handler.CharSize = chunk.unicode ? 2 : 1;
        TPreProcessingContext ctx;
        // The context keeps plain pointers to the chunk, the handler and the holder, so it must
        // not outlive them. A test that replaces the holder has to ask for a new context.
        ctx.StartOfText = chunk.data();
        ctx.ValidBufferCharacters = std::int32_t(chunk.kinds.size() - 2);
        ctx.fwchar_kinds = chunk.kinds.data();
        ctx.fTagHandler = &handler;
        ctx.WH = holder.get();
        ctx.ftag_clearing_max = 1000;
        // Cleared for each context, so an outcome left by the previous chunk cannot pass for the
        // new one.
        holder->filechanges.selection_outcome = 0;
        return ctx;
    }

    lxtest::SuiteHome home;
    // Same locale and code page as Chunk uses for its kinds. Declared before the holder, which
    // receives its address and is therefore destroyed first.
    TTextTagHandler handler{0x409, 1252};
    std::unique_ptr<TLantrovexholder> holder;
    tool_type m_tool = current_tool_var;
};

// ---- the stated cases and the mended ones, in one table ----

struct EdgeRow
{
    // Ends up in the test name together with _utf16 or _8bit, so it may contain letters, digits
    // and underscores.
    const char *name;
    std::u16string text;
    std::vector<std::pair<int, std::u16string>> criteria; // none: the check is off
    std::u16string endOfHeader;
    std::u16string cluster;
    // Passed on as ftag_clearing_max, the reach of the search for a closing cluster tag.
    int tagMax = 1000;
    bool removePunctuation = false;
    bool cutLowerCase = false;
    int wantOutcome = -1;    // -1: not looked at
    std::u16string wantText; // empty: unchanged
    // Per character: '.' the kind as computed, '0' zero, 'C' 0x302, 'S' 8 (space).
    std::string wantKinds;
};

// Rows are filled by position, so a field added in the middle of EdgeRow shifts the values after
// it in each row.
std::vector<EdgeRow> edgeRows()
{
    std::vector<EdgeRow> rows;
    const auto add = [&rows](EdgeRow r) { rows.push_back(std::move(r)); };
    // Criteria 1 to 3 form one group and 4 to 6 the next. Each used group needs one that occurs;
    // here both have it, and the outcome is 1.
    add({"two_groups_both_occur",
         u"alpha and beta",
         {{1, u"alpha"}, {4, u"beta"}},
         {},
         {},
         1000,
         false,
         false,
         1,
         {},
         {}});
    // Criterion 4 is alone in its group and does not occur, so the text is rejected with 2
    // although alpha was found.
    add({"two_groups_one_occurs",
         u"alpha only",
         {{1, u"alpha"}, {4, u"beta"}},
         {},
         {},
         1000,
         false,
         false,
         2,
         {},
         {}});
    // Criteria 1 and 2 share a group, so one of them is enough.
    add({"one_group_either_occurs",
         u"gamma here",
         {{1, u"alpha"}, {2, u"gamma"}},
         {},
         {},
         1000,
         false,
         false,
         1,
         {},
         {}});
    // Criteria 13 to 15 stand apart: one that occurs leaves the outcome at 0, undecided, while the
    // next row's missing one rejects the text.
    add({"criterion_13_occurs", u"omega", {{13, u"omega"}}, {}, {}, 1000, false, false, 0, {}, {}});
    add({"criterion_13_missing",
         u"alpha",
         {{13, u"omega"}},
         {},
         {},
         1000,
         false,
         false,
         2,
         {},
         {}});
    add({"criteria_set_none_occurs",
         u"gamma",
         {{1, u"alpha"}, {4, u"beta"}},
         {},
         {},
         1000,
         false,
         false,
         2,
         {},
         {}});
    // The header marker and the comma would both be handled in an accepted text. Rejection must
    // stop the later steps, so the text and its 11 kinds stay as they were.
    add({"rejected_text_left_alone",
         u"alpha, beta",
         {{1, u"gamma"}},
         u"alpha",
         {},
         1000,
         true,
         false,
         2,
         {},
         std::string(11, '.')});
    // The first marker is missing, so the second is tried, without regard to case. <BODY> starts
    // at 16 and its last character is at 21; the 21 characters before that become blanks with kind
    // 0, and the > itself stays.
    add({"header_second_marker",
         u"<title>x</title><BODY>text",
         {},
         u"</head>;<body>",
         {},
         1000,
         false,
         false,
         -1,
         std::u16string(21, u' ') + u">text",
         std::string(21, '0') + std::string(5, '.')});
    add({"header_marker_missing",
         u"no header here",
         {},
         u"</head>",
         {},
         1000,
         false,
         false,
         -1,
         {},
         std::string(14, '.')});
    // 73 letters, a semicolon and <body> make exactly 80 characters, so the second marker is still
    // complete.
    add({"header_setting_ends_at_80",
         u"a <body> b",
         {},
         std::u16string(73, u'q') + u";<body>",
         {},
         1000,
         false,
         false,
         -1,
         u"       > b",
         std::string(7, '0') + "..."});
    // Here the semicolon is the 80th character. The marker after it is cut off and must not be
    // found, although the text contains it.
    add({"header_setting_cut_at_80",
         u"a <body> b",
         {},
         std::u16string(79, u'q') + u";<body>",
         {},
         1000,
         false,
         false,
         -1,
         {},
         std::string(10, '.')});
    // The blank at index 8, between the two words, gets the letter kind 0x302, so both count as
    // one unit. The text itself does not change.
    add({"cluster_joins_words",
         u"<mwu>ice cream</mwu>",
         {},
         {},
         u"<mwu>",
         1000,
         false,
         false,
         -1,
         {},
         "........C..........."});
    // The closing tag lies 9 characters behind the opening one, within a reach of 10. In the next
    // row the reach is 9, and the same distance is already too far.
    add({"cluster_close_within_span",
         u"<mwu>ice cream</mwu>",
         {},
         {},
         u"<mwu>",
         10,
         false,
         false,
         -1,
         {},
         "........C..........."});
    add({"cluster_close_beyond_span",
         u"<mwu>ice cream</mwu>",
         {},
         {},
         u"<mwu>",
         9,
         false,
         false,
         -1,
         {},
         std::string(20, '.')});
    // The words starting with a lower-case letter become spaces by kind. Cat stays whole: its a
    // and t are lower case but do not start a word.
    add({"cut_lower_case_words",
         u"the Cat sat",
         {},
         {},
         {},
         1000,
         false,
         true,
         -1,
         {},
         "SSS.....SSS"});
    return rows;
}

class PreProcessingEdges : public PreProcessingBase,
                           public ::testing::TestWithParam<std::tuple<EdgeRow, bool>>
{
};

// Runs one row in one of the two text forms, with nothing switched on but what the row asks for.
TEST_P(PreProcessingEdges, Step)
{
    const auto &[row, unicode] = GetParam();
    Chunk chunk(row.text, unicode);
    // Kept for comparison, since the steps change the kinds in place; a dot in wantKinds refers to
    // these.
    const Kinds before = chunk.kinds;
    TPreProcessingContext ctx = contextFor(chunk);
    ctx.ftag_clearing_max = row.tagMax;
    ctx.fCheckingBetween = !row.criteria.empty();
    for (const auto &[i, text] : row.criteria)
        SetTextSelectCriterion(ctx, i, criterion(text));
    ctx.End_Of_Header = QString::fromStdU16String(row.endOfHeader);
    ctx.Cutting_Header = !row.endOfHeader.empty();
    ctx.Removing_Punctuation = row.removePunctuation;
    // The cluster tag is a setting outside the context; the fixture's constructor clears it for
    // the next row.
    SetVocablerClusterTag(QString::fromStdU16String(row.cluster));

    // CutLowerCaseWords is called by itself here, while the other rows run the whole sequence of
    // steps.
    if (row.cutLowerCase)
        CutLowerCaseWords(ctx);
    else
        EXPECT_TRUE(PreProcessing(ctx, 0));

    if (row.wantOutcome >= 0) {
        EXPECT_EQ(holder->filechanges.selection_outcome, row.wantOutcome);
    }
    EXPECT_EQ(chunk.text(), row.wantText.empty() ? row.text : row.wantText);
    for (std::size_t i = 0; i < row.wantKinds.size(); ++i) {
        const char w = row.wantKinds[i];
        const std::uint16_t want = w == '0' ? 0 : w == 'C' ? 0x302 : w == 'S' ? 8 : before[i];
        EXPECT_EQ(chunk.kinds[i], want) << "character " << i;
    }
    // A marker alone is not enough: where it is missing from the text, wantText is empty and no
    // cut may be counted.
    const bool cut = row.endOfHeader.size() && row.wantText.size();
    EXPECT_EQ(GetTimesEndOfTextHeaderCut(), cut ? 1 : 0);
    // The last character of the marker stays, so the header length is the index of the first > in
    // the expected text, 21 in the title row.
    EXPECT_EQ(ctx.fHeaderLengthInChars, cut ? int(row.wantText.find(u'>')) : 0);
}

INSTANTIATE_TEST_SUITE_P(Table, PreProcessingEdges,
                         ::testing::Combine(::testing::ValuesIn(edgeRows()), ::testing::Bool()),
                         [](const auto &row) {
                             // Combine pairs each row with false and true, so both text forms run
                             // under names that differ.
                             return std::string(std::get<0>(row.param).name) +
                                    (std::get<1>(row.param) ? "_utf16" : "_8bit");
                         });

// ---- the order of the tag steps ----

// Tool 0 keeps its tags before the ignored tags are handled, so a kept tag is not marked as
// ignored; another tool that retains section starts handles the ignored tags first. Blanking
// or marking follows Blank_or_Mark_Ignores.
TEST(PreProcessingOrder, KeepTagsAndIgnoredTags)
{
    struct Row
    {
        tool_type tool;
        TBlankOrMarkIgnores ignores;
        std::u16string wantText;
        std::uint16_t wantKind; // of the tag's characters
    };
    // <h2> matches a stored tag as well as the ignored pair < and >, so whichever step comes first
    // claims it. Tool 0 gives 0x801 and leaves the text alone; tool 3 gives 0x800 and changes the
    // brackets to 19 and 18, or blanks the whole tag.
    const Row rows[] = {
        {0, ign_mark_them, u"<h2>x", 0x801},
        {0, ign_blank_them, u"<h2>x", 0x801},
        {3, ign_mark_them, u"\x19h2\x18x", 0x800},
        {3, ign_blank_them, u"    x", 0x800},
    };
    for (const Row &row : rows) {
        for (const bool unicode : {true, false}) {
            SCOPED_TRACE(testing::Message()
                         << int(row.tool) << " " << row.ignores << " " << unicode);
            // The using declarations open the protected members to the test. A new object for each
            // round keeps the stored tags of one round out of the next.
            struct Fixture : PreProcessingBase
            {
                using PreProcessingBase::contextFor;
                using PreProcessingBase::handler;
            } f;
            TStoredTagRec tag;
            tag.tag = QStringLiteral("<h2>");
            tag.description = QStringLiteral("section");
            f.handler.Add(tag);
            f.handler.PrepareKeepTags();
            TSectionStartsList starts;
            f.handler.BufsSectionStarts = &starts;
            // Set after the fixture was built, so its destructor restores the tool that was
            // current before this round.
            current_tool_var = row.tool;
            Chunk chunk(u"<h2>x", unicode);
            TPreProcessingContext ctx = f.contextFor(chunk);
            ctx.Retaining_Section_Starts = true;
            ctx.Has_ignoreTags = true;
            ctx.Blank_or_Mark_Ignores = row.ignores;
            EXPECT_TRUE(PreProcessing(ctx, 0));
            EXPECT_EQ(chunk.text(), row.wantText);
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(chunk.kinds[i], row.wantKind) << i;
            // The section tag must be noticed in each row, even where the ignored-tag step has
            // already overwritten it.
            EXPECT_TRUE(ctx.HasSectionTags);
        }
    }
}

// ---- the steps against plain references ----

class PreProcessingReference : public PreProcessingBase, public ::testing::Test
{
};

TEST_F(PreProcessingReference, CriteriaByGroups)
{
    const std::u16string words[] = {u"alpha", u"beta", u"gamma", u"delta", u"omega", u"kappa"};
    // A fixed seed gives the same texts on each run, so the round number in a failure message is
    // enough to repeat it.
    std::mt19937 rng(5);
    for (int round = 0; round < 600; ++round) {
        std::u16string text;
        for (int w = 0; w < 3; ++w)
            text += words[rng() % 6] + u" ";
        std::vector<std::pair<int, std::u16string>> set;
        // Each of the 15 criteria is set with a chance of one in four, which mixes empty, partly
        // used and full groups.
        for (int i = 1; i <= 15; ++i)
            if (rng() % 4 == 0)
                set.push_back({i, words[rng() % 6]});
        const auto occurs = [&text](const std::u16string &w) {
            return text.find(w) != std::u16string::npos;
        };
        // The rule in words: a set criterion from 13 to 15 that occurs takes the text
        // undecided; else the groups of the used criteria 1 to 12 must each have one that
        // occurs; without any used criterion, or with none occurring, the text is rejected.
        int want = -1;
        for (const auto &[i, w] : set)
            if (i >= 13 && occurs(w))
                want = 0;
        if (want < 0) {
            bool groupUsed[5] = {}, groupMet[5] = {};
            for (const auto &[i, w] : set) {
                if (i > 12)
                    continue;
                // Maps criteria 1 to 3 to index 0 and 10 to 12 to index 3.
                groupUsed[(i - 1) / 3] = true;
                groupMet[(i - 1) / 3] |= occurs(w);
            }
            bool any = false, all = true, some = false;
            // An unused group does not count against the text. With criteria 1 and 4 set and only
            // the first one occurring, some is true but all is false, so want becomes 2.
            for (int g = 0; g < 4; ++g) {
                any |= groupUsed[g];
                some |= groupMet[g];
                all &= !groupUsed[g] || groupMet[g];
            }
            want = any && some && all ? 1 : 2;
        }
        for (const bool unicode : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " " << unicode);
            Chunk chunk(text, unicode);
            TPreProcessingContext ctx = contextFor(chunk);
            for (const auto &[i, w] : set)
                SetTextSelectCriterion(ctx, i, criterion(w));
            // The return value is true for rejected texts too; the decision is read from
            // selection_outcome.
            EXPECT_TRUE(TextMeetsCriteria(ctx));
            EXPECT_EQ(holder->filechanges.selection_outcome, want);
        }
    }
}

TEST_F(PreProcessingReference, SameGroupTable)
{
    // Bit j of table[i - 1] says whether criteria i and j share a group. The first entry thus has
    // bits 1, 2 and 3 set, and bit 0 and bits 13 to 15 stay clear throughout.
    const TSameGroupCriteriaTable table = BuildSameGroupCriteriaTable();
    for (int i = 1; i <= 12; ++i)
        for (int j = 0; j < 16; ++j)
            EXPECT_EQ((table[i - 1] >> j) & 1,
                      j >= 1 && j <= 12 && (i - 1) / 3 == (j - 1) / 3 ? 1 : 0)
                << i << " " << j;
    // 13 to 15 form group 5, and numbers outside 1 to 15 give 0.
    EXPECT_EQ(CriterionGroup(13), 5);
    EXPECT_EQ(CriterionGroup(15), 5);
    EXPECT_EQ(CriterionGroup(0), 0);
    EXPECT_EQ(CriterionGroup(16), 0);
}

// The closing tag is searched over the whole rest of the text here, then its distance checked.
TEST_F(PreProcessingReference, ClusterTags)
{
    // Includes a broken opening tag and loose closing tags, so the random texts contain unclosed,
    // repeated and interrupted units.
    const std::u16string pieces[] = {u"<mwu>", u"</mwu>", u"ab", u" ", u",", u"<mw", u"x y"};
    std::mt19937 rng(9);
    for (int round = 0; round < 800; ++round) {
        std::u16string text;
        const int n = 1 + int(rng() % 12);
        for (int p = 0; p < n; ++p)
            text += pieces[rng() % std::size(pieces)];
        const int tagMax = 1 + int(rng() % 25);
        for (const bool unicode : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " " << unicode);
            Chunk chunk(text, unicode);
            Kinds want = chunk.kinds;
            std::size_t p = 0;
            // A plain rerun of the rule. When no closing tag is near enough, the search goes on
            // right behind this opening tag, so a later one gets its own chance.
            while (p < text.size()) {
                const std::size_t open = text.find(u"<mwu>", p);
                if (open == std::u16string::npos)
                    break;
                p = open + 5;
                const std::size_t close = text.find(u"</mwu>", p);
                if (close == std::u16string::npos || close - p >= std::size_t(tagMax))
                    continue;
                // Letters keep their kinds. Blanks, commas and the brackets of a tag inside the
                // unit get the letter kind and so join the words around them.
                for (std::size_t k = p; k < close; ++k)
                    if (!(text[k] >= u'a' && text[k] <= u'z'))
                        want[k] = 0x302;
                // Continues behind the closing tag, which is six characters long and keeps its own
                // kinds.
                p = close + 6;
            }
            TPreProcessingContext ctx = contextFor(chunk);
            ctx.ftag_clearing_max = tagMax;
            MarkClusterTags(ctx, QStringLiteral("<mwu>"));
            EXPECT_EQ(chunk.kinds, want);
        }
    }
}

// Opening tags that are never closed: each looks only ftag_clearing_max characters ahead, so a
// chunk full of them takes one pass, not one pass per tag.
TEST_F(PreProcessingReference, UnclosedClusterTagsCostOnePass)
{
    // Ten characters per piece make 100,000 opening tags. With a reach of 1000 that is about 100
    // million steps at most; looking to the end of the text each time would take some 50 billion.
    std::u16string text;
    while (text.size() < 1'000'000)
        text += u"<mwu>abcd ";
    Chunk chunk(text, true);
    TPreProcessingContext ctx = contextFor(chunk);
    const long long start = lxtest::ThreadCpuMs();
    MarkClusterTags(ctx, QStringLiteral("<mwu>"));
    // A generous bound: it is meant to tell one pass from a pass per tag, not to measure speed.
    EXPECT_LT(lxtest::ThreadCpuMs() - start, 5000);
}

TEST_F(PreProcessingReference, HeaderCut)
{
    const std::u16string pieces[] = {u"<body>", u"<BoDy>", u"</head>",       u"</HEAD>",
                                     u"x",      u" ",      u"\u00e9t\u00e9", u"\u00c9T\u00c9"};
    const std::u16string markers[] = {u"<body>", u"</head>", u"\u00e9t\u00e9", u"zz"};
    const auto upper = [](std::u16string s) {
        for (char16_t &c : s)
            c = c == u'\u00e9' ? u'\u00c9' : (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
        return s;
    };
    std::mt19937 rng(3);
    for (int round = 0; round < 500; ++round) {
        std::u16string text;
        for (int p = 0; p < 6; ++p)
            text += pieces[rng() % std::size(pieces)];
        std::u16string setting;
        std::vector<std::u16string> used;
        for (int m = 0, n = 1 + int(rng() % 3); m < n; ++m) {
            used.push_back(markers[rng() % std::size(markers)]);
            setting += (m ? u";" : u"") + used.back();
        }
        std::u16string wantText = text;
        int header = 0;
        // The order in the setting decides, not the position in the text: the first marker that
        // occurs anywhere is taken and the rest are not looked at.
        for (const std::u16string &m : used) {
            const std::size_t at = upper(text).find(upper(m));
            if (at == std::u16string::npos)
                continue;
            // Index of the marker's last character, which is also the number of characters to
            // blank. For x<body> that is 1 + 6 - 1 = 6, leaving the >.
            header = int(at + m.size() - 1);
            break;
        }
        for (const bool unicode : {true, false}) {
            SCOPED_TRACE(testing::Message() << "round " << round << " " << unicode);
            Chunk chunk(text, unicode);
            Kinds wantKinds = chunk.kinds;
            std::fill_n(wantKinds.begin(), header, 0);
            TPreProcessingContext ctx = contextFor(chunk);
            // Half of the settings end in a semicolon. The empty marker behind it must not count
            // as found.
            ctx.End_Of_Header = QString::fromStdU16String(setting + (rng() % 2 ? u";" : u""));
            // Each marker has at least two characters, so a found one gives a header above 0 even
            // at the very start of the text.
            EXPECT_EQ(CutHeader(ctx), header > 0);
            EXPECT_EQ(ctx.fHeaderLengthInChars, header);
            EXPECT_EQ(chunk.text(), std::u16string(header, u' ') + text.substr(header));
            EXPECT_EQ(chunk.kinds, wantKinds);
        }
    }
}

TEST_F(PreProcessingReference, CutLowerCaseWordsOnRandomKinds)
{
    // Three of these, 0x302, 0x102 and 0xFFF, have both bits of 0x102 and count as lower-case
    // letters. 0xFFF also has the separator bits 0x78, so it can end one word and start another.
    static const std::uint16_t pool[] = {0x302,  0x301,  0x102,  0x2,    0x284, 0x210, 0x248,
                                         0x220,  0x240,  0x208,  0x800,  0x801, 0xFFF, 0x400,
                                         0x880F, 0x880E, 0x8815, 0x8800, 0};
    std::mt19937 rng(13);
    for (int round = 0; round < 2000; ++round) {
        const int n = 1 + int(rng() % 40);
        Kinds kinds(n + 2, 0);
        for (int i = 0; i < n; ++i)
            kinds[i] = pool[rng() % std::size(pool)];
        // Each word start (first character, or one after a blank, space, control or
        // punctuation kind) that is a lower-case letter takes its run of lower-case letters.
        Kinds want = kinds;
        for (int i = 0; i < n;) {
            const auto lower = [&](int j) { return (kinds[j] & 0x102) == 0x102; };
            // The kind before decides: 0x248 then 0x102 becomes 0x248 then 8, while 0x301 then
            // 0x102 stays, as the second letter is inside a word.
            if (lower(i) && (i == 0 || (kinds[i - 1] & 0x78))) {
                int e = i;
                while (e < n && lower(e))
                    want[e++] = 8;
                i = e;
            } else {
                ++i;
            }
        }
        std::u16string text(n, u'a');
        Chunk chunk(text, true);
        // The text is mere filler; the random kinds replace the computed ones. This has to happen
        // before contextFor takes their address.
        chunk.kinds = kinds;
        TPreProcessingContext ctx = contextFor(chunk);
        CutLowerCaseWords(ctx);
        EXPECT_EQ(chunk.kinds, want) << "round " << round;
    }
}

// The word-middle characters, the flags for word ends and starts (the holder's text
// settings) and separators in numbers (the settings library's current text settings).
TEST_F(PreProcessingReference, AllowablesTakeTheirSettings)
{
    const std::u16string text = u"don't 3.14 dogs' 'tis";
    for (const bool flagsOn : {false, true}) {
        TTextsett_rec32 rec{};
        GetTextSettings(&rec);
        rec.number_middle_chars = flagsOn;
        // Saves the number setting alone. The two flags below are put into rec afterwards and so
        // reach the holder but not the library.
        SetTextSettings(rec);
        rec.lang.allow_at_end = flagsOn;
        rec.lang.allow_at_start = flagsOn;
        // The holder receives the settings when it is built, so it is replaced for each value of
        // the flags, before any context points to it.
        holder = std::make_unique<TLantrovexholder>(
            TGetCentreOfMainFormEvent{}, TOnMainListEntriesKnown{}, rec, &handler, nullptr);
        for (const bool unicode : {true, false}) {
            SCOPED_TRACE(testing::Message() << flagsOn << " " << unicode);
            Chunk chunk(text, unicode);
            TPreProcessingContext ctx = contextFor(chunk);
            ctx.wide_allowables = QStringLiteral("'");
            HandleAllowables(ctx);
            std::string shape;
            // Reduces the kinds to one letter per character: L for the letter bit 0x100, D for the
            // digit bit 0x4, a dot for neither.
            for (std::size_t i = 0; i < text.size(); ++i)
                shape += chunk.kinds[i] & 0x100 ? 'L' : chunk.kinds[i] & 0x4 ? 'D' : '.';
            // The apostrophe inside don't is a letter in both cases. The flags decide about the
            // point in 3.14, the apostrophe that ends dogs' and the one that starts 'tis.
            EXPECT_EQ(shape, flagsOn ? "LLLLL.DDDD.LLLLL.LLLL" : "LLLLL.D.DD.LLLL...LLL");
        }
    }
}

// Each ignored-tag pair is handled in turn, up to the first pair without an opening character.
TEST_F(PreProcessingReference, IgnoredTagPairsUpToTheFirstEmptyOne)
{
    TTextsett_rec32 rec{};
    GetTextSettings(&rec);
    // The third pair has no opening character and ends the list, so the braces in the fourth place
    // are never treated as tags.
    rec.ignore_tags = TIgnore_tag{{u'<', u'[', 0, u'{'}, {u'>', u']', 0, u'}'}};
    SetTextSettings(rec);
    // The constructor loaded the single pair < and >, so the handler has to load the new ones.
    handler.LoadUnwantedTags();
    for (const bool unicode : {true, false}) {
        SCOPED_TRACE(unicode);
        Chunk blanked(u"a<b>c[d]e{f}g", unicode);
        TPreProcessingContext ctx = contextFor(blanked);
        BlankIgnoredTags(ctx);
        EXPECT_EQ(blanked.text(), u"a   c   e{f}g");
        Chunk marked(u"a<b>c[d]e{f}g", unicode);
        ctx = contextFor(marked);
        MarkIgnoredTags(ctx);
        // The literals are split because a hex escape takes in all hex digits that follow: \x19b
        // written in one piece would be a single character.
        EXPECT_EQ(marked.text(),
                  std::u16string(u"a\x19") + u"b\x18" + u"c\x19" + u"d\x18" + u"e{f}g");
        // Index 5 is the [ of the second pair, which is marked; index 9 is the {, which is not.
        EXPECT_EQ(marked.kinds[5], 0x800);
        EXPECT_NE(marked.kinds[9], 0x800);
    }
}

TEST_F(PreProcessingReference, CapitaliseKeepsPositions)
{
    for (const bool unicode : {true, false}) {
        SCOPED_TRACE(unicode);
        Chunk chunk(u"stra\u00dfe \u00e9t\u00e9 x", unicode);
        TPreProcessingContext ctx = contextFor(chunk);
        Capitalise(ctx);
        // The sharp s would become two letters in upper case and shift all that follows against
        // the kinds. It stays as it is, so each character keeps its position.
        EXPECT_EQ(chunk.text(), u"STRA\u00dfE \u00c9T\u00c9 X");
    }
}

} // namespace
