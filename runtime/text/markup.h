#pragma once

// Mark-up string routines: spans between two texts, the tags of a text, closing forms, and the
// search for tags opened without being closed. A tag runs from a "<" to the next ">".
// Positions count from 1.

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>

namespace lx::markup {

// Called for each span: the context (up to the search's width of characters just before the
// span, a view into the text), the span, how far into the text it lies in percent and its
// position. The result does not end the search.
using SpanCallback =
    std::function<bool(QStringView context, QStringView span, int percent, qint64 position)>;
// Asked before each span; false ends the search.
using KeepGoing = std::function<bool()>;

// Calls the callback for every span of the text from start to end. Rules:
// - a span begins at an occurrence of start and ends with the first occurrence of end that
//   begins after that start text; it includes both texts;
// - the search goes on after the span; a start with no end after it ends the search;
// - an empty start or end finds nothing;
// - percent = (position - 1) * 100 / text length, computed in 64 bits.
// Returns the number of callbacks that returned true.
qint64 searchSpans(QStringView text, QStringView start, QStringView end, int width,
                   const SpanCallback &callback, const KeepGoing &keepGoing = {});

// The same spans as searchSpans when every occurrence of start and of end in the text is
// already known: startPositions and endPositions list them, ascending. Linear in the number of
// positions, so a caller that has indexed the text need not search it again.
qint64 searchSpansAt(QStringView text, const QList<qint64> &startPositions, qsizetype startLength,
                     const QList<qint64> &endPositions, qsizetype endLength, int width,
                     const SpanCallback &callback, const KeepGoing &keepGoing = {});

// Walks the tags of a text in order: each is a "<" and the first ">" after it, and the next one
// is looked for after that ">"; a "<" that no ">" follows ends the walk. Positions here count
// from 0. Usage: for (TagScanner tags(text); tags.next();) ... tags.tag() ...
class TagScanner
{
public:
    // from: where the first tag may begin.
    explicit TagScanner(QStringView text, qsizetype from = 0) : m_text(text), m_end(from) {}
    // Moves to the next tag; false when there is none.
    bool next()
    {
        const qsizetype lt = m_text.indexOf(u'<', m_end);
        if (lt < 0)
            return false;
        const qsizetype gt = m_text.indexOf(u'>', lt + 1);
        if (gt < 0)
            return false;
        m_at = lt;
        m_end = gt + 1;
        return true;
    }
    // Where the tag's "<" lies.
    qsizetype at() const { return m_at; }
    // Just after the tag's ">".
    qsizetype end() const { return m_end; }
    QStringView tag() const { return m_text.sliced(m_at, m_end - m_at); }

private:
    QStringView m_text;
    qsizetype m_at = 0;
    qsizetype m_end = 0;
};

// The mark-up of a text: its tags in order, joined with nothing between them. Text outside
// tags is left out, and so is a final "<" that no ">" follows, with all after it.
QString markupOnly(QStringView text);

// The closing form of a tag: "<P class="x">" gives "</P>" (the name runs to the first blank,
// "/" or ">"). "<!--" closes with "-->" and "<![CDATA[" with "]]>". An off-tag, an
// empty-element tag ("<BR/>"), a declaration ("<!DOCTYPE ...>"), a processing instruction
// ("<?...?>") and a text that is no tag have none: empty.
QString closingTag(QStringView tag);

// The switched-off form of a tag (blanks around it ignored): closingTag for a tag in angle
// brackets; "</name>" for a bare name ("mwu" gives "</mwu>"); for other brackets "/" after the
// first character, the name (up to the first blank) and the last character: "[mwu]" gives
// "[/mwu]". A tag already switched off and a text of fewer than two characters have none
// (empty).
QString SameTagButSwitchedOff(QStringView tag);

// An off-tag begins with "</".
bool isOffTag(QStringView tag);

// True when the text holds at least one upper-case letter and no lower-case or title-case
// letter (digits, signs and letters without case do not matter).
bool isAllUppercase(QStringView s);

bool hasPercent(QStringView s);

// Up to width characters just before the position (from 1) in the text, with line breaks and
// other control characters shown as blanks.
QString precedingContext(QStringView text, int width, qint64 position);

// The number of tags (a "<" with a ">" after it) in the text; counting stops above limit, so
// the result is at most limit + 1.
int countTags(QStringView text, int limit);

// The tags opened without being closed inside a frame: the inner text lies between openTag and
// closeTag, and closeTag closes openTag alone (when it is not openTag's closing form, the frame
// is no pair and nothing is reported). Rules:
// - the tags of the inner text from fromPosition on are read in order; comments, declarations,
//   processing instructions ("<!", "<?") and empty-element tags ("/>") are passed over;
// - an off-tag closes the nearest open tag of its name (names compare exactly); tags opened
//   after that one are left unclosed; an off-tag with no open tag of its name is passed over;
// - tags still open at the end of the inner text are unclosed;
// - unclosed tags are taken in order of position, passing over those for which isInComment,
//   given the inner text before the tag, returns true; it is asked about ever longer
//   beginnings of the inner text, so an OpenCommentScanner answers it in one pass.
// Gives the first `wanted` unclosed tags, each cut to width characters, joined by blanks;
// empty when there are none.
QString openWithoutClose(QStringView openTag, QStringView closeTag, QStringView inner,
                         qint64 fromPosition, int wanted, int width,
                         const std::function<bool(QStringView)> &isInComment);

// Tells whether a text ends inside an open comment: searching from its start, each occurrence
// of the comment tag is followed by its closing form (closingTag), searched after it; an
// occurrence without one opens a comment to the end. No comment tag: never in a comment.
// Asked about a text that extends the one asked about last (same characters, as long or
// longer), the scanner goes on where it stopped, so a run of ever longer beginnings of one text
// costs one pass over it; any other text starts a new scan.
class OpenCommentScanner
{
public:
    explicit OpenCommentScanner(QStringView commentTag = {});
    // The comment tag in force; changing it starts a new scan.
    const QString &commentTag() const { return m_open; }
    void setCommentTag(QStringView commentTag);
    bool endsInComment(QStringView text);
    // Forgets the text asked about last: the next question starts a new scan.
    void restart();

private:
    QString m_open;
    QString m_close;
    const QChar *m_data = nullptr; // the text asked about last
    qsizetype m_length = 0;
    qsizetype m_from = 0;    // where the next opening may begin
    qsizetype m_openAt = -1; // an opening whose closing form is not found yet, or -1
    qsizetype m_resume = 0;  // where the pending search for an opening or closing goes on
};

// Line breaks and other control characters (below U+0020, tab included) as blanks, so that a
// text fits on one report line.
QString flattenedControls(QStringView s);

} // namespace lx::markup
