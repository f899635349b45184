#pragma once

// The suite's settings library: one state shared live by every running tool of the suite and
// the controller, across processes. Record getters fill a record the caller owns; text getters
// return copies. Persistent settings live in the config folder; the live session (window list,
// controller and progress windows, progress record) lives in the runtime folder.
//
// Every call is safe from any thread. Getters cost one fstat while nothing has changed (the
// session file is checked before its mapping is touched), except the window getters, which also
// check that the window's owner still runs.
//
// A setter changes the stored settings and this process's view together: when the store cannot
// be written (a read-only folder, a full disk) neither changes, GetSettingsSaveFailed turns true,
// the failure is logged and the user sees one box naming the settings file (once until a save
// succeeds again). Tools are 0 to 17; other tools read the default and are not stored.

#include "platform/settings_library/records.h"
#include "platform/system/globals.h"

#include <QColor>
#include <QList>
#include <QString>

#include <cstdint>

// Start, windows and session state.
// Maps the shared state for this process (creating defaults when none exist or the stored state
// is damaged, with a logged line). Every other call sets sharing up on first use, and again when
// LANTROVEX_HOME has changed. Calling it again reads the stored settings again, and moves to
// other folders when the suite's folders have changed.
void SetupPivotlibSharing();
// Releases this process's view of the shared state; the next call sets it up again.
void ClosePivotlibSharing();
// Resets every persistent setting to its default (the controller's first start).
void SetAllDefaults();
// Allocates a new, never reused, non-zero window handle for this process.
HWND AllocateWindowHandle();
// Enters a window of this process in the window list (once).
void SetNewWnd(tool_type tool, HWND wnd);
void SetActiveMainToolWindow(tool_type tool, HWND wnd);
// Takes the window out of the list (and clears it as the active main tool window).
void UnSetWnd(tool_type tool, HWND wnd);
// The controller's window; 0 when there is none or its process has gone.
HWND GetShellWnd();
// Makes wnd (owned by this process) the controller's window; 0 clears it.
void SetShellWnd(HWND wnd);
// The controller's progress window; 0 when there is none or its process has gone.
HWND GetProgressWnd();
void SetProgressWnd(HWND wnd);
// Whether the controller has finished starting; false once its process has gone.
bool GetLXShellInitialised();
void SetLXShellInitialised(bool initialised);
// The windows in the list for a tool whose processes still run, oldest first.
QList<HWND> GetToolWindows(tool_type tool);
// The active main tool window; 0 when none or its process has gone.
HWND GetActiveMainToolWindow();

// Progress handed to the controller.
void SetProgressParams(const tProgressParams &params);
void GetProgressParams(tProgressParams *params);
// The two numbers (n, out of) of a scripted run.
void SetTemp2Longint(std::int32_t n, std::int32_t outOf);
void GetTemp2Longint(std::int32_t *n, std::int32_t *outOf);

// Logging, folders, help.
bool GetLogging();
void SetLogging(bool on);
// The log file (default: "LXlog.txt" in the runtime folder).
QString GetTheLogFilename();
void SetTheLogFilename(const QString &fileName);
// The user's read-write folder (lx::SuiteDataDir()).
QString GetUserReadWriteFolder();
// A private folder for unpacked zip members inside the runtime folder; made when missing.
QString GetTempZipFolder();
// The tool's default folder for texts and results (default: the read-write folder). An empty
// folder restores the default.
QString GetDefaultFolder(tool_type tool);
void SetDefaultFolder(tool_type tool, const QString &folder);
// The folder of the suite's instructions: share/lantrovex beside the program folder.
QString GetInstructionsFolder();
// The local help file (default: help/index.html in the instructions folder). An empty name
// restores the default.
QString GetHelpfilename();
void SetHelpfilename(const QString &fileName);
// 0: local help by context; 1: the help web page.
int GetLXHelpAccessMode();
void SetLXHelpAccessMode(int mode);
// The 8-bit code page used where Windows would use the system's ANSI code page (default 1252).
int GetSystemAnsiCodePage();
void SetSystemAnsiCodePage(int codePage);

// Lemma, match and stop lists by tool (0 to 17; other tools read 0 and are not stored).
// Lemma: low byte the lemma moment, second byte lemma list on.
std::uint32_t GetLemmaListSettings(tool_type tool);
void SetLemmaListSettings(tool_type tool, std::uint32_t value);
// Stop: top byte stop list on.
std::uint32_t GetStopListSettings(tool_type tool);
void SetStopListSettings(tool_type tool, std::uint32_t value);
void GetMatchListSettings(tool_type tool, TMatchListSettings108 *rec);
void SetMatchListSettings(tool_type tool, const TMatchListSettings108 &rec);

