#pragma once

// The result holder of the key-words tool: the document of one key-words run. It owns the
// key-word list (list kind 1) with what is derived from it, saves and reads the key-words file
// (".sla"; a key-word database file ".sdb" is list kind 2), writes the run's notes, adds itself
// to a zip archive, merges another key-words holder and runs a batch of study word lists
// against one reference word list.
//
// A holder of kind 2 saves and reads the key-word database's body in place of the key-word
// list's.

#include "lexis/salienta_links.h"
#include "lexis/salienta_list.h"
#include "lexis/salienta_plots.h"
#include "model/main_word_finder.h"
#include "model/work_derived.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class T_WholeVocablerHolder;
class TSLDBList;
struct TSLDBBuildState;
class TLXVocabler;
class TSLExcelTree;
namespace lx::zip {
class ZipArchive;
}

// How a key-words run ended.
struct TSalientaRunOutcome
{
    bool ok = false;
    bool last_list_ok = false;
    bool spare = false;
    bool zip_failed = false;
    bool stopped = false;
    bool files_missing = false;
};

// The counters a run shares with the keyness computation of each list.
struct TSalientaRunCounters
{
    std::int32_t lists_read = 0;
    std::int32_t lists_produced = 0;
    std::int64_t words_considered = 0;
    std::int32_t found = 0;
    std::int32_t not_found = 0;
    std::int32_t too_few_texts = 0;
    std::int32_t workbook_lists = 0;
    std::int32_t reference_lcid = 0;
    // The reference list's running words, counted in 64 bits.
    std::int64_t reference_tokens = 0;
    bool language_message_shown = false;
    std::int32_t last_added = 0;
    // Study lists whose text format differed from the reference list's, and the format codes
    // of each side in those lists.
    std::int32_t format_mismatches = 0;
    std::array<std::int32_t, lxformat::count> study_formats{};
    std::array<std::int32_t, lxformat::count> reference_formats{};
};

// What the keyness passes take from one place of a word list.
struct TSLReferenceRow
{
    // The place's count (CorrectFreq) and number of texts.
    std::int32_t count = 0;
    std::int32_t texts = 0;
    // 0: an empty place; 1: a form joined under another entry; 2: a word of its own.
    std::uint8_t kind = 0;
};

namespace lxsalrun {
// A run makes at most this many key-word lists.
inline constexpr std::int32_t MaxLists = 100000;
} // namespace lxsalrun

class T_WholeSalientaHolder : public TLantrovexholder
{
public:
    T_WholeSalientaHolder(TGetCentreOfMainFormEvent aOnCentreOfMainForm = {},
                          TOnMainListEntriesKnown aOnMainEntriesKnown = {},
                          TTextTagHandler *aTextTagHandler = nullptr,
                          TTagsToTranslateList *aTagsToTranslateList = nullptr);
    ~T_WholeSalientaHolder() override;

    TSalientaList *SLs() const { return fSLList.get(); }
    TSLPlotList *SLPlots() const { return fPlots.get(); }
    TSLLinkList *SLLinks() const { return fSLLinks.get(); }
    TSLClusterList *ClusterList() const { return fClusterList.get(); }
    // The key-word database (list kind 2), made on first use.
    TSLDBList *SLDB();
    // Builds the key-word database from saved key-words files and zip archives of them; the
    // holder becomes list kind 2 when it is built (see lexis/salienta_database_build.cpp).
    bool ComputeSLDatabase(const QStringList &fnames);
    // A copy of the key-word list's settings block.
    TLX_salienta_settings_type32 SLSettings() const;
    // The overall row of the key-word list's statistics; zero without one.
    TOne_text_stats_rec Overall_stats() const;

    // Hands the key-word list over to the caller; the holder has none afterwards.
    std::unique_ptr<TSalientaList> SetSLsToNil();
    // Makes the given list the key-word list (the holder owns it from now on).
    void SetSLsToThis(std::unique_ptr<TSalientaList> aSLList);
    void ToggleSentenceOnly() { SourceTextSLSentencesOnly = !SourceTextSLSentencesOnly; }

    // The batch run: each study word list (".lst", or zip archives of them) against the saved
    // reference word list. ABatchMode 0 interactive, 1 a batch zipped at the end, 2 one zip
    // per study archive; Ahandle_amount: the second pass over the reference list.
    void ComputeSLs(const QStringList &fnames, const QString &ref_corpus_name,
                    const QString &batch_filename, std::uint8_t ABatchMode,
                    std::uint8_t Ahandle_amount, std::uint8_t AListType,
                    std::uint8_t can_warn_about_consistency, TSalientaRunOutcome &outcome);
    // The per-list step after a key-word list with entries was computed: its plots.
    void PlotOneStudyList(std::uint8_t runMode);
    // The dispersion plots of the key words in the study text (the source name); sets the
    // plots-present flag. Gives whether plots were made.
    bool ComputePlots();
    // The links and link clusters from the plots; sets the links-present flag.
    bool ComputeAllLinks();
    // Loads the reference word list; the run owns it afterwards (none on failure).
    bool LoadReferenceVocabler(const QString &fname, const QStringList &studyNames);

