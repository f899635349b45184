#include "lexis/detailed_consistency_list.h"

#include "model/model_hooks.h"
#include "model/work_derived.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/fixed_field_text.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/stats/saturated_sum.h"
#include "runtime/streams.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <new>

namespace {

// Heading kinds: text 0, number 1, set column 8.
constexpr std::uint8_t kTextHeading = 0;
constexpr std::uint8_t kNumberHeading = 1;
constexpr std::uint8_t kSetHeading = 8;

QList<TGrid_head32> consistencyHeadings(std::uint8_t)
{
    return {GridHeading(lx::Res(u"_LXN"), kNumberHeading, 40),
            GridHeading(lx::Res(u"_LXWord"), kTextHeading, 150),
            GridHeading(lx::Res(u"_LXTotal"), kNumberHeading),
            GridHeading(lx::Res(u"_LXVocablers"), kNumberHeading),
            GridHeading(lx::Res(u"_LXLemmas"), kNumberHeading),
            GridHeading(lx::Res(u"_LXSet"), kSetHeading)};
}

QList<TGrid_head32> relationsHeadings(std::uint8_t)
{
    return {GridHeading(lx::Res(u"_LXN"), kNumberHeading, 40),
            GridHeading(lx::Res(u"_LXFiles"), kTextHeading, 150),
            GridHeading(lx::Res(u"_LXTotal"), kNumberHeading),
            GridHeading(lx::Res(u"_LXFiles"), kTextHeading, 150),
            GridHeading(lx::Res(u"_LXTotal"), kNumberHeading),
            GridHeading(lx::Res(u"_LXWord"), kNumberHeading),
            GridHeading(lx::Res(u"_LXConsistency"), kNumberHeading, 64, 3),
            GridHeading(lx::Res(u"_LXSet"), kSetHeading)};
}

template <typename T> int compareConsistencyValues(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// An entry's fixed head, as the stream holds it from version 23: the 16-bit column, the grid
// byte, a spare byte, then lemma count, word lists and total.
constexpr int kEntryHeadBytes = 16;
// Bytes of an entry besides its frequencies: the head, the word's count and the list base's
// two flag bytes.
constexpr qint64 kEntryMinimumBytes = kEntryHeadBytes + 4 + 2;
// Bytes of a relation at the least: four numbers, two name counts and the two flag bytes.
constexpr qint64 kRelationMinimumBytes = 16 + 8 + 2;

// The word with its length checked against what is left.
bool readWord(QIODevice &s, QString &text, bool unicode)
{
    text.clear();
    std::int32_t n = 0;
    if (!lx::readLE(s, n) || n < 0 || qint64(n) * (unicode ? 2 : 1) > lx::bytesRemaining(s))
        return false;
    return lx::readCharacters(s, n, unicode, text);
}

// The bits set in both arrays; built for processors with and without a popcount instruction.
__attribute__((target_clones("popcnt", "default"))) std::int64_t
sharedBits(const std::uint64_t *a, const std::uint64_t *b, size_t blocks)
{
    std::int64_t shared = 0;
    for (size_t k = 0; k < blocks; ++k)
        shared += std::popcount(a[k] & b[k]);
    return shared;
}

} // namespace

void RegisterDetailedConsistencyHeadings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterBaseHeadings(lxlist::DetailedConsistency, consistencyHeadings);
        RegisterBaseHeadings(lxconsist::RelationsKind, relationsHeadings);
    });
}

std::int64_t SingleArrayLengthForXInterRelationships(std::int64_t n)
{
    return n > 1 ? n * (n - 1) / 2 : 0;
}

std::int64_t SingleArrayPosForXYValue(std::int64_t x, std::int64_t y, std::int64_t n)
{
    if (x > y)
        std::swap(x, y);
    if (x < 0 || y >= n || x == y)
        return -1;
    // Rows 0 .. x-1 hold (n-1) + (n-2) + ... + (n-x) pairs.
    return x * (2 * n - x - 1) / 2 + (y - x - 1);
}

std::int64_t RelationsBytesNeeded(std::int64_t n)
{
    // The entry object and its place in the list.
    constexpr std::int64_t perRelation =
        std::int64_t(sizeof(TDetailedConsistencyRelationsEntry)) + 2 * sizeof(void *);
    return SingleArrayLengthForXInterRelationships(n) * perRelation;
}

// ---------------------------------------------------------------------------------------------
// Entries.

TDetailedConsistencyEntry::TDetailedConsistencyEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder)
{
}

TDetailedConsistencyList *TDetailedConsistencyEntry::List() const
{
    return dynamic_cast<TDetailedConsistencyList *>(Owner());
}

void TDetailedConsistencyEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = TDetailedConsistency_rec_Jan2020();
}

TNumberDisplayAndSinglesRec TDetailedConsistencyEntry::GetAValueAsSingle(int row, int column) const
{
    const TDetailedConsistencyList *list = List();
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TDetailedConsistencyEntry::GetAWordAsString(int row, int column) const
{
    if (column == 1)
        return data.w;
    if (column == 5)
        return GetCategory();
    return TLXBaseListObject::GetAWordAsString(row, column);
}

void TDetailedConsistencyEntry::SetAWordAsString(int, int column, const QString &text)
{
    if (column == 1) {
        const TLXBaseDataClass *list = Owner();
        data.w = !list || list->StringKind() == 4 ? text : QString::fromLatin1(text.toLatin1());
    } else if (column == 5) {
        SetCategoryString(text);
    }
}

bool TDetailedConsistencyEntry::SaveToStream(QIODevice &s) const
{
    const TDetailedConsistencyList *list = List();
    const std::int32_t n = list ? list->NFiles() : std::int32_t(data.freqs.size());
    const bool unicode = !list || list->StringKind() == 4;
    QByteArray out(kEntryHeadBytes + qsizetype(n) * 4, '\0');
    char *p = out.data();
    qToLittleEndian<std::int16_t>(data.most_frequent_column, p);
    p[2] = char(data.is_current_grid_row);
    p[3] = char(data.spares);
    lx::putInt32(p, 4, data.lemma_count);
    lx::putInt32(p, 8, data.n_vlist_files);
    lx::putInt32(p, 12, data.row_total);
    for (std::int32_t f = 0; f < n; ++f)
        lx::putInt32(p, kEntryHeadBytes + f * 4,
                     size_t(f) < data.freqs.size() ? data.freqs[size_t(f)] : 0);
    return lx::writeBytes(s, out.constData(), out.size()) &&
           WriteUnknownLengthPointer(s, data.w, unicode);
}

bool TDetailedConsistencyEntry::ReadFromStream(QIODevice &s)
{
    ZeroTheDataRec();
    TDetailedConsistencyList *list = List();
    if (!list)
        return false;
    const std::int32_t n = list->NFiles();
    const qint64 perEntry = kEntryMinimumBytes + qint64(n) * 4;
    // The entries still to come, each with its n frequencies, must fit in what is left.
    const qint64 toCome = qint64(list->StoredListInfo().Entries()) - list->index_being_read;
    if (std::max<qint64>(toCome, 1) * perEntry > lx::bytesRemaining(s) + 2)
        return false;
    char head[kEntryHeadBytes];
    if (!lx::readBytes(s, head, kEntryHeadBytes))
        return false;
    if (list->GetVersionNumber() < lxconsist::Current) {
        // The older layout: a 32-bit column, of which the low 16 bits count.
        data.most_frequent_column = std::int16_t(lx::getInt32(head, 0) & 0xFFFF);
    } else {
        data.most_frequent_column = qFromLittleEndian<std::int16_t>(head);
        data.is_current_grid_row = std::uint8_t(head[2]);
        data.spares = std::uint8_t(head[3]);
    }
    data.lemma_count = lx::getInt32(head, 4);
    data.n_vlist_files = lx::getInt32(head, 8);
    data.row_total = lx::getInt32(head, 12);
    QByteArray freqs(qsizetype(n) * 4, Qt::Uninitialized);
    if (!lx::readBytes(s, freqs.data(), freqs.size()))
        return false;
    data.freqs.resize(size_t(n));
    for (std::int32_t f = 0; f < n; ++f) {
        const std::int32_t v = lx::getInt32(freqs.constData(), f * 4);
        data.freqs[size_t(f)] = v;
        list->lowest_freq = std::min(list->lowest_freq, v);
        list->highest_freq = std::max(list->highest_freq, v);
    }
    return readWord(s, data.w, list->StringKind() == 4);
}

// ---------------------------------------------------------------------------------------------
// Relations.

TDetailedConsistencyRelationsEntry::TDetailedConsistencyRelationsEntry(TLXBaseDataClass *list,
                                                                       TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder)
{
}

TDetailedConsistencyRelationsList *TDetailedConsistencyRelationsEntry::List() const
{
    return dynamic_cast<TDetailedConsistencyRelationsList *>(Owner());
}

void TDetailedConsistencyRelationsEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = TInterFileRelation();
}

