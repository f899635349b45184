// The converter's whole-text transforms, each as a table of input and expected output.

#include "programs/recaster/file_conversion.h"
#include "runtime/lists/lemma_match_lists.h"
#include "runtime/scrambling.h"
#include "runtime/text/text_conversions.h"
#include "tests/support/text_literals.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <tuple>

namespace {

using lxtest::q16;

// Checks text rewriting at two levels. Single transforms are called on literals, or on
// pseudo-random strings built from small pieces, and compared with a fixed expectation or with a
// slow reference written here. Whole conversions write a small source into S under a temporary
// directory, set up a TTextConverter, run ConvertedAFile and compare the bytes found in D. Random
// runs start from constant seeds, so a failing round number can be replayed. The later conversion
// tests share convertOne, which takes a callback that fills in the converter's settings before the
// run.
struct TransformCase
{
    const char16_t *in;
    const char16_t *out;
    // The count the transform should report. The table for line breaks inside sentences puts 0
    // here and never compares it, because that transform gives back just the text.
    qsizetype changes;
};

TEST(CutThroughHeader, FirstOccurrenceOnly)
{
    QString t = q16(u"junk<HDR>body<HDR>more");
    EXPECT_TRUE(CutThroughHeader(t, q16(u"<HDR>")));
    EXPECT_EQ(t, q16(u"body<HDR>more"));
    QString kept = q16(u"no header here");
    // An absent header and an empty one both return false. The single comparison after the two
    // calls proves that neither call touched the text.
    EXPECT_FALSE(CutThroughHeader(kept, q16(u"<hdr>")));
    EXPECT_FALSE(CutThroughHeader(kept, QString()));
    EXPECT_EQ(kept, q16(u"no header here"));
}

TEST(LineBreaksRemovedAtMarker, MarkerBecomesTheOnlyBreak)
{
    // In the first row the breaks after "a" and "c" turn into spaces and "#" turns into CR LF. In
    // the blank-line row the marker itself consists of breaks, so it has to be recognised before
    // single breaks become spaces; otherwise "x" and "y" would end up on one line.
    const struct
    {
        const char16_t *in, *marker, *out;
        bool changed;
    } cases[] = {
        {u"a\r\nb#c\r\nd", u"#", u"a b\r\nc d", true},
        {u"a\r\nb\r\n", u"#", u"a\r\nb\r\n", false},        // marker absent: unchanged
        {u"a\r\nb", u"", u"a\r\nb", false},                 // no marker
        {u"x\r\n\r\ny\r\n", u"\r\n\r\n", u"x\r\ny ", true}, // a blank line as marker
        {u"p\x0003\t\x0008\x0007\x0007&\u00a3\"!;q\r\nr##", u"##",
         u"p\x0003\t\x0008\x0007\x0007&\u00a3\"!;q r\r\n", true}, // text holding a placeholder
    };
    for (const auto &c : cases) {
        QString t = q16(c.in);
        // The message is built after the call, so a failure prints the text as the transform left
        // it and not the input.
        EXPECT_EQ(LineBreaksRemovedAtMarker(t, q16(c.marker)), c.changed) << t.toStdString();
        EXPECT_EQ(t, q16(c.out));
    }
}

TEST(StraightenedQuotesAndDashes, TableAndEllipsis)
{
    // The count is of characters replaced, not characters written: two ellipses become six dots
    // and count as 2. U+0091 to U+0094 are the control codes that Windows-1252 quote bytes turn
    // into when they are widened without conversion, so they are straightened like real curly
    // quotes.
    const TransformCase cases[] = {
        {u"\u2018a\u2019 \u201Cb\u201D", u"'a' \"b\"", 4},
        {u"\x0091\x0092\x0093\x0094", u"''\"\"", 4},
        {u"\u275B\u275C\u275D\u275E", u"''\"\"", 4},
        {u"a\u2014b\u2013c\u2012d", u"a-b-c\u2012d", 2}, // U+2012 stays
        {u"wait\u2026 \u2026", u"wait... ...", 2},
        {u"plain", u"plain", 0},
    };
    for (const auto &c : cases) {
        QString t = q16(c.in);
        EXPECT_EQ(StraightenedQuotesAndDashes(t), c.changes);
        EXPECT_EQ(t, q16(c.out));
    }
}

TEST(WordDividerTagForms, BothDirections)
{
    // Both forms report the same divider count. A tag runs up to the next white space, so in the
    // quoted row the closing quote ends up inside the brackets as <NN1">. The opening quote stays
    // in front of the moved tag in the tag-word form.
    const struct
    {
        const char16_t *in, *wordTag, *tagWord;
        qsizetype dividers;
    } cases[] = {
        {u"the/AT0 dog/NN1 ", u"the<AT0> dog<NN1> ", u"<AT0>the <NN1>dog ", 2},
        {u"dog/NN1\r\nran/VVD\r\n", u"dog<NN1>\r\nran<VVD>\r\n", u"<NN1>dog\r\n<VVD>ran\r\n", 2},
        {u"end/NN1", u"end<NN1>", u"<NN1>end", 1}, // closed at the end of the text too
        {u"\"quote/NN1\" x", u"\"quote<NN1\"> x", u"\"<NN1\">quote x", 1},
        {u"no tags here", u"no tags here", u"no tags here", 0},
    };
    for (const auto &c : cases) {
        // Starting at -1 shows up a count that was never written, even in the row that expects 0.
        qsizetype n = -1;
        EXPECT_EQ(WordTagFormOf(q16(c.in), u'/', &n), q16(c.wordTag));
        EXPECT_EQ(n, c.dividers);
        EXPECT_EQ(TagWordFormOf(q16(c.in), u'/', &n), q16(c.tagWord));
        EXPECT_EQ(n, c.dividers);
    }
}

// The tag-word rewrite token by token with string pieces, as a plain reference.
QString tagWordByPieces(const QString &s, QChar divider, qsizetype *n)
{
    QString out;
    QString token;
    bool inTag = false;
    // Ends the collected token and appends it to out. For "dog/NN1 with its leading quote, first
    // is 1 and at is 4, so the pieces are the quote, then <NN1>, then dog. A token without a
    // divider is copied as it is, and an empty token adds nothing, which makes runs of white space
    // harmless.
    const auto finish = [&] {
        // The token's first character that is not a quote or in a tag, and its last divider
        // outside tags.
        qsizetype first = -1;
        qsizetype at = -1;
        bool tag = false;
        for (qsizetype k = 0; k < token.size(); ++k) {
            const QChar c = token[k];
            if (tag) {
                tag = c != u'>';
            } else if (c == u'<') {
                tag = true;
            } else if (c != u'\'' && c != u'"') {
                // This is tested before the divider, so a divider that opens the token sets first
                // too. Whenever at is set, first is therefore set and not greater than at: "/x"
                // gives first 0 and at 0, and the result is <x> with an empty word.
                if (first < 0)
                    first = k;
                // Later dividers overwrite earlier ones, so the last one splits the token: "a/b/T"
                // becomes <T>a/b.
                if (c == divider)
                    at = k;
            }
        }
        if (at >= 0) {
            out +=
                token.left(first) + u'<' + token.mid(at + 1) + u'>' + token.mid(first, at - first);
            ++*n;
        } else {
            out += token;
        }
        token.clear();
    };
    for (const QChar c : s) {
        // Within angle brackets white space does not end the token, so a tag holding a space stays
        // in one piece. A "<" that is never closed draws the whole rest of the text into its
        // token.
        if (inTag) {
            token += c;
            inTag = c != u'>';
        } else if (c.unicode() < 0x21) {
            // The finished token has to go out before the separator that ended it, or the white
            // space would land ahead of its word.
            finish();
            out += c;
        } else {
            inTag = c == u'<';
            token += c;
        }
    }
    // A text that does not end in white space still has a token waiting here.
    finish();
    return out;
}

TEST(WordDividerTagForms, TagWordAgreesWithTheReference)
{
    // Listing "/" twice doubles its chance of being drawn, which gives more tokens with several
    // dividers. The piece <x/y> puts a divider inside a tag, where it must not count.
    const char16_t *const pieces[] = {u"a",    u"bc", u"/",   u"/",    u" ",
                                      u"\r\n", u"'",  u"<T>", u"<x/y>"};
    std::uint32_t state = 5;
    for (int round = 0; round < 500; ++round) {
        QString t;
        for (int k = 0; k < 20; ++k) {
            state = state * 1103515245u + 12345u;
            // The index comes from the upper 16 bits because the low bits of a generator that
            // wraps at a power of two repeat after short cycles. The unsigned product wraps at 32
            // bits by definition, so the sequence is the same on each platform.
            t += q16(pieces[(state >> 16) % std::size(pieces)]);
        }
        qsizetype fast = 0;
        // The reference adds to its counter instead of setting it, so it needs a fresh 0 in each
        // round for the comparison below to hold.
        qsizetype ref = 0;
        ASSERT_EQ(TagWordFormOf(t, u'/', &fast), tagWordByPieces(t, u'/', &ref)) << round;
        ASSERT_EQ(fast, ref) << round;
    }
}

// The word-tag rewrite one unit at a time, as a plain reference.
QString wordTagOneByOne(const QString &s, QChar divider, qsizetype *n)
{
    QString out;
    // Two states drive the walk. inTag copies an existing <...> unread, and inTagged means a
    // divider has opened a bracket that still has to be closed. They can overlap: "a/b<T> " gives
    // "a<b<T>> ", where the first ">" belongs to the copied tag and the second closes the opened
    // one.
    bool inTag = false;
    bool inTagged = false;
    for (const QChar c : s) {
        if (inTag) {
            out += c;
            inTag = c != u'>';
        } else if (c == u'<') {
            out += c;
            inTag = true;
        } else if (inTagged && c.unicode() >= 1 && c.unicode() <= 0x20) {
            // The bracket has to close ahead of the white space, so that "dog/NN1 " becomes
            // "dog<NN1> " with the space outside the tag.
            out += u'>';
            out += c;
            inTagged = false;
        } else if (!inTagged && c == divider) {
            // The first divider of a token opens the tag and later ones are copied, so "a/b/T"
            // gives a<b/T>. The tag-word reference splits at the last divider instead, so the two
            // forms are not mirror images for such tokens.
            out += u'<';
            inTagged = true;
            ++*n;
        } else {
            out += c;
        }
    }
    if (inTagged)
        out += u'>';
    return out;
}

// Swapping token by token, every token walked, as a plain reference.
QString swappedOneByOne(QString t)
{
    // Decided once from the very first character and then applied to the whole text. Leading white
    // space therefore makes a text count as word first, even if a tag follows it.
    const bool tagFirst = t.startsWith(u'<');
    for (qsizetype i = 0; i < t.size();) {
        if (t[i].unicode() <= 0x20) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < t.size() && t[end].unicode() > 0x20)
            ++end;
        const QString token = t.mid(i, end - i);
        const qsizetype lt = token.indexOf(u'<');
        // The search starts after "<", so a stray ">" earlier in the token is not taken as its
        // end. -1 stands for no complete tag, and both branches below then leave the token alone.
        const qsizetype gt = lt < 0 ? -1 : token.indexOf(u'>', lt + 1);
        // For "the<AT0>" lt is 3 and gt is 7, so the five characters from 3 move ahead of "the".
        // lt > 0 skips a token that already starts with its tag; in the other direction, a tag
        // with nothing after it is skipped.
        if (gt >= 0 && !tagFirst && lt > 0)
            t.replace(i, end - i, token.mid(lt, gt + 1 - lt) + token.left(lt) + token.mid(gt + 1));
        else if (gt >= 0 && tagFirst && gt + 1 < token.size())
            t.replace(i, end - i, token.left(lt) + token.mid(gt + 1) + token.mid(lt, gt + 1 - lt));
        // A swap only reorders the token and keeps its length, so end still marks the first
        // character after it.
        i = end;
    }
    return t;
}

