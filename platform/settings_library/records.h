#pragma once

// Byte-exact records of the settings library: packed, little-endian, sizes checked. Fields that
// other parts of the suite read or write have names; every other byte is reserved and carried
// unchanged. Records that hold wider fields are aligned as a whole, so that each such field,
// lying at an offset that suits its width, may be read through a reference.

#include <bit>
#include <cstddef>
#include <cstdint>

static_assert(std::endian::native == std::endian::little,
              "the records are laid out as little-endian bytes");

#pragma pack(push, 1)

// The fields of the progress state. The messages are UTF-16, zero-terminated, at most 200
// characters.
struct alignas(4) tProgressFields
{
    std::int32_t reserved0;
    std::int32_t this_percent;
    std::int32_t overall_percent;
    std::int32_t centre_x;
    std::int32_t centre_y;
    std::int32_t reserved20;
    std::int32_t running_words;
    char16_t short_message[201];
    char16_t long_message[201];
};
static_assert(sizeof(tProgressFields) == 832);
static_assert(offsetof(tProgressFields, this_percent) == 4);
static_assert(offsetof(tProgressFields, overall_percent) == 8);
static_assert(offsetof(tProgressFields, centre_x) == 12);
static_assert(offsetof(tProgressFields, centre_y) == 16);
static_assert(offsetof(tProgressFields, running_words) == 24);
static_assert(offsetof(tProgressFields, short_message) == 28);
static_assert(offsetof(tProgressFields, long_message) == 430);

#pragma pack(pop)

// The progress state handed to the controller (832 bytes), as raw bytes or by field. (Not
// packed itself: both members are 832 bytes, so nothing is padded.)
struct alignas(4) tProgressParams
{
    union {
        std::uint8_t bytes[832];
        tProgressFields fields;
    };
};
static_assert(sizeof(tProgressParams) == 832);
static_assert(alignof(tProgressParams) == 4);
static_assert(offsetof(tProgressParams, fields) == 0);

#pragma pack(push, 1)

// Match-list settings of a tool (108 bytes); byte 104: match list on.
struct TMatchListSettings108
{
    std::uint8_t reserved[104];
    std::uint8_t match_list_on;
    std::uint8_t reserved2[3];
};
static_assert(sizeof(TMatchListSettings108) == 108);
static_assert(offsetof(TMatchListSettings108, match_list_on) == 104);

// A language's font: character set, point size, UTF-16 name (zero-terminated, up to 100
// characters) (204 bytes).
struct alignas(2) TLangFont204
{
    std::uint8_t charset;
    std::uint8_t size;
    char16_t name[101];
};
static_assert(sizeof(TLangFont204) == 204);

// The language record that begins the text settings and that is kept per favourite language
// (1,040 bytes). Texts are UTF-16 and zero-terminated.
struct alignas(4) Tfixed_lang_details32
{
    // The mid-word characters may also end a word.
    std::uint8_t allow_at_end;
    // The mid-word characters may also start a word.
    std::uint8_t allow_at_start;
    // Set to 1 when the text settings are saved with a result.
    std::uint8_t saved;
    // 3 the main language, 2 an available language, other values none.
    std::uint8_t preference;
    // The locale (LCID).
    std::int32_t lcid;
    std::uint8_t reserved8[37];
    // Hyphens separate words (0: the hyphen counts as a mid-word character).
    std::uint8_t hyphen_breaks;
    // The Windows code page of 8-bit texts in this language.
    std::uint16_t code_page;
    std::uint8_t reserved48[2];
    // Symbols treated as characters inside words: up to 10, zero-terminated.
    char16_t mid_word_chars[11];
    std::uint8_t reserved72[258];
    TLangFont204 font;
    std::uint8_t reserved534[402];
    // The language's name: up to 50 characters, zero-terminated.
    char16_t name[51];
    std::uint8_t reserved1038[2];
};
static_assert(sizeof(Tfixed_lang_details32) == 1040);
static_assert(offsetof(Tfixed_lang_details32, allow_at_end) == 0);
static_assert(offsetof(Tfixed_lang_details32, allow_at_start) == 1);
static_assert(offsetof(Tfixed_lang_details32, saved) == 2);
static_assert(offsetof(Tfixed_lang_details32, lcid) == 4);
static_assert(offsetof(Tfixed_lang_details32, hyphen_breaks) == 45);
static_assert(offsetof(Tfixed_lang_details32, code_page) == 46);
static_assert(offsetof(Tfixed_lang_details32, mid_word_chars) == 50);
static_assert(offsetof(Tfixed_lang_details32, font) == 330);
static_assert(offsetof(Tfixed_lang_details32, font) + offsetof(TLangFont204, size) == 331);
static_assert(offsetof(Tfixed_lang_details32, font) + offsetof(TLangFont204, name) == 332);
static_assert(offsetof(Tfixed_lang_details32, name) == 936);

