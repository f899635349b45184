/*
 * Keeps a list of per-text statistics, each record a block of bytes reached by field offset,
 * beside one overall record. AddText splits a path into a file name and an index into a shared
 * folder list; searches, sorting and exports join the two again. NumericalData turns a record into
 * column values for the grid, while sorting mostly reads the fields directly. Saving writes
 * entries, overall record, folders and caption in an order that reading must follow. A separate
 * updater sets dates from a tab-separated list of names.
 */
#include "model/stats_unit.h"

#include "framework/chosenfilesbase_private.h"
#include "platform/files/file_tests.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"
#include "platform/system/paths.h"
#include "platform/system/safe_save.h"
#include "platform/text/dates.h"
#include "platform/text/text_lines.h"
#include "platform/text/text_loader.h"
#include "runtime/app_folder_names.h"
#include "runtime/search/char_classes.h"
#include "runtime/streams.h"

#include <QBuffer>
#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// The largest value of a signed 32-bit field; sums stop there and say so in the log.
std::int32_t saturatedField(std::int64_t v, const char *what)
{
    constexpr std::int64_t lo = std::numeric_limits<std::int32_t>::min();
    constexpr std::int64_t hi = std::numeric_limits<std::int32_t>::max();
    // A sum of 3,000,000,000 is logged and comes back as 2,147,483,647.
    if (v > hi || v < lo) {
        AddToLogFile(
            QStringLiteral("statistics: %1 stops at its field's limit").arg(QLatin1String(what)));
        return std::int32_t(std::clamp(v, lo, hi));
    }
    return std::int32_t(v);
}

// Stored versions before 11 kept names as 8-bit short strings.
constexpr int kAStringVersion = 11;

bool readName(QIODevice &s, int version, QString &name)
{
    if (version < kAStringVersion) {
        QByteArray bytes;
        if (!ReadShortString(s, bytes))
            return false;
        // Each stored byte becomes the character with the same code. If the read fails, name keeps
        // what it held.
        name = QString::fromLatin1(bytes);
        return true;
    }
    return ReadAString(s, name);
}

// Reads a record as the version stored it: the older 328-byte form keeps the fields of the
// current one as far as it reaches. False when the record fell short.
bool readRecord(QIODevice &s, int version, TOne_text_stats_rec &rec)
{
    // Clearing first matters for the older, shorter form: the fields beyond its end then read as
    // 0.
    rec.bytes.fill(0);
    const qint64 n = version < lxstats::ListVersion ? lxstats::OldRecordSize : lxstats::RecordSize;
    if (!lx::readBytes(s, rec.bytes.data(), n)) {
        // A record read in part is cleared, so no mixture of real and missing fields is left.
        rec.bytes.fill(0);
        return false;
    }
    // A record without a basis takes the one in the current settings, since NumericalData divides
    // the standardised figures by it and shows none for a basis of 0.
    if (rec.Int(lxstats::Basis) == 0) {
        TVocabler_settings_rec settings{};
        GetVocablerSettings(&settings);
        rec.SetInt(lxstats::Basis, settings.sttr_basis);
    }
    return true;
}

bool writeRecord(QIODevice &s, const TOne_text_stats_rec &rec)
{
    // The marker goes into a copy, leaving the caller's record as it is. Only the bytes are
    // written, at full current size; the file name is a separate member that callers write
    // themselves.
    TOne_text_stats_rec out = rec;
    out.SetInt(lxstats::Marker, lxstats::SentinelConst);
    return lx::writeBytes(s, out.bytes.data(), qint64(out.bytes.size()));
}

} // namespace

std::int32_t TOne_text_stats_rec::Int(int offset) const
{
    return lx::getInt32(bytes.data(), offset);
}

void TOne_text_stats_rec::SetInt(int offset, std::int32_t v)
{
    lx::putInt32(bytes.data(), offset, v);
}

// The bits are read as a little-endian integer and copied into the float, so neither the machine's
// byte order nor the alignment of the offset matters. The offset is not checked against the
// block's size.
float TOne_text_stats_rec::Single(int offset) const
{
    const std::uint32_t bits = qFromLittleEndian<std::uint32_t>(bytes.data() + offset);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void TOne_text_stats_rec::SetSingle(int offset, float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian<std::uint32_t>(bits, bytes.data() + offset);
}

double TOne_text_stats_rec::Double(int offset) const
{
    const std::uint64_t bits = qFromLittleEndian<std::uint64_t>(bytes.data() + offset);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

void TOne_text_stats_rec::SetDouble(int offset, double v)
{
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    qToLittleEndian<std::uint64_t>(bits, bytes.data() + offset);
}

// One four-byte counter for each length from 0 to 50: length 7 is at Lengths + 28. Longer words
// share the last counter, so 60 reads the counter for 50.
std::int32_t TOne_text_stats_rec::LengthCount(int length) const
{
    return Int(lxstats::Lengths + 4 * std::clamp(length, 0, 50));
}

void TOne_text_stats_rec::AddToLengthCount(int length, std::int32_t n)
{
    const int at = lxstats::Lengths + 4 * std::clamp(length, 0, 50);
    // Added in 64 bits so that the sum cannot wrap before it is clamped. Unlike saturatedField,
    // this stops at the limit without a log entry.
    const std::int64_t sum = std::int64_t(Int(at)) + n;
    SetInt(at, std::int32_t(std::clamp<std::int64_t>(sum, std::numeric_limits<std::int32_t>::min(),
                                                     std::numeric_limits<std::int32_t>::max())));
}

// ---------------------------------------------------------------------------------------------

TLXBaseStatsEntry::TLXBaseStatsEntry(TLXBaseDataClass *list, TLXBaseHolder *holder)
    : TLXBaseListObject(list, holder)
{
}

void TLXBaseStatsEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    fdata = {};
}

bool TLXBaseStatsEntry::SaveToStream(QIODevice &s) const
{
    // The name follows the record, and ReadFromStream takes them in the same order.
    return writeRecord(s, fdata) && WriteAString(s, fdata.file_name);
}

bool TLXBaseStatsEntry::ReadFromStream(QIODevice &s)
{
    // An entry does not store its version, so the owning list must know its own before its entries
    // are read. An entry without an owner is read as the current version.
    const int version = Owner() ? Owner()->GetVersionNumber() : lxstats::ListVersion;
    fdata = {};
    return readRecord(s, version, fdata) && readName(s, version, fdata.file_name);
}

// ---------------------------------------------------------------------------------------------

TLXStatsList::TLXStatsList(TLXBaseHolder *holder, TLantrovexList listKind,
                           TGrid_alternatives gridAlternative)
    : TLXEldestSister(
          holder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              // Entries the base list makes through this factory are of this type, and AddText
              // adds the same type; the static casts on Get in this class depend on that.
              return std::make_unique<TLXBaseStatsEntry>(list, h);
          },
          CurrentSignature(current_tool_var), listKind, gridAlternative)
{
    Overall_stats.file_name = lx::Res(u"_LXOverall");
    SetUnicode(true);
    SetTextFormat(lxformat::Unicode);
}

