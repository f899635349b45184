/*
 * Builds the lists of one concordance, connects them to each other and keeps them in step with a
 * settings record, menu toggles and saved tags. The constructor makes the file list, then the
 * lines, then the derived lists that refer to the lines, and finally registers them all as raw
 * pointers with the base lists. A settings change goes into fSettings first and reaches the lines
 * through settingsToLists; the toggles also store their options in the settings library. The saved
 * tags take their content or colours from the text tag handler, after which the lines' tag data is
 * rebuilt from them.
 */
#include "concordance/concordance_holder.h"

#include "concordance/collocate_list.h"
#include "framework/tag_handling_general.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/styles/styles.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "runtime/conc_menu_options.h"

#include <algorithm>

namespace {

// Flips bit option of a set; gives the new state.
bool toggled(std::uint8_t &set, int option)
{
    // Option 3 on a set of 1 gives 1 ^ 8 = 9 and true; the same call again gives 1 and false.
    set ^= std::uint8_t(1u << option);
    return (set >> option & 1u) != 0;
}

// Returns the record by value because the base class constructor needs it before the holder has
// any members of its own.
TTextsett_rec32 currentTextSettings()
{
    TTextsett_rec32 rec{};
    GetTextSettings(&rec);
    return rec;
}

} // namespace

TCollocHorizons HorizonsOf(const std::int16_t pair[2])
{
    // The pair {-5, 5} gives {5, 5}. Widening to int first lets even -32768 have a positive
    // counterpart.
    return TCollocHorizons{std::abs(int(pair[0])), std::abs(int(pair[1]))};
}

TConcordanceHolder::TConcordanceHolder(TGetCentreOfMainFormEvent aOnCentreOfMainForm,
                                       TOnMainListEntriesKnown aOnMainEntriesKnown,
                                       TTextTagHandler *aTextTagHandler,
                                       TTagsToTranslateList *aTagsToTranslate)
    : TLantrovexholder(std::move(aOnCentreOfMainForm), std::move(aOnMainEntriesKnown),
                       currentTextSettings(), aTextTagHandler, aTagsToTranslate)
{
    // Made first because the base class's LXBaseFilenames and the lines' fileNames both point to
    // it.
    m_files = std::make_unique<TKwickerFilenamelist>(this, 0);
    LXBaseFilenames = m_files.get();
    global_panic_state = 0;
    SetListType(lxlist::Concordance);
    GetConcSaveRec(&fSettings);
    // The derived lists below receive this pointer in their constructors, so the lines must exist
    // before them.
    m_concordance = std::make_unique<TConcordanceList>(this, 0);
    m_concordance->fileNames = m_files.get();
    m_collocates = std::make_unique<TCollocateList>(this, m_concordance.get());
    m_plot =
        std::make_unique<TConcPlotList>(this, m_concordance.get(), m_concordance->ToolSignature());
    m_clusters = std::make_unique<TConcordanceClusterList>(this, m_concordance.get());
    m_patterns = std::make_unique<TPatternsList>(this, m_concordance.get());
    m_timeline = std::make_unique<TLXTimelineList>(this, m_concordance.get(), TimeLineEntryClass(),
                                                   0, lxtimeline::ConcordanceTimelineKind);
    settingsToLists();
    // Registers the raw pointers of the lists, so it can run only when all of them have been made.
    TConcordanceHolder::ClearLXBaseLists();
    // The saved tags are still empty here, so this takes over the handler's tags. It also writes
    // into the lines list, which therefore has to exist.
    CopyTagFileTagsToArrayOfSavedTagsDifferent();
}

TConcordanceHolder::~TConcordanceHolder()
{
    // The lists are destroyed after this body but before the base class destructor runs. Dropping
    // the raw pointers here keeps the base class from reaching lists that are gone.
    LXBaseFilenames = nullptr;
    LXBaseLists().Clear();
}

void TConcordanceHolder::SetReferenceWordLists(std::unique_ptr<TConcordanceWordLists> lists)
{
    // Assigning destroys the word lists held before, so the pointer in the lines list must be
    // renewed straight after. A null argument leaves the concordance without reference lists.
    m_reference = std::move(lists);
    m_concordance->referenceWordLists = m_reference.get();
}

bool TConcordanceHolder::LoadReferenceWordLists(const QString &fileName)
{
    if (!m_loader)
        return false;
    std::unique_ptr<TConcordanceWordLists> lists = m_loader(OnGetCentreOfMainForm());
    // The new lists stay local until the file has been read; on failure they are destroyed and the
    // current ones remain in use.
    if (!lists || !lists->LoadSavedWordList(fileName))
        return false;
    SetReferenceWordLists(std::move(lists));
    return true;
}

