#include "concordance/concordance_holder.h"

#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"

#include <algorithm>

namespace {

// Flips bit option of a set; gives the new state.
bool toggled(std::uint8_t &set, int option)
{
    set ^= std::uint8_t(1u << option);
    return (set >> option & 1u) != 0;
}

TTextsett_rec32 currentTextSettings()
{
    TTextsett_rec32 rec{};
    GetTextSettings(&rec);
    return rec;
}

} // namespace

TCollocHorizons HorizonsOf(const std::int16_t pair[2])
{
    return TCollocHorizons{std::abs(int(pair[0])), std::abs(int(pair[1]))};
}

TConcordanceHolder::TConcordanceHolder(TGetCentreOfMainFormEvent aOnCentreOfMainForm,
                                       TOnMainListEntriesKnown aOnMainEntriesKnown,
                                       TTextTagHandler *aTextTagHandler,
                                       TTagsToTranslateList *aTagsToTranslate)
    : TLantrovexholder(std::move(aOnCentreOfMainForm), std::move(aOnMainEntriesKnown),
                       currentTextSettings(), aTextTagHandler, aTagsToTranslate)
{
    m_files = std::make_unique<TKwickerFilenamelist>(this, 0);
    LXBaseFilenames = m_files.get();
    global_panic_state = 0;
    SetListType(lxlist::Concordance);
    GetConcSaveRec(&fSettings);
    m_concordance = std::make_unique<TConcordanceList>(this, 0);
    m_concordance->fileNames = m_files.get();
    settingsToLists();
    TConcordanceHolder::ClearLXBaseLists();
}

TConcordanceHolder::~TConcordanceHolder()
{
    LXBaseFilenames = nullptr;
    LXBaseLists().Clear();
}

void TConcordanceHolder::SetReferenceWordLists(std::unique_ptr<TConcordanceWordLists> lists)
{
    m_reference = std::move(lists);
    m_concordance->referenceWordLists = m_reference.get();
}

void TConcordanceHolder::settingsToLists()
{
    m_concordance->concSettings = fSettings;
    m_concordance->ShowFullFilenamePath = fSettings.show_full_filename_path != 0;
    m_concordance->SetupCollocHorizons(HorizonsOf(fSettings.collocate_horizons));
    m_concordance->TryToSetCaseSensitive();
}

void TConcordanceHolder::ClearLXBaseLists()
{
    TLantrovexholder::ClearLXBaseLists();
    LXBaseLists().Add(m_concordance.get(), OnGetCentreOfMainForm());
    LXBaseLists().Add(m_files.get(), OnGetCentreOfMainForm());
    ResetAllGridHeadings();
}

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
    if (aTag == lxconcmenu::SettingsChanged) {
        GetConcSaveRec(&fSettings);
        settingsToLists();
    }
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
    const int option = aTag == lxconcmenu::ColouringFirst ? 0 : 1;
    TryToSetAMenuItemChecked(aTag, toggled(fSettings.colouring_options, option));
    SetConcSaveRecColouringOptions(fSettings.colouring_options);
    settingsToLists();
}

void TConcordanceHolder::ToggleConcDisplay(std::int32_t aTag)
{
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
    UpdateLXShell(aTag);
}

void TConcordanceHolder::ToggleHidetags(std::int32_t aTag)
{
    if (aTag == lxconcmenu::DisplayHideTags) {
        ToggleConcDisplay(aTag);
        return;
    }
    if (aTag < lxconcmenu::HideFirst || aTag > lxconcmenu::HideLast)
        return;
    TryToSetAMenuItemChecked(aTag, toggled(fSettings.hide_options, aTag - lxconcmenu::HideFirst));
    SetConcSaveRecHideOptions(fSettings.hide_options);
    settingsToLists();
    UpdateLXShell(aTag);
}
