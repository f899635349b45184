/*
 * Holds the key words of a comparison between a study corpus and a reference corpus, with their
 * statistics, and turns them into grid cells, sort orders, settings reports and a saved file.
 * Entries carry the raw numbers, while the list derives percentages, P values and lemma totals
 * from them when a cell is asked for, using totals kept in a raw settings record. An entry finds
 * its list through its owner, and loading an entry updates that list's frequency range and affix
 * mark. Entry reading depends on the list's version and string width, so those must be known
 * first.
 */
#include "lexis/salienta_list.h"

#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/codepages.h"
#include "runtime/streams.h"
#include "runtime/string_lists.h"

#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>

namespace {

// The position of a heading is its column number, since DrawgridDataRec fetches headings by
// column. A change of order here must go with the same change in the column constants.
QList<TGrid_head32> slHeadings(std::uint8_t)
{
    const QString percent = QStringLiteral("%");
    return {GridHeading(lx::Res(u"_LXN"), 1, 40),
            GridHeading(lx::Res(u"_LXWord"), 0, 150),
            GridHeading(lx::Res(u"_LXFreq"), 1),
            GridHeading(percent, 1, 64, 2),
            GridHeading(lx::Res(u"_LXTexts"), 1),
            GridHeading(lx::Res(u"_LXReferenceCorpus"), 1),
            GridHeading(percent, 1, 64, 2),
            GridHeading(lx::Res(u"_LXBIC_Score"), 1, 64, 2),
            GridHeading(RelationshipAsString(4), 1, 64, 2),
            GridHeading(lx::Res(u"_LXLogRatio"), 1, 64, 2),
            GridHeading(QStringLiteral("P"), 1, 80, 10),
            GridHeading(lx::Res(u"_LXLemmas"), 1, 150),
            GridHeading(lx::Res(u"_LXSet"), 8)};
}

// Registration is shared by all lists of this kind, so it runs once per process, even when lists
// are constructed on several threads.
void slRegisterHeadings()
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterBaseHeadings(lxlist::KeyWords, slHeadings); });
}

// A length-prefixed text in the list's width; the count is checked against what remains.
bool slReadText(QIODevice &s, QString &text, bool unicode)
{
    // Multiplying in 64 bits keeps a huge count from wrapping: 2147483647 two-byte characters ask
    // for 4294967294 bytes and are refused before any text is read. Text is empty after a refusal,
    // since it is cleared first.
    text.clear();
    std::int32_t n = 0;
    if (!lx::readLE(s, n) || n < 0 || qint64(n) * (unicode ? 2 : 1) > lx::bytesRemaining(s))
        return false;
    return lx::readCharacters(s, n, unicode, text);
}

// The prefix counts UTF-16 units, not bytes, so a five-letter word is stored with the count 5 in
// both widths and slReadText works out the bytes. Both functions must be given the same width, or
// the reading position drifts for all that follows.
bool slWriteText(QIODevice &s, const QString &text, bool unicode)
{
    if (!lx::writeLE<std::int32_t>(s, std::int32_t(text.size())))
        return false;
    if (unicode) {
        QByteArray b(text.size() * 2, Qt::Uninitialized);
        qToLittleEndian<char16_t>(text.utf16(), text.size(), b.data());
        return lx::writeBytes(s, b.constData(), b.size());
    }
    QByteArray b(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // One-byte lists can hold only codes up to 0xFF: 0xE9 is kept as it is, while 0x20AC
        // becomes a question mark and cannot be recovered on reading.
        b[i] = c <= 0xFF ? char(c) : '?';
    }
    return lx::writeBytes(s, b.constData(), b.size());
}

QString slReversed(const QString &s)
{
    QString r(s);
    std::reverse(r.begin(), r.end());
    return r;
}