// Style (0 to 12; other values are not stored).
std::uint8_t GetCurrentTMSStyle();
void SetCurrentTMSStyle(std::uint8_t style);

// Text settings (default: English, LCID 1033, code page 1252).
void GetTextSettings(TTextsett_rec32 *rec);
void SetTextSettings(const TTextsett_rec32 &rec);

// Menus: check states, shortcuts and right-click items by tag (0 to 224; other tags read as
// false or 0 and are not stored). Shortcuts are 16-bit words: virtual-key code plus Shift 8192,
// Ctrl 16384, Alt 32768.
bool GetMenuItemChecked(int tag);
// Also raises the menu-altered flag, so that every tool takes the new state.
void SetMenuItemChecked(int tag, bool checked);
void GetAllMenuCheckStates(TMenuCheckStates225 *rec);
bool GetMenuAltered();
void SetMenuAltered(bool altered);
// which: 0 the main menu's shortcut; other values read 0 and are not stored.
std::uint16_t GetMenuShortcut(int tag, int which);
void SetMenuShortcut(int tag, int which, std::uint16_t shortcut);
void GetMenuCurrentShortcuts(TMenuShortcuts225 *rec);
// Whether the command of tag is offered on the right-click menu.
bool GetPopupMenuTagInUse(int tag);
void SetPopupMenuTagInUse(int tag);
void ClearPopupMenuTagsInUse();

// Whether the last change of the persistent settings could not be saved (and so was not kept).
bool GetSettingsSaveFailed();
// The settings file (settings.dat in the config folder).
QString GetSettingsFilename();

// Tag lists. Above 0: the tags to keep, to exclude or to translate are in use (default 0). The
// modified flags say that a list was changed and is to be loaded again (default false).
std::int32_t GetTagsWanted();
void SetTagsWanted(std::int32_t value);
std::int32_t GetTagsExcludeWanted();
void SetTagsExcludeWanted(std::int32_t value);
std::int32_t GetTagsTranslateWanted();
void SetTagsTranslateWanted(std::int32_t value);
bool GetTagModified();
void SetTagModified(bool modified);
bool GetTagsExcludeModified();
void SetTagsExcludeModified(bool modified);
bool GetTagTranslateModified();
void SetTagTranslateModified(bool modified);
// The first byte of the tag preferences: replace tags with their descriptions (default 0).
std::uint8_t GetTagPreferences();
void SetTagPreferences(std::uint8_t value);
// The most characters between the opening and closing of a tag to ignore (default 1,000).
std::int32_t GetIgnoreTagsSpan();
void SetIgnoreTagsSpan(std::int32_t span);
// Text selection: whether only chosen parts of texts are kept (default false), the 28
// select-within contexts (numbered 1 to 28; default all zero; another number gives a zeroed
// context and is not stored), and how the start of each text line is cut (default 0, none;
// -1 up to the first letter, -2 up to the first tab, n > 0 the first n characters).
bool GetTextSelectingWithin();
void SetTextSelectingWithin(bool on);
void GetTextSelectWithinContext(int n, Ttext_select_W_WITHIN *rec);
void SetTextSelectWithinContext(int n, const Ttext_select_W_WITHIN &rec);
std::int32_t GetCutStartOfTextLine();
void SetCutStartOfTextLine(std::int32_t value);
// The end-of-header marker of texts (default empty: no header is cut), and how many texts had
// their header cut in the last run (default 0).
QString GetEndOfDocHeader();
void SetEndOfDocHeader(const QString &marker);
std::int32_t GetTimesEndOfTextHeaderCut();
void SetTimesEndOfTextHeaderCut(std::int32_t times);
// Adds one to the count of texts whose header was cut.
void IncTimesEndOfTextHeaderCut();
// Whether texts are chosen by the 15 text-selection criteria (default false), and the criteria
// (numbered 1 to 15, in the form of the select-within contexts; default all zero; another
// number gives a zeroed record and is not stored).
bool GetTextSelectingBetween();
void SetTextSelectingBetween(bool on);
void GetTextSelectBetweenContext(int n, Ttext_select_W_WITHIN *rec);
void SetTextSelectBetweenContext(int n, const Ttext_select_W_WITHIN &rec);
// Converting source texts on disk (default 0): bit 0 rewrite 8-bit and UTF-8 texts as UTF-16,
// bit 1 copy a text to the temporary folder first and convert the copy, bit 2 ask first.
std::uint8_t GetConvertTextFileOptions();
void SetConvertTextFileOptions(std::uint8_t options);
// That the choice of texts changed since the tools last looked (default false), and whether
// the other tools were told of it (default false). A tool that reads a saved concordance sets
// both.
void SetNewChoiceOfTextFiles(bool changed, bool toldTools);
bool GetNewChoiceOfTextFiles();
bool GetNewChoiceOfTextFilesToldTools();
// The markers a concordance line shows round its other context words (default "_") and round
// its hit (default "*") when only its text is shown.
QString GetConcContextWordMarker();
void SetConcContextWordMarker(QString marker);
QString GetConcSearchWordMarker();
void SetConcSearchWordMarker(QString marker);

