/*
 * Checks that settings survive a round trip through their setters and getters. Each entry of one
 * table pairs a function that stores a known value with another that reads it back and gives an
 * empty string on a match, or a text telling the difference. ApplySettingsTable runs the storing
 * half of the whole table and CheckSettingsTable the reading half, so the first must have run
 * before the second. Expected records are rebuilt from their seeds at check time, so nothing has
 * to be carried from one pass to the other. Entries that touch the same setting must leave it at
 * the same final value.
 */
#include "platform/testing/settings_table.h"

#include "platform/settings_library/pivotlib.h"
#include "platform/system/globals.h"

#include <cstring>

namespace lxtest {
namespace {

// A record whose every byte differs from its neighbours and from most defaults.
template <typename T> T pattern(int seed)
{
    // Filled through a byte pointer, padding included, so T has to be a plain record without
    // members that own memory.
    T rec;
    auto *bytes = reinterpret_cast<std::uint8_t *>(&rec);
    // Byte i is i * 13 + seed, modulo 256: seed 7 gives 7, 20, 33 and so on. As 13 is odd, the
    // values repeat only after 256 bytes, so a field that lands a few bytes off is noticed. Byte 0
    // equals the seed, which helps to tell from a failure text which pattern came back.
    for (std::size_t i = 0; i < sizeof rec; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 13 + static_cast<std::size_t>(seed)) & 0xFF);
    return rec;
}

// Compares raw bytes, padding included, and tells only the first that differs, in decimal. Both
// records must therefore have every byte set, from pattern() or by zeroing, or leftover memory
// would count as a difference. An empty answer means equal.
template <typename T> QString sameRecord(const T &got, const T &wanted)
{
    const auto *a = reinterpret_cast<const std::uint8_t *>(&got);
    const auto *b = reinterpret_cast<const std::uint8_t *>(&wanted);
    for (std::size_t i = 0; i < sizeof got; ++i) {
        if (a[i] != b[i])
            return QStringLiteral("byte %1 is %2, not %3").arg(i).arg(a[i]).arg(b[i]);
    }
    return {};
}

// Both arguments must have the same type T, which is why the table spells out types such as
// std::uint32_t{0x0103}. An empty answer means equal.
template <typename T> QString same(const T &got, const T &wanted)
{
    if (got == wanted)
        return {};
    // The branch has to be chosen at compile time, because a QString cannot be cast to long long.
    // Numbers, flags and enumerations go through that cast, so a flag is told as "0, not 1".
    if constexpr (std::is_same_v<T, QString>)
        return QStringLiteral("\"%1\", not \"%2\"").arg(got, wanted);
    else
        return QStringLiteral("%1, not %2")
            .arg(static_cast<long long>(got))
            .arg(static_cast<long long>(wanted));
}

// A pair of record calls: Get(rec*) and Set(const rec&).
#define LX_RECORD(Type, Getter, Setter, seed)                                                      \
    SettingsPair                                                                                   \
    {                                                                                              \
#Getter, [] { Setter(pattern<Type>(seed)); },                                            \
            [] {                                                                                 \
                Type got;                                                                        \
                std::memset(static_cast<void *>(&got), 0xEE, sizeof got);                        \
                Getter(&got);                                                                    \
                return sameRecord(got, pattern<Type>(seed));                                     \
            }         \
    }

// A pair of value calls: Get() and Set(value).
#define LX_VALUE(Getter, Setter, value)                                                            \
    SettingsPair                                                                                   \
    {                                                                                              \
#Getter, [] { Setter(value); }, [] { return same(Getter(), decltype(Getter())(value)); }   \
    }

// Settings kept per tool are stored for the first of these; the second serves as the tool whose
// altered flag must stay false, and it holds the Salienta settings.
constexpr tool_type kTool = lxtool::duomatch;
constexpr tool_type kOtherTool = lxtool::recaster;

// Builds a language record whose bytes are all known, so that setFavourites can store it and
// checkFavourites can build the identical one again. The name must fit in rec.name with a closing
// zero, as its length is not checked here.
Tfixed_lang_details32 language(const char16_t *name, std::uint8_t preference, int seed)
{
    Tfixed_lang_details32 rec = pattern<Tfixed_lang_details32>(seed);
    // Clears the whole field and not just the unit after the name, since sameRecord later compares
    // the tail as well.
    std::memset(rec.name, 0, sizeof rec.name);
    // The length counts 16-bit units, so it is doubled to bytes: "Fixture Main" has 12 units and
    // copies 24 bytes.
    std::memcpy(rec.name, name, std::char_traits<char16_t>::length(name) * sizeof(char16_t));
    // The pattern leaves arbitrary units in these two text fields; a zero at a fixed place ends
    // them for any code that reads them as zero-terminated text.
    rec.mid_word_chars[10] = 0;
    rec.font.name[100] = 0;
    rec.preference = preference;
    return rec;
}

// Takes the list through adding, clearing, field changes and a change of main language. It should
// end with "Fixture Main" at index 0 and "Fixture Other" at index 1, which checkFavourites relies
// on.
void setFavourites()
{
    AddAFavouriteLanguage(language(u"Fixture Main", 3, 1));
    AddAFavouriteLanguage(language(u"Fixture Other", 2, 2));
    AddAFavouriteLanguage(language(u"Fixture Gone", 2, 3));
    // Clearing the last one added leaves the indexes of the other two as they were.
    ClearAFavouriteLanguage(QStringLiteral("Fixture Gone"));
    const QString other = QStringLiteral("Fixture Other");
    // The two flags get opposite values, so setters that mix up left and right do not pass.
    SetAFavouriteLanguageAllowAtLeft(other, true);
    SetAFavouriteLanguageAllowAtRight(other, false);
    // U+2019 lies outside Latin-1, so storing these characters in one byte each would lose it.
    SetAFavouriteLanguageMidWordChars(other, QStringLiteral("'-\u2019"));
    SetAFavouriteLanguageHyphenBreaks(other, true);
    SetAFavouriteLanguageFontname(other, QStringLiteral("Noto Serif"));
    SetAFavouriteLanguageFontSize(other, 14);
    // The other becomes the main language; the first is then an available one.
    SetAFavouriteLanguagePreference(other, 3);
}

// Tests the size and order of the list first, because the record comparisons after it address the
// languages by index.
QString checkFavourites()
{
    // Three were added and one cleared. The count is exact, so a language already in the list
    // before setFavourites ran makes this fail too.
    if (GetFavouriteLanguageCount() != 2)
        return QStringLiteral("%1 languages, not 2").arg(GetFavouriteLanguageCount());
    if (GetIndexOfFavouriteLanguageName(QStringLiteral("Fixture Gone")) != -1)
        return QStringLiteral("a cleared language is still kept");
    const int other = GetIndexOfFavouriteLanguageName(QStringLiteral("Fixture Other"));
    if (other != 1 || GetFavouriteLanguageIndexOfPreferred() != 1)
        return QStringLiteral("the main language is %1, not 1").arg(other);
    Tfixed_lang_details32 main{};
    if (!GetAFavouriteLanguage(0, &main))
        return QStringLiteral("no language 0");
    // It was added with preference 3 but is expected with 2: making the other language the main
    // one must have moved it down. Every other byte still has to be that of seed 1.
    Tfixed_lang_details32 wanted = language(u"Fixture Main", 2, 1);
    if (QString diff = sameRecord(main, wanted); !diff.isEmpty())
        return QStringLiteral("language 0: ") + diff;
    Tfixed_lang_details32 rec{};
    // The result is not tested here; if nothing is read, rec stays zeroed and the comparison below
    // reports it.
    GetAFavouriteLanguage(1, &rec);
    // Starts from the record as it was added, with the new preference, and then repeats by hand
    // what each field setter should have done. Bytes not named below must still hold the pattern
    // of seed 2.
    wanted = language(u"Fixture Other", 3, 2);
    wanted.allow_at_start = 1;
    wanted.allow_at_end = 0;
    // Zeroing the field first demands that the setter also clears what the pattern left behind the
    // three new characters.
    std::memset(wanted.mid_word_chars, 0, sizeof wanted.mid_word_chars);
    std::memcpy(wanted.mid_word_chars, u"'-\u2019", 3 * sizeof(char16_t));
    wanted.hyphen_breaks = 1;
    std::memset(wanted.font.name, 0, sizeof wanted.font.name);
    // "Noto Serif" is 10 units, or 20 bytes; the rest of the field has to be zero, beyond the old
    // terminator at 100 as well.
    std::memcpy(wanted.font.name, u"Noto Serif", 10 * sizeof(char16_t));
    wanted.font.size = 14;
    if (QString diff = sameRecord(rec, wanted); !diff.isEmpty())
        return QStringLiteral("language 1: ") + diff;
    return {};
}

// Kind 2 must return the stored pattern, while kind 1 of the same tool must not be marked as in
// use, which shows that the kinds are kept apart.
QString checkLists()
{
    TLMSRLoadedRec rec{};
    GetLemmaMatchStopRelLoaded(kTool, 2, &rec);
    if (QString diff = sameRecord(rec, pattern<TLMSRLoadedRec>(7)); !diff.isEmpty())
        return diff;
    // rec still holds the pattern of kind 2 here, so a getter that writes nothing for an unused
    // kind would most likely be caught by the in_use test.
    GetLemmaMatchStopRelLoaded(kTool, 1, &rec);
    return rec.in_use == 0 ? QString() : QStringLiteral("kind 1 is in use too");
}

// The whole record, then the field setters over it.
void setConc()
{
    // Has to come first: storing the whole record after the field setters would overwrite their
    // values.
    SetConcSaveRec(pattern<TConcSettingsRec32>(8));
    // 777 needs more than one byte, so a store cut to 8 bits would come back as 9.
    SetConcSaveRecEntriesWantedPerSw(777);
    SetConcSaveRecSkipPunctuation(true);
    SetConcSaveRecColouringOptions(3);
    SetConcSaveRecDisplayOptions(5);
    SetConcSaveRecHideOptions(17);
}

QString checkConc()
{
    // Starting from the same seed makes the comparison cover the bytes around the five fields too,
    // so a field setter that writes over a neighbour fails here.
    TConcSettingsRec32 wanted = pattern<TConcSettingsRec32>(8);
    wanted.entries_wanted_per_sw = 777;
    wanted.skip_punctuation = 1;
    wanted.colouring_options = 3;
    wanted.display_options = 5;
    wanted.hide_options = 17;
    TConcSettingsRec32 rec{};
    GetConcSaveRec(&rec);
    return sameRecord(rec, wanted);
}

} // namespace

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const std::vector<SettingsPair> &SettingsPairs()
{
    // Setters run in this order, and a later entry wins where two touch one setting. LX_RECORD
    // fills the receiving record with 0xEE before the call, so a byte its getter skips is told as
    // 238, while the entries written out by hand mostly start from a zeroed record.
    static const std::vector<SettingsPair> pairs = {
        LX_VALUE(GetLogging, SetLogging, true),
        LX_VALUE(GetTheLogFilename, SetTheLogFilename, QStringLiteral("/peer/log.txt")),
        {"GetDefaultFolder", [] { SetDefaultFolder(kTool, QStringLiteral("/peer/texts")); },
         [] { return same(GetDefaultFolder(kTool), QStringLiteral("/peer/texts")); }},
        LX_VALUE(GetHelpfilename, SetHelpfilename, QStringLiteral("/peer/help.html")),
        LX_VALUE(GetLXHelpAccessMode, SetLXHelpAccessMode, 1),
        LX_VALUE(GetSystemAnsiCodePage, SetSystemAnsiCodePage, 1253),
        {"GetLemmaListSettings", [] { SetLemmaListSettings(kTool, 0x0103); },
         [] { return same(GetLemmaListSettings(kTool), std::uint32_t{0x0103}); }},
        {"GetStopListSettings", [] { SetStopListSettings(kTool, 0x01000000); },
         [] { return same(GetStopListSettings(kTool), std::uint32_t{0x01000000}); }},
        {"GetMatchListSettings",
         [] { SetMatchListSettings(kTool, pattern<TMatchListSettings108>(3)); },
         [] {
             TMatchListSettings108 rec{};
             GetMatchListSettings(kTool, &rec);
             return sameRecord(rec, pattern<TMatchListSettings108>(3));
         }},
        LX_VALUE(GetCurrentTMSStyle, SetCurrentTMSStyle, std::uint8_t{9}),
        LX_RECORD(TTextsett_rec32, GetTextSettings, SetTextSettings, 4),
        {"GetMenuItemChecked", [] { SetMenuItemChecked(46, true); },
         [] { return same(GetMenuItemChecked(46), true); }},
        {"GetMenuShortcut", [] { SetMenuShortcut(2, 0, 0x4054); },
         [] { return same(GetMenuShortcut(2, 0), std::uint16_t{0x4054}); }},
        {"GetPopupMenuTagInUse", [] { SetPopupMenuTagInUse(22); },
         [] { return same(GetPopupMenuTagInUse(22), true); }},
        LX_VALUE(GetMenuAltered, SetMenuAltered, true),
        {"GetProgressParams", [] { SetProgressParams(pattern<tProgressParams>(5)); },
         [] {
             tProgressParams rec{};
             GetProgressParams(&rec);
             return sameRecord(rec, pattern<tProgressParams>(5));
         }},
        {"GetTemp2Longint", [] { SetTemp2Longint(12, 34); },
         [] {
             std::int32_t n = 0;
             std::int32_t outOf = 0;
             GetTemp2Longint(&n, &outOf);
             // Folds both numbers into one comparison: 12 * 100 + 34 is 1234, while swapped values
             // would give 3412.
             return same(n * 100 + outOf, 1234);
         }},

        LX_VALUE(GetTagsWanted, SetTagsWanted, 3),
        LX_VALUE(GetTagsExcludeWanted, SetTagsExcludeWanted, 4),
        LX_VALUE(GetTagsTranslateWanted, SetTagsTranslateWanted, 5),
        LX_VALUE(GetTagModified, SetTagModified, true),
        LX_VALUE(GetTagsExcludeModified, SetTagsExcludeModified, true),
        LX_VALUE(GetTagTranslateModified, SetTagTranslateModified, true),
        LX_VALUE(GetTagPreferences, SetTagPreferences, std::uint8_t{1}),
        LX_VALUE(GetIgnoreTagsSpan, SetIgnoreTagsSpan, 4321),
        LX_VALUE(GetTextSelectingWithin, SetTextSelectingWithin, true),
        LX_VALUE(GetCutStartOfTextLine, SetCutStartOfTextLine, -2),
        {"GetTextSelectWithinContext",
         [] {
             // 1 and 28 are the two ends of the range tried, with different seeds so that contexts
             // sharing one slot do not pass.
             SetTextSelectWithinContext(1, pattern<Ttext_select_W_WITHIN>(11));
             SetTextSelectWithinContext(28, pattern<Ttext_select_W_WITHIN>(12));
         },
         [] {
             Ttext_select_W_WITHIN first{};
             Ttext_select_W_WITHIN last{};
             // Filled beforehand on purpose: for index 29 the getter must zero the record, and one
             // that merely returns would leave the pattern and fail.
             Ttext_select_W_WITHIN outside = pattern<Ttext_select_W_WITHIN>(13);
             GetTextSelectWithinContext(1, &first);
             GetTextSelectWithinContext(28, &last);
             GetTextSelectWithinContext(29, &outside);
             // The three answers are joined without a separator, and the result is empty only when
             // all of them match.
             return sameRecord(first, pattern<Ttext_select_W_WITHIN>(11)) +
                    sameRecord(last, pattern<Ttext_select_W_WITHIN>(12)) +
                    sameRecord(outside, Ttext_select_W_WITHIN{});
         }},
        LX_VALUE(GetEndOfDocHeader, SetEndOfDocHeader, QStringLiteral("</teiHeader>")),
        LX_VALUE(GetTimesEndOfTextHeaderCut, SetTimesEndOfTextHeaderCut, 17),
        {"IncTimesEndOfTextHeaderCut",
         [] {
             // Shares its value with the pair above: ends at the same 17.
             SetTimesEndOfTextHeaderCut(15);
             // All setters run before the first check, so ending at anything but 17 would make the
             // earlier pair for this setting fail as well.
             IncTimesEndOfTextHeaderCut();
             IncTimesEndOfTextHeaderCut();
         },
         [] { return same(GetTimesEndOfTextHeaderCut(), 17); }},
        LX_VALUE(GetTextSelectingBetween, SetTextSelectingBetween, true),
        LX_VALUE(GetConvertTextFileOptions, SetConvertTextFileOptions, std::uint8_t{5}),
        LX_VALUE(GetConcContextWordMarker, SetConcContextWordMarker, QStringLiteral("[cw]")),
        LX_VALUE(GetConcSearchWordMarker, SetConcSearchWordMarker, QStringLiteral("<sw>")),
        {"NewChoiceOfTextFiles", [] { SetNewChoiceOfTextFiles(true, true); },
         []() -> QString {
             // The one setter takes both flags, and each has its own getter, so both are asked.
             return GetNewChoiceOfTextFiles() && GetNewChoiceOfTextFilesToldTools()
                        ? QString()
                        : QStringLiteral("not both set");
         }},
        {"GetTextSelectBetweenContext",
         [] {
             SetTextSelectBetweenContext(1, pattern<Ttext_select_W_WITHIN>(21));
             SetTextSelectBetweenContext(15, pattern<Ttext_select_W_WITHIN>(22));
             // Index 16 is one past the last that is kept: this store must be ignored, and reading
             // 16 must give a zeroed record.
             SetTextSelectBetweenContext(16, pattern<Ttext_select_W_WITHIN>(23));
         },
         [] {
             Ttext_select_W_WITHIN first{};
             Ttext_select_W_WITHIN last{};
             // Seed 24 differs from the 23 stored above, so the failure text tells the cases
             // apart: "byte 0 is 23" means the store was accepted, "byte 0 is 24" that the getter
             // left the record alone.
             Ttext_select_W_WITHIN outside = pattern<Ttext_select_W_WITHIN>(24);
             GetTextSelectBetweenContext(1, &first);
             GetTextSelectBetweenContext(15, &last);
             GetTextSelectBetweenContext(16, &outside);
             return sameRecord(first, pattern<Ttext_select_W_WITHIN>(21)) +
                    sameRecord(last, pattern<Ttext_select_W_WITHIN>(22)) +
                    sameRecord(outside, Ttext_select_W_WITHIN{});
         }},
        {"GetLemmaMatchStopRelFilename",
         [] { SetLemmaMatchStopRelFilename(kTool, 2, QStringLiteral("/peer/stop.txt")); },
         [] {
             if (QString diff = same(GetLemmaMatchStopRelFilename(kTool, 2, false),
                                     QStringLiteral("/peer/stop.txt"));
                 !diff.isEmpty())
                 return diff;
             // Reached only when kind 2 matched. The table names no file for kind 1, so it must
             // come back empty and not with the name of kind 2.
             return same(GetLemmaMatchStopRelFilename(kTool, 1, true), QString());
         }},
        {"GetVersionInfo", [] { SetVersionInfo(QStringLiteral("8.0 peer")); },
         [] { return same(GetVersionInfo(), QStringLiteral("8.0 peer")); }},
        {"GetLemmaMatchStopRelLoaded",
         [] { SetLemmaMatchStopRelLoaded(kTool, 2, pattern<TLMSRLoadedRec>(7)); }, checkLists},
        {"GetConcSaveRec and its field setters", setConc, checkConc},
        LX_VALUE(GetShouldColourPercentages, SetShouldColourPercentages, true),
        {"GetAPercentageColour", [] { SetAPercentageColour(42, QColor(0x12, 0x34, 0x56)); },
         [] {
             // QColor::name() gives lower-case #rrggbb, so the expected texts must be lower case
             // too. The three channels differ, which exposes a swapped order, and the neighbour
             // 43, which was not set, must still have its default colour.
             return same(GetAPercentageColour(42).name(), QStringLiteral("#123456")) +
                    same(GetAPercentageColour(43).name(), QStringLiteral("#ff9191"));
         }},
        {"GetSalientaSettings",
         [] { SetSalientaSettings(kOtherTool, pattern<TLX_salienta_settings_type32>(9)); },
         [] {
             TLX_salienta_settings_type32 rec{};
             GetSalientaSettings(kOtherTool, &rec);
             return sameRecord(rec, pattern<TLX_salienta_settings_type32>(9));
         }},
        LX_RECORD(TSalienta_Database_settings, GetSalientaDatabaseSettings,
                  SetSalientaDatabaseSettings, 10),
        LX_RECORD(TTimelineSettings, GetTimeLineSettings, SetTimeLineSettings, 11),
        LX_RECORD(TTimelineOrPlotMainSortPreferencesRec, GetTimeLineOrPlotSortPreferences,
                  SetTimeLineOrPlotSortPreferences, 12),
        LX_RECORD(TGeneralPlotSettings, GetPlotSettings, SetPlotSettings, 13),
        LX_RECORD(TRulerPlotWordCloudFeatures, GetRulerPlotWordCloudFeatures,
                  SetRulerPlotWordCloudFeatures, 14),
        LX_RECORD(TCollocateScriptSettings, GetCollocateScriptSettings, SetCollocateScriptSettings,
                  15),
        LX_RECORD(TConcgramMutualChecks, GetConcgramMutualChecks, SetConcgramMutualChecks, 16),
        LX_VALUE(GetFastMinimalProcessing, SetFastMinimalProcessing, true),
        LX_VALUE(GetRandomising, SetRandomising, true),
        LX_VALUE(GetRandomRange, SetRandomRange, std::uint16_t(40000)),
        LX_VALUE(GetRemoveDuplicatesAutomatically, SetRemoveDuplicatesAutomatically, true),
        LX_VALUE(GetSaveFilenamesAfterProcessing, SetSaveFilenamesAfterProcessing, true),
        LX_VALUE(GetDisplayWordsPerMillion, SetDisplayWordsPerMillion, true),
        {"GetCarryoutProcedureTagBoolean", [] { SetCarryoutProcedureTagBoolean(58, true); },
         [] {
             // The neighbouring tag 57 must stay false, so a setter that writes to the wrong index
             // or to all of them is caught.
             return same(GetCarryoutProcedureTagBoolean(58), true) +
                    same(GetCarryoutProcedureTagBoolean(57), false);
         }},
        {"GetUseUserFilter", [] { SetUseUserFilter(1, true); },
         [] { return same(GetUseUserFilter(1), true) + same(GetUseUserFilter(0), false); }},
        LX_VALUE(GetUserDLLFileName, SetUserDLLFileName, QStringLiteral("/peer/filter.so")),
        LX_VALUE(GetCutLowerCaseWordsFromVocablers, SetCutLowerCaseWordsFromVocablers, true),
        LX_VALUE(GetExactWordLength, SetExactWordLength, true),
        LX_VALUE(GetLemmaHeadWordFreqOnly, SetLemmaHeadWordFreqOnly, true),
        LX_VALUE(GetLemmaOmitHeadWordInVocabler, SetLemmaOmitHeadWordInVocabler, true),
        LX_VALUE(GetNoPromptAfterSort, SetNoPromptAfterSort, true),
        LX_VALUE(GetHasCustomDeadKeyList, SetHasCustomDeadKeyList, true),
        LX_VALUE(GetKeyboardChoice, SetKeyboardChoice, 2),
        LX_VALUE(GetOpenAndSaveDialogOption, SetOpenAndSaveDialogOption, 1),
        {"GetDefaultColumnVisible", [] { SetDefaultColumnVisible(5, 3, false); },
         [] {
             // False is stored because true is the default: column 2 of the same list, left unset,
             // must still be visible.
             return same(GetDefaultColumnVisible(5, 3), false) +
                    same(GetDefaultColumnVisible(5, 2), true);
         }},
        {"GetBaseHeadingsWidth", [] { SetBaseHeadingsWidth(kTool, 222); },
         [] { return same(GetBaseHeadingsWidth(kTool), 222); }},
        LX_RECORD(TPrinterPrefs, GetPrinterPrefs, SetPrinterPrefs, 15),
        LX_RECORD(TPrinterRec, GetPrinterRec, SetPrinterRec, 16),
        LX_RECORD(TVocabler_settings_rec, GetVocablerSettings, SetVocablerSettings, 17),
        LX_RECORD(TVocablerIndexSettings, GetVocablerIndexSettings, SetVocablerIndexSettings, 18),
        LX_RECORD(TMovingWindowSettings, GetMovingWindowSettings, SetMovingWindowSettings, 19),
        LX_RECORD(TDetConsistSettings, GetDetailedConsistencySettings,
                  SetDetailedConsistencySettings, 20),
        LX_VALUE(GetVocablerDispersionDivisions, SetVocablerDispersionDivisions, 12),
        LX_VALUE(GetVocablerClusterTag, SetVocablerClusterTag, QStringLiteral("<mwu>")),
        {"GetLastMainToolFileName",
         [] { SetLastMainToolFileName(kTool, QStringLiteral("/peer/last.lst")); },
         [] { return same(GetLastMainToolFileName(kTool), QStringLiteral("/peer/last.lst")); }},
        {"GetLastOpenedFolder", [] { SetLastOpenedFolder(kTool, QStringLiteral("/peer/opened")); },
         [] { return same(GetLastOpenedFolder(kTool), QStringLiteral("/peer/opened")); }},
        {"GetSettingsAlteredByTool", [] { SetSettingsAlteredByTool(kTool, true); },
         [] {
             // The flag belongs to one tool, so setting it for kTool must not show for the other.
             return same(GetSettingsAlteredByTool(kTool), true) +
                    same(GetSettingsAlteredByTool(kOtherTool), false);
         }},
        {"favourite languages", setFavourites, checkFavourites},
        // Word-handling colours of a style.
        {"GetAllWordHandling1ColourRecsOfStyle",
         [] { SetAllWordHandling1ColourRecsOfStyle(4, pattern<TWordHandling1ColourRecs>(21)); },
         [] {
             TWordHandling1ColourRecs got{};
             GetAllWordHandling1ColourRecsOfStyle(4, &got);
             // Style 5 is not set by this entry and must still answer StyleOwn, which shows that
             // style 4 was changed alone.
             TWordHandling1ColourRecs other{};
             GetAllWordHandling1ColourRecsOfStyle(5, &other);
             return sameRecord(got, pattern<TWordHandling1ColourRecs>(21)) +
                    same(other.colour[0], lxwordcolour::StyleOwn);
         }},
        {"GetAllWordHandling4ColourRecsOfStyle",
         [] { SetAllWordHandling4ColourRecsOfStyle(12, pattern<TWordHandling4ColourRecs>(22)); },
         [] {
             TWordHandling4ColourRecs got{};
             GetAllWordHandling4ColourRecsOfStyle(12, &got);
             // The whole record must match, and the getter for a single colour must agree with its
             // element [0][2]. Index 8 must give StyleOwn even though the whole record of style 12
             // was set.
             return sameRecord(got, pattern<TWordHandling4ColourRecs>(22)) +
                    same(GetWordHandling4Colour(12, 0, 2),
                         pattern<TWordHandling4ColourRecs>(22).colour[0][2]) +
                    same(GetWordHandling4Colour(12, 8, 0), lxwordcolour::StyleOwn);
         }},
    };
    return pairs;
}

#undef LX_RECORD
#undef LX_VALUE

// Stores every value in table order and reports nothing; a setter that has no effect shows only in
// CheckSettingsTable.
void ApplySettingsTable()
{
    for (const SettingsPair &pair : SettingsPairs())
        pair.set();
}

// Goes through the whole table instead of stopping at the first mismatch, so one run tells every
// setting that differs. A line reads like "GetRandomRange: 0, not 40000"; an empty list means that
// all values came back.
QStringList CheckSettingsTable()
{
    QStringList failures;
    for (const SettingsPair &pair : SettingsPairs()) {
        const QString diff = pair.check();
        if (!diff.isEmpty())
            failures << QString::fromLatin1(pair.name) + QStringLiteral(": ") + diff;
    }
    return failures;
}

} // namespace lxtest