// Returns a sign instead of a converted difference, because a cast to int would turn 0.4 into 0
// and make two different scores look equal. A NaN also gives 0.
int slSign(double d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------

namespace lxsal {
// The settings record is a block of bytes with little-endian fields at fixed offsets, so these
// accessors give the same result on any host and need no alignment. Nothing checks the offset: the
// caller must keep the whole field inside the record.
float GetFloat(const TLX_salienta_settings_type32 &s, int offset)
{
    return qFromLittleEndian<float>(s.bytes + offset);
}
void PutFloat(TLX_salienta_settings_type32 &s, int offset, float v)
{
    qToLittleEndian<float>(v, s.bytes + offset);
}
std::int32_t GetInt32(const TLX_salienta_settings_type32 &s, int offset)
{
    return lx::getInt32(s.bytes, offset);
}
void PutInt32(TLX_salienta_settings_type32 &s, int offset, std::int32_t v)
{
    lx::putInt32(s.bytes, offset, v);
}
std::int64_t GetInt64(const TLX_salienta_settings_type32 &s, int offset)
{
    return qFromLittleEndian<std::int64_t>(s.bytes + offset);
}
void PutInt64(TLX_salienta_settings_type32 &s, int offset, std::int64_t v)
{
    qToLittleEndian<std::int64_t>(v, s.bytes + offset);
}
std::int16_t GetInt16(const TLX_salienta_settings_type32 &s, int offset)
{
    return qFromLittleEndian<std::int16_t>(s.bytes + offset);
}
void PutInt16(TLX_salienta_settings_type32 &s, int offset, std::int16_t v)
{
    qToLittleEndian<std::int16_t>(v, s.bytes + offset);
}
bool GetFlag(const TLX_salienta_settings_type32 &s, int offset)
{
    return s.bytes[offset] != 0;
}
void PutFlag(TLX_salienta_settings_type32 &s, int offset, bool v)
{
    s.bytes[offset] = v ? 1 : 0;
}
// Stops at the first zero character or after chars characters, so a field filled to its end
// without a terminator is still read within its bounds.
QString GetText(const TLX_salienta_settings_type32 &s, int offset, int chars)
{
    QString out;
    for (int i = 0; i < chars; ++i) {
        const char16_t c = qFromLittleEndian<char16_t>(s.bytes + offset + 2 * i);
        if (c == 0)
            break;
        out.append(QChar(c));
    }
    return out;
}
// Clears the whole field first, so no tail of a longer earlier text survives. At most chars - 1
// characters are copied, which leaves a terminating zero: a field of 10 keeps the first 9
// characters of a longer name. A chars of 0 is not allowed for.
void PutText(TLX_salienta_settings_type32 &s, int offset, int chars, const QString &text)
{
    std::memset(s.bytes + offset, 0, size_t(chars) * 2);
    const qsizetype n = std::min<qsizetype>(text.size(), chars - 1);
    qToLittleEndian<char16_t>(text.utf16(), n, s.bytes + offset);
}
} // namespace lxsal

// ---------------------------------------------------------------------------------------------

TSalientaEntry::TSalientaEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder)
{
}

// Null when the entry has no owner or its owner is another kind of list, so callers must test the
// result.
TSalientaList *TSalientaEntry::List() const
{
    return dynamic_cast<TSalientaList *>(Owner());
}

// ReadFromStream starts with this, so fields that a shorter saved layout lacks end up as zero or
// empty instead of keeping earlier values.
void TSalientaEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = {};
    lemma_forms.clear();
    word.clear();
    prefix.clear();
    suffix.clear();
}

// For texts that still hold one raw byte per character: toLatin1 gives the bytes back, which are
// then decoded with the code page. It must run once only, since decoded characters above 0xFF do
// not survive a second pass.
void TSalientaEntry::ConvertEntryToUnicode(int codePage)
{
    auto convert = [codePage](QString &t) { t = lx::text::DecodeCodePage(t.toLatin1(), codePage); };
    convert(prefix);
    convert(suffix);
    convert(word);
}

// The value comes from whatever entry stands at the given row of the list, not from this object,
// so row must be this entry's own row.
TNumberDisplayAndSinglesRec TSalientaEntry::GetAValueAsSingle(int row, int column) const
{
    if (const TSalientaList *list = List())
        return list->NumericalData(column, row);
    return TLXBaseListObject::GetAValueAsSingle(row, column);
}

QString TSalientaEntry::GetAWordAsString(int row, int column) const
{
    switch (column) {
    case lxslcol::Word:
        return word;
    case lxslcol::Freq:
        return QString::number(data.freq);
    case lxslcol::Texts:
        return QString::number(data.n_texts);
    case lxslcol::RefFreq:
        return QString::number(data.ref_freq);
    case lxslcol::Set:
        return GetCategory();
    default:
        return TLXBaseListObject::GetAWordAsString(row, column);
    }
}

// Any column but the set column changes the word itself, so a caller must not pass a numeric
// column here.
void TSalientaEntry::SetAWordAsString(int, int column, const QString &text)
{
    if (column == lxslcol::Set)
        SetCategoryString(text);
    else
        word = text;
}

QString TSalientaEntry::GetAPrefixAsString(int column) const
{
    return column == lxslcol::Word ? prefix : QString();
}

void TSalientaEntry::SetAPrefixAsString(int, int, const QString &text)
{
    prefix = text;
}

QString TSalientaEntry::GetASuffixAsString(int column) const
{
    return column == lxslcol::Word ? suffix : QString();
}

void TSalientaEntry::SetASuffixAsString(int, int, const QString &text)
{
    suffix = text;
}

// The order of the parts must match the newest branch of ReadFromStream: record, lemma forms,
// prefix, suffix, word. An entry without a list is written in the two-byte width, and reading
// assumes the same for it.
bool TSalientaEntry::SaveToStream(QIODevice &s) const
{
    const TLXBaseDataClass *list = Owner();
    const bool unicode = !list || list->StringKind() == 4;
    TMyStreamableStringlist forms;
    forms.append(lemma_forms);
    return lx::writeBytes(s, &data, sizeof data) && forms.SaveToStream(s) &&
           slWriteText(s, prefix, unicode) && slWriteText(s, suffix, unicode) &&
           slWriteText(s, word, unicode);
}

