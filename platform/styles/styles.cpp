/*
 * Holds the colour schemes of the styles and converts colours between QColor, the suite's
 * 0x00BBGGRR values and HTML digits. A row of the table is a style number, and its columns follow
 * the order of StyleColours: background, text, highlight, tag text. The palette and the colour
 * getters all read the table through StyleColoursOf, so they share its fallback to style 0.
 */
#include "platform/styles/styles.h"

#include <array>

namespace lx {
namespace {
// Blue, Pink, Olive, Very light blue, Light blue, Blue and grey, Blue and yellow, Silver and
// yellow, Dark grey and yellow, Mid grey and yellow, Light grey and yellow, Grey and green,
// Grey.
constexpr std::array<std::array<unsigned, 4>, kStyleCount> kColours{{
    {0xDCE6F4, 0x1E1E1E, 0x3A6EA5, 0x1F4E99},
    {0xF8E1EA, 0x2A1A20, 0xB0476F, 0x8A2050},
    {0xE6E9D3, 0x22261A, 0x6B7A2E, 0x4E5A1E},
    {0xEEF5FC, 0x1A1E24, 0x5B9BD5, 0x2E6DA4},
    {0xE3EEF9, 0x1A1E24, 0x4A86C5, 0x285F99},
    {0xE1E5EB, 0x1D1F22, 0x4F6D8F, 0x34506F},
    {0xE3EAF5, 0x1D1F22, 0xD9A400, 0x2D5C9A},
    {0xECECEC, 0x202020, 0xE0B000, 0x6A5000},
    {0x5A5A5A, 0xF2F2F2, 0xF2C200, 0xFFE27A},
    {0x8C8C8C, 0x101010, 0xF2C200, 0x5A4300},
    {0xD8D8D8, 0x141414, 0xE8B800, 0x6A5000},
    {0xDADFDA, 0x141814, 0x4E8A4E, 0x2F6A2F},
    {0xDDDDDD, 0x151515, 0x707070, 0x404040},
}};
} // namespace

StyleColours StyleColoursOf(int style)
{
    const auto &c = kColours[(style >= 0 && style < kStyleCount) ? style : 0];
    return {QColor::fromRgb(c[0]), QColor::fromRgb(c[1]), QColor::fromRgb(c[2]),
            QColor::fromRgb(c[3])};
}

QPalette StylePalette(int style)
{
    const StyleColours c = StyleColoursOf(style);
    QPalette p;
    p.setColor(QPalette::Window, c.background);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Button, c.background.lighter(105));
    p.setColor(QPalette::ButtonText, c.text);
    // Input areas stay black on white in every style, even on the dark backgrounds.
    p.setColor(QPalette::Base, QColor(Qt::white));
    p.setColor(QPalette::Text, QColor(Qt::black));
    p.setColor(QPalette::Highlight, c.highlight);
    p.setColor(QPalette::HighlightedText, QColor(Qt::white));
    // Disabled controls must look disabled in every style.
    const QColor grey =
        c.background.lightness() > 128 ? c.background.darker(160) : c.background.lighter(160);
    // The grey moves away from the background: style 8 (0x5A, lightness 90) gets a lighter one,
    // style 9 (0x8C, lightness 140) a darker one.
    p.setColor(QPalette::Disabled, QPalette::WindowText, grey);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, grey);
    p.setColor(QPalette::Disabled, QPalette::Text, grey);
    return p;
}

} // namespace lx

QColor GetABaseTMSBackgroundColour(int style)
{
    return lx::StyleColoursOf(style).background;
}

QColor GetABaseTMSTextColour_TAGS(int style)
{
    return lx::StyleColoursOf(style).tagText;
}

QColor GetABaseTMSBackgroundColour_TAGS(int style)
{
    return lx::StyleColoursOf(style).background;
}

std::int32_t ColourAsBGR(const QColor &colour)
{
    // The colour may be held in another model such as HSV, so it is converted to RGB first. Red
    // lands in the low byte: RGB 3A6EA5 becomes 0x00A56E3A.
    const QColor c = colour.toRgb();
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(c.red()) |
                                     static_cast<std::uint32_t>(c.green()) << 8 |
                                     static_cast<std::uint32_t>(c.blue()) << 16);
}

QString BGRAsHTMLHex(std::int32_t colour)
{
    const auto v = static_cast<std::uint32_t>(colour);
    // Swaps the red and blue bytes and leaves green in place: 0x00A56E3A gives 0x3A6EA5.
    const std::uint32_t rgb = (v & 0xFF) << 16 | (v & 0xFF00) | (v >> 16 & 0xFF);
    // Padding with zeros keeps six digits: pure blue, 0x00FF0000, comes out as 0000FF.
    return QStringLiteral("%1").arg(rgb, 6, 16, QChar(u'0')).toUpper();
}

std::int32_t NameToWebColour(const QString &name, bool *known)
{
    // Only names: a "#rrggbb" form is no web colour name.
    const QColor c = name.startsWith(u'#') ? QColor() : QColor::fromString(name);
    if (known)
        *known = c.isValid();
    // "black" also gives 0, so only *known tells it from a name that was not recognised.
    return c.isValid() ? ColourAsBGR(c) : 0;
}
