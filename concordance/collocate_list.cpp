/*
 * Holds a concordance's collocates as grid rows: it reads and writes them in several stored
 * layouts, turns them into cell values and drawn text, sorts them, joins word forms into lemmas
 * and feeds a word cloud. Column numbers tie it together: standard headings come first, then one
 * heading per position of the span, so cell values, sorting and drawing all subtract
 * FirstPositionColumn to index an entry's position counts. Entries reach back to their list while
 * loading, raising its relationship flags and widening its frequency range, and the list acts on
 * those flags once the entries are in. Lemma figures are derived from the joined forms and must be
 * rebuilt after each join or unjoin.
 */
#include "concordance/collocate_list.h"

#include "concordance/concordance_holder.h"
#include "concordance/concordance_list.h"
#include "concordance/kwicker_buffer_processor.h"
#include "model/model_hooks.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/codepages.h"
#include "runtime/lists/percent_cells.h"
#include "runtime/stats/maths_routines.h"
#include "runtime/streams.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

namespace {

// Heading kinds: text 0, number 1, set column 8.
constexpr std::uint8_t kCollocTextHeading = 0;
constexpr std::uint8_t kCollocNumberHeading = 1;
// Headings other than the standard set column can carry this kind, so drawing, sorting and loading
// test the kind as well as the column number.
constexpr std::uint8_t kCollocSetHeading = 8;

// Settings-record bytes read beside the named fields: the measure that a list of the older
// layout kept its one value for and the lemmas-joined flag.
constexpr int kCollocLegacyMeasureByte = 1762;
// CheckLemmas clears this byte before joining and sets it to 1 afterwards if at least one entry
// has joined forms.
constexpr int kCollocLemmasJoinedByte = 1777;

// The order here fixes the column numbers that the lxcolloc constants name, so a heading added,
// dropped or moved has to be matched there, and lists already saved hold headings in the order of
// their own time.
QList<TGrid_head32> collocateHeadings(std::uint8_t)
{
    QList<TGrid_head32> h{GridHeading(lx::Res(u"_LXN"), kCollocNumberHeading, 40),
                          GridHeading(lx::Res(u"_LXWord"), kCollocTextHeading, 150),
                          GridHeading(lx::Res(u"_LXSearchWord"), kCollocTextHeading, 100)};
    // The measure headings run in the same order as an entry's measures array, so that column
    // minus FirstMeasure is the index into it.
    for (int k = 0; k < lxcolloc::MeasureCount; ++k)
        h.append(GridHeading(RelationshipAsString(k), kCollocNumberHeading, 64, 3));
    const QString total = lx::Res(u"_LXTotal");
    h << GridHeading(lx::Res(u"_LXSet"), kCollocSetHeading)
      << GridHeading(lx::Res(u"_LXTexts"), kCollocNumberHeading)
      << GridHeading(total, kCollocNumberHeading)
      << GridHeading(lx::FormatRes(u"_LXAdjNoun", {total, QStringLiteral("L")}),
                     kCollocNumberHeading)
      << GridHeading(lx::FormatRes(u"_LXAdjNoun", {total, QStringLiteral("R")}),
                     kCollocNumberHeading);
    return h;
}

// Compares instead of subtracting, since the difference of two large int32 values of opposite sign
// would overflow.
template <typename T> int compareCollocValues(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// Reads n int32 values after their int32 count; the count bounded by the widest span and by
// the bytes left.
bool readCollocCounts(QIODevice &s, std::vector<std::int32_t> &counts)
{
    std::int32_t n = 0;
    // The count is checked before memory is taken for it, so a damaged count cannot ask for a huge
    // buffer. The product is formed in 64 bits to keep it from overflowing. A count of 0 passes
    // and gives an empty vector.
    if (!lx::readLE(s, n) || n < 0 || n > lxcolloc::MaxPositions ||
        qint64(n) * 4 > lx::bytesRemaining(s))
        return false;
    QByteArray bytes(qsizetype(n) * 4, Qt::Uninitialized);
    if (!lx::readBytes(s, bytes.data(), bytes.size()))
        return false;
    counts.resize(size_t(n));
    for (std::int32_t i = 0; i < n; ++i)
        counts[size_t(i)] = lx::getInt32(bytes.constData(), i * 4);
    return true;
}

// Writes what readCollocCounts expects: the count at offset 0, then the values from offset 4.
// Three counts make 16 bytes, with values at 4, 8 and 12.
bool writeCollocCounts(QIODevice &s, const std::vector<std::int32_t> &counts)
{
    QByteArray bytes(qsizetype(counts.size()) * 4 + 4, '\0');
    lx::putInt32(bytes.data(), 0, std::int32_t(counts.size()));
    for (size_t i = 0; i < counts.size(); ++i)
        lx::putInt32(bytes.data(), int(4 + i * 4), counts[i]);
    return lx::writeBytes(s, bytes.constData(), bytes.size());
}

// Rounds to the nearest integer and gives 0 for a NaN, an infinity or a value outside the int32
// range, because casting such a double would be undefined. In the default rounding mode halves go
// to the even neighbour, so 2.5 gives 2.
std::int32_t roundCollocWeight(double v)
{
    const double r = std::nearbyint(v);
    if (!std::isfinite(r) || r > 2147483647.0 || r < -2147483648.0)
        return 0;
    return std::int32_t(r);
}

} // namespace

void RegisterCollocateHeadings()
{
    // Every list constructor calls this, so the once flag keeps the registration to a single run
    // even when lists are made on several threads.
    static std::once_flag once;
    std::call_once(once, [] { RegisterBaseHeadings(lxcolloc::ListKind, collocateHeadings); });
}

// Reads the layout used before lxcolloc::OldRecords: a 20-byte head, the word, the position
// counts, then fields that depend on the level. Level 1 adds sw_index and level 2 or more also
// adds text_count; at lower levels they keep their defaults. On failure rec may be partly filled.
bool ReadOldCollocateRecord(QIODevice &s, bool wide, int level, TCollocateEntryRec32 &rec)
{
    rec = TCollocateEntryRec32();
    try {
        std::uint8_t head[20];
        if (!lx::readBytes(s, head, sizeof head))
            return false;
        // The old head matches the start of the full record image, so it is laid over a zeroed
        // image and decoded by the shared routine. The fields after byte 20 then decode from
        // zeros.
        std::uint8_t image[lxcolloc::RecordBytes] = {};
        std::copy(head, head + sizeof head, image);
        CollocateRecordFromImage(image, rec);
        if (!ReadUnknownLengthPointer(s, rec.word, wide))
            return false;
        if (!readCollocCounts(s, rec.position_counts))
            return false;
        // This layout stores no lemma counts, so they start as zeros, one for each position.
        rec.lemma_position_counts.assign(rec.position_counts.size(), 0);
        if (level > 0 && !lx::readLE(s, rec.sw_index))
            return false;
        if (level > 1 && !lx::readLE(s, rec.text_count))
            return false;
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// Entries.

TCollocateEntry::TCollocateEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder)
{
}

TCollocateEntry::TCollocateEntry(TLXBaseDataClass *list, TLXBaseHolder *holder,
                                 TCollocateEntryRec32 d)
    : TLXBaseListObject(list, holder), data(std::move(d))
{
}

// Gives null when the owner is absent or is not a collocate list, which is why callers test the
// result.
TCollocateList *TCollocateEntry::List() const
{
    return dynamic_cast<TCollocateList *>(Owner());
}

void TCollocateEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = TCollocateEntryRec32();
}

// The lemma position counts are emptied, not zeroed: the position sort takes an empty vector as
// the sign to use the entry's own counts.
void TCollocateEntry::ClearLemmaData()
{
    data.lemma_total = 0;
    data.lemma_left = 0;
    data.lemma_right = 0;
    data.lemma_texts = 0;
    data.lemma_max_position_count = 0;
    data.lemma_position_counts.clear();
}

// Meant for a word still held as raw bytes. Running it again on converted text would lose the
// characters that Latin-1 cannot hold.
void TCollocateEntry::ConvertEntryToUnicode(int codePage)
{
    // An 8-bit list keeps each byte as one Latin-1 character; the code page gives them their
    // real characters.
    data.word = lx::text::DecodeCodePage(data.word.toLatin1(), codePage);
}

TNumberDisplayAndSinglesRec TCollocateEntry::GetAValueAsSingle(int row, int column) const
{
    const TCollocateList *list = List();
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

// For a list with an elder sister whose text is not Unicode, the text goes through Latin-1 and
// back, so that memory holds what SaveToStream can write in narrow form. Characters outside
// Latin-1 do not survive this. In other lists the text is returned unchanged.
QString TCollocateEntry::inListWidth(const QString &text) const
{
    const TCollocateList *list = List();
    if (!list || !list->HasElderSister() || list->GetTextFormat() == lxformat::Unicode)
        return text;
    return QString::fromLatin1(text.toLatin1());
}

QString TCollocateEntry::GetAWordAsString(int row, int column) const
{
    if (column == lxcolloc::Word)
        return data.word;
    return TLXBaseListObject::GetAWordAsString(row, column);
}

void TCollocateEntry::SetAWordAsString(int, int column, const QString &text)
{
    if (column == lxcolloc::Word)
        data.word = inListWidth(text);
}

QString TCollocateEntry::GetAPrefixAsString(int column) const
{
    return column == lxcolloc::Word ? data.prefix : QString();
}

void TCollocateEntry::SetAPrefixAsString(int, int, const QString &text)
{
    data.prefix = inListWidth(text);
}

QString TCollocateEntry::GetASuffixAsString(int column) const
{
    return column == lxcolloc::Word ? data.suffix : QString();
}

void TCollocateEntry::SetASuffixAsString(int, int, const QString &text)
{
    data.suffix = inListWidth(text);
}

// Writes the current layout only. The sequence is a contract with ReadFromStream: three blocks of
// the record image, word, prefix, suffix, search word, then the two count vectors. The chain stops
// at the first write that fails, leaving a partial record in the stream.
bool TCollocateEntry::SaveToStream(QIODevice &s) const
{
    try {
        const TCollocateList *list = List();
        const bool wide =
            !list || !list->HasElderSister() || list->GetTextFormat() == lxformat::Unicode;
        const auto image = CollocateRecordImage(data);
        return lx::writeBytes(s, image.data(), lxcolloc::HeadBytes) &&
               lx::writeBytes(s, image.data() + lxcolloc::LemmaOffset, lxcolloc::LemmaBytes) &&
               lx::writeBytes(s, image.data() + lxcolloc::TailOffset, lxcolloc::TailBytes) &&
               WriteUnknownLengthPointer(s, data.word, wide) &&
               WriteUnknownLengthPointer(s, data.prefix, wide) &&
               WriteUnknownLengthPointer(s, data.suffix, wide) &&
               WriteAString(s, data.search_word) && writeCollocCounts(s, data.position_counts) &&
               writeCollocCounts(s, data.lemma_position_counts);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Chooses the layout by the list's version, so that version must be known before entries are read.
// Versions below OldRecords use the old record; OldRecords itself has the affixes but no search
// word; versions above WithSearchWord add the lemma and tail blocks and the lemma position counts.
// Besides filling the entry, a successful read updates flags and frequency limits in the list.
bool TCollocateEntry::ReadFromStream(QIODevice &s)
{
    ZeroTheDataRec();
    TCollocateList *list = List();
    if (!list)
        return false;
    try {
        const int v = list->GetVersionNumber();
        const bool wide = list->StringKind() == 4;
        bool ok = false;
        if (v < lxcolloc::OldRecords) {
            // Without a holder the level is 3, which makes ReadOldCollocateRecord expect both of
            // its optional fields.
            const TConcordanceHolder *h = list->Patrao();
            ok = ReadOldCollocateRecord(s, wide, h ? h->ReadContext().CollocateRecordLevel : 3,
                                        data);
        } else {
            // The image starts as zeros so that the blocks an earlier version did not store decode
            // as zero fields.
            std::uint8_t image[lxcolloc::RecordBytes] = {};
            ok = lx::readBytes(s, image, lxcolloc::HeadBytes);
            if (ok && v > lxcolloc::WithSearchWord)
                ok = lx::readBytes(s, image + lxcolloc::LemmaOffset, lxcolloc::LemmaBytes) &&
                     lx::readBytes(s, image + lxcolloc::TailOffset, lxcolloc::TailBytes);
            if (ok)
                CollocateRecordFromImage(image, data);
            ok = ok && ReadUnknownLengthPointer(s, data.word, wide) &&
                 ReadUnknownLengthPointer(s, data.prefix, wide) &&
                 ReadUnknownLengthPointer(s, data.suffix, wide);
            if (ok && v > lxcolloc::OldRecords)
                ok = ReadAString(s, data.search_word);
            ok = ok && readCollocCounts(s, data.position_counts);
            if (ok && v > lxcolloc::WithSearchWord)
                ok = readCollocCounts(s, data.lemma_position_counts);
        }
        if (!ok)
            return false;
        // These versions store no search word in the record, so it is looked up in the holder by
        // sw_index. With no holder or an index out of range it stays empty.
        if (v <= lxcolloc::OldRecords) {
            const TConcordanceHolder *h = list->Patrao();
            if (h && data.sw_index >= 0 && data.sw_index < h->SearchWords().Count())
                data.search_word = h->SearchWords().GetSWR(data.sw_index).first;
        }
        // The flags are only raised here, never lowered, so one entry with a value is enough to
        // mark the whole list. A non-zero legacy value raises both flags, and the list's
        // ReadFromStream later copies the legacy values into a measure column. A list whose values
        // are all zero counts as not computed.
        TCollocateSettings &cs = list->CollocateSettings;
        if (data.legacy_value != 0) {
            cs.saved_relations_computed_before21_04_16 = true;
            cs.saved_relationships_computed = true;
        } else if (std::any_of(data.measures.begin(), data.measures.end(),
                               [](float m) { return m != 0; })) {
            cs.saved_relationships_computed = true;
        }
        // The first entry sets both limits, since they stand at 0 after Clear and the lowest could
        // otherwise never rise above that. Totals of 7, 3 and 12 end as lowest 3 and highest 12.
        if (list->index_being_read <= 0 && list->Count() == 0) {
            list->lowest_freq = data.total;
            list->highest_freq = data.total;
        }
        list->lowest_freq = std::min(list->lowest_freq, data.total);
        list->highest_freq = std::max(list->highest_freq, data.total);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// The list.

TCollocateList::TCollocateList(TConcordanceHolder *APatrao, TConcordanceList *AMainList)
    : TLXYoungerSister(
          APatrao, AMainList,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TCollocateEntry>(list, h);
          },
          AMainList ? AMainList->ToolSignature() : 0, lxcolloc::ListKind, 0),
      fpatrao(APatrao)
{
    // Registration comes first because ComputeLeftAndRightSpan loads the standard headings
    // registered under this list kind.
    RegisterCollocateHeadings();
    ComputeLeftAndRightSpan();
    SetSortSettingsToDefault(true);
}

TCollocateList::~TCollocateList() = default;

// Also takes down the saved-relationship flags: they describe the entries just dropped, and
// reading entries can only raise them again.
void TCollocateList::Clear()
{
    TLXYoungerSister::Clear();
    m_cloudCursor = 0;
    lowest_freq = 0;
    highest_freq = 0;
    CollocateSettings.saved_relationships_computed = false;
    CollocateSettings.saved_relations_computed_before21_04_16 = false;
}

// Position columns begin right after the standard headings, so this count is also the first
// position's column number.
int TCollocateList::FirstPositionColumn() const
{
    return OfficialStandardNOfHeaders(lxcolloc::ListKind);
}

// True either when the concordance has worked out the measures itself or when the loaded entries
// brought them along.
bool TCollocateList::RelationshipsComputed() const
{
    return (fpatrao && fpatrao->CollocateAssociationsComputed()) ||
           CollocateSettings.saved_relationships_computed;
}

TCollocateEntryRec32 TCollocateList::CollocateData(int ARow) const
{
    const TCollocateEntry *e = At(ARow);
    return e ? e->data : TCollocateEntryRec32();
}

// Turns a position column into its place in the span by counting from the left edge: with the edge
// at L, the third position column gives L + 2. Any + 1 is the answer for a column that is not one
// of the row's positions, for a missing row and when use_main is false.
int TCollocateList::ColToSpan(int TrueCol, int ARow, bool use_main) const
{
    const TCollocateEntry *e = At(ARow);
    const int k = TrueCol - FirstPositionColumn();
    if (!use_main || !e || k < 0 || size_t(k) >= e->data.position_counts.size())
        return lxspan::Any + 1;
    return int(CollocateSettings.setting_of_spans.left) + k;
}

// The locale goes to the holder as well as the list because CompareMainWords asks the holder first
// and uses the list's own only when there is no holder. Both must be set before the sort starts.
void TCollocateList::CompleteResort(std::uint32_t newLCID, int TrueCol)
{
    if (Holder())
        Holder()->SetLCID(std::int32_t(newLCID));
    SetLCID(std::int32_t(newLCID));
    DoASort(TrueCol, 0, Count() - 1);
    ReportProgressPercent(0);
}

// Takes the span from the holder's collocate horizons and rebuilds the headings to match. It also
// writes the exclusion limits into the shared scanner state, so the last list to call it decides
// them. ReadCollocatePart runs it before loading. Without a holder the span is left as it was.
bool TCollocateList::ComputeLeftAndRightSpan()
{
    // The scanner looks for exclusion words within the context horizons, else at the hit only.
    TKwickerRunState &state = KwickerRunState();
    state.exclusionLeft = TConcordance_span(lxspan::Centre);
    state.exclusionRight = TConcordance_span(lxspan::Centre);
    if (fpatrao) {
        CollocateSettings.setting_of_spans =
            CollocSpanOf(HorizonsOf(fpatrao->fSettings.collocate_horizons));
        if (fpatrao->fSettings.exclusion_words_in_use) {
            const TCollocHorizons context = HorizonsOf(fpatrao->fSettings.context_horizons);
            state.exclusionLeft = CollocSpan(context, false);
            state.exclusionRight = CollocSpan(context, true);
        }
    }
    // The position headings follow the standard ones, one per position of the span.
    TGridHeaderList &h = GridHeadings();
    // The standard set has to be loaded before the positions are added, or FirstPositionColumn
    // would no longer point at the first of them. The loop includes both edges, giving right -
    // left + 1 position headings.
    h.LoadStandardSet(lxcolloc::ListKind);
    for (int p = CollocateSettings.setting_of_spans.left;
         p <= CollocateSettings.setting_of_spans.right; ++p) {
        h.Add(GridHeading(ConcordanceSpanStr(TConcordance_span(p)), kCollocNumberHeading, 40));
    }
    return true;
}

// The common source of numeric cells for drawing, sorting by value and the cloud. With lemma true,
// the count columns give the joined figures as plain integers, not percentages. It also sets
// m_mostFrequent as a side result, which callers must copy before asking for another cell. A
// missing row and the text columns give the value 1.
TNumberDisplayAndSinglesRec TCollocateList::cellValue(int c, int row, bool lemma) const
{
    TNumberDisplayAndSinglesRec r;
    r.value = 1.0f;
    m_mostFrequent = false;
    const TCollocateEntry *e = At(row);
    if (!e)
        return r;
    const TCollocateEntryRec32 &d = e->data;
    const bool asPercent = !show_counts;
    const QString collocates = lx::Res(u"_LXCollocates");
    const auto plain = [&](std::int32_t v) {
        r.value = float(v);
        r.number = v;
        r.display_kind = lxcell::Integer;
    };
    switch (c) {
    case lxcolloc::N:
        r.value = float(row + 1);
        return r;
    case lxcolloc::Word:
    case lxcolloc::With:
    case lxcolloc::Set:
        return r;
    case lxcolloc::Texts:
        if (lemma) {
            plain(d.lemma_texts);
            return r;
        }
        // Each count has its own base: texts are set against the files that contain the search
        // word, the total against the number of concordance entries, and the left and right counts
        // against this collocate's total, as in 30 out of 40. A missing holder gives a base of 0.
        return IntegerAsPercent(asPercent, d.text_count,
                                fpatrao ? fpatrao->fTextFilesWithSearchWord()->Count() : 0,
                                lx::Res(u"_LXTextFiles"));
    case lxcolloc::Total:
        if (lemma) {
            plain(d.lemma_total);
            return r;
        }
        return IntegerAsPercent(
            true, d.total, fpatrao && fpatrao->Concordance() ? fpatrao->Concordance()->Count() : 0,
            collocates);
    case lxcolloc::TotalLeft:
        if (lemma) {
            plain(d.lemma_left);
            return r;
        }
        return IntegerAsPercent(asPercent, d.left_count, d.total, collocates);
    case lxcolloc::TotalRight:
        if (lemma) {
            plain(d.lemma_right);
            return r;
        }
        return IntegerAsPercent(asPercent, d.right_count, d.total, collocates);
    default:
        break;
    }
    if (c >= lxcolloc::FirstMeasure && c <= lxcolloc::LastMeasure) {
        r.value = d.measures[size_t(c - lxcolloc::FirstMeasure)];
        r.display_kind = lxcell::Decimal;
        return r;
    }
    // From here on the column is a position or lies beyond them. With 11 positions, k from 0 to 10
    // reads the counts, while k = 12 asks GetParsedValue for its column 1. The limit is the row's
    // own number of counts, not the number of headings.
    const int k = c - FirstPositionColumn();
    const int positions = int(d.position_counts.size());
    if (k < 0) {
        r.value = lxcell::NotApplicable;
        return r;
    }
    if (k >= positions)
        return GetParsedValue(k - positions, row);
    if (lemma) {
        // The lemma vector can be shorter than the position counts, or empty when nothing is
        // joined, so a missing element counts as 0.
        const std::int32_t v =
            size_t(k) < d.lemma_position_counts.size() ? d.lemma_position_counts[size_t(k)] : 0;
        plain(v);
        m_mostFrequent = v == d.lemma_max_position_count;
        return r;
    }
    const std::int32_t count = d.position_counts[size_t(k)];
    r = IntegerAsPercent(asPercent, count, d.total, collocates);
    // Compared on the raw count, before a zero value is replaced by the marker below. Positions
    // that tie for the maximum are all marked.
    m_mostFrequent = count == d.max_position_count;
    if (r.value == 0)
        r.value = lxcolloc::NoJointFrequency;
    return r;
}

TNumberDisplayAndSinglesRec TCollocateList::NumericalData(int column, int row) const
{
    const TNumberDisplayAndSinglesRec r = cellValue(column, row, false);
    // The flag has to be stored from a const method, hence the cast. It describes only the cell
    // asked for last.
    const_cast<TCollocateList *>(this)->CollocateSettings.current_most_frequent = m_mostFrequent;
    return r;
}

// Columns that have no lemma form, such as the measures, give their usual value here.
float TCollocateList::LemmaFrequencies(int TrueCol, int ARow) const
{
    const float v = cellValue(TrueCol, ARow, true).value;
    const_cast<TCollocateList *>(this)->CollocateSettings.current_most_frequent = m_mostFrequent;
    return v;
}

// Lets the base class fill the record and then overrides it by column. The row is passed to the
// base class by reference, so the entry is fetched only after that call.
TGrid_data_rec TCollocateList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXYoungerSister::DrawgridDataRec(column, row, alt);
    const TCollocateEntry *e = At(row);
    if (!e)
        return rec;
    const TCollocateEntryRec32 &d = e->data;
    const TGrid_head32 h = GridHeadings().GetDatum(column);
    if (column == lxcolloc::Word) {
        rec.text = FormatDrawGridDataRecPrefixEtcForTagTreatment(
            d.prefix, d.word, d.suffix, fpatrao ? fpatrao->TextSettings_VocablerTagTreatment() : 0);
        rec.is_main_word_column = true;
        rec.lemma_mark = d.is_lemmatised;
        return rec;
    }
    if (column == lxcolloc::With) {
        // The hit itself is tested first, so it stays blank even when lemmatised. An entry tied to
        // no single search word, or a lemmatised one, shows all of them in lower case, for example
        // (cat/dog). Any other entry shows its own search word.
        if (d.sw_index == lxcolloc::HitItself) {
            rec.text.clear();
        } else if (d.sw_index < 0 || d.is_lemmatised) {
            QStringList words;
            if (fpatrao)
                for (int i = 0; i < fpatrao->SearchWords().Count(); ++i)
                    words << fpatrao->SearchWords().GetSWR(i).first.toLower();
            rec.text = QLatin1Char('(') + words.join(QLatin1Char('/')) + QLatin1Char(')');
        } else {
            rec.text = d.search_word.toLower();
        }
        return rec;
    }
    if (column == lxcolloc::Set || h.kind_code == kCollocSetHeading) {
        rec.text = e->GetCategory();
        return rec;
    }
    // A head word with forms joined to it shows the lemma's totals, marked as such.
    rec.lemma_mark = lemmas_joined && e->JoinCount() > 0;
    const TNumberDisplayAndSinglesRec v = cellValue(column, row, rec.lemma_mark);
    // This must follow cellValue directly, since m_mostFrequent holds only the result of its
    // latest call.
    CollocateSettings.current_most_frequent = m_mostFrequent;
    rec.text.clear();
    rec.value = v.value;
    rec.display_kind = v.display_kind;
    // Works on a copy, so raising a percentage to at least two decimals does not alter the
    // column's stored heading.
    TGrid_head32 heading = h;
    if (v.display_kind == lxcell::Percent)
        heading.decimals = std::max<std::uint8_t>(heading.decimals, 2);
    CheckForDontShowConstAndDecimals(rec, heading);
    ColourPercentageCell(rec);
    return rec;
}

// Maps a column to the kind of comparison that CompareWithBase switches on. For measures, texts
// and totals the kind is the column number itself. All position columns share the kind
// SortPosition, and sortPosition recovers the actual column from the sort block.
std::uint8_t TCollocateList::HeaderColumnToSortNeeded(TSortLevel level, int column) const
{
    if (column == lxcolloc::Word) {
        switch (word_sort_choice) {
        case 1:
            return lxcolloc::SortReversed;
        case 2:
            return lxcolloc::SortLength;
        case 3:
            return lxcolloc::SortCapitalsFirst;
        default:
            return lxcolloc::SortAlphabetical;
        }
    }
    if (column == lxcolloc::With)
        return 2;
    if (column >= lxcolloc::FirstMeasure && column <= lxcolloc::LastMeasure)
        return RelationshipsComputed() ? std::uint8_t(column)
                                       : TLXYoungerSister::HeaderColumnToSortNeeded(level, column);
    if (column == lxcolloc::Set || GridHeadings().GetDatum(column).kind_code == kCollocSetHeading)
        return lxcolloc::Set;
    if (column >= lxcolloc::Texts && column <= lxcolloc::TotalRight)
        return std::uint8_t(column);
    return lxcolloc::SortPosition;
}

bool TCollocateList::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    // The handler runs before the base class sets the level, and the request carries on afterwards
    // whatever the handler did.
    if (column >= lxcolloc::FirstMeasure && column <= lxcolloc::LastMeasure &&
        !RelationshipsComputed() && OnAssociationNotComputed)
        OnAssociationNotComputed();
    if (!TLXYoungerSister::Set1Sort(level, column, toggle))
        return false;
    // Read after the base class has accepted the sort, because SortSystem then reflects the new
    // column. Other kinds of sort leave the earlier position number in place.
    if (SortSystem(level) == lxcolloc::SortPosition)
        CollocateSettings.Current_CollocFreqnum = column - FirstPositionColumn();
    return true;
}

// The result is negative when the level's column lies before the positions; CompareWithBase checks
// the range before using it as an index.
int TCollocateList::sortPosition(int level) const
{
    return SortBlock().levels[level].column - FirstPositionColumn();
}

// For a reversed-word sort, keeps the base word already reversed so that it need not be turned
// round for every comparison. There is room for one level, recorded in m_reverseLevel, where -1
// means none. When that level is given a base under another kind of sort, the stored word is
// dropped.
void TCollocateList::SetBase(const TLXBaseListObject &entry, int level)
{
    TLXYoungerSister::SetBase(entry, level);
    if (level >= 0 && level < MaxSortLevels && SortSystem(level) == lxcolloc::SortReversed) {
        freverse_word = static_cast<const TCollocateEntry &>(entry).data.word;
        std::reverse(freverse_word.begin(), freverse_word.end());
        m_reverseLevel = level;
    } else if (level == m_reverseLevel) {
        m_reverseLevel = -1;
    }
}

// Sorts by word endings by comparing the words spelt backwards: "sing" is compared as "gnis", next
// to other words in -ing. A level whose base is not the stored one has its base word reversed on
// the spot.
int TCollocateList::CompareWordsReverse(const TLXBaseListObject &entry, int level) const
{
    const auto *base = static_cast<const TCollocateEntry *>(SortBase(level));
    if (!base)
        return 0;
    QString word = static_cast<const TCollocateEntry &>(entry).data.word;
    std::reverse(word.begin(), word.end());
    if (level == m_reverseLevel)
        return CompareMainWords(word, freverse_word);
    QString other = base->data.word;
    std::reverse(other.begin(), other.end());
    return CompareMainWords(word, other);
}

// Gives a negative result when the entry comes before the level's base and 0 when no base has been
// set. Whether the sort ascends or descends plays no part here.
int TCollocateList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = static_cast<const TCollocateEntry *>(SortBase(level));
    if (!base)
        return 0;
    const auto &a = static_cast<const TCollocateEntry &>(entry).data;
    const auto &b = base->data;
    const std::uint8_t kind = SortSystem(level);
    const bool joined = lemmas_joined;
    switch (kind) {
    case lxcolloc::SortAlphabetical:
        return CompareMainWords(a.word, b.word);
    case lxcolloc::SortCapitalsFirst: {
        // An initial capital outranks the alphabet, so "Zebra" comes before "apple". An empty word
        // counts as having no capital.
        const bool capA = !a.word.isEmpty() && a.word.front().isUpper();
        const bool capB = !b.word.isEmpty() && b.word.front().isUpper();
        if (capA != capB)
            return capA ? -1 : 1;
        return CompareMainWords(a.word, b.word);
    }
    case lxcolloc::SortReversed:
        return CompareWordsReverse(entry, level);
    case lxcolloc::SortLength:
        return compareCollocValues(a.word.size(), b.word.size());
    case 2:
        return Compare2Strings(a.search_word, b.search_word);
    case lxcolloc::Set:
        return CompareMainWords(entry.GetCategory(), base->GetCategory());
    case lxcolloc::Texts:
        return joined ? compareCollocValues(a.lemma_texts, b.lemma_texts)
                      : compareCollocValues(a.text_count, b.text_count);
    case lxcolloc::Total: {
        // An entry without joined forms has a lemma total of 0 and so falls back on its own total.
        // A head with 10 plus a joined 5 counts as 15 and sorts above an unjoined 12.
        const auto v = [joined](const TCollocateEntryRec32 &d) {
            return joined && d.lemma_total > 0 ? d.lemma_total : d.total;
        };
        return compareCollocValues(v(a), v(b));
    }
    case lxcolloc::TotalLeft: {
        // The test is on lemma_total and not on lemma_left, because a lemma can truly have a left
        // count of 0.
        const auto v = [joined](const TCollocateEntryRec32 &d) {
            return joined && d.lemma_total >= 1 ? d.lemma_left : d.left_count;
        };
        return compareCollocValues(v(a), v(b));
    }
    case lxcolloc::TotalRight: {
        const auto v = [joined](const TCollocateEntryRec32 &d) {
            return joined && d.lemma_total >= 1 ? d.lemma_right : d.right_count;
        };
        return compareCollocValues(v(a), v(b));
    }
    case lxcolloc::SortPosition: {
        const int k = sortPosition(level);
        // Unjoined entries have no lemma counts and use their own. A position outside the vector
        // counts as 0, so rows with different numbers of positions can still be compared.
        const auto v = [joined, k](const TCollocateEntryRec32 &d) {
            const auto &counts = joined && !d.lemma_position_counts.empty()
                                     ? d.lemma_position_counts
                                     : d.position_counts;
            return k >= 0 && size_t(k) < counts.size() ? counts[size_t(k)] : 0;
        };
        return compareCollocValues(v(a), v(b));
    }
    default:
        if (kind >= lxcolloc::FirstMeasure && kind <= lxcolloc::LastMeasure) {
            const size_t m = size_t(kind - lxcolloc::FirstMeasure);
            return compareCollocValues(a.measures[m], b.measures[m]);
        }
        return TLXYoungerSister::CompareWithBase(entry, level);
    }
}

int TCollocateList::CompareMainWords(const QString &a, const QString &b) const
{
    // Configured on each call because the locale can change between sorts, as CompleteResort does.
    m_collator.Configure(Holder() ? Holder()->GetLCID() : GetLCID(), false);
    return m_collator.Compare(a, b);
}

// The base class resets its settings first; choosing Total before that call would let the reset
// undo the choice.
void TCollocateList::SetSortSettingsToDefault(bool clearAll)
{
    TLXYoungerSister::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, lxcolloc::Total, false);
}

void TCollocateList::SetSortAlphAscending()
{
    TLXYoungerSister::SetSortSettingsToDefault(false);
    Set1Sort(0, MainWordColumn(), false);
    // A call with toggle set is relied on to flip the direction of level 0, which is what ends
    // this loop.
    while (!GetSortAscending(0))
        Set1Sort(0, MainWordColumn(), true);
}

void TCollocateList::Remove(int i)
{
    if (i >= 0 && i < Count())
        Extract(i).reset();
    TLXYoungerSister::Remove(i);
}

// Hands out one row per call, with m_cloudCursor keeping the place between calls; an empty datum
// marks the end.
void TCollocateList::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = {};
    if (m_cloudCursor < 0) {
        ++m_cloudCursor;
        return;
    }
    if (m_cloudCursor >= Count()) {
        // The cursor is parked at -98, so the next 98 calls also return an empty datum while it
        // climbs back to 0. The call after those starts again at the first row.
        m_cloudCursor = -99 + 1;
        return;
    }
    if (const TCollocateEntry *e = At(m_cloudCursor)) {
        const TCollocateEntryRec32 &d = e->data;
        datum.word = d.word;
        datum.rank = m_cloudCursor + 1;
        double w = 0;
        // Measures are scaled up before being rounded to whole numbers, so that small differences
        // are not lost: 0.25 in the first measure becomes 25, and 2.5 in another becomes 100.
        // Counts are used as they are.
        if (cloud_column == lxcolloc::FirstMeasure)
            w = double(d.measures[0]) * 100;
        else if (cloud_column > lxcolloc::FirstMeasure && cloud_column <= lxcolloc::LastMeasure)
            w = double(d.measures[size_t(cloud_column - lxcolloc::FirstMeasure)]) * 40;
        else if (cloud_column == lxcolloc::Total)
            w = d.total;
        else if (cloud_column == lxcolloc::TotalLeft)
            w = d.left_count;
        else if (cloud_column == lxcolloc::TotalRight)
            w = d.right_count;
        else
            w = NumericalData(cloud_column, m_cloudCursor).value;
        datum.frequency = roundCollocWeight(w);
    }
    ++m_cloudCursor;
}

