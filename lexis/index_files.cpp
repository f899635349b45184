/*
 * Reads and writes the two files of a word-list index, the tokens in text order and the types with
 * their words, and keeps a list of types sorted by word in memory. Both files open with the same
 * frame, a signature header followed by an entry count, and reading that count also checks the
 * header and sets the bounds the later calls use. Token records follow their frame at a fixed
 * size, so a token number gives its place directly, while types are reached through a table of
 * offsets. A types file is written by beginAll, then WriteTypeRec for each type, then endAll.
 */
#include "lexis/index_files.h"

#include "platform/settings_library/records.h"
#include "platform/system/globals.h"
#include "platform/text/locale_collation.h"
#include "runtime/streams.h"

#include <QtEndian>

#include <cstring>
#include <stdexcept>

// ---------------------------------------------------------------------------------------------
// Records.

void TokenRecToBytes(const TIndexTokenRec &rec, std::uint8_t *bytes)
{
    // The four fields take 16 bytes in little-endian order at offsets 0, 4, 8 and 12;
    // TokenRecFromBytes must read the same layout.
    qToLittleEndian<std::uint32_t>(rec.type_and_marker, bytes);
    qToLittleEndian<std::int32_t>(rec.next, bytes + 4);
    qToLittleEndian<std::int32_t>(rec.text, bytes + 8);
    qToLittleEndian<std::int32_t>(rec.position, bytes + 12);
}

TIndexTokenRec TokenRecFromBytes(const std::uint8_t *bytes)
{
    TIndexTokenRec rec;
    rec.type_and_marker = qFromLittleEndian<std::uint32_t>(bytes);
    rec.next = qFromLittleEndian<std::int32_t>(bytes + 4);
    rec.text = qFromLittleEndian<std::int32_t>(bytes + 8);
    rec.position = qFromLittleEndian<std::int32_t>(bytes + 12);
    return rec;
}

void TypeRecToBytes(const TIndexTypeRec &rec, std::uint8_t *bytes)
{
    // The order of this array is the order on disk, and TypeRecFromBytes assigns by the same
    // indexes. The nine fields fill 36 bytes; the word is not among them and has to be stored
    // separately.
    const std::int32_t fields[9] = {rec.first_token,       rec.last_token,  rec.type_number,
                                    rec.last_running_word, rec.texts,       rec.freq,
                                    rec.reserved[0],       rec.reserved[1], rec.reserved[2]};
    for (int i = 0; i < 9; ++i)
        qToLittleEndian<std::int32_t>(fields[i], bytes + 4 * i);
}

TIndexTypeRec TypeRecFromBytes(const std::uint8_t *bytes, int width)
{
    std::int32_t f[9] = {};
    // A narrower record simply supplies fewer fields and the rest stay 0. A width of 24, for
    // example, gives the six fields up to freq and leaves the three reserved ones at 0.
    for (int i = 0; i < 9 && 4 * i < width; ++i)
        f[i] = qFromLittleEndian<std::int32_t>(bytes + 4 * i);
    TIndexTypeRec rec;
    rec.first_token = f[0];
    rec.last_token = f[1];
    rec.type_number = f[2];
    rec.last_running_word = f[3];
    rec.texts = f[4];
    rec.freq = f[5];
    rec.reserved = {f[6], f[7], f[8]};
    return rec;
}

// ---------------------------------------------------------------------------------------------
// The common frame.

namespace {

QIODevice::OpenMode qtMode(std::uint16_t openMode)
{
    // Create empties a file that already exists. Any mode other than create and shared reading
    // falls through to read-write, which keeps the contents.
    if (openMode == lxindex::OpenCreate)
        return QIODevice::ReadWrite | QIODevice::Truncate;
    if (openMode == lxindex::OpenReadShared)
        return QIODevice::ReadOnly;
    return QIODevice::ReadWrite;
}

} // namespace

