#pragma once

// The holder of one tool result: its lists, notes, text settings, the bookkeeping of the source
// files read, and the saved-file container that begins with the 57-byte signature header.

#include "framework/lantro_minimal_progress.h"
#include "model/work_base.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/settings_library/records.h"
#include "platform/workbook/excel_calls.h"
#include "runtime/lists/lxbaseholderunit.h"
#include "runtime/signatures.h"
#include "runtime/string_lists.h"

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class TLXFileDetails;
class TTextTagHandler;
class TTagsToTranslateList;

#pragma pack(push, 1)
// The saved part of the holder's extra-stuff record (464 bytes); the parent file name follows
// it in the stream.
struct TLantrovexHolderExtraStuff
{
    std::int32_t LantrovexHolderVersion;
    std::uint8_t spare_Bools[52];
    std::int32_t main_list_count;
    std::int32_t Saved_RelativeEntropyBasis;
    std::int32_t spare_integers[24];
    float spare_singles[26];
    double spare_doubles[25];
};

// What happened to the current source file while it was read (40 bytes).
struct T1ChosenFileAlteredFields
{
    std::uint8_t copied_to_temp;       // 0
    std::uint8_t converted_to_unicode; // 1
    std::uint8_t spare2[14];
    std::int64_t text_size;         // 16
    std::uint8_t is_html;           // 24: began with a markup tag
    std::uint8_t from_zip;          // 25
    std::uint8_t detector_byte;     // 26
    std::uint8_t big_endian;        // 27
    std::int32_t detector_value;    // 28
    std::uint8_t working_format;    // 32
    std::uint8_t detected_format;   // 33
    std::uint8_t selection_outcome; // 34: 1 criteria met, 2 not met
    std::uint8_t spare35[5];
};
#pragma pack(pop)
static_assert(sizeof(TLantrovexHolderExtraStuff) == 464);
static_assert(offsetof(TLantrovexHolderExtraStuff, spare_Bools) == 4);
static_assert(offsetof(TLantrovexHolderExtraStuff, main_list_count) == 56);
static_assert(offsetof(TLantrovexHolderExtraStuff, Saved_RelativeEntropyBasis) == 60);
static_assert(offsetof(TLantrovexHolderExtraStuff, spare_integers) == 64);
static_assert(offsetof(TLantrovexHolderExtraStuff, spare_singles) == 160);
static_assert(offsetof(TLantrovexHolderExtraStuff, spare_doubles) == 264);
static_assert(sizeof(T1ChosenFileAlteredFields) == 40);
static_assert(offsetof(T1ChosenFileAlteredFields, text_size) == 16);
static_assert(offsetof(T1ChosenFileAlteredFields, detector_value) == 28);
static_assert(offsetof(T1ChosenFileAlteredFields, working_format) == 32);
static_assert(offsetof(T1ChosenFileAlteredFields, selection_outcome) == 34);

namespace lxholder {
// Files this program writes carry at least this holder version.
inline constexpr std::int32_t SavedVersion = 19;
// From this version on the extra-stuff record ends with the parent file name.
inline constexpr std::int32_t ParentNameVersion = 18;
inline constexpr int ExtraStuffSize = 464;
inline constexpr int TextSettingsSize = 3028;
inline constexpr int ColourBlockSize = 192;
// The menu tag of a change of the tag settings.
inline constexpr int TagSettingsChanged = 233;
} // namespace lxholder

// The extra-stuff record and its parent file name; one per holder.
class TLantrovexHolderExtraStuffHolder
{
public:
    TLantrovexHolderExtraStuffHolder() = default;
    virtual ~TLantrovexHolderExtraStuffHolder() = default;

    TLantrovexHolderExtraStuff data{};
    QString parent_filename;
    std::int32_t spare_extra = 0; // not saved

    std::int32_t LantrovexHolderVersion() const { return data.LantrovexHolderVersion; }
    std::int32_t MainListCount() const { return data.main_list_count; }
    void SetMainListCount(std::int32_t n) { data.main_list_count = n; }

    // Reads the 464 bytes and, from version 18 on, the parent file name; below 18 it skips
    // 20 bytes instead. False when anything falls short.
    [[nodiscard]] virtual bool ReadFromStream(QIODevice &s);
    [[nodiscard]] virtual bool SaveToStream(QIODevice &s) const;
};

