/*
 * Holds the shared behaviour of word lists and their entries: sorting, searching, marking,
 * joining, merging and saving. Sort settings live in m_block; the inherited sort calls SetBase and
 * CompareWithBase, which read them, and SortThem drops the base pointers afterwards. Deleting is
 * in two steps: SetDeleted marks an entry, and Zap frees the marked ones. Join moves an entry out
 * of its place into the private data of another, so places can be empty and every lookup has to
 * allow for a null entry. Find_Word halves the list only while m_block says that it is in
 * ascending word order.
 */
#include "runtime/lists/work_lx_base.h"

#include "runtime/streams.h"

#include <cstring>

namespace {
// Begins the base data of every saved list: "LB".
constexpr std::uint16_t kBaseDataMark = 0x424C;

const std::vector<std::unique_ptr<TLXBaseListObject>> &noJoins()
{
    // Joins and GetJoinListAndDetails return references, so the empty answer has to be an object
    // that outlives the call.
    static const std::vector<std::unique_ptr<TLXBaseListObject>> none;
    return none;
}

template <typename T> int compareValues(T a, T b)
{
    // Comparing instead of subtracting avoids integer overflow and keeps fractions: 0.7 against
    // 0.3 gives 1, where a difference cut to int would give 0.
    return a < b ? -1 : (b < a ? 1 : 0);
}
} // namespace

// Copies the block whole for its single-byte fields, then writes the wider fields again in
// little-endian order, so the bytes are the same on any machine. The offsets 4 * l rely on each
// level record taking 4 bytes with its column first: columns lie at 0, 4 and 8, and column 258 is
// stored as 02 01.
std::array<std::uint8_t, 104> SortBlockToBytes(const TListSortBlock &b)
{
    std::array<std::uint8_t, 104> out{};
    std::memcpy(out.data(), &b, sizeof b);
    for (int l = 0; l < 3; ++l)
        qToLittleEndian<std::int16_t>(b.levels[l].column, out.data() + 4 * l);
    lx::putInt32(out.data(), offsetof(TListSortBlock, version), b.version);
    lx::putInt32(out.data(), offsetof(TListSortBlock, levels_available), b.levels_available);
    // The routines go out as zeros and SortBlockFromBytes zeroes them again, so no stored value
    // ever reaches compare_routines.
    std::memset(out.data() + offsetof(TListSortBlock, compare_routines), 0,
                sizeof b.compare_routines);
    return out;
}

// The reverse of SortBlockToBytes. The caller must supply at least sizeof(TListSortBlock) readable
// bytes, as no length is passed or checked.
TListSortBlock SortBlockFromBytes(const std::uint8_t *bytes)
{
    TListSortBlock b{};
    std::memcpy(&b, bytes, sizeof b);
    for (int l = 0; l < 3; ++l)
        b.levels[l].column = qFromLittleEndian<std::int16_t>(bytes + 4 * l);
    b.version = lx::getInt32(bytes, offsetof(TListSortBlock, version));
    b.levels_available = lx::getInt32(bytes, offsetof(TListSortBlock, levels_available));
    std::memset(b.compare_routines, 0, sizeof b.compare_routines);
    return b;
}

// ---------------------------------------------------------------------------------------------

