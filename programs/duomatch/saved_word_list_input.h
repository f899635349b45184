#pragma once

// A word list saved by the word-list tool as duomatch's input: its main list is written out as
// a temporary tab-separated text, which the run then reads like any text word list.

#include <QString>

namespace duomatch {

// Reads the saved word list (a result of the word-list tool) and writes its main list, as the
// list's grid shows it, to a new text in the suite's temporary folder. Gives the text's name;
// empty, and nothing left behind, when the list cannot be read or the text not written.
QString SavedListToTempText(const QString &input);

// The run's hook for its input (TMinimalPairsRun::Hooks::saved_list_as_text): empty for an
// input that is not a saved list of the word-list tool; otherwise the text made from it, which
// the run removes once read, or, when no text could be made, a name where no file is, so that
// the run reports the input as unreadable.
QString SavedListAsTextForRun(const QString &input);

} // namespace duomatch
