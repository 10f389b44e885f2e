// Host stand-ins: a HANDLE is a pointer to one of these, and CloseHandle deletes it. The pseudo
// handle of the current process (-1) is never deleted, as on Windows.
#pragma once

#include <string>
#include <utility>

#include "wintypes.h"

namespace zarn::posix {

class HostHandle {
 public:
  virtual ~HostHandle() = default;
};

// A file or pipe: a descriptor, closed with the handle.
class FileHandle : public HostHandle {
 public:
  explicit FileHandle(int fd, std::string hostPath = {});
  ~FileHandle() override;
  int fd() const { return fd_; }
  // The path a file was opened by (empty for a pipe): the hidden attribute comes from the name.
  const std::string& hostPath() const { return hostPath_; }

 private:
  int fd_;
  std::string hostPath_;
};

inline HostHandle* FromHandle(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  return static_cast<HostHandle*>(h);
}

// The thread's last-error code, as SetLastError/GetLastError keep it.
void SetLastError(DWORD code);
DWORD GetLastError();

// Waits for a child process of CreateProcessA; false when the handle is no process.
bool WaitForProcess(HANDLE handle, DWORD milliseconds, DWORD* result);

}  // namespace zarn::posix
