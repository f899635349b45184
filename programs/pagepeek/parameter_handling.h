#pragma once

// The suite's common command line: a file name, switches, a tool's short name and "/log".

#include <QString>
#include <QStringList>

#include <cstdint>

namespace lxparam {
inline constexpr std::uint16_t Log = 0x0001;
inline constexpr std::uint16_t ToolName = 0x0004;
inline constexpr std::uint16_t SwitchC = 0x0008;
inline constexpr std::uint16_t SwitchK = 0x0010;
inline constexpr std::uint16_t SwitchW = 0x0020;
inline constexpr std::uint16_t SwitchI = 0x0040;
inline constexpr std::uint16_t SwitchG = 0x0080;
inline constexpr std::uint16_t SwitchFOrY = 0x0100;
inline constexpr std::uint16_t SwitchY = 0x0200;
// The wanted tool when no short name matched.
inline constexpr std::uint8_t NoTool = 17;
} // namespace lxparam

struct TLXParamsFound
{
    // Every parameter that is neither "/log" (with its file) nor a switch, joined by blanks.
    QString formatted_params;
    // The log file in force after "/log".
    QString logfilename;
    std::uint16_t parms_found = 0;
    std::uint8_t tool_wanted = lxparam::NoTool;
};

// The program's parameters (without the program itself). main sets them from argv with names
// that are not UTF-8 kept (lx::files::NameFromNative); until then the application's arguments.
void SetProgramParameters(const QStringList &params);
QStringList ProgramParameters();

// Parses the parameters after those already consumed by earlier calls; each non-empty
// parameter examined counts as consumed (the log file after "/log" is skipped uncounted).
// "/log" switches logging on into the word after it when that word names no existing file or
// a file that begins with a log-section line; otherwise that word is a file-name word and the
// log goes to the settings' log file (GetTheLogFilename), as it does for a lone "/log".
TLXParamsFound ParseCommandLine();
// Restarts the consumed count (a new run of the program, in tests).
void ResetConsumedParameters();
