#include "platform/dialogs/status_panels.h"

#include <array>

namespace lx {

StatusPanel PanelIndexToPanelFunction(int index)
{
    static constexpr std::array<StatusPanel, spLongMessage + 1> kFunctionAt{
        spPercentText, spShortMessage, spOverallBar, spTaskBar, spElapsedTime, spLineCount,
        spTimeToGo,    spNoFunction,   spStop,       spHelp,    spLongMessage};
    if (index < 0 || index >= int(kFunctionAt.size()))
        return spNoFunction;
    return kFunctionAt[std::size_t(index)];
}

void PutAStatusbarInfo(StatusPanels *bar, const QString &text, int panel)
{
    if (bar && panel < bar->panelCount())
        bar->setPanelText(panel, text);
}

void PutAStatusbarProgressPercent(StatusPanels *bar, int percent, int panel)
{
    if (bar && panel < bar->panelCount())
        bar->setPanelProgress(panel, qBound(0, percent, 100));
}

void PutAStatusbarProgressInfo(StatusPanels *bar, const QString &text, int panel)
{
    if (bar && panel < bar->panelCount()) {
        bar->setPanelProgress(panel, 0);
        bar->setPanelText(panel, text);
    }
}

void SetProcessStopButtonEnabled(StatusPanels *bar, int panel, bool enabled)
{
    if (bar && panel < bar->panelCount())
        bar->setStopEnabled(panel, enabled);
}

} // namespace lx
