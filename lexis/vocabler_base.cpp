/*
 * Keeps words with affixes, text counts and frequencies, and moves them between memory, a binary
 * saved form, imported word-frequency lines and another list. Two orders live side by side: the
 * entries' own places, and fFreqNums, which maps a place in the frequency view to an entry index.
 * Code that moves entries must rebuild fFreqNums afterwards, so an alphabetical sort comes before
 * DoAnyFreqSorting. On reading, the list takes the stored order and sets m_readEnd and
 * m_readBytes; the entries then parse themselves and report frequencies and dispersion back to the
 * list, which finally checks the order and derives flags.
 */
#include "lexis/vocabler_base.h"

#include "framework/lantro_minimal_progress.h"
#include "lexis/vocabler_holder.h"
#include "model/model_hooks.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/text/codepages.h"
#include "platform/text/fixed_field_text.h"
#include "runtime/byte_cursor.h"
#include "runtime/stats/saturated_sum.h"
#include "runtime/streams.h"

#include <QDateTime>
#include <QHash>
#include <QtEndian>

#include <array>
#include <atomic>
#include <limits>
#include <mutex>
#include <new>
#include <typeinfo>

namespace {

// A whole decimal number; 0 when the text is not one.
std::int32_t numberOrZero(const QString &text)
{
    bool ok = false;
    // A number outside the int range fails too: "3000000000" gives 0, as "12.5" does, while " 7 "
    // gives 7 and "-5" stays -5.
    const int v = text.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// The headings stand in the order of the lxvoccol column constants, from N (0) to Set (8), so one
// inserted in the middle would shift the columns after it. The list kind passed in is ignored:
// both registered kinds share these headings.
QList<TGrid_head32> vocablerHeadings(std::uint8_t)
{
    using namespace lxvoccol;
    const QString percent = QStringLiteral("%");
    return {GridHeading(lx::Res(u"_LXN"), NumberHeading, 40),
            GridHeading(lx::Res(u"_LXWord"), TextHeading, 150),
            GridHeading(lx::Res(u"_LXFreq"), NumberHeading),
            GridHeading(percent, NumberHeading, 64, 2),
            GridHeading(lx::Res(u"_LXTexts"), NumberHeading),
            GridHeading(percent, NumberHeading, 64, 2),
            GridHeading(lx::Res(u"_LXDispersion"), NumberHeading, 64, 2),
            GridHeading(lx::Res(u"_LXLemmas"), NumberHeading, 150),
            GridHeading(lx::Res(u"_LXSet"), SetHeading)};
}

QString yesOrNo(bool b)
{
    return b ? QStringLiteral("yes") : QStringLiteral("no");
}

// A key of an entry's prefix, word and suffix for exact look-up; case-folded when asked.
QString lookupKey(const TVocabler_entry_rec &r, bool ignoreCase)
{
    // The two lengths in front keep different splits of the same letters apart: prefix "a" with
    // word "b" gives "1|1|ab", an empty prefix with word "ab" gives "0|2|ab". They are taken
    // before case folding, so words of different length do not share a key even if their folded
    // forms agree.
    auto part = [ignoreCase](const QString &s) { return ignoreCase ? s.toCaseFolded() : s; };
    return QString::number(r.prefix.size()) + u'|' + QString::number(r.word.size()) + u'|' +
           part(r.prefix) + part(r.word) + part(r.suffix);
}

// A text as WriteUnknownLengthPointer writes it, its length checked against what is left.
bool readText(QIODevice &s, QString &text, bool unicode, const TLXVocabler *list)
{
    text.clear();
    std::int32_t n = 0;
    if (!lx::readLE(s, n) || n < 0)
        return false;
    // While a list is being read it knows where the stream ends, which spares asking the device
    // for its size at every string.
    const qint64 left = list ? list->BytesLeftToRead(s) : lx::bytesRemaining(s);
    // Checked before anything is allocated for the text, so a damaged length cannot ask for a huge
    // buffer: 10 Unicode characters need 20 bytes, and 19 left means failure. The product is taken
    // in 64 bits because twice a large 32-bit length would overflow.
    if (qint64(n) * (unicode ? 2 : 1) > left)
        return false;
    return lx::readCharacters(s, n, unicode, text);
}

// Only the two counts are combined; the strings and the dispersion of the receiving record stay as
// they were.
void addCounts(TVocabler_entry_rec &to, const TVocabler_entry_rec &from)
{
    to.freq = lx::saturatedAdd(to.freq, from.freq);
    to.n_texts = lx::saturatedAdd(to.n_texts, from.n_texts);
}

} // namespace

void RegisterVocablerHeadings()
{
    static std::once_flag once;
    // The list constructor calls this before it copies the base headings. call_once makes a second
    // thread wait until both kinds are registered, so it cannot go on to copy headings that are
    // not there yet.
    std::call_once(once, [] {
        RegisterBaseHeadings(lxlist::WordList, vocablerHeadings);
        RegisterBaseHeadings(lxlist::IndexWordList, vocablerHeadings);
    });
}

// ---------------------------------------------------------------------------------------------

TVocablerEntry::TVocablerEntry(TLXBaseDataClass *list, TLXBaseHolder *holder,
                               TVocabler_entry_rec rec)
    : TLXBaseListObject(list, holder), data(std::move(rec))
{
}

TLXVocabler *TVocablerEntry::List() const
{
    // Null when the entry has no owner or the owner is not a word list. Callers must allow for
    // this: readFields then assumes the current version and Unicode, and EntryForRow returns the
    // entry itself.
    return dynamic_cast<TLXVocabler *>(Owner());
}

// Text for an 8-bit list is encoded to the system code page and each byte is then kept as one
// character. Under code page 1251 the letter U+042F becomes byte 0xDF and is held as U+00DF. A
// Unicode list (string kind 4), or no list, gets the text unchanged.
QString TVocablerEntry::InListWidth(const QString &text) const
{
    const TLXBaseDataClass *list = Owner();
    if (!list || list->StringKind() == 4)
        return text;
    // An 8-bit list holds its texts' bytes, each as the character of that code.
    return QString::fromLatin1(lx::text::EncodeCodePage(text, GetSystemAnsiCodePage()));
}

void TVocablerEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = TVocabler_entry_rec();
}

