#pragma once

// The runtime's message boxes that duomatch's run shows, and its yes-or-no word. They go
// through lx::ShowBox, so tests record them and a run without messages logs them.

#include <QObject>
#include <QString>

namespace duomatch {

// No input word list was chosen, or the chosen file does not exist.
void VocablerTXTFilenameNeeded(QObject *owner);
// The output name is empty or names a folder.
void OutputFilenameNeeded(QObject *owner);
// Reading x failed (or the user stopped it).
void ProblemWithXOrStopPressed(QObject *owner, const QString &x);
// A field that should hold a number does not; what: the field and its context.
void InvalidNumber(QObject *owner, const QString &what);
// After the first few InvalidNumber boxes: how many more fields were not numbers; true when the
// user chose to stop the run.
bool MoreInvalidNumbers(QObject *owner, int more);
// "yes" or "no".
QString YesorNo(bool value);

} // namespace duomatch
