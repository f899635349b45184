#include "platform/dialogs/menu_dialogs.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"

namespace lx {

void MenuShortcutAlreadyInUse(QObject *owner, const QString &shortcutText,
                              const QString &functionName, const QString &holderCaption)
{
    BoxRequest r;
    r.owner = owner;
    r.icon = BoxIcon::Warning;
    r.caption = Res(u"_LXWarning");
    r.text = FormatRes(u"_LXXIsAlreadyInUse", {shortcutText}) + u'\n' +
             Format(QStringLiteral("\"%s\" cannot have it: it is the shortcut of \"%s\"."),
                    {functionName, holderCaption});
    r.buttons = bbOk;
    r.defaultResult = mrOk;
    ShowBox(r);
}

} // namespace lx
