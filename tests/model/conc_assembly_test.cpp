// The kind-scanning routines: the stated cases, and agreement with plain references written from
// the routines' rules on generated kind arrays (tag numbers 1 to 2,047, tags without number,
// kept tag characters, structure marks, sentence ends, zeros and C1 flag words).

#include "model/conc_assembly.h"

#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

using Kinds = std::vector<std::uint16_t>;

constexpr std::uint16_t L = 0x302; // lower-case letter
constexpr std::uint16_t P = 0x210; // punctuation
constexpr std::uint16_t S = 0x248; // space

// ---- references, from the rules as stated ----

enum class Cls { Mark, Tag, Word, Other };

// The order of the tests carries the rule. A structure mark such as 0x880F also has the 0x800 bit,
// so marks are split off before tags. A plain space (0x248) and punctuation (0x210) have neither
// 0x100 nor 0x4 and end up as Other, and so does the end value 0.
Cls classOf(std::uint16_t k)
{
    if (k >= 0x8000)
        return Cls::Mark;
    if (k & 0x800)
        return Cls::Tag;
    if ((k & 0x100) || (k & 0x4) || k == 0x200)
        return Cls::Word;
    return Cls::Other;
}

// The low eleven bits hold the code, so 0x800F and 0x880F both give 15 and level 2. Codes outside
// the four listed give 0.
int refLevel(std::uint16_t k)
{
    const int code = k & 0x7FF;
    return code == 15 ? 2 : code == 17 ? 3 : code == 19 ? 4 : code == 21 ? 5 : 0;
}

// The two members a scan may read or change, passed by value so that a reference run can't affect
// the next one.
struct RefUnit
{
    std::uint16_t last = 0;
    std::uint16_t two = 0;
};

// Gathers what a scan hands back: its return value, the moved index, the second out-parameter and
// the two members. One comparison then also catches a member that was changed or reset wrongly.
struct ScanOut
{
    int result = 0;
    int i = 0;
    int second = 0; // t or done
    std::uint16_t last = 0;
    std::uint16_t two = 0;
    bool operator==(const ScanOut &o) const
    {
        return result == o.result && i == o.i && second == o.second && last == o.last &&
               two == o.two;
    }
};

std::ostream &operator<<(std::ostream &os, const ScanOut &o)
{
    return os << "{result " << o.result << ", i " << o.i << ", t/done " << o.second << ", last "
              << o.last << ", two " << o.two << "}";
}

// Walks left from i over letters and tags. Letters go into result and tags into second; a mark or
// any other kind stops the walk with i on it. The last tag number starts from 0 here, but the
// two-tags flag keeps its incoming value until a tag is met.
ScanOut refWordBack(const Kinds &k, int i, RefUnit u)
{
    ScanOut o;
    u.last = 0;
    for (;;) {
        const Cls c = classOf(k[i]);
        if (c == Cls::Mark || c == Cls::Other)
            break;
        if (c == Cls::Tag) {
            const std::uint16_t m = k[i] & 0x7FF;
            // A tag that differs from the one before ends the walk uncounted, with i left on it.
            // In {S, 0x804, 0x803, L} from index 3, tag 3 is taken at index 2 and tag 4 stops the
            // walk at index 1. Equal tags, as in 0x803 0x803, are both counted.
            if (u.last != 0 && u.last != m) {
                u.two = 1;
                break;
            }
            u.last = m;
            u.two = 0;
            ++o.second;
        } else {
            ++o.result;
        }
        if (i == 0) {
            // When the first kind of the line belongs to the word, i becomes -1, which tells this
            // case apart from a stop on index 0.
            i = -1;
            break;
        }
        --i;
    }
    o.i = i;
    o.last = u.last;
    o.two = u.two;
    return o;
}

// Unlike the backward walk, result counts tags as well as letters here, second counts the tags
// alone, and both members pass through unchanged. There is no length check: the walk ends because
// a kind of 0 is classed as Other, so the array needs a closing zero.
ScanOut refWordForward(const Kinds &k, int i, RefUnit u)
{
    ScanOut o;
    while (classOf(k[i]) == Cls::Tag || classOf(k[i]) == Cls::Word) {
        if (classOf(k[i]) == Cls::Tag)
            ++o.second;
        ++o.result;
        ++i;
    }
    o.i = i;
    o.last = u.last;
    o.two = u.two;
    return o;
}

