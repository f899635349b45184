#pragma once

// The clusters of a concordance: recurring word sequences round the hits, counted in a word
// tree while the lines are walked, then kept as a list with their frequency, length in words
// and the clusters related to them (those that contain them or that they contain).

#include "model/general_trees.h"
#include "model/work_base.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class TConcordanceHolder;

// A cluster: its frequency, its length in words (the search word's own blanks included), its
// text and the related clusters, each "text<TAB>frequency", separated by ",".
struct TClusterEntryRec
{
    std::int32_t frequency = 0;
    std::int32_t cluster_length = 0;
    QString line;
    QString related_line;
};

class TConcordanceClusterEntry final : public TLXBaseListObject
{
public:
    TConcordanceClusterEntry(TLXBaseDataClass *list, TLXBaseHolder *holder,
                             TClusterEntryRec d = {});

    TClusterEntryRec data;

    void ZeroTheDataRec() override;
    // In a 8-bit list the text's Latin-1 characters become the code page's characters.
    void ConvertEntryToUnicode(int codePage) override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override { return data.line; }
    QString GetAWordAsString(int row, int column) const override;
    // Column 1 only; an 8-bit list keeps the text's Latin-1 form.
    void SetAWordAsString(int row, int column, const QString &text) override;
    // The frequency, the text in the list's width, then from version 11 the length in words
    // and the related clusters. A related entry of the older form, "text (n)" without a tab,
    // becomes "text <TAB>n". False when the stream ends inside the record.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
    QStringView MainWordAsPointer() const override { return data.line; }
    std::int32_t MainWordFrequency() const override { return data.frequency; }
};

// The grid columns of the cluster list.
namespace lxcluster {
inline constexpr int Text = 1;
inline constexpr int Frequency = 2;
inline constexpr int Set = 3;
inline constexpr int Length = 4;
inline constexpr int Related = 5;
// The lowest list version whose entries carry their length and related clusters.
inline constexpr int LengthVersion = 11;
} // namespace lxcluster

class TConcordanceClusterList final : public TLXYoungerSister
{
public:
    TConcordanceClusterList(TLXBaseHolder *holder, TLXEldestSister *elder);

    // The lowest and highest frequency read (widened by each entry read).
    std::int32_t lowest_freq = 0;
    std::int32_t highest_freq = 0;

    bool IsUnicode() const { return GetTextFormat() == lxformat::Unicode; }
    TConcordanceClusterEntry *Cluster(int row) const;
    // A copy of row ARow's record (empty outside the list).
    TClusterEntryRec ClusterData(int ARow) const;
    // Each entry's length: 1 + the blanks of its trimmed text.
    void SetClusterLengths();

    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    // The text, set and related columns as text (the related numbers in brackets), the others
    // as numbers.
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    void GetNextCloudDatum(TCloudDatum &datum) override;
    // Sort systems: 1 the text, 2 the frequency, 3 the set text, 4 the length, 5 the related
    // clusters (the column's number).
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    // Raises the version to at least 11 first.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    void SetSortSettingsToDefault(bool clearAll) override;
    void Clear() override;

private:
    int m_cloudIndex = 0;
};

// The related-cluster text as the grid shows it: each "<TAB>n" becomes "(n)".
QString TabbedNumbersToBracketedNumbers(const QString &text);

// A copy of one tree item, kept once the tree's walk has passed it. rank is {order in the
// walk, frequency}, what the frequency sort compares.
struct TConcordanceClusterTreeRecHolder
{
    explicit TConcordanceClusterTreeRecHolder(TClusterEntryRec e, std::int32_t order)
        : data(std::move(e)), rank{order, data.frequency}
    {
    }
    TClusterEntryRec data;
    std::int32_t rank[2];
};

// The items that passed the walk; sorts by descending frequency (ties keep the walk's order).
class TClusterFreqList final : public T3SortYieldingList<TConcordanceClusterTreeRecHolder>
{
public:
    TClusterEntryRec &At(int i) const { return Get(i)->data; }
    void SortByFrequency() { SortItems(0, Count() - 1); }
    void SetBase(const TConcordanceClusterTreeRecHolder &item, int level) override;
    int CompareWithBase(const TConcordanceClusterTreeRecHolder &item, int level) const override;

private:
    const TConcordanceClusterTreeRecHolder *m_base = nullptr;
};

// Counts cluster texts. Items are TClusterEntryRec records keyed by their text, compared code
// unit by code unit; 19 seed items stand in the tree before any cluster and, like any item,
// reach the frequency list only once frequent enough.
class TConcordanceClusterTree final : public TLXGeneralTree
{
public:
    // minimumFrequency: clusters seen fewer times are dropped (a value below 1 counts as 1, so
    // that the seeds never pass). unicode: the concordance's texts are UTF-16.
    TConcordanceClusterTree(TConcordanceHolder *APatrao, std::int32_t minimumFrequency,
                            bool unicode, std::uint32_t lcid);
    ~TConcordanceClusterTree() override;

    std::int32_t max_found = 0;
    std::int32_t fminimum_frequency = 1;
    TConcordanceHolder *fpatrao;
    TClusterFreqList fFreqList;

    // Counts one more occurrence of text: a new item of frequency 1, or the item's frequency
    // grows by 1.
    void AddCluster(const QString &text, std::int32_t clusterLength);

    void Do_Found_Match(anything_ptr &item) override;
    void Do_In_Order(anything_ptr &item) override;
    void Do_Deleting(anything_ptr &item) override;
    int CompareItems(const void *a, const void *b) override;
    using TLXGeneralTree::Seed_Tree;
    void Seed_Tree(std::uint32_t TheLCID);
};

// Links the clusters that contain one another: for each pair where one has more words and its
// text contains the other's, each gets the other's "text<TAB>frequency" in its related_line,
// entries separated by ","; an entry whose text already occurs anywhere in that related_line
// is left out. Entries come in the order of the clusters in the list. An index of the
// cluster texts finds the pairs, so the time grows about linearly with the clusters; stops
// early (keeping what was linked) when keepGoing answers false.
void LinkRelatedClusters(std::vector<TClusterEntryRec *> &clusters,
                         const std::function<bool(int i)> &keepGoing = {});
// The same by comparing every cluster with every other.
void LinkRelatedClustersPairwise(std::vector<TClusterEntryRec *> &clusters);
