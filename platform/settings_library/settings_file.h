#pragma once

// The persistent part of the settings library: the settings every tool shares, their defaults,
// and their file in the config folder ("settings.dat": magic, version, payload length and CRC-32,
// then the payload, all little-endian). Version 2 holds the payload of version 1 followed by the
// settings added since; a version-1 file is read with its values and defaults for the rest.

#include "platform/settings_library/records.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <array>
#include <cstdint>

namespace lxsettings {

inline constexpr int kTools = 18;
inline constexpr int kStyles = 13;
inline constexpr int kMenuTags = 225;
inline constexpr std::uint32_t kSettingsFileVersion = 2;
// List kinds and columns whose default visibility is kept.
inline constexpr int kListKinds = 64;
inline constexpr int kColumns = 64;
// Procedure switches, user-filter uses, lemma/match/stop/relation kinds.
inline constexpr int kProcedureSwitches = 256;
inline constexpr int kUserFilterUses = 8;
inline constexpr int kListOptions = 4;
// The most favourite languages kept.
inline constexpr int kMaxFavouriteLanguages = 500;
// Files above this size are not ours (ours are about 8 KB).
inline constexpr qint64 kMaxSettingsFileSize = 1 << 20;

struct PersistentSettings
{
    bool logging = false;
    // Empty names stand for the defaults, which follow the suite's folders.
    QString logFile;
    QString helpFile;
    std::int32_t helpAccessMode = 0;
    std::int32_t ansiCodePage = 1252;
    std::uint8_t tmsStyle = 0;
    TTextsett_rec32 text{};
    std::array<std::uint32_t, kTools> lemma{};
    std::array<std::uint32_t, kTools> stop{};
    std::array<TMatchListSettings108, kTools> match{};
    std::array<QString, kTools> defaultFolders;
    TMenuCheckStates225 checks{};
    TMenuShortcuts225 shortcuts{};
    std::array<std::uint8_t, kMenuTags> popup{};

