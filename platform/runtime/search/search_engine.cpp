#include "platform/runtime/search/search_engine.h"

TSearchWordItems::TSearchWordItems(std::uint32_t anLCID, bool aSplit_SWs_at_slashes)
    : m_lcid(anLCID), m_split(aSplit_SWs_at_slashes)
{
}

bool TSearchWordItems::AddedSearchWords(const QString &text)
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

void TSearchWordItems::Clear()
{
    m_items.clear();
}

void TSearchWordItems::PutSWR(int i, const TSearchWordRec &rec)
{
    m_items[i].rec = rec;
    m_items[i].compiled.reset();
}

void TSearchWordItems::SetAFlag(int i, TMySearchFlags flags)
{
    m_items[i].rec.flags = flags;
    m_items[i].compiled.reset();
}

void TSearchWordItems::SetASpan(int i, int span)
{
    m_items[i].rec.span = span;
    m_items[i].compiled.reset();
}

void TSearchWordItems::MarkChanged()
{
    for (Item &item : m_items)
        item.compiled.reset();
}

void TSearchWordItems::ClearHits()
{
    for (Item &item : m_items)
        item.rec.hits = 0;
}

const lxsearch::CompiledPattern &TSearchWordItems::Compiled(int i) const
{
    const Item &item = m_items[i];
    if (!item.compiled)
        item.compiled =
            lxsearch::CompiledPattern::compile(item.rec.second, item.rec.flags, item.rec.span);
    return *item.compiled;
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

qsizetype TSearchAndDoEngine::SearchAndDo(TSearchWordItems &items, int i)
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
    while (!m_enough && p.findNext(m_chars, m_length, from, *m_wordChars, &s, &e, &scratch)) {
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
