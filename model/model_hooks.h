#pragma once

// How the result model reaches the tool's progress reporter, its menus and the user's editor.
// An unset progress hook goes to the tool's progress reporter (global_progress) when there is
// one; other unset hooks do nothing. Tests install hooks to watch what the model reports.

#include <QPoint>
#include <QString>

#include <functional>

class TTextTagHandler;
class TTagsToTranslateList;

namespace lx {

struct ModelHooks
{
    // The progress reporter: current-task percentage and short message.
    std::function<void(int percent)> thisPercent;
    std::function<void(const QString &text)> shortMessage;
    // Whether the reporter is hidden, and whether it shows in the tool's own status bar.
    std::function<bool()> progressHidden;
    std::function<bool()> progressInTool;
    // Switches the reporter to the controller, cleared and centred on the point.
    std::function<void(QPoint centre)> showProgressAtShell;
    // The data module re-reads every menu item's check mark.
    std::function<void(bool)> redoMenuItemsCheckStates;
    // Opens a produced file in the user's editor, in a folder.
    std::function<void(const QString &fileName, const QString &folder)> tryToEdit;
    // Brings a text tag handler and its entity list up to date with the settings library: its
    // text markers and the tags to keep, exclude and translate that the settings say changed.
    // Unset, RefreshTagHandlerFromSettings does it.
    std::function<void(TTextTagHandler *handler, TTagsToTranslateList *entities)>
        refreshTagHandlerFromSettings;
};

// The process-wide hooks.
ModelHooks &modelHooks();

// The calls the model makes; hidden when there is neither a hook nor a reporter.
void modelThisPercent(int percent);
void modelShortMessage(const QString &text);
bool modelProgressHidden();
bool modelProgressInTool();
void modelShowProgressAtShell(QPoint centre);

} // namespace lx
