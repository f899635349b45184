#include "programs/glyphcensus/char_grams.h"

#include "platform/resources/resources.h"
#include "platform/system/large_buffers.h"
#include "platform/text/utf16_text.h"
#include "programs/glyphcensus/char_profile.h"

#include <QFile>

#include <algorithm>
#include <bit>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <type_traits>

namespace {

std::uint64_t hashOf(QStringView s, TInitialMedialFinal position)
{
    std::uint64_t h = 0xcbf29ce484222325ull ^ position;
    for (const QChar c : s)
        h = (h ^ c.unicode()) * 0x100000001b3ull;
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 32;
    h &= ~(std::uint64_t(1) << 63); // the top bit marks packed keys
    return h != 0 ? h : 1;          // 0 marks an empty slot
}

// Slots of a new index: 1 MiB, which holds 32,768 chargrams before it first grows (more than
// the 3-grams of most texts). It is given huge pages, so a run costs a fault or so for it.
constexpr std::size_t kFirstSlots = std::size_t(1) << 16;

// Fixed-size places for list rows, carved from blocks of 2 MiB on huge pages. A freed place
// is reused; when the last row goes, every block but the first is given back and the first
// is carved afresh.
class HolderPool
{
public:
    static constexpr std::size_t kPlace =
        (sizeof(TChargramHolder) + alignof(std::max_align_t) - 1) &
        ~(alignof(std::max_align_t) - 1);

    void *take()
    {
        const std::lock_guard lock(m_mutex);
        ++m_live;
        if (m_free) {
            void *p = m_free;
            m_free = *static_cast<void **>(p);
            return p;
        }
        if (m_next == m_end)
            newBlock();
        void *p = m_next;
        m_next += kPlace;
        return p;
    }

    void give(void *p) noexcept
    {
        const std::lock_guard lock(m_mutex);
        *static_cast<void **>(p) = m_free;
        m_free = p;
        if (--m_live == 0) {
            m_blocks.resize(1);
            m_free = nullptr;
            carve(m_blocks.front());
        }
    }

private:
    void newBlock()
    {
        m_blocks.emplace_back(std::size_t(2) << 20);
        carve(m_blocks.back());
    }
    void carve(const lx::HugePageBlock &block)
    {
        m_next = static_cast<std::byte *>(block.data());
        m_end = m_next + block.size() / kPlace * kPlace;
    }

    std::mutex m_mutex;
    std::vector<lx::HugePageBlock> m_blocks;
    void *m_free = nullptr;
    std::byte *m_next = nullptr;
    std::byte *m_end = nullptr;
    std::size_t m_live = 0;
};

// Never destroyed: rows of lists in static objects may be freed after it would be.
HolderPool &holderPool()
{
    static auto *pool = new HolderPool;
    return *pool;
}

} // namespace

void *TChargramHolder::operator new(std::size_t size)
{
    if (size != sizeof(TChargramHolder))
        return ::operator new(size);
    return holderPool().take();
}

void TChargramHolder::operator delete(void *p, std::size_t size) noexcept
{
    if (!p)
        return;
    if (size != sizeof(TChargramHolder)) {
        ::operator delete(p);
        return;
    }
    holderPool().give(p);
}

void TCharGramList::Clear()
{
    total_chargrams = 0;
    T3SortYieldingList::Clear();
}

void TCharGramList::AddRow(const TCharGramRec &rec)
{
    AddItem(std::make_unique<TChargramHolder>(rec, this));
}

bool TCharGramList::SavedToText(const QString &fileName) const
{
    QStringList lines;
    for (const auto &item : m_items)
        if (item)
            lines.append(ChargramRowText(item->data, total_chargrams));
    if (!lx::SaveLinesAsUtf16(fileName, lines))
        throw std::runtime_error("cannot write " + fileName.toStdString());
    return true;
}

void TCharGramList::SortForHeaderColumn(int column)
{
    main_descending = !main_descending;
    switch (column) {
    case 1:
        currentsort = {gsChargram, gsFreq, -1};
        descending = {main_descending, true, false};
        break;
    case 4:
        currentsort = {gsPosition, gsFreq, -1};
        descending = {main_descending, true, false};
        break;
    default:
        currentsort = {gsFreq, gsChargram, -1};
        descending = {main_descending, false, false};
        break;
    }
    SortItems(0, Count() - 1);
}

int TCharGramList::SortLevelsInUse() const
{
    return currentsort[1] < 0 ? 1 : (currentsort[2] < 0 ? 2 : 3);
}

bool TCharGramList::SortLevelAscending(int level) const
{
    return !descending[std::size_t(level)];
}