TIndexFileStream::TIndexFileStream(const QString &fileName, std::uint16_t openMode, bool unicode)
    : m_file(fileName), m_unicode(unicode)
{
    // Read-write opens only an existing file; create makes it.
    if (openMode != lxindex::OpenCreate && !m_file.exists())
        return;
    (void)m_file.open(qtMode(openMode));
}

TCheckSignature TIndexFileStream::IndexHeader()
{
    TCheckSignature h{};
    h.signature = CurrentSignature(current_tool_var);
    h.pixels_per_inch = 0;
    h.height = 1;
    h.width = -1;
    SetListSignature(h, lxlist::IndexWordList);
    SetContainerMarker(h, 0);
    return h;
}

bool TIndexFileStream::CheckSignature()
{
    // On success the position is left just behind the header, where ReadNEntries goes on to read
    // the count. The header and disk type are kept even when they turn out not to match, so they
    // can still be looked at after a false result.
    if (!m_file.isOpen() || !m_file.seek(0) || !ReadCheckSignature(m_file, m_header))
        return false;
    m_diskType = DiskFileType(m_header);
    return m_header.signature == CurrentSignature(current_tool_var) &&
           m_diskType == lxlist::IndexWordList;
}

std::int64_t TIndexFileStream::ReadNEntries()
{
    // A result of -1 covers a closed file, a wrong header, a missing count and a negative count; 0
    // is a valid, empty index.
    std::int32_t n = 0;
    if (!CheckSignature() || !lx::readLE(m_file, n) || n < 0)
        return -1;
    return n;
}

bool TIndexFileStream::WriteNEntries(std::int32_t n)
{
    if (!m_file.isOpen() || !m_file.seek(0))
        return false;
    MyYieldProcess();
    // The header in memory is replaced along with the one on disk, so both describe the same file.
    // The position ends up behind the count, which beginAll relies on when it writes the offset
    // table next.
    m_header = IndexHeader();
    m_diskType = lxlist::IndexWordList;
    return WriteCheckSignature(m_file, m_header) && lx::writeLE(m_file, n);
}

// ---------------------------------------------------------------------------------------------
// ".tokens".

TTokenFileStream::TTokenFileStream(const QString &fileName, std::uint16_t openMode, bool unicode)
    : TIndexFileStream(fileName, openMode, unicode)
{
}

std::int64_t TTokenFileStream::ReadNEntries()
{
    const std::int64_t n = TIndexFileStream::ReadNEntries();
    if (n < 0)
        return -1;
    // A new index holds the frame alone; a saved one its records and the settings block.
    const qint64 size = m_file.size();
    // The size is worked out in 64 bits because n is an int64, so a large count cannot overflow
    // the comparison with the file size.
    const qint64 records = lxindex::FrameBytes + lxindex::TokenBytes * n;
    if (size != lxindex::FrameBytes && size < records + lxindex::SettingsBytes)
        return -1;
    if (size == lxindex::FrameBytes && n != 0)
        return -1;
    // Set only after the size checks have passed. JumpToIndexSettings and Truncate work out their
    // position from this number, so the count has to be read before they are called.
    m_tokens = std::int32_t(n);
    return n;
}

bool TTokenFileStream::ReadTextOrderRec(std::int64_t n)
{
    // The record goes into m_scratch, which changes only when all 16 bytes were read. The methods
    // that alter a record in place start from that copy.
    std::uint8_t b[16];
    if (n < 0 || !m_file.seek(lxindex::FrameBytes + lxindex::TokenBytes * n) ||
        m_file.read(reinterpret_cast<char *>(b), 16) != 16)
        return false;
    m_scratch = TokenRecFromBytes(b);
    return true;
}

// Unlike ReadTextOrderRec, this returns the record itself and so reports a failed read by an
// exception.
TIndexTokenRec TTokenFileStream::ReadTokenRec(std::int64_t n)
{
    if (!ReadTextOrderRec(n))
        throw std::runtime_error("Index Seek problem");
    return m_scratch;
}

