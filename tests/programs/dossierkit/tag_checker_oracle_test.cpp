// The tag checker's uppercase-tag stages against a plain reference on generated texts: the
// reference keeps its tags in a sorted map, finds each span's end by walking the list of ends
// from its front, and tests each place for an open comment by scanning the text before it from
// its start. Both must give the same findings in the same order.

#include "platform/resources/resources.h"
#include "programs/dossierkit/tag_checker.h"
#include "runtime/text/markup.h"
#include "tests/support/timing.h"

#include <gtest/gtest.h>
#include <map>
#include <ostream>
#include <random>
#include <string>
#include <vector>

namespace {

namespace mk = lx::markup;

// The longest context shown before a finding, also passed to the markup functions. The real
// checker is not given this value, so the findings agree only while its own width is the same.
constexpr int kWidth = 80;

// One finding in a form that can be compared and printed. Code 100 is a span that is too long, 200
// an unmatched tag inside a pair and 300 a difference in counts.
struct Finding
{
    int code;
    int percent;
    QString first;
    QString second;
    bool operator==(const Finding &) const = default;
};

// Has to stay in the namespace of Finding, where gtest looks it up by its argument type.
void PrintTo(const Finding &f, std::ostream *os)
{
    *os << f.code << ' ' << f.percent << " [" << f.first.toStdString() << "] ["
        << f.second.toStdString() << ']';
}

// Tells whether a comment is still open at the end of the text. Complete comments are skipped one
// after another, and an opening without a later closing answers yes. A comment tag that has no
// closing form hides everything after its first occurrence.
bool plainIsComment(QStringView text, const QString &comment)
{
    if (comment.isEmpty())
        return false;
    const QString closing = mk::closingTag(comment);
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(comment, from);
        if (at < 0)
            return false;
        if (closing.isEmpty())
            return true;
        const qsizetype end = text.indexOf(closing, at + comment.size());
        if (end < 0)
            return true;
        from = end + closing.size();
    }
}

// Collects the positions of the uppercase tags, then goes over them twice: first for differing
// counts, then for faults inside each pair. The positions refer to the text reduced to its markup
// and count from 1. The sorted map fixes the order of the findings, which is part of the
// comparison.
std::vector<Finding> plainChecker(QStringView text, const QString &comment, int allowedSpan)
{
    std::vector<Finding> out;
    const QString markup = mk::markupOnly(text);
    std::map<QString, std::vector<qint64>> tags;
    mk::searchSpans(markup, u"<", u">", kWidth, [&](QStringView, QStringView span, int, qint64 at) {
        if (span.startsWith(u'<') && span.endsWith(u'>') && mk::isAllUppercase(span) &&
            !mk::hasPercent(span))
            tags[span.toString()].push_back(at);
        return false;
    });

    for (const auto &[tag, opens] : tags) {
        const QString closing = mk::closingTag(tag);
        const auto closes = tags.find(closing);
        // A tag whose closing form never occurs is passed over here and in the second stage, so a
        // lone <B> gives no finding under its own name.
        if (mk::isOffTag(tag) || closing.isEmpty() || closes == tags.end() ||
            opens.size() == closes->second.size())
            continue;
        QString second;
        qint64 previousClose = -1;
        // Looks for the first opening that comes before the closing of the pair ahead of it. In
        // <Q><Q></Q></Q><Q> the openings are at 1, 4 and 15 and the closings at 7 and 11, so the
        // second opening gives "Off: 7 before On: 4".
        for (size_t k = 0; k < std::min(opens.size(), closes->second.size()); ++k) {
            if (opens[k] < previousClose) {
                second = QStringLiteral("Off: %1 before On: %2 context: %3")
                             .arg(previousClose)
                             .arg(opens[k])
                             .arg(mk::precedingContext(markup, 50, opens[k]));
                break;
            }
            previousClose = closes->second[k];
        }
        out.push_back({300, 0,
                       QStringLiteral("%1 (%2) %3 (%4)")
                           .arg(tag)
                           .arg(opens.size())
                           .arg(closing)
                           .arg(closes->second.size()),
                       second});
    }

    // Judges one stretch from an opening tag to its closing tag. It returns -1 for no finding, or
    // the finding's code with its text in bad.
    const auto misMatched = [&](QStringView span, QString &bad) {
        const qsizetype p = span.indexOf(u'>');
        // The last < may lie before the first >. Raising it to p makes the difference 0, and the
        // stretch is passed over instead of giving a negative length.
        const qsizetype q = std::max(p, span.lastIndexOf(u'<'));
        if (p < 0 || q - p < 3)
            return -1;
        const QStringView opening = span.left(p + 1), closing = span.mid(q),
                          inner = span.mid(p + 1, q - p - 1);
        // The length test comes first, so a stretch that is too long is never also reported with
        // code 200.
        if (inner.size() > allowedSpan && mk::countTags(inner, 1) == 1) {
            bad = inner.toString();
            return 100;
        }
        const QString found =
            mk::openWithoutClose(opening, closing, inner, 1, 1, kWidth, [&](QStringView before) {
                return plainIsComment(before, comment);
            });
        if (found.isEmpty())
            return -1;
        bad = lx::Res(u"_LXContextColonOpenQuotes") + opening.toString() + closing.toString() +
              QStringLiteral("\" (") + found + u')';
        return 200;
    };
    for (const auto &[tag, opens] : tags) {
        const QString closing = mk::closingTag(tag);
        const auto closes = tags.find(closing);
        if (closing.isEmpty() || closes == tags.end())
            continue;
        const std::vector<qint64> &ends = closes->second;
        // Lowest position at which the next pair may begin. Openings inside a stretch already
        // handled are skipped, so stretches never overlap.
        qint64 from = 1;
        for (const qint64 s : opens) {
            if (s < from)
                continue;
            size_t j = 0;
            // Finds the first closing that starts at or after the end of the opening tag,
            // beginning from the front of the list for every opening.
            while (j < ends.size() && ends[j] < s + tag.size())
                ++j;
            // The positions ascend, so if no closing follows this opening, none follows a later
            // one either.
            if (j == ends.size())
                break;
            // Position just past the closing tag. In <DIV><B></DIV> the opening is at 1 and the
            // closing at 9, so stop is 15 and the stretch has 14 characters.
            const qint64 stop = ends[j] + closing.size();
            QString bad;
            const int code = misMatched(QStringView(markup).mid(s - 1, stop - s), bad);
            if (code >= 0) {
                const qsizetype before = std::max<qsizetype>(0, s - 1 - kWidth);
                out.push_back({code, int((s - 1) * 100 / markup.size()), bad,
                               markup.mid(before, s - 1 - before)});
            }
            // Moves on whether or not there was a finding.
            from = stop;
        }
    }
    return out;
}

