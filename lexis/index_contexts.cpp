/*
 * Works out what surrounds words in an index: the places of a word or phrase, the word runs
 * (clusters) met around a word's occurrences, how evenly a cluster is spread, and the input for a
 * moving window over all tokens. ComputeClusters is the core: it copies the tokens' types into
 * flat arrays, follows runs from each occurrence through a TClusterTrie, and lets ReportClusters
 * hand the counted runs to the caller's hook. One trie serves all words and is cleared between
 * them, so a word must be reported before the next one starts. Token records number texts from 1,
 * whereas cluster trees and jump lists number them from 0. The word loops watch global_panic_state
 * and keep what was done before a stop.
 */
#include "lexis/index_contexts.h"

#include "framework/lantro_minimal_progress.h"
#include "model/stats_unit.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/large_buffers.h"
#include "runtime/stats/maths_routines.h"

#include <QDateTime>
#include <QElapsedTimer>

#include <algorithm>
#include <array>
#include <bit>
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
    // With a setting of 0 or above 5 only a text end stops a cluster.
    default:
        return false;
    }
}

// The clusters of one node word as a trie in one arena: a record per distinct run of words,
// holding its last word and the record of the run one word shorter, found through an
// open-addressing hash of (shorter run, word). Each cluster tree has a root record of its own.
// Clearing for the next word keeps the arena's and the hash's memory.
class TClusterTrie
{
public:
    struct Rec
    {
        std::int32_t parent; // -1 for a root
        std::uint32_t word;  // the run's last type; a root's is its tree
        // Copied into every record, so that a report can tell the tree without climbing to the
        // root.
        std::int32_t tree;
        std::int32_t depth; // words in the run; 0 for a root
        std::int32_t frequency = 0;
        std::int32_t texts = 0;
        std::int32_t last_text = 0;
        // The first and last links of this run's chain in the shared place array; -1 means no
        // place was kept.
        std::int32_t first_place = -1;
        std::int32_t last_place = -1;
    };
    struct Place
    {
        std::int32_t text;
        std::int32_t position;
        // Index of the same run's next place, or -1 at the end of the chain.
        std::int32_t next;
    };

    // Raising the generation makes all hash slots stale at once, so the cost does not depend on
    // the size of the table.
    void Clear()
    {
        m_recs.clear();
        m_places.clear();
        m_used = 0;
        if (++m_generation == 0) {
            // After 2^32 clearings the stamps could match again: start them afresh.
            for (Slot &s : m_slots)
                s.generation = 0;
            m_generation = 1;
        }
    }

    // As an unsigned number the parent -1 is 0xFFFFFFFF, which no record number reaches, so a
    // root's key cannot equal that of a longer run.
    std::int32_t Root(std::int32_t tree) { return find(-1, std::uint32_t(tree), tree, 0); }
    // The run of parent's words and word; the caller knows the run's tree and length.
    std::int32_t Child(std::int32_t parent, std::uint32_t word, std::int32_t tree,
                       std::int32_t depth)
    {
        // The tree and depth are stored only when the record is new; for a known run they are not
        // looked at.
        return find(parent, word, tree, depth);
    }
    // Asks the processor for the hash slot where the run of parent's words and word starts
    // its search, and for a record, ahead of their use.
    void PrefetchChild(std::int32_t parent, std::uint32_t word) const
    {
        // Before the first find there are no slots and the shift is still 64, so no slot may be
        // worked out.
        if (!m_slots.empty())
            __builtin_prefetch(&m_slots[slotOf(keyOf(parent, word))]);
    }
    void PrefetchRec(std::int32_t rec) const
    {
        // The second argument asks for the record with writing in mind, since Count is about to
        // change it.
        if (size_t(rec) < m_recs.size())
            __builtin_prefetch(&m_recs[size_t(rec)], 1);
    }

    // Counts one occurrence of the run that rec stands for, met in text at place.
    void Count(std::int32_t rec, std::int32_t text, std::int32_t position, bool keepPlace)
    {
        // The reference stays valid throughout, because only the place array grows here.
        Rec &r = m_recs[size_t(rec)];
        if (r.frequency++ == 0) {
            r.texts = 1;
            r.last_text = text;
        } else if (r.last_text != text) {
            // Only the last text is remembered, so occurrences have to arrive text by text: texts
            // 3, 3, 5 count as 2, but 3, 5, 3 would count as 3.
            ++r.texts;
            r.last_text = text;
        }
        if (!keepPlace)
            return;
        const auto at = std::int32_t(m_places.size());
        m_places.push_back(Place{text, position, -1});
        // New places are linked at the tail, which keeps each run's places in the order they were
        // met although all runs share one array.
        if (r.last_place >= 0)
            m_places[size_t(r.last_place)].next = at;
        else
            r.first_place = at;
        r.last_place = at;
    }