bool TTokenFileStream::ReadSeveralTextOrderRecs(
    std::int64_t first, int count, std::array<TIndexTokenRec, lxindex::MaxSeveral> &buffer)
{
    // Slots that receive no record hold a default one, so nothing from an earlier call remains in
    // the buffer.
    buffer.fill(TIndexTokenRec{});
    // The count is limited because both the caller's array and the local byte buffer have room for
    // MaxSeveral records.
    if (count < 0 || count > lxindex::MaxSeveral || first < 0 ||
        !m_file.seek(lxindex::FrameBytes + lxindex::TokenBytes * first))
        return false;
    std::uint8_t bytes[lxindex::MaxSeveral * 16];
    const qint64 got = m_file.read(reinterpret_cast<char *>(bytes), qint64(count) * 16);
    // A short read still delivers its whole records, though the result is false. If 5 records are
    // asked for and 56 bytes arrive, 56 / 16 gives 3 records and the odd 8 bytes are dropped.
    for (qint64 i = 0; got > 0 && i < got / 16; ++i)
        buffer[size_t(i)] = TokenRecFromBytes(bytes + 16 * i);
    return got == qint64(count) * 16;
}

bool TTokenFileStream::WriteAtEnd(const TIndexTokenRec &rec)
{
    // The record goes to the physical end of the file, so it continues the run of tokens only
    // while no settings block follows them; Truncate removes that block. The count in the frame
    // and m_tokens are not changed here.
    std::uint8_t b[16];
    TokenRecToBytes(rec, b);
    return m_file.seek(m_file.size()) && m_file.write(reinterpret_cast<const char *>(b), 16) > 0;
}

bool TTokenFileStream::UpdateNextKnownToken(std::int64_t n, std::int32_t next)
{
    // The whole record is read and written back with only its link changed, so type, marker, text
    // and position survive. The second seek is needed because reading moved the position past the
    // record.
    if (!ReadTextOrderRec(n))
        return false;
    TIndexTokenRec rec = m_scratch;
    rec.next = next;
    std::uint8_t b[16];
    TokenRecToBytes(rec, b);
    return m_file.seek(lxindex::FrameBytes + lxindex::TokenBytes * n) &&
           m_file.write(reinterpret_cast<const char *>(b), 16) == 16;
}

bool TTokenFileStream::MakeLastEntryEOT()
{
    // The last record is found from the file size and not from m_tokens, so tokens just appended
    // count too, but no settings block may follow them. A file of the frame and three records
    // gives 2; the frame alone gives -1 and the call fails.
    const qint64 last = (m_file.size() - lxindex::FrameBytes) / lxindex::TokenBytes - 1;
    if (last < 0 || !ReadTextOrderRec(last))
        return false;
    TIndexTokenRec rec = m_scratch;
    rec.type_and_marker = TypeWithMarker(rec.Type(), lxindex::TextEnd);
    std::uint8_t b[16];
    TokenRecToBytes(rec, b);
    return m_file.seek(lxindex::FrameBytes + lxindex::TokenBytes * last) &&
           m_file.write(reinterpret_cast<const char *>(b), 16) == 16;
}

bool TTokenFileStream::JumpToIndexSettings()
{
    // The settings block starts directly behind the last token record.
    return m_file.seek(lxindex::FrameBytes + lxindex::TokenBytes * qint64(m_tokens));
}

bool TTokenFileStream::Truncate()
{
    // Cuts off everything behind the known tokens and leaves the position there, ready for more
    // records or a new settings block.
    const qint64 at = lxindex::FrameBytes + lxindex::TokenBytes * qint64(m_tokens);
    return m_file.resize(at) && m_file.seek(at);
}

// ---------------------------------------------------------------------------------------------
// ".types".

TTypeFileStream::TTypeFileStream(const QString &fileName, std::uint16_t openMode, bool unicode)
    : TIndexFileStream(fileName, openMode, unicode)
{
    headings.SetListType(lxlist::IndexWordList);
    // Only a new file starts with the standard headings; for an existing one ReadTail loads those
    // that were saved.
    if (openMode == lxindex::OpenCreate)
        headings.LoadStandardSet(lxlist::IndexWordList);
}