// Adds a text given by its full path and returns the result of Add. The path "texts/a/one.txt" is
// stored as the name "one.txt" and the index of "texts/a" in folderlist.
int TLXStatsList::AddText(const TOne_text_stats_rec &rec)
{
    auto e = std::make_unique<TLXBaseStatsEntry>(this, Holder());
    e->fdata = rec;
    const QFileInfo info(rec.file_name);
    // QFileInfo would give "." as the path of a bare name, so a name without a slash gets an empty
    // folder instead.
    QString folder = rec.file_name.contains(QLatin1Char('/')) ? info.path() : QString();
    // Trailing slashes go because joining adds one; the size test keeps a lone slash, the root
    // folder.
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    e->fdata.file_name = info.fileName();
    // A text without a date is given today's.
    if (e->fdata.Double(lxstats::Date) == 0)
        e->fdata.SetDouble(lxstats::Date, double(QDate::currentDate().toJulianDay()));
    // Each folder is stored once and shared by its texts. The empty folder gets an entry as well,
    // so the index is valid for bare names too.
    qsizetype at = folderlist.indexOf(folder);
    if (at < 0) {
        folderlist.append(folder);
        at = folderlist.size() - 1;
    }
    e->fdata.SetInt(lxstats::FolderIndex, std::int32_t(at));
    return Add(std::move(e));
}

// Here i counts entries, not grid rows. An empty place gives an empty string, and a missing or
// empty folder gives the bare name.
QString TLXStatsList::StatsRowFullFilename(int i) const
{
    const auto *e = static_cast<const TLXBaseStatsEntry *>(Get(i));
    if (!e)
        return {};
    const int folder = e->fdata.Int(lxstats::FolderIndex);
    if (folder < 0 || folder >= folderlist.size() || folderlist.at(folder).isEmpty())
        return e->fdata.file_name;
    return folderlist.at(folder) + QLatin1Char('/') + e->fdata.file_name;
}

void TLXStatsList::ComputeTotalWordStats()
{
    // Summed in 64 bits, so the total is capped once at the end and not wrapped on the way.
    std::int64_t sum = 0;
    for (int i = 0; i < Count(); ++i) {
        if (const TLXBaseListObject *e = Get(i))
            sum += e->MainWordFrequency();
    }
    Overall_stats.SetInt(lxstats::Tokens, saturatedField(sum, "the overall tokens"));
}

namespace {

std::int32_t saturated(std::int64_t v)
{
    return saturatedField(v, "a merged count");
}

// Merges the count, mean and standard deviation at offset into a: the count summed, the mean
// weighted by the counts, the deviation pooled from both groups' squared deviations.
void MergedTextStats(TOne_text_stats_rec &a, const TOne_text_stats_rec &b, int offset)
{
    // The three fields lie four bytes apart from offset. Counts 2 and 2 with means 1 and 3 and no
    // deviation give mean 2, squares 2 + 2 = 4 and a deviation of sqrt(4 / 3), about 1.15.
    const double n1 = a.Int(offset);
    const double n2 = b.Int(offset);
    const double m1 = a.Single(offset + 4);
    const double m2 = b.Single(offset + 4);
    const double s1 = a.Single(offset + 8);
    const double s2 = b.Single(offset + 8);
    const double n = n1 + n2;
    double mean = 0;
    double sd = 0;
    if (n > 0) {
        mean = (n1 * m1 + n2 * m2) / n;
        // An empty group would otherwise contribute minus one degree of freedom. The last two
        // terms add the distance of each group's mean from the joint one.
        const double squares = std::max(0.0, n1 - 1) * s1 * s1 + std::max(0.0, n2 - 1) * s2 * s2 +
                               n1 * (m1 - mean) * (m1 - mean) + n2 * (m2 - mean) * (m2 - mean);
        // A single item has no spread, and dividing by n - 1 would divide by 0.
        sd = n > 1 ? std::sqrt(squares / (n - 1)) : 0;
    }
    a.SetInt(offset, saturated(std::int64_t(n1) + std::int64_t(n2)));
    a.SetSingle(offset + 4, float(mean));
    a.SetSingle(offset + 8, float(sd));
}

} // namespace