TLXBaseListObject::TLXBaseListObject(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : m_list(list), m_holder(holder)
{
}

TLXBaseListObject::~TLXBaseListObject() = default;

void TLXBaseListObject::ZeroTheDataRec()
{
    deleted = false;
    matched = false;
}

// The comparison is exact, case included, and covers the affixes: the same word with another
// prefix or suffix is not a duplicate.
bool TLXBaseListObject::IsDuplicateOf(const TLXBaseListObject &other) const
{
    return MainWordOnly() == other.MainWordOnly() && MainWordPrefix() == other.MainWordPrefix() &&
           MainWordSuffix() == other.MainWordSuffix();
}

TNumberDisplayAndSinglesRec TLXBaseListObject::GetAValueAsSingle(int, int) const
{
    TNumberDisplayAndSinglesRec r;
    // A float holds whole numbers exactly only up to 16,777,216, so the frequency is given in
    // number as well.
    r.value = float(MainWordFrequency());
    r.number = MainWordFrequency();
    return r;
}

// The base entry knows two texts only: any column other than the main word's gives the category.
QString TLXBaseListObject::GetAWordAsString(int, int column) const
{
    return column == ThisListsMainWordColumn() ? MainWordOnly() : GetCategory();
}

QString TLXBaseListObject::GetAWordPlusAffixesAsString(int row, int column) const
{
    if (column == ThisListsMainWordColumn())
        return MainWordPrefix() + MainWordOnly() + MainWordSuffix();
    return GetAWordAsString(row, column);
}

// The private part is made on first use, so an entry with no category and no joins carries just a
// null pointer. Setters call this first; getters test m_private instead.
void TLXBaseListObject::EnsurePrivateObjExists()
{
    if (!m_private)
        m_private = std::make_unique<PrivateObj>();
}

// The form becomes the property of this entry. Its m_joinedTo is a plain pointer back to the head,
// which TakeJoins resets when the form leaves; a null form is ignored.
void TLXBaseListObject::AddPrivateJoinInstance(std::unique_ptr<TLXBaseListObject> form)
{
    if (!form)
        return;
    EnsurePrivateObjExists();
    form->m_joinedTo = this;
    form->SetOwner(m_list);
    m_private->joins.push_back(std::move(form));
}

bool TLXBaseListObject::SavePrivateToStream(const TLXBaseDataClass &, QIODevice &s,
                                            const TStoredListInfo &) const
{
    return WriteAString(s, GetCategory()) && lx::writeLE<std::uint8_t>(s, 0);
}

bool TLXBaseListObject::ReadPrivateFromStream(TLXBaseDataClass &, QIODevice &s,
                                              const TStoredListInfo &)
{
    // The byte after the category is read although its value is unused: SavePrivateToStream writes
    // it, and skipping it would put the next read one byte early. The entry changes only when both
    // reads succeed.
    QString category;
    std::uint8_t spare = 0;
    if (!ReadAString(s, category) || !lx::readLE(s, spare))
        return false;
    EnsurePrivateObjExists();
    m_private->category = category;
    return true;
}

QString TLXBaseListObject::GetCategory() const
{
    return m_private ? m_private->category : QString();
}

void TLXBaseListObject::SetCategoryString(const QString &text)
{
    EnsurePrivateObjExists();
    m_private->category = text;
}

void TLXBaseListObject::SetACategoryAndColourAndTagnumber(const QString &text, std::int32_t colour,
                                                          std::int32_t tagNumber)
{
    EnsurePrivateObjExists();
    m_private->category = text;
    m_private->colour = colour;
    m_private->tag_number = tagNumber;
}

const std::vector<std::unique_ptr<TLXBaseListObject>> &TLXBaseListObject::Joins() const
{
    return m_private ? m_private->joins : noJoins();
}

// Hands the forms to the caller and leaves the head with none. The back pointers are cleared
// because the head may be freed before the forms; their owning list stays as it was.
std::vector<std::unique_ptr<TLXBaseListObject>> TLXBaseListObject::TakeJoins()
{
    std::vector<std::unique_ptr<TLXBaseListObject>> out;
    if (m_private)
        out.swap(m_private->joins);
    for (auto &f : out)
        f->m_joinedTo = nullptr;
    return out;
}

// ---------------------------------------------------------------------------------------------

TLXBaseDataClass::TLXBaseDataClass(TLXBaseHolder *holder, TLXEntryClass entryClass,
                                   TGrid_alternatives gridAlternative, TLantrovexList listKind,
                                   std::int32_t toolSignature)
    : m_holder(holder), m_entryClass(std::move(entryClass)), m_gridAlternative(gridAlternative),
      m_listKind(listKind), m_toolSignature(toolSignature)
{
    m_headings.SetListType(listKind);
    // A new list sorts its main words ascending; its version is 0.
    for (TSortLevelRec &level : m_block.levels)
        level = TSortLevelRec{1, 1, 0};
    m_block.main_sort_by_word = 1;
}

TLXBaseDataClass::~TLXBaseDataClass() = default;

// Uses the entry factory given to the constructor, or makes a plain base entry when there is none.
std::unique_ptr<TLXBaseListObject> TLXBaseDataClass::NewEntry()
{
    if (m_entryClass)
        return m_entryClass(this, m_holder);
    return std::make_unique<TLXBaseListObject>(this, m_holder);
}

void TLXBaseDataClass::AdjustStopListWordLengths(const TLXBaseListObject &entry)
{
    // Slot 50 gathers every longer word too: a length of 63 is counted there, which keeps the
    // index within 0 to 50.
    const int len = std::clamp(entry.MainWordLength(), 0, 50);
    ++stop_listed_by_length[size_t(len)];
}

void TLXBaseDataClass::CheckedPPMFormatHeading(int, std::uint8_t, TGrid_data_rec &, TGrid_head32 &)
{
}

// The result is for ascending order, below 0 when the entry has the smaller value; the sort itself
// reverses it for a descending level. Without a base the level counts as equal.
int TLXBaseDataClass::CompareDispersions(const TLXBaseListObject &entry, int level) const
{
    const TLXBaseListObject *base = SortBase(level);
    return base ? compareValues(entry.GetDispersion(), base->GetDispersion()) : 0;
}

int TLXBaseDataClass::CompareWordsByLength(const TLXBaseListObject &entry, int level) const
{
    const TLXBaseListObject *base = SortBase(level);
    return base ? compareValues(entry.MainWordLength(), base->MainWordLength()) : 0;
}

int TLXBaseDataClass::Add(std::unique_ptr<TLXBaseListObject> entry)
{
    if (entry)
        entry->SetOwner(this);
    // The entry goes to the end without being compared, so the list can no longer be taken as
    // ordered and Find_Word must go through it entry by entry. A null entry adds an empty place.
    m_block.whole_list_ascending = 0;
    return AddItem(std::move(entry));
}

void TLXBaseDataClass::AddJoinedWordDataToStringlist(int i, QStringList &out) const
{
    for (const auto &form : GetJoinListAndDetails(i))
        out.append(form->MainWordOnly());
}

void TLXBaseDataClass::ChangeListType(TLantrovexList kind)
{
    m_listKind = kind;
    m_headings.SetListType(kind);
}

int TLXBaseDataClass::Converted_Freq_Overall(int frequency, TGrid_alternatives) const
{
    return frequency;
}

TGrid_data_rec TLXBaseDataClass::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec rec;
    rec.column = column;
    rec.row = row;
    // The grid shows the overall rows first. With one overall row, grid row 0 becomes -1, for
    // which Get gives null and the text stays empty, and grid row 1 shows item 0.
    const TLXBaseListObject *e = Get(ConvertedForOverallCount(row, alt));
    if (e) {
        rec.text = e->GetAWordAsString(row, column);
        rec.is_main_word_column = column == MainWordColumn();
    }
    return rec;
}