// Chooses among the saved layouts by the list's version: the short one has 12 bytes and the word,
// later ones a longer record and the affixes, and the current one also the lemma forms. An entry
// without a list is read as current. On false the entry may be partly filled.
bool TSalientaEntry::ReadFromStream(QIODevice &s)
{
    try {
        ZeroTheDataRec();
        TSalientaList *list = List();
        const int version = list ? list->GetVersionNumber() : lxslversion::Current;
        const bool unicode = !list || list->StringKind() == 4;
        bool ok = false;
        if (version <= lxslversion::Short) {
            ok = lx::readBytes(s, &data, 12) && slReadText(s, word, unicode);
        } else {
            // The buffer fits both record sizes. Layouts before the current one take 48 bytes, and
            // all of them must be consumed, or the prefix's length would be read from the end of
            // the record.
            std::array<char, 48> rec{};
            const qint64 size = version >= lxslversion::Current ? 44 : 48;
            ok = lx::readBytes(s, rec.data(), size);
            if (ok)
                std::memcpy(&data, rec.data(), sizeof data);
            if (ok && version >= lxslversion::Current) {
                TMyStreamableStringlist forms;
                ok = forms.ReadFromStream(s);
                lemma_forms = forms;
            }
            ok = ok && slReadText(s, prefix, unicode) && slReadText(s, suffix, unicode) &&
                 slReadText(s, word, unicode);
        }
        if (!ok)
            return false;
        // Versions before the flag tell negative key words only by the sign of the keyness: -12.5
        // sets the mark, while 0 and 12.5 clear it.
        if (version < lxslversion::Flag)
            data.negative = data.keyness < 0 ? 1 : 0;
        if (list) {
            if (!prefix.isEmpty() || !suffix.isEmpty())
                list->StoredListInfo().Set(lxstored::HasAffixes, true);
            // The range narrows down from the starting values that the list sets before loading.
            // Without that reset, the frequencies of an earlier file would stay in the range.
            list->smallest_freq = std::min(list->smallest_freq, data.freq);
            list->largest_freq = std::max(list->largest_freq, data.freq);
        }
        return true;
    } catch (...) {
        // Exceptions, such as a failed allocation, become an ordinary read failure, which the
        // caller sees as false.
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

TSalientaList::TSalientaList(TLXBaseHolder *holder)
    : TLXEldestSister(
          holder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              // CompareWithBase casts entries to TSalientaEntry without a check, so this factory
              // must not make another type.
              return std::make_unique<TSalientaEntry>(list, h);
          },
          CurrentSignature(2), lxlist::KeyWords, lxslcol::Grid),
      fSLStats(std::make_unique<TLXStatsList>(holder, lxlist::FileNames, 9))
{
    // Must come before the next line, which copies the headings registered here.
    slRegisterHeadings();
    GridHeadings() = CopyOfBaseHeadings(lxlist::KeyWords);
    SetUnicode(true);
    SetTextFormat(lxformat::Unicode);
    fSLStats->ConvertToFilenamesList();
    // Starts at the largest value so that the first frequency read replaces it.
    smallest_freq = std::numeric_limits<std::int32_t>::max();
    SetSortSettingsToDefault(false);
}

TSalientaList::~TSalientaList() = default;

// The new entry belongs to the list, and the result is whatever Add returns. The affix mark of the
// list is not set here but when the list is saved.
int TSalientaList::AddSalientaEntry(const TSalienta_entry_rec &rec, const QString &w,
                                    const QString &p, const QString &s)
{
    auto e = std::make_unique<TSalientaEntry>(this, Holder());
    e->data = rec;
    e->word = w;
    e->prefix = p;
    e->suffix = s;
    return Add(std::move(e));
}

void TSalientaList::Clear()
{
    TLXEldestSister::Clear();
    // The cloud cursor is a row number, so it has to go back to the first row along with the rows.
    m_cloudCursor = 0;
}

bool TSalientaList::LimitReached() const
{
    // The sign of the setting is ignored: both 500 and -500 are reached at 500 entries. A setting
    // of 0 counts as reached even for an empty list.
    return Count() >= std::abs(lxsal::GetInt32(SLSettings, lxsalsett::MaxWanted));
}

// An empty list gives the starting value 2147483648, not 0, so the result means something only
// when there are entries.
double TSalientaList::LowestBIC() const
{
    double lowest = 2147483648.0;
    for (int i = 0; i < Count(); ++i)
        if (const TSalientaEntry *e = At(i))
            lowest = std::min(lowest, double(e->data.BIC));
    return lowest;
}

QString TSalientaList::WordOfRow(int i) const
{
    const TSalientaEntry *e = At(i);
    return e ? e->word : QString();
}

// A row without an entry gives an empty string instead of being skipped, so positions in the
// result match the row numbers.
QStringList TSalientaList::WordsAsStringList() const
{
    QStringList out;
    for (int i = 0; i < Count(); ++i)
        out << WordOfRow(i);
    return out;
}

// The settings field can hold only the start of a long name, so the full one is kept in memory. It
// is used only while it begins with the stored text. After other settings are loaded the two
// normally differ, and the stored name is returned instead of the outdated full one.
QString TSalientaList::SourceName() const
{
    const QString stored = lxsal::GetText(SLSettings, lxsalsett::SourceName, lxsal::NameChars);
    return !stored.isEmpty() && m_sourceName.startsWith(stored) ? m_sourceName : stored;
}

QString TSalientaList::ReferenceName() const
{
    const QString stored = lxsal::GetText(SLSettings, lxsalsett::ReferenceName, lxsal::NameChars);
    return !stored.isEmpty() && m_referenceName.startsWith(stored) ? m_referenceName : stored;
}

// Both copies must be set together, since SourceName trusts the full name only when it agrees with
// the stored one.
void TSalientaList::SetSourceName(const QString &name)
{
    m_sourceName = name;
    lxsal::PutText(SLSettings, lxsalsett::SourceName, lxsal::NameChars, name);
}

void TSalientaList::SetReferenceName(const QString &name)
{
    m_referenceName = name;
    lxsal::PutText(SLSettings, lxsalsett::ReferenceName, lxsal::NameChars, name);
}

// Side 0 is the study corpus, and any other value the reference corpus. The totals stored here are
// what the percentage cells divide by, so they must be in place before those cells are drawn.
void TSalientaList::GetRunningWordsIntoSettings(const TLXStatsList &stats,
                                                std::int64_t mainListTokens, int side)
{
    lxsal::PutInt32(SLSettings, side == 0 ? lxsalsett::StudyTexts : lxsalsett::ReferenceTexts,
                    stats.Count());
    // A total equal to TotalAtMaximum means the 32-bit count may have been capped, so the caller's
    // 64-bit count is stored besides it.
    const std::int32_t total = stats.TotalTokens();
    if (total == TotalAtMaximum)
        lxsal::PutInt64(SLSettings, lxsalsett::Tokens64, mainListTokens);
    lxsal::PutInt32(SLSettings, side == 0 ? lxsalsett::StudyTokens : lxsalsett::ReferenceTokens,
                    total);
}

void TSalientaList::TakeStatsRowsFrom(TLXStatsList &other)
{
    for (int i = 0; i < other.Count(); ++i) {
        std::unique_ptr<TLXBaseListObject> row = other.Extract(i);
        if (!row)
            continue;
        // The row must point to its new list, since the one it came from is cleared below and may
        // go away.
        row->SetOwner(fSLStats.get());
        fSLStats->Add(std::move(row));
    }
    other.Clear();
    fSLStats->Overall_stats = other.Overall_stats;
    fSLStats->folderlist = other.folderlist;
}

// ---------------------------------------------------------------------------------------------
// Cells.

TSalientaList::CellSettingsHeld::CellSettingsHeld(const TSalientaList &list) : m_list(list)
{
    // Only the outermost hold reads the global settings, so nested holds share one snapshot and
    // the cells drawn under them agree even if a setting changes meanwhile.
    if (m_list.m_cellSettingsHolds++ == 0)
        m_list.m_heldCellSettings = {GetDisplayWordsPerMillion(), GetLemmaHeadWordFreqOnly(),
                                     GetShouldColourPercentages()};
}

// When the last hold ends the counter is back at 0, and cells follow the global settings again.
TSalientaList::CellSettingsHeld::~CellSettingsHeld()
{
    --m_list.m_cellSettingsHolds;
}

bool TSalientaList::displayWordsPerMillion() const
{
    return m_cellSettingsHolds > 0 ? m_heldCellSettings.perMillion : GetDisplayWordsPerMillion();
}

// A whole of zero or less gives a cell marked as not applicable, which avoids a division by zero
// in lists without stored totals. For 5 of 1000 the value is 0.5 as a percentage or 5000 per
// million, while number and total keep 5 and 1000 for the display.
TNumberDisplayAndSinglesRec TSalientaList::percentOf(double part, double whole,
                                                     const QString &label) const
{
    TNumberDisplayAndSinglesRec r;
    r.value = lxcell::NotApplicable;
    if (whole <= 0)
        return r;
    const bool ppm = displayWordsPerMillion();
    r.display_kind = ppm ? lxcell::PerMillion : lxcell::Percent;
    r.value = float(AsPercentOrPPMOfTotal(part, whole, ppm));
    r.number = std::int32_t(part);
    r.total = std::int32_t(std::min<double>(whole, TotalAtMaximum));
    r.label = label;
    return r;
}

TNumberDisplayAndSinglesRec TSalientaList::NumericalData(int column, int row) const
{
    bool negative = false;
    return NumericalDataAndNegative(column, row, negative);
}

// Starts from a not-applicable value, so columns without a number, and scores the list lacks, need
// no further handling. The negative mark is reported for whichever column is asked, and is false
// when the row has no entry.
TNumberDisplayAndSinglesRec TSalientaList::NumericalDataAndNegative(int column, int row,
                                                                    bool &negative) const
{
    TNumberDisplayAndSinglesRec r;
    r.value = lxcell::NotApplicable;
    const TSalientaEntry *e = At(row);
    negative = e && e->data.negative != 0;
    if (!e)
        return r;
    // With text dispersion on, both percentage columns count texts instead of tokens, so part and
    // whole must switch together.
    const bool byTexts = lxsal::GetFlag(SLSettings, lxsalsett::TextDispersion);
    switch (column) {
    case lxslcol::N:
        r.value = float(row + 1);
        r.number = row + 1;
        break;
    case lxslcol::Word:
    case lxslcol::Set:
        break;
    case lxslcol::Freq:
        r.value = float(e->data.freq);
        r.number = e->data.freq;
        break;
    case lxslcol::FreqPercent:
        if (byTexts)
            r = percentOf(e->data.n_texts, lxsal::GetInt32(SLSettings, lxsalsett::StudyTexts),
                          lx::Res(u"_LXTextFiles"));
        else
            r = percentOf(e->data.freq, lxsal::GetInt32(SLSettings, lxsalsett::StudyTokens),
                          lx::Res(u"_LXTokens"));
        break;
    case lxslcol::Texts: {
        // In a list made from a single text a stored count of 0 is shown as 1, since the key word
        // must come from that text.
        const std::int32_t texts =
            BasedOnOneTextFile() ? std::max(1, e->data.n_texts) : e->data.n_texts;
        r.value = float(texts);
        r.number = texts;
        break;
    }
    case lxslcol::RefFreq:
        r.value = float(e->data.ref_freq);
        r.number = e->data.ref_freq;
        break;
    case lxslcol::RefPercent:
        if (byTexts)
            r = percentOf(e->data.other_n_texts,
                          lxsal::GetInt32(SLSettings, lxsalsett::ReferenceTexts),
                          lx::Res(u"_LXTextFiles"));
        else
            r = percentOf(e->data.ref_freq, lxsal::GetInt32(SLSettings, lxsalsett::ReferenceTokens),
                          lx::Res(u"_LXTokens"));
        break;
    case lxslcol::BIC:
        if (has_BIC_Scores) {
            r.value = e->data.BIC;
            r.display_kind = lxcell::Decimal;
        }
        break;
    case lxslcol::Keyness:
        r.value = e->data.keyness;
        r.display_kind = lxcell::Decimal;
        break;
    case lxslcol::LogRatio:
        if (has_LOGR_scores) {
            r.value = e->data.log_ratio;
            r.display_kind = lxcell::Decimal;
        }
        break;
    case lxslcol::P:
        // P is not stored but computed from the keyness, which is why both columns use the same
        // sort kind.
        r.value = float(PValueOfKeyness(e->data.keyness));
        r.display_kind = lxcell::Decimal;
        break;
    case lxslcol::Lemmas: {
        const bool headOnly = m_cellSettingsHolds > 0 ? m_heldCellSettings.headWordFrequencyOnly
                                                      : GetLemmaHeadWordFreqOnly();
        // Adds up in 64 bits because the joined frequencies together can pass the 32-bit range.
        // The number in the cell is then capped at TotalAtMaximum, while value keeps the uncapped
        // sum as a float.
        std::int64_t sum = headOnly ? 0 : e->data.freq;
        for (const auto &form : e->Joins())
            sum += form->MainWordFrequency();
        r.value = float(sum);
        r.number = std::int32_t(std::min<std::int64_t>(sum, TotalAtMaximum));
        break;
    }
    default:
        // Columns after the standard ones get parsed values, numbered from 0, so the standard
        // column count is taken off first.
        if (column > lxslcol::Set)
            return GetParsedValue(column - lxslcol::StandardColumns, row);
        break;
    }
    return r;
}

// Only the two percentage columns can switch to per million, so other columns keep their heading
// and format.
void TSalientaList::CheckedPPMFormatHeading(int column, std::uint8_t kind, TGrid_data_rec &rec,
                                            TGrid_head32 &heading)
{
    if (column == lxslcol::FreqPercent || column == lxslcol::RefPercent)
        TLXEldestSister::CheckedPPMFormatHeading(column, kind, rec, heading);
}

TGrid_data_rec TSalientaList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXEldestSister::DrawgridDataRec(column, row, alt);
    // Looked up after the base call because row is passed to it by reference and may have changed.
    const TSalientaEntry *e = At(row);
    if (!e)
        return rec;
    if (column == lxslcol::Word) {
        rec.text = e->prefix + e->word + e->suffix;
        return rec;
    }
    if (column == lxslcol::Set) {
        rec.text = e->GetCategory();
        return rec;
    }
    if (column == lxslcol::Lemmas && e->JoinCount() > 0) {
        QStringList forms;
        for (const auto &f : e->Joins())
            forms << f->MainWordPrefix() + f->MainWordOnly() + f->MainWordSuffix();
        rec.text = forms.join(u' ').trimmed();
    }
    bool negative = false;
    TNumberDisplayAndSinglesRec v = NumericalDataAndNegative(column, row, negative);
    // A lemmatised list whose texts have not been counted again has no dependable figures for
    // these columns, so they are shown as not applicable. The joined forms in the lemma cell stay
    // visible.
    if ((column == lxslcol::Texts || column == lxslcol::Lemmas) &&
        StoredListInfo().Has(lxstored::IsLemmatised) &&
        !StoredListInfo().Has(lxstored::TextsChecked))
        v.value = lxcell::NotApplicable;
    rec.value = v.value;
    rec.display_kind = v.display_kind;
    // Drops the text from the base so that the cell shows its number. Only a lemma cell with
    // joined forms keeps text, built above.
    if (column != lxslcol::Lemmas || e->JoinCount() == 0)
        rec.text.clear();
    // A column beyond the headings has no format to apply, and asking for its heading would go out
    // of range.
    if (column < GridHeadings().Count()) {
        TGrid_head32 heading = GridHeadings().GetDatum(column);
        CheckedPPMFormatHeading(column, v.display_kind, rec, heading);
        CheckForDontShowConstAndDecimals(rec, heading);
    }
    // Done before the colouring of negative key words, which applies only while no colour is set,
    // so a percentage colour wins over red.
    if (v.display_kind == lxcell::Percent &&
        (m_cellSettingsHolds == 0 || m_heldCellSettings.colourPercentages))
        ColourPercentageCell(rec);
    // Negative key words show in red.
    if (negative && rec.colour == -1)
        rec.colour = 0x0000FF;
    return rec;
}