// Adds the other list's texts that are not here yet, then joins its overall record into this one.
// The caller supplies the merged number of types because types found in both lists cannot simply
// be added up.
bool TLXStatsList::MergeWith(TLXStatsList &other, std::int32_t mergedTypes, std::int16_t basis,
                             std::int16_t otherBasis)
{
    ReportProgressShortMessage(
        lx::FormatRes(u"_LXVerbNoun", {lx::Res(u"_LXMerging"), lx::Res(u"_LXStatistics")}));
    // Texts are recognised by full path, so files of the same name in different folders stay
    // separate.
    QSet<QString> known;
    for (int i = 0; i < Count(); ++i)
        known.insert(StatsRowFullFilename(i));
    ThrottledYield yield;
    const int n = other.Count();
    for (int i = 0; i < n; ++i) {
        yield();
        if (i % 255 == 0)
            ReportProgressPercent(int(qint64(i) * 100 / n));
        const auto *e = static_cast<const TLXBaseStatsEntry *>(other.Get(i));
        if (!e)
            continue;
        const QString full = other.StatsRowFullFilename(i);
        if (known.contains(full))
            continue;
        TOne_text_stats_rec rec = e->fdata;
        // The full path goes back in because the other list's folder index means nothing here;
        // AddText splits it again and finds or adds the folder in this list.
        rec.file_name = full;
        AddText(rec);
        // Recorded at once, so a path that occurs twice in the other list is added only once.
        known.insert(full);
    }

    TOne_text_stats_rec &a = Overall_stats;
    const TOne_text_stats_rec &b = other.Overall_stats;
    // Means taken over different bases cannot be averaged, so the overall mean is set to 0.
    if (basis == otherBasis)
        MergedTextStats(a, b, lxstats::StandardisedCount);
    else
        a.SetSingle(lxstats::StandardisedMean, 0);
    // Sizes are unsigned values kept in signed fields. Going through uint32 first stops a size
    // above 2,147,483,647 from being widened as a negative number.
    const std::uint64_t size =
        std::uint64_t(std::uint32_t(a.Int(lxstats::Size))) + std::uint32_t(b.Int(lxstats::Size));
    if (size > 0xFFFFFFFFu)
        AddToLogFile(QStringLiteral("statistics: the overall size stops at its field's limit"));
    a.SetInt(lxstats::Size,
             std::int32_t(std::uint32_t(std::min<std::uint64_t>(size, 0xFFFFFFFFu))));
    a.SetInt(lxstats::Types, mergedTypes);
    for (const int offset : {lxstats::FileTokens, lxstats::StopTokens, lxstats::StopTypes, 72})
        a.SetInt(offset, saturated(std::int64_t(a.Int(offset)) + b.Int(offset)));
    // Each offset starts a group of count, mean and deviation, 12 bytes long.
    for (const int offset : {lxstats::Tokens, 12, 24, 36, 48})
        MergedTextStats(a, b, offset);
    for (int length = 0; length <= 50; ++length)
        a.AddToLengthCount(length, b.LengthCount(length));
    return true;
}

// The number of rows the overall record takes at the top of the grid, 1 or 0. The grid methods use
// it to get from a row to its entry.
int TLXStatsList::OverallCount(TGrid_alternatives alt) const
{
    return Count() > 1 && alt == 8 ? 1 : 0;
}

void TLXStatsList::Clear()
{
    TLXEldestSister::Clear();
    // The entries' indexes point into this list, so both are emptied together. Overall_stats is
    // left as it is.
    folderlist.clear();
}

bool TLXStatsList::SaveToStream(QIODevice &s)
{
    // Raised before anything is written, because records go out in the current size and a lower
    // stored version could make the reader expect the short form.
    SetVersionNumber(std::max(GetVersionNumber(), lxstats::ListVersion));
    if (!TLXEldestSister::SaveToStream(s) || !writeRecord(s, Overall_stats) ||
        !lx::writeLE<std::int32_t>(s, std::int32_t(folderlist.size())))
        return false;
    for (const QString &folder : std::as_const(folderlist)) {
        // The flag is true here and false in ReadFromStream, so a change on one side has to be
        // matched on the other.
        if (!WriteAString(s, ConvertedAppFolderInFilename(folder, true)))
            return false;
    }
    return WriteAString(s, Overall_stats.file_name);
}

