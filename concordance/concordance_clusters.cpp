#include "concordance/concordance_clusters.h"

#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/text/codepages.h"
#include "platform/text/locale_collation.h"
#include "runtime/conc_spans.h"
#include "runtime/lists/headingsu.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>

namespace {
bool unicodeList(const TLXBaseDataClass *list)
{
    const auto *sister = dynamic_cast<const TLXSister *>(list);
    return sister && sister->GetTextFormat() == lxformat::Unicode;
}

// An 8-bit list keeps each character as its Latin-1 code.
QString inListWidth(const TLXBaseDataClass *list, const QString &text)
{
    return unicodeList(list) ? text : QString::fromLatin1(text.toLatin1());
}

// "text (n)" without a tab, as older lists kept a related cluster, becomes "text <TAB>n".
QString relatedFromOldForm(const QString &related)
{
    if (related.contains(u'\t') || !related.endsWith(u')'))
        return related;
    const qsizetype open = related.lastIndexOf(u'(');
    if (open < 0)
        return related;
    const QStringView number = QStringView(related).mid(open + 1, related.size() - open - 2);
    if (number.isEmpty() ||
        !std::all_of(number.begin(), number.end(), [](QChar c) { return c.isDigit(); }))
        return related;
    return related.left(open) + u'\t' + number.toString();
}

constexpr std::uint8_t kTextHeading = 0;
constexpr std::uint8_t kNumberHeading = 1;
constexpr std::uint8_t kSetHeading = 8;

// The columns of the cluster list: row number, text, frequency, set, length, related clusters.
QList<TGrid_head32> clusterHeadings(std::uint8_t)
{
    return {GridHeading(lx::Res(u"_LXN"), kNumberHeading, 40),
            GridHeading(lx::Res(u"_LXClusters"), kTextHeading, 200),
            GridHeading(lx::Res(u"_LXFreq"), kNumberHeading),
            GridHeading(lx::Res(u"_LXSet"), kSetHeading),
            GridHeading(lx::Res(u"_LXNInCluster"), kNumberHeading),
            GridHeading(lx::Res(u"_LXRelationships"), kTextHeading, 200)};
}

int compareInts(std::int32_t a, std::int32_t b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}
} // namespace

// --- entry ---

TConcordanceClusterEntry::TConcordanceClusterEntry(TLXBaseDataClass *list, TLXBaseHolder *holder,
                                                   TClusterEntryRec d)
    : TLXBaseListObject(list, holder), data(std::move(d))
{
}

void TConcordanceClusterEntry::ConvertEntryToUnicode(int codePage)
{
    if (!data.line.isEmpty())
        data.line = lx::text::DecodeCodePage(data.line.toLatin1(), codePage);
}

void TConcordanceClusterEntry::ZeroTheDataRec()
{
    TLXBaseListObject::ZeroTheDataRec();
    data = TClusterEntryRec{};
}

TNumberDisplayAndSinglesRec TConcordanceClusterEntry::GetAValueAsSingle(int row, int column) const
{
    return Owner() ? Owner()->NumericalData(column, row) : TNumberDisplayAndSinglesRec{};
}

QString TConcordanceClusterEntry::GetAWordAsString(int row, int column) const
{
    if (column == lxcluster::Text)
        return data.line;
    return TLXBaseListObject::GetAWordAsString(row, column);
}

void TConcordanceClusterEntry::SetAWordAsString(int, int column, const QString &text)
{
    if (column == lxcluster::Text)
        data.line = inListWidth(Owner(), text);
}

bool TConcordanceClusterEntry::ReadFromStream(QIODevice &s)
{
    data = TClusterEntryRec{};
    auto *list = dynamic_cast<TConcordanceClusterList *>(Owner());
    bool ok = lx::readLE(s, data.frequency);
    if (ok && list) {
        list->lowest_freq = std::min(list->lowest_freq, data.frequency);
        list->highest_freq = std::max(list->highest_freq, data.frequency);
    }
    ok = ok && ReadUnknownLengthPointer(s, data.line, unicodeList(Owner()));
    if (ok && Owner() && Owner()->GetVersionNumber() >= lxcluster::LengthVersion) {
        ok = lx::readLE(s, data.cluster_length) && ReadAString(s, data.related_line);
        data.related_line = relatedFromOldForm(data.related_line);
    }
    return ok;
}

