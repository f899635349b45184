/*
 * Finds spans and tags in mark-up text, derives closing forms, and reports tags that are opened
 * but never closed. The two span searches share the context and percent helpers and hand the
 * callback views into the text, while TagScanner drives the functions that walk tags.
 * openWithoutClose checks its frame with closingTag and then pairs tags on a stack.
 * OpenCommentScanner keeps its place between calls, so its answers depend on the text asked about
 * last. Public positions count from 1, but the indices used inside count from 0.
 */
#include "runtime/text/markup.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace lx::markup {
namespace {

// The position counts from 1: position 51 in a text of 200 gives 50 * 100 / 200 = 25. An empty
// text gives 0 instead of a division by zero.
int percentOf(qint64 position, qsizetype length)
{
    if (length <= 0)
        return 0;
    return static_cast<int>((position - 1) * qint64(100) / qint64(length));
}

// Here at counts from 0. The view is shorter than width near the start of the text, and a negative
// width gives an empty view.
QStringView contextBefore(QStringView text, qsizetype at, int width)
{
    const qsizetype from = std::max<qsizetype>(0, at - std::max(0, width));
    return text.mid(from, at - from);
}

// indexOf for a needle of any length; one character goes through the fast character search.
qsizetype find(QStringView text, QStringView needle, qsizetype from)
{
    return needle.size() == 1 ? text.indexOf(needle.front(), from) : text.indexOf(needle, from);
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n';
}

// The name of a tag: after "<" or "</", up to a blank, "/" or ">".
QStringView tagName(QStringView tag)
{
    qsizetype i = tag.startsWith(u"</") ? 2 : 1;
    const qsizetype from = i;
    while (i < tag.size() && !isBlank(tag[i]) && tag[i] != u'/' && tag[i] != u'>')
        ++i;
    return tag.mid(from, i - from);
}

} // namespace

qint64 searchSpans(QStringView text, QStringView start, QStringView end, int width,
                   const SpanCallback &callback, const KeepGoing &keepGoing)
{
    if (start.isEmpty() || end.isEmpty())
        return 0;
    qint64 hits = 0;
    qsizetype from = 0;
    for (;;) {
        const qsizetype s = find(text, start, from);
        if (s < 0)
            break;
        // The end is looked for after the whole start text, so start and end may be equal: with
        // "|" for both, "|a|" is one span.
        const qsizetype e = find(text, end, s + start.size());
        if (e < 0)
            break;
        if (keepGoing && !keepGoing())
            break;
        const qsizetype stop = e + end.size();
        if (callback(contextBefore(text, s, width), text.mid(s, stop - s),
                     percentOf(s + 1, text.size()), s + 1))
            ++hits;
        // Going on after the end text keeps spans from overlapping; a start text inside this span
        // is not reported.
        from = stop;
    }
    return hits;
}

qint64 searchSpansAt(QStringView text, const QList<qint64> &startPositions, qsizetype startLength,
                     const QList<qint64> &endPositions, qsizetype endLength, int width,
                     const SpanCallback &callback, const KeepGoing &keepGoing)
{
    if (startLength <= 0 || endLength <= 0)
        return 0;
    qint64 hits = 0;
    qint64 from = 1; // where the next start may begin (from 1)
    // Each span's end is found by a binary search: many tags may share one list of ends, and
    // walking it from the front for every start would cost the square of its length.
    auto end = endPositions.cbegin();
    for (const qint64 s : startPositions) {
        // This start lies inside the span just reported; searchSpans would have jumped over it
        // too.
        if (s < from)
            continue;
        // The starts ascend, so an end passed over for one start can serve no later one and the
        // search may begin at the last end found. A start of 3 characters at position 5 takes the
        // first end at position 8 or later.
        end = std::lower_bound(end, endPositions.cend(), s + startLength);
        if (end == endPositions.cend())
            break;
        if (keepGoing && !keepGoing())
            break;
        const qint64 stop = *end + endLength; // first position after the span
        if (s - 1 < 0 || stop - 1 > text.size())
            break; // positions that do not fit the text
        if (callback(contextBefore(text, qsizetype(s - 1), width),
                     text.mid(qsizetype(s - 1), qsizetype(stop - s)), percentOf(s, text.size()), s))
            ++hits;
        from = stop;
    }
    return hits;
}

QString markupOnly(QStringView text)
{
    // Two passes: the first measures, so the result is allocated once at its exact size.
    qsizetype length = 0;
    for (TagScanner tags(text); tags.next();)
        length += tags.tag().size();
    // The second pass finds the same tags as the first, so it fills every one of these
    // uninitialized characters.
    QString out(length, Qt::Uninitialized);
    QChar *at = out.data();
    for (TagScanner tags(text); tags.next();) {
        const QStringView tag = tags.tag();
        std::copy(tag.begin(), tag.end(), at);
        at += tag.size();
    }
    return out;
}

