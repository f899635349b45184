/*
 * Passes the model's progress calls to whatever is installed at that moment: the hook is looked up
 * on each call, so setting or clearing one takes effect at the next call.
 */
#include "model/model_hooks.h"

#include "framework/lantro_minimal_progress.h"

namespace lx {

ModelHooks &modelHooks()
{
    // Built at the first call, so hooks can be installed even while other static objects are being
    // set up.
    static ModelHooks hooks;
    return hooks;
}

void modelThisPercent(int percent)
{
    if (modelHooks().thisPercent)
        modelHooks().thisPercent(percent);
    else if (global_progress)
        global_progress->ThisPercent(percent);
}

void modelShortMessage(const QString &text)
{
    if (modelHooks().shortMessage)
        modelHooks().shortMessage(text);
    else if (global_progress)
        global_progress->ProgressShortMessage(text);
}

bool modelProgressHidden()
{
    if (modelHooks().progressHidden)
        return modelHooks().progressHidden();
    return !global_progress || global_progress->Hidden;
}

bool modelProgressInTool()
{
    if (modelHooks().progressInTool)
        return modelHooks().progressInTool();
    // With neither a hook nor a reporter the answer is false.
    return global_progress && global_progress->AtShellOrTool == sot_tool;
}

void modelShowProgressAtShell(QPoint centre)
{
    if (modelHooks().showProgressAtShell) {
        modelHooks().showProgressAtShell(centre);
    } else if (global_progress) {
        global_progress->AtShellOrTool = sot_shell;
        global_progress->ClearAllAndShow(centre.x(), centre.y(), sot_shell);
    }
}

} // namespace lx
