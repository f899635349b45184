#include "programs/glyphcensus/char_grams.h"

#include "platform/resources/resources.h"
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
    return h | 1; // 0 marks an empty slot
}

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

void TCharGramTree::resetIndex()
{
    m_index.assign(1024, Slot{});
    m_used = 0;
    m_bytes = 0;
}

void TCharGramTree::growIndex()
{
    std::vector<Slot> old = std::move(m_index);
    m_index.assign(old.size() * 2, Slot{});
    const std::size_t mask = m_index.size() - 1;
    std::size_t moved = 0;
    for (const Slot &s : old) {
        if (!s.rec)
            continue;
        if ((++moved & 0xFFFF) == 0)
            m_yield(); // a large index takes a while
        std::size_t at = s.hash & mask;
        while (m_index[at].rec)
            at = (at + 1) & mask;
        m_index[at] = s;
    }
}

bool TCharGramTree::CountChargram(QStringView chargram, TInitialMedialFinal position)
{
    // The tree was cleared (or never filled): the index must start afresh.
    if (Count() == 0 && m_used != 0)
        resetIndex();
    if (m_index.empty())
        resetIndex();
    const std::uint64_t h = hashOf(chargram, position);
    const std::size_t mask = m_index.size() - 1;
    std::size_t at = h & mask;
    while (TCharGramRec *rec = m_index[at].rec) {
        if (m_index[at].hash == h && rec->word_position == position && rec->chargram == chargram) {
            ++rec->freq;
            return false;
        }
        at = (at + 1) & mask;
    }
    auto *rec = new TCharGramRec{chargram.toString(), 1, position};
    if (!Add_One(rec)) {
        // Cannot happen while the index mirrors the tree; the tree has counted it.
        delete rec;
        return false;
    }
    m_index[at] = Slot{h, rec};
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
