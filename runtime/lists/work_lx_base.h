#pragma once

// The runtime's bases of every result list and of its entries: a list owns its entries, keeps
// their deleted and matched marks and their joins (lemma forms), sorts them on up to three
// levels, keeps its grid headings, its sort and version block and what a saved list states
// before its entries, and writes and reads its own base data.

#include "platform/text/locale_collation.h"
#include "runtime/lists/headingsu.h"
#include "runtime/lists/sort_yielding_list.h"
#include "runtime/lists/stored_list_info.h"
#include "runtime/signatures.h"
#include "runtime/text/words_and_tags_displayer.h"

#include <QHash>
#include <QIODevice>
#include <QList>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

class TLXBaseDataClass;
class TLXBaseHolder;

// A three-valued Boolean; 0 is "not known".
enum TtriBool : std::uint8_t { tbUnknown = 0, tbTrue = 1, tbFalse = 2 };
inline TtriBool BooleanToTriBool(bool b)
{
    return b ? tbTrue : tbFalse;
}

// Set1Sort's toggle: true flips the direction when the level already sorts on the column;
// false sorts the level ascending.
using TToggle = bool;
using TSortLevel = int;
enum TUndoable : std::uint8_t { uNotUndoable = 0, uUndoable = 1 };
// The kinds of an undo step.
enum TUnOrReDoActions : std::uint8_t { udDelete = 0, udMatch = 1, udMatchList = 2, udJoin = 3 };

// What changed in a list since it was saved or read: bit n stands for element n.
using TListModifications_Set = std::uint16_t;
namespace lxmod {
inline constexpr int Resorted = 0;
inline constexpr int Deleted = 1;
inline constexpr int Joined = 2;
inline constexpr int Matched = 3;
inline constexpr int Edited = 4; // also: texts' dates changed
inline constexpr TListModifications_Set bit(int element)
{
    return TListModifications_Set(1u << element);
}
} // namespace lxmod

// Asks the main form for the point on which to centre the progress display.
using TGetCentreOfMainFormEvent = std::function<QPoint()>;

// The numeric value of one cell with its display kind.
struct TNumberDisplayAndSinglesRec
{
    float value = 0;
    std::uint8_t display_kind = 0;
    std::int32_t number = 0;
    std::int32_t total = 0;
    QString label;
};

// One word of a word cloud.
struct TCloudDatum
{
    QString word;
    std::int32_t frequency = 0;
    std::int32_t rank = 0;
};

// Words with a frequency each, as a list imports them.
using TWordFrequencyLines = QList<std::pair<QString, std::int32_t>>;

#pragma pack(push, 1)
struct TSortLevelRec
{
    std::int16_t column; // the grid column the level sorts on
    std::uint8_t ascending;
    std::uint8_t spare;
};

// The 104-byte sort and version block that a saved list carries.
struct TListSortBlock
{
    TSortLevelRec levels[3];
    std::int32_t version;
    std::uint8_t spare16;
    std::uint8_t saved_by_this_format; // 1 in every list this format saved
    std::uint8_t main_sort_by_word;    // level 0 sorts the main words alphabetically
    std::uint8_t whole_list_ascending; // the whole list is in that order, ascending
    std::int32_t levels_available;     // the highest sort level index in use (0 to 2)
    std::uint8_t compare_routines[24]; // kept zero: comparisons are chosen by the sort system
    std::uint8_t spare48[3];
    std::uint8_t sort_system[3]; // what each level compares (0: main words alphabetically)
    std::uint8_t spare54[50];
};
#pragma pack(pop)
static_assert(sizeof(TSortLevelRec) == 4);
static_assert(sizeof(TListSortBlock) == 104);
static_assert(offsetof(TListSortBlock, version) == 12);
static_assert(offsetof(TListSortBlock, saved_by_this_format) == 17);
static_assert(offsetof(TListSortBlock, main_sort_by_word) == 18);
static_assert(offsetof(TListSortBlock, whole_list_ascending) == 19);
static_assert(offsetof(TListSortBlock, compare_routines) == 24);
static_assert(offsetof(TListSortBlock, sort_system) == 51);

