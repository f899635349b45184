#include "lexis/index_contexts.h"

#include "model/general_trees.h"
#include "model/stats_unit.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "runtime/stats/maths_routines.h"

#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <unordered_map>

namespace {

// Whether a token's marker ends a cluster at the stop-at setting: a text end always; then any
// marker (1), a marker of 2 or more (2), of 4 or more (3 to 5).
bool clusterStops(std::uint8_t marker, std::uint8_t stopAt)
{
    if (marker >= lxindex::TextEnd)
        return true;
    switch (stopAt) {
    case 1:
        return marker != 0;
    case 2:
        return marker >= 2;
    case 3:
    case 4:
    case 5:
        return marker >= 4;
    default:
        return false;
    }
}

// The clusters of one node word, keyed by their words.
class TNeighbourTree : public TLXGeneralTree
{
public:
    TNeighbourTree(const TIndexComputeOptions &options)
        : TLXGeneralTree(nullptr,
                         [](const void *a, const void *b) {
                             return CompareTypeRecArrays(
                                 static_cast<const TNeighbourRec *>(a)->words,
                                 static_cast<const TNeighbourRec *>(b)->words);
                         }),
          m_options(options)
    {
    }
    ~TNeighbourTree() override
    {
        m_known.clear();
        Clear();
    }

    // Files one occurrence: an equal cluster already there counts it, else a copy is added.
    // A cluster met before is found through a hash of its words; only a new one walks the tree.
    void File(const TNeighbourRec &occurrence)
    {
        m_current = &occurrence;
        const auto known = m_known.find(occurrence.words);
        if (known != m_known.end()) {
            countInto(*known->second);
        } else {
            auto *added = new TNeighbourRec(occurrence);
            if (Add_OnePtr(added))
                m_known.emplace(added->words, added);
            else
                delete added; // counted on the equal record by Do_Found_Match
        }
        m_current = nullptr;
    }
    void Do_Found_Match(anything_ptr &item) override
    {
        countInto(*static_cast<TNeighbourRec *>(item->this_));
    }
    void countInto(TNeighbourRec &rec)
    {
        TNeighbourRec *r = &rec;
        if (!m_current || r == m_current)
            return;
        ++r->frequency;
        if (m_options.dispersion)
            r->places.insert(r->places.end(), m_current->places.begin(), m_current->places.end());
        if (m_current->last_text != r->last_text) {
            ++r->texts;
            r->last_text = m_current->last_text;
        }
    }
    void Do_In_Order(anything_ptr &item) override
    {
        const auto *r = static_cast<const TNeighbourRec *>(item->this_);
        if (FreqIsHighEnough(m_options, r->frequency))
            candidates.push_back(r);
        highest = std::max(highest, r->frequency);
    }
    void Do_Deleting(anything_ptr &item) override
    {
        delete static_cast<TNeighbourRec *>(item->this_);
        item->this_ = nullptr;
    }

    std::vector<const TNeighbourRec *> candidates;
    std::int32_t highest = 0;

private:
    struct WordsHash
    {
        size_t operator()(const TTypeRecArray &words) const
        {
            std::uint64_t h = 0x9E3779B97F4A7C15ull ^ words.size();
            for (const std::int32_t w : words)
                h = (h ^ std::uint32_t(w)) * 0x100000001B3ull;
            return size_t(h ^ (h >> 29));
        }
    };

    const TIndexComputeOptions &m_options;
    const TNeighbourRec *m_current = nullptr;
    // The records in the tree by their words.
    std::unordered_map<TTypeRecArray, TNeighbourRec *, WordsHash> m_known;
};

} // namespace

TIndexComputeOptions IndexComputeOptions(const TIndexHandler &index)
{
    TIndexComputeOptions o;
    o.cluster_min = std::clamp(index.SettingInt(lxindex::ClusterSizeMin), 1, lxindex::MaxSeveral);
    o.cluster_max =
        std::clamp(index.SettingInt(lxindex::ClusterSizeMax), o.cluster_min, lxindex::MaxSeveral);
    o.min_frequency = std::max(index.SettingInt(lxindex::MinFrequencyComputing), 1);
    const float percent = index.SettingFloat(lxindex::WorkingPercentMax);
    o.working_percent_max = percent > 0 ? percent : 100.0f;
    o.seconds_per_word_max = std::max(index.SettingInt(lxindex::SecondsPerWordMax), 0);
    o.dispersion = index.SettingByte(lxindex::Dispersion) != 0;
    o.clusters_per_text = index.SettingByte(lxindex::ClustersPerText) != 0;
    const TRelation_settings32 r = IndexRelationSettings(index);
    o.exclude_numbers = r.numbers_removed != 0;
    o.stop_at = r.stop_at;
    o.chosen_words_mode = index.chosen_words_flag;
    for (const QString &w : index.chosen_words)
        o.chosen_words.insert(w);
    return o;
}

