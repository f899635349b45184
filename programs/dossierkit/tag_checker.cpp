/*
 * Looks for tag problems in a text and hands each finding to the reporter. CheckWholeText is
 * independent and only measures spans, while CheckUppercaseTags runs three stages in a fixed
 * order. Stage 0 fills UPPER_taglist through DoThisAndMaybeQuit, stage 1 compares counts in
 * CheckThroughTagsOf, and stage 2 sends each tag pair through MisMatchedTags, which leaves its
 * wording in bad_tag_to_report. The stages share markup_only, to which the collected positions
 * refer. Tags stay in the list after a run, so each text needs its own checker.
 */
#include "programs/dossierkit/tag_checker.h"

#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "runtime/text/markup.h"

#include <algorithm>

namespace mk = lx::markup;

namespace {
// Width of the context that the span searches hand over, and of the context before a tag.
constexpr int kSpanContextWidth = 80;
constexpr int kTagContextWidth = 50;
} // namespace

void TStringListWithPositionsList::AddOne(const QString &tag, qint64 position)
{
    auto [it, added] = m_map.try_emplace(tag);
    QList<qint64> &positions = it->second;
    // Only a new tag changes the sorted order; another position for a known tag does not.
    if (added)
        m_dirty = true;
    // Positions mostly arrive in ascending order; only an earlier one needs the search. The list
    // stays sorted, so the stages never sort it again.
    if (positions.isEmpty() || position > positions.back()) {
        positions.append(position);
        return;
    }
    // The position is at most the last entry here, so the search always lands on an entry. With 5
    // and 9 listed, 7 goes between them and a second 9 changes nothing.
    const auto at = std::lower_bound(positions.begin(), positions.end(), position);
    if (*at != position)
        positions.insert(at, position);
}

void TStringListWithPositionsList::ensureSorted() const
{
    if (!m_dirty && m_sorted.size() == m_map.size())
        return;
    m_sorted.clear();
    m_sorted.reserve(m_map.size());
    // An unordered_map keeps its elements in place when it grows, so these pointers hold until
    // Clear. The cast is needed because Positions hands out changeable lists from this order.
    for (auto &entry : const_cast<Map &>(m_map))
        m_sorted.push_back(&entry);
    std::sort(
        m_sorted.begin(), m_sorted.end(),
        [](const Map::value_type *a, const Map::value_type *b) { return a->first < b->first; });
    m_dirty = false;
}

// An index is only good until a new tag is added, which can shift the order. An index out of range
// throws.
const QString &TStringListWithPositionsList::Strings(int i) const
{
    ensureSorted();
    return m_sorted.at(static_cast<size_t>(i))->first;
}

QList<qint64> &TStringListWithPositionsList::Positions(int i)
{
    ensureSorted();
    return m_sorted.at(static_cast<size_t>(i))->second;
}

// The binary search relies on the same comparison that ensureSorted sorts by.
int TStringListWithPositionsList::IndexOf(const QString &tag) const
{
    ensureSorted();
    const auto it =
        std::lower_bound(m_sorted.begin(), m_sorted.end(), tag,
                         [](const Map::value_type *e, const QString &t) { return e->first < t; });
    if (it == m_sorted.end() || (*it)->first != tag)
        return -1;
    return static_cast<int>(it - m_sorted.begin());
}

// Looks in the hash directly, so it neither needs nor triggers sorting.
QList<qint64> *TStringListWithPositionsList::PositionsOf(const QString &tag)
{
    const auto it = m_map.find(tag);
    return it == m_map.end() ? nullptr : &it->second;
}

void TStringListWithPositionsList::Clear()
{
    // Map and pointers must be cleared together, as m_sorted points into m_map.
    m_map.clear();
    m_sorted.clear();
    m_dirty = false;
}

TTagChecker::TTagChecker(const QString &comment, int allowedSpan, TProblemReporter reporter)
    : comment_tag(comment), max_tag_length(allowedSpan), problem_reporter(std::move(reporter))
{
}

bool TTagChecker::keepGoing()
{
    // A clock read per span would cost more than the span's own test on large texts.
    if ((++m_spans & 255u) == 0) {
        static thread_local ThrottledYield yield;
        yield();
    }
    return global_panic_state == 0;
}

// Drops the reporter's result, so the uppercase stages cannot be ended by it.
void TTagChecker::report(int code, int percent, const QString &first, const QString &second)
{
    if (problem_reporter)
        problem_reporter(T2StringsAnd2IntegersRec{code, percent, first, second});
}

void TTagChecker::CheckUppercaseTags(QStringView text)
{
    const auto callback = [this](QStringView c, QStringView s, int p, qint64 pos) {
        return DoThisAndMaybeQuit(c, s, p, pos);
    };
    const auto goOn = [this] { return keepGoing(); };

    // Must stay unchanged until stage 2 is done, because the positions gathered in stage 0 are
    // used on it again there.
    markup_only = mk::markupOnly(text);
    processing_stage = 0;
    mk::searchSpans(markup_only, u"<", u">", kSpanContextWidth, callback, goOn);

    processing_stage = 1;
    for (int i = 0; i < UPPER_taglist.Count() && global_panic_state == 0; ++i) {
        const QString &tag = UPPER_taglist.Strings(i);
        // Closing tags are skipped, since each pair is compared from its opening tag.
        if (!mk::isOffTag(tag))
            CheckThroughTagsOf(i, mk::closingTag(tag));
    }

    // Each pair's spans come from the positions collected in stage 0, so every tag costs one
    // pass over its own positions (and a binary search for each span's end) rather than a search
    // of the whole mark-up.
    processing_stage = 2;
    for (int i = 0; i < UPPER_taglist.Count() && global_panic_state == 0; ++i) {
        const QString tag = UPPER_taglist.Strings(i);
        const QString closing = mk::closingTag(tag);
        // Looked up by name, because the closing form has its own entry with its own positions.
        // Tags without a listed closing form have no spans to check.
        QList<qint64> *ends = closing.isEmpty() ? nullptr : UPPER_taglist.PositionsOf(closing);
        if (!ends)
            continue;
        mk::searchSpansAt(markup_only, UPPER_taglist.Positions(i), tag.size(), *ends,
                          closing.size(), kSpanContextWidth, callback, goOn);
    }
}