TNumberDisplayAndSinglesRec TDetailedConsistencyRelationsEntry::GetAValueAsSingle(int row,
                                                                                  int column) const
{
    const TDetailedConsistencyRelationsList *list = List();
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TDetailedConsistencyRelationsEntry::GetAWordAsString(int row, int column) const
{
    const TDetailedConsistencyRelationsList *list = List();
    if (list && column == 1)
        return list->Name(data.file1_name);
    if (list && column == 3)
        return list->Name(data.file2_name);
    if (column == lxconsist::RelSet)
        return GetCategory();
    return TLXBaseListObject::GetAWordAsString(row, column);
}

QString TDetailedConsistencyRelationsEntry::MainWordOnly() const
{
    const TDetailedConsistencyRelationsList *list = List();
    return list ? list->Name(data.file1_name) : QString();
}

bool TDetailedConsistencyRelationsEntry::SaveToStream(QIODevice &s) const
{
    const TDetailedConsistencyRelationsList *list = List();
    return lx::writeLE(s, data.relation) && lx::writeLE(s, data.word_type_matches) &&
           lx::writeLE(s, data.file1_Total) && lx::writeLE(s, data.file2_total) &&
           WriteAString(s, list ? list->Name(data.file1_name) : QString()) &&
           WriteAString(s, list ? list->Name(data.file2_name) : QString());
}

bool TDetailedConsistencyRelationsEntry::ReadFromStream(QIODevice &s)
{
    ZeroTheDataRec();
    TDetailedConsistencyRelationsList *list = List();
    if (!list)
        return false;
    if (list->index_being_read == 0 &&
        qint64(list->StoredListInfo().Entries()) * kRelationMinimumBytes >
            lx::bytesRemaining(s) + 2)
        return false;
    QString first, second;
    if (!(lx::readLE(s, data.relation) && lx::readLE(s, data.word_type_matches) &&
          lx::readLE(s, data.file1_Total) && lx::readLE(s, data.file2_total) &&
          ReadAString(s, first) && ReadAString(s, second)))
        return false;
    data.file1_name = list->NameIndex(first);
    data.file2_name = list->NameIndex(second);
    return true;
}

TDetailedConsistencyRelationsList::TDetailedConsistencyRelationsList(TLXBaseHolder *holder,
                                                                     TLXEldestSister *elder)
    : TLXYoungerSister(
          holder, elder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TDetailedConsistencyRelationsEntry>(list, h);
          },
          CurrentSignature(0), lxconsist::RelationsKind, 0)
{
    RegisterDetailedConsistencyHeadings();
    GridHeadings() = CopyOfBaseHeadings(lxconsist::RelationsKind);
    SetUnicode(true);
    SetSortSettingsToDefault(false);
}

std::int32_t TDetailedConsistencyRelationsList::NameIndex(const QString &name)
{
    const auto it = m_nameIndex.constFind(name);
    if (it != m_nameIndex.constEnd())
        return it.value();
    const auto index = std::int32_t(m_names.size());
    m_names.append(name);
    m_nameIndex.insert(name, index);
    return index;
}

QString TDetailedConsistencyRelationsList::Name(std::int32_t index) const
{
    return index >= 0 && index < m_names.size() ? m_names[index] : QString();
}

void TDetailedConsistencyRelationsList::MakeRelations(std::int64_t count)
{
    Clear();
    for (std::int64_t i = 0; i < count; ++i)
        Add(std::make_unique<TDetailedConsistencyRelationsEntry>(this, Holder()));
}

void TDetailedConsistencyRelationsList::Clear()
{
    TLXYoungerSister::Clear();
    m_names.clear();
    m_nameIndex.clear();
}

TNumberDisplayAndSinglesRec TDetailedConsistencyRelationsList::NumericalData(int column,
                                                                             int row) const
{
    TNumberDisplayAndSinglesRec r;
    const TDetailedConsistencyRelationsEntry *e = At(row);
    if (!e)
        return r;
    switch (column) {
    case 0:
        r.value = float(row + 1);
        break;
    case lxconsist::RelFile1Total:
        r.value = float(e->data.file1_Total);
        break;
    case lxconsist::RelFile2Total:
        r.value = float(e->data.file2_total);
        break;
    case lxconsist::RelMatches:
        r.value = float(e->data.word_type_matches);
        break;
    case lxconsist::RelRelation:
        r.value = e->data.relation;
        r.display_kind = lxcell::Decimal;
        break;
    default:
        if (column > lxconsist::RelSet)
            return GetParsedValue(column - StandardNOfHeaders(), row);
        r.value = lxcell::NotApplicable;
        break;
    }
    return r;
}

