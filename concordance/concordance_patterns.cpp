/*
 * Counts the words around the hits of a concordance by position, and keeps, shows and streams the
 * list of patterns. Words reach a TPatternTree one at a time through AddWord and a walk of the
 * tree, or already counted by TPatternWordCounts through TakeCounted; both ways test a word with
 * Passes and fill fFreqList in the same order. List rows store their words unmirrored, and a
 * right-to-left list mirrors the index on access by column. Rows ask the owning list for text
 * width, version and direction, and widen its frequency range while they are read, so the list
 * resets that range first.
 */
#include "concordance/concordance_patterns.h"

#include "platform/resources/resources.h"
#include "platform/text/codepages.h"
#include "runtime/lists/headingsu.h"
#include "runtime/search/char_classes.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"

#include <QHash>

#include <algorithm>
#include <limits>
#include <mutex>

namespace {
// A null list, or one of another class, counts as 8-bit because dynamic_cast then gives null.
bool unicodeList(const TLXBaseDataClass *list)
{
    const auto *sister = dynamic_cast<const TLXSister *>(list);
    return sister && sister->GetTextFormat() == lxformat::Unicode;
}

// The columns of the pattern list: row number, then positions L5 to L1, the centre and R1 to R5,
// each a word with its frequency.
QList<TGrid_head32> patternHeadings(std::uint8_t)
{
    constexpr std::uint8_t kNumberHeading = 1;
    constexpr std::uint8_t kWordHeading = 0;
    QList<TGrid_head32> h{GridHeading(lx::Res(u"_LXN"), kNumberHeading, 40)};
    // Counting down puts L5 in column 1 and L1 in column 5, so the centre is column 6 and R1 to R5
    // are 7 to 11, matching WordIndexOfColumn.
    for (int k = 5; k >= 1; --k)
        h << GridHeading(lx::Res(u"_LXL") + QString::number(k), kWordHeading, 100);
    h << GridHeading(lx::Res(u"_LXWord"), kWordHeading, 100);
    for (int k = 1; k <= 5; ++k)
        h << GridHeading(lx::Res(u"_LXR") + QString::number(k), kWordHeading, 100);
    return h;
}

const TPatternsList *patternsOf(const TLXBaseDataClass *list)
{
    return dynamic_cast<const TPatternsList *>(list);
}
} // namespace

// --- row ---

TPatternEntry::TPatternEntry(TLXBaseDataClass *list, TLXBaseHolder *holder, TPatternEntryRec d)
    : TLXBaseListObject(list, holder), data(std::move(d))
{
}

void TPatternEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = TPatternEntryRec{};
}

// toLatin1 gives back the bytes that an 8-bit list holds as characters. On words already in
// Unicode it would lose what lies above U+00FF, so a row must be converted just once.
void TPatternEntry::ConvertEntryToUnicode(int codePage)
{
    for (QString &w : data.ws)
        if (!w.isEmpty())
            w = lx::text::DecodeCodePage(w.toLatin1(), codePage);
}

// In a right-to-left list k 0 reads ws[10] and k 10 reads ws[0], while the centre, 5, stays put. A
// row whose owner is not a pattern list is read unmirrored.
QString TPatternEntry::GetAWordAsString(int, int k) const
{
    if (k < 0 || k >= lxpattern::Positions)
        return {};
    const TPatternsList *list = patternsOf(Owner());
    return data.ws[size_t(list && list->right_to_left ? 10 - k : k)];
}

// Writes to the index that GetAWordAsString reads, so a word set at k comes back at k. Unless the
// list is Unicode, the text passes through Latin-1 first. The frequency at that position is left
// as it was.
void TPatternEntry::SetAWordAsString(int, int k, const QString &text)
{
    if (k < 0 || k >= lxpattern::Positions)
        return;
    const TPatternsList *list = patternsOf(Owner());
    const int index = list && list->right_to_left ? 10 - k : k;
    data.ws[size_t(index)] = unicodeList(Owner()) ? text : QString::fromLatin1(text.toLatin1());
}

