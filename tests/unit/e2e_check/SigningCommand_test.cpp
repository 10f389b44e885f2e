// zarncheck --sign and --new-key refusing what they cannot do well: nothing is signed, no file is
// written, and the reason names what to mend. (Their success against openssl and sha256sum is
// the script test in tests/signing_interop.)
#include <gtest/gtest.h>

#include "support/TestSupport.h"

namespace zarn::test {
namespace {

fs::path CheckerExe() {
  return fs::path(ZARN_TEST_BIN_DIR) / (IsWindowsBuild() ? "ZarnCheck.exe" : "zarncheck");
}

struct Outcome {
  int exitCode = -1;
  std::string output;
};

Outcome RunChecker(const std::vector<std::string>& args) {
  ScopedTempDir out;
  const fs::path file = out.path() / "output.txt";
  const RunResult result = RunProgram(CheckerExe(), args, {}, 60000, file);
  EXPECT_TRUE(result.finished);
  return {result.exitCode, fs::exists(file) ? ReadBytes(file) : std::string()};
}

TEST(SigningCommand, RefusesAndWritesNothing) {
  ScopedTempDir keys;
  const fs::path key = keys.path() / "admin.pem";
  ASSERT_EQ(RunChecker({"--new-key", key.string()}).exitCode, 0);
  WriteBytes(keys.path() / "not-a-key.pem", "-----BEGIN PRIVATE KEY-----\nAAAA\n");
  const std::string good =
      "[Update]\r\nUpdateVersion=2\r\nClient=Tool\r\nCopyFiles=1\r\n[CopyFiles]\r\n"
      "1=%apppath%\\Kunden.csv\r\n";
  struct Case {
    const char* name;
    std::string descriptor;  // empty: no Update.ini
    bool withSource;         // Kunden.csv in the folder
    std::string keyFile;
    const char* why;
  };
  const Case cases[] = {
      {"no Client=", "[Update]\r\nUpdateVersion=2\r\n", true, key.string(), "no Client="},
      {"empty Client=", "[Update]\r\nUpdateVersion=2\r\nClient=\r\n", true, key.string(),
       "no Client="},
      {"a named file missing", good, false, key.string(), "there is no file Kunden.csv"},
      {"no Update.ini", "", true, key.string(), "no Update.ini"},
      {"a count no run gets through",
       "[Update]\r\nClient=Tool\r\nCopyFiles=2000000000\r\n[CopyFiles]\r\n1=Kunden.csv\r\n", true,
       key.string(), "no real count"},
      {"no key file", good, true, (keys.path() / "missing.pem").string(), "cannot read the key"},
      {"not a key", good, true, (keys.path() / "not-a-key.pem").string(),
       "not an unencrypted P-256 private key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    if (!c.descriptor.empty()) WriteBytes(folder.path() / "Update.ini", c.descriptor);
    if (c.withSource) WriteBytes(folder.path() / "Kunden.csv", "a;b\r\n");
    const auto before = Snapshot(folder.path());
    const Outcome outcome = RunChecker({"--sign", c.keyFile, folder.str()});
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.output.find(c.why), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("nothing signed"), std::string::npos) << outcome.output;
    EXPECT_EQ(Snapshot(folder.path()), before);
  }
}

TEST(SigningCommand, NewKeyNeedsExactlyOneNewFile) {
  ScopedTempDir keys;
  const fs::path key = keys.path() / "admin.pem";
  WriteBytes(key, "an old key");
  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* why;
  };
  const Case cases[] = {
      {"no file", {"--new-key"}, "--new-key needs one file"},
      {"two files", {"--new-key", key.string(), key.string()}, "--new-key needs one file"},
      {"an existing file", {"--new-key", key.string()}, "cannot create"},
      {"--sign without a folder", {"--sign", key.string()}, "--sign needs a key file and a folder"},
      {"--public-key without a key", {"--public-key"}, "--public-key needs a key"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunChecker(c.args);
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.output.find(c.why), std::string::npos) << outcome.output;
    EXPECT_EQ(ReadBytes(key), "an old key");
  }
}

}  // namespace
}  // namespace zarn::test