std::array<std::uint8_t, 104> SortBlockToBytes(const TListSortBlock &b);
TListSortBlock SortBlockFromBytes(const std::uint8_t *bytes);

// The base of every list entry. An entry knows its list and the list's holder. It may own a
// private object: its category (set column) text and the entries joined to it (lemma forms).
class TLXBaseListObject
{
public:
    TLXBaseListObject(TLXBaseDataClass *list, TLXBaseHolder *holder);
    virtual ~TLXBaseListObject();
    TLXBaseListObject(const TLXBaseListObject &) = delete;
    TLXBaseListObject &operator=(const TLXBaseListObject &) = delete;

    TLXBaseDataClass *Owner() const { return m_list; }
    void SetOwner(TLXBaseDataClass *list) { m_list = list; }
    TLXBaseHolder *Holder() const { return m_holder; }

    bool deleted = false;
    bool matched = false;
    bool not_for_saving = false;

    // Virtual operations, in slot order.
    virtual bool IsCurrentGridRow() const { return m_currentGridRow; }
    virtual void SetCurrentGridRow(bool on) { m_currentGridRow = on; }
    virtual void ZeroTheDataRec();
    virtual void ConvertEntryToUnicode(int /*codePage*/) {}
    // Whether the other entry has the same main word, prefix and suffix.
    virtual bool IsDuplicateOf(const TLXBaseListObject &other) const;
    virtual std::int32_t FrequencyNum() const { return MainWordFrequency(); }
    virtual TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const;
    virtual float GetDispersion() const { return 0; }
    virtual QString JoinedWordDatum() const { return MainWordOnly(); }
    // Copies the main word into the set column (the category).
    virtual void MainWordCopiedToSetColumn() { SetCategoryString(MainWordOnly()); }
    virtual QString MainWordOnly() const { return {}; }
    virtual QString MainWordPrefix() const { return {}; }
    virtual QString MainWordSuffix() const { return {}; }
    // The text of one column of the entry.
    virtual QString GetAWordAsString(int row, int column) const;
    virtual QString GetAWordPlusAffixesAsString(int row, int column) const;
    virtual void SetAWordAsString(int /*row*/, int /*column*/, const QString & /*text*/) {}
    virtual QString GetAPrefixAsString(int /*column*/) const { return {}; }
    virtual void SetAPrefixAsString(int /*row*/, int /*column*/, const QString & /*text*/) {}
    virtual QString GetASuffixAsString(int /*column*/) const { return {}; }
    virtual void SetASuffixAsString(int /*row*/, int /*column*/, const QString & /*text*/) {}
    // The entry's own data; the base has none.
    [[nodiscard]] virtual bool ReadFromStream(QIODevice & /*s*/) { return true; }
    [[nodiscard]] virtual bool SaveToStream(QIODevice & /*s*/) const { return true; }
    virtual int ThisListsConcordanceMidpoint() const { return 0; }
    // A view of the entry's own main word (valid while the entry lives and is unchanged).
    virtual QStringView MainWordAsPointer() const { return {}; }
    virtual int ThisListsMainWordColumn() const { return 1; }
    virtual std::int32_t MainNTexts() const { return 0; }
    virtual std::int32_t MainWordFrequency() const { return 0; }
    virtual int MainWordLength() const { return int(MainWordOnly().size()); }

