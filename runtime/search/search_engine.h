#pragma once

// The buffer search engine: search items (the words to find, with their flags) and the engine
// that finds one item's matches in a prepared buffer of UTF-16 characters and hands each match
// to a handler. recaster's rule engine and the concordance scanner build on it.

#include "runtime/search/search_pattern.h"
#include "runtime/search/search_syntax.h"

#include <QIODevice>
#include <QList>
#include <QString>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>

// One search word: its text as given and its search form, flags, span and hit count.
struct TSearchWordRec
{
    QString first;  // as given
    QString second; // the search form the engine matches (work form)
    TMySearchFlags flags = 0;
    int span = lxsearch::kDefaultSpan;
    std::int64_t hits = 0;
};

// The search items: an ordered list of search words. Each item's compiled form is made on
// first use and dropped when the item or the list is marked as changed. The base of every
// search item list (search words, context words, exclusion words, tag context words).
class TBaseSearchItems
{
public:
    // aSplit_SWs_at_slashes: AddedSearchWords splits its text at "/" into several words.
    explicit TBaseSearchItems(std::uint32_t anLCID = 0, bool aSplit_SWs_at_slashes = false);
    virtual ~TBaseSearchItems() = default;

    // Adds the text as one search word (or one per "/"-separated part); empty parts are
    // skipped. Returns whether any word was added.
    bool AddedSearchWords(const QString &text);
    int Count() const { return static_cast<int>(m_items.size()); }
    virtual void Clear();
    const TSearchWordRec &GetSWR(int i) const { return m_items[i].rec; }
    void PutSWR(int i, const TSearchWordRec &rec);
    QString TypedInWord(int i) const { return m_items[i].rec.first; }
    void SetAFlag(int i, TMySearchFlags flags);
    void SetASpan(int i, int span);
    void MarkChanged();
    void ClearHits();
    void AddHits(int i, std::int64_t n) { m_items[i].rec.hits += n; }
    std::uint32_t LCID() const { return m_lcid; }

    const lxsearch::CompiledPattern &Compiled(int i) const;

    // Stream form: int32 count; per item the word as given and its search form (WriteAString),
    // the flags (byte), the span (int32) and the hits (int64). Reading replaces the items and
    // fails, leaving the list empty, on a short or damaged stream.
    [[nodiscard]] bool SaveToStream(QIODevice &s) const;
    [[nodiscard]] bool ReadFromStream(QIODevice &s);

private:
    struct Item
    {
        TSearchWordRec rec;
        mutable std::optional<lxsearch::CompiledPattern> compiled;
    };
    QList<Item> m_items;
    std::uint32_t m_lcid;
    bool m_split;
};

// The search words of a run.
class TSearchWordItems : public TBaseSearchItems
{
public:
    using TBaseSearchItems::TBaseSearchItems;
};

// One match as the engine reports it.
struct TSearchFound
{
    const char16_t *BufferStart = nullptr;
    const char16_t *Hit = nullptr;
    qsizetype CharIndex = 0; // from the buffer's start
    qsizetype HitLength = 0; // in characters (UTF-16 code units)
    int SearchWordIndex = -1;
};

// The engine. PrepareFirst sets the buffer and the per-match handler; SearchAndDo runs one
// search item over the whole buffer, calling the handler for each match from left to right
// (matches do not overlap). The handler returns true to go on; false, or FoundEnough, ends the
// current search. The buffer is read only; it must outlive the search.
class TSearchAndDoEngine
{
public:
    using TOnSearchFound = std::function<bool(const TSearchFound &)>;

    explicit TSearchAndDoEngine(std::uint32_t anLCID);
    virtual ~TSearchAndDoEngine() = default;
    TSearchAndDoEngine(const TSearchAndDoEngine &) = delete;
    TSearchAndDoEngine &operator=(const TSearchAndDoEngine &) = delete;

    // length -1: up to the first NUL character.
    void PrepareFirst(const char16_t *chars, qsizetype length, TOnSearchFound onFound);
    // Runs item i; returns its number of matches (also added to the item's hits).
    qsizetype SearchAndDo(TBaseSearchItems &items, int i);
    // Runs every item: each finds the matches SearchAndDo finds for it. Items that begin with
    // a literal are run together in one pass over the buffer, their matches reported in the
    // order of their starts (in the items' order at one start); the others follow one by one.
    // A handler answering false, FoundEnough or the keep-going question ends the whole run.
    // Returns the number of matches (each also added to its item's hits).
    qsizetype SearchAndDoAll(TBaseSearchItems &items);
    void FoundEnough() { m_enough = true; }
    // Asked each time a search has looked at about every more units of the buffer, also where
    // nothing is found; false ends the current search like FoundEnough. Empty: never asked.
    void SetKeepGoing(std::function<bool()> keepGoing, qsizetype every = qsizetype(1) << 18)
    {
        m_keepGoing = std::move(keepGoing);
        m_keepGoingEvery = std::max<qsizetype>(every, 1);
    }

    std::uint32_t LCID() const { return m_lcid; }
    int CodePage() const { return m_codePage; }
    void SetCodePage(int codePage) { m_codePage = codePage; }
    const lxsearch::WordCharacters &WordChars() const { return *m_wordChars; }

private:
    std::uint32_t m_lcid;
    int m_codePage = 1252;
    const lxsearch::WordCharacters *m_wordChars;
    const char16_t *m_chars = nullptr;
    qsizetype m_length = 0;
    TOnSearchFound m_onFound;
    std::function<bool()> m_keepGoing;
    qsizetype m_keepGoingEvery = 1;
    bool m_enough = false;
};

// An engine for the words looked for around a hit (context and exclusion words): the main
// engine's search over the window it is prepared on, the position relative to the hit that a
// context word must have, and the text format of the window.
class TAdditionalSearchAndDoEngine : public TSearchAndDoEngine
{
public:
    TAdditionalSearchAndDoEngine(bool anAdditional, std::uint32_t anLCID);

    bool IsAdditional() const { return m_additional; }
    // The required position of a context word relative to the hit, in words; 0 for any.
    void SetContext_exact_gap_required(std::int32_t gap) { m_exactGap = gap; }
    std::int32_t Context_exact_gap_required() const { return m_exactGap; }
    // The text format of the window searched (4 for UTF-16 text with tags cleaned).
    void SetTextFormat(std::uint8_t format) { m_format = format; }
    std::uint8_t TextFormat() const { return m_format; }

private:
    bool m_additional;
    std::int32_t m_exactGap = 0;
    std::uint8_t m_format = 0;
};
