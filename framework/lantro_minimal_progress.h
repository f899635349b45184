#pragma once

// The one progress reporter of a tool: shows progress in the tool's own status bar or hands it
// to the controller, and yields to the message loop on every report it dispatches.

#include "platform/dialogs/status_panels.h"
#include "platform/settings_library/records.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>

// Where progress shows: 0 at the controller, 1 in the tool's own status bar.
enum TShellOrTool : std::uint8_t { sot_shell = 0, sot_tool = 1 };

// The shape of the progress callbacks that holders keep.
using TShowProgressNOutOfandMessageProc =
    std::function<void(std::int32_t n, std::int32_t out_of, QString &msg)>;

class TProgressClass
{
public:
    TProgressClass();

    void SetProgressStatusBar(lx::StatusPanels *bar);
    lx::StatusPanels *ProgressStatusBar() const { return m_bar; }

    // True when the value changed (and was dispatched).
    bool ThisPercent(std::int32_t percent);
    bool OverallPercent(std::int32_t percent);
    void ClearBarsOnly();
    void ProgressShortMessage(const QString &text);
    // The message, and the percentage position * 100 / total when total > 0 (computed in
    // 64 bits, so byte positions of large files do not overflow).
    void ProgressShortMessageOutOf(const QString &text, std::int64_t position, std::int64_t total);
    void ProgressLongMessage(const QString &text);
    void RunningWords(std::int32_t count);
    void Memory();
    void ShowWhere(TShellOrTool place);
    void ShowTimeToGo();
    void ClearAllAndShow(std::int32_t centreX, std::int32_t centreY, TShellOrTool place);
    void Hide();
    void ShowError(const QString &text);
    // Shows the halting box (also while hidden) and halts the program.
    void FatalError(const QString &text);

    bool Using_statusbar_progress_THIS() const { return m_useThis; }
    void SetUsing_statusbar_progress_THIS(bool on);
    bool Using_statusbar_progress_OVERALL() const { return m_useOverall; }
    void SetUsing_statusbar_progress_OVERALL(bool on);

    std::int32_t CurrentPercent() const;
    std::int32_t CurrentOverallPercent() const;
    QString ShortMessage() const;
    QString LongMessage() const;
    const tProgressParams &Params() const { return m_params; }

    bool Hidden = false;
    TShellOrTool AtShellOrTool = sot_shell;

private:
    void dispatch(int code);
    void showInTool(int code);
    void showAtController(int code);
    void ShowPercentInStatusBar(std::int32_t percent);
    void PutProgressPercentInStatusBar(std::int32_t percent);
    void setMessage(int offset, const QString &text);
    void errorBox(const QString &captionId);

    tProgressParams m_params{};
    lx::StatusPanels *m_bar = nullptr;
    bool m_useThis = false;
    bool m_useOverall = false;
};

extern std::unique_ptr<TProgressClass> global_progress;

bool HideProgressTemporarily();
bool ShowProgressAgain();

namespace lx {
void InitProgressUnit();
void FinaliseProgressUnit();
} // namespace lx