// Crosses the gap between two words in the direction of step and returns the strongest break met:
// 0 for none, 1 for a kind with the 0x10 bit, 2 to 5 for a mark. It stops on the next word's first
// kind met. The last tag number is reset and then follows the tags passed, while the two-tags flag
// stays as it was.
ScanOut refGap(const Kinds &k, int i, RefUnit u, int step)
{
    ScanOut o;
    u.last = 0;
    for (;;) {
        const std::uint16_t kind = k[i];
        if (kind == 0) {
            o.second = 1;
            break;
        }
        const Cls c = classOf(kind);
        if (c == Cls::Mark)
            o.result = std::max(o.result, refLevel(kind));
        else if (c == Cls::Tag)
            u.last = kind & 0x7FF;
        // The word kind that ends the gap is examined too, so a letter of kind 0x110 still raises
        // the result to 1 before the loop stops on it.
        if (c == Cls::Other || c == Cls::Word)
            if (kind & 0x10)
                o.result = std::max(o.result, 1);
        if (c == Cls::Word)
            break;
        // Going left, the line's start ends the scan with done set and i still 0, not -1 as in the
        // word walk. A word at index 0 has already left the loop above, so done stays 0 for it.
        if (step < 0 && i == 0) {
            o.second = 1;
            break;
        }
        i += step;
    }
    o.i = i;
    o.last = u.last;
    o.two = u.two;
    return o;
}

// The hiding rule, applied run by run: the runs of k are found first (after the left walk),
// each split at the extended start.
void refHide(int hitStart, std::vector<char16_t> &text, Kinds &kinds, std::uint16_t k, char16_t f,
             int hitLength, int count)
{
    // Kinds k directly left of the hit are turned into 0x400 first, and ext moves back to the
    // start of that stretch. As they no longer equal k, the run search below passes over them and
    // their text stays visible.
    int ext = hitStart;
    while (ext > 0 && kinds[ext - 1] == k) {
        kinds[ext - 1] = 0x400;
        --ext;
    }
    std::vector<std::pair<int, int>> runs; // [from, to)
    for (int j = 0; j < count;) {
        if (kinds[j] != k) {
            ++j;
            continue;
        }
        int e = j + 1;
        while (e < count && kinds[e] == k && e != ext)
            ++e;
        runs.push_back({j, e});
        j = e;
    }
    // A run that reaches the extended start was cut there; the part from it on is a run that
    // starts inside the hit, and keeps every k that follows.
    for (std::size_t r = 0; r < runs.size(); ++r) {
        auto [from, to] = runs[r];
        // The upper bound is inclusive, so a run that starts right after the hit is kept as well.
        // With a hit at 2 of length 2, a run from 4 is kept and one from 5 has its text
        // overwritten. Hidden characters keep their kind k; kept ones change kind and leave the
        // text alone.
        if (from >= ext && from <= hitStart + hitLength) {
            while (to < count && kinds[to] == k)
                ++to;
            for (int j = from; j < to; ++j)
                kinds[j] = 0x400;
            while (r + 1 < runs.size() && runs[r + 1].first < to)
                ++r;
        } else {
            for (int j = from; j < to; ++j)
                text[j] = f;
        }
    }
}

struct CompactOut
{
    std::vector<char16_t> text; // written characters
    Kinds kinds;
    int read = 0;
    int result = -1;
    int outCount = 0;
};

// Copies the line up to kindsEnd, count or a zero character, whichever comes first, and keeps the
// kinds in step with the written characters. The result is the output index of the hit's start, or
// -1 when reading ends before the hit.
CompactOut refCompact(int hitStart, int hitEnd, const std::vector<char16_t> &src,
                      const Kinds &kinds, int kindsEnd, int count)
{
    CompactOut o;
    int r = 0;
    for (; r < kindsEnd && r < count; ++r) {
        const std::uint16_t kind = kinds[r];
        // Hit positions are handled before the character is looked at, so a unit that is dropped
        // further down still counts in outCount and can still fix the hit's place in the output.
        if (r >= hitStart && r < hitEnd) {
            if (kind & 0x68)
                ++o.outCount;
            if (o.result < 0)
                o.result = int(o.text.size());
        }
        const char16_t c = src[r];
        if (c == 0)
            break;
        // Character 1 is the filler the hiding tests write over unwanted tag text; it vanishes
        // here without leaving a blank.
        if (c == 1)
            continue;
        char16_t w = c == 25 ? u'<' : c == 24 ? u'>' : c <= 32 ? u' ' : c;
        // A blank after a written blank is dropped unless its kind lies above 0x8800. So a space
        // with the mark 0x880F survives, and its kind stays in the compacted array.
        if (c <= 32 && c != 24 && c != 25 && !o.text.empty() && o.text.back() == u' ' &&
            kind <= 0x8800)
            continue;
        o.text.push_back(w);
        o.kinds.push_back(kind);
    }
    o.read = r;
    return o;
}