void TCharGramList::SetBase(const TChargramHolder &item, int level)
{
    switch (currentsort[std::size_t(level)]) {
    case gsChargram:
        base_str[std::size_t(level)] = item.data.chargram;
        break;
    case gsFreq:
        base_int[std::size_t(level)] = item.data.freq;
        break;
    default:
        base_int[std::size_t(level)] = item.data.word_position;
        break;
    }
}

int TCharGramList::CompareWithBase(const TChargramHolder &item, int level) const
{
    switch (currentsort[std::size_t(level)]) {
    case gsChargram:
        return CompareValues(item.data.chargram, base_str[std::size_t(level)]);
    case gsFreq:
        return CompareValues(item.data.freq, base_int[std::size_t(level)]);
    default:
        return CompareValues(std::int64_t(item.data.word_position), base_int[std::size_t(level)]);
    }
}

TCharGramTree::Slot TCharGramTree::s_noSlots[2];

TCharGramTree::TCharGramTree(void * /*owner*/) {}

void TCharGramTree::Clear()
{
    if (m_slotCount > kFirstSlots) {
        // A grown index goes; the next run starts small again.
        m_index = {};
        m_slotCount = 0;
        m_slots = s_noSlots;
        m_mask = 1;
        m_shift = 63;
    } else if (m_used != 0) {
        std::fill(m_slots, m_slots + m_slotCount, Slot{});
    }
    m_longOf = {};
    m_long = {};
    m_text = {};
    m_used = 0;
    m_bytes = 0;
}

void TCharGramTree::allocateIndex(std::size_t size)
{
    // Fresh memory reads as zero, which marks empty slots.
    static_assert(std::is_trivially_copyable_v<Slot>);
    m_index = lx::HugePageBlock(size * sizeof(Slot));
    m_slots = static_cast<Slot *>(m_index.data());
    m_slotCount = size;
    m_mask = size - 1;
    m_shift = 64 - std::countr_zero(size);
}

void TCharGramTree::growIndex()
{
    const lx::HugePageBlock oldIndex = std::move(m_index);
    const Slot *old = m_slots;
    const std::size_t oldCount = m_slotCount;
    const std::vector<std::uint32_t> oldLongOf = std::move(m_longOf);
    allocateIndex(oldCount * 2);
    if (!oldLongOf.empty())
        m_longOf.assign(m_slotCount, 0);
    std::size_t moved = 0;
    for (std::size_t from = 0; from < oldCount; ++from) {
        const Slot &s = old[from];
        if (!s.key)
            continue;
        if ((++moved & 0xFFFF) == 0)
            m_yield(); // a large index takes a while
        std::size_t at = slotOf(s.key);
        while (m_slots[at].key)
            at = (at + 1) & m_mask;
        m_slots[at] = s;
        if (!oldLongOf.empty())
            m_longOf[at] = oldLongOf[from];
    }
}

bool TCharGramTree::CountChargram(QStringView chargram, TInitialMedialFinal position)
{
    if (!chargram.isEmpty() && chargram.size() <= kPackedUnits)
        return CountPacked(PackedKey(reinterpret_cast<const char16_t *>(chargram.data()),
                                     chargram.size(), position));
    if (m_slotCount == 0)
        allocateIndex(kFirstSlots);
    if (m_longOf.size() != m_slotCount)
        m_longOf.assign(m_slotCount, 0);
    const std::uint64_t h = hashOf(chargram, position);
    std::size_t at = slotOf(h);
    for (; m_slots[at].key; at = (at + 1) & m_mask) {
        if (m_slots[at].key != h)
            continue;
        const std::uint32_t rec = m_longOf[at];
        if (m_long[rec].position == position && longText(rec) == chargram) {
            ++m_slots[at].freq;
            return false;
        }
    }
    m_longOf[at] = std::uint32_t(m_long.size());
    m_long.push_back(LongGram{m_text.size(), std::size_t(chargram.size()), position});
    const auto *units = reinterpret_cast<const char16_t *>(chargram.data());
    m_text.insert(m_text.end(), units, units + chargram.size());
    addEntry(at, h, chargram.size());
    return true;
}

bool TCharGramTree::addPacked(std::uint64_t key)
{
    if (m_slotCount == 0)
        allocateIndex(kFirstSlots);
    std::size_t at = slotOf(key);
    for (; m_slots[at].key; at = (at + 1) & m_mask) {
        if (m_slots[at].key == key) {
            ++m_slots[at].freq;
            return false;
        }
    }
    addEntry(at, key, qsizetype((key >> 50) & 3));
    return true;
}

