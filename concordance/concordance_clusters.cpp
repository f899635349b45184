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

// The cluster texts as words: each text split at its blanks (a text without a blank is one
// word; a word may be empty), every distinct word numbered once. A text with blanks occurs
// inside another exactly where its blanks fall on blanks of the other: its first word ends a
// word of the other, its middle words are whole words there and its last word begins the word
// after. A text without blanks occurs inside one word of the other. So a scan looks up a few
// word numbers for each word of the text scanned, not every run of its characters, and each
// word's endings, beginnings and inner texts are found once for all the texts that hold it.
class TextIndex
{
public:
    explicit TextIndex(const ClusterPieces &pieces)
    {
        const size_t n = pieces.size();
        // The words of each text, by number.
        m_wordsStart.resize(n + 1);
        size_t segments = 0;
        for (size_t k = 0; k < n; ++k) {
            const std::u16string_view t = pieces.text(k);
            if (!t.empty())
                segments += 1 + size_t(std::count(t.begin(), t.end(), u' '));
        }
        m_words.reserve(segments);
        for (size_t k = 0; k < n; ++k) {
            m_wordsStart[k] = m_words.size();
            const std::u16string_view t = pieces.text(k);
            if (t.empty())
                continue;
            size_t from = 0;
            for (;;) {
                const size_t blank = t.find(u' ', from);
                const size_t to = blank == std::u16string_view::npos ? t.size() : blank;
                m_words.push_back(m_vocabulary.add(t.substr(from, to - from)));
                if (to == t.size())
                    break;
                from = to + 1;
            }
        }
        m_wordsStart[n] = m_words.size();
        // Which words begin or end a text of several words, and the text each word is alone.
        const size_t v = m_vocabulary.size();
        m_wordRole.assign(v, 0);
        m_alone.assign(v, -1);
        for (size_t k = 0; k < n; ++k) {
            const size_t first = m_wordsStart[k], last = m_wordsStart[k + 1];
            if (first == last)
                continue;
            if (last - first == 1) {
                int &alone = m_alone[size_t(m_words[first])];
                if (alone < 0)
                    alone = int(k);
                m_anyAlone = true;
                continue;
            }
            m_wordRole[size_t(m_words[first])] |= kBegins;
            m_wordRole[size_t(m_words[last - 1])] |= kEnds;
        }
        // The texts of several words in a tree of their words, a node for each run of words
        // that begins one; a node that ends a text keeps the first cluster with that text.
        // While the tree grows, a table at most two thirds full finds a node by its parent and
        // last word. Then each node's children are laid out together, by word, so that a scan
        // reads one short list for all it asks of a node.
        std::vector<std::uint32_t> parentOf, wordOf;
        std::vector<int> clusterOf;
        std::vector<std::uint32_t> table(16, kRoot);
        const auto place = [&](std::uint32_t parent, std::uint32_t word) {
            const std::uint64_t key = std::uint64_t(parent) << 32 | word;
            return size_t((key ^ (key >> 29)) * 0x9E3779B97F4A7C15ull >> 24) & (table.size() - 1);
        };
        const auto put = [&](std::uint32_t node) {
            size_t i = place(parentOf[node], wordOf[node]);
            while (table[i] != kRoot)
                i = (i + 1) & (table.size() - 1);
            table[i] = node;
        };
        for (size_t k = 0; k < n; ++k) {
            const size_t first = m_wordsStart[k], last = m_wordsStart[k + 1];
            if (last - first < 2)
                continue;
            std::uint32_t node = kRoot;
            for (size_t w = first; w < last; ++w) {
                const auto word = std::uint32_t(m_words[w]);
                size_t i = place(node, word);
                for (; table[i] != kRoot; i = (i + 1) & (table.size() - 1))
                    if (parentOf[table[i]] == node && wordOf[table[i]] == word)
                        break;
                if (table[i] != kRoot) {
                    node = table[i];
                    continue;
                }
                const auto added = std::uint32_t(parentOf.size());
                parentOf.push_back(node);
                wordOf.push_back(word);
                clusterOf.push_back(-1);
                if (parentOf.size() * 3 > table.size() * 2) {
                    table.assign(table.size() * 2, kRoot);
                    for (std::uint32_t m = 0; m <= added; ++m)
                        put(m);
                } else {
                    table[i] = added;
                }
                node = added;
            }
            if (clusterOf[node] < 0)
                clusterOf[node] = int(k);
        }
        table = {};
        const size_t nodes = parentOf.size();
        m_rootChild.assign(v, kRoot);
        m_childStart.assign(nodes + 1, 0);
        for (size_t m = 0; m < nodes; ++m) {
            if (parentOf[m] == kRoot)
                m_rootChild[wordOf[m]] = std::uint32_t(m);
            else
                ++m_childStart[parentOf[m] + 1];
        }
        for (size_t m = 0; m < nodes; ++m)
            m_childStart[m + 1] += m_childStart[m];
        m_children.resize(m_childStart[nodes]);
        {
            std::vector<std::uint32_t> next(m_childStart.begin(), m_childStart.end() - 1);
            for (size_t m = 0; m < nodes; ++m)
                if (parentOf[m] != kRoot)
                    m_children[next[parentOf[m]]++] =
                        Child{wordOf[m], std::uint32_t(m), clusterOf[m]};
        }
        for (size_t m = 0; m < nodes; ++m)
            if (m_childStart[m + 1] - m_childStart[m] > 1)
                std::sort(m_children.begin() + std::ptrdiff_t(m_childStart[m]),
                          m_children.begin() + std::ptrdiff_t(m_childStart[m + 1]),
                          [](const Child &x, const Child &y) { return x.word < y.word; });
        // For each word: the words that end it and begin a text, the words that begin it and
        // end a text, and the one-word texts inside it.
        m_endingsStart.resize(v + 1);
        m_beginningsStart.resize(v + 1);
        m_insideStart.resize(v + 1);
        for (size_t id = 0; id < v; ++id) {
            m_endingsStart[id] = m_endings.size();
            m_beginningsStart[id] = m_beginnings.size();
            m_insideStart[id] = m_inside.size();
            const std::u16string_view word = m_vocabulary.text(id);
            for (size_t a = 0; a <= word.size(); ++a) {
                std::uint64_t h = 0;
                if (a == 0)
                    noteRun(word, 0, 0, h);
                for (size_t b = a; b < word.size(); ++b) {
                    h = Vocabulary::step(h, word[b]);
                    if (a == 0 || b + 1 == word.size() || m_anyAlone)
                        noteRun(word, a, b + 1, h);
                }
                if (a == word.size() && a != 0)
                    noteRun(word, a, a, 0);
            }
        }
        m_endingsStart[v] = m_endings.size();
        m_beginningsStart[v] = m_beginnings.size();
        m_insideStart[v] = m_inside.size();
    }