void TVocablerEntry::ConvertEntryToUnicode(int codePage)
{
    // The reverse of InListWidth: toLatin1 gives back the bytes held one per character, and these
    // are decoded. It suits strings still in 8-bit form; text already converted may hold
    // characters above U+00FF, which toLatin1 cannot keep, so a second run would lose them.
    auto convert = [codePage](QString &s) { s = lx::text::DecodeCodePage(s.toLatin1(), codePage); };
    convert(data.word);
    convert(data.prefix);
    convert(data.suffix);
}

TNumberDisplayAndSinglesRec TVocablerEntry::GetAValueAsSingle(int row, int column) const
{
    const TLXBaseDataClass *list = Owner();
    // The list does the calculation, and it takes the column before the row, the other way round
    // from this method.
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TVocablerEntry::GetAWordAsString(int row, int column) const
{
    // In the frequency view the row may stand for a different entry than this one, so everything
    // below reads from e and not from this object's own data.
    const TVocablerEntry *e = EntryForRow(row);
    if (!e)
        return {};
    switch (column) {
    case lxcolkind::Word:
        return e->data.word;
    case lxcolkind::Frequency:
        return QString::number(e->data.freq);
    case lxcolkind::Texts:
        return QString::number(e->data.n_texts);
    case lxcolkind::Category:
        return e->GetCategory();
    default:
        // The qualified name calls the base's version directly. A plain virtual call would come
        // back to this method and never end.
        return e->TLXBaseListObject::GetAWordAsString(row, column);
    }
}

QString TVocablerEntry::GetAWordPlusAffixesAsString(int row, int column) const
{
    // Differs from GetAWordAsString in the word column alone: prefix "<w>", word "run" and suffix
    // "</w>" give "<w>run</w>".
    if (column != lxcolkind::Word)
        return GetAWordAsString(row, column);
    const TVocablerEntry *e = EntryForRow(row);
    return e ? e->data.prefix + e->data.word + e->data.suffix : QString();
}

void TVocablerEntry::SetAWordAsString(int row, int column, const QString &text)
{
    TVocablerEntry *e = EntryForRow(row);
    if (!e)
        return;
    if (TLXBaseDataClass *list = Owner())
        list->AddModification(lxmod::Edited);
    switch (column) {
    case lxcolkind::Word:
        e->data.word = InListWidth(text);
        break;
    case lxcolkind::Frequency:
        // A new frequency does not move the entry in fFreqNums; the frequency view keeps its old
        // order until DoAnyFreqSorting runs again.
        e->data.freq = numberOrZero(text);
        break;
    case lxcolkind::Texts:
        e->data.n_texts = numberOrZero(text);
        break;
    case lxcolkind::Category:
        e->SetCategoryString(text);
        break;
    default:
        break;
    }
}

QString TVocablerEntry::GetAPrefixAsString(int column) const
{
    return column == lxcolkind::Word ? data.prefix : QString();
}

void TVocablerEntry::SetAPrefixAsString(int row, int, const QString &text)
{
    if (TVocablerEntry *e = EntryForRow(row))
        e->data.prefix = InListWidth(text);
}

QString TVocablerEntry::GetASuffixAsString(int column) const
{
    return column == lxcolkind::Word ? data.suffix : QString();
}

void TVocablerEntry::SetASuffixAsString(int row, int, const QString &text)
{
    if (TVocablerEntry *e = EntryForRow(row))
        e->data.suffix = InListWidth(text);
}

// The record is put together first and written in one piece: a list writes a great many.
bool TVocablerEntry::SaveToStream(QIODevice &s) const
{
    // The width must be the one readFields will choose for the same list: two bytes a character
    // for string kind 4 or no list, otherwise one.
    const TLXBaseDataClass *list = Owner();
    const bool unicode = !list || list->StringKind() == 4;
    // The order word, prefix, suffix is part of the saved form; readFields takes the strings in
    // the same order.
    const QString *texts[] = {&data.word, &data.prefix, &data.suffix};
    // The two counts and the dispersion take 4 bytes each. The word "cat" without affixes then
    // makes 12 + (4 + 6) + 4 + 4 = 30 bytes in a Unicode list and 27 in an 8-bit one.
    qsizetype size = 12;
    for (const QString *t : texts) {
        // Keeps the length within its 32-bit field, and the text's byte count too when each
        // character takes two bytes.
        if (t->size() > std::numeric_limits<std::int32_t>::max() / 2)
            return false;
        size += 4 + t->size() * (unicode ? 2 : 1);
    }
    // Records of up to 512 bytes are built on the stack, without a heap allocation; longer ones
    // use the byte array. Both buffers are declared out here because out points into one of them
    // until the final write.
    std::array<char, 512> small;
    QByteArray large;
    char *out = small.data();
    if (size > qsizetype(small.size())) {
        large.resize(size);
        out = large.data();
    }
    char *p = out;
    // Writes little-endian whatever the host's byte order and moves p past the value, so the order
    // of the calls is the order in the record.
    auto put32 = [&p](std::int32_t v) {
        qToLittleEndian<std::int32_t>(v, p);
        p += 4;
    };
    put32(data.n_texts);
    put32(data.freq);
    qToLittleEndian<float>(data.dispersion, p);
    p += 4;
    for (const QString *t : texts) {
        put32(std::int32_t(t->size()));
        if (unicode) {
            qToLittleEndian<char16_t>(t->utf16(), t->size(), p);
            p += t->size() * 2;
        } else {
            // 8-bit lists hold their bytes as the characters of those codes.
            for (const QChar c : *t)
                *p++ = c.unicode() <= 0xFF ? char(c.unicode()) : '?';
        }
    }
    // The size worked out beforehand has to equal the bytes placed through p. A field added to the
    // record must therefore be added to both the sum and the writing.
    return lx::writeBytes(s, out, size);
}

namespace {

// The fields of a record read through a stream, each length checked against what is left.
struct StreamFields
{
    QIODevice &s;
    const TLXVocabler *list;
    // These members carry the names that lx::ByteCursor also offers, so readFields compiles
    // against either source and the record layout is written down once.
    template <typename T> bool readLE(T &value) { return lx::readLE(s, value); }
    bool readCountedText(QString &text, bool unicode) { return readText(s, text, unicode, list); }
};

} // namespace

template <typename Fields> bool TVocablerEntry::readFields(Fields &in, TLXVocabler *list)
{
    // Fields that an older version does not store keep these cleared values, so an entry object
    // used again cannot show data from an earlier read.
    ZeroTheDataRec();
    const int version = list ? list->GetVersionNumber() : lxvocversion::Current;
    const bool unicode = !list || list->StringKind() == 4;
    if (!in.readLE(data.n_texts) || !in.readLE(data.freq))
        return false;
    // The version decides what the record holds: below 11 it ends after the word, from 11 to 21 it
    // has affixes but no dispersion, and from 22 on it has both. Reading a field that is not there
    // would shift everything after it.
    if (version >= lxvocversion::Dispersion && !in.readLE(data.dispersion))
        return false;
    // The list cannot know these facts before its entries are read, so each record reports them as
    // it passes. TLXVocabler::ReadFromStream resets the three values before the first entry
    // arrives.
    if (list) {
        if (data.dispersion != 0)
            list->m_sawDispersion = true;
        list->smallest_freq = std::min(list->smallest_freq, data.freq);
        list->largest_freq = std::max(list->largest_freq, data.freq);
    }
    if (!in.readCountedText(data.word, unicode))
        return false;
    if (version >= lxvocversion::Affixes)
        return in.readCountedText(data.prefix, unicode) && in.readCountedText(data.suffix, unicode);
    return true;
}

bool TVocablerEntry::ReadFromStream(QIODevice &s)
{
    TLXVocabler *list = List();
    // A list held in memory is parsed straight from its bytes, starting where the stream stands,
    // which avoids a device call for each field.
    if (list && !list->m_readBytes.isNull()) {
        lx::ByteCursor in(list->m_readBytes, s.pos());
        const bool ok = readFields(in, list);
        // The stream has to be moved past the bytes the cursor consumed, or the next read from it
        // would start at this record again. The seek comes first in the expression so that it also
        // happens after a failed record.
        return s.seek(in.pos()) && ok;
    }
    StreamFields in{s, list};
    return readFields(in, list);
}

int TVocablerEntry::MainWordLength() const
{
    // Counted in UTF-16 units, as QString::size does, so a character outside the Basic
    // Multilingual Plane counts as two.
    return int(data.prefix.size() + data.word.size() + data.suffix.size());
}

int TVocablerEntry::WordsInMainWord() const
{
    int words = 0;
    bool inWord = false;
    // Counts the starts of runs without a space, so doubled, leading or trailing spaces add
    // nothing: " of  the " gives 2 and an empty word 0. Only U+0020 separates words; a tab does
    // not.
    for (const QChar c : data.word) {
        if (c == u' ') {
            inWord = false;
        } else if (!inWord) {
            inWord = true;
            ++words;
        }
    }
    return words;
}

TVocablerEntry *TVocablerEntry::EntryForRow(int row) const
{
    TLXVocabler *list = List();
    // Outside the frequency view the row plays no part. The const_cast is there because the
    // setters use this const method to reach the entry they change.
    if (!list || list->GridAlternative() != lxvoccol::FrequencyView)
        return const_cast<TVocablerEntry *>(this);
    // In the frequency view a row beyond the order shows nothing, even while the order is not in
    // use. With fFreqNums {2, 0, 1}, row 0 leads to entry 2 and row 3 to null.
    if (row < 0 || size_t(row) >= list->fFreqNums.size())
        return nullptr;
    if (list->freq_order_in_use)
        return list->At(list->fFreqNums[size_t(row)]);
    return const_cast<TVocablerEntry *>(this);
}

std::int64_t TVocablerEntry::FrequencyWithJoined() const
{
    // Summed in 64 bits, since several 32-bit frequencies can exceed the 32-bit range together. A
    // form adds its own frequency; forms joined to that form are not followed.
    std::int64_t sum = data.freq;
    for (const auto &form : Joins())
        sum += form->MainWordFrequency();
    return sum;
}

// ---------------------------------------------------------------------------------------------

TLXVocabler::TLXVocabler(TLXBaseHolder *holder, bool noDispersion, TLantrovexList listKind,
                         TGrid_alternatives gridAlternative)
    : TLXEldestSister(
          holder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TVocablerEntry>(list, h);
          },
          CurrentSignature(0), listKind, gridAlternative)
{
    // Must come before CopyOfBaseHeadings, which needs the headings of this list kind to be
    // registered.
    RegisterVocablerHeadings();
    GridHeadings() = CopyOfBaseHeadings(listKind);
    StoredListInfo().Set(lxstored::HasDispersion, !noDispersion);
    SetUnicode(true);
    SetTextFormat(lxformat::Unicode);
    // Starts at the largest value so that the first entry read replaces it through std::min; a
    // list that reads no entries keeps it.
    smallest_freq = std::numeric_limits<std::int32_t>::max();
    SetSortSettingsToDefault(false);
}