    // The private object.
    bool PrivateObjExists() const { return m_private != nullptr; }
    void EnsurePrivateObjExists();
    // Takes a joined entry (a lemma form) into this entry's join list.
    void AddPrivateJoinInstance(std::unique_ptr<TLXBaseListObject> form);
    // The private data in the stream: the category text and one spare byte.
    [[nodiscard]] bool SavePrivateToStream(const TLXBaseDataClass &list, QIODevice &s,
                                           const TStoredListInfo &info) const;
    [[nodiscard]] bool ReadPrivateFromStream(TLXBaseDataClass &list, QIODevice &s,
                                             const TStoredListInfo &info);
    QString GetCategory() const;
    void SetCategoryString(const QString &text);
    // The row's category from a tag: its display text, its colour (0x00BBGGRR) and the tag's
    // number from 1.
    void SetACategoryAndColourAndTagnumber(const QString &text, std::int32_t colour,
                                           std::int32_t tagNumber);
    std::int32_t CategoryColour() const { return m_private ? m_private->colour : 0; }
    std::int32_t CategoryTagNumber() const { return m_private ? m_private->tag_number : 0; }
    // The joined entries; empty when there are none.
    const std::vector<std::unique_ptr<TLXBaseListObject>> &Joins() const;
    std::vector<std::unique_ptr<TLXBaseListObject>> TakeJoins();
    int JoinCount() const { return int(Joins().size()); }
    // The entry that this one is joined under; none for a top-level entry.
    TLXBaseListObject *JoinedTo() const { return m_joinedTo; }

private:
    struct PrivateObj
    {
        QString category;
        std::int32_t colour = 0;
        std::int32_t tag_number = 0;
        std::vector<std::unique_ptr<TLXBaseListObject>> joins;
    };

    TLXBaseDataClass *m_list;
    TLXBaseHolder *m_holder;
    TLXBaseListObject *m_joinedTo = nullptr;
    std::unique_ptr<PrivateObj> m_private;
    bool m_currentGridRow = false;
};

// Makes a new entry of a list's entry class.
using TLXEntryClass = std::function<std::unique_ptr<TLXBaseListObject>(TLXBaseDataClass *list,
                                                                       TLXBaseHolder *holder)>;

// The base of every result list.
class TLXBaseDataClass : public T3SortYieldingList<TLXBaseListObject>
{
public:
    TLXBaseDataClass(TLXBaseHolder *holder, TLXEntryClass entryClass,
                     TGrid_alternatives gridAlternative, TLantrovexList listKind,
                     std::int32_t toolSignature);
    ~TLXBaseDataClass() override;

    TLXBaseHolder *Holder() const { return m_holder; }
    const TLXEntryClass &EntryClass() const { return m_entryClass; }
    // A new entry of the list's entry class, owned by the caller until it is added.
    std::unique_ptr<TLXBaseListObject> NewEntry();
    TLantrovexList ListType() const { return m_listKind; }
    TGrid_alternatives GridAlternative() const { return m_gridAlternative; }
    void SetGridAlternative(TGrid_alternatives alt) { m_gridAlternative = alt; }
    std::int32_t ToolSignature() const { return m_toolSignature; }
    TGridHeaderList &GridHeadings() { return m_headings; }
    const TGridHeaderList &GridHeadings() const { return m_headings; }
    TStoredListInfoHolder &StoredListInfo() { return m_stored; }
    const TStoredListInfoHolder &StoredListInfo() const { return m_stored; }
    TListSortBlock &SortBlock() { return m_block; }
    const TListSortBlock &SortBlock() const { return m_block; }
    const TListSortBlock &LastSortBlock() const { return m_lastSort; }
    void SetLastSortBlock(const TListSortBlock &b) { m_lastSort = b; }
    std::int32_t GetLCID() const { return m_lcid; }
    void SetLCID(std::int32_t lcid) { m_lcid = lcid; }
    // The list's string kind: 4 when its strings are UTF-16.
    std::uint8_t StringKind() const { return m_stringKind; }
    // The text format byte of the list's source texts (kept by a main list; 4: UTF-16).
    TLXFileFormat TextFormatByte() const { return m_textFormat; }
    void SetTextFormat(TLXFileFormat format) { m_textFormat = format; }
    int GetVersionNumber() const { return m_block.version; }
    void SetVersionNumber(int v) { m_block.version = v; }

    TListModifications_Set Modifications() const { return m_modifications; }
    void SetModifications(TListModifications_Set m) { m_modifications = m; }
    void AddModification(int element) { m_modifications |= lxmod::bit(element); }
    void ClearModifications() { m_modifications = 0; }

