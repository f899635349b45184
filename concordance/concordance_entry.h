#pragma once

// One concordance line: a hit of a search word in a source text with the characters around
// it, its sort positions, tag positions and search statistics, and the line's saved form.

#include "runtime/conc_spans.h"
#include "runtime/lists/work_lx_base.h"
#include "runtime/search/search_engine.h"

#include <QIODevice>
#include <QList>
#include <QString>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

class TConcordanceList;
struct TStoredTagRec;

static_assert(std::endian::native == std::endian::little,
              "the line records are saved as they lie in memory");

#pragma pack(push, 1)
// Where a word of the line stands: from the line's midpoint, in characters.
struct TSortInfoRec
{
    std::int16_t start_position;
    std::int16_t coll_length; // negative when unknown
    Tcollocates_stop_at barrier;
    std::uint8_t Tag_number_1Based; // 0: no tag at this word
};
#pragma pack(pop)
static_assert(sizeof(TSortInfoRec) == 6);
static_assert(offsetof(TSortInfoRec, coll_length) == 2);
static_assert(offsetof(TSortInfoRec, barrier) == 4);
static_assert(offsetof(TSortInfoRec, Tag_number_1Based) == 5);

// The hit's search statistics (TSearchStatsRec of the search engine): per text-statistics kind
// k (0 to 4) the unit number (k), the position in the unit (5 + k) and the unit's size (10 + k).

#pragma pack(push, 1)
// The saved part of a line, 224 bytes.
struct TKwickerEntryRecBase
{
    std::int32_t sentinel; // 500 in every line this system writes
    std::int32_t byte_position;
    std::int32_t hit_characters;
    std::int32_t word_num;
    std::int32_t filenum_1_based_original;
    std::int32_t sw_number;
    std::int32_t concordance_line_mean_word_rank;
    std::uint8_t spare_percent_of_file;
    std::uint8_t has_percent;
    std::uint8_t ExtraKwickerEntryDatNum; // 2 once extras hold statistics
    std::uint8_t tag_context_sort_Ptrpos;
    std::int16_t midpoint;
    TSortInfoRec fixed_sort_positions[11]; // positions 45 to 55
    std::int32_t tag_context_distance_from_SW;
    std::int16_t sw_starts;
    std::int16_t sw_finishes;
    std::uint8_t is_current_grid_row;
    std::uint8_t spare_showing_empty_tag_by_SW;
    std::uint8_t sw_contains_a_tag;
    std::uint8_t converted_to_Unicode;
    std::int32_t merge_num;
    std::int32_t conc_line_chars;
    // Once a memory address; always written as zeros and ignored when read.
    std::uint32_t pExtraBase;
    float percent_of_file;
    TConcordance_span context_word_span;
    std::uint8_t spare_bytes[7];
    std::int32_t tag_number_1_based;
    std::uint8_t spare[12];
    double textfile_date;
    TSearchStatsRec extras;
};

// The extra block saved after every line, 240 bytes; kept as it is read.
struct TKwickerEntryRecExtraBase
{
    std::int32_t sentinel;
    std::uint8_t tag_sort_numbers_1Based[204];
    std::uint8_t spare[24];
    std::uint8_t spareBools[8];
};

// One tag inside the line's text.
struct TTagPositionRec
{
    std::int16_t used_length; // 0 once the tag is hidden
    std::int16_t tag_position;
    std::int32_t tag_colours[2]; // foreground, background
    std::int16_t tagnumber_1Based;
    std::uint8_t padding[2];
};

struct TTagPositionsExtraRec
{
    std::int32_t version; // 0: read without this record
    std::int32_t centre_sw_position;
    std::uint8_t search_word_started_with_Tag;
    std::uint8_t padding;
    std::int16_t tag_sort_numbers_1Based[11];
    std::uint8_t spare1[28];
    std::uint8_t spare2[4];
};
#pragma pack(pop)