    // Calls found(i) for each occurrence of a cluster text i inside cluster k's text (k's own
    // included).
    template <typename F> void scan(int k, F &&found) const
    {
        const int *const words = m_words.data() + m_wordsStart[size_t(k)];
        const size_t count = m_wordsStart[size_t(k) + 1] - m_wordsStart[size_t(k)];
        if (m_anyAlone)
            for (size_t g = 0; g < count; ++g)
                for (size_t i = m_insideStart[size_t(words[g])];
                     i < m_insideStart[size_t(words[g]) + 1]; ++i)
                    found(m_inside[i]);
        for (size_t g = 0; g + 1 < count; ++g) {
            const auto endingsFrom = size_t(words[g]);
            for (size_t e = m_endingsStart[endingsFrom]; e < m_endingsStart[endingsFrom + 1]; ++e) {
                std::uint32_t node = m_rootChild[size_t(m_endings[e])];
                for (size_t r = g + 1; r < count && node != kRoot; ++r) {
                    const Child *first = m_children.data() + m_childStart[node];
                    const Child *last = m_children.data() + m_childStart[node + 1];
                    const auto next = size_t(words[r]);
                    for (size_t b = m_beginningsStart[next]; b < m_beginningsStart[next + 1]; ++b) {
                        const Child *end = childOf(first, last, m_beginnings[b]);
                        if (end && end->cluster >= 0)
                            found(end->cluster);
                    }
                    const Child *further =
                        r + 1 < count ? childOf(first, last, int(next)) : nullptr;
                    node = further ? further->node : kRoot;
                }
            }
        }
    }

private:
    // The distinct words, each numbered in the order first met, their characters in one
    // buffer; a table at most half full finds a word's number, growing as words come.
    class Vocabulary
    {
    public:
        static std::uint64_t step(std::uint64_t h, char16_t c)
        {
            return (h + c + 1) * 0x100000001B3ull;
        }
        size_t size() const { return m_start.size(); }
        std::u16string_view text(size_t id) const
        {
            return {m_text.data() + m_start[id], m_length[id]};
        }
        // The word's number, -1 for a word not met.
        int find(std::u16string_view word, std::uint64_t h) const
        {
            for (size_t i = place(h); m_slots[i].id >= 0; i = (i + 1) & (m_slots.size() - 1))
                if (m_slots[i].tag == std::uint32_t(h >> 32) && text(size_t(m_slots[i].id)) == word)
                    return m_slots[i].id;
            return -1;
        }
        // The word's number, given one when first met.
        int add(std::u16string_view word)
        {
            std::uint64_t h = 0;
            for (char16_t c : word)
                h = step(h, c);
            const int known = find(word, h);
            if (known >= 0)
                return known;
            const int id = int(m_start.size());
            m_start.push_back(m_text.size());
            m_length.push_back(word.size());
            m_text.append(word);
            m_hash.push_back(h);
            if (m_start.size() * 2 > m_slots.size())
                rehash(m_slots.size() * 2);
            else
                put(h, id);
            return id;
        }

