// Text markers, sentence ends, text selection and the kind routines of the text tag handler.

#include "framework/tag_handling_general.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/char_types.h"
#include "runtime/text_selection.h"
#include "tests/support/suite_home.h"

#include <QElapsedTimer>

#include <cstring>
#include <gtest/gtest.h>
#include <random>
#include <vector>

namespace {

// A text in the form the handler works on: code units with a parallel array holding one kind per
// unit. The two extra kinds are 0, so a look one or two places past the text finds an end and not
// stray memory.
struct Text16
{
    explicit Text16(const QString &s)
        : buf(reinterpret_cast<const char16_t *>(s.utf16()),
              reinterpret_cast<const char16_t *>(s.utf16()) + s.size()),
          kinds(buf.size() + 2, 0)
    {
        lx::text::GetStringTypes(0x409, s, kinds.data());
    }
    // Gives the first n units, or the whole buffer by default. After a shrink the buffer keeps its
    // old size, so the caller has to pass the new length.
    QString text(qsizetype n = -1) const
    {
        return QString(reinterpret_cast<const QChar *>(buf.data()),
                       n < 0 ? qsizetype(buf.size()) : n);
    }
    qsizetype n() const { return qsizetype(buf.size()); }
    // Must be declared before kinds: members are initialised in this order, and the size of kinds
    // is taken from buf.
    std::vector<char16_t> buf;
    std::vector<std::uint16_t> kinds;
};

// Reads the settings, changes one marker and writes them back, so the other markers keep their
// values. Segments start at 14, so 14 is index 0 and 21 is index 7; a lower number would index
// before the array.
void setMarker(int segment, const QString &text)
{
    TTextsett_rec32 rec{};
    GetTextSettings(&rec);
    TTextSegmentMarker204 &m = rec.segment_markers[segment - 14];
    // Clears the old text first, or a shorter new marker would keep the tail of the longer one.
    // The copy stops at 99 units.
    std::memset(m.text, 0, sizeof m.text);
    std::memcpy(m.text, text.utf16(), std::min<qsizetype>(text.size(), 99) * 2);
    SetTextSettings(rec);
}

// Builds a selection context. The record starts zeroed, so short texts and wildcards end in zeros;
// the copies stop at 80 and 10 units, and the factor 2 turns units into bytes.
Ttext_select_W_WITHIN context(const QString &text, std::uint8_t kind = 0, std::int16_t count = 0,
                              const QString &wildcards = {})
{
    Ttext_select_W_WITHIN c{};
    std::memcpy(c.text, text.utf16(), std::min<qsizetype>(text.size(), 80) * 2);
    std::memcpy(c.wildcards, wildcards.utf16(), std::min<qsizetype>(wildcards.size(), 10) * 2);
    // At least 1 even for an empty text, so the record differs from the zeroed one that SetUp uses
    // to clear a context.
    c.text_length = std::max<std::int32_t>(static_cast<std::int32_t>(text.size()), 1);
    c.kind = kind;
    c.count = count;
    c.has_wildcards = wildcards.isEmpty() ? 0 : 1;
    return c;
}

class TextMarkers : public ::testing::Test
{
protected:
    // The settings live outside the fixture and would carry over from one test to the next, so the
    // eight markers, the 28 contexts and both switches are cleared before the handler is used.
    void SetUp() override
    {
        for (int s = 14; s <= 21; ++s)
            setMarker(s, {});
        SetTextSelectingWithin(false);
        SetCutStartOfTextLine(0);
        for (int k = 1; k <= 28; ++k)
            SetTextSelectWithinContext(k, Ttext_select_W_WITHIN{});
        // Two bytes per unit, for UTF-16. A test that passes 8-bit text has to set this to 1
        // first.
        h.CharSize = 2;
        h.ArrayOfTextMarkersFoundPtr = found;
    }
    lxtest::SuiteHome home;
    TTextTagHandler h{0x409, 1252};
    // The handler writes its counts here. The index is the segment minus 14, so segment 15 is
    // found[1].
    std::int32_t found[8] = {};
};

TEST_F(TextMarkers, SentenceEndsSkipDecimalsAndLowerCase)
{
    // Each stop tests one rule. The one at 7 stands before a digit, and the one at 20 is followed
    // by a lower-case letter. The one at 29 has a capital after it and is skipped only because it
    // lies inside a tag. At 35 the look-ahead passes the blank and the quote to reach the N.
    Text16 t(QStringLiteral("It is 3.5 m. Then he. went <a.B> on. 'Next"));
    const int n = h.AutoMarkSentenceEnds(t.buf.data(), t.kinds.data(), true, 100, t.n());
    EXPECT_EQ(n, 2);
    EXPECT_NE(t.kinds[7], kSentenceEndKind);  // 3.5
    EXPECT_EQ(t.kinds[11], kSentenceEndKind); // "m. Then"
    EXPECT_NE(t.kinds[20], kSentenceEndKind); // "he. went"
    EXPECT_NE(t.kinds[29], kSentenceEndKind); // inside a tag
    EXPECT_EQ(t.kinds[35], kSentenceEndKind); // "on. 'Next"
    // Starts at 12, just past the mark at 11, so the next one found is at 35.
    EXPECT_EQ(NextAutoFoundSentenceEndW(t.buf.data(), t.kinds.data(), t.n(), 12, 100), 35);
}

TEST_F(TextMarkers, AutoMarkerCountsSentencesOnlyForSegment15)
{
    setMarker(15, QStringLiteral("auto"));
    setMarker(16, QStringLiteral("auto"));
    // Markers are read from the settings only by this call, so it has to come after each
    // setMarker.
    h.LoadCurrentTextMarkers();
    Text16 t(QStringLiteral("One. Two! Three"));
    h.CheckBufferForTextMarkerTags(t.buf.data(), t.kinds.data(), 100, t.n());
    // Two ends, after "One" and "Two"; "Three" has no mark behind it. Segment 16 has the same
    // "auto" text and still counts nothing.
    EXPECT_EQ(found[1], 2);
    EXPECT_EQ(found[2], 0);
}

TEST_F(TextMarkers, WildcardMarkerFoundEachTimeAndAfterAFailedMatch)
{
    setMarker(14, QStringLiteral("<pb n=#>"));
    h.LoadCurrentTextMarkers();
    // The marker is split at its wildcard: "<pb n=" is the literal part with 6 units, the digits
    // are matched separately, and ">" is looked for after them.
    EXPECT_EQ(h.TextMarkers()[0].tag_comparison_length, 6);
    EXPECT_EQ(h.TextMarkers()[0].tag_end, QStringLiteral(">"));
    // One occurrence without digits before three good ones: it must not hide them.
    Text16 t(QStringLiteral("<pb n=x> a <pb n=1> b <pb n=22> c <pb n=333>"));
    h.CheckBufferForTextMarkerTags(t.buf.data(), t.kinds.data(), 100, t.n());
    EXPECT_EQ(found[0], 3);
    // The occurrence that failed on "x" must not leave any marker bits behind.
    EXPECT_EQ(t.kinds[0] & 0x8800, 0);
    // The first unit of a hit carries the segment number and the rest carry the bare 0x8800. "<pb
    // n=1>" is 8 units long, so it covers 11 to 18 and position 19 is left alone.
    EXPECT_EQ(t.kinds[11], 0x8800 + 14);
    for (int i = 12; i <= 18; ++i)
        EXPECT_EQ(t.kinds[i], 0x8800) << i;
    EXPECT_NE(t.kinds[19], 0x8800);
}

TEST_F(TextMarkers, PlainMarkerAndTheCount)
{
    setMarker(17, QStringLiteral("##"));
    h.LoadCurrentTextMarkers();
    // "##" converts to two digit wildcards: no literal part, so nothing is searched.
    Text16 t(QStringLiteral("a##b"));
    h.CheckBufferForTextMarkerTags(t.buf.data(), t.kinds.data(), 100, t.n());
    EXPECT_EQ(found[3], 0);
    setMarker(17, QStringLiteral("<lb/>"));
    h.LoadCurrentTextMarkers();
    Text16 u(QStringLiteral("x<lb/>y<lb/"));
    h.CheckBufferForTextMarkerTags(u.buf.data(), u.kinds.data(), 100, u.n());
    // The second "<lb/" is cut off by the end of the text, so it is no hit and the comparison must
    // not run past the last unit.
    EXPECT_EQ(found[3], 1);
    EXPECT_EQ(u.kinds[1], 0x8800 + 17);
}

TEST_F(TextMarkers, KindRoutines)
{
    Text16 t(QStringLiteral("a,b.-x"));
    t.kinds[4] = 0x810; // a filler stays
    // Only the comma is blanked, as it stands between two letters. The stop at 3 has the filler at
    // 4 for a neighbour, and the filler itself is left out because of its 0x800 bit.
    TTextTagHandler::BlankOutMidWordPunctuation(t.buf.data(), t.kinds.data(), 0x10, 0x104, t.n(),
                                                true);
    EXPECT_EQ(t.text(), QStringLiteral("a b.-x"));
    // The first and last units lack a neighbour on one side, so they stay and nothing is read
    // before the start.
    Text16 edge(QStringLiteral(".a."));
    TTextTagHandler::BlankOutMidWordPunctuation(edge.buf.data(), edge.kinds.data(), 0x10, 0x104,
                                                edge.n(), true);
    EXPECT_EQ(edge.text(), QStringLiteral(".a."));

    Text16 c(QStringLiteral("a\tb"));
    TTextTagHandler::BlankOutUnwantedsTest(c.buf.data(), c.kinds.data(), 0x20, c.n(), true);
    EXPECT_EQ(c.text(), QStringLiteral("a b"));

    Text16 s(QStringLiteral("a  b"));
    s.kinds[1] = s.kinds[2] = 0x800;
    // Moves the remaining units together and returns their number. The buffer does not get
    // smaller, hence the text(2) below.
    EXPECT_EQ(TTextTagHandler::ShrinkOutUnwanteds(s.buf.data(), s.kinds.data(), 0x800, s.n(), true),
              2);
    EXPECT_EQ(s.text(2), QStringLiteral("ab"));

    Text16 num(QStringLiteral("ab12 x9 cd"));
    // The result counts words with digits, not digits: "ab12" and "x9" make 2. The letters of such
    // a word lose their kind as well, so 0 to 3 and 5 to 6 become 0 while the blank at 4 and "cd"
    // keep theirs.
    EXPECT_EQ(TTextTagHandler::RemoveNumbers(num.kinds.data(), num.n()), 2);
    for (int i = 0; i <= 6; ++i)
        EXPECT_EQ(num.kinds[i] != 0, i == 4) << i;
    EXPECT_NE(num.kinds[8], 0);
}

TEST_F(TextMarkers, KeptSectionsBlankTheRest)
{
    SetTextSelectingWithin(true);
    // Contexts 1 and 2 are the start and end of a kept section; the next test uses 3 and 4 as a
    // second pair.
    SetTextSelectWithinContext(1, context(QStringLiteral("<k>")));
    SetTextSelectWithinContext(2, context(QStringLiteral("</k>")));
    h.LoadCurrentTextMarkers();
    ASSERT_TRUE(h.HandlingOnlyPartsOfText);
    Text16 t(QStringLiteral("<k>ab</k>cd<k>ef</k>gh"));
    EXPECT_TRUE(h.HandleOnlyPartsOfText(t.buf.data(), t.kinds.data(), t.n()));
    // The start tag is kept and the end tag is not: "</k>cd" and "</k>gh" become six blanks each.
    // The text is blanked in place and keeps its length, so positions found earlier still hold.
    EXPECT_EQ(t.text(), QStringLiteral("<k>ab      <k>ef      "));
    EXPECT_EQ(t.kinds[5], 0x800);
    EXPECT_EQ(h.Parts_of_text_counts().keep_count, 2);

    // Nothing found and no cut context: the whole text goes.
    Text16 none(QStringLiteral("plain text"));
    EXPECT_TRUE(h.HandleOnlyPartsOfText(none.buf.data(), none.kinds.data(), none.n()));
    // Ten blanks, the length of "plain text". The removal of the whole text counts as one cut.
    EXPECT_EQ(none.text(), QString(10, u' '));
    EXPECT_EQ(h.Parts_of_text_counts().cut_count, 1);
    h.ClearBeforeMulti_fileProcessing();
    EXPECT_EQ(h.Parts_of_text_counts().keep_count, 0);

    // The same in 8-bit text.
    h.CharSize = 1;
    std::string a = "x<k>ab</k>y";
    std::vector<std::uint16_t> kinds(a.size() + 2, 0x102);
    EXPECT_TRUE(h.HandleOnlyPartsOfText(a.data(), kinds.data(), qsizetype(a.size())));
    // The leading "x" becomes one blank and "</k>y" becomes five.
    EXPECT_EQ(a, " <k>ab     ");
}

TEST_F(TextMarkers, OverlappingKeptSectionsLeaveTheMiddle)
{
    SetTextSelectingWithin(true);
    SetTextSelectWithinContext(1, context(QStringLiteral("<a>")));
    SetTextSelectWithinContext(2, context(QStringLiteral("</a>")));
    SetTextSelectWithinContext(3, context(QStringLiteral("<b>")));
    SetTextSelectWithinContext(4, context(QStringLiteral("</b>")));
    h.LoadCurrentTextMarkers();
    // Kept: <a>..</a> from 0 to 12 and <b>..</b> from 4 to 16; they overlap.
    Text16 t(QStringLiteral("<a>x<b>yyyy</a>z</b>rest"));
    h.HandleOnlyPartsOfText(t.buf.data(), t.kinds.data(), t.n());
    // The "</a>" that ends the first section lies inside the second, so it stays. Only "</b>" and
    // "rest", 16 to 23, are blanked.
    EXPECT_EQ(t.text(), QStringLiteral("<a>x<b>yyyy</a>z    ") + QString(4, u' '));
}

TEST_F(TextMarkers, CutContextsAndLineStarts)
{
    SetTextSelectingWithin(true);
    SetTextSelectWithinContext(15, context(QStringLiteral("[")));
    // An end context of kind 2 goes by its count and not by its text: the cut takes the "[" and
    // the 3 units after it, "cde".
    SetTextSelectWithinContext(16, context(QStringLiteral("x"), 2, 3));
    // With this value the cut at the start of a line runs up to its tab and leaves the tab: "12"
    // and "3" are blanked.
    SetCutStartOfTextLine(-2);
    h.LoadCurrentTextMarkers();
    Text16 t(QStringLiteral("12\tab[cdefg\n3\tz"));
    EXPECT_TRUE(h.HandleOnlyPartsOfText(t.buf.data(), t.kinds.data(), t.n()));
    EXPECT_EQ(t.text(), QStringLiteral("  \tab    fg\n \tz"));
    // Two line starts and one bracket section make 3.
    EXPECT_EQ(h.Parts_of_text_counts().cut_count, 3);
    // A cut context alone, not found: the text stays.
    Text16 u(QStringLiteral("nothing"));
    SetCutStartOfTextLine(0);
    EXPECT_FALSE(h.HandleOnlyPartsOfText(u.buf.data(), u.kinds.data(), u.n()));
}

TEST_F(TextMarkers, ContextsFindTextsWithWildcardsAndAnsiForms)
{
    const Ttext_select_W_WITHIN c =
        context(QStringLiteral("no."), 0, 0, QString::fromUtf16(u"\x1B\x1E"));
    Text16 t(QStringLiteral("no.x no.12a"));
    // After the literal the wildcards ask for digits and one more unit. The search from 0 meets
    // "no.x", fails there and returns -1, although "no.12a" follows at 5. Text markers behave
    // differently: they go on to the next occurrence.
    EXPECT_EQ(FindNextTextMarkerW(c, 0, t.buf.data(), t.kinds.data(), t.n(), false), -1);
    EXPECT_EQ(FindNextTextMarkerW(c, 4, t.buf.data(), t.kinds.data(), t.n(), false), 5);
    Ttext_select_A_WITHIN a{};
    Ttext_select_W_WITHIN copy{};
    TextMarkerRecToAnsi(c, a, copy, 1252);
    EXPECT_STREQ(a.text, "no.");
    EXPECT_EQ(a.text_length, 3);
    EXPECT_EQ(a.has_wildcards, 1);
    const std::string s = "no.x no.12a";
    // The converted record must find the same position in the 8-bit text as the wide one did.
    EXPECT_EQ(FindNextTextMarkerA(a, 4, s.data(), t.kinds.data(), qsizetype(s.size()), false), 5);
    const Ttext_select_W_WITHIN count = context(QStringLiteral("-"), 2, 4);
    // 9 + 4 goes past the end at 11, so the result is held at the text length.
    EXPECT_EQ(FindNextTextMarkerW(count, 9, t.buf.data(), t.kinds.data(), t.n(), true), t.n());
    // With the last argument false a count finds nothing, although 2 + 4 would lie within the
    // text.
    EXPECT_EQ(FindNextTextMarkerW(count, 2, t.buf.data(), t.kinds.data(), t.n(), false), -1);
    // The record still holds "no." from the conversion above, so a length of 0 shows that it was
    // reset.
    TextMarkerRecToAnsi(Ttext_select_W_WITHIN{}, a, copy, 1252);
    EXPECT_EQ(a.text_length, 0);
}

// ---------------------------------------------------------------------------------------------
// Plain references from the rules as stated.

template <typename Ch>
int refSentenceEnds(const std::vector<Ch> &t, std::vector<std::uint16_t> &k, qsizetype n,
                    int maxLen)
{
    // Goes through the unsigned type because char can be signed: the byte E9 would otherwise widen
    // to FFE9 and match no mark.
    const auto isMark = [](Ch c) {
        return IsSentenceMark(static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(c)));
    };
    const auto isStop = [](Ch c) {
        return IsFullStopMark(static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(c)));
    };
    int count = 0;
    qsizetype open = -1;
    qsizetype i = 0;
    while (i < n) {
        // Tags: "<" opens, ">" closes; open for the maximum tag length, dropped.
        if (open >= 0) {
            if (t[i] == Ch('>')) {
                open = -1;
                ++i;
                continue;
            }
            // A tag stays open for maxLen units after its "<". When that runs out it is dropped,
            // and the current unit is handled as plain text without moving on.
            if (i - open < maxLen) {
                ++i;
                continue;
            }
            open = -1;
        }
        if (t[i] == Ch('<')) {
            open = i++;
            continue;
        }
        // A full stop directly before a digit is passed over, as in 3.5. Other sentence marks do
        // not have this exception.
        if (!isMark(t[i]) || (isStop(t[i]) && i + 1 < n && (k[i + 1] & 4))) {
            ++i;
            continue;
        }
        // Look ahead to the next letter outside tags, afresh for every mark.
        qsizetype la = -1;
        qsizetype j = i + 1;
        bool ends = false;
        for (;; ++j) {
            // The end of the text, or a unit of kind 0, closes the sentence without any letter
            // after it.
            if (j >= n || k[j] == 0) {
                ends = true;
                break;
            }
            // The look-ahead keeps its own tag state under the same length rule, so letters inside
            // a tag are not taken for the start of the next sentence.
            if (la >= 0) {
                if (t[j] == Ch('>')) {
                    la = -1;
                    continue;
                }
                if (j - la < maxLen)
                    continue;
                la = -1;
            }
            if (t[j] == Ch('<')) {
                la = j;
                continue;
            }
            if (k[j] & 0x100)
                break;
        }
        // The order matters: when the text ended, j may not point at a letter, so its kind is not
        // asked for.
        if (ends || !(k[j] & 2)) {
            k[i] = 0x880F;
            ++count;
            // Goes on after the letter that was found, so in "One.?! Two" only the first mark
            // counts and the sentence is not ended three times.
            i = j + 1;
            open = -1;
        } else {
            ++i;
        }
    }
    return count;
}

