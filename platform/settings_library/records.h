#pragma once

// Byte-exact records of the settings library: packed, little-endian, sizes checked.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// The progress state handed to the controller (832 bytes).
struct tProgressParams
{
    std::uint8_t bytes[832];
};
static_assert(sizeof(tProgressParams) == 832);

// Match-list settings of a tool (108 bytes); byte 104: match list on.
struct TMatchListSettings108
{
    std::uint8_t reserved[104];
    std::uint8_t match_list_on;
    std::uint8_t reserved2[3];
};
static_assert(sizeof(TMatchListSettings108) == 108);
static_assert(offsetof(TMatchListSettings108, match_list_on) == 104);

// The language record that begins the text settings (1,040 bytes).
struct Tfixed_lang_details32
{
    std::uint8_t bytes[1040];
};
static_assert(sizeof(Tfixed_lang_details32) == 1040);

// The current text settings (3,028 bytes); the first 1,040 bytes are the language record.
struct TTextsett_rec32
{
    Tfixed_lang_details32 lang;
    std::uint8_t rest[3028 - 1040];
};
static_assert(sizeof(TTextsett_rec32) == 3028);

#pragma pack(pop)