// The record as its 464 bytes in the file (integers and floats little-endian), and back.
std::array<std::uint8_t, 464> ExtraStuffToBytes(const TLantrovexHolderExtraStuff &r);
TLantrovexHolderExtraStuff ExtraStuffFromBytes(const std::uint8_t *bytes);

// The holder's result lists in the order they were added; it does not own them.
class TLXBaseListList
{
public:
    // Gives the event to the list and appends it; gives its index.
    int Add(TLXBaseLemmaMatchCapableList *p, const TGetCentreOfMainFormEvent &aOnGetFormCentre);
    // The list at i; none outside 0..Count-1.
    TLXBaseLemmaMatchCapableList *Items(int i) const
    {
        return i >= 0 && i < Count() ? m_lists[size_t(i)] : nullptr;
    }
    int Count() const { return int(m_lists.size()); }
    void Clear() { m_lists.clear(); }

private:
    std::vector<TLXBaseLemmaMatchCapableList *> m_lists;
};

using TOnMainListEntriesKnown = std::function<void(std::int32_t entries)>;
using TMessageStringEvent = std::function<void(const QString &text)>;
// The list kinds 0 to 47.
using TLantrovexList_set = std::bitset<48>;
// Counters 0 to 15 of the files read: 0 to 8 per text format, 9 copied to the temporary
// folder, 10 began with a markup tag, 11 from zip archives, 12 met the selection criteria,
// 15 converted.
using TMultipleFilesHandledRec = std::array<std::int32_t, 16>;

// Success of a read, and whether the file had all its data fields.
struct T2_BooleanRec
{
    bool ok = false;
    bool all_fields = false;
};

struct TIntegerAndBooleanRec
{
    std::int32_t value = 0;
    bool valid = false;
};

// One statistics measure: a count and a sum of squared deviations.
struct TStdDevMeasure
{
    std::int32_t n = 0;
    float s = 0;
};
using TStandardDeviationsBlock = std::array<TStdDevMeasure, 5>;

// The document of one tool run. Derived holders create their lists, register them through
// ClearLXBaseLists, and override the stream operations calling these first. A derived holder
// that overrides one UpdateSettingsFromTextbuf brings the other in with a using-declaration.
class TLantrovexholder : public TLXBaseHolder
{
public:
    TLantrovexholder(TGetCentreOfMainFormEvent aOnCentreOfMainForm,
                     TOnMainListEntriesKnown aOnMainEntriesKnown,
                     const TTextsett_rec32 &aTextSettings, TTextTagHandler *aTextTagHandler,
                     TTagsToTranslateList *aTextTranslateTagHandler);
    // Frees the notes, the list of lists and the bookkeeping; not the result lists and not the
    // tag handlers.
    ~TLantrovexholder() override;

    // Virtual operations, in slot order.
    virtual std::int32_t GetRelativeEntropyBasis() const;
    // Appends the text-settings notes (language, font, and for tools that read source texts
    // the word characters, numbers, hyphens and text-segment markers), then the stop-list
    // notes.
    virtual void AddTextSettingsNotes();
    // Appends, for each list that removed stop-listed words, its stop-listed types and tokens.
    virtual void AddStopListNotes();
    virtual TLantrovexList_set ModifiedListKinds() const;
    // A source file failed: the failed-to-read box, and the name is kept.
    virtual void ReportDudComputeFile(const QString &fileName);
    // Forgets the lists' modifications; rememberFile: the settings library records the open
    // file as the tool's last main file.
    virtual void ClearListsModified(bool rememberFile);
    virtual void ResetAllGridHeadings();
    virtual void ClearLXBaseLists();
    virtual void CheckMenuItemsAfterLoadFromFile();
    virtual bool ComputedTimeline() { return false; }
    // This holder's main list takes the other main list's text format. Both holders must
    // have a main list; otherwise the assertion fails and nothing changes.
    virtual void CopyUnicodeSettingsFrom(const TLantrovexholder &another);
    virtual TLXEldestSister *EldestSister() const { return nullptr; }
    virtual bool MergeWith(TLantrovexholder &another, const QString &anothersFilename);
    // The holder's part of reading, after the header: the list kind from the header, and the
    // extra-stuff record when byte 56 is 9.
    [[nodiscard]] virtual bool ReadWholeFromStream(QIODevice &s);
    // The holder's part of the body: the header again with its marker, then the extra-stuff
    // record.
    [[nodiscard]] virtual bool SaveToStream(QIODevice &s);
    virtual T2_BooleanRec ReadWholeFromFile(const QString &fname, tool_type as_tool);
    // Writes a whole result file. The file is written beside the target and takes its place
    // only when every step succeeded; a failed save leaves any earlier file as it was.
    [[nodiscard]] virtual bool SaveToFile(const QString &fname, std::int32_t cheight,
                                          std::int32_t cwidth, std::int32_t pixels);
    virtual void UpdateSearchReplaceFilenames(const QString & /*original*/,
                                              const QString & /*replacement*/)
    {
    }
    // Takes logging, plot and text settings again; a tag-settings change (233) also clears the
    // tag-colour flag and refreshes the text tag handler and its entity list.
    virtual void UpdateSettingsFromTextbuf(std::int32_t aTag);
    virtual void UpdateSettingsFromTextbuf(std::int32_t aTag, TLXBaseLemmaMatchCapableList *aList,
                                           TLantrovexList aListType);
    virtual void WriteSettingsToLog(bool /*aResult*/, const QString & /*aProcedure*/) {}
    // Starts the run's workbook (of one sheet) unless one is open; holders add their sheets.
    virtual void DoStartAnExcelFile(int /*disambiguator*/, TLXBaseLemmaMatchCapableList * /*aList*/)
    {
        if (!ExcelFileAssigned())
            StartAnExcelFile(0);
    }

