#pragma once

// The word tree of a word-list run and the scanner that feeds it. Every word of the texts read
// goes into one tree that counts its frequency, its texts and its occurrences per byte
// division of the corpus, while the token loop counts sentences, paragraphs, headings,
// sections, numbers, word lengths and the standardised type/token ratio of each text. At the
// end an in-order walk filters the words, passes them through the user's filter and makes the
// entries of the main word list.
//
// Items are found through a hash of their key, so that counting a token is one hash look-up;
// they are sorted for the walk (the balanced tree holds them only once tag numbers take part
// in the comparison).

#include "model/file_buf_handler.h"
#include "model/general_trees.h"
#include "model/stats_unit.h"
#include "platform/system/user_filter.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class T_WholeVocablerHolder;
class TLXVocabler;
class TTextTagHandler;

// The word-list tag treatments of the text settings.
enum class TVocablerTagTreatment : std::uint8_t {
    ignore_tags,   // the word alone
    tag_as_prefix, // the word, with its tag kept as the prefix
    tag_as_word,   // the tag text stands for the word
    tagged_only,   // as 1, and once tags were met only tagged words count
};

using lx::VocablerChangeWordFunction;
// A filter result longer than this (in units) counts as null.
inline constexpr int kMaxFilteredWordUnits = 4096;

// One distinct word. Items and their texts live in the tree's arena; the fields a counted
// token touches come first, and the division counts and the word's units follow the item in
// the same block, so that finding and counting a word reads one or two cache lines.
struct TVocablerItem
{
    std::uint64_t hash = 0; // of word and prefix
    void *word = nullptr;   // zero-ended, 8-bit or UTF-16 as the tree is
    // Units of word and prefix.
    std::int32_t word_units = 0;
    std::int32_t prefix_units = 0;
    std::int64_t freq = 0;
    std::int64_t last_running_word = 0;
    std::int32_t last_text = 0;
    std::int32_t texts = 0;
    std::int32_t *divisions = nullptr; // one count per byte division of the corpus
    std::int32_t division_count = 0;
    std::uint16_t tag_number = 65535;
    bool seed = false;
    void *prefix = nullptr;
    void *suffix = nullptr;
};

// Memory for a run's items and texts, carved from blocks kept while the run lasts: a batch
// run makes a list per text, and each word would otherwise cost several allocations.
class TVocablerArena
{
public:
    // Zeroed bytes, aligned for any item field.
    void *Take(std::size_t bytes);
    // Everything taken is given up; the ordinary blocks are kept for reuse.
    void Reset();

private:
    static constexpr std::size_t kBlockBytes = std::size_t(256) * 1024;
    struct Block
    {
        std::unique_ptr<std::byte[]> bytes;
        std::size_t size = 0;
    };
    std::vector<Block> fBlocks; // ordinary blocks, the one in use last
    std::vector<Block> fLarge;  // one per request too large for a block
    std::size_t fInUse = 0;     // blocks of fBlocks in use
    std::size_t fOffset = 0;    // used bytes of the block in use
};

// The thirteen per-text counters, cleared at each text start.
struct TVocablerTextCounters
{
    std::int32_t current_division = -1; // -1: none
    std::int32_t types_in_text = 0;
    std::int32_t types_in_chunk = 0;
    std::int32_t text_number = 0;
    std::int32_t spare = 0;
    std::int64_t chunk_start = 0;
    std::int32_t words_in_chunk = 0;
    std::int64_t numbers = 0;
    std::int64_t tokens = 0;
    std::array<std::int64_t, 4> unit_end{}; // tokens at the last end of units 1 to 4
};

// Adds one value to a count, mean and sum-of-squares triple of a statistics record by the
// running formula: n' = n + 1; M2 += (x - mean)^2 n / n'; mean = (n mean + x) / n'.
void AddToRunningTriple(TOne_text_stats_rec &rec, int offset, double x);

// Whether the locale's script writes with combining characters (Arabic, Hebrew, Indic, Thai,
// Lao, Tibetan, Khmer, Myanmar and Vietnamese).
bool LanguageHasCombiningCharacters(std::uint32_t lcid);

class TVocablerParentTree : public TLXGeneralTree
{
public:
    // A missing list is a fatal assertion ("No eldest sister").
    TVocablerParentTree(T_WholeVocablerHolder *holder, TLXVocabler *eldest,
                        const TOne_text_stats_rec &overall);
    // Frees the items, then closes the user filter.
    ~TVocablerParentTree() override;

