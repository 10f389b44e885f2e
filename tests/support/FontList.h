// The system's list of installed fonts for the length of a test. On the host it is a fontconfig
// folder of the test's own (FONTCONFIG_PATH, set in this process and so for the programs it
// starts); under Wine it is the prefix's registry key, put back as it was when the scope ends.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace zarn::test {

using FontListValues = std::vector<std::pair<std::string, std::string>>;  // name, file

class ScopedFontList {
 public:
  ScopedFontList();
  ~ScopedFontList();
  ScopedFontList(const ScopedFontList&) = delete;
  ScopedFontList& operator=(const ScopedFontList&) = delete;

  // The fontconfig folder of the host build (its conf.d holds the program's list).
  const fs::path& configDir() const { return dir_.path(); }

 private:
  ScopedTempDir dir_;
  FontListValues saved_;
  std::string oldPath_;
  bool hadPath_ = false;
};

// The values of the list now, through the program's own seam.
FontListValues ReadFontList();

// Windows: removes the values that were not there before and puts back the others. Host: the
// folder goes with its scope, so nothing is left to undo.
void RestoreFontList(const FontListValues& saved);

}  // namespace zarn::test
