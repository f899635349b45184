#include "platform/dialogs/unicode_save_question.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"

namespace lx {

int OKtoSaveXInUnicode(QObject *owner, const QString &fileName)
{
    BoxRequest r;
    r.caption = Res(u"_LXConvertIntoUnicode");
    r.text = FormatRes(u"_LXSaveXInUnicode", {fileName});
    r.icon = BoxIcon::Question;
    r.buttons = bbYes | bbNo | bbNoToAll | bbYesToAll;
    r.defaultResult = mrYes;
    r.owner = owner;
    const int answer = ShowBox(r);
    switch (answer) {
    case mrYes:
    case mrNo:
    case mrNoToAll:
    case mrYesToAll:
        return answer;
    default:
        return mrNo; // a box closed another way answers no
    }
}

} // namespace lx