// ---- generated kinds ----

std::uint16_t randomKind(std::mt19937 &rng, bool zeros)
{
    static const std::uint16_t plain[] = {L,      0x301,  0x284,  P,      S,      0x200,
                                          0x220,  0x110,  0x400,  0x800,  0x880F, 0x8800,
                                          0x800F, 0x8011, 0x8013, 0x8015, 0x8016};
    const int pick = int(rng() % 100);
    if (zeros && pick < 3)
        return 0;
    // The remainder runs from 0 to 2,046, which gives kinds 0x801 to 0xFFF and so every tag number
    // from 1 to 2,047. The tag without a number, 0x800, comes from the plain table.
    if (pick < 25)
        return std::uint16_t(0x800 + 1 + rng() % 2047); // tag 1 to 2,047
    if (pick < 35)
        return std::uint16_t(0x800 + 1 + rng() % 4); // a few tags, so runs and repeats occur
    if (pick < 40)
        return std::uint16_t(0x8800 + 14 + rng() % 8); // structure mark of segment s
    return plain[rng() % std::size(plain)];
}

Kinds randomKinds(std::mt19937 &rng, int n, bool zeros)
{
    // The two extra zeros end the forward scans, which take no length, even when no zero was drawn
    // inside the line.
    Kinds k(n + 2, 0);
    for (int i = 0; i < n; ++i)
        k[i] = randomKind(rng, zeros);
    return k;
}

// ---- the stated cases ----

TEST(ConcAssembly, StatedCases)
{
    TConcAssembly u;
    std::int32_t i = 0, t = 0, done = 0;

    const Kinds one = {L, 0, 0};
    i = 0;
    EXPECT_EQ(u.ScanWordBack(one.data(), &i, &t), 1);
    EXPECT_EQ(i, -1);

    const Kinds tagged = {S, 0x803, 0x803, L, L, L, 0, 0};
    i = 5;
    EXPECT_EQ(u.ScanWordBack(tagged.data(), &i, &t), 3);
    EXPECT_EQ(t, 2);
    EXPECT_EQ(u.LastTagNumber, 3);
    EXPECT_EQ(i, 0);

    const Kinds twoTags = {S, 0x804, 0x803, L, 0, 0};
    i = 3;
    u.ScanWordBack(twoTags.data(), &i, &t);
    EXPECT_EQ(i, 1);
    EXPECT_EQ(u.TwoTagsMet, 1);

    const Kinds comma = {P, S, L, 0, 0};
    i = 0;
    done = 0;
    EXPECT_EQ(u.ScanGapForward(comma.data(), &i, &done), 1);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(done, 0);
    const Kinds sentence = {0x880F, S, L, 0, 0};
    i = 0;
    EXPECT_EQ(u.ScanGapForward(sentence.data(), &i, &done), 2);

    // Both character widths are run on the same line. The tab at 1 becomes a space, the tab and
    // space after it are dropped, and so is character 1. The hit at 4 therefore moves to 2, and
    // k[3] now holds the kind of z.
    for (const bool wide : {false, true}) {
        SCOPED_TRACE(wide);
        const std::u16string in = u"a\t\t b\x01z";
        std::vector<char16_t> w(in.begin(), in.end());
        w.resize(w.size() + 4, 0);
        std::vector<char> n(w.begin(), w.end());
        Kinds k = {L, 0x220, 0x220, S, L, 0x220, L};
        std::int32_t out = 0;
        const std::int32_t at =
            TConcAssembly::CompactLineText(4, 5, wide ? static_cast<void *>(w.data()) : n.data(),
                                           wide ? static_cast<void *>(w.data()) : n.data(), &out,
                                           k.data(), k.data() + k.size(), k.data(), 7, wide);
        const std::u16string got =
            wide ? std::u16string(w.data()) : std::u16string(n.begin(), n.begin() + 7);
        // Four characters remain of seven. The wide form adds two blanks and a zero, while the
        // narrow form fills with blanks up to the place where reading stopped, here three of them.
        EXPECT_EQ(got, wide ? u"a bz  " : u"a bz   ");
        EXPECT_EQ(at, 2);
        EXPECT_EQ(out, 0);
        EXPECT_EQ(k[3], L);
    }
}