static_assert(sizeof(TKwickerEntryRecBase) == 224);
static_assert(offsetof(TKwickerEntryRecBase, byte_position) == 4);
static_assert(offsetof(TKwickerEntryRecBase, hit_characters) == 8);
static_assert(offsetof(TKwickerEntryRecBase, word_num) == 12);
static_assert(offsetof(TKwickerEntryRecBase, filenum_1_based_original) == 16);
static_assert(offsetof(TKwickerEntryRecBase, sw_number) == 20);
static_assert(offsetof(TKwickerEntryRecBase, concordance_line_mean_word_rank) == 24);
static_assert(offsetof(TKwickerEntryRecBase, spare_percent_of_file) == 28);
static_assert(offsetof(TKwickerEntryRecBase, has_percent) == 29);
static_assert(offsetof(TKwickerEntryRecBase, ExtraKwickerEntryDatNum) == 30);
static_assert(offsetof(TKwickerEntryRecBase, tag_context_sort_Ptrpos) == 31);
static_assert(offsetof(TKwickerEntryRecBase, midpoint) == 32);
static_assert(offsetof(TKwickerEntryRecBase, fixed_sort_positions) == 34);
static_assert(offsetof(TKwickerEntryRecBase, tag_context_distance_from_SW) == 100);
static_assert(offsetof(TKwickerEntryRecBase, sw_starts) == 104);
static_assert(offsetof(TKwickerEntryRecBase, sw_finishes) == 106);
static_assert(offsetof(TKwickerEntryRecBase, is_current_grid_row) == 108);
static_assert(offsetof(TKwickerEntryRecBase, spare_showing_empty_tag_by_SW) == 109);
static_assert(offsetof(TKwickerEntryRecBase, sw_contains_a_tag) == 110);
static_assert(offsetof(TKwickerEntryRecBase, converted_to_Unicode) == 111);
static_assert(offsetof(TKwickerEntryRecBase, merge_num) == 112);
static_assert(offsetof(TKwickerEntryRecBase, conc_line_chars) == 116);
static_assert(offsetof(TKwickerEntryRecBase, pExtraBase) == 120);
static_assert(offsetof(TKwickerEntryRecBase, percent_of_file) == 124);
static_assert(offsetof(TKwickerEntryRecBase, context_word_span) == 128);
static_assert(offsetof(TKwickerEntryRecBase, spare_bytes) == 129);
static_assert(offsetof(TKwickerEntryRecBase, tag_number_1_based) == 136);
static_assert(offsetof(TKwickerEntryRecBase, spare) == 140);
static_assert(offsetof(TKwickerEntryRecBase, textfile_date) == 152);
static_assert(offsetof(TKwickerEntryRecBase, extras) == 160);
static_assert(sizeof(TKwickerEntryRecExtraBase) == 240);
static_assert(offsetof(TKwickerEntryRecExtraBase, tag_sort_numbers_1Based) == 4);
static_assert(offsetof(TKwickerEntryRecExtraBase, spare) == 208);
static_assert(offsetof(TKwickerEntryRecExtraBase, spareBools) == 232);
static_assert(sizeof(TTagPositionRec) == 16);
static_assert(offsetof(TTagPositionRec, tag_position) == 2);
static_assert(offsetof(TTagPositionRec, tag_colours) == 4);
static_assert(offsetof(TTagPositionRec, tagnumber_1Based) == 12);
static_assert(sizeof(TTagPositionsExtraRec) == 64);
static_assert(offsetof(TTagPositionsExtraRec, centre_sw_position) == 4);
static_assert(offsetof(TTagPositionsExtraRec, search_word_started_with_Tag) == 8);
static_assert(offsetof(TTagPositionsExtraRec, tag_sort_numbers_1Based) == 10);
static_assert(offsetof(TTagPositionsExtraRec, spare1) == 32);
static_assert(offsetof(TTagPositionsExtraRec, spare2) == 60);

// The sort-info records of further words (context words, collocates beyond the fifth).
class TSortInfoRecList
{
public:
    void Clear() { m_items.clear(); }
    int Count() const { return int(m_items.size()); }
    void Add(const TSortInfoRec &rec) { m_items.push_back(rec); }
    // A copy of record i; zeros outside 0 .. Count() - 1.
    TSortInfoRec SortInfoRecordAt(int i) const;
    // Appends n records of 6 bytes; false when they are not all there.
    [[nodiscard]] bool ReadFromStream(std::int32_t n, QIODevice &s);
    // The int32 count, then each record.
    [[nodiscard]] bool SaveToStream(QIODevice &s) const;

private:
    std::vector<TSortInfoRec> m_items;
};

// The tags inside a line's text, with the extra record that says where the search word sits.
class TTagPositionsList
{
public:
    TTagPositionsExtraRec extrainfo{};

    void Clear();
    int Count() const { return int(m_items.size()); }
    void Add(const TTagPositionRec &rec) { m_items.push_back(rec); }
    // Hides tag index (used length 0) when it exists.
    void SetToZeroLength(int index);
    // Every tag numbered 1 .. tags.size() takes that stored tag's colours.
    void ChangeColoursTo(const QList<TStoredTagRec> &tags);
    // The tag's number from 1; 0 when i is not a tag of the list.
    int TagNumberAt(int i) const;
    // A copy of record i; zeros with tag number -1 when i is not a tag of the list.
    TTagPositionRec TagPositionRecordAt(int i) const;
    // Reads |n| records, the extra record first when n is negative. False when n is the
    // int32 minimum or the records are not all there.
    [[nodiscard]] bool ReadFromStream(std::int32_t n, QIODevice &s);
    // The extra record (version at least 2), then each record; the caller writes the count.
    [[nodiscard]] bool SaveToStream(QIODevice &s);

private:
    std::vector<TTagPositionRec> m_items;
};

// The whole record of a line: the saved base, the further words, the tags and the two texts.
// An 8-bit list holds its texts' bytes, each as the Latin-1 character of that code.
struct TKwickerEntryRec
{
    TKwickerEntryRecBase base{};
    TSortInfoRecList other_context_words;
    TTagPositionsList tag_positions_in_line;
    TSortInfoRecList other_left_collocs;
    TSortInfoRecList other_right_collocs;
    QString tagfile_tag_context;
    QString conc_line;
};

