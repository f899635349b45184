#pragma once

// The buffer search engine: search items (the words to find, with their flags) and the engine
// that finds one item's matches in a prepared buffer of UTF-16 characters and hands each match
// to a handler. recaster's rule engine and the concordance scanner build on it.

#include "runtime/search/search_pattern.h"
#include "runtime/search/search_syntax.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One search word: its text as given and its search form, flags, span and hit count; for the
// concordancer also whether a line keeps the hit's extent, the word's own context words (their
// text and horizons, in words left and right) and whether the word holds a tag.
struct TSearchWordRec
{
    QString first;  // as given
    QString second; // the search form the engine matches (work form)
    TMySearchFlags flags = 0;
    int span = lxsearch::kDefaultSpan;
    std::int64_t hits = 0;
    bool store_extent = false;
    bool has_own_context_words = false;
    QString own_context_words;
    std::uint8_t own_context_left = 5;
    std::uint8_t own_context_right = 5;
    bool contains_a_tag = false;
};

// The running statistics of a search at a hit: element 0 the running words of the chunk before
// it, 1 to 4 the numbers of its sentence, paragraph, heading and section (from 1), 5 + k its
// word's place in that unit (from 1), and 10 + k the unit's size in words once it has ended.
struct TSearchStatsRec
{
    std::int32_t values[15];
    std::int32_t padding;
};
static_assert(sizeof(TSearchStatsRec) == 64);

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
    // The blanks in search word i as typed (a search word of two words has one).
    int GetSpacesInSW(int i) const;
    // Whether any item holds a tag (its contains-a-tag flag).
    bool AnyContainsATag() const;
    // The one search word to seek (-1: all of them).
    int SelectedIndex = -1;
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

    // Each search word's plain form (PlainSearchWord of the word as typed), in item order.
    QStringList ComputePlainSearchWords() const;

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

// The text searched for items that hold a tag: a UTF-16 copy of the text up to length
// characters (-1: up to its terminating zero), tags kept and every character below 32 a space,
// index for index with the text.
std::u16string CleanToTagOnOff(const char16_t *text, qsizetype length = -1);

// A search word as a reader would write it: the typed word without its wildcards ("*", "?",
// "#", "~"), each {CHR(n)} as its character, blanks at the ends cut. A word made only of
// wildcards gives an empty text.
QString PlainSearchWord(const QString &typed);

// The searches a list of search words plans: one per word, or one when a single word is chosen.
int SearchesPlannedCount(const TBaseSearchItems &items);
// The index of the first search word typed in as word (case kept), or -1.
int TypeInIndexOf(const TBaseSearchItems &items, const QString &word);

// Context words looked for around a hit: whether all are required, whether they must stand at
// the engine's required position, and that position's character offset in the window searched.
class TContextWordItems : public TBaseSearchItems
{
public:
    using TBaseSearchItems::TBaseSearchItems;
    bool RequireAll = false;
    bool ExactPosition = false;
    std::int32_t RequiredOffset = 0;
};

// Words whose presence around a hit drops it.
class TExclusionWordItems : public TBaseSearchItems
{
public:
    using TBaseSearchItems::TBaseSearchItems;
};

// Tag texts that a hit's tag context must hold.
class TTagContextWordItems : public TBaseSearchItems
{
public:
    using TBaseSearchItems::TBaseSearchItems;
};

class TAdditionalSearchAndDoEngine;

// The search words of a run, with the list and engine that search a word's own context words.
class TSearchWordItems : public TBaseSearchItems
{
public:
    explicit TSearchWordItems(std::uint32_t anLCID = 0, bool aSplit_SWs_at_slashes = false);
    ~TSearchWordItems() override;
    // A copy holds the words; its own-context list and engine start empty.
    TSearchWordItems(const TSearchWordItems &other);
    TSearchWordItems &operator=(const TSearchWordItems &other);
    TContextWordItems &OwnContextWords() { return *m_ownContext; }
    TAdditionalSearchAndDoEngine &OwnContextEngine();

private:
    std::unique_ptr<TContextWordItems> m_ownContext;
    std::unique_ptr<TAdditionalSearchAndDoEngine> m_ownEngine;
};

// One match as the engine reports it. Prepared for concordancing, a match also carries its
// place in the text in percent, the file byte where the chunk starts, and the statistics at it.
struct TSearchFound
{
    const char16_t *BufferStart = nullptr;
    const char16_t *Hit = nullptr;
    qsizetype CharIndex = 0; // from the buffer's start
    qsizetype HitLength = 0; // in characters (UTF-16 code units)
    int SearchWordIndex = -1;
    float Percent = 0;
    std::int64_t BufferByteOffset = 0;
    // The character offset the exact-position test of context words compares (CharIndex).
    std::int32_t ExactOffset = 0;
    TSearchStatsRec Stats{};
};

