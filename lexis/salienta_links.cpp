/*
 * Finds which key words occur near each other in the study text and keeps the findings in two
 * sortable grid lists, one of linked words and one of two-word clusters. ComputeSLLinksOfSettings
 * refreshes the link settings and calls ComputeSLLinks, which reads hit positions from the plot
 * list, counts pairs within the span, then filters and sorts both lists. A link entry stores the
 * numbers of its partners, not their words, so the link list needs its plot list, with the entry
 * numbers unchanged, to show them. Entries write and read themselves field by field, and the older
 * file layout is recognised through the plot list's reliability flag.
 */
#include "lexis/salienta_links.h"

#include "framework/lantro_minimal_progress.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/multi_longint_list.h"
#include "runtime/streams.h"

#include <QMap>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Sort systems of the link list.
constexpr std::uint8_t kSLLinkSortWord = 0;
constexpr std::uint8_t kSLLinkSortHits = 1;
constexpr std::uint8_t kSLLinkSortLinkedCount = 2;
constexpr std::uint8_t kSLLinkSortFirstLinked = 3;
constexpr std::uint8_t kSLLinkSortCategory = 4;
// Sort systems of the cluster list.
constexpr std::uint8_t kSLClusterSortText = 0;
constexpr std::uint8_t kSLClusterSortFreq = 1;
constexpr std::uint8_t kSLClusterSortCategory = 2;

// Takes 64-bit values so that both 32-bit hit counts and container sizes can be passed, and
// compares instead of subtracting, which could overflow.
int compareSLLinkNumbers(std::int64_t a, std::int64_t b)
{
    return a < b ? -1 : a > b ? 1 : 0;
}

// Both list constructors call this; the once-flag makes the registration of the two heading sets
// happen a single time, even with several holders or threads.
void registerSLLinkHeadings()
{
    static std::once_flag once;
    std::call_once(once, [] {
        constexpr std::uint8_t text = 0;
        constexpr std::uint8_t number = 1;
        RegisterBaseHeadings(lxslink::LinkListKind, [](std::uint8_t) {
            return QList<TGrid_head32>{GridHeading(lx::Res(u"_LXN"), number, 40),
                                       GridHeading(lx::Res(u"_LXWord"), text, 150),
                                       GridHeading(lx::Res(u"_LXLinks"), number),
                                       GridHeading(lx::Res(u"_LXHits"), number),
                                       GridHeading(lx::Res(u"_LXSalientas"), text, 300)};
        });
        RegisterBaseHeadings(lxslink::ClusterListKind, [](std::uint8_t) {
            return QList<TGrid_head32>{GridHeading(lx::Res(u"_LXN"), number, 40),
                                       GridHeading(lx::Res(u"_LXClusters"), text, 250),
                                       GridHeading(lx::Res(u"_LXFreq"), number)};
        });
    });
}

std::int32_t slLinkSettingAt(const TLX_salienta_settings_type32 &settings, int offset)
{
    return lx::getInt32(&settings, offset);
}

// Items of the stream that cannot fit in what remains are damage.
bool slLinkCountFits(const QIODevice &s, std::int32_t n, qint64 itemBytes)
{
    // The product is taken in 64 bits, so a count near the int32 maximum cannot wrap. Callers test
    // this before resizing, which keeps a damaged count from asking for gigabytes of memory.
    return n >= 0 && qint64(n) * itemBytes <= lx::bytesRemaining(s);
}

} // namespace

TSLLinkEntry::TSLLinkEntry(TLXBaseDataClass *list, TLXBaseHolder *holder, TSLLink_entry_rec rec)
    : TLXBaseListObject(list, holder), data(std::move(rec))
{
}

// An entry whose owner is missing or is not a TLXSister counts as Unicode. Saving and reading both
// ask here, so the list's text format has to be the same in both for the word to be read back
// correctly.
bool TSLLinkEntry::unicode() const
{
    const auto *list = dynamic_cast<const TLXSister *>(Owner());
    return !list || list->GetTextFormat() == lxformat::Unicode;
}

void TSLLinkEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = TSLLink_entry_rec{};
}

