#pragma once

// Replacements waiting to be applied to a text: each names the rule, a number read at the
// match, and the match's place (offset in characters from the text's start) and length.

#include <QList>

#include <cstdint>

struct TInsertedTextHolder
{
    int rule = 0;
    std::int64_t number = 0;
    qsizetype offset = 0;
    qsizetype length = 0;
};

// In the order the matches were found (ascending offsets, not overlapping).
using TInsertedTextPositionList = QList<TInsertedTextHolder>;
