#pragma once

// What the concordance needs of a saved word list (the reference corpus list of a holder).
// The word-list layer implements it; the concordance holds one and never includes that layer.

#include "runtime/lists/work_lx_base.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

class TConcordanceWordLists
{
public:
    virtual ~TConcordanceWordLists() = default;

    // Loads a saved word list; false when it cannot be read.
    [[nodiscard]] virtual bool LoadSavedWordList(const QString &fileName) = 0;
    // Entries of the main list (kind 0).
    virtual int MainListCount() const = 0;
    // The index of the word in the main list, or -1.
    virtual int FindWord(const QString &word) const = 0;
    // The word's frequency corrected for the list's running words.
    virtual double CorrectedFrequency(int index) const = 0;
    // The frequency rank the main list keeps for the entry.
    virtual int Rank(int index) const = 0;
    virtual QString EntryWord(int index) const = 0;
    virtual int EntryTexts(int index) const = 0;
    virtual std::int64_t EntryFrequency(int index) const = 0;
    // The list's running words; RecountRunningWords counts them again and gives the count.
    virtual std::int64_t RunningWords() const = 0;
    virtual std::int64_t RecountRunningWords() = 0;
};

// Makes an empty word list for a concordance holder, handing it the holder's event that finds
// the centre of the main form. The program gives one to the holder.
using TConcordanceWordListsLoader =
    std::function<std::unique_ptr<TConcordanceWordLists>(const TGetCentreOfMainFormEvent &)>;
