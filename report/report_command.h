// The command line of the report tool:
//   zarnreport [--since DATE] [--html FILE] [--json FILE] FOLDER...
// reads LogFile.txt and ErrorLog.txt of each update folder (never for writing), prints the
// summary, and writes the page and the JSON when asked. Exit code 0; 1 when no folder held a
// log or an output file could not be written; 2 for a wrong command line.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace zarn::report {

int RunReportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

}  // namespace zarn::report