TLXVocabler::~TLXVocabler() = default;

int TLXVocabler::AddEntry(TVocabler_entry_rec rec)
{
    // Appends without putting the entry in its sorted place. After adding many, sort once at the
    // end, as ImportDataFromStringList does.
    return Add(std::make_unique<TVocablerEntry>(this, Holder(), std::move(rec)));
}

qint64 TLXVocabler::BytesLeftToRead(const QIODevice &s) const
{
    // m_readEnd is set while ReadFromStream runs on a device with a known size; at other times it
    // is -1 and the device is asked. A position beyond the end counts as 0 bytes left, not as a
    // negative number.
    return m_readEnd >= 0 ? std::max<qint64>(0, m_readEnd - s.pos()) : lx::bytesRemaining(s);
}

T_WholeVocablerHolder *TLXVocabler::VocablerHolder() const
{
    // Grid cells ask for the holder several times each, so the last holder type that is a
    // word-list holder is remembered: a holder of that very type is cast without a search.
    // Any other type (a holder being built or taken down among them) is cast as before.
    static std::atomic<const std::type_info *> lastVocablerType{nullptr};
    TLXBaseHolder *holder = Holder();
    if (!holder)
        return nullptr;
    // The null check has to come first, because typeid on a null pointer's target throws.
    const std::type_info *type = &typeid(*holder);
    // Relaxed order is enough: the pointer names a type_info that lives as long as the program,
    // and no other data is published with it. A thread that sees an old value merely takes the
    // slower dynamic_cast.
    if (type == lastVocablerType.load(std::memory_order_relaxed))
        return static_cast<T_WholeVocablerHolder *>(holder);
    auto *vocabler = dynamic_cast<T_WholeVocablerHolder *>(holder);
    // Only a type whose word-list holder holds this very base can be cast statically.
    if (vocabler && static_cast<TLXBaseHolder *>(vocabler) == holder)
        lastVocablerType.store(type, std::memory_order_relaxed);
    return vocabler;
}

