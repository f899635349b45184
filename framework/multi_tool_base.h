#pragma once

// Shared routines of every tool: activation restyling, the saved-list test, the closing line and
// set-up from the settings library.

#include "platform/system/globals.h"

#include <QString>
#include <QStringList>

#include <functional>

class QObject;

namespace lx {
// What the framework asks of the widget layer (the data module, the tool-window list, the
// application). Each is optional; the forms install them when they are created.
struct FrameworkHooks
{
    std::function<void()> updateAllMenuShortcuts;
    std::function<void(std::uint8_t style)> restyleAllGrids;
    std::function<bool(std::uint8_t style)> menuStylerHasStyle;
    std::function<void()> restyleMenuAndApp;
    std::function<void(const QString &)> setApplicationHelpFile;
    std::function<void()> bringApplicationToFront;
};
FrameworkHooks &frameworkHooks();

// The 13 style names, indexed by style number (filled at unit initialisation).
const QStringList &StyleNames();
void InitStyleNames();
void FinaliseStyleNames();
void FinaliseMultiToolBase();
// Clears the closing flag (tests that run several tool lifetimes in one process).
void ResetClosingFlagForTests();
} // namespace lx

// Called on each activation of the main form. The notification, when set, is called with -1.
void RestyleOnActivation(QObject *form, bool hasMainMenu,
                         const std::function<void(std::int32_t)> &notify);
// Whether fileName is a saved result of the tool (or a batch zip of such results).
bool IsASavedListOfTool(const QString &fileName, tool_type tool);
void LogToolClosing();
bool ToolIsClosing();
void SetUpToolFromSettings();
void SetHelpFileFromSettings();
// The application's help file as last set from the settings library.
QString ApplicationHelpFile();
