#pragma once

// The suite's 13 styles as colour schemes of our own.

#include <QColor>
#include <QPalette>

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
