// Lemmas, multi-word units and match-word blanking: the Part's cases as tables, and the indexed
// routines against plain one-entry-at-a-time versions on generated texts and lists.

#include "runtime/search/char_classes.h"
#include "runtime/text/text_conversions.h"
#include "runtime/text/word_list_transforms.h"
#include "tests/support/text_literals.h"

#include <gtest/gtest.h>
#include <random>

namespace {

using lxtest::q16;

// --- Plain versions: one entry at a time over the whole text, replacing in place. ---

QString styledRef(const QString &s, int style)
{
    // Style 0 is all capitals, 1 all small, and 2 a capital followed by small letters.
    if (style == 0)
        return lxsearch::UpperKeepingPositions(s);
    if (style == 1 || s.isEmpty())
        return s.toLower();
    // A first letter outside the basic plane takes two code units, and cutting between them would
    // break it.
    const qsizetype k = s.front().isHighSurrogate() ? 2 : 1;
    return lxsearch::UpperKeepingPositions(s).left(k) + s.toLower().mid(k);
}

qsizetype lemmatisedRef(QString &text, const QList<TLemmaPair> &pairs)
{
    qsizetype count = 0;
    // Each entry works on the text left by those before it, so a later variant can match an
    // earlier head word: "went" becomes "go" and then "travel".
    for (const TLemmaPair &pair : pairs) {
        if (pair.variant.isEmpty())
            continue;
        // Mixed forms such as "wEnt" match none of the three styles and stay. For a variant of one
        // letter, styles 0 and 2 look for the same form, and style 0 gets it first.
        for (int style = 0; style < 3; ++style) {
            const QString form = styledRef(pair.variant, style);
            const QString with = styledRef(pair.headword, style);
            for (qsizetype p = text.indexOf(form); p >= 0;) {
                if (!IsWholeWord(text, p, form.size())) {
                    // A hit inside a longer word moves the search on by one unit only, since a
                    // whole word may begin within it.
                    p = text.indexOf(form, p + 1);
                    continue;
                }
                text.replace(p, form.size(), with);
                ++count;
                // Going on behind the inserted head word stops the loop from finding the variant
                // inside it and replacing without end.
                p = text.indexOf(form, p + with.size());
            }
        }
    }
    return count;
}

qsizetype mwusRef(QString &text, const QStringList &units, const TMWUOptions &o)
{
    // Offsets found in the folded text are used on the text itself, so folding must not change the
    // length.
    const auto up = [&](const QString &s) {
        return o.caseSensitive ? s : lxsearch::UpperKeepingPositions(s);
    };
    // Joining and undoing are the same exchange with the two characters swapped.
    const QChar replaced = o.removing ? o.underscore : QChar(u' ');
    const QChar replacing = o.removing ? QChar(u' ') : o.underscore;
    qsizetype count = 0;
    for (const QString &unit : units) {
        const QString u = up(unit);
        if (u.isEmpty())
            continue;
        QString changed = u;
        if (o.tagging)
            changed = o.tagOn + u + o.tagOff;
        else
            changed.replace(u' ', o.underscore);
        // A unit without a space has nothing to join, so it is neither searched for nor counted.
        if (changed == u)
            continue;
        // When removing, the search is for the joined or tagged form. It is folded again because
        // the tags and the underscore were added after the unit was folded.
        const QString x = o.removing ? up(changed) : u;
        // The text is folded anew for each search, as tagging and untagging change its length.
        for (qsizetype p = WholeWordPositionOfXinText(x, up(text), 0); p >= 0;) {
            QString piece = text.mid(p, x.size());
            if (!o.tagging) {
                for (qsizetype j = 0; j < piece.size(); ++j)
                    if (x[j] == up(QString(replaced)).front())
                        piece[j] = replacing;
            } else if (o.removing) {
                // The words are cut out by length, so they keep their own case: from "<M>Of
                // Course</M>" 3 characters are skipped and 9 taken.
                piece = piece.mid(o.tagOn.size(), unit.size());
            } else {
                piece = o.tagOn + piece + o.tagOff;
            }
            text.replace(p, x.size(), piece);
            ++count;
            p = WholeWordPositionOfXinText(x, up(text), p + piece.size());
        }
    }
    // A unit listed twice is tagged inside its own tags, and the doubled tags are merged here. The
    // count still includes both rounds, and a text without changes keeps doubled tags it already
    // had.
    if (o.tagging && count > 0) {
        text = StrippedDoubleStrs(text, o.tagOn);
        text = StrippedDoubleStrs(text, o.tagOff);
    }
    return count;
}

qsizetype blankedRef(QString &text, const QStringList &words)
{
    // Matching uses this copy, which is not blanked along with the text. "york" is therefore still
    // found within "New York" after that was blanked, which makes 3 changes in "several_words".
    const QString upper = lxsearch::UpperKeepingPositions(text);
    qsizetype count = 0;
    for (QString w : words) {
        w = lxsearch::UpperKeepingPositions(w);
        // The leading star is removed before the trailing one is tested, so a lone "*" becomes
        // empty and is skipped.
        const bool leftFree = w.startsWith(u'*');
        if (leftFree)
            w.remove(0, 1);
        const bool rightFree = w.endsWith(u'*');
        if (rightFree)
            w.chop(1);
        if (w.isEmpty())
            continue;
        // Moving on by one unit allows overlaps: "aa" in "baaab" is found at 1 and at 2, which
        // counts 2 and blanks three letters.
        for (qsizetype p = upper.indexOf(w); p >= 0; p = upper.indexOf(w, p + 1))
            if ((leftFree || IsBoundedOnLeft(upper, p)) &&
                (rightFree || IsBoundedOnRight(upper, p, w.size()))) {
                // As many spaces as letters, so positions in the text and in the upper-case copy
                // go on agreeing.
                text.replace(p, w.size(), QString(w.size(), u' '));
                ++count;
            }
    }
    return count;
}

// --- The Part's cases. ---

TEST(LemmatisedText, Cases)
{
    // In "variant_of_two_words" the first entry turns "a b" into a small "x", following the style
    // of the variant and not that of the head word, and the second entry then turns it into "y".
    // The double space prevents a match.
    const struct
    {
        const char *name;
        QList<TLemmaPair> pairs;
        const char16_t *in, *out;
        qsizetype changes;
    } cases[] = {
        {"three_styles",
         {{u"go"_qs, u"went"_qs}},
         u"Went went WENT wenting wEnt",
         u"Go go GO wenting wEnt",
         3},
        {"empty_head_deletes", {{QString(), u"went"_qs}}, u"a went b", u"a  b", 1},
        {"empty_variant_skipped", {{u"x"_qs, QString()}}, u"a b", u"a b", 0},
        // A head word holding its own form after its first character is not replaced again.
        {"head_holds_variant",
         {{u"look after"_qs, u"after"_qs}},
         u"after it, After",
         u"look after it, Look after",
         2},
        {"chain_in_list_order",
         {{u"go"_qs, u"went"_qs}, {u"travel"_qs, u"go"_qs}},
         u"went go",
         u"travel travel",
         3},
        {"chain_backwards_stops",
         {{u"travel"_qs, u"go"_qs}, {u"go"_qs, u"went"_qs}},
         u"went go",
         u"go travel",
         2},
        {"repeated_entry", {{u"go"_qs, u"went"_qs}, {u"go"_qs, u"went"_qs}}, u"went", u"go", 1},
        {"variant_of_two_words",
         {{u"X"_qs, u"a b"_qs}, {u"y"_qs, u"x"_qs}},
         u"a b, a  b",
         u"y, a  b",
         2},
    };
    for (const auto &c : cases) {
        QString t = q16(c.in);
        std::int32_t handled = 0;
        EXPECT_EQ(LemmatisedText(t, c.pairs, &handled), c.changes) << c.name;
        EXPECT_EQ(t, q16(c.out)) << c.name;
        // Handled counts the entries that have a variant, whether or not they were found in the
        // text.
        qsizetype withVariant = 0;
        for (const TLemmaPair &p : c.pairs)
            withVariant += p.variant.isEmpty() ? 0 : 1;
        EXPECT_EQ(handled, withVariant) << c.name;
    }
}

TEST(MWUsHandled, Cases)
{
    TMWUOptions under;
    TMWUOptions tags;
    tags.tagging = true;
    tags.tagOn = QStringLiteral("<m>");
    tags.tagOff = QStringLiteral("</m>");
    // The remaining sets are copies with one switch changed, so they take over the tags or the
    // default underscore of the set they start from.
    TMWUOptions back = under;
    back.removing = true;
    TMWUOptions untag = tags;
    untag.removing = true;
    TMWUOptions exact = under;
    exact.caseSensitive = true;
    // Changes are counted before doubled tags are merged, so "tagging_twice_collapses" gives 2
    // although one pair of tags is left.
    const struct
    {
        const char *name;
        TMWUOptions options;
        QStringList units;
        const char16_t *in, *out;
        qsizetype changes;
    } cases[] = {
        {"underscore_keeps_case",
         under,
         {u"of course"_qs},
         u"Of course, ofcourse of  course",
         u"Of_course, ofcourse of  course",
         1},
        {"whole_words_only", under, {u"of course"_qs}, u"proof courses", u"proof courses", 0},
        {"case_sensitive",
         exact,
         {u"of course"_qs},
         u"Of course of course",
         u"Of course of_course",
         1},
        {"removing", back, {u"of course"_qs}, u"OF_COURSE of_course", u"OF COURSE of course", 2},
        {"tagging_twice_collapses",
         tags,
         {u"of course"_qs, u"of course"_qs},
         u"of course!",
         u"<m>of course</m>!",
         2},
        {"untagging", untag, {u"of course"_qs}, u"<M>Of Course</M> x", u"Of Course x", 1},
        {"single_word_does_nothing", under, {u"course"_qs}, u"course", u"course", 0},
        // An earlier unit takes the shared space from a later one.
        {"order_matters", under, {u"a b"_qs, u"a b c"_qs}, u"a b c", u"a_b c", 1},
    };
    for (const auto &c : cases) {
        QString t = q16(c.in);
        EXPECT_EQ(MWUsHandled(t, c.units, c.options), c.changes) << c.name;
        EXPECT_EQ(t, q16(c.out)) << c.name;
    }
}

TEST(BlankedMatchWords, Cases)
{
    // A star frees one side only: "*ing" blanks the end of "sing", but not the start of "ingot",
    // where the right side is still inside a word.
    const struct
    {
        const char *name;
        QStringList words;
        const char16_t *in, *out;
        qsizetype changes;
    } cases[] = {
        {"whole_words_only", {u"the"_qs}, u"The other the", u"    other    ", 2},
        {"leading_star", {u"*ing"_qs}, u"sing ingot", u"s    ingot", 1},
        {"trailing_star", {u"walk*"_qs}, u"walking sidewalk", u"    ing sidewalk", 1},
        {"both_stars_every_occurrence", {u"*aa*"_qs}, u"baaab", u"b   b", 2},
        {"several_words", {u"new york"_qs, u"york"_qs}, u"New York, york", u"        ,     ", 3},
        {"sharp_s_keeps_positions", {u"stra\u00dfe"_qs}, u"Stra\u00dfe x", u"       x", 1},
    };
    for (const auto &c : cases) {
        QString t = q16(c.in);
        EXPECT_EQ(BlankedMatchWords(t, c.words), c.changes) << c.name;
        EXPECT_EQ(t, q16(c.out)) << c.name;
    }
}

// --- Generated texts and lists against the plain versions. ---

class Generator
{
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}
    // Gives 0 to n - 1, so n must be at least 1.
    int below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_rng); }
    template <std::size_t N> QString pick(const char16_t *const (&from)[N])
    {
        return q16(from[below(int(N))]);
    }
    // A gap stands before each word and at the end. Tags, hyphens and underscores among the gaps
    // give words neighbours other than spaces, and the single space is listed three times to make
    // multi-word units likely.
    QString text(int words)
    {
        static const char16_t *const kWords[] = {
            u"go",         u"Go", u"GO",     u"went",   u"Went",          u"WENT",
            u"of",         u"Of", u"course", u"COURSE", u"look",          u"after",
            u"After",      u"a",  u"b",      u"ab",     u"\u00e9t\u00e9", u"stra\u00dfe",
            u"x\U0001D400"};
        static const char16_t *const kGaps[] = {u" ", u" ", u" ", u"  ",  u", ",  u"\r\n",
                                                u"-", u"_", u"'", u"<m>", u"</m>"};
        QString t;
        for (int i = 0; i < words; ++i)
            t += pick(kGaps) + pick(kWords);
        return t + pick(kGaps);
    }
    // Gives one to maxWords words joined by single spaces, drawn from small-letter forms that
    // partly occur in the texts.
    QString phrase(int maxWords)
    {
        static const char16_t *const kWords[] = {u"go",   u"went",          u"of", u"course",
                                                 u"look", u"after",         u"a",  u"b",
                                                 u"ab",   u"\u00e9t\u00e9", u"x",  u"m"};
        QString p = pick(kWords);
        for (int n = below(maxWords); n > 0; --n)
            p += u' ' + pick(kWords);
        return p;
    }

