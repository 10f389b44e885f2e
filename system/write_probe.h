// Whether this run may write a file that exists: the file is opened for writing and closed again
// with nothing written, so its bytes and its time stamps stay as they were. Used before a change
// that must not be left half done for want of rights.
#pragma once

#include <string>

#include "platform/win32api.h"

namespace zarn {

struct WriteProbe {
  bool writable = false;
  DWORD error = ERROR_SUCCESS;  // the system's answer when it is not writable
};

WriteProbe ProbeWrite(const std::string& path);

}  // namespace zarn