// Whether a lemma, match, stop or relation list (kind 0 to 3) is in use for a tool: byte 4 of
// the record (default: none in use).
void GetLemmaMatchStopRelLoaded(tool_type tool, int kind, TLMSRLoadedRec *rec);
void SetLemmaMatchStopRelLoaded(tool_type tool, int kind, const TLMSRLoadedRec &rec);
// The file of a tool's lemma, match, stop or relation list (kind 0 to 3; default empty). The
// name does not depend on wanted (whether the tool's current run asks for the list), which
// callers pass as the list base does. The caller copies the text.
QString GetLemmaMatchStopRelFilename(tool_type tool, int kind, bool wanted);
void SetLemmaMatchStopRelFilename(tool_type tool, int kind, const QString &fileName);
// The suite's version text that notes and saved files show (default: the build's version,
// LX_BUILD_VERSION); setting an empty text brings the default back.
QString GetVersionInfo();
void SetVersionInfo(const QString &version);

// Concordance settings. Defaults: 100,000 entries per search word, collocate and context
// horizons 5 left and 5 right, cluster window 5 and 5, clusters of 2 to 4 words, collocates of
// at least 1 letter, frequency 1 and 1 text, 1,000 characters saved per line, tag distance 100,
// the last-word gap off (-1), saved-layout level 3; every other byte 0.
void GetConcSaveRec(TConcSettingsRec32 *rec);
void SetConcSaveRec(const TConcSettingsRec32 &rec);
void SetConcSaveRecEntriesWantedPerSw(std::int32_t entries);
void SetConcSaveRecSkipPunctuation(bool skip);
void SetConcSaveRecColouringOptions(std::uint8_t options);
void SetConcSaveRecDisplayOptions(std::uint8_t options);
void SetConcSaveRecHideOptions(std::uint8_t options);

// Colouring of percentages (default off). The colour of a whole percentage (below 0 reads as 0,
// above 100 as 100); by default from white at 0 to red at 100.
bool GetShouldColourPercentages();
void SetShouldColourPercentages(bool on);
QColor GetAPercentageColour(int percentage);
void SetAPercentageColour(int percentage, const QColor &colour);

// Key-words settings of a tool. Defaults: record version 7, p at most 0.000001, minimum
// frequency 3, 500 key words wanted; every other byte 0.
void GetSalientaSettings(tool_type tool, TLX_salienta_settings_type32 *rec);
void SetSalientaSettings(tool_type tool, const TLX_salienta_settings_type32 &rec);
// Key-word database settings. Defaults: key in 5 texts, 5 shared texts, 10 key words a text,
// statistic 0, overlap 50 %, 100 follow-up words, 100 associates; the rest 0.
void GetSalientaDatabaseSettings(TSalienta_Database_settings *rec);
void SetSalientaDatabaseSettings(const TSalienta_Database_settings &rec);

