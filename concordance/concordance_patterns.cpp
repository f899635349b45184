#include "concordance/concordance_patterns.h"

#include "platform/resources/resources.h"
#include "platform/text/codepages.h"
#include "runtime/lists/headingsu.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"

#include <algorithm>
#include <limits>
#include <mutex>

namespace {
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

void TPatternEntry::ConvertEntryToUnicode(int codePage)
{
    for (QString &w : data.ws)
        if (!w.isEmpty())
            w = lx::text::DecodeCodePage(w.toLatin1(), codePage);
}

QString TPatternEntry::GetAWordAsString(int, int k) const
{
    if (k < 0 || k >= lxpattern::Positions)
        return {};
    const TPatternsList *list = patternsOf(Owner());
    return data.ws[size_t(list && list->right_to_left ? 10 - k : k)];
}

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
    data = TPatternEntryRec{};
    bool ok = true;
    for (std::int32_t &f : data.freqs)
        ok = ok && lx::readLE(s, f);
    const bool unicode = unicodeList(Owner());
    for (QString &w : data.ws)
        ok = ok && ReadUnknownLengthPointer(s, w, unicode);
    if (ok)
        if (auto *list = dynamic_cast<TPatternsList *>(Owner()))
            for (std::int32_t f : data.freqs) {
                list->lowest_freq = std::min(list->lowest_freq, f);
                list->highest_freq = std::max(list->highest_freq, f);
            }
    if (ok && Owner() && Owner()->GetVersionNumber() >= lxpattern::SwNumberVersion)
        ok = lx::readLE(s, data.sw_number);
    return ok;
}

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
    datum.word = e->data.ws[size_t(k)];
    datum.frequency = e->data.freqs[size_t(k)];
    return datum;
}

void TPatternsList::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = GetOneCloudDatum(m_cloudCursor);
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
        return GetParsedValue(column - lxpattern::Positions - 1, row);
    }
    return r;
}

TGrid_data_rec TPatternsList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXYoungerSister::DrawgridDataRec(column, row, alt);
    const TPatternEntry *e = Row(row);
    if (!e)
        return rec;
    if (const int k = WordIndexOfColumn(column); k >= 0) {
        rec.display_kind = 0;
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
    SetTreeInUnicode(unicode);
    Seed_Tree(lcid);
}

TPatternTree::~TPatternTree()
{
    Clear();
}

void TPatternTree::placeInIndex(size_t hash, TPatternTreeRec *rec)
{
    const size_t mask = m_index.size() - 1;
    size_t i = hash & mask;
    while (m_index[i].rec)
        i = (i + 1) & mask;
    m_index[i] = Slot{hash, rec};
}

void TPatternTree::AddWord(QStringView word)
{
    const size_t hash = qHash(word);
    if (!m_index.empty()) {
        const size_t mask = m_index.size() - 1;
        for (size_t i = hash & mask; m_index[i].rec; i = (i + 1) & mask)
            if (m_index[i].hash == hash && QStringView(m_index[i].rec->w) == word) {
                ++m_index[i].rec->freq;
                return;
            }
    }
    auto *item = new TPatternTreeRec{word.toString(), 1};
    if (!Add_One(item)) {
        // A seed's text: the tree counted it.
        delete item;
        return;
    }
    if (2 * (m_indexed + 1) > m_index.size()) {
        std::vector<Slot> old(std::max<size_t>(64, 2 * m_index.size()));
        old.swap(m_index);
        for (const Slot &s : old)
            if (s.rec)
                placeInIndex(s.hash, s.rec);
    }
    placeInIndex(hash, item);
    ++m_indexed;
}

void TPatternTree::Do_Found_Match(anything_ptr &item)
{
    ++static_cast<TPatternTreeRec *>(item->this_)->freq;
}

void TPatternTree::Do_In_Order(anything_ptr &item)
{
    // The walk hands the words over: the index would point into moved texts.
    if (!m_index.empty()) {
        m_index.clear();
        m_indexed = 0;
    }
    auto *rec = static_cast<TPatternTreeRec *>(item->this_);
    if (!rec || rec->freq < fminimum_frequency || WordLength(rec->w) <= fMinimum_length)
        return;
    if (stopListed && stopListed(rec->w))
        return;
    fFreqList.AddItem(std::make_unique<TPatternTreeRecHolder>(std::move(*rec), fspan,
                                                              std::int32_t(fFreqList.Count())));
}

void TPatternTree::Do_Deleting(anything_ptr &item)
{
    delete static_cast<TPatternTreeRec *>(item->this_);
    item->this_ = nullptr;
}

int TPatternTree::CompareItems(const void *a, const void *b)
{
    const auto *x =
        reinterpret_cast<const char16_t *>(static_cast<const TPatternTreeRec *>(a)->w.utf16());
    const auto *y =
        reinterpret_cast<const char16_t *>(static_cast<const TPatternTreeRec *>(b)->w.utf16());
    return ComparePCharW(&x, &y);
}

void TPatternTree::Seed_Tree(std::uint32_t locale)
{
    for (int i = 0; i < SeedCount; ++i) {
        auto *seed = new TPatternTreeRec;
        seed->w = TreeInUnicode() ? GetASeedW(i, locale) : QString::fromLatin1(GetASeedA(i));
        if (!Add_One(seed))
            delete seed;
    }
}