    const std::vector<Rec> &Recs() const { return m_recs; }
    const std::vector<Place> &Places() const { return m_places; }

private:
    struct Slot
    {
        std::uint64_t key = 0;
        std::int32_t rec = 0;
        // A slot is in use only while this equals the trie's generation. That one starts at 1, so
        // a fresh slot with 0 is empty.
        std::uint32_t generation = 0;
    };

    static std::uint64_t keyOf(std::int32_t parent, std::uint32_t word)
    {
        // The inner cast stops a negative parent from spreading its sign. Parent 2 with word 5
        // gives 0x0000000200000005.
        return (std::uint64_t(std::uint32_t(parent)) << 32) | word;
    }
    size_t slotOf(std::uint64_t key) const
    {
        // The top bits of the product choose the slot: with 1024 slots the shift is 54, which
        // leaves 0 to 1023.
        return size_t((key * 0x9E3779B97F4A7C15ull) >> m_shift);
    }

    std::int32_t find(std::int32_t parent, std::uint32_t word, std::int32_t tree,
                      std::int32_t depth)
    {
        // At most half the slots are in use, so the search below always meets an empty one and
        // ends. With 1024 slots the table grows once 512 are taken. The first call grows it from
        // nothing.
        if ((m_used + 1) * 2 > m_slots.size())
            grow();
        const std::uint64_t key = keyOf(parent, word);
        const size_t mask = m_slots.size() - 1;
        // A slot of another generation counts as empty and ends the search. That works because
        // single slots are never freed, so no gap can open within a chain of neighbours.
        for (size_t i = slotOf(key);; i = (i + 1) & mask) {
            Slot &s = m_slots[i];
            if (s.generation != m_generation) {
                // The record's number is the array size before the push, so the slot has to be
                // written first.
                s = Slot{key, std::int32_t(m_recs.size()), m_generation};
                ++m_used;
                m_recs.push_back(Rec{parent, word, tree, depth});
                return s.rec;
            }
            if (s.key == key)
                return s.rec;
        }
    }

    void grow()
    {
        std::vector<Slot> old = std::move(m_slots);
        // The size stays a power of two, starting at 1024: both the mask and the shift rely on it.
        const size_t size = std::max<size_t>(old.size() * 2, 1024);
        m_slots.assign(size, Slot{});
        m_shift = 64 - std::countr_zero(size);
        // The old generation is kept aside to tell live slots from stale ones, as the new table
        // starts again at 1.
        const std::uint32_t generation = m_generation;
        m_generation = 1;
        const size_t mask = size - 1;
        for (const Slot &s : old) {
            if (s.generation != generation)
                continue;
            // Only slots move; record numbers stay the same, so parents and walkers remain valid.
            // The new shift must already be set, because slotOf uses it.
            size_t i = slotOf(s.key);
            while (m_slots[i].generation == m_generation)
                i = (i + 1) & mask;
            m_slots[i] = Slot{s.key, s.rec, m_generation};
        }
    }

    std::vector<Rec> m_recs;
    std::vector<Place> m_places;
    std::vector<Slot> m_slots;
    size_t m_used = 0;
    int m_shift = 64;
    std::uint32_t m_generation = 1;
};

