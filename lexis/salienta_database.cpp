/*
 * Gathers the key words of many texts into one database, noting for a word the texts it occurs in
 * and its frequency in them, and then sorts, shows, merges, exports and streams the result. A
 * build runs in order: BeganTheDatabase empties and seeds the tree, AddToDatabase feeds it one
 * text's list per call, and FinishedTheDatabase turns tree items into entries and starts the
 * associates' computation. Entries and associates store word numbers into the shared BaseWords
 * list, not strings, and text numbers that count from 1 in the file-name list. Text numbers must
 * ascend strictly, because the stream reader refuses them otherwise. Sorting moves rows, so a map
 * rebuilt on demand leads from word numbers to rows.
 */
#include "lexis/salienta_database.h"

#include "lexis/salienta_db_timeline.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/locale_collation.h"
#include "platform/text/utf16_text.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"
#include "runtime/string_lists.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

// Caps a 64-bit sum at the int32 limits so that a large total sticks at the edge instead of
// wrapping: 3,000,000,000 becomes 2,147,483,647.
std::int32_t saturated32(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Reads n int32 values that must be ascending within 1..texts.
bool readTextNumbers(QIODevice &s, std::int32_t n, std::int32_t texts,
                     std::vector<std::int32_t> &out)
{
    out.clear();
    // The count is checked against the bytes left before memory is reserved, so a damaged count
    // cannot ask for a huge vector. Widening to qint64 first keeps n * 4 from overflowing. On
    // failure here the output is left empty.
    if (n < 0 || qint64(n) * 4 > lx::bytesRemaining(s))
        return false;
    out.resize(std::size_t(n));
    if (n > 0 && !lx::readBytes(s, out.data(), qint64(n) * 4))
        return false;
    // Starting from 0 lets one test enforce both the lower bound of 1 and strict ascent. With
    // texts = 5, the numbers 1 3 5 pass, 0 2 fails at once, 2 2 fails on the repeat and 6 is over
    // the limit. Values are turned from little-endian in place before they are tested.
    std::int32_t last = 0;
    for (std::int32_t &v : out) {
        v = qFromLittleEndian(v);
        if (v <= last || v > texts)
            return false;
        last = v;
    }
    return true;
}

// Writes the bare values without a count; the caller must already have written the length, since
// the reader needs it first. Stops at the first failed write.
bool writeInts(QIODevice &s, const std::vector<std::int32_t> &values)
{
    for (const std::int32_t v : values)
        if (!lx::writeLE(s, v))
            return false;
    return true;
}

// Reduces a difference to -1, 0 or 1 for the sort comparisons. Callers subtract as doubles, which
// hold int32 differences exactly, so two distant counts cannot overflow.
int sign(double v)
{
    return v < 0 ? -1 : (v > 0 ? 1 : 0);
}

// Sort kinds of the database list.
namespace kind {
// These numbers are stored in the sort block and are not column numbers: Texts is 1 although its
// column is 2. The value 2 is unassigned, and CompareWithBase treats an unknown kind as a tie.
constexpr std::uint8_t Word = 0;
constexpr std::uint8_t Texts = 1;
constexpr std::uint8_t Freq = 3;
constexpr std::uint8_t Associates = 4;
constexpr std::uint8_t Clusters = 5;
constexpr std::uint8_t Category = 6;
constexpr std::uint8_t Backwards = 7;
} // namespace kind

// The database's text column: related clusters, or else the first associates.
constexpr int kWordsColumn = 6;
// Limits the associates joined in the cell. The limit applies to words shown, not rows scanned, so
// associates below the thresholds do not use up places.
constexpr int kShownAssociates = 9;

// The order here fixes the column numbers that NumericalData and DrawgridDataRec test: 2 texts, 3
// percentage, 4 frequency, 5 associates, 6 the clusters text, 7 the set. A heading moved or
// inserted here needs the same change there.
QList<TGrid_head32> sldbHeadings(std::uint8_t)
{
    const QString percent = QStringLiteral("%");
    return {GridHeading(lx::Res(u"_LXN"), 1, 40),         GridHeading(lx::Res(u"_LXWord"), 0, 150),
            GridHeading(lx::Res(u"_LXTexts"), 1),         GridHeading(percent, 1, 64, 2),
            GridHeading(lx::Res(u"_LXFreq"), 1),          GridHeading(lx::Res(u"_LXAssociates"), 1),
            GridHeading(lx::Res(u"_LXClusters"), 0, 300), GridHeading(lx::Res(u"_LXSet"), 8)};
}

// The order must agree with TSLDBAssociateList::NumericalData, which takes column 2 as strength, 3
// as texts and 4 as the percentage.
QList<TGrid_head32> associateHeadings(std::uint8_t)
{
    return {
        GridHeading(lx::Res(u"_LXN"), 1, 40),           GridHeading(lx::Res(u"_LXWord"), 0, 150),
        GridHeading(lx::Res(u"_LXStrength"), 1, 64, 3), GridHeading(lx::Res(u"_LXTexts"), 1),
        GridHeading(QStringLiteral("%"), 1, 64, 2),     GridHeading(lx::Res(u"_LXSet"), 8)};
}

// A clump row: a follow-up word with its strength, texts and frequency.
QList<TGrid_head32> clumpHeadings(std::uint8_t)
{
    return {GridHeading(lx::Res(u"_LXN"), 1, 40), GridHeading(lx::Res(u"_LXWord"), 0, 150),
            GridHeading(lx::Res(u"_LXStrength"), 1, 64, 3), GridHeading(lx::Res(u"_LXTexts"), 1),
            GridHeading(lx::Res(u"_LXFreq"), 1)};
}

// The list constructors call this before they copy their base headings, so the headings are
// registered by then. The once flag makes repeated calls, even from several threads, register them
// a single time.
void sldbRegisterHeadings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBaseHeadings(lxlist::KeyWordDatabase, sldbHeadings);
        RegisterBaseHeadings(lxsldb::AssociatesKind, associateHeadings);
        RegisterBaseHeadings(lxsldb::ClumpsKind, clumpHeadings);
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Associates.

TSLDBAssociateEntry::TSLDBAssociateEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder)
{
}

void TSLDBAssociateEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = {};
    linked_file_numbers.clear();
}

// The entry holds just a number, so its word is found through the database's BaseWords. If
// fpatraoList pointed to another database, the same number would name a different word, which is
// why a merge has to reset that pointer. Without a list or database the word is empty.
QString TSLDBAssociateEntry::MainWordOnly() const
{
    const auto *list = static_cast<const TSLDBAssociateList *>(Owner());
    return list && list->fpatraoList
               ? list->fpatraoList->BaseWords.At(data.parent_base_word_entry_number)
               : QString();
}

