// The host build's windows come from a module of our own beside the program (the FLTK toolkit),
// opened when the first window is shown. A module that is missing, that others may write, that
// is a link, that belongs to another user or that is no toolkit is not used: the run goes on
// with the headless toolkit and says why once on standard error. The Windows build binds the
// system's own window libraries and has no such module.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "support/FaultRun.h"
#include "support/ProgramRun.h"

namespace zarn::test {
namespace {

constexpr const char* kModule = "zarn_toolkit_fltk.so";
constexpr const char* kRefused = "no windows, the window toolkit cannot be loaded";

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(ToolkitModule, OnlyOurOwnModuleIsLoadedElseTheRunGoesOnWithoutWindows) {
  if (IsWindowsBuild()) {
    GTEST_SKIP() << "the Windows build binds the system's user32 and gdi32, not a module of ours";
  }
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    GTEST_SKIP() << "needs the test session's display: without one the module is never opened";
  }
  const fs::path built = fs::path(ZARN_TEST_BIN_DIR) / kModule;
  ASSERT_TRUE(fs::exists(built)) << built;
  struct Case {
    const char* name;
    std::function<void(const fs::path& folder)> lay;  // puts (or not) a module beside the copy
    const char* why;  // the reason in the line; nullptr: the module is used, no line
  };
  const Case cases[] = {
      {"the module as built", [&](const fs::path& f) { fs::copy_file(built, f / kModule); },
       nullptr},
      {"no module beside the program", [](const fs::path&) {}, "No such file or directory"},
      {"a module that others may write",
       [&](const fs::path& f) {
         fs::copy_file(built, f / kModule);
         SetMode(f / kModule, 0666);
       },
       "others may write it"},
      {"a link to the module", [&](const fs::path& f) { fs::create_symlink(built, f / kModule); },
       "is a link"},
      {"a module owned by another user",
       [&](const fs::path& f) {
         fs::copy_file(built, f / kModule);
         GiveToUnprivileged(f / kModule);
       },
       "owned by neither root nor the program's owner"},
      {"another library under the module's name",
       [](const fs::path& f) {
         fs::copy_file(fs::path(ZARN_TEST_BIN_DIR) / "zarn_comserver_ok.so", f / kModule);
       },
       "no entry ZarnMakeFltkToolkit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (std::string(c.name) == "a module owned by another user" &&
        !UnprivilegedUnavailableReason().empty()) {
      continue;  // only root can give the file away; the other cases still run
    }
    ProgramRun run;
    // The program alone in a folder of its own: the module it opens is the one beside it.
    const fs::path folder = run.scratch() / "program";
    fs::create_directories(folder);
    const fs::path exe = folder / ProgramExe().filename();
    fs::copy_file(ProgramExe(), exe);
    c.lay(folder);
    const fs::path update = run.scratch() / "update";
    // The end message only where no window comes: FLTK's box would wait for a click.
    const std::string message = c.why != nullptr ? "EndUpdateMessage=Fertig\r\n" : "";
    WriteBytes(update / "Update.ini",
               "[Update]\r\nUpdateVersion=9\r\nNewFolders=1\r\nShowProgressBar=on\r\n"
               "BreakTime=1\r\n" +
                   message + "[NewFolder]\r\n1=" + ProgramPath(run.scratch() / "made") + "\r\n");
    run.WriteVersionFile("ZarnVersionModule.ini", ProgramPath(update), "5", "DE");

    const RunResult result =
        RunProgram(exe, {}, run.Environment({{"DISPLAY", display}}), 60000, run.OutputFile());
    const std::string output = run.Output();
    SCOPED_TRACE("output: " + output);
    ASSERT_TRUE(result.finished);
    EXPECT_EQ(result.exitCode, 0);
    // With windows or without, the update is done and the new version written back.
    EXPECT_TRUE(fs::is_directory(run.scratch() / "made"));
    EXPECT_NE(ReadBytes(run.windowsDir() / "ZarnVersionModule.ini").find("Clientversion=9"),
              std::string::npos);
    if (c.why == nullptr) {
      EXPECT_EQ(Count(output, kRefused), 0u);
      continue;
    }
    EXPECT_EQ(Count(output, kRefused), 1u) << "said once, though the run shows a window and a box";
    EXPECT_NE(output.find(c.why), std::string::npos);
    // The headless toolkit took over: the window's end message went to standard error.
    EXPECT_NE(output.find("[frmProgress] lblCaption: Fertig"), std::string::npos);
  }
}

}  // namespace
}  // namespace zarn::test
