#pragma once

// Checks the suite makes before it writes a result file.

#include <QString>

// True when fileName may be written: it does not exist yet, or the user agrees to replace it
// (asked through the message boxes; a run without messages takes the default answer, no).
[[nodiscard]] bool CheckedForOverWrite(const QString &fileName);