    void SetTreeInUnicode(bool value) override { TLXGeneralTree::SetTreeInUnicode(value); }

    T_WholeVocablerHolder *Holder() const { return fHolder; }
    TLXVocabler *MainList() const { return fList; }
    std::uint32_t Lcid() const { return fLcid; }

    TOne_text_stats_rec overall_stats;
    TOne_text_stats_rec one_text_stats;
    // The filter is loaded and has its export.
    bool user_filter_active = false;

protected:
    T_WholeVocablerHolder *fHolder;
    TLXVocabler *fList;
    std::uint32_t fLcid;
    lx::UserFilterLibrary fFilterLibrary;
};

class TIndexHandler;

class TVocablerTree final : public TVocablerParentTree
{
public:
    // divisions: the ends of the byte divisions of the corpus (one division when empty).
    TVocablerTree(T_WholeVocablerHolder *holder, TLXVocabler *mainList,
                  const TOne_text_stats_rec &overall, std::vector<std::int64_t> divisions);
    ~TVocablerTree() override;

    // Virtual operations of the tree.
    void ConvertTreeToUnicode() override;
    void SetTreeInUnicode(bool value) override;
    void ReplaceWithUnicode(anything_ptr &item) override;
    void Do_Found_Match(anything_ptr &item) override;
    void Do_In_Order(anything_ptr &item) override;
    void Do_Deleting(anything_ptr &item) override;
    int CompareItems(const void *a, const void *b) override;
    void Seed_Tree() override;

    // Copies the chunk's tags-found array.
    void SetArrayOfTagsFound(const std::array<std::int32_t, 8> &found) { tags_found = found; }
    // The token loop over one chunk: buffer (8-bit or UTF-16 by wide) with one kind per
    // character, length characters, the chunk's position in the text. True; a panic state of
    // 2 or more ends it early.
    bool Processed_Buffer(void *buffer, std::uint16_t *kinds, std::int32_t length,
                          std::int64_t bufferPos, bool wide);
    // The division of a corpus position, -1 when none; it becomes the current division.
    std::int32_t CorrectDivision(std::int64_t position);
    // Empties the tree and seeds it again (between the lists of a batch).
    void ClearAndSeed();
    // While words are found through the hash index, the items wait outside the balanced tree
    // in the order they came, and a walk sorts them; once tag numbers take part in the
    // comparison (the hash cannot find such matches), they go into the tree in that order
    // and stay there. These stand for the tree's own count, walks and clearing.
    std::int64_t Count() const;
    void Traverse();
    void Traverse(const TDo_Something &callback);
    void Clear();
    // Clears the per-text counters and the per-text record, and sets the text number.
    void StartText(std::int32_t textNumber);

    // Run-wide counts.
    std::int64_t running_words = 0; // the holder's running words, 64-bit
    std::int64_t text_start_position = 0;
    // Source bytes per character of the current chunk, for corpus positions.
    double bytes_per_unit = 1;
    TVocablerTextCounters counters;
    std::array<std::int32_t, 8> tags_found{};
    std::int32_t chunk_number = 0;
    bool tags_met = false;
    bool compare_with_tag_numbers = false;
    TVocablerTagTreatment tag_treatment = TVocablerTagTreatment::ignore_tags;
    std::uint8_t case_option = 0;
    std::int32_t sttr_basis = 0;
    int code_page = 1252;
    // What the run was told about the user filter when it could not be used (empty: nothing).
    QString filter_note;
    // Set for a run that makes an index: every counted word goes to it instead of the tree.
    TIndexHandler *index_handler = nullptr;
    // The words found by the filter's renaming in the current walk.
    std::int64_t filter_merged = 0;

private:
    struct Limits
    {
        int min_length = 1;
        int max_length = 0; // below 1: none
        bool exact_length = false;
        bool numbers_as_words = false;
        std::int64_t min_freq = 1;
        std::int64_t max_freq = 0; // below 1: none
        std::int32_t min_texts = 1;
        std::int32_t max_texts = 0; // below 1: none
    };
    template <typename C>
    void processBuffer(C *text, std::uint16_t *kinds, std::int32_t length, std::int64_t bufferPos);
    void handleMarker(std::uint16_t code);
    void recordUnit(int unit);
    // Adds the chunk's words per length to the text's record.
    void flushLengthCounts();
    // Files a new item in the tree or beside it; false when the tree found its key.
    bool addItem(TVocablerItem *item);
    // The items in any order.
    template <typename F> void forEachItem(F &&f);
    // The items outside the tree go into it in the order they came.
    void moveItemsIntoTree();
    // A word's first units packed high first, for sorting.
    std::uint64_t leadingUnits(const void *text) const;
    void addWord(const void *word, int units, const void *tag, int tagUnits,
                 std::uint16_t tagNumber, std::int64_t position);
    // Files the word in the index (the body is in vocabler_tree_index.cpp).
    void indexWord(const void *word, int units, bool wide, std::uint8_t marker,
                   std::int64_t position);
    TVocablerItem *newItem(const void *word, int units, const void *tag, int tagUnits,
                           std::uint16_t tagNumber);
    void *copyText(const void *text, int units);
    // The shared empty text of the tree's width.
    void *emptyText() const;
    void loadUserFilter();
    void rebuildIndex();
    // The hash index: open addressing over the items' hashes.
    static std::uint64_t hashOf(const void *word, int wordBytes, const void *tag, int tagBytes);
    TVocablerItem *findIndexed(std::uint64_t hash, const void *word, int units, const void *tag,
                               int tagUnits) const;
    void insertIndexed(TVocablerItem *item);
    void clearIndex();
    QString textOf(const void *text) const;
    // Whether the item's word passes the filter; may rename it.
    bool filtered(TVocablerItem &item, QString &word);

