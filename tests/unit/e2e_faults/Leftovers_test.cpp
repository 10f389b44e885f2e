// Left-overs of killed runs: the host build writes a file under a hidden temporary name and
// renames it into place; a run killed in between leaves that name behind. The next run removes
// the ones it finds, in the Windows directory (version write-back) and in the target folders of
// its copies, when they are old and no other run holds them; all else stays. The Windows build
// has no such files: CopyFileA and the profile calls of Windows leave none.
#include <fcntl.h>
#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/file.h>
#include <unistd.h>
#endif

#include <chrono>

#include "support/ProgramRun.h"

namespace zarn::test {
namespace {

TEST(Faults, ARunRemovesOldLeftoversOfKilledRunsOnly) {
#ifdef _WIN32
  GTEST_SKIP() << "host build only: the Windows calls leave no temporary files behind";
#else
  struct Case {
    const char* name;
    const char* folder;  // "windows" or "app"
    const char* file;
    int ageMinutes;
    bool held;  // another run holds it open and locked, as a writer does
    bool removed;
  };
  const Case cases[] = {
      {"a version write-back's, an hour old", "windows", ".ZarnVersionA.ini.4242-0.tmp", 60, false,
       true},
      {"a copy's, an hour old", "app", ".zarn-copy-AbC123", 60, false, true},
      {"a copy's, a day old", "app", ".zarn-copy-zzzzzz", 24 * 60, false, true},
      {"a version write-back's, a minute old", "windows", ".ZarnVersionA.ini.4243-1.tmp", 1, false,
       false},
      {"a copy's, a minute old", "app", ".zarn-copy-x1x2x3", 1, false, false},
      {"an old copy's that another run still writes", "app", ".zarn-copy-HeLd00", 60, true, false},
      {"an old write-back's that another run still writes", "windows", ".ZarnVersionB.ini.77-3.tmp",
       60, true, false},
      {"a hidden file of another program", "windows", ".keepme", 60, false, false},
      {"a name like a copy's but longer", "app", ".zarn-copy-1234567", 60, false, false},
      {"a name like a write-back's without numbers", "windows", ".notes.ini.x-y.tmp", 60, false,
       false},
      {"an old copy's in a folder the run does not copy to", "other", ".zarn-copy-OtHeR1", 60,
       false, false},
  };
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  const fs::path other = run.scratch() / "other";
  fs::create_directories(app);
  fs::create_directories(other);
  WriteBytes(server / "Tool.txt", "tool\r\n");
  WriteBytes(server / "Update.ini",
             "[Update]\r\nUpdateVersion=2\r\nAppPath=" + ProgramPath(app) +
                 "\r\nCopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n");
  run.WriteVersionFile("ZarnVersionA.ini", ProgramPath(server), "1", "DE");
  std::vector<int> holders;
  for (const Case& c : cases) {
    const std::string folder = c.folder;
    const fs::path dir = folder == "windows" ? run.windowsDir() : folder == "app" ? app : other;
    const fs::path file = dir / c.file;
    WriteBytes(file, "part of a file");
    const auto when = fs::file_time_type::clock::now() - std::chrono::minutes(c.ageMinutes);
    fs::last_write_time(file, when);
    if (c.held) {
      const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
      holders.push_back(fd);
    }
  }

  ASSERT_TRUE(run.Run());

  for (int fd : holders) ::close(fd);
  EXPECT_EQ(ReadBytes(app / "tool.txt"), "tool\r\n");
  EXPECT_NE(ReadBytes(run.windowsDir() / "ZarnVersionA.ini").find("Clientversion=2"),
            std::string::npos);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = c.folder;
    const fs::path dir = folder == "windows" ? run.windowsDir() : folder == "app" ? app : other;
    EXPECT_EQ(fs::exists(dir / c.file), !c.removed);
  }
#endif
}

}  // namespace
}  // namespace zarn::test
