/*
 * Fits the unit in a column heading to the display kind, swapping % and PPM; other kinds leave the
 * heading unchanged.
 */
#include "runtime/lists/percent_cells.h"

QString ConvertedHeading(const QString &heading, std::uint8_t displayKind)
{
    QString text = heading;
    // The test keeps a heading that already says PPM as it is, even if it also holds a %.
    if (displayKind == lxdisplay::PerMillion && !text.contains(QStringLiteral("PPM")))
        text.replace(u'%', QStringLiteral("PPM"));
    else if (displayKind == lxdisplay::Percent)
        text.replace(QStringLiteral("PPM"), QStringLiteral("%"));
    return text;
}