// Tags whose text is ignored: six opening and six closing UTF-16 characters; a zero opening
// character ends the list (24 bytes).
struct alignas(2) TIgnore_tag
{
    char16_t opening[6];
    char16_t closing[6];
};
static_assert(sizeof(TIgnore_tag) == 24);

// A text-segment marker of the text settings (204 bytes): up to 100 UTF-16 characters of
// marker text and the "automatic" flag.
struct alignas(2) TTextSegmentMarker204
{
    char16_t text[100];
    std::uint8_t reserved200;
    std::uint8_t auto_process;
    std::uint8_t reserved202[2];
};
static_assert(sizeof(TTextSegmentMarker204) == 204);
static_assert(offsetof(TTextSegmentMarker204, auto_process) == 201);

// The current text settings (3,028 bytes); the first 1,040 bytes are the language record.
struct alignas(4) TTextsett_rec32
{
    Tfixed_lang_details32 lang;
    // Word-list tag treatment, 0 to 3 (also read as the affix flag).
    std::uint8_t vocabler_tag_treatment;
    // 8-bit texts are put into UTF-16.
    std::uint8_t unicode_conversion;
    std::uint8_t reserved1042;
    // The flag handed to the routine for characters inside numbers.
    std::uint8_t number_middle_chars;
    std::uint8_t reserved1044[2];
    // Tags to ignore are in force.
    std::uint8_t tags_to_ignore_on;
    // Numbers count as words (0: a word with a digit becomes "#").
    std::uint8_t numbers_included;
    TIgnore_tag ignore_tags;
    // Markers of the text-segment kinds 14 to 21.
    TTextSegmentMarker204 segment_markers[8];
    // The largest number of texts; 0 or below: no limit.
    std::int32_t max_texts;
    std::uint8_t tag_display;
    std::uint8_t reserved2709[3];
    // The concordance tag handling; its first byte is the concordance tag mode.
    std::uint8_t kwicker_tag_handling[3028 - 2712];
};
static_assert(sizeof(TTextsett_rec32) == 3028);
static_assert(alignof(TTextsett_rec32) == 4);
static_assert(offsetof(TTextsett_rec32, lang) == 0);
static_assert(offsetof(TTextsett_rec32, vocabler_tag_treatment) == 1040);
static_assert(offsetof(TTextsett_rec32, unicode_conversion) == 1041);
static_assert(offsetof(TTextsett_rec32, number_middle_chars) == 1043);
static_assert(offsetof(TTextsett_rec32, tags_to_ignore_on) == 1046);
static_assert(offsetof(TTextsett_rec32, numbers_included) == 1047);
static_assert(offsetof(TTextsett_rec32, ignore_tags) == 1048);
static_assert(offsetof(TTextsett_rec32, ignore_tags) + offsetof(TIgnore_tag, closing) == 1060);
static_assert(offsetof(TTextsett_rec32, segment_markers) == 1072);
static_assert(offsetof(TTextsett_rec32, max_texts) == 2704);
static_assert(offsetof(TTextsett_rec32, tag_display) == 2708);
static_assert(offsetof(TTextsett_rec32, kwicker_tag_handling) == 2712);

