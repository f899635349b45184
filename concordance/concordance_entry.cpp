/*
 * Holds one line of a concordance: where it lives in memory, what can be asked of it, and how it
 * is written to and read from a saved list. Entries come from shared slabs through the class's own
 * operator new and delete. SaveToStream writes the base record, the extra block, the texts and the
 * position lists in the order in which ReadFromStream takes them, so the two must change together.
 * Reading branches on the list's version and on the first four bytes of the record, and it also
 * sets flags on the list, so an entry without an owning list can't be read. SortInfoAtSpan joins
 * the three stores of context words into one scale of positions.
 */
#include "concordance/concordance_entry.h"

#include "concordance/concordance_list.h"
#include "concordance/concordance_word_lists.h"
#include "concordance/kwicker_filenamelist.h"
#include "framework/my_tag_swap_lists.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/codepages.h"
#include "runtime/streams.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Written as the first four bytes of a current record. An old record has its hit length there, so
// a first value other than 0 or this one marks old data.
constexpr std::int32_t kLineSentinel = 500;
constexpr qint64 kOldRecordBytes = 104;

// Reads a fixed record whole; false when fewer bytes came.
template <typename T> bool readRecord(QIODevice &s, T &rec)
{
    return lx::readBytes(s, &rec, qint64(sizeof(T)));
}

// The struct goes out as it lies in memory, so its layout is the file format. Adding or moving a
// field changes what saved lists mean.
template <typename T> bool writeRecord(QIODevice &s, const T &rec)
{
    return lx::writeBytes(s, &rec, qint64(sizeof(T)));
}

// A count of records of recordBytes each that the stream can hold.
bool countFits(std::int64_t n, qint64 recordBytes, const QIODevice &s)
{
    // The product is formed in 64 bits, so a 32-bit count can't overflow it. Checking before any
    // reserve keeps a damaged count from asking for a huge block.
    return n >= 0 && n * recordBytes <= lx::bytesRemaining(s);
}

} // namespace

// --- the slabs that lines live in ---

namespace {

constexpr std::size_t kAlign = alignof(std::max_align_t);

constexpr std::size_t roundUp(std::size_t n)
{
    // With an alignment of 16, 20 becomes 32 and 32 stays 32.
    return (n + kAlign - 1) / kAlign * kAlign;
}

// A list of a million lines would otherwise ask the heap for a million blocks of one size,
// and after other work has left the heap fragmented each request can search long free lists.
// Lines are instead carved out of slabs; a freed slot is reused first, and a slab goes back to
// the heap once its last line is freed (one empty slab is kept).
class LineSlabs
{
public:
    static LineSlabs &instance()
    {
        // Never destroyed: lines held by objects that outlive main may still be freed.
        static LineSlabs *const slabs = new LineSlabs;
        return *slabs;
    }

    // Takes a slot from the first slab in m_partial: a freed one if there is one, else the next
    // that was never used. Slabs in that list have room by rule, so the second way needs no bounds
    // check.
    void *allocate()
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_partial)
            link(newSlab());
        Slab *slab = m_partial;
        Slot *slot = slab->free;
        if (slot) {
            slab->free = slot->next;
        } else {
            slot = slotAt(slab, slab->fresh);
            // Written once, at the first hand-out. It survives reuse, and release needs it to get
            // from an object back to its slab.
            slot->slab = slab;
            ++slab->fresh;
        }
        // A full slab leaves the list at once, which keeps the rule that a listed slab has a free
        // slot.
        if (++slab->used == kSlotsPerSlab)
            unlink(slab);
        // The slab now holds a line, so release must not give it back as an empty one.
        if (slab == m_spare)
            m_spare = nullptr;
        void *object = reinterpret_cast<std::byte *>(slot) + kHeaderBytes;
        unpoison(object);
        return object;
    }

    // The object must have come from allocate, since the slot header is found by stepping back a
    // fixed distance.
    void release(void *object)
    {
        auto *slot = reinterpret_cast<Slot *>(static_cast<std::byte *>(object) - kHeaderBytes);
        const std::lock_guard<std::mutex> lock(m_mutex);
        // Covers the object but not the header before it, which is written a few lines below.
        poison(object);
        Slab *slab = slot->slab;
        // A full slab was off the list; with this slot free it belongs there again. The test has
        // to come before used is lowered.
        if (slab->used == kSlotsPerSlab)
            link(slab);
        slot->next = slab->free;
        slab->free = slot;
        if (--slab->used > 0)
            return;
        // A second slab has become empty, so the earlier spare goes. Keeping one avoids a heap
        // call each time when lines are freed and made in turn at a slab's edge.
        if (m_spare && m_spare != slab) {
            unlink(m_spare);
            freeSlab(m_spare);
        }
        // The spare stays linked in m_partial, so allocate finds it like any other slab.
        m_spare = slab;
    }

