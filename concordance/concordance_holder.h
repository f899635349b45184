#pragma once

// The holder of one concordance: its settings record, its lines, the file list of its texts,
// the reference word list it reads ranks from, and the menu toggles of its display.

#include "concordance/collocate_relations.h"
#include "concordance/concordance_clusters.h"
#include "concordance/concordance_list.h"
#include "concordance/concordance_patterns.h"
#include "concordance/concordance_plots.h"
#include "concordance/concordance_word_lists.h"
#include "concordance/kwicker_buffer_processor.h"
#include "concordance/kwicker_filenamelist.h"
#include "concordance/unused_file_list.h"
#include "framework/batch_procs.h"
#include "framework/my_tag_swap_lists.h"
#include "model/timeline_list.h"
#include "model/work_derived.h"
#include "platform/settings_library/records.h"
#include "runtime/search/search_engine.h"

#include <QStringList>

#include <array>
#include <memory>
#include <utility>

class TLXFileDetails;
class TCollocateList;
class TLXStatsList;

// Menu tags of the concordance's toggles.
namespace lxconcmenu {
inline constexpr std::int32_t ColouringFirst = 138;
inline constexpr std::int32_t DisplayHideTags = 100;
inline constexpr std::int32_t DisplaySentenceOnly = 101;
inline constexpr std::int32_t DisplayTagStringOnly = 112;
inline constexpr std::int32_t HideFirst = 117;
inline constexpr std::int32_t HideLast = 121;
inline constexpr std::int32_t SettingsChanged = 233;
} // namespace lxconcmenu

// A tag saved with a concordance: its stored record, and whether it is shown without colour.
struct TVisibleTagRec
{
    TStoredTagRec stored;
    bool sem_colorir = false;
};

// Which derived lists hold computed content that belongs to the concordance.
struct TConcordanceWorkDoneRec
{
    bool CollocateAssociationsComputed = false;
    bool ClustersComputed = false;
    bool CollocatesComputed = false;
    bool PatternsComputed = false;
    bool PlotComputed = false;
    bool TimeLineComputed = false;
};

// What reading a saved concordance keeps while its lists are read: the settings' saved-layout
// level (the collocate records' layout), whether the lines carry their own paired-tag flag, and
// otherwise whether each search word holds paired tag markup.
struct TConcReadContext
{
    std::uint8_t CollocateRecordLevel = 3;
    bool LinesCarryTagFlag = true;
    QList<bool> SearchWordHasPairedTags;
};

// What the concordance keeps of its search words besides the items: their locale, the
// options byte and the search settings, 24 bytes kept and written unchanged.
struct TConcSearchWordExtras
{
    std::uint32_t lcid = 0;
    std::uint8_t options = 0;
    std::array<std::uint8_t, 24> search_settings{};
};

// The horizons of a settings record's pair (left as a negative count, right as a positive one).
TCollocHorizons HorizonsOf(const std::int16_t pair[2]);

class TLXFileDetails;

// Progress of a step over the lines, in percent.
using TProgressPercent = std::function<void(int percent)>;

class TConcordanceHolder : public TLantrovexholder
{
public:
    TConcordanceHolder(TGetCentreOfMainFormEvent aOnCentreOfMainForm,
                       TOnMainListEntriesKnown aOnMainEntriesKnown,
                       TTextTagHandler *aTextTagHandler, TTagsToTranslateList *aTagsToTranslate);
    ~TConcordanceHolder() override;

    TConcSettingsRec32 fSettings{};
    TConcordanceList *Concordance() const { return m_concordance.get(); }
    TCollocateList *Collocates() const { return m_collocates.get(); }
    TKwickerFilenamelist *fTextFilesWithSearchWord() const { return m_files.get(); }
    // The reference word list, through the word-list layer's implementation; none until set.
    void SetReferenceWordLists(std::unique_ptr<TConcordanceWordLists> lists);
    TConcordanceWordLists *ReferenceWordLists() const { return m_reference.get(); }
    // How the holder makes a word list; none until the program gives one.
    void SetWordListsLoader(TConcordanceWordListsLoader loader) { m_loader = std::move(loader); }
    // Reads a saved word list as the reference word list through the loader. False, keeping
    // the word list held before, when there is no loader or the file cannot be read.
    bool LoadReferenceWordLists(const QString &fileName);