// Runs the real checker and collects what it reports. The callback returns false so that the check
// goes on after each finding.
std::vector<Finding> realChecker(QStringView text, const QString &comment, int allowedSpan)
{
    std::vector<Finding> out;
    TTagChecker checker(comment, allowedSpan, [&](const T2StringsAnd2IntegersRec &f) {
        out.push_back({f.code, f.percent, f.first, f.second});
        return false;
    });
    checker.CheckUppercaseTags(text);
    return out;
}

// Texts of tags that nest, overlap, share a closing form, open comments and break off.
QString generatedText(std::mt19937 &rng, int pieces)
{
    // The mix has tags with attributes that share </S>, lower case and percent tags that must not
    // be collected, lone brackets, and a tag broken off by the next one.
    static const char16_t *const kPieces[] = {
        u"<S>",     u"</S>",   u"<S N=\"1\">", u"<S N=\"2\">", u"<B>", u"</B>", u"<DIV>",
        u"</DIV>",  u"<!--",   u"<!-- x >",    u"-->",         u"<a>", u"</a>", u"<P%>",
        u"<BR/>",   u"<?PI?>", u"<C>",         u"</C>",        u"<",   u">",    u"y",
        u"zz \r\n", u"<S <B>", u"<\u00C9>",    u"</\u00C9>"};
    QString text;
    for (int i = 0; i < pieces; ++i)
        text += QString::fromUtf16(kPieces[rng() % std::size(kPieces)]);
    return text;
}

TEST(TagCheckerOracle, GeneratedTextsGiveTheReferenceFindings)
{
    static const char16_t *const kComments[] = {u"", u"<!--", u"<C>", u"<BR/>"};
    static const int kSpans[] = {2, 5, 20, 200};
    // The seed is fixed and the generator's output is laid down by the C++ standard. Taking
    // remainders instead of a library distribution, whose results may differ between libraries,
    // keeps the texts the same everywhere.
    std::mt19937 rng(12);
    int findings = 0;
    for (int round = 0; round < 300; ++round) {
        const QString text = generatedText(rng, int(rng() % 300));
        const QString comment = QString::fromUtf16(kComments[round % std::size(kComments)]);
        // The comment changes every round and the span every four, so 16 rounds go through all the
        // combinations.
        const int span = kSpans[(round / 4) % std::size(kSpans)];
        const std::vector<Finding> expected = plainChecker(text, comment, span);
        ASSERT_EQ(realChecker(text, comment, span), expected)
            << "round " << round << ": " << text.toStdString();
        findings += int(expected.size());
    }
    EXPECT_GT(findings, 1000); // the texts do exercise every finding
}