private:
    static constexpr int kSlotsPerSlab = 128;

    struct Slab;
    struct Slot
    {
        Slab *slab;
        Slot *next; // the next free slot of the slab while this one is free
    };
    // Rounded up so that the object behind the header is aligned for its type.
    static constexpr std::size_t kHeaderBytes = roundUp(sizeof(Slot));
    static constexpr std::size_t kSlotBytes = kHeaderBytes + roundUp(sizeof(TConcordanceEntry));
    static_assert(alignof(TConcordanceEntry) <= kAlign);

    struct Slab
    {
        Slab *prev = nullptr; // in the list of slabs with a free slot
        Slab *next = nullptr;
        Slot *free = nullptr;
        int used = 0;
        int fresh = 0; // slots from here on were never handed out
    };
    static constexpr std::size_t kSlabHeaderBytes = roundUp(sizeof(Slab));

    static Slot *slotAt(Slab *slab, int i)
    {
        return reinterpret_cast<Slot *>(reinterpret_cast<std::byte *>(slab) + kSlabHeaderBytes +
                                        std::size_t(i) * kSlotBytes);
    }

    // One block holds the slab's header and all its slots. The slots stay raw memory until they
    // are handed out, so making a slab doesn't touch each of them in a normal build.
    static Slab *newSlab()
    {
        auto *slab = new (::operator new(kSlabHeaderBytes + kSlotsPerSlab * kSlotBytes)) Slab;
        for (int i = 0; i < kSlotsPerSlab; ++i)
            poison(reinterpret_cast<std::byte *>(slotAt(slab, i)) + kHeaderBytes);
        return slab;
    }

    // The poisoning is lifted first, because the heap may hand this memory to other code. The slab
    // must be empty and already unlinked.
    static void freeSlab(Slab *slab)
    {
        for (int i = 0; i < kSlotsPerSlab; ++i)
            unpoison(reinterpret_cast<std::byte *>(slotAt(slab, i)) + kHeaderBytes);
        slab->~Slab();
        ::operator delete(slab);
    }

    // Goes in at the front, so the slab that was last freed into is the next one used.
    void link(Slab *slab)
    {
        slab->prev = nullptr;
        slab->next = m_partial;
        if (m_partial)
            m_partial->prev = slab;
        m_partial = slab;
    }

    // A slab without a predecessor is taken to be the head, so calling this for a slab that isn't
    // in the list would damage it.
    void unlink(Slab *slab)
    {
        if (slab->prev)
            slab->prev->next = slab->next;
        else
            m_partial = slab->next;
        if (slab->next)
            slab->next->prev = slab->prev;
        slab->prev = slab->next = nullptr;
    }

    // A free slot is out of bounds for the address sanitizer, as a freed heap block would be.
    static void poison([[maybe_unused]] void *object)
    {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_POISON_MEMORY_REGION(object, sizeof(TConcordanceEntry));
#endif
    }
    static void unpoison([[maybe_unused]] void *object)
    {
#if defined(__SANITIZE_ADDRESS__)
        ASAN_UNPOISON_MEMORY_REGION(object, sizeof(TConcordanceEntry));
#endif
    }

    // Guards both lists and the fields of every slab; allocate and release hold it for their whole
    // run.
    std::mutex m_mutex;
    Slab *m_partial = nullptr; // slabs with at least one free slot
    Slab *m_spare = nullptr;   // an empty slab kept for the next line
};

} // namespace

// A derived class has another size and wouldn't fit the slots, so it goes to the global heap.
// operator delete makes the same test, and the two must agree on where a block came from.
void *TConcordanceEntry::operator new(std::size_t size)
{
    if (size != sizeof(TConcordanceEntry))
        return ::operator new(size);
    return LineSlabs::instance().allocate();
}

void TConcordanceEntry::operator delete(void *p, std::size_t size)
{
    if (!p)
        return;
    if (size != sizeof(TConcordanceEntry))
        ::operator delete(p);
    else
        LineSlabs::instance().release(p);
}

// --- TSortInfoRecList ---

TSortInfoRec TSortInfoRecList::SortInfoRecordAt(int i) const
{
    // SortInfoAtSpan relies on this: a position beyond the stored collocates gives a default
    // record and no failure.
    if (i < 0 || i >= Count())
        return TSortInfoRec{};
    return m_items[size_t(i)];
}

