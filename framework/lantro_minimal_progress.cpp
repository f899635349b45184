/*
 * Keeps the progress of a run in one byte record and shows each change either in the tool's status
 * bar or at the controller. Public methods write a value at its fixed offset and call dispatch
 * with a small code; dispatch chooses the place and does nothing visible while Hidden is set. For
 * the controller the whole record is handed over first and a message code is posted after it. A
 * single global object serves the tool, created and freed by the two unit functions at the end.
 * ClearAllAndShow begins a display and Hide ends it.
 */
#include "framework/lantro_minimal_progress.h"

#include "framework/lantro_minimal.h"
#include "framework/multi_tool_base.h"
#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"
#include "platform/settings_library/pivotlib.h"
#include "platform/system/logging.h"
#include "platform/system/units.h"

#include <cstring>

std::unique_ptr<TProgressClass> global_progress;

namespace {
// Offsets in the progress record.
constexpr int kThisOffset = 4;
constexpr int kOverallOffset = 8;
constexpr int kCentreXOffset = 12;
constexpr int kCentreYOffset = 16;
constexpr int kRunningWordsOffset = 24;
// Each message slot takes 201 two-byte units, 402 bytes, so the short message at 28 ends exactly
// where the long one begins, at 430. Changing the length means moving the offsets too.
constexpr int kShortMessageOffset = 28;
constexpr int kLongMessageOffset = 430;
constexpr int kMessageUnits = 201; // including the terminating zero
constexpr int kMaxMessage = 200;

// Written by HideProgressTemporarily and read by ShowProgressAgain; without an earlier hide,
// showing again goes to the controller.
TShellOrTool g_rememberedPlace = sot_shell;

std::int32_t readInt(const tProgressParams &p, int offset)
{
    std::int32_t v;
    std::memcpy(&v, p.bytes + offset, sizeof v);
    return v;
}

void writeInt(tProgressParams &p, int offset, std::int32_t v)
{
    std::memcpy(p.bytes + offset, &v, sizeof v);
}

QString readMessage(const tProgressParams &p, int offset)
{
    char16_t units[kMessageUnits];
    std::memcpy(units, p.bytes + offset, sizeof units);
    // The record may hold a slot with no closing zero; setting one in the local copy bounds the
    // conversion below.
    units[kMessageUnits - 1] = 0;
    return QString::fromUtf16(units);
}

void bringApplicationToFront()
{
    if (lx::frameworkHooks().bringApplicationToFront)
        lx::frameworkHooks().bringApplicationToFront();
}

// Codes posted to the controller, by dispatch code.
std::uint16_t controllerCode(int code)
{
    switch (code) {
    case 0:
        return 6104;
    case 1:
        return 6105;
    case 2:
        return 6113;
    case 3:
        return 6106;
    case 4:
        return 6100;
    case 5:
        return 6108;
    case 7:
        return 6101;
    case 8:
        return 6112;
    case 9:
        return 6111;
    case 10:
        return 6102;
    default:
        return 0;
    }
}
} // namespace

TProgressClass::TProgressClass() = default;

// With a null bar, or one without panels, dispatch sends progress to the controller even when the
// place is the tool.
void TProgressClass::SetProgressStatusBar(lx::StatusPanels *bar)
{
    m_bar = bar;
}

std::int32_t TProgressClass::CurrentPercent() const
{
    return readInt(m_params, kThisOffset);
}

std::int32_t TProgressClass::CurrentOverallPercent() const
{
    return readInt(m_params, kOverallOffset);
}

QString TProgressClass::ShortMessage() const
{
    return readMessage(m_params, kShortMessageOffset);
}

QString TProgressClass::LongMessage() const
{
    return readMessage(m_params, kLongMessageOffset);
}

void TProgressClass::setMessage(int offset, const QString &text)
{
    // Zeroing the slot removes the rest of a longer earlier message and supplies the closing zero,
    // since at most 200 of the 201 units are filled.
    std::memset(m_params.bytes + offset, 0, kMessageUnits * 2);
    const QString cut = text.left(kMaxMessage);
    std::memcpy(m_params.bytes + offset, cut.utf16(), static_cast<size_t>(cut.size()) * 2);
}

bool TProgressClass::ThisPercent(std::int32_t percent)
{
    // An unchanged value is dropped before dispatch, so a loop may call this often at little cost.
    // True means that the value changed, not that it was shown: a hidden display still stores it.
    if (percent == CurrentPercent())
        return false;
    writeInt(m_params, kThisOffset, percent);
    dispatch(0);
    return true;
}

