#pragma once

// The list of the lines of one concordance: the main list of a concordance holder.

#include "concordance/concordance_entry.h"
#include "model/work_base.h"
#include "platform/settings_library/records.h"
#include "runtime/text/sort_and_tag_merged_list.h"

#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

class TKwickerFilenamelist;
class TConcordanceWordLists;
struct TStoredTagRec;

// The sort system of a column that sorts nothing.
inline constexpr std::uint8_t kNoConcordanceSort = 255;

// The highlighted collocate of a concordance.
struct TConcordanceHighlightRec
{
    bool active = false;
    bool all = false;
    bool only_left = false;
    bool only_right = false;
    std::int32_t sw_number = 0;
    std::int32_t instances = 0;
    QString colloc_w;
    TConcordance_span span_pos = lxspan::Any;
};

// The word at a context position of a line: characters start to end (exclusive) of its text,
// with the number of the tag at it (0: none).
struct TWordAtSpan
{
    int start = 0;
    int end = 0;
    int tagNumber = 0;
};

// The lowest version of a saved concordance list this system writes.
namespace lxversion {
inline constexpr int ConcordanceList = 25;
} // namespace lxversion

class TConcordanceList : public TLXEldestSister
{
public:
    TConcordanceList(TLXBaseHolder *holder, std::int32_t toolSignature,
                     TLantrovexList listKind = lxlist::Concordance,
                     TGrid_alternatives gridAlternative = 0);
    ~TConcordanceList() override;

    // What the lines read of their holder: the texts' file-name list, the reference word
    // list, and whether lines of the old layout are being read.
    TKwickerFilenamelist *fileNames = nullptr;
    TConcordanceWordLists *referenceWordLists = nullptr;
    bool fLX4data = false;
    // The file-name column shows whole paths.
    bool ShowFullFilenamePath = false;
    // Set before a saved concordance's lists are read: the lines carry their own tag flag;
    // otherwise the flag comes from the search words (SearchWordHasPairedTags).
    bool LinesCarryTagFlag = true;
    QList<bool> SearchWordHasPairedTags;

    // Some line's file number lies outside the file-name list.
    bool Dud_CNC_Filenames_found = false;
    // Some line has tag positions.
    bool fHasTagFileData = false;
    std::array<std::uint8_t, 192> fSpare_colours{};

    // True when the lines' texts are UTF-16.
    bool IsUnicode() const { return GetTextFormat() == lxformat::Unicode; }
    void SetUnicode(bool unicode) override;
    int FattestHit() const { return fFattest_hit; }
    TConcordanceEntry *Line(int i) const;

    int Add(std::unique_ptr<TLXBaseListObject> entry) override;
    int Cumulative_distinguisher() const override { return -1; }
    bool CanDeleteRandomly(int /*i*/) const override { return true; }
    TNumberDisplayAndSinglesRec NumericalData(int column, int row) const override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    [[nodiscard]] bool ReadFromStream(QIODevice &s) override;
    // Adds 536,870,911 to the other list's file and search-word numbers, then moves its lines
    // here; the holder renumbers them.
    bool MergeWith(TLXSister &other) override;
    int TimelineWordCount(int i) const override;
    double TextualDateAndTime(int i) const override;

    // The settings the lists read of their holder's concordance settings.
    TConcSettingsRec32 concSettings{};
    TConcordanceHighlightRec HighlightRec;
    std::int32_t fsearch_words_to_seek = 1;
    // Lines per search word (one count per search word, grown to its index when needed).
    QList<std::int32_t> sws_found_counter{0};
    // A search word gave more hits than the lines wanted for it.
    bool sw_limit_reached = false;
    // The list's attribute set (bit 4: merged).
    std::uint32_t attributes = 0;
    // The comparison flags of the locale comparisons: 0 case-sensitive, 16 ignoring case.
    int my_default_sort = 16;