// Replaces the list's contents with the stream's and returns false if any part falls short. After
// a failure some contents may remain, which ReadFromFile clears.
bool TLXStatsList::ReadFromStream(QIODevice &s)
{
    Clear();
    // Running out of memory, as a damaged length could cause, is reported as a failed read and not
    // thrown at the caller.
    try {
        if (!TLXEldestSister::ReadFromStream(s))
            return false;
        const int version = GetVersionNumber();
        // Resetting the record wipes its name as well, so the caption is kept aside and put back
        // before the stored one is read.
        const QString caption = Overall_stats.file_name;
        Overall_stats = {};
        // A short overall record fails the list, but what follows is still read.
        bool ok = readRecord(s, version, Overall_stats);
        std::int32_t folders = 0;
        // Every stored name takes at least one byte.
        if (!lx::readLE(s, folders) || folders < 0 || folders > lx::bytesRemaining(s))
            return false;
        for (std::int32_t i = 0; i < folders; ++i) {
            QString folder;
            if (!readName(s, version, folder))
                return false;
            // Folders must keep their stored order, since the entries already hold indexes into
            // it.
            folderlist.append(ConvertedAppFolderInFilename(folder, false));
        }
        Overall_stats.file_name = caption;
        // The name is read first and ok tested second, so the stream is read to the list's end
        // even after a short overall record.
        return readName(s, version, Overall_stats.file_name) && ok;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

std::pair<float, float> WordLengthMeanAndSD(const TOne_text_stats_rec &rec)
{
    // Works from the length counters, leaving out length 0. Two words of 2 letters and two of 4
    // give a total of 4, a mean of 12 / 4 = 3 and a deviation of sqrt(4 / 3), about 1.15. Words
    // above 50 letters count as 50.
    double total = 0;
    double weighted = 0;
    for (int l = 1; l <= 50; ++l) {
        total += rec.LengthCount(l);
        weighted += double(rec.LengthCount(l)) * l;
    }
    // With no words counted the division below would have no result, so both figures are 0.
    if (total < 1)
        return {0.0f, 0.0f};
    const float mean = float(weighted / total);
    double squares = 0;
    for (int l = 1; l <= 50; ++l)
        squares += double(rec.LengthCount(l)) * (double(mean) - l) * (double(mean) - l);
    const float sd = total > 1 && squares > 0 ? float(std::sqrt(squares / (total - 1))) : 0.0f;
    return {mean, sd};
}

TFileDateUpdater::TFileDateUpdater(CountEvent count, NameEvent name, SetDateEvent setDate)
    : m_count(std::move(count)), m_name(std::move(name)), m_setDate(std::move(setDate))
{
}

// Reads lines of a name, a tab and a date, and sets the date of each row whose name matches
// exactly. Returns how many dates were set, or -1 when the list cannot be read.
int TFileDateUpdater::HandleAFileList(const QString &fileListName)
{
    constexpr qint64 kMaxListBytes = qint64(64) << 20;
    QByteArray bytes;
    if (!lx::files::ReadFileBytes(fileListName, bytes, kMaxListBytes)) {
        AddToLogFile(QStringLiteral("file dates: cannot read the list ") + fileListName);
        return -1;
    }
    const QString text = lx::text::DecodeWholeText(bytes, 0);
    QHash<QString, int> rows;
    // Without a count callback no rows are known, so the name and date callbacks are not called
    // either.
    const int n = m_count ? m_count() : 0;
    for (int i = 0; i < n; ++i)
        rows.insert(m_name(i), i);
    int set = 0;
    ThrottledYield yield;
    for (const QStringView line : lx::text::LineViewsOf(text)) {
        yield();
        // The last tab is the divider, so a name may itself contain tabs. Lines with no tab, or
        // with nothing before it, are passed over.
        const qsizetype tab = line.lastIndexOf(u'\t');
        if (tab <= 0)
            continue;
        const auto row = rows.constFind(line.left(tab).toString());
        QDateTime when;
        if (row == rows.cend() || !lx::UserStrDateAndTimeParsed(line.mid(tab + 1).trimmed(), when))
            continue;
        m_setDate(*row, lx::DateTimeToJulianAddingConst(when));
        ++set;
    }
    return set;
}

// ---------------------------------------------------------------------------------------------

namespace {

// Letters A to Z compared without case, every other character by its code.
int CompareText(QStringView a, QStringView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        char16_t x = a[i].unicode();
        char16_t y = b[i].unicode();
        // Letters are compared as capitals: "a" (97) becomes 65. An underscore (95) therefore
        // sorts after all the letters.
        if (x >= u'a' && x <= u'z')
            x = char16_t(x - 32);
        if (y >= u'a' && y <= u'z')
            y = char16_t(y - 32);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // When one text begins with the other, the shorter sorts first: "text" before "text1".
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

template <typename T> int CompareValues(T a, T b)
{
    // Values that are neither less nor greater count as equal, which for floating-point values
    // includes NaN.
    return a < b ? -1 : (b < a ? 1 : 0);
}

// The sort key for column 7; a record without types gives 0 and avoids a division by zero.
float TokensPerType(const TOne_text_stats_rec &r)
{
    const std::int32_t types = r.Int(lxstats::Types);
    return types < 1 ? 0.0f : float(double(r.Int(lxstats::Tokens)) / types);
}

// part per cent or per million of total; 0 when total is 0 or below.
double ShareOf(double part, double total, bool perMillion)
{
    // A part of 250 in a total of 1,000 gives 25 per cent or 250,000 per million.
    return total > 0 ? part * (perMillion ? 1e6 : 100.0) / total : 0.0;
}

bool ShowsPerMillion()
{
    return GetDisplayWordsPerMillion();
}

TNumberDisplayAndSinglesRec NumberOf(double v, std::uint8_t kind = lxcell::Integer)
{
    TNumberDisplayAndSinglesRec r;
    // Stored as a float, so whole numbers above 16,777,216 may be rounded.
    r.value = float(v);
    r.display_kind = kind;
    return r;
}

QString DateAsDotted(double julian)
{
    const QDateTime when = lx::JulianToDateTimeRemovingConst(julian);
    // A value that gives no valid date shows as an empty text.
    return when.isValid() ? when.date().toString(QStringLiteral("yyyy.MM.dd")) : QString();
}

} // namespace

// The answer is for the row passed in, not necessarily for this entry. Note that NumericalData
// takes the column first.
TNumberDisplayAndSinglesRec TLXBaseStatsEntry::GetAValueAsSingle(int row, int column) const
{
    const auto *list = dynamic_cast<const TLXStatsList *>(Owner());
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TLXBaseStatsEntry::GetAWordAsString(int row, int column) const
{
    auto *list = dynamic_cast<TLXStatsList *>(Owner());
    if (!list)
        return {};
    // DrawgridDataRec takes the row by reference, so it is given a copy.
    int r = row;
    return list->DrawgridDataRec(column, r, list->GridAlternative()).text;
}

// The folder goes out as text in the outer record, while the index in the base record is -1.
// Without an owning statistics list, or with an index out of range, the folder text is left unset.
TChosenFileDetailsFullRec TLXBaseStatsEntry::DataAsChosenFileRec() const
{
    TChosenFileDetailsFullRec out;
    out.base.words = 0;
    out.base.version = 0;
    out.base.folder = -1;
    out.base.size = std::int64_t(std::uint32_t(fdata.Int(lxstats::Size)));
    out.base.wanted = 1;
    out.base.text_date = fdata.Double(lxstats::Date);
    out.base.name = fdata.file_name;
    if (const auto *list = dynamic_cast<const TLXStatsList *>(Owner())) {
        const int folder = fdata.Int(lxstats::FolderIndex);
        if (folder >= 0 && folder < list->folderlist.size())
            out.folder = list->folderlist.at(folder);
    }
    return out;
}

// ---------------------------------------------------------------------------------------------

const TLXBaseStatsEntry *TLXStatsList::StatsEntry(int i) const
{
    return static_cast<const TLXBaseStatsEntry *>(Get(i));
}

QString TLXStatsList::fullNameOf(const TLXBaseStatsEntry &e) const
{
    const int folder = e.fdata.Int(lxstats::FolderIndex);
    if (folder < 0 || folder >= folderlist.size() || folderlist.at(folder).isEmpty())
        return e.fdata.file_name;
    return folderlist.at(folder) + QLatin1Char('/') + e.fdata.file_name;
}

// Takes a grid row, not an entry index: when the overall record is shown it is row 0 and the texts
// follow. The pointer is to the list's own record, so it must not be kept beyond changes to the
// list.
const TOne_text_stats_rec *TLXStatsList::GridRecord(int row) const
{
    const int overall = OverallCount(GridAlternative());
    if (row >= 0 && row < overall)
        return &Overall_stats;
    const TLXBaseStatsEntry *e = StatsEntry(ConvertedForOverallCount(row, GridAlternative()));
    return e ? &e->fdata : nullptr;
}

bool TLXStatsList::StatsEntryRecordWithPath(int i, TOne_text_stats_rec &rec) const
{
    // Reset first, so a caller that ignores a false result does not see an earlier text's figures.
    rec = {};
    const TLXBaseStatsEntry *e = StatsEntry(i);
    if (!e)
        return false;
    rec = e->fdata;
    rec.file_name = fullNameOf(*e);
    return true;
}

double TLXStatsList::StatsEntryJulianDate(int i) const
{
    const TLXBaseStatsEntry *e = StatsEntry(i);
    return e ? e->fdata.Double(lxstats::Date) : 0.0;
}

std::int32_t TLXStatsList::TokensOfText(int i) const
{
    if (i < 0 || i >= Count())
        return 0;
    return std::int32_t(std::lround(NumericalData(3, i).value));
}

int TLXStatsList::TimelineWordCount(int i) const
{
    const TLXBaseStatsEntry *e = StatsEntry(i);
    return e ? e->fdata.Int(lxstats::FileTokens) : 0;
}

void TLXStatsList::ClearCentralityScores()
{
    for (int i = 0; i < Count(); ++i) {
        if (auto *e = static_cast<TLXBaseStatsEntry *>(Get(i))) {
            e->fdata.SetSingle(lxstats::CentralityMean, 0);
            e->fdata.SetSingle(lxstats::CentralitySD, 0);
        }
    }
}

std::pair<float, float> TLXStatsList::GetCentralityScores(int i) const
{
    const TLXBaseStatsEntry *e = StatsEntry(i);
    if (!e)
        return {0.0f, 0.0f};
    return {e->fdata.Single(lxstats::CentralityMean), e->fdata.Single(lxstats::CentralitySD)};
}

void TLXStatsList::SetCentralityScores(int i, float mean, float sd)
{
    if (auto *e = static_cast<TLXBaseStatsEntry *>(Get(i))) {
        e->fdata.SetSingle(lxstats::CentralityMean, mean);
        e->fdata.SetSingle(lxstats::CentralitySD, sd);
    }
}

// Changes how the same entries are shown and sorted, without touching their records. Alternative 9
// selects the file-name columns, and OverallCount is then 0, so the overall row disappears.
void TLXStatsList::ConvertToFilenamesList()
{
    ChangeListType(lxlist::FileNames);
    SetGridAlternative(9);
    GridHeadings().SetListType(lxlist::FileNames);
    GridHeadings().LoadStandardSet(lxlist::FileNames);
}

QStringList TLXStatsList::AllFilenamesASList() const
{
    QStringList out;
    out.reserve(Count());
    // An empty place adds an empty string, which keeps positions in the result equal to entry
    // indexes.
    for (int i = 0; i < Count(); ++i)
        out.append(StatsRowFullFilename(i));
    return out;
}

bool TLXStatsList::BuildLXFileDetails(TSharedChosenFilesClass *chosen) const
{
    if (!chosen)
        return false;
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        const TLXBaseStatsEntry *e = StatsEntry(i);
        if (!e)
            continue;
        const TChosenFileDetailsFullRec rec = e->DataAsChosenFileRec();
        // The first refusal ends the work, and the files added before it stay in the chosen list.
        if (!chosen->AddIfNotInAlready(rec.base, rec.folder))
            return false;
    }
    return true;
}

// Takes the stop-listed words off the overall counts. The counts are reduced by each call while
// the two stop-list fields are replaced, so calling twice with the same figures subtracts them
// twice.
void TLXStatsList::SetStopListInfo(std::int32_t types, std::int32_t tokens,
                                   const std::array<std::int32_t, 51> &counts)
{
    TOne_text_stats_rec &o = Overall_stats;
    auto takeOff = [](std::int32_t have, std::int32_t off) {
        // The difference stays within 0 and the field's limit: 10 less 12 gives 0.
        return std::int32_t(std::clamp<std::int64_t>(std::int64_t(have) - off, 0,
                                                     std::numeric_limits<std::int32_t>::max()));
    };
    o.SetInt(lxstats::Types, takeOff(o.Int(lxstats::Types), types));
    o.SetInt(lxstats::Tokens, takeOff(o.Int(lxstats::Tokens), tokens));
    for (int k = 0; k <= 50; ++k) {
        const int at = lxstats::Lengths + 4 * k;
        o.SetInt(at, takeOff(o.Int(at), counts[size_t(k)]));
    }
    o.SetInt(lxstats::StopTokens, tokens);
    o.SetInt(lxstats::StopTypes, types);
}

void TLXStatsList::DateAllFromFileList(const QString &fileListName)
{
    TFileDateUpdater updater([this] { return Count(); },
                             [this](int i) { return StatsRowFullFilename(i); },
                             [this](int i, double julian) {
                                 if (auto *e = static_cast<TLXBaseStatsEntry *>(Get(i)))
                                     e->fdata.SetDouble(lxstats::Date, julian);
                             });
    if (!lx::files::FileExists(fileListName))
        return;
    // A list that could be read marks the statistics as edited even when none of its lines
    // matched; -1 leaves them unmarked.
    if (updater.HandleAFileList(fileListName) >= 0)
        AddModification(lxmod::Edited);
}

void TLXStatsList::ReReadFileDates()
{
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        auto *e = static_cast<TLXBaseStatsEntry *>(Get(i));
        if (!e)
            continue;
        const QString name = fullNameOf(*e);
        // A file that cannot be found keeps the date it had.
        if (!DriveAndFileExist(name))
            continue;
        e->fdata.SetDouble(lxstats::Date,
                           lx::DateTimeToJulianAddingConst(QFileInfo(name).lastModified()));
    }
    AddModification(lxmod::Edited);
}

// Replaces the first occurrence in each file name or, with inFolders, in each folder, ignoring
// case. One changed folder alters the path of all its texts but counts once in the result.
int TLXStatsList::DoAFilenameSearchAndReplace(const QString &search, const QString &replace,
                                              bool inFolders)
{
    if (search.isEmpty())
        return 0;
    // The capitals keep each character's position, so a place found in them can be used to cut the
    // original. Replacing "old" by "new" turns "Old/old.txt" into "new/old.txt".
    const QString upperSearch = lxsearch::UpperKeepingPositions(search);
    auto replaced = [&](QString &item) {
        const qsizetype at = lxsearch::UpperKeepingPositions(item).indexOf(upperSearch);
        if (at < 0)
            return false;
        item = item.left(at) + replace + item.mid(at + search.size());
        return true;
    };
    ThrottledYield yield;
    int changed = 0;
    const int n = inFolders ? int(folderlist.size()) : Count();
    for (int i = 0; i < n; ++i) {
        yield();
        // The loop is not entered when n is 0, so this does not divide by zero.
        ReportProgressPercent(int(qint64(i) * 100 / n));
        if (inFolders) {
            if (replaced(folderlist[i]))
                ++changed;
        } else if (auto *e = static_cast<TLXBaseStatsEntry *>(Get(i))) {
            if (replaced(e->fdata.file_name))
                ++changed;
        }
    }
    if (changed > 0)
        AddModification(lxmod::Edited);
    return changed;
}

// Marks each record with whether its file is there and returns how many are. What is learnt about
// a folder is kept by index, so once it proves missing its other texts are not looked for on disk.
int TLXStatsList::FilesStillExisting() const
{
    QSet<int> missingFolders;
    QSet<int> presentFolders;
    int found = 0;
    ThrottledYield yield;
    for (int i = 0; i < Count(); ++i) {
        yield();
        auto *e = static_cast<TLXBaseStatsEntry *>(Get(i));
        if (!e)
            continue;
        const int folder = e->fdata.Int(lxstats::FolderIndex);
        bool exists = false;
        if (!missingFolders.contains(folder)) {
            exists = DriveAndFileExist(fullNameOf(*e));
            if (!exists && !presentFolders.contains(folder)) {
                // Only a named folder can be set down as missing. Texts without one go on being
                // tested singly.
                const bool hasFolder =
                    folder >= 0 && folder < folderlist.size() && !folderlist.at(folder).isEmpty();
                if (hasFolder && !lx::files::DirExists(folderlist.at(folder)))
                    missingFolders.insert(folder);
                else
                    presentFolders.insert(folder);
            } else if (exists) {
                presentFolders.insert(folder);
            }
        }
        // The result stays in the record itself, so it is written out when the list is saved.
        e->fdata.bytes[lxstats::Found] = exists ? 1 : 0;
        if (exists)
            ++found;
    }
    return found;
}

// Gives the value and display kind of a grid cell. Columns 13 to 24 are four groups of count, mean
// and deviation, and 28 to 77 are the words of 1 to 50 letters. CompareWithBase follows the same
// numbering for these, so change both together.
TNumberDisplayAndSinglesRec TLXStatsList::NumericalData(int column, int row) const
{
    const TOne_text_stats_rec *rec = GridRecord(row);
    if (!rec)
        return NumberOf(lxcell::NotApplicable);
    const TOne_text_stats_rec &r = *rec;
    const std::int32_t basis = r.Int(lxstats::Basis);
    const bool ppm = ShowsPerMillion();
    const std::uint8_t shareKind = ppm ? lxcell::PerMillion : lxcell::Percent;
    switch (column) {
    case 0:
        return NumberOf(row + 1);
    case 1:
        return NumberOf(lxcell::NotApplicable);
    case 2:
        return NumberOf(double(std::uint32_t(r.Int(lxstats::Size))));
    case 3:
        return NumberOf(r.Int(lxstats::FileTokens));
    case 4:
        return NumberOf(r.Int(lxstats::Tokens));
    case 5:
        return NumberOf(r.Int(lxstats::RecountedTokens));
    case 6:
        return NumberOf(r.Int(lxstats::Types));
    case 7: {
        const std::int32_t tokens = r.Int(lxstats::Tokens);
        // With no tokens there is no ratio to give, which is shown as not applicable and not as 0.
        if (tokens == 0)
            return NumberOf(lxcell::NotApplicable);
        TNumberDisplayAndSinglesRec out =
            NumberOf(ShareOf(r.Int(lxstats::Types), tokens, ppm), shareKind);
        out.label = lx::Res(u"_LXTokens");
        out.number = tokens;
        out.total = r.Int(lxstats::Types);
        return out;
    }
    case 8:
        // The mean is a number of types per basis tokens: 420 with basis 1,000 shows as 42 per
        // cent.
        if (basis <= 0)
            return NumberOf(lxcell::NotApplicable);
        return NumberOf(ShareOf(r.Single(lxstats::StandardisedMean), basis, ppm), shareKind);
    case 9:
        if (basis <= 0)
            return NumberOf(lxcell::NotApplicable);
        // The deviation is scaled to per cent even when shares are shown per million: 30 with
        // basis 1,000 gives 3.
        return NumberOf(double(r.Single(lxstats::StandardisedSD)) * 100.0 / basis, lxcell::Decimal);
    case 10:
        return NumberOf(basis);
    case 11:
        return NumberOf(WordLengthMeanAndSD(r).first, lxcell::Decimal);
    case 12:
        return NumberOf(WordLengthMeanAndSD(r).second, lxcell::Decimal);
    case 25:
        return NumberOf(r.Int(lxstats::Offset72));
    case 26:
        return NumberOf(r.Int(lxstats::StopTokens));
    case 27:
        return NumberOf(r.Int(lxstats::StopTypes));
    default:
        break;
    }
    if (column >= 13 && column <= 24) {
        // Column 17 gives (17 - 13) / 3 = 1, the second group, and remainder 1, its mean four
        // bytes in.
        const int at = lxstats::TextUnits + 12 * ((column - 13) / 3);
        switch ((column - 13) % 3) {
        case 0:
            return NumberOf(r.Int(at));
        case 1:
            return NumberOf(r.Single(at + 4), lxcell::Decimal);
        default:
            return NumberOf(r.Single(at + 8), lxcell::Decimal);
        }
    }
    // Column 28 holds words of one letter and column 77 the counter for 50, which longer words
    // share.
    if (column >= 28 && column <= 77)
        return NumberOf(r.LengthCount(column - 27));
    return NumberOf(lxcell::NotApplicable);
}

// Builds the cell for a grid row in the given alternative. NumericalData goes by the list's
// current alternative, so alt has to agree with it for both to mean the same row.
TGrid_data_rec TLXStatsList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec cell;
    cell.column = column;
    cell.row = row;
    const int overall = OverallCount(alt);
    const bool overallRow = row >= 0 && row < overall;
    const int i = row - overall;
    const TLXBaseStatsEntry *e = overallRow ? nullptr : StatsEntry(i);
    if (!overallRow && !e) {
        cell.no_value = true;
        return cell;
    }
    // The overall row exists only in alternative 8, so from here e points to an entry.
    if (alt == 9) {
        cell.file_status = 1;
        switch (column) {
        case 0:
            cell.text = QString::number(row + 1);
            break;
        case 1:
            cell.text = StatsRowFullFilename(i);
            // The disk is asked each time this cell is built; 1 means the file was found and 2
            // that it was not.
            cell.file_status = DriveAndFileExist(cell.text) ? 1 : 2;
            break;
        case 2:
            cell.value = e->fdata.Int(lxstats::FileTokens);
            cell.text = QString::number(e->fdata.Int(lxstats::FileTokens));
            break;
        case 3:
            cell.julian_date = e->fdata.Double(lxstats::Date);
            cell.text = DateAsDotted(cell.julian_date);
            break;
        default:
            break;
        }
        return cell;
    }
    if (column == 1) {
        cell.text = overallRow ? Overall_stats.file_name : e->fdata.file_name;
        cell.is_main_word_column = true;
        return cell;
    }
    if (column == 0) {
        // Texts are numbered from 1 below the overall row, which has no number.
        cell.text = overallRow ? QString() : QString::number(i + 1);
        return cell;
    }
    const TNumberDisplayAndSinglesRec n = NumericalData(column, row);
    cell.value = n.value;
    cell.display_kind = n.display_kind;
    CheckForDontShowConstAndDecimals(cell, OneGridHeading(column, alt));
    return cell;
}

TGrid_head32 TLXStatsList::OneGridHeading(int column, TGrid_alternatives alt) const
{
    if (alt == 9)
        return CopyOfBaseHeadings(lxlist::FileNames).GetDatum(column);
    return TLXEldestSister::OneGridHeading(column, alt);
}

bool TLXStatsList::IsEmptyDataColumn(int column) const
{
    if (TLXEldestSister::IsEmptyDataColumn(column))
        return true;
    if (column <= 1)
        return false;
    const int rows = Count() + OverallCount(GridAlternative());
    for (int row = 0; row < rows; ++row) {
        // Only a value above 0 counts as data, so a column of zeros is empty. An empty column
        // costs a pass over all the rows.
        if (NumericalData(column, row).value > 0)
            return false;
    }
    return true;
}

void TLXStatsList::SetBase(const TLXBaseListObject &entry, int level)
{
    TLXEldestSister::SetBase(entry, level);
    if (level < 0 || level >= int(base_one_stats_rec.size()))
        return;
    TOne_text_stats_rec &b = base_one_stats_rec[size_t(level)];
    const auto &e = static_cast<const TLXBaseStatsEntry &>(entry);
    b = e.fdata;
    // The copy holds the full path, so CompareWithBase has to join only the other entry's name.
    // SetBase must run for a level before entries are compared with it.
    b.file_name = fullNameOf(e);
}

// Negative when the entry sorts before the base set for this level, positive when after, 0 when
// equal or when the level has no base. Columns without a rule here go to the base class.
int TLXStatsList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    if (level < 0 || level >= int(base_one_stats_rec.size()))
        return 0;
    const TOne_text_stats_rec &b = base_one_stats_rec[size_t(level)];
    const auto &e = static_cast<const TLXBaseStatsEntry &>(entry);
    const TOne_text_stats_rec &a = e.fdata;
    const int column = SortBlock().levels[level].column;
    if (GridAlternative() == 9) {
        switch (column) {
        case 0:
        case 1:
            return CompareText(fullNameOf(e), b.file_name);
        case 2:
            return CompareValues(a.Int(lxstats::FileTokens), b.Int(lxstats::FileTokens));
        case 3:
            return CompareValues(a.Double(lxstats::Date), b.Double(lxstats::Date));
        default:
            return TLXEldestSister::CompareWithBase(entry, level);
        }
    }
    switch (column) {
    case 1:
    case 10:
        return CompareText(fullNameOf(e), b.file_name);
    case 2:
        // Compared as unsigned, or sizes above 2,147,483,647 would sort as negative.
        return CompareValues(std::uint32_t(a.Int(lxstats::Size)),
                             std::uint32_t(b.Int(lxstats::Size)));
    case 3:
        return CompareValues(a.Int(lxstats::FileTokens), b.Int(lxstats::FileTokens));
    case 6:
        return CompareValues(a.Int(lxstats::Types), b.Int(lxstats::Types));
    case 7:
        // The key is tokens per type, the inverse of the share shown: 1,000 tokens and 250 types
        // give a key of 4 against 25 per cent, so a higher key goes with a lower share.
        return CompareValues(TokensPerType(a), TokensPerType(b));
    case 8:
        return CompareValues(a.Single(lxstats::StandardisedMean),
                             b.Single(lxstats::StandardisedMean));
    case 11:
        // Worked out from the 50 counters for both records at each comparison, which makes this a
        // costlier column to sort.
        return CompareValues(WordLengthMeanAndSD(a).first, WordLengthMeanAndSD(b).first);
    case 12:
        return CompareValues(WordLengthMeanAndSD(a).second, WordLengthMeanAndSD(b).second);
    default:
        break;
    }
    if (column >= 13 && column <= 24) {
        const int at = lxstats::TextUnits + 12 * ((column - 13) / 3);
        switch ((column - 13) % 3) {
        case 0:
            return CompareValues(a.Int(at), b.Int(at));
        case 1:
            return CompareValues(a.Single(at + 4), b.Single(at + 4));
        default:
            return CompareValues(a.Single(at + 8), b.Single(at + 8));
        }
    }
    if (column >= 28 && column <= 77)
        return CompareValues(a.LengthCount(column - 27), b.LengthCount(column - 27));
    return TLXEldestSister::CompareWithBase(entry, level);
}