bool TPatternEntry::ReadFromStream(QIODevice &s)
{
    // Emptied first, and each read below runs only while ok holds, so after a failure the fields
    // not reached stay 0 or empty.
    data = TPatternEntryRec{};
    bool ok = true;
    for (std::int32_t &f : data.freqs)
        ok = ok && lx::readLE(s, f);
    const bool unicode = unicodeList(Owner());
    for (QString &w : data.ws)
        ok = ok && ReadUnknownLengthPointer(s, w, unicode);
    // The range grows only once the words are read too. An empty cell's 0 takes part, so one such
    // cell brings lowest_freq down to 0.
    if (ok)
        if (auto *list = dynamic_cast<TPatternsList *>(Owner()))
            for (std::int32_t f : data.freqs) {
                list->lowest_freq = std::min(list->lowest_freq, f);
                list->highest_freq = std::max(list->highest_freq, f);
            }
    // Rows of earlier versions end after the words; reading on would take four bytes of whatever
    // follows and shift the rest.
    if (ok && Owner() && Owner()->GetVersionNumber() >= lxpattern::SwNumberVersion)
        ok = lx::readLE(s, data.sw_number);
    return ok;
}

// Writes sw_number whatever the version, so the list must have raised its version before its rows
// are written.
bool TPatternEntry::SaveToStream(QIODevice &s) const
{
    bool ok = true;
    for (std::int32_t f : data.freqs)
        ok = ok && lx::writeLE(s, f);
    const bool unicode = unicodeList(Owner());
    for (const QString &w : data.ws)
        ok = ok && WriteUnknownLengthPointer(s, w, unicode);
    return ok && lx::writeLE(s, data.sw_number);
}

// --- list ---

TPatternsList::TPatternsList(TLXBaseHolder *holder, TLXEldestSister *elder)
    : TLXYoungerSister(
          holder, elder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TPatternEntry>(list, h);
          },
          CurrentSignature(1), lxlist::Patterns, 3)
{
    static std::once_flag once;
    // The headings belong to the list type, not to one list, so the first list made registers
    // them, even when lists are made on several threads.
    std::call_once(once, [] { RegisterBaseHeadings(lxlist::Patterns, patternHeadings); });
    rows_are_ranks = true;
}

TPatternEntry *TPatternsList::Row(int row) const
{
    return dynamic_cast<TPatternEntry *>(Get(row));
}

TPatternEntryRec TPatternsList::PatternData(int row) const
{
    const TPatternEntry *e = Row(row);
    return e ? e->data : TPatternEntryRec{};
}

// Column 1 gives 0, or 10 when right-to-left; column 6 gives 5 both ways. Callers must test for -1
// before using the result as an array index.
int TPatternsList::WordIndexOfColumn(int column) const
{
    if (column < 1 || column > lxpattern::Positions)
        return -1;
    return right_to_left ? lxpattern::Positions - column : column - 1;
}

TCloudDatum TPatternsList::GetOneCloudDatum(int i) const
{
    TCloudDatum datum;
    const int k = WordIndexOfColumn(cloud_column);
    const TPatternEntry *e = Row(i);
    if (!e || k < 0)
        return datum;
    // k is already mirrored, so the arrays are read directly; GetAWordAsString would mirror it
    // again.
    datum.word = e->data.ws[size_t(k)];
    datum.frequency = e->data.freqs[size_t(k)];
    return datum;
}

void TPatternsList::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = GetOneCloudDatum(m_cloudCursor);
    // An empty datum gets no rank, yet the cursor still moves on. Clear sets the cursor back to
    // the first row.
    if (!datum.word.isEmpty() || datum.frequency != 0)
        datum.rank = m_cloudCursor + 1;
    ++m_cloudCursor;
}

TNumberDisplayAndSinglesRec TPatternsList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r = TLXYoungerSister::NumericalData(column, row);
    const TPatternEntry *e = Row(row);
    if (!e)
        return r;
    if (column == 0) {
        r.value = float(row + 1);
    } else if (const int k = WordIndexOfColumn(column); k >= 0) {
        r.value = float(e->data.freqs[size_t(k)]);
    } else if (column > lxpattern::Positions) {
        // Added columns are numbered from 0 there: column 12 asks for 0, column 13 for 1.
        return GetParsedValue(column - lxpattern::Positions - 1, row);
    }
    return r;
}