// Rebuilds the lemma figures of every entry from the forms now joined to it. Starting afresh each
// time means that repeated calls do not add the same form twice.
void TCollocateList::DoPostJoinOrUnjoiningOperation()
{
    lemmas_joined = false;
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        TCollocateEntry *e = At(i);
        if (!e)
            continue;
        // Cleared before the test for joins, so an entry whose forms have been unjoined loses its
        // old lemma figures.
        e->ClearLemmaData();
        const auto &joins = e->Joins();
        if (joins.empty())
            continue;
        lemmas_joined = true;
        TCollocateEntryRec32 &d = e->data;
        d.lemma_total = d.total;
        d.lemma_left = d.left_count;
        d.lemma_right = d.right_count;
        d.lemma_texts = d.text_count;
        d.lemma_position_counts = d.position_counts;
        for (const auto &j : joins) {
            const auto *form = dynamic_cast<const TCollocateEntry *>(j.get());
            if (!form)
                continue;
            const TCollocateEntryRec32 &f = form->data;
            d.lemma_total += f.total;
            d.lemma_left += f.left_count;
            d.lemma_right += f.right_count;
            // Texts take the largest count, not the sum, because one text may contain several of
            // the forms. With totals 10, 4 and 3 in 5, 7 and 2 texts, the lemma gets a total of 17
            // and 7 texts.
            d.lemma_texts = std::max(d.lemma_texts, f.text_count);
            if (f.position_counts.size() > d.lemma_position_counts.size())
                d.lemma_position_counts.resize(f.position_counts.size(), 0);
            for (size_t k = 0; k < f.position_counts.size(); ++k)
                d.lemma_position_counts[k] += f.position_counts[k];
        }
        // The maximum is found after all forms are added, since it cannot be had from their
        // separate maxima: counts 3, 1 and 0, 4 add up to 3, 5, with a maximum of 5.
        for (std::int32_t c : d.lemma_position_counts)
            d.lemma_max_position_count = std::max(d.lemma_max_position_count, c);
        yield();
    }
}