// Goes through the entries in order and returns the first whose full path equals the word, so a
// bare file name does not find a text that has a folder. Ignoring case covers only A to Z.
int TLXStatsList::Find_Word(const QString &word, bool ignoreCase) const
{
    for (int i = 0; i < Count(); ++i) {
        const TLXBaseStatsEntry *e = StatsEntry(i);
        if (!e)
            continue;
        const QString full = fullNameOf(*e);
        if (ignoreCase ? CompareText(full, word) == 0 : full == word)
            return i;
    }
    return -1;
}

// Tests one entry and returns its index or -1. With hash set, "19##" matches "news_1987.txt" from
// position 5 when neither end is anchored.
int TLXStatsList::Find_PosWord(const QString &pattern, bool ignoreCase, bool anchoredStart,
                               bool anchoredEnd, bool hash, int index) const
{
    const TLXBaseStatsEntry *e = StatsEntry(index);
    if (!e || pattern.isEmpty())
        return -1;
    const QString name = fullNameOf(*e);
    const qsizetype n = pattern.size();
    // Besides settling the answer early, this keeps the start positions below from going negative
    // and matchesAt from reading past the name.
    if (name.size() < n)
        return -1;
    auto unitMatches = [&](QChar c, QChar p) {
        // A "#" then stands for a digit only and no longer matches a "#" in the name.
        if (hash && p == u'#')
            return c.isDigit();
        if (!ignoreCase)
            return c == p;
        return CompareText(QStringView(&c, 1), QStringView(&p, 1)) == 0;
    };
    auto matchesAt = [&](qsizetype at) {
        for (qsizetype k = 0; k < n; ++k) {
            if (!unitMatches(name[at + k], pattern[k]))
                return false;
        }
        return true;
    };
    // Anchored at both ends the lengths must agree as well, otherwise a longer name would pass on
    // its beginning.
    if (anchoredStart && anchoredEnd)
        return name.size() == n && matchesAt(0) ? index : -1;
    if (anchoredStart)
        return matchesAt(0) ? index : -1;
    if (anchoredEnd)
        return matchesAt(name.size() - n) ? index : -1;
    for (qsizetype at = 0; at + n <= name.size(); ++at) {
        if (matchesAt(at))
            return index;
    }
    return -1;
}