// Hands the hook a trie's clusters that are frequent enough and in enough texts: tree by tree,
// within a tree the shorter first, then in the order of their words' type numbers (the order
// CompareTypeRecArrays gives).
void ReportClusters(const TClusterTrie &trie, const TIndexComputeOptions &options, int minSize,
                    const TIndexTypeRec &node, int trees, float share, const TClusterHook &hook)
{
    const std::vector<TClusterTrie::Rec> &recs = trie.Recs();
    if (recs.empty() || !hook)
        return;
    std::int32_t deepest = 0;
    for (const TClusterTrie::Rec &r : recs)
        deepest = std::max(deepest, r.depth);
    std::vector<std::vector<std::int32_t>> byDepth(size_t(deepest) + 1);
    for (size_t i = 0; i < recs.size(); ++i)
        byDepth[size_t(recs[i].depth)].push_back(std::int32_t(i));
    // Each record's rank within its depth: by its shorter run's rank, then its last word.
    std::vector<std::uint32_t> rank(recs.size(), 0);
    std::vector<std::pair<std::uint64_t, std::int32_t>> keyed;
    // Levels are ranked from the roots down, since a run's key needs the rank of its shorter run.
    for (std::vector<std::int32_t> &level : byDepth) {
        keyed.clear();
        for (const std::int32_t i : level) {
            const TClusterTrie::Rec &r = recs[size_t(i)];
            // The shorter run's rank fills the upper half and the last word the lower. In one
            // tree, runs (3,9), (3,4) and (1,7) come out as (1,7), (3,4), (3,9). A root's word is
            // its tree, so every level ends up grouped by tree.
            const std::uint64_t before = r.parent < 0 ? 0 : rank[size_t(r.parent)];
            keyed.emplace_back((before << 32) | r.word, i);
        }
        std::sort(keyed.begin(), keyed.end());
        for (size_t k = 0; k < keyed.size(); ++k) {
            level[k] = keyed[k].second;
            rank[size_t(level[k])] = std::uint32_t(k);
        }
    }
    // One record is refilled for each call of the hook, so a hook that keeps a cluster has to copy
    // it.
    TNeighbourRec cluster;
    // As every level is grouped by tree, one cursor per depth moves through it once, and the next
    // tree goes on where the last one ended.
    std::vector<size_t> cursor(byDepth.size(), 0);
    for (const std::int32_t root : byDepth[0]) {
        const std::int32_t tree = recs[size_t(root)].tree;
        // Starting at 1 or more leaves out the roots, which hold no words.
        for (size_t d = size_t(std::max(minSize, 1)); d < byDepth.size(); ++d) {
            const std::vector<std::int32_t> &level = byDepth[d];
            for (size_t &k = cursor[d]; k < level.size() && recs[size_t(level[k])].tree == tree;
                 ++k) {
                const TClusterTrie::Rec &r = recs[size_t(level[k])];
                if (!FreqIsHighEnough(options, r.frequency) ||
                    !NTExtsIsHighEnough(options, r.texts))
                    continue;
                cluster.texts = r.texts;
                cluster.last_text = r.last_text;
                cluster.frequency = r.frequency;
                cluster.words.resize(size_t(r.depth));
                std::int32_t at = level[k];
                // The parent chain yields the last word first, so the words are filled in from the
                // back. It takes exactly depth steps and stops at the root.
                for (size_t w = size_t(r.depth); w-- > 0; at = recs[size_t(at)].parent)
                    cluster.words[w] = std::int32_t(recs[size_t(at)].word);
                cluster.places.clear();
                // This chain is empty when places were not kept, that is, when dispersion is off.
                for (std::int32_t p = r.first_place; p >= 0; p = trie.Places()[size_t(p)].next)
                    cluster.places.emplace_back(trie.Places()[size_t(p)].text,
                                                trie.Places()[size_t(p)].position);
                hook(node, trees, tree, cluster, share);
            }
        }
    }
}

} // namespace

TIndexRunProgress::TIndexRunProgress(const QString &longMessage, std::int32_t words, bool everyWord)
    : m_words(words), m_everyWord(everyWord)
{
    if (!global_progress)
        return;
    global_progress->ClearBarsOnly();
    global_progress->ProgressLongMessage(longMessage);
}

TIndexRunProgress::~TIndexRunProgress()
{
    if (global_progress)
        global_progress->ClearBarsOnly();
}

void TIndexRunProgress::Word(std::int32_t n, const TIndexTypeRec &word, double sharePercent)
{
    // Each word starts its own count, so this is reset even when no progress display exists.
    m_nextMark = 4096;
    if (!global_progress)
        return;
    const auto percent = std::int32_t(std::int64_t(n) * 100 / std::max(m_words, 1));
    const std::int64_t now = QDateTime::currentMSecsSinceEpoch();
    // The display is left alone only when all of these hold: not every word is to be shown, the
    // word is rare, the percentage is unchanged and at most 5 seconds have passed.
    if (!m_everyWord && sharePercent < 0.01 && percent == m_shownPercent && now - m_shownAt <= 5000)
        return;
    m_shownPercent = percent;
    m_shownAt = now;
    global_progress->ProgressShortMessage(
        word.word + QStringLiteral(" (") +
        lx::FormatRes(u"_LXNManyOutOfN", {double(n) + 1, double(m_words)}) + QStringLiteral(")"));
    global_progress->OverallPercent(percent);
}