QString closingTag(QStringView tag)
{
    // Comments and CDATA also begin with "<!", so both tests must come before the one below that
    // gives declarations no closing form.
    if (tag.startsWith(u"<!--"))
        return QStringLiteral("-->");
    if (tag.startsWith(u"<![CDATA["))
        return QStringLiteral("]]>");
    if (!tag.startsWith(u'<') || isOffTag(tag) || tag.startsWith(u"<!") || tag.startsWith(u"<?") ||
        tag.endsWith(u"/>"))
        return {};
    const QStringView name = tagName(tag);
    // "<>" and "< b>" have no name directly after the "<".
    if (name.isEmpty())
        return {};
    QString out = QStringLiteral("</");
    out += name;
    out += u'>';
    return out;
}

QString SameTagButSwitchedOff(QStringView tag)
{
    tag = tag.trimmed();
    if (tag.startsWith(u'<'))
        return closingTag(tag);
    if (!tag.isEmpty() && tag.front().isLetterOrNumber()) {
        // A bare name: "mwu" gives "</mwu>".
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && !isBlank(tag[nameEnd]))
            ++nameEnd;
        return QStringLiteral("</") + tag.left(nameEnd).toString() + u'>';
    }
    if (tag.size() < 2 || tag[1] == u'/')
        return {};
    qsizetype nameEnd = 1;
    // The last character is kept out of the name because it is the closing bracket. For "[mwu x]"
    // the loop stops at the blank, nameEnd is 4, and the result "[/mwu]" has nameEnd + 2 = 6
    // characters.
    while (nameEnd < tag.size() - 1 && !isBlank(tag[nameEnd]))
        ++nameEnd;
    QString out;
    out.reserve(nameEnd + 2);
    out += tag.front();
    out += u'/';
    out += tag.mid(1, nameEnd - 1);
    out += tag.back();
    return out;
}

bool isOffTag(QStringView tag)
{
    return tag.startsWith(u"</");
}

bool isAllUppercase(QStringView s)
{
    bool upper = false;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s[i].unicode();
        if (c < 0x80) {
            if (c >= u'a' && c <= u'z')
                return false;
            upper = upper || (c >= u'A' && c <= u'Z');
            continue;
        }
        // A surrogate pair is joined first, since the case of a letter above U+FFFF can only be
        // judged from its full code point. An unpaired surrogate is tested as it stands.
        if (QChar::isHighSurrogate(c) && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s[i].unicode(), s[i + 1].unicode());
            ++i;
        }
        if (QChar::isLower(c) || QChar::isTitleCase(c))
            return false;
        upper = upper || QChar::isUpper(c);
    }
    return upper;
}

bool hasPercent(QStringView s)
{
    return s.contains(u'%');
}

QString flattenedControls(QStringView s)
{
    // Characters are replaced one for one, so the length stays the same and a CR LF becomes two
    // blanks.
    QString out = s.toString();
    for (QChar &c : out)
        if (c.unicode() < 0x20)
            c = u' ';
    return out;
}

QString precedingContext(QStringView text, int width, qint64 position)
{
    // A position outside the text is moved to its nearest edge, so 0 and 1 both give an empty
    // context.
    const qsizetype at = static_cast<qsizetype>(std::clamp<qint64>(position - 1, 0, text.size()));
    return flattenedControls(contextBefore(text, at, width));
}

int countTags(QStringView text, int limit)
{
    int n = 0;
    // The limit is tested before the scanner moves: with limit 2 the count stops at 3, which is
    // enough to show that there are more than 2 tags.
    for (TagScanner tags(text); n <= limit && tags.next();)
        ++n;
    return n;
}

OpenCommentScanner::OpenCommentScanner(QStringView commentTag)
{
    setCommentTag(commentTag);
}

void OpenCommentScanner::setCommentTag(QStringView commentTag)
{
    m_open = commentTag.toString();
    m_close = closingTag(commentTag);
    // The stored offsets belong to the old tag's search and mean nothing for the new one.
    restart();
}

void OpenCommentScanner::restart()
{
    m_data = nullptr;
    m_length = 0;
    m_from = 0;
    m_openAt = -1;
    m_resume = 0;
}