    // Virtual operations of the holder base.
    void AddTextSettingsNotes() override;
    void ClearLXBaseLists() override;
    // The key-word database's timeline; false for a key-word list.
    bool ComputedTimeline() override;
    TLXEldestSister *EldestSister() const override { return fSLList.get(); }
    // Merges the other key-words holder's key-word list and statistics, then the base's.
    bool MergeWith(TLantrovexholder &another, const QString &anothersFilename) override;
    [[nodiscard]] bool ReadWholeFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    // Adds the holder as member fname of the open archive, as a key-word list file with
    // the archive attribute and the time now. A database holder is refused (false, logged):
    // its member would be an empty key-word list.
    bool AddToZipFile(lx::zip::ZipArchive &aZip, const QString &fname);
    void UpdateSearchReplaceFilenames(const QString &original, const QString &replacement) override;
    using TLantrovexholder::UpdateSettingsFromTextbuf;
    // Code 233 refreshes the link spans, language part, maximum p, minimum frequency,
    // maximum wanted, negatives-excluded flag, minimum BIC and minimum log ratio from the
    // settings library; every other field stays.
    void UpdateSettingsFromTextbuf(std::int32_t aTag, TLXBaseLemmaMatchCapableList *aList,
                                   TLantrovexList aListType) override;
    void WriteSettingsToLog(bool aResult, const QString &aProcedure) override;
    // The base's workbook; for a batch (disambiguator 1) at least three sheets, named
    // Frequency, Alphabetical and Details.
    void DoStartAnExcelFile(TExcel_job_task disambiguator,
                            TLXBaseLemmaMatchCapableList *aList) override;

    std::int32_t fmin_link_span = 0;
    std::int32_t fmax_link_span = 0;
    std::int32_t ref_corpus_and_SL_mismatch = 0;
    bool SourceTextSLSentencesOnly = false;
    bool FailedToFindAText = false;
    // The run's counters (reset at the start of each run).
    TSalientaRunCounters counters;
    // The study files of the last run that were missing or could not be read.
    QStringList failed_sources;
    // The reference word list of the run in progress.
    TLXVocabler *ReferenceList() const;
    // The look-up over ReferenceList(), built at its first use after the list is loaded.
    const TMainWordFinder &ReferenceFinder();
    // Drops that look-up and the rows below, to be built again (the reference list's words
    // changed).
    void ForgetReferenceFinder()
    {
        fReferenceFinder.reset();
        fReferenceRows.clear();
    }
    // What a pass takes from each place of ReferenceList(), the same for every study list:
    // built with the look-up (its counts with joined forms added when withJoined).
    const std::vector<TSLReferenceRow> &ReferenceRows(bool withJoined);

private:
    bool computeSLsForZipArchive(const QString &archiveName, std::uint8_t ABatchMode,
                                 std::uint8_t Ahandle_amount, std::uint8_t can_warn,
                                 TSLExcelTree *tree, QStringList &producedNames,
                                 std::int32_t &textTotal, bool &stopFlag);
    bool computeOneStudyHolder(T_WholeVocablerHolder &study, const QString &sourceName,
                               const QDateTime &fileDate, std::uint8_t ABatchMode,
                               std::uint8_t Ahandle_amount, std::uint8_t can_warn,
                               TSLExcelTree *tree, QStringList &producedNames,
                               std::int32_t &textTotal, bool &stopFlag);

    std::unique_ptr<TSalientaList> fSLList;
    std::unique_ptr<TSLPlotList> fPlots;
    std::unique_ptr<TSLLinkList> fSLLinks;
    std::unique_ptr<TSLClusterList> fClusterList;
    // The reference word list's holder, kept whole: its list refers to it for its locale.
    std::unique_ptr<T_WholeVocablerHolder> fReference;
    std::unique_ptr<TSLDBList> fSLDB;
    std::unique_ptr<TMainWordFinder> fReferenceFinder;
    std::vector<TSLReferenceRow> fReferenceRows;
    bool fReferenceRowsJoined = false;
    bool addPlainSalientaFile(const QString &fname, TSLDBBuildState &run);
    void addZippedSalientaFiles(const QString &archiveName, TSLDBBuildState &run);
    void addSalientaFileToDatabase(T_WholeSalientaHolder &file, TSLDBBuildState &run);
};

// The keyness of one study word list against the reference list, into the key-word list
// (see lexis/salienta_compute.cpp). Gives true when the list was computed and handled.
using TPerListStep = std::function<void(std::uint8_t runMode)>;
bool ComputeOneSalientaList(const QString &sourceName, std::int32_t listsRead, TSalientaList &SLs,
                            T_WholeSalientaHolder &run, TSLExcelTree *tree, TLXVocabler &reference,
                            T_WholeVocablerHolder &study, std::uint8_t runMode,
                            const QDateTime &fileDate, bool secondPass,
                            bool canWarnAboutConsistency, const TPerListStep &perListStep,
                            std::int32_t &mismatches, std::int32_t &textTotal, bool &stopFlag);
// What the passes take from place i of list: its count with joined forms added when
// withJoined, its texts and whether it holds a word of its own.
TSLReferenceRow SLRowOfPlace(const TLXVocabler &list, int i, bool withJoined);
// Sorts the list alphabetically ascending unless its first level already does so and its
// words carry no affixes or it was saved at version 11 or later. A word list whose words are
// found to be in strictly ascending order already is marked sorted without moving them; true
// then (every word sorts after the one before it). frequencyOrder false: such a list keeps
// the frequency order it has (its entries did not move) instead of working it out again.
bool EnsureAlphabeticalOrder(TLXBaseLemmaMatchCapableList &list, bool frequencyOrder = true);
// Different primary languages: the message (once a run) or, without messages, the failure
// message.
void ReportLanguageMismatch(T_WholeSalientaHolder &run);
// When the study and reference lists differ in text format, counts the difference in the run's
// counters. Converts to UTF-16 the words of each list that is not UTF-16 (8-bit lists of the
// same format too: the key-word list holds UTF-16), makes the key-word list UTF-16 and sorts
// both lists alphabetically ascending. Gives whether a list was converted.
bool SLMatchTextFormats(T_WholeSalientaHolder &run, TSalientaList &SLs, TLXVocabler &study,
                        TLXVocabler &reference);