// Random texts from pieces, with runs long enough for the block-wise scans.
QString textFromPieces(std::uint32_t &state, int count)
{
    // Lone "<" and ">" produce tags that never close or never open. The caller's state is advanced
    // through the reference, so successive calls give different texts from one seed.
    const char16_t *const pieces[] = {u"a", u"bc",  u"/",     u"/",  u" ", u"\r\n",
                                      u"'", u"<T>", u"<x/y>", u"\t", u">", u"ABCDEFGHIJKLMNOPQ",
                                      u"<"};
    QString t;
    for (int k = 0; k < count; ++k) {
        state = state * 1103515245u + 12345u;
        t += q16(pieces[(state >> 16) % std::size(pieces)]);
    }
    return t;
}

TEST(WordDividerTagForms, WordTagAndSwapAgreeWithTheReferences)
{
    std::uint32_t state = 11;
    for (int round = 0; round < 600; ++round) {
        const QString t = textFromPieces(state, 25);
        qsizetype fast = 0;
        qsizetype ref = 0;
        ASSERT_EQ(WordTagFormOf(t, u'/', &fast), wordTagOneByOne(t, u'/', &ref)) << round;
        ASSERT_EQ(fast, ref) << round;
        // ref is passed on only because the function needs a counter. It has been compared by now
        // and keeps growing from here on, so it must not be checked again in this round.
        const QString tagWord = tagWordByPieces(t, u'/', &ref);
        ASSERT_EQ(TagWordFormOf(t, u'/', &fast), tagWord) << round;
        // In place: the text moved right by its dividers and rewritten from the front.
        QString inPlace = t;
        WordTagFormInPlace(inPlace, u'/');
        ASSERT_EQ(inPlace, wordTagOneByOne(t, u'/', &ref)) << round;
        inPlace = t;
        TagWordFormInPlace(inPlace, u'/');
        ASSERT_EQ(inPlace, tagWord) << round;
        ASSERT_EQ(SwappedTagsAndWords(t, nullptr), swappedOneByOne(t)) << round;
        // A leading "<" forces the tag-first direction in each round. Without it, just the texts
        // that happen to begin with one of the three pieces starting with "<" would test that
        // branch.
        const QString tagFirst = u'<' + t;
        ASSERT_EQ(SwappedTagsAndWords(tagFirst, nullptr), swappedOneByOne(tagFirst)) << round;
    }
}

