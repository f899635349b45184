#include "concordance/concordance_patterns.h"

#include "platform/text/codepages.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"

#include <algorithm>
#include <limits>

namespace {
bool unicodeList(const TLXBaseDataClass *list)
{
    const auto *sister = dynamic_cast<const TLXSister *>(list);
    return sister && sister->GetTextFormat() == lxformat::Unicode;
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

void TPatternTree::AddWord(QStringView word)
{
    if (const auto known = m_index.find(word); known != m_index.end()) {
        ++known->second->freq;
        return;
    }
    auto *item = new TPatternTreeRec{word.toString(), 1};
    if (Add_One(item)) {
        m_index.emplace(QStringView(item->w), item);
        return;
    }
    // A seed's text: the tree counted it.
    delete item;
}

void TPatternTree::Do_Found_Match(anything_ptr &item)
{
    ++static_cast<TPatternTreeRec *>(item->this_)->freq;
}

void TPatternTree::Do_In_Order(anything_ptr &item)
{
    // The walk hands the words over: the index would point into moved texts.
    if (!m_index.empty())
        m_index.clear();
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