    // Added in version 2.
    std::int32_t tagsWanted = 0;
    std::int32_t tagsExcludeWanted = 0;
    std::int32_t tagsTranslateWanted = 0;
    bool tagModified = false;
    bool tagsExcludeModified = false;
    bool tagTranslateModified = false;
    std::array<std::array<TLMSRLoadedRec, kListOptions>, kTools> listsLoaded{};
    TConcSettingsRec32 conc{};
    bool colourPercentages = false;
    std::array<TLXColour, 101> percentageColours{};
    std::array<TLX_salienta_settings_type32, kTools> salienta{};
    TSalienta_Database_settings salientaDatabase{};
    TTimelineSettings timeline{};
    TTimelineOrPlotMainSortPreferencesRec sortPreferences{};
    TGeneralPlotSettings plot{};
    bool fastMinimalProcessing = false;
    bool wordsPerMillion = false;
    std::array<std::uint8_t, kProcedureSwitches> procedureSwitches{};
    std::array<std::uint8_t, kUserFilterUses> useUserFilter{};
    QString userFilterFile;
    bool cutLowerCaseWords = false;
    bool exactWordLength = false;
    bool lemmaHeadWordFreqOnly = false;
    bool lemmaOmitHeadWord = false;
    std::int32_t ignoreTagsSpan = 0;
    QString vocablerClusterTag;
    bool customDeadKeyList = false;
    std::int32_t keyboardChoice = 0;
    std::int32_t openAndSaveDialogOption = 0;
    // One bit a column: set when the column is hidden by default.
    std::array<std::uint64_t, kListKinds> columnsHidden{};
    std::array<std::int32_t, kTools> baseHeadingsWidth{};
    TPrinterPrefs printerPrefs{};
    TPrinterRec printerRec{};
    std::int32_t timesEndOfTextHeaderCut = 0;
    QString endOfDocHeader;
    TMovingWindowSettings movingWindow{};
    TDetConsistSettings consistency{};
    TRulerPlotWordCloudFeatures rulerFeatures{};
    std::int32_t dispersionDivisions = 0;
    TVocabler_settings_rec vocabler{};
    TVocablerIndexSettings vocablerIndex{};
    std::uint8_t tagPreferences = 0;
    bool noPromptAfterSort = false;
    std::array<QString, kTools> lastMainFile;
    std::array<QString, kTools> lastOpenedFolder;
    std::array<std::uint8_t, kTools> alteredByTool{};
    QList<Tfixed_lang_details32> favourites;
    bool textSelectingWithin = false;
    std::array<Ttext_select_W_WITHIN, kSelectWithinContexts> selectWithinContexts{};
    std::int32_t cutStartOfTextLine = 0;
    // Added later in version 2 (a store that ends before them keeps their defaults).
    std::uint8_t convertTextFileOptions = 0;
    bool textSelectingBetween = false;
    std::array<Ttext_select_W_WITHIN, kSelectBetweenCriteria> selectBetweenCriteria{};
    // Added after those (a store that ends before them keeps their defaults).
    bool newChoiceOfTextFiles = false;
    bool newChoiceOfTextFilesToldTools = false;
    QString concContextWordMarker = QStringLiteral("_");
    QString concSearchWordMarker = QStringLiteral("*");
    // Added after those in turn.
    std::array<std::array<QString, kListOptions>, kTools> listFilenames;
    QString versionInfo;
    // Added after those in turn: the concordancer's sampling and its steps after a run.
    bool randomising = false;
    std::int32_t randomRange = 1; // 16-bit
    bool removeDuplicatesAutomatically = false;
    bool saveFilenamesAfterProcessing = false;
    // Added after those in turn: the collocate script limits and the measures' thresholds.
    TCollocateScriptSettings collocateScript{};
    TConcgramMutualChecks mutualChecks{};
    // Added after those in turn: the word-handling colours of each style.
    std::array<TWordHandling1ColourRecs, kStyles> wordHandling1{};
    std::array<TWordHandling4ColourRecs, kStyles> wordHandling4{};
    // Added after those: the characters of an exported concordance line (0: as shown).
    std::int32_t concCharactersForTextOnly = 0;
};

// The text settings of a first start: English (LCID 1033, code page 1252), font Arial 10.
TTextsett_rec32 DefaultTextSettings();
// Every setting at its default, menu shortcuts and check marks as the main menu ships them. The
// defaults of the settings added in version 2 are listed with their calls in pivotlib.h.
PersistentSettings DefaultSettings();
// The whole file for settings in the layout of version 1 (tests of the carry-over).
QByteArray SerialiseSettingsVersion1(const PersistentSettings &settings);
// The languages file: the favourite languages with a header like the settings file's.
QByteArray SerialiseFavouriteLanguages(const QList<Tfixed_lang_details32> &languages);
[[nodiscard]] bool ParseFavouriteLanguages(const QByteArray &file,
                                           QList<Tfixed_lang_details32> *out, QString *why);
// Writes bytes to path atomically (a temporary file beside it, then a rename), mode 0600.
[[nodiscard]] bool WriteFileAtomically(const QString &path, const QByteArray &bytes, QString *why);

// The whole file for settings.
QByteArray SerialiseSettings(const PersistentSettings &settings);
// Reads a whole file of this version or an older one (whose settings are carried over, the
// newer ones at their defaults). Returns false, with why set, when the bytes are not a sound
// settings file; out is then left unchanged.
[[nodiscard]] bool ParseSettings(const QByteArray &file, PersistentSettings *out, QString *why);

// Reads the settings file at path. A missing file gives the defaults quietly; a damaged or
// unreadable one gives the defaults and sets why.
PersistentSettings LoadSettingsFile(const QString &path, QString *why);
// Writes the file atomically (a temporary file beside it, then a rename), mode 0600. Returns
// false, with why set, when it could not.
[[nodiscard]] bool SaveSettingsFile(const QString &path, const PersistentSettings &settings,
                                    QString *why);

} // namespace lxsettings
