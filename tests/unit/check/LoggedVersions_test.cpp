// What the checker makes of the versions the logs report. The logs are written by the
// workstations, and any of their users can add lines: a forged version at the top of the range is
// not believed, a suggested UpdateVersion is always one the run can read, and the logs are read as
// the report tool reads them (lines over 1 MiB skipped, a cut line costing that line alone).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "check/findings.h"
#include "check/folder_check.h"
#include "support/TestSupport.h"

namespace zarn::test {
namespace {

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";

std::string Record(const std::string& version, const std::string& description = "Success: x",
                   const char* end = "\r\n") {
  return "\"01.02.2025 08:00:00\";\"" + version + "\";\"4\";\"PC\";\"u\";\"FileCopy\";\"c:\\a\";" +
         "\"OK\";\"" + description + "\"" + end;
}

struct Case {
  const char* name;
  std::string log;
  const char* suggested;  // the meant text of the one finding on UpdateVersion; "" for none
  int line = 0;           // the log's line the finding names
};

TEST(LoggedVersions, OnlyBelievableVersionsGiveAReadableSuggestion) {
  const std::string longLine = Record("9", std::string(1100 * 1024, 'x'));
  const Case cases[] = {
      {"an ordinary version", kHeader + Record("5"), "`UpdateVersion=6`", 2},
      {"the highest of several", kHeader + Record("5") + Record("7") + Record("6"),
       "`UpdateVersion=8`", 3},
      {"a forged line with the largest version", kHeader + Record("5") + Record("2147483647"),
       "`UpdateVersion=6`", 2},
      {"the largest version alone", kHeader + Record("2147483647"), ""},
      {"the first version of the top of the range", kHeader + Record("2146483647"), ""},
      {"the last version below it", kHeader + Record("2146483646"), "`UpdateVersion=2146483647`",
       2},
      {"a date-like numbering", kHeader + Record("2099123199"), "`UpdateVersion=2099123200`", 2},
      {"a version past the 32-bit range", kHeader + Record("2147483648"), ""},
      {"a line over 1 MiB is skipped", kHeader + Record("6") + longLine, "`UpdateVersion=7`", 2},
      {"a cut line with the next glued to it",
       kHeader + "\"01.02.2025 08:00:00\";\"9" + Record("7") + Record("6"), "`UpdateVersion=8`", 2},
      {"zero bytes a crash left, with the next line glued to them",
       kHeader + Record("6") + std::string(64, '\0') + Record("7"), "`UpdateVersion=8`", 3},
      {"zero bytes at the end", kHeader + Record("7") + std::string(4096, '\0'),
       "`UpdateVersion=8`", 2},
      {"a cut last line", kHeader + Record("7") + "\"01.02.2025 08:00:00\";\"99",
       "`UpdateVersion=8`", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    WriteBytes(folder.path() / "Update.ini", "[Update]\r\nUpdateVersion=5\r\n");
    WriteBytes(folder.path() / "LogFile.txt", c.log);
    check::CheckRequest request;
    request.folder = folder.str();
    std::vector<check::Finding> findings;
    std::string problem;
    ASSERT_TRUE(check::CheckFolder(request, &findings, &problem)) << problem;
    std::vector<std::string> meant;
    for (const check::Finding& f : findings) {
      EXPECT_EQ(f.key, "UpdateVersion");
      meant.push_back(f.meant);
      EXPECT_NE(f.runDoes.find("LogFile.txt (line " + std::to_string(c.line) + ")"),
                std::string::npos)
          << f.runDoes;
      EXPECT_NE(f.runDoes.find("written by the workstations: a hint only"), std::string::npos)
          << f.runDoes;
    }
    const std::vector<std::string> want =
        *c.suggested == '\0' ? std::vector<std::string>{} : std::vector<std::string>{c.suggested};
    EXPECT_EQ(meant, want);
  }
}

// A workstation at the largest version can be offered nothing above it: the suggestion is a lower
// Clientversion, never an UpdateVersion the run reads as 0.
TEST(LoggedVersions, NoSuggestionAboveTheLargestVersion) {
  struct VersionCase {
    const char* clientVersion;
    const char* meant;
  };
  const VersionCase cases[] = {
      {"7", "`UpdateVersion=8` in Update.ini"},
      {"2147483646", "`UpdateVersion=2147483647` in Update.ini"},
      {"2147483647",
       "a lower Clientversion in this version file: no UpdateVersion can be above 2147483647"},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.clientVersion);
    ScopedTempDir folder;
    ScopedTempDir windows;
    WriteBytes(folder.path() / "Update.ini", "[Update]\r\nUpdateVersion=5\r\n");
    WriteBytes(windows.path() / "ZarnVersionA.ini", "[Update]\r\nServerpath=" + folder.str() +
                                                        "\r\nClientversion=" + c.clientVersion +
                                                        "\r\nLanguage=DE\r\n");
    WriteBytes(windows.path() / "ZarnLanguage_DE.ini",
               "[Values]\r\nProgressCaption=c\r\nProgressInfo=i\r\nProgressBarInfoDefault=d\r\n"
               "ProgressNewFolder=n\r\nProgressFileCopy=f\r\nProgressCOMServerRegister=r\r\n"
               "ProgressFontCopyRegister=o\r\nProgressExecuteExe=e\r\n");
    check::CheckRequest request;
    request.folder = folder.str();
    request.windowsDir = windows.str();
    std::vector<check::Finding> findings;
    std::string problem;
    ASSERT_TRUE(check::CheckFolder(request, &findings, &problem)) << problem;
    std::vector<std::string> meant;
    for (const check::Finding& f : findings) meant.push_back(f.key + ": " + f.meant);
    EXPECT_EQ(meant, std::vector<std::string>{std::string("Clientversion: ") + c.meant});
  }
}

}  // namespace
}  // namespace zarn::test
