// The activity log LogFile.txt and the error log ErrorLog.txt in an update folder, shared by
// every workstation that uses the folder: nine quoted fields joined by ";", ANSI text, CR LF,
// a header line when the file is created. A line that cannot be written is kept in the
// workstation's spool (log_spool.h) and delivered by a later run; waiting is bounded per run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/log_run.h"
#include "platform/win32api.h"

namespace zarn {

// Appends every spooled line to its log. Each run calls it first, before any new line.
void DeliverSpooledLogLines(LogRun& run);

void WriteLog(LogRun& run, const std::string& description, const std::string& action,
              const std::string& result, const SYSTEMTIME& timestamp,
              const std::string& updateFolder, const std::string& parameters,
              std::int32_t serverVersion, std::int32_t clientVersion);

void WriteErrorLog(LogRun& run, const std::string& description, const std::string& action,
                   const std::string& result, const SYSTEMTIME& timestamp,
                   const std::string& updateFolder, const std::string& parameters,
                   std::int32_t serverVersion, std::int32_t clientVersion);

// The two logs of an update folder as a run creates them: the file name and the header line with
// its CR LF. The checker creates them in advance with these, so the admin can set their rights.
struct SharedLogFile {
  std::string name;
  std::string header;
};
std::vector<SharedLogFile> SharedLogFiles();

}  // namespace zarn
