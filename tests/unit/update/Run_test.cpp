// The run as a whole, in process: which clients are worked on, the progress step and its
// accumulation over clients, the pauses, and the version write-back.
#include <gtest/gtest.h>

#include <vector>

#include "settings/IniFunktionen.h"
#include "support/ScopedWindowsDir.h"
#include "update/basMain.h"

namespace zarn {
namespace {

using test::ScopedTempDir;
using test::ScopedWindowsDir;
using test::WriteBytes;

struct Pause {
  DWORD ms;
  std::int32_t progress;
};

// One client: installed version, descriptor lines after [Update], and its list sections.
struct ClientSetup {
  const char* installed;
  std::string update;
  std::string lists;
};

// A Windows directory with version files and their update folders; pauses are recorded with
// the progress at that moment instead of waited for.
class Scenario {
 public:
  Scenario() {
    Api().Sleep = [this](DWORD ms) { pauses.push_back({ms, Progress}); };
    // A shutdown request must never leave the test.
    Api().ExitWindowsEx = [](UINT, DWORD) { return FALSE; };
  }

  void AddClient(const std::string& name, const ClientSetup& c) {
    servers.emplace_back(std::make_unique<ScopedTempDir>());
    const ScopedTempDir& server = *servers.back();
    WriteBytes(server.path() / "Update.ini", "[Update]\r\n" + c.update + c.lists);
    WriteBytes(windows.path() / name, "[Update]\r\nServerpath=" + server.str() +
                                          "\r\nClientversion=" + c.installed +
                                          "\r\nLanguage=DE\r\n");
  }

  std::string InstalledVersion(const std::string& name) const {
    return ReadIniString((windows.path() / name).string(), "Update", "Clientversion");
  }

  std::string VersionBytes(const std::string& name) const {
    return test::ReadBytes(windows.path() / name);
  }

  ScopedWindowsDir windows;  // restores the whole seam table when the scenario ends
  std::vector<std::unique_ptr<ScopedTempDir>> servers;
  std::vector<Pause> pauses;
};

std::string ClientName(std::size_t k) { return "ZarnVersion" + std::to_string(k) + ".ini"; }

// n empty [NewFolder] entries: skipped without any action, but each one counts on the bar.
std::string EmptyFolders(int n) {
  std::string text = "NewFolders=" + std::to_string(n) + "\r\n[NewFolder]\r\n";
  for (int j = 1; j <= n; ++j) text += std::to_string(j) + "=\r\n";
  return text;
}

TEST(Run, ProgressAccumulatesOverClientsByTheRoundedStep) {
  struct Case {
    std::vector<int> entries;  // per pending client, bar on
    std::int32_t step;
  };
  const Case cases[] = {{{1}, 100}, {{2}, 50},    {{3}, 34},      {{5}, 20},
                        {{8}, 13},  {{3, 1}, 26}, {{2, 2, 1}, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.entries));
    Scenario s;
    for (std::size_t k = 0; k < c.entries.size(); ++k) {
      s.AddClient(ClientName(k), {"1",
                                  "UpdateVersion=2\r\nShowProgressBar=true\r\nBreakTime=7\r\n" +
                                      EmptyFolders(c.entries[k]),
                                  ""});
    }
    Main();
    EXPECT_EQ(StepSize, c.step);

    // Expected pauses in table order: one after opening each window, one after every entry.
    std::vector<Pause> expected;
    std::int32_t progress = 0;
    for (std::int32_t i = 0; i < ClientCount; ++i) {
      expected.push_back({7, progress});
      for (std::int32_t j = 0; j < Updates[i].NewFolders; ++j) {
        progress += c.step;
        expected.push_back({7, progress});
      }
    }
    ASSERT_EQ(s.pauses.size(), expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(s.pauses[k].ms, expected[k].ms);
      EXPECT_EQ(s.pauses[k].progress, expected[k].progress);
    }
    int total = 0;
    for (int n : c.entries) total += n;
    EXPECT_EQ(Progress, total * c.step);
  }
}

TEST(Run, NothingPendingOrNothingToDoChangesNothing) {
  struct Case {
    const char* name;
    std::vector<ClientSetup> clients;
  };
  const Case cases[] = {
      {"no clients", {}},
      {"up to date", {{"5", "UpdateVersion=5\r\n" + EmptyFolders(2), ""}}},
      {"newer installed", {{"9", "UpdateVersion=5\r\n" + EmptyFolders(2), ""}}},
      {"pending without entries",
       {{"1",
         "UpdateVersion=5\r\nShowProgressBar=true\r\nEndUpdateMessage=Hallo\r\n"
         "ShutDown=reboot\r\n",
         ""}}},
      // A negative count lowers the sum: -2 + 2 is no work at all.
      {"counts that cancel", {{"1", "UpdateVersion=5\r\nCopyFiles=-2\r\nNewFolders=2\r\n", ""}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scenario s;
    std::vector<std::string> before;
    for (std::size_t k = 0; k < c.clients.size(); ++k) {
      s.AddClient(ClientName(k), c.clients[k]);
      before.push_back(s.VersionBytes(ClientName(k)));
    }
    Main();
    EXPECT_EQ(TotalActions, 0);
    EXPECT_TRUE(s.pauses.empty());
    for (std::size_t k = 0; k < c.clients.size(); ++k) {
      EXPECT_EQ(s.VersionBytes(ClientName(k)), before[k]);
    }
  }
}

TEST(Run, EndMessageWithoutBarPausesOnlyForTheMessage) {
  Scenario s;
  s.AddClient(
      "ZarnVersionA.ini",
      {"3", "UpdateVersion=4\r\nBreakTime=500\r\nEndUpdateMessage=Fertig\r\n" + EmptyFolders(3),
       ""});
  Main();
  ASSERT_EQ(s.pauses.size(), 1u);
  EXPECT_EQ(s.pauses[0].ms, 3000u);
  // With the bar off the entries do not count.
  EXPECT_EQ(Progress, 0);
  EXPECT_EQ(s.InstalledVersion("ZarnVersionA.ini"), "4");
}

TEST(Run, EveryPendingClientGetsItsVersionWrittenBack) {
  Scenario s;
  s.AddClient("ZarnVersionA.ini", {"1", "UpdateVersion=2\r\n" + EmptyFolders(1), ""});
  s.AddClient("ZarnVersionB.ini", {"-10", "UpdateVersion=-3\r\n", ""});
  s.AddClient("ZarnVersionC.ini", {"8", "UpdateVersion=8\r\n" + EmptyFolders(1), ""});
  s.AddClient("ZarnVersionD.ini", {"", "UpdateVersion=12\r\n", ""});
  s.AddClient("ZarnVersionE.ini", {"1", "UpdateVersion=-3\r\n" + EmptyFolders(1), ""});
  Main();
  EXPECT_EQ(TotalActions, 1);
  EXPECT_EQ(s.InstalledVersion("ZarnVersionA.ini"), "2");
  // B and D have no entries of their own, but the run has work, so they are recorded too.
  EXPECT_EQ(s.InstalledVersion("ZarnVersionB.ini"), "-3");
  EXPECT_EQ(s.InstalledVersion("ZarnVersionD.ini"), "12");
  // Not pending: equal, or installed above offered (1 > -3).
  EXPECT_EQ(s.InstalledVersion("ZarnVersionC.ini"), "8");
  EXPECT_EQ(s.InstalledVersion("ZarnVersionE.ini"), "1");
}

}  // namespace
}  // namespace zarn
