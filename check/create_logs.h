// The two logs of an update folder created in advance, each with the header a run would write,
// so that the admin can give the workstations' users the right to append to those two files and
// to nothing else in the folder. An existing log is never touched.
#pragma once

#include <string>
#include <vector>

namespace zarn::check {

struct CreatedLog {
  std::string path;  // as the admin named the folder, with the log's name
  bool created = false;
  bool existed = false;  // left as it was
  std::string problem;   // why it could be neither created nor found
};

// One entry per log, in the run's order (LogFile.txt, ErrorLog.txt). False, with problem set, when
// the folder is no folder; then nothing is created.
bool CreateLogs(const std::string& folder, std::vector<CreatedLog>* logs, std::string* problem);

}  // namespace zarn::check