// Timelines and plots. Timeline defaults: period unit 0, headings choice 0, 1 period, rate 0,
// computed. Sort preferences: no segments chosen (-1). Plot settings: no context, 80 characters
// and 1,000 lines of context when on.
void GetTimeLineSettings(TTimelineSettings *rec);
void SetTimeLineSettings(const TTimelineSettings &rec);
// The second byte of the timeline settings: which timeline headings to use.
std::uint8_t GetTimelineChoice();
void GetTimeLineOrPlotSortPreferences(TTimelineOrPlotMainSortPreferencesRec *rec);
void SetTimeLineOrPlotSortPreferences(const TTimelineOrPlotMainSortPreferencesRec &rec);
void GetPlotSettings(TGeneralPlotSettings *rec);
void SetPlotSettings(const TGeneralPlotSettings &rec);
// Ruler, plot and word-cloud features (default: 8 divisions, grey rulers, 100 cloud words).
void GetRulerPlotWordCloudFeatures(TRulerPlotWordCloudFeatures *rec);
void SetRulerPlotWordCloudFeatures(const TRulerPlotWordCloudFeatures &rec);
// The limits of a collocate script run (default: every largest value 2147483647, every smallest
// 0, so that every word passes) and the thresholds of the association measures (default: none
// tested).
void GetCollocateScriptSettings(TCollocateScriptSettings *rec);
void SetCollocateScriptSettings(const TCollocateScriptSettings &rec);
void GetConcgramMutualChecks(TConcgramMutualChecks *rec);
void SetConcgramMutualChecks(const TConcgramMutualChecks &rec);
// The word-handling colours of a style (records.h); a style outside 0 to 12 reads every colour
// as lxwordcolour::StyleOwn and stores nothing. Default: every colour the style's own.
void GetAllWordHandling1ColourRecsOfStyle(int style, TWordHandling1ColourRecs *rec);
void SetAllWordHandling1ColourRecsOfStyle(int style, const TWordHandling1ColourRecs &rec);
void GetAllWordHandling4ColourRecsOfStyle(int style, TWordHandling4ColourRecs *rec);
void SetAllWordHandling4ColourRecsOfStyle(int style, const TWordHandling4ColourRecs &rec);
// One four-colour value: style 0 to 12, kind 0 to 7, part 0 to 3; lxwordcolour::StyleOwn for
// values out of range.
std::int32_t GetWordHandling4Colour(int style, int kind, int part);

// Switches (each default off).
bool GetFastMinimalProcessing();
void SetFastMinimalProcessing(bool on);
// The concordancer keeps about one hit in GetRandomRange (default 1: every hit) while
// GetRandomising is on.
bool GetRandomising();
void SetRandomising(bool on);
std::uint16_t GetRandomRange();
void SetRandomRange(std::uint16_t range);
// After a concordance is made: remove duplicate lines; copy the texts' file names to a file.
bool GetRemoveDuplicatesAutomatically();
void SetRemoveDuplicatesAutomatically(bool on);
bool GetSaveFilenamesAfterProcessing();
void SetSaveFilenamesAfterProcessing(bool on);
// Frequencies are shown per million words instead of as percentages.
bool GetDisplayWordsPerMillion();
void SetDisplayWordsPerMillion(bool on);
// A procedure switch by number (0 to 255; 58 gates the key-word database timeline).
bool GetCarryoutProcedureTagBoolean(int procedure);
void SetCarryoutProcedureTagBoolean(int procedure, bool on);
// The characters of a concordance line that exports write (default 0: the line as shown;
// a negative value is stored as 0).
std::int32_t GetConcCharactersForTextOnly();
void SetConcCharactersForTextOnly(std::int32_t chars);
// Whether the user filter library is used (0 word lists, 1 concordancing; 0 to 7) and its file
// (default empty).
bool GetUseUserFilter(int use);
void SetUseUserFilter(int use, bool on);
QString GetUserDLLFileName();
void SetUserDLLFileName(const QString &fileName);
bool GetCutLowerCaseWordsFromVocablers();
void SetCutLowerCaseWordsFromVocablers(bool on);
// Words longer than the maximum word length are kept whole.
bool GetExactWordLength();
void SetExactWordLength(bool on);
// A lemma shows its head word's own frequency only.
bool GetLemmaHeadWordFreqOnly();
void SetLemmaHeadWordFreqOnly(bool on);
// A lemma's forms are shown without the head word.
bool GetLemmaOmitHeadWordInVocabler();
void SetLemmaOmitHeadWordInVocabler(bool on);
// Whether a re-sort alone does not count as a change worth a prompt.
bool GetNoPromptAfterSort();
void SetNoPromptAfterSort(bool on);

// Input and dialogs (each default 0 or false).
bool GetHasCustomDeadKeyList();
void SetHasCustomDeadKeyList(bool on);
std::int32_t GetKeyboardChoice();
void SetKeyboardChoice(std::int32_t choice);
std::int32_t GetOpenAndSaveDialogOption();
void SetOpenAndSaveDialogOption(std::int32_t option);

// Grids. Whether a column (0 to 63) of a list kind (0 to 63) is shown by default (default: every
// column; others read true and are not stored); the pixel width of the first column of base
// headings for a tool (default 150).
bool GetDefaultColumnVisible(std::uint8_t listKind, int column);
void SetDefaultColumnVisible(std::uint8_t listKind, int column, bool visible);
int GetBaseHeadingsWidth(tool_type tool);
void SetBaseHeadingsWidth(tool_type tool, int width);