void TCharGramTree::addEntry(std::size_t at, std::uint64_t key, qsizetype units)
{
    m_slots[at] = Slot{key, 1};
    ++m_used;
    // The row it will become (holder, string and their allocation headers), its share of the
    // index and, for a longer chargram, its text and record here.
    m_bytes += std::int64_t(sizeof(TChargramHolder) + 16 + 2 * (units + 1) + 32 + 4 * sizeof(Slot));
    if (units > kPackedUnits)
        m_bytes += std::int64_t(2 * units + sizeof(LongGram) + 4 * sizeof(std::uint32_t));
    if (m_used * 2 > m_slotCount)
        growIndex();
}

void TCharGramTree::Traverse()
{
    if (!CharGramList || m_used == 0)
        return;
    // The used slots' places, sorted into the tree's order.
    std::vector<std::uint32_t> order;
    order.reserve(m_used);
    for (std::size_t at = 0; at < m_slotCount; ++at)
        if (m_slots[at].key)
            order.push_back(std::uint32_t(at));

    auto textOf = [this](std::uint32_t at, char16_t *units) {
        const std::uint64_t key = m_slots[at].key;
        if (!(key & kPackedMark))
            return longText(m_longOf[at]);
        const auto n = qsizetype((key >> 50) & 3);
        for (qsizetype j = 0; j < n; ++j)
            units[j] = char16_t(key >> (16 * (n - 1 - j)));
        return QStringView(units, n);
    };
    auto positionOf = [this](std::uint32_t at) {
        const std::uint64_t key = m_slots[at].key;
        return key & kPackedMark ? TInitialMedialFinal((key >> 48) & 3)
                                 : m_long[m_longOf[at]].position;
    };
    // The order of the rows: chargram by UTF-16 unit, then position. Packed keys of
    // one length hold their units first unit highest, so they compare as numbers.
    constexpr std::uint64_t kUnitBits = (std::uint64_t(1) << 48) - 1;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        const std::uint64_t ka = m_slots[a].key;
        const std::uint64_t kb = m_slots[b].key;
        if ((ka & kb & kPackedMark) && (ka >> 50) == (kb >> 50))
            return ((ka & kUnitBits) << 2 | (ka >> 48 & 3)) <
                   ((kb & kUnitBits) << 2 | (kb >> 48 & 3));
        char16_t ua[kPackedUnits];
        char16_t ub[kPackedUnits];
        const int c = textOf(a, ua).compare(textOf(b, ub));
        return c != 0 ? c < 0 : positionOf(a) < positionOf(b);
    });

    // The rows' texts are slices of one shared string, each followed by a 0 as a string's
    // text is: one allocation instead of one a row. A slice holds a reference to the whole, so
    // the string lives as long as any row; changing a row's text copies it first, as for any
    // shared string.
    qsizetype units = 0;
    for (const std::uint32_t at : order) {
        const std::uint64_t key = m_slots[at].key;
        units += 1 + (key & kPackedMark ? qsizetype((key >> 50) & 3)
                                        : qsizetype(m_long[m_longOf[at]].units));
    }
    QString texts(units, Qt::Uninitialized);
    QString::DataPointer &shared = texts.data_ptr();
    char16_t *next = shared.data();

    CharGramList->ReserveRows(qsizetype(order.size()));
    std::int64_t total = 0;
    TCharGramRec rec;
    for (std::size_t i = 0; i < order.size(); ++i) {
        if ((i & 0xFFFF) == 0xFFFF)
            m_yield();
        const std::uint32_t at = order[i];
        char16_t packed[kPackedUnits];
        const QStringView text = textOf(at, packed);
        std::copy(text.utf16(), text.utf16() + text.size(), next);
        next[text.size()] = 0;
        shared.d_ptr()->ref();
        rec.chargram = QString(QString::DataPointer(shared.d_ptr(), next, text.size()));
        next += text.size() + 1;
        rec.freq = m_slots[at].freq;
        rec.word_position = positionOf(at);
        CharGramList->AddRow(rec);
        total += rec.freq;
    }
    CharGramList->total_chargrams += total;
}

QString ChargramPercentText(std::int64_t freq, std::int64_t total)
{
    return CharPercentText(freq, total);
}

QString WordPositionText(TInitialMedialFinal position)
{
    switch (position) {
    case word_initial:
        return lx::Res(u"_LXWordInitial");
    case word_medial:
        return lx::Res(u"_LXWordMedial");
    case word_final:
        break;
    }
    return lx::Res(u"_LXWordFinal");
}

QString ChargramRowText(const TCharGramRec &rec, std::int64_t total)
{
    const QChar tab(u'\t');
    return rec.chargram + tab + QString::number(rec.freq) + tab +
           ChargramPercentText(rec.freq, total) + tab + WordPositionText(rec.word_position);
}