    // Lemma, match, stop and relation lists (option 0 to 3), as the free functions of the list
    // base give them: whether the option's list is in use and holds words, loading it first.
    bool IsLMSRListNeeded(int option) { return ::IsLMSRListNeeded(*this, option); }
    void CheckWhetherLMSRListNeeded() { ::CheckWhetherLMSRListNeeded(*this); }

    // Notes.
    // Adds each non-empty line: the first behind max(tabs - 1, 0) tabs, the others behind tabs
    // tabs.
    void AddNoteDetails(const QStringList &Details, std::int32_t tabs);
    // One tab and the message; nothing for an empty message.
    void AddOneDuringMainComputationNote(const QString &aMessage);
    // For a message: a dated line, then the procedure name and the message, each behind a tab.
    void AddOneLaterNote(const QString &aMessage, const QString &AProcedureName);
    // Rebuilds the notes: the procedure in capitals, the list type, "# " and the batch number
    // in batch mode, the message, the date and version line, the files and formats handled,
    // for tools that read source texts the header, tag and selection settings, the lemma,
    // match, stop and relation lists in use, then the text-settings notes.
    void StartStandardNotes(std::int32_t aBatchNumber, TLantrovexList aListType,
                            const QString &aProcedure, const QString &aMessage);
    // One tab, the list type and the time of its run (StartTiming) in brackets; nothing for a
    // run of 200 ms or less.
    void AddATimingNote(TLantrovexList list);
    // The text-selection settings on one line; one blank when there are none.
    QString SelectingOrCuttingTextFiles() const;

    // Settings.
    const TTextsett_rec32 &TextSettings() const { return ftextsettings; }
    // Copies all 3,028 bytes; a limit of 0 or below becomes 2,147,483,647.
    void SetTextSettings(const TTextsett_rec32 &rec);
    Tfixed_lang_details32 TextSettings_Language() const;
    // Copies the language part, then every list takes its locale.
    void SetTextSettings_Language(const Tfixed_lang_details32 &lang);
    std::uint8_t TextSettings_TagDisplay() const;
    void SetTextSettingsTagDisplay(std::uint8_t how);
    std::uint8_t TextSettings_VocablerTagTreatment() const;
    // The holder's and every list's locale become the text settings' locale.
    void SetLXBaseListsLCIDToTextSettingsLCID();
    // Tells the settings library that this tool altered settings.
    void UpdateLXShell(std::int32_t aTag);
    // Logging and the tag preference again from the settings library; with both tag handlers,
    // the text markers and the tag lists the settings say changed.
    void ReCheckTags();
    // Resets the text tag handler before a run over several files.
    void StartProcessUsingTextTagHandler();
    // Passes tags 0 to 224 to the settings library; ignores others.
    void TryToSetAMenuItemChecked(std::int32_t n, bool value);

    // Lists.
    TLXBaseListList &LXBaseLists() { return fLXBaseLists; }
    const TLXBaseListList &LXBaseLists() const { return fLXBaseLists; }
    // An empty set does not matter; {re-sort} alone matters only when the settings say to
    // prompt after sorting; any other set matters.
    bool DoesListModifiedMatter(TListModifications_Set aListModSet) const;
    TLantrovexList_set ModifiedLists() const { return ModifiedListKinds(); }
    void ClearMainFile();
    TLantrovexList ListType() const { return MainFile.list_type; }
    void SetListType(TLantrovexList kind) { MainFile.list_type = kind; }