void TCollocateList::CheckLemmas(TLemMatchStopRelHolder &store, std::uint8_t stage,
                                 bool case_sensitive, bool adjusting)
{
    // Does nothing unless the stage equals the low byte of the lemma settings for the current
    // tool.
    if (stage != std::uint8_t(GetLemmaListSettings(current_tool_var) & 0xFF))
        return;
    if (fpatrao)
        reinterpret_cast<std::uint8_t *>(&fpatrao->fSettings)[kCollocLemmasJoinedByte] = 0;
    // The base class runs first, and DoPostJoinOrUnjoiningOperation then totals the joins it finds
    // and sets lemmas_joined, from which the settings byte is written below.
    TLXYoungerSister::CheckLemmas(store, stage, case_sensitive, adjusting);
    DoPostJoinOrUnjoiningOperation();
    if (fpatrao)
        reinterpret_cast<std::uint8_t *>(&fpatrao->fSettings)[kCollocLemmasJoinedByte] =
            lemmas_joined ? 1 : 0;
}

// Gives one line for each entry with joined forms, affixes included, such as "go -> went,gone".
// Entries without joins are left out.
QStringList TCollocateList::LemmaListFromThisList() const
{
    QStringList lines;
    const auto withAffixes = [](const TCollocateEntryRec32 &d) {
        return d.prefix + d.word + d.suffix;
    };
    for (int i = 0; i < Count(); ++i) {
        const TCollocateEntry *e = At(i);
        if (!e || e->Joins().empty())
            continue;
        QStringList forms;
        for (const auto &j : e->Joins())
            if (const auto *form = dynamic_cast<const TCollocateEntry *>(j.get()))
                forms << withAffixes(form->data);
        lines << withAffixes(e->data) + QStringLiteral(" -> ") + forms.join(QLatin1Char(','));
    }
    return lines;
}

