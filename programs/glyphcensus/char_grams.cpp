#include "programs/glyphcensus/char_grams.h"

#include "platform/resources/resources.h"
#include "platform/system/large_buffers.h"
#include "platform/text/utf16_text.h"
#include "programs/glyphcensus/char_profile.h"

#include <QFile>

#include <stdexcept>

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

// An index from this size on is given huge pages (smaller ones would mostly leave them empty).
constexpr std::size_t kHugeIndexBytes = std::size_t(2) << 20;

// Bytes a new record takes: the record, its string, a node, a share of the index.
std::int64_t recordBytes(qsizetype units)
{
    return std::int64_t(sizeof(TCharGramRec) + sizeof(anything) + 2 * 16 + 32 + 2 * units + 32);
}

} // namespace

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

TCharGramTree::TCharGramTree(void *owner) : TLXGeneralTree(owner)
{
    SetTreeInUnicode(true);
}

TCharGramTree::~TCharGramTree()
{
    Clear();
}

void TCharGramTree::Do_Found_Match(anything_ptr &item)
{
    ++static_cast<TCharGramRec *>(item->this_)->freq;
}

void TCharGramTree::Do_In_Order(anything_ptr &item)
{
    const auto *rec = static_cast<const TCharGramRec *>(item->this_);
    if (CharGramList) {
        CharGramList->AddRow(*rec);
        CharGramList->total_chargrams += rec->freq;
    }
}

void TCharGramTree::Do_Deleting(anything_ptr &item)
{
    delete static_cast<TCharGramRec *>(item->this_);
    item->this_ = nullptr;
}

int TCharGramTree::CompareItems(const void *a, const void *b)
{
    const auto *x = static_cast<const TCharGramRec *>(a);
    const auto *y = static_cast<const TCharGramRec *>(b);
    const int c = QStringView(x->chargram).compare(QStringView(y->chargram));
    if (c != 0)
        return c < 0 ? -1 : 1;
    return CompareValues(int(x->word_position), int(y->word_position));
}

void TCharGramTree::Traverse()
{
    // A cleared tree has freed the records the index still names.
    if (Count() == 0 && m_used != 0)
        resetIndex();
    for (std::size_t at = 0; at < m_index.size(); ++at)
        if (m_index[at].key)
            m_records[at]->freq = m_index[at].freq;
    TBase_Tree::Traverse();
}

void TCharGramTree::resetIndex()
{
    m_index.assign(1024, Slot{});
    m_records.assign(1024, nullptr);
    m_used = 0;
    m_bytes = 0;
}

void TCharGramTree::growIndex()
{
    std::vector<Slot> old = std::move(m_index);
    std::vector<TCharGramRec *> oldRecords = std::move(m_records);
    const std::size_t size = old.size() * 2;
    // A large index gets whole huge pages: each doubling is new memory, which page by page
    // would cost a fault per 4 KiB.
    if (size * sizeof(Slot) >= kHugeIndexBytes) {
        lx::ReserveHugePages(m_index, size);
        lx::ReserveHugePages(m_records, size);
    }
    m_index.assign(size, Slot{});
    m_records.assign(size, nullptr);
    const std::size_t mask = m_index.size() - 1;
    std::size_t moved = 0;
    for (std::size_t from = 0; from < old.size(); ++from) {
        const Slot &s = old[from];
        if (!s.key)
            continue;
        if ((++moved & 0xFFFF) == 0)
            m_yield(); // a large index takes a while
        std::size_t at = slotOf(s.key) & mask;
        while (m_index[at].key)
            at = (at + 1) & mask;
        m_index[at] = s;
        m_records[at] = oldRecords[from];
    }
}

bool TCharGramTree::CountChargram(QStringView chargram, TInitialMedialFinal position)
{
    if (!chargram.isEmpty() && chargram.size() <= kPackedUnits)
        return CountPacked(PackedKey(reinterpret_cast<const char16_t *>(chargram.data()),
                                     chargram.size(), position));
    // The tree was cleared (or never filled): the index must start afresh.
    if (Count() == 0 && m_used != 0)
        resetIndex();
    if (m_index.empty())
        resetIndex();
    const std::uint64_t h = hashOf(chargram, position);
    const std::size_t mask = m_index.size() - 1;
    std::size_t at = slotOf(h) & mask;
    while (m_index[at].key) {
        const TCharGramRec *rec = m_records[at];
        if (m_index[at].key == h && rec->word_position == position && rec->chargram == chargram) {
            ++m_index[at].freq;
            return false;
        }
        at = (at + 1) & mask;
    }
    return addRecord(chargram, position, h, at);
}

bool TCharGramTree::addPacked(std::uint64_t key)
{
    if (Count() == 0 && m_used != 0)
        resetIndex();
    if (m_index.empty())
        resetIndex();
    const std::size_t mask = m_index.size() - 1;
    std::size_t at = slotOf(key) & mask;
    while (m_index[at].key) {
        if (m_index[at].key == key) {
            ++m_index[at].freq;
            return false;
        }
        at = (at + 1) & mask;
    }
    const auto n = qsizetype((key >> 50) & 3);
    char16_t units[kPackedUnits];
    for (qsizetype j = 0; j < n; ++j)
        units[j] = char16_t(key >> (16 * (n - 1 - j)));
    return addRecord(QStringView(units, n), TInitialMedialFinal((key >> 48) & 3), key, at);
}

bool TCharGramTree::addRecord(QStringView chargram, TInitialMedialFinal position, std::uint64_t key,
                              std::size_t at)
{
    auto *rec = new TCharGramRec{chargram.toString(), 1, position};
    if (!Add_One(rec)) {
        // Cannot happen while the index mirrors the tree; the tree has counted it.
        delete rec;
        return false;
    }
    m_index[at] = Slot{key, 1};
    m_records[at] = rec;
    ++m_used;
    m_bytes += recordBytes(chargram.size());
    if (m_used * 2 > m_index.size())
        growIndex();
    return true;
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
