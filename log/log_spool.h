// The workstation's spool of log lines that could not be appended to their log: one file per log
// (named by a hash of the log's path in upper case) in a private folder of the program's own
// (platform/private_folder.h): below the common application data folder for a run with
// administrator rights or as SYSTEM, below the user's own local application data otherwise. A
// spool holds the log's path, its header line and the record lines as they were made, timestamp
// and all; it is bounded (kSpoolLimitBytes), and past the bound the oldest lines go and one
// record says how many.
// At the start of each run the spooled lines are delivered, in their order and with the same
// locking as every other append, to the logs the run knows from its own version files, and only
// from the spool file whose name the run computes for such a log: the path and the header come
// from the run, never from a file. Lines leave the spool only once appended: a run that dies
// while delivering repeats them at most once and never loses one. Any other file is left alone,
// or, when it names a known log, moved aside once and reported.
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

// <common application data>\ZarnUpdate\LogSpool for a privileged run, <local application
// data>\ZarnUpdate\LogSpool for any other; the empty text when the system does not name it.
std::string SpoolFolder();

// A log the run knows from its own version files: where it is, and the header it starts with.
struct KnownLog {
  std::string path;
  std::string header;
};

// A file of the spool folder that claimed a known log without being its spool: moved aside,
// for the error log of the client whose log it names.
struct SpoolFinding {
  std::string logPath;   // the known log it names
  std::string fileName;  // the file's name in the spool folder, as it was found
  std::string movedTo;   // its name now; empty when it could not be moved
};

// Keeps a record line for the log at path; false when the spool could not be written either.
bool SpoolLine(const std::string& logPath, const std::string& header, const std::string& line,
               const DropNoteMaker& dropNote);

// Appends the lines of each known log's spool to that log (AppendToLog) and removes the spool
// once they are in. A log that cannot be written keeps its spool, and the run remembers it
// (LogRun). Nothing else in the folder is delivered or removed; what names a known log without
// being its spool is moved aside once and listed in the answer.
std::vector<SpoolFinding> DeliverSpools(LogRun& run, const std::vector<KnownLog>& logs);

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