// A negative column sorts by the settings in force and leaves current_sort_column alone. The
// settings are copied to m_lastSort before DoAnyFreqSorting runs.
void TLXBaseDataClass::DoASort(int column, int from, int to)
{
    if (column >= 0)
        current_sort_column = column;
    SortThem(from, to);
    m_lastSort = m_block;
    DoAnyFreqSorting();
}

QString TLXBaseDataClass::EntryDetailsAsString(int i) const
{
    const TLXBaseListObject *e = Get(i);
    return e ? e->MainWordOnly() : QString();
}

TLXBaseListObject *TLXBaseDataClass::GetEntryWhoseMainWordIs(const QString &word) const
{
    for (int i = 0; i < Count(); ++i) {
        TLXBaseListObject *e = Get(i);
        if (e && e->MainWordOnly() == word)
            return e;
    }
    return nullptr;
}

// Gives one entry per call, moving m_cloudCursor on each time; Clear sets it back to 0. An empty
// place or the end of the list gives a default datum.
void TLXBaseDataClass::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = {};
    if (m_cloudCursor < Count()) {
        if (const TLXBaseListObject *e = Get(m_cloudCursor)) {
            datum.word = e->MainWordOnly();
            datum.frequency = e->MainWordFrequency();
            // The rank is the place plus one, so an empty place leaves a gap: with place 1 empty,
            // the ranks given are 1, 3, 4.
            datum.rank = m_cloudCursor + 1;
        }
    }
    ++m_cloudCursor;
}

