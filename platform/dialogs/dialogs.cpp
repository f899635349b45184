#include "platform/dialogs/dialogs.h"

#include "platform/resources/resources.h"
#include "platform/system/globals.h"
#include "platform/system/logging.h"
#include "platform/system/native_names.h"

#include <QCoreApplication>

#include <cstdio>

namespace lx {
namespace {
class StderrDialogs final : public UserDialogs
{
public:
    int show(const BoxRequest &request) override
    {
        std::fprintf(stderr, "%s: %s\n", qPrintable(request.caption), qPrintable(request.text));
        return request.defaultResult;
    }
};

std::unique_ptr<UserDialogs> &installed()
{
    static std::unique_ptr<UserDialogs> d = std::make_unique<StderrDialogs>();
    return d;
}

BoxRequest box(QObject *owner, const QString &text, BoxIcon icon, const QString &caption)
{
    BoxRequest r;
    r.owner = owner;
    r.text = text;
    r.icon = icon;
    r.caption = caption;
    return r;
}

BoxRequest errorBox(QObject *owner, const QString &text)
{
    return box(owner, text, BoxIcon::Error, Res(u"_LXError"));
}

bool yesNo(QObject *owner, const QString &text, int helpContext)
{
    BoxRequest r = box(owner, text, BoxIcon::Question, Res(u"_LXWarning"));
    r.buttons = bbYes | bbNo;
    r.defaultResult = mrNo;
    r.helpContext = helpContext;
    return ShowBox(r) == mrYes;
}
} // namespace

void SetUserDialogs(std::unique_ptr<UserDialogs> dialogs)
{
    installed() = dialogs ? std::move(dialogs) : std::make_unique<StderrDialogs>();
}

UserDialogs &userDialogs()
{
    return *installed();
}

int ShowBox(const BoxRequest &request)
{
    if (Global_run_without_error_messages) {
        Global_FailureMessage = request.text;
        AddToLogFile(request.text);
        return request.defaultResult;
    }
    return userDialogs().show(request);
}

void ErrorMessage(QObject *owner, const QString &text)
{
    ShowBox(errorBox(owner, text));
}

void InformationMessage(QObject *owner, const QString &text)
{
    ShowBox(box(owner, text, BoxIcon::Information, QCoreApplication::applicationName()));
}

void FailedToRead(QObject *owner, const QString &fileName)
{
    ShowBox(errorBox(owner, FormatRes(u"_LXFailedToReadX", {fileName})));
}

void FailedToSave(QObject *owner, const QString &fileName)
{
    ShowBox(errorBox(owner, FormatRes(u"_LXFailedToSaveX", {fileName})));
}

void FailedToFind(QObject *owner, const QString &fileName)
{
    ShowBox(errorBox(owner, FormatRes(u"_LXCouldnTFindFileS", {fileName})));
}

void NotAValidLXFile(QObject *owner, const QString &fileName)
{
    ShowBox(errorBox(owner, FormatRes(u"_LXNotAValidLXFile", {fileName})));
}

void FormNotFilled(QObject *owner, const QString &what)
{
    ShowBox(errorBox(owner, what.isEmpty() ? Res(u"_LXFormNotFilledInRight")
                                           : Res(u"_LXFormNotFilledInRight") + u' ' + what));
}

void NoXFoundInY(QObject *owner, const QString &x, const QString &y)
{
    ShowBox(box(owner, FormatRes(u"_LXXNotFound", {x}) + QLatin1Char(' ') + y, BoxIcon::Information,
                Res(u"_LXWarning")));
}

bool OKtoReplaceWithNewVersion(QObject *owner, const QString &fileName, bool backupKept,
                               bool yesByDefault)
{
    QString text = FormatRes(u"_LXReplaceXWithNewVersion", {files::DisplayName(fileName)});
    if (backupKept)
        text += u' ' + Res(u"_LXXKeptAsBackup");
    BoxRequest r = box(owner, text, BoxIcon::Question, Res(u"_LXWarning"));
    r.buttons = bbYes | bbNo;
    r.defaultResult = yesByDefault ? mrYes : mrNo;
    return ShowBox(r) == mrYes;
}

bool OKToDoX(QObject *owner, const QString &question, int helpContext)
{
    return yesNo(owner, question, helpContext);
}

bool AreYouSureYouWantTo(QObject *owner, const QString &what, int helpContext)
{
    return yesNo(owner, FormatRes(u"_LXDoYouWantToX", {what}) + u'?', helpContext);
}

} // namespace lx