// Copies of finds (the context words found around one hit).
struct TSearchFoundHolder
{
    TSearchFound found;
};
class TSearchFoundList
{
public:
    explicit TSearchFoundList(bool owns = true) : m_owns(owns) {}
    void Add(const TSearchFound &f) { m_items.push_back(TSearchFoundHolder{f}); }
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    const TSearchFoundHolder &Item(int i) const { return m_items[std::size_t(i)]; }
    bool Owns() const { return m_owns; }

private:
    std::vector<TSearchFoundHolder> m_items;
    bool m_owns;
};

// The engine. PrepareFirst sets the buffer and the per-match handler; SearchAndDo runs one
// search item over the whole buffer, calling the handler for each match from left to right
// (matches do not overlap). The handler returns true to go on; false, or FoundEnough, ends the
// current search. The buffer is read only; it must outlive the search.
class TSearchAndDoEngine
{
public:
    using TOnSearchFound = std::function<bool(const TSearchFound &)>;
    // Told each time units end (element 10 + k above 0 for each kind k that ended there).
    using TOnSearchStats = std::function<void(const TSearchStatsRec &)>;

    explicit TSearchAndDoEngine(std::uint32_t anLCID);
    virtual ~TSearchAndDoEngine();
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

    // Concordancing: the chunk (validChars characters at text, 2 bytes each when wide, else
    // 8-bit in CodePage(), searched through a UTF-16 copy with the same indices)
    // with its kinds (kindsEnd: one past the last kind to read). Word boundaries come from the
    // kinds (a word character has 0x104 or is exactly 0x200), so characters made part of words
    // count. One walk of the kinds finds the word starts and the unit ends (kinds 0x8800 + 15,
    // 17, 19, 21: sentence, paragraph, heading, section) that give each match its statistics.
    void PrepareForConcordancing(const QString &fileName, const void *text,
                                 const std::uint16_t *kinds, const std::uint16_t *kindsEnd,
                                 std::int64_t textSize, std::int32_t validChars,
                                 std::int64_t fileBytePos, bool wide, bool skipPunctuation,
                                 TOnSearchFound onFound, TOnSearchStats onStats);
    bool Concordancing() const { return m_conc != nullptr; }
    bool SkipPunctuation() const { return m_skipPunctuation; }
    const QString &FileName() const { return m_fileName; }
    // Starts the current chunk's statistics again (before each search over it).
    void ClearChunkTextStats();
    // Starts a text: unit numbers from 1 and no words.
    void ClearTextStats();
    // The chunk's statistics go into the text's (its words into Global_OneFilesStats[0]).
    void CopyAChunkTextStats();
    // At the text's end, in its last chunk: tells the units that still hold words as ended
    // there, each with its number and size, as a unit end inside the text is told. May follow
    // each search of the chunk.
    void ReportOpenUnitEnds();
    // Tags found in the text (their numbers from 1); kept for the callers that ask.
    void SetArrayOfTagsFound(const std::vector<std::int32_t> &tags) { m_tagsFound = tags; }
    const std::vector<std::int32_t> &ArrayOfTagsFound() const { return m_tagsFound; }
    // The characters allowed inside words; the kinds of a prepared chunk already carry them.
    void HandleAllowables(const QString &allowables) { m_allowables = allowables; }
    const QString &Allowables() const { return m_allowables; }
    // The current search word's index (set before each search).
    int CurrentSearchWordIndex = 0;

private:
    struct ConcChunk;
    bool acceptedAt(qsizetype s, qsizetype e, const lxsearch::CompiledPattern &p) const;
    void fillFound(TSearchFound &hit) const;
    void reportUnitEndsBefore(qsizetype pos);

    std::uint32_t m_lcid;
    int m_codePage = 1252;
    const lxsearch::WordCharacters *m_wordChars;
    const char16_t *m_chars = nullptr;
    qsizetype m_length = 0;
    TOnSearchFound m_onFound;
    std::function<bool()> m_keepGoing;
    qsizetype m_keepGoingEvery = 1;
    bool m_enough = false;
    std::unique_ptr<ConcChunk> m_conc;
    QString m_fileName;
    QString m_allowables;
    std::vector<std::int32_t> m_tagsFound;
    bool m_skipPunctuation = false;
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