// System 0 means sorting by the main word, which CompareWithBase handles; other columns give their
// own number, held to one byte, so column 300 gives 255.
std::uint8_t TLXBaseDataClass::HeaderColumnToSortNeeded(TSortLevel, int column) const
{
    if (column == MainWordColumn())
        return 0;
    return std::uint8_t(std::clamp(column, 0, 255));
}

std::int64_t TLXBaseDataClass::ImportDataFromStringList(const TWordFrequencyLines &,
                                                        std::int64_t givenTotal)
{
    return givenTotal;
}

TNumberDisplayAndSinglesRec TLXBaseDataClass::NumericalData(int column, int row) const
{
    const TLXBaseListObject *e = Get(row);
    return e ? e->GetAValueAsSingle(row, column) : TNumberDisplayAndSinglesRec{};
}

TGrid_head32 TLXBaseDataClass::OneGridHeading(int column, TGrid_alternatives) const
{
    return m_headings.GetDatum(column);
}

bool TLXBaseDataClass::SaveToStream(QIODevice &s)
{
    m_stored.SetEntries(Count());
    // ReadFromStream takes these fields in the same order, so a change here has to be made there
    // too.
    return lx::writeLE(s, kBaseDataMark) && lx::writeLE<std::uint8_t>(s, m_listKind) &&
           lx::writeLE<std::uint8_t>(s, m_gridAlternative) && lx::writeLE(s, m_stringKind) &&
           lx::writeLE<std::uint8_t>(s, 0) && lx::writeLE(s, m_lcid) && m_stored.SaveToStream(s);
}

bool TLXBaseDataClass::ReadFromStream(QIODevice &s)
{
    std::uint16_t mark = 0;
    std::uint8_t kind = 0, alt = 0, stringKind = 0, spare = 0;
    std::int32_t lcid = 0;
    // The fields before the stored info take 2 + 1 + 1 + 1 + 1 + 4 = 10 bytes. A wrong mark ends
    // the chain at once, before anything else is read.
    if (!(lx::readLE(s, mark) && mark == kBaseDataMark && lx::readLE(s, kind) &&
          lx::readLE(s, alt) && lx::readLE(s, stringKind) && lx::readLE(s, spare) &&
          lx::readLE(s, lcid) && m_stored.ReadFromStream(s)))
        return false;
    if (kind >= lxlist::count || m_stored.Entries() < 0)
        return false;
    // ChangeListType is used rather than a plain assignment so that the headings follow the kind
    // that was read.
    ChangeListType(kind);
    m_gridAlternative = alt;
    m_stringKind = stringKind;
    m_lcid = lcid;
    return true;
}

// Later entries move down one place, so indices held from before the call are out of date.
void TLXBaseDataClass::Remove(int i)
{
    DeletePlace(i);
}

// Sets the column of one level without sorting; DoASort does that. With toggle, choosing the same
// column again turns its direction round: column 2 goes from ascending to descending and back,
// while a different column starts ascending.
bool TLXBaseDataClass::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    if (level < 0 || level >= MaxSortLevels)
        return false;
    TSortLevelRec &rec = m_block.levels[level];
    // Compared before the new column is stored; afterwards the two would nearly always be equal
    // and every toggle would reverse.
    const bool sameColumn = rec.column == column;
    rec.ascending = (toggle && sameColumn) ? std::uint8_t(!rec.ascending) : 1;
    rec.column = std::int16_t(std::clamp(column, -32768, 32767));
    m_block.sort_system[level] = HeaderColumnToSortNeeded(level, column);
    // This only rises: after level 2 has been set, setting level 0 leaves it at 2.
    // SetSortSettingsToDefault and DoAlphabeticalAscendingSort bring it back to 0.
    m_block.levels_available = std::max(m_block.levels_available, level);
    if (level == 0)
        m_block.main_sort_by_word = m_block.sort_system[0] == 0 ? 1 : 0;
    return true;
}