void TTagChecker::CheckWholeText(QStringView text, QStringView on, QStringView off)
{
    mk::searchSpans(
        text, on, off, kSpanContextWidth,
        [this](QStringView c, QStringView s, int p, qint64 pos) {
            return DoWholeTextCheck(c, s, p, pos);
        },
        [this] { return keepGoing(); });
}

bool TTagChecker::DoThisAndMaybeQuit(QStringView context, QStringView span, int percent,
                                     qint64 position)
{
    // The same callback serves stages 0 and 2, so processing_stage must be set before each search.
    if (processing_stage == 0) {
        if (span.startsWith(u'<') && span.endsWith(u'>') && mk::isAllUppercase(span) &&
            !mk::hasPercent(span))
            UPPER_taglist.AddOne(span.toString(), position);
    } else if (processing_stage == 2) {
        const int code = MisMatchedTags(span);
        if (code >= 0 && problem_reporter)
            report(code, percent, bad_tag_to_report, context.toString());
    }
    return false;
}

bool TTagChecker::DoWholeTextCheck(QStringView context, QStringView span, int percent, qint64)
{
    // The limit itself counts as too long: with an allowed span of 100, 100 characters are
    // reported and 99 are not.
    if (span.size() < max_tag_length || !problem_reporter)
        return true;
    return !problem_reporter(
        T2StringsAnd2IntegersRec{100, percent, span.toString(), context.toString()});
}

// A difference in counts is what gets reported; the order check further down only adds a place to
// look at.
void TTagChecker::CheckThroughTagsOf(int i, const QString &closing)
{
    if (!problem_reporter || closing.isEmpty())
        return;
    QList<qint64> *closes = UPPER_taglist.PositionsOf(closing);
    // A tag whose closing form never occurs, such as a lone BR, is not a finding.
    if (!closes)
        return;
    // Both lists are kept ascending as they are made: many opening tags may share one closing
    // form, whose list is not sorted again for each of them.
    const QList<qint64> &opens = UPPER_taglist.Positions(i);
    if (opens.size() == closes->size())
        return;
    const QString &tag = UPPER_taglist.Strings(i);
    const QString first = tag + QStringLiteral(" (") + QString::number(opens.size()) +
                          QStringLiteral(") ") + closing + QStringLiteral(" (") +
                          QString::number(closes->size()) + u')';
    QString second;
    qint64 previousClose = -1;
    const qsizetype n = std::min(opens.size(), closes->size());
    // Pairs the k-th opening with the k-th closing and stops at the first opening that lies before
    // the previous pair's closing. With openings at 1, 30, 60 and closings at 50, 70, it stops at
    // 30, which is below 50. If none is found, second stays empty.
    for (qsizetype k = 0; k < n; ++k) {
        if (opens[k] < previousClose) {
            second = QStringLiteral("Off: ") + QString::number(previousClose) +
                     QStringLiteral(" before On: ") + QString::number(opens[k]) +
                     QStringLiteral(" context: ") +
                     mk::precedingContext(markup_only, kTagContextWidth, opens[k]);
            break;
        }
        previousClose = (*closes)[k];
    }
    report(300, 0, first, second);
}

// Gives at most one finding per span: the length test comes first, and a span that fails it is not
// searched for unclosed tags.
int TTagChecker::MisMatchedTags(QStringView span)
{
    bad_tag_to_report.clear();
    const qsizetype p = span.indexOf(u'>');
    if (p < 0)
        return -1;
    qsizetype q = span.lastIndexOf(u'<');
    // With no "<" after the first ">", the gap becomes 0 and the next test ends the check.
    if (q < p)
        q = p;
    // At least two characters must lie between the outer tags: p = 2 and q = 5 leave exactly two.
    if (q - p < 3)
        return -1;
    const QStringView opening = span.left(p + 1);
    const QStringView closing = span.mid(q);
    const QStringView inner = span.mid(p + 1, q - p - 1);
    if (inner.size() > max_tag_length && mk::countTags(inner, 1) == 1) {
        bad_tag_to_report = inner.toString();
        return 100;
    }
    // The comment test goes on from its last answer for the growing beginnings of this inner
    // text; it starts afresh for each span.
    m_comments.restart();
    const QString found =
        mk::openWithoutClose(opening, closing, inner, 1, 1, kSpanContextWidth,
                             [this](QStringView before) { return CheckIsComment(before); });
    if (found.isEmpty())
        return -1;
    // Puts together the resource text, the two outer tags, a closing quote and, in brackets, what
    // was found unclosed.
    bad_tag_to_report = lx::Res(u"_LXContextColonOpenQuotes");
    bad_tag_to_report.append(opening).append(closing).append(QStringLiteral("\" ("));
    bad_tag_to_report.append(found).append(u')');
    return 200;
}

bool TTagChecker::CheckIsComment(QStringView text)
{
    // comment_tag is a public field that can change between calls, so it is compared each time and
    // handed over only when it differs.
    if (m_comments.commentTag() != comment_tag)
        m_comments.setCommentTag(comment_tag);
    return m_comments.endsInComment(text);
}
