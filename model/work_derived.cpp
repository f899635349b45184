/*
 * Gathers the lists, text settings and notes of one tool in a single holder and keeps them in step
 * with the settings library. Settings enter through SetTextSettings, at construction or when
 * UpdateSettingsFromTextbuf reads them again, and the notes methods describe them line by line in
 * fNotes. UpdateAllFileHandledInfo turns the flags of a processed file into counters in
 * AllFilesHandledInfo, which StartStandardNotes later writes out and the mixed-format warning
 * tallies. StartStandardNotes empties fNotes, so it has to run before the methods that append to
 * them. The free functions at the end keep one latest hit sample for the whole process and finish
 * standard deviation sums.
 */
#include "model/work_derived.h"

#include "framework/chosenfilesbaseU_new.h"
#include "framework/lantro_minimal.h"
#include "framework/tag_handling_general.h"
#include "model/model_hooks.h"
#include "platform/dialogs/dialogs.h"
#include "platform/files/file_tests.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/text/fixed_field_text.h"
#include "platform/text/locales.h"
#include "platform/text/utf16_text.h"
#include "runtime/run_notes.h"
#include "runtime/search/search_syntax.h"
#include "runtime/streams.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cmath>
#include <cstring>
#include <limits>
#include <unicode/ustring.h>

namespace {

// Menu tags of the word-list tag-treatment options 0 to 3.
constexpr std::array<std::int32_t, 4> kTagTreatmentMenuTags{219, 220, 221, 223};
// Upper bound of the tags that TryToSetAMenuItemChecked accepts; anything larger is dropped
// without a message.
constexpr std::int32_t kLastMenuTag = 224;

// State behind the latest-hit-sample functions, shared by the whole process. The default values,
// number 0 and an empty text, stand for having no sample.
struct WorkDerivedUnit
{
    std::int32_t latest_hit_number = 0;
    QString latest_hit_text;
};

WorkDerivedUnit &unit()
{
    // Built on the first call, so it can be used however early that call comes. Later reads and
    // writes take no lock.
    static WorkDerivedUnit u;
    return u;
}

} // namespace

int TLXBaseListList::Add(TLXBaseLemmaMatchCapableList *p,
                         const TGetCentreOfMainFormEvent &aOnGetFormCentre)
{
    // A null list is accepted and still takes up an index, which is why the loops over
    // fLXBaseLists in the holder test each item before using it.
    if (p)
        p->SetOnGetCentreOfMainForm(aOnGetFormCentre);
    m_lists.push_back(p);
    // The result is the index of the list just added: 0 for the first one.
    return Count() - 1;
}

// ---------------------------------------------------------------------------------------------

TLantrovexholder::TLantrovexholder(TGetCentreOfMainFormEvent aOnCentreOfMainForm,
                                   TOnMainListEntriesKnown aOnMainEntriesKnown,
                                   const TTextsett_rec32 &aTextSettings,
                                   TTextTagHandler *aTextTagHandler,
                                   TTagsToTranslateList *aTextTranslateTagHandler)
{
    Global_Busy_Dont_Show_Data = false;
    fOnGetCentreOfMainForm = std::move(aOnCentreOfMainForm);
    ReplaceTagsWithDescriptions = GetTagPreferences() != 0;
    GetPlotSettings(&plot_settings);
    fOnMainListEntriesKnown = std::move(aOnMainEntriesKnown);
    // The callback captures this, so it must not be called once the holder is gone.
    fOnDudFile = [this](const QString &name) { ReportDudComputeFile(name); };
    NewTabsheetMade = false;
    global_panic_state = 0;
    // Has to come before SetLCID, which takes its locale id from the settings stored here.
    SetTextSettings(aTextSettings);
    SetLCID(ftextsettings.lang.lcid);
    // Either handler may be null: the methods below test for that before they use one. The
    // destructor body does not delete them.
    fTextTagHandler = aTextTagHandler;
    TextTranslateTagHandler = aTextTranslateTagHandler;
}

TLantrovexholder::~TLantrovexholder()
{
    // Raised before the log line and the release of the members; the constructor lowers it again.
    Global_Busy_Dont_Show_Data = true;
    if (global_keeping_log)
        AddToLogFile(QStringLiteral("Closing Notes & lists"));
}

std::int32_t TLantrovexholder::GetRelativeEntropyBasis() const
{
    return LantrovexExtraStuff.data.Saved_RelativeEntropyBasis;
}

void TLantrovexholder::SetRelativeEntropyBasis(std::int32_t v)
{
    LantrovexExtraStuff.data.Saved_RelativeEntropyBasis = v;
}

std::int32_t TLantrovexholder::LantrovexHolderVersionNumber() const
{
    return LantrovexExtraStuff.data.LantrovexHolderVersion;
}

void TLantrovexholder::SetLantrovexHolderVersionNumber(std::int32_t v)
{
    // The version can only rise: with 5 stored, setting 3 leaves 5, while setting 7 gives 7.
    LantrovexExtraStuff.data.LantrovexHolderVersion =
        std::max(LantrovexExtraStuff.data.LantrovexHolderVersion, v);
}

std::int32_t TLantrovexholder::LantrovexHolderMainListCount() const
{
    return LantrovexExtraStuff.MainListCount();
}

void TLantrovexholder::SetLantrovexHolderMainListCount(std::int32_t n)
{
    LantrovexExtraStuff.SetMainListCount(n);
}