// Upper case is for display alone; sorting uses MainWordOnly and sees the stored spelling.
QString TSLDBAssociateEntry::GetAWordAsString(int row, int column) const
{
    return column == 1 ? MainWordOnly().toUpper()
                       : TLXBaseListObject::GetAWordAsString(row, column);
}

// The list's length goes out just before its values. ReadFromStream takes the fields in this same
// order, so the two must change together.
bool TSLDBAssociateEntry::SaveToStream(QIODevice &s) const
{
    return lx::writeLE(s, data.parent_base_word_entry_number) &&
           lx::writeLE(s, data.n_text_files) && lx::writeLE(s, data.association_strength) &&
           lx::writeLE(s, std::int32_t(linked_file_numbers.size())) &&
           writeInts(s, linked_file_numbers);
}

bool TSLDBAssociateEntry::ReadFromStream(QIODevice &s)
{
    // An exception, such as a failed allocation while the text numbers are read, becomes a plain
    // false, so the caller sees one kind of failure.
    try {
        const auto *list = static_cast<const TSLDBAssociateList *>(Owner());
        // The highest text number allowed comes from the database, which must therefore know its
        // total before entries are read. With a total of 0, a list holding even one number is
        // refused.
        const std::int32_t texts =
            list && list->fpatraoList ? list->fpatraoList->database_total_text_files : 0;
        std::int32_t n = 0;
        // The word number is tested only for being non-negative here, because the word list comes
        // last in the stream. TSLDBList::ReadFromStream checks the upper limit once the words are
        // loaded.
        return lx::readLE(s, data.parent_base_word_entry_number) &&
               lx::readLE(s, data.n_text_files) && lx::readLE(s, data.association_strength) &&
               data.parent_base_word_entry_number >= 0 && lx::readLE(s, n) &&
               readTextNumbers(s, n, texts, linked_file_numbers);
    } catch (...) {
        return false;
    }
}

// Accepts a null database, since TSLDBEntry passes the result of a dynamic_cast. The list then has
// no holder and a default signature until TSLDBEntry::ReadFromStream or a merge sets fpatraoList.
TSLDBAssociateList::TSLDBAssociateList(TSLDBList *database)
    : TLXYoungerSister(
          database ? database->Holder() : nullptr, database,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TSLDBAssociateEntry>(list, h);
          },
          database ? database->ToolSignature() : CurrentSignature(2), lxsldb::AssociatesKind,
          lxsldb::AssociatesGrid),
      fpatraoList(database)
{
    sldbRegisterHeadings();
    GridHeadings() = CopyOfBaseHeadings(lxsldb::AssociatesKind);
    SetUnicode(true);
    SetSortSettingsToDefault(false);
}

int TSLDBAssociateList::AddAssociate(const TSLDBAssociate_rec &rec, std::vector<std::int32_t> texts)
{
    auto e = std::make_unique<TSLDBAssociateEntry>(this, Holder());
    e->data = rec;
    e->linked_file_numbers = std::move(texts);
    // A value of -1 marks the cached count as stale, so the next WorthDisplaying counts again.
    m_worth = -1;
    return Add(std::move(e));
}

// Decides whether an associate passes the database's thresholds. With a minimum of 3 shared texts
// and a strength of 2.0, one found in 5 texts at 2.5 counts, while one in 2 texts does not,
// however strong. The separate NoValue test excludes an uncomputed strength even when the minimum
// is set very low.
bool TSLDBAssociateList::Counts(int i) const
{
    const TSLDBAssociateEntry *e = At(i);
    if (!e || !fpatraoList)
        return false;
    return e->data.n_text_files >= fpatraoList->fSettings.min_shared_texts &&
           e->data.association_strength > lxsldb::NoValue &&
           e->data.association_strength >= fpatraoList->fSettings.min_associate_strength;
}

// Counts the associates that pass Counts and keeps the result, because sorting the database by
// associates asks for it at each comparison. The kept number stands until AddAssociate,
// ReadFromStream or Clear sets it back to -1.
int TSLDBAssociateList::WorthDisplaying() const
{
    if (m_worth < 0) {
        int n = 0;
        for (int i = 0; i < Count(); ++i)
            n += Counts(i) ? 1 : 0;
        m_worth = n;
    }
    return m_worth;
}

TSLDBAssociate_rec TSLDBAssociateList::AssociateData(int i) const
{
    const TSLDBAssociateEntry *e = At(i);
    return e ? e->data : TSLDBAssociate_rec{};
}

std::vector<std::int32_t> TSLDBAssociateList::RelevantFilenumbers(int i) const
{
    const TSLDBAssociateEntry *e = At(i);
    return e ? e->linked_file_numbers : std::vector<std::int32_t>{};
}

// Base_SLDB_entry_rec is the record of the key word whose associates are listed; its word number
// gives the prompt and its n_files the base for the percentage column.
QString TSLDBAssociateList::GetParentPromptWD() const
{
    return fpatraoList ? fpatraoList->BaseWords.At(Base_SLDB_entry_rec.base_word_entry_number)
                       : QString();
}

TNumberDisplayAndSinglesRec TSLDBAssociateList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r;
    const TSLDBAssociateEntry *e = At(row);
    if (!e)
        return r;
    switch (column) {
    case 0:
        r.value = float(row + 1);
        break;
    case 2:
        r.value = e->data.association_strength;
        r.display_kind = lxcell::Decimal;
        break;
    case 3:
        r.value = float(e->data.n_text_files);
        break;
    case 4:
        // The share is taken of the parent word's texts, not of the whole database: 5 shared texts
        // out of the parent's 20 is a quarter. The floor of 1 avoids a division by zero while no
        // parent record is set.
        r.value = float(
            AsPercentOrPPMOfTotal(e->data.n_text_files, std::max(1, Base_SLDB_entry_rec.n_files)));
        r.display_kind = lxcell::Percent;
        break;
    default:
        // Columns that hold text, such as the word and the set, report 1.
        r.value = 1.0f;
        break;
    }
    return r;
}

// Compares an entry with the sort's current base entry at the given level; with no base the two
// count as equal. The sort numbers here belong to this list and differ from the database's kind
// constants.
int TSLDBAssociateList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = static_cast<const TSLDBAssociateEntry *>(SortBase(level));
    if (!base)
        return 0;
    const auto &e = static_cast<const TSLDBAssociateEntry &>(entry);
    switch (SortSystem(level)) {
    case 0:
        return CompareMainWords(e.MainWordOnly(), base->MainWordOnly());
    case 1:
        return sign(double(e.data.association_strength) - double(base->data.association_strength));
    // Texts and percentage share a comparison because the percentage divides by the same parent
    // total in each row, so both give the same order.
    case 2:
    case 3:
        return sign(double(e.data.n_text_files) - double(base->data.n_text_files));
    case 4:
        return Compare2Strings(e.GetCategory(), base->GetCategory());
    default:
        return CompareWordsReverse(e, level);
    }
}

