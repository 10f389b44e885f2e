// Running the built program under faults: as an unprivileged user, so that read-only files and
// folders refuse it (everything here runs as root, and root is refused nothing), and killed with
// SIGKILL at a chosen moment.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "support/TestSupport.h"

namespace zarn::test {

// Why this build cannot run the program as an unprivileged user, or the empty text when it can.
std::string UnprivilegedUnavailableReason();

// Hands a file or folder, with everything below it, to the unprivileged user.
void GiveToUnprivileged(const fs::path& path);

// Sets the permission bits of a file or folder (an octal mode such as 0444).
void SetMode(const fs::path& path, unsigned mode);

// Runs exe as the unprivileged user (setpriv --reuid=nobody --regid=nogroup --clear-groups), with
// env added to this process's environment, at most timeoutMs. The user runs a copy of exe (and
// of what it loads beside itself) in a scratch folder it can read, wherever the build lies.
RunResult RunUnprivileged(const fs::path& exe, const std::map<std::string, std::string>& env,
                          int timeoutMs, const fs::path& outputFile);

// Why this build cannot kill the program at a chosen moment, or the empty text when it can.
std::string KillUnavailableReason();

struct KillResult {
  bool started = false;
  bool endedBeforeKill = false;  // the program had ended by itself when the delay was over
};

// Starts exe with env added to this process's environment, waits delay, then kills it with
// SIGKILL unless it has ended already, and reaps it.
KillResult RunKilledAfter(const fs::path& exe, const std::map<std::string, std::string>& env,
                          std::chrono::microseconds delay, const fs::path& outputFile);

}  // namespace zarn::test