TRelation_settings32 IndexRelationSettings(const TIndexHandler &index)
{
    TRelation_settings32 r{};
    std::memcpy(&r, index.Settings().bytes + lxindex::RelationshipSettings, sizeof r);
    return r;
}

TTokenRecAndPlaceList ListOfAllContextsToAWord(const TIndexHandler &index, const QString &word)
{
    TTokenRecAndPlaceList out;
    const std::int32_t type = index.WordNumberFromWord(word);
    if (type < 0)
        return out;
    index.ForEachTokenOf(type, [&out](std::int32_t n, const TIndexTokenRec &r) {
        out.emplace_back(n, r);
        return true;
    });
    return out;
}

void AddListOfAllContextsTo(const TIndexHandler &index, const QString &word,
                            TKwickerJumpToList &list)
{
    for (const TTokenAndPlaceRecHolder &c : ListOfAllContextsToAWord(index, word))
        list.Add(TKwickerJumpTo{c.second.text - 1, std::uint32_t(c.second.position)});
}

TKwickerJumpToList AllContextsOf(const TIndexHandler &index, const QString &phrase)
{
    TKwickerJumpToList out;
    const QStringList words = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty() || words.size() > lxindex::MaxSeveral)
        return out;
    std::vector<std::int32_t> types;
    for (const QString &w : words) {
        const std::int32_t t = index.WordNumberFromWord(w);
        types.push_back(t < 0 ? std::int32_t(lxindex::TypeMask) : t);
    }
    const std::int64_t total = index.TotalTokensInIndex();
    for (const TTokenAndPlaceRecHolder &c : ListOfAllContextsToAWord(index, words.front())) {
        bool all = c.first + std::int64_t(types.size()) <= total;
        for (size_t i = 1; all && i < types.size(); ++i)
            all = index.TokenAt(c.first + std::int64_t(i)).Type() == types[i];
        if (all)
            out.Add(TKwickerJumpTo{c.second.text - 1, std::uint32_t(c.second.position)});
    }
    return out;
}

std::vector<std::int32_t> WorkingWords(const TIndexHandler &index,
                                       const TIndexComputeOptions &options)
{
    std::vector<std::int32_t> out;
    const double total = index.TotalTokensInIndex();
    for (std::int32_t t = 0; t < index.NumberOfTypes(); ++t) {
        if (global_panic_state > 0)
            break;
        const TIndexTypeRec *p = index.PointerFromWordType(t);
        if (!p)
            continue;
        if (!options.stop_words.isEmpty() && options.stop_words.contains(p->word))
            continue;
        if (options.exclude_numbers && p->word.contains(QLatin1Char('#')))
            continue;
        if (options.chosen_words_mode && !options.chosen_words.contains(p->word))
            continue;
        if (p->freq < options.min_frequency)
            continue;
        if (PercentageOfTotal(p->freq, total) > options.working_percent_max)
            continue;
        out.push_back(t);
    }
    std::sort(out.begin(), out.end(), [&index](std::int32_t a, std::int32_t b) {
        return index.PointerFromWordType(a)->word < index.PointerFromWordType(b)->word;
    });
    return out;
}