void TSLDBAssociateList::SetSortSettingsToDefault(bool clearAll)
{
    // The base class resets the block first, and the lines after it override that: one sort level,
    // by number of texts, highest first.
    TLXYoungerSister::SetSortSettingsToDefault(clearAll);
    TListSortBlock &b = SortBlock();
    b.sort_system[0] = 2;
    b.levels[0].ascending = 0;
    b.main_sort_by_word = 0;
    b.levels_available = 0;
}

bool TSLDBAssociateList::ReadFromStream(QIODevice &s)
{
    const bool ok = TLXYoungerSister::ReadFromStream(s);
    // The cached count is dropped even when reading fails, since the entries may have changed
    // before the failure.
    m_worth = -1;
    return ok;
}

void TSLDBAssociateList::Clear()
{
    TLXYoungerSister::Clear();
    m_worth = -1;
}

// Unlike the associates' list, this one needs a real database: the pointer is used at once for the
// holder and signature.
TSLDBClumpsList::TSLDBClumpsList(TSLDBList *database)
    : TLXYoungerSister(
          database->Holder(), database,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TLXBaseListObject>(list, h);
          },
          database->ToolSignature(), lxsldb::ClumpsKind, lxsldb::ClumpsGrid),
      fpatraoList(database)
{
    sldbRegisterHeadings();
    GridHeadings() = CopyOfBaseHeadings(lxsldb::ClumpsKind);
}

// ---------------------------------------------------------------------------------------------
// Key-key words.

TSLDBEntry::TSLDBEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder),
      associates(std::make_unique<TSLDBAssociateList>(dynamic_cast<TSLDBList *>(list)))
{
}

TSLDBEntry::~TSLDBEntry() = default;

// The unchecked cast relies on entries being made by TSLDBList's own factory. The result can be
// null for an entry without an owner, so callers test it.
TSLDBList *TSLDBEntry::Database() const
{
    return static_cast<TSLDBList *>(Owner());
}

QString TSLDBEntry::MainWordOnly() const
{
    const TSLDBList *db = Database();
    return db ? db->BaseWords.At(data.base_word_entry_number) : QString();
}

QString TSLDBEntry::GetAWordAsString(int row, int column) const
{
    return column == 1 ? MainWordOnly() : TLXBaseListObject::GetAWordAsString(row, column);
}

bool TSLDBEntry::SaveToStream(QIODevice &s) const
{
    const TSLDBList *db = Database();
    // The database's version decides which optional blocks are written; an entry without a
    // database uses the current format.
    const int v = db ? db->GetVersionNumber() : lxsldbversion::Current;
    // The length of the text list is written, not data.n_files, so the count in the stream always
    // agrees with the numbers that follow it.
    const std::int32_t n = std::int32_t(SLDB_file_numbers_1Based.size());
    if (!(lx::writeLE(s, data.base_word_entry_number) && lx::writeLE(s, n) &&
          lx::writeLE(s, data.overall_tokenfreq) && writeInts(s, SLDB_file_numbers_1Based)))
        return false;
    // The reader makes the same version test, so this block must be present exactly when the
    // version says so; otherwise the fields after it would be read from the wrong place.
    if (v >= lxsldbversion::Clusters) {
        if (!lx::writeLE(s, std::int32_t(related_clusters.size())))
            return false;
        // A cluster is stored as its length in UTF-16 units and then two little-endian bytes per
        // unit, with no terminator: a four-letter word takes 4 + 8 bytes.
        for (const QString &c : related_clusters) {
            if (!lx::writeLE(s, std::int32_t(c.size())))
                return false;
            QByteArray chars(c.size() * 2, '\0');
            qToLittleEndian<char16_t>(c.utf16(), c.size(), chars.data());
            if (!lx::writeBytes(s, chars.constData(), chars.size()))
                return false;
        }
    }
    if (v >= lxsldbversion::Freqs) {
        // The reader expects exactly n frequencies, so a copy is cut or padded with zeros to that
        // length. The entry itself stays unchanged.
        std::vector<std::int32_t> freqs = SL_freqs_0Based;
        freqs.resize(std::size_t(n), 0);
        if (!writeInts(s, freqs))
            return false;
    }
    return associates->SaveToStream(s);
}