void TLXVocabler::Clear()
{
    // The frequency order and the ranks refer to entries, so they have to go together with them.
    // smallest_freq and largest_freq are not reset here; ReadFromStream does that itself.
    TLXEldestSister::Clear();
    fFreqNums.clear();
    fRankOrders.clear();
    freq_order_in_use = false;
    m_cloudCursor = 0;
}

TVocabler_entry_rec TLXVocabler::VocablerData(bool byFrequency, std::int32_t &row) const
{
    // row is changed in place, so the caller learns which entry was used. With fFreqNums {2, 0,
    // 1}, row 0 comes back as 2. Passing the changed row in again would map it a second time.
    if (byFrequency && freq_order_in_use && row >= 0 && size_t(row) < fFreqNums.size())
        row = fFreqNums[size_t(row)];
    const TVocablerEntry *e = At(row);
    return e ? e->data : TVocabler_entry_rec();
}

std::int32_t TLXVocabler::CorrectFreq(int index, bool withJoined) const
{
    const TVocablerEntry *e = At(index);
    if (!e)
        return 0;
    // Adding the 64-bit sum to 0 with saturatedAdd serves to bring it into the 32-bit result.
    return withJoined ? lx::saturatedAdd(0, e->FrequencyWithJoined()) : e->data.freq;
}

std::int64_t TLXVocabler::ComputedCurrentTokens() const
{
    std::int64_t sum = 0;
    for (int i = 0; i < Count(); ++i) {
        // Takes the frequencies of the list's own entries; the records of forms joined under a
        // head are not visited.
        if (const TVocablerEntry *e = At(i))
            sum += e->data.freq;
    }
    return sum;
}

void TLXVocabler::RecomputeTokens()
{
    T_WholeVocablerHolder *holder = VocablerHolder();
    if (!holder || !holder->StatsList())
        return;
    holder->StatsList()->Overall_stats.SetInt(lxstats::RecountedTokens,
                                              lx::saturatedAdd(0, ComputedCurrentTokens()));
}

