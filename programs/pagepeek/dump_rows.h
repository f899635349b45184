#pragma once

// The pieces of one dump row: the offset, the units in hexadecimal and their characters. The
// form draws them cell by cell in the unit's colours; FormatDumpRow writes a whole row as text
// (the benchmark and the tests use it).

#include <QString>

#include <cstdint>

// One unit a byte ("1 byte") or a UTF-16 little-endian code unit ("2 bytes").
enum class TDelicacy { as_bytes, as_words };

// The unit at byte offset i of bytes (in as_words the offset's lowest bit is dropped).
// bytes holds at least i + 2 bytes in as_words.
inline std::uint16_t UnitAt(const std::uint8_t *bytes, std::int64_t i, TDelicacy d)
{
    if (d == TDelicacy::as_bytes)
        return bytes[i];
    i &= ~std::int64_t(1);
    return std::uint16_t(bytes[i] | (bytes[i + 1] << 8));
}

inline int UnitBytes(TDelicacy d)
{
    return d == TDelicacy::as_bytes ? 1 : 2;
}

// A row's offset: at least 8 upper-case hexadecimal digits, or decimal with "," every three.
// Writes to out (room for 27 units) and returns the length.
int FormatRowOffset(std::int64_t offset, bool hex, char16_t *out);
QString RowOffsetText(std::int64_t offset, bool hex);

// The character a unit shows as in the dump's text part: a blank for U+FEFF and units below 32,
// else the unit itself (the form shows U+007F for one its font draws with no width).
inline char16_t DisplayedUnit(std::uint16_t unit)
{
    return unit < 32 || unit == 0xFEFF ? u' ' : char16_t(unit);
}

// Writes one whole row as text: the offset right-aligned in 10 places, two blanks, each unit
// of the row in 2 or 4 hexadecimal digits and a blank (blanks for units past the file), a
// blank, and the row's characters. rowBytes holds the row's bytes that exist (count of them,
// and one more in as_words when count is odd). out needs room for RowTextCapacity(columns).
int FormatDumpRow(const std::uint8_t *rowBytes, int count, std::int64_t offset, int columns,
                  TDelicacy d, bool hexOffsets, char16_t *out);
int RowTextCapacity(int columns);