// The check states of the menu tags 0 to 224 (1 checked, 0 not) (225 bytes).
struct TMenuCheckStates225
{
    std::uint8_t checked[225];
};
static_assert(sizeof(TMenuCheckStates225) == 225);

// The shortcuts of the menu tags 0 to 224 (225 16-bit words: virtual-key code plus Shift 8192,
// Ctrl 16384, Alt 32768; 0 none) (450 bytes).
struct alignas(2) TMenuShortcuts225
{
    std::uint16_t shortcut[225];
};
static_assert(sizeof(TMenuShortcuts225) == 450);

#pragma pack(pop)

#pragma pack(push, 1)

// A colour as 0x00RRGGBB (QRgb without alpha).
using TLXColour = std::uint32_t;

// The concordance settings (2,580 bytes). Texts are UTF-16 and zero-terminated.
struct alignas(4) TConcSettingsRec32
{
    char16_t search_word[81];
    char16_t exclusion_words[81];
    std::uint8_t reserved324[162];
    char16_t context_words[81];
    std::int32_t entries_wanted_per_sw;
    std::int32_t n_lines;
    std::int32_t merge_count;
    std::int32_t running_words;
    std::uint8_t reserved664[4];
    // Positive: that many words to the right; negative: to the left; 0: the context horizons.
    std::int32_t context_horizon;
    std::uint8_t reserved672[1032];
    std::int16_t collocate_horizons[2];
    std::int16_t context_horizons[2];
    std::uint8_t reserved1712[2];
    std::int16_t cluster_window_left;
    std::int16_t cluster_window_right;
    std::uint8_t reserved1718[5];
    std::uint8_t plot_computed;
    std::uint8_t clusters_computed;
    std::uint8_t patterns_computed;
    std::uint8_t collocates_computed;
    std::uint8_t reserved1727[2];
    std::uint8_t collocate_associations_computed;
    std::uint8_t reserved1730;
    std::uint8_t stop_list_in_use;
    std::uint8_t reserved1732;
    std::uint8_t blanking;
    std::uint8_t reserved1734;
    std::uint8_t exclusion_words_in_use;
    std::uint8_t context_words_in_use;
    std::uint8_t collocates_stop_at;
    std::uint8_t min_collocate_length;
    std::uint8_t sw_padded;
    std::uint16_t characters_to_save_on_disk;
    std::uint16_t min_collocate_frequency;
    // A set over 0..4.
    std::uint8_t display_options;
    std::uint8_t sort_systems[3];
    std::uint8_t reserved1748[9];
    // The barrier level at which context windows stop (0: none).
    std::uint8_t context_barrier_level;
    std::int16_t min_cluster_length;
    std::int16_t max_cluster_length;
    std::uint8_t reserved1762;
    std::uint8_t saved_layout_level;
    std::uint8_t reserved1764;
    std::uint8_t min_collocate_texts;
    // A set over 0..4.
    std::uint8_t hide_options;
    std::uint8_t reserved1767;
    std::uint8_t show_full_filename_path;
    std::uint8_t skip_punctuation;
    std::uint8_t reserved1770[2];
    std::int32_t tag_distance;
    std::uint8_t reserved1776[2];
    std::uint8_t case_sensitive;
    std::uint8_t timeline_computed;
    std::uint8_t reserved1780;
    std::uint8_t tags_promote_mode;
    std::uint8_t plot_row_order;
    std::uint8_t lines_own_paired_tag_flag;
    // Negative: off.
    std::int32_t allowed_last_word_gap;
    std::uint8_t reserved1788[4];
    // A set over 0..2.
    std::uint8_t colouring_options;
    std::uint8_t reserved1793[787];
};
static_assert(sizeof(TConcSettingsRec32) == 2580);
static_assert(alignof(TConcSettingsRec32) == 4);
static_assert(offsetof(TConcSettingsRec32, exclusion_words) == 162);
static_assert(offsetof(TConcSettingsRec32, context_words) == 486);
static_assert(offsetof(TConcSettingsRec32, entries_wanted_per_sw) == 648);
static_assert(offsetof(TConcSettingsRec32, n_lines) == 652);
static_assert(offsetof(TConcSettingsRec32, merge_count) == 656);
static_assert(offsetof(TConcSettingsRec32, running_words) == 660);
static_assert(offsetof(TConcSettingsRec32, context_horizon) == 668);
static_assert(offsetof(TConcSettingsRec32, collocate_horizons) == 1704);
static_assert(offsetof(TConcSettingsRec32, context_horizons) == 1708);
static_assert(offsetof(TConcSettingsRec32, cluster_window_left) == 1714);
static_assert(offsetof(TConcSettingsRec32, cluster_window_right) == 1716);
static_assert(offsetof(TConcSettingsRec32, plot_computed) == 1723);
static_assert(offsetof(TConcSettingsRec32, clusters_computed) == 1724);
static_assert(offsetof(TConcSettingsRec32, patterns_computed) == 1725);
static_assert(offsetof(TConcSettingsRec32, collocates_computed) == 1726);
static_assert(offsetof(TConcSettingsRec32, collocate_associations_computed) == 1729);
static_assert(offsetof(TConcSettingsRec32, stop_list_in_use) == 1731);
static_assert(offsetof(TConcSettingsRec32, blanking) == 1733);
static_assert(offsetof(TConcSettingsRec32, exclusion_words_in_use) == 1735);
static_assert(offsetof(TConcSettingsRec32, context_words_in_use) == 1736);
static_assert(offsetof(TConcSettingsRec32, collocates_stop_at) == 1737);
static_assert(offsetof(TConcSettingsRec32, min_collocate_length) == 1738);
static_assert(offsetof(TConcSettingsRec32, sw_padded) == 1739);
static_assert(offsetof(TConcSettingsRec32, characters_to_save_on_disk) == 1740);
static_assert(offsetof(TConcSettingsRec32, min_collocate_frequency) == 1742);
static_assert(offsetof(TConcSettingsRec32, display_options) == 1744);
static_assert(offsetof(TConcSettingsRec32, sort_systems) == 1745);
static_assert(offsetof(TConcSettingsRec32, context_barrier_level) == 1757);
static_assert(offsetof(TConcSettingsRec32, min_cluster_length) == 1758);
static_assert(offsetof(TConcSettingsRec32, max_cluster_length) == 1760);
static_assert(offsetof(TConcSettingsRec32, saved_layout_level) == 1763);
static_assert(offsetof(TConcSettingsRec32, min_collocate_texts) == 1765);
static_assert(offsetof(TConcSettingsRec32, hide_options) == 1766);
static_assert(offsetof(TConcSettingsRec32, show_full_filename_path) == 1768);
static_assert(offsetof(TConcSettingsRec32, skip_punctuation) == 1769);
static_assert(offsetof(TConcSettingsRec32, tag_distance) == 1772);
static_assert(offsetof(TConcSettingsRec32, case_sensitive) == 1778);
static_assert(offsetof(TConcSettingsRec32, timeline_computed) == 1779);
static_assert(offsetof(TConcSettingsRec32, tags_promote_mode) == 1781);
static_assert(offsetof(TConcSettingsRec32, plot_row_order) == 1782);
static_assert(offsetof(TConcSettingsRec32, lines_own_paired_tag_flag) == 1783);
static_assert(offsetof(TConcSettingsRec32, allowed_last_word_gap) == 1784);
static_assert(offsetof(TConcSettingsRec32, colouring_options) == 1792);