    void ClearHighlightRec() { HighlightRec = TConcordanceHighlightRec{}; }
    void ClearHighlightCollocFreqs();
    void ChangeTagColours(const QList<TStoredTagRec> &tags);
    // Records each line's text as an original file number of the file-name list, unless that
    // list knows them already.
    void RebuildFilenameFilenumbersFromConcLines(TKwickerFilenamelist &names);
    // A copy of line ARow's record. With re_reading_from_source, a line of fewer than 5,000
    // characters is first read again from its source text with 2,000 more characters; a text
    // that is gone or changed in size gets file status 2 and the line stays as it was.
    TKwickerEntryRec KwickerData(int ARow, bool re_reading_from_source);
    // Whether the last re-read window began at its text's start and reached its end.
    std::array<bool, 2> fAtFileEdge{};

    // Exports in columns (concordance_exports.cpp).
    // The first ConcCharactersToExport characters of a line (the whole line by default).
    QString ALineAsTextOnly(const QString &line) const override;
    // Each line's search word as the grid shows it becomes the line's set text.
    void CopySearchWordHitsToSetColumn();
    // The lines' words by context position from the left to the right collocate horizon,
    // after the row number: a workbook below the holder's title rows when the name ends in
    // ".xls" or ".xlsx" (exactly), else a text file of tab-separated lines under three heading
    // lines. False, with FailedToSave, when the file could not be written.
    bool ExportedInColumnsTo(const QString &aFname);
    // A line into the workbook: in section mode each context position from the first to the
    // last section in its own cell (the hit and the sort words bold in their colours), else
    // one cell of rich text with the hit bold in the search-word colour and tags in colour.
    void ExportConcLineToExcel(const TGrid_data_rec &rec, TColRowAndSheet &cell) override;

    // Whether the list holds fsearch_words_to_seek x n lines (the product rounded half to even).
    bool EnoughLines(int n) const;
    void SetupCollocHorizons(const TCollocHorizons &h) { m_horizons = h; }
    const TCollocHorizons &CollocHorizons() const { return m_horizons; }
    // The word at a context position of the line, within the first limit characters of its
    // text; nullopt when there is none there.
    std::optional<TWordAtSpan> WordAtSpan(const TKwickerEntryRec &rec, TConcordance_span span,
                                          int limit) const;

    // The displayed text of line row (the grid's column 1): control marks as blanks and angle
    // brackets, a short line padded, the hit blanked when asked, hidden tags taken out, the
    // sentence or tag-string cut, markers for the text-only form, then a window of the
    // holder's width (or exportWidth when above 0) centred on the hit. Fills SortAndTagPosList
    // and the base's words_and_tags for that text.
    QString DisplayedLine(int row, int exportWidth = 0);
    // The start and length of the hit in the last displayed line.
    int DisplayedHitStart() const { return m_displayedHit.first; }
    int DisplayedHitLength() const { return m_displayedHit.second; }
    QString tag_string_only_on;
    QString tag_string_only_off;
    // Shows the line text only, with the settings' markers round the context words and hit.
    bool concordance_textOnly = false;
    // The holder's saved tags: display texts by tag number from 1 (empty: shown as they are).
    QStringList savedTagTexts;
    // The holder's sentence marker text (empty: sentences end at . ! ?).
    QString sentenceMarker;
    // The coloured stretches of the last displayed line (sort words, the hit, highlighted
    // collocates, other context words, tags), disjoint and in the characters of the text that
    // DisplayedLine gave; the list base's words_and_tags holds the same text cut into runs.
    TSortAndTagMergedList SortAndTagPosList;
    const TSortAndTagMergedList *SortAndTagList() const override { return &SortAndTagPosList; }
    // One cell of the grid: column 1 is the displayed line (its stretches in SortAndTagList),
    // 0 the row number, 2 the set text, 3 the tag context, 13 the file name (empty while the
    // hit is blanked), 14 the text's date, the others the numbers of NumericalData.
    TGrid_data_rec DrawgridDataRec(int column, int &row, TGrid_alternatives alt) override;

    // Writes the set text of each line (how = 1) into its source text at the hit; or (how = 2)
    // turns the blanks of each hit of a search word with a blank into SW_char's first
    // character and puts the date reference (dated) or the initials numbered between markers
    // before it. Each text is written once with all its changes, and the later lines of that
    // text move on. A text is skipped when it is missing, read-only, a zip member, of another
    // size than its file entry says, cannot be backed up or written (it is then left as it
    // was); ModifySkippedTexts tells how many were. Gives the number of lines changed.
    int ModifySourceTexts(int how, const QString &SW_char, const QString &initials, bool dated);
    int ModifySkippedTexts() const { return m_modifySkipped; }

