/*
 * Works out which menu tags are shown for a list kind by set arithmetic: a base set that depends
 * on the current tool and on logging, a common set, and a row of additions and removals chosen by
 * kind. Some rows start from the finished set of another kind, so the row function and the public
 * function call each other, and an edit to row 0 or 1 reaches the kinds built on it. The joining
 * tags are settled after the row and can override what it lists.
 */
#include "runtime/menu_tags.h"

bool Global_Reserved_For_Next_version = false;

const TMenuTagSet &CheckableMenuItems()
{
    static constexpr TMenuTagSet kCheckable{46,  55,  77,  80,  81,  87,  100, 101, 105, 106, 107,
                                            108, 112, 114, 117, 118, 119, 120, 121, 131, 138, 165,
                                            176, 177, 178, 181, 185, 219, 220, 221, 223};
    return kCheckable;
}

// Filled once, on the first call. bitset::set throws for a kind at or beyond lxlist::count, so a
// kind added here must lie below it.
const std::bitset<lxlist::count> &LemmatisableListTypes()
{
    static const std::bitset<lxlist::count> kinds = [] {
        std::bitset<lxlist::count> b;
        for (TLantrovexList kind : {lxlist::WordList, lxlist::KeyWords, TLantrovexList{3},
                                    lxlist::DetailedConsistency, lxlist::IndexWordList})
            b.set(kind);
        return b;
    }();
    return kinds;
}

namespace {
// Kinds 25 to 27 start from these tags without kCommon, so a tag that they need belongs here or in
// their own rows.
constexpr TMenuTagSet kBase{3, 8, 60, 61, 62, 63, 64, 65, 66, 69, 71, 80, 91, 144, 145, 161, 207};
constexpr TMenuTagSet kCommon{0,   1,   2,   3,   4,   5,   6,   8,   10,  11,  12,  13,  14, 15,
                              17,  21,  22,  24,  26,  28,  29,  33,  37,  54,  60,  61,  62, 63,
                              64,  65,  69,  71,  76,  78,  79,  80,  81,  82,  83,  85,  91, 103,
                              110, 111, 164, 166, 170, 176, 177, 178, 180, 184, 186, 194, 198};
constexpr TMenuTagSet kMatch{7, 156, 157, 208, 209};
constexpr TMenuTagSet kJoining{18, 19, 20, 47, 167};
// Taken out of the base tags for the kinds that show no list of their own.
constexpr TMenuTagSet kNoListTags{24, 28, 164};

// The rows of these kinds name single joining tags: 18 and 167 for kinds 6 and 20, and 20 for
// kinds 21, 22 and 29. Without this exemption they would be stripped once the row is built.
bool keepsJoiningTags(TLantrovexList kind)
{
    return kind == 6 || kind == 20 || kind == 21 || kind == 22 || kind == 29;
}

// The set by the kind's row, before the joining tags are settled.
TMenuTagSet tagsOfRow(TLantrovexList kind, TGrid_alternatives alt)
{
    const TMenuTagSet base = BaseVisibleMenuTags();
    TMenuTagSet r = base | kCommon;
    switch (kind) {
    case 0:
        // The parentheses matter because minus binds tighter than |: 194 comes in with kCommon and
        // has to be subtracted from the whole union. Alternatives 6 and 7 put it back afterwards.
        r = (r | kMatch | TMenuTagSet{23,  25,  40,  42,  48,  49,  50,  52,  53,  67,
                                      72,  90,  93,  104, 105, 106, 107, 108, 114, 162,
                                      175, 179, 193, 201, 210, 219, 220, 221, 223}) -
            TMenuTagSet{194};
        if (alt == 7)
            r |= TMenuTagSet{89, 194};
        else if (alt == 6)
            r |= TMenuTagSet{89, 96, 97, 98, 99, 112, 126, 127, 194, 202};
        return r;
    case 1:
    case 11:
    case 16:
    case 18:
    case 24:
        r |= kMatch | TMenuTagSet{23,  25,  38,  39,  40,  41,  42,  50,  52,  72,
                                  90,  96,  97,  98,  99,  105, 106, 107, 108, 114,
                                  126, 127, 179, 193, 219, 220, 221, 223};
        if (kind == 11)
            r |= TMenuTagSet{46, 147, 195};
        if (kind == 1)
            r |= TMenuTagSet{175, 194};
        return r;
    case 2:
        return (TMenuTagSet{45, 58, 105, 106, 107, 108, 175, 211} |
                VisibleMenuTagsForListType(1, alt)) -
               TMenuTagSet{164};
    case 3:
        return VisibleMenuTagsForListType(0, alt);
    case 4:
        // 194 is added outside the subtraction, so this kind has it in every alternative, whereas
        // kind 0 has it only in 6 and 7.
        return TMenuTagSet{53, 194, 195} |
               ((TMenuTagSet{105, 106, 107, 108, 196} | VisibleMenuTagsForListType(0, alt)) -
                TMenuTagSet{104});
    case 5:
        return (r | kMatch | TMenuTagSet{25,  34,  38,  44,  52,  53,  96,  97,  98,
                                         99,  104, 105, 108, 114, 126, 127, 150, 155,
                                         179, 193, 210, 219, 220, 221, 223}) -
               TMenuTagSet{194};
    case 6:
    case 20:
        return (r | kMatch | TMenuTagSet{18, 30, 31, 58, 147, 153, 167, 175, 199, 200}) -
               TMenuTagSet{194};
    case 10:
        return r | TMenuTagSet{30,  31,  34,  39,  40,  42,  44,  58,  73,  75,  77,  86,  87,  95,
                               100, 101, 105, 108, 112, 114, 117, 118, 119, 120, 121, 138, 141, 142,
                               143, 154, 163, 165, 175, 181, 182, 183, 197, 199, 200, 208};
    case 12:
        return (r | TMenuTagSet{39, 46, 55, 58, 105, 106, 107, 108, 114, 147, 195}) -
               TMenuTagSet{194};
    case 13:
        return r | TMenuTagSet{42, 58, 179};
    case 14:
        return (r | TMenuTagSet{44, 58, 150, 155, 179}) - TMenuTagSet{194};
    case 15:
        return TMenuTagSet{43} | VisibleMenuTagsForListType(1, alt);
    case 17:
        return (r - TMenuTagSet{10, 11, 12, 13, 14, 15, 194}) | TMenuTagSet{17, 23, 40, 58, 185};
    case 19:
        return (r | TMenuTagSet{105, 106, 107, 108, 162, 185, 195}) - TMenuTagSet{194};
    case 21:
    case 22:
    case 29:
        // The removal also takes out the base tags 8, 66 and 69.
        r = (r -
             TMenuTagSet{4, 5, 6, 8, 10, 11, 12, 13, 14, 15, 24, 37, 54, 66, 69, 81, 180, 194}) |
            TMenuTagSet{17, 20, 23, 32, 70};
        if (kind == 21)
            r.include(130);
        return r;
    case 23:
        return (TMenuTagSet{38, 42, 50, 53, 151, 175, 194} | VisibleMenuTagsForListType(0, alt)) -
               TMenuTagSet{164, 201};
    // Two levels deep: 28 takes the set of 23, which is built on that of 0.
    case 28:
        return VisibleMenuTagsForListType(23, alt);
    case 25:
        r = base - kNoListTags;
        if (current_tool_var == 5)
            r -= TMenuTagSet{2, 6, 8, 10, 11, 12, 13, 14, 15, 37, 54, 66, 69, 81, 180};
        return r;
    case 26:
        return (TMenuTagSet{26} | base) - kNoListTags;
    case 27:
        return (TMenuTagSet{2, 4, 22, 26, 40, 57} | base) - kNoListTags;
    case 30:
        return TMenuTagSet{0,  2,  3,  22, 24, 26, 28, 38, 51,  60, 61,
                           62, 63, 64, 65, 71, 80, 81, 91, 103, 160} |
               (base - TMenuTagSet{164});
    case 31:
    case 32:
    case 41:
        return {};
    case 33:
        return r | TMenuTagSet{44, 50, 96, 98, 99, 126, 127, 179};
    case 34:
        return r | TMenuTagSet{44, 50, 179};
    default:
        return r;
    }
}
} // namespace

