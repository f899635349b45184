#pragma once

// The base of every result list of the suite, and its two places in a result holder: the main
// list (eldest sister) and the further lists that belong to it (younger sisters).

#include "platform/workbook/workbook.h"
#include "runtime/lists/export_cells.h"
#include "runtime/lists/lem_match_stop_rel_lists.h"
#include "runtime/lists/work_lx_base.h"
#include "runtime/search/search_engine.h"
#include "runtime/string_lists.h"

#include <QIODevice>
#include <QList>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>

#pragma pack(push, 1)
// Match settings of the last match-list pass (106 bytes).
struct TMatchListSettingsRec
{
    std::uint8_t mode;   // 0: the words of the match-list file; 1: the typed-in words
    std::uint8_t action; // 0 to 4
    char16_t words[51];  // the typed-in words
    std::uint8_t in_use;
    std::uint8_t spare;
};
#pragma pack(pop)
static_assert(sizeof(TMatchListSettingsRec) == 106);
static_assert(offsetof(TMatchListSettingsRec, in_use) == 104);

// Cells of the result lists: display kinds of a number and the heading kind of a user column.
namespace lxcell {
inline constexpr std::uint8_t Integer = 0;
inline constexpr std::uint8_t Decimal = 1;
inline constexpr std::uint8_t Percent = 2;
inline constexpr std::uint8_t PerMillion = 3;
// The value of a cell that has none.
inline constexpr float NotApplicable = -999999.0f;
// The heading kind of a user column whose values GetParsedValue gives.
inline constexpr std::uint8_t ComputedHeading = 16;
} // namespace lxcell

// Lowest versions of the common list part and of the list classes that save through it.
namespace lxversion {
inline constexpr int CommonListPart = 1;
} // namespace lxversion

class TSortAndTagMergedList;
namespace lx {
class RichText;
}

// The cells of one grid row as the exports take them, and whether the row's entry is deleted
// or a lemma variant (a form joined under a head word).
struct TGridDataArrayRec
{
    QList<TGrid_data_rec> cells;
    bool deleted = false;
    bool lemma_variant = false;
};

// What every tool list shares: progress reporting, the general sort entry point and the saved
// stream of a list (its common part, which derived lists follow with their own data).
class TLXBaseLemmaMatchCapableList : public TLXSister
{
public:
    TLXBaseLemmaMatchCapableList(TLXBaseHolder *holder, TLXEntryClass entryClass,
                                 TGrid_alternatives gridAlternative, TLantrovexList listKind,
                                 std::int32_t toolSignature);
    ~TLXBaseLemmaMatchCapableList() override;

    // Indices of the entries that the last match-list pass found.
    T1LongintList items_matched;
    TMatchListSettingsRec fmatch_settings{};
    // Head words not yet in the list, with the indices of their forms.
    TStringlistWithIntegerList TempLemmaAddList;

    // Shows the percentage as the current-task percentage of the progress reporter; true.
    bool ReportProgressPercent(int percent) override;
    void ReportProgressShortMessage(const QString &message) override;
    // Sorts from to to (column -1: no clicked column; the current sort column and the column
    // sort states stay as they are).
    void DoASort(int column, int from, int to) override;
    // Before a sort from to to: progress 0, the clicked column becomes the current sort column
    // (column -1: none), and the sort block notes whether the whole list is sorted ascending by
    // word.
    void StartSort(int column, int from, int to);
    // After a sort: keeps the sort block as the last one, sets the clicked column's sort state
    // from the level that sorts by it (column -1: none), then any frequency sorting.
    void FinishSort(int column);
    // The common part of a saved list: the base data, the 104-byte sort and version block, the
    // Unicode flag, a reserved byte, then each entry record. Readers that got false must
    // discard the list. Reading yields, reports every 1,024 entries and stops with false when
    // the panic state reaches 2.
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;

    // Lemma, match and stop lists. Each operation first sorts the list alphabetically
    // ascending, leaves it so, and yields (throttled) on every entry, list word and variant.

