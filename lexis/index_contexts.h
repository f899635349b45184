#pragma once

// What an opened word-list index answers without reading the texts again: the places of a word
// or a phrase (for the concordancer's jump-to list), the clusters each working word takes part
// in, the relationships between words within a span, and a plain export of text and sentence
// lengths and of one word's positions.

#include "concordance/communicate_with_kwicker.h"
#include "lexis/index_handler.h"
#include "lexis/moving_window.h"
#include "lexis/phrase_frames.h"
#include "lexis/relationships_list.h"

#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TLXStatsList;

// Each token of a word with its number, in text order.
using TTokenAndPlaceRecHolder = std::pair<std::int32_t, TIndexTokenRec>;
using TTokenRecAndPlaceList = std::vector<TTokenAndPlaceRecHolder>;

// The settings the computations on an index use.
struct TIndexComputeOptions
{
    int cluster_min = 2;
    int cluster_max = 5;            // at most lxindex::MaxSeveral
    std::int32_t min_frequency = 1; // of a working word, and of a cluster reported
    std::int32_t min_texts = 1;     // of a cluster reported
    float working_percent_max = 100.0f;
    std::int32_t seconds_per_word_max = 0; // 0: no limit
    bool dispersion = false;               // clusters keep their places
    bool clusters_per_text = false;        // one cluster tree per text
    bool exclude_numbers = false;          // words holding "#" are no working words
    std::uint8_t stop_at = 0;              // 0 to 5
    // Only these words are working words, and clusters may hold them anywhere.
    bool chosen_words_mode = false;
    QSet<QString> chosen_words;
    // Stop-listed words (none: no stop list).
    QSet<QString> stop_words;
};

// The options as the index's settings block holds them (cluster block, relationship settings,
// chosen words); the minimum number of texts stays 1.
TIndexComputeOptions IndexComputeOptions(const TIndexHandler &index);

// The index's relationship settings.
TRelation_settings32 IndexRelationSettings(const TIndexHandler &index);

// Every token of the word, in text order; empty when the word is not in the index.
TTokenRecAndPlaceList ListOfAllContextsToAWord(const TIndexHandler &index, const QString &word);
// Appends one item per token of the word: its text number from 0 and its position.
void AddListOfAllContextsTo(const TIndexHandler &index, const QString &word,
                            TKwickerJumpToList &list);
// Every place of a phrase of blank-separated words (text number from 0, position of its first
// word). A phrase of more than lxindex::MaxSeveral words has none.
TKwickerJumpToList AllContextsOf(const TIndexHandler &index, const QString &phrase);

// The working words in word order: the loaded types that pass the options (stop list, numbers,
// chosen words, frequency, share of all tokens).
std::vector<std::int32_t> WorkingWords(const TIndexHandler &index,
                                       const TIndexComputeOptions &options);

inline bool FreqIsHighEnough(const TIndexComputeOptions &o, std::int32_t n)
{
    return n >= o.min_frequency;
}
inline bool NTExtsIsHighEnough(const TIndexComputeOptions &o, std::int32_t n)
{
    return n >= o.min_texts;
}

// The progress of a run over the working words, through the tool's progress reporter: the
// long message when it starts, each word with its number out of all ("_LXNManyOutOfN") and the
// overall percentage, and within a word of more than 300 occurrences the share of them done
// every 4,096. A word below 0.01 percent of all tokens is shown only when the rounded overall
// percentage changed or 5 seconds passed, unless every word is to be shown. The bars are
// cleared when the run ends.
class TIndexRunProgress
{
public:
    TIndexRunProgress(const QString &longMessage, std::int32_t words, bool everyWord);
    ~TIndexRunProgress();
    TIndexRunProgress(const TIndexRunProgress &) = delete;
    TIndexRunProgress &operator=(const TIndexRunProgress &) = delete;

    // Word number n (from 0) starts.
    void Word(std::int32_t n, const TIndexTypeRec &word, double sharePercent);
    // done of the word's occurrences are done.
    void Occurrences(std::int64_t done, std::int32_t frequency);

private:
    std::int32_t m_words;
    bool m_everyWord;
    std::int32_t m_shownPercent = -1;
    std::int64_t m_shownAt = 0;
    std::int64_t m_nextMark = 0;
};

// Receives each cluster of a node word that is frequent enough and in enough texts: the node's
// type, the number of cluster trees, the tree's index, the cluster and the node's share of all
// tokens in percent.
using TClusterHook = std::function<void(const TIndexTypeRec &node, int trees, int tree,
                                        const TNeighbourRec &cluster, float sharePercent)>;

// The clusters of every working word, through the hook. False when the index has no types.
bool ComputeClusters(const TIndexHandler &index, const TIndexComputeOptions &options,
                     const TClusterHook &hook);

// The dispersion of a cluster's places over the corpus: 0 without places.
float NeighbourDispersion(const TLXStatsList &stats, const TNeighbourRec &cluster);

// One collocate of a node as counted within the span: its type, the latest text it was met in,
// its texts, its joint frequency, its counts by distance (index = distance, 1 to span) and, with
// the dispersion option, the token number of each co-occurrence in the order met.
struct TIndexCollocate
{
    std::int32_t type = 0;
    std::int32_t last_text = 0;
    std::int32_t texts = 0;
    std::int32_t joint = 0;
    std::vector<std::int32_t> by_distance;
    std::vector<std::int32_t> positions;
};

// Receives each collocate of a node whose joint frequency reaches the minimum, before the
// other thresholds are applied.
using TIndexPairHook = std::function<void(const TIndexTypeRec &node, const TIndexCollocate &)>;

// The relationships of every working word with the words within the span, added to the list
// (which is cleared first) and sorted; a list that gained entries is marked as computed
// (lxmod::Matched). False when the index has no types.
bool ComputeMIAssociation(const TIndexHandler &index, const TRelation_settings32 &settings,
                          const TIndexComputeOptions &options, TRelationshipsList &list,
                          const TIndexPairHook &hook = {});

// The moving window over the index's tokens: grammarWords (the holder's top words) are left out
// of every window, and so are words rarer in a window than the moving-window settings' minimum
// frequency. The window asks the index for its words until it is freed. Null, with the reason
// in *message, for a window size or number of runs below 1.
std::unique_ptr<TMovingWindow> ComputeMovingWindow(TIndexHandler &index, std::int32_t windowSize,
                                                   std::int32_t runs,
                                                   const QStringList &grammarWords,
                                                   QString *message = nullptr);

// Writes a UTF-16 text of the number of words of every text, of every sentence (withSentences)
// and the positions of one word (none when word is empty). False when it could not be saved.
bool ExportData(const TIndexHandler &index, const QString &fileName, bool withSentences,
                const QString &word);
