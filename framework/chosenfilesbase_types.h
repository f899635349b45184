#pragma once

// The records and enumerations of the chosen texts (the set of text files a tool works on),
// their byte forms in the chosen-texts stream, and small routines the set needs.

#include "runtime/signatures.h"
#include "runtime/string_lists.h"

#include <QByteArray>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

// A sort key of the chosen texts (one byte).
enum TChosenFileSort_type : std::uint8_t {
    chosen_caminho = 0,          // folder
    chosen_nome_arquivo = 1,     // file name
    chosen_tamanho = 2,          // size
    chosen_palavras = 3,         // words
    chosen_tipo_de_arquivo = 4,  // text format
    chosen_randomico = 5,        // random order
    chosen_data_textual = 6,     // date of the text
    chosen_whether_unwanted = 7, // wanted status
};

// One sort key per sort level.
using TChosenFileStage = std::array<TChosenFileSort_type, 3>;

// The answer of a folder look-up.
struct TChosenDirRec
{
    bool brand_new = false;
    std::int32_t index = -1;
};

// One chosen text. The fields up to name are the 64 bytes the stream holds (offsets given);
// the bytes marked reserved are kept as read so that they round-trip.
struct TChosenFile_BaseRec
{
    std::int32_t folder = -1;   // 0: index into the folder list, -1 none
    std::int32_t zip_entry = 0; // 4: 1 + the entry's index in its archive; 0 a plain file
    double last_write = 0;      // 8: days since 30/12/1899
    std::int64_t size = 0;      // 16
    std::int32_t words = -1;    // 24: -1 not yet known
    bool scrambled = false;     // 28: extension ".LXencrypted"
    std::array<std::uint8_t, 3> reserved29{};
    std::uint8_t wanted = 0; // 32: 0 not yet known, 1 found, 2 not found
    std::uint8_t reserved33 = 0;
    TLXFileFormat format = 0; // 34
    std::uint8_t reserved35 = 0;
    std::int32_t version = 2;       // 36
    double text_date = 0;           // 40: Julian date of the text
    std::int32_t details_value = 0; // 48: taken over from file details
    std::array<std::uint8_t, 8> reserved52{};
    // 60: the jump list's place in memory; zeros in the stream.
    QString name; // the file name without folder (not part of the 64 bytes)
};

// The base record and the file's folder.
struct TChosenFileDetailsFullRec
{
    TChosenFile_BaseRec base;
    QString folder;
};

// Totals of the chosen texts (40 bytes, stored whole).
struct TFileInfoExtraStatsRec
{
    std::int64_t total_bytes = 0; // 0
    std::int32_t zips_added = 0;  // 8
    std::int32_t version = 0;     // 12: 0 in older streams whose folder text is 8-bit
    std::array<std::uint8_t, 24> reserved16{};
};

namespace lxchosen {
inline constexpr int RecordBytes = 64;
inline constexpr int ExtraStatsBytes = 40;
inline constexpr std::int32_t CurrentRecordVersion = 2;
} // namespace lxchosen

// The 64 bytes of a record as the stream holds them, folder index as stored (see
// StoredFolderIndex), version raised to at least 2, bytes 60 to 63 zero.
QByteArray ChosenRecordToBytes(const TChosenFile_BaseRec &rec);
// The record of 64 stream bytes, the folder index form undone.
TChosenFile_BaseRec ChosenRecordFromBytes(const char *bytes);

// The stream's form of a folder index: -(|index| + 1); 0 becomes -1. And back.
std::int32_t StoredFolderIndex(std::int32_t index);
std::int32_t FolderIndexFromStored(std::int32_t stored);

// Reads a record (64 bytes) from the stream; false when fewer bytes remain.
[[nodiscard]] bool TChosenFileRecFromStream(QIODevice &s, TChosenFile_BaseRec &rec);
// Writes and reads the 40 bytes of the totals (the version raised to at least 2 on writing).
[[nodiscard]] bool ExtraStatsRecToStream(QIODevice &s, const TFileInfoExtraStatsRec &rec);
[[nodiscard]] bool ExtraStatsRecFromStream(QIODevice &s, TFileInfoExtraStatsRec &rec);

// A jump list in the stream: a signed 32-bit count, then the positions. Reading fails on a
// negative count or one beyond the bytes left.
[[nodiscard]] bool WriteJumpList(QIODevice &s, const T1LongintList &list);
[[nodiscard]] bool ReadJumpList(QIODevice &s, T1LongintList &list);

// Linux runs no Wine: both answer false.
bool RunningUnderWine();
bool AvoidDodgyRoutine(const QString &routineName);

// The ends of count equal divisions of total bytes (the last is total); empty for count < 1.
std::vector<std::int64_t> ComputedByteDivisions(std::int64_t total, int count);

// The last names of at most maxFolders folders, joined by "_" (the rest left out).
QString FolderNamesAsText(const QStringList &folders, int maxFolders);