bool TSLDBEntry::ReadFromStream(QIODevice &s)
{
    try {
        // The version and the highest text number both come from the database, so an entry without
        // one cannot be read.
        TSLDBList *db = Database();
        if (!db)
            return false;
        const int v = db->GetVersionNumber();
        std::int32_t n = 0;
        if (!(lx::readLE(s, data.base_word_entry_number) && lx::readLE(s, n) &&
              lx::readLE(s, data.overall_tokenfreq) && data.base_word_entry_number >= 0 &&
              readTextNumbers(s, n, db->database_total_text_files, SLDB_file_numbers_1Based)))
            return false;
        // The number of texts is taken from the list just read, which keeps the record and the
        // list in step.
        data.n_files = n;
        related_clusters.clear();
        if (v >= lxsldbversion::Clusters) {
            std::int32_t c = 0;
            // A cluster needs at least the 4 bytes of its length, so a count above a quarter of
            // the remaining bytes cannot be genuine and is refused before the loop.
            if (!lx::readLE(s, c) || c < 0 || qint64(c) * 4 > lx::bytesRemaining(s))
                return false;
            for (std::int32_t k = 0; k < c; ++k) {
                std::int32_t len = 0;
                QString text;
                // The length is in characters of two bytes each, so it is doubled before being
                // compared with what remains.
                if (!lx::readLE(s, len) || len < 0 || qint64(len) * 2 > lx::bytesRemaining(s) ||
                    !lx::readCharacters(s, len, true, text))
                    return false;
                related_clusters << text;
            }
            // The sum runs over the entries; the database zeroes it before loading and afterwards
            // uses it to decide whether clusters are present.
            db->related_cluster_count += c;
        }
        // Streams from before the frequencies were stored still get a zero for each text, so the
        // frequency list stays as long as the text list and both can be indexed together.
        SL_freqs_0Based.assign(std::size_t(n), 0);
        if (v >= lxsldbversion::Freqs && n > 0) {
            if (qint64(n) * 4 > lx::bytesRemaining(s) ||
                !lx::readBytes(s, SL_freqs_0Based.data(), qint64(n) * 4))
                return false;
            for (std::int32_t &f : SL_freqs_0Based)
                f = qFromLittleEndian(f);
        }
        // This must precede the read below, because the associates take their highest text number
        // from this database.
        associates->fpatraoList = db;
        return associates->ReadFromStream(s);
    } catch (...) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The building tree.

TSLDBTree::TSLDBTree(TSLDBList *owner) : TLXGeneralTree(owner)
{
    SetTreeInUnicode(false);
}

// Clears while the object is still a TSLDBTree, so that this class's Do_Deleting frees the items
// with their proper type.
TSLDBTree::~TSLDBTree()
{
    Clear();
}

// Both pointers must refer to TSLDBItem objects, seeds included, since seeds sit in the same tree
// as real words.
int TSLDBTree::CompareItems(const void *a, const void *b)
{
    return Compare2Strings(static_cast<const TSLDBItem *>(a)->word,
                           static_cast<const TSLDBItem *>(b)->word);
}

bool TSLDBTree::IsASeed(const void *item)
{
    return static_cast<const TSLDBItem *>(item)->seed;
}

// Adds the marker items as ordinary nodes with the seed flag set, which keeps them out of the
// counts and out of the finished database. The flag fTreeInUnicode must be set beforehand, as it
// selects the wide or narrow seed text.
void TSLDBTree::Seed_Tree()
{
    for (int i = 0; i < SeedCount; ++i) {
        auto *item = new TSLDBItem;
        item->seed = true;
        item->word =
            fTreeInUnicode ? GetASeedW(i, 0) : QString::fromLatin1(GetASeedA(i, temp_codepage));
        // A false result means that the tree did not keep the item, so it still belongs to this
        // method and is freed here.
        if (!Add_One(item))
            delete item;
    }
}

void TSLDBTree::ClearAndSeed()
{
    Clear();
    Seed_Tree();
}

// Prepares a complete item for one text, then offers it to the tree. A new word is kept as it
// stands; for a known word Do_Found_Match adds the counts to the existing item and the new one is
// deleted. The caller must set current_SL_freq and current_SLDB_filenum first.
void TSLDBTree::AddWord(const QString &word)
{
    auto *item = new TSLDBItem;
    item->n_texts = 1;
    item->total = current_SL_freq;
    item->freqs.push_back(current_SL_freq);
    item->texts.push_back(current_SLDB_filenum);
    item->word = word;
    // Lets Do_Found_Match see the word being added. It is reset to null after Add_One, because the
    // item may have been deleted by then.
    m_pending = item;
    if (!Add_One(item))
        delete item;
    m_pending = nullptr;
}

void TSLDBTree::Do_Found_Match(anything_ptr &node)
{
    auto *item = static_cast<TSLDBItem *>(node->this_);
    found_a_match = true;
    // A match with a seed, or one met while no word is being added, is noted in found_a_match but
    // changes no counts.
    if (!m_pending || item->seed)
        return;
    // The total grows before the same-text test, so both paths include it. A word with 5 in text 2
    // and met there again with 3 has total 8, one text and frequency 8; a further 2 in text 4
    // makes total 10, two texts and frequencies 8 and 2.
    item->total += m_pending->total;
    // A word met twice in one key-word list adds to that text's frequency, so the text
    // numbers stay strictly ascending.
    if (!item->texts.empty() && item->texts.back() == current_SLDB_filenum) {
        item->freqs.back() = saturated32(std::int64_t(item->freqs.back()) + current_SL_freq);
        return;
    }
    item->n_texts += 1;
    item->freqs.push_back(current_SL_freq);
    item->texts.push_back(current_SLDB_filenum);
}

void TSLDBTree::Do_Deleting(anything_ptr &node)
{
    delete static_cast<TSLDBItem *>(node->this_);
    // Clearing the pointer keeps the node from leading to freed memory.
    node->this_ = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The database list.

TSLDBList::TSLDBList(TLXBaseHolder *holder, TLXStatsList *stats)
    : TLXEldestSister(
          holder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TSLDBEntry>(list, h);
          },
          CurrentSignature(2), lxlist::KeyWordDatabase, lxsldb::Grid),
      fStatsFileList(stats)
{
    sldbRegisterHeadings();
    GridHeadings() = CopyOfBaseHeadings(lxlist::KeyWordDatabase);
    // Without a file-name list from the caller, the database makes its own. fOwnStats holds the
    // ownership, while fStatsFileList is the plain pointer used everywhere else, whichever list it
    // refers to.
    if (!fStatsFileList) {
        fOwnStats = std::make_unique<TLXStatsList>(holder, lxlist::FileNames, 9);
        fStatsFileList = fOwnStats.get();
    }
    SetUnicode(true);
    SetTextFormat(lxformat::Unicode);
    ReloadSettings();
    fSLDBTimelineList = std::make_unique<TSLDBTimelineList>(holder, this);
    fClumpsList = std::make_unique<TSLDBClumpsList>(this);
    fShowingAssociatesList = std::make_unique<TSLDBAssociateList>(this);
    fTreeList = std::make_unique<TSLDBTree>(this);
    fTreeList->Seed_Tree();
    SetSortSettingsToDefault(false);
}

TSLDBList::~TSLDBList()
{
    Clear();
}

void TSLDBList::ReloadSettings()
{
    // The number of texts and of cluster links describe this database, not the user's choices, so
    // they are put back after the settings record is overwritten.
    const std::int32_t texts = fSettings.n_texts;
    const std::int32_t links = fSettings.n_cluster_links;
    GetSalientaDatabaseSettings(&fSettings);
    fSettings.n_texts = texts;
    fSettings.n_cluster_links = links;
}

// Empties the rows and the row map but leaves the words and file names alone. A full reset must
// clear those too, as BeganTheDatabase and ReadFromStream do.
void TSLDBList::Clear()
{
    TLXEldestSister::Clear();
    m_rowOfWord.clear();
    m_rowMapValid = false;
}

// A null argument returns to the database's own list, which is made if it does not exist yet, so
// fStatsFileList never becomes null here.
void TSLDBList::SetStatsFileList(TLXStatsList *stats)
{
    if (!stats) {
        if (!fOwnStats)
            fOwnStats = std::make_unique<TLXStatsList>(Holder(), lxlist::FileNames, 9);
        stats = fOwnStats.get();
    }
    fStatsFileList = stats;
}

bool TSLDBList::BeganTheDatabase()
{
    // A new build starts from an empty database, whatever an earlier build left.
    Clear();
    BaseWords.Clear();
    fStatsFileList->Clear();
    if (!fTreeList)
        fTreeList = std::make_unique<TSLDBTree>(this);
    // The character format must be settled before seeding, because Seed_Tree picks its seed
    // strings by it.
    fTreeList->SetTreeInUnicode(TextFormatByte() == lxformat::Unicode);
    fTreeList->ClearAndSeed();
    database_total_text_files = 0;
    fComputeSLDBFiles.Clear();
    ReloadSettings();
    return true;
}

// Reseeds the tree in the given format. Words gathered in the tree so far are lost, so it does not
// belong between two calls of AddToDatabase.
void TSLDBList::CheckSeed(bool unicode)
{
    if (!fTreeList)
        fTreeList = std::make_unique<TSLDBTree>(this);
    fTreeList->Clear();
    fTreeList->SetTreeInUnicode(unicode);
    fTreeList->Seed_Tree();
}

bool TSLDBList::AddToDatabase(TSalientaList &SLs, const QString &name)
{
    TLXStatsList *stats = SLs.SLStats();
    if (!stats || stats->Count() == 0)
        return false;
    // FinishedTheDatabase releases the tree, so adding a text after that starts a new database and
    // empties the old one.
    if (!fTreeList)
        BeganTheDatabase();
    if (TextFormatByte() != SLs.TextFormatByte()) {
        // A database with no known format takes that of the list; one already settled keeps its
        // own.
        if (TextFormatByte() == lxformat::NotKnown)
            SetTextFormat(SLs.TextFormatByte());
    }
    TSLDBTree &tree = *fTreeList;
    // The item count and the cleared match flag together show afterwards whether this text gave
    // any word, be it new to the tree or already known.
    const std::int64_t before = tree.Count();
    tree.found_a_match = false;
    // The number is provisional. With 4 texts so far this list is tried as text 5; if it adds
    // nothing, the total stays at 4 and the next list is also tried as 5, which leaves no gaps.
    tree.current_SLDB_filenum = database_total_text_files + 1;
    for (int i = 0; i < SLs.Count(); ++i) {
        const TSalientaEntry *e = SLs.At(i);
        // Skips words joined to another entry, negative key words and empty words, so none of them
        // reach the tree or count towards a text.
        if (!e || e->JoinedTo() || e->data.negative || e->data.keyness < 0 || e->word.isEmpty())
            continue;
        tree.current_SL_freq = e->data.freq;
        tree.AddWord(e->word);
    }
    if (tree.found_a_match || tree.Count() > before) {
        TOne_text_stats_rec rec{};
        if (stats->StatsEntryRecordWithPath(0, rec)) {
            // The name passed in is a fallback, used when the statistics record carries none.
            if (rec.file_name.isEmpty())
                rec.file_name = name;
            // The file-name list shows a text's running words from its own field.
            if (rec.Int(lxstats::FileTokens) == 0)
                rec.SetInt(lxstats::FileTokens, rec.Int(lxstats::Tokens));
            // Text number t is later looked up at row t - 1 of this list, so rows must be added in
            // the same order as the numbers are given out.
            fStatsFileList->AddText(rec);
        }
        ++database_total_text_files;
        m_rowMapValid = false;
    } else {
        // A text that gave no words takes no number; its name is noted here with a -1, and the
        // call still succeeds.
        fComputeSLDBFiles.Integers(fComputeSLDBFiles.AddOrFind(name)).Add(-1);
    }
    return true;
}

bool TSLDBList::FinishedTheDatabase(std::int32_t texts)
{
    if (fTreeList) {
        const std::int32_t minTexts = fSettings.min_texts_key_key;
        // The array has to be built before BuiltArray is walked in the loop below.
        fTreeList->BuildPtrArray();
        for (void *p : fTreeList->BuiltArray()) {
            const auto *item = static_cast<const TSLDBItem *>(p);
            // Words found in too few texts are dropped here: with a minimum of 3, a word from 2
            // texts becomes no entry and is not added to BaseWords by this loop.
            if (!item || item->seed || item->n_texts < minTexts)
                continue;
            auto e = std::make_unique<TSLDBEntry>(this, Holder());
            e->data.base_word_entry_number = BaseWords.FindOrAdd(item->word);
            e->data.n_files = item->n_texts;
            // The tree's total can exceed what the record holds, so it is capped.
            e->data.overall_tokenfreq = saturated32(item->total);
            e->SLDB_file_numbers_1Based = item->texts;
            e->SL_freqs_0Based = item->freqs;
            Add(std::move(e));
        }
        // Releasing the tree also marks the build as finished, which AddToDatabase relies on to
        // begin afresh.
        fTreeList.reset();
    }
    m_rowMapValid = false;
    fStatsFileList->ComputeTotalWordStats();
    fSettings.n_texts = database_total_text_files;
    // An empty database or a text count of zero gives false, and no associates are computed.
    const bool ok = Count() > 0 && texts > 0;
    if (ok)
        ComputeAllAssociates(texts);
    return ok;
}

// Maps word numbers to current rows. If two rows carried the same number, emplace would keep the
// first.
void TSLDBList::rebuildRowMap() const
{
    m_rowOfWord.clear();
    for (int i = 0; i < Count(); ++i)
        if (const TSLDBEntry *e = At(i))
            m_rowOfWord.emplace(e->data.base_word_entry_number, i);
    m_rowMapValid = true;
}

// Finds a row through the map but checks the hit against the entry itself, since a sort may have
// moved it. If word 12 was mapped to row 3 and row 3 now holds word 40, the map is rebuilt once
// and asked again. A word missing from the map gives -1 without a rebuild, so code that adds rows
// must clear m_rowMapValid.
int TSLDBList::RowOfWordNumber(std::int32_t wordNumber) const
{
    if (!m_rowMapValid)
        rebuildRowMap();
    const auto it = m_rowOfWord.find(wordNumber);
    if (it == m_rowOfWord.end())
        return -1;
    const TSLDBEntry *e = At(it->second);
    if (e && e->data.base_word_entry_number == wordNumber)
        return it->second;
    rebuildRowMap(); // the rows moved since the map was made
    const auto again = m_rowOfWord.find(wordNumber);
    return again == m_rowOfWord.end() ? -1 : again->second;
}

TSLDB_entry_rec TSLDBList::SLDBData(int i) const
{
    const TSLDBEntry *e = At(i);
    return e ? e->data : TSLDB_entry_rec{};
}

QString TSLDBList::TimelineSearchword(int i) const
{
    const TSLDBEntry *e = At(i);
    return e ? e->MainWordOnly() : QString();
}

bool TSLDBList::OKtoAddTimelineEntry(int i) const
{
    return At(i) && !GetDeleted(i);
}

std::vector<TSLDBFileAndFreqRec> TSLDBList::FileNumbersAndFreqOfARow(int i) const
{
    std::vector<TSLDBFileAndFreqRec> out;
    const TSLDBEntry *e = At(i);
    if (!e)
        return out;
    // Texts and frequencies are matched by position; a text without a stored frequency is reported
    // with 0.
    for (std::size_t k = 0; k < e->SLDB_file_numbers_1Based.size(); ++k)
        out.push_back({e->SLDB_file_numbers_1Based[k], 0,
                       k < e->SL_freqs_0Based.size() ? e->SL_freqs_0Based[k] : 0});
    return out;
}

QStringList TSLDBList::FillAListOfTextsOf_KSLDnumber(int i) const
{
    QStringList out;
    // Text numbers start at 1 and rows at 0, hence the subtraction. The frequency follows the file
    // name after a tab, as in "(12)".
    for (const TSLDBFileAndFreqRec &r : FileNumbersAndFreqOfARow(i))
        out << fStatsFileList->StatsRowFullFilename(r.file_number_1Based - 1) +
                   QStringLiteral("\t(%1)").arg(r.token_freq);
    return out;
}

QStringList TSLDBList::WordNumbersToStringList(const std::vector<std::int32_t> &numbers) const
{
    QStringList out;
    for (const std::int32_t n : numbers)
        out << BaseWords.At(n);
    return out;
}

void TSLDBList::SelectedStatsFilenames(int row, QStringList &list) const
{
    bool changed = false;
    // A negative row means the whole list; otherwise the loop runs once, for that row, or not at
    // all if the row is past the end. Names are appended to what the caller's list already holds,
    // without repeats.
    for (int r = row < 0 ? 0 : row; r < (row < 0 ? Count() : std::min(row + 1, Count())); ++r) {
        const TSLDBEntry *e = At(r);
        if (!e)
            continue;
        for (const std::int32_t t : e->SLDB_file_numbers_1Based) {
            const QString name = fStatsFileList->StatsRowFullFilename(t - 1);
            if (!name.isEmpty() && !list.contains(name)) {
                list << name;
                changed = true;
            }
        }
    }
    Q_UNUSED(changed);
}

void TSLDBList::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = {};
    // The cursor moves on with every call, so successive calls walk the rows in their present
    // order. Past the last row the caller gets an empty datum.
    const int i = m_cloudCursor++;
    if (const TSLDBEntry *e = At(i)) {
        datum.word = e->MainWordOnly();
        datum.frequency = e->data.overall_tokenfreq;
        datum.rank = i + 1;
    }
}