// The caller has already read the count. Records are appended to those present, and a failure part
// way keeps the ones read so far.
bool TSortInfoRecList::ReadFromStream(std::int32_t n, QIODevice &s)
{
    if (!countFits(n, sizeof(TSortInfoRec), s))
        return false;
    m_items.reserve(m_items.size() + size_t(n));
    for (std::int32_t i = 0; i < n; ++i) {
        TSortInfoRec rec{};
        if (!readRecord(s, rec))
            return false;
        m_items.push_back(rec);
    }
    return true;
}

// Count first, then records: the same bytes as appendSortInfos puts together for a whole line.
bool TSortInfoRecList::SaveToStream(QIODevice &s) const
{
    if (!lx::writeLE<std::int32_t>(s, std::int32_t(m_items.size())))
        return false;
    for (const TSortInfoRec &rec : m_items)
        if (!writeRecord(s, rec))
            return false;
    return true;
}

// --- TTagPositionsList ---

void TTagPositionsList::Clear()
{
    extrainfo = TTagPositionsExtraRec{};
    m_items.clear();
}

// The record stays in place, so the tag_sort_numbers_1Based entries, which are places in this
// list, still point at the right tags. Display skips a tag with no length.
void TTagPositionsList::SetToZeroLength(int index)
{
    if (index >= 0 && index < Count())
        m_items[size_t(index)].used_length = 0;
}

// Tag number 1 is tags[0]. A number outside the list keeps the colours it has.
void TTagPositionsList::ChangeColoursTo(const QList<TStoredTagRec> &tags)
{
    for (TTagPositionRec &rec : m_items) {
        if (rec.tagnumber_1Based >= 1 && rec.tagnumber_1Based <= tags.size()) {
            const TStoredTagRec &t = tags[rec.tagnumber_1Based - 1];
            rec.tag_colours[0] = t.foreground_colour;
            rec.tag_colours[1] = t.background_colour;
        }
    }
}

int TTagPositionsList::TagNumberAt(int i) const
{
    return i >= 0 && i < Count() ? m_items[size_t(i)].tagnumber_1Based : 0;
}

TTagPositionRec TTagPositionsList::TagPositionRecordAt(int i) const
{
    if (i >= 0 && i < Count())
        return m_items[size_t(i)];
    // Out of range is told by tag number -1 here, while TagNumberAt answers 0.
    TTagPositionRec rec{};
    rec.tagnumber_1Based = -1;
    return rec;
}

// A negative count means that an extra record comes first: -3 is one extra record and then three
// tags, while 3 is three tags alone.
bool TTagPositionsList::ReadFromStream(std::int32_t n, QIODevice &s)
{
    // The int32 minimum has no positive counterpart.
    if (n == std::numeric_limits<std::int32_t>::min())
        return false;
    const std::int64_t records = n < 0 ? -std::int64_t(n) : n;
    const qint64 extra = n < 0 ? qint64(sizeof(TTagPositionsExtraRec)) : 0;
    // Tests the extra record and the tags together before anything is read or reserved.
    if (records * qint64(sizeof(TTagPositionRec)) + extra > lx::bytesRemaining(s))
        return false;
    if (n < 0 && !readRecord(s, extrainfo))
        return false;
    m_items.reserve(m_items.size() + size_t(records));
    for (std::int64_t i = 0; i < records; ++i) {
        TTagPositionRec rec{};
        if (!readRecord(s, rec))
            return false;
        // Data of version 0 doesn't carry this flag, so it is worked out: a tag that begins where
        // the search word begins sets it. Without an extra record, centre_sw_position is what the
        // entry set before calling.
        if (extrainfo.version == 0 && rec.tag_position == extrainfo.centre_sw_position)
            extrainfo.search_word_started_with_Tag = 1;
        m_items.push_back(rec);
    }
    return true;
}

// Writes no count; that is left to the caller. The version is raised in the list itself, so that a
// later read doesn't take the data for version 0.
bool TTagPositionsList::SaveToStream(QIODevice &s)
{
    extrainfo.version = std::max(extrainfo.version, 2);
    if (!writeRecord(s, extrainfo))
        return false;
    for (const TTagPositionRec &rec : m_items)
        if (!writeRecord(s, rec))
            return false;
    return true;
}

// --- context positions ---

TSortInfoRec SortInfoAtSpan(const TKwickerEntryRec &rec, TConcordance_span span)
{
    // Positions 45 to 55 are the eleven fixed slots, with the hit at 50. Position 44 is the first
    // further collocate on the left and 43 the second; on the right they start at 56. Both further
    // lists thus run outwards from the hit.
    if (span >= lxspan::L5 && span <= lxspan::R5)
        return rec.base.fixed_sort_positions[span - lxspan::L5];
    if (span < lxspan::L5)
        return rec.other_left_collocs.SortInfoRecordAt(44 - span);
    if (span <= lxspan::FurthestRight)
        return rec.other_right_collocs.SortInfoRecordAt(span - 56);
    return TSortInfoRec{};
}