std::int64_t TTypeFileStream::ReadNEntries()
{
    const std::int64_t n = TIndexFileStream::ReadNEntries();
    // The offset table needs 4 bytes per type, so a count whose table would not fit in the file is
    // refused: 1,000 types need 4,000 bytes behind the frame.
    if (n < 0 || n > lxindex::MaxTypes || lxindex::FrameBytes + 4 * n > m_file.size())
        return -1;
    m_types = std::int32_t(n);
    return n;
}

std::optional<TIndexTypeRec> TTypeFileStream::ReadTypeRec(std::int32_t n)
{
    // The lookup takes two steps: entry n of the table gives the record's offset, and the word
    // follows the fixed part of the record. The number is checked against m_types, so ReadNEntries
    // or beginAll must have run first.
    if (n < 0 || n >= m_types || !m_file.seek(lxindex::FrameBytes + 4 * qint64(n)))
        return std::nullopt;
    std::int32_t offset = 0;
    if (!lx::readLE(m_file, offset))
        return std::nullopt;
    // Entry 0 marks an absent type; no record lies in the frame or the table.
    const qint64 tableEnd = lxindex::FrameBytes + 4 * qint64(m_types);
    if (offset < tableEnd || !m_file.seek(offset))
        return std::nullopt;
    const int width =
        RecordWidthField() != 0 ? int(lxindex::TypeBytes) : int(lxindex::OldTypeBytes);
    std::uint8_t b[lxindex::TypeBytes];
    if (!lx::readBytes(m_file, b, width))
        return std::nullopt;
    TIndexTypeRec rec = TypeRecFromBytes(b, width);
    // The record carries its own number, which shows whether the table entry led to the right
    // record.
    if (rec.type_number != n || !ReadUnknownLengthPointer(m_file, rec.word, m_unicode))
        return std::nullopt;
    return rec;
}

bool TTypeFileStream::WriteTypeRec(const TIndexTypeRec &rec)
{
    // Records are appended, so this size becomes the new record's offset and must be taken before
    // anything is written.
    const qint64 at = m_file.size();
    if (rec.type_number < 0 || rec.type_number >= m_types)
        return false;
    std::uint8_t b[lxindex::TypeBytes];
    TypeRecToBytes(rec, b);
    // Offsets are int32: the file never passes 2 GiB.
    if (!m_file.seek(at) || !lx::writeBytes(m_file, b, lxindex::TypeBytes) ||
        !WriteUnknownLengthPointer(m_file, rec.word, m_unicode) ||
        m_file.size() > lxindex::MaxTypesFileBytes)
        return false;
    // The table entry is filled in last, so it points only to a record that was written
    // completely. After a failure it keeps its former value, which is 0 for a type not written
    // since beginAll.
    return m_file.seek(lxindex::FrameBytes + 4 * qint64(rec.type_number)) &&
           lx::writeLE(m_file, std::int32_t(at));
}

bool TTypeFileStream::beginAll(std::int32_t typeCount)
{
    if (typeCount < 0 || typeCount > lxindex::MaxTypes || !m_file.resize(0))
        return false;
    // WriteTypeRec accepts only numbers below m_types, so it is set before the first record is
    // written.
    m_types = typeCount;
    if (!WriteNEntries(typeCount))
        return false;
    // The table is reserved in full with zeros, each meaning an absent type, because records are
    // appended behind it while its entries are filled in one at a time. Three types take 12 bytes.
    const QByteArray zeros(qsizetype(4) * typeCount, '\0');
    return lx::writeBytes(m_file, zeros.constData(), zeros.size());
}

bool TTypeFileStream::endAll()
{
    // Remembers where the records stop, so that RewriteHeadings can later replace the headings and
    // strings without touching any record.
    after_records = m_file.size();
    return m_file.seek(after_records) && WriteIndexHeadings(m_file, headings) &&
           strings.SaveToStream(m_file);
}

