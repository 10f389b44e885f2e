// A log whose last line was cut (a writer killed in the middle of a write, a power loss that left
// NUL bytes) gets a line end from the next appender that holds the turn, before its first line:
// the cut line stays alone, and no whole line is ever glued to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_append.h"
#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";

std::string Record(const std::string& description) {
  return "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"" + description +
         "\"\r\n";
}

TEST(WriteLog, CutLastLineStaysAloneAndTheNextLineStartsOnItsOwn) {
  const std::string whole = kHeader + Record("one");
  struct Case {
    const char* name;
    bool exists;
    std::string before;
    std::string added;  // what the append puts before its lines
  };
  const Case cases[] = {
      {"ends with a whole line", true, whole, ""},
      {"cut in the middle of a line", true, kHeader + "\"02.01.2006 03:0", "\r\n"},
      {"cut between CR and LF: the line is made whole", true, whole.substr(0, whole.size() - 1),
       "\n"},
      {"a run of NUL bytes after a power loss", true, whole + std::string(512, '\0'), "\r\n"},
      {"cut after a run of NUL bytes", true, whole + std::string(7, '\0') + "\"02.0", "\r\n"},
      {"an empty log", true, "", ""},
      {"no log yet: the header first", false, "", kHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedTempDir tmp;
    const auto file = tmp.path() / "LogFile.txt";
    if (c.exists) test::WriteBytes(file, c.before);
    LogRun run;
    ASSERT_TRUE(
        AppendToLog(run, test::ProgramPath(file), kHeader, {Record("two"), Record("three")}));
    EXPECT_EQ(test::ReadBytes(file), c.before + c.added + Record("two") + Record("three"));
  }
}

// Without the turn the end of the log may move while it is read: nothing is added on a guess.
TEST(WriteLog, NoLineEndIsAddedWithoutTheTurn) {
  test::ScopedTempDir tmp;
  const auto file = tmp.path() / "LogFile.txt";
  const std::string cut = kHeader + "\"02.01.2006 03:0";
  test::WriteBytes(file, cut);
  ScopedApiOverride restore;
  DWORD lastError = ERROR_SUCCESS;
  Api().LockFile = [&lastError](HANDLE, DWORD, DWORD, DWORD, DWORD) {
    lastError = 50;  // ERROR_NOT_SUPPORTED: a file system without byte-range locks
    return FALSE;
  };
  const auto lastErrorOf = Api().GetLastError;
  Api().GetLastError = [&]() { return lastError != ERROR_SUCCESS ? lastError : lastErrorOf(); };
  LogRun run;
  ASSERT_TRUE(AppendToLog(run, test::ProgramPath(file), kHeader, {Record("two")}));
  EXPECT_EQ(test::ReadBytes(file), cut + Record("two"));
}

}  // namespace
}  // namespace zarn