// Has to be called after fSettings changes, since the lines work from values set here: the record,
// the path display, the horizons and the case setting.
void TConcordanceHolder::settingsToLists()
{
    m_concordance->concSettings = fSettings;
    m_concordance->ShowFullFilenamePath = fSettings.show_full_filename_path != 0;
    m_concordance->SetupCollocHorizons(HorizonsOf(fSettings.collocate_horizons));
    m_concordance->TryToSetCaseSensitive();
}

// After the inherited step the seven lists are added again. The holder keeps ownership through its
// unique_ptrs; the registry gets plain pointers. Headings are reset last, when every list is
// registered.
void TConcordanceHolder::ClearLXBaseLists()
{
    TLantrovexholder::ClearLXBaseLists();
    LXBaseLists().Add(m_concordance.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(m_collocates.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(m_plot.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(m_patterns.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(m_clusters.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(m_timeline.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(m_files.get(), OnGetCentreOfMainForm());
    ResetAllGridHeadings();
}

// Combines the collocate and context horizons into the smallest and largest span of either. With
// minimum spans 5 and 3 and maximum spans 5 and 8, the result is {3, 8}.
std::pair<std::uint8_t, std::uint8_t> TConcordanceHolder::CurrentContextSpans() const
{
    const TCollocHorizons colloc = HorizonsOf(fSettings.collocate_horizons);
    const TCollocHorizons context = HorizonsOf(fSettings.context_horizons);
    return {std::min(MinSpan(colloc), MinSpan(context)),
            std::max(MaxSpan(colloc), MaxSpan(context))};
}

void TConcordanceHolder::UpdateSettingsFromTextbuf(std::int32_t aTag,
                                                   TLXBaseLemmaMatchCapableList *aList,
                                                   TLantrovexList aListType)
{
    TLantrovexholder::UpdateSettingsFromTextbuf(aTag, aList, aListType);
    // Only this tag fetches the record again, which replaces the holder's copy whole; the lines
    // and the timeline then get the new values.
    if (aTag == lxconcmenu::SettingsChanged) {
        GetConcSaveRec(&fSettings);
        settingsToLists();
        TTimelineSettings timeline{};
        GetTimeLineSettings(&timeline);
        m_timeline->SetTimeLineSettings(timeline);
        // Tags are recoloured only for lines that have tag file data.
        if (m_concordance->fHasTagFileData)
            TryToUpdateTags();
    }
    // Runs for every tag, not just for changed settings.
    plot_options.text_order = PlotRowsByTextInSettings();
}

void TConcordanceHolder::WriteSettingsToLog(bool aResult, const QString &aProcedure)
{
    AddToLogFile(
        lx::Res(u"_LXSettings") +
        lx::Format(QStringLiteral(": %s success: %s"),
                   {aProcedure, aResult ? QStringLiteral("True") : QStringLiteral("False")}));
}

void TConcordanceHolder::ToggleConcColouringSetting(std::int32_t aTag)
{
    // Tag 138 flips bit 0 and any other value bit 1, so callers must pass colouring tags only.
    const int option = aTag == lxconcmenu::ColouringFirst ? 0 : 1;
    // The flip happens inside this call's argument, so storing the options and updating the lists
    // must come after it.
    TryToSetAMenuItemChecked(aTag, toggled(fSettings.colouring_options, option));
    SetConcSaveRecColouringOptions(fSettings.colouring_options);
    settingsToLists();
}

void TConcordanceHolder::ToggleConcDisplay(std::int32_t aTag)
{
    // The three display tags map to bits 0, 3 and 4, which do not follow from the tag numbers; an
    // unknown tag returns before anything changes.
    int option = -1;
    switch (aTag) {
    case lxconcmenu::DisplayHideTags:
        option = 0;
        break;
    case lxconcmenu::DisplaySentenceOnly:
        option = 3;
        break;
    case lxconcmenu::DisplayTagStringOnly:
        option = 4;
        break;
    default:
        return;
    }
    TryToSetAMenuItemChecked(aTag, toggled(fSettings.display_options, option));
    SetConcSaveRecDisplayOptions(fSettings.display_options);
    settingsToLists();
    // The shell is told last, when the lines already have the new options.
    UpdateLXShell(aTag);
}

void TConcordanceHolder::ToggleHidetags(std::int32_t aTag)
{
    // This tag belongs to the display options, a different set from the hiding options flipped
    // below.
    if (aTag == lxconcmenu::DisplayHideTags) {
        ToggleConcDisplay(aTag);
        return;
    }
    if (aTag < lxconcmenu::HideFirst || aTag > lxconcmenu::HideLast)
        return;
    // Tags 117 to 121 map to bits 0 to 4 by subtraction: 119 gives option 2 and flips the value 4.
    // The range check above keeps the shift within those five bits.
    TryToSetAMenuItemChecked(aTag, toggled(fSettings.hide_options, aTag - lxconcmenu::HideFirst));
    SetConcSaveRecHideOptions(fSettings.hide_options);
    settingsToLists();
    UpdateLXShell(aTag);
}

void TConcordanceHolder::CheckMenuItemsAfterLoadFromFile()
{
    // Only shows the state and flips nothing. A colouring set of 5, binary 101, checks options 0
    // and 2 and unchecks option 1.
    for (int option = 0; option <= 2; ++option)
        TryToSetAMenuItemChecked(ConcColouring_OptionsToTagnumber(option),
                                 (fSettings.colouring_options >> option & 1u) != 0);
    for (int option = 0; option <= 4; ++option) {
        TryToSetAMenuItemChecked(Conc_display_optionsToTagnumber(option),
                                 (fSettings.display_options >> option & 1u) != 0);
        TryToSetAMenuItemChecked(Conc_TagHide_optionsToTagnumber(option),
                                 (fSettings.hide_options >> option & 1u) != 0);
    }
    SetMenuItemChecked(87, fSettings.sw_padded != 0);
    SetMenuItemChecked(181, fSettings.blanking != 0);
    TLantrovexholder::CheckMenuItemsAfterLoadFromFile();
}

bool TConcordanceHolder::CopyTagFileTagsToArrayOfSavedTagsDifferent()
{
    // Without a handler the list is empty: an empty array then stays empty and saved tags keep
    // what they have.
    const QList<TStoredTagRec> handlerTags =
        TextTagHandler() ? TextTagHandler()->TagfileTagsAsStoredArray() : QList<TStoredTagRec>{};
    bool result = false;
    if (fArrayOfSavedTags.isEmpty()) {
        const std::int32_t text = ColourAsBGR(GetABaseTMSTextColour_TAGS(Global_TMSStyle));
        const std::int32_t back = ColourAsBGR(GetABaseTMSBackgroundColour_TAGS(Global_TMSStyle));
        DataHasColourTags = false;
        for (const TStoredTagRec &tag : handlerTags) {
            fArrayOfSavedTags.append(TVisibleTagRec{tag, false});
            if (tag.foreground_colour != text || tag.background_colour != back)
                DataHasColourTags = true;
        }
        // True means the array was empty on entry, even if the handler had no tags to give.
        result = true;
    } else {
        for (TVisibleTagRec &saved : fArrayOfSavedTags) {
            const auto same =
                std::find_if(handlerTags.cbegin(), handlerTags.cend(),
                             [&](const TStoredTagRec &t) { return t.tag == saved.stored.tag; });
            // A saved tag the handler does not know keeps its stored colours and description.
            if (same == handlerTags.cend())
                continue;
            // Only these four fields are renewed; the tag's text, type, media mark and colourless
            // flag stay as saved.
            saved.stored.foreground_colour = same->foreground_colour;
            saved.stored.background_colour = same->background_colour;
            saved.stored.description = same->description;
            saved.stored.added = same->added;
        }
    }
    noteSavedTags();
    return result;
}

void TConcordanceHolder::noteSavedTags()
{
    HasMediaTags = std::any_of(fArrayOfSavedTags.cbegin(), fArrayOfSavedTags.cend(),
                               [](const TVisibleTagRec &t) { return t.stored.isMediaTag; });
    // Everything derived is emptied first, so that a tag no longer in the array leaves no text or
    // bound behind.
    m_concordance->tag_string_only_on.clear();
    m_concordance->tag_string_only_off.clear();
    m_concordance->savedTagTexts.clear();
    for (const TVisibleTagRec &t : fArrayOfSavedTags) {
        // Appended before the skip below, so that the texts keep the same indexes as the saved
        // tags: the tag numbered 3 in the lines is index 2 in both.
        m_concordance->savedTagTexts.append(StoredTagAsStringRec(t.stored).description);
        if (!t.stored.added.isTagForTagStringOnlyDisplay)
            continue;
        // If several tags of one type are marked for this display, the last one in the array wins.
        if (t.stored.tag_type == on_tag)
            m_concordance->tag_string_only_on = t.stored.tag;
        else if (t.stored.tag_type == off_tag)
            m_concordance->tag_string_only_off = t.stored.tag;
    }
}

bool TConcordanceHolder::TryToUpdateTags()
{
    if (!TextTagHandler() || TextTagHandler()->TagfileTags().isEmpty())
        return false;
    // On true the array was just filled from the handler, so the handler's own tags are passed on.
    // Otherwise the saved tags go, with colours renewed where the handler knows them, which also
    // covers tags it lacks.
    if (CopyTagFileTagsToArrayOfSavedTagsDifferent()) {
        m_concordance->ChangeTagColours(TextTagHandler()->TagfileTagsAsStoredArray());
    } else {
        QList<TStoredTagRec> saved;
        saved.reserve(fArrayOfSavedTags.size());
        for (const TVisibleTagRec &t : fArrayOfSavedTags)
            saved.append(t.stored);
        m_concordance->ChangeTagColours(saved);
    }
    return true;
}