    TLXEldestSister *EldestSister() const override { return m_concordance.get(); }
    void ClearLXBaseLists() override;
    std::pair<std::uint8_t, std::uint8_t> CurrentContextSpans() const override;
    using TLantrovexholder::UpdateSettingsFromTextbuf;
    void UpdateSettingsFromTextbuf(std::int32_t aTag, TLXBaseLemmaMatchCapableList *aList,
                                   TLantrovexList aListType) override;
    void WriteSettingsToLog(bool aResult, const QString &aProcedure) override;
    // After the inherited notes: the lines' settings, the texts without lines, characters
    // saved, horizons, context and exclusion words, clusters, tag treatment and the derived
    // lists (or the minimal-processing line).
    void AddTextSettingsNotes() override;
    // Brings the file-name list into line with the lines: each entry's hits are its lines,
    // and an entry without lines adds its name to the unused texts unless it is there already.
    // The file-name list is then sorted by name. Yields while it walks the lines.
    void CheckBothTextFileListsUptoDate();
    // Writes the texts with and without lines as the file-information text, opens it and adds
    // a later note. As a menu choice the file names are first repaired from the concordance
    // AGoodConcFilename names (when it exists) and the file lists brought up to date.
    void CopyFilenameDetailsToNotepad(const QString &AGoodConcFilename, bool as_menu_choice);
    // Clears the chosen texts and adds every text of the file-name list that exists. False
    // when none was added or some text is missing or refused.
    bool CopyFilenamesToChosenTexts(TLXFileDetails &ChosenTexts);
    // Takes the other items' locale, options and search settings, and each of their search
    // words not held yet; the lines list plans as many searches as they do.
    void CopySearchWordItemsToFSWSEtc(const TSearchWordItems &Asearchworditems,
                                      const TConcSearchWordExtras &extras);
    // Adds the other concordance's lines, file names and search words, renumbering the added
    // lines' files and search words by the records kept of them. False when the lines could
    // not be merged (nothing changes then) or when the file names could not.
    bool MergeWith(TLantrovexholder &another, const QString &anothersFilename) override;

    // The saved concordance: the settings record, the file lists, notes, text settings, saved
    // tags, search words and lines, then each derived list whose presence flag is set. The
    // writer stops at the first part that does not go whole; a failed read keeps the parts
    // read so far. Reading makes the file's settings record the settings library's current one.
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    [[nodiscard]] bool ReadWholeFromStream(QIODevice &s) override;
    // The saved tags: a marker, the count and the layout version, then each tag (84 bytes, its
    // text, its description and its colourless flag). Older blocks start with the count and
    // keep 12 bytes per tag.
    [[nodiscard]] bool SavedVisibleTags(QIODevice &s);
    [[nodiscard]] bool ReadVisibleTags(QIODevice &s);
    // The presence flags from their copies in the settings record.
    void WorkDoneFromSettings();
    const TConcordanceWorkDoneRec &WorkDone() const { return work_done; }
    bool CollocateAssociationsComputed() const { return work_done.CollocateAssociationsComputed; }
    bool ClustersComputed() const { return work_done.ClustersComputed; }
    bool CollocatesComputed() const { return work_done.CollocatesComputed; }
    bool PatternsComputed() const { return work_done.PatternsComputed; }
    bool PlotComputed() const { return work_done.PlotComputed; }
    bool TimeLineComputed() const { return work_done.TimeLineComputed; }
    const TConcReadContext &ReadContext() const { return m_readContext; }
    // The collocate list's part of the saved concordance (collocate_file.cpp).
    [[nodiscard]] bool SaveCollocatePart(QIODevice &s);
    [[nodiscard]] bool ReadCollocatePart(QIODevice &s);
    TLXTimelineList *TimeLineList() const { return m_timeline.get(); }
    // The timeline of the lines' search words by their texts' dates (the settings library's
    // procedure switch 58 turns it on). False, with nothing changed, when the switch is off or
    // there are no lines; otherwise whether the timeline has entries.
    bool ComputedTimeline() override;

    // The texts that were read and gave no line.
    TUnusedFileList &fTextFilesWithoutSearchWord() { return m_unused; }
    const TUnusedFileList &fTextFilesWithoutSearchWord() const { return m_unused; }
    // The names (without folder) of the first five texts that gave no line, for the notes, and
    // the number of such texts once there were more than five.
    QStringList NotFoundFilesForNotesList;
    int NotFoundFilesCount = 0;
    // Set when the lines of the last file read are of the old layout.
    bool fLX4data = false;
    // The layout version of the saved tags (raised to at least 1 when saved).
    std::int32_t fTagFileTagsVersion = 0;
    TConcSearchWordExtras fSWsExtras;

