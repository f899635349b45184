/*
 * Turns a saved word list into a temporary text file by loading it, reserving a file name and
 * saving the main list there. The conversion returns an empty name on failure. The run's hook
 * returns one only for other kinds of input, so it replaces a failed conversion's empty name with
 * an unused one.
 */
#include "programs/duomatch/saved_word_list_input.h"

#include "framework/multi_tool_base.h"
#include "lexis/vocabler_holder.h"
#include "platform/system/paths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QUuid>

namespace duomatch {
namespace {

// The word-list tool's number.
constexpr tool_type kWordListTool = 0;

QString tempFolder()
{
    const QString runtime = lx::SuiteRuntimeDir();
    return runtime.isEmpty() ? QDir::tempPath() : runtime;
}

} // namespace

QString SavedListToTempText(const QString &input)
{
    T_WholeVocablerHolder holder;
    if (!holder.ReadWholeFromFile(input, kWordListTool).ok)
        return {};
    // Made by the system under a new name, readable by this user only.
    QTemporaryFile made(QDir(tempFolder()).filePath(QStringLiteral("duomatch_XXXXXX.txt")));
    // The file must outlive this object, since the caller gets only its name; the failure branch
    // below therefore deletes it by hand.
    made.setAutoRemove(false);
    if (!made.open())
        return {};
    const QString name = made.fileName();
    made.close();
    if (!holder.SaveListAsTXT(holder.MainListOfKind(lxlist::WordList), name)) {
        QFile::remove(name);
        return {};
    }
    return name;
}

QString SavedListAsTextForRun(const QString &input)
{
    if (!IsASavedListOfTool(input, kWordListTool))
        return {};
    const QString made = SavedListToTempText(input);
    if (!made.isEmpty())
        return made;
    return QDir(tempFolder())
        .filePath(QStringLiteral("duomatch_unreadable_") +
                  QUuid::createUuid().toString(QUuid::WithoutBraces));
}

} // namespace duomatch