TEST(AngleBracketWordsOf, TagWordBecomesTagAngledWord)
{
    const QString far = q16(u"<") + QString(200, u'x') + q16(u">w end");
    // The result is framed by one space at each end, and each rewritten tag gets a space of its
    // own in front, hence the two leading spaces. The character that ended the word is used up:
    // the space after "dog" is gone in the first row, and of CR LF only the LF remains in the
    // second.
    const struct
    {
        QString in, out;
        qsizetype changed;
    } cases[] = {
        {q16(u"<NN1>dog ran"), q16(u"  NN1<dog>ran "), 1},
        {q16(u"<AT0>the <NN1>dog\r\n"), q16(u"  AT0<the> NN1<dog>\n "), 2},
        {q16(u"<a> b"), q16(u"  a<>b "), 1},
        {q16(u"<open only"), q16(u" <open only "), 0},
        {far, q16(u" ") + far + q16(u" "), 0}, // ">" 200 or more characters away
    };
    for (const auto &c : cases) {
        qsizetype n = -1;
        EXPECT_EQ(AngleBracketWordsOf(c.in, &n), c.out);
        EXPECT_EQ(n, c.changed);
    }
}

TEST(SwappedTagsAndWords, FirstCharacterDecidesTheOrder)
{
    // A text starting with "<" is taken as tag first and gets its tags moved behind the words;
    // other texts go the opposite way. Runs of spaces survive, and a "<x" that is never closed is
    // neither moved nor counted.
    const TransformCase cases[] = {
        {u"the<AT0> dog<NN1>\r\n", u"<AT0>the <NN1>dog\r\n", 2},
        {u"the<AT0> <NN1>dog\r\n", u"<AT0>the <NN1>dog\r\n", 1}, // already tag first: kept
        {u"<AT0>the <NN1>dog\r\n", u"the<AT0> dog<NN1>\r\n", 2},
        {u"<AT0>the   plain  <x\r\n", u"the<AT0>   plain  <x\r\n", 1},
        {u"", u"", 0},
    };
    for (const auto &c : cases) {
        qsizetype n = -1;
        EXPECT_EQ(SwappedTagsAndWords(q16(c.in), nullptr, &n), q16(c.out));
        EXPECT_EQ(n, c.changes);
    }
}

TEST(SwappedTagsAndWords, ProtectedTagsCountAsWordText)
{
    // Without the list, <b> would be the first tag in "dog<b><NN1>" and would be moved in place of
    // <NN1>. Protected, it travels with "dog" as part of the word.
    const QStringList keep{q16(u"<b>")};
    EXPECT_EQ(SwappedTagsAndWords(q16(u"dog<b><NN1> cat<NN1>\r\n"), &keep),
              q16(u"<NN1>dog<b> <NN1>cat\r\n"));
    // A text that already holds the placeholder is not altered by the protection.
    const QString odd = q16(u"0/\\/ytshibs[)[b0/\\/ytshibs[)[ x<T>\r\n");
    EXPECT_EQ(SwappedTagsAndWords(odd, &keep), q16(u"0/\\/ytshibs[)[b0/\\/ytshibs[)[ <T>x\r\n"));
}