void TLXBaseDataClass::SetBase(const TLXBaseListObject &entry, int level)
{
    // Only the address is kept. That holds during a sort, since the sort rearranges its own slots
    // and leaves the entries where they are in memory.
    if (level >= 0 && level < MaxSortLevels)
        m_base[size_t(level)] = &entry;
}

// Unless clearAll is set, the version and the saved_by_this_format mark survive the reset, so they
// are taken out before the block is emptied.
void TLXBaseDataClass::SetSortSettingsToDefault(bool clearAll)
{
    const std::int32_t version = m_block.version;
    const std::uint8_t saved = m_block.saved_by_this_format;
    m_block = {};
    if (!clearAll) {
        m_block.version = version;
        m_block.saved_by_this_format = saved;
    }
    Set1Sort(0, DefaultMainSortColumn(), false);
    m_block.levels_available = 0;
}

bool TLXBaseDataClass::SortLevelAscending(int level) const
{
    return level >= 0 && level < MaxSortLevels ? m_block.levels[level].ascending != 0 : true;
}

int TLXBaseDataClass::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const TLXBaseListObject *base = SortBase(level);
    // A level set to another system counts as equal here, so with this comparison alone such
    // entries keep their order.
    if (!base || SortSystem(level) != 0)
        return 0;
    return CompareMainWords(entry.MainWordOnly(), base->MainWordOnly());
}

int TLXBaseDataClass::CompareMainWords(const QString &a, const QString &b) const
{
    return Compare2Strings(a, b);
}

const TLXBaseListObject *TLXBaseDataClass::SortBase(int level) const
{
    return level >= 0 && level < MaxSortLevels ? m_base[size_t(level)] : nullptr;
}

void TLXBaseDataClass::SortThem(int from, int to)
{
    SortItems(from, to);
    // The bases point into the list, so they are dropped before an entry can be freed under them.
    m_base = {};
    AddModification(lxmod::Resorted);
}

void TLXBaseDataClass::DoAlphabeticalAscendingSort()
{
    const int column = MainWordColumn();
    m_block.levels[0] = TSortLevelRec{std::int16_t(column), 1, 0};
    m_block.sort_system[0] = 0;
    m_block.levels_available = 0;
    m_block.main_sort_by_word = 1;
    SortThem(0, Count() - 1);
    // Set only after the sort has covered the whole list, since Find_Word relies on it to search
    // by halves.
    m_block.whole_list_ascending = 1;
}

// Changes the setting only. The sort reads the directions once at its start, so the new one shows
// at the next sort.
void TLXBaseDataClass::SetSortAscending(TSortLevel level, bool ascending)
{
    if (level >= 0 && level < MaxSortLevels)
        m_block.levels[level].ascending = ascending ? 1 : 0;
}

void TLXBaseDataClass::SetSortLevelsAvailable(int highest)
{
    // This is the highest level index, not a number of levels, hence the range 0 to 2.
    m_block.levels_available = std::clamp(highest, 0, MaxSortLevels - 1);
}

std::uint8_t TLXBaseDataClass::SortSystem(TSortLevel level) const
{
    return level >= 0 && level < MaxSortLevels ? m_block.sort_system[level] : 0;
}

void TLXBaseDataClass::SetColumnSortStateAscending(int column, TtriBool state)
{
    m_columnSortStates.insert(column, state);
}

int TLXBaseDataClass::ConvertedForOverallCount(int row, TGrid_alternatives alt) const
{
    return row - OverallCount(alt);
}

bool TLXBaseDataClass::GetDeleted(int i) const
{
    const TLXBaseListObject *e = Get(i);
    return e && e->deleted;
}

void TLXBaseDataClass::SetDeleted(int i, bool on)
{
    if (TLXBaseListObject *e = Get(i)) {
        e->deleted = on;
        AddModification(lxmod::Deleted);
    }
}

// Only marks the entries, so indices stay valid throughout; Zap does the removing.
void TLXBaseDataClass::DeleteARange(const QList<std::int32_t> &indices, TUndoable undoable, bool on)
{
    for (const std::int32_t i : indices)
        SetDeleted(i, on);
    if (undoable == uUndoable)
        AddItemsToUndoList(udDelete, indices);
}