bool TSLDBList::ExportAsText(const QString &fileName)
{
    ReloadSettings();
    // The sort order must be set before DoASort uses it. It is not restored, so the list keeps
    // alphabetical order as its setting after an export.
    SetSortAlphAscending();
    DoASort(-1, 0, Count() - 1);
    QStringList lines;
    lines << lx::Res(u"_LXTexts");
    for (int k = 0; k < fStatsFileList->Count(); ++k)
        lines << QStringLiteral("\t") + lx::Res(u"_LXTextX") +
                     QStringLiteral(" (%1) %2")
                         .arg(k + 1)
                         .arg(fStatsFileList->StatsRowFullFilename(k));
    lines << QString() << lx::Res(u"_LXSalientaDatabase")
          << lx::FormatRes(u"_LXNmanyWords", {double(Count())});
    for (int i = 0; i < Count(); ++i)
        lines << QStringLiteral("\t") +
                     lx::FormatRes(u"_LXWordNIs", {double(i + 1), At(i)->MainWordOnly()});
    lines << QString()
          << QStringLiteral("%1: %2 (%3)")
                 .arg(lx::FormatRes(u"_LXNmanyWords", {double(Count())}), lx::Res(u"_LXTextFile"),
                      lx::Res(u"_LXFrequency"));
    // A panic state above 1 ends the loop early; the lines gathered up to then are still saved.
    for (int i = 0; i < Count() && global_panic_state <= 1; ++i) {
        const TSLDBEntry *e = At(i);
        lines << e->MainWordOnly();
        // The line starts with one tab, so a length above 1 shows that a text is already there and
        // a separator is due. Texts 1 and 4 with frequencies 5 and 2 give tab, "1 (5)", tab, "4
        // (2)"; the numbers refer to the file list at the top of the export.
        QString line = QStringLiteral("\t");
        for (const TSLDBFileAndFreqRec &r : FileNumbersAndFreqOfARow(i)) {
            if (line.size() > 1)
                line += u'\t';
            line += QStringLiteral("%1 (%2)").arg(r.file_number_1Based).arg(r.token_freq);
        }
        lines << line;
    }
    return lx::SaveLinesAsUtf16(fileName, lines);
}

