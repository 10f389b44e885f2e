// zarncheck --create-logs: the two logs made in advance with the run's own headers, so that the
// admin can give users the right to append to them alone. A run then appends its records below
// that header and writes no second one; an existing log is never touched.
#include <gtest/gtest.h>

#include <string>

#include "log/activity_log.h"
#include "support/ProgramRun.h"
#include "unit/e2e_faults/FaultHelpers.h"

namespace zarn::test {
namespace {

using faults::Descriptor;
using faults::LogRecords;
using faults::Target;

const std::string kActivityHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";
const std::string kErrorHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"ErrorDescription\"\r\n";

fs::path CheckerExe() {
  return fs::path(ZARN_TEST_BIN_DIR) / (IsWindowsBuild() ? "ZarnCheck.exe" : "zarncheck");
}

struct Created {
  int exitCode = -1;
  std::string output;
};

Created CreateLogs(const std::vector<std::string>& args) {
  ScopedTempDir out;
  const fs::path file = out.path() / "output.txt";
  const RunResult result = RunProgram(CheckerExe(), args, {}, 60000, file);
  EXPECT_TRUE(result.finished);
  return {result.exitCode, fs::exists(file) ? ReadBytes(file) : std::string()};
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

TEST(CreateLogs, TheRunsHeadersAndTheRunAppendsBelowThem) {
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  fs::create_directories(server);
  fs::create_directories(app);

  const Created created = CreateLogs({"--create-logs", ProgramPath(server)});
  ASSERT_EQ(created.exitCode, 0) << created.output;
  EXPECT_EQ(Count(created.output, "created with its header"), 2u) << created.output;
  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), kActivityHeader);
  EXPECT_EQ(ReadBytes(server / "ErrorLog.txt"), kErrorHeader);
  // The headers are the run's own, taken from its code.
  const std::vector<SharedLogFile> logs = SharedLogFiles();
  ASSERT_EQ(logs.size(), 2u);
  EXPECT_EQ(logs[0].name + "|" + logs[0].header, "LogFile.txt|" + kActivityHeader);
  EXPECT_EQ(logs[1].name + "|" + logs[1].header, "ErrorLog.txt|" + kErrorHeader);

  WriteBytes(server / "Update.ini",
             Descriptor(2, app, "NewFolders=1\r\n", "[NewFolder]\r\n1=%apppath%\\made\r\n"));
  run.WriteVersionFile("ZarnVersionLogs.ini", ProgramPath(server), "1", "DE");
  ASSERT_TRUE(run.Run()) << run.Output();

  const std::string log = ReadBytes(server / "LogFile.txt");
  EXPECT_EQ(log.rfind(kActivityHeader, 0), 0u) << log;
  EXPECT_EQ(Count(log, "\"DateTime\""), 1u) << log;
  EXPECT_EQ(LogRecords(server / "LogFile.txt"),
            std::vector<std::string>{"New Folder|" + Target(app, "\\made") +
                                     "|OK|Success: new folder " + Target(app, "\\made")})
      << log;
  EXPECT_EQ(ReadBytes(server / "ErrorLog.txt"), kErrorHeader);
}

TEST(CreateLogs, AnExistingLogIsLeftAsItIs) {
  struct Case {
    const char* name;
    bool activityExists;
    bool errorExists;
  };
  const Case cases[] = {
      {"both exist", true, true},
      {"the activity log exists", true, false},
      {"the error log exists, empty", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    const std::string activity = "\"24.12.2005 17:05:09\";\"x\"\r\nwhat the workstations wrote";
    if (c.activityExists) WriteBytes(folder.path() / "LogFile.txt", activity);
    if (c.errorExists) WriteBytes(folder.path() / "ErrorLog.txt", "");
    const Created created = CreateLogs({"--create-logs", folder.str()});
    EXPECT_EQ(created.exitCode, 0) << created.output;
    EXPECT_EQ(ReadBytes(folder.path() / "LogFile.txt"),
              c.activityExists ? activity : kActivityHeader);
    EXPECT_EQ(ReadBytes(folder.path() / "ErrorLog.txt"), c.errorExists ? "" : kErrorHeader);
    const std::size_t existing = (c.activityExists ? 1 : 0) + (c.errorExists ? 1 : 0);
    EXPECT_EQ(Count(created.output, "exists, left as it is"), existing) << created.output;
    EXPECT_EQ(Count(created.output, "created with its header"), 2 - existing) << created.output;
  }
}

TEST(CreateLogs, NoFolderOrWrongArguments) {
  ScopedTempDir tmp;
  WriteBytes(tmp.path() / "file.txt", "a file, no folder");
  const std::vector<std::vector<std::string>> cases = {
      {"--create-logs", (tmp.path() / "missing").string()},
      {"--create-logs", (tmp.path() / "file.txt").string()},
      {"--create-logs"},
      {"--create-logs", "--json", tmp.str()},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args.back());
    EXPECT_EQ(CreateLogs(args).exitCode, 2);
  }
  EXPECT_FALSE(fs::exists(tmp.path() / "missing"));
  EXPECT_FALSE(fs::exists(tmp.path() / "LogFile.txt"));
}

}  // namespace
}  // namespace zarn::test
