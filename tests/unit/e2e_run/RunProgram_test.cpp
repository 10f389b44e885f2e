// The built program on a Windows directory with version files and update folders: what a run
// changes and what it leaves alone.
#include <gtest/gtest.h>

#include <chrono>

#include "support/ProgramRun.h"

namespace zarn::test {
namespace {

fs::path MakeUpdateFolder(const ProgramRun& run, const std::string& name,
                          const std::string& updateIni) {
  const fs::path folder = run.scratch() / name;
  WriteBytes(folder / "Update.ini", updateIni);
  return folder;
}

TEST(RunProgram, WithoutVersionFilesDoesNothing) {
  ProgramRun run;
  WriteBytes(run.windowsDir() / "ZarnLanguage_DE.ini", "[Values]\r\nProgressInfo=Bitte warten\r\n");
  const auto windowsBefore = Snapshot(run.windowsDir());
  const auto scratchBefore = Snapshot(run.scratch());
  ASSERT_TRUE(run.Run());
  EXPECT_EQ(Snapshot(run.scratch()), scratchBefore);
  EXPECT_EQ(ReadBytes(run.windowsDir() / "ZarnLanguage_DE.ini"),
            windowsBefore.at("ZarnLanguage_DE.ini"));
}

TEST(RunProgram, UpToDateUnreachableAndEmptyUpdatesChangeNothing) {
  ProgramRun run;
  const std::string lists =
      "CopyFiles=1\r\nWriteLogfile=true\r\nWriteErrorLogfile=true\r\n[CopyFiles]\r\n1=x.txt\r\n";
  const fs::path same = MakeUpdateFolder(run, "same", "[Update]\r\nUpdateVersion=5\r\n" + lists);
  const fs::path older = MakeUpdateFolder(run, "older", "[Update]\r\nUpdateVersion=3\r\n" + lists);
  // Pending, but with no entries at all: no write-back, no message, no shutdown.
  const fs::path empty = MakeUpdateFolder(
      run, "empty",
      "[Update]\r\nUpdateVersion=9\r\nEndUpdateMessage=Fertig\r\nShutDown=reboot\r\n"
      "ShowProgressBar=true\r\nWriteLogfile=true\r\n");
  run.WriteVersionFile("ZarnVersionSame.ini", same.string(), "5", "DE");
  run.WriteVersionFile("ZarnVersionOlder.ini", older.string(), "4", "DE");
  run.WriteVersionFile("ZarnVersionEmpty.ini", empty.string(), "1", "DE");
  run.WriteVersionFile("ZarnVersionGone.ini", (run.scratch() / "no" / "such").string(), "1", "DE");
  const auto windowsBefore = Snapshot(run.windowsDir());
  const auto scratchBefore = Snapshot(run.scratch());

  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(run.Run());
  // No end message (3 s) and no shutdown notice (7 s) were shown.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
  for (const char* name : {"ZarnVersionSame.ini", "ZarnVersionOlder.ini", "ZarnVersionEmpty.ini",
                           "ZarnVersionGone.ini"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(ReadBytes(run.windowsDir() / name), windowsBefore.at(name));
  }
  EXPECT_EQ(Snapshot(run.scratch()), scratchBefore);
  EXPECT_TRUE(run.SystemctlCalls().empty());
}

TEST(RunProgram, PendingClientsAreWorkedInListingOrderAndRecorded) {
  ProgramRun run;
  // Both clients share one update folder; its activity log shows who came first.
  const fs::path folder =
      MakeUpdateFolder(run, "shared",
                       "[Update]\r\nUpdateVersion=30\r\nCopyFiles=1\r\nWriteLogfile=true\r\n"
                       "[CopyFiles]\r\n1=" +
                           (run.scratch() / "target" / "missing.txt").string() + "\r\n");
  run.WriteVersionFile("ZarnVersionOne.ini", folder.string(), "11", "DE");
  run.WriteVersionFile("ZarnVersionTwo.ini", folder.string(), "22", "EN");
  const std::vector<std::string> order = run.ListedVersionFiles();
  ASSERT_EQ(order.size(), 2u);

  ASSERT_TRUE(run.Run());
  for (const char* name : {"ZarnVersionOne.ini", "ZarnVersionTwo.ini"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadBytes(run.windowsDir() / name);
    EXPECT_NE(text.find("Clientversion=30"), std::string::npos) << text;
    EXPECT_NE(text.find("Serverpath=" + folder.string()), std::string::npos) << text;
  }
  // One failed copy per client, logged with the client's old version in column 3.
  const std::string log = ReadBytes(folder / "LogFile.txt");
  const std::string first = order[0] == "ZarnVersionOne.ini" ? "\"11\"" : "\"22\"";
  const std::string second = order[0] == "ZarnVersionOne.ini" ? "\"22\"" : "\"11\"";
  const std::size_t a = log.find("\"30\";" + first);
  const std::size_t b = log.find("\"30\";" + second);
  ASSERT_NE(a, std::string::npos) << log;
  ASSERT_NE(b, std::string::npos) << log;
  EXPECT_LT(a, b) << log;
}

TEST(RunProgram, WriteBackKeepsTheRestOfTheVersionFile) {
  ProgramRun run;
  const fs::path folder = MakeUpdateFolder(
      run, "upd", "[Update]\r\nUpdateVersion=8\r\nNewFolders=1\r\n[NewFolder]\r\n1=\r\n");
  const std::string original =
      "; rolled out by the admin\r\n"
      "[Other]\r\nKeep=this value\r\n"
      "[Update]\r\nServerpath=" +
      folder.string() +
      "\r\n"
      "; the installed version\r\n"
      "Clientversion=7\r\nLanguage=DE\r\nExtra=kept too\r\n"
      "[Tail]\r\nLast=1\r\n";
  WriteBytes(run.windowsDir() / "ZarnVersionKeep.ini", original);
  ASSERT_TRUE(run.Run());
  std::string expected = original;
  expected.replace(expected.find("Clientversion=7"), 15, "Clientversion=8");
  EXPECT_EQ(ReadBytes(run.windowsDir() / "ZarnVersionKeep.ini"), expected);
}

}  // namespace
}  // namespace zarn::test