// Fills a text and its kinds at random. The kinds array gets two extra zeros, as in Text16.
template <typename Ch>
void generated(std::mt19937 &rng, std::vector<Ch> &b, std::vector<std::uint16_t> &k, qsizetype n)
{
    // Besides marks and tags: runs of plain letters (scanned many at a time), a letter above
    // U+007F and the ideographic full stop.
    static const char16_t alphabet[] = u"<>..?!?! aAbB1;&-\t\n\u00E9\u3002";
    // With 31 draws for 8 entries, about a quarter of the units get a kind that need not fit their
    // character. This tests combinations that ordinary text would hardly produce.
    static const std::uint16_t kindsOf[] = {0x102, 0x101, 0x104, 0x10, 0x48, 0x800, 0x880F, 0};
    // Minus 2 because the upper bound is inclusive and the last array element is the terminating
    // zero.
    std::uniform_int_distribution<int> pick(0, int(std::size(alphabet)) - 2);
    std::uniform_int_distribution<int> kp(0, 30);
    std::uniform_int_distribution<int> run(0, 24);
    b.assign(n, 0);
    k.assign(n + 2, 0);
    qsizetype plain = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = alphabet[pick(rng)];
        if (plain > 0) {
            c = u'a';
            --plain;
        } else if (c == u' ') {
            // A blank starts a run of up to 24 plain letters.
            plain = run(rng);
        }
        // For char only the low byte is kept, so U+3002 becomes 02, while its kind is still looked
        // up from the full character.
        b[i] = static_cast<Ch>(c);
        const int r = kp(rng);
        k[i] = r < int(std::size(kindsOf)) ? kindsOf[r] : lx::text::CharTypesOfLocale(0)[c];
    }
}