bool TSLDBList::MergeWith(TLXSister &otherList)
{
    // The other list must also be a key-word database, and not this one. It is changed by the
    // merge: its entries are renumbered and the ones found here are removed from it.
    auto *other = dynamic_cast<TSLDBList *>(&otherList);
    if (!other || other == this)
        return false;
    // The other's texts are found in this file-name list by name (a holder merges the
    // file-name lists first); a text not there yet is added.
    std::vector<std::int32_t> mapped(std::size_t(std::max(0, other->fStatsFileList->Count())) + 1,
                                     0);
    // Builds a table from the other's text numbers to the numbers used here. If its text 2 is
    // found at row 6, mapped[2] becomes 7. Slot 0 stays 0, which stands for no text.
    for (int k = 0; k < other->fStatsFileList->Count(); ++k) {
        const QString name = other->fStatsFileList->StatsRowFullFilename(k);
        int row = fStatsFileList->Find_Word(name, false);
        if (row < 0) {
            TOne_text_stats_rec rec{};
            other->fStatsFileList->StatsEntryRecordWithPath(k, rec);
            row = fStatsFileList->AddText(rec);
        }
        mapped[std::size_t(k + 1)] = row + 1;
    }
    database_total_text_files = fStatsFileList->Count();
    fSettings.n_texts = database_total_text_files;
    // Rewrites text numbers through the table and sorts again, since the new numbers may come in
    // another order. Frequencies travel with their texts: texts 1, 2 with 5, 3, mapped to 7 and 4,
    // become texts 4, 7 with 3, 5. Numbers without a counterpart are dropped.
    auto remap = [&](std::vector<std::int32_t> &texts, std::vector<std::int32_t> *freqs) {
        std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
        for (std::size_t k = 0; k < texts.size(); ++k) {
            const std::int32_t t = texts[k];
            const std::int32_t to =
                t > 0 && std::size_t(t) < mapped.size() ? mapped[std::size_t(t)] : 0;
            if (to > 0)
                pairs.emplace_back(to, freqs && k < freqs->size() ? (*freqs)[k] : 0);
        }
        std::sort(pairs.begin(), pairs.end());
        texts.clear();
        if (freqs)
            freqs->clear();
        for (const auto &[t, f] : pairs) {
            texts.push_back(t);
            if (freqs)
                freqs->push_back(f);
        }
    };
    // The loop below changes entries in place without moving rows, so a map made once here stays
    // correct throughout it.
    rebuildRowMap();
    for (int i = 0; i < other->Count() && global_panic_state == 0; ++i) {
        TSLDBEntry *e = other->At(i);
        if (!e)
            continue;
        remap(e->SLDB_file_numbers_1Based, &e->SL_freqs_0Based);
        e->data.n_files = std::int32_t(e->SLDB_file_numbers_1Based.size());
        for (int a = 0; a < e->associates->Count(); ++a)
            if (TSLDBAssociateEntry *ae = e->associates->At(a))
                remap(ae->linked_file_numbers, nullptr);
        const QString word = other->BaseWords.At(e->data.base_word_entry_number);
        // IndexOf only looks the word up. A word without a row here is left for the later steps,
        // which add it to BaseWords and merge its entry.
        const int here = BaseWords.IndexOf(word);
        const int row = here >= 0 ? RowOfWordNumber(here) : -1;
        if (row >= 0) {
            TSLDBEntry *mine = At(row);
            std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
            for (std::size_t k = 0; k < mine->SLDB_file_numbers_1Based.size(); ++k)
                pairs.emplace_back(mine->SLDB_file_numbers_1Based[k], mine->SL_freqs_0Based[k]);
            for (std::size_t k = 0; k < e->SLDB_file_numbers_1Based.size(); ++k)
                pairs.emplace_back(e->SLDB_file_numbers_1Based[k], e->SL_freqs_0Based[k]);
            std::sort(pairs.begin(), pairs.end());
            mine->SLDB_file_numbers_1Based.clear();
            mine->SL_freqs_0Based.clear();
            std::int64_t total = 0;
            for (const auto &[t, f] : pairs) {
                // After sorting, equal text numbers lie side by side. If both databases have text
                // 3, with 5 and 2, the result is one text 3 with 7, which keeps the numbers
                // strictly ascending and counts the text once.
                if (!mine->SLDB_file_numbers_1Based.empty() &&
                    mine->SLDB_file_numbers_1Based.back() == t) {
                    mine->SL_freqs_0Based.back() =
                        saturated32(std::int64_t(mine->SL_freqs_0Based.back()) + f);
                } else {
                    mine->SLDB_file_numbers_1Based.push_back(t);
                    mine->SL_freqs_0Based.push_back(f);
                }
                total += f;
            }
            mine->data.n_files = std::int32_t(mine->SLDB_file_numbers_1Based.size());
            mine->data.overall_tokenfreq =
                saturated32(std::int64_t(mine->data.overall_tokenfreq) + e->data.overall_tokenfreq);
            Q_UNUSED(total);
            // The entry is marked rather than removed, because removing it inside this loop would
            // disturb the rows still to be visited.
            e->matched = true;
        }
    }
    // Going backwards means a removal cannot shift the rows still to be checked.
    for (int i = other->Count() - 1; i >= 0; --i)
        if (other->At(i) && other->At(i)->matched)
            other->Remove(i);
    other->Pack();
    // Words of the other's remaining entries get their numbers here.
    for (int i = 0; i < other->Count(); ++i) {
        TSLDBEntry *e = other->At(i);
        if (!e)
            continue;
        // The word is fetched from the other's list by its old number before that number is
        // overwritten. Doing this earlier would break the matching loop above, which still reads
        // the old numbers.
        e->data.base_word_entry_number =
            BaseWords.FindOrAdd(other->BaseWords.At(e->data.base_word_entry_number));
        for (int a = 0; a < e->associates->Count(); ++a)
            if (TSLDBAssociateEntry *ae = e->associates->At(a))
                ae->data.parent_base_word_entry_number = BaseWords.FindOrAdd(
                    other->BaseWords.At(ae->data.parent_base_word_entry_number));
        // The word numbers now refer to this database's BaseWords, so the associates must look
        // them up here.
        e->associates->fpatraoList = this;
    }
    const bool ok = TLXEldestSister::MergeWith(*other);
    for (int i = 0; i < Count(); ++i)
        if (TSLDBEntry *e = At(i))
            e->associates->fpatraoList = this;
    // The merge may have added or moved rows, so the map has to be made again.
    m_rowMapValid = false;
    return ok;
}