TGrid_data_rec TPatternsList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXYoungerSister::DrawgridDataRec(column, row, alt);
    // Looked up after the base call, which takes row by reference and may change it.
    const TPatternEntry *e = Row(row);
    if (!e)
        return rec;
    if (const int k = WordIndexOfColumn(column); k >= 0) {
        rec.display_kind = 0;
        // GetAWordAsString does its own mirroring and so takes column - 1, while freqs takes the
        // ready index k. For column 1 of a right-to-left list both arrive at index 10.
        rec.text = e->GetAWordAsString(row, column - 1);
        rec.value = std::max(e->data.freqs[size_t(k)], 0);
        rec.no_value = rec.value <= 0;
        return rec;
    }
    const TNumberDisplayAndSinglesRec v = NumericalData(column, row);
    rec.text.clear();
    rec.value = v.value;
    rec.display_kind = v.display_kind;
    if (column < GridHeadings().Count())
        CheckForDontShowConstAndDecimals(rec, GridHeadings().GetDatum(column));
    ColourPercentageCell(rec);
    return rec;
}

bool TPatternsList::SaveToStream(QIODevice &s)
{
    SetVersionNumber(std::max(lxpattern::SwNumberVersion, GetVersionNumber()));
    return TLXYoungerSister::SaveToStream(s);
}

bool TPatternsList::ReadFromStream(QIODevice &s)
{
    // Starts at the largest value so that the first frequency read replaces it. If no row is read
    // it stays above highest_freq, and the test below turns it into 0.
    lowest_freq = std::numeric_limits<std::int32_t>::max();
    highest_freq = 0;
    const bool ok = TLXYoungerSister::ReadFromStream(s);
    if (lowest_freq > highest_freq)
        lowest_freq = 0;
    return ok;
}

void TPatternsList::Clear()
{
    TLXYoungerSister::Clear();
    m_cloudCursor = 0;
}

// --- tree ---

void TPatternFreqList::SetBase(const TPatternTreeRecHolder &item, int)
{
    // Only the address is kept, so the item must stay alive until the comparisons with it are
    // done.
    m_base = &item;
}

int TPatternFreqList::CompareWithBase(const TPatternTreeRecHolder &item, int) const
{
    return m_base ? CompareByThirdDesc(item.rank, m_base->rank) : 0;
}

TPatternTree::TPatternTree(TConcordance_span span, TConcordanceHolder *holder, int minimumLength,
                           int minimumFrequency, bool unicode, std::uint32_t lcid)
    : TLXGeneralTree(holder), fspan(span), fMinimum_length(minimumLength),
      fminimum_frequency(std::max(minimumFrequency, 1)), fpatrao(holder)
{
    // Must come before seeding, because Seed_Tree asks TreeInUnicode which seeds to take.
    SetTreeInUnicode(unicode);
    Seed_Tree(lcid);
}

TPatternTree::~TPatternTree()
{
    // Cannot be left to the base destructor: by then virtual calls no longer reach Do_Deleting of
    // this class, which frees the records.
    Clear();
}

bool TPatternTree::Passes(const QString &w, std::int32_t freq) const
{
    // The length must exceed the minimum: with 3, THE fails and THEM passes. The stop list is
    // asked last, just for words that pass these tests.
    if (freq < fminimum_frequency || WordLength(w) <= fMinimum_length)
        return false;
    return !(stopListed && stopListed(w));
}

void TPatternTree::AddWord(QStringView word)
{
    auto *item = new TPatternTreeRec{word.toString(), 1};
    if (!Add_One(item))
        delete item; // counted on the item already there
}

void TPatternTree::TakeCounted(const std::vector<TPatternCountedWord> &words)
{
    // A span before L5 gives a negative difference, which turns into a huge size_t, so the one
    // test below rejects spans on both sides.
    const auto k = size_t(fspan - lxspan::L5);
    if (k >= size_t(lxpattern::Positions))
        return;
    for (const TPatternCountedWord &word : words) {
        const std::int32_t freq = word.freqs[k];
        // The count so far becomes the order number that settles ties, so the words must arrive
        // already sorted.
        if (freq > 0 && Passes(word.w, freq))
            fFreqList.AddItem(std::make_unique<TPatternTreeRecHolder>(
                TPatternTreeRec{word.w, freq}, fspan, std::int32_t(fFreqList.Count())));
    }
}

