#pragma once

// The chosen texts with the ways they leave and enter a tool: the exchange file in the
// runtime folder named after the tool, saved chosen-text files, plain-text lists of names; and
// the jump positions of a text.

#include "framework/chosenfilesbase_private.h"

#include <QString>

// How ReadChosenFromFile read a file (one byte).
enum TVLFileReadMode : std::uint8_t { tvl_failed = 0, tvl_LX_Format = 1, tvl_txt = 2 };

class TLXFileDetails : public TSharedChosenFilesClass
{
public:
    using TSharedChosenFilesClass::TSharedChosenFilesClass;

    // "<runtime folder>/<tool name>.chosen_texts".
    QString TempFilename() const;
    bool SavedToTempFile();
    bool LoadedChosenFromTempFile();
    // Writes the set as a chosen-texts stream through a temporary file renamed over the
    // target: on false the old file is untouched.
    bool SaveAllChosenToFile(const QString &fileName);
    // Empties the set, then reads a ".txt" (any case) as a plain-text list, any other file as
    // a chosen-texts stream.
    TVLFileReadMode ReadChosenFromFile(const QString &fileName);
    // Lines of tab-separated fields: a field naming an existing file is the text, any other
    // field its date. Adds a note naming the list; tvl_txt when any file is chosen.
    TVLFileReadMode ReadChosenFromPlainTextFile(const QString &fileName);
    // Every file's full name, one a line, UTF-16 LE with a byte-order mark and CR LF; false
    // when it could not be written (the old file then stays).
    bool WriteAllChosenToFileAsPlainText(const QString &fileName);

    static QString FormatJulianDateAsString(double julian);
    static QString SizeAsString(std::int64_t size);
    static QString WordsAsString(std::int32_t words);
    static QString WantedAsString(std::uint8_t status);
};

// The first jump position of a list: 0 for a missing or empty list, else the first value but
// at least 1.
std::int32_t FirstJumpPosition(const T1LongintList *list);
// Removes the first position and gives FirstJumpPosition of the rest (0 for a missing or
// empty list).
std::int32_t PopFirstJumpPosition(T1LongintList *list);