void TLXVocabler::AddASpaceToWordNumber(int index)
{
    // The word looks the same afterwards but is one character longer, so lookupKey no longer
    // matches it with its former spelling.
    if (TVocablerEntry *e = At(index))
        e->data.word.append(QChar(0x200B));
}

void TLXVocabler::DeleteAllTaggedWords(bool mark)
{
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        const TVocablerEntry *e = At(i);
        if (!e)
            continue;
        const QString text = e->data.prefix + e->data.word + e->data.suffix;
        // The two characters may stand anywhere and in different parts: prefix "<" with suffix ">"
        // counts as tagged, and so does ">a<". With mark true, a plain word gets false, which
        // takes an earlier deletion mark off again.
        const bool tagged = text.contains(u'<') && text.contains(u'>');
        DeleteOne(i, tagged ? mark : !mark);
    }
}

bool TLXVocabler::CanCompareAffix() const
{
    return StoredListInfo().Has(lxstored::HasAffixes);
}

void TLXVocabler::AdjustEntryCount()
{
    TLXEldestSister::AdjustEntryCount();
    // Fits the case of one entry appended: {2, 0, 1} grows to four places and the new last place
    // gets index 3, so the new entry shows last in the frequency view. After other changes the
    // order has to be rebuilt by DoAnyFreqSorting.
    fFreqNums.resize(size_t(Count()));
    if (Count() > 0)
        fFreqNums.back() = Count() - 1;
}

bool TLXVocabler::BasedOnOneTextFile() const
{
    const T_WholeVocablerHolder *holder = VocablerHolder();
    return holder && holder->StatsList() && holder->StatsList()->Count() == 1;
}

bool TLXVocabler::DataHasAssociatedIndexData() const
{
    const T_WholeVocablerHolder *holder = VocablerHolder();
    return holder && holder->HasIndexHandler();
}

int TLXVocabler::Converted_Freq_Overall(int row, TGrid_alternatives alt) const
{
    // Goes from a place in the frequency view to an entry index, with ConvertedToFrequency as its
    // inverse. Without a usable order, or in another view, a row already is an entry index and
    // passes through.
    if (alt == lxvoccol::FrequencyView && freq_order_in_use && row >= 0 &&
        size_t(row) < fFreqNums.size())
        return fFreqNums[size_t(row)];
    return row;
}

int TLXVocabler::ConvertedToFrequency(int index, TGrid_alternatives alt) const
{
    if (alt != lxvoccol::FrequencyView || !freq_order_in_use || index < 0 ||
        size_t(index) >= fFreqNums.size())
        return index;
    // Searches from the front, so the cost grows with the list; avoid calling it for every row.
    // With fFreqNums {2, 0, 1}, entry 1 is found at place 2; an entry missing from the order gives
    // -1.
    const auto at = std::find(fFreqNums.begin(), fFreqNums.end(), index);
    return at == fFreqNums.end() ? -1 : int(at - fFreqNums.begin());
}

int TLXVocabler::Cumulative_distinguisher() const
{
    return GridAlternative() == lxvoccol::FrequencyView ? 2 : 1;
}

void TLXVocabler::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = {};
    // Past the last entry the caller gets an empty datum, which marks the end. The cursor belongs
    // to the list, so two walks at once would share it; Clear sets it back to 0.
    if (m_cloudCursor < Count()) {
        // A copy, because VocablerData overwrites the row it is given. The rank below comes from
        // the cursor itself, so it counts places in the view shown, starting at 1.
        std::int32_t row = m_cloudCursor;
        const TVocabler_entry_rec rec =
            VocablerData(GridAlternative() == lxvoccol::FrequencyView, row);
        datum.word = rec.word;
        datum.frequency = rec.freq;
        datum.rank = m_cloudCursor + 1;
    }
    ++m_cloudCursor;
}

QStringList TLXVocabler::DetailsOfCurrentSettings() const
{
    QStringList lines = TLXEldestSister::DetailsOfCurrentSettings();
    TVocabler_settings_rec s{};
    GetVocablerSettings(&s);
    const T_WholeVocablerHolder *holder = VocablerHolder();
    TTextsett_rec32 text{};
    // The holder's own text settings describe how this list came about, so they go before the
    // general ones, which serve when there is no word-list holder.
    if (holder)
        text = holder->TextSettings();
    else
        GetTextSettings(&text);
    const QString frequency = lx::Res(u"_LXFrequency");
    const QString texts = lx::Res(u"_LXTexts");
    const QString length = lx::Res(u"_LXWordLength");
    lines << lx::FormatRes(u"_LXMinimumXIs", {frequency, double(s.min_freq)})
          << lx::FormatRes(u"_LXMaximumXIs", {frequency, double(s.max_freq)})
          << lx::FormatRes(u"_LXMinimumXIs", {texts, double(s.min_texts)})
          << lx::FormatRes(u"_LXMaximumXIs", {texts, double(text.max_texts)})
          << lx::FormatRes(u"_LXMinimumXIs", {length, double(s.min_word_length)})
          << lx::FormatRes(u"_LXMaximumXIs", {length, double(s.max_word_length)})
          << lx::Res(u"_LXCaseSensitive") + QStringLiteral(": ") + yesOrNo(s.case_sensitive != 0);
    return lines;
}

// ---------------------------------------------------------------------------------------------
// The saved form.