    // Checks the menu items of the record's colouring, display and tag-hiding options, the
    // padded search word (87) and blanking (181), then the inherited items.
    void CheckMenuItemsAfterLoadFromFile() override;

    // The search words of the concordance.
    TSearchWordItems &SearchWords() { return fSWs; }
    const TSearchWordItems &SearchWords() const { return fSWs; }

    // The tags saved with the concordance, so that a reopened concordance shows its tags in
    // their colours; tag numbers in the lines count from 1 into this array.
    QList<TVisibleTagRec> fArrayOfSavedTags;
    // Some saved tag is a media tag.
    bool HasMediaTags = false;
    // Some saved tag has colours other than the style's base tag colours.
    bool DataHasColourTags = false;
    // An empty array takes the text tag handler's tags (true); otherwise each saved tag takes
    // the colours, description and added data of the handler's first tag with its text
    // (false). Either way the media and display-only tags are noted again.
    bool CopyTagFileTagsToArrayOfSavedTagsDifferent();
    // When the text tag handler has tags, the lines' tags take the handler's colours (after
    // the saved tags were empty) or the saved tags' colours. False when it has none.
    bool TryToUpdateTags();

    // Each flips one option of the settings record, checks the command's menu item by the
    // new state and stores the record's options at once.
    void ToggleConcColouringSetting(std::int32_t aTag);
    void ToggleConcDisplay(std::int32_t aTag);
    void ToggleHidetags(std::int32_t aTag);

    // Making a concordance (concordance_make.cpp): every chosen text in turn, then the derived
    // lists, stop-list and duplicate checks and the notes. False when there was no text or a
    // text could not be set up or read (the texts after it are not read).
    bool MakeConcordance(const TProgressPercent &ARemoveDuplicatesProgress,
                         const TKwickerShowIndividualProgress &aKwickerShowIndividualProgress,
                         TLXFileDetails &DataToProcess, TSearchWordItems &searchworditems,
                         TContextWordItems &contextWords, TExclusionWordItems &exclusionWords,
                         TTagContextWordItems &tagContextWords,
                         std::int32_t save_automatically_number, std::int32_t &convertedtoUnicode,
                         TLantrovexList type_of_list, TBatchMode ABatchMode, bool aSWBatchMode,
                         bool jumping_to_SW_place);
    // One text; main_search_word_number -1 for all search words, else that one only.
    bool
    MadeOneFileConcordance(int fnumber, int out_of, int main_search_word_number,
                           bool aRequiringPrecomposedCharacters, TChosenFileDetailsFullRec &d,
                           const TKwickerShowIndividualProgress &aKwickerShowIndividualProgress,
                           TSearchAndDoEngine &SearchAndDoEngine, TSearchWordItems &searchworditems,
                           TContextWordItems &contextWords, TExclusionWordItems &exclusionWords,
                           TTagContextWordItems &tagContextWords,
                           std::int32_t save_automatically_number, TLantrovexList type_of_list);
    void AddNotesOnSWResults();
    // The clusters and the patterns of the lines (concordance_clusters_patterns.cpp).
    // ComputeClusters: unless After_Options_Chosen the cluster lengths come from the settings
    // library; sets ClustersComputed, also without lines. ComputePatterns: false, leaving
    // PatternsComputed as it was, without lines. Each gives whether its list has entries.
    bool ComputeClusters(bool After_Options_Chosen);
    bool ComputePatterns();
    TConcordanceClusterList *ClusterList() const { return m_clusters.get(); }
    TPatternsList *PatternList() const { return m_patterns.get(); }
    // The highest frequency of a cluster in the last computation.
    std::int32_t max_clusters_found = 0;
    // The saved parts of the two lists, each present when its flag is set (true when absent).
    [[nodiscard]] bool SaveClustersPart(QIODevice &s);
    [[nodiscard]] bool ReadClustersPart(QIODevice &s);
    [[nodiscard]] bool SavePatternsPart(QIODevice &s);
    [[nodiscard]] bool ReadPatternsPart(QIODevice &s);
    // The lists computed from the lines once they are made, each timed.
    void ComputeDerivedLists(bool jumping_to_SW_place);

