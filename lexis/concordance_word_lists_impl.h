#pragma once

// The word list a concordance reads ranks, frequencies and running words from: a saved word
// list read into a word-list holder, behind the interface the concordance declares.

#include "concordance/concordance_word_lists.h"
#include "lexis/vocabler_holder.h"

#include <memory>

class TVocablerWordLists final : public TConcordanceWordLists
{
public:
    explicit TVocablerWordLists(const TGetCentreOfMainFormEvent &aOnCentreOfMainForm);

    // Reads the word list (as the word-list tool's file), gives its main list ranks by
    // frequency and puts it in alphabetical ascending order for the look-ups.
    [[nodiscard]] bool LoadSavedWordList(const QString &fileName) override;
    int MainListCount() const override;
    // Ignores case unless the word list kept it.
    int FindWord(const QString &word) const override;
    // The entry's frequency with the forms joined to it.
    double CorrectedFrequency(int index) const override;
    // The entry's place in the frequency order, counted from 0; -1 outside the list.
    int Rank(int index) const override;
    QString EntryWord(int index) const override;
    int EntryTexts(int index) const override;
    std::int64_t EntryFrequency(int index) const override;
    std::int64_t RunningWords() const override;
    std::int64_t RecountRunningWords() override;

    const T_WholeVocablerHolder &Holder() const { return *m_holder; }

private:
    TLXVocabler *list() const { return m_holder->MainListOfKind(lxlist::WordList); }
    std::unique_ptr<T_WholeVocablerHolder> m_holder;
};

// The loader the program gives a concordance holder.
std::unique_ptr<TConcordanceWordLists>
MakeVocablerWordLists(const TGetCentreOfMainFormEvent &aOnCentreOfMainForm);
