// In-process tests: a temporary folder that the seam reports as the Windows directory (and its
// system32 as the system directory) for the length of the scope, on both builds.
#pragma once

#include <string>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn::test {

class ScopedWindowsDir {
 public:
  ScopedWindowsDir();

  const fs::path& path() const { return dir_.path(); }
  std::string str() const { return dir_.str(); }

 private:
  ScopedTempDir dir_;
  ScopedApiOverride override_;
};

// An INI file from lines; each line ends in CR LF as Windows tools write them.
std::string IniText(std::initializer_list<const char*> lines);

}  // namespace zarn::test