// Runs the handler's routines one after another on the same buffers and repeats each step on rb
// and rk by its plain rule. The steps build on each other, so the two pairs must agree before the
// next one starts.
template <typename Ch> void compareWithReferences(bool unicode)
{
    // A fixed seed, so a failing round number leads to the same text on the next run.
    std::mt19937 rng(4242);
    for (int round = 0; round < 400; ++round) {
        const qsizetype n = std::uniform_int_distribution<int>(0, 160)(rng);
        // Tag limits from 0 to 8 are so short that many tags run over them, which exercises the
        // dropping of open tags.
        const int maxLen = std::uniform_int_distribution<int>(0, 8)(rng);
        std::vector<Ch> b;
        std::vector<std::uint16_t> k;
        generated(rng, b, k, n);
        // Three guard units behind the text. They are compared again at the end of the round to
        // show that nothing was written past n.
        b.resize(n + 3, Ch('Z'));
        std::vector<Ch> rb = b;
        std::vector<std::uint16_t> rk = k;
        TTextTagHandler h(0x409, 1252);
        ASSERT_EQ(h.AutoMarkSentenceEnds(b.data(), k.data(), unicode, maxLen, n),
                  refSentenceEnds(rb, rk, n, maxLen))
            << round;
        ASSERT_EQ(k, rk) << round;

        // Kind routines against their rules.
        TTextTagHandler::BlankOutMidWordPunctuation(b.data(), k.data(), 0x10, 0x104, n, unicode);
        for (qsizetype i = 1; i + 1 < n; ++i)
            if ((rk[i] & 0x10) && !(rk[i] & 0x800) && (rk[i - 1] & 0x104) && (rk[i + 1] & 0x104))
                rb[i] = Ch(' ');
        ASSERT_EQ(b, rb) << round;
        TTextTagHandler::BlankOutUnwantedsTest(b.data(), k.data(), 0x20, n, unicode);
        for (qsizetype i = 0; i < n; ++i)
            if ((rk[i] & 0x20) && !(rk[i] & 0x800))
                rb[i] = Ch(' ');
        ASSERT_EQ(b, rb) << round;
        int digits = 0;
        for (qsizetype i = 0; i < n; ++i) {
            if (!(rk[i] & 4) || (rk[i] & 0x800))
                continue;
            // Counts a word once: its kinds are zeroed below, so its other digits no longer pass
            // the test above.
            ++digits;
            qsizetype f = i;
            while (f - 1 >= 0 && !(rk[f - 1] & 0x8868))
                --f;
            qsizetype e = i;
            while (e + 1 < n && !(rk[e + 1] & 0x8868))
                ++e;
            for (qsizetype j = f; j <= e; ++j)
                rk[j] = 0;
        }
        ASSERT_EQ(TTextTagHandler::RemoveNumbers(k.data(), n), digits) << round;
        ASSERT_EQ(k, rk) << round;
        // With 0 as the kind to drop, this removes the units that have no kind, among them the
        // words RemoveNumbers has just cleared.
        const qsizetype len =
            TTextTagHandler::ShrinkOutUnwanteds(b.data(), k.data(), 0, n, unicode);
        std::vector<Ch> kept;
        for (qsizetype i = 0; i < n; ++i)
            if (rk[i] != 0)
                kept.push_back(rb[i]);
        ASSERT_EQ(len, qsizetype(kept.size())) << round;
        ASSERT_TRUE(std::equal(kept.begin(), kept.end(), b.begin())) << round;
        for (qsizetype i = n; i < n + 3; ++i)
            ASSERT_EQ(b[i], Ch('Z'));
    }
}

