#pragma once

// File names made from outside text (a title line of a text, part of another name).

#include <QString>

namespace lx {

// The text cleaned for use as (the start of) one file name: "/", "\", NUL and every other
// control character (C0, DEL, C1) are removed, then blanks and dots at the start and blanks at
// the end. So a cleaned text never names a folder step ("." or "..") nor a hidden file.
QString CleanedForFileName(const QString &text);

// The name with every "." removed ("bible.txt" gives "bibletxt").
QString WithoutDots(const QString &name);

// A folder name typed by the user, kept inside the folder it is appended to: empty, "." and
// ".." steps are dropped ("../a//./b" gives "a/b").
QString SafeRelativeFolder(const QString &typed);

// Whether two folders are the same, compared exactly (case-sensitive) after cleaning, ignoring
// a trailing "/".
bool FolderProposedIsOriginalFolder(const QString &folder, const QString &original);
// Whether folder lies inside (or is) headDir, comparing whole path components.
bool FolderIsInside(const QString &folder, const QString &headDir);
// The folder of fileName relative to headDir ("" when it lies directly in headDir or outside).
QString NewSubFolderFrom(const QString &fileName, const QString &headDir);

} // namespace lx