QStringList TSLDBList::DetailsOfCurrentSettings() const
{
    QStringList out = TLXEldestSister::DetailsOfCurrentSettings();
    out << lx::FormatRes(u"_LXDatabaseNTotalFiles", {double(database_total_text_files)})
        << lx::FormatRes(u"_LXMinimumXIs",
                         {lx::Res(u"_LXTextsForDatabase"), double(fSettings.min_texts_key_key)})
        << lx::FormatRes(u"_LXMinimumXIs",
                         {lx::Res(u"_LXSLSPerText"), double(fSettings.min_key_words_per_text)})
        << lx::FormatRes(u"_LXAssociateProcedure",
                         {RelationshipAsString(fSettings.associate_statistic)})
        << lx::FormatRes(u"_LXMinimumXIs",
                         {lx::Res(u"_LXAssociateTexts"), double(fSettings.min_shared_texts)})
        << lx::FormatRes(u"_LXMaximumXIs",
                         {lx::Res(u"_LXAssociates"), double(fSettings.max_associates)})
        << lx::FormatRes(u"_LXMinimumFloatIs", {lx::Res(u"_LXAssociateStrength"),
                                                double(fSettings.min_associate_strength)});
    return out;
}

TNumberDisplayAndSinglesRec TSLDBList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r;
    const TSLDBEntry *e = At(row);
    if (!e)
        return r;
    switch (column) {
    case 0:
        r.value = float(row + 1);
        break;
    case 2:
        r.value = float(e->data.n_files);
        break;
    case 3:
        // Here the share is of all texts in the file-name list: 30 of 120 is a quarter. The floor
        // of 1 guards against an empty list.
        r.value =
            float(AsPercentOrPPMOfTotal(e->data.n_files, std::max(1, fStatsFileList->Count())));
        r.display_kind = lxcell::Percent;
        r.label = lx::Res(u"_LXTextFiles");
        break;
    case 4:
        r.value = float(e->data.overall_tokenfreq);
        break;
    case 5:
        // Shows the associates that pass the thresholds, which may be fewer than the entry holds.
        r.value = float(e->associates->WorthDisplaying());
        break;
    case 6:
    case 7:
        r.value = 1.0f;
        break;
    default:
        // Columns after the eight built-in ones are parsed values counted from 0, so column 8 asks
        // for value 0.
        return GetParsedValue(column - 8, row);
    }
    return r;
}