void TPatternTree::Do_Found_Match(anything_ptr &item)
{
    ++static_cast<TPatternTreeRec *>(item->this_)->freq;
}

void TPatternTree::Do_In_Order(anything_ptr &item)
{
    auto *rec = static_cast<TPatternTreeRec *>(item->this_);
    if (!rec || !Passes(rec->w, rec->freq))
        return;
    // The text is moved out, not copied. The tree item stays behind without it, so the tree cannot
    // be searched or walked for these words afterwards.
    fFreqList.AddItem(std::make_unique<TPatternTreeRecHolder>(std::move(*rec), fspan,
                                                              std::int32_t(fFreqList.Count())));
}

void TPatternTree::Do_Deleting(anything_ptr &item)
{
    delete static_cast<TPatternTreeRec *>(item->this_);
    item->this_ = nullptr;
}

// ComparePCharW takes addresses of text pointers, hence the locals x and y.
// TPatternWordCounts::TakeCounted sorts with the same function, which keeps both ways of counting
// in one order.
int TPatternTree::CompareItems(const void *a, const void *b)
{
    const auto *x =
        reinterpret_cast<const char16_t *>(static_cast<const TPatternTreeRec *>(a)->w.utf16());
    const auto *y =
        reinterpret_cast<const char16_t *>(static_cast<const TPatternTreeRec *>(b)->w.utf16());
    return ComparePCharW(&x, &y);
}

// Seeds start at frequency 0, so a real word equal to a seed still gets its true count: its first
// AddWord takes the seed from 0 to 1.
void TPatternTree::Seed_Tree(std::uint32_t locale)
{
    for (int i = 0; i < SeedCount; ++i) {
        auto *seed = new TPatternTreeRec;
        seed->w = TreeInUnicode() ? GetASeedW(i, locale) : QString::fromLatin1(GetASeedA(i));
        if (!Add_One(seed))
            delete seed;
    }
}

// --- counting the words of all lines ---

namespace {
std::uint64_t textHash(const char16_t *s, std::uint32_t n)
{
    std::uint64_t h = 0xcbf29ce484222325ULL ^ n;
    for (std::uint32_t i = 0; i < n; ++i)
        h = (h ^ s[i]) * 0x100000001b3ULL;
    // Mixes the high bits down: the slot is taken from the low ones.
    h ^= h >> 32;
    h *= 0xff51afd7ed558ccdULL;
    return h ^ (h >> 29);
}
} // namespace

// The size goes from 0 to 1024 and then doubles, staying a power of two as the mask requires. Only
// slots are placed anew, by the hash kept in each entry; entries and text stay put. Texts are
// distinct, so no comparison is needed.
void TPatternWordCounts::Table::grow()
{
    std::vector<std::uint64_t> old(std::max<size_t>(1024, 2 * slots.size()));
    old.swap(slots);
    const size_t mask = slots.size() - 1;
    for (const std::uint64_t slot : old)
        if (slot != 0) {
            size_t i = entries[(slot & 0xffffffffU) - 1].hash & mask;
            while (slots[i] != 0)
                i = (i + 1) & mask;
            slots[i] = slot;
        }
}

