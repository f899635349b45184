#include "model/stats_unit.h"

#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/streams.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <cmath>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Stored versions before 11 kept names as 8-bit short strings.
constexpr int kAStringVersion = 11;

bool readName(QIODevice &s, int version, QString &name)
{
    if (version < kAStringVersion) {
        QByteArray bytes;
        if (!ReadShortString(s, bytes))
            return false;
        name = QString::fromLatin1(bytes);
        return true;
    }
    return ReadAString(s, name);
}

// Reads a record as the version stored it: the older 328-byte form keeps the fields of the
// current one as far as it reaches. False when the record fell short.
bool readRecord(QIODevice &s, int version, TOne_text_stats_rec &rec)
{
    rec.bytes.fill(0);
    const qint64 n = version < lxstats::ListVersion ? lxstats::OldRecordSize : lxstats::RecordSize;
    if (!lx::readBytes(s, rec.bytes.data(), n)) {
        rec.bytes.fill(0);
        return false;
    }
    if (rec.Int(lxstats::Basis) == 0) {
        TVocabler_settings_rec settings{};
        GetVocablerSettings(&settings);
        rec.SetInt(lxstats::Basis, settings.sttr_basis);
    }
    return true;
}

bool writeRecord(QIODevice &s, const TOne_text_stats_rec &rec)
{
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

std::int32_t TOne_text_stats_rec::LengthCount(int length) const
{
    return Int(lxstats::Lengths + 4 * std::clamp(length, 0, 50));
}

void TOne_text_stats_rec::AddToLengthCount(int length, std::int32_t n)
{
    const int at = lxstats::Lengths + 4 * std::clamp(length, 0, 50);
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
    return writeRecord(s, fdata) && WriteAString(s, fdata.file_name);
}

bool TLXBaseStatsEntry::ReadFromStream(QIODevice &s)
{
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
              return std::make_unique<TLXBaseStatsEntry>(list, h);
          },
          CurrentSignature(current_tool_var), listKind, gridAlternative)
{
    Overall_stats.file_name = lx::Res(u"_LXOverall");
    SetUnicode(true);
    SetTextFormat(lxformat::Unicode);
}

int TLXStatsList::AddText(const TOne_text_stats_rec &rec)
{
    auto e = std::make_unique<TLXBaseStatsEntry>(this, Holder());
    e->fdata = rec;
    const QFileInfo info(rec.file_name);
    QString folder = rec.file_name.contains(QLatin1Char('/')) ? info.path() : QString();
    while (folder.size() > 1 && folder.endsWith(QLatin1Char('/')))
        folder.chop(1);
    e->fdata.file_name = info.fileName();
    if (e->fdata.Double(lxstats::Date) == 0)
        e->fdata.SetDouble(lxstats::Date, double(QDate::currentDate().toJulianDay()));
    qsizetype at = folderlist.indexOf(folder);
    if (at < 0) {
        folderlist.append(folder);
        at = folderlist.size() - 1;
    }
    e->fdata.SetInt(lxstats::FolderIndex, std::int32_t(at));
    return Add(std::move(e));
}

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
    std::int64_t sum = 0;
    for (int i = 0; i < Count(); ++i) {
        if (const TLXBaseListObject *e = Get(i))
            sum += e->MainWordFrequency();
    }
    Overall_stats.SetInt(lxstats::Tokens, std::int32_t(std::min<std::int64_t>(
                                              sum, std::numeric_limits<std::int32_t>::max())));
}

namespace {

std::int32_t saturated(std::int64_t v)
{
    return std::int32_t(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                 std::numeric_limits<std::int32_t>::max()));
}

// Merges the count, mean and standard deviation at offset into a: the count summed, the mean
// weighted by the counts, the deviation pooled from both groups' squared deviations.
void MergedTextStats(TOne_text_stats_rec &a, const TOne_text_stats_rec &b, int offset)
{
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
        const double squares = std::max(0.0, n1 - 1) * s1 * s1 + std::max(0.0, n2 - 1) * s2 * s2 +
                               n1 * (m1 - mean) * (m1 - mean) + n2 * (m2 - mean) * (m2 - mean);
        sd = n > 1 ? std::sqrt(squares / (n - 1)) : 0;
    }
    a.SetInt(offset, saturated(std::int64_t(n1) + std::int64_t(n2)));
    a.SetSingle(offset + 4, float(mean));
    a.SetSingle(offset + 8, float(sd));
}

} // namespace

bool TLXStatsList::MergeWith(TLXStatsList &other, std::int32_t mergedTypes, std::int16_t basis,
                             std::int16_t otherBasis)
{
    ReportProgressShortMessage(
        lx::FormatRes(u"_LXVerbNoun", {lx::Res(u"_LXMerging"), lx::Res(u"_LXStatistics")}));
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
        rec.file_name = full;
        AddText(rec);
        known.insert(full);
    }

    TOne_text_stats_rec &a = Overall_stats;
    const TOne_text_stats_rec &b = other.Overall_stats;
    if (basis == otherBasis)
        MergedTextStats(a, b, lxstats::StandardisedCount);
    else
        a.SetSingle(lxstats::StandardisedMean, 0);
    const std::uint64_t size =
        std::uint64_t(std::uint32_t(a.Int(lxstats::Size))) + std::uint32_t(b.Int(lxstats::Size));
    a.SetInt(lxstats::Size,
             std::int32_t(std::uint32_t(std::min<std::uint64_t>(size, 0xFFFFFFFFu))));
    a.SetInt(lxstats::Types, mergedTypes);
    for (const int offset : {lxstats::FileTokens, lxstats::StopTokens, lxstats::StopTypes, 72})
        a.SetInt(offset, saturated(std::int64_t(a.Int(offset)) + b.Int(offset)));
    for (const int offset : {lxstats::Tokens, 12, 24, 36, 48})
        MergedTextStats(a, b, offset);
    for (int length = 0; length <= 50; ++length)
        a.AddToLengthCount(length, b.LengthCount(length));
    return true;
}

int TLXStatsList::OverallCount(TGrid_alternatives alt) const
{
    return Count() > 1 && alt == 8 ? 1 : 0;
}

void TLXStatsList::Clear()
{
    TLXEldestSister::Clear();
    folderlist.clear();
}

bool TLXStatsList::SaveToStream(QIODevice &s)
{
    SetVersionNumber(std::max(GetVersionNumber(), lxstats::ListVersion));
    if (!TLXEldestSister::SaveToStream(s) || !writeRecord(s, Overall_stats) ||
        !lx::writeLE<std::int32_t>(s, std::int32_t(folderlist.size())))
        return false;
    for (const QString &folder : std::as_const(folderlist)) {
        if (!WriteAString(s, folder))
            return false;
    }
    return WriteAString(s, Overall_stats.file_name);
}

bool TLXStatsList::ReadFromStream(QIODevice &s)
{
    Clear();
    try {
        if (!TLXEldestSister::ReadFromStream(s))
            return false;
        const int version = GetVersionNumber();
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
            folderlist.append(folder);
        }
        Overall_stats.file_name = caption;
        return readName(s, version, Overall_stats.file_name) && ok;
    } catch (const std::bad_alloc &) {
        return false;
    }
}
