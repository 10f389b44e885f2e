// The check before the first action of a pending client: the run must be able to write the
// client's version file. A run that cannot (a standard user's logon run, a file another program
// holds) would install the update, fail to record it, and install it again at every start; so
// nothing of it runs, and the client's error log says why, in words an administrator can act on.
#pragma once

#include <cstdint>

#include "update/run_state.h"

namespace zarn {

// True when the client's update may run. False after one line in the client's error log, which
// is written whatever the descriptor's WriteErrorLogfile says: it is the only sign of the refusal.
bool MayInstallClient(RunState& run, std::int32_t clientIndex);

}  // namespace zarn