bool TTypeFileStream::RewriteHeadings(const TGridHeaderList &h, const TMyStreamableStringlist &s)
{
    // The position comes from endAll or ReadTail; a value inside the frame is refused, since
    // cutting there would destroy the index. The old tail is removed first so that a shorter new
    // one leaves no remains behind it.
    if (after_records < lxindex::FrameBytes || !m_file.resize(after_records) ||
        !m_file.seek(after_records))
        return false;
    return WriteIndexHeadings(m_file, h) && s.SaveToStream(m_file);
}

bool TTypeFileStream::Truncate()
{
    // Empties the whole file, frame included, whereas the token file's Truncate keeps its records.
    return m_file.resize(0);
}

bool TTypeFileStream::ReadTail(qint64 pos)
{
    // The caller supplies the place where the records end, as the file is not searched for it. The
    // headings must be read before the strings, in the order endAll wrote them.
    after_records = pos;
    return m_file.seek(pos) && ReadIndexHeadings(m_file, headings) &&
           strings.ReadFromStream(m_file);
}

bool WriteIndexHeadings(QIODevice &s, const TGridHeaderList &headings)
{
    if (!lx::writeLE(s, std::int32_t(headings.Count())))
        return false;
    for (int i = 0; i < headings.Count(); ++i) {
        const TGrid_head32 h = headings.GetDatum(i);
        // The order and width of these fields must match ReadIndexHeadings exactly, because
        // nothing in the stream separates or names them.
        if (!lx::writeLE(s, h.kind_code) || !lx::writeLE(s, h.decimals) ||
            !lx::writeLE(s, h.text_colour) || !lx::writeLE(s, h.background_colour) ||
            !WriteAString(s, h.text) || !lx::writeLE(s, std::uint8_t(h.visible)) ||
            !lx::writeLE(s, h.pixel_size) || !lx::writeLE(s, h.output_case))
            return false;
    }
    return true;
}

