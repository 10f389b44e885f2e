// The update run. Main makes the run's state and hands it to RunUpdates, which finds the
// clients, adds up the work of the pending ones, and installs every pending update: the action
// lists, the end message, the new version written back, and an optional shutdown or
// restart that ends the run.
#pragma once

#include <cstdint>

#include "system/windows_version.h"
#include "ui/progress.h"
#include "update/run_state.h"

namespace zarn {

void Main();

// One run over the given state, which starts empty; afterwards it holds what the run found and
// counted.
void RunUpdates(RunState& run);

// The end of an update that asks for it: the progress window closes, the notice shows for seven
// seconds, then the system is asked to shut down or restart.
void ShutDownSystem(ProgressWindow& window, bool reboot, WindowsFamily& family);

// 100 / totalActions + 0.5, rounded to the nearest integer, a half to the even neighbour.
std::int32_t ComputeStepSize(std::int32_t totalActions);

}  // namespace zarn