    // Files and small services.
    // For every file that is a zip archive by its content, whatever its name, adds the
    // archive's member count less one to TotalFilesToProcess.
    void CheckAllFnamesForZippedEntries(const QStringList &fnames);
    // The same over the chosen texts' full file names.
    void CheckAllFnamesForZippedEntries(const TLXFileDetails &fnames);
    void UpdateAllFileHandledInfo(bool first_file);
    std::int32_t TotalLXFormats() const;
    QString TotalLXFormatStrs() const;
    void WarnAboutMixedFormats();
    void WarnTooManyFilesInZipfile(std::int32_t n);
    // Batch saving through global_batch_rec. Saves this result as file n of out_of of the
    // batch: in the root folder, or for a large batch (out_of 512 or more, mode 0 or 1) in the
    // subfolder of n div 512, under the source's name with this list's extension, made new
    // (ForcedToBeNewFile). False when the root folder is missing or no folder, or the save
    // failed.
    [[nodiscard]] bool BatchSaveToTempDir(const QString &OriginalSourceFilename, std::int32_t n,
                                          std::int32_t out_of, const QDateTime &aFileDate);
    // Zips the batch's result files (those ending in TheseDataFileExts) flat into one archive
    // in the root folder (one per subfolder above kMaxFilesInOneBatchZip files). The results
    // are deleted only once every archive was written: always for a small batch (the files
    // move into the archive), with Delete_Results_After_Zipping for subfolders. True also
    // when the user declines to replace an existing archive (nothing changes); false with
    // FailedToSave when an archive could not be written (every result stays).
    [[nodiscard]] bool BatchZipFromTempDir(const QString &TheseDataFileExts,
                                           const QString &SuggestedShortZipname,
                                           std::int32_t NumberofFiles);
    static constexpr std::int32_t kMaxFilesInOneBatchZip = 65435;
    // The file-information text's name, made with the time now ("(hhnn)").
    QString FileInfoFilename(const QTime &now = QTime::currentTime()) const;
    // Writes the file-information text (line i: i, a tab and the name; found names first) as
    // UTF-16 with a byte-order mark and opens it in the user's editor. Gives its name, or an
    // empty text when it could not be written.
    QString CopyFilenamesInfoToNotepad(const QList<std::pair<QString, bool>> &TextFiles);
    // Writes ready-made lines as the file-information text and opens it the same way.
    QString CopyFilenamesInfoToNotepad(const QStringList &lines);
    // The saved window height or width scaled to the screen and capped at three quarters of
    // aScreenMax; invalid unless the header holds a height and a width.
    TIntegerAndBooleanRec TryToGetClientHeightOrWidth(std::int32_t aScreenMax, bool is_height,
                                                      std::int32_t screenPixelsPerInch = 96) const;
    // Capitalises the text in place under the text settings' locale (Turkish "i" becomes a
    // dotted capital); an 8-bit text (in_UNicode false) keeps its length. Gives its length in
    // characters.
    std::int32_t Capitalised(QString &text, bool in_UNicode) const;
    // Stores the pair in the settings library and posts the scripted-run code to the tool's
    // own window.
    void HandleScriptProgress(std::int32_t n, std::int32_t out_of);
    bool SetProgressShowProc(TShowProgressNOutOfandMessageProc proc);
    void SaveAParentFilenameInExtraStuff(const QString &aFname);
    QString ExtraStuffParentFilename() const;

    // The container.
    // Fills and writes the header at the stream's position; marks the text settings saved and
    // raises the holder version to 19.
    [[nodiscard]] bool StartSaveToFile(QIODevice &s, const QString &fname, std::int32_t cheight,
                                       std::int32_t cwidth, std::int32_t pixels);
    // Reads the 57 bytes at the stream's position; true when they arrived and carry the
    // current tool's signature.
    [[nodiscard]] bool StartReadFromStream(QIODevice &s);
    [[nodiscard]] bool SavedTextSettings(QIODevice &s);
    // Reads a text-settings record; when it has the locale of the current text settings, its
    // font becomes the current font.
    [[nodiscard]] bool ReadTextSettings(QIODevice &s);
    [[nodiscard]] bool SavedColours(QIODevice &s) const;
    [[nodiscard]] bool ReadColours(QIODevice &s, std::int32_t aVersionNumber);
    [[nodiscard]] bool SLSettingsSaved(QIODevice &s, TLX_salienta_settings_type32 &ASett) const;
    [[nodiscard]] bool SLSettingsRead(QIODevice &s, TLX_salienta_settings_type32 &ASett) const;

