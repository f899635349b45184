#pragma once

// The tag checker of the Tags page: one checker per source text. It reports spans between the
// user's start and end texts that are too long, all-uppercase tags whose opening and closing
// forms occur a different number of times, and uppercase tag pairs with unclosed tags between.
// While it searches it yields to the message loop every few milliseconds, and a Stop (global
// panic state above 0) ends its searches.

#include "runtime/text/markup.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <functional>
#include <unordered_map>
#include <vector>

// A finding: code (100 too long, 200 unmatched tags, 300 different counts), how far into the
// text in percent, what is named and its context.
struct T2StringsAnd2IntegersRec
{
    int code = 0;
    int percent = 0;
    QString first;
    QString second;
};

// Receives each finding. Its result only decides DoWholeTextCheck's; the searches go on
// either way (the workbench's report writer returns false).
using TProblemReporter = std::function<bool(const T2StringsAnd2IntegersRec &)>;

// Sorted tags, each with the ascending list of its positions (from 1) without duplicates.
class TStringListWithPositionsList
{
public:
    void AddOne(const QString &tag, qint64 position);
    int Count() const { return static_cast<int>(m_map.size()); }
    // Tag i (from 0) in sorted order, and its positions.
    const QString &Strings(int i) const;
    QList<qint64> &Positions(int i);
    // The index of the tag, or -1.
    int IndexOf(const QString &tag) const;
    // The positions of the tag, or null when it is not listed.
    QList<qint64> *PositionsOf(const QString &tag);
    void Clear();

private:
    // Tags are gathered in a hash; the sorted order is made when it is first asked for.
    using Map = std::unordered_map<QString, QList<qint64>>;
    void ensureSorted() const;
    Map m_map;
    mutable std::vector<Map::value_type *> m_sorted;
    mutable bool m_dirty = false;
};

class TTagChecker
{
public:
    // comment: the page's comment text (a tag that opens a comment); allowedSpan: the page's
    // "allowed span"; reporter: receives each finding (may be empty).
    TTagChecker(const QString &comment, int allowedSpan, TProblemReporter reporter);

    // Stages 0 to 2 over the text's mark-up: collect the all-uppercase tags, compare the counts
    // of each with its closing form, check each tag pair for unclosed tags.
    void CheckUppercaseTags(QStringView text);
    // Reports every span of the text from on to off that is at least the allowed span long.
    void CheckWholeText(QStringView text, QStringView on, QStringView off);

    // Span callbacks. DoThisAndMaybeQuit collects tags (stage 0) or checks a tag pair
    // (stage 2) and returns false; DoWholeTextCheck returns false only when the reporter
    // returned true for its finding.
    bool DoThisAndMaybeQuit(QStringView context, QStringView span, int percent, qint64 position);
    bool DoWholeTextCheck(QStringView context, QStringView span, int percent, qint64 position);
    // Reports (code 300) when tag i of UPPER_taglist and its closing form occur a different
    // number of times.
    void CheckThroughTagsOf(int i, const QString &closing);
    // The finding code of one tag-pair span, or -1; fills bad_tag_to_report.
    int MisMatchedTags(QStringView span);
    // True when the text ends inside an open comment (a comment_tag without its closing form).
    // Asked about ever longer beginnings of one text it goes on from its last answer.
    bool CheckIsComment(QStringView text);

    QString markup_only;
    QString bad_tag_to_report;
    QString comment_tag;
    TStringListWithPositionsList UPPER_taglist;
    int processing_stage = 0;
    int max_tag_length = 0;
    TProblemReporter problem_reporter;

private:
    // Between spans: yields to the message loop now and then; false once a Stop raised the
    // global panic state.
    bool keepGoing();
    void report(int code, int percent, const QString &first, const QString &second);
    unsigned m_spans = 0;
    lx::markup::OpenCommentScanner m_comments;
};