    // The number of words of list kind in the store; a list that the settings library has in
    // use for the tool is loaded first when the store holds none of its words.
    static std::int32_t EnsureLemmaMatchStopRelListLoaded(tool_type tool,
                                                          TLemMatchStopRelHolder &store, int kind,
                                                          bool wanted);
    // The same for the current tool, wanted as ListKindWanted gives it.
    static std::int32_t EnsureListLoadedForCurrentTool(TLemMatchStopRelHolder &store, int kind);
    // Applies one match or stop word: "x" finds the entry whose main word is x (after
    // PalavraFromString with checkAffixes); "*x", "x*" and "*x*" every entry ending with,
    // beginning with or containing x; a word beginning with "#" reads each "#" as a run of
    // digits (or a "#" itself, which a word list makes of a number). A word that is empty once
    // its stars are cut finds nothing. action runs once for each index found.
    void ApplyListWord(const QString &word, bool findFlag, bool checkAffixes,
                       const std::function<void(int index)> &action);
    // Joins the lemma list's forms under their head words (findFlag: compare ignoring case).
    // Runs when moment is 3 or the current tool's lemmatisation moment code; spare is not
    // used. A form is joined once, under the first head word that names it; heads not in the
    // list are added as blank entries carrying their forms.
    void CheckLemmas(TLemMatchStopRelHolder &store, std::uint8_t moment, bool findFlag, bool spare);
    // Applies the match list (mode 0) or the typed-in words (mode 1) with the action of the
    // menu tag (TagToMatchAction); gives the number of hits. searchOptions[0]: the typed-in
    // words keep case.
    std::int32_t CheckMatches(TLemMatchStopRelHolder &store, bool findFlag, int tag,
                              const TMatchListSettingsRec &settings,
                              const std::array<bool, 6> &searchOptions);
    // Removes the stop-listed entries as one undoable step, after counting them.
    void CheckStops(TLemMatchStopRelHolder &store, bool findFlag);
    // Marks the stop-listed entries deleted and counts them: each entry once a run in the types,
    // tokens (at least 1 each) and word lengths, whatever number of stop words hit it.
    void HandleStoplistStops(TLemMatchStopRelHolder &store, bool findFlag);
    // The indices of the entries whose text in the column holds one of the search words (its
    // search ends at its first hit). Deleted entries only with includeDeleted.
    T1LongintList ItemsWhichMatch(TBaseSearchItems &items, std::uint32_t locale, int column,
                                  bool includeDeleted);
    // The same over every entry (deleted ones too) whose breakdown column reads exactly
    // breakdownValue, searching the text of searchColumn.
    T1LongintList ItemsWhichMatchBreakdown(TBaseSearchItems &items, std::uint32_t locale,
                                           int searchColumn, int breakdownColumn,
                                           const QString &breakdownValue);

    // New virtual operations.
    // Texts of the list that still exist (0 in the base).
    virtual int FilesStillExisting() const { return 0; }

    // The value of a user column in a row. The column's heading text, after its last "=", is
    // a formula of numbers, column references "C<n>" (the row's NumericalData of grid column
    // n), + - * / and brackets; addedColumn counts from 0 after the list kind's standard
    // headings. Not applicable (lxcell::NotApplicable) for a heading that is no formula, a
    // division by 0, a referenced cell without a value, or a reference back to the column.
    TNumberDisplayAndSinglesRec GetParsedValue(int addedColumn, int row) const;
    // The same with the referenced cells' values from valueOf (grid column to value).
    TNumberDisplayAndSinglesRec
    ParsedValueOf(int addedColumn, const std::function<float(int column)> &valueOf) const;
    // The number of the list kind's standard columns (its base headings).
    int StandardNOfHeaders() const;

    // Exports of rows, cells and concordance lines (list_exports.cpp).
    // The grid's rows below the heading row: the overall rows and the entries. The exports
    // walk the grid rows 0 (the headings) to TotalRowCount.
    int TotalRowCount() const { return OverallCount(GridAlternative()) + Count(); }
    // Whether grid row (0: the headings) is exported.
    virtual bool IsAnExportableGridRow(int row) const;
    // The cells of grid row (0: the headings, each cell's text its heading), each with its
    // heading, data column, data type and whether its column is exported; hidden columns only
    // with includeHidden. False when the row gives no cells.
    virtual bool EntryDetailsAsGridDataRecs(int row, bool includeHidden, TGridDataArrayRec &out);
    // The coloured stretches of the concordance line last displayed; none in the base.
    virtual const TSortAndTagMergedList *SortAndTagList() const { return nullptr; }
    // A concordance line as exported text only; the base gives it whole.
    virtual QString ALineAsTextOnly(const QString &line) const { return line; }
    // The characters of a concordance line to export: the settings library's
    // GetConcCharactersForTextOnly when not 0, else 0 with textOnly and def without.
    static int ConcCharactersToExport(bool textOnly, int def);
    // A concordance-line cell cut at its hit (the stretch of the hit in the last displayed
    // line when the list keeps one, else the cell's hit position): with a left-context start
    // above 1 the left context from there, trimmed at its left and the right context at its
    // right; otherwise each context cut to half the characters to export.
    TThreeSectionsOFConcLine ConcLinein3Sections(const TGrid_data_rec &cell) const;
    // The words of a concordance-line cell by context position (50 the word at the hit, 49
    // down to leftmost the words left of it, 51 up to rightmost those right of it); a word that
    // reaches either end of the line is not taken, as it may be cut.
    std::array<QString, 102> ConcLineinAllSections(const TGrid_data_rec &cell, int leftmost,
                                                   int rightmost) const;
    // The three sections of a concordance line joined.
    QString ExportedConcLineToTXT(const TGrid_data_rec &cell) const;
    // One cell as tab-delimited text and as an XML element (the cell's text filled from its
    // number first).
    QString DoExportaCellToTXT(TGrid_data_rec &cell, int column) const;
    QString DoExportaCellToXML(TGrid_data_rec &cell, int column) const;
    // The cell's text as coloured HTML for a workbook cell: its affixes and its word, each in
    // its word-handling colour, escaped.
    QString CellAsColouredHTML(const TGrid_data_rec &cell) const;
    // The two header lines of a tab-delimited export: the list kind and the entry count.
    QStringList ExportAsTabDelimitedTextHeaders() const;
    // The title of the search-word column: "Key-word" in the key-words tool, else "Search word".
    static QString SearchWordTitle();
    // Set while the list is exported as plain text.
    bool plain_text_export = false;

