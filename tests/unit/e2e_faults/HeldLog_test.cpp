// A log that the run cannot write for its whole length costs the run at most about one second,
// and the next run, even one with nothing to install, delivers the kept lines before its own:
// the log then holds exactly the lines the runs made. An update of 30 entries, timed against
// the same update with the log free; the figures are printed for the record.
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>

#include "FaultHelpers.h"

namespace zarn::test::faults {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEntries = 30;

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";

// Another program's hold on the log for as long as the scope lasts.
class LogHolder {
 public:
  enum class Kind { kNone, kNoWriteSharing, kWholeFileLock };
  LogHolder(const fs::path& file, Kind kind) {
    if (kind == Kind::kNone) return;
    // Excel's way: reading allowed, writing denied. A locking reader shares writing but locks
    // every byte it may read, the lock byte of the appenders' turns included.
    const DWORD share =
        kind == Kind::kNoWriteSharing ? FILE_SHARE_READ : FILE_SHARE_READ | FILE_SHARE_WRITE;
    // The host's exclusive lock needs a handle that may write (a write lock).
    const DWORD access = kind == Kind::kWholeFileLock ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    handle_ = Api().CreateFileA(ProgramPath(file).c_str(), access, share, nullptr, OPEN_EXISTING,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
    if (kind == Kind::kWholeFileLock && held()) {
      locked_ = Api().LockFile(handle_, 0, 0, 0xFFFFFFFFu, 0) != FALSE;
    }
  }
  ~LogHolder() {
    if (locked_) Api().UnlockFile(handle_, 0, 0, 0xFFFFFFFFu, 0);
    if (held()) Api().CloseHandle(handle_);
  }
  LogHolder(const LogHolder&) = delete;
  LogHolder& operator=(const LogHolder&) = delete;
  bool held() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
  bool locked() const { return locked_; }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool locked_ = false;
};

struct Outcome {
  double firstRunSeconds = 0;
  std::vector<std::string> records;  // of the activity log after both runs
  std::string log;
};

// One update of kEntries copies with the log held as asked during the first run; then a second
// run with nothing to install.
Outcome RunUpdate(LogHolder::Kind kind) {
  Outcome outcome;
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  std::string list = "[CopyFiles]\r\n";
  for (int i = 1; i <= kEntries; ++i) {
    WriteBytes(server / ("F" + std::to_string(i) + ".txt"), "v2\r\n");
    list += std::to_string(i) + "=%apppath%\\F" + std::to_string(i) + ".txt\r\n";
  }
  WriteBytes(server / "Update.ini",
             Descriptor(2, app, "CopyFiles=" + std::to_string(kEntries) + "\r\n", list));
  WriteBytes(server / "LogFile.txt", kHeader);
  run.WriteVersionFile("ZarnVersionTool.ini", ProgramPath(server), "1", "DE");
  fs::create_directories(app);
  {
    LogHolder holder(server / "LogFile.txt", kind);
    EXPECT_EQ(holder.held(), kind != LogHolder::Kind::kNone);
    if (kind == LogHolder::Kind::kWholeFileLock) {
      EXPECT_TRUE(holder.locked());
    }
    const auto start = Clock::now();
    EXPECT_TRUE(run.Run());
    outcome.firstRunSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  }
  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / "ZarnVersionTool.ini"), "Clientversion=2\r\n"));
  EXPECT_TRUE(run.Run());  // nothing to install now
  outcome.records = LogRecords(server / "LogFile.txt");
  outcome.log = ReadBytes(server / "LogFile.txt");
  std::vector<std::string> expected;
  for (int i = 1; i <= kEntries; ++i) {
    const std::string name = "F" + std::to_string(i) + ".txt";
    expected.push_back("FileCopy|" + Target(app, "\\" + Lower(name)) + "|OK|Success: filecopy " +
                       name);
  }
  EXPECT_EQ(outcome.records, expected);
  EXPECT_EQ(outcome.log.rfind(kHeader, 0), 0u);
  EXPECT_EQ(outcome.log.find(kHeader, 1), std::string::npos);
  return outcome;
}

TEST(Faults, HeldLogCostsTheRunAtMostASecondAndTheNextRunDeliversItsLines) {
  struct Case {
    const char* name;
    LogHolder::Kind kind;
    bool canBeMade;
  };
  // POSIX has no share modes: a file cannot be held against writers on the host. A lock over
  // the whole file can be made on both; on Windows it also refuses the writes themselves.
  const Case cases[] = {
      {"held without write sharing", LogHolder::Kind::kNoWriteSharing, IsWindowsBuild()},
      {"whole file locked by a reader", LogHolder::Kind::kWholeFileLock, true},
  };
  const Outcome free = RunUpdate(LogHolder::Kind::kNone);
  std::cout << "30-entry update, log free: " << free.firstRunSeconds << " s\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.canBeMade) continue;
    const Outcome held = RunUpdate(c.kind);
    std::cout << "30-entry update, log " << c.name << ": " << held.firstRunSeconds << " s (+"
              << held.firstRunSeconds - free.firstRunSeconds << " s)\n";
    // One second of waiting, and some room for the machine's own jitter.
    EXPECT_LT(held.firstRunSeconds - free.firstRunSeconds, 1.5);
  }
}

}  // namespace
}  // namespace zarn::test::faults
