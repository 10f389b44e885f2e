// The action lists of an update descriptor, one table of them, worked through for one pending
// client in the table's fixed order: each entry resolved, carried out, logged, and counted on
// the progress window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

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

// Runs every list; advances the run's progress by its step per entry when the bar is on.
void RunActionLists(RunState& run, const WorkingCopies& work);

}  // namespace zarn
