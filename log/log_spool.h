// The workstation's spool of log lines that could not be appended to their log: one file per log
// (named by a hash of the log's path in upper case) in a folder of the program's own under the
// common application data folder, where every run can write. A spool holds the log's path, its
// header line and the record lines as they were made, timestamp and all; it is bounded
// (kSpoolLimitBytes), and past the bound the oldest lines go and one record says how many.
// At the start of each run the spooled lines are delivered to their logs in their order, with
// the same locking as every other append, and leave the spool only once appended: a run that
// dies while delivering repeats them at most once and never loses one.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "log/log_run.h"

namespace zarn {

// The one bound of a spool, per log: about 20 000 lines of an ordinary update.
constexpr std::uint64_t kSpoolLimitBytes = 4u * 1024u * 1024u;

// Makes the record (with its CR LF) that stands for `dropped` lines dropped from the spool.
using DropNoteMaker = std::function<std::string(std::uint64_t dropped)>;

// <common application data>\ZarnUpdate\LogSpool, or the empty text when the system does not
// name the common application data folder.
std::string SpoolFolder();

// Keeps a record line for the log at path; false when the spool could not be written either.
bool SpoolLine(const std::string& logPath, const std::string& header, const std::string& line,
               const DropNoteMaker& dropNote);

// Appends every spool's lines to its log (AppendToLog) and removes the spool once they are in.
// A log that cannot be written keeps its spool, and the run remembers it (LogRun).
void DeliverSpools(LogRun& run);

// What a spool file holds, read up to its last whole line; for the tests as well.
struct SpoolContents {
  bool valid = false;  // the first line names a log
  std::uint64_t dropped = 0;
  std::string logPath;
  std::string header;                // the log's header line with its CR LF
  std::vector<std::string> records;  // each with its CR LF; the drop note first when dropped > 0
};
SpoolContents ParseSpool(const std::string& bytes);

}  // namespace zarn