private:
    std::mt19937 m_rng;
};

TEST(WordListTransformsAgainstPlainVersions, Lemmas)
{
    // The text and the list come from one generator in turn, so adding or moving a draw changes
    // what follows it for each seed. The seed is printed to find a failing round again.
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Generator g(seed);
        const QString text = g.text(40);
        QList<TLemmaPair> pairs;
        for (int n = g.below(12); n > 0; --n) {
            TLemmaPair p;
            // About one variant in eight is empty, and some of the others may have two words.
            p.variant = g.below(8) == 0 ? QString() : g.phrase(g.below(6) == 0 ? 2 : 1);
            const int head = g.below(10);
            // Head words are sometimes empty, end in an apostrophe and s, or run to three words,
            // so replacements both shrink and lengthen the text.
            p.headword = head == 0   ? QString()
                         : head == 1 ? g.phrase(1) + QStringLiteral("'s")
                                     : g.phrase(head == 2 ? 3 : 1);
            pairs.append(p);
        }
        QString fast = text;
        QString plain = text;
        const qsizetype changes = LemmatisedText(fast, pairs);
        // The plain version changes its copy inside this assertion, so the texts can be compared
        // only after it.
        ASSERT_EQ(changes, lemmatisedRef(plain, pairs)) << seed;
        ASSERT_EQ(fast, plain) << seed;
    }
}