// Many opening tags that share one closing form, the shape that made the stages slow.
TEST(TagCheckerOracle, ManyTagsSharingAClosingForm)
{
    QString text;
    for (int i = 1; i <= 3000; ++i) {
        // The remainder makes 1000 different tags, each opened three times, while the closings run
        // into thousands.
        text += QStringLiteral("<S N=\"%1\">w%2").arg(i % 1000).arg(i);
        // Every 97th line gets no tag after its word and every 89th gets <B> instead of the
        // closing, so some stretches run on into the next line.
        if (i % 97 != 0)
            text += i % 89 == 0 ? QStringLiteral("<B>") : QStringLiteral("</S>");
        text += QStringLiteral("\r\n");
    }
    const std::vector<Finding> expected = plainChecker(text, QStringLiteral("<!--"), 200);
    EXPECT_EQ(realChecker(text, QStringLiteral("<!--"), 200), expected);
    // The 1000 tags each give one finding for their counts, so a larger number shows that the
    // second stage reported something too.
    EXPECT_GT(expected.size(), 1000u);
}

QString commentBeforeTags(int n)
{
    QString text = QStringLiteral("<DIV><!-- x >");
    for (int i = 0; i < n; ++i)
        text += QStringLiteral("<B>y");
    return text + QStringLiteral("</DIV>");
}

// Each opening tag is different but all share one list of n closings. Searching that list from its
// front for each tag would take time growing with the square of n.
QString tagsSharingAClosingForm(int n)
{
    QString text;
    for (int i = 1; i <= n; ++i)
        text += QStringLiteral("<S N=\"%1\">w</S>\r\n").arg(i);
    return text;
}

// An unclosed comment before many tags inside a pair hides every one of them.
TEST(TagCheckerOracle, UnclosedCommentBeforeManyTags)
{
    const QString text = commentBeforeTags(20000);
    EXPECT_EQ(realChecker(text, QStringLiteral("<!--"), 200), std::vector<Finding>());
    const std::vector<Finding> open = realChecker(text, QString(), 200);
    // The <DIV> pair gives a single finding that names <B> once, however many of them are open
    // inside it.
    ASSERT_EQ(open.size(), 1u);
    EXPECT_TRUE(open[0].first.endsWith(QStringLiteral("<DIV></DIV>\" (<B>)")))
        << open[0].first.toStdString();
}

// A text builder with its base size n; the test also runs it at 4 * n.
struct GrowthRow
{
    const char *name;
    QString (*text)(int n);
    const char16_t *comment;
    int n;
};

const GrowthRow kGrowthRows[] = {
    {"tags_sharing_a_closing_form", tagsSharingAClosingForm, u"", 5000},
    {"unclosed_comment_before_tags", commentBeforeTags, u"<!--", 50000},
};

class TagCheckerGrowth : public ::testing::TestWithParam<GrowthRow>
{
};

// Four times the input takes about four times the processor time (up to six in a sanitizer
// build), not sixteen.
TEST_P(TagCheckerGrowth, Linear)
{
    const GrowthRow &row = GetParam();
    // Keeps the fastest of three runs, as disturbances only add time. The text is built before the
    // clock starts, and the floor of 10 ms keeps the coarse clock from making the ratio
    // meaningless.
    const auto best = [&](int n) {
        const QString text = row.text(n);
        long long ms = 1LL << 60;
        for (int i = 0; i < 3; ++i) {
            const long long t0 = lxtest::ThreadCpuMs();
            realChecker(text, QString::fromUtf16(row.comment), 200);
            ms = std::min(ms, lxtest::ThreadCpuMs() - t0);
        }
        return std::max(ms, 10LL);
    };
    const long long once = best(row.n), four = best(4 * row.n);
    // The limit of 10 lies between linear growth, about 4, and quadratic growth, about 16, with
    // room for noise.
    EXPECT_LT(four, 10 * once) << once << " ms, then " << four << " ms";
}

INSTANTIATE_TEST_SUITE_P(TagCheckerOracle, TagCheckerGrowth, ::testing::ValuesIn(kGrowthRows),
                         [](const auto &p) { return std::string(p.param.name); });

TEST(TagPositions, KeptAscendingWithoutDuplicates)
{
    TStringListWithPositionsList list;
    for (const qint64 at : {5, 2, 5, 9, 2, 7, 1, 9})
        list.AddOne(QStringLiteral("<P>"), at);
    list.AddOne(QStringLiteral("<A>"), 3);
    ASSERT_EQ(list.Count(), 2);
    // <A> was added last but comes first, as the tags are kept sorted. That is why the positions
    // of <P> are read at index 1.
    EXPECT_EQ(list.Strings(0), QStringLiteral("<A>"));
    EXPECT_EQ(list.Positions(1), QList<qint64>({1, 2, 5, 7, 9}));
}

} // namespace
