// ExpandPath and FileNameOf. The system's answers are injected; the lower-casing is the real one
// of each build (CharLowerBuffA under Wine, the Windows-1252 table on the host).
#include "settings/placeholders.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using namespace std::string_literals;

// Puts a fixed Windows directory, system directory, user name and environment in place, and
// counts how often each is asked for.
class FakeSystem {
 public:
  explicit FakeSystem(std::string environment) : environment_(std::move(environment)) {
    Api().GetWindowsDirectoryA = [this](LPSTR buffer, UINT) -> UINT {
      ++windowsAsks;
      return Copy(buffer, "C:\\WINDOWS");
    };
    Api().GetSystemDirectoryA = [this](LPSTR buffer, UINT) -> UINT {
      ++systemAsks;
      return Copy(buffer, "C:\\WINDOWS\\System32");
    };
    Api().GetUserNameA = [this](LPSTR buffer, LPDWORD size) -> BOOL {
      ++userAsks;
      *size = Copy(buffer, "Bob") + 1;
      return TRUE;
    };
    Api().GetEnvironmentStringsA = [this]() -> LPCH {
      ++environmentAsks;
      return &environment_[0];
    };
    Api().FreeEnvironmentStringsA = [](LPCH) -> BOOL { return TRUE; };
  }

  int windowsAsks = 0;
  int systemAsks = 0;
  int userAsks = 0;
  int environmentAsks = 0;

 private:
  static UINT Copy(LPSTR buffer, const char* text) {
    std::strcpy(buffer, text);
    return static_cast<UINT>(std::strlen(text));
  }

  ScopedApiOverride scope_;
  std::string environment_;
};

const std::string kEnvironment =
    "SystemDrive=C:\0"
    "SystemRoot=C:\\WINDOWS\0"
    "ProgramFiles=C:\\Program Files\0"
    "CommonProgramFiles=C:\\Program Files\\Common Files\0"
    "USERNAME=NotThisOne\0"
    "\0"s;

TEST(ExpandPath, ReplacesEveryPlaceholderInItsOrderAndLowersTheResult) {
  struct Case {
    const char* entry;
    const char* appPath;
    std::string environment;
    std::string want;
  };
  const Case cases[] = {
      {"%APPPATH%\\Data", "D:\\Apps\\Tool", kEnvironment, "d:\\apps\\tool\\data"},
      {"%WinDir%\\Fonts", "", kEnvironment, "c:\\windows\\fonts"},
      {"%WINDIR%\\Fonts", "", kEnvironment, "c:\\windows\\fonts"},
      {"C:\\Daten\\Liste.TXT", "", kEnvironment, "c:\\daten\\liste.txt"},
      {"%TEMP%\\x", "", kEnvironment, "%temp%\\x"},
      {"%systemdrive%\\%systemroot%\\%sysdir%", "", kEnvironment,
       "c:\\c:\\windows\\c:\\windows\\system32"},
      {"%programfiles%|%commonprogramfiles%", "", kEnvironment,
       "c:\\program files|c:\\program files\\common files"},
      // The logon name, not the environment's USERNAME; %user% is the variable "user".
      {"%username%\\%user%", "", kEnvironment, "bob\\"},
      {"%username%\\%user%", "", "USER=Eve\0SystemRoot=C:\\WINDOWS\0"s + "\0"s, "bob\\eve"},
      {"%windir%;%windir%;%WINDIR%", "", kEnvironment, "c:\\windows;c:\\windows;c:\\windows"},
      // The application folder is inserted before the lower-casing of step 3.
      {"%apppath%", "X\\%windir%", kEnvironment, "x\\c:\\windows"},
      {"%apppath%", "X\\%WINDIR%", kEnvironment, "x\\%windir%"},
      // A later step scans what an earlier one inserted, never the other way round.
      {"%systemroot%", "", "SystemRoot=R\\%sysdir%\0\0"s, "r\\c:\\windows\\system32"},
      {"%programfiles%", "", "ProgramFiles=P\\%SystemDrive%\0SystemDrive=C:\0\0"s,
       "p\\%systemdrive%"},
      {"%programfiles%\\x", "", "\0"s, "\\x"},
      {"", "D:\\Apps", kEnvironment, ""},
      {"C:\\\xC4RGER\\\xD6L.TXT", "", kEnvironment, "c:\\\xE4rger\\\xF6l.txt"},
      {"%apppath%\\x", "D:\\\xDC", kEnvironment, "d:\\\xFC\\x"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.entry) + " with " + c.appPath);
    FakeSystem system(c.environment);
    EXPECT_EQ(ExpandPath(c.entry, c.appPath), c.want);
  }
}

TEST(ExpandPath, AsksForEveryValueOnEveryCall) {
  FakeSystem system(kEnvironment);
  ExpandPath("C:\\no\\placeholders", "");
  ExpandPath("C:\\no\\placeholders", "");
  EXPECT_EQ(system.windowsAsks, 2);
  EXPECT_EQ(system.systemAsks, 2);
  EXPECT_EQ(system.userAsks, 2);
  EXPECT_EQ(system.environmentAsks, 10);  // five variables each time
}

TEST(FileNameOf, TakesTheTextAfterTheLastBackslash) {
  struct Case {
    const char* path;
    const char* want;
  };
  const Case cases[] = {
      {"C:\\Daten\\Liste.txt", "Liste.txt"},
      {"Liste.txt", "Liste.txt"},
      {"C:\\Daten\\", ""},
      {"", ""},
      {"\\", ""},
      {"a/b/c.txt", "a/b/c.txt"},
      {"C:\\x/y\\Corp.TTF", "Corp.TTF"},
      {"\\\\srv\\share\\\xC4rger.ttf", "\xC4rger.ttf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FileNameOf(c.path), c.want);
  }
}

}  // namespace
}  // namespace zarn