TEST(EndOfSentence, Positions)
{
    // The position is that of the last character belonging to the sentence. In the "Why?" row the
    // closing quote at 4 is included, and "Stop!!" ends at its second mark, 5. A full stop
    // directly followed by a letter, as in "e.g.x", ends nothing, and -1 means that no end was
    // found.
    const struct
    {
        const char16_t *text;
        qsizetype from, end;
    } cases[] = {
        {u"One. Two.", 0, 3}, {u"One. Two.", 4, 8}, {u"e.g.x and", 0, -1},
        {u"Why?\" he", 0, 4}, {u"Stop!!", 0, 5},    {u"", 0, -1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(EndOfSentence(q16(c.text), c.from), c.end)
            << QString::fromUtf16(c.text).toStdString();
}

TEST(LineBreaksInsideSentencesCut, KeepsBlankLinesAndSentenceEnds)
{
    // A break inside a sentence is removed without putting in a space, so "One" and "line" join as
    // "Oneline". A text with no sentence end keeps its breaks, and longer runs of blank lines
    // shrink to a single one.
    const TransformCase cases[] = {
        {u"One\r\nline. Two\r\nmore.\r\n", u"Oneline. Twomore.\r\n", 0},
        {u"A.\r\n\r\nB\r\nc.\r\n", u"A.\r\n\r\nBc.\r\n", 0},
        {u"no end\r\nhere", u"no end\r\nhere", 0},
        {u"A.\r\n   \r\n\r\n\r\n\r\nB.", u"A.\r\n\r\nB.", 0},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LineBreaksInsideSentencesCut(q16(c.in)), q16(c.out));
}

// The sentence walk deleting each line break in place, as a plain reference.
QString lineBreaksCutInPlace(QString t)
{
    qsizetype prevEnd = -1;
    for (;;) {
        qsizetype start = prevEnd + 1;
        // Skipping to the next letter or digit passes over the breaks between two sentences, so
        // those are never candidates for deletion.
        while (start < t.size() && !t.at(start).isLetterOrNumber())
            ++start;
        if (start >= t.size())
            break;
        qsizetype end = EndOfSentence(t, start + 1);
        if (end < 0)
            break;
        for (qsizetype p = start;;) {
            const qsizetype i = t.indexOf(QStringLiteral("\r\n"), p);
            if (i < 0 || i >= end)
                break;
            // Two breaks in a row are a blank line and must stay. The whole run is stepped over,
            // because restarting inside it could leave one last break that looks single and gets
            // deleted.
            if (i + 3 < end && t.at(i + 2) == u'\r' && t.at(i + 3) == u'\n') {
                p = i + 4;
                while (p + 1 < end && t.at(p) == u'\r' && t.at(p + 1) == u'\n')
                    p += 2;
            } else {
                t.remove(i, 2);
                // The sentence end moves left with the deleted pair. In "A.\r\n\r\nB\r\nc." the
                // second sentence ends at 10 and its break sits at 7; after the removal the end is
                // 8, and the search goes on from 7.
                end -= 2;
                p = i;
            }
        }
        prevEnd = end;
    }
    // Lines holding nothing but spaces or tabs go first, so that the breaks around them lie next
    // to each other when the second call cuts runs of breaks down to one blank line.
    t = RemovedEmptyLinesOf(t);
    CutDoubleCRLFsW(t);
    return t;
}

TEST(LineBreaksInsideSentencesCut, AgreesWithDeletingInPlaceAndStaysLinear)
{
    // A lone "\r" and a lone "\n" can meet to form a pair, or stay single beside a real break,
    // which tests that only complete CR LF pairs are treated as line breaks.
    const char16_t *const pieces[] = {u"a",  u"b",  u".",  u"!", u" ", u"\r\n",
                                      u"\r", u"\n", u"\"", u")", u"  "};
    std::uint32_t state = 7;
    for (int round = 0; round < 400; ++round) {
        QString t;
        for (int k = 0; k < 30; ++k) {
            state = state * 1103515245u + 12345u;
            t += q16(pieces[(state >> 16) % std::size(pieces)]);
        }
        ASSERT_EQ(LineBreaksInsideSentencesCut(t), lineBreaksCutInPlace(t)) << round;
    }
    // One sentence of 300,000 lines (the deletions used to move the rest of the text each time).
    QString many;
    for (int k = 0; k < 300000; ++k)
        many += QStringLiteral("word\r\n");
    many += u'.';
    const QString cut = LineBreaksInsideSentencesCut(many);
    // Of the six characters in each "word\r\n" four remain, and the final full stop adds one. It
    // is also what makes the whole text a sentence; without it nothing would be cut.
    EXPECT_EQ(cut.size(), 300000 * 4 + 1);
    EXPECT_FALSE(cut.contains(u'\r'));
}

TEST(CutSpaces, Routines)
{
    EXPECT_EQ(StrippedSpacesAtLineStarts(u"  a b\r\n\t c\r\n"), q16(u"a b\r\nc\r\n"));
    EXPECT_EQ(StrippedSpacesBeforePunctuation(u"a , b . c ?d"), q16(u"a, b. c?d"));
    QString t = q16(u"a   b  c d");
    RemoveRedundantSpaceW(t);
    EXPECT_EQ(t, q16(u"a b c d"));
    // A line of spaces and tabs is dropped together with its break, while the truly empty line
    // after it stays. Shortening runs of empty lines is the job of CutDoubleCRLFsW, which turns
    // four breaks into two below and leaves a single break alone.
    EXPECT_EQ(RemovedEmptyLinesOf(u"a\r\n \t\r\n\r\nb"), q16(u"a\r\n\r\nb"));
    QString crlfs = q16(u"a\r\n\r\n\r\n\r\nb\r\nc");
    CutDoubleCRLFsW(crlfs);
    EXPECT_EQ(crlfs, q16(u"a\r\n\r\nb\r\nc"));
}

// The one-pass cut gives what the three routines give in turn.
TEST(CutSpaces, OnePassAgreesWithTheRoutinesInTurn)
{
    const char16_t *const pieces[] = {u" ", u"  ", u"\t", u"\r\n", u"\n", u"a", u".", u",", u"?"};
    std::uint32_t state = 11;
    for (int round = 0; round < 500; ++round) {
        QString t;
        for (int k = 0; k < 25; ++k) {
            state = state * 1103515245u + 12345u;
            t += q16(pieces[(state >> 16) % std::size(pieces)]);
        }
        // The order of the three calls is part of what SpacesCutW has to reproduce: line starts
        // first, then spaces before punctuation, then runs of spaces.
        QString inTurn = StrippedSpacesBeforePunctuation(StrippedSpacesAtLineStarts(t));
        RemoveRedundantSpaceW(inTurn);
        QString once = t;
        SpacesCutW(once);
        ASSERT_EQ(once, inTurn) << round;
    }
}

TEST(Replace2With4In, BothCharactersInOnePass)
{
    // The two replacements swap the characters, so they cannot be done one after the other:
    // turning "<" into ">" first gives ">a>b>", and the second step would then turn all three into
    // "<".
    QString t = q16(u"<a>b<");
    EXPECT_EQ(Replace2With4In(t, u'<', u'>', u'>', u'<'), 3);
    EXPECT_EQ(t, q16(u">a<b>"));
    EXPECT_EQ(Replace1With2In(t, u'>', u'x'), 2);
    EXPECT_EQ(t, q16(u"xa<bx"));
}

TEST(SentencesFromParagraph, SplitsAtSentenceEndsOutsideTags)
{
    // A full stop inside a tag does not split, so "A <x. y> b." stays whole. The spaces between
    // sentences are dropped, a heading marker stays with its first sentence, and an empty line
    // gives an empty list rather than one empty sentence.
    const struct
    {
        const char16_t *line, *marker;
        QStringList sentences;
    } cases[] = {
        {u"First. Second! Third?", u"", {q16(u"First."), q16(u"Second!"), q16(u"Third?")}},
        {u"Tail without end. rest", u"", {q16(u"Tail without end."), q16(u"rest")}},
        {u"A <x. y> b. C.", u"", {q16(u"A <x. y> b."), q16(u"C.")}},
        {u"## Head. Body.", u"##", {q16(u"## Head."), q16(u"Body.")}},
        {u"", u"", {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SentencesFromParagraph(q16(c.line), q16(c.marker), 1000), c.sentences);
    // The marker may follow leading spaces but must come before the other text. An empty marker
    // makes nothing a heading, although every string starts with an empty one.
    EXPECT_TRUE(IsAHeading(u"  ## Title", u"##"));
    EXPECT_FALSE(IsAHeading(u"Title ##", u"##"));
    EXPECT_FALSE(IsAHeading(u"Title", u""));
}

// Numbering paragraphs and sentences, at the start and at the end.
TEST(WholeTextTransformsInAConversion, NumberingAtStartAndEnd)
{
    // Paragraphs that miss a minimum or lack the required text pass through unnumbered and do not
    // advance the counter: with "Two" required, the last paragraph is <p 1>. With a minimum of 10
    // characters, "Short" and "Two." fall below it. Sentence numbers restart in each paragraph,
    // and the spaces between sentences disappear only where numbers are put in.
    const struct
    {
        bool atStart;
        std::int32_t minChars, minSentences;
        const char16_t *required;
        QByteArray written;
    } cases[] = {
        {true, 0, 0, u"",
         "<p 1><s 1>First.<s 2>Second.<s 3>Third.\r\n<p 2><s 1>Short\r\n\r\n<p 3><s 1>Two."},
        {false, 0, 0, u"",
         "First.<s 1>Second.<s 2>Third.<s 3><p 1>\r\nShort<s 1><p 2>\r\n\r\n"
         "Two.<s 1><p 3>"},
        {true, 10, 0, u"", "<p 1><s 1>First.<s 2>Second.<s 3>Third.\r\nShort\r\n\r\nTwo."},
        {true, 0, 2, u"", "<p 1><s 1>First.<s 2>Second.<s 3>Third.\r\nShort\r\n\r\nTwo."},
        {true, 0, 0, u"Two", "First. Second. Third.\r\nShort\r\n\r\n<p 1><s 1>Two."},
    };
    for (const auto &c : cases) {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("S"));
        const QString source = dir.filePath(QStringLiteral("S/a.txt"));
        {
            // The inner block destroys the QFile, which flushes and closes it, before the
            // converter opens the same path.
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("First. Second. Third.\r\nShort\r\n\r\nTwo.\r\n");
        }
        TTextConverter conv(0x0409);
        conv.conversion_actions = TSetOfTFileConvertType{TC_InsertingParaNumbers};
        // The comma separates the paragraph pattern from the sentence pattern, and "#" is where
        // the number goes. At the start the paragraph tag comes before the sentence tag; at the
        // end it follows the last one, as in "Third.<s 3><p 1>".
        conv.numbering_specs.template_ = QStringLiteral("<p #>,<s #>");
        conv.numbering_specs.at_para_start = c.atStart;
        conv.numbering_specs.min_characters = c.minChars;
        conv.numbering_specs.min_sentences = c.minSentences;
        conv.numbering_specs.required_text = q16(c.required);
        conv.ConvertedAFile(source, dir.filePath(QStringLiteral("S")),
                            dir.filePath(QStringLiteral("D")), 1000, 0x0409, true, true);
        QFile out(dir.filePath(QStringLiteral("D/a.txt")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll().toStdString(), c.written.toStdString());
    }
}

// Each transform through a whole conversion: the bytes written for a Windows-1252 source (the
// writer drops trailing white space).
TEST(WholeTextTransformsInAConversion, WrittenBytes)
{
    const struct
    {
        const char *name;
        QByteArray source;
        TSetOfTFileConvertType actions;
        const char16_t *setting; // the header, paragraph marker or divider
        QByteArray written;
    } cases[] = {
        {"header_and_curlies",
         "junk\r\nSTART\r\n\x93hi\x94 \x97 x\r\n",
         {TC_Cut_Header, TC_curlies_and_dashes},
         u"START\r\n",
         "\"hi\" - x"},
        {"line_breaks", "a\r\nb##c\r\n", {TC_RemovingLineBreaks}, u"##", "a b\r\nc"},
        {"word_tag",
         "<x> the/AT0 dog/NN1\r\n",
         {TC_COCOA_To_Word_Tag},
         u"/",
         "<x> the<AT0> dog<NN1>"},
        {"tag_word", "the_AT0 dog_NN1\r\n", {TC_COCOA_To_Tag_Word}, u"_", "<AT0>the <NN1>dog"},
        {"swap", "dog<NN1> cat<NN1>\r\n", {TC_swapping_tag_and_word}, u"", "<NN1>dog <NN1>cat"},
        {"cut_spaces", "  a  , b\r\n", {TC_from_Unix}, u"", "a, b"},
        {"cut_breaks",
         "One\r\nline. Two\r\n\r\n\r\n\r\nmore.\r\n",
         {TC_from_Unix},
         u"",
         "Oneline. Two\r\n\r\nmore."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("S"));
        const QString source = dir.filePath(QStringLiteral("S/a.txt"));
        {
            QFile f(source);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.source);
        }
        TTextConverter conv(0x0409);
        conv.conversion_actions = c.actions;
        const QString setting = QString::fromUtf16(c.setting);
        // One setting fills the header, the marker and the divider alike. The row's actions decide
        // which of them matters, so a row cannot give two of them different values.
        conv.HeaderToCut = setting;
        conv.ParaGraphMarker = setting;
        // Calling front() on an empty string is not allowed, so rows without a setting keep the
        // divider the converter was constructed with.
        if (!setting.isEmpty())
            conv.COCOA_divider = setting.front().unicode();
        // These two cuts are switched on by flags and not by an action, and the row is recognised
        // by its name; renaming either row would turn its cut off. The string_view makes this a
        // comparison of characters, where two plain pointers would compare addresses.
        conv.fcut_space = std::string_view(c.name) == "cut_spaces";
        conv.fcut_double_crlf = std::string_view(c.name) == "cut_breaks";
        conv.ConvertedAFile(source, dir.filePath(QStringLiteral("S")),
                            dir.filePath(QStringLiteral("D")), 1000, 0x0409, true, true);
        QFile out(dir.filePath(QStringLiteral("D/a.txt")));
        ASSERT_TRUE(out.open(QIODevice::ReadOnly));
        EXPECT_EQ(out.readAll().toStdString(), c.written.toStdString());
        EXPECT_GT(conv.alterations_made, 0);
    }
}

// Column templates and character replacement, which take their settings from dialogs.
TEST(WholeTextTransformsInAConversion, ColumnsAndCharacters)
{
    const auto run = [](const QByteArray &source,
                        const std::function<void(TTextConverter &)> &set) {
        QTemporaryDir dir;
        QDir(dir.path()).mkpath(QStringLiteral("S"));
        const QString name = dir.filePath(QStringLiteral("S/a.txt"));
        QFile f(name);
        // ASSERT_TRUE returns without a value and so cannot be used in a lambda that returns a
        // string; EXPECT_TRUE records the failure and carries on.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(source);
        f.close();
        TTextConverter conv(0x0409);
        set(conv);
        conv.ConvertedAFile(name, dir.filePath(QStringLiteral("S")),
                            dir.filePath(QStringLiteral("D")), 1000, 0x0409, true, true);
        QFile out(dir.filePath(QStringLiteral("D/a.txt")));
        return out.open(QIODevice::ReadOnly) ? out.readAll().toStdString() : std::string("none");
    };
    // A line with fewer fields than a pair's column skips that pair; 80-character rows.
    EXPECT_EQ(run("dog\tNN1\r\nran\r\n\r\n" + QByteArray(90, 'x') + "\tT\r\nend\tE",
                  [](TTextConverter &c) {
                      c.conversion_actions = TSetOfTFileConvertType{TC_from_columned_text};
                      // Each pair holds a pattern and a column counted from 1, and U+0001 in the
                      // pattern is replaced by that column's field. "dog" and "NN1" thus give
                      // "dog" followed by "_NN1".
                      c.ColumnTaggedTemplate = {{q16(u"\x0001"), 1}, {q16(u"_\x0001"), 2}};
                  }),
              "dog_NN1 ran \r\n" + std::string(90, 'x') + "_T end_E");
    EXPECT_EQ(run("a-b x-y",
                  [](TTextConverter &c) {
                      c.conversion_actions = TSetOfTFileConvertType{TC_Replace_chars};
                      // The string is a set of single characters, not a phrase: "-" and "x" are
                      // each replaced wherever they occur, so "x-y" becomes "++y".
                      c.CharsToReplace = q16(u"-x");
                      c.ReplacementChar = u'+';
                  }),
              "a+b ++y");
    EXPECT_EQ(run("a-b x-y",
                  [](TTextConverter &c) {
                      c.conversion_actions = TSetOfTFileConvertType{TC_Replace_chars};
                      c.CharsToReplace = q16(u"xy");
                      // 0xFFFF as the replacement means that the characters are deleted, so "x-y"
                      // shrinks to "-".
                      c.ReplacementChar = 0xFFFF;
                  }),
              "a-b -");
}

// A scrambled file: the byte-order mark, a 102-byte mark (the loader's key, cut at 0xFFFF),
// the scrambled text from byte 104; it reads back to the text, and the user's string is
// nowhere in it.
TEST(WholeTextTransformsInAConversion, ScrambledFrameReadsBack)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("S"));
    const QString name = dir.filePath(QStringLiteral("S/a.txt"));
    const QString original = q16(u"Caf\u00e9 and \U0001F600 text.\r\nsecret-word line two");
    {
        QFile f(name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The source ends in a line break that original lacks. The text read back has to equal
        // original because the writer drops trailing white space.
        f.write("\xEF\xBB\xBF" + (original + q16(u"\r\n")).toUtf8());
    }
    TTextConverter conv(0x0409);
    conv.conversion_actions = TSetOfTFileConvertType{TC_encrypting, TC_adding_TXT};
    conv.Encrypt_Str = QStringLiteral("secret-word");
    conv.force_TXT_regardless = true;
    EXPECT_NE(conv.ConvertedAFile(name, dir.filePath(QStringLiteral("S")),
                                  dir.filePath(QStringLiteral("D")), 1000, 0x0409, true, true),
              tcr_failed);
    // The output gets the .LXencrypted extension even though both the action for adding .txt and
    // the force flag are set.
    QFile out(dir.filePath(QStringLiteral("D/a.LXencrypted")));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    const QByteArray bytes = out.readAll();
    ASSERT_GT(bytes.size(), 104);
    EXPECT_EQ(bytes.left(2), QByteArray("\xFF\xFE", 2));
    const QString all =
        QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    // Unit 0 is the byte-order mark, so the 51 units of the mark take up 1 to 51, which are bytes
    // 2 to 103, and the scrambled text starts at unit 52.
    QString mark = all.mid(1, 51);
    // If the end unit were absent, indexOf would give -1, truncate would treat that as 0, and the
    // check for an empty mark would then fail.
    mark.truncate(mark.indexOf(QChar(0xFFFF)));
    EXPECT_FALSE(mark.isEmpty());
    const QString scrambled = all.mid(52);
    EXPECT_NE(scrambled, original);
    // Just the mark taken from the file is used here and not the user's string, which shows that
    // the file is enough to restore its own text.
    EXPECT_EQ(TextFileContentsDesculhambado(scrambled, mark), original);
    // Neither the string nor the text (which holds it) shows in the file.
    EXPECT_FALSE(all.contains(QStringLiteral("secret-word")));
    EXPECT_FALSE(mark.contains(QStringLiteral("secret")));
}

// The lemma and match lists as the list store will hand them over.
class FakeLists : public TLemmaAndMatchLists
{
public:
    std::int32_t GetLemmaVariantCount() const override { return std::int32_t(pairs.size()); }
    void GetLemmalistVariantWithHeadword(std::int32_t i, QString &headword,
                                         QString &variant) const override
    {
        // The index must be below GetLemmaVariantCount, since at() does not accept a position
        // outside the list. The headword is the first of the pair and the variant the second; an
        // empty variant marks an entry with nothing to replace.
        headword = pairs.at(i).first;
        variant = pairs.at(i).second;
    }
    QStringList MatchListWords() const override { return words; }

    QList<std::pair<QString, QString>> pairs;
    QStringList words;
};

struct Converted
{
    TTextConversionResult result;
    std::string written; // "none" when the expected output was not written
};

// Converts S/<name> holding source into D/, and reads D/<output>.
Converted convertOne(const QString &name, const QByteArray &source, const QString &output,
                     const std::function<void(TTextConverter &)> &set,
                     const QString &sourceDir = QString())
{
    QTemporaryDir tmp;
    // The local temporary directory is deleted on return, with S and D in it. A test that wants to
    // look at D afterwards passes a directory of its own, as the failing scrambled sources do.
    const QString root = sourceDir.isEmpty() ? tmp.path() : sourceDir;
    QDir(root).mkpath(QStringLiteral("S"));
    const QString file = root + QStringLiteral("/S/") + name;
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(source);
    f.close();
    TTextConverter conv(0x0409);
    set(conv);
    Converted c;
    c.result = conv.ConvertedAFile(file, root + QStringLiteral("/S"), root + QStringLiteral("/D"),
                                   1000, 0x0409, true, true);
    QFile out(root + QStringLiteral("/D/") + output);
    c.written = out.open(QIODevice::ReadOnly) ? out.readAll().toStdString() : std::string("none");
    return c;
}

// The list and marker steps through a whole conversion: the bytes written for a UTF-8 source.
TEST(WholeTextTransformsInAConversion, ListAndMarkerSteps)
{
    const auto lists = std::make_shared<FakeLists>();
    lists->pairs = {{QStringLiteral("go"), QStringLiteral("went")},
                    {QStringLiteral("be"), QString()}};
    lists->words = {QStringLiteral("secret"), QStringLiteral("*ish")};
    const struct
    {
        const char *name;
        QByteArray source;
        std::function<void(TTextConverter &)> set;
        TTextConversionResult result;
        std::string written;
    } cases[] = {
        {"lemmas", "Went went WENT wenting\r\n",
         [&](TTextConverter &c) {
             c.conversion_actions = TSetOfTFileConvertType{TC_lemmatising};
             // "went" takes over the case pattern of each match, giving Go, go and GO, and
             // "wenting" stays because only whole words are replaced.
             c.lemholder = lists;
         },
         tcr_looksOK, "Go go GO wenting"},
        {"match_words_blanked", "a secret, Secretly reddish\r\n",
         [&](TTextConverter &c) {
             c.conversion_actions = TSetOfTFileConvertType{TC_Replace_words};
             c.lemholder = lists;
             // The loader returns the number of words it has made available. It reads them through
             // the converter's lemholder, which therefore has to be set before the conversion
             // starts.
             c.MatchListLoader = [](TTextConverter &t) {
                 return std::int32_t(t.lemholder->MatchListWords().size());
             };
         },
         tcr_looksOK, "a       , Secretly redd"},
        {"mwu_underscored", "Of course, of  course\r\n",
         [](TTextConverter &c) {
             c.conversion_actions = TSetOfTFileConvertType{TC_MWU_Underscoring};
             // The phrase matches without regard to case and the text keeps its own capital, but
             // "of  course" with two spaces is not a match.
             c.MWU_List = {QStringLiteral("of course")};
         },
         tcr_looksOK, "Of_course, of  course"},
        {"mwu_tagged", "of course not\r\n",
         [](TTextConverter &c) {
             c.conversion_actions = TSetOfTFileConvertType{TC_MWU_search};
             // The two entries differ only in case and hit the same words, yet the phrase must be
             // wrapped in tags once.
             c.MWU_List = {QStringLiteral("of course"), QStringLiteral("OF COURSE")};
             c.MWU_Specs.tag_on = QStringLiteral("<mwu>");
             c.MWU_Specs.tag_off = QStringLiteral("</mwu>");
         },
         tcr_looksOK, "<mwu>of course</mwu> not"},
        {"mwu_nothing_found", "nothing here\r\n",
         [](TTextConverter &c) {
             c.conversion_actions = TSetOfTFileConvertType{TC_MWU_Underscoring};
             // When no phrase is found the result is tcr_unchanged and no output file is written,
             // hence "none".
             c.MWU_List = {QStringLiteral("of course")};
         },
         tcr_unchanged, "none"},
        {"xml_simplified", "<WRD id=\"1\" lemma=\"x\">go</WRD> <WRD id=\"2\"\r\n",
         [](TTextConverter &c) {
             c.conversion_actions = TSetOfTFileConvertType{TC_XML_simplify};
             // The values are the tag start, the tag end and the attributes to drop. The first tag
             // loses both attributes and becomes "<WRD >", while the second has no ">" to end it
             // and keeps its id.
             c.XML_Simplication = {QStringLiteral("<WRD"),
                                   QStringLiteral(">"),
                                   {QStringLiteral("id="), QStringLiteral("lemma=")}};
         },
         tcr_looksOK, "<WRD >go</WRD> <WRD id=\"2\""},
        {"chunks_extracted", "x {a} y {b key} z\r\n",
         [](TTextConverter &c) {
             c.conversion_actions = TSetOfTFileConvertType{TC_extracting};
             c.ExtractBegin = QStringLiteral("{");
             c.ExtractEnd = QStringLiteral("}");
             c.ExtractContains = QStringLiteral("key");
             // The marker is numbered per chunk and closed by a matching end tag, so "<c>" turns
             // into "<c 1>" and "</c>".
             c.ExtractChunkMarker = QStringLiteral("<c>");
         },
         tcr_looksOK, "<c 1>{a}</c>\r\n<c 2>{b key}</c>"},
        {"chunk_without_end_fails", "x {a y\r\n",
         [](TTextConverter &c) {
             c.conversion_actions = TSetOfTFileConvertType{TC_extracting};
             c.ExtractBegin = QStringLiteral("{");
             c.ExtractEnd = QStringLiteral("}");
             c.ExtractChunkMarker = QStringLiteral("<c>");
         },
         tcr_failed, "none"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const Converted got =
            convertOne(QStringLiteral("a.txt"), c.source, QStringLiteral("a.txt"), c.set);
        EXPECT_EQ(got.result, c.result);
        EXPECT_EQ(got.written, c.written);
    }
}

// The lemma progress shows the entries handled (those with a variant) against the total.
TEST(WholeTextTransformsInAConversion, LemmaProgressCountsEntries)
{
    const auto lists = std::make_shared<FakeLists>();
    lists->pairs = {{QStringLiteral("go"), QStringLiteral("went")},
                    {QStringLiteral("x"), QString()},
                    {QStringLiteral("be"), QStringLiteral("is")}};
    // The callback overwrites this on each report, so the last one remains. The entry with an
    // empty variant is not counted, which leaves 2 of 3, and -1 would show that no report came at
    // all.
    std::pair<std::int32_t, std::int32_t> shown{-1, -1};
    convertOne(QStringLiteral("a.txt"), "went is", QStringLiteral("a.txt"), [&](TTextConverter &c) {
        c.conversion_actions = TSetOfTFileConvertType{TC_lemmatising};
        c.lemholder = lists;
        c.LemmasInLemmaFile(3, QString());
        c.fOnLemmaProgress = [&](std::int32_t n, std::int32_t of) { shown = {n, of}; };
    });
    EXPECT_EQ(shown, (std::pair<std::int32_t, std::int32_t>{2, 3}));
}

// Every whole-text step (and extraction), on a text whose line ends are LF or CR, writes what it
// writes for the same text with CR LF line ends, in the text's own line end. Rows give the CR LF
// form.
struct LineEndStep
{
    const char *name;
    std::u16string source;
    std::function<void(TTextConverter &)> set;
    std::u16string written; // the writer drops white space at the end
};

struct LineEndStyle
{
    const char *name;
    const char16_t *lineEnd;
};

const LineEndStyle kLineEndStyles[] = {{"CRLF", u"\r\n"}, {"LF", u"\n"}, {"CR", u"\r"}};

// Sources and expected texts are restyled for each line end, but settings made in the callbacks
// are not. The tag_word row sets no divider and so relies on the converter starting out with "_".
const LineEndStep kLineEndSteps[] = {
    {"cut_header", u"junk\r\nSTART here\r\nbody\r\nend\r\n",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_Cut_Header};
         c.HeaderToCut = QStringLiteral("START");
     },
     u"here\r\nbody\r\nend"},
    {"numbering", u"First. Second.\r\nShort\r\n\r\nTwo. Three.\r\n",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_InsertingParaNumbers};
         c.numbering_specs.template_ = QStringLiteral("<p #>,<s #>");
         c.numbering_specs.at_para_start = true;
         c.numbering_specs.min_sentences = 2;
     },
     u"<p 1><s 1>First.<s 2>Second.\r\nShort\r\n\r\n<p 2><s 1>Two.<s 2>Three."},
    {"removing_line_breaks", u"one\r\ntwo\r\n\r\nthree\r\nfour\r\n",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_RemovingLineBreaks};
         // This marker stays CR LF even when the text uses LF or CR, so the converter has to
         // relate it to the text's own line end for the step to find any paragraph.
         c.ParaGraphMarker = QStringLiteral("\r\n\r\n"); // "<Enter><Enter>" as the form encodes it
     },
     u"one two\r\nthree four"},
    {"cut_line_breaks_in_sentences", u"One\r\nline. Two\r\n\r\n\r\n\r\nmore.\r\n",
     [](TTextConverter &c) { c.fcut_double_crlf = true; }, u"Oneline. Two\r\n\r\nmore."},
    {"cut_spaces", u"  a  , b\r\n  c  d\r\n", [](TTextConverter &c) { c.fcut_space = true; },
     u"a, b\r\nc d"},
    {"column_tagged",
     u"went\tVVD\tgo\r\ndogs\tNN2\tdog\r\n\r\n" + std::u16string(90, u'x') + u"\tT\r\nend\tE",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_from_columned_text};
         // The third column is named by no pair, so "go" and "dog" do not appear in the output.
         c.ColumnTaggedTemplate = {{q16(u"\x0001"), 1}, {q16(u"<\x0001>"), 2}};
     },
     u"went<VVD> dogs<NN2> \r\n" + std::u16string(90, u'x') + u"<T> end<E>"},
    {"word_tag", u"the/AT0 dog/NN1\r\nran/VVD\r\n",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_COCOA_To_Word_Tag};
         c.COCOA_divider = u'/';
     },
     u"the<AT0> dog<NN1>\r\nran<VVD>"},
    {"tag_word", u"the_AT0 dog_NN1\r\nran_VVD\r\n",
     [](TTextConverter &c) { c.conversion_actions = TSetOfTFileConvertType{TC_COCOA_To_Tag_Word}; },
     u"<AT0>the <NN1>dog\r\n<VVD>ran"},
    {"angle_bracket_words", u"<AT0>the <NN1>dog\r\n<VVD>ran\r\n",
     [](TTextConverter &c) {
         // In the written file the leading spaces seen in the direct test are gone, while the
         // space before "VVD" on the second line stays, and the line end is again the text's own.
         c.conversion_actions = TSetOfTFileConvertType{TC_angle_bracket_words};
     },
     u"AT0<the> NN1<dog>\r\n VVD<ran>"},
    {"swap_tag_and_word", u"dog<NN1> cat<NN1>\r\nran<VVD>\r\n",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_swapping_tag_and_word};
     },
     u"<NN1>dog <NN1>cat\r\n<VVD>ran"},
    {"curly_quotes", u"\u201Chi\u201D\r\n\u2014 x\u2026\r\n",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_curlies_and_dashes};
     },
     u"\"hi\"\r\n- x..."},
    {"replace_characters", u"a-b\r\nc-d\r\n",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_Replace_chars};
         c.CharsToReplace = QStringLiteral("-");
         c.ReplacementChar = u'+';
     },
     u"a+b\r\nc+d"},
    {"blank_match_words", u"a secret\r\nsecret b\r\n",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_Replace_words};
         // The list object lives on after this callback because lemholder shares its ownership.
         auto lists = std::make_shared<FakeLists>();
         lists->words = {QStringLiteral("secret")};
         c.lemholder = lists;
         c.MatchListLoader = [](TTextConverter &t) {
             return std::int32_t(t.lemholder->MatchListWords().size());
         };
     },
     u"a       \r\n       b"},
    {"extract_chunks", u"x {a} y\r\n{b\r\nkey} z\r\n",
     [](TTextConverter &c) {
         c.conversion_actions = TSetOfTFileConvertType{TC_extracting};
         c.ExtractBegin = QStringLiteral("{");
         c.ExtractEnd = QStringLiteral("}");
         c.ExtractContains = QStringLiteral("key");
         c.ExtractChunkMarker = QStringLiteral("<c>");
     },
     u"<c 1>{a}</c>\r\n<c 2>{b\r\nkey}</c>"},
};