// Gives one row per call and moves on, so the caller reads the list by repeated calls, and Clear
// restarts it. Beyond the last row the datum stays empty. The size in the cloud is the rounded
// keyness, 12.5 giving 13, and not the word's frequency.
void TSalientaList::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = {};
    if (const TSalientaEntry *e = At(m_cloudCursor)) {
        datum.word = e->word;
        datum.frequency = std::int32_t(std::lround(e->data.keyness));
        datum.rank = m_cloudCursor + 1;
    }
    ++m_cloudCursor;
}

// Writes one line per entry with joined forms, such as "go -> goes,went". Entries without joins
// are left out, so line numbers do not match rows.
QStringList TSalientaList::LemmaListFromThisList() const
{
    QStringList out;
    for (int i = 0; i < Count(); ++i) {
        const TSalientaEntry *e = At(i);
        if (!e || e->JoinCount() == 0)
            continue;
        QStringList forms;
        for (const auto &f : e->Joins())
            forms << f->MainWordPrefix() + f->MainWordOnly() + f->MainWordSuffix();
        out << e->prefix + e->word + e->suffix + QStringLiteral(" -> ") + forms.join(u',');
    }
    return out;
}

void TSalientaList::AddJoinedWordDataToStringlist(int i, QStringList &out) const
{
    TLXEldestSister::AddJoinedWordDataToStringlist(i, out);
    for (const auto &f : GetJoinListAndDetails(i))
        out << f->MainWordPrefix() + f->MainWordOnly() + f->MainWordSuffix();
}

