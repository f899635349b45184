#pragma once

// The application's help routine and its font.

#include <functional>

// The application's help: shows help for the context of the message being shown. The base
// main form installs the shared data module's HandleAppHelp; none before that.
extern std::function<void()> Global_HelpProc;
// Calls Global_HelpProc when it is set; false when none is installed.
bool CallGlobalHelpProc();

// The application's font from the current language's font in the text settings: its name
// when that font is installed, with its size (6 to 36 points). A font that is not installed
// leaves the application's font as it is, so that text never falls back to a stand-in of
// another width.
void SetAppFontNameAndSize();
