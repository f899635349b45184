#pragma once

// File identity of the suite's saved results: the 57-byte signature header that begins every
// saved result, each tool's 32-bit signature, and the table of list kinds with their signature
// texts, names, default extensions and making tools. These values are the file format: they
// never change.

#include "platform/system/globals.h"
#include "platform/text/text_format.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>

// A list kind of the suite (0 to 47 are in use).
using TLantrovexList = std::uint8_t;
// How a list is shown in a grid.
using TGrid_alternatives = std::uint8_t;

namespace lxlist {
inline constexpr TLantrovexList WordList = 0;
inline constexpr TLantrovexList KeyWords = 1;
inline constexpr TLantrovexList KeyWordDatabase = 2;
inline constexpr TLantrovexList DetailedConsistency = 4;
inline constexpr TLantrovexList Concordance = 10;
inline constexpr TLantrovexList FileNames = 17;
inline constexpr TLantrovexList TextStatistics = 19;
inline constexpr TLantrovexList IndexWordList = 23;
// The kind of a header whose signature text names no list.
inline constexpr TLantrovexList NoList = 25;
inline constexpr TLantrovexList Relationships = 28;
// Kinds 0 to count - 1 have a row in the table.
inline constexpr int count = 48;
} // namespace lxlist

namespace lxformat {
inline constexpr TLXFileFormat NotKnown = 0;
inline constexpr TLXFileFormat Unicode = 4;
inline constexpr int count = 9;
} // namespace lxformat

// The tool's fixed signature; 0 for a number outside 0 to 17.
std::int32_t CurrentSignature(tool_type tool);
// The list kind's signature text (at most 39 characters); empty for kind 25 and unknown kinds.
QByteArray list_signature32(TLantrovexList kind);
// The list kind's name ("word list").
QString ListTypeAsString(TLantrovexList kind);
// The name of the kind's files as a file dialog shows it ("Vocabler").
QString ListSignature(TLantrovexList kind);
// The default extension of the kind's files, with its dot (".lst"), and without it.
QString DefaultExtFromListType(TLantrovexList kind);
QString DotlessDefaultExtFromListType(TLantrovexList kind);
// What the files of a list kind are: 0 a result file of its own (the kind has a signature
// text), 1 none (the kind is saved only inside another result or not at all).
std::uint8_t ListTypeToFileDataType(TLantrovexList kind);
// The tool that makes lists of the kind.
tool_type ToolTypeFromListType(TLantrovexList kind);
// Entries from which reading a list of the kind shows its progress at the controller.
std::int32_t progress_show_in_Shell_thresholds(TLantrovexList kind);
// The name of a text format 0 to 8.
QString TextFormatAsString(TLXFileFormat format);

#pragma pack(push, 1)
// The 57-byte header at offset 0 of every saved result. Byte 56, the last byte of the signature
// text, is the container marker: 9 when the holder's extra-stuff record follows.
struct TCheckSignature
{
    std::int32_t signature;          // the making tool's signature
    std::int32_t pixels_per_inch;    // negated pixels per inch of the screen
    std::int32_t height;             // height of the window that showed the result
    std::int32_t width;              // width of that window
    std::uint8_t list_signature_len; // characters of the signature text (0 to 40)
    char list_signature[40];         // the list kind's signature text, zero-filled
};
#pragma pack(pop)
static_assert(sizeof(TCheckSignature) == 57);
static_assert(offsetof(TCheckSignature, pixels_per_inch) == 4);
static_assert(offsetof(TCheckSignature, height) == 8);
static_assert(offsetof(TCheckSignature, width) == 12);
static_assert(offsetof(TCheckSignature, list_signature_len) == 16);
static_assert(offsetof(TCheckSignature, list_signature) == 17);

namespace lxheader {
inline constexpr int Size = 57;
inline constexpr int MarkerOffset = 56;
inline constexpr std::uint8_t ExtraStuffMarker = 9;
} // namespace lxheader

// The header as its 57 bytes in the file (integers little-endian), and back.
std::array<std::uint8_t, 57> CheckSignatureToBytes(const TCheckSignature &h);
TCheckSignature CheckSignatureFromBytes(const std::uint8_t *bytes);
[[nodiscard]] bool WriteCheckSignature(QIODevice &s, const TCheckSignature &h);
[[nodiscard]] bool ReadCheckSignature(QIODevice &s, TCheckSignature &h);
// Copies the kind's signature text into the header (at most 40 characters).
void SetListSignature(TCheckSignature &h, TLantrovexList kind);
std::uint8_t ContainerMarker(const TCheckSignature &h);
void SetContainerMarker(TCheckSignature &h, std::uint8_t marker);

// The list kind whose signature text equals the header's; lxlist::NoList when none does.
TLantrovexList DiskFileType(const TCheckSignature &h);

// What a saved result file is: filled by the tests below.
struct TLX_MainFile_rec
{
    QString filename;
    TLantrovexList list_type = lxlist::NoList;
    // Entries of the main list as the file's extra-stuff record gives them (0 when none).
    std::int32_t entries = 0;
    TCheckSignature header{};
};

// Whether rec.filename is a saved result of any tool of the suite; fills the record's kind,
// header and entry count. False for a missing, short or foreign file.
bool IsALantrovex32BitFile(TLX_MainFile_rec &rec);
// The same, accepting only results saved with the tool's signature.
bool IsALantrovex32BitFileForTool(TLX_MainFile_rec &rec, tool_type tool);
