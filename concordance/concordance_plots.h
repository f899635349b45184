#pragma once

// The dispersion plots of a concordance: one row per text and search word (or per group of
// texts and group of search words) with the positions of its hits, and an overall row that
// gathers every row's hits on the scale of the largest text.

#include "concordance/plot_base.h"
#include "runtime/search/search_engine.h"

#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>

class TConcordanceHolder;

namespace lxversion {
// A plot list is saved at least at this version (the plot settings follow the overall row).
inline constexpr int PlotList = 22;
// The holder raises the list to at least this version when it computes a plot.
inline constexpr int ComputedPlotList = 21;
} // namespace lxversion

#pragma pack(push, 1)
// The part of a plot row that is saved as it stands (52 bytes).
struct TPlotEntryFixedRec
{
    float dispersion_value;
    std::int32_t divisions;
    std::int32_t hits;
    // Running words of the text (of the largest text of a group; of all texts on the overall
    // row).
    std::int32_t words_in_file;
    // The text's original number from 1; -1 on the overall row, -2 for a group.
    std::int32_t plot_file_number;
    // The search word's number from 0; -1 on the overall row, -2 for a group.
    std::int32_t plot_search_word_number;
    std::uint8_t spare[24];
    std::uint8_t IsOverallEntryRec;
    std::uint8_t spareB2;
    std::uint8_t spareB3;
    std::uint8_t spareB4;
};
#pragma pack(pop)
static_assert(sizeof(TPlotEntryFixedRec) == 52);
static_assert(offsetof(TPlotEntryFixedRec, divisions) == 4);
static_assert(offsetof(TPlotEntryFixedRec, hits) == 8);
static_assert(offsetof(TPlotEntryFixedRec, words_in_file) == 12);
static_assert(offsetof(TPlotEntryFixedRec, plot_file_number) == 16);
static_assert(offsetof(TPlotEntryFixedRec, plot_search_word_number) == 20);
static_assert(offsetof(TPlotEntryFixedRec, spare) == 24);
static_assert(offsetof(TPlotEntryFixedRec, IsOverallEntryRec) == 48);

// A plot row: the fixed part, the text's (or group's) name, the search word (or group's
// names) and the row's plot data list, which the record owns.
struct TVersion21PlotEntryRec
{
    TPlotEntryFixedRec fixed{};
    QString plot_filename;
    QString plot_sw_string;
    std::shared_ptr<TGeneralPlotDataList> general_PlotEntryList;

    // A copy of the values with the same plot data list.
    bool IsOverallEntryRec() const { return fixed.IsOverallEntryRec != 0; }
};

// The plot choices of a concordance: groups of text numbers (original numbers from 0) and
// groups of search-word numbers, each group one row, and the order of the rows.
struct TConcplotChoices
{
    QList<QList<std::int32_t>> text_groups;
    QList<QList<std::int32_t>> sw_groups;
    // Byte 8: the rows of one text stand together (text first in each row's name).
    bool text_order = false;
};

// Registers the plot list's base headings (once): N, file, words, hits, hits relative to the
// words, dispersion and the plot.
void RegisterConcordancePlotHeadings();

// Whether the settings library's concordance record orders plot rows by text.
bool PlotRowsByTextInSettings();

// The names plot rows give the search words: their plain forms, and the typed word where the
// plain form is empty (a word made only of wildcards).
QStringList PlotSearchWordNames(const TBaseSearchItems &items);
// The name of search word i (0 <= i < items.Count()).
QString PlotSearchWordName(const TBaseSearchItems &items, int i);

class TConcPlotList;

class TConcordancePlotEntry : public TConcOrSLPlotEntry
{
public:
    // A row taking the record (and its plot data list; a new empty one when it has none).
    TConcordancePlotEntry(TLXBaseDataClass *list, TLXBaseHolder *holder,
                          TVersion21PlotEntryRec rec = {}, bool overall = false);

    TVersion21PlotEntryRec data;

    // Empties the plot data list (the list object stays), zeroes the fixed part and both names.
    void Clear();
    void ZeroTheDataRec() override;
    TNumberDisplayAndSinglesRec GetAValueAsSingle(int row, int column) const override;
    QString MainWordOnly() const override;
    TGeneralPlotDataList *PlotDataList() const override { return data.general_PlotEntryList.get(); }
    // The 52 bytes, both names and the plot data list. Reading takes the list's version: 21 on
    // as written; 15 to 20 without the search word; below 15 the 12- or 20-byte old row and a
    // name. False on a short or damaged row.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) const override;

private:
    TConcPlotList *plotList() const;
};

class TConcPlotList : public TLXPlottingList
{
public:
    TConcPlotList(TLXBaseHolder *holder, TLXEldestSister *elderSister, std::int32_t toolSignature);
    ~TConcPlotList() override;

    std::unique_ptr<TConcordancePlotEntry> Overall_PlotEntry;
    TVersion21PlotEntryRec base_compare_data;
    // The grid shows the overall row as row 0.
    bool overall_row_wanted = false;
    std::int32_t words_in_all_relevant_files = 0;
    std::int32_t words_in_largest_file = 0;

    TConcordancePlotEntry *Entry(int i) const;
    // One overall row exactly when overall_row_wanted is set.
    int OverallCount(TGrid_alternatives alt) const override;
    int Converted_Freq_Overall(int frequency, TGrid_alternatives alt) const override;
    // A copy of the record that grid row shows; an empty record outside the rows.
    TVersion21PlotEntryRec CPlotDatum(int row) const;
    TGeneralPlotDataList *PlotDataListOfEntry(int row) const override;
    int GetPlotOrTimelineColumnNumber() const { return 6; }

    // The row's name: the upper-cased text name and the search word, text first when the
    // holder's plot rows are ordered by text.
    QString FilenameWithSW(const TVersion21PlotEntryRec &rec) const;
    // The full name of the row's text in the holder's file-name list.
    QString FullFilenameFromPlot(const TVersion21PlotEntryRec &rec) const;
    // The overall row from the rows, on the scale of the largest text; yields per entry.
    void RebuildOverallEntry();
    // The selected entry: the first whose name is name, or -1.
    void SetSelectedSortDataTo(const QString &name);
    int selected_entry = -1;

    // Column 4's heading (and heading cell) follows the display of its cells: "%" for a
    // percentage of the words, "PPM" per million.
    void GetTopRowDataRec(int column, TGrid_data_rec &cell) const override;
    void CheckedPPMFormatHeading(int column, std::uint8_t kind, TGrid_data_rec &rec,
                                 TGrid_head32 &heading) override;
    TLXBaseListObject *GetEntryWhoseMainWordIs(const QString &word) const override;
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;
    QStringList SearchWordsAsStringlist() const override;
    void Remove(int i) override;
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    void SetBase(const TLXBaseListObject &entry, int level) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    void SetSortSettingsToDefault(bool clearAll) override;
    void SetSortAlphAscending() override;
    // The base list, the overall row and the plot settings; the version becomes at least 22.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    // The base list; the overall row from version 16; the plot settings from version 22.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;

private:
    TConcordanceHolder *concHolder() const;
    // The value a sort level compares for a record.
    double sortValue(const TVersion21PlotEntryRec &rec, std::uint8_t kind, bool forBase) const;
};
