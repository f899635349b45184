#pragma once

// Helpers of the glyphcensus tests: a readable dump of what a run counted.

#include "programs/glyphcensus/char_census.h"

#include <QByteArray>
#include <QString>

#include <initializer_list>
#include <string>
#include <vector>

namespace censustest {

// A unit as text: printable ASCII as itself, anything else as U+XXXX.
inline std::string unitText(unsigned unit)
{
    if (unit > 32 && unit < 127)
        return std::string(1, char(unit));
    char buf[16];
    std::snprintf(buf, sizeof buf, "U+%04X", unit);
    return buf;
}

// Appends the parts to out, after a blank when out is not empty. (Appending in place: GCC 12
// at -O3 takes "literal" + std::string for an overflow and fails a -Werror build.)
inline void appendItem(std::string &out, std::initializer_list<std::string> parts)
{
    if (!out.empty())
        out += ' ';
    for (const std::string &part : parts)
        out += part;
}

// "a=2 b=1" (units by code), " | a@1=1 b@2=1" (positions 1 to 10), " | U R 8" (encodings).
inline std::string dumpCharacters(const CharCensus &census, bool withEncodings = true)
{
    std::string units, positions;
    std::vector<unsigned> counted;
    for (unsigned c = 0; c < 65536; ++c) {
        if (const auto n = census.CharacterCount(char16_t(c))) {
            appendItem(units, {unitText(c), "=", std::to_string(n)});
            counted.push_back(c);
        }
    }
    for (unsigned c : counted)
        for (int p = 1; p <= 10; ++p)
            if (const auto n = census.PositionCount(p, char16_t(c))) {
                appendItem(positions, {unitText(c), "@", std::to_string(p)});
                if (n > 1) {
                    positions += '=';
                    positions += std::to_string(n);
                }
            }
    std::string enc;
    if (withEncodings) {
        if (census.unicode_texts)
            enc += " U" + std::to_string(census.unicode_texts);
        if (census.unicode_reversed_texts)
            enc += " R" + std::to_string(census.unicode_reversed_texts);
        if (census.UTF8_Texts)
            enc += " 8:" + std::to_string(census.UTF8_Texts);
    }
    std::string out = units;
    if (!positions.empty())
        out += " | " + positions;
    if (!enc.empty())
        out += " |" + enc;
    return out;
}

// "cat/I=1 ord/M=2" in the tree's order, after FillChargramRows.
inline std::string dumpChargrams(CharCensus &census)
{
    census.FillChargramRows();
    std::string out;
    for (int i = 0; i < census.CharGramList.Count(); ++i) {
        const TCharGramRec &r = census.CharGramList.Row(i);
        appendItem(out, {r.chargram.toStdString(), "/", std::string(1, "IMF"[r.word_position]), "=",
                         std::to_string(r.freq)});
    }
    return out;
}

inline QByteArray utf16le(const QString &text, bool bom = true)
{
    QByteArray out = bom ? QByteArray("\xFF\xFE") : QByteArray();
    out.append(reinterpret_cast<const char *>(text.constData()), text.size() * 2);
    return out;
}

inline QByteArray utf16be(const QString &text)
{
    QByteArray out("\xFE\xFF");
    for (const QChar c : text) {
        out.append(char(c.unicode() >> 8));
        out.append(char(c.unicode() & 0xFF));
    }
    return out;
}

} // namespace censustest