bool TSalientaList::BasedOnOneTextFile() const
{
    return fSLStats && fSLStats->Count() == 1;
}

void TSalientaList::Remove(int i)
{
    TLXEldestSister::Remove(i);
}

// ---------------------------------------------------------------------------------------------
// Sorting.

std::uint8_t TSalientaList::HeaderColumnToSortNeeded(TSortLevel, int column) const
{
    using namespace lxslsort;
    if (column == lxslcol::DefaultMain)
        return Positive;
    if (column == lxslcol::Set)
        return Category;
    // A percentage column shares the sort kind of its frequency column, and unknown columns fall
    // back to the alphabetical order.
    switch (column) {
    case lxslcol::N:
        return Alphabetical;
    case lxslcol::Word:
        return Alphabetical;
    case lxslcol::Freq:
    case lxslcol::FreqPercent:
        return Freq;
    case lxslcol::Texts:
        return Texts;
    case lxslcol::RefFreq:
    case lxslcol::RefPercent:
        return RefFreq;
    case lxslcol::BIC:
        return SignedBIC;
    case lxslcol::Keyness:
    case lxslcol::P:
        return Keyness;
    case lxslcol::LogRatio:
        return LogRatio;
    case lxslcol::Lemmas:
        return Lemmas;
    default:
        return Alphabetical;
    }
}