// Frees the marked entries, with any forms joined to them, and returns how many there were. Places
// are emptied first and closed up together, so the indices recorded are those before removal: with
// 1 and 3 marked out of five, the step holds 1 and 3 and three entries remain.
int TLXBaseDataClass::Zap(TUndoable undoable)
{
    QList<std::int32_t> removed;
    for (int i = 0; i < Count(); ++i) {
        if (GetDeleted(i)) {
            removed.append(i);
            Put(i, nullptr);
        }
    }
    // This also closes the places that Join left empty, which are not part of the returned count.
    Pack();
    if (!removed.isEmpty()) {
        AddModification(lxmod::Deleted);
        if (undoable == uUndoable)
            AddItemsToUndoList(udDelete, removed);
    }
    return int(removed.size());
}

bool TLXBaseDataClass::GetMatched(int i) const
{
    const TLXBaseListObject *e = Get(i);
    return e && e->matched;
}

void TLXBaseDataClass::SetMatched(int i, bool on)
{
    if (TLXBaseListObject *e = Get(i)) {
        e->matched = on;
        AddModification(lxmod::Matched);
    }
}

void TLXBaseDataClass::MatchARange(const QList<std::int32_t> &indices, TUndoable undoable, bool on)
{
    for (const std::int32_t i : indices)
        SetMatched(i, on);
    if (undoable == uUndoable)
        AddItemsToUndoList(udMatch, indices);
}

// Writes the field directly instead of calling SetMatched, so the change is reported once and not
// for each entry.
void TLXBaseDataClass::UnmatchAll()
{
    for (int i = 0; i < Count(); ++i) {
        if (TLXBaseListObject *e = Get(i))
            e->matched = false;
    }
    AddModification(lxmod::Matched);
}

int TLXBaseDataClass::CopiedMatchesToSetColumn(const QList<std::int32_t> &indices)
{
    int n = 0;
    for (const std::int32_t i : indices) {
        if (TLXBaseListObject *e = Get(i)) {
            e->MainWordCopiedToSetColumn();
            ++n;
        }
    }
    if (n > 0)
        AddModification(lxmod::Edited);
    return n;
}

void TLXBaseDataClass::AddItemsToUndoList(TUnOrReDoActions action,
                                          const QList<std::int32_t> &indices)
{
    m_undoSteps.append(TUndoStep{action, indices});
}

// Both places must hold an entry, and they must differ, or an entry would come to own itself. The
// form's place stays behind empty, so the indices of all other entries, and the two in the undo
// step, still fit.
bool TLXBaseDataClass::Join(int headIndex, int formIndex, TUndoable undoable)
{
    TLXBaseListObject *head = Get(headIndex);
    if (!head || headIndex == formIndex || !Get(formIndex))
        return false;
    head->AddPrivateJoinInstance(Extract(formIndex));
    AddModification(lxmod::Joined);
    if (undoable == uUndoable)
        AddItemsToUndoList(udJoin, {headIndex, formIndex});
    return true;
}

bool TLXBaseDataClass::GetHasJoined(int i) const
{
    const TLXBaseListObject *e = Get(i);
    return e && e->JoinCount() > 0;
}

bool TLXBaseDataClass::GetJoinedElsewhere(int i) const
{
    const TLXBaseListObject *e = Get(i);
    return e && e->JoinedTo() != nullptr;
}

const std::vector<std::unique_ptr<TLXBaseListObject>> &
TLXBaseDataClass::GetJoinListAndDetails(int i) const
{
    const TLXBaseListObject *e = Get(i);
    return e ? e->Joins() : noJoins();
}

// An empty place counts as not for saving.
bool TLXBaseDataClass::GetNotForSaving(int i) const
{
    const TLXBaseListObject *e = Get(i);
    return !e || e->not_for_saving;
}

void TLXBaseDataClass::SetNotForSaving(int i, bool on)
{
    if (TLXBaseListObject *e = Get(i))
        e->not_for_saving = on;
}

void TLXBaseDataClass::Clear()
{
    T3SortYieldingList::Clear();
    m_base = {};
    m_cloudCursor = 0;
}

