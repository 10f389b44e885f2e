// How a program path reaches the file system: components found without regard to case (an exact
// match first), and names in the ANSI code page. Seen through the calls both builds share.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "platform/win32api.h"
#include "settings/profile.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

namespace fs = std::filesystem;

TEST(HostPath, FindsExistingComponentsWithoutRegardToCase) {
  test::ScopedTempDir dir;
  test::WriteBytes(dir.path() / "Daten" / "Unter" / "Liste.ini", "[A]\r\nk=found\r\n");
  const std::string base = test::ProgramPath(dir.path());
  struct Case {
    std::string path;
    const char* want;
  };
  const Case cases[] = {
      {base + "\\Daten\\Unter\\Liste.ini", "found"},
      {base + "\\DATEN\\unter\\LISTE.INI", "found"},
      {base + "\\daten\\UNTER\\liste.ini", "found"},
      {base + "\\Daten\\Unter\\Liste.ini.bak", ""},
      {base + "\\Daten\\Other\\Liste.ini", ""},
      // A file where a folder should be.
      {base + "\\Daten\\Unter\\Liste.ini\\Liste.ini", ""},
      {base + "\\daten\\unter\\liste.ini\\Liste.ini", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ReadIniString(c.path, "A", "k"), c.want);
  }

  // A write through another spelling changes the existing file and makes no second one.
  WriteIniString(base + "\\DATEN\\UNTER\\liste.INI", "A", "k", "changed");
  EXPECT_EQ(test::ReadBytes(dir.path() / "Daten" / "Unter" / "Liste.ini"), "[A]\r\nk=changed\r\n");
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.path() / "Daten" / "Unter")) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 1u);
}

TEST(HostPath, TakesTheExactSpellingFirst) {
  test::ScopedTempDir dir;
  test::WriteBytes(dir.path() / "Mixed.ini", "[A]\r\nk=mixed\r\n");
  test::WriteBytes(dir.path() / "MIXED.ini", "[A]\r\nk=upper\r\n");
  const std::string mixed = ReadIniString(test::ProgramPath(dir.path() / "Mixed.ini"), "A", "k");
  const std::string upper = ReadIniString(test::ProgramPath(dir.path() / "MIXED.ini"), "A", "k");
  if (test::IsWindowsBuild()) {
    // Windows cannot hold two names that differ only in case; Wine, which can meet them on a
    // Unix folder, takes one file for both spellings.
    EXPECT_EQ(mixed, upper);
  } else {
    EXPECT_EQ(mixed, "mixed");
    EXPECT_EQ(upper, "upper");
  }
}

TEST(HostPath, CodePageNamesRoundTrip) {
  test::ScopedTempDir dir;
  const std::string base = test::ProgramPath(dir.path());
  // "Müller.ini" in Windows-1252.
  WriteIniString(base + "\\M\xFCller.ini", "A", "k", "1");
  EXPECT_EQ(ReadIniString(base + "\\M\xFCller.ini", "A", "k"), "1");
  EXPECT_EQ(ReadIniString(base + "\\M\xDCLLER.INI", "A", "k"), "1");

  WIN32_FIND_DATAA found;
  std::memset(&found, 0, sizeof found);
  const HANDLE find = Api().FindFirstFileA((base + "\\m*ller.ini").c_str(), &found);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  EXPECT_STREQ(found.cFileName, "M\xFCller.ini");
  Api().FindClose(find);

  // Where the file system has bytes of its own, the host stores the name as UTF-8 (Wine does so
  // too, but the Windows build sees only the Windows name checked above).
  if (!test::IsWindowsBuild()) {
    EXPECT_TRUE(fs::exists(dir.path() / "M\xC3\xBCller.ini"));
  }
}

// The directory listing by wildcard, without regard to case: the names each pattern finds.
TEST(HostPath, ListsByWildcardWithoutRegardToCase) {
  test::ScopedTempDir dir;
  for (const char* name : {"ZarnVersionA.ini", "ZARNVERSIONb.INI", "ZarnVersion.ini.bak",
                           "zarnversionC.ini", "Other.ini", "Update.ini"}) {
    test::WriteBytes(dir.path() / name, "");
  }
  fs::create_directories(dir.path() / "Sub");
  const std::string base = test::ProgramPath(dir.path());
  struct Case {
    std::string pattern;
    std::set<std::string> want;
  };
  const Case cases[] = {
      {base + "\\ZarnVersion*.ini", {"ZarnVersionA.ini", "ZARNVERSIONb.INI", "zarnversionC.ini"}},
      {base + "\\zarnversion?.INI", {"ZarnVersionA.ini", "ZARNVERSIONb.INI", "zarnversionC.ini"}},
      {base + "\\*.bak", {"ZarnVersion.ini.bak"}},
      {base + "\\UPDATE.INI", {"Update.ini"}},
      {base + "\\su*", {"Sub"}},
      {base + "\\*.txt", {}},
      {base + "\\Missing\\*.ini", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pattern);
    std::set<std::string> found;
    WIN32_FIND_DATAA data;
    std::memset(&data, 0, sizeof data);
    const HANDLE find = Api().FindFirstFileA(c.pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        found.insert(data.cFileName);
      } while (Api().FindNextFileA(find, &data));
      EXPECT_TRUE(Api().FindClose(find));
    }
    EXPECT_EQ(found, c.want);
  }
}

// Names the code page cannot hold reach the program with "?" in them. Such a name opens no file,
// never another one that also turned into "?": two version files that differ only there stay
// apart (neither is read).
TEST(HostPath, ANameWithACharacterOutsideTheCodePageOpensNoFile) {
  test::ScopedTempDir dir;
  // "ZarnVersionЖ.ini" and "ZarnVersionД.ini", written through the file system in UTF-8.
  test::WriteBytes(dir.path() / fs::u8path("ZarnVersion\xD0\x96.ini"), "[Update]\r\nk=A\r\n");
  test::WriteBytes(dir.path() / fs::u8path("ZarnVersion\xD0\x94.ini"), "[Update]\r\nk=B\r\n");
  const std::string base = test::ProgramPath(dir.path());

  std::multiset<std::string> listed;
  WIN32_FIND_DATAA data;
  std::memset(&data, 0, sizeof data);
  const HANDLE find = Api().FindFirstFileA((base + "\\ZarnVersion*.ini").c_str(), &data);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    listed.insert(data.cFileName);
  } while (Api().FindNextFileA(find, &data));
  Api().FindClose(find);
  EXPECT_EQ(listed, (std::multiset<std::string>{"ZarnVersion?.ini", "ZarnVersion?.ini"}));

  EXPECT_EQ(ReadIniString(base + "\\ZarnVersion?.ini", "Update", "k"), "");
  EXPECT_EQ(ReadIniString(base + "\\zarnversion?.INI", "Update", "k"), "");
}

}  // namespace
}  // namespace zarn
