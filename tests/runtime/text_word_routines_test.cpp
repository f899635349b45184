// The runtime's word-boundary, tag and marked-span routines, each as a table.

#include "runtime/text/markup.h"
#include "runtime/text/text_conversions.h"
#include "tests/support/text_literals.h"

#include <gtest/gtest.h>

namespace {

using lxtest::q16;

// Positions are marked in the text as [occurrence].
TEST(WordBoundaries, WholeWordsAndBoundedEnds)
{
    // A digit, a combining accent and a letter stored as a surrogate pair all continue a word; a
    // hyphen and an underscore end it.
    const struct
    {
        const char16_t *text;
        bool left, right;
    } cases[] = {
        {u"[go] on", true, true},         {u"a[go]", false, true},
        {u"[go]ne", true, false},         {u"x-[go]-y", true, true},
        {u"\u00e9[go]", false, true},     {u"[go]\u0301", true, false},
        {u"1[go]", false, true},          {u"_[go]_", true, true},
        {u"\U0001D400[go]", false, true}, {u"[go]\U0001D400", true, false},
    };
    for (const auto &c : cases) {
        QString t = q16(c.text);
        // The opening mark goes first, so that the index of the closing one is already the
        // exclusive end in the unmarked text. For "a[go]", at is 1, the text becomes "ago]", and
        // end is 3, giving a length of 2.
        const qsizetype at = t.indexOf(u'[');
        t.remove(at, 1);
        const qsizetype end = t.indexOf(u']');
        t.remove(end, 1);
        EXPECT_EQ(IsBoundedOnLeft(t, at), c.left) << t.toStdString();
        EXPECT_EQ(IsBoundedOnRight(t, at, end - at), c.right) << t.toStdString();
        EXPECT_EQ(IsWholeWord(t, at, end - at), c.left && c.right) << t.toStdString();
    }
    // The "go" at 0 runs on into "gone" and the one at 6 is the tail of "ago", so 9 is the first
    // whole word. Starting at 10 finds the one after the hyphen, at 12.
    EXPECT_EQ(WholeWordPositionOfXinText(u"go", u"gone ago go-go", 0), 9);
    EXPECT_EQ(WholeWordPositionOfXinText(u"go", u"gone ago go-go", 10), 12);
    EXPECT_EQ(WholeWordPositionOfXinText(u"go", u"gone ago", 0), -1);
    EXPECT_EQ(WholeWordPositionOfXinText(u"", u"go", 0), -1);
}

TEST(TagRoutines, NumberedSwitchedOffAndDoubled)
{
    EXPECT_EQ(TagOnNumbered(u"<chunk>", 3), QStringLiteral("<chunk 3>"));
    EXPECT_EQ(TagOnNumbered(u"chunk", 12), QStringLiteral("<chunk 12>"));
    const struct
    {
        const char16_t *tag, *off;
    } offs[] = {{u"<mwu>", u"</mwu>"},
                {u"mwu", u"</mwu>"},
                {u"<w pos=\"x\">", u"</w>"},
                {u" <i> ", u"</i>"}};
    // The closing tag keeps the name alone: attributes and outer spaces are dropped, and brackets
    // are supplied where the input has none.
    for (const auto &c : offs)
        EXPECT_EQ(lx::markup::SameTagButSwitchedOff(c.tag), q16(c.off));
    // Only copies that touch are merged, and collapsed counts the copies taken out: a run of three
    // and a run of two give 2 + 1 = 3.
    const struct
    {
        const char16_t *in, *s, *out;
        qsizetype collapsed;
    } doubles[] = {
        {u"<m><m>of course</m></m>", u"<m>", u"<m>of course</m></m>", 1},
        {u"</m></m></m> x </m></m>", u"</m>", u"</m> x </m>", 3},
        {u"<m>a</m><m>b</m>", u"<m>", u"<m>a</m><m>b</m>", 0},
        {u"aaaa", u"aa", u"aa", 1},
        {u"text", u"", u"text", 0},
    };
    for (const auto &c : doubles) {
        // Starting from -1 shows that the routine writes the count even when it is 0.
        qsizetype n = -1;
        EXPECT_EQ(StrippedDoubleStrs(c.in, c.s, &n), q16(c.out));
        EXPECT_EQ(n, c.collapsed);
    }
    // Pieces are trimmed, but an empty one between two commas keeps its place in the list.
    EXPECT_EQ(
        StringListFromString(u" a, b ,,c "),
        (QStringList{QStringLiteral("a"), QStringLiteral("b"), QString(), QStringLiteral("c")}));
    EXPECT_EQ(StringListFromString(u"a;b", u';').size(), 2);
}

TEST(ExtractedChunks, MarkersWordsAndFailures)
{
    // In "overlapping" the begin markers at 0 and 1 both pair with the first end marker, so the
    // search resumes inside a chunk already found. The contained word need not lie within the
    // chunk, only after its begin marker. A failure does not discard chunks already written.
    const struct
    {
        const char *name;
        const char16_t *text, *begin, *contains, *end;
        const char16_t *out;
        bool failed;
    } cases[] = {
        {"two_chunks", u"x [a] y [b] z", u"[", u"", u"]", u"<c 1>[a]</c>\r\n<c 2>[b]</c>", false},
        {"no_end_anywhere", u"x [a y", u"[", u"", u"]", u"", true},
        {"no_begin", u"plain", u"[", u"", u"]", u"", true},
        {"overlapping", u"[[a]]", u"[", u"", u"]", u"<c 1>[[a]</c>\r\n<c 2>[a]</c>", false},
        // The word occurs after the first begin marker only: the second chunk fails the file.
        {"word_before_second_chunk", u"[a] key [b]", u"[", u"key", u"]", u"<c 1>[a]</c>", true},
        {"word_nowhere_after", u"key [a]", u"[", u"key", u"]", u"", true},
        {"empty_words_ignored", u"[a] k", u"[", u" , k", u"]", u"<c 1>[a]</c>", false},
    };
    for (const auto &c : cases) {
        bool failed = false;
        EXPECT_EQ(ExtractedChunks(c.text, c.begin, c.contains, c.end, u"<c>", &failed), q16(c.out))
            << c.name;
        EXPECT_EQ(failed, c.failed) << c.name;
    }
}

TEST(XMLSimplified, RemovesTheFirstOccurrenceOfEachName)
{
    const QStringList removals{QStringLiteral("id="), QStringLiteral("lemma=")};
    // The number of spans counts start and end pairs, whether or not something was removed from
    // them, so "value_unclosed" gives 1 and "no_end_copies" gives 0. In "both", each attribute
    // goes together with one space after it, which leaves the single space in front of the first.
    const struct
    {
        const char *name;
        const char16_t *in, *out;
        qsizetype spans;
    } cases[] = {
        {"both", u"<WRD id=\"1\" lemma=\"x\">go</WRD>", u"<WRD >go</WRD>", 1},
        {"each_span", u"<WRD id=\"1\">a<WRD id=\"2\">", u"<WRD >a<WRD >", 2},
        {"first_only", u"<WRD id=\"1\" id=\"2\">", u"<WRD id=\"2\">", 1},
        {"no_end_copies", u"<WRD id=\"1\" never closed", u"<WRD id=\"1\" never closed", 0},
        {"value_unclosed", u"<WRD id=\"1>", u"<WRD id=\"1>", 1},
        {"outside_spans_kept", u"id=\"9\" <WRD>", u"id=\"9\" <WRD>", 1},
    };
    for (const auto &c : cases) {
        QString t = q16(c.in);
        EXPECT_EQ(XMLSimplified(t, u"<WRD", u">", removals), c.spans) << c.name;
        EXPECT_EQ(t, q16(c.out)) << c.name;
    }
}

// Simplifying span by span with string operations, as a plain reference.
QString xmlSimplifiedByStrings(const QString &text, const QString &start, const QString &end,
                               const QStringList &removals)
{
    QString out;
    qsizetype pos = 0;
    for (;;) {
        const qsizetype s = text.indexOf(start, pos);
        // The end is looked for behind the start marker; without one the loop stops and the rest
        // of the text is copied as it stands.
        const qsizetype e = s < 0 ? -1 : text.indexOf(end, s + start.size());
        if (e < 0)
            break;
        QString span = text.mid(s + start.size(), e - s - start.size());
        for (const QString &name : removals) {
            // The name must be followed directly by a quote, and an empty name is skipped, since
            // it would otherwise match a bare quote.
            const qsizetype k = name.isEmpty() ? -1 : span.indexOf(name + u'"');
            const qsizetype close = k < 0 ? -1 : span.indexOf(u'"', k + name.size() + 1);
            if (close < 0)
                continue;
            // One space after the closing quote goes too, so the space before the attribute is
            // left as the separator.
            const qsizetype cut = close + 1 < span.size() && span[close + 1] == u' ' ? 2 : 1;
            span.remove(k, close + cut - k);
        }
        out += text.mid(pos, s + start.size() - pos) + span + end;
        pos = e + end.size();
    }
    return out + text.mid(pos);
}

TEST(XMLSimplified, AgreesWithTheReferenceOnRandomTexts)
{
    // Cut-off markers, lone quotes and names without values are mixed in, so that many spans are
    // broken or nested.
    const char16_t *const pieces[] = {
        u"<WRD", u"</WRD>", u">",   u" id=\"1\"", u"lemma=\"xyz\" ", u"\"",
        u" ",    u"ab",     u"id=", u"<WR",       u"lemma=",         u"plain text that runs on"};
    const QStringList removals{QStringLiteral("id="), QStringLiteral("lemma="), QString()};
    std::uint32_t state = 3;
    for (int round = 0; round < 600; ++round) {
        QString t;
        for (int k = 0; k < 25; ++k) {
            // The unsigned state wraps at 32 bits, which gives the same sequence in each run. The
            // upper half is used because the low bits of such a generator repeat after short
            // periods.
            state = state * 1103515245u + 12345u;
            t += QString::fromUtf16(pieces[(state >> 16) % std::size(pieces)]);
        }
        // With the longer end marker a span can hold ">" and further start markers.
        for (const char16_t *end : {u">", u"</WRD>"}) {
            const QString expected = xmlSimplifiedByStrings(t, QStringLiteral("<WRD"),
                                                            QString::fromUtf16(end), removals);
            QString got = t;
            XMLSimplified(got, u"<WRD", end, removals);
            ASSERT_EQ(got, expected) << round;
        }
    }
}

} // namespace
