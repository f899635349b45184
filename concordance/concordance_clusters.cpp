#include "concordance/concordance_clusters.h"

#include "platform/settings_library/pivotlib.h"
#include "platform/text/locale_collation.h"
#include "runtime/conc_spans.h"
#include "runtime/signatures.h"
#include "runtime/streams.h"

#include <algorithm>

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
// Adds y's "text<TAB>frequency" to x's related clusters.
void appendRelated(TClusterEntryRec &x, const TClusterEntryRec &y)
{
    if (!x.related_line.isEmpty())
        x.related_line += u',';
    x.related_line += y.line + u'\t' + QString::number(y.frequency);
}

// The edges of a trie, node and character to child, in one open-addressing table (a key and
// its child side by side, so that a look-up touches one place).
class EdgeTable
{
public:
    explicit EdgeTable(size_t expected)
    {
        size_t capacity = 16;
        while (capacity < expected * 2)
            capacity *= 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
    }
    int find(std::uint64_t key) const
    {
        for (size_t i = slot(key);; i = (i + 1) & m_mask) {
            if (m_slots[i].key == key)
                return m_slots[i].value;
            if (m_slots[i].key == kEmpty)
                return -1;
        }
    }
    // The key must not be in the table yet.
    void insert(std::uint64_t key, int value)
    {
        size_t i = slot(key);
        while (m_slots[i].key != kEmpty)
            i = (i + 1) & m_mask;
        m_slots[i] = Slot{key, value};
    }

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t(0);
    struct Slot
    {
        std::uint64_t key = kEmpty;
        int value = -1;
    };
    size_t slot(std::uint64_t key) const
    {
        return size_t((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask;
    }
    std::vector<Slot> m_slots;
    size_t m_mask = 0;
};

// An automaton over the cluster texts (Aho-Corasick): every cluster text found inside another
// one. Each text's own path runs through the trie, so the texts inside it are those reached
// from the nodes of its path by their links to shorter texts ending there.
class TextAutomaton
{
public:
    explicit TextAutomaton(const std::vector<TClusterEntryRec *> &clusters)
        : m_edges(totalLength(clusters))
    {
        m_nodes.emplace_back();
        m_pathStart.reserve(clusters.size() + 1);
        m_pathStart.push_back(0);
        for (int k = 0; k < int(clusters.size()); ++k) {
            int node = 0;
            for (QChar c : clusters[size_t(k)]->line) {
                int next = m_edges.find(key(node, c.unicode()));
                if (next < 0) {
                    next = int(m_nodes.size());
                    m_nodes.emplace_back();
                    m_nodes.back().ch = c.unicode();
                    m_nodes.back().sibling = m_nodes[size_t(node)].firstChild;
                    m_nodes[size_t(node)].firstChild = next;
                    m_edges.insert(key(node, c.unicode()), next);
                }
                node = next;
                m_path.push_back(node);
            }
            if (node != 0 && m_nodes[size_t(node)].term < 0)
                m_nodes[size_t(node)].term = k;
            m_pathStart.push_back(int(m_path.size()));
        }
        // Breadth first: each node's fall-back is the longest proper suffix in the automaton.
        std::vector<int> queue{0};
        for (size_t q = 0; q < queue.size(); ++q) {
            const int u = queue[q];
            for (int v = m_nodes[size_t(u)].firstChild; v >= 0; v = m_nodes[size_t(v)].sibling) {
                queue.push_back(v);
                int f = 0;
                if (u != 0) {
                    f = m_nodes[size_t(u)].fail;
                    const char16_t c = m_nodes[size_t(v)].ch;
                    int g = m_edges.find(key(f, c));
                    while (f != 0 && g < 0) {
                        f = m_nodes[size_t(f)].fail;
                        g = m_edges.find(key(f, c));
                    }
                    f = g >= 0 ? g : 0;
                }
                Node &n = m_nodes[size_t(v)];
                n.fail = f;
                n.dict = m_nodes[size_t(f)].term >= 0 ? f : m_nodes[size_t(f)].dict;
            }
        }
    }

    // Calls found(i) for each occurrence of a cluster text i inside cluster k's text (k's own
    // included).
    template <typename F> void scan(int k, F &&found) const
    {
        for (int p = m_pathStart[size_t(k)]; p < m_pathStart[size_t(k) + 1]; ++p) {
            const int node = m_path[size_t(p)];
            for (int m = m_nodes[size_t(node)].term >= 0 ? node : m_nodes[size_t(node)].dict; m > 0;
                 m = m_nodes[size_t(m)].dict)
                found(m_nodes[size_t(m)].term);
        }
    }

private:
    struct Node
    {
        int fail = 0;
        int term = -1; // the cluster whose text ends here
        int dict = -1; // the nearest fall-back node where a text ends
        int firstChild = -1;
        int sibling = -1;
        char16_t ch = 0;
    };
    static std::uint64_t key(int node, char16_t c) { return std::uint64_t(node) << 16 | c; }
    static size_t totalLength(const std::vector<TClusterEntryRec *> &clusters)
    {
        size_t n = 0;
        for (const TClusterEntryRec *c : clusters)
            n += size_t(c->line.size());
        return n;
    }

    std::vector<Node> m_nodes;
    EdgeTable m_edges;
    std::vector<int> m_path;      // the nodes of each text's path, text after text
    std::vector<int> m_pathStart; // where each text's path begins in m_path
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
    const TextAutomaton automaton(clusters);
    // inside[j]: the clusters whose text occurs in j's (j excluded); related[i]: those linked
    // to i.
    const auto count = static_cast<size_t>(n);
    std::vector<std::vector<int>> inside(count), related(count);
    std::vector<int> stamp(count, -1);
    for (int j = 0; j < n; ++j) {
        automaton.scan(j, [&](int i) {
            if (i == j || stamp[size_t(i)] == j)
                return;
            stamp[size_t(i)] = j;
            inside[size_t(j)].push_back(i);
            if (clusters[size_t(j)]->cluster_length > clusters[size_t(i)]->cluster_length) {
                related[size_t(i)].push_back(j);
                related[size_t(j)].push_back(i);
            }
        });
    }
    // covered[i] == x: cluster i's text is inside a text already in x's related_line.
    std::vector<int> &covered = stamp;
    std::fill(covered.begin(), covered.end(), -1);
    for (int x = 0; x < n; ++x) {
        if (keepGoing && !keepGoing(x))
            break;
        std::vector<int> &rel = related[size_t(x)];
        std::sort(rel.begin(), rel.end());
        TClusterEntryRec &cx = *clusters[size_t(x)];
        const bool startedEmpty = cx.related_line.isEmpty();
        for (int y : rel) {
            const TClusterEntryRec &cy = *clusters[size_t(y)];
            const bool present = startedEmpty && onlyInsideTexts(cy.line)
                                     ? covered[size_t(y)] == x
                                     : cx.related_line.contains(cy.line);
            if (present)
                continue;
            appendRelated(cx, cy);
            for (int i : inside[size_t(y)])
                covered[size_t(i)] = x;
        }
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
