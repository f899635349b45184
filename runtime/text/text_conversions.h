#pragma once

// Whole-text routines of the runtime: line ends, mark-up, case, the code page of a language,
// and folder comparisons for mirrored output trees.

#include <QString>
#include <QStringList>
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

// --- Whole-text transforms of the converter. Positions are 0-based. ---

// Every `from` becomes `to`; answers how many were changed.
qsizetype Replace1With2In(QString &s, QChar from, QChar to);
// Every `a` becomes `toA` and every `b` becomes `toB`, in one pass; answers how many changed.
qsizetype Replace2With4In(QString &s, QChar a, QChar toA, QChar b, QChar toB);
// Exchanges the adjacent runs [at, at+len1) and [at+len1, at+len1+len2) of chars in place.
void Swap2Strings(QChar *at, qsizetype len1, qsizetype len2);

// The text after the first exact occurrence of header (the header goes too); false, with the
// text kept, when it does not occur or is empty.
bool CutThroughHeader(QString &s, const QString &header);
// Every occurrence of marker becomes CR LF and every other CR LF a space, in one pass (so a
// text that already holds any placeholder-like string is not disturbed). False, with the text
// kept, when the marker is empty or does not occur.
bool LineBreaksRemovedAtMarker(QString &s, const QString &marker);
// The 14 curly quotes and dashes become straight ones, then each U+2026 becomes "...";
// answers the number of characters changed.
qsizetype StraightenedQuotesAndDashes(QString &s);

// word/TAG tokens (divider '/') become word<TAG>: the white space that ends a tagged word
// follows the ">" (a space stays a space; a line end stays a line end). A tagged word at the
// very end of the text is closed too. *dividers (optional) receives the dividers rewritten.
QString WordTagFormOf(QStringView s, QChar divider, qsizetype *dividers = nullptr);
// word/TAG tokens become <TAG>word; the quote characters ' and " never start a token.
QString TagWordFormOf(QStringView s, QChar divider, qsizetype *dividers = nullptr);
// The two above, replacing s.
void WordTagFormInPlace(QString &s, QChar divider, qsizetype *dividers = nullptr);
void TagWordFormInPlace(QString &s, QChar divider, qsizetype *dividers = nullptr);
// <TAG>word tokens become TAG<word>: the text is padded with one space at each end; each "<"
// whose ">" follows under 200 characters on becomes a space, the ">" a "<", and the white
// space after the word a ">". Answers the padded result; *changed receives the tokens turned.
QString AngleBracketWordsOf(QStringView s, qsizetype *changed = nullptr);
// Swaps the tag part (from "<" to ">") and the word part of each white-space separated token.
// The first character of the text decides the order: "<" turns <TAG>word into word<TAG>,
// anything else turns word<TAG> into <TAG>word; tokens already in the target order stay.
// Each of protectedTags (written with their brackets) counts as part of a word.
QString SwappedTagsAndWords(const QString &s, const QStringList *protectedTags,
                            qsizetype *swapped = nullptr);

// The 0-based position of the first sentence end (".", "!" or "?" followed by white space,
// a closing quote or bracket, or the end of the text) at or after from; -1 when none.
qsizetype EndOfSentence(QStringView s, qsizetype from);
// Deletes the CR LFs inside each sentence; a blank line (CR LF CR LF) inside it is kept.
// Empty lines are then removed and double line breaks cut (below).
QString LineBreaksInsideSentencesCut(const QString &s);
// The same, replacing s (written to only when something is cut: it only ever shortens).
void LineBreaksInsideSentencesCutInPlace(QString &s);
// Spaces and tabs at the start of each line go.
QString StrippedSpacesAtLineStarts(QStringView s);
// Spaces and tabs before . , ; : ! ? go.
QString StrippedSpacesBeforePunctuation(QStringView s);
// Runs of spaces become one space, in place.
void RemoveRedundantSpaceW(QString &s);
// The three above in one pass, in place: spaces and tabs at line starts and before
// punctuation go, then runs of spaces become one.
void SpacesCutW(QString &s);
// Lines that hold only spaces and tabs go; truly empty lines (paragraph breaks) stay.
QString RemovedEmptyLinesOf(QStringView s);
// Runs of three or more CR LFs become two (one blank line), in place.
void CutDoubleCRLFsW(QString &s);

// True when the trimmed line starts with the heading marker (an empty marker marks none).
bool IsAHeading(QStringView line, QStringView headingMarker);
// The sentences of a paragraph line, each trimmed, split after each sentence end
// (EndOfSentence); a sentence end inside a tag ("<" to ">" under ignoreTagsSpan characters)
// does not count. A heading marker at the start stays with the first sentence.
QStringList SentencesFromParagraph(QStringView line, QStringView headingMarker,
                                   std::int32_t ignoreTagsSpan);

// Each of chars in s becomes with; answers how many were changed.
qsizetype ReplaceAnyOfTheseWithChar(QString &s, QStringView chars, QChar with);
// s without any of chars.
QString StrippedOfChars(QStringView s, QStringView chars);

// --- Words, tags and marked spans. Positions are 0-based; word characters are the search
// engine's (lxsearch::WordCharacters), so whole-word rules, blanking and lemmas agree. ---

// No word character ends just before at.
bool IsBoundedOnLeft(QStringView text, qsizetype at);
// No word character starts at at + len.
bool IsBoundedOnRight(QStringView text, qsizetype at, qsizetype len);
// Both of the above.
bool IsWholeWord(QStringView text, qsizetype at, qsizetype len);
// The first exact occurrence of x at or after from that is a whole word; -1 when none (or x
// is empty).
qsizetype WholeWordPositionOfXinText(QStringView x, QStringView text, qsizetype from);

// The opening tag of a numbered chunk: "<name n>", where name is the marker without its angle
// brackets (a bare marker is bracketed).
QString TagOnNumbered(QStringView marker, std::int32_t n);
// Each run of two or more adjacent copies of s becomes one; *collapsed (optional) receives the
// copies removed.
QString StrippedDoubleStrs(QStringView text, QStringView s, qsizetype *collapsed = nullptr);
// The items of s between separators, each trimmed; empty items are kept.
QStringList StringListFromString(QStringView s, QChar separator = u',');

// Keeps the chunks from each begin marker to the end of the first end marker after it, each
// between TagOnNumbered(chunkMarker, n) and its switched-off form, one per line (CR LF). Begin
// markers are looked for from one after the previous one, so chunks may overlap. When
// mustContain (StringListFromString) is not empty, each of its non-empty words must occur after
// the begin marker's first character, else the search stops and *failed is set. Answers the
// kept chunks (empty when none); *failed is also set when none was kept.
QString ExtractedChunks(QStringView text, QStringView begin, QStringView mustContain,
                        QStringView end, QStringView chunkMarker, bool *failed);
// Inside each span from xmlStart to the first xmlEnd after it, the first occurrence of each
// removal name directly followed by a double quote goes, with its quoted value and one space
// after it. A start without an end after it leaves the rest as it is. Answers the spans
// simplified.
qsizetype XMLSimplified(QString &text, QStringView xmlStart, QStringView xmlEnd,
                        const QStringList &removals);
