#include "check/create_logs.h"

#include "log/activity_log.h"
#include "platform/scoped_handle.h"
#include "platform/win32api.h"

namespace zarn::check {

bool CreateLogs(const std::string& folder, std::vector<CreatedLog>* logs, std::string* problem) {
  WIN32_FIND_DATAA data;
  std::string pattern = folder;
  while (pattern.size() > 1 && (pattern.back() == '\\' || pattern.back() == '/')) {
    pattern.pop_back();
  }
  const HANDLE find = Api().FindFirstFileA(pattern.c_str(), &data);
  const bool isFolder =
      find != INVALID_HANDLE_VALUE && (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  if (find != INVALID_HANDLE_VALUE) Api().FindClose(find);
  if (!isFolder) {
    *problem = folder + " is no folder";
    return false;
  }
  for (const SharedLogFile& log : SharedLogFiles()) {
    CreatedLog result;
    // The run appends to the folder's name and "\" and the log's name; so does this.
    result.path = pattern + "\\" + log.name;
    // CREATE_NEW: a log that exists, with whatever the workstations wrote, stays as it is.
    ScopedHandle file(Api().CreateFileA(result.path.c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      const DWORD error = Api().GetLastError();
      if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
        result.existed = true;
      } else {
        result.problem = "cannot be created (error " + std::to_string(error) + ")";
      }
      logs->push_back(result);
      continue;
    }
    DWORD written = 0;
    if (!Api().WriteFile(file.get(), log.header.data(), static_cast<DWORD>(log.header.size()),
                         &written, nullptr) ||
        written != log.header.size()) {
      file.Close();
      // A log without its whole header would stay so for good: the run adds none to an
      // existing file. It is removed again.
      Api().DeleteFileA(result.path.c_str());
      result.problem = "its header could not be written";
    } else {
      result.created = true;
    }
    logs->push_back(result);
  }
  return true;
}

}  // namespace zarn::check