class EveryLineEndStyle : public testing::TestWithParam<std::tuple<LineEndStep, LineEndStyle>>
{
};

TEST_P(EveryLineEndStyle, WritesWhatCRLFGivesInTheTextsOwnLineEnd)
{
    const auto &[step, style] = GetParam();
    // Row texts are given with CR LF and rewritten here, source and expectation alike, so one row
    // serves all three styles. For the CRLF style the replacement changes nothing.
    const auto inStyle = [&](const std::u16string &crlf) {
        return QString::fromStdU16String(crlf).replace(QStringLiteral("\r\n"), q16(style.lineEnd));
    };
    const Converted got = convertOne(QStringLiteral("a.txt"), inStyle(step.source).toUtf8(),
                                     QStringLiteral("a.txt"), step.set);
    EXPECT_EQ(got.result, tcr_looksOK);
    EXPECT_EQ(got.written, inStyle(step.written).toUtf8().toStdString());
}

INSTANTIATE_TEST_SUITE_P(Steps, EveryLineEndStyle,
                         testing::Combine(testing::ValuesIn(kLineEndSteps),
                                          testing::ValuesIn(kLineEndStyles)),
                         [](const auto &row) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs them to be unique, so the row names in both tables
                             // must keep to that. A result looks like "cut_header_LF".
                             return std::string(std::get<0>(row.param).name) + '_' +
                                    std::get<1>(row.param).name;
                         });

