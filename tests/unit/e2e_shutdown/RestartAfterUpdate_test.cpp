// The built program with two pending clients, the first of which ends with a restart: its
// version is recorded, the notice stays seven seconds, the restart is requested, and the second
// client waits for the next start. On the host a recording systemctl stands first on PATH. Under
// Wine ExitWindowsEx is accepted and only ends the prefix's session (checked on this machine:
// the host keeps running; processes with windows in the prefix are ended, others are not).
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "support/ProgramRun.h"

namespace zarn::test {
namespace {

// Every file below a folder with its bytes, to show that a run changed nothing there.
std::map<std::string, std::string> Snapshot(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string name = fs::relative(e.path(), dir).generic_string();
    files[name] = e.is_regular_file() ? ReadBytes(e.path()) : "<dir>";
  }
  return files;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(RestartAfterUpdate, FirstClientRestartsAfterTheNoticeAndTheSecondWaits) {
  ProgramRun run;
  run.WriteVersionFile("ZarnVersionShutdownOne.ini", "", "1", "DE");
  run.WriteVersionFile("ZarnVersionShutdownTwo.ini", "", "4", "DE");
  const std::vector<std::string> order = run.ListedVersionFiles();
  ASSERT_EQ(order.size(), 2u);
  const std::string firstFile = order[0];
  const std::string secondFile = order[1];

  // The first client in the listing asks for a restart; the bar is off, so the notice is the
  // only window.
  const fs::path firstFolder = run.scratch() / "first";
  const fs::path secondFolder = run.scratch() / "second";
  WriteBytes(firstFolder / "Update.ini",
             "[Update]\r\nUpdateVersion=2\r\nNewFolders=1\r\nShowProgressBar=off\r\n"
             "BreakTime=0\r\nShutDown=reboot\r\n[NewFolder]\r\n1=" +
                 (run.scratch() / "first-app").string() + "\r\n");
  WriteBytes(secondFolder / "Update.ini",
             "[Update]\r\nUpdateVersion=5\r\nNewFolders=1\r\nShowProgressBar=off\r\n"
             "WriteLogfile=true\r\nWriteErrorLogfile=true\r\nShutDown=shutdown\r\n"
             "[NewFolder]\r\n1=" +
                 (run.scratch() / "second-app").string() + "\r\n");
  run.WriteVersionFile(firstFile, firstFolder.string(), "1", "DE");
  run.WriteVersionFile(secondFile, secondFolder.string(), "4", "DE");
  const std::string secondVersionBefore = ReadBytes(run.windowsDir() / secondFile);
  const auto secondFolderBefore = Snapshot(secondFolder);

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.Run(60000));
  const auto took = std::chrono::steady_clock::now() - start;

  // The notice's seven seconds, and no second notice for the second client.
  EXPECT_GE(took, std::chrono::milliseconds(7000));
  EXPECT_LT(took, std::chrono::milliseconds(14000));

  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / firstFile), "Clientversion=2"));
  EXPECT_EQ(ReadBytes(run.windowsDir() / secondFile), secondVersionBefore);
  EXPECT_EQ(Snapshot(secondFolder), secondFolderBefore);
  EXPECT_FALSE(fs::exists(run.scratch() / "second-app"));

  if (!IsWindowsBuild()) {
    // Without a display the notice goes to standard error, in UTF-8.
    const std::string output = run.Output();
    EXPECT_TRUE(Contains(output,
                         "[frmReboot] lblCaption: Ihr Computer wird in k\xC3\xBCrze neu "
                         "gestartet."))
        << output;
    EXPECT_TRUE(Contains(output, "[frmReboot] closed after 7")) << output;
    EXPECT_EQ(run.SystemctlCalls(), std::vector<std::string>{"reboot"});
  }
}

}  // namespace
}  // namespace zarn::test