bool TSalientaList::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    return TLXEldestSister::Set1Sort(level, column, toggle);
}

// Level 0 is the main sort and resets the deeper levels, so it must be set first: setting level 0
// and then level 2 leaves levels_available at 2, while the opposite order leaves it at 0. Levels
// out of range are ignored.
void TSalientaList::SetSortKind(TSortLevel level, std::uint8_t kind, bool ascending)
{
    if (level < 0 || level >= MaxSortLevels)
        return;
    TListSortBlock &b = SortBlock();
    b.levels[level].ascending = ascending ? 1 : 0;
    b.sort_system[level] = kind;
    if (level == 0) {
        b.main_sort_by_word = kind == lxslsort::Alphabetical ? 1 : 0;
        b.levels_available = 0;
    } else {
        b.levels_available = std::max(b.levels_available, level);
    }
}

// Changes the settings only, and the rows stay where they are until the list is sorted.
void TSalientaList::SetSortAlphAscending()
{
    SetSortKind(0, lxslsort::Alphabetical, true);
    SortBlock().levels[0].column = lxslcol::Word;
}

void TSalientaList::SetSortSettingsToDefault(bool clearAll)
{
    TLXEldestSister::SetSortSettingsToDefault(clearAll);
    // Descending puts key words with positive keyness, which count as 1, before the others, which
    // count as 0. Order within the two groups is left to further sort levels.
    SetSortKind(0, lxslsort::Positive, false);
}

// The collator is configured on each call, so a change of the list's language takes effect at the
// next comparison.
int TSalientaList::CompareWords(QStringView a, QStringView b) const
{
    m_collator.Configure(GetLCID(), false);
    return m_collator.Compare(a, b);
}

