#pragma once

// The character-name look-up through the suite's names library, loaded by its full path from
// the program folder for one look-up and freed again at once.

#include <QString>

#include <cstdint>

// "LX8UnicodeNames.dll" in the suite's spelling; libLX8UnicodeNames.so here.
QString UnicodeNamesLibraryPath();

// Looks up the name of code; false when the library or its function is missing (name is then
// left as it was).
[[nodiscard]] bool LookUpUnicodeName(std::uint32_t code, QString &name);
