// The run as a whole, in process: which clients are worked on, the progress step and its
// accumulation over clients, the pauses, and the version write-back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "settings/profile.h"
#include "support/ScopedWindowsDir.h"
#include "update/action_lists.h"
#include "update/records.h"
#include "update/run.h"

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

// A Windows directory with version files and their update folders, and the state of one run
// over them; pauses are recorded with the progress at that moment instead of waited for.
class Scenario {
 public:
  Scenario() {
    Api().Sleep = [this](DWORD ms) { pauses.push_back({ms, run.progress}); };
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

  void Run() { RunUpdates(run); }

  ScopedWindowsDir windows;            // restores the whole seam table when the scenario ends
  headless::ScopedHeadlessToolkit ui;  // windows are recorded, not drawn
  std::vector<std::unique_ptr<ScopedTempDir>> servers;
  std::vector<Pause> pauses;
  RunState run;  // after the toolkit, so that its window goes first
};

std::string ClientName(std::size_t k) { return "ZarnVersion" + std::to_string(k) + ".ini"; }

// n empty [NewFolder] entries: skipped without any action, but each one counts on the bar.
std::string EmptyFolders(int n) {
  std::string text = "NewFolders=" + std::to_string(n) + "\r\n[NewFolder]\r\n";
  for (int j = 1; j <= n; ++j) text += std::to_string(j) + "=\r\n";
  return text;
}

// The [Update] key that holds a list's count, from the run's key table; empty when none does.
std::string CountKeyOf(const ActionListKind& list) {
  for (const UpdateKeyKind& k : UpdateKeyKinds()) {
    if (k.number == list.count) return k.key;
  }
  return "";
}

// The records of a log, its header left out; none when there is no log.
std::vector<std::string> LogRecords(const test::fs::path& log) {
  std::vector<std::string> records;
  if (!test::fs::exists(log)) return records;
  const std::string text = test::ReadBytes(log);
  std::size_t from = text.find("\r\n");  // the header
  while (from != std::string::npos && from + 2 < text.size()) {
    const std::size_t end = text.find("\r\n", from + 2);
    records.push_back(text.substr(from + 2, end == std::string::npos ? end : end - from - 2));
    from = end;
  }
  return records;
}

TEST(Run, OneListsCountAloneIsWork) {
  // One row per list of the run's own table: a list whose count the first pass left out would
  // make its update no work at all, so that nothing ran and no version was written.
  for (const ActionListKind& list : ActionListKinds()) {
    SCOPED_TRACE(list.section);
    const std::string countKey = CountKeyOf(list);
    ASSERT_FALSE(countKey.empty()) << "no [Update] key holds the list's count";
    Scenario s;
    ScopedTempDir app;
    s.AddClient("ZarnVersionA.ini",
                {"1",
                 "UpdateVersion=2\r\nShowProgressBar=true\r\nAppPath=" +
                     test::ProgramPath(app.path()) + "\r\n" + countKey + "=1\r\n",
                 "[" + std::string(list.section) + "]\r\n1=%apppath%\\Gone.txt\r\n"});
    s.Run();
    EXPECT_EQ(s.run.totalActions, 1);
    EXPECT_EQ(s.run.stepSize, 100);
    // The entry was worked on and counted on the bar.
    EXPECT_EQ(s.run.progress, 100);
    EXPECT_EQ(s.InstalledVersion("ZarnVersionA.ini"), "2");
  }
}

TEST(Run, EmptyEntryComesToWhatItsListSays) {
  // The checker tells the admin what the empty entries of a list come to from the list's own
  // answer; here the run is held to that answer, list by list.
  for (const ActionListKind& list : ActionListKinds()) {
    SCOPED_TRACE(list.section);
    Scenario s;
    s.AddClient("ZarnVersionA.ini",
                {"1",
                 "UpdateVersion=2\r\nShowProgressBar=true\r\nWriteLogfile=true\r\n"
                 "WriteErrorLogfile=true\r\n" +
                     CountKeyOf(list) + "=1\r\n",
                 "[" + std::string(list.section) + "]\r\n1=\r\n"});
    s.Run();
    const std::vector<std::string> logged = LogRecords(s.servers[0]->path() / "LogFile.txt");
    const std::vector<std::string> failed = LogRecords(s.servers[0]->path() / "ErrorLog.txt");
    // Only a folder entry is skipped; every other list carries an empty entry out.
    EXPECT_EQ(list.emptyEntry == EmptyEntry::kSkipped, std::string(list.section) == "NewFolder");
    switch (list.emptyEntry) {
      case EmptyEntry::kSkipped:
        EXPECT_EQ(logged, std::vector<std::string>{});
        EXPECT_EQ(failed, std::vector<std::string>{});
        break;
      case EmptyEntry::kFails:
        // An empty StartExe entry opens an empty name: the host's stand-in and Wine's shell
        // refuse it; Windows' own answer is not seen here.
        EXPECT_FALSE(logged.empty());
        for (const std::string& line : logged) {
          EXPECT_NE(line.find(";\"Failed\";"), std::string::npos) << line;
        }
        EXPECT_EQ(failed.size(), logged.size());
        break;
    }
    // Either way the entry counts on the bar, and the version is written back.
    EXPECT_EQ(s.run.progress, 100);
    EXPECT_EQ(s.InstalledVersion("ZarnVersionA.ini"), "2");
  }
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
    s.Run();
    EXPECT_EQ(s.run.stepSize, c.step);

    // Expected pauses in table order: one after opening each window, one after every entry.
    std::vector<Pause> expected;
    std::int32_t progress = 0;
    for (std::int32_t i = 0; i < s.run.records.Count(); ++i) {
      expected.push_back({7, progress});
      for (std::int32_t j = 0; j < s.run.records.updates[i].NewFolders; ++j) {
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
    EXPECT_EQ(s.run.progress, total * c.step);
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
    s.Run();
    EXPECT_EQ(s.run.totalActions, 0);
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
  s.Run();
  ASSERT_EQ(s.pauses.size(), 1u);
  EXPECT_EQ(s.pauses[0].ms, 3000u);
  // With the bar off the entries do not count.
  EXPECT_EQ(s.run.progress, 0);
  EXPECT_EQ(s.InstalledVersion("ZarnVersionA.ini"), "4");
}

TEST(Run, EveryPendingClientGetsItsVersionWrittenBack) {
  Scenario s;
  s.AddClient("ZarnVersionA.ini", {"1", "UpdateVersion=2\r\n" + EmptyFolders(1), ""});
  s.AddClient("ZarnVersionB.ini", {"-10", "UpdateVersion=-3\r\n", ""});
  s.AddClient("ZarnVersionC.ini", {"8", "UpdateVersion=8\r\n" + EmptyFolders(1), ""});
  s.AddClient("ZarnVersionD.ini", {"", "UpdateVersion=12\r\n", ""});
  s.AddClient("ZarnVersionE.ini", {"1", "UpdateVersion=-3\r\n" + EmptyFolders(1), ""});
  s.Run();
  EXPECT_EQ(s.run.totalActions, 1);
  EXPECT_EQ(s.InstalledVersion("ZarnVersionA.ini"), "2");
  // B and D have no entries of their own, but the run has work, so they are recorded too.
  EXPECT_EQ(s.InstalledVersion("ZarnVersionB.ini"), "-3");
  EXPECT_EQ(s.InstalledVersion("ZarnVersionD.ini"), "12");
  // Not pending: equal, or installed above offered (1 > -3).
  EXPECT_EQ(s.InstalledVersion("ZarnVersionC.ini"), "8");
  EXPECT_EQ(s.InstalledVersion("ZarnVersionE.ini"), "1");
}

TEST(Run, WindowShowsEachEntrysPercentAndTextInListOrder) {
  Scenario s;
  WriteBytes(s.windows.path() / "ZarnLanguage_DE.ini",
             "[Values]\r\nProgressBarInfoDefault=Start\r\nProgressNewFolder=Ordner %x%\r\n"
             "ProgressFileCopy=Datei %x% (%X%)\r\nProgressCOMServerRegister=COM %x%\r\n"
             "ProgressFontCopyRegister=Schrift %x%%x%\r\nProgressExecuteExe=Start %x%\r\n");
  ScopedTempDir app;
  const std::string appText = test::ProgramPath(app.path());
  // Seven entries, all failing or skipped but for the folder; CopyFiles counts one key more
  // than the list has.
  s.AddClient("ZarnVersionA.ini",
              {"1",
               "UpdateVersion=2\r\nShowProgressBar=true\r\nBreakTime=9\r\nAppPath=" + appText +
                   "\r\nNewFolders=2\r\nCopyFiles=3\r\nCOMRegister=1\r\nFonts=1\r\n",
               "[NewFolder]\r\n1=%apppath%\\Neu\r\n2=\r\n[CopyFiles]\r\n1=%apppath%\\A.txt\r\n"
               "2=%apppath%\\B.txt\r\n[Reg]\r\n1=%apppath%\\X.dll\r\n[Font]\r\n1=F.ttf\r\n"});
  s.Run();
  ASSERT_EQ(s.run.stepSize, 15);

  std::string lowerApp = appText;
  for (char& c : lowerApp) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"0%", "Start"},
      {"15%", "Ordner " + lowerApp + "\\neu"},
      {"30%", "Ordner "},
      {"45%", "Datei A.txt (%X%)"},
      {"60%", "Datei B.txt (%X%)"},
      {"75%", "Datei  (%X%)"},
      {"90%", "COM X.dll"},
      {"100%", "Schrift F.ttfF.ttf"},
  };
  // What the window showed, each change once, in order.
  std::vector<std::pair<std::string, std::string>> shown;
  for (const headless::Event& e : s.ui->Events()) {
    if (e.kind != headless::EventKind::Painted || e.form != "frmProgress") continue;
    const FormElement* percent = e.state.Find("lblProgress");
    const FormElement* text = e.state.Find("lblProgressText");
    ASSERT_TRUE(percent != nullptr && text != nullptr);
    const std::pair<std::string, std::string> now{percent->text, text->text};
    if (shown.empty() || shown.back() != now) shown.push_back(now);
  }
  EXPECT_EQ(shown, expected);
  // A pause after opening the window and after every entry, each of BreakTime.
  ASSERT_EQ(s.pauses.size(), 8u);
  for (const Pause& p : s.pauses) EXPECT_EQ(p.ms, 9u);
  EXPECT_EQ(s.run.progress, 105);
  EXPECT_TRUE(test::fs::is_directory(app.path() / "neu"));
  // The window is closed at the end of the run.
  EXPECT_NE(s.ui->Find(headless::EventKind::Closed, "frmProgress"), nullptr);
  EXPECT_EQ(s.InstalledVersion("ZarnVersionA.ini"), "2");
}

}  // namespace
}  // namespace zarn
