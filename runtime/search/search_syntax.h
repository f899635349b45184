#pragma once

// The user's search-word syntax and its translation into the work form that the search engine
// matches. Conversion rules, the one change typed on recaster's form and search words of the
// concordancer are written in it.
//
// What the user writes (in the text to find):
//   *         any run of characters. Between two parts of a pattern ("<*>", "colo*r") it covers
//             up to 1,000 characters, or n when "(n)" follows it ("<*(200)>"). At an end of a
//             pattern it lifts the word boundary there instead of matching anything: "colour"
//             matches only the whole word, "colour*" also the start of "colours", "*colour" the
//             end of "watercolour" and "*colour*" any occurrence. The match never includes the
//             characters that an end asterisk stands for.
//   ?         any one character.
//   #         a number: the whole run of digits at that place (at least one digit).
//   ~         between two texts: from the first occurrence of the left text to the first
//             occurrence of the right text after it, both included ("<note~</note>"); only the
//             first such span of a text counts.
//   <Enter>   a line break (CR LF); <Tab> a tab (either case: <ENTER>, <tab>).
//   {CHR(n)}  the character with the decimal code n, taken literally: {CHR(42)} is a plain "*",
//             {CHR(63)} a plain "?", {CHR(60)}Enter> the text "<Enter>". {CHR(n)} naming one
//             of the internal codes below (or 0, a surrogate, above 10FFFF) stays as typed.
// In the replacement text only <Enter>, <Tab> and {CHR(n)} are special; "*", "?", "#" and "~"
// stand for themselves.
// A pattern end without "*" must meet a word boundary when the character matched there is a
// letter, digit or combining mark: "cat" does not match inside "concatenate", "<*>" needs no
// boundary. Matching is case-insensitive unless the search flags ask for case (conversion
// files: a flag group "/..." without I; the one change: "case sensitive"); case-insensitive
// comparison maps each character to upper case by itself (u_toupper), so positions never
// shift (German sharp s stays one character).
//
// The work form (what the engine matches):
//   U+001D  wildcard ("*");  U+001C  any one character ("?");  U+001B  number ("#");
//   U+0015  span: "~" becomes the three characters U+0015 U+001D U+0015, so the right text
//           starts three characters after the code;
//   U+E000 to U+E003  the placeholders {CHR(42)}, {CHR(35)}, {CHR(39)}, {CHR(126)} ("*", "#",
//           "'", "~") while a text is being parsed;
//   U+E01E  while parsing: the next character is literal (how {CHR(n)} survives translation).

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <array>
#include <cstdint>

// Search flags of one search word (a byte).
using TMySearchFlags = std::uint8_t;

namespace lxsearch {
inline constexpr TMySearchFlags sfConfirm = 1u << 1;       // ask before each replacement
inline constexpr TMySearchFlags sfCaseSensitive = 1u << 2; // match case

inline constexpr char16_t kSpanCode = u'\x15';
inline constexpr char16_t kNumberCode = u'\x1B';
inline constexpr char16_t kAnyCharCode = u'\x1C';
inline constexpr char16_t kWildcardCode = u'\x1D';
inline constexpr char16_t kPlaceholderAsterisk = u'\uE000';
inline constexpr char16_t kPlaceholderHash = u'\uE001';
inline constexpr char16_t kPlaceholderApostrophe = u'\uE002';
inline constexpr char16_t kPlaceholderTilde = u'\uE003';
inline constexpr char16_t kRetainCode = u'\uE01E';
inline constexpr int kDefaultSpan = 1000;

// Whether c is one of the codes of the work form or a parse-time placeholder.
bool IsInternalCode(char32_t c);
} // namespace lxsearch

// {CHR(42)}, {CHR(35)}, {CHR(39)}, {CHR(126)} become U+E000 to U+E003.
QString Parse_RetainOne(const QString &s);
// U+E000 to U+E003 become "*", "#", "'" and "~".
QString Parse_RestoreOne(const QString &s);
// Every other {CHR(n)} becomes its character, each code unit marked literal by U+E01E.
QString Parse_Retain(const QString &s);
// Drops the U+E01E marks, keeping the characters they protect.
QString Parse_Restore(const QString &s);
// Turns the wildcard syntax of a text to find into work codes ("*" U+001D, "?" U+001C, "#"
// U+001B, "~" the span). A replacement text (aSearchText false) comes back unchanged.
QString DoMainParse_Translates(const QString &s, bool aSearchText = true);
// <Enter> becomes CR LF and <Tab> a tab, except where U+E01E protects the "<".
QString LXFormattedReadableStringToWorkString(const QString &s);
// The search flags of a search word in a conversion file: keeps the confirmation and case bits
// of the rule's flag group. sw may be rewritten (this syntax leaves it as it is).
TMySearchFlags FlagsFromSW(QString &sw, TMySearchFlags groupFlags);
// A marker typed on a form into its internal form (<Enter> to CR LF, <Tab> to a tab), and back.
QString EncodedCRLFTAB(const QString &readable);
QString EncodedCRLFTABToReadableStr(const QString &encoded);
// The byte mode's second form of a text to find: the text interspersed with blanks, that is
// each UTF-16 unit as its low byte and then its high byte (a zero byte after every Latin-1
// letter, which a byte view shows as a blank). It finds UTF-16 little-endian text among bytes.
QByteArray InterspersedWithBlanks(QStringView text);

// Tag and marker wildcards (tag lists, text markers, select-within contexts). The table
// tag_wildcards_converters has five pairs, user character to internal code:
//   "~" 21 (kSpanCode), "#" 27 (kNumberCode), "?" 28 (kAnyCharCode), "*" 29 (kWildcardCode),
//   "^" 30 (kLetterCode).
// How each matcher reads the codes:
//   - the search engine (CompiledPattern): 21 a span, 27 a digit run, 28 one character, 29 a
//     run of characters; 30 is no code to it.
//   - the text-marker matcher of the tag handler: 27 a run of one or more digits, 28, 29 and 30
//     each one character (29 too: one character, not a run); 21 matches itself.
//   - the select-within context test: 27 a digit run, 28 one character, 30 one alphabetic
//     character, any other code one character.
//   - kept tags are found by their literal part and closing character; their codes are not
//     tested.
namespace lxsearch {
inline constexpr char16_t kLetterCode = u'\x1E';
struct TagWildcardPair
{
    char16_t user;
    char16_t code;
};
inline constexpr std::array<TagWildcardPair, 5> tag_wildcards_converters = {{
    {u'~', kSpanCode},
    {u'#', kNumberCode},
    {u'?', kAnyCharCode},
    {u'*', kWildcardCode},
    {u'^', kLetterCode},
}};
// Whether c is one of the five internal codes of tag_wildcards_converters.
bool IsTagWildcardCode(char16_t c);
} // namespace lxsearch

// The text with every user wildcard of tag_wildcards_converters replaced by its code.
QString TagWildcardConverted(const QString &s);