TGrid_data_rec TDetailedConsistencyRelationsList::DrawgridDataRec(int column, int &row,
                                                                  TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXYoungerSister::DrawgridDataRec(column, row, alt);
    const TGridHeaderList &headings = GridHeadings();
    if (column < headings.Count() && headings.GetDatum(column).kind_code != kTextHeading &&
        headings.GetDatum(column).kind_code != kSetHeading && Get(row)) {
        const TNumberDisplayAndSinglesRec v = NumericalData(column, row);
        rec.text.clear();
        rec.value = v.value;
        rec.display_kind = v.display_kind;
        CheckForDontShowConstAndDecimals(rec, headings.GetDatum(column));
    }
    return rec;
}

std::uint8_t TDetailedConsistencyRelationsList::HeaderColumnToSortNeeded(TSortLevel,
                                                                         int column) const
{
    static constexpr std::uint8_t kinds[] = {0, 4, 2, 5, 3, 1};
    if (column == lxconsist::RelSet)
        return 6;
    return column >= 1 && column <= 5 ? kinds[column] : 0;
}

int TDetailedConsistencyRelationsList::CompareWithBase(const TLXBaseListObject &entry,
                                                       int level) const
{
    const auto *base = static_cast<const TDetailedConsistencyRelationsEntry *>(SortBase(level));
    if (!base)
        return 0;
    const auto &a = static_cast<const TDetailedConsistencyRelationsEntry &>(entry).data;
    const auto &b = base->data;
    switch (SortSystem(level)) {
    case 0:
        return compareConsistencyValues(a.relation, b.relation);
    case 1:
        return compareConsistencyValues(a.word_type_matches, b.word_type_matches);
    case 2:
        return compareConsistencyValues(a.file1_Total, b.file1_Total);
    case 3:
        return compareConsistencyValues(a.file2_total, b.file2_total);
    case 4:
        return CompareMainWords(Name(a.file1_name), Name(b.file1_name));
    case 5:
        return CompareMainWords(Name(a.file2_name), Name(b.file2_name));
    default:
        return CompareMainWords(entry.GetCategory(), base->GetCategory());
    }
}

void TDetailedConsistencyRelationsList::SetSortSettingsToDefault(bool clearAll)
{
    TLXYoungerSister::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, lxconsist::RelRelation, false);
}

bool TDetailedConsistencyRelationsList::SaveToStream(QIODevice &s)
{
    SetVersionNumber(std::max(GetVersionNumber(), lxconsist::RelationsCurrent));
    return TLXYoungerSister::SaveToStream(s);
}

bool TDetailedConsistencyRelationsList::ReadFromStream(QIODevice &s)
{
    Clear();
    return TLXYoungerSister::ReadFromStream(s);
}

// ---------------------------------------------------------------------------------------------
// The consistency list.

TDetailedConsistencyList::TDetailedConsistencyList(TLXBaseHolder *holder)
    : TLXEldestSister(
          holder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TDetailedConsistencyEntry>(list, h);
          },
          CurrentSignature(0), lxlist::DetailedConsistency, 0)
{
    RegisterDetailedConsistencyHeadings();
    GridHeadings() = CopyOfBaseHeadings(lxlist::DetailedConsistency);
    SetUnicode(true);
    SetTextFormat(lxformat::Unicode);
    SetSortSettingsToDefault(false);
    m_relations = std::make_unique<TDetailedConsistencyRelationsList>(holder, this);
}

TDetailedConsistencyList::~TDetailedConsistencyList()
{
    m_relations.reset();
}

bool TDetailedConsistencyList::SetNFiles(std::int32_t n)
{
    if (n < 0 || n > lxconsist::MaxWordLists)
        return false;
    m_nFiles = n;
    settings.n_files = n;
    per_file_counts.resize(size_t(n), 0);
    per_file_column_totals.assign(size_t(n), 0);
    return true;
}

void TDetailedConsistencyList::Clear()
{
    TLXEldestSister::Clear();
    m_cloudCursor = 0;
    lowest_freq = 0;
    highest_freq = 0;
}

void TDetailedConsistencyList::FinalUpdate(std::int32_t n)
{
    n = std::clamp(n, 0, lxconsist::MaxWordLists);
    for (int i = 0; i < Count(); ++i) {
        TDetailedConsistencyEntry *e = At(i);
        if (!e)
            continue;
        TDetailedConsistency_rec_Jan2020 &d = e->data;
        std::int64_t total = 0;
        double best = 0;
        std::int16_t column = 0;
        for (std::int32_t f = 0; f < n && size_t(f) < d.freqs.size(); ++f) {
            const std::int32_t freq = d.freqs[size_t(f)];
            total += freq;
            const std::int32_t columnTotal =
                size_t(f) < per_file_column_totals.size() ? per_file_column_totals[size_t(f)] : 0;
            const double value = columnTotal > 0 ? PercentageOfTotal(freq, columnTotal) : freq;
            if (value > best) {
                best = value;
                column = std::int16_t(f);
            }
        }
        d.row_total = lx::saturatedAdd(0, total);
        d.most_frequent_column = column;
    }
}

