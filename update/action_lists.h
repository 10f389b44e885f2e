// The five action lists of an update descriptor, worked through for one pending client in the
// fixed order NewFolder, CopyFiles, Reg, Font, StartExe: each entry resolved, carried out,
// logged, and counted on the progress window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "settings/profile_snapshot.h"
#include "update/run_state.h"

namespace zarn {

class Staging;

// The copies of the client's settings that the run takes before the lists run.
struct WorkingCopies {
  std::int32_t ClientIndex = 0;
  std::string AppPath;
  std::string ServerPath;
  bool ShowProgressBar = false;
  std::int32_t BreakTime = 0;
  bool WriteErrorLogfile = false;
  bool WriteLogfile = false;
  // The update's verified files, when it has a list of hashes: each copy installs from its
  // staged file, and nothing is opened from the update folder again. None: copies read the
  // update folder, as they always did.
  Staging* staging = nullptr;
  // Set when a staged file no longer matched at its install, or was left for a restart that
  // failed: the version is then not written, and the next run tries again.
  bool* installIncomplete = nullptr;
};

// What a list of the descriptor is, as the run treats it: its section, its count field, whether
// its entries name a file of the update folder that gets copied, and whether placeholders in
// its entries are expanded, and whether an empty entry is skipped rather than failed.
struct ActionListKind {
  const char* section;
  std::int32_t UpdateInfo::*count;
  bool copiesFromFolder;
  bool expandsPlaceholders;
  bool skipsEmptyEntry;
};
// The five lists in the order they run.
std::vector<ActionListKind> ActionListKinds();

// The file names the copy lists take from the update folder, in the order the lists name them
// (duplicates and empty names included), and the targets [StartExe] would open.
std::vector<std::string> CopySourceNames(const ProfileSnapshot& descriptor,
                                         const UpdateInfo& update);
std::vector<std::string> StartTargets(const ProfileSnapshot& descriptor, const UpdateInfo& update,
                                      const std::string& appPath);

// Runs all five lists; advances the run's progress by its step per entry when the bar is on.
void RunActionLists(RunState& run, const WorkingCopies& work);

}  // namespace zarn
