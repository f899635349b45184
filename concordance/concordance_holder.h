#pragma once

// The holder of one concordance: its settings record, its lines, the file list of its texts,
// the reference word list it reads ranks from, and the menu toggles of its display.

#include "concordance/concordance_list.h"
#include "concordance/concordance_word_lists.h"
#include "concordance/kwicker_buffer_processor.h"
#include "concordance/kwicker_filenamelist.h"
#include "framework/batch_procs.h"
#include "framework/my_tag_swap_lists.h"
#include "model/work_derived.h"
#include "platform/settings_library/records.h"
#include "runtime/search/search_engine.h"

#include <memory>
#include <utility>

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

// The horizons of a settings record's pair (left as a negative count, right as a positive one).
TCollocHorizons HorizonsOf(const std::int16_t pair[2]);

class TLXFileDetails;

// Progress of a step over the lines, in percent.
using TProgressPercent = std::function<void(int percent)>;

// A text of a run that gave no line: its date, word count and full name.
struct TTextWithoutLines
{
    double julianDate = 0;
    std::int32_t wordCount = 0;
    QString fullName;
};

class TConcordanceHolder : public TLantrovexholder
{
public:
    TConcordanceHolder(TGetCentreOfMainFormEvent aOnCentreOfMainForm,
                       TOnMainListEntriesKnown aOnMainEntriesKnown,
                       TTextTagHandler *aTextTagHandler, TTagsToTranslateList *aTagsToTranslate);
    ~TConcordanceHolder() override;

    TConcSettingsRec32 fSettings{};
    TConcordanceList *Concordance() const { return m_concordance.get(); }
    TKwickerFilenamelist *fTextFilesWithSearchWord() const { return m_files.get(); }
    // The reference word list, through the word-list layer's implementation; none until set.
    void SetReferenceWordLists(std::unique_ptr<TConcordanceWordLists> lists);
    TConcordanceWordLists *ReferenceWordLists() const { return m_reference.get(); }

    TLXEldestSister *EldestSister() const override { return m_concordance.get(); }
    void ClearLXBaseLists() override;
    std::pair<std::uint8_t, std::uint8_t> CurrentContextSpans() const override;
    using TLantrovexholder::UpdateSettingsFromTextbuf;
    void UpdateSettingsFromTextbuf(std::int32_t aTag, TLXBaseLemmaMatchCapableList *aList,
                                   TLantrovexList aListType) override;
    void WriteSettingsToLog(bool aResult, const QString &aProcedure) override;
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
    // The lists computed from the lines once they are made, each timed.
    void ComputeDerivedLists(bool jumping_to_SW_place);
    // Removes the lines that duplicate an earlier line (IsDuplicateOf); gives how many went.
    int RemoveDuplicateLines(const TProgressPercent &progress);
    // The run's context, exclusion and tag-context words (the last run's, or empty).
    TContextWordItems &ContextWordItems() { return fContextWordItems; }
    TExclusionWordItems &ExclusionWordItems() { return fExclusionWordItems; }
    TTagContextWordItems &TagContextWordItems() { return fTagContextWordItems; }
    // The user's line filter of a run (see the user filter library); empty: none.
    TKwickerBufferProcessor::TLineFilter LineFilter;
    // The texts of the last run that gave no line, and the first five names of them for the
    // notes with the count of all when there were more (NotFoundFilesCount).
    QList<TTextWithoutLines> RunTextsWithoutLines;
    QStringList RunNotFoundNames;
    int RunNotFoundCount = 0;

private:
    // The lists read the holder's settings.
    void settingsToLists();
    // HasMediaTags, the display texts of the saved tags and the concordance list's tag-string
    // bounds from the saved tags.
    void noteSavedTags();

    TSearchWordItems fSWs;
    TContextWordItems fContextWordItems;
    TExclusionWordItems fExclusionWordItems;
    TTagContextWordItems fTagContextWordItems;

    std::unique_ptr<TKwickerFilenamelist> m_files;
    std::unique_ptr<TConcordanceList> m_concordance;
    std::unique_ptr<TConcordanceWordLists> m_reference;
};