// The list does the work, with the arguments in the other order (column, then row); without an
// owner the default value comes back.
TNumberDisplayAndSinglesRec TSLLinkEntry::GetAValueAsSingle(int row, int column) const
{
    const TLXBaseDataClass *list = Owner();
    return list ? list->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TSLLinkEntry::GetAWordAsString(int, int column) const
{
    return column == lxslink::Word ? data.w : QString();
}

void TSLLinkEntry::SetAWordAsString(int, int column, const QString &text)
{
    // In an 8-bit list the text makes a round trip through Latin-1, so characters it cannot hold
    // are lost here already and the word in memory matches what such a list can store.
    if (column == lxslink::Word)
        data.w = unicode() ? text : QString::fromLatin1(text.toLatin1());
}

// Writes the hits, the word, the number of links and then the links as one block of memory.
// Running out of memory is reported as false, like a failed write.
bool TSLLinkEntry::SaveToStream(QIODevice &s) const
{
    try {
        // Stored negative; the int32 minimum has no positive counterpart and stands nearest.
        const std::int32_t magnitude = data.hits >= 0
                                           ? data.hits
                                           : (data.hits == std::numeric_limits<std::int32_t>::min()
                                                  ? std::numeric_limits<std::int32_t>::max()
                                                  : -data.hits);
        // 12 hits are stored as -12. The magnitude is at most the int32 maximum, so this negation
        // cannot overflow, and ReadFromStream takes the absolute value to get 12 back.
        const std::int32_t hits = -magnitude;
        const auto n = std::int32_t(data.linked_words_info.size());
        // The reader counts 8 bytes for each link, so TSLLinkEntryLinkedInfoRec has to stay two
        // 32-bit fields without padding, or saved files can no longer be read.
        return lx::writeLE(s, hits) && WriteUnknownLengthPointer(s, data.w, unicode()) &&
               lx::writeLE(s, n) &&
               (n == 0 || lx::writeBytes(s, data.linked_words_info.constData(),
                                         qint64(n) * qint64(sizeof(TSLLinkEntryLinkedInfoRec))));
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// Starts from an empty record and reads in the order SaveToStream writes. After a false result the
// record may be partly filled.
bool TSLLinkEntry::ReadFromStream(QIODevice &s)
{
    try {
        data = TSLLink_entry_rec{};
        std::int32_t hits = 0;
        std::int32_t n = 0;
        // The int32 minimum is refused because std::abs below has no result for it; SaveToStream
        // does not write that value.
        if (!lx::readLE(s, hits) || hits == std::numeric_limits<std::int32_t>::min() ||
            !ReadUnknownLengthPointer(s, data.w, unicode()) || !lx::readLE(s, n))
            return false;
        const auto *list = dynamic_cast<const TSLLinkList *>(Owner());
        // The flag belongs to the plot list, so that must be set before the links are read.
        // Without an owner or a plot list the present layout of number and count pairs is assumed.
        const bool reliable = !list || !list->fPlots || list->fPlots->reliable_Sllink_numbers;
        if (reliable) {
            if (!slLinkCountFits(s, n, 8))
                return false;
            data.linked_words_info.resize(n);
            if (n > 0 && !lx::readBytes(s, data.linked_words_info.data(), qint64(n) * 8))
                return false;
        } else {
            // The older layout: the key words' numbers, then (after negative hits) their
            // counts, as two arrays.
            const qint64 arrays = hits < 0 ? 2 : 1;
            // With negative hits there are two arrays and each link needs 8 bytes; otherwise only
            // the numbers are there, at 4 bytes each.
            if (!slLinkCountFits(s, n, 4 * arrays))
                return false;
            data.linked_words_info.resize(n);
            for (std::int32_t k = 0; k < n; ++k)
                if (!lx::readLE(s, data.linked_words_info[k].link_wordtype_nums_1based))
                    return false;
            for (std::int32_t k = 0; k < n && arrays == 2; ++k)
                if (!lx::readLE(s, data.linked_words_info[k].freq))
                    return false;
        }
        data.hits = std::abs(hits);
        return true;
    } catch (const std::bad_alloc &) {
        return false;
    }
}

// The factory passed to the base makes empty link entries for it. The plot list is only pointed
// to, not owned, and has to outlive this list's use of it.
TSLLinkList::TSLLinkList(TLXBaseHolder *holder, TLXEldestSister *eldest, std::int32_t toolSignature,
                         TSLPlotList *plots)
    : TLXYoungerSister(
          holder, eldest,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TSLLinkEntry>(list, h);
          },
          toolSignature, lxslink::LinkListKind, lxslink::LinkGridAlternative),
      fPlots(plots)
{
    registerSLLinkHeadings();
    // The class name is spelled out because virtual dispatch in a constructor does not reach
    // further derived classes; the call says plainly which version runs.
    TSLLinkList::SetSortSettingsToDefault(true);
}

// Null when the row holds no link entry, which is why the callers here test the result before
// using it.
TSLLinkEntry *TSLLinkList::Entry(int i) const
{
    return dynamic_cast<TSLLinkEntry *>(Get(i));
}

// A missing row gives an empty record, so nothing from an earlier call is left in rec.
void TSLLinkList::LinkData(int row, TSLLink_entry_rec &rec) const
{
    const TSLLinkEntry *e = Entry(row);
    rec = e ? e->data : TSLLink_entry_rec{};
}

// Turns the stored numbers into words, in the stored order and joined by commas. Numbers outside 1
// to the plot count, and numbers no plot row carries, are left out.
QString TSLLinkList::LinkedWordsText(const TSLLink_entry_rec &rec) const
{
    QStringList words;
    if (!fPlots)
        return {};
    for (const TSLLinkEntryLinkedInfoRec &item : rec.linked_words_info) {
        if (item.link_wordtype_nums_1based < 1 || item.link_wordtype_nums_1based > fPlots->Count())
            continue;
        // The number is matched against each row's own entry number, not used as an index, so the
        // right word is found even when the plot list is in another order.
        for (int i = 0; i < fPlots->Count(); ++i) {
            const TSLPlotEntry *e = fPlots->Entry(i);
            if (e && e->data.fixed.wd_entry_number == item.link_wordtype_nums_1based) {
                words.append(e->data.w);
                break;
            }
        }
    }
    return words.join(u',');
}

// The base call comes first and receives row by reference, so the entry is looked up with whatever
// row the base leaves there.
TGrid_data_rec TSLLinkList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec cell = TLXYoungerSister::DrawgridDataRec(column, row, alt);
    const TSLLinkEntry *e = Entry(row);
    if (!e)
        return cell;
    switch (column) {
    case lxslink::Word:
        cell.text = e->data.w;
        break;
    case lxslink::LinkedWords:
        cell.text = LinkedWordsText(e->data);
        break;
    default:
        // Columns past the linked words are category columns and take text; the remaining ones are
        // numbers and go through NumericalData.
        if (column > lxslink::LinkedWords) {
            cell.text = e->GetCategory();
            break;
        }
        const TNumberDisplayAndSinglesRec value = NumericalData(column, row);
        cell.value = value.value;
        cell.display_kind = value.display_kind;
        CheckForDontShowConstAndDecimals(cell, OneGridHeading(column, alt));
        break;
    }
    return cell;
}

// The values returned here are the ones CompareWithBase switches on, so a new sort system has to
// be added to both. The row-number column falls to the default and sorts by word.
std::uint8_t TSLLinkList::HeaderColumnToSortNeeded(TSortLevel, int column) const
{
    switch (column) {
    case lxslink::LinkedCount:
        return kSLLinkSortLinkedCount;
    case lxslink::Hits:
        return kSLLinkSortHits;
    case lxslink::LinkedWords:
        return kSLLinkSortFirstLinked;
    default:
        return column > lxslink::LinkedWords ? kSLLinkSortCategory : kSLLinkSortWord;
    }
}

// Values are floats, so counts are exact up to 16,777,216 and may be rounded above that. Text
// columns give 1, and a missing row gives the default record.
TNumberDisplayAndSinglesRec TSLLinkList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r;
    const TSLLinkEntry *e = Entry(row);
    if (!e)
        return r;
    switch (column) {
    case lxslink::N:
        r.value = float(row + 1);
        break;
    case lxslink::LinkedCount:
        r.value = float(e->data.linked_words_info.size());
        break;
    case lxslink::Hits:
        r.value = float(e->data.hits);
        break;
    default:
        if (column > lxslink::LinkedWords)
            return GetParsedValue(column - StandardNOfHeaders(), row);
        r.value = 1;
        break;
    }
    return r;
}

