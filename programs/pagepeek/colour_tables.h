#pragma once

// The dump's colours per code unit (in the byte mode the byte indexes them): a foreground and
// a background table of 65,536 Windows colour values each (bytes from low to high: red, green,
// blue, 0), their defaults, and the ".colours" file that keeps them: both tables, foreground
// first, each value 32-bit little-endian, 524,288 bytes, no header.

#include "platform/styles/styles.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

struct TColourTables
{
    static constexpr int kUnits = 65536;
    static constexpr std::int64_t kFileSize = 2 * kUnits * 4;

    std::vector<std::uint32_t> character_colours = std::vector<std::uint32_t>(kUnits, 0);
    std::vector<std::uint32_t> background_colours = std::vector<std::uint32_t>(kUnits, 0xFFFFFF);

    // The defaults; textColour is the style's usual text colour (for 9, 10 and 13).
    void SetDefaults(std::uint32_t textColour);
    // Reads up to 262,144 bytes into each table in turn; a short file fills what it holds and
    // leaves the rest as it was. False when there is no such file or it cannot be read.
    [[nodiscard]] bool ReadColourTables(const QString &fileName);
    // Writes both tables as the whole file (atomically). False with the reason in *error.
    [[nodiscard]] bool SaveColourTables(const QString &fileName, QString *error = nullptr) const;
};

// Windows colour values and Qt colours.
inline QColor ColorFromWin(std::uint32_t c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}
inline std::uint32_t WinFromColor(const QColor &c)
{
    return std::uint32_t(ColourAsBGR(c));
}
