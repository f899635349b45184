#pragma once

// The runtime's status-bar panel routines, over an interface that the widget status bar
// implements, so that non-widget code can report into a tool's own status bar.

#include <QString>

#include <cstdint>

namespace lx {

// What a panel of a tool's status bar shows (its function). InitStatusBar lays out panels 0 to
// 10 and puts each function at the index of its number, so every function has a panel of its
// own: the run-time panels of a program (elapsed time, lines saved, time to go) never share one
// with the progress reporter's messages and bars. Panel 7 is reserved; panels a program adds
// after 10 have no function.
enum StatusPanel : int {
    spNoFunction = -1,
    spPercentText = 0,
    spShortMessage = 1,
    spOverallBar = 2,
    spTaskBar = 3,
    spElapsedTime = 4,
    spLineCount = 5,
    spTimeToGo = 6,
    spStop = 8,
    spHelp = 9,
    spLongMessage = 10,
};

// The function of the panel at a status bar's index; spNoFunction for the reserved panel, a
// panel added after the working ones, or an index outside the bar.
StatusPanel PanelIndexToPanelFunction(int index);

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
