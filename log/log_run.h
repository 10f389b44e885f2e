// What one run remembers about the logs it writes to, so that waiting for a log is bounded per
// run rather than per line: a log that gave up an append once takes this run's later lines
// straight to the spool, and a log whose turn did not come once is not waited for again.
// Main owns one for the whole run and hands it to every log call.
#pragma once

#include <map>
#include <string>

namespace zarn {

// The key of a log: its path in upper case, as Windows compares paths.
std::string LogKey(const std::string& logPath);

class LogRun {
 public:
  struct LogState {
    bool gaveUp = false;        // an append gave up: later lines go to the spool at once
    bool turnTimedOut = false;  // a wait for the turn ran out: later lines take it only if free
  };

  LogState& Of(const std::string& logPath) { return logs_[LogKey(logPath)]; }

 private:
  std::map<std::string, LogState> logs_;
};

}  // namespace zarn
