#pragma once

// Converted copies: every character of a text whose row has a replacement is written as that
// replacement, into "<name>.chars_converted.txt" beside the text.

#include "programs/glyphcensus/char_profile.h"
#include "programs/glyphcensus/text_source.h"

#include <QString>

#include <functional>

// Clears conversion and copies into it every row whose code_name and replacement differ and
// are both non-empty. The number of rows copied.
qsizetype BuildConversionList(const TCharDataList &rows, TCharDataList &conversion);

// The name of a text's converted copy: its extension (the part from the name's last dot, not
// a leading one) replaced by ".chars_converted.txt", in the same folder.
QString ConvertedFileName(const QString &fileName);

// Writes the converted copy of fileName as UTF-16 LE with a byte-order mark. The text is read
// as the analysis reads it (byte-order mark, else UTF-8 when well-formed and not ASCII, else
// codePage). Each code unit that a row of conversion stands for (its code_number, so the rows
// of tab, line feed, CR and space work too) is replaced in one pass: a replacement is never
// replaced again. The copy is written to a temporary file in the same folder and renamed over
// the old copy only when complete. It yields as it goes; goOn (when given) answering false
// stops it, leaving no copy. False when the text cannot be read, the copy cannot be written
// (also when its name is not UTF-8 on disk: it could not be written under that name) or it
// was stopped; the text itself is never changed.
[[nodiscard]] bool ConvertFile(const QString &fileName, const TCharDataList &conversion,
                               int codePage, qint64 blockBytes = glyphcensus::kDefaultBlockBytes,
                               const std::function<bool()> &goOn = {});
