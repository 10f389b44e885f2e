// ReadIniString and WriteIniString over real profile files (through the profile calls of each
// build) and over an injected call where only that shows the buffer rules.
#include "settings/profile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

// 350 characters whose cut place shows: 0123456789 repeated.
std::string Digits(std::size_t n) {
  std::string s;
  for (std::size_t i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST(ReadIniString, ValuesAsTheProgramSeesThem) {
  test::ScopedTempDir dir;
  const fs::path file = dir.path() / "ZarnVersionTool.ini";
  test::WriteBytes(file,
                   "[Update]\r\n"
                   "Padded=   41   \r\n"
                   "Inner=a  b\r\n"
                   "QuotedBlanks=\"  D:\\Apps  \"\r\n"
                   "QuotedTabs=\"\t41\t\"\r\n"
                   "TabsInBlanks=\" \t41\t \"\r\n"
                   "BlanksOnly=\"     \"\r\n"
                   "BareBlanks=     \r\n"
                   "Empty=\r\n"
                   "Long=" +
                       Digits(350) +
                       "\r\n"
                       "[Other]\r\n"
                       "Only=here\r\n");
  const std::string path = test::ProgramPath(file);
  const std::string missing = test::ProgramPath(dir.path() / "ZarnVersionNone.ini");
  struct Case {
    std::string file;
    const char* section;
    const char* key;
    std::string want;
  };
  const Case cases[] = {
      {path, "Update", "Padded", "41"},
      {path, "update", "PADDED", "41"},
      {path, "Update", "Inner", "a  b"},
      {path, "Update", "QuotedBlanks", "D:\\Apps"},
      // Only blanks are trimmed; tabs kept inside the quotes stay.
      {path, "Update", "QuotedTabs", "\t41\t"},
      {path, "Update", "TabsInBlanks", "\t41\t"},
      {path, "Update", "BlanksOnly", ""},
      {path, "Update", "BareBlanks", ""},
      {path, "Update", "Empty", ""},
      {path, "Update", "Long", Digits(299)},
      {path, "Update", "Only", ""},
      {path, "Missing", "Padded", ""},
      {path, "Other", "Only", "here"},
      {missing, "Update", "Padded", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " [" + c.section + "] " + c.key);
    EXPECT_EQ(ReadIniString(c.file, c.section, c.key), c.want);
  }
}

TEST(ReadIniString, HandsTheCallABlankBufferOf300AndTakesTheTextUpToTheFirstNul) {
  struct Case {
    const char* name;
    std::string written;  // what the call puts into the buffer, its NUL included
    DWORD count;          // what the call returns, which must not matter
    std::string want;
  };
  const Case cases[] = {
      {"count of zero", "  abc  \0"s, 0, "abc"},
      {"count too large", "abc\0"s, 250, "abc"},
      {"299 characters", Digits(299) + '\0', 299, Digits(299)},
      {"blanks only", "   \0"s, 3, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride scope;
    int calls = 0;
    Api().GetPrivateProfileStringA = [&](LPCSTR app, LPCSTR key, LPCSTR def, LPSTR ret, DWORD size,
                                         LPCSTR file) -> DWORD {
      ++calls;
      EXPECT_STREQ(app, "Update");
      EXPECT_STREQ(key, "Clientversion");
      EXPECT_STREQ(def, "");
      EXPECT_STREQ(file, "C:\\WINDOWS\\ZarnVersionTool.ini");
      EXPECT_EQ(size, 300u);
      EXPECT_EQ(std::string(ret, 300), std::string(300, ' '));
      std::memcpy(ret, c.written.data(), c.written.size());
      return c.count;
    };
    EXPECT_EQ(ReadIniString("C:\\WINDOWS\\ZarnVersionTool.ini", "Update", "Clientversion"), c.want);
    EXPECT_EQ(calls, 1);
  }
}

TEST(ReadIniString, ReadsTheFileAgainOnEveryCall) {
  test::ScopedTempDir dir;
  const fs::path file = dir.path() / "Update.ini";
  test::WriteBytes(file, "[Update]\r\nUpdateVersion=1\r\n");
  EXPECT_EQ(ReadIniString(test::ProgramPath(file), "Update", "UpdateVersion"), "1");
  test::WriteBytes(file, "[Update]\r\nUpdateVersion=22\r\n");
  EXPECT_EQ(ReadIniString(test::ProgramPath(file), "Update", "UpdateVersion"), "22");
}

TEST(WriteIniString, ReplacesClientversionAndKeepsTheRest) {
  const std::string plain =
      "[Update]\r\nServerpath=\\\\srv\\upd\\Tool\r\nClientversion=41\r\nLanguage=DE\r\n";
  struct Case {
    const char* name;
    std::string before;
    std::string after;
    // Where Wine differs from Windows: why, and the file Wine leaves.
    const char* wine = nullptr;
    std::string wineAfter = {};
  };
  const Case cases[] = {
      {"replaces the value", plain,
       "[Update]\r\nServerpath=\\\\srv\\upd\\Tool\r\nClientversion=42\r\nLanguage=DE\r\n"},
      {"adds the key when it is missing", "[Update]\r\nServerpath=x\r\n",
       "[Update]\r\nServerpath=x\r\nClientversion=42\r\n"},
      {"keeps comments, blank lines and other sections",
       "; Version von Tool\r\n[Update]\r\nServerpath = x\r\n\r\nClientversion = 41\r\n\r\n"
       "[Sonst]\r\nA=1\r\n",
       "; Version von Tool\r\n[Update]\r\nServerpath = x\r\n\r\nClientversion=42\r\n\r\n"
       "[Sonst]\r\nA=1\r\n",
       "Wine rewrites the whole file (Windows edits in place)",
       "; Version von Tool\r\n[Update]\r\nServerpath=x\r\nClientversion=42\r\n[Sonst]\r\nA=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::ScopedTempDir dir;
    const fs::path file = dir.path() / "ZarnVersionTool.ini";
    test::WriteBytes(file, c.before);
    const bool wine = test::IsWindowsBuild() && c.wine != nullptr;
    SCOPED_TRACE(wine ? c.wine : "as on Windows");
    WriteIniString(test::ProgramPath(file), "Update", "Clientversion", "42");
    EXPECT_EQ(test::ReadBytes(file), wine ? c.wineAfter : c.after);
    EXPECT_EQ(ReadIniString(test::ProgramPath(file), "Update", "Clientversion"), "42");
  }
}

TEST(WriteIniString, PassesItsArgumentsInTheCallsOwnOrder) {
  ScopedApiOverride scope;
  int calls = 0;
  Api().WritePrivateProfileStringA = [&](LPCSTR app, LPCSTR key, LPCSTR value,
                                         LPCSTR file) -> BOOL {
    ++calls;
    EXPECT_STREQ(app, "Update");
    EXPECT_STREQ(key, "Clientversion");
    EXPECT_STREQ(value, "42");
    EXPECT_STREQ(file, "C:\\WINDOWS\\ZarnVersionTool.ini");
    return FALSE;  // a failure is not looked at
  };
  WriteIniString("C:\\WINDOWS\\ZarnVersionTool.ini", "Update", "Clientversion", "42");
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zarn
