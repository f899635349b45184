/*
 * Turns a typed word list into search items, runs the search engine with them over a text, and
 * ranks, sums up and steps through the hits; it also finds mark-up and reshapes text for display.
 * The hit counts live in the items and not in the returned lists, so WordsRankedByHits and
 * HitSummary tell about the searches run on those items before. The step functions rely on the
 * order by start that FindAllHits sets up. Long searches ask a callback whether to go on, and a
 * stopped search still returns its partial result.
 */
#include "programs/dossierkit/text_highlighting.h"

#include "platform/resources/resources.h"
#include "platform/system/native_names.h"
#include "programs/dossierkit/text_reading.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace dossierkit {

namespace {

// A typed word into the engine's work form; {CHR(n)} characters stay literal.
QString WorkFormOf(const QString &typed)
{
    // The two retaining steps nest: the one applied first here is undone last, after the
    // translations in between have run.
    QString s = Parse_Retain(Parse_RetainOne(typed));
    s = DoMainParse_Translates(s, true);
    s = LXFormattedReadableStringToWorkString(s);
    return Parse_RestoreOne(Parse_Restore(s));
}

// Asked after this many hits of one word, so a word with millions of hits can be stopped.
constexpr qsizetype kHitsBetweenChecks = 4096;
// Long scans ask whether to go on after this many characters.
constexpr qsizetype kCharactersBetweenChecks = qsizetype(1) << 18;

// About how far a search over a text has come: the engine asks whether to go on each time it
// has looked at kCharactersBetweenChecks more units.
class ScanProgress
{
public:
    explicit ScanProgress(qsizetype size) : m_size(size) {}
    int percent() const
    {
        // The count grows by whole strides and can pass the end of the text, so it is capped. With
        // 300000 units the first check gives 262144 * 100 / 300000 = 87, and the second, at
        // 524288, gives 100. An empty text divides by 1 and gives 0.
        return PercentOf(std::min(m_scanned, m_size), std::max<qsizetype>(1, m_size));
    }

    // Has the engine ask keepGoing (when given) with the percent reached as it scans, also
    // where nothing is found; stop is set when it answers false.
    void askWhileScanning(TSearchAndDoEngine &engine,
                          const std::function<bool(int percent)> &keepGoing, bool &stop)
    {
        if (!keepGoing)
            return;
        // The engine's callback refers to this object, keepGoing and stop, so all three must live
        // until the search has ended.
        engine.SetKeepGoing(
            [this, &keepGoing, &stop] {
                m_scanned += kCharactersBetweenChecks;
                if (!keepGoing(percent()))
                    stop = true;
                // Answers from stop and not from the last reply, so a stop already set by the hit
                // callback of FindAllHits holds here too.
                return !stop;
            },
            kCharactersBetweenChecks);
    }

private:
    qsizetype m_size;
    qsizetype m_scanned = 0;
};

} // namespace

int AddSearchWordLines(TSearchWordItems &items, QStringView text)
{
    int added = 0;
    qsizetype from = 0;
    // The position may equal the size, which gives one last empty line that is skipped; the step
    // past the end then leaves the loop.
    while (from <= text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QString line = text.mid(from, end - from).trimmed().toString();
        if (!line.isEmpty()) {
            const QString work = WorkFormOf(line);
            // The work form is tested first, so a line that comes out empty never gets into the
            // items. The record just added is taken to be the last one, and it is changed as a
            // copy that PutSWR writes back.
            if (!work.isEmpty() && items.AddedSearchWords(line)) {
                TSearchWordRec rec = items.GetSWR(items.Count() - 1);
                rec.second = work;
                rec.flags = 0; // case ignored
                items.PutSWR(items.Count() - 1, rec);
                ++added;
            }
        }
        // CR LF is passed as one line end.
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n')
            ++end;
        from = end + 1;
    }
    return added;
}