void TIndexRunProgress::Occurrences(std::int64_t done, std::int32_t frequency)
{
    // The bar moves about every 4096 occurrences: a word with 10000 shows 40 percent at 4096. The
    // first test also keeps a zero frequency out of the division.
    if (frequency <= 300 || done < m_nextMark)
        return;
    m_nextMark = done + 4096;
    if (global_progress)
        global_progress->ThisPercent(std::int32_t(done * 100 / frequency));
}

TIndexComputeOptions IndexComputeOptions(const TIndexHandler &index)
{
    TIndexComputeOptions o;
    o.cluster_min = std::clamp(index.SettingInt(lxindex::ClusterSizeMin), 1, lxindex::MaxSeveral);
    // The minimum is settled first and then serves as the lower bound here, so the maximum can
    // never fall below it.
    o.cluster_max =
        std::clamp(index.SettingInt(lxindex::ClusterSizeMax), o.cluster_min, lxindex::MaxSeveral);
    o.min_frequency = std::max(index.SettingInt(lxindex::MinFrequencyComputing), 1);
    const float percent = index.SettingFloat(lxindex::WorkingPercentMax);
    // Zero or a negative percentage means no upper limit on a word's share.
    o.working_percent_max = percent > 0 ? percent : 100.0f;
    // Zero, which negative settings also become, switches the time limit off.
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
    // The settings are raw bytes, so they are copied into a real record instead of being read
    // through a cast pointer, which could break alignment. The record's layout must match the
    // stored bytes.
    std::memcpy(&r, index.Settings().bytes + lxindex::RelationshipSettings, sizeof r);
    return r;
}

TTokenRecAndPlaceList ListOfAllContextsToAWord(const TIndexHandler &index, const QString &word)
{
    TTokenRecAndPlaceList out;
    const std::int32_t type = index.WordNumberFromWord(word);
    // A word the index does not hold gives an empty list.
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
    // Jump entries count texts from 0 and token records from 1, hence the subtraction.
    for (const TTokenAndPlaceRecHolder &c : ListOfAllContextsToAWord(index, word))
        list.Add(TKwickerJumpTo{c.second.text - 1, std::uint32_t(c.second.position)});
}

// Takes each occurrence of the first word and compares the tokens after it with the remaining
// words, so a rare first word makes for a quick search.
TKwickerJumpToList AllContextsOf(const TIndexHandler &index, const QString &phrase)
{
    TKwickerJumpToList out;
    const QStringList words = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // A phrase with too many words gives no places at all; it is not shortened.
    if (words.isEmpty() || words.size() > lxindex::MaxSeveral)
        return out;
    std::vector<std::int32_t> types;
    for (const QString &w : words) {
        const std::int32_t t = index.WordNumberFromWord(w);
        // An unknown word is held as TypeMask to keep the positions of the other words. If the
        // first word is unknown, there are no occurrences to test.
        types.push_back(t < 0 ? std::int32_t(lxindex::TypeMask) : t);
    }
    const std::int64_t total = index.TotalTokensInIndex();
    for (const TTokenAndPlaceRecHolder &c : ListOfAllContextsToAWord(index, words.front())) {
        // This has to be tested before any TokenAt call: a phrase of 3 words starting at token 98
        // of 100 would end at 101 and is refused.
        bool all = c.first + std::int64_t(types.size()) <= total;
        for (size_t i = 1; all && i < types.size(); ++i)
            all = index.TokenAt(c.first + std::int64_t(i)).Type() == types[i];
        if (all)
            out.Add(TKwickerJumpTo{c.second.text - 1, std::uint32_t(c.second.position)});
    }
    return out;
}

