#pragma once

// Scrambling of a text by the user's scrambling string, so that a text kept on disk cannot be
// read at a glance. This is obfuscation, not encryption: it gives no protection against anyone
// who studies the method or holds a scrambled text and its original.
//
// Each UTF-16 code unit is moved within its class by an amount drawn from the scrambling
// string and the unit's position: high surrogates stay high surrogates, low surrogates stay
// low surrogates, and U+0000, line feed, carriage return, U+FEFF, U+FFFE and U+FFFF are kept as
// they are; every other unit becomes another such unit. So a scrambled text has the same
// length and line breaks as the original, is valid UTF-16 whenever the original is, and
// restoring it with the same scrambling string gives back exactly the original code units
// (lone surrogates included). Another scrambling string does not restore it.

#include <QString>

QString TextFileContentsEsculhambado(const QString &text, const QString &scramblingString);
QString TextFileContentsDesculhambado(const QString &text, const QString &scramblingString);
// Restores, in place, n units that stood at places firstPlace to firstPlace + n - 1 of a
// scrambled text: a text read in pieces is restored piece by piece.
void DesculhambadoInPlace(char16_t *units, qsizetype n, qsizetype firstPlace,
                          const QString &scramblingString);

// The frame of a scrambled text file: the byte-order mark FF FE, a mark of 51 UTF-16 LE units
// (102 bytes: the key, ended by U+FFFF and padded with zeros), then from byte 104 the text
// scrambled with that key.
inline constexpr qsizetype kScrambledMarkUnits = 51;
inline constexpr qsizetype kScrambledTextStartByte = 104;

// The key that a mark of kScrambledMarkUnits units holds: its units up to the first U+FFFF
// (all of them when there is none).
QString ScrambledMarkKey(const char16_t *markUnits);
// The units that follow the byte-order mark in a scrambled file: the mark holding key (at most
// 50 units), then text scrambled with it.
QString ScrambledFramed(const QString &text, const QString &key);
// The text of a scrambled file's bytes. False, with *text untouched, when the bytes are shorter
// than the frame, lack the byte-order mark, hold a mark without its U+FFFF end or with an empty
// key, or end in half a unit.
bool UnscrambledFrame(const QByteArray &bytes, QString *text);