bool ComputeClusters(const TIndexHandler &index, const TIndexComputeOptions &options,
                     const TClusterHook &hook)
{
    if (index.NumberOfTypes() == 0)
        return false;
    global_panic_state = 0;
    // Every window is read into one block of at most lxindex::MaxSeveral records.
    const int maxSize = std::clamp(options.cluster_max, 1, lxindex::MaxSeveral);
    const int minSize = std::clamp(options.cluster_min, 1, maxSize);
    const std::int64_t total = index.TotalTokensInIndex();
    const int trees = options.clusters_per_text ? std::max(index.NumberOfTexts(), 1) : 1;
    std::array<TIndexTokenRec, lxindex::MaxSeveral> window;
    TNeighbourRec occurrence;
    ThrottledYield yield;

    const auto fileWindow = [&](std::vector<std::unique_ptr<TNeighbourTree>> &forest,
                                std::int64_t s) {
        const int n = int(std::min<std::int64_t>(maxSize, total - s));
        for (int i = 0; i < n; ++i)
            window[size_t(i)] = index.TokenAt(s + i);
        // The first record that stops a cluster: clusters may end on it, not run past it.
        int stop = n;
        for (int i = 0; i < n; ++i)
            if (clusterStops(window[size_t(i)].Marker(), options.stop_at)) {
                stop = i;
                break;
            }
        for (int size = minSize; size <= n; ++size) {
            if (size >= 2 && stop < size - 1)
                break;
            const TIndexTokenRec &first = window[0];
            if (first.text != window[size_t(size - 1)].text)
                break;
            const int tree = options.clusters_per_text ? first.text - 1 : 0;
            if (tree < 0 || tree >= int(forest.size()))
                break;
            occurrence.texts = 1;
            occurrence.last_text = first.text;
            occurrence.frequency = 1;
            occurrence.words.resize(size_t(size));
            for (int i = 0; i < size; ++i)
                occurrence.words[size_t(i)] = window[size_t(i)].Type();
            occurrence.places.clear();
            if (options.dispersion)
                occurrence.places.emplace_back(first.text, first.position);
            forest[size_t(tree)]->File(occurrence);
        }
    };

    for (const std::int32_t node : WorkingWords(index, options)) {
        if (global_panic_state > 0)
            break;
        const TIndexTypeRec *type = index.PointerFromWordType(node);
        std::vector<std::unique_ptr<TNeighbourTree>> forest;
        for (int i = 0; i < trees; ++i)
            forest.push_back(std::make_unique<TNeighbourTree>(options));
        QElapsedTimer clock;
        clock.start();
        index.ForEachTokenOf(node, [&](std::int32_t t, const TIndexTokenRec &) {
            yield();
            if (global_panic_state > 0)
                return false;
            if (options.seconds_per_word_max > 0 &&
                clock.elapsed() > qint64(options.seconds_per_word_max) * 1000)
                return false;
            const std::int64_t from = options.chosen_words_mode ? t - (maxSize - 1) : t;
            for (std::int64_t s = std::max<std::int64_t>(from, 0); s <= t; ++s)
                fileWindow(forest, s);
            return true;
        });
        const float share = float(PercentageOfTotal(type->freq, double(total)));
        for (int i = 0; i < trees; ++i) {
            TNeighbourTree &tree = *forest[size_t(i)];
            tree.Traverse();
            for (const TNeighbourRec *c : tree.candidates)
                if (NTExtsIsHighEnough(options, c->texts) && hook)
                    hook(*type, trees, i, *c, share);
        }
    }
    return true;
}

float NeighbourDispersion(const TLXStatsList &stats, const TNeighbourRec &cluster)
{
    if (cluster.places.empty())
        return 0.0f;
    const int divisions = std::max(GetVocablerDispersionDivisions(), 1);
    // Each text's first byte in the whole corpus, texts counted from 1.
    std::vector<double> before(size_t(stats.Count()) + 2, 0.0);
    for (int i = 0; i < stats.Count(); ++i) {
        TOne_text_stats_rec rec;
        const double size = stats.StatsEntryRecordWithPath(i, rec)
                                ? double(std::uint32_t(rec.Int(lxstats::Size)))
                                : 0.0;
        before[size_t(i) + 2] = before[size_t(i) + 1] + size;
    }
    const double corpus = before.back();
    if (corpus <= 0)
        return 0.0f;
    std::vector<double> counts(size_t(divisions), 0.0);
    for (const auto &[text, position] : cluster.places) {
        if (text < 1 || text > stats.Count())
            continue;
        const double offset = before[size_t(text)] + position;
        const auto d = std::int64_t(offset * divisions / corpus);
        if (d >= 0 && d < divisions)
            counts[size_t(d)] += 1;
    }
    return float(std::max(DispersionValue(counts), 0.0));
}

std::unique_ptr<TMovingWindow> ComputeMovingWindow(TIndexHandler &index, std::int32_t windowSize,
                                                   std::int32_t runs,
                                                   const QStringList &grammarWords,
                                                   QString *message)
{
    TMovingWindowSource source;
    source.token_count = index.TotalTokensInIndex();
    // Each run walks every token: their types are read once.
    auto types = std::make_shared<std::vector<std::uint32_t>>(size_t(source.token_count));
    for (std::int64_t t = 0; t < source.token_count; ++t)
        (*types)[size_t(t)] = std::uint32_t(index.TokenAt(t).Type());
    source.type_of = [types](std::int64_t t) { return (*types)[size_t(t)]; };
    source.position_of = [&index](std::int64_t t) {
        return std::int64_t(index.TokenAt(t).position);
    };
    TSectionStartsList starts;
    const TSectionStartsList &sections = index.SectionStarts();
    for (int i = 0; i < sections.Count(); ++i)
        starts.Add(sections.Item(i).data);
    starts.Sort();
    for (int i = 0; i < starts.Count(); ++i) {
        source.section_starts.push_back(starts.Item(i).data.byte_position);
        source.section_labels.append(starts.Item(i).data.text);
    }
    // The grammar words that the index holds.
    for (const QString &w : grammarWords) {
        const std::int32_t t = index.WordNumberFromWord(w);
        if (t >= 0)
            source.grammar_types.push_back(std::uint32_t(t));
    }
    TMovingWindowSettings settings{};
    GetMovingWindowSettings(&settings);
    source.low_freq_limit = settings.min_freq;
    const auto wordOf = [&index](std::uint32_t type) {
        const QString *w = index.WordFromWordType(std::int32_t(type));
        return w ? *w : QString();
    };
    return ComputeMovingWindowOver(std::move(source), windowSize, runs, wordOf, message);
}