bool TConcordanceClusterEntry::SaveToStream(QIODevice &s) const
{
    return lx::writeLE(s, data.frequency) &&
           WriteUnknownLengthPointer(s, data.line, unicodeList(Owner())) &&
           lx::writeLE(s, data.cluster_length) && WriteAString(s, data.related_line);
}

// --- list ---

QString TabbedNumbersToBracketedNumbers(const QString &text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\t') {
            out += text[i];
            continue;
        }
        qsizetype j = i + 1;
        while (j < text.size() && text[j].isDigit())
            ++j;
        out += u'(' + text.mid(i + 1, j - i - 1) + u')';
        i = j - 1;
    }
    return out;
}

TConcordanceClusterList::TConcordanceClusterList(TLXBaseHolder *holder, TLXEldestSister *elder)
    : TLXYoungerSister(
          holder, elder,
          [](TLXBaseDataClass *list, TLXBaseHolder *h) {
              return std::make_unique<TConcordanceClusterEntry>(list, h);
          },
          CurrentSignature(1), lxlist::Clusters, 0)
{
    static std::once_flag once;
    std::call_once(once, [] { RegisterBaseHeadings(lxlist::Clusters, clusterHeadings); });
    SetSortSettingsToDefault(true);
}

TConcordanceClusterEntry *TConcordanceClusterList::Cluster(int row) const
{
    return dynamic_cast<TConcordanceClusterEntry *>(Get(row));
}

TClusterEntryRec TConcordanceClusterList::ClusterData(int ARow) const
{
    const TConcordanceClusterEntry *e = Cluster(ARow);
    return e ? e->data : TClusterEntryRec{};
}

void TConcordanceClusterList::SetClusterLengths()
{
    for (int i = 0; i < Count(); ++i)
        if (TConcordanceClusterEntry *e = Cluster(i))
            e->data.cluster_length = std::int32_t(1 + e->data.line.trimmed().count(u' '));
}

TNumberDisplayAndSinglesRec TConcordanceClusterList::NumericalData(int column, int row) const
{
    TNumberDisplayAndSinglesRec r;
    const TConcordanceClusterEntry *e = Cluster(row);
    if (!e)
        return r;
    switch (column) {
    case 0:
        r.value = float(row + 1);
        break;
    case lxcluster::Frequency:
        r.value = float(e->data.frequency);
        break;
    case lxcluster::Length:
        r.value = float(e->data.cluster_length);
        break;
    default:
        if (column > lxcluster::Related)
            return GetParsedValue(column - lxcluster::Related - 1, row);
        r.value = 1;
        break;
    }
    return r;
}

