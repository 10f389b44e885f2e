#include "report/fleet_summary.h"

#include <algorithm>
#include <set>
#include <utility>

#include "platform/report_io.h"

namespace zarn::report {
namespace {

// A run writes its records one after the other, a few seconds apart (each action, its pause,
// at most five seconds for a COM registration). A computer's records with the same server
// version, client version and user belong to one run while they lie within half an hour of
// it; the next logon, a different user or another version starts the next run. Within one
// log a computer's records stand in the order it wrote them (its runs never overlap), so the
// newest run is the last one in the file, whatever the clocks say.
constexpr Seconds kRunGap = 30 * 60;

bool Failed(std::string_view result) { return result == "Failed"; }

// The one line a run writes for a client when it may not write the client's version file: that
// run installed nothing and wrote no version, so its computer stays at its client version.
constexpr std::string_view kRefusedForRights = "Rights Check";

std::int32_t VersionAfter(const LogRecord& record) {
  return Failed(record.result) && record.action == kRefusedForRights ? record.clientVersion
                                                                     : record.serverVersion;
}

}  // namespace

bool FolderAggregator::Continues(const State& state, const LogRecord& record) {
  const ComputerSummary& s = state.summary;
  return s.version == VersionAfter(record) && s.fromVersion == record.clientVersion &&
         s.user == record.user && record.when >= s.runStart - kRunGap &&
         record.when <= s.runEnd + kRunGap;
}

void FolderAggregator::StartRun(State& state, const LogRecord& record) {
  ComputerSummary& s = state.summary;
  s.version = VersionAfter(record);
  s.fromVersion = record.clientVersion;
  s.user.assign(record.user);
  s.runStart = s.runEnd = record.when;
  s.errorLogOnly = kind_ == LogKind::kError;
  s.failures.clear();
  state.seenInActivityLog = kind_ == LogKind::kActivity;
}

void FolderAggregator::AddFailure(State& state, const LogRecord& record) {
  state.summary.failures.push_back({record.when, std::string(record.action),
                                    std::string(record.parameters),
                                    std::string(record.description)});
}

void FolderAggregator::OnRecord(const LogRecord& record) {
  if (!anyRecord_ || record.serverVersion > newest_) newest_ = record.serverVersion;
  anyRecord_ = true;

  key_.assign(record.computer);
  auto found = index_.find(key_);
  const bool fresh = found == index_.end();
  if (fresh) {
    found = index_.emplace(key_, states_.size()).first;
    states_.emplace_back();
    states_.back().summary.computer = key_;
  }
  State& state = states_[found->second];

  // Every record shows its computer at its server version: the run writes the new version
  // back whatever its actions gave, and the log has no line of its own for that. A run refused
  // before its first action is the one exception.
  const std::int32_t version = VersionAfter(record);
  auto reached = state.summary.firstReached.find(version);
  if (reached == state.summary.firstReached.end()) {
    state.summary.firstReached.emplace(version, record.when);
  } else if (record.when < reached->second) {
    reached->second = record.when;
  }

  if (kind_ == LogKind::kActivity) {
    if (fresh || !Continues(state, record)) StartRun(state, record);
    state.summary.runEnd = std::max(state.summary.runEnd, record.when);
    if (Failed(record.result)) AddFailure(state, record);
    return;
  }
  // The error log comes second, so only its times place it against the activity log. A
  // failure of a run the activity log holds is there already (both logs take every failure);
  // a newer run is one written with the activity log switched off; an older run is past.
  if (!fresh && Continues(state, record)) {
    state.summary.runEnd = std::max(state.summary.runEnd, record.when);
    if (!state.seenInActivityLog) AddFailure(state, record);
  } else if (fresh || record.when > state.summary.runEnd) {
    StartRun(state, record);
    AddFailure(state, record);
  }
}

FolderSummary FolderAggregator::Finish(const std::string& folder, FileTally activity,
                                       FileTally errors) {
  FolderSummary out;
  out.folder = folder;
  out.activity = std::move(activity);
  out.errors = std::move(errors);
  out.anyRecord = anyRecord_;
  out.newestVersion = newest_;
  for (State& state : states_) out.computers.push_back(std::move(state.summary));
  states_.clear();
  index_.clear();
  std::sort(
      out.computers.begin(), out.computers.end(),
      [](const ComputerSummary& a, const ComputerSummary& b) { return a.computer < b.computer; });

  std::map<std::int32_t, int, std::greater<std::int32_t>> versions;
  for (const ComputerSummary& c : out.computers) ++versions[c.version];
  for (const auto& [version, count] : versions) out.versions.push_back({version, count});

  std::map<std::pair<std::string, std::string>, std::set<std::string>> groups;
  for (const ComputerSummary& c : out.computers) {
    for (const Failure& f : c.failures) groups[{f.action, f.target}].insert(c.computer);
  }
  for (auto& [key, computers] : groups) {
    out.failureGroups.push_back(
        {key.first, key.second, std::vector<std::string>(computers.begin(), computers.end())});
  }
  std::stable_sort(out.failureGroups.begin(), out.failureGroups.end(),
                   [](const FailureGroup& a, const FailureGroup& b) {
                     return a.computers.size() > b.computers.size();
                   });

  // A computer counts for a version from the first time it was seen at that version or a
  // newer one: one that went from 40 straight to 42 has passed 41 as well.
  std::set<std::int32_t> seen;
  for (const ComputerSummary& c : out.computers) {
    for (const auto& entry : c.firstReached) seen.insert(entry.first);
  }
  for (const std::int32_t version : seen) {
    std::vector<Seconds> times;
    for (const ComputerSummary& c : out.computers) {
      std::optional<Seconds> first;
      for (auto it = c.firstReached.lower_bound(version); it != c.firstReached.end(); ++it) {
        if (!first || it->second < *first) first = it->second;
      }
      if (first) times.push_back(*first);
    }
    std::sort(times.begin(), times.end());
    ReachedSeries series;
    series.version = version;
    for (std::size_t i = 0; i < times.size(); ++i) {
      if (!series.steps.empty() && series.steps.back().first == times[i]) {
        series.steps.back().second = static_cast<int>(i + 1);
      } else {
        series.steps.emplace_back(times[i], static_cast<int>(i + 1));
      }
    }
    out.reached.push_back(std::move(series));
  }
  return out;
}

FolderSummary SummariseFolder(const std::string& folder, std::optional<Seconds> since) {
  FolderAggregator aggregator;
  FileTally activity;
  FileTally errors;
  aggregator.SetKind(LogKind::kActivity);
  ReadLogFile(JoinPath(folder, "LogFile.txt"), aggregator, activity, since);
  aggregator.SetKind(LogKind::kError);
  ReadLogFile(JoinPath(folder, "ErrorLog.txt"), aggregator, errors, since);
  return aggregator.Finish(folder, std::move(activity), std::move(errors));
}

}  // namespace zarn::report
