#pragma once

// What the list exports make of headings and cells: XML element names and values, a cell's
// text and its coloured segments, column widths in characters, the names of context positions
// and the three sections of a concordance line.

#include "runtime/conc_spans.h"
#include "runtime/lists/headingsu.h"

#include <QString>

#include <array>
#include <cstdint>

// The data type of a concordance-line cell.
inline constexpr std::uint8_t kConcLineDataType = 6;

// A blank cell record. A cell copied from it is made about three times faster than one built
// in place, which the compiler clears with one block store that is slow to start.
const TGrid_data_rec &BlankGridDataRec();

// Whether colour is a usable colour value 0x00BBGGRR (0 to 0xFFFFFF); a system colour or the
// grid's own (-1) is none. asText says the colour is a text colour, which may not be the
// "no colour" value 0x1FFFFFFF either.
bool IsOKColour(std::int64_t colour, bool asText);

// The XML element name of a column: "Col_<column>_" before the heading when column is above 0;
// blanks, quotes, "&", "'", ".", ":", "<" and ">" become one "_" (nothing at the start, at the
// heading's last character or after another "_"), "#" becomes "Num" and "%" "Percent". Any
// other character that an XML name may not hold becomes "_" by the same rule, and a name that
// is empty or cannot start a name gets a leading "_". A valid name stays unchanged.
QString ColumnHeadingAsXMLName(const QString &heading, std::int32_t column);

// A text as an XML attribute or element value: "&", "<", ">" and the double quote escaped (as
// EscapeHTMLText does), the mark codes 0x19 and 0x18 written as "&lt;" and "&gt;", other
// control characters but tab, line feed and carriage return dropped, and a lone surrogate
// written as U+FFFD.
QString XMLSafeValue(const QString &text);
// Appends text to out as XMLSafeValue gives it.
void AppendXMLSafeValue(QString &out, QStringView text);

// A value of a tab-delimited line: tabs and line breaks become blanks, so that a value never
// shifts the columns or rows.
QString TabDelimitedSafe(const QString &text);
// Appends text to out as TabDelimitedSafe gives it.
void AppendTabDelimitedSafe(QString &out, QStringView text);

// Fills the cell's text from its number when the cell shows one: nothing without a value or
// for a NaN or infinite value, a whole number for 0 decimals, else the number with its
// decimals. A cell that has a text keeps it.
void FormatDataAsString(TGrid_data_rec &rec);
// The text a cell exports: its text with the affixes it shows.
QString RelevantAffixesOfStringData(const TGrid_data_rec &rec);
// Appends to out what FormatDataAsString and RelevantAffixesOfStringData make of the cell,
// leaving the cell as it is.
void AppendDataAsString(QString &out, const TGrid_data_rec &rec);
// Appends value with decimals decimals, as QString::number(value, 'f', decimals) gives it.
void AppendFixedNumber(QString &out, double value, int decimals);

// A text cut into three coloured segments: what stands before its first letter or digit, the
// word, and what follows its last (all of it is the word when it has no letter or digit).
struct TDataStringSegment
{
    QString text;
    std::int32_t colour = 0; // 0x00BBGGRR
};
std::array<TDataStringSegment, 3> DataStringSegments(const QString &text, std::int32_t affixColour,
                                                     std::int32_t wordColour);

// The width of a column of width pixels at pixelsPerInch as characters of a workbook column
// (1 to 255).
int AColumnWidthInChars(int pixelsPerInch, double width);

// The name of a context position: "L<n>" n words left of the hit, "R<n>" right of it, "*" the
// hit itself.
QString ConcordanceSpanStr(TConcordance_span span);

// A concordance line cut at its hit: the left context, the search word and the right context.
struct TThreeSectionsOFConcLine
{
    QString left;
    QString search_word;
    QString right;
};
// The line cut at the hit that starts at character centre (counted from 1) and is length
// characters long; both are kept within the line, so a position outside it gives an empty
// section rather than a fault.
TThreeSectionsOFConcLine LineInThreeSections(const QString &line, int centre, int length);

// The index of the first character after the word (a run of characters that are no white
// space) at index from, going forwards (step 1) or backwards (step -1): the word's end or the
// index before its start.
int EndOfSameWord(const QString &text, int from, int step);

// The caption of the controller's window, which heads a rich-text export.
QString LantrovexControllerCaption();

// The workbook format of a column's cells: its heading's colours where they are colours (else
// the current style's word-handling colours), left aligned for text kinds (0, 4, 6), and
// "#,##0" with the heading's decimals.
int DefineExcelColumnFormat(const TGrid_head32 &heading);
// The default number format "#,##0.00", right aligned, in the style's colours.
int DefineDefaultExcelFormat();
