#pragma once

// A look-up of main words built once over a list: each answer is the one the list's own
// Find_WordStr gives, found through a hash instead of a search by halves with a locale
// comparison per step.

#include "runtime/lists/work_lx_base.h"

#include <QString>
#include <QStringView>

#include <cstddef>
#include <cstdint>
#include <vector>

class TMainWordFinder
{
public:
    TMainWordFinder() = default;
    TMainWordFinder(const TLXSister &list, bool ignoreCase) { Build(list, ignoreCase); }
    TMainWordFinder(const TMainWordFinder &) = delete;
    TMainWordFinder &operator=(const TMainWordFinder &) = delete;

    // Takes the list's words as they stand. The finder answers for the list while its
    // entries keep their words and places; a place emptied since (a join) is allowed.
    void Build(const TLXSister &list, bool ignoreCase);
    // What list.Find_WordStr(word, ignoreCase) answers: the entry's index, or -1.
    int Find(QStringView word) const;
    // What Find answers for the word of the list's place i (-1 for an empty place): without
    // a look-up when answers come from the hash and case is kept.
    int FirstPlaceOf(int i) const;
    // Whether answers come from the hash (false: every look-up asks the list itself).
    bool Direct() const { return m_direct; }
    // Whether list.Find_WordStr(word, false) gives the first place that holds word exactly,
    // for every word (checked as Build does, without building). inOrder: the caller has seen
    // that no word sorts after the next one, so the order is not checked again.
    static bool AnswersFirstPlace(const TLXSister &list, bool inOrder = false);
    const TLXSister *List() const { return m_list; }

    // A word's characters case-folded one code point at a time: two words are equal as
    // QString's case-insensitive comparison says exactly when these are equal.
    static QString CaseFolded(QStringView word);

private:
    const TLXSister *m_list = nullptr;
    bool m_ignoreCase = false;
    bool m_direct = false;
    // Whether the list's search goes by halves; with case ignored a word found in the hash
    // is then looked up by the list (the hash still proves a word absent).
    bool m_byHalves = false;
    // Exact words (case-folded ones with case ignored) to the first place that holds them: an
    // open-addressing table of indices + 1 into m_keys (0: a free slot), whose words are
    // stretches of the pool.
    struct Key
    {
        qsizetype at = 0;
        qsizetype size = 0;
        int place = -1;
    };
    std::vector<Key> m_keys;
    std::vector<std::uint32_t> m_slots;
    std::size_t m_mask = 0;
    // The slot of the word: the one holding it, or the free one where it would go.
    std::size_t SlotOf(QStringView word) const;
    int FirstOf(QStringView word) const
    {
        const std::uint32_t k = m_slots.empty() ? 0 : m_slots[SlotOf(word)];
        return k ? m_keys[k - 1].place : -1;
    }
    // With case kept, the first place of the word of each place (-1: empty).
    std::vector<int> m_firstOf;
    // The characters of the distinct words (or their folded forms) one after another, which
    // the views above read; sized once, so they never move.
    QString m_pool;
};
