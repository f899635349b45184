#pragma once

// The suite's 13 styles as colour schemes of our own.

#include <QColor>
#include <QPalette>
#include <QString>

#include <cstdint>

namespace lx {

inline constexpr int kStyleCount = 13;

struct StyleColours
{
    QColor background;
    QColor text;
    QColor highlight;
    QColor tagText;
};

// The colours of a style (0 to 12; others give style 0).
StyleColours StyleColoursOf(int style);
QPalette StylePalette(int style);

} // namespace lx

// The runtime's colour getters.
QColor GetABaseTMSBackgroundColour(int style);
QColor GetABaseTMSTextColour_TAGS(int style);
// The background of tags shown in colour: the style's own background.
QColor GetABaseTMSBackgroundColour_TAGS(int style);

// A colour as the suite's colour value, 0x00BBGGRR.
std::int32_t ColourAsBGR(const QColor &colour);
// A colour value (0x00BBGGRR) as the six upper-case hexadecimal digits RRGGBB of HTML and the
// workbook's colours (the top byte is ignored).
QString BGRAsHTMLHex(std::int32_t colour);
// The colour value (0x00BBGGRR) of a web colour name (the SVG names, in any case, as QColor
// knows them); 0 (black) with *known false for a name that is no colour.
std::int32_t NameToWebColour(const QString &name, bool *known = nullptr);
