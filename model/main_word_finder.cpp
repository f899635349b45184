#include "model/main_word_finder.h"

#include "platform/system/large_buffers.h"

#include <QChar>

// Why the hash answers as the list does. Entry by entry, the list gives the first place whose
// word equals the word (as QString compares, with or without case). By halves, it finds the
// first place that does not sort before the word and looks from there for an equal word,
// going on while the words still sort equal to it. When the list really is in that order, the
// places holding the very word all sort equal to it and lie together from there on, so the
// first of them is the answer: the hash's. Whether the list is in order is checked once, on
// neighbouring words; a list that only claims to be is always asked itself. With case
// ignored, words equal but for case need not sort together, so the list is asked whenever
// the hash holds the folded word; a word whose folded form no entry has is found by neither.

namespace {

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wpmf-conversions"
#pragma GCC diagnostic ignored "-Wpedantic"
// Whether a look-up on the list reaches TLXSister::Find_Word (GCC's bound member function
// extension tells); other compilers cannot tell, and the finder then always asks the list.
bool usesBaseFindWord(const TLXSister &list)
{
    using FindWord = int (*)(const TLXSister *, const QString &, bool);
    return FindWord(list.*(&TLXSister::Find_Word)) == FindWord(&TLXSister::Find_Word);
}
#pragma GCC diagnostic pop
#else
bool usesBaseFindWord(const TLXSister &)
{
    return false;
}
#endif

// The condition under which TLXSister::Find_Word searches by halves.
bool searchesByHalves(const TLXSister &list)
{
    const TListSortBlock &b = list.SortBlock();
    return b.whole_list_ascending && b.main_sort_by_word && list.SortSystem(0) == 0 &&
           list.SortLevelAscending(0);
}

// Whether no word sorts after the next one, empty places aside.
bool inAscendingOrder(const TLXSister &list)
{
    QString previous;
    bool first = true;
    for (int i = 0; i < list.Count(); ++i) {
        const TLXBaseListObject *e = list.Get(i);
        if (!e)
            continue;
        QString word = e->MainWordOnly();
        if (!first && list.CompareMainWords(previous, word) > 0)
            return false;
        previous = std::move(word);
        first = false;
    }
    return true;
}

} // namespace

QString TMainWordFinder::CaseFolded(QStringView word)
{
    QString out;
    out.reserve(word.size());
    const qsizetype n = word.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = word[i];
        if (c.isHighSurrogate() && i + 1 < n && word[i + 1].isLowSurrogate()) {
            const char32_t folded = QChar::toCaseFolded(QChar::surrogateToUcs4(c, word[i + 1]));
            if (QChar::requiresSurrogates(folded)) {
                out.append(QChar(QChar::highSurrogate(folded)));
                out.append(QChar(QChar::lowSurrogate(folded)));
            } else {
                out.append(QChar(folded));
            }
            ++i;
        } else {
            out.append(QChar(QChar::toCaseFolded(c.unicode())));
        }
    }
    return out;
}

void TMainWordFinder::Build(const TLXSister &list, bool ignoreCase)
{
    m_list = &list;
    m_ignoreCase = ignoreCase;
    m_keys.clear();
    m_slots.clear();
    m_pool.clear();
    m_firstOf.clear();
    m_byHalves = searchesByHalves(list);
    m_direct = usesBaseFindWord(list) && (!m_byHalves || ignoreCase || inAscendingOrder(list));
    if (!m_direct)
        return;
    // Each place's word (folded when case is ignored). The pool holds them all: it is sized
    // first, so the views into it stay valid.
    const auto keyOf = [ignoreCase](const TLXBaseListObject &e) {
        return ignoreCase ? CaseFolded(e.MainWordOnly()) : e.MainWordOnly();
    };
    qsizetype units = 0;
    for (int i = 0; i < list.Count(); ++i)
        if (const TLXBaseListObject *e = list.Get(i))
            units += keyOf(*e).size();
    // Large tables are written once from the start: whole huge pages spare a fault per page.
    lx::ReserveHugePages(m_pool, units);
    std::size_t slots = 16;
    while (slots < 2 * std::size_t(list.Count()))
        slots *= 2;
    m_mask = slots - 1;
    lx::ReserveHugePages(m_slots, slots);
    m_slots.assign(slots, 0);
    lx::ReserveHugePages(m_keys, std::size_t(list.Count()));
    if (!ignoreCase) {
        lx::ReserveHugePages(m_firstOf, size_t(list.Count()));
        m_firstOf.assign(size_t(list.Count()), -1);
    }
    for (int i = 0; i < list.Count(); ++i) {
        const TLXBaseListObject *e = list.Get(i);
        if (!e)
            continue;
        const QString word = keyOf(*e);
        // The first place keeps the word.
        std::uint32_t &slot = m_slots[SlotOf(word)];
        if (slot != 0) {
            if (!ignoreCase)
                m_firstOf[size_t(i)] = m_keys[slot - 1].place;
            continue;
        }
        m_keys.push_back(Key{m_pool.size(), word.size(), i});
        m_pool.append(word);
        slot = std::uint32_t(m_keys.size());
        if (!ignoreCase)
            m_firstOf[size_t(i)] = i;
    }
}

std::size_t TMainWordFinder::SlotOf(QStringView word) const
{
    const QStringView pool(m_pool);
    for (std::size_t s = qHash(word, 0) & m_mask;; s = (s + 1) & m_mask) {
        const std::uint32_t k = m_slots[s];
        if (k == 0)
            return s;
        const Key &key = m_keys[k - 1];
        if (key.size == word.size() && pool.sliced(key.at, key.size) == word)
            return s;
    }
}

int TMainWordFinder::FirstPlaceOf(int i) const
{
    if (!m_list)
        return -1;
    const TLXBaseListObject *e = m_list->Get(i);
    if (!e)
        return -1;
    if (m_direct && !m_ignoreCase && size_t(i) < m_firstOf.size()) {
        const int first = m_firstOf[size_t(i)];
        if (m_list->Get(first))
            return first;
    }
    return Find(e->MainWordOnly());
}

bool TMainWordFinder::AnswersFirstPlace(const TLXSister &list, bool inOrder)
{
    return usesBaseFindWord(list) && (!searchesByHalves(list) || inOrder || inAscendingOrder(list));
}

int TMainWordFinder::Find(QStringView word) const
{
    if (!m_list)
        return -1;
    if (!m_direct)
        return m_list->Find_WordStr(word.toString(), m_ignoreCase);
    const QString folded = m_ignoreCase ? CaseFolded(word) : QString();
    const int first = FirstOf(m_ignoreCase ? QStringView(folded) : word);
    if (first < 0)
        return -1;
    // A place emptied since, or a search by halves with case ignored: the list answers.
    if ((m_ignoreCase && m_byHalves) || !m_list->Get(first))
        return m_list->Find_WordStr(word.toString(), m_ignoreCase);
    return first;
}