// ---- agreement with the references ----

TEST(ConcAssembly, ScansAgreeWithReference)
{
    // A fixed seed makes every run draw the same lines, so the round and start in a failure
    // message can be found again.
    std::mt19937 rng(20261217);
    for (int round = 0; round < 400; ++round) {
        const int n = 1 + int(rng() % 60);
        const Kinds k = randomKinds(rng, n, true);
        for (int start = 0; start < n; ++start) {
            SCOPED_TRACE(testing::Message() << "round " << round << " start " << start);
            // The members start with random values, so the comparison shows whether a scan resets
            // them or leaves them as they were.
            RefUnit before{std::uint16_t(rng() % 5), std::uint16_t(rng() % 2)};
            const auto run = [&](auto call) {
                TConcAssembly u;
                u.LastTagNumber = before.last;
                u.TwoTagsMet = before.two;
                ScanOut o;
                o.i = start;
                o.result = call(u, &o.i, &o.second);
                o.last = u.LastTagNumber;
                o.two = u.TwoTagsMet;
                return o;
            };
            EXPECT_EQ(run([&](TConcAssembly &u, std::int32_t *i, std::int32_t *t) {
                          return u.ScanWordBack(k.data(), i, t);
                      }),
                      refWordBack(k, start, before));
            EXPECT_EQ(run([&](TConcAssembly &, std::int32_t *i, std::int32_t *t) {
                          return TConcAssembly::ScanWordForward(k.data(), i, t);
                      }),
                      refWordForward(k, start, before));
            EXPECT_EQ(run([&](TConcAssembly &u, std::int32_t *i, std::int32_t *d) {
                          return u.ScanGapForward(k.data(), i, d);
                      }),
                      refGap(k, start, before, 1));
            EXPECT_EQ(run([&](TConcAssembly &u, std::int32_t *i, std::int32_t *d) {
                          return u.ScanGapBack(k.data(), i, d);
                      }),
                      refGap(k, start, before, -1));
        }
    }
}

TEST(ConcAssembly, HidingAgreesWithReference)
{
    std::mt19937 rng(7);
    constexpr std::uint16_t k = 0x800;
    for (int round = 0; round < 3000; ++round) {
        const int count = 1 + int(rng() % 40);
        Kinds kinds(count);
        // About half of the kinds are the searched tag kind, so that runs of it form before,
        // inside and after the hit.
        for (auto &x : kinds)
            x = rng() % 2 ? k : randomKind(rng, true);
        std::vector<char16_t> text(count);
        for (int j = 0; j < count; ++j)
            text[j] = char16_t(u'a' + j % 26);
        const int hitStart = int(rng() % count);
        // The length goes from 0 up to the rest of the line, so empty hits and hits that reach the
        // end are both covered.
        const int hitLength = int(rng() % (count - hitStart + 1));
        SCOPED_TRACE(testing::Message() << "round " << round);

        Kinds refKinds = kinds;
        std::vector<char16_t> refText = text;
        refHide(hitStart, refText, refKinds, k, 1, hitLength, count);

        Kinds wideKinds = kinds;
        std::vector<char16_t> wide = text;
        TConcAssembly::HideUntaggedTagText(hitStart, wide.data(), wideKinds.data(), k, 1, hitLength,
                                           count, true);
        EXPECT_EQ(wideKinds, refKinds);
        EXPECT_EQ(wide, refText);

        Kinds narrowKinds = kinds;
        std::vector<char> narrow(text.begin(), text.end());
        TConcAssembly::HideUntaggedTagText(hitStart, narrow.data(), narrowKinds.data(), k, 1,
                                           hitLength, count, false);
        EXPECT_EQ(narrowKinds, refKinds);
        EXPECT_EQ(std::vector<char16_t>(narrow.begin(), narrow.end()), refText);
    }
}

