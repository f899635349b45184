#pragma once

// Finding the words of a highlight list in one text: reading the word list, the hits of every
// word in text order, the words ranked by their hit counts and the summary of hits.

#include "platform/settings_library/records.h"
#include "runtime/search/search_engine.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <functional>

namespace dossierkit {

// One hit: where it starts in the text, its length (UTF-16 units) and the word that found it.
// Large texts hold millions of hits: 16 bytes each.
struct THighlightHit
{
    qsizetype start = 0;
    std::int32_t length = 0;
    std::int32_t word = -1;
    friend bool operator==(const THighlightHit &, const THighlightHit &) = default;
};

// A word of the list with its hit count (a row of the word list box).
struct TNumberAndTotalHolder
{
    std::int32_t index = 0; // the word's index in the search list
    std::int32_t count = 0; // its hits
    friend bool operator==(const TNumberAndTotalHolder &, const TNumberAndTotalHolder &) = default;
};

// The list box's answer for a row without a holder.
inline constexpr std::int32_t kNoCountForRow = -999999;

// Adds one search word per non-empty line of text (lines trimmed), in the suite's search
// syntax: whole words unless an end asterisk lifts the boundary, case ignored, "?" and "#"
// wildcards, {CHR(n)} for literal characters. Returns the number of words added.
int AddSearchWordLines(TSearchWordItems &items, QStringView text);

// Reads a word list file (byte-order mark, else UTF-8 when valid, else the code page) into
// items, replacing what they held. False when the file cannot be read; the items are then empty.
[[nodiscard]] bool ReadSearchWordsFromFile(const QString &fileName, TSearchWordItems &items,
                                           int fallbackCodePage = 1252);

// Finds every word of items in text, clearing and then counting each word's hits. The hits
// come back ordered by their start (a hit of an earlier word first at the same start); hits of
// different words may overlap. keepGoing (given about how far the search has come, in percent)
// is asked at the start, every few thousand hits and every quarter million units searched (it
// may yield to the message loop); when it answers false the search ends with what was found so
// far and *stopped (when given) is set.
QList<THighlightHit> FindAllHits(QStringView text, TSearchWordItems &items,
                                 const std::function<bool(int percent)> &keepGoing = {},
                                 bool *stopped = nullptr);

// Finds the hits of word i only (its count is reset first), ordered by start; keepGoing and
// stopped as for FindAllHits, asked every quarter million units searched.
QList<THighlightHit> FindWordHits(QStringView text, TSearchWordItems &items, int i,
                                  const std::function<bool(int percent)> &keepGoing = {},
                                  bool *stopped = nullptr);

// The words with at least one hit, most hits first (equal counts keep the list's order).
QList<TNumberAndTotalHolder> WordsRankedByHits(const TSearchWordItems &items);

// The summary of hits: "Total: n", a CR, then "word (count)" for each word with hits (in the
// list's order), joined with ",".
QString HitSummary(const TSearchWordItems &items);

// The characters that open and close a tag.
struct TMarkupPair
{
    char16_t start = u'<';
    char16_t end = u'>';
};

// The mark-up pairs of the text settings' tags to ignore; "<" and ">" when none is set.
QList<TMarkupPair> MarkupPairsOf(const TTextsett_rec32 &settings);

// The mark-up of text, as stretches (word -1): a start character with the first end character of
// its pair after it, both included, when that end lies at most span characters further on;
// otherwise the start character is text. The search goes on after each stretch's end.
// keepGoing (given the position reached) is asked every quarter million characters; when it
// answers false the search ends with what was found so far and *stopped (when given) is set.
QList<THighlightHit> FindMarkup(QStringView text, const QList<TMarkupPair> &pairs, int span,
                                const std::function<bool(qsizetype position)> &keepGoing = {},
                                bool *stopped = nullptr);

// The text trimmed: every line loses the blanks and tabs at its end, empty lines at the start
// and the end of the text go, and each run of empty lines inside it shrinks to one. Lines end
// with LF (CR LF and CR are read as line ends too); the last line has no line end.
QString TrimmedText(QStringView text);

// The text with every line longer than limit units broken for display: at the last blank or tab
// that leaves at most limit units before it (the blank becomes the line break), else after limit
// units (a LF is put in, never between the two units of a surrogate pair). Lines end with LF.
QString WithLongLinesBroken(const QString &text, qsizetype limit);

// position * 100 / total in 64 bits (0 when total is not positive).
int PercentOf(std::int64_t position, std::int64_t total);

// The index in hits (ordered by start) of the first hit starting after position, or of the
// last hit starting before it; -1 when there is none. word >= 0 limits the search to that
// word's hits.
int NextHitIndex(const QList<THighlightHit> &hits, qsizetype position, int word = -1);
int PreviousHitIndex(const QList<THighlightHit> &hits, qsizetype position, int word = -1);

} // namespace dossierkit
