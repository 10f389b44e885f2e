#include "log/log_run.h"

#include "platform/win32api.h"

namespace zarn {

std::string LogKey(const std::string& logPath) {
  std::string key = logPath;
  if (!key.empty()) Api().CharUpperBuffA(key.data(), static_cast<DWORD>(key.size()));
  return key;
}

}  // namespace zarn