    // Sorting.
    int DefaultMainSortColumn() const override { return -5; }
    std::uint8_t HeaderColumnToSortNeeded(TSortLevel level, int column) const override;
    static int HeaderColumnFromConcSort(int system);
    bool Set1Sort(TSortLevel level, int column, TToggle toggle) override;
    void SetSortSettingsToDefault(bool clearAll) override;
    void SetSortAlphAscending() override;
    void Set2ConcSorts(int one, int two, int maxSort);
    void Set3ConcSorts(int one, int two, int three, int maxSort);
    void TryToSetCaseSensitive();
    void DoASort(int column, int from, int to) override;
    void CompleteResort(int column);
    void CompleteResort(std::int32_t newLCID, int column);
    void SetBase(const TLXBaseListObject &entry, int level) override;
    int CompareWithBase(const TLXBaseListObject &entry, int level) const override;
    // The number of times the highlighted collocate stands in line i (cached per sort).
    int HighlightedCollocateCount(TConcordanceEntry &line) const;
    // The key of a line for a sort system as a plain value: the word or text for the locale
    // systems, else the number or the text the system compares.
    QString SortWordAt(const TConcordanceEntry &line, TConcordance_span span) const;

protected:
    std::int32_t fFattest_hit = 0;

private:
    void prepareSortKeys(int from, int to);
    void makeKey(TConcordanceEntry &line, int level);
    QString fileNameOf(const TConcordanceEntry &line) const;
    TCollocHorizons m_horizons;
    TLocaleCollator m_collator;
    std::array<std::vector<std::uint8_t>, 3> m_keyBytes;
    bool m_keysReady = false;
    QHash<QString, int> m_fileRank;
    std::array<const TConcordanceEntry *, 3> m_pivot{};
    std::pair<int, int> m_displayedHit{0, 0};
    int m_modifySkipped = 0;

public:
    // The word at a context position as the collocate and pattern computations read it, in
    // the list's text form: empty when there is none; the tag number and the saved tag's text
    // when the number is one of the holder's saved tags (else 0 and empty); the head word in
    // the word's place when the holder's lemma list is in use and holds the word as a form.
    struct TWordWithLemma
    {
        int tagNumber = 0;
        QString word;
        QString tagText;
    };
    TWordWithLemma WordAtSpanWithLemma(const TKwickerEntryRec &rec, TConcordance_span span,
                                       int limit) const;
    // The first line whose hit is word under the list's locale comparison (case ignored with
    // ignoreCase or when the list sorts without case), or -1.
    int Find_Word(const QString &word, bool ignoreCase) const override;
    // The holder's search words as typed in, one per string.
    QStringList SearchWordsAsStringlist() const override;
    // The base's lines, then the search words as typed in.
    QStringList DetailsOfCurrentSettings() const override;
    // The search-word number of line i (-1 when there is no line i).
    int TimelineDataNumber(int i) const override;
    // Line i exists and is not deleted; its search word as typed in (empty when the holder has
    // no such search word).
    bool OKtoAddTimelineEntry(int i) const override;
    QString TimelineSearchword(int i) const override;
    // Whether some line has no list of other context words: lines of the old layout
    // (fLX4data) carry none.
    bool AnyUnknownAverageWordFrequency() const;

private:
    // The head words of the holder's lemma forms by the forms' compared form, made again when
    // the lemma list or the case setting changes.
    struct LemmaHeads
    {
        const void *store = nullptr;
        std::int32_t variants = -1;
        QString fileName;
        bool ignoreCase = true;
        bool affixes = false;
        QHash<QString, QString> heads;
    };
    mutable LemmaHeads m_lemmaHeads;
};

// The cell of column 6, 8, 10 or 12 for text-unit kind k (1 to 4): the hit's position in its
// unit (element 5 + k) against the unit's size (element 10 + k), captioned with the unit.
TNumberDisplayAndSinglesRec StatsCellAsPercent(const TSearchStatsRec &stats, bool asPercent, int k);

// Blanks the hit of a displayed line and widens the blank to width characters; the five right
// sort positions of the record move on by what was added.
void PadHitToWidth(QString &line, int width, TKwickerEntryRec &rec);
