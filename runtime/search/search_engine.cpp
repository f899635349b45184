#include "runtime/search/search_engine.h"

#include "runtime/streams.h"

#include <algorithm>
#include <vector>

TBaseSearchItems::TBaseSearchItems(std::uint32_t anLCID, bool aSplit_SWs_at_slashes)
    : m_lcid(anLCID), m_split(aSplit_SWs_at_slashes)
{
}

bool TBaseSearchItems::AddedSearchWords(const QString &text)
{
    const QStringList parts = m_split ? text.split(u'/') : QStringList{text};
    bool added = false;
    for (const QString &part : parts) {
        if (part.isEmpty())
            continue;
        Item item;
        item.rec.first = part;
        item.rec.second = part;
        m_items.append(std::move(item));
        added = true;
    }
    return added;
}

void TBaseSearchItems::Clear()
{
    m_items.clear();
}

void TBaseSearchItems::PutSWR(int i, const TSearchWordRec &rec)
{
    m_items[i].rec = rec;
    m_items[i].compiled.reset();
}

void TBaseSearchItems::SetAFlag(int i, TMySearchFlags flags)
{
    m_items[i].rec.flags = flags;
    m_items[i].compiled.reset();
}

void TBaseSearchItems::SetASpan(int i, int span)
{
    m_items[i].rec.span = span;
    m_items[i].compiled.reset();
}

void TBaseSearchItems::MarkChanged()
{
    for (Item &item : m_items)
        item.compiled.reset();
}

void TBaseSearchItems::ClearHits()
{
    for (Item &item : m_items)
        item.rec.hits = 0;
}

const lxsearch::CompiledPattern &TBaseSearchItems::Compiled(int i) const
{
    const Item &item = m_items[i];
    if (!item.compiled)
        item.compiled =
            lxsearch::CompiledPattern::compile(item.rec.second, item.rec.flags, item.rec.span);
    return *item.compiled;
}

bool TBaseSearchItems::SaveToStream(QIODevice &s) const
{
    if (!lx::writeLE<std::int32_t>(s, Count()))
        return false;
    for (const Item &item : m_items) {
        if (!WriteAString(s, item.rec.first) || !WriteAString(s, item.rec.second) ||
            !lx::writeLE<std::uint8_t>(s, item.rec.flags) ||
            !lx::writeLE<std::int32_t>(s, item.rec.span) ||
            !lx::writeLE<std::int64_t>(s, item.rec.hits))
            return false;
    }
    return true;
}

bool TBaseSearchItems::ReadFromStream(QIODevice &s)
{
    m_items.clear();
    std::int32_t n = 0;
    // Each item takes at least 21 bytes: a count beyond what remains is damage.
    if (!lx::readLE(s, n) || n < 0 || qint64(n) * 21 > lx::bytesRemaining(s))
        return false;
    for (std::int32_t i = 0; i < n; ++i) {
        Item item;
        std::int32_t span = 0;
        if (!ReadAString(s, item.rec.first) || !ReadAString(s, item.rec.second) ||
            !lx::readLE(s, item.rec.flags) || !lx::readLE(s, span) ||
            !lx::readLE(s, item.rec.hits)) {
            m_items.clear();
            return false;
        }
        item.rec.span = span;
        m_items.append(std::move(item));
    }
    return true;
}

TSearchAndDoEngine::TSearchAndDoEngine(std::uint32_t anLCID)
    : m_lcid(anLCID), m_wordChars(&lxsearch::WordCharacters::standard())
{
}

void TSearchAndDoEngine::PrepareFirst(const char16_t *chars, qsizetype length,
                                      TOnSearchFound onFound)
{
    m_chars = chars;
    if (length < 0) {
        length = 0;
        if (chars)
            while (chars[length])
                ++length;
    }
    m_length = chars ? length : 0;
    m_onFound = std::move(onFound);
}

qsizetype TSearchAndDoEngine::SearchAndDo(TBaseSearchItems &items, int i)
{
    m_enough = false;
    if (i < 0 || i >= items.Count() || !m_chars)
        return 0;
    const lxsearch::CompiledPattern &p = items.Compiled(i);
    qsizetype found = 0;
    qsizetype from = 0;
    qsizetype s = 0;
    qsizetype e = 0;
    lxsearch::MatchScratch scratch;
    // Starts are looked for window by window, so that the keep-going question is asked also
    // while a long stretch holds no match; a match may run on past its window.
    qsizetype window = m_keepGoing ? std::min(m_length, m_keepGoingEvery) : m_length;
    for (;;) {
        if (m_enough)
            break;
        if (!p.findNext(m_chars, m_length, from, *m_wordChars, &s, &e, &scratch, window)) {
            if (window >= m_length)
                break;
            from = std::max(from, window);
            window = std::min(m_length, from + m_keepGoingEvery);
            if (!m_keepGoing())
                break;
            continue;
        }
        ++found;
        TSearchFound hit;
        hit.BufferStart = m_chars;
        hit.Hit = m_chars + s;
        hit.CharIndex = s;
        hit.HitLength = e - s;
        hit.SearchWordIndex = i;
        if (m_onFound && !m_onFound(hit))
            break;
        from = e;
    }
    items.AddHits(i, found);
    return found;
}