bool TSLLinkList::ReadFromStream(QIODevice &s)
{
    Clear();
    const bool ok = TLXYoungerSister::ReadFromStream(s);
    // Numbers from the older layout cannot be matched to key words, so the links are dropped after
    // loading. The entries still had to read them, as otherwise the next record would start at the
    // wrong byte.
    if (fPlots && !fPlots->reliable_Sllink_numbers)
        for (int i = 0; i < Count(); ++i)
            if (TSLLinkEntry *e = Entry(i))
                e->data.linked_words_info.clear();
    return ok;
}

bool TSLLinkList::SaveToStream(QIODevice &s)
{
    // Brings the list's Unicode mark into line with its text format before anything is written,
    // since the entries choose their encoding by that format.
    SetUnicode(GetTextFormat() == lxformat::Unicode);
    return TLXYoungerSister::SaveToStream(s);
}

bool TSLLinkList::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    return TLXYoungerSister::Set1Sort(level, column, toggle);
}

// Gives the order of entry relative to the base entry of this sort level, negative when entry is
// smaller. A base or entry of another type compares as equal.
int TSLLinkList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = dynamic_cast<const TSLLinkEntry *>(SortBase(level));
    const auto *e = dynamic_cast<const TSLLinkEntry *>(&entry);
    if (!base || !e)
        return 0;
    switch (SortSystem(level)) {
    case kSLLinkSortHits:
        return compareSLLinkNumbers(e->data.hits, base->data.hits);
    case kSLLinkSortLinkedCount:
        return compareSLLinkNumbers(e->data.linked_words_info.size(),
                                    base->data.linked_words_info.size());
    case kSLLinkSortFirstLinked: {
        // Links are stored most frequent first, so this is the word's strongest partner. Entries
        // without links give an empty text and compare below those with one.
        const auto first = [this](const TSLLink_entry_rec &rec) {
            return LinkedWordsText(rec).section(u',', 0, 0);
        };
        return QString::compare(first(e->data), first(base->data), Qt::CaseInsensitive);
    }
    case kSLLinkSortCategory:
        return QString::compare(e->GetCategory(), base->GetCategory(), Qt::CaseInsensitive);
    default:
        return CompareMainWords(e->data.w, base->data.w);
    }
}

