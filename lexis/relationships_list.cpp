/*
 * Holds pairs of related words with their frequencies and strength measures, and shows, sorts,
 * describes and streams them. Each TRelationshipEntry owns one record and asks its
 * TRelationshipsList for the version and string width it needs to read or write itself. Column
 * numbers tie the parts together: headings, cell values, sort keys and measures are all looked up
 * by them, so the tables at the top must stay in step. Sorting goes from a column to a sort key
 * and then to a comparison with the base entry of that level.
 */
#include "lexis/relationships_list.h"

#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "runtime/conc_spans.h"
#include "runtime/streams.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>

namespace {

// Heading kinds: text 0, number 1, set column 8.
constexpr std::uint8_t kRelatTextHeading = 0;
constexpr std::uint8_t kRelatNumberHeading = 1;
// DrawgridDataRec also tests a heading for this kind, so a set column shows the category whatever
// its column number.
constexpr std::uint8_t kRelatSetHeading = 8;

// The measure of each grid column from 8 (MI, Z, MI3, log-likelihood, T, Dice, log ratio,
// conditional probabilities A and B, Delta P A and B).
constexpr int kColumnMeasures[] = {rs_MI,        rs_Z,       rs_MI3,      rs_LogLikelihood,
                                   rs_T,         rs_Dice,    rs_LogRatio, rs_CondProbA,
                                   rs_CondProbB, rs_DeltaPA, rs_DeltaPB};
// The sort key of each grid column 0 to 19.
constexpr std::uint8_t kColumnSorts[] = {
    RelatSort_by_word1,     RelatSort_by_word1,   RelatSort_by_freq1,     RelatSort_by_word2,
    RelatSort_by_freq2,     RelatSort_by_n_files, RelatSort_by_gap,       RelatSort_by_joint,
    RelatSort_by_MI_score,  RelatSort_by_Z_score, RelatSort_by_MI3_score, RelatSort_by_LogL_score,
    RelatSort_by_T_score,   RelatSort_by_Dice,    RelatSort_by_LogRatio,  RelatSort_by_CondProbA,
    RelatSort_by_CondProbB, RelatSort_by_DeltaPA, RelatSort_by_DEltaPB,   RelatSort_by_category};
// Category is column 19, so the table needs 20 entries; adding a column without giving it a sort
// key stops the build here.
static_assert(std::size(kColumnSorts) == lxrelat::Category + 1);

// The measure a measure sort key compares; -1 for another key.
int relatMeasureOfSort(std::uint8_t key)
{
    // Turns a sort key back into an index of the measures array, so that CompareWithBase needs one
    // branch for all the measures.
    switch (key) {
    case RelatSort_by_MI_score:
        return rs_MI;
    case RelatSort_by_Z_score:
        return rs_Z;
    case RelatSort_by_MI3_score:
        return rs_MI3;
    case RelatSort_by_LogL_score:
        return rs_LogLikelihood;
    case RelatSort_by_T_score:
        return rs_T;
    case RelatSort_by_Dice:
        return rs_Dice;
    case RelatSort_by_LogRatio:
        return rs_LogRatio;
    case RelatSort_by_CondProbA:
        return rs_CondProbA;
    case RelatSort_by_CondProbB:
        return rs_CondProbB;
    case RelatSort_by_DeltaPA:
        return rs_DeltaPA;
    case RelatSort_by_DEltaPB:
        return rs_DeltaPB;
    default:
        return -1;
    }
}

template <typename T> int compareRelatValues(T a, T b)
{
    // Compares instead of subtracting, because the difference of two int32 values can overflow. A
    // NaN measure gives 0 against any value.
    return a < b ? -1 : (a > b ? 1 : 0);
}

QList<TGrid_head32> relationshipHeadings(std::uint8_t)
{
    // The order must follow the lxrelat column numbers, by which the cells are filled: eight
    // leading columns (0 to 7), eleven measures (8 to 18), then the set column (19).
    QList<TGrid_head32> h{GridHeading(lx::Res(u"_LXN"), kRelatNumberHeading, 40),
                          GridHeading(lx::Res(u"_LXWord"), kRelatTextHeading, 150),
                          GridHeading(lx::Res(u"_LXFrequency"), kRelatNumberHeading),
                          GridHeading(lx::Res(u"_LXWord"), kRelatTextHeading, 150),
                          GridHeading(lx::Res(u"_LXFrequency"), kRelatNumberHeading),
                          GridHeading(lx::Res(u"_LXTexts"), kRelatNumberHeading),
                          GridHeading(QStringLiteral("Gap"), kRelatNumberHeading),
                          GridHeading(lx::Res(u"_LXJoint"), kRelatNumberHeading)};
    for (const int m : kColumnMeasures)
        h.append(GridHeading(RelationshipAsString(m), kRelatNumberHeading, 64, 3));
    h.append(GridHeading(lx::Res(u"_LXSet"), kRelatSetHeading));
    return h;
}

void registerRelationshipHeadings()
{
    static std::once_flag once;
    // Every list constructor comes here, so the flag keeps the registration to one for the whole
    // program, even when lists are made on several threads.
    std::call_once(once, [] { RegisterBaseHeadings(lxlist::Relationships, relationshipHeadings); });
}

QString relatTrueFalse(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

int RelationshipSpanOf(const TRelation_settings32 &s)
{
    // Only the low 16 bits count as the span: 0x00030004 gives 4, while 0x00030000 gives 0 and
    // therefore the default of 5.
    const int span = int(std::uint32_t(s.span) & 0xFFFFu);
    return span == 0 ? 5 : span;
}

int RelationshipMeasureOfColumn(int column)
{
    // Keeps the index inside the table. Column 10, for example, becomes index 2, which is MI3; a
    // word, frequency or category column gives -1.
    if (column < lxrelat::FirstMeasureColumn || column > lxrelat::LastMeasureColumn)
        return -1;
    return kColumnMeasures[column - lxrelat::FirstMeasureColumn];
}

std::array<std::uint8_t, lxrelat::ImageBytes> RelationshipImage(const TRelationshipStatsRec &r)
{
    // Zeroed first, so any byte that no field covers is written as 0.
    std::array<std::uint8_t, lxrelat::ImageBytes> image{};
    // The layout is five int32 values at offsets 0 to 16, the measures as floats from 20, and five
    // further int32 values from 64. The 44 bytes between 20 and 64 hold exactly eleven floats, so
    // a twelfth measure would run into the further numbers. Any change here must be made in
    // RelationshipFromImage too.
    const std::int32_t head[5] = {r.texts, r.freq1, r.freq2, r.joint, r.gap};
    for (int i = 0; i < 5; ++i)
        lx::putInt32(image.data(), i * 4, head[i]);
    for (int k = 0; k < RelationshipStatsCount; ++k)
        qToLittleEndian<float>(r.measures[size_t(k)], image.data() + 20 + k * 4);
    for (int i = 0; i < 5; ++i)
        lx::putInt32(image.data(), 64 + i * 4, r.further[size_t(i)]);
    return image;
}

void RelationshipFromImage(const std::uint8_t *image, TRelationshipStatsRec &r)
{
    // Reads every field whatever the version of the record, so the caller must pass a full image
    // in which the bytes an older record lacks are already 0.
    r.texts = lx::getInt32(image, 0);
    r.freq1 = lx::getInt32(image, 4);
    r.freq2 = lx::getInt32(image, 8);
    r.joint = lx::getInt32(image, 12);
    r.gap = lx::getInt32(image, 16);
    for (int k = 0; k < RelationshipStatsCount; ++k)
        r.measures[size_t(k)] = qFromLittleEndian<float>(image + 20 + k * 4);
    for (int i = 0; i < 5; ++i)
        r.further[size_t(i)] = lx::getInt32(image, 64 + i * 4);
}

// ---------------------------------------------------------------------------------------------
// The entry.

TRelationshipEntry::TRelationshipEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder)
{
}

const TRelationshipsList *TRelationshipEntry::List() const
{
    // Null when the entry has no owner or is owned by another kind of list; the methods below that
    // use the result allow for that.
    return dynamic_cast<const TRelationshipsList *>(Owner());
}

TNumberDisplayAndSinglesRec TRelationshipEntry::GetAValueAsSingle(int row, int column) const
{
    const TRelationshipsList *list = List();
    // NumericalData takes the column first, the reverse of this method's order; both are int, so
    // the compiler would not notice a swap.
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TRelationshipEntry::GetAWordAsString(int, int column) const
{
    switch (column) {
    case lxrelat::Word1:
        return data.word1;
    case lxrelat::Word2:
        return data.word2;
    case lxrelat::Category:
        return GetCategory();
    default:
        return {};
    }
}

void TRelationshipEntry::SetAWordAsString(int, int column, const QString &text)
{
    const TRelationshipsList *list = List();
    // In a list that is not wide the words pass through Latin-1, so what is shown is what such a
    // list can save. An entry without a list keeps the text whole, and the category always gets
    // the text unconverted.
    const QString t = !list || list->Wide() ? text : QString::fromLatin1(text.toLatin1());
    if (column == lxrelat::Word1)
        data.word1 = t;
    else if (column == lxrelat::Word2)
        data.word2 = t;
    else if (column == lxrelat::Category)
        SetCategoryString(text);
}

bool TRelationshipEntry::SaveToStream(QIODevice &s) const
{
    // Converting the strings can allocate, so running out of memory is reported as a failed write
    // like any other. The && chain stops at the first write that fails.
    try {
        const TRelationshipsList *list = List();
        const bool wide = !list || list->Wide();
        const auto image = RelationshipImage(data);
        return lx::writeBytes(s, image.data(), qint64(image.size())) &&
               WriteUnknownLengthPointer(s, data.word1, wide) &&
               WriteUnknownLengthPointer(s, data.word2, wide) && lx::writeLE(s, data.type1) &&
               lx::writeLE(s, data.type2);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TRelationshipEntry::ReadFromStream(QIODevice &s)
{
    // Clears what the entry held before, so fields that an older record does not supply do not
    // keep stale values.
    ZeroTheDataRec();
    const TRelationshipsList *list = List();
    // The version and string width are known only to the list, so an entry without one cannot tell
    // how its record is laid out. Both must be set in the list before its entries are read.
    if (!list)
        return false;
    try {
        const int v = list->GetVersionNumber();
        const bool wide = list->StringKind() == 4;
        // Older records hold the leading fields of today's; the rest stays 0.
        const int n = v >= lxrelat::Current                ? lxrelat::ImageBytes
                      : v >= lxrelat::FirstOldImageVersion ? lxrelat::OldImageBytes
                                                           : lxrelat::OldestImageBytes;
        std::uint8_t image[lxrelat::ImageBytes] = {};
        // Only n bytes are taken from the stream, since the words follow directly; reading a full
        // image from an older record would swallow the start of the first word.
        if (!lx::readBytes(s, image, n))
            return false;
        RelationshipFromImage(image, data);
        if (!ReadUnknownLengthPointer(s, data.word1, wide) ||
            !ReadUnknownLengthPointer(s, data.word2, wide))
            return false;
        // Records before this version end after the second word; asking them for type numbers
        // would eat into the next record.
        if (v >= lxrelat::TypeNumbersVersion)
            return lx::readLE(s, data.type1) && lx::readLE(s, data.type2);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The list.

TRelationshipsList::TRelationshipsList(TLXBaseHolder *holder, TLXEldestSister *indexWordList,
                                       std::int32_t toolSignature,
                                       const TRelation_settings32 &settings, const QString &name,
                                       void *handler)
    : TLXYoungerSister(
          holder, indexWordList,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TRelationshipEntry>(list, h);
          },
          toolSignature, lxlist::Relationships, 0),
      m_handler(handler), m_name(name), m_settings(settings)
{
    // The heading set must be registered before LoadStandardSet asks for it, and the sort settings
    // come after both because they refer to columns.
    registerRelationshipHeadings();
    GridHeadings().LoadStandardSet(lxlist::Relationships);
    SetSortSettingsToDefault(true);
    // Records the default order as the last one used, so both sort blocks start out equal.
    SetLastSortBlock(SortBlock());
}

bool TRelationshipsList::Wide() const
{
    // A list without an elder sister counts as wide, so its words are kept in full.
    return !HasElderSister() || GetTextFormat() == lxformat::Unicode;
}

int TRelationshipsList::AddRelationship(const TRelationshipStatsRec &rec)
{
    auto e = std::make_unique<TRelationshipEntry>(this, Holder());
    e->data = rec;
    // Same narrowing as in SetAWordAsString, done on the entry's copy so that the caller's record
    // stays unchanged.
    if (!Wide()) {
        e->data.word1 = QString::fromLatin1(rec.word1.toLatin1());
        e->data.word2 = QString::fromLatin1(rec.word2.toLatin1());
    }
    return Add(std::move(e));
}

TRelationshipStatsRec TRelationshipsList::MIData(int i) const
{
    const TRelationshipEntry *e = At(i);
    // Returns a copy, and a default record when there is no entry at i, so changing the result
    // does not touch the list.
    return e ? e->data : TRelationshipStatsRec();
}

void TRelationshipsList::Clear()
{
    // Copied by value before the base class clears, then put back, so an emptied list keeps its
    // columns and can be filled again.
    const TGridHeaderList headings = GridHeadings();
    TLXYoungerSister::Clear();
    GridHeadings() = headings;
}

void TRelationshipsList::Remove(int i)
{
    if (i >= 0 && i < Count())
        Extract(i).reset();
    TLXYoungerSister::Remove(i);
}

int TRelationshipsList::Find_Word(const QString &word, bool ignoreCase) const
{
    if (!m_searchByWord2)
        return TLXYoungerSister::Find_Word(word, ignoreCase);
    const Qt::CaseSensitivity cs = ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive;
    // Compares every second word in turn, because the list need not be in second-word order. The
    // first match in the current order wins, and -1 means none.
    for (int i = 0; i < Count(); ++i) {
        const TRelationshipEntry *e = At(i);
        if (e && e->data.word2.compare(word, cs) == 0)
            return i;
    }
    return -1;
}

void TRelationshipsList::CompleteResort(std::uint32_t lcid, int level)
{
    // The language must be set before sorting, since CompareMainWords reads it at each comparison.
    // It prefers the holder's, so setting the list's alone would have no effect when there is a
    // holder.
    if (Holder())
        Holder()->SetLCID(std::int32_t(lcid));
    SetLCID(std::int32_t(lcid));
    if (Count() > 2048)
        ReportProgressShortMessage(lx::Res(u"_LXSort"));
    // A level outside 0 to MaxSortLevels - 1 passes -1 instead of a column, which also keeps the
    // index inside the levels array.
    DoASort(level >= 0 && level < MaxSortLevels ? SortBlock().levels[level].column : -1, 0,
            Count() - 1);
    ReportProgressPercent(0);
}

QString TRelationshipsList::GetStatusbarDataAsString(int i) const
{
    const TRelationshipEntry *e = At(i);
    if (!e)
        return {};
    const TRelationshipStatsRec &d = e->data;
    return lx::Format(QStringLiteral("%s (%0.n), "), {d.word1, double(d.freq1)}) +
           lx::Format(QStringLiteral("%s, (%0.n), "), {d.word2, double(d.freq2)}) +
           lx::Res(u"_LXJoint") + lx::Format(QStringLiteral(" = %.0n. "), {double(d.joint)}) +
           QLatin1Char('(') + lx::FormatRes(u"_LXNManyX", {double(d.texts), lx::Res(u"_LXTexts")}) +
           QLatin1Char(')');
}

TNumberDisplayAndSinglesRec TRelationshipsList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r;
    const TRelationshipEntry *e = At(row);
    if (!e)
        return r;
    const TRelationshipStatsRec &d = e->data;
    switch (column) {
    case lxrelat::N:
        // Rows count from 0 but are numbered from 1 on screen.
        r.value = float(row + 1);
        return r;
    case lxrelat::Freq1:
        r.value = float(d.freq1);
        return r;
    case lxrelat::Freq2:
        r.value = float(d.freq2);
        return r;
    case lxrelat::Texts:
        r.value = float(d.texts);
        return r;
    case lxrelat::Gap:
        r.value = float(d.gap);
        return r;
    case lxrelat::Joint:
        r.value = float(d.joint);
        return r;
    default:
        break;
    }
    // The measures are stored by measure number, not by column, so the column is translated first:
    // column 8 reads measures[rs_MI]. These are the cells marked as decimals here.
    const int m = RelationshipMeasureOfColumn(column);
    if (m >= 0) {
        r.value = d.measures[size_t(m)];
        r.display_kind = lxcell::Decimal;
        return r;
    }
    // Columns after the category are the added ones, numbered from 0: column 20 asks for parsed
    // value 0.
    if (column > lxrelat::Category)
        return GetParsedValue(column - lxrelat::Category - 1, row);
    // Reached for the two word columns, the category and a negative column, none of which has a
    // number.
    r.value = lxcell::NotApplicable;
    return r;
}

TGrid_data_rec TRelationshipsList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXYoungerSister::DrawgridDataRec(column, row, alt);
    const TRelationshipEntry *e = At(row);
    if (!e)
        return rec;
    const TGrid_head32 h = GridHeadings().GetDatum(column);
    // The base class has already filled in the words, so its record is returned as it stands.
    if (column == lxrelat::Word1 || column == lxrelat::Word2)
        return rec;
    if (column == lxrelat::Category || h.kind_code == kRelatSetHeading) {
        rec.text = e->GetCategory();
        return rec;
    }
    const TNumberDisplayAndSinglesRec v = NumericalData(column, row);
    // Drops the text from the base class and fills in value and display kind before the two calls
    // below, which work on the finished record.
    rec.text.clear();
    rec.value = v.value;
    rec.display_kind = v.display_kind;
    CheckForDontShowConstAndDecimals(rec, h);
    ColourPercentageCell(rec);
    return rec;
}

std::uint8_t TRelationshipsList::HeaderColumnToSortNeeded(TSortLevel level, int column) const
{
    // Columns 0 and 1 both sort by the first word, so clicking the row number restores the
    // alphabetical order. Columns past the category are left to the base class.
    if (column >= 0 && column <= lxrelat::Category)
        return kColumnSorts[column];
    return TLXYoungerSister::HeaderColumnToSortNeeded(level, column);
}

int TRelationshipsList::CompareMainWords(const QString &a, const QString &b) const
{
    // Set before each comparison, so a change of language takes effect at once. The holder's
    // language comes before the list's own.
    m_collator.Configure(Holder() ? Holder()->GetLCID() : GetLCID(), false);
    return m_collator.Compare(a, b);
}

int TRelationshipsList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = static_cast<const TRelationshipEntry *>(SortBase(level));
    // With no base entry at this level there is nothing to compare with, and 0 leaves the order to
    // other levels.
    if (!base)
        return 0;
    // The unchecked casts rely on every entry of this list being a TRelationshipEntry, which the
    // factory given in the constructor and AddRelationship both make.
    const TRelationshipStatsRec &a = static_cast<const TRelationshipEntry &>(entry).data;
    const TRelationshipStatsRec &b = base->data;
    const std::uint8_t key = SortSystem(level);
    switch (key) {
    case RelatSort_by_word1:
        return CompareMainWords(a.word1, b.word1);
    case RelatSort_by_word2:
        return CompareMainWords(a.word2, b.word2);
    case RelatSort_by_freq1:
        return compareRelatValues(a.freq1, b.freq1);
    case RelatSort_by_freq2:
        return compareRelatValues(a.freq2, b.freq2);
    case RelatSort_by_n_files:
        return compareRelatValues(a.texts, b.texts);
    case RelatSort_by_gap:
        return compareRelatValues(a.gap, b.gap);
    case RelatSort_by_joint:
        return compareRelatValues(a.joint, b.joint);
    case RelatSort_by_category:
        // Categories are compared as text with the same collation as the words.
        return CompareMainWords(entry.GetCategory(), base->GetCategory());
    default: {
        const int m = relatMeasureOfSort(key);
        if (m >= 0)
            return compareRelatValues(a.measures[size_t(m)], b.measures[size_t(m)]);
        // Keys that are neither a field nor a measure of this list, such as those of added
        // columns, go to the base class.
        return TLXYoungerSister::CompareWithBase(entry, level);
    }
    }
}

void TRelationshipsList::SetSortSettingsToDefault(bool clearAll)
{
    // Called first, because the three levels set below must replace whatever the base class chose:
    // first word, then MI (column 8), then number of texts.
    TLXYoungerSister::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, lxrelat::Word1, false);
    Set1Sort(1, lxrelat::FirstMeasureColumn, false);
    Set1Sort(2, lxrelat::Texts, false);
}

QStringList TRelationshipsList::DetailsOfCurrentSettings() const
{
    QStringList lines = TLXYoungerSister::DetailsOfCurrentSettings();
    const TRelation_settings32 &s = m_settings;
    lines << lx::FormatRes(u"_LXNumbersRemoved", {relatTrueFalse(s.numbers_removed)})
          << lx::FormatRes(u"_LXMinimumXIs", {lx::Res(u"_LXFrequency"), double(s.min_joint)})
          << lx::FormatRes(u"_LXMinimumXIs", {lx::Res(u"_LXTexts"), double(s.min_texts)})
          << lx::FormatRes(u"_LXMaximumFloatIs",
                           {lx::Res(u"_LXWorkingPercent"), double(working_percent_max)});
    if (s.omit_word1_is_word2)
        lines << lx::Res(u"_LXOmitIfWord1Word2");
    lines << lx::Res(s.left_and_right ? u"_LXToLeftAndRight" : u"_LXOnlyToTheRight")
          << lx::FormatRes(u"_LXXIncludedTF",
                           {lx::Res(u"_LXNumbers"), relatTrueFalse(s.numbers_removed)});
    if (s.show_pairs_both_ways)
        lines << lx::Res(u"_LXShowPairsBothWays");
    lines << CollocateStopAtStr(s.stop_at);
    // Here k is a measure number, which indexes both the name and the minimum strength; it is not
    // a grid column.
    for (int k = 0; k < RelationshipStatsCount; ++k)
        lines << lx::FormatRes(
            u"_LXMinimumFloatIs",
            {lx::FormatRes(u"_LXXStrength", {RelationshipAsString(k)}), double(s.min_strength[k])});
    return lines;
}

bool TRelationshipsList::SaveToStream(QIODevice &s)
{
    // Entries are always written with the full image and both type numbers, and the reader picks
    // the layout by version. A list read from an older file must therefore be raised to Current
    // before it is saved; a higher version is kept.
    SetVersionNumber(std::max(GetVersionNumber(), lxrelat::Current));
    // The mark goes first, because ReadFromStream uses it to tell this form from the older ones.
    if (!lx::writeLE(s, lxrelat::StreamMark) || !WriteAString(s, m_name))
        return false;
    return TLXYoungerSister::SaveToStream(s);
}

bool TRelationshipsList::ReadFromStream(QIODevice &s)
{
    std::uint8_t head[4] = {};
    // Remembered because the two older forms have no mark: the four bytes read are then part of
    // the name, and the stream must go back to read it whole.
    const qint64 start = s.pos();
    if (!lx::readBytes(s, head, 4))
        return false;
    // In a short string the first byte is the length, so a path such as C:\texts puts the colon in
    // byte 2 and the backslash in byte 3.
    if ((head[2] == ':' || head[2] == '\\') && head[3] == '\\') {
        // An older list that began with its file name as a short string.
        QByteArray name;
        if (!s.seek(start) || !ReadShortString(s, name))
            return false;
        m_name = QString::fromLatin1(name);
    } else if (head[2] == 0 && head[3] == 0 &&
               qFromLittleEndian<std::uint32_t>(head) != lxrelat::StreamMark) {
        // An older list that began with its file name as a string.
        if (!s.seek(start) || !ReadAString(s, m_name))
            return false;
    } else if (qFromLittleEndian<std::uint32_t>(head) != lxrelat::StreamMark ||
               !ReadAString(s, m_name)) {
        // Neither the mark nor the start of an older name was found, or the name after the mark
        // could not be read. In the marked form the stream already stands at the name, so there is
        // no seek.
        return false;
    }
    // All three forms continue alike after the name, so the base class reads the rest.
    return TLXYoungerSister::ReadFromStream(s);
}