// ---------------------------------------------------------------------------------------------

int TLXSister::AddABlankEntryWithMainWord(const QString &word)
{
    std::unique_ptr<TLXBaseListObject> e = NewEntry();
    e->ZeroTheDataRec();
    // The entry is not in the list yet, so Count() is the index that Add is about to give it.
    e->SetAWordAsString(Count(), MainWordColumn(), word);
    return Add(std::move(e));
}

// Compares the words from their last letter back, which brings equal endings together: "walking"
// and "talking" are compared as "gniklaw" and "gniklat".
int TLXSister::CompareWordsReverse(const TLXBaseListObject &entry, int level) const
{
    const TLXBaseListObject *base = SortBase(level);
    if (!base)
        return 0;
    QString a = entry.MainWordOnly();
    QString b = base->MainWordOnly();
    std::reverse(a.begin(), a.end());
    std::reverse(b.begin(), b.end());
    return CompareMainWords(a, b);
}

void TLXSister::ConvertEntriesToUnicode(int codePage)
{
    for (int i = 0; i < Count(); ++i) {
        if (TLXBaseListObject *e = Get(i))
            e->ConvertEntryToUnicode(codePage);
    }
    SetStringKind(4);
}

bool TLXSister::DonePreMergeChecks(const TLXSister &other) const
{
    // A list must not be merged with itself: MergeWith would append each entry it takes out, and
    // its loop would never reach the end.
    return &other != this && other.ListType() == ListType();
}

namespace {
bool sameChar(QChar a, QChar b, Qt::CaseSensitivity cs)
{
    return a == b || (cs == Qt::CaseInsensitive && a.toCaseFolded() == b.toCaseFolded());
}

// Whether pattern matches text from at, each "#" of the pattern taking the whole run of digits
// there (at least one) or one "#". The end of the match goes to *end.
bool hashMatchAt(QStringView text, qsizetype at, QStringView pattern, Qt::CaseSensitivity cs,
                 qsizetype *end)
{
    // With the pattern "a#b" and the text "a123b", "#" takes 123 and the end is 5. Nothing is
    // given back afterwards, so "#3" does not match "123": the run is used up before the 3 is
    // looked for.
    qsizetype t = at;
    for (const QChar p : pattern) {
        if (t >= text.size())
            return false;
        if (p == QLatin1Char('#')) {
            if (text[t] == QLatin1Char('#')) {
                ++t;
                continue;
            }
            if (!text[t].isDigit())
                return false;
            while (t < text.size() && text[t].isDigit())
                ++t;
        } else if (sameChar(text[t], p, cs)) {
            ++t;
        } else {
            return false;
        }
    }
    *end = t;
    return true;
}
} // namespace

// Returns index itself when the entry's main word matches, otherwise -1, also for an empty place
// or an empty pattern. The two anchors tie the match to the start and end of the word; with
// neither, it may lie anywhere.
int TLXSister::Find_PosWord(const QString &pattern, bool ignoreCase, bool anchoredStart,
                            bool anchoredEnd, bool hash, int index) const
{
    const TLXBaseListObject *e = Get(index);
    if (!e || pattern.isEmpty())
        return -1;
    // The entry's own view where it has one: this runs for every entry and pattern.
    QString copy;
    QStringView word = e->MainWordAsPointer();
    if (word.isEmpty()) {
        // The view points into copy, which is therefore declared outside this block and lives as
        // long as word.
        copy = e->MainWordOnly();
        word = copy;
    }
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (hash) {
        // A digit run is taken whole, so a match may start only where no digit precedes.
        const qsizetype lastStart = anchoredStart ? 0 : word.size() - 1;
        // In "x12" a match is tried at 0 and 1 but not at 2, which lies inside the digit run. The
        // second test keeps an empty word from being read.
        for (qsizetype at = 0; at <= lastStart && at < word.size(); ++at) {
            if (at > 0 && word[at - 1].isDigit() && word[at].isDigit())
                continue;
            qsizetype end = 0;
            if (hashMatchAt(word, at, pattern, cs, &end) && (!anchoredEnd || end == word.size()))
                return index;
        }
        return -1;
    }
    const qsizetype n = pattern.size();
    auto matchesAt = [&](qsizetype at) { return word.mid(at, n).compare(pattern, cs) == 0; };
    // Rules out a negative start in the anchoredEnd case below.
    if (word.size() < n)
        return -1;
    if (anchoredStart && anchoredEnd)
        return word.size() == n && matchesAt(0) ? index : -1;
    if (anchoredStart)
        return matchesAt(0) ? index : -1;
    if (anchoredEnd)
        return matchesAt(word.size() - n) ? index : -1;
    return word.indexOf(QStringView(pattern), 0, cs) >= 0 ? index : -1;
}

