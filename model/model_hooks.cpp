#include "model/model_hooks.h"

namespace lx {

ModelHooks &modelHooks()
{
    static ModelHooks hooks;
    return hooks;
}

void modelThisPercent(int percent)
{
    if (modelHooks().thisPercent)
        modelHooks().thisPercent(percent);
}

void modelShortMessage(const QString &text)
{
    if (modelHooks().shortMessage)
        modelHooks().shortMessage(text);
}

bool modelProgressHidden()
{
    return !modelHooks().progressHidden || modelHooks().progressHidden();
}

} // namespace lx
