#pragma once

// Whole-text routines of the runtime: line ends, mark-up, case, the code page of a language,
// and folder comparisons for mirrored output trees.

#include <QString>
#include <QStringView>

#include <cstdint>

// Lone line feeds become CR LF; *changes (optional) receives how many were changed. A text
// without lone line feeds comes back as it is (shared, not copied).
QString UnixStringToWindowsStringW(const QString &s, qsizetype *changes = nullptr);

// The same, replacing s.
void UnixStringToWindowsStringInPlace(QString &s, qsizetype *changes = nullptr);

// The end tags of paragraphs, divisions and headings (</p>, </div>, </h1> to </h6>, any case,
// with or without blanks before ">") become CR LF.
QString ParaDivHeadingEndToCRLF(const QString &s);
void ParaDivHeadingEndToCRLFInPlace(QString &s);

// Removes each tag: an opening character whose closing character follows within maxTag
// characters (counting the opening one) goes, with everything up to and including the closing
// character. An opening character without such a close stays.
QString WithoutMarkup(const QString &s, QChar open, QChar close, int maxTag);
void WithoutMarkupInPlace(QString &s, QChar open, QChar close, int maxTag);

// Each word with its first letter in upper case; the other letters lower-cased unless
// keepOtherCapitals. Characters are mapped one by one, so positions stay.
QString TitleCasedString(const QString &s, bool keepOtherCapitals);

// The Windows 8-bit code page of a language identifier (1252 for those it does not know).
int LCIDToCodePage(std::uint32_t lcid);

// Whether two folders are the same, compared exactly (case-sensitive) after cleaning, ignoring
// a trailing "/".
bool FolderProposedIsOriginalFolder(const QString &folder, const QString &original);
// Whether folder lies inside (or is) headDir, comparing whole path components.
bool FolderIsInside(const QString &folder, const QString &headDir);
// The folder of fileName relative to headDir ("" when it lies directly in headDir or outside).
QString NewSubFolderFrom(const QString &fileName, const QString &headDir);