int TSalientaList::CompareMainWords(const QString &a, const QString &b) const
{
    return CompareWords(a, b);
}

// Affixes only break ties between equal words, the prefix before the suffix, so forms of one word
// stay together.
int TSalientaList::CompareWordAndAffixes(const TSalientaEntry &a, const TSalientaEntry &b) const
{
    int c = CompareWords(a.word, b.word);
    if (c == 0)
        c = CompareWords(a.prefix, b.prefix);
    if (c == 0)
        c = CompareWords(a.suffix, b.suffix);
    return c;
}

// Compares the words from their ends, which groups them by ending: talking comes before walking,
// as the first difference from the right is t against w.
int TSalientaList::CompareWordsReverse(const TLXBaseListObject &entry, int level) const
{
    const TLXBaseListObject *base = SortBase(level);
    if (!base)
        return 0;
    return CompareWords(slReversed(entry.MainWordOnly()), slReversed(base->MainWordOnly()));
}

// Maps an entry to one number for the sort kinds that are not textual. An unknown kind gives 0 for
// both sides, so all entries compare as equal.
double TSalientaList::sortValue(const TSalientaEntry &e, std::uint8_t kind) const
{
    using namespace lxslsort;
    switch (kind) {
    case Capitals:
        return !e.word.isEmpty() && e.word[0].isUpper() ? 1 : 0;
    case Length:
        return e.MainWordLength();
    case Freq:
        return e.data.freq;
    case RefFreq:
        return e.data.ref_freq;
    case Keyness:
        return e.data.keyness;
    case Positive:
        return e.data.keyness > 0 ? 1 : 0;
    case SignedBIC:
        // The BIC itself does not show the direction, so it is negated for negative key words: a
        // negative one with 20 counts as -20 and ranks below a positive one with 5.
        return e.data.negative ? -double(e.data.BIC) : double(e.data.BIC);
    case LogRatio:
        return e.data.log_ratio;
    case Texts:
        return e.data.n_texts;
    case Lemmas:
        // Sorts by how many forms are joined, not by the summed frequency.
        return e.JoinCount();
    case lxslsort::RelativeEntropy: {
        // Measures how evenly the joined forms share their frequencies. With fewer than two forms
        // there is nothing to share out, so the value is 0.
        std::vector<double> freqs;
        for (const auto &f : e.Joins())
            freqs.push_back(f->MainWordFrequency());
        return freqs.size() < 2 ? 0 : ::RelativeEntropy(freqs);
    }
    default:
        return 0;
    }
}

// Compares an entry with the base entry chosen for this level, ascending. Without a base it
// returns 0, which counts as equal. The direction in the sort block is not applied here.
int TSalientaList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = static_cast<const TSalientaEntry *>(SortBase(level));
    if (!base)
        return 0;
    const auto &e = static_cast<const TSalientaEntry &>(entry);
    const std::uint8_t kind = SortSystem(level);
    switch (kind) {
    case lxslsort::Alphabetical:
        return CompareWordAndAffixes(e, *base);
    case lxslsort::Reverse:
        return CompareWordsReverse(e, level);
    case lxslsort::Prefix:
        return CompareWords(e.prefix, base->prefix);
    case lxslsort::Suffix:
        return CompareWords(e.suffix, base->suffix);
    case lxslsort::Category:
        return Compare2Strings(e.GetCategory(), base->GetCategory());
    default:
        return slSign(sortValue(e, kind) - sortValue(*base, kind));
    }
}

// ---------------------------------------------------------------------------------------------