// The collocate and its positions highlighted in a line.
struct THighlightNumAndPos
{
    std::int32_t Highlight_number = -1;               // -1: nothing highlighted (not counted yet)
    std::uint64_t Highlight_span_pos_set[2] = {0, 0}; // bit p: position p is highlighted

    void clearPositions() { Highlight_span_pos_set[0] = Highlight_span_pos_set[1] = 0; }
    void addPosition(TConcordance_span p) { Highlight_span_pos_set[p / 64] |= 1ull << (p % 64); }
    bool hasPosition(TConcordance_span p) const
    {
        return p < 128 && (Highlight_span_pos_set[p / 64] >> (p % 64) & 1u) != 0;
    }
};

// The record of the word at a context position; zeros where the line holds none.
TSortInfoRec SortInfoAtSpan(const TKwickerEntryRec &rec, TConcordance_span span);
// The outermost position the line holds, on the left or the right.
int OuterSpan(const TKwickerEntryRec &rec, bool left);
// The position up to which collocates count (see CollocateSpanLimit in the line's design):
// words must exist, and with a stop level above 0 stand below it.
int CollocateSpanLimit(bool right, int horizon, int stopLevel, const TKwickerEntryRec &rec);
// The position shown in column i of a positional display.
inline int SpanOfColumn(int i)
{
    return 45 + i;
}
inline int SpanOfColumnRightToLeft(int i)
{
    return 55 - i;
}

// The number of bytes a saved line needs at least (base, extra block, two empty texts and
// four counts); readers use it to check counts against the stream.
inline constexpr qint64 kMinSavedLineBytes = 224 + 240 + 4 + 4 + 4 * 4;

// One line's keys for the levels of the sort under way, made once before the sort. Per level
// one number: an integer, a float's bits, or the first 8 bytes of the line's collation key
// (big-endian, so that the numbers order as the bytes do) beside the place and length (with
// its closing 0) of the whole key in the list's key bytes. Texts are kept only for the levels
// that compare texts, and for locale levels while the collator compares texts instead.
struct TLineSortKeys
{
    std::array<std::uint64_t, 3> value{};
    std::array<std::uint32_t, 3> at{};
    std::array<std::uint32_t, 3> length{};
    std::array<QString, 3> text;
};

class TConcordanceEntry : public TLXBaseListObject
{
public:
    TConcordanceEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);
    TConcordanceEntry(TLXBaseDataClass *list, TLXBaseHolder *holder, TKwickerEntryRec d);

    // Lines come from slabs shared by every list (see concordance_entry.cpp); a class derived
    // from this one, being of another size, comes from the heap.
    static void *operator new(std::size_t size);
    static void operator delete(void *p, std::size_t size);

    THighlightNumAndPos fhighlightnumAndPos;
    // Set by the sentence cutting of the display when it found both ends of the sentence.
    bool found_both_ends_of_sentence = false;
    // The keys of the sort under way.
    TLineSortKeys sort_key;

    const TKwickerEntryRec &data() const { return fData; }
    TKwickerEntryRec &mutableData() { return fData; }
    bool HasExtraBlock() const { return fExtra.has_value(); }
    const std::optional<TKwickerEntryRecExtraBase> &ExtraBlock() const { return fExtra; }
    void DropExtraBlock() { fExtra.reset(); }

    TConcordanceList *List() const;
    bool ListIsUnicode() const;

    // numchars characters of the line text centred on its midpoint.
    QString ConcordanceCharactersAroundMidpoint(int numchars) const;
    // The line text for the list's width: as it is for UTF-16 lists, else the characters'
    // bytes in the 8-bit code page (characters above U+00FF become "?" when saved).
    QString InListWidth(const QString &text) const;

    bool IsCurrentGridRow() const override { return fData.base.is_current_grid_row != 0; }
    void SetCurrentGridRow(bool on) override { fData.base.is_current_grid_row = on ? 1 : 0; }
    void ZeroTheDataRec() override;
    void ConvertEntryToUnicode(int codePage) override;
    bool IsDuplicateOf(const TLXBaseListObject &other) const override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override { return fData.conc_line; }
    QString GetAWordAsString(int row, int column) const override;
    void SetAWordAsString(int row, int column, const QString &text) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
    int ThisListsConcordanceMidpoint() const override { return fData.base.midpoint; }
    QStringView MainWordAsPointer() const override { return fData.conc_line; }
    int MainWordLength() const override { return int(fData.conc_line.size()); }

private:
    [[nodiscard]] bool readOldRecord(QIODevice &s, const char *head);
    void setTagSortNumbers();

    TKwickerEntryRec fData;
    std::optional<TKwickerEntryRecExtraBase> fExtra;
};

// Reads and drops the blocks of the old layout: 40 bytes for kind 1, 60 for kind 2.
[[nodiscard]] bool OldKwickerBlockSkip(QIODevice &s, int kind);

// The mean frequency rank of the line's words in the reference word list (see the seam);
// 1 without one.
int LineMeanWordRank(const TConcordanceEntry &line);