    // Collocates (collocate_compute.cpp). Counts the collocates of the lines that are not
    // deleted into the collocate list; false, leaving the list as it was, without lines.
    bool ComputeCollocates();
    // Reads a saved word list as the reference corpus list (its file name kept); on failure
    // no reference list is held.
    bool LoadedAReferenceCorpusVocabler(const QString &AFilename);
    // Relates the collocates to the saved word list aReferenceCorpusVLName (read afresh for
    // the call) with RelateCollocatesToReferenceList; the result's value is its code, valid
    // whether some collocate got its measures. Nothing changes without collocates or file.
    TIntegerAndBooleanRec
    REComputeCollocateAssociation(const QString &aReferenceCorpusVLName,
                                  QString &aExportDetailsFilename, std::int32_t Acolumn_for_joint,
                                  bool case_sensitively, bool Full_lemma_processing,
                                  const TMultiWordFreq &AGetUserSpecifiedFrequency);
    // For every word of aVocabler within the collocate script limits: a concordance of it over
    // the texts of aStatsList, its collocates related to aVocabler, and the rows that pass the
    // limits and the measures' thresholds saved in SaveFolder as "<word>.txt" (a name made
    // safe, numbered when an earlier word of the run gave it). The text tag handler is first
    // brought up to date with the settings. The number of files saved; 0 when the statistics
    // list gives no text or a text is refused.
    std::int32_t ComputeAndSaveCollocatesForWholeVocabler(const QString &SaveFolder,
                                                          TConcordanceWordLists &aVocabler,
                                                          const TLXStatsList &aStatsList);
    QString ReferenceCorpusVocablerFilename;
    std::int32_t preferred_column_for_joint = 16;
    // Removes the lines that duplicate an earlier line (IsDuplicateOf); gives how many went.
    int RemoveDuplicateLines(const TProgressPercent &progress);
    // The run's context, exclusion and tag-context words (the last run's, or empty).
    TContextWordItems &ContextWordItems() { return fContextWordItems; }
    TExclusionWordItems &ExclusionWordItems() { return fExclusionWordItems; }
    TTagContextWordItems &TagContextWordItems() { return fTagContextWordItems; }
    // The user's line filter of a run (see the user filter library); empty: none.
    TKwickerBufferProcessor::TLineFilter LineFilter;
    // The batch mode of the current run (one saved concordance per text in mode 1).
    TBatchMode RunBatchMode = TBatchMode::bm_none;

    // The dispersion plots (concordance_plot_compute.cpp) and the choices of their rows.
    TConcPlotList *ConcPlotList() const { return m_plot.get(); }
    TConcplotChoices plot_options;
    // Empties the plot list and makes one row per text and search word (per pair of groups of
    // plot_options with After_Options_Chosen) with the positions of its hits. False when there
    // are no texts or no lines (PlotComputed unchanged), and with error set when there are
    // lines but no search words; otherwise whether the list has rows.
    bool ComputePlot(bool After_Options_Chosen, QString *error = nullptr);
    // The plot list of a saved concordance; after a read with rows, its overall row is rebuilt.
    [[nodiscard]] bool SavePlotPart(QIODevice &s);
    [[nodiscard]] bool ReadPlotPart(QIODevice &s);

private:
    // The lists read the holder's settings.
    void settingsToLists();
    // HasMediaTags, the display texts of the saved tags and the concordance list's tag-string
    // bounds from the saved tags.
    void noteSavedTags();

    // Gives the lines the file numbers of the good concordance's names for the same hits.
    void repairFilenamesFrom(const QString &goodConcFilename);

    bool readSearchWords(QIODevice &s);
    bool saveSearchWords(QIODevice &s) const;
    // Search words from the settings record's typed search word (files without stored ones).
    void searchWordsFromSettings();
    void fillSearchWordHasPairedTags();

    TSearchWordItems fSWs;
    TConcordanceWorkDoneRec work_done;
    TConcReadContext m_readContext;
    TUnusedFileList m_unused;
    TContextWordItems fContextWordItems;
    TExclusionWordItems fExclusionWordItems;
    TTagContextWordItems fTagContextWordItems;

    std::unique_ptr<TKwickerFilenamelist> m_files;
    std::unique_ptr<TConcordanceList> m_concordance;
    std::unique_ptr<TCollocateList> m_collocates;
    std::unique_ptr<TConcPlotList> m_plot;
    std::unique_ptr<TConcordanceClusterList> m_clusters;
    std::unique_ptr<TPatternsList> m_patterns;
    // The timeline list; destroyed before the concordance list, its main list.
    std::unique_ptr<TLXTimelineList> m_timeline;
    [[nodiscard]] bool saveTimeLinePart(QIODevice &s);
    [[nodiscard]] bool readTimeLinePart(QIODevice &s);
    std::unique_ptr<TConcordanceWordLists> m_reference;
    TConcordanceWordListsLoader m_loader;
};