// The word-list tool's settings (24 bytes). Bytes without a name are carried unchanged.
struct TVocabler_settings_rec
{
    std::int16_t sttr_basis; // running words in one chunk of the standardised type/token ratio
    std::int16_t min_texts;  // a word must occur in at least this many texts
    std::uint8_t reserved4[12];
    std::int32_t max_freq;        // largest frequency of a word
    std::uint8_t case_sensitive;  // words keep their case; 0: text is capitalised first
    std::uint8_t min_freq;        // smallest frequency of a word
    std::uint8_t min_word_length; // in characters
    std::uint8_t max_word_length; // in characters
};
static_assert(sizeof(TVocabler_settings_rec) == 24);
static_assert(offsetof(TVocabler_settings_rec, min_texts) == 2);
static_assert(offsetof(TVocabler_settings_rec, max_freq) == 16);
static_assert(offsetof(TVocabler_settings_rec, case_sensitive) == 20);
static_assert(offsetof(TVocabler_settings_rec, min_freq) == 21);
static_assert(offsetof(TVocabler_settings_rec, min_word_length) == 22);
static_assert(offsetof(TVocabler_settings_rec, max_word_length) == 23);

// The word-list index settings (3,352 bytes), by the offsets of lxindexsett.
struct TVocablerIndexSettings
{
    std::uint8_t bytes[3352];
};
static_assert(sizeof(TVocablerIndexSettings) == 3352);