TMenuTagSet BaseVisibleMenuTags()
{
    TMenuTagSet r = kBase;
    // The globals are read afresh on each call, so a set obtained earlier does not follow a change
    // of tool or logging.
    if (current_tool_var == 0) {
        r.include(72);
        if (Global_Reserved_For_Next_version)
            r.include(146);
    }
    if (global_keeping_log)
        r.include(56);
    return r;
}

TMenuTagSet VisibleMenuTagsForListType(TLantrovexList kind, TGrid_alternatives alternative)
{
    TMenuTagSet r = tagsOfRow(kind, alternative);
    // The bound is tested first because bitset::test throws for a position beyond its size. A
    // lemmatisable kind gets all of kJoining whatever its row says, but 48 is not added here: it
    // stays only if the row brought it.
    if (kind < lxlist::count && LemmatisableListTypes().test(kind))
        r |= kJoining;
    else if (!keepsJoiningTags(kind))
        r -= kJoining | TMenuTagSet{48};
    return r;
}

// These families are not the row groups used for the menu tags: kind 16 shares the row of kind 1
// yet gives 16, and kind 19 gives 0 though it has a row of its own.
TLantrovexList RepresentativeListType(TLantrovexList kind)
{
    switch (kind) {
    case 0:
    case 19:
        return 0;
    case 1:
    case 11:
    case 18:
    case 24:
        return 1;
    case 5:
    case 10:
    case 12:
    case 13:
    case 14:
        return 10;
    default:
        return kind;
    }
}
