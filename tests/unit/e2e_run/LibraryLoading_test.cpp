// The Windows build loads the libraries of windows, the shell, fonts and the shutdown only when
// a run first needs them: a logon with nothing to do maps kernel32 and the C runtime alone. The
// program runs under a small debugger, which is told of every library the loader maps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace zarn::test {
namespace {

// The libraries no run with nothing to do may load.
// bcrypt.dll is bound only when an update has hashes or a signature to check.
const char* const kOnDemand[] = {"user32.dll",   "gdi32.dll",    "shell32.dll", "imagehlp.dll",
                                 "advapi32.dll", "comctl32.dll", "bcrypt.dll"};

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& item : list) {
    if (item == name) return true;
  }
  return false;
}

TEST(LibraryLoading, ANoOpRunLoadsNoWindowOrShellLibrary) {
  if (!IsWindowsBuild()) {
    GTEST_SKIP() << "libraries loaded on first use are a property of the Windows build";
  }
  struct Case {
    const char* name;
    std::string descriptor;
    bool pending;
    std::vector<const char*> mustLoad;  // a run that needs them loads them: the trace shows it
  };
  const Case cases[] = {
      {"no version file", "", false, {}},
      {"up to date, with switches, counts and a shutdown mode",
       "[Update]\r\nUpdateVersion=5\r\nCopyFiles=2\r\nShowProgressBar=On\r\nWriteLogfile=TRUE\r\n"
       "ShutDown=Reboot\r\nAppPath=C:\\Programme\\Zarn\r\n[CopyFiles]\r\n1=a.dll\r\n",
       false,
       {}},
      {"pending with the progress window",
       "[Update]\r\nUpdateVersion=9\r\nNewFolders=1\r\n"
       "ShowProgressBar=on\r\nBreakTime=1\r\n[NewFolder]\r\n1=\r\n",
       true,
       {"user32.dll", "gdi32.dll"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    WriteBytes(run.windowsDir() / "ZarnLanguage_DE.ini", "[Values]\r\nProgressInfo=Bitte\r\n");
    if (!c.descriptor.empty()) {
      const fs::path folder = run.scratch() / "update";
      WriteBytes(folder / "Update.ini", c.descriptor);
      run.WriteVersionFile("ZarnVersionTrace.ini", folder.string(), "5", "DE");
    }
    std::vector<std::string> loaded;
    ASSERT_TRUE(RunListingLoadedLibraries(ProgramExe(), run.Environment(), 60000, &loaded));
    std::string shown;
    for (const std::string& name : loaded) shown += name + " ";
    SCOPED_TRACE("loaded: " + shown);
    // The listing works: it names kernel32, which every process loads.
    ASSERT_TRUE(Contains(loaded, "kernel32.dll"));
    for (const char* library : kOnDemand) {
      SCOPED_TRACE(library);
      bool must = false;
      for (const char* m : c.mustLoad) must = must || std::string(m) == library;
      if (must) {
        EXPECT_TRUE(Contains(loaded, library));
      } else if (!c.pending) {
        EXPECT_FALSE(Contains(loaded, library));
      }
    }
  }
}

}  // namespace
}  // namespace zarn::test