// The walk to the left of the hit stops at the line's start, even when the kind just before
// the line (another line's, or memory before the array) is the tag kind too.
TEST(ConcAssembly, HidingStopsAtTheLineStart)
{
    Kinds memory = {0x800, 0x800, 0x800, L, L, S, 0x800, 0, 0};
    std::u16string text = u"xTTab T";
    // The line begins one place into the array, which leaves a readable 0x800 at line[-1]. A walk
    // that ignored the line's start would turn it into 0x400.
    std::uint16_t *line = memory.data() + 1;
    TConcAssembly::HideUntaggedTagText(2, text.data() + 1, line, 0x800, 1, 2, 6, true);
    EXPECT_EQ(memory[0], 0x800) << "the kind before the line was changed";
    EXPECT_EQ(line[0], 0x400);
    EXPECT_EQ(line[1], 0x400);
    EXPECT_EQ(line[5], 0x800);
    EXPECT_EQ(text, std::u16string(u"xTTab \x01"));
}

TEST(ConcAssembly, CompactingAgreesWithReference)
{
    std::mt19937 rng(11);
    static const char16_t chars[] = {u'a', u'b', u' ', u'\t', u'\r', 1, 24, 25, 0, u'.', 31, 32};
    for (int round = 0; round < 3000; ++round) {
        const int count = 1 + int(rng() % 30);
        std::vector<char16_t> src(count + 3, 0);
        Kinds kinds(count + 2, 0);
        for (int j = 0; j < count; ++j) {
            src[j] = chars[rng() % std::size(chars)];
            // Two of three drawn zeros become a letter; otherwise many lines would end after a few
            // characters and test little.
            if (src[j] == 0 && rng() % 3)
                src[j] = u'c';
            kinds[j] = randomKind(rng, false);
        }
        // The kinds may end before the text does, and the hit may start at the line's end or reach
        // past it. This covers the early stop and the result -1.
        const int kindsEnd = int(rng() % (count + 1));
        const int hitStart = int(rng() % (count + 1));
        const int hitEnd = hitStart + int(rng() % 5);
        SCOPED_TRACE(testing::Message() << "round " << round);
        const CompactOut ref = refCompact(hitStart, hitEnd, src, kinds, kindsEnd, count);
        const int w = int(ref.text.size());

        for (const bool wide : {true, false}) {
            SCOPED_TRACE(wide);
            // Source and target are the same buffer and the kinds are compacted in place, so each
            // width needs fresh copies.
            std::vector<char16_t> wbuf = src;
            std::vector<char> nbuf(src.begin(), src.end());
            void *buf = wide ? static_cast<void *>(wbuf.data()) : nbuf.data();
            Kinds k = kinds;
            std::int32_t out = 0;
            const std::int32_t at =
                TConcAssembly::CompactLineText(hitStart, hitEnd, buf, buf, &out, k.data(),
                                               k.data() + kindsEnd, k.data(), count, wide);
            EXPECT_EQ(at, ref.result);
            EXPECT_EQ(out, ref.outCount);
            std::vector<char16_t> got(w);
            for (int j = 0; j < w; ++j)
                got[j] = wide ? wbuf[j] : char16_t(static_cast<unsigned char>(nbuf[j]));
            EXPECT_EQ(got, ref.text);
            EXPECT_EQ(Kinds(k.begin(), k.begin() + w), ref.kinds);
            if (wide) {
                EXPECT_EQ(wbuf[w], u' ');
                EXPECT_EQ(wbuf[w + 1], u' ');
                EXPECT_EQ(wbuf[w + 2], 0);
            } else {
                // The narrow form blanks the whole stretch from the last written character to the
                // reading end, and its closing zero stands there instead of two places after the
                // text.
                for (int j = w; j < ref.read; ++j)
                    EXPECT_EQ(nbuf[j], ' ') << j;
                EXPECT_EQ(nbuf[ref.read], 0);
            }
        }
    }
}

TEST(ConcAssembly, MarkLevels)
{
    // Codes 14 and 22 lie just outside the levelled ones and must give 0, as must a mark without a
    // code.
    for (const auto &[kind, level] : std::vector<std::pair<std::uint16_t, int>>{{0x880F, 2},
                                                                                {0x8811, 3},
                                                                                {0x8813, 4},
                                                                                {0x8815, 5},
                                                                                {0x800F, 2},
                                                                                {0x8800, 0},
                                                                                {0x880E, 0},
                                                                                {0x8816, 0}})
        EXPECT_EQ(TConcAssembly::MarkLevel(kind), level) << std::hex << kind;
}

} // namespace
