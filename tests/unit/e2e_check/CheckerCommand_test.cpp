// The built checker as an administrator runs it: the exit codes, the text and JSON forms, the
// sample folders (examples/update clean, examples/broken-update with every kind of finding
// once), --help and --version.
#include <gtest/gtest.h>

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
