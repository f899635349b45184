#pragma once

// The result holder of the word-list tool: the document of one word-list run with its main
// word list, the word list of an index, the key-word list that travels with a word list and
// the text statistics, and its saved word-list file (".lst").
//
// Saved and read here: list kind 0 (word list), kind 4 (detailed consistency) and the common
// part of kind 1. Kind 23 (index word list) is saved as the index's own files by the index
// handler; kind 28 (relationships) needs the handler too.

#include "lexis/detailed_consistency_list.h"
#include "lexis/phrase_frames.h"
#include "lexis/salienta_list.h"
#include "lexis/vocabler_base.h"
#include "model/stats_unit.h"
#include "model/work_derived.h"
#include "platform/settings_library/pivotlib.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

class TIndexHandler;
class TLXFileDetails;
class TVocablerTree;
enum class TBatchMode : std::uint8_t;

class T_WholeVocablerHolder : public TLantrovexholder
{
public:
    // Takes the current text settings and the word-list settings from the settings library.
    T_WholeVocablerHolder(TGetCentreOfMainFormEvent aOnCentreOfMainForm = {},
                          TOnMainListEntriesKnown aOnMainEntriesKnown = {},
                          TTextTagHandler *aTextTagHandler = nullptr,
                          TTagsToTranslateList *aTagsToTranslateList = nullptr);
    ~T_WholeVocablerHolder() override;

    // Kind 23: the index word list; any other kind: the main word list.
    TLXVocabler *MainListOfKind(TLantrovexList kind) const;
    // Stores list as the list of kind (23 the index word list, otherwise the main list) and
    // hands the list it replaces to the caller; without a list a new empty one takes its place.
    std::unique_ptr<TLXVocabler> SetMainListOfKind(TLantrovexList kind,
                                                   std::unique_ptr<TLXVocabler> list);
    TLXStatsList *StatsList() const { return fStats.get(); }
    TSalientaList *KeyWordList() const { return fKeyWords.get(); }
    TDetailedConsistencyList *ConsistencyList() const { return fConsistency.get(); }
    // Temporary cluster list i; none outside the array.
    TLXVocabler *TempClusterVocabler(int i) const;
    bool HasIndexHandler() const { return fIndexHandler != nullptr; }
    TIndexHandler *IndexHandler() const { return fIndexHandler.get(); }
    // Creates the index handler on the file name (modes 0 to 2) in place of any former one.
    bool StartAnIndexHandler(const QString &fileName, std::uint8_t mode);
    void FreeIndexHandler();
    void DeleteAllTaggedWords(bool mark);
    // Fills the main list's rank array: the entry at place i of the frequency order gets
    // rank i (counted from 0). Builds the frequency order first when it does not cover every
    // entry. True.
    bool ComputedRankOrdersOfWords();

    // Virtual operations of the holder base.
    // The base's notes, then the word list's settings (list kind 0), the tag treatment when
    // the list met tags, and a later note of the cluster sizes when clusters were computed.
    void AddTextSettingsNotes() override;
    // The base's set, and kind 28 when the index's relationships list changed in a way that
    // matters.
    TLantrovexList_set ModifiedListKinds() const override;
    void ResetAllGridHeadings() override;
    void ClearLXBaseLists() override;
    TLXEldestSister *EldestSister() const override;
    // Merges the other word-list holder's main lists, then its consistency list when either
    // holds rows (only one of as many word lists), its key-word lists and (when the main lists
    // merged) statistics; adds its running words and types; then the base's notes. False for
    // another kind of holder, for a relationships list (it needs the index handler), or when
    // the main lists did not merge.
    bool MergeWith(TLantrovexholder &another, const QString &anothersFilename) override;
    // The body after the container: settings, notes, text settings and the lists by kind.
    // Never throws; false on the first step that fails.
    [[nodiscard]] bool ReadWholeFromStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToStream(QIODevice &s) override;
    [[nodiscard]] bool SaveToFile(const QString &fname, std::int32_t cheight, std::int32_t cwidth,
                                  std::int32_t pixels) override;
    using TLantrovexholder::UpdateSettingsFromTextbuf;
    // Code 233 also takes the word-list settings again.
    void UpdateSettingsFromTextbuf(std::int32_t aTag, TLXBaseLemmaMatchCapableList *aList,
                                   TLantrovexList aListType) override;
    void WriteSettingsToLog(bool aResult, const QString &aProcedure) override;

    // Compares the saved word lists named (".lst" files, and zip archives standing for the
    // word lists inside them): fills the consistency list with every word's frequency per
    // word list and the Dice coefficient of every pair, and makes this holder's list kind 4.
    // Word lists that cannot be taken in are named in dud_compute_files and in the notes.
    // False, with a message (or Global_FailureMessage), when there are more word lists than
    // lxconsist::MaxWordLists or their relations need more than lxconsist::MaxRelationsBytes;
    // also false when no word list was taken in.
    bool MakeDetailedConsistencyList(const QStringList &names);

