// The five action lists of an update descriptor, worked through for one pending client in the
// fixed order NewFolder, CopyFiles, Reg, Font, StartExe: each entry resolved, carried out,
// logged, and counted on the progress window.
#pragma once

#include <cstdint>
#include <string>

#include "update/run_state.h"

namespace zarn {

// The copies of the client's settings that the run takes before the lists run.
struct WorkingCopies {
  std::int32_t ClientIndex = 0;
  std::string AppPath;
  std::string ServerPath;
  bool ShowProgressBar = false;
  std::int32_t BreakTime = 0;
  bool WriteErrorLogfile = false;
  bool WriteLogfile = false;
};

// Runs all five lists; advances the run's progress by its step per entry when the bar is on.
void RunActionLists(RunState& run, const WorkingCopies& work);

}  // namespace zarn