bool ReadSearchWordsFromFile(const QString &fileName, TSearchWordItems &items, int fallbackCodePage)
{
    // Cleared before the read, so a failure cannot leave the words of an earlier file behind. A
    // file that yields no words still counts as read.
    items.Clear();
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileName, bytes, kMaxTextFileBytes))
        return false;
    AddSearchWordLines(items, DecodeTextBytes(bytes, fallbackCodePage));
    return true;
}

QList<THighlightHit> FindAllHits(QStringView text, TSearchWordItems &items,
                                 const std::function<bool(int percent)> &keepGoing, bool *stopped)
{
    if (stopped)
        *stopped = false;
    // Counts are reset before the first question, so a refusal at 0 percent leaves no counts of an
    // earlier search beside the empty list.
    items.ClearHits();
    QList<THighlightHit> hits;
    if (keepGoing && !keepGoing(0)) {
        if (stopped)
            *stopped = true;
        return hits;
    }
    TSearchAndDoEngine engine(items.LCID());
    bool stop = false;
    qsizetype sinceCheck = 0;
    ScanProgress scan(text.size());
    engine.PrepareFirst(
        reinterpret_cast<const char16_t *>(text.data()), text.size(), [&](const TSearchFound &f) {
            hits.append({f.CharIndex, std::int32_t(f.HitLength), f.SearchWordIndex});
            if (keepGoing && ++sinceCheck >= kHitsBetweenChecks) {
                sinceCheck = 0;
                if (!keepGoing(scan.percent())) {
                    stop = true;
                    return false;
                }
            }
            return true;
        });
    scan.askWhileScanning(engine, keepGoing, stop);
    engine.SearchAndDoAll(items);
    // One word's hits never share a start, so ordering by start and then word is the order
    // wanted, sorted in place (the one-pass search mostly gives it already).
    const auto before = [](const THighlightHit &a, const THighlightHit &b) {
        return a.start != b.start ? a.start < b.start : a.word < b.word;
    };
    // Done after a stop as well, since NextHitIndex and PreviousHitIndex search by halves and need
    // even a partial list in order. With words 2 and 0 both found at 5, word 0 comes first.
    if (!std::is_sorted(hits.cbegin(), hits.cend(), before))
        std::sort(hits.begin(), hits.end(), before);
    if (stopped)
        *stopped = stop;
    return hits;
}

QList<THighlightHit> FindWordHits(QStringView text, TSearchWordItems &items, int i,
                                  const std::function<bool(int percent)> &keepGoing, bool *stopped)
{
    if (stopped)
        *stopped = false;
    QList<THighlightHit> hits;
    // An index outside the list leaves the items untouched and does not count as stopped.
    if (i < 0 || i >= items.Count())
        return hits;
    TSearchWordRec rec = items.GetSWR(i);
    // Just this word's count starts again; the other words keep theirs, so a ranking made
    // afterwards mixes this search with earlier ones.
    rec.hits = 0;
    items.PutSWR(i, rec);
    TSearchAndDoEngine engine(items.LCID());
    bool stop = false;
    ScanProgress scan(text.size());
    engine.PrepareFirst(reinterpret_cast<const char16_t *>(text.data()), text.size(),
                        [&](const TSearchFound &f) {
                            hits.append({f.CharIndex, std::int32_t(f.HitLength), i});
                            return true;
                        });
    // The scan is the one place that asks here, so keepGoing gets no question at the start or by
    // number of hits.
    scan.askWhileScanning(engine, keepGoing, stop);
    engine.SearchAndDo(items, i);
    if (stopped)
        *stopped = stop;
    return hits;
}

QList<TNumberAndTotalHolder> WordsRankedByHits(const TSearchWordItems &items)
{
    QList<TNumberAndTotalHolder> ranked;
    for (int i = 0; i < items.Count(); ++i) {
        const std::int64_t n = items.GetSWR(i).hits;
        // Counts are cut to 32 bits before the sort: 3000000000 becomes 2147483647, and words at
        // that limit tie and keep the list's order.
        if (n > 0)
            ranked.append({i, static_cast<std::int32_t>(std::min<std::int64_t>(n, INT32_MAX))});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const TNumberAndTotalHolder &a, const TNumberAndTotalHolder &b) {
                         return a.count > b.count;
                     });
    return ranked;
}

