// The action lists of an update descriptor, one table of them, worked through for one pending
// client in the table's fixed order: each entry resolved, carried out, logged, and counted on
// the progress window.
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
};

// What an empty entry of a list comes to: skipped (no operation, no log line, though it still
// counts on the bar), or failed actions, its operations having nothing to work on.
enum class EmptyEntry { kSkipped, kFails };

// What a list of the descriptor is, as the run treats it: its section, its count field, whether
// its entries name a file of the update folder that gets copied, whether placeholders in its
// entries are expanded, and what its operations make of an empty entry.
struct ActionListKind {
  const char* section;
  std::int32_t UpdateInfo::*count;
  bool copiesFromFolder;
  bool expandsPlaceholders;
  EmptyEntry emptyEntry;
};
// Every list, in the order they run.
std::vector<ActionListKind> ActionListKinds();

// The entries the update's counts ask for over all its lists: the run's work for that update.
// Each count is taken as read, so a negative one lowers the sum.
long long CountedEntries(const UpdateInfo& update);

// The file names the copy lists take from the update folder, in the order the lists name them
// (duplicates and empty names included), and the targets [StartExe] would open.
std::vector<std::string> CopySourceNames(const ProfileSnapshot& descriptor,
                                         const UpdateInfo& update);
std::vector<std::string> StartTargets(const ProfileSnapshot& descriptor, const UpdateInfo& update,
                                      const std::string& appPath);

// Runs every list; advances the run's progress by its step per entry when the bar is on.
void RunActionLists(RunState& run, const WorkingCopies& work);

}  // namespace zarn