// The key-words settings (2,664 bytes), by the offsets of lxsalsett.
struct TLX_salienta_settings_type32
{
    std::uint8_t bytes[2664];
};
static_assert(sizeof(TLX_salienta_settings_type32) == 2664);

// The key-word database settings (68 bytes).
struct alignas(4) TSalienta_Database_settings
{
    std::int32_t n_texts;
    // Texts in which a word must be key to become a key-key word.
    std::int32_t min_texts_key_key;
    // Shared texts for an associate to count.
    std::int32_t min_shared_texts;
    // Key words a key-word list must have to be added.
    std::int32_t min_key_words_per_text;
    // Associate statistic, 0 to 10.
    std::uint8_t associate_statistic;
    std::uint8_t related_clusters;
    std::uint8_t reserved18[2];
    float min_associate_strength;
    std::int32_t n_cluster_links;
    std::int32_t min_overlap_percent;
    std::int32_t max_follow_ups;
    std::int32_t max_associates;
    std::uint8_t reserved40[28];
};
static_assert(sizeof(TSalienta_Database_settings) == 68);
static_assert(offsetof(TSalienta_Database_settings, min_texts_key_key) == 4);
static_assert(offsetof(TSalienta_Database_settings, min_shared_texts) == 8);
static_assert(offsetof(TSalienta_Database_settings, min_key_words_per_text) == 12);
static_assert(offsetof(TSalienta_Database_settings, associate_statistic) == 16);
static_assert(offsetof(TSalienta_Database_settings, related_clusters) == 17);
static_assert(offsetof(TSalienta_Database_settings, min_associate_strength) == 20);
static_assert(offsetof(TSalienta_Database_settings, n_cluster_links) == 24);
static_assert(offsetof(TSalienta_Database_settings, min_overlap_percent) == 28);
static_assert(offsetof(TSalienta_Database_settings, max_follow_ups) == 32);
static_assert(offsetof(TSalienta_Database_settings, max_associates) == 36);

// Plot settings (60 bytes), by the offsets of lxplotsett.
struct TGeneralPlotSettings
{
    std::uint8_t bytes[60];
};
static_assert(sizeof(TGeneralPlotSettings) == 60);

