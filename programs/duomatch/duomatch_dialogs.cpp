#include "programs/duomatch/duomatch_dialogs.h"

#include "platform/dialogs/dialogs.h"
#include "platform/resources/resources.h"

#include <QLocale>

namespace duomatch {
namespace {
void showError(QObject *owner, const QString &text)
{
    lx::BoxRequest r;
    r.owner = owner;
    r.text = text;
    r.icon = lx::BoxIcon::Error;
    r.caption = lx::Res(u"_LXError");
    lx::ShowBox(r);
}
} // namespace

void VocablerTXTFilenameNeeded(QObject *owner)
{
    showError(owner, QStringLiteral("Please choose the word list to analyse: a tab-separated text "
                                    "file or a saved word list."));
}

void OutputFilenameNeeded(QObject *owner)
{
    showError(owner, QStringLiteral("Please give the name of the file to save the results in."));
}

void ProblemWithXOrStopPressed(QObject *owner, const QString &x)
{
    showError(owner, QStringLiteral("There was a problem with %1, or Stop was pressed.").arg(x));
}

void InvalidNumber(QObject *owner, const QString &what)
{
    showError(owner, QStringLiteral("Invalid number: %1").arg(what));
}

bool MoreInvalidNumbers(QObject *owner, int more)
{
    return lx::OKToDoX(owner, QStringLiteral("%1 more fields were not numbers (the log lists every "
                                             "one, when logging is on).\n\nStop the run?")
                                  .arg(QLocale().toString(more)));
}

QString YesorNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

} // namespace duomatch
