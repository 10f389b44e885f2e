// The fleet at a glance, per update folder: the newest UpdateVersion seen, each computer's
// newest run (the version it reached, when, by which user, and the actions that failed in that
// run), the failures of those runs grouped by action and target, and how many computers had
// reached each version over time. Built record by record, so its size follows the number of
// computers (and of versions and failed actions), not the size of the logs.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "report/log_records.h"

namespace zarn::report {

// Texts below are ANSI, as the logs hold them; the folder is as given on the command line.
struct Failure {
  Seconds when = 0;
  std::string action;
  std::string target;
  std::string description;
};

struct ComputerSummary {
  std::string computer;
  std::string user;
  std::int32_t version = 0;      // the server version of its newest run: the version it reached
  std::int32_t fromVersion = 0;  // the version it had before that run
  Seconds runStart = 0;
  Seconds runEnd = 0;
  bool errorLogOnly = false;  // the run is known from the error log alone
  std::vector<Failure> failures;
  // The first time each version was seen reached, by version.
  std::map<std::int32_t, Seconds> firstReached;
};

struct FailureGroup {
  std::string action;
  std::string target;
  std::vector<std::string> computers;  // in name order, each once
};

struct VersionCount {
  std::int32_t version = 0;
  int computers = 0;
};

// Computers at this version or a newer one, as a step line: each step is a time and the count
// from then on.
struct ReachedSeries {
  std::int32_t version = 0;
  std::vector<std::pair<Seconds, int>> steps;
};

struct FolderSummary {
  std::string folder;
  FileTally activity;  // LogFile.txt
  FileTally errors;    // ErrorLog.txt
  bool anyRecord = false;
  std::int32_t newestVersion = 0;
  std::vector<ComputerSummary> computers;   // in name order
  std::vector<VersionCount> versions;       // newest first
  std::vector<FailureGroup> failureGroups;  // most computers first
  std::vector<ReachedSeries> reached;       // oldest version first
};

struct FleetReport {
  std::optional<Seconds> since;
  std::vector<FolderSummary> folders;
};

// Takes the records of one update folder: first all of LogFile.txt, then all of ErrorLog.txt.
class FolderAggregator : public RecordSink {
 public:
  void SetKind(LogKind kind) { kind_ = kind; }
  void OnRecord(const LogRecord& record) override;
  // The summary of what came in; the aggregator is spent afterwards.
  FolderSummary Finish(const std::string& folder, FileTally activity, FileTally errors);

 private:
  struct State {
    ComputerSummary summary;
    bool seenInActivityLog = false;
  };
  void StartRun(State& state, const LogRecord& record);
  static bool Continues(const State& state, const LogRecord& record);
  static void AddFailure(State& state, const LogRecord& record);

  LogKind kind_ = LogKind::kActivity;
  bool anyRecord_ = false;
  std::int32_t newest_ = 0;
  std::unordered_map<std::string, std::size_t> index_;
  std::vector<State> states_;
  std::string key_;  // reused for lookups
};

// Reads LogFile.txt and ErrorLog.txt of the folder, shared for reading, and sums them up.
FolderSummary SummariseFolder(const std::string& folder, std::optional<Seconds> since);

}  // namespace zarn::report
