#include "model/main_word_finder.h"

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
    m_first.clear();
    m_words.clear();
    m_firstOf.clear();
    m_byHalves = searchesByHalves(list);
    m_direct = usesBaseFindWord(list) && (!m_byHalves || ignoreCase || inAscendingOrder(list));
    if (!m_direct)
        return;
    m_first.reserve(list.Count());
    m_words.reserve(size_t(list.Count()));
    if (!ignoreCase)
        m_firstOf.assign(size_t(list.Count()), -1);
    for (int i = 0; i < list.Count(); ++i) {
        const TLXBaseListObject *e = list.Get(i);
        if (!e)
            continue;
        QString word = ignoreCase ? CaseFolded(e->MainWordOnly()) : e->MainWordOnly();
        // The first place keeps the word.
        const auto it = m_first.constFind(QStringView(word));
        if (it != m_first.constEnd()) {
            if (!ignoreCase)
                m_firstOf[size_t(i)] = it.value();
            continue;
        }
        m_words.push_back(std::move(word));
        m_first.insert(QStringView(m_words.back()), i);
        if (!ignoreCase)
            m_firstOf[size_t(i)] = i;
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

bool TMainWordFinder::AnswersFirstPlace(const TLXSister &list)
{
    return usesBaseFindWord(list) && (!searchesByHalves(list) || inAscendingOrder(list));
}

int TMainWordFinder::Find(QStringView word) const
{
    if (!m_list)
        return -1;
    if (!m_direct)
        return m_list->Find_WordStr(word.toString(), m_ignoreCase);
    const QString folded = m_ignoreCase ? CaseFolded(word) : QString();
    const int first = m_first.value(m_ignoreCase ? QStringView(folded) : word, -1);
    if (first < 0)
        return -1;
    // A place emptied since, or a search by halves with case ignored: the list answers.
    if ((m_ignoreCase && m_byHalves) || !m_list->Get(first))
        return m_list->Find_WordStr(word.toString(), m_ignoreCase);
    return first;
}