void TCollocateList::EnsureMIHeadingsIncludeWith()
{
    TGridHeaderList &h = GridHeadings();
    if (h.Count() < lxcolloc::FirstPosition) {
        const TGridHeaderList standard = CopyOfBaseHeadings(lxcolloc::ListKind);
        // Only the missing tail is added: a list with 3 headings receives the standard ones from
        // column 3 on, and those it already has are kept.
        for (int c = h.Count(); c < standard.Count(); ++c)
            h.Add(standard.GetDatum(c));
    }
    for (int c = lxcolloc::FirstMeasure; c <= lxcolloc::LastMeasure; ++c)
        if (TGrid_head32 *head = h.At(c)) {
            if (head->text.isEmpty())
                head->text = RelationshipAsString(c - lxcolloc::FirstMeasure);
            head->visible = true;
        }
}

bool TCollocateList::SaveToStream(QIODevice &s)
{
    // Entries are written in the current layout whatever they were read from, so the version must
    // be raised before anything is written; an older number would make the reader pick the wrong
    // layout. A higher number is kept.
    SetVersionNumber(std::max(GetVersionNumber(), lxcolloc::Current));
    return TLXYoungerSister::SaveToStream(s);
}

bool TCollocateList::ReadFromStream(QIODevice &s)
{
    // The old contents and flags have to go before the base class reads, as the steps after it
    // depend on what the new entries raised.
    Clear();
    CollocateSettings.saved_relationships_computed = false;
    CollocateSettings.saved_relations_computed_before21_04_16 = false;
    if (!TLXYoungerSister::ReadFromStream(s))
        return false;
    if (CollocateSettings.saved_relations_computed_before21_04_16) {
        // An old list kept a single value per entry, and this settings byte says which measure it
        // was. Without a holder measure 0 is used, and an index out of range leaves the measures
        // untouched.
        const int k = fpatrao ? reinterpret_cast<const std::uint8_t *>(
                                    &fpatrao->fSettings)[kCollocLegacyMeasureByte]
                              : 0;
        if (k >= 0 && k < lxcolloc::MeasureCount)
            for (int i = 0; i < Count(); ++i)
                if (TCollocateEntry *e = At(i))
                    e->data.measures[size_t(k)] = e->data.legacy_value;
    }
    TGridHeaderList &h = GridHeadings();
    // This makes all the measure headings visible, so it has to come before the step at the end
    // that hides them again when no values were saved.
    if (GetVersionNumber() <= lxcolloc::Current)
        EnsureMIHeadingsIncludeWith();
    // The standard set column is skipped, so the flag tells whether there is a further one.
    CollocateSettings.current_has_set_column = false;
    for (int c = 0; c < h.Count(); ++c)
        if (c != lxcolloc::Set && h.GetDatum(c).kind_code == kCollocSetHeading)
            CollocateSettings.current_has_set_column = true;
    if (!CollocateSettings.saved_relationships_computed)
        for (int c = lxcolloc::FirstMeasure; c <= lxcolloc::LastMeasure; ++c)
            if (TGrid_head32 *head = h.At(c))
                head->visible = false;
    return true;
}