// The text's folder stays in folderlist: taking it out would shift the indexes held by the other
// entries.
void TLXStatsList::Remove(int i)
{
    if (i < 0 || i >= Count())
        return;
    TLXEldestSister::Remove(i);
}

bool TLXStatsList::SaveToFile(const QString &fileName)
{
    return lx::SaveFileAtomically(fileName, [this](QIODevice &f) {
        // The signature is made from the current tool and the list kind, and ReadFromFile refuses
        // a file where either differs.
        TCheckSignature h{};
        h.signature = CurrentSignature(current_tool_var);
        SetListSignature(h, lxlist::TextStatistics);
        return WriteCheckSignature(f, h) && SaveToStream(f);
    });
}

bool TLXStatsList::ReadFromFile(const QString &fileName)
{
    QFile f(fileName);
    if (!lx::files::FileExists(fileName) || !f.open(QIODevice::ReadOnly))
        return false;
    // Reading from a mapping of the file spares a device call per field.
    uchar *mapped = f.size() > 0 ? f.map(0, f.size()) : nullptr;
    QByteArray raw;
    QBuffer buffer;
    QIODevice *in = &f;
    if (mapped) {
        // The array refers to the mapping without copying it. The file is declared before the
        // array and the buffer, so it outlives both and the mapping holds while they are in use.
        raw = QByteArray::fromRawData(reinterpret_cast<const char *>(mapped), f.size());
        buffer.setBuffer(&raw);
        if (buffer.open(QIODevice::ReadOnly))
            in = &buffer;
    }
    TCheckSignature h{};
    if (!ReadCheckSignature(*in, h) || h.signature != CurrentSignature(current_tool_var) ||
        DiskFileType(h) != lxlist::TextStatistics)
        return false;
    const bool ok = ReadFromStream(*in);
    // A failed read leaves no half-filled list of texts and folders behind.
    if (!ok)
        Clear();
    return ok;
}