void TSLLinkList::SetSortSettingsToDefault(bool clearAll)
{
    TLXYoungerSister::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, DefaultMainSortColumn(), false);
}

TSLLinkClusterEntry::TSLLinkClusterEntry(TLXBaseDataClass *list, TLXBaseHolder *holder,
                                         TSLLinkClusterRec rec)
    : TLXBaseListObject(list, holder), data(std::move(rec))
{
}

void TSLLinkClusterEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = TSLLinkClusterRec{};
}

QString TSLLinkClusterEntry::GetAWordAsString(int, int column) const
{
    return column == lxslink::Cluster ? data.cluster : QString();
}

void TSLLinkClusterEntry::SetAWordAsString(int, int column, const QString &text)
{
    if (column == lxslink::Cluster)
        data.cluster = text;
}

// The text goes before the frequency and ReadFromStream relies on that order. Unlike in a link
// entry, the list's text format plays no part here.
bool TSLLinkClusterEntry::SaveToStream(QIODevice &s) const
{
    try {
        return WriteAString(s, data.cluster) && lx::writeLE(s, data.freq);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

bool TSLLinkClusterEntry::ReadFromStream(QIODevice &s)
{
    try {
        data = TSLLinkClusterRec{};
        return ReadAString(s, data.cluster) && lx::readLE(s, data.freq);
    } catch (const std::bad_alloc &) {
        return false;
    }
}

TSLClusterList::TSLClusterList(TLXBaseHolder *holder, TLXEldestSister *eldest,
                               std::int32_t toolSignature)
    : TLXYoungerSister(
          holder, eldest,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TSLLinkClusterEntry>(list, h);
          },
          toolSignature, lxslink::ClusterListKind, lxslink::ClusterGridAlternative)
{
    registerSLLinkHeadings();
    TSLClusterList::SetSortSettingsToDefault(true);
}

bool TSLClusterList::SaveToStream(QIODevice &s)
{
    SetUnicode(GetTextFormat() == lxformat::Unicode);
    return TLXYoungerSister::SaveToStream(s);
}

TSLLinkClusterEntry *TSLClusterList::Entry(int i) const
{
    return dynamic_cast<TSLLinkClusterEntry *>(Get(i));
}

void TSLClusterList::ClusterData(int row, TSLLinkClusterRec &rec) const
{
    const TSLLinkClusterEntry *e = Entry(row);
    rec = e ? e->data : TSLLinkClusterRec{};
}

// The stops stand for the words between the two: distance 3 gives "strong [..] tea", while
// distance 1 or less gives "strong tea". ClusterAsConcordanceSW parses this form, so the two must
// change together.
QString TSLClusterList::ClusterFormattedByDistance(const QString &chunk1, const QString &chunk2,
                                                   std::int32_t distance)
{
    if (distance <= 1)
        return chunk1 + u' ' + chunk2;
    return chunk1 + QStringLiteral(" [") + QString(distance - 1, u'.') + QStringLiteral("] ") +
           chunk2;
}

// Turns a cluster into a search word with one asterisk for each word in the gap: "strong [..] tea"
// becomes "strong * * tea". Text without a bracketed gap comes back unchanged, and only the first
// gap is rewritten.
QString TSLClusterList::ClusterAsConcordanceSW(const QString &cluster)
{
    const qsizetype open = cluster.indexOf(QStringLiteral(" ["));
    const qsizetype close = open < 0 ? -1 : cluster.indexOf(QStringLiteral("] "), open + 2);
    if (open < 0 || close < 0)
        return cluster;
    QString out = cluster.left(open).trimmed();
    const qsizetype stops = cluster.mid(open + 2, close - open - 2).count(u'.');
    // Two stops add " *  * ", whose double space the loop below reduces. That loop repeats because
    // one pass over three spaces still leaves two.
    for (qsizetype i = 0; i < stops; ++i)
        out += QStringLiteral(" * ");
    out += cluster.mid(close + 2);
    // Runs of spaces become one.
    while (out.contains(QStringLiteral("  ")))
        out.replace(QStringLiteral("  "), QStringLiteral(" "));
    return out;
}

TGrid_data_rec TSLClusterList::DrawgridDataRec(int column, int &row, TGrid_alternatives alt)
{
    TGrid_data_rec cell = TLXYoungerSister::DrawgridDataRec(column, row, alt);
    const TSLLinkClusterEntry *e = Entry(row);
    if (!e)
        return cell;
    if (column == lxslink::Cluster) {
        cell.text = e->data.cluster;
    } else if (column > lxslink::Freq) {
        cell.text = e->GetCategory();
    } else {
        const TNumberDisplayAndSinglesRec value = NumericalData(column, row);
        cell.value = value.value;
        cell.display_kind = value.display_kind;
        CheckForDontShowConstAndDecimals(cell, OneGridHeading(column, alt));
    }
    return cell;
}

// As in the link list, these values must match the cases of CompareWithBase; the row-number column
// sorts by the cluster text.
std::uint8_t TSLClusterList::HeaderColumnToSortNeeded(TSortLevel, int column) const
{
    if (column == lxslink::Freq)
        return kSLClusterSortFreq;
    return column > lxslink::Freq ? kSLClusterSortCategory : kSLClusterSortText;
}

TNumberDisplayAndSinglesRec TSLClusterList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r;
    const TSLLinkClusterEntry *e = Entry(row);
    if (!e)
        return r;
    if (column == lxslink::N)
        r.value = float(row + 1);
    else if (column == lxslink::Freq)
        r.value = float(e->data.freq);
    else if (column > lxslink::Freq)
        return GetParsedValue(column - StandardNOfHeaders(), row);
    else
        r.value = 1;
    return r;
}