// Scrambling a UTF-16 text and unscrambling the result gives the original file back byte for
// byte, under the name without ".LXencrypted".
TEST(WholeTextTransformsInAConversion, ScrambleThenUnscramble)
{
    // The text has a character outside the basic plane, stored as two UTF-16 units, and ends
    // without white space, which the writer would drop and so spoil the byte-for-byte comparison.
    const QString original = q16(u"Caf\u00e9 \U0001F600\r\nline two, \u00df.");
    QByteArray utf16("\xFF\xFE", 2);
    for (const QChar ch : original)
        utf16.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    const Converted scrambled = convertOne(
        QStringLiteral("a.txt"), utf16, QStringLiteral("a.LXencrypted"), [](TTextConverter &c) {
            c.conversion_actions = TSetOfTFileConvertType{TC_encrypting};
            c.Encrypt_Str = QStringLiteral("pass");
        });
    ASSERT_EQ(scrambled.result, tcr_looksOK);
    // The frame holds zero bytes, which survive the trip through std::string because its length is
    // carried along rather than found by a terminator.
    const QByteArray frame = QByteArray::fromStdString(scrambled.written);
    const Converted restored = convertOne(
        QStringLiteral("a.LXencrypted"), frame, QStringLiteral("a.txt"), [](TTextConverter &c) {
            c.conversion_actions = TSetOfTFileConvertType{TC_encrypting, TC_adding_TXT};
            c.Encrypt_Str = QStringLiteral("another string: the key is in the file");
        });
    EXPECT_EQ(restored.result, tcr_looksOK);
    EXPECT_EQ(restored.written, utf16.toStdString());
    // An inner extension is kept.
    EXPECT_EQ(convertOne(QStringLiteral("a.html.LXencrypted"), frame, QStringLiteral("a.html"),
                         [](TTextConverter &c) {
                             c.conversion_actions = TSetOfTFileConvertType{TC_encrypting};
                         })
                  .written,
              utf16.toStdString());
}