// Gives the types worth computing, in word order. Each filter can only remove a type, and an empty
// stop list removes none, whereas an empty set of chosen words in chosen-words mode removes them
// all.
std::vector<std::int32_t> WorkingWords(const TIndexHandler &index,
                                       const TIndexComputeOptions &options)
{
    std::vector<std::int32_t> out;
    const double total = index.TotalTokensInIndex();
    for (std::int32_t t = 0; t < index.NumberOfTypes(); ++t) {
        // A stop leaves the types found so far, which are still sorted and returned.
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
    // The pointers need no check here, since types without a record were skipped above.
    std::sort(out.begin(), out.end(), [&index](std::int32_t a, std::int32_t b) {
        return index.PointerFromWordType(a)->word < index.PointerFromWordType(b)->word;
    });
    return out;
}

// Gives false only when the index has no types. After a stop or time limit the clusters counted so
// far for the current word are still reported, and the result is true.
bool ComputeClusters(const TIndexHandler &index, const TIndexComputeOptions &options,
                     const TClusterHook &hook)
{
    if (index.NumberOfTypes() == 0)
        return false;
    // Clears a stop left from earlier work, which would otherwise end the loops at once.
    global_panic_state = 0;
    // A cluster is at most lxindex::MaxSeveral words.
    const int maxSize = std::clamp(options.cluster_max, 1, lxindex::MaxSeveral);
    // The maximum is settled first because it is the upper bound for the minimum.
    const int minSize = std::clamp(options.cluster_min, 1, maxSize);
    const std::int64_t total = index.TotalTokensInIndex();
    const int trees = options.clusters_per_text ? std::max(index.NumberOfTexts(), 1) : 1;
    // Chosen words may stand anywhere in a cluster: clusters start up to maxSize - 1 words
    // before them.
    const int before = options.chosen_words_mode ? maxSize - 1 : 0;

    // One pass over the tokens: each token's type and marker, where a new text begins, and
    // every token's number grouped by its type (the occurrences of a word are then known
    // without following its chain record by record).
    const std::int32_t types = index.NumberOfTypes();
    std::vector<std::uint32_t> words(static_cast<size_t>(total));
    // One bit per token, 64 to an element: token 130 is bit 2 of element 2. The extra element
    // covers the remainder.
    std::vector<std::uint64_t> textStarts(static_cast<size_t>(total) / 64 + 1, 0);
    std::vector<std::pair<std::int32_t, std::int32_t>> texts; // (first token, text number)
    std::vector<std::int32_t> firstOfType(size_t(types) + 1, 0);
    for (std::int64_t t = 0; t < total; ++t) {
        const TIndexTokenRec r = index.TokenAt(t);
        words[size_t(t)] = r.type_and_marker;
        // A new text is noted whenever the number differs from the token before, which leaves the
        // list sorted by first token for textOf.
        if (texts.empty() || texts.back().second != r.text) {
            texts.emplace_back(std::int32_t(t), r.text);
            textStarts[size_t(t) / 64] |= std::uint64_t(1) << (t % 64);
        }
        if (r.Type() < types)
            ++firstOfType[size_t(r.Type()) + 1];
    }
    // Turns counts into starting points: counts 3, 0, 2 become 0, 3, 3, 5, so type 0 owns places 0
    // to 2, type 1 none and type 2 places 3 and 4.
    for (std::int32_t i = 0; i < types; ++i)
        firstOfType[size_t(i) + 1] += firstOfType[size_t(i)];
    std::vector<std::int32_t> byType(static_cast<size_t>(firstOfType.back()));
    {
        // A copy is moved forward while filling, because the starting points are needed again
        // below. Going through the tokens in order leaves each type's occurrences ascending.
        std::vector<std::int32_t> fill(firstOfType.begin(), firstOfType.end() - 1);
        for (std::int64_t t = 0; t < total; ++t) {
            const auto type = std::int32_t(words[size_t(t)] & lxindex::TypeMask);
            if (type < types)
                byType[size_t(fill[size_t(type)]++)] = std::int32_t(t);
        }
    }
    const auto startsText = [&textStarts](std::int64_t t) {
        return (textStarts[size_t(t) / 64] >> (t % 64)) & 1;
    };
    const auto textOf = [&texts](std::int64_t t) {
        // Finds the first text that starts after t and steps back one: with starts at 0, 500 and
        // 900, token 600 belongs to the text from 500. The first text starts at token 0, so there
        // is always one to step back to.
        const auto after =
            std::upper_bound(texts.begin(), texts.end(), t,
                             [](std::int64_t v, const std::pair<std::int32_t, std::int32_t> &r) {
                                 return v < r.first;
                             });
        return std::prev(after)->second;
    };

    // Occurrences are taken in batches, and their clusters' runs are followed one word at a
    // time across the batch, so that the memory reads of one run overlap those of the others.
    constexpr int Batch = 32;
    // One run being followed. It points into the words array, which must not be resized while
    // walkers exist.
    struct Walker
    {
        const std::uint32_t *words; // the cluster's first word
        std::int32_t rec;
        std::int32_t tree;
        std::int32_t text;
        std::int32_t position;
        std::int32_t depth;
        std::int32_t longest;
    };
    std::vector<Walker> walkers;
    walkers.reserve(size_t(Batch) * size_t(before + 1));
    TClusterTrie trie;
    ThrottledYield yield;

    // A walker for the clusters starting at token s: none when no cluster there is long enough.
    const auto addWalker = [&](std::int64_t s) {
        // The longest cluster: it may end on a record that stops clusters, not run past it,
        // and it stays within one text.
        const int n = int(std::min<std::int64_t>(maxSize, total - s));
        // The starting word always counts, even if its own marker stops clusters. With a limit of
        // 5 and a stopping marker on the third token, the longest is 3.
        int longest = 1;
        while (longest < n &&
               !clusterStops(
                   std::uint8_t(words[size_t(s) + size_t(longest) - 1] >> lxindex::MarkerShift),
                   options.stop_at) &&
               !startsText(s + longest))
            ++longest;
        if (longest < minSize)
            return;
        const std::int32_t text = textOf(s);
        const int tree = options.clusters_per_text ? text - 1 : 0;
        // A text number outside the index's range has no tree, so its clusters are left out.
        if (tree < 0 || tree >= trees)
            return;
        // The position is needed only for dispersion, so the token is not looked up again
        // otherwise.
        const std::int32_t position = options.dispersion ? index.TokenAt(s).position : 0;
        walkers.push_back(
            Walker{&words[size_t(s)], trie.Root(tree), tree, text, position, 0, longest});
    };

    const std::vector<std::int32_t> working = WorkingWords(index, options);
    TIndexRunProgress progress(lx::FormatRes(u"_LXComputingX", {lx::Res(u"_LXClusters")}),
                               std::int32_t(working.size()), options.chosen_words_mode);
    for (size_t number = 0; number < working.size(); ++number) {
        if (global_panic_state > 0)
            break;
        const std::int32_t node = working[number];
        const TIndexTypeRec *type = index.PointerFromWordType(node);
        const float share = float(PercentageOfTotal(type->freq, double(total)));
        progress.Word(std::int32_t(number), *type, share);
        trie.Clear();
        QElapsedTimer clock;
        clock.start();
        // The occurrences of this type are one slice of byType, bounded by its own starting point
        // and that of the next type.
        const std::int32_t *occurrences = byType.data() + firstOfType[size_t(node)];
        const std::int32_t count = firstOfType[size_t(node) + 1] - firstOfType[size_t(node)];
        bool stopped = false;
        for (std::int32_t i = 0; i < count && !stopped; i += Batch) {
            walkers.clear();
            const int batch = int(std::min<std::int32_t>(Batch, count - i));
            // The next batch's words are asked for ahead.
            for (std::int32_t j = i + Batch; j < std::min(count, i + 2 * Batch); ++j)
                __builtin_prefetch(&words[size_t(std::max(occurrences[j] - before, 0))]);
            yield();
            progress.Occurrences(i, count);
            for (int j = 0; j < batch; ++j) {
                if (global_panic_state > 0 ||
                    (options.seconds_per_word_max > 0 &&
                     clock.elapsed() > qint64(options.seconds_per_word_max) * 1000)) {
                    // Ends only the gathering: walkers already in this batch are still followed
                    // and counted before the outer loop stops.
                    stopped = true;
                    break;
                }
                const std::int64_t t = occurrences[i + j];
                // For chosen words with clusters of up to 3, an occurrence at token 10 gives
                // starts at 8, 9 and 10; otherwise only 10.
                for (std::int64_t s = std::max<std::int64_t>(t - before, 0); s <= t; ++s)
                    addWalker(s);
            }
            // One word further along every run at a time; a run that reached its longest
            // cluster leaves the batch.
            while (!walkers.empty()) {
                // All slots are asked for in a pass of their own, so that the reads overlap before
                // the first lookup has to wait.
                for (const Walker &w : walkers)
                    trie.PrefetchChild(w.rec, w.words[w.depth] & lxindex::TypeMask);
                for (Walker &w : walkers) {
                    w.rec = trie.Child(w.rec, w.words[w.depth] & lxindex::TypeMask, w.tree,
                                       w.depth + 1);
                    trie.PrefetchRec(w.rec);
                }
                size_t kept = 0;
                for (Walker &w : walkers) {
                    // All walkers in a batch have the same depth. With a minimum of 2, the first
                    // round extends the runs but counts nothing.
                    if (++w.depth >= minSize)
                        trie.Count(w.rec, w.text, w.position, options.dispersion);
                    // Unfinished walkers are moved to the front in place. The write position never
                    // passes the read position, so none is overwritten before its turn.
                    if (w.depth < w.longest)
                        walkers[kept++] = w;
                }
                walkers.resize(kept);
            }
        }
        ReportClusters(trie, options, minSize, *type, trees, share, hook);
    }
    return true;
}

// Cuts the corpus into equal parts by size, counts how many of the cluster's places fall into
// each, and lets DispersionValue judge the counts. Without places or text sizes the result is 0.
float NeighbourDispersion(const TLXStatsList &stats, const TNeighbourRec &cluster)
{
    if (cluster.places.empty())
        return 0.0f;
    const int divisions = std::max(GetVocablerDispersionDivisions(), 1);
    // Each text's first byte in the whole corpus, texts counted from 1.
    std::vector<double> before(size_t(stats.Count()) + 2, 0.0);
    for (int i = 0; i < stats.Count(); ++i) {
        TOne_text_stats_rec rec;
        // Read as unsigned, so a size of 2 GB or more does not turn negative. A text without a
        // record adds nothing to the corpus.
        const double size = stats.StatsEntryRecordWithPath(i, rec)
                                ? double(std::uint32_t(rec.Int(lxstats::Size)))
                                : 0.0;
        // Sizes of 100 and 300 give 0, 0, 100, 400: text 2 starts at 100, and the last element is
        // the size of the whole corpus.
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
        // An offset of 250 in a corpus of 400 with 8 divisions falls into division 250 * 8 / 400 =
        // 5. One at or beyond the end is dropped by the check that follows.
        const auto d = std::int64_t(offset * divisions / corpus);
        if (d >= 0 && d < divisions)
            counts[size_t(d)] += 1;
    }
    return float(std::max(DispersionValue(counts), 0.0));
}

// Only gathers the input: token types, sorted sections, grammar words and the frequency limit. The
// windows themselves are worked out by ComputeMovingWindowOver.
std::unique_ptr<TMovingWindow> ComputeMovingWindow(TIndexHandler &index, std::int32_t windowSize,
                                                   std::int32_t runs,
                                                   const QStringList &grammarWords,
                                                   QString *message)
{
    TMovingWindowSource source;
    source.token_count = index.TotalTokensInIndex();
    // Each run walks every token: their types are read once.
    lx::ReserveHugePages(source.types, size_t(source.token_count));
    for (std::int64_t t = 0; t < source.token_count; ++t)
        source.types.push_back(std::uint32_t(index.TokenAt(t).Type()));
    // Positions are looked up on demand through a reference, so the index has to outlive every use
    // of this function.
    source.position_of = [&index](std::int64_t t) {
        return std::int64_t(index.TokenAt(t).position);
    };
    // The sections are sorted in a copy, which leaves the index's own list in its order.
    TSectionStartsList starts;
    const TSectionStartsList &sections = index.SectionStarts();
    for (int i = 0; i < sections.Count(); ++i)
        starts.Add(sections.Item(i).data);
    starts.Sort();
    for (int i = 0; i < starts.Count(); ++i) {
        // Starts and labels are filled side by side, so the same number picks a section in both.
        source.section_starts.push_back(starts.Item(i).data.byte_position);
        source.section_labels.append(starts.Item(i).data.text);
    }
    // The grammar words that the index holds.
    for (const QString &w : grammarWords) {
        const std::int32_t t = index.WordNumberFromWord(w);
        // A grammar word missing from the index has no type number to compare with, so it is
        // passed over.
        if (t >= 0)
            source.grammar_types.push_back(std::uint32_t(t));
    }
    TMovingWindowSettings settings{};
    GetMovingWindowSettings(&settings);
    source.low_freq_limit = settings.min_freq;
    const auto wordOf = [&index](std::uint32_t type) {
        const QString *w = index.WordFromWordType(std::int32_t(type));
        // A type without a word gives an empty string instead of following a null pointer.
        return w ? *w : QString();
    };
    return ComputeMovingWindowOver(std::move(source), windowSize, runs, wordOf, message);
}
