#pragma once

// HTML text functions of the framework: escaping a text, tags in colour, and decoding character
// entities with the global entity list.

#include "framework/simple_user_entry_file.h"

#include <QString>

#include <cstdint>

// Creates the global entity list with its defaults (once); the unit's finalisation frees it.
void InitHtmlUtilsUnit();
// The global entity list (created with its defaults when the unit has not run).
TEntityRecList &GlobalEntityList();

// ">" "&gt;", double quote "&quot;", "&" "&amp;", "<" "&lt;"; the backslash and characters
// 160 to 255 become "&#n;".
void EscapeHTMLText(const QString &text, QString &out);
// Each tag's inner text shown as <font color = "#RRGGBB">&lt;inner&gt;</font>; colour is the
// suite's colour value, 0x00BBGGRR.
void TagsInColourAsHTML(const QString &text, std::int32_t colour, QString &out);

// Replaces numeric ("&#65;", "&#x42;") and named entities (looked up regardless of case in the
// global entity list) in a zero-ended buffer, in place, and closes it with a zero. Returns the
// new length in characters. Code points above U+FFFF become a surrogate pair; an entity for a
// surrogate or above U+10FFFF is not decoded.
qsizetype DecodeHTMLEntitiesInPlace(char16_t *buffer);
// The text with its character entities decoded.
QString HTMLEntitiesDecoded(const QString &text);