TLantrovexList_set TLantrovexholder::ModifiedListKinds() const
{
    TLantrovexList_set kinds;
    for (int i = 0; i < fLXBaseLists.Count(); ++i) {
        const TLXBaseLemmaMatchCapableList *list = fLXBaseLists.Items(i);
        // The kind is checked against the size of the set first, so a list whose type lies outside
        // it is left out instead of setting a bit that does not exist.
        if (list && list->ListType() < kinds.size() &&
            DoesListModifiedMatter(list->Modifications()))
            kinds.set(list->ListType());
    }
    return kinds;
}

// Decides whether a set of changes counts as a modification. A re-sort on its own counts unless
// the user's settings turn off the prompt after sorting; a re-sort combined with another change
// counts regardless of that setting.
bool TLantrovexholder::DoesListModifiedMatter(TListModifications_Set aListModSet) const
{
    if (aListModSet == 0)
        return false;
    if (aListModSet == lxmod::bit(lxmod::Resorted))
        return !GetNoPromptAfterSort();
    return true;
}

void TLantrovexholder::ReportDudComputeFile(const QString &fileName)
{
    lx::FailedToRead(nullptr, fileName);
    // Names are kept in the order reported, and a file reported twice is listed twice.
    dud_compute_files.append(fileName);
}

void TLantrovexholder::ClearListsModified(bool rememberFile)
{
    // An empty OpenedFilename is not stored, so the tool's last remembered file name survives when
    // no file is open.
    if (rememberFile && !OpenedFilename.isEmpty())
        SetLastMainToolFileName(current_tool_var, OpenedFilename);
    for (int i = 0; i < fLXBaseLists.Count(); ++i) {
        if (TLXBaseLemmaMatchCapableList *list = fLXBaseLists.Items(i))
            list->ClearModifications();
    }
}

namespace {
// Columns 2 to min(20, count - 1) are shown or hidden by the settings library's defaults.
void applyDefaultColumnVisibility(TGridHeaderList &headings)
{
    // With 12 headings this is 11, so columns 2 to 11 are set; with two or fewer the loop does not
    // run. Columns 0 and 1 keep their visibility.
    const int last = std::min(20, headings.Count() - 1);
    for (int column = 2; column <= last; ++column) {
        if (TGrid_head32 *h = headings.At(column))
            h->visible = GetDefaultColumnVisible(headings.ListType(), column);
    }
}
} // namespace

// Puts the headings of each list back to the base set for its type and the current timeline
// choice. Widths and visibility changed since then are lost, but the output case choice is carried
// over.
void TLantrovexholder::ResetAllGridHeadings()
{
    for (int i = 0; i < fLXBaseLists.Count(); ++i) {
        TLXBaseLemmaMatchCapableList *list = fLXBaseLists.Items(i);
        if (!list)
            continue;
        TGridHeaderList &headings = list->GridHeadings();
        // Read before the assignment below, which replaces the whole heading list along with this
        // flag.
        const bool outputCase = headings.output_case_flag;
        headings = CopyOfBaseHeadings(list->ListType(), GetTimelineChoice());
        headings.output_case_flag = outputCase;
        // The base copy has overwritten the output case of the single columns as well, so
        // restoring the flag is not enough and each column is set again.
        if (outputCase) {
            for (int c = 0; c < headings.Count(); ++c)
                headings.At(c)->output_case = 3;
        }
        // A fixed layout keeps the width and visibility that come with the base headings.
        if (!headings.fixed_layout) {
            if (TGrid_head32 *first = headings.At(1))
                first->pixel_size = GetBaseHeadingsWidth(current_tool_var);
            applyDefaultColumnVisibility(headings);
        }
    }
}

void TLantrovexholder::ClearLXBaseLists()
{
    fLXBaseLists.Clear();
}

void TLantrovexholder::CheckMenuItemsAfterLoadFromFile()
{
    // The four items act as one choice: a treatment of 2 ticks tag 221 and unticks 219, 220 and
    // 223. A value above 3 leaves all four unticked.
    const std::uint8_t treatment = TextSettings_VocablerTagTreatment();
    for (std::uint8_t option = 0; option < kTagTreatmentMenuTags.size(); ++option)
        TryToSetAMenuItemChecked(kTagTreatmentMenuTags[option], option == treatment);
    // The hook is optional; without it only the four ticks above are refreshed.
    if (lx::modelHooks().redoMenuItemsCheckStates)
        lx::modelHooks().redoMenuItemsCheckStates(false);
}

void TLantrovexholder::TryToSetAMenuItemChecked(std::int32_t n, bool value)
{
    if (n >= 0 && n <= kLastMenuTag)
        SetMenuItemChecked(n, value);
}

// Copies just the text format, from the other holder's eldest sister to this one's. If either
// holder has none, the problem is reported and nothing changes.
void TLantrovexholder::CopyUnicodeSettingsFrom(const TLantrovexholder &another)
{
    TLXEldestSister *mine = EldestSister();
    const TLXEldestSister *theirs = another.EldestSister();
    if (!mine || !theirs) {
        ReportAssertionFailure(lx::Res(u"_LXBugElderSister"), "work_derived", 1013);
        return;
    }
    mine->SetTextFormat(theirs->GetTextFormat());
}

// Takes over the other holder's text format and notes; list entries are not touched here. The
// dated line naming the other file goes in first, so its notes can be told apart from those
// already present.
bool TLantrovexholder::MergeWith(TLantrovexholder &another, const QString &anothersFilename)
{
    CopyUnicodeSettingsFrom(another);
    fNotes.append(lx::FormatRes(u"_LXMergedWith", {anothersFilename}) + QLatin1Char(' ') +
                  QLocale().toString(QDateTime::currentDateTime(), QLocale::ShortFormat));
    fNotes.append(another.fNotes);
    return true;
}

