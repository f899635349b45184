#pragma once

// Plain substring search over a buffer of n characters, for the tag handler's many short
// patterns: the first occurrence at or after from that lies wholly inside the buffer.

#include <QByteArrayView>
#include <QStringView>

// Position of the first occurrence of pattern in text[from, n), or -1. An empty pattern is
// never found.
qsizetype FastStrPos(const char *text, qsizetype n, qsizetype from, QByteArrayView pattern);
qsizetype FastStrPosW(const char16_t *text, qsizetype n, qsizetype from, QStringView pattern);