void TPatternWordCounts::Table::count(int k, const char16_t *s, std::uint32_t n)
{
    const std::uint64_t hash = textHash(s, n);
    const std::uint64_t tag = hash >> 32 << 32;
    // Keeps at least half the slots free, so the probe below always meets a free one and ends:
    // 1024 slots take 512 entries, and the next new text doubles them. Growing comes before i is
    // computed, since it moves the slots.
    if (2 * (entries.size() + 1) > slots.size())
        grow();
    const size_t mask = slots.size() - 1;
    size_t i = hash & mask;
    for (; slots[i] != 0; i = (i + 1) & mask) {
        if ((slots[i] & ~std::uint64_t(0xffffffffU)) != tag)
            continue;
        Entry &e = entries[(slots[i] & 0xffffffffU) - 1];
        if (e.hash == hash && e.length == n) {
            // Words are short: a loop beats a call to memcmp.
            const char16_t *t = text.data() + e.offset;
            std::uint32_t j = 0;
            while (j < n && t[j] == s[j])
                ++j;
            if (j == n) {
                ++e.counts[size_t(k)];
                return;
            }
        }
    }
    // The entry holds an offset rather than a pointer because text may move when it grows. The
    // offset is taken before the insert, while the size still marks where the new text begins.
    Entry e{hash, std::uint32_t(text.size()), n, {}};
    e.counts[size_t(k)] = 1;
    text.insert(text.end(), s, s + n);
    entries.push_back(e);
    // After push_back the size equals the new entry's index + 1: the first entry stores 1, which
    // keeps 0 free to mean an empty slot.
    slots[i] = tag | entries.size();
}

void TPatternWordCounts::Add(int k, QStringView line, qsizetype from, qsizetype to)
{
    if (k < 0 || k >= lxpattern::Positions || from < 0 || to > line.size() || to <= from)
        return;
    const char16_t *s = line.utf16();
    // The line is upper-cased as a whole: a pair of surrogates across an edge of the word is
    // one character there, so such a word is upper-cased with its neighbours.
    const bool splitsPair =
        (from > 0 && QChar::isHighSurrogate(s[from - 1]) && QChar::isLowSurrogate(s[from])) ||
        (to < line.size() && QChar::isHighSurrogate(s[to - 1]) && QChar::isLowSurrogate(s[to]));
    // A case-sensitive count never upper-cases, so a split pair needs no special care there.
    if (m_caseSensitive || !splitsPair) {
        m_found.count(k, s + from, std::uint32_t(to - from));
        return;
    }
    // Takes one more unit on either side where the line has one. For [3, 6) in a line of 10, units
    // 2 to 6 are upper-cased and the word starts at index 1 of the result; only its own three
    // units are counted.
    const qsizetype first = from > 0 ? from - 1 : from;
    const qsizetype last = to < line.size() ? to + 1 : to;
    const QString upper = lxsearch::UpperKeepingPositions(line.mid(first, last - first));
    m_upper.count(k, reinterpret_cast<const char16_t *>(upper.utf16()) + (from - first),
                  std::uint32_t(to - from));
}

std::vector<TPatternCountedWord> TPatternWordCounts::TakeCounted()
{
    std::vector<TPatternCountedWord> out;
    out.reserve(m_found.entries.size() + m_upper.entries.size());
    QHash<QString, size_t> index;
    const auto addAll = [&](const Table &table, bool upperCase) {
        // Spellings that upper-case alike are added up position by position: "The" 3 times and
        // "the" twice at one position give THE with 5.
        for (const Entry &e : table.entries) {
            const QStringView found(table.text.data() + e.offset, qsizetype(e.length));
            QString w = upperCase ? lxsearch::UpperKeepingPositions(found) : found.toString();
            if (const auto at = index.constFind(w); at != index.constEnd()) {
                for (size_t k = 0; k < e.counts.size(); ++k)
                    out[at.value()].freqs[k] += e.counts[k];
                continue;
            }
            // The index is stored before push_back, while out.size() is still the place the word
            // will take and w has not been moved away.
            index.insert(w, out.size());
            out.push_back({std::move(w), e.counts});
        }
    };
    addAll(m_found, !m_caseSensitive);
    addAll(m_upper, false);
    m_found = {};
    m_upper = {};
    // The order of the walk: the texts compared code unit by code unit as zero-ended texts.
    std::sort(out.begin(), out.end(),
              [](const TPatternCountedWord &a, const TPatternCountedWord &b) {
                  const auto *x = reinterpret_cast<const char16_t *>(a.w.utf16());
                  const auto *y = reinterpret_cast<const char16_t *>(b.w.utf16());
                  return ComparePCharW(&x, &y) < 0;
              });
    return out;
}