// Chooses which notes a tool gets. Tools 0, 1, 3 and 4 have their word-character, hyphen and
// segment-marker settings written out; for the others AddTextSettingsNotes gives the file total
// instead.
bool ToolParsesSourceText(tool_type tool)
{
    return tool == 0 || tool == 1 || tool == 3 || tool == 4;
}

namespace {

QString BooleanToStr(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// The text unit of a text-segment kind 14 to 21 (two kinds each: start and end).
QString TextSegmentsNoun(int kind)
{
    static const char16_t *const nouns[] = {u"_LXSentences", u"_LXParagraphs", u"_LXHeadings",
                                            u"_LXSections"};
    // Integer division puts both kinds of a pair on one noun: 16 and 17 both give index 1,
    // paragraphs, and 21 gives (21 - 14) / 2 = 3, sections. A kind outside 14 to 21 yields an
    // empty string and never reaches the array.
    return kind >= 14 && kind <= 21 ? lx::Res(nouns[(kind - 14) / 2]) : QString();
}

} // namespace

void TLantrovexholder::AddTextSettingsNotes()
{
    const Tfixed_lang_details32 &lang = ftextsettings.lang;
    fNotes.append(lx::FormatRes(u"_LXCurrentXSettings", {lx::Res(u"_LXLanguage")}));
    fNotes.append(QLatin1Char('\t') +
                  lx::FormatRes(u"_LXLanguageUsed", {lx::fixedFieldText(lang.name)}));
    fNotes.append(QLatin1Char('\t') +
                  lx::FormatRes(u"_LXFontIsAndSizeIs",
                                {lx::fixedFieldText(lang.font.name), int(lang.font.size)}));
    if (ToolParsesSourceText(current_tool_var)) {
        // Cut to one character less than the field can hold, so the last element of the array
        // never shows up in the note.
        const QString symbols = lx::fixedFieldText(lang.mid_word_chars)
                                    .left(qsizetype(std::size(lang.mid_word_chars)) - 1);
        if (!symbols.isEmpty()) {
            const bool atStart = lang.allow_at_start != 0;
            const bool atEnd = lang.allow_at_end != 0;
            // Both flags give anywhere, one alone gives start or end, and neither leaves only the
            // middle of a word. The test for both has to come first, or the start branch would
            // catch that case.
            const char16_t *place = atStart && atEnd ? u"_LXAnywhere"
                                    : atStart        ? u"_LXStart"
                                    : atEnd          ? u"_LXEnd"
                                                     : u"_LXMiddle";
            fNotes.append(QLatin1Char('\t') +
                          lx::FormatRes(u"_LXSymbolsTreatedAsCharacters", {symbols}) +
                          lx::FormatRes(u"_LXAllowedAtPosXOfWord", {lx::Res(place)}));
        }
        // Tool 3 gets the other source-text notes but no line about numbers.
        if (current_tool_var != 3)
            fNotes.append(QLatin1Char('\t') +
                          lx::FormatRes(u"_LXXIncludedTF",
                                        {lx::Res(u"_LXNumbers"),
                                         BooleanToStr(ftextsettings.numbers_included != 0)}));
        fNotes.append(QLatin1Char('\t') + lx::FormatRes(u"_LXHyphensSeparateWords",
                                                        {BooleanToStr(lang.hyphen_breaks != 0)}));
        // The segment markers are read from the settings library as it stands now, not from
        // ftextsettings, so they can differ from the copy the holder keeps.
        TTextsett_rec32 current{};
        GetTextSettings(&current);
        for (int kind = 14; kind <= 21; ++kind) {
            // Kinds start at 14 and the array at 0: kind 14 uses marker 0 and kind 21 marker 7.
            const TTextSegmentMarker204 &marker = current.segment_markers[kind - 14];
            QString text;
            // Automatic processing takes precedence: a marker text that is also present is not
            // shown.
            if (marker.auto_process) {
                text = QStringLiteral("auto");
            } else {
                text = EncodedCRLFTABToReadableStr(lx::fixedFieldText(marker.text));
                if (text.isEmpty())
                    text = lx::Res(u"_LXNotMarked");
            }
            // Even kinds are starts and odd ones ends, so 14 describes the start of sentences and
            // 15 their end.
            fNotes.append(QLatin1Char('\t') +
                          lx::FormatRes(kind % 2 == 0 ? u"_LXXStartMarkedBy" : u"_LXXEndMarkedBy",
                                        {TextSegmentsNoun(kind), text}));
        }
    } else if (TotalFilesToProcess > 0) {
        fNotes.append(QLatin1Char('\t') +
                      lx::FormatRes(u"_LXNTotalFilesToProcess", {double(TotalFilesToProcess)}));
    }
    // Called for every tool, since stop-list counts depend on the lists rather than on whether the
    // tool parses source text.
    AddStopListNotes();
}

void TLantrovexholder::AddStopListNotes()
{
    for (int i = 0; i < fLXBaseLists.Count(); ++i) {
        const TLXBaseLemmaMatchCapableList *list = fLXBaseLists.Items(i);
        // Lists without stop-listed types add nothing; any other list adds three lines: its name,
        // the type count and the token count.
        if (!list || list->stop_listed_types <= 0)
            continue;
        const QString stopList = lx::Res(u"_LXStopList");
        fNotes.append(QLatin1Char('\t') + ListTypeAsString(list->ListType()));
        fNotes.append(QStringLiteral("\t\t") +
                      lx::FormatRes(u"_LXFunctionNFound",
                                    {lx::FormatRes(u"_LXAdjNoun", {stopList, lx::Res(u"_LXTypes")}),
                                     double(list->stop_listed_types)}));
        fNotes.append(
            QStringLiteral("\t\t") +
            lx::FormatRes(u"_LXFunctionNFound",
                          {lx::FormatRes(u"_LXAdjNoun", {stopList, lx::Res(u"_LXTokens")}),
                           double(list->stop_listed_tokens)}));
    }
}

// Appends a block of notes whose first line stands one tab to the left of the rest, like a
// heading. With tabs at 2, the first line gets one tab and the others two.
void TLantrovexholder::AddNoteDetails(const QStringList &Details, std::int32_t tabs)
{
    // The clamp keeps a negative or huge depth from reaching the QString constructor as a tab
    // count.
    const std::int32_t depth = std::clamp(tabs, 0, 64);
    for (qsizetype i = 0; i < Details.size(); ++i) {
        if (Details.at(i).isEmpty())
            continue;
        // The index is the position in Details, so if its first string is empty and skipped, no
        // line gets the shallower indent. The lower limit of 0 covers a depth of 0, where
        // subtracting would give -1.
        const int n = i == 0 ? std::max(depth - 1, 0) : depth;
        fNotes.append(QString(n, QLatin1Char('\t')) + Details.at(i));
    }
}

// Empty messages are ignored, which lets AddOneLaterNote pass on a procedure name without checking
// it.
void TLantrovexholder::AddOneDuringMainComputationNote(const QString &aMessage)
{
    if (!aMessage.isEmpty())
        fNotes.append(QLatin1Char('\t') + aMessage);
}

void TLantrovexholder::AddOneLaterNote(const QString &aMessage, const QString &AProcedureName)
{
    // Tested before the date line is added, so a call without a message does not leave a dated
    // heading with nothing under it.
    if (aMessage.isEmpty())
        return;
    fNotes.append(lx::FormatRes(u"_LXLaterNoteDated",
                                {QLocale().toString(RunClockNow(), QLocale::ShortFormat)}));
    AddOneDuringMainComputationNote(AProcedureName);
    AddOneDuringMainComputationNote(aMessage);
}

// Starts a fresh set of notes: title, list type, batch number, run date, file counts, tag and
// selection settings, loaded files and finally the text settings. The file counters must already
// hold the totals of the run, because their values are written out as text here and do not follow
// later changes.
void TLantrovexholder::StartStandardNotes(std::int32_t aBatchNumber, TLantrovexList aListType,
                                          const QString &aProcedure, const QString &aMessage)
{
    // The list type line is taken from MainFile.list_type instead, so MainFile has to be filled in
    // before this call.
    Q_UNUSED(aListType);
    const QString tab(QLatin1Char('\t'));
    // Drops everything noted so far, including timing notes and notes merged from another holder.
    fNotes.clear();
    if (!aProcedure.isEmpty())
        fNotes.append(aProcedure.toUpper());
    fNotes.append(ListTypeAsString(MainFile.list_type));
    if (Global_batch_mode)
        fNotes.append(QStringLiteral("# ") + QString::number(aBatchNumber));
    if (!aMessage.isEmpty())
        fNotes.append(aMessage);
    const QString version = GetVersionInfo();
    fNotes.append(
        lx::FormatRes(u"_LXRunDateAndVersion",
                      {QLocale().toString(RunClockNow(), QLocale::ShortFormat), version.left(51)}));
    // The total is left out when it is zero or negative, and the counters below follow the same
    // rule.
    if (TotalFilesToProcess > 0)
        fNotes.append(tab +
                      lx::FormatRes(u"_LXNTotalFilesToProcess", {double(TotalFilesToProcess)}));
    // Slots 0 to 8 are indexed by text format. Higher slots count other things: 9 copies to the
    // temporary folder, 10 HTML files, 11 files from zip archives and 15 conversions.
    for (int format = 0; format <= 8; ++format) {
        const std::int32_t n = AllFilesHandledInfo[size_t(format)];
        if (n > 0)
            fNotes.append(tab +
                          lx::FormatRes(u"_LXNManyX",
                                        {double(n), TextFormatAsString(TLXFileFormat(format))}));
    }
    if (AllFilesHandledInfo[15] > 0)
        fNotes.append(tab +
                      lx::FormatRes(u"_LXNmanyFilesConvertedTo",
                                    {double(AllFilesHandledInfo[15]), lx::Res(u"_LXUnicode")}));
    if (ToolParsesSourceText(current_tool_var)) {
        if (AllFilesHandledInfo[10] > 0)
            fNotes.append(tab + lx::FormatRes(u"_LXNManyX", {double(AllFilesHandledInfo[10]),
                                                             lx::Res(u"_LXHTML")}));
        if (AllFilesHandledInfo[11] > 0)
            fNotes.append(tab + lx::FormatRes(u"_LXNManyX", {double(AllFilesHandledInfo[11]),
                                                             lx::Res(u"_LXZippedText")}));
        if (AllFilesHandledInfo[9] > 0)
            fNotes.append(tab + lx::FormatRes(u"_LXNmanyCopiedToX", {double(AllFilesHandledInfo[9]),
                                                                     lx::Res(u"_LXTemp")}));
        const QString header = GetEndOfDocHeader();
        if (!header.isEmpty())
            fNotes.append(
                tab +
                lx::Format(lx::Res(u"_LXDocumentHeaderEnd") + QStringLiteral(" =%s"), {header}) +
                QStringLiteral(" (") +
                lx::FormatRes(u"_LXCutInNTexts", {double(GetTimesEndOfTextHeaderCut())}) +
                QLatin1Char(')'));
        TTextsett_rec32 current{};
        GetTextSettings(&current);
        if (current.tags_to_ignore_on != 0)
            fNotes.append(
                tab + lx::FormatRes(u"_LXXEqualsAndSpan", {lx::Res(u"_LXTagsToIgnore"),
                                                           IgnoreTagToString(current.ignore_tags),
                                                           int(GetIgnoreTagsSpan())}));
        // The note depends on the setting, not on the handler: with tags wanted but no handler
        // present, a count of 0 is written. The notes on kept and excluded tags work the same way.
        if (GetTagsTranslateWanted() > 0)
            fNotes.append(
                tab +
                lx::FormatRes(
                    u"_LXTagsToTranslateHandled",
                    {double(fTextTagHandler ? fTextTagHandler->TranslationTags().size() : 0)}));
        if (GetTagsWanted() > 0)
            fNotes.append(
                tab + lx::FormatRes(
                          u"_LXTagsToKeepHandled",
                          {double(fTextTagHandler ? fTextTagHandler->TagfileTags().size() : 0)}));
        if (GetTagsExcludeWanted() > 0)
            fNotes.append(
                tab +
                lx::FormatRes(
                    u"_LXTagsToExcludeHandled",
                    {double(fTextTagHandler ? fTextTagHandler->TagfileExcludeTags().size() : 0)}));
        if (GetTextSelectingWithin()) {
            fNotes.append(tab + lx::Res(u"_LXSelectingWithin"));
            // Contexts are numbered from 1, and SelectingOrCuttingTextFiles goes through the same
            // 28.
            for (int n = 1; n <= 28; ++n) {
                Ttext_select_W_WITHIN rec{};
                GetTextSelectWithinContext(n, &rec);
                // A length of zero or less marks an unused slot.
                if (rec.text_length <= 0)
                    continue;
                const QString text = TSelectTextFile_RecWToString(rec);
                // Kinds up to 1 are noted as kept, 2 and 3 as cut; a higher kind writes no line.
                if (rec.kind <= 1)
                    fNotes.append(tab + tab + lx::FormatRes(u"_LXKeepingX", {text}));
                else if (rec.kind <= 3)
                    fNotes.append(tab + tab + lx::FormatRes(u"_LXCuttingX", {text}));
            }
            if (fTextTagHandler) {
                const TPartsOfTextFileCountsRec &c = fTextTagHandler->Parts_of_text_counts();
                if (c.cut_count > 0)
                    fNotes.append(tab + tab + lx::FormatRes(u"_LXNCut", {double(c.cut_count)}));
                if (c.keep_count > 0)
                    fNotes.append(tab + tab + lx::FormatRes(u"_LXNKept", {double(c.keep_count)}));
            }
        }
        if (GetTextSelectingBetween())
            fNotes.append(tab + lx::Res(u"_LXSelectingBetween"));
    }
    for (int kind = 0; kind <= 3; ++kind) {
        TLMSRLoadedRec loaded{};
        GetLemmaMatchStopRelLoaded(current_tool_var, kind, &loaded);
        // Only file kinds in use for the current tool are named.
        if (loaded.in_use == 0)
            continue;
        const QString name = GetLemmaMatchStopRelFilename(current_tool_var, kind, true);
        fNotes.append(tab + LemmaMatchStopRelFileTypeStr(kind, name));
    }
    // Comes last and ends with the stop-list notes, so the lists must have their stop-list counts
    // by now.
    AddTextSettingsNotes();
}

void TLantrovexholder::AddATimingNote(TLantrovexList list)
{
    const QString text = TimingText(ElapsedSinceStartTiming(list));
    // No timing text means no note, rather than a list name followed by empty brackets.
    if (text.isEmpty())
        return;
    fNotes.append(QLatin1Char('\t') + ListTypeAsString(list) + QStringLiteral(" (") + text +
                  QLatin1Char(')'));
}

QString TLantrovexholder::SelectingOrCuttingTextFiles() const
{
    // The result starts with a blank and so is never empty: with no selection active it is a
    // single space, which a caller testing isEmpty would miss.
    QString out(QLatin1Char(' '));
    // Shared by both kinds of selection; the getter is passed as a plain function pointer because
    // the two read different sets of contexts, 15 for between and 28 for within.
    auto contexts = [&](int count, void (*get)(int, Ttext_select_W_WITHIN *)) {
        for (int n = 1; n <= count; ++n) {
            Ttext_select_W_WITHIN rec{};
            get(n, &rec);
            out += TSelectTextFile_RecWToString(rec) + QLatin1Char(',');
        }
        // Each context leaves a comma behind it; the last one becomes a blank, so "a,b," turns
        // into "a,b " and the next part stands apart.
        if (out.endsWith(QLatin1Char(',')))
            out[out.size() - 1] = QLatin1Char(' ');
    };
    if (GetTextSelectingBetween()) {
        out += lx::Res(u"_LXOnlyIf") + QStringLiteral(": ");
        contexts(15, &GetTextSelectBetweenContext);
    }
    if (GetTextSelectingWithin()) {
        out += lx::Res(u"_LXParts") + QStringLiteral(": ");
        contexts(28, &GetTextSelectWithinContext);
    }
    return out;
}

// Takes up changed settings for logging, plots and texts on every call. Tag colours and the tag
// handler are refreshed only when the tag says that tag settings changed.
void TLantrovexholder::UpdateSettingsFromTextbuf(std::int32_t aTag)
{
    global_keeping_log = GetLogging();
    if (global_keeping_log)
        SetLogFilename(GetTheLogFilename());
    GetPlotSettings(&plot_settings);
    TTextsett_rec32 current{};
    GetTextSettings(&current);
    // Goes through SetTextSettings rather than plain assignment, so an unlimited max_texts is
    // converted here too.
    SetTextSettings(current);
    if (aTag == lxholder::TagSettingsChanged) {
        tag_colours_changed = 0;
        // A registered hook replaces the standard refresh, so just one of the two runs. Without a
        // tag handler neither does.
        if (fTextTagHandler && lx::modelHooks().refreshTagHandlerFromSettings)
            lx::modelHooks().refreshTagHandlerFromSettings(fTextTagHandler,
                                                           TextTranslateTagHandler);
        else if (fTextTagHandler)
            RefreshTagHandlerFromSettings(fTextTagHandler, TextTranslateTagHandler);
    }
}

void TLantrovexholder::ReCheckTags()
{
    SetUpLoggingFromSettings();
    ReplaceTagsWithDescriptions = GetTagPreferences() != 0;
    // Reloading needs both handlers. Logging and the description preference above are refreshed
    // even when one is missing.
    if (fTextTagHandler && TextTranslateTagHandler)
        ReloadTagListsFromSettings(fTextTagHandler, TextTranslateTagHandler);
}

void TLantrovexholder::StartProcessUsingTextTagHandler()
{
    if (fTextTagHandler)
        fTextTagHandler->ClearBeforeMulti_fileProcessing();
}

void TLantrovexholder::UpdateSettingsFromTextbuf(std::int32_t aTag,
                                                 TLXBaseLemmaMatchCapableList *aList,
                                                 TLantrovexList)
{
    // The general update runs first, whatever the tag; the columns of the list are then reset for
    // a tag settings change only. Unlike ResetAllGridHeadings, this leaves widths and output case
    // alone.
    UpdateSettingsFromTextbuf(aTag);
    if (aTag == lxholder::TagSettingsChanged && aList)
        applyDefaultColumnVisibility(aList->GridHeadings());
}

void TLantrovexholder::SetTextSettings(const TTextsett_rec32 &rec)
{
    ftextsettings = rec;
    // Zero or a negative number means no limit. Storing the largest int instead lets later code
    // compare a count with max_texts without a special case.
    if (ftextsettings.max_texts <= 0)
        ftextsettings.max_texts = std::numeric_limits<std::int32_t>::max();
}

Tfixed_lang_details32 TLantrovexholder::TextSettings_Language() const
{
    return ftextsettings.lang;
}

void TLantrovexholder::SetTextSettings_Language(const Tfixed_lang_details32 &lang)
{
    ftextsettings.lang = lang;
    // A new language also reaches the lists at once. SetTextSettings by itself stores the record
    // and leaves the locale of the lists as it was.
    SetLXBaseListsLCIDToTextSettingsLCID();
}

std::uint8_t TLantrovexholder::TextSettings_TagDisplay() const
{
    return ftextsettings.tag_display;
}

void TLantrovexholder::SetTextSettingsTagDisplay(std::uint8_t how)
{
    ftextsettings.tag_display = how;
}

std::uint8_t TLantrovexholder::TextSettings_VocablerTagTreatment() const
{
    return ftextsettings.vocabler_tag_treatment;
}

void TLantrovexholder::SetLXBaseListsLCIDToTextSettingsLCID()
{
    const std::int32_t lcid = ftextsettings.lang.lcid;
    // The holder's own locale is set first, then that of each list, so all of them end up with the
    // same id.
    SetLCID(lcid);
    for (int i = 0; i < fLXBaseLists.Count(); ++i) {
        if (TLXBaseLemmaMatchCapableList *list = fLXBaseLists.Items(i))
            list->SetLCID(lcid);
    }
}

void TLantrovexholder::UpdateLXShell(std::int32_t)
{
    SetSettingsAlteredByTool(current_tool_var, true);
}

void TLantrovexholder::ClearMainFile()
{
    MainFile = TLX_MainFile_rec{};
}

void TLantrovexholder::CheckAllFnamesForZippedEntries(const QStringList &fnames)
{
    for (const QString &name : fnames) {
        // The archive itself already counts as one file in TotalFilesToProcess, hence the minus
        // one: a total of 3 that includes a zip of 10 members becomes 3 + 9 = 12. The total must
        // therefore be set before this call, and a second call with the same names would add the
        // members again.
        if (IsAZipFile(name))
            TotalFilesToProcess += ZipMemberCount(name) - 1;
    }
}

void TLantrovexholder::CheckAllFnamesForZippedEntries(const TLXFileDetails &fnames)
{
    QStringList names;
    names.reserve(fnames.FileCount());
    for (int i = 0; i < fnames.FileCount(); ++i)
        names.append(fnames.FullFilename(i));
    CheckAllFnamesForZippedEntries(names);
}

// Adds the outcome of the file described by filechanges to the counters. It must run once per
// file, after the flags are filled in, since each call increments. One file can raise several
// counters, such as its format, HTML and zip ones.
void TLantrovexholder::UpdateAllFileHandledInfo(bool)
{
    const T1ChosenFileAlteredFields &f = filechanges;
    if (f.copied_to_temp)
        ++AllFilesHandledInfo[9];
    if (f.is_html)
        ++AllFilesHandledInfo[10];
    if (f.from_zip)
        ++AllFilesHandledInfo[11];
    if (f.selection_outcome == 1)
        ++AllFilesHandledInfo[12];
    // The bound keeps an unknown format from being tallied, and so from raising one of the higher
    // slots that count something else.
    if (f.detected_format < lxformat::count)
        ++AllFilesHandledInfo[f.detected_format];
    // A file that meets both conditions still counts as one conversion.
    if (f.detected_format != f.working_format || f.converted_to_unicode)
        ++AllFilesHandledInfo[15];
}

// Counts the different formats met, not the files: five files of one format and two of another
// give 2.
std::int32_t TLantrovexholder::TotalLXFormats() const
{
    std::int32_t n = 0;
    for (int format = 0; format < lxformat::count; ++format) {
        if (AllFilesHandledInfo[size_t(format)] > 0)
            ++n;
    }
    return n;
}

QString TLantrovexholder::TotalLXFormatStrs() const
{
    QStringList parts;
    for (int format = 0; format < lxformat::count; ++format) {
        const std::int32_t files = AllFilesHandledInfo[size_t(format)];
        // Each format found gives its file count and name, and the parts are joined by a comma
        // without a space.
        if (files > 0)
            parts.append(lx::Format(QStringLiteral("%d %s"),
                                    {files, TextFormatAsString(TLXFileFormat(format))}));
    }
    return parts.join(QLatin1Char(','));
}

void TLantrovexholder::WarnAboutMixedFormats()
{
    // With one format, or none counted yet, there is no mixture and no box appears.
    if (TotalLXFormats() <= 1)
        return;
    lx::BoxRequest box;
    box.caption = lx::Res(u"_LXUnicode");
    box.text = lx::Res(u"_LXConvertIntoUnicode") + QLatin1Char('\n') + QLatin1Char('(') +
               lx::FormatRes(u"_LXMIxedFormats", {TotalLXFormatStrs()}) + QLatin1Char(')');
    box.icon = lx::BoxIcon::Warning;
    box.helpContext = 1242;
    lx::ShowBox(box);
}

void TLantrovexholder::WarnTooManyFilesInZipfile(std::int32_t n)
{
    lx::BoxRequest box;
    box.caption = lx::Res(u"_LXZipping");
    box.text = lx::FormatRes(u"_LXNTotalFilesToProcess", {double(n)}) + QStringLiteral(": ") +
               lx::Res(u"_LXZipFileWillBeInSections");
    box.icon = lx::BoxIcon::Warning;
    box.buttons = lx::bbOk | lx::bbCancel;
    box.helpContext = 1780;
    lx::ShowBox(box);
}

QString TLantrovexholder::FileInfoFilename(const QTime &now) const
{
    // At 14:05 this gives "(1405)_FileInfo.txt". The time stops at minutes, so two calls within
    // the same minute produce the same name.
    const QString ending =
        QStringLiteral("(%1)_FileInfo.txt").arg(now.toString(QStringLiteral("HHmm")));
    auto withEnding = [&](const QString &name) {
        const QFileInfo info(name);
        // Only the last extension is dropped: "corpus.a.lst" becomes "corpus.a" and then gets the
        // ending.
        const QString base = info.completeBaseName();
        const QString dir = info.path();
        // QFileInfo::path gives "." for a bare name. Such a name is returned without a folder,
        // while one written with a leading "./" keeps it.
        return dir == QLatin1String(".") && !name.startsWith(QLatin1String("./"))
                   ? base + ending
                   : QDir(dir).filePath(base + ending);
    };
    // The information file goes beside the opened file if that still exists on disk; otherwise the
    // folder is the one last opened by the tool, or its default folder when none is recorded.
    if (!OpenedFilename.isEmpty() && QFileInfo::exists(OpenedFilename))
        return withEnding(OpenedFilename);
    QString folder = GetLastOpenedFolder(current_tool_var);
    if (folder.isEmpty())
        folder = GetDefaultFolder(current_tool_var);
    // Any folder inside SuggestedFilename is removed by fileName(), so the folder chosen above
    // decides where the file goes.
    return QDir(folder).filePath(QFileInfo(withEnding(SuggestedFilename)).fileName());
}

QString
TLantrovexholder::CopyFilenamesInfoToNotepad(const QList<std::pair<QString, bool>> &TextFiles)
{
    QStringList found;
    QStringList missing;
    for (int i = 0; i < TextFiles.size(); ++i) {
        // The number is the position in the incoming list and survives the split: with the second
        // of three files missing, the found group shows 1 and 3 and the missing group 2.
        const QString line = QString::number(i + 1) + QLatin1Char('\t') + TextFiles.at(i).first;
        (TextFiles.at(i).second ? found : missing).append(line);
    }
    QStringList lines;
    // A group without entries is left out together with its heading.
    if (!found.isEmpty()) {
        lines.append(lx::FormatRes(u"_LXNFound", {double(found.size())}));
        lines.append(found);
    }
    if (!missing.isEmpty()) {
        lines.append(lx::FormatRes(u"_LXXNotFound", {QString::number(missing.size())}));
        lines.append(missing);
    }
    return CopyFilenamesInfoToNotepad(lines);
}

QString TLantrovexholder::CopyFilenamesInfoToNotepad(const QStringList &lines)
{
    const QString name = FileInfoFilename();
    // An empty result tells the caller that saving failed; in that case the editor hook is not
    // run.
    if (!lx::SaveLinesAsUtf16(name, lines))
        return {};
    if (lx::modelHooks().tryToEdit)
        lx::modelHooks().tryToEdit(name, GetDefaultFolder(current_tool_var));
    return name;
}

// Works out a window height or width from the saved one. The result is marked valid only if both
// saved dimensions are positive, even though just one of them is used.
TIntegerAndBooleanRec
TLantrovexholder::TryToGetClientHeightOrWidth(std::int32_t aScreenMax, bool is_height,
                                              std::int32_t screenPixelsPerInch) const
{
    TIntegerAndBooleanRec r;
    if (CheckHeight() <= 0 || CheckWidth() <= 0)
        return r;
    // Held in 64 bits because the product with the pixels per inch below could exceed 32.
    qint64 value = is_height ? CheckHeight() : CheckWidth();
    // A negative CheckDPI means the size was saved at the resolution given by its absolute value
    // and must be rescaled. With -96, a size of 800 and a screen of 144, (800 * 144 + 48) / 96
    // gives 1200; the added half divisor rounds to nearest. Otherwise the saved size is used as it
    // is.
    if (CheckDPI() < 0) {
        const qint64 savedDpi = -qint64(CheckDPI());
        value = (value * screenPixelsPerInch + savedDpi / 2) / savedDpi;
    }
    // Limits the result to about three quarters of the screen: for 1080 the limit is 270 * 3 =
    // 810, so 1200 becomes 810. Dividing before multiplying keeps the step within int range, at
    // the cost of rounding down.
    r.value = std::int32_t(std::min<qint64>(value, (aScreenMax / 4) * 3));
    r.valid = true;
    return r;
}

namespace {

// Upper case of a UTF-16 text under an ICU locale; the text unchanged when ICU fails.
QString upperUnderLocale(const QString &text, const char *locale)
{
    // The limit of a third ensures that the tripled buffer size still fits the 32-bit length ICU
    // takes.
    if (text.isEmpty() || text.size() > std::numeric_limits<std::int32_t>::max() / 3)
        return text;
    // QString and ICU both store UTF-16 in 16-bit units, so the buffers can be passed across
    // without conversion.
    const auto *src = reinterpret_cast<const UChar *>(text.utf16());
    // Full case mapping grows a text at most threefold.
    QString out(text.size() * 3, Qt::Uninitialized);
    // Must start as zero error: ICU functions do nothing when handed a status that already reports
    // a failure.
    UErrorCode status = U_ZERO_ERROR;
    const int32_t n = u_strToUpper(reinterpret_cast<UChar *>(out.data()), int32_t(out.size()), src,
                                   int32_t(text.size()), locale, &status);
    // ICU's warning that the output has no terminator is not a failure. It can occur when the
    // result fills the buffer, and does no harm because the length comes from n.
    if (U_FAILURE(status))
        return text;
    out.truncate(n);
    return out;
}

} // namespace

// Upper-cases the text in place by the rules of the text language, so that "i" gets a dotted
// capital under a Turkish locale. The returned length matters because it can differ from the
// original.
std::int32_t TLantrovexholder::Capitalised(QString &text, bool in_UNicode) const
{
    // Kept in a variable because constData() points into it throughout the calls below.
    const QByteArray locale =
        lx::text::IcuLocaleOfLCID(std::uint32_t(ftextsettings.lang.lcid)).toLatin1();
    if (in_UNicode) {
        // The text may grow here: "straße" with 6 characters becomes "STRASSE" with 7.
        text = upperUnderLocale(text, locale.constData());
    } else {
        // An 8-bit text keeps its length: a character whose upper case takes more than one
        // character stays as it is.
        for (QChar &c : text) {
            const QString upper = upperUnderLocale(QString(c), locale.constData());
            if (upper.size() == 1)
                c = upper.front();
        }
    }
    return std::int32_t(text.size());
}

void TLantrovexholder::HandleScriptProgress(std::int32_t n, std::int32_t out_of)
{
    // The two numbers are stored before the message goes out, so they are in place whenever it is
    // handled.
    SetTemp2Longint(n, out_of);
    PostToOwnWindow(lxmsg::ScriptedRunProgress);
}

bool TLantrovexholder::SetProgressShowProc(TShowProgressNOutOfandMessageProc proc)
{
    // Replaces any callback set earlier; the result is true in every case.
    ShowProgressNOutOfandMessageProc = std::move(proc);
    return true;
}

void TLantrovexholder::SaveAParentFilenameInExtraStuff(const QString &aFname)
{
    LantrovexExtraStuff.parent_filename = aFname;
}

QString TLantrovexholder::ExtraStuffParentFilename() const
{
    return LantrovexExtraStuff.parent_filename;
}

// ---------------------------------------------------------------------------------------------

void SetLatestHitSample(std::int32_t n, const QString &text)
{
    // Number and text are set together so that the two getters describe the same hit.
    unit().latest_hit_number = n;
    unit().latest_hit_text = text;
}

std::int32_t LatestHitSampleNumber()
{
    return unit().latest_hit_number;
}

QString LatestHitSampleText()
{
    return unit().latest_hit_text;
}

void ClearLatestHitSample()
{
    // Assigning a fresh object resets number and text in one go, including any field added to the
    // type later.
    unit() = WorkDerivedUnit{};
}

void FinaliseStandardDeviations(TStandardDeviationsBlock &block)
{
    // On entry s holds a sum of squared deviations and on exit the sample standard deviation, with
    // n - 1 as divisor: s = 16 and n = 5 give sqrt(16 / 4) = 2. With n at 1 or less the result is
    // 0, which avoids dividing by zero. Run it once per block, because a second pass would treat
    // the 2 as a sum and give about 0.71.
    for (TStdDevMeasure &m : block)
        m.s = m.n > 1 ? float(std::sqrt(double(m.s) / double(m.n - 1))) : 0.0f;
}