void TDetailedConsistencyList::ComputeColumnTotals(int)
{
    per_file_column_totals.assign(size_t(m_nFiles), 0);
    for (std::int32_t f = 0; f < m_nFiles; ++f) {
        std::int64_t sum = 0;
        for (int i = 0; i < Count(); ++i) {
            const TDetailedConsistencyEntry *e = At(i);
            if (e && !GetDeleted(i) && size_t(f) < e->data.freqs.size())
                sum += e->data.freqs[size_t(f)];
        }
        per_file_column_totals[size_t(f)] = lx::saturatedAdd(0, sum);
    }
    FinalUpdate(m_nFiles);
}

bool TDetailedConsistencyList::DetailedConsistencyData(int i,
                                                       TDetailedConsistency_rec_Jan2020 &rec) const
{
    const TDetailedConsistencyEntry *e = At(i);
    rec = e ? e->data : TDetailedConsistency_rec_Jan2020();
    return e != nullptr;
}

void TDetailedConsistencyList::CompleteResort()
{
    if (auto *holder = dynamic_cast<TLantrovexholder *>(Holder()))
        SetLCID(holder->TextSettings().lang.lcid);
    if (Count() > 2048) {
        const Tfixed_lang_details32 lang =
            dynamic_cast<TLantrovexholder *>(Holder())
                ? dynamic_cast<TLantrovexholder *>(Holder())->TextSettings().lang
                : Tfixed_lang_details32{};
        lx::modelShortMessage(lx::Res(u"_LXSort") + QStringLiteral(" (") +
                              lx::fixedFieldText(lang.name) + QLatin1Char(')'));
    }
    DoASort(-1, 0, Count() - 1);
    if (Count() > 2048)
        lx::modelShortMessage(QString());
    ReportProgressPercent(0);
}

QStringList TDetailedConsistencyList::DetailsOfCurrentSettings() const
{
    QStringList lines = TLXEldestSister::DetailsOfCurrentSettings();
    const QString frequency = lx::Res(u"_LXFrequency");
    lines << lx::FormatRes(u"_LXMinimumXIs",
                           {lx::FormatRes(u"_LXAdjNoun", {lx::Res(u"_LXOverall"), frequency}),
                            double(settings.min_overall_frequency)})
          << lx::FormatRes(u"_LXMinimumXIs",
                           {lx::FormatRes(u"_LXAdjNoun", {lx::Res(u"_LXIndividual"), frequency}),
                            double(settings.min_individual_frequency)})
          << lx::FormatRes(u"_LXMinimumXIs",
                           {lx::Res(u"_LXVocablers"), double(settings.min_word_lists)});
    return lines;
}

void TDetailedConsistencyList::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = {};
    if (m_cloudCursor < Count()) {
        if (const TDetailedConsistencyEntry *e = At(m_cloudCursor)) {
            datum.word = e->data.w;
            datum.frequency = e->data.row_total;
            datum.rank = m_cloudCursor + 1;
        }
        ++m_cloudCursor;
    }
}

TNumberDisplayAndSinglesRec TDetailedConsistencyList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r;
    const TDetailedConsistencyEntry *e = At(row);
    if (!e)
        return r;
    const TDetailedConsistency_rec_Jan2020 &d = e->data;
    const TStoredListInfoHolder &info = StoredListInfo();
    switch (column) {
    case lxconsist::N:
        r.value = float(row + 1);
        return r;
    case lxconsist::Total:
        r.value = float(d.row_total);
        return r;
    case lxconsist::WordLists:
        // Known only when the word lists were found to come from distinct texts: two lists of
        // one text would count it twice.
        r.value = info.Has(lxstored::TextsChecked) ? float(d.n_vlist_files) : lxcell::NotApplicable;
        return r;
    case lxconsist::Lemmas:
        r.value = float(d.lemma_count + e->JoinCount());
        return r;
    default:
        break;
    }
    const int f = column - lxconsist::FirstFileColumn;
    if (f >= 0 && f < m_nFiles) {
        const std::int32_t freq = size_t(f) < d.freqs.size() ? d.freqs[size_t(f)] : 0;
        r.value = float(freq);
        r.number = freq;
        if (show_relative) {
            const bool perMillion = GetDisplayWordsPerMillion();
            double total = size_t(f) < per_file_counts.size() && per_file_counts[size_t(f)] > 0
                               ? per_file_counts[size_t(f)]
                               : d.row_total;
            if (size_t(f) < per_file_column_totals.size() && per_file_column_totals[size_t(f)] > 0)
                total = per_file_column_totals[size_t(f)];
            r.value = float(AsPercentOrPPMOfTotal(freq, total, perMillion));
            r.total = std::int32_t(total);
            r.display_kind = perMillion ? lxcell::PerMillion : lxcell::Percent;
        }
        // The label marks the word list where the word is relatively most frequent.
        if (f == d.most_frequent_column)
            r.label = QStringLiteral("*");
        return r;
    }
    if (column >= lxconsist::FirstFileColumn + m_nFiles)
        return GetParsedValue(column - lxconsist::FirstFileColumn - m_nFiles, row);
    r.value = lxcell::NotApplicable;
    return r;
}

