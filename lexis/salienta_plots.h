#pragma once

// The dispersion plots of a key-word list made from one study text: one row per key word found
// in the text with its hits, dispersion, keyness and the positions of its hits, and an overall
// row that gathers every hit. The rows come from a concordance of the key words over the text.

#include "concordance/plot_base.h"
#include "model/work_derived.h"
#include "platform/settings_library/records.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

namespace lxslplot {
// The plot list's list kind and grid alternative.
inline constexpr TLantrovexList ListKind = 11;
inline constexpr TGrid_alternatives GridAlternative = 16;
// Versions of the saved list: the 60-byte row from 15, the overall row from 16, the plot
// settings from 17, numbers and link counts of the current layout from 22.
inline constexpr int WithFullRow = 15;
inline constexpr int WithOverallRow = 16;
inline constexpr int WithPlotSettings = 17;
inline constexpr int ReliableLinkNumbers = 22;
// Grid columns.
inline constexpr int N = 0;
inline constexpr int Word = 1;
inline constexpr int Dispersion = 2;
inline constexpr int Keyness = 3;
inline constexpr int Links = 4;
inline constexpr int Hits = 5;
inline constexpr int Plot = 6;
// Bytes of the key-words settings the plots read and set.
inline constexpr int UseBic = 1530;       // column 3 shows the BIC score
inline constexpr int PlotsPresent = 1581; // the plot list holds computed plots
inline constexpr int LinksPresent = 1582; // the link or cluster list holds entries
} // namespace lxslplot

#pragma pack(push, 1)
// The saved part of a key word's plot row (60 bytes).
struct TSLPlotEntryFixedRec
{
    float plot_keyness;         // keyness (or BIC score); 0 on the overall row
    float dispersion;           // of the hits over the text
    std::int32_t divisions;     // ruler segments
    std::int32_t link_tokens;   // link pairs the key word took part in
    std::int32_t words_in_file; // running words of the text; the largest on the overall row
    std::int32_t hits;          // the sum on the overall row
    std::uint8_t IsOverallEntryRec;
    std::uint8_t spareB2;
    std::uint8_t spareB3;
    std::uint8_t spareB4;
    std::int32_t wd_entry_number; // the row's number from 1 as computed
    std::uint8_t spare[28];
};
#pragma pack(pop)
static_assert(sizeof(TSLPlotEntryFixedRec) == 60);
static_assert(offsetof(TSLPlotEntryFixedRec, hits) == 20);
static_assert(offsetof(TSLPlotEntryFixedRec, IsOverallEntryRec) == 24);
static_assert(offsetof(TSLPlotEntryFixedRec, wd_entry_number) == 28);

// A plot row: the saved part, the key word and the hit positions (shared by copies).
struct TSLPlot_entry_rec
{
    TSLPlotEntryFixedRec fixed{};
    QString w;
    std::shared_ptr<TGeneralPlotDataList> plot_positions;

    bool IsOverall() const { return fixed.IsOverallEntryRec != 0; }
};

class TSLPlotList;

class TSLPlotEntry : public TConcOrSLPlotEntry
{
public:
    // A row taking the record (a new empty position list when it has none).
    TSLPlotEntry(TLXBaseDataClass *list, TLXBaseHolder *holder, TSLPlot_entry_rec rec = {},
                 bool overall = false);

    TSLPlot_entry_rec data;

    // Frees the word and empties the position list.
    void ClearData();
    void ZeroTheDataRec() override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override { return data.w; }
    QString GetAWordAsString(int row, int column) const override;
    void SetAWordAsString(int row, int column, const QString &text) override;
    QStringView MainWordAsPointer() const override { return data.w; }
    int MainWordLength() const override { return int(data.w.size()); }
    TGeneralPlotDataList *PlotDataList() const override { return data.plot_positions.get(); }
    // The 60 bytes (20 in lists below version 15, which take 8 divisions), the word in the
    // list's string width and the position list. False on a short or damaged row.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;

private:
    TSLPlotList *plotList() const;
    bool unicode() const;
};

class TSLPlotList : public TLXPlottingList
{
public:
    // eldest: the key-word list.
    TSLPlotList(TLXBaseHolder *holder, TLXEldestSister *eldest, std::int32_t toolSignature);
    ~TSLPlotList() override;

