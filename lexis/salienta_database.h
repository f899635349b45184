#pragma once

// The key-word database: many key-word lists gathered into one list of key-key words, words
// that are positive key words in at least a set number of those lists. Each key-word list is
// one text of the database. A key-key word keeps the texts in which it is key with its
// frequency in each, its total frequency, its associates (key-key words key in some of the
// same texts) and its related clusters (longer key-key words containing it as a whole word).

#include "lexis/salienta_list.h"
#include "model/general_trees.h"
#include "model/stats_unit.h"
#include "model/work_base.h"
#include "platform/settings_library/records.h"
#include "platform/text/language_string_list.h"
#include "runtime/five_longint_list.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class TSLDBList;
class TSLDBTimelineList;

// Versions of a saved database: what its key-key words hold.
namespace lxsldbversion {
inline constexpr int Clusters = 11; // from here: related clusters
inline constexpr int Freqs = 12;    // from here: the frequency in each text
inline constexpr int Current = 22;  // from here: the timeline list; written by this program
} // namespace lxsldbversion

namespace lxsldb {
inline constexpr TLantrovexList AssociatesKind = 15;
inline constexpr TLantrovexList ClumpsKind = 16;
inline constexpr TLantrovexList TimelineKind = 6;
inline constexpr TGrid_alternatives Grid = 12;
inline constexpr TGrid_alternatives AssociatesGrid = 13;
inline constexpr TGrid_alternatives ClumpsGrid = 15;
inline constexpr TGrid_alternatives TimelineGrid = 26;
// The value of a strength, frequency or share that is undefined.
inline constexpr float NoValue = -999999.0f;
} // namespace lxsldb

struct TSLDB_entry_rec
{
    std::int32_t base_word_entry_number = -1;
    std::int32_t n_files = 0;
    std::int32_t overall_tokenfreq = 0;
};

struct TSLDBFileAndFreqRec
{
    std::int32_t file_number_1Based = 0;
    std::int32_t sl_types = 0;
    std::int32_t token_freq = 0;
};

struct TSLDBAssociate_rec
{
    std::int32_t parent_base_word_entry_number = -1;
    std::int32_t n_text_files = 0;
    float association_strength = 0;
};

// One associate of a key-key word.
class TSLDBAssociateEntry : public TLXBaseListObject
{
public:
    TSLDBAssociateEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);

    TSLDBAssociate_rec data{};
    std::vector<std::int32_t> linked_file_numbers;

    void ZeroTheDataRec() override;
    QString MainWordOnly() const override;
    QString GetAWordAsString(int row, int column) const override;
    std::int32_t MainNTexts() const override { return data.n_text_files; }
    // 12 bytes (word number, shared texts, strength), the count of shared texts, the texts.
    // Reading refuses a count the bytes left cannot hold and texts that are not ascending
    // within 1..the database's texts.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
};

// The associates of one key-key word, or those on display.
class TSLDBAssociateList : public TLXYoungerSister
{
public:
    explicit TSLDBAssociateList(TSLDBList *database);

    TSLDBList *fpatraoList;
    // The row and record of the key-key word whose associates are shown.
    std::int32_t order_in_ParentList = -1;
    TSLDB_entry_rec Base_SLDB_entry_rec{};

    TSLDBAssociateEntry *At(int i) const { return static_cast<TSLDBAssociateEntry *>(Get(i)); }
    int AddAssociate(const TSLDBAssociate_rec &rec, std::vector<std::int32_t> texts);
    // Whether row i counts: at least the minimum shared texts and the minimum strength.
    bool Counts(int i) const;
    // The number of counting associates (cached until the list changes).
    int WorthDisplaying() const;
    void ForgetWorthDisplaying() { m_worth = -1; }
    TSLDBAssociate_rec AssociateData(int i) const;
    std::vector<std::int32_t> RelevantFilenumbers(int i) const;
    // The word of the key-key word shown.
    QString GetParentPromptWD() const;

    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    void SetSortSettingsToDefault(bool clearAll) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    void Clear() override;

private:
    mutable int m_worth = -1;
};

// One key-key word.
class TSLDBEntry : public TLXBaseListObject
{
public:
    TSLDBEntry(TLXBaseDataClass *list, TLXBaseHolder *holder);
    ~TSLDBEntry() override;

    TSLDB_entry_rec data{};
    QStringList related_clusters;
    std::unique_ptr<TSLDBAssociateList> associates;
    std::vector<std::int32_t> SLDB_file_numbers_1Based;
    std::vector<std::int32_t> SL_freqs_0Based;

