#pragma once

// The suite's tools: names and program files by tool number (0 to 17).

#include "platform/system/globals.h"

#include <QString>

// The suite's name of a tool ("duomatch"); empty for a number outside 0 to 17.
QString Tool_Name(tool_type tool);
// The tool's program file name without folder ("duomatch").
QString GetShortToolFilename(tool_type tool);
// The tool's program file with its folder (the suite's program folder).
QString GetFullToolFilename(tool_type tool);
// Sets the application's title from a tool name.
void LoadAppTitle(const QString &toolName);