// Returns the index of an entry whose main word equals word, or -1. It searches by halves when the
// list is in ascending word order and otherwise tests each entry in turn.
int TLXSister::Find_Word(const QString &word, bool ignoreCase) const
{
    const TListSortBlock &b = SortBlock();
    // The level settings are tested as well as the flag, because Set1Sort and SetSortAscending
    // change them without touching the flag.
    const bool sorted = b.whole_list_ascending && b.main_sort_by_word && SortSystem(0) == 0 &&
                        SortLevelAscending(0);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    if (!sorted) {
        for (int i = 0; i < Count(); ++i) {
            const TLXBaseListObject *e = Get(i);
            if (e && e->MainWordOnly().compare(word, cs) == 0)
                return i;
        }
        return -1;
    }
    // By halves, stepping over the places that joins left empty: lo ends at the first entry
    // that does not sort before word.
    int lo = 0;
    int hi = Count();
    // With "ant", an empty place, "bee" and "cat", a search for "bee" sets hi to 2, then to 1 as
    // place 1 has no entry before hi, then lo to 1. The loop after it steps over the empty place
    // and returns 2.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        int m = mid;
        while (m < hi && !Get(m))
            ++m;
        if (m == hi) {
            // Everything from mid up to hi is empty, so the search goes on below mid.
            hi = mid;
            continue;
        }
        if (CompareMainWords(Get(m)->MainWordOnly(), word) < 0)
            lo = m + 1;
        else
            hi = mid;
    }
    // Words equal but for case sort next to each other: look on both sides of lo.
    int found = -1;
    // Runs only when case is ignored, and goes on to the lowest matching place, so the first of
    // several case variants is returned.
    for (int i = lo - 1; ignoreCase && i >= 0; --i) {
        const TLXBaseListObject *e = Get(i);
        if (!e)
            continue;
        if (e->MainWordOnly().compare(word, cs) != 0)
            break;
        found = i;
    }
    if (found >= 0)
        return found;
    for (int i = lo; i < Count(); ++i) {
        const TLXBaseListObject *e = Get(i);
        if (!e)
            continue;
        const QString w = e->MainWordOnly();
        if (w.compare(word, cs) == 0)
            return i;
        // Stops at the first word that differs under both comparisons. One that is equal under
        // either may still have the wanted spelling after it.
        if (CompareMainWords(w, word) != 0 && w.compare(word, Qt::CaseInsensitive) != 0)
            break;
    }
    return -1;
}

// Moves every entry of other to the end of this list and leaves other empty. Equal words are not
// combined, and the result is unsorted until the next sort.
bool TLXSister::MergeWith(TLXSister &other)
{
    if (!DonePreMergeChecks(other))
        return false;
    for (int i = 0; i < other.Count(); ++i) {
        // Extract leaves the place in being, so other.Count() and the loop index stay right; Clear
        // then drops the emptied places. Add makes this list the owner.
        if (auto e = other.Extract(i))
            Add(std::move(e));
    }
    other.Clear();
    AddModification(lxmod::Edited);
    return true;
}

void TLXBaseDataClass::GetCurrentSetColumnInfo(int &column, QString &heading) const
{
    // A set column beyond the present headings is reported as -1 with an empty heading, so
    // GetDatum is asked only for a column that exists.
    const bool valid = m_currentSetColumn >= 0 && m_currentSetColumn < m_headings.Count();
    column = valid ? m_currentSetColumn : -1;
    heading = valid ? m_headings.GetDatum(column).text : QString();
}