    const TGetCentreOfMainFormEvent &OnGetCentreOfMainForm() const { return m_onGetCentre; }
    void SetOnGetCentreOfMainForm(TGetCentreOfMainFormEvent e) { m_onGetCentre = std::move(e); }

    // The index of the entry being saved or read (-1 when none).
    int index_being_saved = -1;
    int index_being_read = -1;
    // Set by DoASort when a column is given.
    int current_sort_column = -1;
    // Forms of the lemma list found by the last lemma joining.
    int lemma_forms_found = 0;
    // Stop-listed types, tokens and counts by word length 0 to 50.
    int stop_listed_types = 0;
    int stop_listed_tokens = 0;
    std::array<int, 51> stop_listed_by_length{};
    // The list is busy (an action code) while it rebuilds itself; 0 when not.
    int busy = 0;
    void SetListBusy(int action) { busy = action; }
    // What the grid draws of the cell being shown, for lists whose cells carry coloured words
    // and tags (the concordance line); each new cell clears it first.
    TWordsAndTagsDisplayer words_and_tags;

    // Virtual operations, in slot order.
    virtual void Grow() {}
    virtual void AdjustEntryCount() {}
    // Adds a stop-listed entry to the counts by word length.
    virtual void AdjustStopListWordLengths(const TLXBaseListObject &entry);
    virtual bool CanDeleteRandomly(int /*i*/) const { return true; }
    virtual void CheckedPPMFormatHeading(int column, std::uint8_t kind, TGrid_data_rec &rec,
                                         TGrid_head32 &heading);
    virtual int CompareDispersions(const TLXBaseListObject &entry, int level) const;
    virtual int CompareWordsByLength(const TLXBaseListObject &entry, int level) const;
    // Runs at the end of every DoASort.
    virtual void DoAnyFreqSorting() {}
    // Shows a percentage of the current task; the base shows nothing.
    virtual bool ReportProgressPercent(int /*percent*/) { return false; }
    virtual void ReportProgressShortMessage(const QString & /*message*/) {}
    // Appends an entry that the list then owns; gives its index.
    virtual int Add(std::unique_ptr<TLXBaseListObject> entry);
    virtual void AddJoinedWordDataToStringlist(int i, QStringList &out) const;
    virtual bool BasedOnOneTextFile() const { return false; }
    virtual void ChangeListType(TLantrovexList kind);
    virtual void ComputeColumnTotals(int /*column*/) {}
    // The entry index of a grid row below the overall rows.
    virtual int Converted_Freq_Overall(int frequency, TGrid_alternatives alt) const;
    virtual int ConvertedToFrequency(int index, TGrid_alternatives /*alt*/) const { return index; }
    virtual int Cumulative_distinguisher() const { return 1; }
    virtual bool DataHasAssociatedIndexData() const { return false; }
    virtual int DefaultMainSortColumn() const { return MainWordColumn(); }
    virtual TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt);
    // The set column the user works in (a heading index from 0) and its heading text; column
    // -1 and an empty heading when the list has none.
    virtual void GetCurrentSetColumnInfo(int &column, QString &heading) const;
    void SetCurrentSetColumn(int column) { m_currentSetColumn = column; }
    // Sorts the entries from to to by the sort levels (column -1: no column clicked).
    virtual void DoASort(int column, int from, int to);
    virtual void DoASimpleSort() { SortThem(0, Count() - 1); }
    virtual QString EntryDetailsAsString(int i) const;
    virtual TLXBaseListObject *GetEntryWhoseMainWordIs(const QString &word) const;
    virtual void GetNextCloudDatum(TCloudDatum &datum);
    // The sort system of a grid column at a level (0: the main words alphabetically).
    virtual std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const;
    // Replaces the entries by imported words; gives the token total.
    virtual std::int64_t ImportDataFromStringList(const TWordFrequencyLines &lines,
                                                  std::int64_t givenTotal);
    virtual bool IsEmptyDataColumn(int /*column*/) const { return false; }
    virtual QStringList LemmaListFromThisList() const { return {}; }
    virtual TNumberDisplayAndSinglesRec NumericalData(int column, int row) const;
    virtual TGrid_head32 OneGridHeading(int column, TGrid_alternatives alt) const;
    // Overall rows shown above the entries.
    virtual int OverallCount(TGrid_alternatives /*alt*/) const { return 0; }
    virtual void RecomputeTokens() {}
    virtual int LemmaWordColumn() const { return 0; }
    virtual int MainWordColumn() const { return 1; }
    // The base data: the list kind, grid alternative, string kind, locale and the
    // stored-list information with the entry count.
    [[nodiscard]] virtual bool ReadFromStream(QIODevice &s);
    // Frees entry i and removes its place.
    virtual void Remove(int i);
    virtual QStringList SearchWordsAsStringlist() const { return {}; }
    // Sets a level to sort on a grid column; true when the level is valid.
    virtual bool Set1Sort(TSortLevel level, int column, TToggle toggle);
    [[nodiscard]] virtual bool SaveToStream(QIODevice &s);
    // Remembers the entry that the comparisons of the level measure against.
    void SetBase(const TLXBaseListObject &entry, int level) override;
    virtual void SetSortAlphAscending() { SetSortSettingsToDefault(false); }
    // Level 0 on the main word column, ascending, no further levels. clearAll: the whole
    // block (version included) is cleared first.
    virtual void SetSortSettingsToDefault(bool clearAll);
    virtual void TellLemmasNoLongerJoined(int /*i*/) {}
    virtual int TimelineWordCount(int /*i*/) const { return 0; }
    virtual double TextualDateAndTime(int /*i*/) const { return 0; }
    // What a timeline reads of a source list's entry i: whether it may be added (not when
    // missing or deleted), its search-word number (-1: none) and its search word's text.
    virtual bool OKtoAddTimelineEntry(int i) const { return Get(i) && !GetDeleted(i); }
    virtual int TimelineDataNumber(int /*i*/) const { return -1; }
    virtual QString TimelineSearchword(int /*i*/) const { return {}; }

    // Sorting.
    int SortLevelsInUse() const override { return m_block.levels_available + 1; }
    bool SortLevelAscending(int level) const override;
    // Compares by the level's sort system; the base knows system 0 (main words).
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    // The order of two main words (the base: Compare2Strings).
    virtual int CompareMainWords(const QString &a, const QString &b) const;
    const TLXBaseListObject *SortBase(int level) const;
    void SortThem(int from, int to);
    void DoAlphabeticalAscendingSort();
    bool GetSortAscending(TSortLevel level) const { return SortLevelAscending(level); }
    void SetSortAscending(TSortLevel level, bool ascending);
    int GetSortLevelsAvailable() const { return m_block.levels_available; }
    void SetSortLevelsAvailable(int highest);
    std::uint8_t SortSystem(TSortLevel level) const;
    void SetColumnSortStateAscending(int column, TtriBool state);
    TtriBool GetColumnSortState(int column) const { return m_columnSortStates.value(column); }
    int DataMainColumn() const { return MainWordColumn(); }
    int ConvertedForOverallCount(int row, TGrid_alternatives alt) const;

    // Marks, joins and undo steps.
    bool GetDeleted(int i) const;
    void SetDeleted(int i, bool on);
    void DeleteOne(int i, bool on) { SetDeleted(i, on); }
    void DeleteARange(const QList<std::int32_t> &indices, TUndoable undoable, bool on);
    // Removes every entry marked deleted; gives the number removed.
    int Zap(TUndoable undoable);
    bool GetMatched(int i) const;
    void SetMatched(int i, bool on);
    void MatchARange(const QList<std::int32_t> &indices, TUndoable undoable, bool on);
    void UnmatchAll();
    // Copies the main word of each valid index into its set column; gives the number copied.
    int CopiedMatchesToSetColumn(const QList<std::int32_t> &indices);
    struct TUndoStep
    {
        TUnOrReDoActions action;
        QList<std::int32_t> indices;
    };
    void AddItemsToUndoList(TUnOrReDoActions action, const QList<std::int32_t> &indices);
    const QList<TUndoStep> &UndoSteps() const { return m_undoSteps; }
    // Joins entry formIndex under entry headIndex. The form's place is left empty so that
    // indices gathered before stay valid; Pack closes the gaps. False for invalid indices.
    bool Join(int headIndex, int formIndex, TUndoable undoable);
    bool GetHasJoined(int i) const;
    bool GetJoinedElsewhere(int i) const;
    // The entries joined under entry i (empty when none).
    const std::vector<std::unique_ptr<TLXBaseListObject>> &GetJoinListAndDetails(int i) const;
    // An empty place or an entry marked not for saving.
    bool GetNotForSaving(int i) const;
    void SetNotForSaving(int i, bool on);

    void Clear() override;
    // Set by a list whose rows are ranks rather than items (row r holds the r-th word of each
    // column's own ranking): reading keeps the stored row order instead of sorting by word.
    bool rows_are_ranks = false;

