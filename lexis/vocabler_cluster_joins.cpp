// Joining clusters that contain one another. The containments are found through a hash of the
// entries' words, each contiguous run of a cluster's words looked up once, instead of testing
// every pair; the joins are then made in the order of the pairwise test, which decides which
// head keeps a form.

#include "framework/lantro_minimal_progress.h"
#include "lexis/vocabler_base.h"
#include "model/model_hooks.h"
#include "platform/system/globals.h"

#include <QHash>
#include <QStringView>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

// A pair of entries i < j, one of whose words is a run of whole words of the other's, packed so
// that sorting orders pairs by i, then j, with "i's word is in j's" before "j's word is in i's".
using PackedPair = std::uint64_t;

PackedPair packPair(std::uint32_t i, std::uint32_t j, bool firstInSecond)
{
    return (std::uint64_t(i) << 32) | (std::uint64_t(j) << 1) | (firstInSecond ? 0U : 1U);
}

int firstOf(PackedPair p)
{
    return int(p >> 32);
}

int secondOf(PackedPair p)
{
    return int(std::uint32_t(p) >> 1);
}

bool firstInSecond(PackedPair p)
{
    return (p & 1U) == 0;
}

// Every pair of entries where one word, followed by a space, occurs in the other's word followed
// by a space, at its start or after a space. Splitting words at each single space, that is one
// word being a contiguous run of the other's parts, and such a run is a substring of the word:
// so each run of each word is looked up in a hash of all words. Sorted, one per pair.
std::vector<PackedPair> containedPairs(const TLXVocabler &list)
{
    const int n = list.Count();
    QHash<QStringView, int> firstWith;                          // the first entry holding each word
    std::vector<int> nextWith(std::size_t(std::max(n, 0)), -1); // the next entry with that word
    firstWith.reserve(n);
    qsizetype longest = 0;
    for (int i = n - 1; i >= 0; --i) {
        const TVocablerEntry *e = list.At(i);
        if (!e)
            continue;
        const QStringView w = e->data.word;
        longest = std::max(longest, w.size());
        const auto it = firstWith.find(w);
        if (it != firstWith.end()) {
            nextWith[std::size_t(i)] = *it;
            *it = i;
        } else {
            firstWith.insert(w, i);
        }
    }

    std::vector<PackedPair> pairs;
    std::vector<qsizetype> starts;
    std::vector<qsizetype> ends;
    for (int k = 0; k < n; ++k) {
        const TVocablerEntry *e = list.At(k);
        if (!e)
            continue;
        const QStringView w = e->data.word;
        starts.assign(1, 0);
        ends.clear();
        for (qsizetype c = 0; c < w.size(); ++c) {
            if (w[c] == u' ') {
                ends.push_back(c);
                starts.push_back(c + 1);
            }
        }
        ends.push_back(w.size());
        for (std::size_t s = 0; s < starts.size(); ++s) {
            for (std::size_t t = s; t < ends.size(); ++t) {
                const qsizetype length = ends[t] - starts[s];
                if (length > longest)
                    break;
                const auto it = firstWith.constFind(w.mid(starts[s], length));
                if (it == firstWith.constEnd())
                    continue;
                for (int m = *it; m >= 0; m = nextWith[std::size_t(m)]) {
                    if (m == k)
                        continue;
                    // m's word is a run of k's.
                    pairs.push_back(m < k ? packPair(std::uint32_t(m), std::uint32_t(k), true)
                                          : packPair(std::uint32_t(k), std::uint32_t(m), false));
                }
            }
        }
    }
    std::sort(pairs.begin(), pairs.end());
    // Equal words are in each other: the first test of the pair, "i's word in j's", decides.
    pairs.erase(std::unique(pairs.begin(), pairs.end(),
                            [](PackedPair a, PackedPair b) { return (a >> 1) == (b >> 1); }),
                pairs.end());
    return pairs;
}

} // namespace

void TLXVocabler::JoinClusters(bool longerAsHead)
{
    const bool showing = global_progress && !lx::modelProgressHidden();
    if (showing)
        global_progress->ClearBarsOnly();
    global_panic_state = 0;
    const std::vector<PackedPair> pairs = containedPairs(*this);
    const int n = Count();
    std::size_t p = 0;
    for (int i = 0; i < n && global_panic_state == 0; ++i) {
        MyYieldProcess();
        const std::size_t from = p;
        while (p < pairs.size() && firstOf(pairs[p]) == i)
            ++p;
        const TVocablerEntry *e = At(i);
        if (!e || e->data.word.isEmpty())
            continue;
        if (showing && i % 64 == 0) {
            global_progress->ProgressLongMessage(e->data.word + u' ');
            global_progress->OverallPercent(int(std::int64_t(i) * 100 / n));
        }
        for (std::size_t q = from; q < p; ++q) {
            // Once i is joined under a later entry, nothing more joins with it.
            if (!Get(i))
                break;
            const int j = secondOf(pairs[q]);
            if (!Get(j))
                continue;
            // i's word in j's: j is the longer cluster.
            if (firstInSecond(pairs[q]) == longerAsHead)
                Join(j, i, uNotUndoable);
            else
                Join(i, j, uNotUndoable);
        }
    }
}
