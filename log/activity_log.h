// The activity log LogFile.txt and the error log ErrorLog.txt in an update folder, shared by
// every workstation that uses the folder: nine quoted fields joined by ";", ANSI text, CR LF,
// a header line when the file is created. A line that cannot be written is kept in the
// workstation's spool (log_spool.h) and delivered by a later run; waiting is bounded per run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "log/log_run.h"
#include "log/log_spool.h"
#include "platform/win32api.h"

namespace zarn {

// The two logs of an update folder, as WriteLog and WriteErrorLog write them.
std::vector<KnownLog> LogsOfFolder(const std::string& updateFolder);

// Appends every spooled line of the logs of these update folders (the run's own, from its
// version files) to its log. Each run calls it before any new line. The answer lists the files
// of the spool that claimed one of these logs without being its spool.
std::vector<SpoolFinding> DeliverSpooledLogLines(LogRun& run,
                                                 const std::vector<std::string>& updateFolders);

// Tells the error log of the update folder about the finding, when it names a log of that
// folder; false when it names another folder's.
bool ReportSpoolFinding(LogRun& run, const SpoolFinding& finding, const std::string& updateFolder,
                        std::int32_t serverVersion, std::int32_t clientVersion);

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