TGrid_data_rec TConcordanceClusterList::DrawgridDataRec(int column, int &row,
                                                        TGrid_alternatives alt)
{
    TGrid_data_rec rec = TLXYoungerSister::DrawgridDataRec(column, row, alt);
    const TConcordanceClusterEntry *e = Cluster(row);
    if (!e)
        return rec;
    switch (column) {
    case lxcluster::Text:
        rec.text = e->data.line;
        rec.is_main_word_column = true;
        return rec;
    case lxcluster::Set:
        rec.text = e->GetCategory();
        return rec;
    case lxcluster::Related:
        rec.text = TabbedNumbersToBracketedNumbers(e->data.related_line);
        return rec;
    default:
        break;
    }
    // A further set column shows the set text; a further text column has no text of its own.
    if (column > lxcluster::Related && column < GridHeadings().Count()) {
        const std::uint8_t kind = GridHeadings().GetDatum(column).kind_code;
        if (kind == kSetHeading || kind == kTextHeading) {
            rec.text = kind == kSetHeading ? e->GetCategory() : QStringLiteral("bolol");
            return rec;
        }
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

void TConcordanceClusterList::GetNextCloudDatum(TCloudDatum &datum)
{
    datum = TCloudDatum{};
    if (const TConcordanceClusterEntry *e = Cluster(m_cloudIndex)) {
        datum.word = e->data.line;
        datum.frequency = e->data.frequency;
        datum.rank = m_cloudIndex + 1;
    }
    ++m_cloudIndex;
}

std::uint8_t TConcordanceClusterList::HeaderColumnToSortNeeded(TSortLevel, int column) const
{
    return column >= lxcluster::Text && column <= lxcluster::Related ? std::uint8_t(column) : 0;
}

int TConcordanceClusterList::CompareWithBase(const TLXBaseListObject &entry, int level) const
{
    const auto *base = dynamic_cast<const TConcordanceClusterEntry *>(SortBase(level));
    const auto *item = dynamic_cast<const TConcordanceClusterEntry *>(&entry);
    if (!base || !item)
        return 0;
    switch (SortSystem(level)) {
    case lxcluster::Frequency:
        return compareInts(item->data.frequency, base->data.frequency);
    case lxcluster::Set:
        return CompareMainWords(item->GetCategory(), base->GetCategory());
    case lxcluster::Length:
        return compareInts(item->data.cluster_length, base->data.cluster_length);
    case lxcluster::Related:
        return Compare2Strings(item->data.related_line, base->data.related_line);
    default:
        return CompareMainWords(item->data.line, base->data.line);
    }
}

bool TConcordanceClusterList::SaveToStream(QIODevice &s)
{
    SetVersionNumber(std::max(lxcluster::LengthVersion, GetVersionNumber()));
    return TLXYoungerSister::SaveToStream(s);
}

bool TConcordanceClusterList::ReadFromStream(QIODevice &s)
{
    lowest_freq = std::numeric_limits<std::int32_t>::max();
    highest_freq = 0;
    const bool ok = TLXYoungerSister::ReadFromStream(s);
    if (lowest_freq > highest_freq)
        lowest_freq = 0;
    return ok;
}

void TConcordanceClusterList::SetSortSettingsToDefault(bool clearAll)
{
    TLXYoungerSister::SetSortSettingsToDefault(clearAll);
    Set1Sort(0, MainWordColumn(), false);
}

void TConcordanceClusterList::Clear()
{
    TLXYoungerSister::Clear();
    m_cloudIndex = 0;
}

// --- tree ---

void TClusterFreqList::SetBase(const TConcordanceClusterTreeRecHolder &item, int)
{
    m_base = &item;
}

int TClusterFreqList::CompareWithBase(const TConcordanceClusterTreeRecHolder &item, int) const
{
    return m_base ? CompareBySecondDesc(item.rank, m_base->rank) : 0;
}

TConcordanceClusterTree::TConcordanceClusterTree(TConcordanceHolder *APatrao,
                                                 std::int32_t minimumFrequency, bool unicode,
                                                 std::uint32_t lcid)
    : TLXGeneralTree(APatrao), fminimum_frequency(std::max(minimumFrequency, 1)), fpatrao(APatrao)
{
    SetTreeInUnicode(unicode);
    Seed_Tree(lcid);
}

TConcordanceClusterTree::~TConcordanceClusterTree()
{
    Clear();
}

void TConcordanceClusterTree::AddCluster(const QString &text, std::int32_t clusterLength)
{
    TClusterEntryRec probe;
    probe.line = text;
    if (anything_ptr found = WhereIs(&probe)) {
        DoFoundMatchFunction(found);
        return;
    }
    probe.frequency = 1;
    probe.cluster_length = clusterLength;
    auto *item = new TClusterEntryRec(std::move(probe));
    if (!Add_One(item))
        delete item;
}

void TConcordanceClusterTree::Do_Found_Match(anything_ptr &item)
{
    ++static_cast<TClusterEntryRec *>(item->this_)->frequency;
}

void TConcordanceClusterTree::Do_In_Order(anything_ptr &item)
{
    auto *rec = static_cast<TClusterEntryRec *>(item->this_);
    if (!rec)
        return;
    max_found = std::max(max_found, rec->frequency);
    if (rec->frequency >= fminimum_frequency)
        fFreqList.AddItem(std::make_unique<TConcordanceClusterTreeRecHolder>(
            std::move(*rec), std::int32_t(fFreqList.Count())));
}

void TConcordanceClusterTree::Do_Deleting(anything_ptr &item)
{
    delete static_cast<TClusterEntryRec *>(item->this_);
    item->this_ = nullptr;
}

int TConcordanceClusterTree::CompareItems(const void *a, const void *b)
{
    const QString &x = static_cast<const TClusterEntryRec *>(a)->line;
    const QString &y = static_cast<const TClusterEntryRec *>(b)->line;
    return QStringView(x).compare(QStringView(y), Qt::CaseSensitive);
}

void TConcordanceClusterTree::Seed_Tree(std::uint32_t TheLCID)
{
    for (int i = 0; i < SeedCount; ++i) {
        auto *seed = new TClusterEntryRec;
        seed->line = TreeInUnicode() ? GetASeedW(i, TheLCID) : QString::fromLatin1(GetASeedA(i));
        if (!Add_One(seed))
            delete seed;
    }
}

// --- related clusters ---

namespace {
// The digits of a frequency written backwards, ending at end; gives the first one.
char16_t *frequencyDigits(std::int32_t frequency, char16_t *end)
{
    char16_t *d = end;
    std::uint32_t v = frequency < 0 ? 0u - std::uint32_t(frequency) : std::uint32_t(frequency);
    do {
        *--d = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (frequency < 0)
        *--d = u'-';
    return d;
}

// Adds y's "text<TAB>frequency" to x's related clusters.
void appendRelated(TClusterEntryRec &x, const TClusterEntryRec &y)
{
    if (!x.related_line.isEmpty())
        x.related_line += u',';
    x.related_line += y.line;
    x.related_line += u'\t';
    char16_t digits[12];
    char16_t *const end = digits + 12;
    const char16_t *first = frequencyDigits(y.frequency, end);
    x.related_line.append(QStringView(first, end - first));
}

// Each cluster's "text<TAB>frequency", what a link to it adds, in one buffer in list order:
// linking reads the texts many times over, and finds them close together here rather than
// each in an allocation of its own.
class ClusterPieces
{
public:
    explicit ClusterPieces(const std::vector<TClusterEntryRec *> &clusters)
    {
        const size_t n = clusters.size();
        m_start.resize(n + 1);
        m_textLength.resize(n);
        size_t total = 0;
        for (const TClusterEntryRec *c : clusters)
            total += size_t(c->line.size()) + 13;
        m_buffer.reserve(total);
        for (size_t k = 0; k < n; ++k) {
            const TClusterEntryRec &c = *clusters[k];
            m_start[k] = m_buffer.size();
            m_textLength[k] = size_t(c.line.size());
            m_buffer.append(reinterpret_cast<const char16_t *>(c.line.utf16()), m_textLength[k]);
            m_buffer += u'\t';
            char16_t digits[12];
            char16_t *const end = digits + 12;
            m_buffer.append(frequencyDigits(c.frequency, end), end);
        }
        m_start[n] = m_buffer.size();
    }

    size_t size() const { return m_textLength.size(); }
    std::u16string_view text(size_t k) const
    {
        return {m_buffer.data() + m_start[k], m_textLength[k]};
    }
    std::u16string_view piece(size_t k) const
    {
        return {m_buffer.data() + m_start[k], m_start[k + 1] - m_start[k]};
    }

private:
    std::u16string m_buffer;
    std::vector<size_t> m_start;
    std::vector<size_t> m_textLength;
};

// The cluster texts by a hash of their code units, to find every cluster text inside another
// one: each run of characters of the other text, up to the longest cluster text, is hashed as
// it grows and looked up, and a hit is compared in full. The table stays as small as the
// number of clusters, so the time grows with the characters scanned.
class TextIndex
{
public:
    explicit TextIndex(const ClusterPieces &pieces) : m_pieces(pieces)
    {
        // At most three quarters full, with slots of 8 bytes, so that the table of 50,000
        // clusters stays within a core's cache.
        size_t capacity = 16;
        while (capacity * 3 < pieces.size() * 4)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        // About sixteen filter bits a cluster: most runs looked up are no cluster text, and their
        // bit, in a table small enough to stay in the cache, says so without a probe.
        m_bitShift = 64 - 10;
        while ((std::uint64_t(1) << (64 - m_bitShift)) < std::uint64_t(capacity) * 16)
            --m_bitShift;
        m_bits.assign(size_t(1) << (64 - m_bitShift - 6), 0);
        // A filter of every run that begins a cluster text: a run that begins none ends the
        // scan from its start. Two bits for each character of the texts keep it small enough
        // for the cache while most runs that begin none still find their bit clear.
        size_t characters = 0;
        for (size_t k = 0; k < pieces.size(); ++k)
            characters += pieces.text(k).size();
        m_prefixShift = 64 - 12;
        while ((std::uint64_t(1) << (64 - m_prefixShift)) < std::uint64_t(characters) * 2)
            --m_prefixShift;
        m_prefixBits.assign(size_t(1) << (64 - m_prefixShift - 6), 0);
        for (int k = 0; k < int(pieces.size()); ++k) {
            const std::u16string_view t = pieces.text(size_t(k));
            if (t.empty())
                continue;
            m_longest = std::max(m_longest, t.size());
            std::uint64_t h = 0;
            for (char16_t c : t) {
                h = step(h, c);
                const std::uint64_t b = prefixBit(mixed(h));
                m_prefixBits[size_t(b >> 6)] |= std::uint64_t(1) << (b & 63);
            }
            size_t i = slot(h);
            bool known = false;
            for (; m_slots[i].cluster >= 0; i = (i + 1) & m_mask)
                known = known ||
                        (m_slots[i].tag == tag(h) && pieces.text(size_t(m_slots[i].cluster)) == t);
            if (!known) {
                m_slots[i] = Slot{tag(h), k};
                const std::uint64_t b = bit(mixed(h));
                m_bits[size_t(b >> 6)] |= std::uint64_t(1) << (b & 63);
            }
        }
    }

    // Calls found(i) for each occurrence of a cluster text i inside cluster k's text (k's own
    // included).
    template <typename F> void scan(int k, F &&found) const
    {
        const std::u16string_view text = m_pieces.text(size_t(k));
        for (size_t p = 0; p < text.size(); ++p) {
            std::uint64_t h = 0;
            const size_t end = std::min(text.size(), p + m_longest);
            for (size_t q = p; q < end; ++q) {
                h = step(h, text[q]);
                const std::uint64_t m = mixed(h);
                const std::uint64_t pb = prefixBit(m);
                if (!(m_prefixBits[size_t(pb >> 6)] >> (pb & 63) & 1))
                    break;
                const std::uint64_t b = bit(m);
                if (!(m_bits[size_t(b >> 6)] >> (b & 63) & 1))
                    continue;
                for (size_t i = slot(h); m_slots[i].cluster >= 0; i = (i + 1) & m_mask) {
                    const Slot &s = m_slots[i];
                    if (s.tag == tag(h) &&
                        text.substr(p, q - p + 1) == m_pieces.text(size_t(s.cluster)))
                        found(s.cluster);
                }
            }
        }
    }

private:
    struct Slot
    {
        std::uint32_t tag = 0;
        int cluster = -1;
    };
    static std::uint64_t step(std::uint64_t h, char16_t c)
    {
        return (h + c + 1) * 0x100000001B3ull;
    }
    size_t slot(std::uint64_t h) const
    {
        return size_t((h ^ (h >> 29)) * 0x9E3779B97F4A7C15ull >> 24) & m_mask;
    }

    // The hash's high half, kept in the slot to tell most other texts without reading them.
    static std::uint32_t tag(std::uint64_t h) { return std::uint32_t(h >> 32); }
    // One mix of the hash gives both filters' bits: the texts' filter takes its top bits, the
    // beginnings' filter the 40 bits below the top 24.
    static std::uint64_t mixed(std::uint64_t h) { return (h ^ (h >> 31)) * 0xC2B2AE3D27D4EB4Full; }
    std::uint64_t bit(std::uint64_t m) const { return m >> m_bitShift; }
    std::uint64_t prefixBit(std::uint64_t m) const { return (m << 24) >> m_prefixShift; }

    const ClusterPieces &m_pieces;
    std::vector<Slot> m_slots;
    std::vector<std::uint64_t> m_bits;
    int m_bitShift = 0;
    std::vector<std::uint64_t> m_prefixBits;
    int m_prefixShift = 0;
    size_t m_mask = 0;
    size_t m_longest = 0;
};

// Whether the text can be found in a related_line only inside another cluster's text: it
// holds no separator, and no run of digits (a frequency) holds it.
bool onlyInsideTexts(const QString &t)
{
    return !t.contains(u',') && !t.contains(u'\t') &&
           !std::all_of(t.begin(), t.end(), [](QChar c) { return c.isDigit(); });
}
} // namespace

void LinkRelatedClusters(std::vector<TClusterEntryRec *> &clusters,
                         const std::function<bool(int i)> &keepGoing)
{
    const int n = int(clusters.size());
    const ClusterPieces pieces(clusters);
    const TextIndex index(pieces);
    const auto count = static_cast<size_t>(n);
    // What the links read of each cluster, in flat arrays: its length and whether its text can
    // be found in a related_line only inside another cluster's text.
    std::vector<std::int32_t> length(count);
    std::vector<std::uint8_t> onlyInside(count);
    for (size_t k = 0; k < count; ++k) {
        length[k] = clusters[k]->cluster_length;
        onlyInside[k] = onlyInsideTexts(clusters[k]->line) ? 1 : 0;
    }
    // inside: the clusters whose text occurs in j's (j excluded), from insideStart[j]; pairs:
    // each link {i, j} once, gathered into related under both of its clusters.
    std::vector<int> insideAll;
    std::vector<size_t> insideStart(count + 1, 0);
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> stamp(count, -1);
    for (int j = 0; j < n; ++j) {
        insideStart[size_t(j)] = insideAll.size();
        const std::int32_t lengthJ = length[size_t(j)];
        index.scan(j, [&](int i) {
            if (i == j || stamp[size_t(i)] == j)
                return;
            stamp[size_t(i)] = j;
            insideAll.push_back(i);
            if (lengthJ > length[size_t(i)])
                pairs.emplace_back(i, j);
        });
    }
    insideStart[count] = insideAll.size();
    std::vector<size_t> relatedStart(count + 1, 0);
    for (const auto &[x, y] : pairs) {
        ++relatedStart[size_t(x) + 1];
        ++relatedStart[size_t(y) + 1];
    }
    for (size_t k = 0; k < count; ++k)
        relatedStart[k + 1] += relatedStart[k];
    std::vector<int> related(2 * pairs.size());
    {
        std::vector<size_t> next(relatedStart.begin(), relatedStart.end() - 1);
        for (const auto &[x, y] : pairs) {
            related[next[size_t(x)]++] = y;
            related[next[size_t(y)]++] = x;
        }
    }
    pairs = {};
    // covered[i] == x: cluster i's text is inside a text already in x's related_line.
    std::vector<int> &covered = stamp;
    std::fill(covered.begin(), covered.end(), -1);
    // x's related_line while it grows: one buffer for all, each line made once from it.
    std::u16string line;
    for (int x = 0; x < n; ++x) {
        if (keepGoing && !keepGoing(x))
            break;
        const auto first = related.begin() + std::ptrdiff_t(relatedStart[size_t(x)]);
        const auto last = related.begin() + std::ptrdiff_t(relatedStart[size_t(x) + 1]);
        if (first == last)
            continue;
        std::sort(first, last);
        TClusterEntryRec &cx = *clusters[size_t(x)];
        const bool startedEmpty = cx.related_line.isEmpty();
        line.assign(reinterpret_cast<const char16_t *>(cx.related_line.utf16()),
                    size_t(cx.related_line.size()));
        bool added = false;
        for (auto it = first; it != last; ++it) {
            const auto y = size_t(*it);
            const bool present = startedEmpty && onlyInside[y]
                                     ? covered[y] == x
                                     : line.find(pieces.text(y)) != std::u16string::npos;
            if (present)
                continue;
            if (!line.empty())
                line += u',';
            line += pieces.piece(y);
            added = true;
            for (size_t k = insideStart[y]; k < insideStart[y + 1]; ++k)
                covered[size_t(insideAll[k])] = x;
        }
        if (added)
            cx.related_line = QString::fromUtf16(line.data(), qsizetype(line.size()));
    }
}

void LinkRelatedClustersPairwise(std::vector<TClusterEntryRec *> &clusters)
{
    const auto link = [](TClusterEntryRec &shorter, TClusterEntryRec &longer) {
        if (!shorter.related_line.contains(longer.line))
            appendRelated(shorter, longer);
        if (!longer.related_line.contains(shorter.line))
            appendRelated(longer, shorter);
    };
    const size_t n = clusters.size();
    for (size_t i = 0; i < n; ++i) {
        TClusterEntryRec &a = *clusters[i];
        for (size_t j = 0; j < n; ++j) {
            TClusterEntryRec &b = *clusters[j];
            if (i == j || a.line.isEmpty() || b.line.isEmpty())
                continue;
            if (b.cluster_length > a.cluster_length && b.line.contains(a.line))
                link(a, b);
            else if (a.cluster_length > b.cluster_length && a.line.contains(b.line))
                link(b, a);
        }
    }
}
