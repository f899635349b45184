#pragma once

// Links between the key words of one study text: two key words are linked when their hits lie
// within the link span of each other. The link list holds, per key word, the key words it is
// linked to and how often; the cluster list the co-occurring pairs as short texts ("alpha [.]
// beta": one full stop per word between them). Both are computed from the plot list.

#include "lexis/salienta_plots.h"
#include "model/work_base.h"
#include "platform/system/globals.h"

#include <QIODevice>
#include <QList>
#include <QString>

#include <cstdint>
#include <memory>

namespace lxslink {
// List kinds and grid alternatives.
inline constexpr TLantrovexList LinkListKind = 18;
inline constexpr TGrid_alternatives LinkGridAlternative = 17;
inline constexpr TLantrovexList ClusterListKind = 24;
inline constexpr TGrid_alternatives ClusterGridAlternative = 14;
// Offsets of the link settings in the key-words settings (int32 each).
inline constexpr int MinClusterFreq = 1060;
inline constexpr int MinLinks = 1064;
inline constexpr int MaxHits = 1068;
inline constexpr int MinCooccurrences = 1072;
inline constexpr int MinSpan = 1076;
inline constexpr int MaxSpan = 1080;
inline constexpr int SettingsBytes = 24;
// Grid columns of the link list.
inline constexpr int N = 0;
inline constexpr int Word = 1;
inline constexpr int LinkedCount = 2;
inline constexpr int Hits = 3;
inline constexpr int LinkedWords = 4;
// Grid columns of the cluster list.
inline constexpr int Cluster = 1;
inline constexpr int Freq = 2;
} // namespace lxslink

#pragma pack(push, 1)
// One linked key word (8 bytes, also in the saved file).
struct TSLLinkEntryLinkedInfoRec
{
    // The linked key word: the number of its plot row (wd_entry_number).
    std::int32_t link_wordtype_nums_1based;
    // Co-occurrences.
    std::int32_t freq;
};
#pragma pack(pop)
static_assert(sizeof(TSLLinkEntryLinkedInfoRec) == 8);

struct TSLLink_entry_rec
{
    std::int32_t hits = 0;
    QString w;
    // By freq descending.
    QList<TSLLinkEntryLinkedInfoRec> linked_words_info;
};

class TSLLinkList;

class TSLLinkEntry : public TLXBaseListObject
{
public:
    TSLLinkEntry(TLXBaseDataClass *list, TLXBaseHolder *holder, TSLLink_entry_rec rec = {});

    TSLLink_entry_rec data;

    void ZeroTheDataRec() override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override { return data.w; }
    QString GetAWordAsString(int row, int column) const override;
    void SetAWordAsString(int row, int column, const QString &text) override;
    QStringView MainWordAsPointer() const override { return data.w; }
    int MainWordLength() const override { return int(data.w.size()); }
    std::int32_t MainWordFrequency() const override { return data.hits; }
    // The hits stored negative (the mark of the current layout; the entry keeps its own value),
    // the word in the list's width, the count of linked key words and their 8-byte items. A
    // list read beside plots of the older layout reads two 4-byte arrays instead (the second
    // only after negative hits). False on a short or damaged entry.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;

private:
    bool unicode() const;
};

class TSLLinkList : public TLXYoungerSister
{
public:
    // eldest: the key-word list; plots: its plot list, which the links number their key words
    // by.
    TSLLinkList(TLXBaseHolder *holder, TLXEldestSister *eldest, std::int32_t toolSignature,
                TSLPlotList *plots);

    TSLPlotList *fPlots;
    // At least one key word had too many hits to be linked.
    bool links_limit_reached = false;

    TSLLinkEntry *Entry(int i) const;
    void LinkData(int row, TSLLink_entry_rec &rec) const;
    // The words of the linked key words, found by their plot rows' numbers (so a re-sorted plot
    // list gives the same words), joined by ",".
    QString LinkedWordsText(const TSLLink_entry_rec &rec) const;

    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    // The base list; beside plots of the older layout the links are dropped.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    // The base list, its words in the key-word list's width.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    void SetSortSettingsToDefault(bool clearAll) override;
};

struct TSLLinkClusterRec
{
    QString cluster;
    std::int32_t freq = 0;
};

class TSLLinkClusterEntry : public TLXBaseListObject
{
public:
    TSLLinkClusterEntry(TLXBaseDataClass *list, TLXBaseHolder *holder, TSLLinkClusterRec rec = {});

    TSLLinkClusterRec data;

    void ZeroTheDataRec() override;
    QString MainWordOnly() const override { return data.cluster; }
    QString GetAWordAsString(int row, int column) const override;
    void SetAWordAsString(int row, int column, const QString &text) override;
    QStringView MainWordAsPointer() const override { return data.cluster; }
    int MainWordLength() const override { return int(data.cluster.size()); }
    std::int32_t MainWordFrequency() const override { return data.freq; }
    // The cluster text (WriteAString) and int32 freq.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
};

class TSLClusterList : public TLXYoungerSister
{
public:
    TSLClusterList(TLXBaseHolder *holder, TLXEldestSister *eldest, std::int32_t toolSignature);

    TSLLinkClusterEntry *Entry(int i) const;
    void ClusterData(int row, TSLLinkClusterRec &rec) const;
    // chunk1, then one space at distance 1, else " [", distance - 1 full stops and "] ", then
    // chunk2: alpha [..] beta at distance 3.
    static QString ClusterFormattedByDistance(const QString &chunk1, const QString &chunk2,
                                              std::int32_t distance);
    // The cluster as a concordance search word, a "*" for each word between: alpha [..] beta
    // gives alpha * * beta. A text without the brackets is returned unchanged.
    static QString ClusterAsConcordanceSW(const QString &cluster);
    // The base list, its clusters in the key-word list's width.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;

    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    // Default sort settings with the main sort alphabetical and ascending; nothing is sorted.
    void SetSortAlphAscending() override;
    void SetSortSettingsToDefault(bool clearAll) override;
};

// The link settings of a run.
struct TSLLinkSettings
{
    std::int32_t min_cluster_freq = 0;
    std::int32_t min_links = 0;
    // Key words with more hits are left out of the links.
    std::int32_t max_hits = 0;
    std::int32_t min_cooccurrences = 0;
    // Distances in running words, bounds included.
    std::int32_t min_span = 1;
    std::int32_t max_span = 5;
};

// The link settings at their offsets in a key-words settings record.
TSLLinkSettings LinkSettingsFrom(const TLX_salienta_settings_type32 &settings);

// Computes the link and cluster lists from the plots. Nothing at all when either list is busy;
// both are emptied, and stay so when plotsPresent is false. Each plot row's link_tokens counts
// the co-occurring hit pairs it took part in. The user's stop ends the counting before the next
// key word; what was counted is kept. Always true.
bool ComputeSLLinks(TSLPlotList &plots, TSLLinkList &links, TSLClusterList &clusters,
                    const TSLLinkSettings &settings, bool plotsPresent);

// ComputeSLLinks with the key-words settings: the link settings are first copied from the
// settings library's record of the tool into settings, the plots count as present by its flag,
// and the links-present flag tells whether either list has entries afterwards (unless a busy
// list stopped the computation).
bool ComputeSLLinksOfSettings(TSLPlotList &plots, TSLLinkList &links, TSLClusterList &clusters,
                              TLX_salienta_settings_type32 &settings, tool_type tool);