    // Properties.
    const TCheckSignature &Check() const { return fCheck; }
    void SetCheck(const TCheckSignature &h) { fCheck = h; }
    std::int32_t CheckDPI() const { return fCheck.pixels_per_inch; }
    std::int32_t CheckHeight() const { return fCheck.height; }
    std::int32_t CheckWidth() const { return fCheck.width; }
    std::int32_t RelativeEntropyBasis() const { return GetRelativeEntropyBasis(); }
    void SetRelativeEntropyBasis(std::int32_t v);
    std::int32_t LantrovexHolderVersionNumber() const;
    // Keeps the larger of the old and the new value.
    void SetLantrovexHolderVersionNumber(std::int32_t v);
    std::int32_t LantrovexHolderMainListCount() const;
    void SetLantrovexHolderMainListCount(std::int32_t n);
    TMyStreamableStringlist &MainNotes() { return fNotes; }
    const TMyStreamableStringlist &MainNotes() const { return fNotes; }
    const TLantrovexHolderExtraStuffHolder &ExtraStuff() const { return LantrovexExtraStuff; }
    TTextTagHandler *TextTagHandler() const { return fTextTagHandler; }
    const TOnMainListEntriesKnown &OnMainListEntriesKnown() const
    {
        return fOnMainListEntriesKnown;
    }
    void SetOnMainListEntriesKnown(TOnMainListEntriesKnown e)
    {
        fOnMainListEntriesKnown = std::move(e);
    }
    const TGetCentreOfMainFormEvent &OnGetCentreOfMainForm() const
    {
        return fOnGetCentreOfMainForm;
    }
    const TMessageStringEvent &OnDudFile() const { return fOnDudFile; }

    // The 192-byte colour block, kept and written unchanged.
    std::array<std::uint8_t, 192> vestigial_spare{};
    TtriBool AtLeastOneTextFileInPlace = tbUnknown;
    // The list of the run's source files.
    TLXBaseLemmaMatchCapableList *LXBaseFilenames = nullptr;
    std::int32_t ZipsAdded = 0;
    std::int32_t TotalFilesToProcess = 0;
    TTagsToTranslateList *TextTranslateTagHandler = nullptr;
    TShowProgressNOutOfandMessageProc ShowProgressNOutOfandMessageProc;
    QString OpenedFilename;
    QString SuggestedFilename;
    TMultipleFilesHandledRec AllFilesHandledInfo{};
    T1ChosenFileAlteredFields filechanges{};
    TGeneralPlotSettings plot_settings{};
    QStringList dud_source_Files;
    QStringList dud_compute_files;
    bool ReplaceTagsWithDescriptions = false;
    bool HasAllDataFields = true;
    QString OneBatchFname;
    TLX_MainFile_rec MainFile;
    QString error_filename;
    QString SourceTextFilename;
    QString ResultsToExcelFilename;
    bool NewTabsheetMade = false;

private:
    TCheckSignature fCheck{};
    TTextsett_rec32 ftextsettings{};
    TMyStreamableStringlist fNotes;
    TLantrovexHolderExtraStuffHolder LantrovexExtraStuff;
    TMessageStringEvent fOnDudFile;
    TLXBaseListList fLXBaseLists;
    TOnMainListEntriesKnown fOnMainListEntriesKnown;
    TGetCentreOfMainFormEvent fOnGetCentreOfMainForm;
    TTextTagHandler *fTextTagHandler = nullptr;
};

// The unit's latest-hit sample: a number and a text, replaced together.
void SetLatestHitSample(std::int32_t n, const QString &text);
std::int32_t LatestHitSampleNumber();
QString LatestHitSampleText();
// Unit finalisation: clears the sample.
void ClearLatestHitSample();

// Each measure's sum of squared deviations becomes the standard deviation sqrt(s / (n - 1)),
// or 0 when n is 1 or less.
void FinaliseStandardDeviations(TStandardDeviationsBlock &block);

// Whether the tool reads source texts (tool numbers 0, 1, 3 and 4).
bool ToolParsesSourceText(tool_type tool);
