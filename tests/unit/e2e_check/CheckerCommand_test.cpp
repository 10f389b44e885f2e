// The built checker as an administrator runs it: the exit codes, the text and JSON forms, the
// sample folders (examples/update clean, examples/broken-update with every kind of finding
// once), --help and --version.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <set>

#include "check/findings.h"
#include "support/TestSupport.h"

namespace zarn::test {
namespace {

fs::path CheckerExe() {
  return fs::path(ZARN_TEST_BIN_DIR) / (IsWindowsBuild() ? "ZarnCheck.exe" : "zarncheck");
}

// A file of the host system as the test program sees it (Wine shows "/" as drive Z:).
fs::path HostFile(const std::string& unixPath) {
  return IsWindowsBuild() ? fs::path("Z:" + unixPath) : fs::path(unixPath);
}

struct Checked {
  int exitCode = -1;
  std::string output;
};

Checked RunChecker(const std::vector<std::string>& args) {
  ScopedTempDir out;
  const fs::path file = out.path() / "output.txt";
  const RunResult result = RunProgram(CheckerExe(), args, {}, 60000, file);
  EXPECT_TRUE(result.finished);
  return {result.exitCode, fs::exists(file) ? ReadBytes(file) : std::string()};
}

// The kinds named in the checker's text output, with how often.
std::map<std::string, int> KindsIn(const std::string& output) {
  std::map<std::string, int> kinds;
  for (const check::FindingKindInfo& info : check::FindingKinds()) {
    const std::string tag = "(" + std::string(info.id) + ")";
    for (std::size_t at = output.find(tag); at != std::string::npos;
         at = output.find(tag, at + 1)) {
      ++kinds[info.id];
    }
  }
  return kinds;
}

struct ExitCase {
  const char* name;
  std::string descriptor;
  int exitCode;
};

TEST(CheckerCommand, ExitCodeTellsCleanWarningsErrors) {
  const std::vector<ExitCase> cases = {
      {"clean", "[Update]\r\nUpdateVersion=2\r\n", 0},
      {"warning only", "[Update]\r\nUpdateVersion=2\r\nBreakTime=0\r\n", 1},
      {"error and warning", "[Update]\r\nUpdateVersion=2\r\nBreakTime=0\r\nWriteLogfile=1\r\n", 2},
  };
  for (const ExitCase& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    WriteBytes(folder.path() / "Update.ini", c.descriptor);
    const Checked text = RunChecker({folder.str()});
    EXPECT_EQ(text.exitCode, c.exitCode) << text.output;
    const Checked json = RunChecker({"--json", folder.str()});
    EXPECT_EQ(json.exitCode, c.exitCode) << json.output;
    EXPECT_EQ(json.output.rfind("{\"findings\":[", 0), 0u) << json.output;
  }
}

TEST(CheckerCommand, JsonCarriesEveryField) {
  ScopedTempDir folder;
  WriteBytes(folder.path() / "Update.ini", "[Update]\r\nUpdateVersion=2\r\nShowProgressBar=1\r\n");
  const Checked json = RunChecker({"--json", folder.str()});
  EXPECT_EQ(json.exitCode, 2);
  for (const char* part :
       {"\"severity\":\"error\"", "\"kind\":\"reads-off\"", "\"line\":3", "\"section\":\"Update\"",
        "\"key\":\"ShowProgressBar\"", "\"run\":\"`ShowProgressBar=1` is off: only -1, true and on",
        "\"meant\":\"`ShowProgressBar=true`\"", "\"errors\":1,\"warnings\":0}"}) {
    EXPECT_NE(json.output.find(part), std::string::npos) << part << "\n" << json.output;
  }
}

TEST(CheckerCommand, FolderThatCannotBeCheckedAndWrongArguments) {
  ScopedTempDir empty;
  const std::vector<std::vector<std::string>> cases = {
      {empty.str()}, {}, {"--windows"}, {"--bogus", empty.str()}, {empty.str(), empty.str()}};
  for (const auto& args : cases) {
    SCOPED_TRACE(args.empty() ? "(none)" : args[0]);
    EXPECT_EQ(RunChecker(args).exitCode, 2);
  }
}

TEST(CheckerCommand, HelpAndVersion) {
  const Checked help = RunChecker({"--help"});
  EXPECT_EQ(help.exitCode, 0);
  EXPECT_NE(help.output.find("Usage: zarncheck"), std::string::npos) << help.output;
  const Checked version = RunChecker({"--version"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_EQ(version.output.rfind("zarncheck 1.", 0), 0u) << version.output;
}

// The logs are written by the workstations: a line of 600 MB without a line end (a sparse file of
// zero bytes, which costs no disk) is skipped without being held, and the checker's memory stays
// far below the line's size. Before, the line was read whole (1.9 GB). The record after it is
// still read. Under Wine the peak is the Windows process's peak working set, Wine's own share
// included; Windows' own would be smaller still.
TEST(CheckerCommand, ALogLineOf600MegabytesKeepsMemorySmall) {
  constexpr std::uint64_t kLineBytes = 600ull << 20;
  constexpr std::uint64_t kMemoryBound = 96ull << 20;
  ScopedTempDir folder;
  WriteBytes(folder.path() / "Update.ini", "[Update]\r\nUpdateVersion=5\r\n");
  const std::string header =
      "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
      "\"Parameters\";\"Result\";\"Description\"\r\n";
  auto record = [](const char* version) {
    return "\"01.02.2025 08:00:00\";\"" + std::string(version) +
           "\";\"4\";\"PC\";\"u\";\"FileCopy\";\"c:\\a\";\"OK\";\"Success: x\"\r\n";
  };
  const fs::path log = folder.path() / "LogFile.txt";
  WriteBytes(log, header + record("6"));
  fs::resize_file(log, fs::file_size(log) + kLineBytes);
  {
    std::ofstream tail(log, std::ios::binary | std::ios::app);
    const std::string end = "\r\n" + record("7");
    tail.write(end.data(), static_cast<std::streamsize>(end.size()));
  }
  ASSERT_GT(fs::file_size(log), kLineBytes);

  const fs::path output = folder.path() / "output.txt";
  const RunResult result = RunProgram(CheckerExe(), {folder.str()}, {}, 300000, output);
  ASSERT_TRUE(result.finished);
  const std::string said = ReadBytes(output);
  EXPECT_EQ(result.exitCode, 2) << said;
  EXPECT_NE(said.find("`UpdateVersion=8`"), std::string::npos) << said;
  EXPECT_NE(said.find("LogFile.txt (line 4)"), std::string::npos) << said;
  EXPECT_GT(result.peakMemoryBytes, 0u) << "the system told no peak";
  EXPECT_LT(result.peakMemoryBytes, kMemoryBound);
  std::printf("peak memory of the checker: %llu KiB\n",
              static_cast<unsigned long long>(result.peakMemoryBytes >> 10));
}

// The sample update as the demo lays it out: the two binary files it names are put in by the
// demo scripts (a COM server and a font), here as stand-ins, since the checker reads no content.
TEST(CheckerCommand, SampleUpdateChecksClean) {
  ScopedTempDir folder;
  const fs::path examples = HostFile(ZARN_SOURCE_DIR) / "examples";
  fs::copy(examples / "update", folder.path());
  WriteBytes(folder.path() / "ZarnDemoCtl.dll", "stand-in");
  WriteBytes(folder.path() / "ZarnDemo.ttf", "stand-in");
  const Checked checked = RunChecker({"--windows", (examples / "windows").string(), folder.str()});
  EXPECT_EQ(checked.exitCode, 0) << checked.output;
  EXPECT_TRUE(KindsIn(checked.output).empty()) << checked.output;
}

// The signing kinds need a folder with a list of hashes and a key to check with, which the run
// on the first sample must not meet: they have a sample of their own, and each kind shows once
// in the two together.
TEST(CheckerCommand, BrokenSampleShowsEachFindingOnce) {
  const fs::path broken = HostFile(ZARN_SOURCE_DIR) / "examples" / "broken-update";
  const Checked checked = RunChecker({"--windows", (broken / "windows").string(), broken.string()});
  EXPECT_EQ(checked.exitCode, 2);
  const fs::path signedFolder = HostFile(ZARN_SOURCE_DIR) / "examples" / "broken-signed-update";
  // A public key without its private half anywhere: nothing verifies with it here.
  const std::string key =
      "MFkwEwYHKoZIzj0CAQYIKoZIzj0DAQcDQgAEvu3WMUq1qTpa/f/ki5RkQAhILAXxoL6UQImYbxn9BToB"
      "rPvePjFKhu09a4MZHZOvKaKUOhaRBDw/GheFNWN+Aw==";
  const Checked signedChecked = RunChecker({"--public-key", key, signedFolder.string()});
  EXPECT_EQ(signedChecked.exitCode, 2);
  std::map<std::string, int> want;
  for (const check::FindingKindInfo& info : check::FindingKinds()) want[info.id] = 1;
  std::map<std::string, int> seen = KindsIn(checked.output);
  for (const auto& [kind, count] : KindsIn(signedChecked.output)) seen[kind] += count;
  EXPECT_EQ(seen, want) << checked.output << signedChecked.output;
}

}  // namespace
}  // namespace zarn::test