    TSLDBList *Database() const;
    QString MainWordOnly() const override;
    QString GetAWordAsString(int row, int column) const override;
    std::int32_t MainNTexts() const override { return data.n_files; }
    std::int32_t MainWordFrequency() const override { return data.overall_tokenfreq; }
    // Scores this word against the other; when they share texts, each gets an associate.
    void ComputeAssociateMatchesIn(TSLDBEntry &other);
    // By the database's version. Refuses counts the bytes left cannot hold and text numbers
    // that are not ascending within 1..the database's texts; never throws.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;
};

// The tree of the words being gathered while a database is built.
struct TSLDBItem
{
    std::int32_t n_texts = 0;
    std::int64_t total = 0;
    std::vector<std::int32_t> freqs;
    std::vector<std::int32_t> texts;
    QString word;
    bool seed = false;
};

class TSLDBTree : public TLXGeneralTree
{
public:
    explicit TSLDBTree(TSLDBList *owner);
    ~TSLDBTree() override;

    std::int32_t current_SLDB_filenum = 0;
    std::int32_t current_SL_freq = 0;
    int temp_codepage = 1252;
    bool found_a_match = false;

    // Adds the word for the current text with the current frequency.
    void AddWord(const QString &word);
    int CompareItems(const void *a, const void *b) override;
    bool IsASeed(const void *item) override;
    void Seed_Tree() override;
    void Do_Found_Match(anything_ptr &node) override;
    void Do_Deleting(anything_ptr &node) override;
    // Empties the tree and seeds it again.
    void ClearAndSeed();

private:
    TSLDBItem *m_pending = nullptr;
};

// The clumps list (kind 16); it has no operations of its own.
class TSLDBClumpsList : public TLXYoungerSister
{
public:
    explicit TSLDBClumpsList(TSLDBList *database);
    TSLDBList *fpatraoList;
};

// One follow-up word: strength x 1000 (rounded), word number, total frequency (-999999 when the
// word is not a key-key word), number of texts, database row.
struct TWord_string_nums
{
    std::int32_t strength1000 = 0;
    std::int32_t word_number = -1;
    std::int32_t total_freq = 0;
    std::int32_t n_texts = 0;
    std::int32_t row = -1;
};

// Follow-up words (a clump), each record five integers in the order of TWord_string_nums.
class TWord_string_numsList : public T5LongintList
{
public:
    enum Field { Strength1000 = 0, WordNumber, TotalFreq, NTexts, Row };

    int Add(const TWord_string_nums &r)
    {
        return T5LongintList::Add({r.strength1000, r.word_number, r.total_freq, r.n_texts, r.row});
    }
    TWord_string_nums Nums(int i) const
    {
        const Record &r = At(i);
        return {r[0], r[1], r[2], r[3], r[4]};
    }
    // The clump report: a title naming the prompt, a heading line, then for each record whose
    // word number is valid in words a line "word=" and a line of its row, texts, total
    // frequency and strength; gives the number of lines added (0 without lines or words).
    int CopiedToStringlist(const QString &prompt, QStringList *lines,
                           const TLanguageStringlist *words) const;
};

// A text's share of a clump.
struct TSLDBClumpTextRec
{
    std::int32_t file_number_1Based = 0;
    std::int32_t count = -999;
    std::int32_t freq = 0;
    double percent = 0;
};

class TSLDBList : public TLXEldestSister
{
public:
    // stats: the holder's file-name list, which the holder owns; without one the list makes
    // and owns its own.
    explicit TSLDBList(TLXBaseHolder *holder, TLXStatsList *stats = nullptr);
    ~TSLDBList() override;

    TSLDBEntry *At(int i) const { return static_cast<TSLDBEntry *>(Get(i)); }
    TSalienta_Database_settings fSettings{};
    std::int32_t database_total_text_files = 0;
    TLanguageStringlist BaseWords;
    // Names offered to the database; those that did not meet the settings carry the mark -1.
    TStringlistWithIntegerList fComputeSLDBFiles;
    // The number of related-cluster links, and whether any is present.
    std::int32_t related_cluster_count = 0;
    bool related_clusters_present = false;

