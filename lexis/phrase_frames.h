#pragma once

// Phrase frames: clusters of three or more words with one word (never the first) left open.
// Every cluster handed to the frames list is turned into all its gapped forms; equal forms are
// merged in a frame tree, and a form shared by at least two clusters and frequent enough is
// reported.

#include "model/general_trees.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// A sequence of type numbers, and a list of them.
using TTypeRecArray = std::vector<std::int32_t>;
using TTypeRecArrayArray = std::vector<TTypeRecArray>;

// The type number standing for the open word of a frame (all 28 type bits set); also the type
// number of a word that is not in an index.
inline constexpr std::int32_t WildcardTypeNumber = 0x0FFFFFFF;

// Orders two sequences: the shorter first, then by the first differing element as unsigned
// numbers.
int CompareTypeRecArrays(const TTypeRecArray &a, const TTypeRecArray &b);

// One cluster as an index counts it: the texts it occurs in, the latest text filed, its
// frequency, its places (text number, position; only when dispersion is asked for) and its
// words' type numbers in order.
struct TNeighbourRec
{
    std::int32_t texts = 0;
    std::int32_t last_text = 0;
    std::int32_t frequency = 0;
    std::vector<std::pair<std::int32_t, std::int32_t>> places;
    TTypeRecArray words;
};

// The gapped combinations of a sequence.
class TGappedComb
{
public:
    // For each length n from the sequence's length L down to 3, each gap position g from 1 to
    // L - 1 below n, and each start s from 0 to L - n: the n words from s with word g of them
    // open. Nothing for L below 3.
    void Generate(const TTypeRecArray &sequence);
    const TTypeRecArrayArray &Combinations() const { return m_combinations; }

private:
    TTypeRecArrayArray m_combinations;
};

// A frame: the clusters (their word-list entries, not owned) that share it, their summed
// frequency and the sequence with its open word.
struct TPhraseFrameRec
{
    std::vector<const void *> sources;
    std::int32_t frequency = 0;
    TTypeRecArray sequence;
};

using TPhraseFrameHook = std::function<void(const TPhraseFrameRec &frame)>;

// Frames keyed by their sequence. A frame added again takes the new one's sources and
// frequency. A walk (Traverse) hands the hook every frame with at least two sources and at
// least the minimum frequency.
class TPhraseFrameTree : public TLXGeneralTree
{
public:
    TPhraseFrameTree(std::int32_t minFrequency, TPhraseFrameHook hook);
    ~TPhraseFrameTree() override;

    // Takes rec; merges it into an equal frame already there.
    void AddFrame(std::unique_ptr<TPhraseFrameRec> rec);

    void Do_Found_Match(anything_ptr &item) override;
    void Do_In_Order(anything_ptr &item) override;
    void Do_Deleting(anything_ptr &item) override;

private:
    std::int32_t m_minFrequency;
    TPhraseFrameHook m_hook;
    const TPhraseFrameRec *m_current = nullptr;
};

// The clusters that frames are made of.
class TPhraseFramesList
{
public:
    TPhraseFramesList() { Clear(); }

    // Keeps the cluster's frequency and words with its source (the cluster's word-list entry).
    void AddANeighbourRec(const void *source, const TNeighbourRec &cluster);
    void Clear();
    int Count() const { return int(m_holders.size()); }
    // A filled frame tree; the caller walks it (Traverse) and frees it.
    std::unique_ptr<TPhraseFrameTree> PhraseFrames(TPhraseFrameHook hook) const;

    // Set by the holder from the minimum frequency for computing.
    std::int32_t min_frequency = 0;
    std::int32_t smallest_length = 0;
    std::int32_t largest_length = 0;
    std::int32_t smallest_first_type = 0;
    std::int32_t largest_first_type = 0;

private:
    std::vector<TPhraseFrameRec> m_holders;
};
