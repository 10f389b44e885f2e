// Both builds load the libraries of windows, the shell, fonts and the shutdown only when a run
// first needs them: a logon with nothing to do maps the C runtime and the system's base library
// alone. The Windows build runs the program under a small debugger, which is told of every
// library the loader maps; the host build asks the loader itself (LD_DEBUG=files), which names
// every library mapped at the start and by dlopen, the FLTK toolkit module's among them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace zarn::test {
namespace {

struct BuildLibraries {
  std::map<std::string, std::string> env;  // added to the run's environment
  const char* always;  // every process loads it: its presence shows the listing works
  std::vector<const char*> onDemand;      // no run with nothing to do may load these
  std::vector<const char*> forTheWindow;  // a run that shows the progress window loads these
};

BuildLibraries ForThisBuild() {
  if (IsWindowsBuild()) {
    return {
        {},
        "kernel32.dll",
        {"user32.dll", "gdi32.dll", "shell32.dll", "imagehlp.dll", "advapi32.dll", "comctl32.dll",
         // bound only when an update has hashes or a signature to check
         "bcrypt.dll"},
        {"user32.dll", "gdi32.dll"}};
  }
  // The FLTK module brings X11, Xft, fontconfig and freetype; fontconfig alone also comes with
  // the first font. The runs get the test session's display, so that the toolkit could be
  // loaded; without one the window is the headless toolkit's and nothing is to load.
  const char* display = std::getenv("DISPLAY");
  const bool hasDisplay = display != nullptr && display[0] != '\0';
  return {
      {{"DISPLAY", hasDisplay ? display : ""}},
      "libc.so.6",
      {"libfltk.so.1.3", "libx11.so.6", "libxft.so.2", "libfontconfig.so.1", "libfreetype.so.6",
       // the hash and signature stand-ins' module, like bcrypt.dll on Windows
       "libcrypto.so.3"},
      hasDisplay ? std::vector<const char*>{"libfltk.so.1.3", "libx11.so.6"}
                 : std::vector<const char*>{}};
}

bool Contains(const std::vector<std::string>& list, const std::string& name) {
  for (const std::string& item : list) {
    if (item == name) return true;
  }
  return false;
}

TEST(LibraryLoading, ANoOpRunLoadsNoWindowOrShellLibrary) {
  const BuildLibraries libraries = ForThisBuild();
  struct Case {
    const char* name;
    std::string descriptor;
    bool pending;
    bool window;  // the run shows the progress window: the trace shows its libraries loaded
  };
  const Case cases[] = {
      {"no version file", "", false, false},
      {"up to date, with switches, counts and a shutdown mode",
       "[Update]\r\nUpdateVersion=5\r\nCopyFiles=2\r\nShowProgressBar=On\r\nWriteLogfile=TRUE\r\n"
       "ShutDown=Reboot\r\nAppPath=C:\\Programme\\Zarn\r\n[CopyFiles]\r\n1=a.dll\r\n",
       false, false},
      {"pending with the progress window",
       "[Update]\r\nUpdateVersion=9\r\nNewFolders=1\r\n"
       "ShowProgressBar=on\r\nBreakTime=1\r\n[NewFolder]\r\n1=\r\n",
       true, true},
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
    ASSERT_TRUE(
        RunListingLoadedLibraries(ProgramExe(), run.Environment(libraries.env), 60000, &loaded));
    std::string shown;
    for (const std::string& name : loaded) shown += name + " ";
    SCOPED_TRACE("loaded: " + shown);
    ASSERT_TRUE(Contains(loaded, libraries.always));
    for (const char* library : libraries.onDemand) {
      SCOPED_TRACE(library);
      bool must = false;
      if (c.window) {
        for (const char* m : libraries.forTheWindow) must = must || std::string(m) == library;
      }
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
