#pragma once

// The framework's unit initialisations, in link order, and their finalisations (run in reverse
// order by lx::FinaliseUnits or lx::Halt).

#include "platform/system/globals.h"

namespace lx {

// Runs the framework's unit initialisations for the tool; each runs once per process.
void InitialiseFrameworkUnits(tool_type tool);

} // namespace lx