// The flag has to match the character type, false for char and true for char16_t, or the handler
// would step through the buffer at the wrong width.
TEST(TextMarkerReferences, EightBitAgrees)
{
    compareWithReferences<char>(false);
}

TEST(TextMarkerReferences, Utf16Agrees)
{
    compareWithReferences<char16_t>(true);
}

// Finds one marker by trying each position in turn. The literal is matched first, then the
// wildcard codes, then the end text. It writes the kinds a hit should get and returns the number
// of hits.
template <typename Ch>
int refMarker(const QString &literal, const QString &codes, const QString &end, int segment,
              std::vector<Ch> &t, std::vector<std::uint16_t> &k, qsizetype n)
{
    const auto at = [&](qsizetype p, const QString &s) {
        // An empty literal matches nowhere, which is also what the "##" marker expects.
        if (s.isEmpty() || p + s.size() > n)
            return false;
        for (qsizetype j = 0; j < s.size(); ++j)
            if (static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(t[p + j])) !=
                s[j].unicode())
                return false;
        return true;
    };
    const auto digit = [&](qsizetype p) {
        const char16_t c = static_cast<char16_t>(static_cast<std::make_unsigned_t<Ch>>(t[p]));
        return c >= u'0' && c <= u'9';
    };
    int hits = 0;
    qsizetype p = 0;
    while (p < n) {
        if (!at(p, literal)) {
            ++p;
            continue;
        }
        qsizetype q = p + literal.size();
        bool ok = true;
        for (const QChar code : codes) {
            if (q >= n) {
                ok = false;
                break;
            }
            // Code 27 takes a whole run of digits and needs at least one, while 28 to 30 take any
            // single unit.
            if (code.unicode() == 27) {
                if (!digit(q)) {
                    ok = false;
                    break;
                }
                while (q < n && digit(q))
                    ++q;
            } else if (code.unicode() >= 28 && code.unicode() <= 30) {
                ++q;
            } else if (at(q, QString(code))) {
                ++q;
            } else {
                ok = false;
                break;
            }
        }
        if (!ok) {
            ++p; // a failed match: on to the next occurrence
            continue;
        }
        qsizetype last = q;
        // The end text need not follow directly. For "a?b" the text "axxb" is a hit: the wildcard
        // takes the first x, the search then passes the second and stops at b, so four units are
        // marked.
        if (!codes.isEmpty() && !end.isEmpty()) {
            qsizetype e = q;
            while (e < n && !at(e, end))
                ++e;
            // With no end text from here to the end of the buffer, a later start could not find
            // one either, so the search stops.
            if (e >= n)
                break;
            last = e + 1;
        } else if (codes.isEmpty()) {
            last = p + literal.size();
        }
        k[p] = static_cast<std::uint16_t>(0x8800 + segment);
        for (qsizetype j = p + 1; j < last; ++j)
            k[j] = 0x8800;
        ++hits;
        // Goes on behind the hit, so two hits of the same marker cannot overlap.
        p = last;
    }
    return hits;
}

