#pragma once

// The suite's 16-bit shortcut words (a virtual-key code in the low byte plus Shift 8192,
// Ctrl 16384, Alt 32768), their texts ("Ctrl+N", "Shift+Alt+F5") and Qt key sequences. The
// words are stored in the shared settings, so every conversion is exact both ways for every
// key that has a name: TextToShortCut(ShortCutToText(w)) == w and
// KeySequenceToShortCut(ShortCutToKeySequence(w)) == w.

#include <QKeySequence>
#include <QString>

#include <cstdint>

using TShortCut = std::uint16_t;

inline constexpr TShortCut scShift = 8192;
inline constexpr TShortCut scCtrl = 16384;
inline constexpr TShortCut scAlt = 32768;

// The text of a shortcut: the modifiers in the order "Shift+", "Ctrl+", "Alt+", then the key's
// name. Empty for 0, for a key without a name and for words with bit 8 to 12 set.
QString ShortCutToText(TShortCut shortcut);
// Reads "Ctrl+N", "Shift+Ctrl+F5", "^C" (Ctrl) and so on: modifiers in any order, names
// compared without case. 0 when the text names no key.
TShortCut TextToShortCut(const QString &text);

// The key sequence of a shortcut; empty when the word has no key that Qt knows.
QKeySequence ShortCutToKeySequence(TShortCut shortcut);
// The word of the first key of a sequence of one key; 0 for an empty sequence, a sequence of
// several keys, a Meta modifier, or a key without a virtual-key code.
TShortCut KeySequenceToShortCut(const QKeySequence &sequence);