bool TSLClusterList::Set1Sort(TSortLevel level, int column, TToggle toggle)
{
    return TLXYoungerSister::Set1Sort(level, column, toggle);
}

int TSLClusterList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = dynamic_cast<const TSLLinkClusterEntry *>(SortBase(level));
    const auto *e = dynamic_cast<const TSLLinkClusterEntry *>(&entry);
    if (!base || !e)
        return 0;
    switch (SortSystem(level)) {
    case kSLClusterSortFreq:
        return compareSLLinkNumbers(e->data.freq, base->data.freq);
    case kSLClusterSortCategory:
        return QString::compare(e->GetCategory(), base->GetCategory(), Qt::CaseInsensitive);
    default:
        return CompareMainWords(e->data.cluster, base->data.cluster);
    }
}

// Setting the column without a toggle may leave it descending, so the direction is checked
// afterwards and toggled only when needed.
void TSLClusterList::SetSortAlphAscending()
{
    SetSortSettingsToDefault(false);
    Set1Sort(0, lxslink::Cluster, false);
    if (!GetSortAscending(0))
        Set1Sort(0, lxslink::Cluster, true);
}

void TSLClusterList::SetSortSettingsToDefault(bool clearAll)
{
    TLXYoungerSister::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, DefaultMainSortColumn(), false);
}