    // Makes the word list of the chosen texts (list kind 0): one tree over every text, each
    // text's statistics, then the main list with its notes. callerValue is set to 0. False
    // when there is no text or the kind cannot be made here; a text that cannot be read is
    // reported and left out (dud_compute_files).
    bool MakeVocabler(TLXFileDetails &chosen, TBatchMode mode, TLantrovexList kind,
                      std::int32_t &callerValue);
    // Reads text i into the tree; true when it was read and counted.
    bool MadeOneFileVocabler(int i, int n, std::int64_t runWords, TChosenFileDetailsFullRec &d,
                             TLantrovexList kind, TVocablerTree &tree, QStringList &batchNames,
                             bool combining, const std::vector<std::int64_t> &divisions);
    // Walks the tree into the main list, sorts it and applies the lemma and stop lists.
    void FinishVocablerList(TVocablerTree &tree, TLantrovexList kind);

    // The word-list settings in force for this holder.
    TVocabler_settings_rec vocabler_settings{};
    // The key-words settings that travel with a word list.
    TLX_salienta_settings_type32 salienta_settings{};
    bool clusters_computed = false;
    std::uint64_t bytes_read = 0;
    // Counted in 64 bits: a corpus may pass 2^31 tokens.
    std::int64_t running_words = 0;
    std::int64_t types = 0;
    std::int32_t merged_entry_count = 0;
    // Word lengths a list keeps (from the word-list settings), and whether affixes show.
    int min_word_length = 1;
    int max_word_length = 50;
    bool affix_display = false;
    // The text being read by a run, and whether it is the first or the last of its folder.
    QString current_file_name;
    bool first_of_folder = false;
    bool last_of_folder = false;

    // Cluster and phrase-frame word lists made from the open index.
    // Called after a per-text cluster run over two texts or more, while the temporary lists
    // still hold each text's clusters.
    using TPerTextClustersEvent = std::function<void(T_WholeVocablerHolder &holder)>;
    // Computes the clusters of the index into the temporary cluster lists: one per text when
    // the index asks for per-text clusters, else one, which becomes the main list. True when
    // the statistics list has a text and the main list an entry. Throws "clusters went wrong"
    // when no list could become the main list.
    bool ComputeClusters(const TPerTextClustersEvent &perTextEvent = {});
    // Prepares (finishing false) or closes (true) a cluster run.
    void SetupIndexClusterProcess(bool finishing);
    // Empties the phrase frames and makes the temporary cluster lists anew.
    void SetupTempVocablers();
    // Files one cluster of the index as an entry of temporary list 0 (fewer than two texts) or
    // of the text's list, and keeps it for that list's phrase frames.
    void ClusterAddToVocabler(const TIndexHandler &index, int textCount, int textIndex,
                              const TNeighbourRec &cluster);
    // Makes each temporary list's phrase frames from that list's own clusters.
    void ClustersDoneFindPhrases();
    // Adds the frame as an entry of temporary list `list` and joins its clusters under it.
    void PhraseFramesAddToVocabler(const TPhraseFrameRec &frame, int list = 0);
    // Saves each temporary list with entries as one ".lst" of a batch (numbered by its list
    // index + 1) and zips them when the batch asks. False when a save or the zip failed.
    bool SaveTempClusterVocablers();
    int TempClusterVocablerCount() const { return int(fTempClusterVocablers.size()); }

    // Gives every entry of the main list that has lemma forms the number of texts that the
    // index of the file name finds its head and forms in, when the holder has no index handler
    // of its own; true when the index was read. The holder's statistics and text settings stay.
    bool CheckLemmasForConsistency(const QString &indexFileName);

private:
    std::unique_ptr<TLXStatsList> fStats;
    std::unique_ptr<TLXVocabler> fVLWords;
    std::unique_ptr<TSalientaList> fKeyWords;
    std::unique_ptr<TDetailedConsistencyList> fConsistency;
    std::unique_ptr<TLXVocabler> fIndexWords;
    std::vector<std::unique_ptr<TLXVocabler>> fTempClusterVocablers;
    std::unique_ptr<TIndexHandler> fIndexHandler;
    // Saving with an index handler: kind 23 saves the index files under the name.
    bool SaveToFileWithIndexHandler(const QString &fname, std::int32_t cheight, std::int32_t cwidth,
                                    std::int32_t pixels);
    // Kind 28: the settings, notes, text settings and the relationships list.
    [[nodiscard]] bool ReadRelationshipsBody(QIODevice &s);
    bool MergeRelationships(T_WholeVocablerHolder &other);
    // What the last run said about a user filter it could not use.
    QString fFilterNote;
    // The clusters of each temporary list, for its phrase frames.
    std::vector<TPhraseFramesList> fPhraseFrames;
    // While frames are added: each cluster entry of the list being framed and its index.
    std::unordered_map<const void *, int> fFrameSourceIndex;
};
