#include "programs/dossierkit/text_highlighting.h"

#include "platform/resources/resources.h"
#include "programs/dossierkit/text_reading.h"

#include <QFile>
#include <QStringList>

#include <algorithm>

namespace dossierkit {

namespace {

// A typed word into the engine's work form; {CHR(n)} characters stay literal.
QString WorkFormOf(const QString &typed)
{
    QString s = Parse_Retain(Parse_RetainOne(typed));
    s = DoMainParse_Translates(s, true);
    s = LXFormattedReadableStringToWorkString(s);
    return Parse_RestoreOne(Parse_Restore(s));
}

// Asked after this many hits of one word, so a word with millions of hits can be stopped.
constexpr qsizetype kHitsBetweenChecks = 4096;

} // namespace

int AddSearchWordLines(TSearchWordItems &items, QStringView text)
{
    int added = 0;
    qsizetype from = 0;
    while (from <= text.size()) {
        qsizetype end = from;
        while (end < text.size() && text[end] != u'\n' && text[end] != u'\r')
            ++end;
        const QString line = text.mid(from, end - from).trimmed().toString();
        if (!line.isEmpty()) {
            const QString work = WorkFormOf(line);
            if (!work.isEmpty() && items.AddedSearchWords(line)) {
                TSearchWordRec rec = items.GetSWR(items.Count() - 1);
                rec.second = work;
                rec.flags = 0; // case ignored
                items.PutSWR(items.Count() - 1, rec);
                ++added;
            }
        }
        if (end < text.size() && text[end] == u'\r' && end + 1 < text.size() &&
            text[end + 1] == u'\n')
            ++end;
        from = end + 1;
    }
    return added;
}

bool ReadSearchWordsFromFile(const QString &fileName, TSearchWordItems &items, int fallbackCodePage)
{
    items.Clear();
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly) || f.size() > kMaxTextFileBytes)
        return false;
    const QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return false;
    AddSearchWordLines(items, DecodeTextBytes(bytes, fallbackCodePage));
    return true;
}

QList<THighlightHit> FindAllHits(QStringView text, TSearchWordItems &items,
                                 const std::function<bool(int word)> &keepGoing, bool *stopped)
{
    if (stopped)
        *stopped = false;
    items.ClearHits();
    QList<THighlightHit> hits;
    TSearchAndDoEngine engine(items.LCID());
    bool stop = false;
    int word = 0;
    qsizetype sinceCheck = 0;
    engine.PrepareFirst(reinterpret_cast<const char16_t *>(text.data()), text.size(),
                        [&](const TSearchFound &f) {
                            hits.append({f.CharIndex, f.HitLength, word});
                            if (keepGoing && ++sinceCheck >= kHitsBetweenChecks) {
                                sinceCheck = 0;
                                if (!keepGoing(word)) {
                                    stop = true;
                                    return false;
                                }
                            }
                            return true;
                        });
    // Also asked while a long stretch of text holds no hit.
    if (keepGoing)
        engine.SetKeepGoing([&] {
            if (!keepGoing(word))
                stop = true;
            return !stop;
        });
    for (word = 0; word < items.Count() && !stop; ++word) {
        if (keepGoing && !keepGoing(word)) {
            stop = true;
            break;
        }
        engine.SearchAndDo(items, word);
    }
    // Each word's hits are already in order: a stable sort keeps the word order at one start.
    std::stable_sort(hits.begin(), hits.end(), [](const THighlightHit &a, const THighlightHit &b) {
        return a.start < b.start;
    });
    if (stopped)
        *stopped = stop;
    return hits;
}

QList<THighlightHit> FindWordHits(QStringView text, TSearchWordItems &items, int i)
{
    QList<THighlightHit> hits;
    if (i < 0 || i >= items.Count())
        return hits;
    TSearchWordRec rec = items.GetSWR(i);
    rec.hits = 0;
    items.PutSWR(i, rec);
    TSearchAndDoEngine engine(items.LCID());
    engine.PrepareFirst(reinterpret_cast<const char16_t *>(text.data()), text.size(),
                        [&](const TSearchFound &f) {
                            hits.append({f.CharIndex, f.HitLength, i});
                            return true;
                        });
    engine.SearchAndDo(items, i);
    return hits;
}

QList<TNumberAndTotalHolder> WordsRankedByHits(const TSearchWordItems &items)
{
    QList<TNumberAndTotalHolder> ranked;
    for (int i = 0; i < items.Count(); ++i) {
        const std::int64_t n = items.GetSWR(i).hits;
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

int PercentOf(std::int64_t position, std::int64_t total)
{
    if (total <= 0)
        return 0;
    return static_cast<int>(std::clamp<std::int64_t>(position * 100 / total, 0, 100));
}

int NextHitIndex(const QList<THighlightHit> &hits, qsizetype position, int word)
{
    auto it = std::upper_bound(hits.cbegin(), hits.cend(), position,
                               [](qsizetype p, const THighlightHit &h) { return p < h.start; });
    for (; it != hits.cend(); ++it)
        if (word < 0 || it->word == word)
            return static_cast<int>(it - hits.cbegin());
    return -1;
}

int PreviousHitIndex(const QList<THighlightHit> &hits, qsizetype position, int word)
{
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
