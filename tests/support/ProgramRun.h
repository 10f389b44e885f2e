// End-to-end tests: runs the built program as a user would. The Windows directory is a fresh
// temporary folder on the host (WINDIR) and the Wine prefix's own C:\windows on the Windows
// build, where every ZarnVersion*.ini and ZarnLanguage_*.ini is moved aside for the test and put
// back afterwards. A recording systemctl stands first on PATH, so no run reaches the real one.
// The list of installed fonts is the test's own too (ScopedFontList).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "support/FontList.h"
#include "support/TestSupport.h"

namespace zarn::test {

class ProgramRun {
 public:
  ProgramRun();
  ~ProgramRun();
  ProgramRun(const ProgramRun&) = delete;
  ProgramRun& operator=(const ProgramRun&) = delete;

  const fs::path& windowsDir() const { return windows_; }
  // A scratch folder for update folders and targets, removed afterwards.
  const fs::path& scratch() const { return scratch_.path(); }

  // The workstation's common application data folder as the program sees it: a folder of the
  // run's own on the host (ZARN_STATE_DIR), the prefix's own on the Windows build, whose spooled
  // log lines are moved aside for the test and put back afterwards.
  const fs::path& stateDir() const { return state_; }
  // Where the program keeps the log lines that their logs did not take.
  fs::path SpoolFolder() const { return state_ / "ZarnUpdate" / "LogSpool"; }

  // Writes a version file into the Windows directory.
  void WriteVersionFile(const std::string& name, const std::string& serverPath,
                        const std::string& version, const std::string& language);

  // Runs the program; false when it had to be killed after timeoutMs. Its standard output
  // and error are kept (Output()).
  bool Run(int timeoutMs = 60000, const std::map<std::string, std::string>& env = {});
  std::string Output() const;

  // The environment entries that Run adds for the program (the Windows directory and the
  // recording systemctl on the host), with env's entries added, for tests that start the
  // program in a way of their own.
  std::map<std::string, std::string> Environment(
      const std::map<std::string, std::string>& env = {}) const;
  // Where Run keeps the program's standard output and error.
  fs::path OutputFile() const;

  // What the recording systemctl received, one line per call ("reboot", "poweroff").
  std::vector<std::string> SystemctlCalls() const;

  // The version files as the system lists them, in its order.
  std::vector<std::string> ListedVersionFiles() const;

 private:
  ScopedTempDir scratch_;
  ScopedTempDir tools_;  // the moved-aside files, the systemctl stub, the program's output
  ScopedTempDir hostWindows_;
  ScopedFontList fontList_;
  fs::path windows_;
  fs::path aside_;
  fs::path state_;
  fs::path spoolAside_;
  fs::path stubDir_;
};

}  // namespace zarn::test