// The timeline settings (48 bytes).
struct alignas(4) TTimelineSettings
{
    std::uint8_t period_unit;
    // Which timeline headings to use.
    std::uint8_t timeline_choice;
    std::uint8_t reserved2[2];
    // Periods with a score above 0 a word needs for its percentage and rate cells.
    std::int16_t min_periods;
    std::uint8_t reserved6[2];
    // The least overall rate per 1,000 words a word needs for them.
    float min_rate;
    // 0: the timeline is not computed.
    std::uint8_t compute;
    std::uint8_t reserved13[35];
};
static_assert(sizeof(TTimelineSettings) == 48);
static_assert(offsetof(TTimelineSettings, timeline_choice) == 1);
static_assert(offsetof(TTimelineSettings, min_periods) == 4);
static_assert(offsetof(TTimelineSettings, min_rate) == 8);
static_assert(offsetof(TTimelineSettings, compute) == 12);

// Sort preferences shared by timelines and plots (196 bytes).
struct alignas(4) TTimelineOrPlotMainSortPreferencesRec
{
    std::uint8_t reserved0[164];
    // Five chosen segments (indexes from 0; -1: none).
    std::int32_t segments[5];
    std::uint8_t reserved184[9];
    // The timeline sort value.
    std::uint8_t timeline_sort;
    std::uint8_t reserved194[2];
};
static_assert(sizeof(TTimelineOrPlotMainSortPreferencesRec) == 196);
static_assert(offsetof(TTimelineOrPlotMainSortPreferencesRec, segments) == 164);
static_assert(offsetof(TTimelineOrPlotMainSortPreferencesRec, timeline_sort) == 193);

// The moving-window settings (16 bytes).
struct alignas(4) TMovingWindowSettings
{
    std::int32_t window_size;
    // The number of top words handed to the index.
    std::int32_t word_count;
    std::int32_t step;
    std::int32_t min_freq; // words less frequent in a window are left out of it
};
static_assert(sizeof(TMovingWindowSettings) == 16);
static_assert(offsetof(TMovingWindowSettings, word_count) == 4);

// The detailed-consistency settings (56 bytes).
struct alignas(4) TDetConsistSettings
{
    std::int32_t n_files;
    // Count texts instead of frequencies.
    std::uint8_t count_texts;
    std::uint8_t reserved5[7];
    std::int32_t min_overall_frequency;
    std::int32_t min_individual_frequency;
    std::int32_t min_word_lists;
    std::uint8_t reserved24[32];
};
static_assert(sizeof(TDetConsistSettings) == 56);
static_assert(offsetof(TDetConsistSettings, count_texts) == 4);
static_assert(offsetof(TDetConsistSettings, min_overall_frequency) == 12);
static_assert(offsetof(TDetConsistSettings, min_individual_frequency) == 16);
static_assert(offsetof(TDetConsistSettings, min_word_lists) == 20);

// Features of rulers, plots and word clouds (16 bytes).
struct alignas(4) TRulerPlotWordCloudFeatures
{
    // Divisions of a ruler or plot.
    std::int32_t divisions;
    TLXColour ruler_colour;
    std::int32_t cloud_words;
    std::int32_t reserved12;
};
static_assert(sizeof(TRulerPlotWordCloudFeatures) == 16);

// The limits of a collocate script run over a word list (40 bytes), each pair a largest and a
// smallest value, bounds included: the word's length in characters, its frequency and its number
// of texts, a collocate's frequency and the number of collocates of a word.
struct alignas(4) TCollocateScriptSettings
{
    std::int32_t max_word_length;
    std::int32_t min_word_length;
    std::int32_t max_word_frequency;
    std::int32_t min_word_frequency;
    std::int32_t max_texts;
    std::int32_t min_texts;
    std::int32_t max_collocate_frequency;
    std::int32_t min_collocate_frequency;
    std::int32_t max_collocates;
    std::int32_t min_collocates;
};
static_assert(sizeof(TCollocateScriptSettings) == 40);
static_assert(offsetof(TCollocateScriptSettings, max_texts) == 16);
static_assert(offsetof(TCollocateScriptSettings, min_collocates) == 36);