// Reads the six link values out of the raw settings block at their byte offsets; no range check is
// made here.
TSLLinkSettings LinkSettingsFrom(const TLX_salienta_settings_type32 &settings)
{
    TSLLinkSettings s;
    s.min_cluster_freq = slLinkSettingAt(settings, lxslink::MinClusterFreq);
    s.min_links = slLinkSettingAt(settings, lxslink::MinLinks);
    s.max_hits = slLinkSettingAt(settings, lxslink::MaxHits);
    s.min_cooccurrences = slLinkSettingAt(settings, lxslink::MinCooccurrences);
    s.min_span = slLinkSettingAt(settings, lxslink::MinSpan);
    s.max_span = slLinkSettingAt(settings, lxslink::MaxSpan);
    return s;
}

namespace {

// A key word that takes part in the links: its plot row, its link entry, its number and its
// hit positions in ascending order, and the counts of the key words it co-occurs with, by
// their numbers - 1.
struct TPreparedKeyWord
{
    // Neither pointer owns anything: the plot list owns the row and the link list owns the entry.
    // The link pointer may dangle once ComputeSLLinks starts removing entries.
    TSLPlotEntry *plot = nullptr;
    TSLLinkEntry *link = nullptr;
    std::int32_t number = 0;
    // Ascending order is a condition of the pair search, which stops at the first position beyond
    // the span.
    std::vector<std::int32_t> positions;
    TMultiLongintList counts;
};

} // namespace