// Expects a handler with markers 14, 16 and 18 already loaded, and the count array that handler
// writes to.
template <typename Ch> void compareMarkers(TTextTagHandler &h, bool unicode, std::int32_t *found)
{
    std::mt19937 rng(99);
    static const char16_t alphabet[] = u"<pb n=>12&m;axb ";
    std::uniform_int_distribution<int> pick(0, int(std::size(alphabet)) - 2);
    for (int round = 0; round < 300; ++round) {
        const qsizetype n = std::uniform_int_distribution<int>(0, 80)(rng);
        std::vector<Ch> b(n + 2, Ch('Z'));
        for (qsizetype i = 0; i < n; ++i)
            b[i] = static_cast<Ch>(alphabet[pick(rng)]);
        std::vector<std::uint16_t> k(n + 2, 0x102);
        k[n] = k[n + 1] = 0;
        std::vector<Ch> rb = b;
        std::vector<std::uint16_t> rk = k;
        h.CharSize = unicode ? 2 : 1;
        h.CheckBufferForTextMarkerTags(b.data(), k.data(), 100, n);
        // The references run in segment order on shared kinds. The order matters when hits
        // overlap: an "axb" inside a "<pb n=1 ...>" writes over the kinds set for segment 14.
        const int a = refMarker(QStringLiteral("<pb n="), QString(QChar(27)), QStringLiteral(">"),
                                14, rb, rk, n);
        const int m = refMarker(QStringLiteral("&m;"), {}, {}, 16, rb, rk, n);
        const int w =
            refMarker(QStringLiteral("a"), QString(QChar(28)), QStringLiteral("b"), 18, rb, rk, n);
        // Equal to the count of this round alone, so the handler must start its counts afresh with
        // each call.
        ASSERT_EQ(found[0], a) << round;
        ASSERT_EQ(found[2], m) << round;
        ASSERT_EQ(found[4], w) << round;
        ASSERT_EQ(k, rk) << round;
        ASSERT_EQ(b, rb) << round;
    }
}