TEST(WordListTransformsAgainstPlainVersions, MultiWordUnits)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Generator g(seed);
        const QString text = g.text(40);
        TMWUOptions o;
        o.tagging = g.below(2) == 0;
        o.removing = g.below(3) == 0;
        o.caseSensitive = g.below(3) == 0;
        // The hyphen and the underscore also occur as gaps in the texts, and "z" is a letter,
        // which tests case folding and word ends around the joining character.
        const char16_t underscores[] = {u'_', u'_', u'-', u'z'};
        o.underscore = QChar(underscores[g.below(4)]);
        o.tagOn = QStringLiteral("<m>");
        o.tagOff = QStringLiteral("</m>");
        QStringList units;
        for (int n = g.below(10); n > 0; --n)
            units.append(g.phrase(3));
        QString fast = text;
        QString plain = text;
        const qsizetype changes = MWUsHandled(fast, units, o);
        // The message shows the switches, the units and the text, with carriage returns and line
        // feeds replaced by visible marks to keep it on one line.
        ASSERT_EQ(changes, mwusRef(plain, units, o))
            << seed << " " << o.tagging << o.removing << o.caseSensitive << " ["
            << units.join(u'|').toStdString() << "] "
            << QString(text).replace(u'\r', u'~').replace(u'\n', u'^').toStdString();
        ASSERT_EQ(fast, plain) << seed;
    }
}

TEST(WordListTransformsAgainstPlainVersions, Blanking)
{
    for (unsigned seed = 1; seed <= 300; ++seed) {
        Generator g(seed);
        const QString text = g.text(40);
        QStringList words;
        for (int n = g.below(8); n > 0; --n) {
            QString w = g.phrase(2);
            // 1 puts a star in front, 2 behind and 3 on both sides; 0 and 4 leave the word plain.
            const int stars = g.below(5);
            if (stars == 1 || stars == 3)
                w.prepend(u'*');
            if (stars == 2 || stars == 3)
                w.append(u'*');
            words.append(w);
        }
        QString fast = text;
        QString plain = text;
        const qsizetype changes = BlankedMatchWords(fast, words);
        ASSERT_EQ(changes, blankedRef(plain, words)) << seed;
        ASSERT_EQ(fast, plain) << seed;
    }
}

} // namespace
