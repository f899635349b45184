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