qsizetype TSearchAndDoEngine::SearchAndDoAll(TBaseSearchItems &items)
{
    m_enough = false;
    if (!m_chars || items.Count() == 0)
        return 0;
    // The items that begin with one of a few known units, listed by unit (offsets into one
    // array, as in a compressed sparse row), so each position of the buffer costs one look-up.
    std::vector<int> passItems;
    std::vector<int> others;
    std::vector<const lxsearch::CompiledPattern *> patterns(std::size_t(items.Count()));
    std::vector<std::uint32_t> rowStart(0x10001, 0);
    for (int i = 0; i < items.Count(); ++i) {
        patterns[std::size_t(i)] = &items.Compiled(i);
        const std::vector<char16_t> &units = patterns[std::size_t(i)]->anchorUnits();
        if (patterns[std::size_t(i)]->isEmpty())
            continue;
        if (units.empty()) {
            others.push_back(i);
            continue;
        }
        passItems.push_back(i);
        for (const char16_t u : units)
            ++rowStart[std::size_t(u) + 1];
    }
    for (std::size_t u = 1; u < rowStart.size(); ++u)
        rowStart[u] += rowStart[u - 1];
    std::vector<int> byUnit(rowStart.back());
    {
        std::vector<std::uint32_t> fill(rowStart.begin(), rowStart.end() - 1);
        for (const int i : passItems) // in list order, so each row is in list order
            for (const char16_t u : patterns[std::size_t(i)]->anchorUnits())
                byUnit[fill[u]++] = i;
    }
    std::vector<qsizetype> nextFree(std::size_t(items.Count()), 0); // matches do not overlap
    std::vector<qsizetype> found(std::size_t(items.Count()), 0);
    std::vector<lxsearch::MatchScratch> scratch(std::size_t(items.Count()));
    qsizetype total = 0;
    bool stop = false;
    qsizetype nextCheck = m_keepGoing ? m_keepGoingEvery : m_length;
    for (qsizetype p = 0; p < m_length && !stop && !passItems.empty(); ++p) {
        if (p >= nextCheck) {
            nextCheck = p + m_keepGoingEvery;
            if (!m_keepGoing()) {
                stop = true;
                break;
            }
        }
        const char16_t u = m_chars[p];
        const std::uint32_t first = rowStart[u];
        const std::uint32_t last = rowStart[std::size_t(u) + 1];
        int midWord = -1; // whether p lies inside a word, once asked
        for (std::uint32_t k = first; k < last; ++k) {
            const int i = byUnit[k];
            const lxsearch::CompiledPattern &pattern = *patterns[std::size_t(i)];
            if (p < nextFree[std::size_t(i)])
                continue;
            if (const std::vector<char16_t> &lasts = pattern.lastUnits(); !lasts.empty()) {
                const qsizetype q = p + pattern.lastUnitOffset();
                if (q >= m_length ||
                    std::find(lasts.begin(), lasts.end(), m_chars[q]) == lasts.end())
                    continue;
            }
            if (!pattern.leftOpen()) {
                if (midWord < 0)
                    midWord = m_wordChars->wordAt(m_chars, m_length, p) &&
                              m_wordChars->wordBefore(m_chars, m_length, p);
                if (midWord)
                    continue;
            }
            const qsizetype e =
                pattern.matchAt(m_chars, m_length, p, *m_wordChars, &scratch[std::size_t(i)]);
            if (e < 0)
                continue;
            nextFree[std::size_t(i)] = e;
            ++found[std::size_t(i)];
            ++total;
            TSearchFound hit;
            hit.BufferStart = m_chars;
            hit.Hit = m_chars + p;
            hit.CharIndex = p;
            hit.HitLength = e - p;
            hit.SearchWordIndex = i;
            if ((m_onFound && !m_onFound(hit)) || m_enough) {
                stop = true;
                break;
            }
        }
    }
    for (int i = 0; i < items.Count(); ++i)
        items.AddHits(i, found[std::size_t(i)]);
    if (stop || others.empty())
        return total;
    // The others one by one; a handler or keep-going answer of false ends them all.
    TOnSearchFound onFound = m_onFound;
    std::function<bool()> keepGoing = m_keepGoing;
    m_onFound = [&](const TSearchFound &f) {
        if (onFound && !onFound(f))
            stop = true;
        return !stop;
    };
    if (keepGoing)
        m_keepGoing = [&] {
            if (!keepGoing())
                stop = true;
            return !stop;
        };
    for (const int i : others) {
        total += SearchAndDo(items, i);
        if (stop || m_enough)
            break;
    }
    m_onFound = std::move(onFound);
    m_keepGoing = std::move(keepGoing);
    return total;
}

TAdditionalSearchAndDoEngine::TAdditionalSearchAndDoEngine(bool anAdditional, std::uint32_t anLCID)
    : TSearchAndDoEngine(anLCID), m_additional(anAdditional)
{
}