// Three further words on the left give 42. The result isn't clamped, so a caller with a damaged
// line has to limit it.
int OuterSpan(const TKwickerEntryRec &rec, bool left)
{
    return left ? lxspan::L5 - rec.other_left_collocs.Count()
                : lxspan::R5 + rec.other_right_collocs.Count();
}

// Walks outwards from the hit until a position has no word or its barrier reaches stopLevel; 0
// ignores barriers. To the right the result is one past the last good position: words at 50 to 52
// and none at 53 give 53. To the left it is the last good position itself: words at 49 and 48 and
// none at 47 give 48.
int CollocateSpanLimit(bool right, int horizon, int stopLevel, const TKwickerEntryRec &rec)
{
    const auto passes = [&](int p) {
        if (p < 0 || p > lxspan::FurthestRight)
            return false;
        const TSortInfoRec w = SortInfoAtSpan(rec, TConcordance_span(p));
        return w.coll_length != 0 && (stopLevel == 0 || w.barrier < stopLevel);
    };
    int p = lxspan::Centre;
    if (right) {
        while (p < horizon && passes(p))
            ++p;
    } else {
        while (p > horizon && passes(p - 1))
            --p;
    }
    return p;
}

// The old blocks have a fixed size by kind. Any other kind has nothing to skip and counts as
// success.
bool OldKwickerBlockSkip(QIODevice &s, int kind)
{
    if (kind == 1)
        return lx::skipBytes(s, 40);
    if (kind == 2)
        return lx::skipBytes(s, 60);
    return true;
}

// --- TConcordanceEntry ---

TConcordanceEntry::TConcordanceEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder), fExtra(TKwickerEntryRecExtraBase{})
{
}

TConcordanceEntry::TConcordanceEntry(TLXBaseDataClass *list, TLXBaseHolder *holder,
                                     TKwickerEntryRec d)
    : TLXBaseListObject(list, holder), fData(std::move(d)), fExtra(TKwickerEntryRecExtraBase{})
{
}

// Null when there is no owner or the owner is another kind of list, so callers test the result.
TConcordanceList *TConcordanceEntry::List() const
{
    return dynamic_cast<TConcordanceList *>(Owner());
}

bool TConcordanceEntry::ListIsUnicode() const
{
    const TConcordanceList *list = List();
    return list ? list->IsUnicode() : true;
}

// For an 8-bit list each character of the result stands for one byte in the system code page, so
// lengths count bytes.
QString TConcordanceEntry::InListWidth(const QString &text) const
{
    if (ListIsUnicode())
        return text;
    return QString::fromLatin1(lx::text::EncodeCodePage(text, GetSystemAnsiCodePage()));
}

// With midpoint 100 and 40 characters this takes 40 from index 79. With midpoint 10 the start
// would be -11, so it takes 29 from index 0: the part before the line is lost, not made up on the
// right.
QString TConcordanceEntry::ConcordanceCharactersAroundMidpoint(int numchars) const
{
    // A 1-based substring from midpoint - numchars div 2, as the line's design has it.
    const qsizetype from = qsizetype(fData.base.midpoint) - numchars / 2 - 1;
    const qsizetype start = std::max<qsizetype>(from, 0);
    const qsizetype len = std::max<qsizetype>(numchars - (start - from), 0);
    return fData.conc_line.mid(start, len);
}

// The extra block is set to a default and not left empty, because SaveToStream fails without one.
void TConcordanceEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    fData = TKwickerEntryRec{};
    fExtra = TKwickerEntryRecExtraBase{};
}

// The texts must still hold one byte per character. The flag is set but not tested here, so a
// second call would decode text that is already decoded.
void TConcordanceEntry::ConvertEntryToUnicode(int codePage)
{
    // The 8-bit texts' bytes are decoded in the code page.
    fData.conc_line = lx::text::DecodeCodePage(fData.conc_line.toLatin1(), codePage);
    fData.tagfile_tag_context =
        lx::text::DecodeCodePage(fData.tagfile_tag_context.toLatin1(), codePage);
    fData.base.converted_to_Unicode = 1;
}