// Printing: preferences (default scale 1.0, the rest 0) and the chosen printer (default none).
void GetPrinterPrefs(TPrinterPrefs *rec);
void SetPrinterPrefs(const TPrinterPrefs &rec);
void GetPrinterRec(TPrinterRec *rec);
void SetPrinterRec(const TPrinterRec &rec);

// Word lists. Word-list defaults: basis 1,000, at least 1 text, frequencies 1 to 2,147,483,647,
// not case-sensitive, word lengths 1 to 50. Index defaults: relationship span 5, clusters of 2
// to 5 words, the rest 0. Moving window: 1,000 words, 50 top words, step 100. Consistency: 0
// files, frequencies at least 1, at least 2 word lists. Dispersion divisions: 8. Cluster tag:
// empty.
void GetVocablerSettings(TVocabler_settings_rec *rec);
void SetVocablerSettings(const TVocabler_settings_rec &rec);
void GetVocablerIndexSettings(TVocablerIndexSettings *rec);
void SetVocablerIndexSettings(const TVocablerIndexSettings &rec);
void GetMovingWindowSettings(TMovingWindowSettings *rec);
void SetMovingWindowSettings(const TMovingWindowSettings &rec);
void GetDetailedConsistencySettings(TDetConsistSettings *rec);
void SetDetailedConsistencySettings(const TDetConsistSettings &rec);
std::int32_t GetVocablerDispersionDivisions();
void SetVocablerDispersionDivisions(std::int32_t divisions);
QString GetVocablerClusterTag();
void SetVocablerClusterTag(const QString &tag);

// Files and folders of a tool (default empty).
void SetLastMainToolFileName(tool_type tool, const QString &fileName);
QString GetLastMainToolFileName(tool_type tool);
// The folder the tool opened a file from last.
QString GetLastOpenedFolder(tool_type tool);
void SetLastOpenedFolder(tool_type tool, const QString &folder);
// Whether a tool altered settings (default false).
void SetSettingsAlteredByTool(tool_type tool, bool altered);
bool GetSettingsAlteredByTool(tool_type tool);

// Favourite languages: language records (the text settings' first 1,040 bytes) kept by name, at
// most one with preference 3 (the main language). Default: none until added or loaded.
int GetFavouriteLanguageCount();
// Loads the languages file when no language is kept yet; true when at least one is kept.
bool GetFavouriteLanguagesLoaded();
// False, with rec cleared, when index is out of range.
bool GetAFavouriteLanguage(int index, Tfixed_lang_details32 *rec);
// -1 when absent; names compare exactly.
int GetIndexOfFavouriteLanguageName(const QString &name);
// The first kept language whose locale (LCID) equals lcid; -1 when none.
int GetIndexOfFavouriteLanguageLCID(std::int32_t lcid);
// The index of the language with preference 3; -1 when none.
int GetFavouriteLanguageIndexOfPreferred();
// Adds a language; false when its name is empty or already kept, or the list is full.
bool AddAFavouriteLanguage(const Tfixed_lang_details32 &rec);
void ClearAFavouriteLanguage(const QString &name);
// Preference 3 makes the language the main one; a former main language becomes available (2).
void SetAFavouriteLanguagePreference(const QString &name, std::uint8_t preference);
// The mid-word characters may start a word (left) or end it (right).
void SetAFavouriteLanguageAllowAtLeft(const QString &name, bool allow);
void SetAFavouriteLanguageAllowAtRight(const QString &name, bool allow);
// Up to 10 characters; more are cut.
void SetAFavouriteLanguageMidWordChars(const QString &name, const QString &chars);
void SetAFavouriteLanguageHyphenBreaks(const QString &name, bool breaks);
// Up to 100 characters; more are cut.
void SetAFavouriteLanguageFontname(const QString &name, const QString &fontName);
// 1 to 255 points.
void SetAFavouriteLanguageFontSize(const QString &name, int size);
// Replaces the kept language of the record's name (a preference of 3 as above).
void SetFavouriteLanguageDetails(const Tfixed_lang_details32 &rec);
// Writes the languages file; true when written.
bool SavedFavouriteLanguages();
// The languages file: "LX8_language_choices.ini" in the user's read-write folder.
QString GetFavouriteLanguagesFilename();

// While one lives, the persistent settings that this thread reads come from a copy taken when
// the first of them was made, not checked on every read against changes of other processes
// (this thread's own changes still show): for long runs such as an export, which read the same
// settings for every cell. Only on the stack of the thread that reads.
class PinnedSettings
{
public:
    PinnedSettings();
    ~PinnedSettings();
    PinnedSettings(const PinnedSettings &) = delete;
    PinnedSettings &operator=(const PinnedSettings &) = delete;
};
