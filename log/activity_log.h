// The activity log LogFile.txt and the error log ErrorLog.txt in an update folder, shared by
// every workstation that uses the folder: nine quoted fields joined by ";", ANSI text, CR LF,
// a header line when the file is created. A line that cannot be written is dropped quietly.
#pragma once

#include <cstdint>
#include <string>

#include "platform/win32api.h"

namespace zarn {

void WriteLog(const std::string& description, const std::string& action, const std::string& result,
              const SYSTEMTIME& timestamp, const std::string& updateFolder,
              const std::string& parameters, std::int32_t serverVersion,
              std::int32_t clientVersion);

void WriteErrorLog(const std::string& description, const std::string& action,
                   const std::string& result, const SYSTEMTIME& timestamp,
                   const std::string& updateFolder, const std::string& parameters,
                   std::int32_t serverVersion, std::int32_t clientVersion);

}  // namespace zarn
