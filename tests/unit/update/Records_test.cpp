// Client and update records: finding the version files, reading the descriptor's [Update] keys.
#include <gtest/gtest.h>

#include "support/ScopedWindowsDir.h"
#include "update/action_lists.h"
#include "update/records.h"

namespace zarn {
namespace {

using test::IniText;
using test::ScopedTempDir;
using test::ScopedWindowsDir;
using test::WriteBytes;

std::string VersionFile(const std::string& serverPath, const char* version, const char* lang) {
  return "[Update]\r\nServerpath=" + serverPath + "\r\nClientversion=" + version +
         "\r\nLanguage=" + lang + "\r\n";
}

TEST(ReadUpdateValue, KindsAndLimitsFollowTheKeyTable) {
  ScopedTempDir server;
  struct Case {
    const char* key;
    const char* line;  // nullptr: the key is missing
    ValueKind kind;
    UpdateValue expected;
  };
  const Case cases[] = {
      {"BreakTime", "BreakTime=0", kValueNumber, std::int32_t{1}},
      {"BreakTime", "BreakTime=-5", kValueNumber, std::int32_t{1}},
      {"BreakTime", "BreakTime=20000", kValueNumber, std::int32_t{10000}},
      {"BreakTime", "BreakTime=10000", kValueNumber, std::int32_t{10000}},
      {"BreakTime", "BreakTime=250", kValueNumber, std::int32_t{250}},
      {"BreakTime", "BreakTime=", kValueNumber, std::int32_t{0}},
      {"BreakTime", "BreakTime=abc", kValueNumber, std::int32_t{0}},
      {"BreakTime", "BreakTime=99999999999", kValueNumber, std::int32_t{0}},
      {"BreakTime", nullptr, kValueNumber, std::int32_t{0}},
      // Only the exact key name is limited.
      {"breaktime", "breaktime=0", kValueNumber, std::int32_t{0}},
      {"ShowProgressBar", "ShowProgressBar=1", kValueSwitch, false},
      {"ShowProgressBar", "ShowProgressBar=yes", kValueSwitch, false},
      {"ShowProgressBar", "ShowProgressBar=On", kValueSwitch, true},
      {"ShowProgressBar", "ShowProgressBar=TRUE", kValueSwitch, true},
      {"ShowProgressBar", "ShowProgressBar=-1", kValueSwitch, true},
      {"ShowProgressBar", "ShowProgressBar=   true   ", kValueSwitch, true},
      {"ShowProgressBar", "ShowProgressBar=", kValueSwitch, false},
      {"WriteLogfile", nullptr, kValueSwitch, false},
      {"ShutDown", "ShutDown=Reboot", kValueShutdownMode, ShutdownMode::kRestart},
      {"ShutDown", "ShutDown=SHUTDOWN", kValueShutdownMode, ShutdownMode::kShutDown},
      {"ShutDown", "ShutDown=restart", kValueShutdownMode, ShutdownMode::kNone},
      {"ShutDown", "ShutDown=poweroff", kValueShutdownMode, ShutdownMode::kNone},
      {"ShutDown", nullptr, kValueShutdownMode, ShutdownMode::kNone},
      {"CopyFiles", "CopyFiles=abc", kValueNumber, std::int32_t{0}},
      {"CopyFiles", "CopyFiles=-3", kValueNumber, std::int32_t{-3}},
      {"CopyFiles", "CopyFiles=+12", kValueNumber, std::int32_t{12}},
      {"UpdateVersion", nullptr, kValueNumber, std::int32_t{0}},
      {"AppPath", "AppPath=  C:\\Apps\\Tool  ", kValueText, std::string("C:\\Apps\\Tool")},
      {"EndUpdateMessage", nullptr, kValueText, std::string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " / " + (c.line ? c.line : "(missing)"));
    std::string text = "[Update]\r\n";
    if (c.line != nullptr) text += std::string(c.line) + "\r\n";
    WriteBytes(server.path() / "Update.ini", text);
    EXPECT_EQ(ReadUpdateValue(server.str(), c.key, c.kind), c.expected);
  }
}

TEST(FindClients, NoVersionFileLeavesBothTablesEmpty) {
  ScopedWindowsDir windows;
  WriteBytes(windows.path() / "ZarnLanguage_DE.ini", "[Values]\r\n");
  WriteBytes(windows.path() / "ZarnVersion.txt", VersionFile("x", "1", "DE"));
  const ClientRecords found = FindClients();
  EXPECT_EQ(found.Count(), 0);
  EXPECT_TRUE(found.clients.empty());
  EXPECT_TRUE(found.updates.empty());
  EXPECT_TRUE(found.versionFileNames.empty());
}

TEST(FindClients, ReadsEveryPlainVersionFileAndItsDescriptor) {
  ScopedWindowsDir windows;
  ScopedTempDir server;
  WriteBytes(server.path() / "Update.ini",
             IniText({"[Update]", "UpdateVersion=7", "CopyFiles=2", "NewFolders=1", "COMRegister=3",
                      "Fonts=4", "ExecuteFiles=5", "AppPath=C:\\Tool", "EndUpdateMessage=Fertig",
                      "ShowProgressBar=on", "WriteLogfile=true", "WriteErrorLogfile=-1",
                      "BreakTime=50", "ShutDown=reboot"}));
  WriteBytes(windows.path() / "ZarnVersionA.ini", VersionFile(server.str(), "5", "EN"));
  // The name is matched without regard to case; "*" may stand for nothing.
  WriteBytes(windows.path() / "zarnversion.INI", VersionFile(server.str(), "", ""));
  // Folders are not clients.
  test::fs::create_directories(windows.path() / "ZarnVersionDir.ini");
  WriteBytes(windows.path() / "ZarnVersionB.ini.bak", VersionFile(server.str(), "1", "DE"));

  const ClientRecords found = FindClients();
  ASSERT_EQ(found.Count(), 2);
  ASSERT_EQ(found.clients.size(), 2u);
  ASSERT_EQ(found.updates.size(), 2u);
  for (std::int32_t i = 0; i < found.Count(); ++i) {
    SCOPED_TRACE(found.clients[i].VersionFile);
    EXPECT_EQ(found.clients[i].Index, i);
    EXPECT_EQ(found.updates[i].Index, i);
    EXPECT_EQ(found.clients[i].ServerPath, server.str());
    EXPECT_EQ(found.versionFileNames[i], found.clients[i].VersionFile);
    // Two clients with one update folder each read the descriptor into their own record.
    const UpdateInfo& u = found.updates[i];
    EXPECT_EQ(u.UpdateVersion, 7);
    EXPECT_EQ(u.CopyFiles, 2);
    EXPECT_EQ(u.NewFolders, 1);
    EXPECT_EQ(u.COMRegister, 3);
    EXPECT_EQ(u.Fonts, 4);
    EXPECT_EQ(u.ExecuteFiles, 5);
    EXPECT_EQ(u.AppPath, "C:\\Tool");
    EXPECT_EQ(u.EndUpdateMessage, "Fertig");
    EXPECT_EQ(u.ShowProgressBar, true);
    EXPECT_EQ(u.WriteLogfile, true);
    EXPECT_EQ(u.WriteErrorLogfile, true);
    EXPECT_EQ(u.BreakTime, 50);
    EXPECT_EQ(u.ShutDown, ShutdownMode::kRestart);
    if (found.clients[i].VersionFile == "ZarnVersionA.ini") {
      EXPECT_EQ(found.clients[i].ClientVersion, 5);
      EXPECT_EQ(found.clients[i].Language, "EN");
    } else {
      EXPECT_EQ(found.clients[i].VersionFile, "zarnversion.INI");
      // An empty version counts as 0.
      EXPECT_EQ(found.clients[i].ClientVersion, 0);
      EXPECT_EQ(found.clients[i].Language, "");
    }
  }
}

TEST(FindClients, UnreachableUpdateFolderGivesTheMissingValues) {
  ScopedWindowsDir windows;
  ScopedTempDir nowhere;
  const std::string missing = (nowhere.path() / "gone" / "away").string();
  WriteBytes(windows.path() / "ZarnVersion1.ini", VersionFile(missing, "-4", "DE"));
  const ClientRecords found = FindClients();
  ASSERT_EQ(found.Count(), 1);
  const UpdateInfo& u = found.updates[0];
  EXPECT_EQ(u.UpdateVersion, 0);
  EXPECT_EQ(u.ShutDown, ShutdownMode::kNone);
  for (const ActionListKind& list : ActionListKinds()) {
    EXPECT_EQ(u.*list.count, 0) << list.section;
  }
  EXPECT_EQ(u.BreakTime, 0);
  EXPECT_EQ(u.ShowProgressBar, false);
  EXPECT_EQ(u.AppPath, "");
  // Not pending unless the installed version is negative.
  EXPECT_EQ(found.clients[0].ClientVersion, -4);
  EXPECT_TRUE(found.IsPending(0));
}

TEST(FindClients, VersionsThatAreNoNumberCountAsZero) {
  ScopedWindowsDir windows;
  ScopedTempDir server;
  struct Case {
    const char* file;
    const char* version;
    std::int32_t expected;
  };
  const Case cases[] = {{"ZarnVersion1.ini", "abc", 0},
                        {"ZarnVersion2.ini", "3000000000", 0},
                        {"ZarnVersion3.ini", "  17  ", 17},
                        {"ZarnVersion4.ini", "-2147483648", -2147483647 - 1}};
  for (const Case& c : cases) {
    WriteBytes(windows.path() / c.file, VersionFile(server.str(), c.version, "DE"));
  }
  const ClientRecords found = FindClients();
  ASSERT_EQ(found.Count(), 4);
  for (const ClientInfo& client : found.clients) {
    for (const Case& c : cases) {
      if (client.VersionFile != c.file) continue;
      SCOPED_TRACE(c.file);
      EXPECT_EQ(client.ClientVersion, c.expected);
    }
  }
}

}  // namespace
}  // namespace zarn