bool OpenCommentScanner::endsInComment(QStringView text)
{
    if (m_open.isEmpty())
        return false;
    // Only the address and the length are compared. A caller that changes the characters in place,
    // or reuses the buffer for another text, must call restart() first.
    if (text.data() != m_data || text.size() < m_length) {
        restart();
        m_data = text.data();
    }
    m_length = text.size();
    // A search that failed on a shorter text resumes where a match could first reach past its
    // end; one that succeeded is never repeated.
    for (;;) {
        if (m_openAt < 0) {
            const qsizetype at = text.indexOf(m_open, m_resume);
            if (at < 0) {
                // With an opening of 4 characters and a text of 10, starts 0 to 6 have been ruled
                // out, so the next search begins at 7. It never goes back before m_from, which
                // would reach into a closed comment.
                m_resume = std::max(m_from, text.size() - m_open.size() + 1);
                return false;
            }
            m_openAt = at;
            m_resume = at + m_open.size();
        }
        // A comment tag without a closing form leaves everything after it in the comment.
        if (m_close.isEmpty())
            return true;
        const qsizetype end = text.indexOf(m_close, m_resume);
        if (end < 0) {
            // The same step for the closing form, which may not begin inside the opening text
            // itself.
            m_resume = std::max(m_openAt + m_open.size(), text.size() - m_close.size() + 1);
            return true;
        }
        m_from = end + m_close.size();
        m_openAt = -1;
        m_resume = m_from;
    }
}

// Open tags wait on a stack; an off-tag pops down to its partner, and what is popped on the way
// goes to the unclosed list. The stack entries hold views into inner, so no names are copied.
QString openWithoutClose(QStringView openTag, QStringView closeTag, QStringView inner,
                         qint64 fromPosition, int wanted, int width,
                         const std::function<bool(QStringView)> &isInComment)
{
    if (wanted <= 0 || closeTag.isEmpty() || closingTag(openTag) != closeTag)
        return {};
    struct Open
    {
        QStringView name;
        qsizetype at;
        qsizetype length;
    };
    std::vector<Open> stack;
    std::vector<Open> unclosed;
    // Whether a tag of a name is open: a look along a shallow stack, and once the stack has
    // been deep, how many tags of each name are open, so that an off-tag that closes nothing
    // costs no walk of a deep stack.
    constexpr size_t kCountFromDepth = 32;
    QHash<QStringView, int> openCount;
    bool counting = false;
    const auto isOpen = [&](QStringView name) {
        if (counting) {
            const auto count = openCount.constFind(name);
            return count != openCount.cend() && count.value() > 0;
        }
        return std::any_of(stack.rbegin(), stack.rend(),
                           [&](const Open &o) { return o.name == name; });
    };
    const qsizetype from =
        static_cast<qsizetype>(std::clamp<qint64>(fromPosition - 1, 0, inner.size()));
    for (TagScanner tags(inner, from); tags.next();) {
        const qsizetype lt = tags.at();
        const QStringView tag = tags.tag();
        // Character tests rather than startsWith: this loop sees every tag of the pair.
        const QChar second = tag.size() > 2 ? tag[1] : QChar();
        // A scanned tag has at least its "<" and ">", so size() - 2 is a valid index even for
        // "<>".
        if (second == u'!' || second == u'?' || tag[tag.size() - 2] == u'/')
            continue;
        const QStringView name = tagName(tag);
        if (name.isEmpty())
            continue;
        if (second != u'/') {
            stack.push_back({name, lt, tag.size()});
            if (counting) {
                ++openCount[name];
            } else if (stack.size() >= kCountFromDepth) {
                // The tag just pushed is already on the stack, so this loop counts it too.
                // Counting stays on even if the stack becomes shallow again.
                counting = true;
                for (const Open &o : stack)
                    ++openCount[o.name];
            }
            continue;
        }
        // Without this test a stray off-tag would empty the stack and report every open tag as
        // unclosed.
        if (!isOpen(name))
            continue;
        // In "<b><i></b>" the off-tag first pops "<i>", which is unclosed, and then "<b>", which
        // is its partner and is dropped. The counts must fall with each pop, or isOpen would find
        // names that are gone.
        while (!stack.empty()) {
            const Open top = stack.back();
            stack.pop_back();
            if (counting)
                --openCount[top.name];
            if (top.name == name)
                break;
            unclosed.push_back(top);
        }
    }
    unclosed.insert(unclosed.end(), stack.begin(), stack.end());
    // Popping lists inner tags before outer ones: "<a><b><c></a>" leaves "<c>" before "<b>".
    // Sorting restores text order, on which both the choice of the first tags and the growing
    // beginnings given to isInComment depend.
    std::sort(unclosed.begin(), unclosed.end(),
              [](const Open &a, const Open &b) { return a.at < b.at; });

    QStringList found;
    for (const Open &o : unclosed) {
        if (isInComment && isInComment(inner.left(o.at)))
            continue;
        found.append(
            flattenedControls(inner.mid(o.at, std::min<qsizetype>(o.length, std::max(0, width)))));
        if (found.size() >= wanted)
            break;
    }
    return found.join(u' ');
}

} // namespace lx::markup
