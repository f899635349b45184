#pragma once

// Small routines the converter's steps share: the extensions of output names and the log.

#include "platform/runtime/globals.h"
#include "platform/runtime/logging.h"

#include <QString>

namespace recaster {

// The extension of a file name in lower case with its dot; "" when the name has none (a name
// whose only dot is its first character has none).
QString lowerExtension(const QString &fileName);

// The name with its extension (as lowerExtension finds it) replaced by ext, or ext appended
// when it has none; the folder part is kept.
QString withExtension(const QString &fileName, const QString &ext);

// Adds a line to the log when it is kept.
inline void logLine(const QString &line)
{
    if (global_keeping_log)
        AddToLogFile(line);
}

} // namespace recaster