bool TProgressClass::OverallPercent(std::int32_t percent)
{
    if (percent == CurrentOverallPercent())
        return false;
    writeInt(m_params, kOverallOffset, percent);
    dispatch(1);
    return true;
}

void TProgressClass::ClearBarsOnly()
{
    ThisPercent(0);
    OverallPercent(0);
}

void TProgressClass::ProgressShortMessage(const QString &text)
{
    setMessage(kShortMessageOffset, text);
    dispatch(2);
}

void TProgressClass::ProgressShortMessageOutOf(const QString &text, std::int64_t position,
                                               std::int64_t total)
{
    ProgressShortMessage(text);
    // Whole-number division rounds down: 30 of 120 gives 25, and 1 of 3 gives 33. A total of 0
    // leaves the bar alone and avoids dividing by zero.
    if (total > 0)
        ThisPercent(static_cast<std::int32_t>(position * 100 / total));
}

void TProgressClass::ProgressLongMessage(const QString &text)
{
    setMessage(kLongMessageOffset, text);
    dispatch(3);
}

// The count reaches the controller only, as showInTool has no case for code 5; the same holds for
// Memory and code 7.
void TProgressClass::RunningWords(std::int32_t count)
{
    writeInt(m_params, kRunningWordsOffset, count);
    dispatch(5);
}

void TProgressClass::Memory()
{
    dispatch(7);
}

void TProgressClass::ShowWhere(TShellOrTool place)
{
    AtShellOrTool = place;
    // Hidden must be cleared before dispatch, which would otherwise return without showing
    // anything.
    Hidden = false;
    dispatch(4);
}

void TProgressClass::ShowTimeToGo()
{
    Hidden = false;
    dispatch(10);
}

void TProgressClass::ClearAllAndShow(std::int32_t centreX, std::int32_t centreY, TShellOrTool place)
{
    AtShellOrTool = place;
    if (place == sot_shell && GetProgressWnd() != 0 && global_keeping_log)
        AddToLogFile(QStringLiteral("progress window brought to the front"));
    ShowWhere(place);
    SetUsing_statusbar_progress_THIS(place == sot_tool);
    SetUsing_statusbar_progress_OVERALL(place == sot_tool);
    // This wipes percentages and messages together, so the centre position has to be written after
    // it and before the dispatch that sends the record.
    std::memset(m_params.bytes, 0, sizeof m_params.bytes);
    writeInt(m_params, kCentreXOffset, centreX);
    writeInt(m_params, kCentreYOffset, centreY);
    dispatch(8);
}

void TProgressClass::Hide()
{
    // The bar style is switched off first so that the zero percentages below empty the panels
    // instead of drawing an empty bar.
    SetUsing_statusbar_progress_THIS(false);
    SetUsing_statusbar_progress_OVERALL(false);
    ClearBarsOnly();
    PostToShellWindow(6107);
    // ClearBarsOnly skips a value that is already 0, so the panels are emptied here as well.
    if (m_bar) {
        lx::PutAStatusbarProgressInfo(m_bar, QString(), lx::spTaskBar);
        lx::PutAStatusbarProgressInfo(m_bar, QString(), lx::spOverallBar);
        lx::PutAStatusbarInfo(m_bar, QString(), lx::spLongMessage);
    }
    // Hidden is set last because dispatch ignores calls once it is set, and the clearing above
    // depends on dispatch.
    Hidden = true;
    bringApplicationToFront();
}

// The text replaces the long message. While Hidden is set it is only stored, and no box appears.
void TProgressClass::ShowError(const QString &text)
{
    setMessage(kLongMessageOffset, text);
    dispatch(11);
}

void TProgressClass::FatalError(const QString &text)
{
    setMessage(kLongMessageOffset, text);
    dispatch(12);
    // While hidden the dispatch shows nothing; a fatal error must still be seen and end the run.
    if (Hidden) {
        errorBox(QStringLiteral("_LXHalting"));
        AddToLogFile(LongMessage(), true);
        lx::Halt(1);
    }
}

// The choice is remembered even without a bar, and ShowPercentInStatusBar reads it later. The
// panel count is checked because a bar may have fewer panels than this index needs.
void TProgressClass::SetUsing_statusbar_progress_THIS(bool on)
{
    m_useThis = on;
    if (m_bar && lx::spTaskBar < m_bar->panelCount())
        m_bar->setPanelStyle(lx::spTaskBar,
                             on ? lx::PanelStyle::ProgressBar : lx::PanelStyle::Text);
}

void TProgressClass::SetUsing_statusbar_progress_OVERALL(bool on)
{
    m_useOverall = on;
    if (m_bar && lx::spOverallBar < m_bar->panelCount())
        m_bar->setPanelStyle(lx::spOverallBar,
                             on ? lx::PanelStyle::ProgressBar : lx::PanelStyle::Text);
}

