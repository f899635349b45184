#pragma once

// Plain substring search over a buffer of n characters, for the tag handler's many short
// patterns: the first occurrence at or after from that lies wholly inside the buffer.

#include <QByteArrayView>
#include <QStringView>

#include <array>

// Position of the first occurrence of pattern in text[from, n), or -1. An empty pattern is
// never found.
qsizetype FastStrPos(const char *text, qsizetype n, qsizetype from, QByteArrayView pattern);
qsizetype FastStrPosW(const char16_t *text, qsizetype n, qsizetype from, QStringView pattern);

// Case-insensitive forms: a text character matches when it equals the pattern's character or
// its upper case equals upperPattern's (the pattern upper-cased keeping its length, as
// lxsearch::UpperKeepingPositions gives it). The 8-bit form upper-cases a byte through
// upperOf (lxsearch::UpperBytesOfCodePage of the text's code page).
qsizetype FastStrIPosW(const char16_t *text, qsizetype n, qsizetype from, QStringView pattern,
                       QStringView upperPattern);
qsizetype FastStrIPos(const char *text, qsizetype n, qsizetype from, QByteArrayView pattern,
                      QByteArrayView upperPattern, const std::array<unsigned char, 256> &upperOf);
