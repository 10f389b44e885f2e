// What one run remembers about the logs it writes to, so that waiting for a log is bounded per
// run rather than per line: all the run's waits for held logs share one budget, a log that gave
// up an append once takes this run's later lines straight to the spool, and a log whose turn did
// not come once is not waited for again.
// Main owns one for the whole run and hands it to every log call.
#pragma once

#include <map>
#include <string>

namespace zarn {

// The key of a log: its path in upper case, as Windows compares paths.
std::string LogKey(const std::string& logPath);

// At most this long, in all, does one run pause for held logs to be let go: one budget for every
// log of the run, so that both logs held (a spreadsheet holding the two files) cost no more than
// one. A turn that never comes is waited for as long, once per log and run. Pauses run a little
// over (a tenth on this machine), and the tries between them take time too: 800 ms of pauses keep
// the whole wait within a second.
constexpr unsigned kLogWaitBudgetMs = 800;

class LogRun {
 public:
  struct LogState {
    bool gaveUp = false;        // an append gave up: later lines go to the spool at once
    bool turnTimedOut = false;  // a wait for the turn ran out: later lines take it only if free
  };

  LogState& Of(const std::string& logPath) { return logs_[LogKey(logPath)]; }
  // What is left of the run's time for pauses, in milliseconds.
  unsigned& WaitBudgetMs() { return waitBudgetMs_; }

 private:
  std::map<std::string, LogState> logs_;
  unsigned waitBudgetMs_ = kLogWaitBudgetMs;
};

}  // namespace zarn