bool ReadIndexHeadings(QIODevice &s, TGridHeaderList &headings)
{
    std::int32_t n = 0;
    // A heading takes at least 20 bytes.
    if (!lx::readLE(s, n) || n < 0 || qint64(n) * 20 > lx::bytesRemaining(s))
        return false;
    headings.Clear();
    for (std::int32_t i = 0; i < n; ++i) {
        TGrid_head32 h;
        std::uint8_t visible = 1;
        if (!lx::readLE(s, h.kind_code) || !lx::readLE(s, h.decimals) ||
            !lx::readLE(s, h.text_colour) || !lx::readLE(s, h.background_colour) ||
            !ReadAString(s, h.text) || !lx::readLE(s, visible) || !lx::readLE(s, h.pixel_size) ||
            !lx::readLE(s, h.output_case))
            return false;
        h.visible = visible != 0;
        headings.Add(h);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// The word-sorted list.

struct TIndexTypeList::Impl
{
    TLocaleCollator collator;
};

TIndexTypeList::TIndexTypeList(std::int32_t lcid, bool unicode)
    : d(std::make_unique<Impl>()), m_unicode(unicode)
{
    d->collator.Configure(lcid, false);
}

// Defined here because destroying the unique_ptr needs the complete Impl.
TIndexTypeList::~TIndexTypeList() = default;

void TIndexTypeList::Clear()
{
    ThrottledYield yield;
    // The holders are freed one at a time so that the program can yield during the clearing of a
    // long list.
    for (auto &p : m_items) {
        p.reset();
        yield();
    }
    Pack();
    flag = 0;
    T3SortYieldingList::Clear();
}

void TIndexTypeList::Add(const TIndexTypeRec &rec)
{
    auto h = std::make_unique<TIndexTypeHolder>();
    h->rec = rec;
    AddItem(std::move(h));
}

int TIndexTypeList::compare(const QString &a, const QString &b) const
{
    // The result is 0 only for identical words, which gives the sort a definite order and lets
    // Find tell apart words the locale treats as equal.
    const int c = d->collator.Compare(a, b);
    // Words the locale finds equal keep a fixed order by their code units.
    return c != 0 ? c : QStringView(a).compare(QStringView(b));
}

void TIndexTypeList::SetBase(const TIndexTypeHolder &item, int /*level*/)
{
    // The sort compares items with this copy of the word, using the same order as Find. The level
    // is ignored, as there is a single sort key.
    m_base = item.rec.word;
}

int TIndexTypeList::CompareWithBase(const TIndexTypeHolder &item, int /*level*/) const
{
    return compare(item.rec.word, m_base);
}

int TIndexTypeList::Find(const QString &word) const
{
    // An 8-bit index holds Latin-1 words: the word is looked for as its 8-bit copy.
    const QString key = m_unicode ? word : QString::fromLatin1(word.toLatin1());
    // A binary search, so the list must already be sorted by compare. With 7 entries it looks at
    // index 3 first; an empty list starts with hi at -1 and gives -1 at once.
    int lo = 0;
    int hi = Count() - 1;
    while (lo <= hi) {
        MyYieldProcess();
        const int mid = lo + (hi - lo) / 2;
        const TIndexTypeHolder *h = Get(mid);
        if (!h)
            return -1;
        const int c = compare(h->rec.word, key);
        if (c == 0)
            return mid;
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

bool TIndexTypeList::SaveToStream(QIODevice &s) const
{
    if (!lx::writeLE(s, std::int32_t(Count())) || !lx::writeLE(s, flag))
        return false;
    // Each entry takes 40 bytes, of which TypeRecToBytes fills 36; the zeroed buffer keeps the
    // last four at 0. A missing entry is written as a default record so that the number of records
    // agrees with the count. Words are not saved.
    std::uint8_t b[40] = {};
    for (int i = 0; i < Count(); ++i) {
        const TIndexTypeHolder *h = Get(i);
        TypeRecToBytes(h ? h->rec : TIndexTypeRec{}, b);
        if (!lx::writeBytes(s, b, 40))
            return false;
    }
    return true;
}

bool TIndexTypeList::ReadFromStream(QIODevice &s)
{
    std::int32_t n = 0;
    // The size test comes before any record is added: a count of 3 needs 120 bytes. Records are
    // added to those already in the list, and their words stay empty.
    if (!lx::readLE(s, n) || n < 0 || !lx::readLE(s, flag) ||
        qint64(n) * 40 > lx::bytesRemaining(s))
        return false;
    std::uint8_t b[40];
    for (std::int32_t i = 0; i < n; ++i) {
        if (!lx::readBytes(s, b, 40))
            return false;
        Add(TypeRecFromBytes(b, int(lxindex::TypeBytes)));
    }
    return true;
}

int IndexTextSettingsLayout(std::int32_t firstOfBlock, std::int32_t headerLayoutField)
{
    // A first value of 0 or more decides alone, whatever the header says. Otherwise the header's
    // sign chooses: -1 with -1 gives 7, and -1 with 3 gives 5.
    if (firstOfBlock >= 0)
        return 0;
    return headerLayoutField < 0 ? 7 : 5;
}

bool IndexTextSettings(const std::uint8_t *block, int layout, const TTextsett_rec32 &current,
                       TTextsett_rec32 &out)
{
    static_assert(sizeof(TTextsett_rec32) == lxindex::TextSettingsBytes);
    const std::uint8_t *record = block + lxindex::TextSettings;
    const bool known = layout == 7 || layout == 5 || layout == 0;
    // The stored record counts as filled in when at least one of the 51 code units of its language
    // name is not zero. With an unknown layout the loop never runs and the current settings are
    // used.
    bool named = false;
    for (int i = 0; known && !named && i < 51; ++i)
        named = qFromLittleEndian<std::uint16_t>(record + lxindex::LanguageName + 2 * i) != 0;
    if (named) {
        // The bytes are copied straight over the structure, which is why its size is asserted
        // above.
        std::memcpy(&out, record, sizeof out);
        return true;
    }
    out = current;
    // In the fallback a limit of zero or less becomes the largest int32, so it does not act as a
    // limit of no texts. The false result tells the caller that the settings did not come from the
    // index.
    if (out.max_texts <= 0)
        out.max_texts = std::numeric_limits<std::int32_t>::max();
    return false;
}
