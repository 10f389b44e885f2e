// Owns a handle of the seam (file, thread, token) and closes it with CloseHandle on every way
// out of the scope. Null and INVALID_HANDLE_VALUE, the two "no handle" answers of the Win32
// calls, are never closed. A failed close is not reported: the handle is not used again.
#pragma once

#include "platform/win32api.h"

namespace zarn {

class ScopedHandle {
 public:
  explicit ScopedHandle(HANDLE handle) : handle_(handle) {}
  ~ScopedHandle() {
    if (valid()) Api().CloseHandle(handle_);
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  HANDLE get() const { return handle_; }
  // Closes the handle now, before the scope ends.
  void Close() {
    if (valid()) Api().CloseHandle(handle_);
    handle_ = nullptr;
  }
  bool valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

}  // namespace zarn