QString HitSummary(const TSearchWordItems &items)
{
    // Summed in 64 bits from the uncut counts. Counts of 3, 0 and 2 for a, b and c give a total of
    // 5 and then "a (3),c (2)"; without hits nothing follows the CR.
    std::int64_t total = 0;
    QStringList parts;
    for (int i = 0; i < items.Count(); ++i) {
        const std::int64_t n = items.GetSWR(i).hits;
        if (n <= 0)
            continue;
        total += n;
        parts.append(lx::Format(QStringLiteral("%s (%d)"), {items.TypedInWord(i), n}));
    }
    return lx::FormatRes(u"_LXTotalN", {double(total)}) + QLatin1Char('\r') +
           parts.join(QLatin1Char(','));
}

QList<TMarkupPair> MarkupPairsOf(const TTextsett_rec32 &settings)
{
    QList<TMarkupPair> pairs;
    const TIgnore_tag &tags = settings.ignore_tags;
    // The first zero opening ends the table, so later pairs are not read, while an opening without
    // a closing is just passed over.
    for (std::size_t k = 0; k < std::size(tags.opening) && tags.opening[k] != 0; ++k)
        if (tags.closing[k] != 0)
            pairs.append({tags.opening[k], tags.closing[k]});
    if (pairs.isEmpty())
        pairs.append(TMarkupPair{});
    return pairs;
}

QList<THighlightHit> FindMarkup(QStringView text, const QList<TMarkupPair> &pairs, int span,
                                const std::function<bool(qsizetype position)> &keepGoing,
                                bool *stopped)
{
    if (stopped)
        *stopped = false;
    QList<THighlightHit> found;
    if (pairs.isEmpty() || span <= 0)
        return found;
    const qsizetype n = text.size();
    // Per pair, the first end character after the last start looked at (n: none left), so the
    // text is read once however many starts stand without an end.
    std::vector<qsizetype> nextEnd(std::size_t(pairs.size()), -1);
    qsizetype nextCheck = kCharactersBetweenChecks;
    for (qsizetype i = 0; i < n; ++i) {
        // Compared with a moving mark and not by remainder, because i jumps over whole stretches
        // and could miss an exact multiple.
        if (keepGoing && i >= nextCheck) {
            nextCheck = i + kCharactersBetweenChecks;
            if (!keepGoing(i)) {
                if (stopped)
                    *stopped = true;
                break;
            }
        }
        const char16_t u = text[i].unicode();
        // Where pairs share a start character, the first in the list whose end lies within span
        // wins.
        for (std::size_t k = 0; k < nextEnd.size(); ++k) {
            if (u != pairs[qsizetype(k)].start)
                continue;
            // An end still ahead of i is also the nearest one for this start, as none lies between
            // it and the earlier start. The initial -1 forces the first search, and n, being
            // beyond every i, prevents another.
            if (nextEnd[k] <= i) {
                const qsizetype e = text.indexOf(QChar(pairs[qsizetype(k)].end), i + 1);
                nextEnd[k] = e < 0 ? n : e;
            }
            // In "<b>" the end lies 2 further on, so a span of 2 is enough and the stretch has
            // length 3.
            if (nextEnd[k] < n && nextEnd[k] - i <= span) {
                found.append({i, std::int32_t(nextEnd[k] - i + 1), -1});
                // Moves onto the end character, which the loop then steps over, so a pair with the
                // same character at both ends does not open again there.
                i = nextEnd[k];
                break;
            }
        }
    }
    return found;
}

