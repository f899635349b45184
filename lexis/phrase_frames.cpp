/*
 * Finds word sequences that differ in a single position. TPhraseFramesList keeps the clusters it
 * is given; PhraseFrames runs each through TGappedComb and files every gapped form in a
 * TPhraseFrameTree, which adds up sources and frequencies when a key is already there. Nothing is
 * reported while the tree fills: the hook runs when the caller walks the finished tree, which
 * holds its own copies of the sequences.
 */
#include "lexis/phrase_frames.h"

#include <algorithm>
#include <limits>

int CompareTypeRecArrays(const TTypeRecArray &a, const TTypeRecArray &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (size_t i = 0; i < a.size(); ++i) {
        // Compared as unsigned, so a negative number sorts after every non-negative one: {5, 9}
        // comes before {5, -1}.
        const auto x = std::uint32_t(a[i]);
        const auto y = std::uint32_t(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    return 0;
}

void TGappedComb::Generate(const TTypeRecArray &sequence)
{
    m_combinations.clear();
    const int L = int(sequence.size());
    // A sequence of 4 gives three forms of length 4 (gap at 1, 2 or 3) and four of length 3 (two
    // gaps, two starts), 7 in all.
    for (int n = L; n >= 3; --n)
        for (int g = 1; g < n; ++g)
            for (int s = 0; s <= L - n; ++s) {
                TTypeRecArray c(sequence.begin() + s, sequence.begin() + s + n);
                c[size_t(g)] = WildcardTypeNumber;
                m_combinations.push_back(std::move(c));
            }
}

// ---------------------------------------------------------------------------------------------

TPhraseFrameTree::TPhraseFrameTree(std::int32_t minFrequency, TPhraseFrameHook hook)
    : TLXGeneralTree(nullptr,
                     [](const void *a, const void *b) {
                         return CompareTypeRecArrays(
                             static_cast<const TPhraseFrameRec *>(a)->sequence,
                             static_cast<const TPhraseFrameRec *>(b)->sequence);
                     }),
      m_minFrequency(minFrequency), m_hook(std::move(hook))
{
}

TPhraseFrameTree::~TPhraseFrameTree()
{
    // Must run here: once this destructor has finished, virtual calls no longer reach this class's
    // Do_Deleting, which frees the records.
    Clear();
}

void TPhraseFrameTree::AddFrame(std::unique_ptr<TPhraseFrameRec> rec)
{
    // Lets Do_Found_Match see the incoming record while Add_One runs. When Add_One returns true
    // the tree owns the record; otherwise rec frees it on return.
    m_current = rec.get();
    if (Add_One(rec.get()))
        rec.release();
    m_current = nullptr;
}

void TPhraseFrameTree::Do_Found_Match(anything_ptr &item)
{
    auto *existing = static_cast<TPhraseFrameRec *>(item->this_);
    // Outside AddFrame m_current is null, so a match found then changes nothing; the second test
    // stops a record being added to itself.
    if (!m_current || existing == m_current)
        return;
    existing->sources.insert(existing->sources.end(), m_current->sources.begin(),
                             m_current->sources.end());
    // Summed in 64 bits and capped at 2147483647, so 2147483000 + 1000 gives the cap, not a
    // negative frequency.
    existing->frequency = std::int32_t(
        std::min<std::int64_t>(std::int64_t(existing->frequency) + m_current->frequency,
                               std::numeric_limits<std::int32_t>::max()));
}

void TPhraseFrameTree::Do_In_Order(anything_ptr &item)
{
    const auto *rec = static_cast<const TPhraseFrameRec *>(item->this_);
    if (m_hook && rec->sources.size() >= 2 && rec->frequency >= m_minFrequency)
        m_hook(*rec);
}

void TPhraseFrameTree::Do_Deleting(anything_ptr &item)
{
    delete static_cast<TPhraseFrameRec *>(item->this_);
    item->this_ = nullptr;
}

// ---------------------------------------------------------------------------------------------

void TPhraseFramesList::AddANeighbourRec(const void *source, const TNeighbourRec &cluster)
{
    TPhraseFrameRec rec;
    rec.sources.push_back(source);
    rec.frequency = cluster.frequency;
    rec.sequence = cluster.words;
    const auto len = std::int32_t(rec.sequence.size());
    smallest_length = std::min(smallest_length, len);
    largest_length = std::max(largest_length, len);
    // front() needs at least one word; an empty cluster is still kept and counted in the length
    // range.
    if (!rec.sequence.empty()) {
        smallest_first_type = std::min(smallest_first_type, rec.sequence.front());
        largest_first_type = std::max(largest_first_type, rec.sequence.front());
    }
    m_holders.push_back(std::move(rec));
}

void TPhraseFramesList::Clear()
{
    m_holders.clear();
    smallest_length = std::numeric_limits<std::int32_t>::max();
    smallest_first_type = std::numeric_limits<std::int32_t>::max();
    largest_length = 0;
    largest_first_type = 0;
}

std::unique_ptr<TPhraseFrameTree> TPhraseFramesList::PhraseFrames(TPhraseFrameHook hook) const
{
    // The tree balances itself, so it needs no seed frames however the frames arrive.
    auto tree = std::make_unique<TPhraseFrameTree>(min_frequency, std::move(hook));
    TGappedComb comb;
    for (const TPhraseFrameRec &holder : m_holders) {
        comb.Generate(holder.sequence);
        for (const TTypeRecArray &c : comb.Combinations()) {
            auto rec = std::make_unique<TPhraseFrameRec>();
            // Each form carries its cluster's whole frequency.
            rec->sources = holder.sources;
            rec->frequency = holder.frequency;
            rec->sequence = c;
            tree->AddFrame(std::move(rec));
        }
    }
    return tree;
}