// A damaged scrambled file, or one given to steps other than scrambling, fails and writes
// nothing.
TEST(WholeTextTransformsInAConversion, ScrambledSourcesThatFail)
{
    QByteArray frame("\xFF\xFE", 2);
    // ScrambledFramed gives the frame without a byte-order mark, so the test puts FF FE in front
    // and writes each unit with its low byte first to match it.
    for (const QChar ch : ScrambledFramed(QStringLiteral("text"), QStringLiteral("k")))
        frame.append(char(ch.unicode() & 0xFF)).append(char(ch.unicode() >> 8));
    // The first row stops at byte 60, inside the 102-byte mark. The second overwrites bytes 2 to
    // 103, so no 0xFFFF unit is left to end the key. The third is a sound frame that fails solely
    // because of its action.
    const struct
    {
        const char *name;
        QByteArray bytes;
        TSetOfTFileConvertType actions;
    } cases[] = {
        {"short", frame.left(60), {TC_encrypting}},
        {"mark_damaged", frame.left(2) + QByteArray(102, 'x') + frame.mid(104), {TC_encrypting}},
        {"not_scrambling", frame, {TC_from_Unix}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const Converted got = convertOne(
            QStringLiteral("a.LXencrypted"), c.bytes, QStringLiteral("a.txt"),
            [&](TTextConverter &t) { t.conversion_actions = c.actions; }, dir.path());
        EXPECT_EQ(got.result, tcr_failed);
        // D may be missing or may have been created and left empty; a file inside it is what fails
        // the check.
        EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/D")).exists() &&
                     !QDir(dir.path() + QStringLiteral("/D")).isEmpty());
    }
}

} // namespace
