#pragma once

// Settings the result model takes from the settings library beyond those of pivotlib.h, with
// their records. Until the settings library keeps them, each call answers the default.

#include "platform/runtime/globals.h"
#include "platform/settings_library/records.h"

#include <QString>

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
// Plot settings (60 bytes).
struct TGeneralPlotSettings
{
    std::uint8_t bytes[60];
};

// Key-words settings (2,664 bytes); the offsets the holder reads or writes are named below.
struct TLX_salienta_settings_type32
{
    std::uint8_t bytes[2664];
};
#pragma pack(pop)
static_assert(sizeof(TGeneralPlotSettings) == 60);
static_assert(sizeof(TLX_salienta_settings_type32) == 2664);

namespace lxsalsett {
inline constexpr int SavedFlag = 2;     // byte: 1 when saved
inline constexpr int OldFontRecord = 8; // font record of the version-5 layout
inline constexpr int FontRecord = 330;  // 204-byte font record
inline constexpr int FontRecordSize = 204;
inline constexpr int MaxWanted = 1048;       // int32, stored negative
inline constexpr int SettingsVersion = 1592; // int32
inline constexpr int V4Size = 1212;
inline constexpr int V4Marker = 640; // int32 of a version-4 record: 0 or more
inline constexpr int V5OldSize = 2256;
inline constexpr int V5OldMarker = 1184; // int32 of an old version-5 record: 3
} // namespace lxsalsett

// The first byte of the tag preferences: replace tags with their descriptions.
std::uint8_t GetTagPreferences();
void GetPlotSettings(TGeneralPlotSettings *rec);
// Whether a re-sort alone does not count as a change worth a prompt.
bool GetNoPromptAfterSort();
void SetLastMainToolFileName(tool_type tool, const QString &fileName);
QString GetLastMainToolFileName(tool_type tool);
// The folder the tool opened a file from last; empty when none.
QString GetLastOpenedFolder(tool_type tool);
void SetSettingsAlteredByTool(tool_type tool, bool altered);
// Whether a column of a list kind is shown by default.
bool GetDefaultColumnVisible(std::uint8_t listKind, int column);
// The pixel width of the first column of base headings for a tool.
int GetBaseHeadingsWidth(tool_type tool);
// The second byte of the timeline settings: which timeline headings to use.
std::uint8_t GetTimelineChoice();
