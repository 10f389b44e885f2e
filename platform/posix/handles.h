// Host stand-ins: a HANDLE is a pointer to one of these, and CloseHandle deletes it. The pseudo
// handle of the current process (-1) is never deleted, as on Windows.
#pragma once

#include "wintypes.h"

namespace zarn::posix {

class HostHandle {
 public:
  virtual ~HostHandle() = default;
};

inline HostHandle* FromHandle(HANDLE h) {
  if (h == nullptr || h == INVALID_HANDLE_VALUE) return nullptr;
  return static_cast<HostHandle*>(h);
}

// The thread's last-error code, as SetLastError/GetLastError keep it.
void SetLastError(DWORD code);
DWORD GetLastError();

}  // namespace zarn::posix
