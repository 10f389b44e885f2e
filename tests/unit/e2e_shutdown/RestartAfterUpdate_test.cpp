// The built program with two pending clients, the first of which ends with a restart: its
// version is recorded, the notice stays seven seconds, the restart is requested, and the second
// client waits for the next start. On the host a recording systemctl stands first on PATH. Under
// Wine ExitWindowsEx is accepted and only ends the prefix's session (checked on this machine:
// the host keeps running; processes with windows in the prefix are ended, others are not).
#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "support/ProgramRun.h"

namespace zarn::test {
namespace {

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  for (std::size_t end; (end = text.find('\n', begin)) != std::string::npos; begin = end + 1) {
    lines.push_back(text.substr(begin, end - begin));
  }
  return lines;
}

// Windows build: a windowed helper that notes when the notice window comes and goes and the
// end-of-session messages that ExitWindowsEx makes Wine send to the prefix's windows. It runs
// beside the program and is joined on every way out of the test.
class Canary {
 public:
  explicit Canary(const fs::path& log) : log_(log) {
    thread_ = std::thread([this] {
      RunProgram(ProgramExe().parent_path() / "shutdown_canary.exe",
                 {log_.string(), "frmReboot", "45"}, {}, 60000);
    });
  }
  ~Canary() { Join(); }
  Canary(const Canary&) = delete;
  Canary& operator=(const Canary&) = delete;

  bool WaitReady() const {
    for (int i = 0; i < 1500; ++i) {
      if (fs::exists(log_) && Contains(ReadBytes(log_), "ready")) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
  // Waits for the helper to end (the end of the session ends it) and gives its notes.
  std::vector<std::string> Notes() {
    Join();
    return Lines(ReadBytes(log_));
  }

 private:
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

  fs::path log_;
  std::thread thread_;
};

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

  std::unique_ptr<Canary> canary;
  if (IsWindowsBuild()) {
    canary = std::make_unique<Canary>(run.scratch() / "canary.log");
    ASSERT_TRUE(canary->WaitReady());
  }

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

  if (IsWindowsBuild()) {
    // The notice came and went, and only then did the session end: the restart request.
    EXPECT_EQ(canary->Notes(), (std::vector<std::string>{"ready", "shown", "gone",
                                                         "query end session", "end session"}));
  } else {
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