TGrid_data_rec TSLDBList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXEldestSister::DrawgridDataRec(column, row, alt);
    const TSLDBEntry *e = At(row);
    if (!e)
        return rec;
    if (column == 1) {
        rec.text = e->MainWordOnly();
        return rec;
    }
    if (column == kWordsColumn) {
        QStringList words;
        // Related clusters take precedence; an entry without any falls back to its first
        // associates that pass the thresholds, up to the limit.
        if (related_clusters_present && !e->related_clusters.isEmpty()) {
            for (const QString &c : e->related_clusters)
                words << c.toLower();
        } else {
            const TSLDBAssociateList &assoc = *e->associates;
            for (int i = 0; i < assoc.Count() && words.size() < kShownAssociates; ++i)
                if (assoc.Counts(i))
                    words << assoc.At(i)->MainWordOnly().toLower();
        }
        // The words are joined with a middle dot.
        rec.text = words.join(QChar(0x00B7));
        return rec;
    }
    // The set column is recognised by its usual place or by heading kind 8, so it also works in
    // another position.
    if (column == kWordsColumn + 1 || GridHeadings().GetDatum(column).kind_code == 8) {
        rec.text = e->GetCategory();
        return rec;
    }
    const TNumberDisplayAndSinglesRec v = NumericalData(column, row);
    rec.text.clear();
    rec.value = v.value;
    rec.display_kind = v.display_kind;
    // Number formatting depends on the column's heading, so it is skipped for a column beyond the
    // headings.
    if (column < GridHeadings().Count()) {
        TGrid_head32 heading = GridHeadings().GetDatum(column);
        CheckedPPMFormatHeading(column, v.display_kind, rec, heading);
        CheckForDontShowConstAndDecimals(rec, heading);
    }
    if (v.display_kind == lxcell::Percent)
        ColourPercentageCell(rec);
    return rec;
}

int TSLDBList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = static_cast<const TSLDBEntry *>(SortBase(level));
    if (!base)
        return 0;
    const auto &e = static_cast<const TSLDBEntry &>(entry);
    switch (SortSystem(level)) {
    case kind::Word:
        return CompareMainWords(e.MainWordOnly(), base->MainWordOnly());
    case kind::Texts:
        return sign(double(e.data.n_files) - double(base->data.n_files));
    case kind::Freq:
        return sign(double(e.data.overall_tokenfreq) - double(base->data.overall_tokenfreq));
    case kind::Associates:
        // WorthDisplaying keeps its count, so repeated comparisons do not scan the associates
        // again.
        return sign(double(e.associates->WorthDisplaying()) -
                    double(base->associates->WorthDisplaying()));
    case kind::Clusters:
        // Follows what the column shows: the number of clusters if the database has them,
        // otherwise the number of associates worth displaying.
        return related_clusters_present
                   ? sign(double(e.related_clusters.size()) - double(base->related_clusters.size()))
                   : sign(double(e.associates->WorthDisplaying()) -
                          double(base->associates->WorthDisplaying()));
    case kind::Category:
        return Compare2Strings(e.GetCategory(), base->GetCategory());
    case kind::Backwards:
        return CompareWordsReverse(e, level);
    default:
        return 0;
    }
}

void TSLDBList::SetSortKind(TSortLevel level, std::uint8_t sortKind, bool ascending)
{
    if (level < 0 || level >= MaxSortLevels)
        return;
    TListSortBlock &b = SortBlock();
    b.levels[level].ascending = ascending ? 1 : 0;
    b.sort_system[level] = sortKind;
    // Setting the main level drops the lower ones, so level 0 must be set first and the others
    // after it. Setting 0 and then 2 leaves levels_available at 2; the opposite order leaves it at
    // 0.
    if (level == 0) {
        b.main_sort_by_word = sortKind == kind::Word ? 1 : 0;
        b.levels_available = 0;
    } else {
        b.levels_available = std::max(b.levels_available, level);
    }
    // A new order will move the rows, so the word-to-row map is dropped.
    m_rowMapValid = false;
}

void TSLDBList::SetSortAlphAscending()
{
    SetSortKind(0, kind::Word, true);
}

void TSLDBList::SetSortSettingsToDefault(bool clearAll)
{
    // The base class resets the block first; the call below then puts the words found in most
    // texts at the top.
    TLXEldestSister::SetSortSettingsToDefault(clearAll);
    SetSortKind(0, kind::Texts, false);
}

bool TSLDBList::SaveToStream(QIODevice &s)
{
    try {
        // The version is raised before entries are written, because they choose their optional
        // blocks by it. A database read from an older stream is therefore saved at least in the
        // current format.
        SetVersionNumber(std::max(GetVersionNumber(), lxsldbversion::Current));
        fSettings.n_texts = database_total_text_files;
        BaseWords.saving_flag = true;
        // The order is a zero byte, the settings, the entries, the file names, the timelines and
        // the words, and ReadFromStream relies on it. The settings go out as raw memory, so their
        // size and layout are part of the format.
        return lx::writeLE<std::uint8_t>(s, 0) && lx::writeBytes(s, &fSettings, sizeof fSettings) &&
               TLXEldestSister::SaveToStream(s) && fStatsFileList->SaveToStream(s) &&
               fSLDBTimelineList->SaveToStream(s) && BaseWords.SaveToStream(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TSLDBList::ReadFromStream(QIODevice &s)
{
    Clear();
    BaseWords.Clear();
    fStatsFileList->Clear();
    fSLDBTimelineList->ClearButNotGridHeadings();
    // This must be zero before the entries are read, as they add their cluster counts to it.
    related_cluster_count = 0;
    related_clusters_present = false;
    bool ok = false;
    try {
        std::uint8_t reserved = 0;
        ok = lx::readLE(s, reserved) && lx::readBytes(s, &fSettings, sizeof fSettings) &&
             fSettings.n_texts >= 0;
        if (ok) {
            // Entries check their text numbers against this total, so it has to be set before they
            // are read.
            database_total_text_files = fSettings.n_texts;
            fSettings.n_cluster_links = 0;
        }
        ok = ok && TLXEldestSister::ReadFromStream(s) && fStatsFileList->ReadFromStream(s);
        // Older streams hold no timelines, and trying to read them would take the bytes of the
        // word list instead.
        if (ok && GetVersionNumber() >= lxsldbversion::Current)
            ok = fSLDBTimelineList->ReadFromStream(s);
        ok = ok && BaseWords.ReadFromStream(s);
        // Every word number must name a word of the word list.
        for (int i = 0; ok && i < Count(); ++i) {
            const TSLDBEntry *e = At(i);
            if (!e)
                continue;
            // The check has to wait until here because the words come last in the stream. With 100
            // words, 99 is the highest number accepted, for entries and associates alike.
            ok = e->data.base_word_entry_number < BaseWords.Count();
            for (int a = 0; ok && a < e->associates->Count(); ++a)
                ok = e->associates->At(a)->data.parent_base_word_entry_number < BaseWords.Count();
        }
    } catch (...) {
        ok = false;
    }
    if (!ok) {
        // A failed read leaves an empty database rather than a half-filled one.
        Clear();
        BaseWords.Clear();
        fStatsFileList->Clear();
        related_cluster_count = 0;
        database_total_text_files = 0;
        return false;
    }
    // The number of links is taken from the clusters actually read, not from the stored settings,
    // and it decides whether the clusters column shows clusters or associates.
    fSettings.n_cluster_links = related_cluster_count;
    related_clusters_present = related_cluster_count > 0;
    m_rowMapValid = false;
    return true;
}