    // Workbook and rich-text exports (list_workbook_exports.cpp).
    // The list's workbook formats: the default number, integer, text and title formats, one
    // format per worksheet column (from 1), and the rows above the heading row.
    struct TExcelFormats
    {
        int default_number = -1;
        int integer = -1;
        int text = -1;
        int title = -1;
        QString header_style = QStringLiteral("excelheader");
        QList<int> columns;
        int row_offset = 0;
        // The colours of a text cell's affixes and word (CellTextColours), taken once.
        std::int32_t affix_colour = -1;
        std::int32_t word_colour = -1;
    };
    TExcelFormats excel_formats;
    // Column-total rows of the list (none in the base) and total t's cell in a grid column.
    virtual int ColumnTotalRows() const { return 0; }
    virtual TGrid_data_rec ColumnTotal(int /*t*/, int /*column*/) const { return {}; }
    // Defines the workbook formats and the column widths and formats.
    void DefineExcelFormats();
    // The further worksheet columns a concordance line fills in section mode (last section -
    // first section, else 0); defines the formats and widths of the worksheet columns, grid
    // column c in worksheet column c + 1 (and the sections' columns after a line's column).
    int GetExtraColsAndDefineXLColWidthsAndColFormats();
    // A heading in the text format.
    void DoExportAHeadingCell(const TColRowAndSheet &cell, const QString &text);
    // The address of row index + 1, carried on to a further sheet past the last row.
    static TColRowAndSheet ExcelFileCell(int index, TColRowAndSheet cell);
    // One cell of grid row row: a number, a coloured text, a concordance line, or a plot's
    // positions on the second worksheet.
    void DoExportaCellToExcel(TColRowAndSheet &cell, TGrid_data_rec &rec, int row, int column);
    // A concordance line into the workbook; nothing in the base.
    virtual void ExportConcLineToExcel(const TGrid_data_rec & /*rec*/, TColRowAndSheet & /*cell*/)
    {
    }
    // A number: display kind 0 as a whole number (halves to even), 1 to 4 as a double, in the
    // format of formatIndex; nothing for other kinds or without a value.
    void SetExcelCellFromNumberDisplay(double value, std::uint8_t displayKind, int row, int col,
                                       int formatIndex);
    // Adds sheets named name until the workbook has two.
    static void EnsureSecondWorksheet(const QString &name);
    // One cell and a concordance line into a rich text.
    void DoExportaCellToRTF(TGrid_data_rec &cell, int column, lx::RichText &rtf) const;
    void ExportConcLineToRTF(const TGrid_data_rec &cell, lx::RichText &rtf) const;
    // The word-handling colours of a text cell's affixes and word in the current style.
    static std::pair<std::int32_t, std::int32_t> CellTextColours();
    // The labels of a timeline's periods (none in the base).
    virtual QStringList TimeLineDataDateHeaders() const { return {}; }
    // A timeline cell: its periods' labels, words and hits (once per export) and each row's
    // hits on the second worksheet, period k in column k + 4 up to the sheet's last column.
    void DoExportTimelineCellToExcel(const TColRowAndSheet &cell, const TGrid_data_rec &rec,
                                     int row);

private:
    struct FlatMainWords;
    // Sorts the entries by main word ascending (CompareMainWords; equal words keep their
    // order, empty places go last) unless they are already so; words, when given, receives
    // each entry's main word after the sort.
    void sortAlphabeticallyAscending(FlatMainWords *words = nullptr);
    // Whether Find_Word and Find_PosWord are TLXSister's, not overridden, so that the passes may
    // find words in their copy of the main words instead of asking the list for each.
    bool usesBaseWordLookups() const;
    // Whether CompareMainWords is the base's (Compare2Strings).
    bool usesBaseMainWordOrder() const;
    // HandleStoplistStops; sorted, when given, holds the main words of the list as
    // sortAlphabeticallyAscending left it.
    void handleStoplistStops(TLemMatchStopRelHolder &store, bool findFlag,
                             const FlatMainWords *sorted);
    T1LongintList itemsWhichMatch(TBaseSearchItems &items, std::uint32_t locale, int searchColumn,
                                  bool includeDeleted, int breakdownColumn,
                                  const QString *breakdownValue);