TGrid_data_rec TDetailedConsistencyList::DrawgridDataRec(int column, int &row,
                                                         TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXEldestSister::DrawgridDataRec(column, row, alt);
    if (column == lxconsist::Word || column == lxconsist::Set || !At(row))
        return rec;
    const TNumberDisplayAndSinglesRec v = NumericalData(column, row);
    rec.text.clear();
    rec.value = v.value;
    rec.display_kind = v.display_kind;
    const TGridHeaderList &headings = GridHeadings();
    TGrid_head32 heading = column < headings.Count() ? headings.GetDatum(column) : TGrid_head32{};
    if (v.display_kind == lxcell::Percent || v.display_kind == lxcell::PerMillion)
        heading.decimals = std::max<std::uint8_t>(heading.decimals, 2);
    CheckForDontShowConstAndDecimals(rec, heading);
    ColourPercentageCell(rec);
    return rec;
}

std::uint8_t TDetailedConsistencyList::HeaderColumnToSortNeeded(TSortLevel level, int column) const
{
    if (column == lxconsist::Set)
        return 4;
    if (column == lxconsist::N || column == lxconsist::Word) {
        if (level != 0)
            return 0;
        switch (word_sort_mode) {
        case 1:
            return 7;
        case 2:
            return 8;
        case 3:
            return 6;
        default:
            return 0;
        }
    }
    switch (column) {
    case lxconsist::Total:
        return 1;
    case lxconsist::WordLists:
        return 2;
    case lxconsist::Lemmas:
        return 3;
    default:
        return column >= lxconsist::FirstFileColumn ? 5 : 0;
    }
}

bool TDetailedConsistencyList::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    if (!TLXEldestSister::Set1Sort(level, column, toggle))
        return false;
    m_sortFile[size_t(level)] = column - lxconsist::FirstFileColumn;
    return true;
}

int TDetailedConsistencyList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = static_cast<const TDetailedConsistencyEntry *>(SortBase(level));
    if (!base)
        return 0;
    const auto &a = static_cast<const TDetailedConsistencyEntry &>(entry).data;
    const auto &b = base->data;
    switch (SortSystem(level)) {
    case 1:
        return compareConsistencyValues(a.row_total, b.row_total);
    case 2:
        return compareConsistencyValues(a.n_vlist_files, b.n_vlist_files);
    case 3:
        return compareConsistencyValues(a.lemma_count + entry.JoinCount(),
                                        b.lemma_count + base->JoinCount());
    case 4:
        return CompareMainWords(entry.GetCategory(), base->GetCategory());
    case 5: {
        const size_t f = size_t(std::max(m_sortFile[size_t(level)], 0));
        return compareConsistencyValues(f < a.freqs.size() ? a.freqs[f] : 0,
                                        f < b.freqs.size() ? b.freqs[f] : 0);
    }
    case 6: {
        const bool capA = !a.w.isEmpty() && a.w.front().isUpper();
        const bool capB = !b.w.isEmpty() && b.w.front().isUpper();
        return compareConsistencyValues(capA, capB);
    }
    case 7:
        return CompareWordsReverse(entry, level);
    case 8:
        return CompareWordsByLength(entry, level);
    default:
        return CompareMainWords(a.w, b.w);
    }
}

void TDetailedConsistencyList::SetSortSettingsToDefault(bool clearAll)
{
    TLXEldestSister::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, MainWordColumn(), false);
}

void TDetailedConsistencyList::SetSortAlphAscending()
{
    SetSortSettingsToDefault(false);
    Set1Sort(0, MainWordColumn(), false);
    while (!GetSortAscending(0))
        Set1Sort(0, MainWordColumn(), true);
}