protected:
    void SetStringKind(std::uint8_t kind) { m_stringKind = kind; }

private:
    TLXBaseHolder *m_holder;
    TLXEntryClass m_entryClass;
    TGrid_alternatives m_gridAlternative;
    TLantrovexList m_listKind;
    std::int32_t m_toolSignature;
    TGridHeaderList m_headings;
    TListSortBlock m_block{};
    TListSortBlock m_lastSort{};
    TListModifications_Set m_modifications = 0;
    TStoredListInfoHolder m_stored;
    std::int32_t m_lcid = 0;
    std::uint8_t m_stringKind = 0;
    TLXFileFormat m_textFormat = lxformat::NotKnown;
    TGetCentreOfMainFormEvent m_onGetCentre;
    QHash<int, TtriBool> m_columnSortStates;
    std::array<const TLXBaseListObject *, 3> m_base{};
    QList<TUndoStep> m_undoSteps;
    int m_cloudCursor = 0;
    int m_currentSetColumn = -1;
};

// Adds word search and merging to the list base.
class TLXSister : public TLXBaseDataClass
{
public:
    using TLXBaseDataClass::TLXBaseDataClass;

    // Virtual operations, in slot order.
    // Adds an empty entry with the main word; gives its index. Existing entries keep their
    // places.
    virtual int AddABlankEntryWithMainWord(const QString &word);
    virtual int CompareWordsReverse(const TLXBaseListObject &entry, int level) const;
    virtual TLXFileFormat GetTextFormat() const = 0;
    virtual void ConvertEntriesToUnicode(int codePage);
    virtual QStringList DetailsOfCurrentSettings() const { return {}; }
    // Whether the other list can be merged into this one (the same list kind).
    virtual bool DonePreMergeChecks(const TLXSister &other) const;
    // Whether entry index matches the pattern: anchoredStart / anchoredEnd tie it to the
    // start / end of the main word; with hash, each "#" of the pattern stands for a whole run
    // of digits (at least one) or for one "#". Gives index, or -1.
    virtual int Find_PosWord(const QString &pattern, bool ignoreCase, bool anchoredStart,
                             bool anchoredEnd, bool hash, int index) const;
    // The index of the entry whose main word is word, or -1 (with ignoreCase the first of the
    // words equal but for case). Searches by halves while the whole list is sorted
    // alphabetically ascending, stepping over places left empty by joins; else entry by entry.
    virtual int Find_Word(const QString &word, bool ignoreCase) const;
    // Moves the other list's entries to the end of this one.
    virtual bool MergeWith(TLXSister &other);
    // Hands over the Unicode flag of a stored list (the string kind becomes 4 or 0).
    virtual void SetUnicode(bool unicode) { SetStringKind(unicode ? 4 : 0); }

    int Find_WordStr(const QString &word, bool ignoreCase) const
    {
        return Find_Word(word, ignoreCase);
    }
    int Find_PosWordStr(const QString &pattern, bool ignoreCase, bool anchoredStart,
                        bool anchoredEnd, bool hash, int index) const
    {
        return Find_PosWord(pattern, ignoreCase, anchoredStart, anchoredEnd, hash, index);
    }
};
