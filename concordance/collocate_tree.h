#pragma once

// The word tree that counts the collocates of a concordance: one candidate per distinct word
// (with its prefix or tag and suffix, and its search word unless the search words are merged),
// holding its count at each position of the collocate span and the texts it occurs in. Its
// in-order walk turns each candidate that passes the minimums into a row of the holder's
// collocate list.

#include "model/general_trees.h"
#include "runtime/conc_spans.h"
#include "runtime/string_lists.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

class TConcordanceHolder;

// The two positions (left, right) of the collocate horizons on the sort-position scale.
struct Tdouble_colloc_span
{
    TConcordance_span left = lxspan::Centre;
    TConcordance_span right = lxspan::Centre;
};
// The holder's collocate horizons as positions.
Tdouble_colloc_span CollocSpanOf(const TCollocHorizons &h);

// A collocate candidate. The tree owns it once it is added.
struct TCollocTreeRec
{
    QString wd;
    QString prefix_or_tag;
    QString suffix;
    QString search_w;
    std::int32_t tag_number_1Based = 0;
    std::int32_t s_w_number = 0;     // search-word index
    T1LongintList textnumbers;       // numbers of the texts it occurs in
    std::vector<std::int32_t> freqs; // count per position of the span, from the left horizon
    bool ignore_freq = false;        // the candidate marks the hit itself
    bool is_lemmatised = false;
};

// Orders two candidates (TCollocTreeRec) by word, prefix and suffix; unless merged, then by
// search-word index and search word. The W form compares UTF-16 code units; the A form compares
// as the 8-bit list saves them (characters above U+00FF as "?").
int CompareTreeItemsW(const TCollocTreeRec &a, const TCollocTreeRec &b, bool merged);
int CompareTreeItemsA(const TCollocTreeRec &a, const TCollocTreeRec &b, bool merged);

class TCollocateTree : public TLXGeneralTree
{
public:
    // Takes the minimums, horizons and merging from the holder's settings, seeds the tree in
    // the width of the holder's collocate list.
    explicit TCollocateTree(TConcordanceHolder *APatrao);
    // Records the number of search words found in the collocate list and frees every item.
    ~TCollocateTree() override;

    std::int32_t fMinimum_length = 0;
    std::int32_t fminimum_frequency = 0;
    std::int32_t fminimum_colloc_texts = 0;
    std::int32_t temp_textnum = 0; // number of the text being counted
    std::int32_t temp_counter = 0; // index of the position being counted
    QStringList sws_found;         // search words that have collocates
    bool merge_sws_for_collocs = false;
    Tdouble_colloc_span colloc_spans;
    TConcordanceHolder *fpatrao = nullptr;

    // The number of positions from the left horizon to the right one: the length of a
    // candidate's freqs.
    int SpanLength() const;

    void Do_Found_Match(anything_ptr &item) override;
    void Do_In_Order(anything_ptr &item) override;
    void Do_Deleting(anything_ptr &item) override;
    int CompareItems(const void *a, const void *b) override;
    // The 19 seed keys, before any word, so that the top of the tree is spread.
    void Seed_Tree() override;
    // Seeds never become rows, whatever the minimums.
    bool IsASeed(const void *item) override;

    // The walk that fills the holder's collocate list: every item but the seeds, in key order.
    void FillCollocateList();

private:
    std::vector<const TCollocTreeRec *> m_seeds;
};