bool TDetailedConsistencyList::DonePreMergeChecks(const TLXSister &other) const
{
    const auto *o = dynamic_cast<const TDetailedConsistencyList *>(&other);
    return o && o->NFiles() == m_nFiles && TLXEldestSister::DonePreMergeChecks(other);
}

bool TDetailedConsistencyList::SaveToStream(QIODevice &s)
{
    try {
        SetVersionNumber(std::max(GetVersionNumber(), lxconsist::Current));
        settings.n_files = m_nFiles;
        per_file_counts.resize(size_t(m_nFiles), 0);
        QByteArray counts(qsizetype(m_nFiles) * 4, '\0');
        for (std::int32_t f = 0; f < m_nFiles; ++f)
            lx::putInt32(counts.data(), f * 4, per_file_counts[size_t(f)]);
        return lx::writeLE(s, m_nFiles) && TLXEldestSister::SaveToStream(s) &&
               lx::writeBytes(s, &settings, sizeof settings) &&
               lx::writeBytes(s, counts.constData(), counts.size()) && m_relations->SaveToStream(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TDetailedConsistencyList::ReadFromStream(QIODevice &s)
{
    Clear();
    m_relations->Clear();
    settings = TDetConsistSettings{};
    per_file_counts.clear();
    lowest_freq = std::numeric_limits<std::int32_t>::max();
    highest_freq = 0;
    bool ok = false;
    try {
        std::int32_t n = 0;
        ok = lx::readLE(s, n) && SetNFiles(n) && TLXEldestSister::ReadFromStream(s);
        if (ok && StringKind() == 4)
            SetTextFormat(lxformat::Unicode);
        const int version = GetVersionNumber();
        per_file_counts.assign(size_t(m_nFiles), 0);
        if (ok && version >= lxconsist::WithSettings) {
            ok = lx::readBytes(s, &settings, sizeof settings);
            settings.n_files = m_nFiles;
        }
        if (ok && version >= lxconsist::WithPerFileCounts) {
            QByteArray counts(qsizetype(m_nFiles) * 4, Qt::Uninitialized);
            ok = qint64(counts.size()) <= lx::bytesRemaining(s) &&
                 lx::readBytes(s, counts.data(), counts.size());
            for (std::int32_t f = 0; ok && f < m_nFiles; ++f)
                per_file_counts[size_t(f)] = lx::getInt32(counts.constData(), f * 4);
        }
        if (ok) {
            per_file_column_totals.assign(size_t(m_nFiles), 0);
            FinalUpdate(m_nFiles);
        }
        if (ok && version >= lxconsist::WithRelations) {
            ok = m_relations->ReadFromStream(s);
            m_relations->n_files = m_nFiles;
        }
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    if (lowest_freq > highest_freq)
        lowest_freq = 0;
    if (!ok) {
        Clear();
        m_relations->Clear();
    }
    ClearModifications();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// The tree.

TDetailedConsistencyTree::TDetailedConsistencyTree(TDetailedConsistencyList *list, std::int32_t n,
                                                   TDetailedConsistencyRelationsList *relations)
    : TLXGeneralTree(list), m_list(list), m_relations(relations), m_n(std::max(n, 1))
{
    SetTreeInUnicode(true);
    m_wordBits.resize(size_t(m_n));
}

TDetailedConsistencyTree::~TDetailedConsistencyTree()
{
    Clear();
}

int TDetailedConsistencyTree::CompareItems(const void *a, const void *b)
{
    const auto *x = static_cast<const TDetailedConsistencyTreeItem *>(a);
    const auto *y = static_cast<const TDetailedConsistencyTreeItem *>(b);
    return QStringView(x->word).compare(QStringView(y->word));
}

void TDetailedConsistencyTree::Seed_Tree()
{
    // A balanced tree needs no seed words.
}

void TDetailedConsistencyTree::AddWord(const QString &word, std::int32_t value,
                                       std::int32_t lemmaCount)
{
    if (TDetailedConsistencyTreeItem *item = ItemOfWord(word))
        AddToItem(*item, value, lemmaCount);
}

TDetailedConsistencyTreeItem *TDetailedConsistencyTree::ItemOfWord(const QString &word)
{
    TDetailedConsistencyTreeItem probe;
    probe.word = word;
    if (anything_ptr found = WhereIs(&probe))
        return static_cast<TDetailedConsistencyTreeItem *>(found->this_);
    auto *item = new TDetailedConsistencyTreeItem{word, 0, m_rows};
    if (!Add_One(item)) {
        delete item;
        return nullptr;
    }
    if (m_rows % RowsPerChunk == 0)
        m_table.emplace_back(size_t(RowsPerChunk * m_n), 0);
    ++m_rows;
    return item;
}

void TDetailedConsistencyTree::widen(std::int32_t n)
{
    for (std::vector<std::int32_t> &chunk : m_table) {
        std::vector<std::int32_t> wider(size_t(RowsPerChunk * n), 0);
        for (std::int64_t r = 0; r < RowsPerChunk; ++r)
            std::copy_n(chunk.begin() + r * m_n, m_n, wider.begin() + r * n);
        chunk = std::move(wider);
    }
    m_n = n;
    m_wordBits.resize(size_t(m_n));
}

void TDetailedConsistencyTree::AddToItem(TDetailedConsistencyTreeItem &item, std::int32_t value,
                                         std::int32_t lemmaCount)
{
    if (current_file < 0 || current_file >= lxconsist::MaxWordLists)
        return;
    // More word lists than the tree was made for widen it.
    if (current_file >= m_n)
        widen(current_file + 1);
    anything node;
    node.this_ = &item;
    anything_ptr p = &node;
    m_pendingValue = value;
    m_pendingLemmas = lemmaCount;
    Do_Found_Match(p);
}

void TDetailedConsistencyTree::Do_Found_Match(anything_ptr &node)
{
    auto *item = static_cast<TDetailedConsistencyTreeItem *>(node->this_);
    if (!item || current_file < 0 || current_file >= m_n || item->row >= m_rows)
        return;
    std::int32_t &slot = rowOf(item->row)[current_file];
    slot = lx::saturatedAdd(slot, m_pendingValue);
    item->lemma_count = lx::saturatedAdd(item->lemma_count, m_pendingLemmas);
}

void TDetailedConsistencyTree::Do_Deleting(anything_ptr &node)
{
    delete static_cast<TDetailedConsistencyTreeItem *>(node->this_);
    node->this_ = nullptr;
}

void TDetailedConsistencyTree::Do_In_Order(anything_ptr &node)
{
    const auto *item = static_cast<const TDetailedConsistencyTreeItem *>(node->this_);
    if (!item)
        return;
    const std::int64_t word = m_wordsWalked++;
    const size_t wordBlock = size_t(word / 64);
    const std::uint64_t wordBit = std::uint64_t(1) << (word % 64);
    std::int32_t lists = 0;
    std::int64_t total = 0;
    std::int32_t lowest = std::numeric_limits<std::int32_t>::max();
    std::int32_t highest = 0;
    int mostFrequent = -1;
    if (item->row >= m_rows)
        return;
    const std::int32_t *freqs = rowOf(item->row);
    for (std::int32_t f = 0; f < m_n; ++f) {
        const std::int32_t freq = freqs[f];
        lowest = std::min(lowest, freq);
        if (freq > highest) {
            highest = freq;
            mostFrequent = f;
        }
        if (freq > 0) {
            ++lists;
            total += freq;
            std::vector<std::uint64_t> &bits = m_wordBits[size_t(f)];
            if (bits.size() <= wordBlock)
                bits.resize(wordBlock + 1, 0);
            bits[wordBlock] |= wordBit;
        }
    }
    const TDetConsistSettings &s = m_list->settings;
    if (lists < s.min_word_lists || total < s.min_overall_frequency || mostFrequent < 0)
        return;
    auto entry = std::make_unique<TDetailedConsistencyEntry>(m_list, m_list->Holder());
    entry->data.w = item->word;
    entry->data.freqs.assign(freqs, freqs + m_n);
    entry->data.lemma_count = item->lemma_count;
    entry->data.n_vlist_files = lists;
    entry->data.row_total = lx::saturatedAdd(0, total);
    entry->data.most_frequent_column = std::int16_t(mostFrequent);
    m_list->Add(std::move(entry));
    m_list->lowest_freq = std::min(m_list->lowest_freq, lowest);
    m_list->highest_freq = std::max(m_list->highest_freq, highest);
}

void TDetailedConsistencyTree::FinishRelations()
{
    if (!m_relations)
        return;
    for (std::int32_t i = 0; i < m_n; ++i) {
        const std::vector<std::uint64_t> &a = m_wordBits[size_t(i)];
        for (std::int32_t j = i + 1; j < m_n; ++j) {
            const std::vector<std::uint64_t> &b = m_wordBits[size_t(j)];
            const std::int64_t shared =
                sharedBits(a.data(), b.data(), std::min(a.size(), b.size()));
            if (auto *rel = m_relations->At(int(SingleArrayPosForXYValue(i, j, m_n))))
                rel->data.word_type_matches = lx::saturatedAdd(0, shared);
        }
    }
}