QString TrimmedText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    bool emptyBefore = false;
    qsizetype from = 0;
    while (from < text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        qsizetype last = end;
        while (last > from && (text[last - 1] == u' ' || text[last - 1] == u'\t'))
            --last;
        if (last == from) {
            // Empty lines are just noted, and not at all before the first text. The break is
            // written when the next filled line comes, so those at the end vanish: "a \n\n\nb\n"
            // gives "a\n\nb".
            emptyBefore = !out.isEmpty();
        } else {
            if (!out.isEmpty())
                out += emptyBefore ? QStringLiteral("\n\n") : QStringLiteral("\n");
            out += text.mid(from, last - from);
            emptyBefore = false;
        }
        // Without this the LF of a CR LF would be read as an empty line of its own.
        if (end + 1 < text.size() && text[end] == u'\r' && text[end + 1] == u'\n')
            ++end;
        from = end + 1;
    }
    return out;
}

QString WithLongLinesBroken(const QString &text, qsizetype limit)
{
    if (limit <= 0)
        return text;
    QString out;
    qsizetype copied = 0; // text before this is in out
    qsizetype lineStart = 0;
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        // LF alone starts a new line here; a CR counts as a unit of its line.
        if (text[i] == u'\n') {
            lineStart = i + 1;
            continue;
        }
        if (i - lineStart < limit)
            continue;
        // The line reaches limit + 1 units at i: break it.
        if (out.isEmpty())
            out.reserve(n + n / limit + 1);
        // The search begins at i itself, so a blank right after limit units allows a full line:
        // "ab cd efgh" with limit 5 breaks at index 5 into "ab cd" and "efgh". A blank at the
        // line's start is not used, as it would leave an empty line.
        qsizetype blank = i;
        while (blank > lineStart && text[blank] != u' ' && text[blank] != u'\t')
            --blank;
        qsizetype next = 0;
        if (blank > lineStart) {
            out += QStringView(text).mid(copied, blank - copied);
            next = blank + 1; // the blank becomes the break
        } else {
            qsizetype cut = i;
            if (QChar::isLowSurrogate(text[cut].unicode()) && cut - 1 > lineStart &&
                QChar::isHighSurrogate(text[cut - 1].unicode()))
                --cut;
            out += QStringView(text).mid(copied, cut - copied);
            next = cut;
        }
        out += u'\n';
        copied = next;
        lineStart = next;
        // The loop's own step brings i to the first unit of the new line, so what follows the
        // break is measured again.
        i = next - 1;
    }
    // Each break moves copied past 0, so 0 means that nothing was broken and the text goes back as
    // it came.
    if (copied == 0)
        return text;
    out += QStringView(text).mid(copied);
    return out;
}

int PercentOf(std::int64_t position, std::int64_t total)
{
    if (total <= 0)
        return 0;
    // Rounds down, so 999 of 1000 is 99 and 100 needs the full total. Positions outside the range
    // are clamped; the product fits 64 bits up to a position of about 9.2e16.
    return static_cast<int>(std::clamp<std::int64_t>(position * 100 / total, 0, 100));
}

int NextHitIndex(const QList<THighlightHit> &hits, qsizetype position, int word)
{
    // Hits at position itself are passed over, so giving the current hit's start moves on. With
    // starts 2, 7, 7 and 12, position 7 gives index 3. There is no wrap to the first hit.
    auto it = std::upper_bound(hits.cbegin(), hits.cend(), position,
                               [](qsizetype p, const THighlightHit &h) { return p < h.start; });
    for (; it != hits.cend(); ++it)
        if (word < 0 || it->word == word)
            return static_cast<int>(it - hits.cbegin());
    return -1;
}

int PreviousHitIndex(const QList<THighlightHit> &hits, qsizetype position, int word)
{
    // Finds the first hit at or after position and steps back before looking, so hits at position
    // are left out: starts 2, 7, 7 and 12 with position 7 give index 0.
    auto it = std::lower_bound(hits.cbegin(), hits.cend(), position,
                               [](const THighlightHit &h, qsizetype p) { return h.start < p; });
    while (it != hits.cbegin()) {
        --it;
        if (word < 0 || it->word == word)
            return static_cast<int>(it - hits.cbegin());
    }
    return -1;
}

} // namespace dossierkit
