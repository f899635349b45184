#include "platform/runtime/status_panels.h"

namespace lx {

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