    std::unique_ptr<TSLPlotEntry> Overall_PlotEntry;
    TSLPlot_entry_rec base_compare_data;
    // Saved with the holder; the plot computation copies the holder's running words into it.
    std::int32_t spare_words_in_the_file = 0;
    // The rows' numbers and link counts are of the current layout (computed, or read from a
    // list of version 22 or later).
    bool reliable_Sllink_numbers = false;
    // The concordance reached its limit of hits for a search word.
    bool sw_limit_reached = false;
    // The entry SetSelectedSortDataTo chose, or -1.
    int selected_entry = -1;

    TSLPlotEntry *Entry(int i) const;
    // The overall row is always row 0, also above a single entry, so that grid rows and
    // PlotData agree.
    int OverallCount(TGrid_alternatives alt) const override;
    int Converted_Freq_Overall(int frequency, TGrid_alternatives alt) const override;
    // Row 0 is the overall row, row r entry r - 1; an empty record outside the rows.
    void PlotData(int row, TSLPlot_entry_rec &rec) const;
    TGeneralPlotDataList *PlotDataListOfEntry(int row) const override;
    int GetPlotOrTimelineColumnNumber() const { return lxslplot::Plot; }
    // Selects the first entry whose word is word (-1 when none is).
    void SetSelectedSortDataTo(const QString &word);
    // Empties the entries and the overall row (its positions and figures); the headings stay.
    void EmptyPlots();
    // Puts a cloud's column choice for GetNextCloudDatum and restarts its cursor.
    void StartCloud(int column);

    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    TLXBaseListObject *GetEntryWhoseMainWordIs(const QString &word) const override;
    void GetNextCloudDatum(TCloudDatum &datum) override;
    void GetTopRowDataRec(int column, TGrid_data_rec &cell) const override;
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    QStringList SearchWordsAsStringlist() const override;
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    void SetBase(const TLXBaseListObject &entry, int level) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    void SetSortAlphAscending() override;
    void SetSortSettingsToDefault(bool clearAll) override;
    // The base list, the overall row and the plot settings; the version becomes at least 22.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    // The base list; the overall row from version 16, the plot settings from 17. Below 22 the
    // rows are numbered 1, 2, 3 in file order and their link numbers are not reliable.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;

private:
    double sortValue(const TSLPlot_entry_rec &rec, std::uint8_t kind) const;
    int m_cloudColumn = lxslplot::Hits;
    int m_cloudCursor = 0;
};

// What the plot computation needs of one key word of the list.
struct TSLPlotKeyWord
{
    QString word;
    float keyness = 0;
    float bic = 0;
    bool negative = false;
    bool deleted = false;
};

// What the plot computation needs of the key-words run.
struct TSLPlotSource
{
    // The study text; its word count comes from the concordance.
    QString study_text;
    // The key-word list comes from more than one text: no plots.
    bool several_texts = false;
    // Column 3 shows the BIC score instead of the keyness.
    bool use_bic = false;
    // The holder's text settings (language, text format).
    TTextsett_rec32 text_settings{};
    // The holder's running-words field, copied into spare_words_in_the_file.
    std::int32_t running_words = 0;
    // The key-words holder, when there is one: the plot concordance takes its Unicode
    // settings, its centre-of-main-form event and its tags to translate.
    const TLantrovexholder *holder = nullptr;
};

// Makes the plots of the key words in the list plots: a concordance of the non-negative key
// words over the study text, turned into one row per key word found and the overall row.
// Nothing is made for a list of several texts or a missing text (told once per holder through
// failedToFindAText, or put in Global_FailureMessage in a run without messages), while the list
// is busy, or when no key word occurs. The user's concordance settings are restored on every
// way out, and the plot concordance never batch-saves. Gives whether rows were made.
bool ComputeSLPlots(TSLPlotList &plots, const QList<TSLPlotKeyWord> &keyWords,
                    const TSLPlotSource &source, bool &failedToFindAText);

// ComputeSLPlots with what the key-words settings say: no plots for a list of several texts,
// the BIC score when asked; a computation that ran sets the plots-present flag to its result.
// studyText is the holder's full path of the study text (the settings' field may be cut).
bool ComputeSLPlotsOfSettings(TSLPlotList &plots, const QList<TSLPlotKeyWord> &keyWords,
                              TLX_salienta_settings_type32 &settings, const QString &studyText,
                              const TTextsett_rec32 &textSettings, std::int32_t runningWords,
                              bool &failedToFindAText, const TLantrovexholder *holder = nullptr);