// The thresholds that a collocate's eleven association measures must pass (64 bytes): measure k
// is tested when checked[k] is not 0, and passes when it reaches minimum[k]. With
// one_measure_suffices set, one passing measure is enough; otherwise every tested one must pass.
struct alignas(4) TConcgramMutualChecks
{
    std::uint8_t checked[11];
    std::uint8_t one_measure_suffices;
    float minimum[11];
    std::uint8_t reserved56[8];
};
static_assert(sizeof(TConcgramMutualChecks) == 64);
static_assert(offsetof(TConcgramMutualChecks, minimum) == 12);

// The colours a grid gives the kinds of words, one record of each form per style (0 to 12).
// Kinds: 0 ordinary words, 1 search words, 2 tags, 3 deleted entries, 4 matched entries,
// 5 joined lemmas, 6 the set column, 7 stop-listed words. Each colour is 0x00BBGGRR, or
// lxwordcolour::StyleOwn for the style's own colour.
namespace lxwordcolour {
inline constexpr int Kinds = 8;
inline constexpr int Parts = 4;
inline constexpr std::int32_t StyleOwn = -1;
} // namespace lxwordcolour

// One colour a kind: the colour of the kind's words (32 bytes).
struct alignas(4) TWordHandling1ColourRecs
{
    std::int32_t colour[lxwordcolour::Kinds];
};
static_assert(sizeof(TWordHandling1ColourRecs) == 32);

// Four colours a kind: [kind][0] text, [1] background, [2] heading text, [3] heading background
// (128 bytes).
struct alignas(4) TWordHandling4ColourRecs
{
    std::int32_t colour[lxwordcolour::Kinds][lxwordcolour::Parts];
};
static_assert(sizeof(TWordHandling4ColourRecs) == 128);

// Printer preferences (348 bytes); the single at 328 is the print scale (above 0 when set).
struct alignas(4) TPrinterPrefs
{
    std::uint8_t reserved0[328];
    float scale;
    std::uint8_t reserved332[16];
};
static_assert(sizeof(TPrinterPrefs) == 348);
static_assert(offsetof(TPrinterPrefs, scale) == 328);

// The current printer (572 bytes); the int32 at 492 is non-zero when a printer was chosen.
struct alignas(4) TPrinterRec
{
    std::uint8_t reserved0[492];
    std::int32_t printer_chosen;
    std::uint8_t reserved496[76];
};
static_assert(sizeof(TPrinterRec) == 572);
static_assert(offsetof(TPrinterRec, printer_chosen) == 492);

// Whether a lemma, match, stop or relation list is in use for a tool (8 bytes).
struct alignas(4) TLMSRLoadedRec
{
    std::int32_t reserved0;
    std::uint8_t in_use;
    std::uint8_t reserved5[3];
};
static_assert(sizeof(TLMSRLoadedRec) == 8);
static_assert(offsetof(TLMSRLoadedRec, in_use) == 4);

#pragma pack(pop)

