#pragma once

// Unit initialisation and finalisation: each program's main() runs the initialisations in link
// order; the finalisations run once, in reverse order, at normal exit or at Halt.

#include <QString>

#include <functional>

namespace lx {

// Runs init now (once per name) and remembers final to run at finalisation.
void InitUnit(const char *name, const std::function<void()> &init,
              const std::function<void()> &final = {});
// Runs every remembered finalisation once, newest first. Safe to call more than once.
void FinaliseUnits();
// Whether InitUnit has run for name.
bool UnitInitialised(const char *name);
// Ends the program at once: finalisations run, then the process exits with code.
[[noreturn]] void Halt(int code);
// Replaces what Halt does after the finalisations (tests record instead of exiting).
void SetHaltHandler(const std::function<void(int)> &handler);
// Forgets every unit (tests only), without running finalisations.
void ResetUnitsForTests();

} // namespace lx