    std::vector<std::int64_t> fDivisions;
    // The division last found and its span of positions [from, to).
    std::int32_t fDivisionAt = -1;
    std::int64_t fDivisionFrom = 0;
    std::int64_t fDivisionTo = 0;
    struct IndexSlot
    {
        std::uint64_t hash = 0;
        TVocablerItem *item = nullptr;
    };
    std::vector<IndexSlot> fSlots;
    std::size_t fUsedSlots = 0;
    Limits fLimits;
    bool fInHeading = false;
    VocablerChangeWordFunction fFilter = nullptr;
    // The entries made so far by the walk, by word and prefix (while a filter renames).
    std::unordered_map<std::string, int> fMade;
    std::uint32_t fYieldTick = 0;
    ThrottledYield fYield{20};
    TVocablerArena fArena;
    // The items outside the balanced tree, in the order they came (seeds first).
    std::vector<TVocablerItem *> fItems;
    bool fInTree = false;
    // The walk's scratch: an item's division counts, and the empty text as the walk gives it
    // (for the tree's width, fEmptyTextMode: 0 8-bit, 1 UTF-16, -1 not yet made).
    std::vector<double> fCounts;
    QString fEmptyText;
    int fEmptyTextMode = -1;
    // Words per length (0 to 50) counted in the current chunk, added to the text's record at
    // the chunk's end.
    std::array<std::int64_t, 51> fLengthCounts{};
    // Where a new item's word lies in its block.
    std::size_t inlineWordAt() const;
    // Counts a token of a word already met (Do_Found_Match without the tree's node).
    void countFound(TVocablerItem *item);
};

class TVocablerBufferProcessor : public TBufferProcessor
{
public:
    TVocablerBufferProcessor(T_WholeVocablerHolder *holder, const QString &fullFilename,
                             const TChosenFileDetailsFullRec &details, TLantrovexList listKind,
                             bool combiningCharacters, bool firstFile, TVocablerTree *tree,
                             TTextTagHandler *tagHandler, std::int64_t bytesReadSoFar);

    void NoteCurrentFile() override;
    void HandleTextStatsAtEndOfBuffer(std::int32_t thisChunk, std::int32_t chunksExpected) override
    {
        TBufferProcessor::HandleTextStatsAtEndOfBuffer(thisChunk, chunksExpected);
    }
    std::int32_t SetupTheBuffer() override;
    bool ProcessAChunkOfFile(std::int32_t fileNum, std::int32_t chunk,
                             std::int32_t lastChunk) override;
    // The text's format is known: the main list and the tree follow a UTF-16 text.
    void UnicodeDeterminedMatchTo(TLXFileFormat format);

private:
    // Capitalises a chunk that is all ASCII in place (outside Turkic languages); false when
    // the chunk needs the language's capitalising.
    bool capitalisedAscii();

    T_WholeVocablerHolder *fVH;
    TVocablerTree *fTree;
    bool fCutLowerCase = false;
};

// Objects owned while a word list is filled from an index.
class TIndexLemmasToAdd
{
public:
    void Add(std::unique_ptr<TVocablerItem> item) { fItems.push_back(std::move(item)); }
    void Clear() { fItems.clear(); }
    int Count() const { return int(fItems.size()); }

private:
    std::vector<std::unique_ptr<TVocablerItem>> fItems;
};