TEST_F(TextMarkers, MarkersAgreeWithPlainReferences)
{
    setMarker(14, QStringLiteral("<pb n=#>"));
    setMarker(16, QStringLiteral("&m;"));
    setMarker(18, QStringLiteral("a?b"));
    h.LoadCurrentTextMarkers();
    // One set of loaded markers serves both widths; compareMarkers switches CharSize before it
    // calls the handler.
    compareMarkers<char>(h, false, found);
    compareMarkers<char16_t>(h, true, found);
}

TEST(TextMarkerTraps, MarksWithoutLettersStayLinear)
{
    // Full stops with no letter after them: the look-ahead to the next letter is shared.
    const QString s = QString(300000, u'.') + QStringLiteral(" a");
    // A look-ahead started anew for each of the 300000 stops would take about 45 billion steps,
    // far beyond the time limit below. The result is 0 because the first letter after the stops is
    // lower case.
    Text16 t(s);
    TTextTagHandler h(0x409, 1252);
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(h.AutoMarkSentenceEnds(t.buf.data(), t.kinds.data(), true, 100, t.n()), 0);
    EXPECT_LT(timer.elapsed(), 5000);
    // One character repeated is the worst case for tags that stay open and for marks with no
    // letter behind them. Only the text is checked: marking may change kinds but not characters.
    for (const char16_t c : {u'<', u'&', u'.', u'?'}) {
        Text16 only(QString(100000, QChar(c)));
        h.AutoMarkSentenceEnds(only.buf.data(), only.kinds.data(), true, 1000, only.n());
        EXPECT_EQ(only.text(), QString(100000, QChar(c)));
    }
}

} // namespace
