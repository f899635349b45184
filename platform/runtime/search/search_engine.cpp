#include "platform/runtime/search/search_engine.h"

#include "platform/runtime/streams.h"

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

TAdditionalSearchAndDoEngine::TAdditionalSearchAndDoEngine(bool anAdditional, std::uint32_t anLCID)
    : TSearchAndDoEngine(anLCID), m_additional(anAdditional)
{
}