    TSLDBTree *TreeList() const { return fTreeList.get(); }
    TLXStatsList *StatsFileList() const { return fStatsFileList; }
    // Without a list the database keeps one of its own.
    void SetStatsFileList(TLXStatsList *stats);
    TSLDBTimelineList *TimelineList() const { return fSLDBTimelineList.get(); }
    TSLDBClumpsList *ClumpsList() const { return fClumpsList.get(); }
    TSLDBAssociateList *ShowingAssociatesList() const { return fShowingAssociatesList.get(); }
    void ReloadSettings();

    // Building: BeganTheDatabase, AddToDatabase for each key-word list, FinishedTheDatabase.
    // Each beginning makes the tree again when an earlier build freed it.
    bool BeganTheDatabase();
    void CheckSeed(bool unicode);
    // Adds one key-word list as the next text; false when it has no statistics rows.
    bool AddToDatabase(TSalientaList &SLs, const QString &name);
    // Turns the tree into key-key words, frees it, computes the associates; whether the
    // database holds words and texts is above 0.
    bool FinishedTheDatabase(std::int32_t texts);

    // Row of a word number, or -1 (through a map rebuilt when the rows change).
    int RowOfWordNumber(std::int32_t wordNumber) const;
    TSLDB_entry_rec SLDBData(int i) const;
    QString TimelineSearchword(int i) const override;
    bool OKtoAddTimelineEntry(int i) const override;
    std::vector<TSLDBFileAndFreqRec> FileNumbersAndFreqOfARow(int i) const;
    QStringList FillAListOfTextsOf_KSLDnumber(int i) const;
    QStringList WordNumbersToStringList(const std::vector<std::int32_t> &numbers) const;
    // Adds each text's file name of the row (every row when negative) that the list lacks.
    void SelectedStatsFilenames(int row, QStringList &list) const;
    void GetNextCloudDatum(TCloudDatum &datum) override;
    [[nodiscard]] bool ExportAsText(const QString &fileName);
    // Appends the other database's texts (mapped by file name to this file-name list) and
    // words; the other is left empty.
    bool MergeWith(TLXSister &other) override;
    QStringList DetailsOfCurrentSettings() const override;
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    // Column 1 the word; column 6 the related clusters, or else the first nine counting
    // associates, in lower case joined by a middle dot; column 7 and set columns the category.
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    void SetSortAlphAscending() override;
    void SetSortSettingsToDefault(bool clearAll) override;
    // Sets a sort level's kind directly.
    void SetSortKind(TSortLevel level, std::uint8_t kind, bool ascending);

    // Associates and clumps.
    void ComputeAllAssociates(std::int32_t texts);
    void ComputeRelatedClusters();
    int FillAListOfAssociatesOf_KSLDnumber(TSLDBAssociateList &list, int row) const;
    int FillAListOfAssociatesOf_KSLDnumber(int row);
    // The strength of a pair: A and B the words' texts, S the shared texts, T the texts.
    double AssociateStrength(std::int64_t S, std::int64_t A, std::int64_t B, std::int64_t T) const;
    // Fills result with the follow-up words of the key-key word on display, named prompt.
    void GenerateAssocFollowupWords(TWord_string_numsList &result, const QString &prompt);
    std::vector<TSLDBClumpTextRec>
    ComputeFilenumbersOfAssocClump(const TWord_string_numsList &clump) const;

    // Timeline and centrality.
    bool ComputedTimeLine();
    struct TTextFileCentralityRec
    {
        float mean = 0;
        float std_dev = 0;
        std::int32_t file_number_0based = 0;
        std::vector<std::int32_t> SL_Numbers;
        std::vector<float> SLDB_importance;
    };
    std::vector<TTextFileCentralityRec> GenerateTextCentralityScores();
    QStringList
    TextCentralityScoresAsStringlist(const std::vector<TTextFileCentralityRec> &recs) const;

    // A reserved byte, the settings, the list base with its entries, the file-name list, the
    // timeline list (from version 22) and the word list. Word numbers are checked against the
    // word list once it is read.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    void Clear() override;

private:
    void rebuildRowMap() const;

    std::unique_ptr<TSLDBTree> fTreeList;
    std::unique_ptr<TLXStatsList> fOwnStats;
    TLXStatsList *fStatsFileList;
    std::unique_ptr<TSLDBTimelineList> fSLDBTimelineList;
    std::unique_ptr<TSLDBClumpsList> fClumpsList;
    std::unique_ptr<TSLDBAssociateList> fShowingAssociatesList;
    mutable std::unordered_map<std::int32_t, int> m_rowOfWord;
    mutable bool m_rowMapValid = false;
    int m_cloudCursor = 0;
};