bool TLXVocabler::SaveToStream(QIODevice &s)
{
    try {
        // Clusters left out of the saved list, as the index settings ask.
        TVocablerIndexSettings index{};
        GetVocablerIndexSettings(&index);
        const std::uint8_t *block = index.bytes + lxindexsett::ClusterBlock;
        const bool omitPlain = block[lxindexsett::OmitPlainClusters] != 0;
        const bool omitStarred = block[lxindexsett::OmitStarredClusters] != 0;
        // The count and the marks are worked out anew at each save, so marks left from a save
        // under other index settings do not remain.
        StoredListInfo().Info().not_for_saving = 0;
        ThrottledYield yield;
        for (int i = Count() - 1; i >= 0; --i) {
            TVocablerEntry *e = At(i);
            if (!e)
                continue;
            e->not_for_saving = false;
            if (!omitPlain && !omitStarred)
                continue;
            yield();
            // A word without a space is no cluster and is not marked, whatever the settings say.
            if (!e->data.word.contains(u' '))
                continue;
            const bool starred = e->data.word.contains(u'*');
            // The two settings work apart: "the * of" follows omitStarred and "of the" follows
            // omitPlain.
            if (starred ? omitStarred : omitPlain) {
                e->not_for_saving = true;
                ++StoredListInfo().Info().not_for_saving;
            }
        }

        // The Unicode flag of the common part tells a reader the width of the entries.
        if (StringKind() == 4)
            SetTextFormat(lxformat::Unicode);
        else if (GetTextFormat() == lxformat::Unicode)
            SetTextFormat(lxformat::NotKnown);

        // Entries are written in the current layout, with dispersion and affixes, so the stored
        // version must be at least Current or a reader would skip those fields. It is set before
        // the body is written, and a higher number is kept.
        SetVersionNumber(std::max(GetVersionNumber(), lxvocversion::Current));
        // The order is packed into one block and written at once instead of number by number.
        QByteArray order(qsizetype(fFreqNums.size()) * 4, Qt::Uninitialized);
        for (size_t i = 0; i < fFreqNums.size(); ++i)
            lx::putInt32(order.data(), int(i * 4), fFreqNums[i]);
        // This sequence is what ReadFromStream expects: flag byte, count, order, then the base's
        // body. Three entries put 1 + 4 + 12 = 17 bytes ahead of the body. The chain stops at the
        // first write that fails.
        return lx::writeLE<std::uint8_t>(s, 0) &&
               lx::writeLE<std::int32_t>(s, std::int32_t(fFreqNums.size())) &&
               lx::writeBytes(s, order.constData(), order.size()) &&
               TLXEldestSister::SaveToStream(s);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TLXVocabler::ReadFromStream(QIODevice &s)
{
    Clear();
    m_sawDispersion = false;
    smallest_freq = std::numeric_limits<std::int32_t>::max();
    largest_freq = 0;
    bool ok = false;
    std::int32_t count = 0;
    try {
        std::uint8_t flag = 0;
        // The count is compared with the bytes left before the buffer is allocated, in 64 bits so
        // that four times a large count cannot overflow.
        ok = lx::readLE(s, flag) && lx::readLE(s, count) && count >= 0 &&
             qint64(count) * 4 <= lx::bytesRemaining(s);
        if (ok) {
            QByteArray order(qsizetype(count) * 4, Qt::Uninitialized);
            ok = lx::readBytes(s, order.data(), order.size());
            if (ok) {
                fFreqNums.resize(size_t(count));
                for (std::int32_t i = 0; i < count; ++i)
                    fFreqNums[size_t(i)] = lx::getInt32(order.constData(), int(i) * 4);
            }
        }
        // Both fields must be set before the base reads its body, since the entries use them while
        // they are read. A sequential device has no fixed size, so -1 makes BytesLeftToRead ask it
        // each time.
        m_readEnd = s.isSequential() ? -1 : s.size();
        m_readBytes = lx::bytesInMemory(s);
        ok = ok && TLXEldestSister::ReadFromStream(s);
    } catch (const std::bad_alloc &) {
        ok = false;
    }
    // Reached after success, failure and lack of memory alike. The view points into the stream's
    // buffer, so keeping it would let a later read of an entry use bytes that may be gone.
    m_readEnd = -1;
    m_readBytes = {};
    if (StringKind() == 4)
        SetTextFormat(lxformat::Unicode);
    // Entries that carry a dispersion tell whether the list has dispersion data.
    StoredListInfo().Set(lxstored::HasDispersion, m_sawDispersion && predefined_column_set == 0);

    if (ok) {
        // The stored frequency order counts only when it orders exactly the entries read.
        bool orderFits = count == Count();
        // As many places as entries, each in range and none repeated, means that every entry
        // appears exactly once. For three entries {2, 0, 1} passes, while {2, 2, 1} is rejected at
        // the second 2.
        if (orderFits) {
            std::vector<bool> seen(size_t(Count()), false);
            for (const std::int32_t i : fFreqNums) {
                if (i < 0 || i >= Count() || seen[size_t(i)]) {
                    orderFits = false;
                    break;
                }
                seen[size_t(i)] = true;
            }
        }
        // The order is rebuilt from the entries. The alphabetical sort changes the entries'
        // indices, so the frequency order, which holds indices, has to be made after it. The sort
        // keys are needed just for that sort.
        if (!orderFits) {
            prepareSortKeys(0, Count() - 1);
            DoAlphabeticalAscendingSort();
            dropSortKeys();
            DoAnyFreqSorting();
        }
        // Set on both paths: the order is by now either the checked stored one or a fresh one.
        freq_order_in_use = true;
        if (!StoredListInfo().Has(lxstored::HasDispersion))
            StoredListInfo().Set(lxstored::SomeDataFieldsMissing, true);

        TStoredListInfoHolder &info = StoredListInfo();
        // Older lists, and lists that carry neither flag, have their content flags derived from
        // the entries. The flags are set here and not cleared, so what the stored form already
        // says is kept.
        if (GetVersionNumber() < lxvocversion::Current ||
            (!info.Has(lxstored::HasAffixes) && !info.Has(lxstored::HasWords))) {
            bool clustersMarked = false;
            for (int i = 0; i < Count(); ++i) {
                const TVocablerEntry *e = At(i);
                if (!e)
                    continue;
                // clustersMarked spares counting words again once one entry with several words has
                // settled the question.
                if (!clustersMarked && e->WordsInMainWord() > 1) {
                    info.Set(lxstored::BasedOnClusters, true);
                    clustersMarked = true;
                }
                if (!e->data.word.isEmpty())
                    info.Set(lxstored::HasWords, true);
                // Stops as soon as words and affixes are both known to be present; a list without
                // affixes is walked to its end.
                if (info.Has(lxstored::HasWords) && info.Has(lxstored::HasAffixes))
                    break;
                if (!e->data.prefix.isEmpty() || !e->data.suffix.isEmpty()) {
                    info.Set(lxstored::HasAffixes, true);
                    break;
                }
            }
        }
        T_WholeVocablerHolder *holder = VocablerHolder();
        // Affix display is switched on when the list has affixes, but not switched off for a list
        // without them.
        if (holder && !holder->affix_display && info.Has(lxstored::HasAffixes))
            holder->affix_display = true;
    }
    // Filling and sorting the list is not editing by the user, so a list just read starts out
    // unmodified.
    ClearModifications();
    return ok;
}

// ---------------------------------------------------------------------------------------------
// Import and merge.

std::int64_t TLXVocabler::ImportDataFromStringList(const TWordFrequencyLines &lines,
                                                   std::int64_t givenTotal)
{
    Clear();
    T_WholeVocablerHolder *holder = VocablerHolder();
    // Without a word-list holder the limits are 1 and 50 characters. The statistics and notes
    // below are then skipped, while the entries are still added.
    const int minLength = holder ? holder->min_word_length : 1;
    const int maxLength = holder ? holder->max_word_length : 50;
    TLXStatsList *stats = holder ? holder->StatsList() : nullptr;
    TOne_text_stats_rec *overall = stats ? &stats->Overall_stats : nullptr;

    std::int64_t running = 0;
    ThrottledYield yield;
    const qsizetype n = lines.size();
    for (qsizetype i = 0; i < n; ++i) {
        yield();
        if (i % 256 == 0)
            ReportProgressPercent(int((n - i) * 100 / n));
        QString word = lines[i].first;
        const std::int32_t freq = lines[i].second;
        if (word.size() < minLength)
            continue;
        // A word that is too long is cut to the limit with "+" as its last character: with a limit
        // of 5, "elephant" becomes "elep+". A limit of 0 or less means no limit. Words that become
        // equal this way stay separate entries here.
        if (maxLength > 0 && word.size() > maxLength) {
            word.truncate(maxLength);
            word[maxLength - 1] = u'+';
        }
        TVocabler_entry_rec rec;
        rec.word = std::move(word);
        rec.freq = freq;
        // Taken before the record is moved into the list, since rec.word can no longer be relied
        // on afterwards.
        const int length = int(rec.word.size());
        AddEntry(std::move(rec));
        if (overall) {
            overall->AddToLengthCount(length, freq);
            overall->SetInt(lxstats::Types, lx::saturatedAdd(overall->Int(lxstats::Types), 1));
            overall->SetSingle(lxstats::TokensMean,
                               overall->Single(lxstats::TokensMean) + float(length));
        }
        running += freq;
    }
    // Words that were too short are not in the running sum, but the given total may include them.
    // A sum of 900 with a given total of 1000 yields 1000.
    const std::int64_t total = std::max(running, givenTotal);
    if (overall && total != 0 && Count() > 0) {
        overall->SetSingle(lxstats::TokensMean,
                           float(double(overall->Single(lxstats::TokensMean)) / double(total)));
        overall->SetInt(lxstats::Tokens, lx::saturatedAdd(0, total));
        stats->SetOverallEntries(Count());
        overall->file_name = lx::Res(u"_LXimported");
        TStandardDeviationsBlock deviations{};
        // The statistics hold five blocks spaced 12 fields apart, so k = 2 takes the integer at 24
        // and the single at 32. FinaliseStandardDeviations works on this copy, and the loop after
        // it puts the results back in the same places.
        for (int k = 0; k < 5; ++k)
            deviations[size_t(k)] = {overall->Int(12 * k), overall->Single(12 * k + 8)};
        FinaliseStandardDeviations(deviations);
        for (int k = 0; k < 5; ++k)
            overall->SetSingle(12 * k + 8, deviations[size_t(k)].s);
    }
    if (holder) {
        holder->MainNotes().append(
            lx::FormatRes(u"_LXImportedByUser",
                          {lx::FormatRes(u"_LXXList", {lx::Res(u"_LXWord")})}) +
            u' ' + lx::FormatDateTime(QStringLiteral("c"), QDateTime::currentDateTime()));
        holder->MainNotes().append(lx::FormatRes(
            u"_LXLanguageUsed", {lx::fixedFieldText(holder->TextSettings().lang.name)}));
    }
    // The lines come in whatever order the source had. Sorting once after the loop brings the
    // entries into order and, at the end of the sort, rebuilds the frequency order.
    SetSortSettingsToDefault(false);
    SortWithProgress();
    return total;
}

bool TLXVocabler::MergeWith(TLXSister &otherBase)
{
    auto *other = dynamic_cast<TLXVocabler *>(&otherBase);
    if (!other || !DonePreMergeChecks(*other))
        return false;
    // Kept because the comparison is loosened just for the merge; later exits, including the one
    // for lack of memory, put the old value back.
    const bool ignoreCaseBefore = m_ignoreCase;
    TVocabler_settings_rec settings{};
    GetVocablerSettings(&settings);
    if (settings.case_sensitive == 0)
        m_ignoreCase = true;
    // In the plain view a row is an entry index, which the index arithmetic below relies on. Both
    // lists remain in this view after the merge.
    SetGridAlternative(lxvoccol::PlainView);
    other->SetGridAlternative(lxvoccol::PlainView);

    try {
        // Each key names its first entry; the entries this list had before the merge are the
        // first n0.
        const int n0 = Count();
        QHash<QString, int> index;
        index.reserve(Count() + other->Count());
        for (int i = 0; i < n0; ++i) {
            if (const TVocablerEntry *e = At(i))
                index.insert(lookupKey(e->data, m_ignoreCase), i);
        }
        auto addEntry = [&](std::unique_ptr<TLXBaseListObject> e) {
            // The key is made while the entry is still at hand, because Add takes over the
            // pointer. The owner is changed first, so that the entry no longer refers to the list
            // it came from.
            const QString key = lookupKey(static_cast<TVocablerEntry &>(*e).data, m_ignoreCase);
            e->SetOwner(this);
            const int at = Add(std::move(e));
            if (!index.contains(key))
                index.insert(key, at);
        };
        // Merges forms taken from an entry of the other list, into target's join list or, with
        // no target, into this list.
        auto mergeForms = [&](std::vector<std::unique_ptr<TLXBaseListObject>> forms,
                              TVocablerEntry *target) {
            for (auto &form : forms) {
                auto &f = static_cast<TVocablerEntry &>(*form);
                // A form that equals a word already listed here gives its counts to that entry,
                // even when the form was joined to another head. The form object itself is dropped
                // together with the vector.
                const int at = index.value(lookupKey(f.data, m_ignoreCase), -1);
                if (TVocablerEntry *same = At(at)) {
                    addCounts(same->data, f.data);
                    continue;
                }
                if (!target) {
                    addEntry(std::move(form));
                    continue;
                }
                TVocablerEntry *joined = nullptr;
                for (const auto &j : target->Joins()) {
                    auto *candidate = static_cast<TVocablerEntry *>(j.get());
                    // Forms already joined to the target are matched by word alone, under the case
                    // rule of the merge; their affixes are not compared.
                    if (CompareWords(candidate->data.word, f.data.word) == 0) {
                        joined = candidate;
                        break;
                    }
                }
                if (joined)
                    addCounts(joined->data, f.data);
                else
                    target->AddPrivateJoinInstance(std::move(form));
            }
        };

        ThrottledYield yield;
        for (int j = 0; j < other->Count(); ++j) {
            yield();
            TVocablerEntry *oe = other->At(j);
            if (!oe)
                continue;
            const int at = index.value(lookupKey(oe->data, m_ignoreCase), -1);
            // The limit n0 restricts this match to entries that were here before the merge. With
            // 100 entries at the start, a word first moved over to place 100 does not absorb an
            // equal word that follows; that one moves over as its own entry.
            if (at >= 0 && at < n0 && At(at)) {
                TVocablerEntry *found = At(at);
                addCounts(found->data, oe->data);
                found->EnsurePrivateObjExists();
                mergeForms(oe->TakeJoins(), found);
            } else {
                std::unique_ptr<TLXBaseListObject> moved = other->Extract(j);
                // The forms are taken off before the entry itself is handed over. With no target
                // they become entries of this list, or add to equal words already in it.
                mergeForms(moved->TakeJoins(), nullptr);
                addEntry(std::move(moved));
            }
        }
        // Left until the loop is over, since closing the gaps earlier would shift the places that
        // j has yet to visit.
        other->Pack();
        // The list is left in the order that look-ups expect, under the default comparison.
        m_ignoreCase = ignoreCaseBefore;
        prepareSortKeys(0, Count() - 1);
        DoAlphabeticalAscendingSort();
        dropSortKeys();
        // Needed last, as added entries and the sort have changed which index belongs to which
        // word.
        DoAnyFreqSorting();
    } catch (const std::bad_alloc &) {
        // What was added or moved before memory ran out stays where it is; false tells the caller
        // that the merge did not finish.
        m_ignoreCase = ignoreCaseBefore;
        return false;
    }
    m_ignoreCase = ignoreCaseBefore;
    AddModification(lxmod::Edited);
    return true;
}
