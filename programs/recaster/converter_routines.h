#pragma once

// Routines of the converter's start of a run that need no form.

#include "platform/files/file_and_dir_iterator.h"

#include <QString>

// Sets the walker's head folder (and, for a file, its mask) from one path. A folder becomes
// HeadDir and the mask stays; a file's folder becomes HeadDir and its name the mask (*maskText,
// the text of the form's mask box, and the walker's FileMask). False, with nothing changed,
// when the path is neither.
bool SetWalkerFromPath(const QString &path, QString *maskText, TFileAndDirIterator &walker);

// A text made fit to be one file or folder name: "/" and control characters become "_", blanks
// at either end go, and "." or ".." becomes "_". An empty text stays empty.
QString CleanedUpFilename(const QString &name);

// A work string in the readable form the user types: CR LF as "<Enter>", a lone CR or LF as
// "<Enter>" too, a tab as "<Tab>"; cut to at most maxLength characters.
QString LXFormattedWorkStringToReadableString(const QString &work, int maxLength);
