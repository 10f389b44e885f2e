// What a run does for one pending client before the first action of its update: the checks of
// trust/update_check (signature, hashes, Client=, [StartExe] locations) and, when the update
// has a list of hashes, the staging of its files. A refused update runs nothing: one line goes
// to the client's error log (whatever the descriptor's WriteErrorLogfile says: a refused
// descriptor is not trusted to switch it off) and to the Application event log.
#pragma once

#include <cstdint>

#include "trust/staging.h"
#include "update/run_state.h"

namespace zarn {

// True when the update may run; staging then holds its verified files, or nothing when it has
// no list of hashes (copies read the update folder, as they always did).
bool CheckBeforeFirstAction(RunState& run, std::int32_t index, Staging& staging, bool* staged);

// One refusal line for the client: its error log and the event log.
void LogRefusal(RunState& run, std::int32_t index, const std::string& why);

}  // namespace zarn
