#pragma once

// A search word in work form, compiled for matching, and the matcher itself (the syntax is
// documented in search_syntax.h).

#include "runtime/search/char_classes.h"
#include "runtime/search/search_syntax.h"

#include <QString>
#include <QStringView>

#include <vector>

namespace lxsearch {

struct PatternPiece
{
    enum class Kind : std::uint8_t { Literal, AnyRun, AnyChar, Number };
    Kind kind = Kind::Literal;
    // Literal text; upper-cased by UpperKeepingPositions when the pattern ignores case.
    QString text;
    // Code units that can start the literal in a text (its first unit and, ignoring case, the
    // units that upper-case to it); empty when there are more than four.
    std::vector<char16_t> firstUnits;
};

// What one search over one text remembers between its matches: per piece, where the next
// occurrence of the literal after a wildcard lies, so that no stretch of text is scanned twice.
struct MatchScratch
{
    std::vector<qsizetype> from; // the first occurrence at or after from[i] ...
    std::vector<qsizetype> hit;  // ... is hit[i]
};

class CompiledPattern
{
public:
    // Compiles a work-form text. span: the longest run an inner wildcard covers.
    static CompiledPattern compile(QStringView work, TMySearchFlags flags, int span);

    bool isEmpty() const { return m_pieces.empty(); }
    bool caseSensitive() const { return m_caseSensitive; }
    bool leftOpen() const { return m_leftOpen; }
    bool rightOpen() const { return m_rightOpen; }
    int span() const { return m_span; }
    const std::vector<PatternPiece> &pieces() const { return m_pieces; }
    // A single literal (no wildcard, number or any-character piece).
    bool isLiteral() const
    {
        return m_pieces.size() == 1 && m_pieces[0].kind == PatternPiece::Kind::Literal;
    }

    // Finds the first match that starts at or after from and before startLimit (-1: the end of
    // the text): true with its [start, end). The match itself may run on to n. scratch (optional)
    // belongs to one search over one text.
    bool findNext(const char16_t *text, qsizetype n, qsizetype from, const WordCharacters &wc,
                  qsizetype *start, qsizetype *end, MatchScratch *scratch = nullptr,
                  qsizetype startLimit = -1) const;

    // The end of the match that starts exactly at p, or -1.
    qsizetype matchAt(const char16_t *text, qsizetype n, qsizetype p, const WordCharacters &wc,
                      MatchScratch *scratch = nullptr) const;
    // The code units one of which every match starts with (one to four of them), or empty when
    // a match may start with other units.
    const std::vector<char16_t> &anchorUnits() const { return m_firstUnits; }
    // Units one of which stands at lastUnitOffset() from the start of every match (empty when
    // not known): a quick test before matchAt.
    const std::vector<char16_t> &lastUnits() const { return m_lastUnits; }
    qsizetype lastUnitOffset() const { return m_lastOffset; }

private:
    qsizetype matchFrom(const char16_t *t, qsizetype n, std::size_t piece, qsizetype pos,
                        qsizetype start, const WordCharacters &wc, MatchScratch *scratch) const;
    bool literalAt(const PatternPiece &p, const char16_t *t, qsizetype n, qsizetype pos) const;
    qsizetype nextAnchor(const char16_t *t, qsizetype n, qsizetype from, qsizetype limit) const;

    std::vector<PatternPiece> m_pieces;
    // Code units that can start a match (the first literal unit and its case variants); empty
    // when any position may start one.
    std::vector<char16_t> m_firstUnits;
    // When the pattern begins with a literal of two or more units: the units that can stand at
    // its last place (at most four, else empty), so that a start is looked for by two units.
    std::vector<char16_t> m_lastUnits;
    qsizetype m_lastOffset = 0;
    bool m_caseSensitive = false;
    bool m_leftOpen = false;
    bool m_rightOpen = false;
    int m_span = kDefaultSpan;
};

// The first position at or after from whose unit is one of units (at most four); n when none.
qsizetype FindAnyUnit(const char16_t *text, qsizetype n, qsizetype from, const char16_t *units,
                      int unitCount);

// The first position p at or after from and before limit whose unit is one of units and whose
// unit at p + offset (inside the n units of text) is one of others (each at most four); limit
// when none.
qsizetype FindUnitPair(const char16_t *text, qsizetype n, qsizetype from, qsizetype limit,
                       const char16_t *units, int unitCount, const char16_t *others, int otherCount,
                       qsizetype offset);

} // namespace lxsearch
