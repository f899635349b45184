#pragma once

// The runtime's status-bar panel routines, over an interface that the widget status bar
// implements, so that non-widget code can report into a tool's own status bar.

#include <QString>

#include <cstdint>

namespace lx {

// Panel numbers (equal to the panel index).
enum StatusPanel : int {
    spPercentText = 0,
    spShortMessage = 1,
    spOverallBar = 2,
    spTaskBar = 3,
    spStop = 8,
    spHelp = 9,
    spLongMessage = 10,
};

enum class PanelStyle { Text, ProgressBar };

class StatusPanels
{
public:
    virtual ~StatusPanels() = default;
    virtual int panelCount() const = 0;
    virtual void setPanelText(int panel, const QString &text) = 0;
    virtual QString panelText(int panel) const = 0;
    virtual void setPanelStyle(int panel, PanelStyle style) = 0;
    virtual PanelStyle panelStyle(int panel) const = 0;
    // Shows a progress value (0 to 100) in a progress panel.
    virtual void setPanelProgress(int panel, int percent) = 0;
    virtual int panelProgress(int panel) const = 0;
    virtual void setStopEnabled(int panel, bool enabled) = 0;
    virtual bool stopEnabled(int panel) const = 0;
};

void PutAStatusbarInfo(StatusPanels *bar, const QString &text, int panel);
void PutAStatusbarProgressPercent(StatusPanels *bar, int percent, int panel);
// Clears a progress panel (empty text, progress 0).
void PutAStatusbarProgressInfo(StatusPanels *bar, const QString &text, int panel);
void SetProcessStopButtonEnabled(StatusPanels *bar, int panel, bool enabled);

} // namespace lx