void TProgressClass::errorBox(const QString &captionId)
{
    lx::BoxRequest box;
    box.caption = lx::Res(captionId);
    box.text = LongMessage();
    box.icon = lx::BoxIcon::Warning;
    lx::ShowBox(box);
}

void TProgressClass::ShowPercentInStatusBar(std::int32_t percent)
{
    // In bar style the percentage drives the bar. Otherwise 25 is written as "25%" in the percent
    // panel, and 0 or less empties the task panel.
    if (m_useThis) {
        lx::PutAStatusbarProgressPercent(m_bar, percent, lx::spTaskBar);
    } else if (percent > 0) {
        lx::PutAStatusbarInfo(m_bar, QString::number(percent) + QLatin1Char('%'),
                              lx::spPercentText);
    } else {
        lx::PutAStatusbarProgressInfo(m_bar, QString(), lx::spTaskBar);
    }
}

void TProgressClass::PutProgressPercentInStatusBar(std::int32_t percent)
{
    // A positive percentage is shown in either style; only at 0 or below does the style decide
    // between an empty bar and an empty panel.
    if (percent > 0)
        lx::PutAStatusbarProgressPercent(m_bar, percent, lx::spOverallBar);
    else if (m_useOverall)
        lx::PutAStatusbarProgressPercent(m_bar, percent, lx::spOverallBar);
    else
        lx::PutAStatusbarProgressInfo(m_bar, QString(), lx::spOverallBar);
}

void TProgressClass::showInTool(int code)
{
    switch (code) {
    case 0:
        ShowPercentInStatusBar(CurrentPercent());
        break;
    case 1:
        PutProgressPercentInStatusBar(CurrentOverallPercent());
        break;
    case 2:
        lx::PutAStatusbarInfo(m_bar, ShortMessage(), lx::spShortMessage);
        break;
    case 3:
        lx::PutAStatusbarInfo(m_bar, LongMessage(), lx::spLongMessage);
        break;
    case 8:
        ShowPercentInStatusBar(0);
        PutProgressPercentInStatusBar(0);
        lx::PutAStatusbarInfo(m_bar, QString(), lx::spLongMessage);
        lx::PutAStatusbarInfo(m_bar, QString(), lx::spShortMessage);
        break;
    default:
        break;
    }
}

void TProgressClass::showAtController(int code)
{
    const std::uint16_t posted = controllerCode(code);
    if (posted != 0)
        PostToShellWindow(posted);
}

void TProgressClass::dispatch(int code)
{
    // The yield comes before the test of Hidden, so an event handled here that hides the display
    // takes effect at once.
    MyYieldProcess();
    if (Hidden)
        return;
    const bool inTool = AtShellOrTool == sot_tool && m_bar && m_bar->panelCount() > 0;
    if (inTool) {
        showInTool(code);
    } else {
        // The record must be in place before the post, because the message carries only a code and
        // not the values.
        SetProgressParams(m_params);
        showAtController(code);
    }
    // Errors show their box in both places, since neither the status bar nor the controller codes
    // cover 11 and 12. A fatal error is logged after the box is closed, then the program ends with
    // exit code 1.
    if (code == 11) {
        errorBox(QStringLiteral("_LXError"));
    } else if (code == 12) {
        errorBox(QStringLiteral("_LXHalting"));
        AddToLogFile(LongMessage(), true);
        lx::Halt(1);
    }
    MyYieldProcess();
}

bool HideProgressTemporarily()
{
    if (!global_progress)
        return false;
    PostToShellWindow(6107);
    // The place is saved for ShowProgressAgain. Unlike Hide, this leaves percentages, messages and
    // panel styles as they are, so the display can go on from where it stopped.
    g_rememberedPlace = global_progress->AtShellOrTool;
    global_progress->Hidden = true;
    bringApplicationToFront();
    return true;
}

bool ShowProgressAgain()
{
    if (!global_progress)
        return false;
    // ShowWhere also clears Hidden, so later changes are shown again.
    global_progress->ShowWhere(g_rememberedPlace);
    bringApplicationToFront();
    return true;
}

namespace lx {
void InitProgressUnit()
{
    // A second call replaces the object, and its values, place and status bar are lost with it.
    global_progress = std::make_unique<TProgressClass>();
}

void FinaliseProgressUnit()
{
    if (global_keeping_log)
        AddToLogFile(QStringLiteral("quit lantro_minimal_progress, "), false);
    // From here on global_progress is null, and the two functions that hide and show progress
    // temporarily answer false.
    global_progress.reset();
}
} // namespace lx
