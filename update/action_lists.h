// The five action lists of an update descriptor, worked through for one pending client in the
// fixed order NewFolder, CopyFiles, Reg, Font, StartExe: each entry resolved, carried out,
// logged, and counted on the progress window.
#pragma once

#include <cstdint>
#include <string>

namespace zarn {

// The copies of the client's settings that Main takes before the lists run.
struct WorkingCopies {
  std::int32_t ClientIndex = 0;
  std::string AppPath;
  std::string ServerPath;
  bool ShowProgressBar = false;
  std::int32_t BreakTime = 0;
  bool WriteErrorLogfile = false;
  bool WriteLogfile = false;
};

// Runs all five lists; advances Progress by StepSize per entry when the bar is on.
void RunActionLists(const WorkingCopies& work);

}  // namespace zarn