// Offsets in the key-words settings.
namespace lxsalsett {
inline constexpr int Lcid = 4;          // int32
inline constexpr int MaxP = 1040;       // single
inline constexpr int MinFreq = 1044;    // int16
inline constexpr int SavedFlag = 2;     // byte: 1 when saved
inline constexpr int OldFontRecord = 8; // font record of the version-5 layout
inline constexpr int FontRecord = 330;  // 204-byte font record
inline constexpr int FontRecordSize = 204;
inline constexpr int MaxWanted = 1048; // int32, stored negative
inline constexpr int StudyTokens = 1052;
inline constexpr int ReferenceTokens = 1056;
inline constexpr int StudyName = 1084; // 223 UTF-16 characters
inline constexpr int TextDispersion = 1531;
inline constexpr int StudyTexts = 1532;
inline constexpr int ReferenceTexts = 1536;
inline constexpr int Tokens64 = 1560;
inline constexpr int NegativesExcluded = 1579;
inline constexpr int SecondPass = 1580;
inline constexpr int MultiText = 1588;
inline constexpr int FullLemma = 1589;
inline constexpr int LemmaFormSkipped = 1590;
inline constexpr int SettingsVersion = 1592; // int32
inline constexpr int FoundPercent = 1596;
inline constexpr int MinTextPercent = 1600; // single
inline constexpr int MinLogRatio = 1604;    // single
inline constexpr int MinBic = 1608;         // single
inline constexpr int SourceName = 1616;     // 261 UTF-16 characters
inline constexpr int ReferenceName = 2138;  // 261 UTF-16 characters
inline constexpr int V4Size = 1212;
inline constexpr int V4Marker = 640; // int32 of a version-4 record: 0 or more
inline constexpr int V5OldSize = 2256;
inline constexpr int V5OldMarker = 1184; // int32 of an old version-5 record: 3
static_assert(ReferenceName + 261 * 2 <= int(sizeof(TLX_salienta_settings_type32)));
} // namespace lxsalsett

// Offsets in the word-list index settings.
namespace lxindexsett {
inline constexpr int RunningWordOffset = 0;   // int32
inline constexpr int RecountTokens = 3037;    // Boolean: totals use the recount of tokens
inline constexpr int RelationshipSpan = 3048; // int32; 0 reads as 5
// The cluster block and, inside it, the two cluster sizes (32-bit).
inline constexpr int ClusterBlock = 3244;
inline constexpr int ClusterBlockSize = 40;
inline constexpr int ClusterSizeFrom = 3244;
inline constexpr int ClusterSizeTo = 3260;
// Bytes of the cluster block: leave clusters without "*" / with "*" out of a saved list.
inline constexpr int OmitPlainClusters = 26;
inline constexpr int OmitStarredClusters = 27;
static_assert(ClusterBlock + ClusterBlockSize <= int(sizeof(TVocablerIndexSettings)));
} // namespace lxindexsett

// Offsets in the plot settings.
namespace lxplotsett {
inline constexpr int CarryContext = 1;     // Boolean
inline constexpr int ContextChars = 12;    // int32
inline constexpr int ContextMaxLines = 16; // int32
static_assert(ContextMaxLines + 4 <= int(sizeof(TGeneralPlotSettings)));
} // namespace lxplotsett

// A select-within context of the text selection, UTF-16 form (356 bytes): the text that finds
// it (up to 80 characters), a second text (up to 80), up to 10 wildcard codes tested after the
// first text, the first text's length, a count (characters, for kind 2), the kind (0 a text,
// 1 a sentence end, 2 a count of characters) and whether the wildcard codes are tested.
struct alignas(4) Ttext_select_W_WITHIN
{
    char16_t text[81];
    char16_t second_text[81];
    char16_t wildcards[11];
    std::uint16_t reserved346;
    std::int32_t text_length;
    std::int16_t count;
    std::uint8_t kind;
    std::uint8_t has_wildcards;
};
static_assert(sizeof(Ttext_select_W_WITHIN) == 356);
static_assert(offsetof(Ttext_select_W_WITHIN, text_length) == 348);

// The same context with its texts in the 8-bit code page (184 bytes).
struct alignas(4) Ttext_select_A_WITHIN
{
    char text[81];
    char second_text[81];
    char wildcards[11];
    std::uint8_t reserved173[3];
    std::int32_t text_length;
    std::int16_t count;
    std::uint8_t kind;
    std::uint8_t has_wildcards;
};
static_assert(sizeof(Ttext_select_A_WITHIN) == 184);

// The 28 select-within contexts: 14 pairs of a start context and an end context.
inline constexpr int kSelectWithinContexts = 28;
// The 15 text-selection criteria (select-between contexts) have the same form.
inline constexpr int kSelectBetweenCriteria = 15;