    mutable int m_parseDepth = 0;
    mutable std::pair<int, int> m_standardHeaders{-1, 0};
};

// The main list of a holder; it keeps the text format of its source texts.
class TLXEldestSister : public TLXBaseLemmaMatchCapableList
{
public:
    TLXEldestSister(TLXBaseHolder *holder, TLXEntryClass entryClass, std::int32_t toolSignature,
                    TLantrovexList listKind, TGrid_alternatives gridAlternative);

    TLXFileFormat GetTextFormat() const override { return TextFormatByte(); }
};

// A further list that belongs to a main list and takes its text format from it. It must not
// outlive its eldest sister.
class TLXYoungerSister : public TLXBaseLemmaMatchCapableList
{
public:
    TLXYoungerSister(TLXBaseHolder *holder, TLXEldestSister *elderSister, TLXEntryClass entryClass,
                     std::int32_t toolSignature, TLantrovexList listKind,
                     TGrid_alternatives gridAlternative);

    TLXEldestSister *ElderSister() const { return fElderSister; }
    bool HasElderSister() const { return fHasElderSister; }
    // The elder sister's text format. Without one the assertion fails (a box is shown and
    // logged) and the format is 0.
    TLXFileFormat GetTextFormat() const override;

private:
    TLXEldestSister *fElderSister;
    bool fHasElderSister;
};

// A younger list that shows one overall row above its entries when it has more than one.
class TLXYoungerSister_W_Overall : public TLXYoungerSister
{
public:
    using TLXYoungerSister::TLXYoungerSister;

    int OverallCount(TGrid_alternatives alt) const override;
    int Converted_Freq_Overall(int frequency, TGrid_alternatives alt) const override;
};

// The word cell's text for a word-list tag treatment: 0 tags hidden, 1 tags before the word,
// 2 tags after it, 3 the tags alone (the word when it has none). A tag is an affix that begins
// with "<" and ends with ">"; other affixes keep their places.
QString FormatDrawGridDataRecPrefixEtcForTagTreatment(const QString &prefix, const QString &word,
                                                      const QString &suffix,
                                                      std::uint8_t treatment);
// How a numeric cell shows: a value that is not applicable shows nothing; a whole number
// (display kind 0) no decimals; any other number the decimals of its column's heading.
void CheckForDontShowConstAndDecimals(TGrid_data_rec &rec, const TGrid_head32 &heading);
// Colours a percentage cell (display kind 2) with the settings library's colour of its value
// rounded to a whole percentage, when the settings ask for coloured percentages.
void ColourPercentageCell(TGrid_data_rec &rec);

// The match action of a menu tag: 7 (mark any matches) 0, 156 (delete all matched) 1, 157
// (delete all unmatched) 2, 154 and 208 (copy to Set column) 3, 209 (clear all matches) 4; any
// other tag 0.
std::uint8_t TagToMatchAction(int tag);

// The holder's lemma, match, stop and relation lists: whether list option (0 to 3) is needed,
// that is in use for the current tool and holding words once loaded (from the file that the
// settings library names, when the store holds none yet). A list that cannot be loaded is
// not needed.
bool IsLMSRListNeeded(TLXBaseHolder &holder, int option);
// IsLMSRListNeeded for options 0 to 3, which loads every list in use.
void CheckWhetherLMSRListNeeded(TLXBaseHolder &holder);

// Files in a zip archive; 0 when the file does not exist or is not an archive.
int ZipMemberCount(const QString &fileName);

// Reports a failed assertion of the model: a box "Assertion failure" with the unit and line,
// and a log line.
void ReportAssertionFailure(const QString &message, const char *unit, int line);
