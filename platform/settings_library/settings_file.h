#pragma once

// The persistent part of the settings library: the settings every tool shares, their defaults,
// and their file in the config folder ("settings.dat": magic, version, payload length and CRC-32,
// then the payload, all little-endian).

#include "platform/settings_library/records.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <cstdint>

namespace lxsettings {

inline constexpr int kTools = 18;
inline constexpr int kMenuTags = 225;
inline constexpr std::uint32_t kSettingsFileVersion = 1;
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
};

// The text settings of a first start: English (LCID 1033, code page 1252), font Arial 10.
TTextsett_rec32 DefaultTextSettings();
// Every setting at its default, menu shortcuts and check marks as the main menu ships them.
PersistentSettings DefaultSettings();

// The whole file for settings.
QByteArray SerialiseSettings(const PersistentSettings &settings);
// Reads a whole file. Returns false, with why set, when the bytes are not a sound settings file
// of this version; out is then left unchanged.
[[nodiscard]] bool ParseSettings(const QByteArray &file, PersistentSettings *out, QString *why);

// Reads the settings file at path. A missing file gives the defaults quietly; a damaged or
// unreadable one gives the defaults and sets why.
PersistentSettings LoadSettingsFile(const QString &path, QString *why);
// Writes the file atomically (a temporary file beside it, then a rename), mode 0600. Returns
// false, with why set, when it could not.
[[nodiscard]] bool SaveSettingsFile(const QString &path, const PersistentSettings &settings,
                                    QString *why);

} // namespace lxsettings
