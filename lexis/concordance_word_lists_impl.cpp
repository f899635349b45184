#include "lexis/concordance_word_lists_impl.h"

#include "model/stats_unit.h"

TVocablerWordLists::TVocablerWordLists(const TGetCentreOfMainFormEvent &aOnCentreOfMainForm)
    : m_holder(std::make_unique<T_WholeVocablerHolder>(aOnCentreOfMainForm))
{
}

bool TVocablerWordLists::LoadSavedWordList(const QString &fileName)
{
    if (!m_holder->ReadWholeFromFile(fileName, 0).ok)
        return false;
    TLXVocabler *words = list();
    if (!words)
        return false;
    words->SetSortSettingsToDefault(false);
    words->DoASort(-1, 0, words->Count() - 1);
    // The ranks are kept by entry index, so they are taken in the order the look-ups use.
    words->DoAnyFreqSorting();
    return m_holder->ComputedRankOrdersOfWords();
}

int TVocablerWordLists::MainListCount() const
{
    return list() ? list()->Count() : 0;
}

int TVocablerWordLists::FindWord(const QString &word) const
{
    if (!list())
        return -1;
    const int found = list()->Find_WordStr(word, m_holder->vocabler_settings.case_sensitive == 0);
    return found >= 0 ? found : -1;
}

double TVocablerWordLists::CorrectedFrequency(int index) const
{
    return list() ? double(list()->CorrectFreq(index, true)) : 0.0;
}

int TVocablerWordLists::Rank(int index) const
{
    const TLXVocabler *words = list();
    if (!words || index < 0 || size_t(index) >= words->fRankOrders.size())
        return -1;
    return words->fRankOrders[size_t(index)];
}

QString TVocablerWordLists::EntryWord(int index) const
{
    const TVocablerEntry *e = list() ? list()->At(index) : nullptr;
    return e ? e->data.word : QString();
}

int TVocablerWordLists::EntryTexts(int index) const
{
    if (!list())
        return 0;
    std::int32_t row = index;
    return list()->VocablerData(false, row).n_texts;
}

std::int64_t TVocablerWordLists::EntryFrequency(int index) const
{
    if (!list())
        return 0;
    std::int32_t row = index;
    return list()->VocablerData(false, row).freq;
}

std::int64_t TVocablerWordLists::RunningWords() const
{
    const TLXStatsList *stats = m_holder->StatsList();
    return stats ? stats->Overall_stats.Int(lxstats::FileTokens) : 0;
}

std::int64_t TVocablerWordLists::RecountRunningWords()
{
    if (!list() || !m_holder->StatsList())
        return 0;
    list()->RecomputeTokens();
    return m_holder->StatsList()->Overall_stats.Int(lxstats::RecountedTokens);
}

std::unique_ptr<TConcordanceWordLists>
MakeVocablerWordLists(const TGetCentreOfMainFormEvent &aOnCentreOfMainForm)
{
    return std::make_unique<TVocablerWordLists>(aOnCentreOfMainForm);
}
