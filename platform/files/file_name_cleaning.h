#pragma once

// File names made from outside text (a title line of a text, part of another name).

#include <QString>

namespace lx {

// The text cleaned for use as (the start of) one file name: "/", "\", NUL and every other
// control character (C0, DEL, C1) are removed, then blanks and dots at the start and blanks at
// the end. So a cleaned text never names a folder step ("." or "..") nor a hidden file.
QString CleanedForFileName(const QString &text);

// A whole file name made from outside text (typed search words, a title): the text cleaned as
// CleanedForFileName, cut to at most kMaxFileNameBytes bytes of UTF-8 at a character boundary
// (a held byte U+DC80 to U+DCFF counts as the one byte it stands for), never empty: the
// fallback when nothing is left. A smaller maxBytes leaves room for an ending added later.
inline constexpr int kMaxFileNameBytes = 255;
QString AcceptableFilename(const QString &text,
                           const QString &fallback = QStringLiteral("untitled"),
                           int maxBytes = kMaxFileNameBytes);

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