// Equal midpoints are required first. With the midpoint at 400, characters 150 to 649 are
// compared; if either text is too short for 500 characters from there, the whole texts must match.
// The source file isn't compared, so the same passage in two files counts as a duplicate.
bool TConcordanceEntry::IsDuplicateOf(const TLXBaseListObject &other) const
{
    const auto *o = dynamic_cast<const TConcordanceEntry *>(&other);
    if (!o || o->fData.base.midpoint != fData.base.midpoint)
        return false;
    const qsizetype s = std::max(0, int(fData.base.midpoint) - 250);
    const QString &a = fData.conc_line;
    const QString &b = o->fData.conc_line;
    if (a.size() - s >= 500 && b.size() - s >= 500)
        return QStringView(a).mid(s, 500) == QStringView(b).mid(s, 500);
    return a == b;
}

// The list works the numbers out from the row. It takes column first and row second, the reverse
// of the order here.
TNumberDisplayAndSinglesRec TConcordanceEntry::GetAValueAsSingle(int row, int column) const
{
    const TLXBaseDataClass *list = Owner();
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

// Column numbers are those of the grid: 1 the line, 3 the tag context, 13 the file name. The
// stored file number counts from 1 and FilenameAt from 0.
QString TConcordanceEntry::GetAWordAsString(int row, int column) const
{
    switch (column) {
    case 1:
        return fData.conc_line;
    case 3:
        return fData.tagfile_tag_context;
    case 13: {
        const TConcordanceList *list = List();
        if (!list || !list->fileNames)
            return {};
        const QString name =
            list->fileNames->FilenameAt(fData.base.filenum_1_based_original - 1, true);
        return list->ShowFullFilenamePath ? name : QFileInfo(name).fileName();
    }
    default:
        return TLXBaseListObject::GetAWordAsString(row, column);
    }
}

// Column 2, the category, is the one that can be set; a text for another column is dropped without
// a sign.
void TConcordanceEntry::SetAWordAsString(int row, int column, const QString &text)
{
    if (column == 2)
        TLXBaseListObject::SetCategoryString(text);
    Q_UNUSED(row);
}

namespace {

// The bytes of a saved line, put together where they fit on the stack, else on the heap.
class LineBytes
{
public:
    // n has to cover all that will be appended. The pointers may lead into the object's own array,
    // so a copy of the object would still write to the first one.
    explicit LineBytes(qsizetype n)
    {
        if (n > qsizetype(m_stack.size())) {
            m_heap.resize(n);
            m_p = m_heap.data();
        } else {
            m_p = m_stack.data();
        }
        m_begin = m_p;
    }
    // No bounds check: the size worked out in SaveToStream is what keeps this inside the buffer.
    void raw(const void *data, qsizetype n)
    {
        std::memcpy(m_p, data, size_t(n));
        m_p += n;
    }
    void int32(std::int32_t v) { raw(&v, 4); }
    const char *data() const { return m_begin; }
    qsizetype size() const { return m_p - m_begin; }

private:
    std::array<char, 4096> m_stack;
    QByteArray m_heap;
    char *m_begin;
    char *m_p;
};

// The pointer-string form of a text: its character count, then UTF-16 code units or Latin-1
// bytes ("?" above U+00FF), as WriteUnknownLengthPointer writes it.
qsizetype textBytes(const QString &text, const QByteArray &latin1, bool unicode)
{
    // "café" takes 4 + 8 bytes as UTF-16 and 4 + 4 as Latin-1.
    return 4 + (unicode ? text.size() * 2 : latin1.size());
}

// Has to write as many bytes as textBytes counted for the same arguments.
void appendText(LineBytes &out, const QString &text, const QByteArray &latin1, bool unicode)
{
    if (unicode) {
        out.int32(std::int32_t(text.size()));
        out.raw(text.constData(), text.size() * 2);
    } else {
        out.int32(std::int32_t(latin1.size()));
        out.raw(latin1.constData(), latin1.size());
    }
}

void appendSortInfos(LineBytes &out, const TSortInfoRecList &list)
{
    out.int32(list.Count());
    for (int i = 0; i < list.Count(); ++i) {
        const TSortInfoRec rec = list.SortInfoRecordAt(i);
        out.raw(&rec, sizeof rec);
    }
}

} // namespace

namespace {

// Asks for the bytes into the cache, without waiting for them.
void prefetch(const void *data, std::size_t bytes)
{
    // Steps of 64 bytes match the usual cache line. The prefetch is a hint, so a wrong guess costs
    // time but changes no result.
    const auto *p = static_cast<const char *>(data);
    for (std::size_t at = 0; at < bytes; at += 64)
        __builtin_prefetch(p + at);
}

// A list saves its lines in their order, which after a sort is far from the order they lie in
// memory: the lines a little ahead, then their texts, are asked into the cache meanwhile.
void prefetchLinesAhead(const TConcordanceList &list)
{
    // A negative index means that no save of the whole list is under way, and the order of the
    // lines to come is unknown.
    const int i = list.index_being_saved;
    if (i < 0)
        return;
    // The entry is asked for 16 lines ahead and its text 8 ahead. Reading where the text lies
    // touches the entry, which by then had 8 lines' time to arrive.
    if (const TConcordanceEntry *line = list.Line(i + 16))
        prefetch(line, sizeof(TConcordanceEntry));
    if (const TConcordanceEntry *line = list.Line(i + 8)) {
        const QString &text = line->data().conc_line;
        prefetch(text.constData(), std::size_t(text.size()) * 2);
    }
}

} // namespace

bool TConcordanceEntry::SaveToStream(QIODevice &s) const
{
    const TConcordanceList *list = List();
    if (list)
        prefetchLinesAhead(*list);
    // The line is put together in memory and written with one call.
    const bool unicode = list ? list->IsUnicode() : true;
    // A copy takes the values meant for the file, as the entry itself is const here.
    TKwickerEntryRecBase base = fData.base;
    base.sentinel = kLineSentinel;
    base.ExtraKwickerEntryDatNum = 2;
    base.pExtraBase = 0;
    if (!fExtra) {
        // The extra block is missing: the base record is written, and the save fails.
        (void)lx::writeBytes(s, &base, sizeof base);
        return false;
    }
    // Encoded once and used twice, for the size and for the bytes. For a Unicode list both stay
    // empty.
    const QByteArray line8 = unicode ? QByteArray() : fData.conc_line.toLatin1();
    const QByteArray context8 = unicode ? QByteArray() : fData.tagfile_tag_context.toLatin1();
    const TTagPositionsList &tags = fData.tag_positions_in_line;
    const auto sortInfoBytes = [](const TSortInfoRecList &l) {
        return 4 + qsizetype(l.Count()) * qsizetype(sizeof(TSortInfoRec));
    };
    // Must count exactly what is appended below; a new field needs both a term here and an append
    // there. The lone 4 is the tag count, which is written even when it is 0.
    const qsizetype n =
        qsizetype(sizeof base + sizeof(TKwickerEntryRecExtraBase)) +
        textBytes(fData.conc_line, line8, unicode) +
        textBytes(fData.tagfile_tag_context, context8, unicode) +
        sortInfoBytes(fData.other_context_words) + 4 +
        (tags.Count() != 0 ? qsizetype(sizeof(TTagPositionsExtraRec)) +
                                 qsizetype(tags.Count()) * qsizetype(sizeof(TTagPositionRec))
                           : 0) +
        sortInfoBytes(fData.other_left_collocs) + sortInfoBytes(fData.other_right_collocs);
    LineBytes out(n);
    out.raw(&base, sizeof base);
    out.raw(&*fExtra, sizeof *fExtra);
    appendText(out, fData.conc_line, line8, unicode);
    appendText(out, fData.tagfile_tag_context, context8, unicode);
    appendSortInfos(out, fData.other_context_words);
    // Negative to tell the reader that the extra record follows. With no tags the count is 0 and
    // neither record is written.
    out.int32(-tags.Count());
    if (tags.Count() != 0) {
        TTagPositionsExtraRec extra = tags.extrainfo;
        // Raised in a copy, whereas TTagPositionsList::SaveToStream raises the list's own version.
        extra.version = std::max(extra.version, 2);
        out.raw(&extra, sizeof extra);
        for (int i = 0; i < tags.Count(); ++i) {
            const TTagPositionRec rec = tags.TagPositionRecordAt(i);
            out.raw(&rec, sizeof rec);
        }
    }
    appendSortInfos(out, fData.other_left_collocs);
    appendSortInfos(out, fData.other_right_collocs);
    Q_ASSERT(out.size() == n);
    return lx::writeBytes(s, out.data(), out.size());
}

// Picks the fields out of the 104 bytes by their offsets, as the old layout differs from
// TKwickerEntryRecBase. The first 4 bytes come in head, because the caller needed them to
// recognise the layout. Bytes 12 to 15 and 30 to 35 are read but not carried over.
bool TConcordanceEntry::readOldRecord(QIODevice &s, const char *head)
{
    std::array<std::uint8_t, kOldRecordBytes> old{};
    std::memcpy(old.data(), head, 4);
    if (!lx::readBytes(s, old.data() + 4, kOldRecordBytes - 4))
        return false;
    TKwickerEntryRecBase &b = fData.base;
    const auto i32 = [&](int offset) { return lx::getInt32(old.data(), offset); };
    b.hit_characters = i32(0);
    b.byte_position = i32(4);
    b.word_num = i32(8);
    b.filenum_1_based_original = i32(16);
    b.sw_number = i32(20);
    // Kept in the old byte too, so that the percentage of an old list survives its version.
    b.spare_percent_of_file = old[24];
    b.percent_of_file = float(old[24]);
    b.has_percent = old[25];
    b.ExtraKwickerEntryDatNum = old[26];
    b.tag_context_sort_Ptrpos = old[27];
    std::int16_t mid = 0;
    std::memcpy(&mid, old.data() + 28, 2);
    b.midpoint = mid;
    // The eleven positions are copied as one block, so TSortInfoRec must keep the layout it has in
    // the old record.
    std::memcpy(b.fixed_sort_positions, old.data() + 36, sizeof(b.fixed_sort_positions));
    return true;
}

// Finds for each of the eleven fixed words the tag that ends exactly where the word starts. With
// midpoint 100 and a start of -10 the word is at 90, and a tag at 86 of length 4 matches; as third
// in the list it is stored as 3. A word with no such tag keeps the number it had.
void TConcordanceEntry::setTagSortNumbers()
{
    TTagPositionsList &tags = fData.tag_positions_in_line;
    int from = 0;
    for (int k = 0; k < 11; ++k) {
        const int start = fData.base.midpoint + fData.base.fixed_sort_positions[k].start_position;
        for (int t = from; t < tags.Count(); ++t) {
            const TTagPositionRec r = tags.TagPositionRecordAt(t);
            if (r.tag_position + r.used_length == start) {
                tags.extrainfo.tag_sort_numbers_1Based[k] = std::int16_t(t + 1);
                // The next word is searched from the last match on, which needs words and tags in
                // ascending order.
                from = t;
                break;
            }
        }
    }
}

// The list's version, its Unicode flag and its file names must be set before this is called. False
// means that the stream ended early or a count didn't fit, and the entry then holds whatever was
// read up to there.
bool TConcordanceEntry::ReadFromStream(QIODevice &s)
{
    fhighlightnumAndPos = THighlightNumAndPos{};
    fData = TKwickerEntryRec{};
    TConcordanceList *list = List();
    if (!list)
        return false;
    const int v = list->GetVersionNumber();

    // The record's first 4 bytes tell its layout; they are read once and belong to it.
    char head[4];
    if (!lx::readBytes(s, head, 4))
        return false; // concordance entry read problem
    // Held in 64 bits so that abs also works for the smallest 32-bit value.
    const std::int64_t first = lx::getInt32(head, 0);
    if (std::abs(first) >= 1 && first != kLineSentinel) {
        // The user is asked while the list has no lines yet, not again for each line. The answer
        // decides how the texts below are read.
        if (list->Count() == 0) {
            lx::InformationMessage(nullptr, lx::Res(u"_LXANoLongerCurre"));
            const QString firstText = list->fileNames && list->fileNames->Count() > 0
                                          ? list->fileNames->FilenameAt(0, false)
                                          : QString();
            if (!firstText.isEmpty())
                list->SetUnicode(
                    lx::OKToDoX(nullptr, lx::FormatRes(u"_LXAssumeTextFileXIsInUnicodeQ",
                                                       {QFileInfo(firstText).fileName()})));
            lx::InformationMessage(
                nullptr, lx::FormatRes(u"_LXTryingX",
                                       {lx::Res(list->IsUnicode() ? u"_LXUnicode" : u"_LXAnsi")}));
        }
        // Stays set on the list, so later lines below version 24 are read as old ones whatever
        // their own first value is.
        list->fLX4data = true;
    }

    bool ok = false;
    if (v >= 24) {
        auto *bytes = reinterpret_cast<char *>(&fData.base);
        // These bytes were already taken from the stream, so they are put back at the front and
        // the rest is read behind them.
        std::memcpy(bytes, head, 4);
        ok = lx::readBytes(s, bytes + 4, qint64(sizeof(fData.base)) - 4);
        fData.base.pExtraBase = 0;
    } else if (list->fLX4data) {
        ok = readOldRecord(s, head);
    } else {
        ok = lx::skipBytes(s, qint64(sizeof(TKwickerEntryRecBase)) - 4);
    }
    if (!ok)
        return false;

    fExtra = TKwickerEntryRecExtraBase{};
    // Lists before version 25 have no such block; the default set above lets the line be saved
    // again.
    if (v >= 25 && !readRecord(s, *fExtra))
        return false;
    TKwickerEntryRecBase &b = fData.base;
    // Before version 23 the percentage was a whole number in a single byte.
    if (v < 23)
        b.percent_of_file = float(b.spare_percent_of_file);

    const int files = list->fileNames ? list->fileNames->Count() : 0;
    // A file number of 0 or past the end is noted on the list, but the line is kept.
    if (b.filenum_1_based_original - 1 < 0 || b.filenum_1_based_original - 1 >= files)
        list->Dud_CNC_Filenames_found = true;

    // When the lines carry no flag of their own, it is taken from the search word's entry.
    // sw_number counts from 0, and one outside the list leaves the flag as read.
    if (!list->LinesCarryTagFlag && b.sw_number >= 0 &&
        b.sw_number < list->SearchWordHasPairedTags.size())
        b.sw_contains_a_tag = list->SearchWordHasPairedTags[b.sw_number] ? 1 : 0;

    // Fetched at this point because the question above may have changed it.
    const bool unicode = list->IsUnicode();
    if (!ReadUnknownLengthPointer(s, fData.conc_line, unicode))
        return false;
    if (v < 22)
        b.conc_line_chars = std::int32_t(fData.conc_line.size());
    if (!ReadUnknownLengthPointer(s, fData.tagfile_tag_context, unicode))
        return false;

    // Has to be set before the tags are read, since tag data of version 0 is compared with it.
    fData.tag_positions_in_line.extrainfo.centre_sw_position =
        b.midpoint + b.fixed_sort_positions[5].start_position;

    std::int32_t n = 0;
    if (list->fLX4data) {
        // Old data has a block of 60 bytes here in place of a count with records.
        if (!OldKwickerBlockSkip(s, 2))
            return false;
    } else {
        if (!lx::readLE(s, n))
            return false;
        // A count of 0 or less reads nothing, unlike the tag count below, where the sign has a
        // meaning.
        if (n > 0 && !fData.other_context_words.ReadFromStream(n, s))
            return false;
    }

    if (!lx::readLE(s, n))
        return false;
    if (n != 0) {
        if (!fData.tag_positions_in_line.ReadFromStream(n, s))
            return false;
        // Slot 5 is the hit. If it has no number, all are worked out from the positions, which
        // have been read by now.
        if (fData.tag_positions_in_line.extrainfo.tag_sort_numbers_1Based[5] == 0)
            setTagSortNumbers();
        list->fHasTagFileData = true;
    }

    // Left before right, as SaveToStream writes them.
    for (TSortInfoRecList *l : {&fData.other_left_collocs, &fData.other_right_collocs}) {
        if (!lx::readLE(s, n))
            return false;
        if (n > 0 && !l->ReadFromStream(n, s))
            return false;
    }

    // A negative length would count as an empty hit when the line is shown, so the count of hit
    // characters takes its place.
    if (b.sw_contains_a_tag && b.fixed_sort_positions[5].coll_length < 0)
        b.fixed_sort_positions[5].coll_length = std::int16_t(b.hit_characters);
    return true;
}

// Averages the ranks of the words that start with a small letter; capitalised ones are left out of
// both sum and count. Without a reference list the answer is 1.
int LineMeanWordRank(const TConcordanceEntry &line)
{
    const TConcordanceList *list = line.List();
    const TConcordanceWordLists *words = list ? list->referenceWordLists : nullptr;
    if (!words)
        return 1;
    QString text = line.data().conc_line;
    if (!line.ListIsUnicode())
        text = lx::text::DecodeCodePage(text.toLatin1(), GetSystemAnsiCodePage());
    float sum = 0;
    int counted = 0;
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // Pieces are separated by blanks and line breaks.
        while (i < n && (text[i].isSpace()))
            ++i;
        qsizetype j = i;
        while (j < n && !text[j].isSpace())
            ++j;
        // Trims what isn't a letter from both ends, so "(cat)," is looked up as "cat", while the
        // apostrophe inside "don't" stays. A piece with no letters ends up empty and is skipped.
        qsizetype a = i;
        qsizetype z = j;
        while (a < z && !text[a].isLetter())
            ++a;
        while (z > a && !text[z - 1].isLetter())
            --z;
        // Moved on before the tests below, as either of them may go straight to the next turn.
        i = j;
        if (a == z || text[a].isUpper())
            continue;
        const int index = words->FindWord(text.mid(a, z - a));
        // A word not in the list ranks 1000 past its end. With 5000 words listed that is 6000, so
        // a line with one word of rank 10 and one unknown gives 3005.
        sum += float(index >= 0 ? words->Rank(index) : words->MainListCount() + 1000);
        ++counted;
    }
    // Dividing by at least 1 gives 0 for a line in which no word counted. In the default rounding
    // mode a half goes to the even number, so 2.5 gives 2.
    return int(std::nearbyint(sum / float(std::max(counted, 1))));
}
