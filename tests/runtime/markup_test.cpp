/*
 * Checks the markup routines that find tags and spans, derive closing tags and report tags left
 * open. Span searches hand each find to a callback, whose result decides whether the search goes
 * on, and report positions from 1, whereas the tag scanner reports indexes from 0. Several
 * routines have a faster form that works from known positions or an earlier answer; these are
 * compared with a plain search over generated texts. The generators have fixed seeds, so a failing
 * text comes up again on the next run.
 */
#include "runtime/text/markup.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

using namespace lx::markup;

namespace {

QString s(const char16_t *t)
{
    return QString::fromUtf16(t);
}

// The spans a search finds, written "position:span" and joined by "|".
QString spansOf(QStringView text, QStringView start, QStringView end)
{
    QStringList out;
    // The callback gets the text before the span, the span, the percentage and the position
    // counted from 1. Returning false asks for the next span.
    searchSpans(text, start, end, 3, [&](QStringView, QStringView span, int, qint64 pos) {
        out.append(QString::number(pos) + u':' + span.toString());
        return false;
    });
    return out.join(u'|');
}

struct SpanRow
{
    const char *name;
    const char16_t *text, *start, *end, *spans;
};

// The end is looked for behind the start text, so in "<>>" the ">" inside "<>" does not count. The
// search goes on after the whole span, so a start nested in one is not reported again. A start
// without an end stops the search, and an empty start finds nothing.
const SpanRow kSpanRows[] = {
    {"tags", u"a<b>c<d e>", u"<", u">", u"2:<b>|6:<d e>"},
    {"includes_start_and_end", u"x[[a]]y", u"[[", u"]]", u"2:[[a]]"},
    {"end_must_follow_start_text", u"<>>", u"<>", u">", u"1:<>>"},
    {"resumes_after_span", u"<P>a<P>b</P>c</P>", u"<P>", u"</P>", u"1:<P>a<P>b</P>"},
    {"no_end_stops", u"<a <b", u"<", u">", u""},
    {"empty_start", u"abc", u"", u">", u""},
    {"unterminated_tail", u"<a><b", u"<", u">", u"1:<a>"},
};

class Spans : public ::testing::TestWithParam<SpanRow>
{
};

TEST_P(Spans, Found)
{
    const SpanRow &r = GetParam();
    EXPECT_EQ(spansOf(s(r.text), s(r.start), s(r.end)), s(r.spans));
}

INSTANTIATE_TEST_SUITE_P(Markup, Spans, ::testing::ValuesIn(kSpanRows),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(Markup, SpanContextAndPercentage)
{
    QString context;
    int percent = -1;
    const QString text = QStringLiteral("0123456789<t>") + QString(87, u'x'); // 100 characters
    // The context is the 4 characters directly before the span, without any of the span itself.
    searchSpans(text, u"<", u">", 4, [&](QStringView c, QStringView, int p, qint64) {
        context = c.toString();
        percent = p;
        // Returning true ends the search after this span.
        return true;
    });
    EXPECT_EQ(context, QStringLiteral("6789"));
    EXPECT_EQ(percent, 10); // position 11 of 100
}

TEST(Markup, PercentageOfLongTextsHasNoOverflow)
{
    // position x 100 passes 2^31 after about 21 M characters.
    QString text(30'000'000, u'x');
    // Three characters replace three, so the length stays 30,000,000. Position 25,000,001 x 100 is
    // above what 32 bits with a sign can hold, and divided by the length it gives 83.
    text.replace(25'000'000, 3, QStringLiteral("<a>"));
    int percent = -1;
    const qint64 hits =
        searchSpans(text, u"<", u">", 80, [&](QStringView, QStringView, int p, qint64) {
            percent = p;
            return true;
        });
    // The span at which the callback stopped the search is included in the count.
    EXPECT_EQ(hits, 1);
    EXPECT_EQ(percent, 83);
}

TEST(Markup, SpansAtKnownPositionsMatchTheSearch)
{
    // Has a nested start, an unrelated tag between two spans and a last start without an end, so
    // the position lists contain entries that the search must pass over.
    const QString text = QStringLiteral("<P>a<P>b</P>c</P><Q/><P>d</P><P>e");
    const auto collect = [](QStringList &out) {
        return [&out](QStringView c, QStringView span, int p, qint64 pos) {
            out.append(c.toString() + u'/' + span.toString() + u'/' + QString::number(p) + u'/' +
                       QString::number(pos));
            return false;
        };
    };
    QStringList searched, indexed;
    searchSpans(text, u"<P>", u"</P>", 5, collect(searched));
    QList<qint64> starts, ends;
    // The lists hold positions from 1 in rising order, hence at + 1. They contain every
    // occurrence, even those inside an earlier span.
    for (qsizetype at = text.indexOf(u"<P>"); at >= 0; at = text.indexOf(u"<P>", at + 1))
        starts.append(at + 1);
    for (qsizetype at = text.indexOf(u"</P>"); at >= 0; at = text.indexOf(u"</P>", at + 1))
        ends.append(at + 1);
    // The lengths of the start and end texts, 3 and 4, are passed beside their positions, because
    // the positions alone do not say where a tag stops.
    searchSpansAt(text, starts, 3, ends, 4, 5, collect(indexed));
    EXPECT_EQ(indexed, searched);
    // Guards against two empty lists agreeing with each other.
    EXPECT_EQ(searched.size(), 2);
}

// Generated texts where starts and ends overlap, nest and run out: the search over positions
// finds what the text search finds.
TEST(Markup, SpansAtKnownPositionsMatchTheSearchOnGeneratedTexts)
{
    // The broken pieces can join into whole tags, as "<P" followed by "P>" or "</P" followed by
    // another piece, which gives starts and ends at unexpected places.
    static const char16_t *const kPieces[] = {u"<P>", u"</P>", u"x", u"<P", u"P>", u"</P"};
    std::mt19937 rng(5);
    for (int round = 0; round < 500; ++round) {
        QString text;
        for (int i = int(rng() % 60); i > 0; --i)
            text += QString::fromUtf16(kPieces[rng() % std::size(kPieces)]);
        // The two remainders give all four pairs of start and end within six rounds. "P" also lies
        // inside "</P>", and ">" ends every whole tag, so the two kinds of positions mix closely.
        const QString start = round % 2 ? QStringLiteral("<P>") : QStringLiteral("P");
        const QString end = round % 3 ? QStringLiteral("</P>") : QStringLiteral(">");
        QStringList searched, indexed;
        const auto collect = [](QStringList &out) {
            return [&out](QStringView c, QStringView span, int p, qint64 pos) {
                out.append(c.toString() + u'/' + span.toString() + u'/' + QString::number(p) +
                           u'/' + QString::number(pos));
                return false;
            };
        };
        searchSpans(text, start, end, 5, collect(searched));
        QList<qint64> starts, ends;
        for (qsizetype at = text.indexOf(start); at >= 0; at = text.indexOf(start, at + 1))
            starts.append(at + 1);
        for (qsizetype at = text.indexOf(end); at >= 0; at = text.indexOf(end, at + 1))
            ends.append(at + 1);
        searchSpansAt(text, starts, start.size(), ends, end.size(), 5, collect(indexed));
        ASSERT_EQ(indexed, searched) << text.toStdString();
    }
}

// The tags a scan from a start index finds, written "index:tag" and joined by "|".
struct TagScanRow
{
    const char *name;
    const char16_t *text;
    // Index from 0 at which the scan begins; it may lie inside a tag or at the end of the text.
    qsizetype from;
    const char16_t *tags;
};

// A tag runs from a "<" to the nearest ">" after it, so a second "<" on the way is part of the
// tag: "<a <b> c>" gives "<a <b>". Starting at index 1 of "<a><b>" misses the first tag and finds
// the one at 3.
const TagScanRow kTagScanRows[] = {
    {"none", u"no tags > here", 0, u""},
    {"in_order", u"a <b>text</b>", 0, u"2:<b>|9:</b>"},
    {"nearest_close", u"<a <b> c>", 0, u"0:<a <b>"},
    {"unclosed_last_ends_scan", u"<a>x<y", 0, u"0:<a>"},
    {"second_lt_inside_the_tag", u"x<y <a>", 0, u"1:<y <a>"},
    {"lone_close_skipped", u"> <a>", 0, u"2:<a>"},
    {"empty_tag", u"<>", 0, u"0:<>"},
    {"from_inside_a_tag", u"<a><b>", 1, u"3:<b>"},
    {"from_the_end", u"<a>", 3, u""},
};

class TagScan : public ::testing::TestWithParam<TagScanRow>
{
};

TEST_P(TagScan, FindsTheTagsInOrder)
{
    const TagScanRow &row = GetParam();
    const QString text = s(row.text);
    QStringList found;
    // next() has to succeed before the tag and its indexes are read, and it returns false when no
    // complete tag is left.
    for (TagScanner tags(text, row.from); tags.next();) {
        // The end is the index just past the ">", where the following text begins.
        EXPECT_EQ(tags.end(), tags.at() + tags.tag().size());
        found.append(QString::number(tags.at()) + u':' + tags.tag().toString());
    }
    EXPECT_EQ(found.join(u'|'), s(row.tags));
}

INSTANTIATE_TEST_SUITE_P(Markup, TagScan, ::testing::ValuesIn(kTagScanRows),
                         [](const auto &r) { return std::string(r.param.name); });

TEST(Markup, TagRoutines)
{
    // The "<y" at the end has no ">" and is left out, as is all text between tags.
    EXPECT_EQ(markupOnly(u"a <b>text</b> and <c d='1'>x<y"), QStringLiteral("<b></b><c d='1'>"));
    EXPECT_EQ(markupOnly(u"no tags > here"), QString());

    // The name ends at the first blank or tab, so attributes do not reach the closing tag. A
    // comment opening has its own ending "-->". Off-tags, self-closing tags, declarations and
    // plain text have no closing tag and give an empty text.
    EXPECT_EQ(closingTag(u"<P class=\"x\">"), QStringLiteral("</P>"));
    EXPECT_EQ(closingTag(u"<HEAD>"), QStringLiteral("</HEAD>"));
    EXPECT_EQ(closingTag(u"<w\tc5=\"NN1\">"), QStringLiteral("</w>"));
    EXPECT_EQ(closingTag(u"<!--"), QStringLiteral("-->"));
    EXPECT_EQ(closingTag(u"</P>"), QString());
    EXPECT_EQ(closingTag(u"<BR/>"), QString());
    EXPECT_EQ(closingTag(u"<?xml version=\"1.0\"?>"), QString());
    EXPECT_EQ(closingTag(u"<!DOCTYPE x>"), QString());
    EXPECT_EQ(closingTag(u"plain"), QString());

    EXPECT_EQ(SameTagButSwitchedOff(u"<mwu>"), QStringLiteral("</mwu>"));
    EXPECT_EQ(SameTagButSwitchedOff(u"<w\tc5=\"NN1\">"), QStringLiteral("</w>"));
    // Square brackets are handled like angle ones, and the result keeps the bracket kind it was
    // given. A lone "[" holds no name and gives nothing.
    EXPECT_EQ(SameTagButSwitchedOff(u"[mwu]"), QStringLiteral("[/mwu]"));
    EXPECT_EQ(SameTagButSwitchedOff(u"[w c5=NN1]"), QStringLiteral("[/w]"));
    EXPECT_EQ(SameTagButSwitchedOff(u"</mwu>"), QString());
    EXPECT_EQ(SameTagButSwitchedOff(u"[/mwu]"), QString());
    EXPECT_EQ(SameTagButSwitchedOff(u"["), QString());

    EXPECT_TRUE(isOffTag(u"</P>"));
    EXPECT_FALSE(isOffTag(u"<P>"));

    // The whole tag is looked at, so a lower-case attribute makes it fail. Digits and signs are
    // passed over, but at least one letter is needed, which is why "<12>" is not upper case.
    EXPECT_TRUE(isAllUppercase(u"<P>"));
    EXPECT_TRUE(isAllUppercase(u"<H1 N=\"2\">"));
    EXPECT_TRUE(isAllUppercase(u"</\u00C9T\u00C9>"));
    EXPECT_FALSE(isAllUppercase(u"<P class=\"x\">"));
    EXPECT_FALSE(isAllUppercase(u"<p>"));
    EXPECT_FALSE(isAllUppercase(u"<12>"));
    EXPECT_FALSE(isAllUppercase(u"<\u01C5>")); // title case

    EXPECT_TRUE(hasPercent(u"<P%>"));
    EXPECT_FALSE(hasPercent(u"<P>"));

    // Position 7 counts from 1 and is the "e", so the 4 characters before it are the line break's
    // two and "cd". Each line break character becomes a blank, which keeps the length.
    EXPECT_EQ(precedingContext(u"ab\r\ncdef", 4, 7), QStringLiteral("  cd"));
    // Nothing stands before position 1, so asking for 50 characters gives an empty text and no
    // read before the start.
    EXPECT_EQ(precedingContext(u"abc", 50, 1), QString());

    EXPECT_EQ(countTags(u"x<a>y", 1), 1);
    EXPECT_EQ(countTags(u"<a><b><c>", 1), 2); // stops above the limit
    EXPECT_EQ(countTags(u"<a", 1), 0);
}

struct OpenRow
{
    const char *name;
    // The open and close tags frame the inner text, which is the part searched for tags left open.
    const char16_t *open, *close, *inner;
    bool commentOpens; // "{" opens a comment that "}" closes
    const char16_t *found;
};

// In "<a><b>x</a>" the closing of a shows that b was left open. The frame's own tag counts too
// when it is opened again inside. If the frame's two tags do not belong together nothing is
// reported, even with an open "<i>" inside.
const OpenRow kOpenRows[] = {
    {"all_closed", u"<S>", u"</S>", u"<a>x</a><b/>", false, u""},
    {"same_tag_nested", u"<P>", u"</P>", u"a<P>b", false, u"<P>"},
    {"inner_left_open", u"<S>", u"</S>", u"<a><b>x</a>", false, u"<b>"},
    {"first_of_several", u"<S>", u"</S>", u"<i><j>", false, u"<i>"},
    {"stray_close_passed_over", u"<S>", u"</S>", u"</x><y></y>", false, u""},
    {"declarations_passed_over", u"<S>", u"</S>", u"<!-- c --><?pi?>", false, u""},
    {"in_open_comment", u"<S>", u"</S>", u"{<i>", true, u""},
    {"after_closed_comment", u"<S>", u"</S>", u"{}<i>", true, u"<i>"},
    {"frame_no_pair", u"<S>", u"</T>", u"<i>", false, u""},
};

class OpenWithoutClose : public ::testing::TestWithParam<OpenRow>
{
};

TEST_P(OpenWithoutClose, Finds)
{
    const OpenRow &r = GetParam();
    const auto inComment = [&](QStringView before) {
        if (!r.commentOpens)
            return false;
        // A missing brace gives -1, so a text with neither is outside a comment. "{" alone gives 0
        // > -1 and is inside, while "{}" gives 0 > 1 and is outside again.
        return before.lastIndexOf(u'{') > before.lastIndexOf(u'}');
    };
    EXPECT_EQ(openWithoutClose(s(r.open), s(r.close), s(r.inner), 1, 1, 80, inComment), s(r.found));
}

INSTANTIATE_TEST_SUITE_P(Markup, OpenWithoutClose, ::testing::ValuesIn(kOpenRows),
                         [](const auto &p) { return std::string(p.param.name); });

// Past a depth of 32 open tags the look-up of open names changes; the answers must not.
TEST(OpenWithoutCloseDeep, DeepStacksAnswerAsShallowOnes)
{
    // Forty open tags take the stack past the depth of 32 at which the look-up changes.
    QString nested;
    for (int i = 0; i < 40; ++i)
        nested += QStringLiteral("<t%1>").arg(i);
    // Closing t5 leaves t6 to t39 unclosed, and t0 to t4 stay open; a stray off-tag is passed
    // over.
    QStringList unclosed;
    for (int i = 0; i < 40; ++i)
        if (i != 5)
            unclosed << QStringLiteral("<t%1>").arg(i);
    // With 40 as the fifth argument all 39 tags are reported, separated by blanks and in the order
    // they were opened, although t6 to t39 are recognised as unclosed before t0 to t4. With 1, as
    // in the next call, only one is given.
    EXPECT_EQ(
        openWithoutClose(u"<S>", u"</S>", nested + QStringLiteral("</z></t5>"), 1, 40, 80, {}),
        unclosed.join(u' '));
    // Closing every tag but the first, innermost first, leaves t0.
    QString closes;
    // The order matters: closing an outer tag first would leave the inner ones unclosed and change
    // the answer.
    for (int i = 39; i >= 1; --i)
        closes += QStringLiteral("</t%1>").arg(i);
    EXPECT_EQ(
        openWithoutClose(u"<S>", u"</S>", nested + closes + QStringLiteral("</z>"), 1, 1, 80, {}),
        QStringLiteral("<t0>"));
    // Everything closed, and a name opened again after its tags were closed.
    EXPECT_EQ(openWithoutClose(u"<S>", u"</S>", nested + closes + QStringLiteral("</t0><t3></t3>"),
                               1, 1, 80, {}),
              QString());
}

// The comment test as the text before each place, scanned from its start.
bool plainEndsInComment(QStringView text, const QString &comment)
{
    // An empty opening text would match everywhere, so it is taken to mean that there are no
    // comments.
    if (comment.isEmpty())
        return false;
    const QString closing = closingTag(comment);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(comment, from);
        if (at < 0)
            return false;
        // An opening such as "<X/>" or "-" has no closing tag, so its comment runs on to the end
        // of the text.
        if (closing.isEmpty())
            return true;
        // The search starts behind the opening, so in "<!-->" the "-->" that overlaps it does not
        // close the comment.
        const qsizetype end = text.indexOf(closing, at + comment.size());
        if (end < 0)
            return true;
        // Going on behind the closing text moves forward in each round, so the loop comes to an
        // end.
        from = end + closing.size();
    }
}

// The scanner against the plain test for every beginning of generated texts: in ascending
// order (where it goes on from its last answer), in random order and alternating between two
// texts (where it starts again).
TEST(Markup, CommentScannerAgreesWithAScanFromTheStart)
{
    // Openings and closings also arise across pieces, as "<!-" followed by "-", so a growing text
    // can complete one that its previous beginning only held in part.
    static const char16_t *const kPieces[] = {u"<!--", u"-->",  u"<!-", u"->", u"-",  u"x",
                                              u"<C>",  u"</C>", u"</C", u"<C", u"C>", u"<X/>"};
    static const char16_t *const kComments[] = {u"<!--", u"<C>", u"<X/>", u"-", u""};
    std::mt19937 rng(9);
    for (int round = 0; round < 200; ++round) {
        QString text, other;
        for (int i = int(rng() % 40); i > 0; --i)
            text += QString::fromUtf16(kPieces[rng() % std::size(kPieces)]);
        for (int i = int(rng() % 40); i > 0; --i)
            other += QString::fromUtf16(kPieces[rng() % std::size(kPieces)]);
        const QString comment = QString::fromUtf16(kComments[round % std::size(kComments)]);
        // One scanner serves the whole round, including the change between texts, so an answer it
        // remembers from one place must not leak into another.
        OpenCommentScanner scanner(comment);
        // Runs up to and including the full length, so both the empty beginning and the whole text
        // are tested.
        for (qsizetype n = 0; n <= text.size(); ++n)
            ASSERT_EQ(scanner.endsInComment(QStringView(text).left(n)),
                      plainEndsInComment(QStringView(text).left(n), comment))
                << text.toStdString() << " at " << n;
        for (int k = 0; k < 40; ++k) {
            const QString &t = k % 2 ? text : other;
            // The + 1 lets the whole text be drawn and keeps the divisor above 0 when the text is
            // empty.
            const qsizetype n = qsizetype(rng() % unsigned(t.size() + 1));
            ASSERT_EQ(scanner.endsInComment(QStringView(t).left(n)),
                      plainEndsInComment(QStringView(t).left(n), comment))
                << t.toStdString() << " at " << n;
        }
    }
}

} // namespace