QStringList TSalientaList::DetailsOfCurrentSettings() const
{
    QStringList lines = TLXEldestSister::DetailsOfCurrentSettings();
    const TLX_salienta_settings_type32 &s = SLSettings;
    const QString bic = lx::Res(u"_LXBIC_Score");
    lines << lx::FormatRes(u"_LXSourceFilename", {SourceName()})
          << lx::Res(u"_LXStudyVocabler") + QStringLiteral("=") +
                 lxsal::GetText(s, lxsalsett::StudyName, lxsal::StudyNameChars)
          << lx::Res(u"_LXReferenceCorpus") + QStringLiteral("=") + ReferenceName()
          << lx::FormatRes(u"_LXProcedureEquals", {RelationshipAsString(4)})
          << lx::FormatRes(u"_LXProcedureEquals", {bic})
          << lx::FormatRes(u"_LXProcedureEquals", {RelationshipAsString(6)})
          << lx::FormatRes(
                 u"_LXMinimumFloatIs",
                 {lx::Res(u"_LXLogRatio"), double(lxsal::GetFloat(s, lxsalsett::MinLogRatio))})
          << lx::FormatRes(u"_LXMinimumFloatIs",
                           {bic, double(lxsal::GetFloat(s, lxsalsett::MinBic))})
          << lx::FormatRes(u"_LXPValueIs",
                           {QString::number(double(lxsal::GetFloat(s, lxsalsett::MaxP)), 'g')});
    // One setting serves as the minimum number of texts or the minimum frequency, and the
    // dispersion flag decides which, so the label must follow it.
    const double minimum = lxsal::GetInt16(s, lxsalsett::MinFreq);
    if (lxsal::GetFlag(s, lxsalsett::TextDispersion))
        lines << lx::FormatRes(u"_LXProcedureEquals", {lx::Res(u"_LXTextDispersion")})
              << lx::FormatRes(u"_LXMinimumXIs", {lx::Res(u"_LXTexts"), minimum});
    else
        lines << lx::FormatRes(u"_LXMinimumXIs", {lx::Res(u"_LXFrequency"), minimum});
    lines << lx::FormatRes(u"_LXMaxWantedIs",
                           {double(std::abs(lxsal::GetInt32(s, lxsalsett::MaxWanted)))})
          << lx::FormatRes(u"_LXNegativeSLsExcludedIs",
                           {lxsal::GetFlag(s, lxsalsett::NegativesExcluded)
                                ? QStringLiteral("True")
                                : QStringLiteral("False")});
    // The share of words found in the reference corpus is given only for a single study text.
    // Below 50 the line gets a mark: 49 is marked and 50 is not.
    if (BasedOnOneTextFile()) {
        const std::int32_t found = lxsal::GetInt32(s, lxsalsett::FoundPercent);
        QString line = lx::FormatRes(u"_LXPercentWordsFoundInRefCorpus", {double(found)});
        if (found < 50)
            line += QStringLiteral("***!");
        lines << line;
    }
    // Differing counts mean that entries were dropped after the computation. With 800 obtained and
    // 500 in the list, the text reports 300 removed and the lowest BIC still present.
    if (Count() == n_actually_obtained) {
        lines << lx::FormatRes(u"_LXFunctionNFound", {lx::Res(u"_LXSalientas"), Count()});
    } else {
        lines << lx::FormatRes(u"_LXXReachedYourPresetLimitsY",
                               {lx::Res(u"_LXEntries"),
                                lx::Format(QStringLiteral("%.0n"), {double(Count())})})
              << lx::FormatRes(u"_LXNmanyEntriesFound", {double(n_actually_obtained)}) +
                     QStringLiteral(", ") +
                     lx::FormatRes(u"_LXNmanyRemovedBelowBIC",
                                   {double(n_actually_obtained - Count()), LowestBIC()});
    }
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The saved form.

bool TSalientaList::SaveToStream(QIODevice &s)
{
    try {
        // Entries are written in the current layout whatever version was loaded, so the version
        // must be raised before the base writes it. Otherwise a reader would choose the wrong
        // entry layout.
        SetVersionNumber(std::max(GetVersionNumber(), lxslversion::Current));
        // A reader learns from the entries whether words carry affixes; the saved list says so.
        for (int i = 0; i < Count(); ++i)
            if (const TSalientaEntry *e = At(i);
                e && (!e->prefix.isEmpty() || !e->suffix.isEmpty()))
                StoredListInfo().Set(lxstored::HasAffixes, true);
        // The leading byte is a placeholder that ReadFromStream takes off first. The statistics
        // follow the list, and the first failed write stops the rest.
        return lx::writeLE<std::uint8_t>(s, 0) && TLXEldestSister::SaveToStream(s) &&
               fSLStats->SaveToStream(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TSalientaList::ReadFromStream(QIODevice &s)
{
    // Everything from an earlier load is reset before reading, because the entries merge their
    // frequencies into the list's range while they are read.
    Clear();
    fSLStats->Clear();
    smallest_freq = std::numeric_limits<std::int32_t>::max();
    largest_freq = 0;
    bool ok = false;
    try {
        std::uint8_t reserved = 0;
        ok = lx::readLE(s, reserved) && TLXEldestSister::ReadFromStream(s);
        if (ok && StringKind() == 4)
            SetTextFormat(lxformat::Unicode);
        ok = ok && fSLStats->ReadFromStream(s);
        // A file may hold the statistics as a full text-statistics list, which is turned into the
        // file-names kind that the constructor also sets up.
        if (ok && fSLStats->ListType() == lxlist::TextStatistics)
            fSLStats->ConvertToFilenamesList();
    } catch (...) {
        ok = false;
    }
    // Whether the scores exist is worked out from the data: a single entry with a value other than
    // 0 is enough. Without one, NumericalData shows the column as not applicable instead of a row
    // of zeros.
    has_BIC_Scores = false;
    has_LOGR_scores = false;
    // Starts as false for an empty list, which would otherwise be marked as having missing fields
    // although it has no entries.
    bool allZeroTexts = Count() > 0;
    for (int i = 0; i < Count(); ++i) {
        const TSalientaEntry *e = At(i);
        if (!e)
            continue;
        has_BIC_Scores = has_BIC_Scores || e->data.BIC != 0;
        has_LOGR_scores = has_LOGR_scores || e->data.log_ratio != 0;
        allZeroTexts = allZeroTexts && e->data.n_texts == 0;
    }
    if (allZeroTexts)
        StoredListInfo().Set(lxstored::SomeDataFieldsMissing, true);
    // A failed read leaves no partial rows in either list, so the caller gets an empty list
    // instead of half a file.
    if (!ok) {
        Clear();
        fSLStats->Clear();
    }
    return ok;
}