    private:
        struct Slot
        {
            std::uint32_t tag = 0;
            int id = -1;
        };
        size_t place(std::uint64_t h) const
        {
            return size_t((h ^ (h >> 29)) * 0x9E3779B97F4A7C15ull >> 24) & (m_slots.size() - 1);
        }
        void put(std::uint64_t h, int id)
        {
            size_t i = place(h);
            while (m_slots[i].id >= 0)
                i = (i + 1) & (m_slots.size() - 1);
            m_slots[i] = Slot{std::uint32_t(h >> 32), id};
        }
        void rehash(size_t capacity)
        {
            m_slots.assign(capacity, Slot{});
            for (size_t id = 0; id < m_hash.size(); ++id)
                put(m_hash[id], int(id));
        }

        std::u16string m_text;
        std::vector<size_t> m_start;
        std::vector<size_t> m_length;
        std::vector<std::uint64_t> m_hash;
        std::vector<Slot> m_slots = std::vector<Slot>(64);
    };

    // A child in a node's list: its last word, its node and the cluster whose text ends there.
    struct Child
    {
        std::uint32_t word;
        std::uint32_t node;
        int cluster;
    };
    static constexpr std::uint32_t kRoot = 0xFFFFFFFFu;
    static constexpr std::uint8_t kBegins = 1;
    static constexpr std::uint8_t kEnds = 2;

    // Notes the run word[a, b), of hash h, where it is a word: as an ending of the word (b at
    // its end) that begins a text, a beginning (a at 0) that ends one, a one-word text inside.
    void noteRun(std::u16string_view word, size_t a, size_t b, std::uint64_t h)
    {
        const int id = m_vocabulary.find(word.substr(a, b - a), h);
        if (id < 0)
            return;
        if (b == word.size() && (m_wordRole[size_t(id)] & kBegins))
            m_endings.push_back(id);
        if (a == 0 && (m_wordRole[size_t(id)] & kEnds))
            m_beginnings.push_back(id);
        if (b > a && m_alone[size_t(id)] >= 0)
            m_inside.push_back(m_alone[size_t(id)]);
    }
    // The child with the word in a list ordered by word; null when there is none.
    static const Child *childOf(const Child *first, const Child *last, int word)
    {
        const auto w = std::uint32_t(word);
        if (last - first > 8) {
            first = std::lower_bound(first, last, w,
                                     [](const Child &c, std::uint32_t x) { return c.word < x; });
            return first != last && first->word == w ? first : nullptr;
        }
        for (; first != last; ++first)
            if (first->word == w)
                return first;
        return nullptr;
    }

    Vocabulary m_vocabulary;
    std::vector<int> m_words;
    std::vector<size_t> m_wordsStart;
    std::vector<std::uint8_t> m_wordRole;
    std::vector<int> m_alone;
    bool m_anyAlone = false;
    std::vector<std::uint32_t> m_rootChild;
    std::vector<size_t> m_childStart;
    std::vector<Child> m_children;
    std::vector<int> m_endings, m_beginnings, m_inside;
    std::vector<size_t> m_endingsStart, m_beginningsStart, m_insideStart;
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
    // What a link reads of the related cluster y, in one record, so that each entry added
    // looks far away once rather than in several arrays: its "text<TAB>frequency", where the
    // clusters whose texts occur in y's begin in inside (y's own excluded; they end where
    // y + 1's begin), whether y's text can be found in a related_line only inside another
    // cluster's text, and covered == x when y's text is inside a text already in x's
    // related_line.
    struct Related
    {
        const char16_t *piece = nullptr;
        size_t insideFrom = 0;
        std::uint32_t pieceLength = 0;
        std::uint32_t textLength = 0;
        int covered = -1;
        bool onlyInside = false;
    };
    std::vector<Related> rel(count + 1);
    std::vector<std::int32_t> length(count);
    for (size_t k = 0; k < count; ++k) {
        length[k] = clusters[k]->cluster_length;
        rel[k].piece = pieces.piece(k).data();
        rel[k].pieceLength = std::uint32_t(pieces.piece(k).size());
        rel[k].textLength = std::uint32_t(pieces.text(k).size());
        rel[k].onlyInside = onlyInsideTexts(clusters[k]->line);
    }
    // pairs: each link {i, j} once, gathered into related under both of its clusters.
    std::vector<int> inside;
    std::vector<std::pair<int, int>> pairs;
    std::vector<int> stamp(count, -1);
    for (int j = 0; j < n; ++j) {
        rel[size_t(j)].insideFrom = inside.size();
        const std::int32_t lengthJ = length[size_t(j)];
        index.scan(j, [&](int i) {
            if (i == j || stamp[size_t(i)] == j)
                return;
            stamp[size_t(i)] = j;
            inside.push_back(i);
            if (lengthJ > length[size_t(i)])
                pairs.emplace_back(i, j);
        });
    }
    rel[count].insideFrom = inside.size();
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
    stamp = {};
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
            const Related &y = rel[size_t(*it)];
            const bool present =
                startedEmpty && y.onlyInside
                    ? y.covered == x
                    : line.find(std::u16string_view(y.piece, y.textLength)) != std::u16string::npos;
            if (present)
                continue;
            if (!line.empty())
                line += u',';
            line.append(y.piece, y.pieceLength);
            added = true;
            for (size_t k = y.insideFrom; k < (&y + 1)->insideFrom; ++k)
                rel[size_t(inside[k])].covered = x;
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