// Rebuilds both lists from the plots and also writes entry numbers and link token counts into the
// plot rows. It returns true on each path, even when it did nothing or was stopped, so the outcome
// shows in the lists' counts.
bool ComputeSLLinks(TSLPlotList &plots, TSLLinkList &links, TSLClusterList &clusters,
                    const TSLLinkSettings &settings, bool plotsPresent)
{
    // A list still marked busy belongs to a run in progress, so this call leaves both untouched
    // instead of clearing them under that run.
    if (clusters.busy != 0 || links.busy != 0)
        return true;
    clusters.Clear();
    clusters.SetSortSettingsToDefault(false);
    links.Clear();
    links.links_limit_reached = false;
    // The lists are already empty at this point, so results of earlier plots do not survive when
    // there are none now.
    if (!plotsPresent)
        return true;

    struct BusyMarks
    {
        TSLLinkList &links;
        TSLClusterList &clusters;
        // Runs on each way out, an exception included, so the lists cannot stay marked busy and
        // block later runs.
        ~BusyMarks()
        {
            links.SetListBusy(0);
            clusters.SetListBusy(0);
        }
    } busy{links, clusters};
    links.SetListBusy(16);
    clusters.SetListBusy(16);

    // The key words that take part.
    std::vector<TPreparedKeyWord> keys;
    const int n = plots.Count();
    for (int i = 0; i < n; ++i) {
        links.ReportProgressPercent(int(qint64(i) * 100 / std::max(n, 1)));
        MyYieldProcess();
        TSLPlotEntry *row = plots.Entry(i);
        if (!row)
            continue;
        TSLPlotEntryFixedRec &f = row->data.fixed;
        // Rows without a number get their present position, counted from 1. Links refer to words
        // by this number, so numbers already given are kept.
        if (f.wd_entry_number == 0)
            f.wd_entry_number = i + 1;
        // Reset before the hit limit is tested, so a word left out shows 0 and not the count of an
        // earlier run.
        f.link_tokens = 0;
        const TGeneralPlotDataList &positions = *row->PlotDataList();
        // Compares the number of plotted positions, not the hits field. A word with exactly
        // max_hits still takes part; one above it gets no link entry and appears in no cluster,
        // and the flag records that this happened.
        if (positions.Count() > settings.max_hits) {
            links.links_limit_reached = true;
            continue;
        }
        TSLLink_entry_rec rec;
        rec.hits = f.hits;
        rec.w = row->data.w;
        auto entry = std::make_unique<TSLLinkEntry>(&links, links.Holder(), std::move(rec));
        TPreparedKeyWord key;
        key.plot = row;
        // Taken before the entry is moved into the list; the object itself stays where it is, so
        // the pointer remains good.
        key.link = entry.get();
        key.number = f.wd_entry_number;
        for (int p = 0; p < positions.Count(); ++p)
            key.positions.push_back(positions.GetAPlot(p).position);
        std::sort(key.positions.begin(), key.positions.end());
        links.Add(std::move(entry));
        keys.push_back(std::move(key));
    }

    // Many positions take long enough to show the progress of the counting.
    std::int64_t allPositions = 0;
    for (const TPreparedKeyWord &key : keys)
        allPositions += std::int64_t(key.positions.size());
    const bool showProgress = allPositions > 20000 && global_progress;
    if (showProgress)
        global_progress->ProgressLongMessage(lx::Res(u"_LXLinks"));

    // The co-occurring pairs.
    QMap<QString, std::int32_t> clusterCounts;
    const std::int64_t minSpan = settings.min_span;
    const std::int64_t maxSpan = settings.max_span;
    // A panic state ends the pairing early, but the steps below still run and build the lists from
    // the pairs counted so far.
    for (std::size_t i = 0; i < keys.size() && global_panic_state == 0; ++i) {
        TPreparedKeyWord &a = keys[i];
        if (showProgress) {
            global_progress->OverallPercent(int(qint64(i) * 100 / qint64(keys.size())));
            global_progress->ProgressShortMessage(a.plot->data.w);
        }
        MyYieldProcess();
        // Starting at i + 1 visits each pair of key words once and does not pair a word with
        // itself.
        for (std::size_t j = i + 1; j < keys.size() && global_panic_state == 0; ++j) {
            if (showProgress && j % 16 == 15 && keys.size() - j > 50)
                global_progress->ThisPercent(int(qint64(j) * 100 / qint64(keys.size())));
            MyYieldProcess();
            TPreparedKeyWord &b = keys[j];
            for (const std::int32_t pa : a.positions) {
                for (const std::int32_t pb : b.positions) {
                    const std::int64_t ahead = std::int64_t(pb) - pa;
                    // With a maximum span of 5 and pa at 100, pb at 106 ends the inner loop
                    // because later positions are further still. pb at 94 is 6 behind and only
                    // skipped, and pb at 97 counts with distance 3.
                    if (ahead > maxSpan)
                        break;
                    const std::int64_t distance = ahead < 0 ? -ahead : ahead;
                    if (distance > maxSpan || distance < minSpan)
                        continue;
                    // The word that comes first in the text is put first, so "strong tea" and "tea
                    // strong" are separate clusters, as are the same words at different distances.
                    const bool aFirst = pa <= pb;
                    const QString cluster = TSLClusterList::ClusterFormattedByDistance(
                        aFirst ? a.plot->data.w : b.plot->data.w,
                        aFirst ? b.plot->data.w : a.plot->data.w, std::int32_t(distance));
                    std::int32_t &count = clusterCounts[cluster];
                    // Stops at the int32 maximum: the count is held to one below it before the 1
                    // is added.
                    count = std::min(count, std::numeric_limits<std::int32_t>::max() - 1) + 1;
                    // The counts are kept by number - 1, from 0; the 1 is added back when the
                    // links are stored. Both words are credited, so a link shows from either side.
                    a.counts.IncOne(b.number - 1);
                    b.counts.IncOne(a.number - 1);
                    ++a.plot->data.fixed.link_tokens;
                    ++b.plot->data.fixed.link_tokens;
                }
            }
        }
    }

    // Each key word's links: the key words it co-occurs with often enough, most often first.
    for (TPreparedKeyWord &key : keys) {
        key.counts.SortByCountDescending();
        for (int k = 0; k < key.counts.Count(); ++k) {
            const TMultiLongintList::Item &item = key.counts.At(k);
            // The counts are in descending order, so the first one below the minimum ends the
            // search.
            if (item.count < settings.min_cooccurrences)
                break;
            key.link->data.linked_words_info.append(
                TSLLinkEntryLinkedInfoRec{item.value + 1, item.count});
        }
    }
    // Goes backwards so that removing an entry does not shift those still to be checked.
    for (int i = links.Count() - 1; i >= 0; --i) {
        const TSLLinkEntry *e = links.Entry(i);
        if (!e || e->data.linked_words_info.size() < settings.min_links)
            links.Remove(i);
    }
    links.SetSortSettingsToDefault(false);
    links.SetListBusy(0);
    if (links.Count() > 1)
        links.DoASort(-1, 0, links.Count() - 1);

    // Clusters have their own threshold and ignore the link minimums. A pair found 3 times at
    // distance 1 and 2 times at distance 3 has 5 co-occurrences as a link, but makes two clusters
    // of 3 and 2.
    for (auto it = clusterCounts.cbegin(); it != clusterCounts.cend(); ++it)
        if (it.value() >= settings.min_cluster_freq)
            clusters.Add(std::make_unique<TSLLinkClusterEntry>(
                &clusters, clusters.Holder(), TSLLinkClusterRec{it.key(), it.value()}));
    clusters.SetSortSettingsToDefault(false);
    clusters.SetListBusy(0);
    if (clusters.Count() > 1)
        clusters.DoASort(-1, 0, clusters.Count() - 1);
    links.ReportProgressPercent(0);
    return true;
}

// Runs ComputeSLLinks with the link settings now in the settings library, storing them in the
// given block. A busy list ends the call before that block is changed.
bool ComputeSLLinksOfSettings(TSLPlotList &plots, TSLLinkList &links, TSLClusterList &clusters,
                              TLX_salienta_settings_type32 &settings, tool_type tool)
{
    if (clusters.busy != 0 || links.busy != 0)
        return true;
    TLX_salienta_settings_type32 library{};
    GetSalientaSettings(tool, &library);
    // Copies one run of bytes starting at the minimum cluster frequency, so the link settings must
    // stay next to each other in the block. The fields outside that run keep their values.
    std::memcpy(settings.bytes + lxslink::MinClusterFreq, library.bytes + lxslink::MinClusterFreq,
                lxslink::SettingsBytes);
    const bool plotsPresent = settings.bytes[lxslplot::PlotsPresent] != 0;
    const bool result =
        ComputeSLLinks(plots, links, clusters, LinkSettingsFrom(settings), plotsPresent);
    // Set from what is really in the lists, since the result is true even when no links were
    // found; either list having entries is enough.
    settings.bytes[lxslplot::LinksPresent] = links.Count() > 0 || clusters.Count() > 0;
    return result;
}
