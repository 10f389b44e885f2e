// The built program under faults of its surroundings: an update folder that is not there, files
// and folders it may not read or write, files that another program holds, a COM server that
// hangs. In every case the run goes on, the failure shows in the logs when it can be written,
// and nothing that should be kept is lost.
//
// Everything here runs as root, which no read-only file or folder refuses. A test that needs
// such a refusal runs the program as the user nobody (setpriv) and says so in its name; the
// Windows build runs under Wine as root, where the same refusal cannot be made, so those tests
// end there with the reason, and a file held open without sharing stands in for it where that
// gives the same fault.
#include <gtest/gtest.h>

#include <chrono>

#include "FaultHelpers.h"

namespace zarn::test::faults {
namespace {

using Clock = std::chrono::steady_clock;

TEST(Faults, UnreachableUpdateFolderLeavesItsClientAloneWhileTheOthersRun) {
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  WriteBytes(server / "Tool.txt", "tool v2\r\n");
  WriteBytes(server / "Update.ini",
             Descriptor(2, app, "CopyFiles=1\r\n", "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n"));
  fs::create_directories(app);
  const fs::path nowhere = run.scratch() / "no" / "such" / "folder";
  run.WriteVersionFile("ZarnVersionGone.ini", ProgramPath(nowhere), "3", "DE");
  run.WriteVersionFile("ZarnVersionBelowZero.ini", ProgramPath(nowhere), "-1", "DE");
  run.WriteVersionFile("ZarnVersionTool.ini", ProgramPath(server), "1", "DE");
  const std::string goneBefore = ReadBytes(run.windowsDir() / "ZarnVersionGone.ini");

  ASSERT_TRUE(run.Run());

  // An unreadable descriptor offers version 0: the client at version 3 is not pending and its
  // file stays as it was, byte for byte.
  EXPECT_EQ(ReadBytes(run.windowsDir() / "ZarnVersionGone.ini"), goneBefore);
  // A client below version 0 is pending on that same 0, with nothing to do: by the rules its
  // write-back still happens, since the other client gives the run work.
  EXPECT_TRUE(
      Contains(ReadBytes(run.windowsDir() / "ZarnVersionBelowZero.ini"), "Clientversion=0\r\n"));
  EXPECT_FALSE(fs::exists(run.scratch() / "no"));
  // The reachable client is updated as if nothing were wrong.
  EXPECT_EQ(ReadBytes(app / "tool.txt"), "tool v2\r\n");
  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / "ZarnVersionTool.ini"), "Clientversion=2\r\n"));
  EXPECT_EQ(LogRecords(server / "LogFile.txt"),
            std::vector<std::string>{"FileCopy|" + Target(app, "\\tool.txt") +
                                     "|OK|Success: filecopy Tool.txt"});
}

TEST(Faults, UnreadableSourceFailsOnlyItsOwnCopyRunningAsNobody) {
  ZARN_REQUIRE_UNPRIVILEGED_RUN();
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  WriteBytes(server / "Secret.txt", "secret v2\r\n");
  WriteBytes(server / "Open.txt", "open v2\r\n");
  WriteBytes(app / "secret.txt", "secret v1\r\n");
  WriteBytes(server / "Update.ini",
             Descriptor(2, app, "CopyFiles=2\r\n",
                        "[CopyFiles]\r\n1=%apppath%\\Secret.txt\r\n2=%apppath%\\Open.txt\r\n"));
  run.WriteVersionFile("ZarnVersionTool.ini", ProgramPath(server), "1", "DE");
  GiveToUnprivileged(run.windowsDir());
  GiveToUnprivileged(server);
  GiveToUnprivileged(app);
  SetMode(server / "Secret.txt", 0000);

  ASSERT_TRUE(RunAsNobody(run)) << run.Output();

  EXPECT_EQ(ReadBytes(app / "secret.txt"), "secret v1\r\n");  // the old copy is kept
  EXPECT_EQ(ReadBytes(server / "Secret.txt"), "secret v2\r\n");
  EXPECT_EQ(ReadBytes(app / "open.txt"), "open v2\r\n");
  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / "ZarnVersionTool.ini"), "Clientversion=2\r\n"));
  const std::string failed =
      "FileCopy|" + Target(app, "\\secret.txt") + "|Failed|Error: filecopy Secret.txt";
  EXPECT_EQ(LogRecords(server / "LogFile.txt"),
            (std::vector<std::string>{failed, "FileCopy|" + Target(app, "\\open.txt") +
                                                  "|OK|Success: filecopy Open.txt"}));
  EXPECT_EQ(LogRecords(server / "ErrorLog.txt"), std::vector<std::string>{failed});
}

TEST(Faults, ReadOnlyTargetFolderFailsOnlyItsOwnActionsRunningAsNobody) {
  ZARN_REQUIRE_UNPRIVILEGED_RUN();
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  WriteBytes(server / "Keep.txt", "keep v2\r\n");
  WriteBytes(server / "New.txt", "new v2\r\n");
  WriteBytes(server / "Update.ini",
             Descriptor(2, app, "NewFolders=2\r\nCopyFiles=2\r\n",
                        "[NewFolder]\r\n1=%apppath%\\locked\\sub\r\n2=%apppath%\\free\\sub\r\n"
                        "[CopyFiles]\r\n1=%apppath%\\locked\\Keep.txt\r\n"
                        "2=%apppath%\\free\\New.txt\r\n"));
  run.WriteVersionFile("ZarnVersionTool.ini", ProgramPath(server), "1", "DE");
  fs::create_directories(app / "free");
  GiveToUnprivileged(run.windowsDir());
  GiveToUnprivileged(server);
  GiveToUnprivileged(app);
  // Owned by root and not writable for others: a folder the user may read but not change.
  WriteBytes(app / "locked" / "keep.txt", "keep v1\r\n");
  SetMode(app / "locked", 0755);
  SetMode(app / "locked" / "keep.txt", 0644);

  ASSERT_TRUE(RunAsNobody(run)) << run.Output();

  EXPECT_FALSE(fs::exists(app / "locked" / "sub"));
  EXPECT_EQ(ReadBytes(app / "locked" / "keep.txt"), "keep v1\r\n");
  EXPECT_TRUE(fs::is_directory(app / "free" / "sub"));
  EXPECT_EQ(ReadBytes(app / "free" / "new.txt"), "new v2\r\n");
  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / "ZarnVersionTool.ini"), "Clientversion=2\r\n"));
  const std::string locked = Target(app, "\\locked\\sub");
  const std::string failedFolder = "New Folder|" + locked + "|Failed|Error: new folder " + locked;
  const std::string failedCopy =
      "FileCopy|" + Target(app, "\\locked\\keep.txt") + "|Failed|Error: filecopy Keep.txt";
  const std::string free = Target(app, "\\free\\sub");
  EXPECT_EQ(LogRecords(server / "LogFile.txt"),
            (std::vector<std::string>{
                failedFolder, "New Folder|" + free + "|OK|Success: new folder " + free, failedCopy,
                "FileCopy|" + Target(app, "\\free\\new.txt") + "|OK|Success: filecopy New.txt"}));
  EXPECT_EQ(LogRecords(server / "ErrorLog.txt"),
            (std::vector<std::string>{failedFolder, failedCopy}));
}

TEST(Faults, FileHeldWithoutSharingFailsOnlyItsOwnCopyOnWindows) {
  struct Case {
    const char* name;
    bool holdSource;  // else the target
  };
  const Case cases[] = {{"source held", true}, {"target held", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    const fs::path server = run.scratch() / "server";
    const fs::path app = run.scratch() / "app";
    WriteBytes(server / "Held.txt", "held v2\r\n");
    WriteBytes(server / "Free.txt", "free v2\r\n");
    WriteBytes(app / "held.txt", "held v1\r\n");
    WriteBytes(server / "Update.ini",
               Descriptor(2, app, "CopyFiles=2\r\n",
                          "[CopyFiles]\r\n1=%apppath%\\Held.txt\r\n2=%apppath%\\Free.txt\r\n"));
    run.WriteVersionFile("ZarnVersionTool.ini", ProgramPath(server), "1", "DE");
    {
      // Another program has the file open and shares it with nobody while the run goes on.
      HeldFile holder(c.holdSource ? server / "Held.txt" : app / "held.txt", 0);
      ASSERT_TRUE(holder.held());
      ASSERT_TRUE(run.Run());
    }
    EXPECT_EQ(ReadBytes(app / "free.txt"), "free v2\r\n");
    EXPECT_EQ(ReadBytes(server / "Held.txt"), "held v2\r\n");
    EXPECT_TRUE(
        Contains(ReadBytes(run.windowsDir() / "ZarnVersionTool.ini"), "Clientversion=2\r\n"));
    const std::string held = "FileCopy|" + Target(app, "\\held.txt");
    const std::string free =
        "FileCopy|" + Target(app, "\\free.txt") + "|OK|Success: filecopy Free.txt";
    if (IsWindowsBuild()) {
      // The copy meets a sharing violation: it fails, and the old file stays whole.
      EXPECT_EQ(ReadBytes(app / "held.txt"), "held v1\r\n");
      EXPECT_EQ(LogRecords(server / "LogFile.txt"),
                (std::vector<std::string>{held + "|Failed|Error: filecopy Held.txt", free}));
      EXPECT_EQ(LogRecords(server / "ErrorLog.txt"),
                std::vector<std::string>{held + "|Failed|Error: filecopy Held.txt"});
    } else {
      // POSIX has no share modes: the copy goes through, and a holder of the old target keeps
      // reading the old file, since the new one is renamed into its place.
      EXPECT_EQ(ReadBytes(app / "held.txt"), "held v2\r\n");
      EXPECT_EQ(LogRecords(server / "LogFile.txt"),
                (std::vector<std::string>{held + "|OK|Success: filecopy Held.txt", free}));
      EXPECT_FALSE(fs::exists(server / "ErrorLog.txt"));
    }
  }
}

// The log folder refuses the user: the run goes on, its lines wait in the workstation's spool,
// and the next run after the folder is writable again (with nothing to install) delivers them.
TEST(Faults, ReadOnlyLogFolderKeepsTheLinesUntilItIsWritableRunningAsNobody) {
  ZARN_REQUIRE_UNPRIVILEGED_RUN();
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  WriteBytes(server / "Tool.txt", "tool v2\r\n");
  WriteBytes(server / "Update.ini",
             Descriptor(2, app, "CopyFiles=2\r\n",
                        "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n2=%apppath%\\Missing.txt\r\n"));
  // An activity log from earlier runs, which must stay as it is.
  const std::string earlier =
      "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
      "\"Parameters\";\"Result\";\"Description\"\r\n"
      "\"24.12.2005 17:05:09\";\"1\";\"0\";\"PC1\";\"anna\";\"FileCopy\";\"c:\\x\";\"OK\";"
      "\"Success: filecopy x\"\r\n";
  WriteBytes(server / "LogFile.txt", earlier);
  run.WriteVersionFile("ZarnVersionTool.ini", ProgramPath(server), "1", "DE");
  fs::create_directories(app);
  GiveToUnprivileged(run.windowsDir());
  GiveToUnprivileged(app);
  // The update folder and its log stay root's: readable for the user, not writable.
  SetMode(server, 0755);
  for (const char* name : {"Tool.txt", "Update.ini", "LogFile.txt"}) SetMode(server / name, 0644);

  ASSERT_TRUE(RunAsNobody(run)) << run.Output();

  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), earlier);
  EXPECT_FALSE(fs::exists(server / "ErrorLog.txt"));
  EXPECT_EQ(ReadBytes(app / "tool.txt"), "tool v2\r\n");
  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / "ZarnVersionTool.ini"), "Clientversion=2\r\n"));

  // Writable again: a run with nothing to install delivers the kept lines.
  GiveToUnprivileged(server);
  ASSERT_TRUE(RunAsNobody(run)) << run.Output();
  const std::string copied =
      "FileCopy|" + Target(app, "\\tool.txt") + "|OK|Success: filecopy Tool.txt";
  const std::string failed =
      "FileCopy|" + Target(app, "\\missing.txt") + "|Failed|Error: filecopy Missing.txt";
  EXPECT_EQ(LogRecords(server / "LogFile.txt"),
            (std::vector<std::string>{"FileCopy|c:\\x|OK|Success: filecopy x", copied, failed}));
  EXPECT_EQ(ReadBytes(server / "LogFile.txt").rfind(earlier, 0), 0u);
  EXPECT_EQ(LogRecords(server / "ErrorLog.txt"), std::vector<std::string>{failed});
  EXPECT_TRUE(Snapshot(run.SpoolFolder()).empty() ||
              Snapshot(run.SpoolFolder()) ==
                  (std::map<std::string, std::string>{{"spool.lock", ""}}));
}

TEST(Faults, LogFileHeldWithoutSharingKeepsItsLinesForTheNextRun) {
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  WriteBytes(server / "Tool.txt", "tool v2\r\n");
  WriteBytes(server / "Update.ini",
             Descriptor(2, app, "CopyFiles=2\r\n",
                        "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n2=%apppath%\\Missing.txt\r\n"));
  const std::string header =
      "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
      "\"Parameters\";\"Result\";\"Description\"\r\n";
  WriteBytes(server / "LogFile.txt", header);
  run.WriteVersionFile("ZarnVersionTool.ini", ProgramPath(server), "1", "DE");
  fs::create_directories(app);
  const std::string copied =
      "FileCopy|" + Target(app, "\\tool.txt") + "|OK|Success: filecopy Tool.txt";
  const std::string failed =
      "FileCopy|" + Target(app, "\\missing.txt") + "|Failed|Error: filecopy Missing.txt";
  {
    // Another workstation holds the activity log and shares it with no one.
    HeldFile holder(server / "LogFile.txt", 0);
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(run.Run());
  }
  EXPECT_EQ(ReadBytes(app / "tool.txt"), "tool v2\r\n");
  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / "ZarnVersionTool.ini"), "Clientversion=2\r\n"));
  // The error log is another file and gets its line.
  EXPECT_EQ(LogRecords(server / "ErrorLog.txt"), std::vector<std::string>{failed});
  if (IsWindowsBuild()) {
    // Every open meets a sharing violation: the lines wait in the spool.
    EXPECT_EQ(ReadBytes(server / "LogFile.txt"), header);
    ASSERT_TRUE(run.Run());  // nothing to install: it delivers them
  }
  // POSIX has no share modes, so there the holder keeps no one out.
  EXPECT_EQ(LogRecords(server / "LogFile.txt"), (std::vector<std::string>{copied, failed}));
}

// The line the run writes to a client's error log when it may not write the client's version
// file, as "action|parameters|result|description".
std::string RefusalRecord(const ProgramRun& run, const std::string& versionFile,
                          const std::string& reason) {
  return "Rights Check|" + ProgramPath(run.windowsDir()) + "\\" + versionFile +
         "|Failed|Error: cannot write " + versionFile + ": " + reason;
}

constexpr char kNoRights[] =
    "ZarnUpdate must run with administrator rights, for example as the computer's startup script";
constexpr char kHeld[] = "another program holds the file open; the update waits for the next start";

TEST(Faults, UnwritableVersionFileHoldsBackItsUpdateUntilItIsWritable) {
  // The host build makes the version file read-only for the user nobody, in a folder that user
  // may write (so replacing the file by a renamed copy would be possible, and must not happen).
  // The Windows build runs as root under Wine, where a read-only file refuses nothing; there
  // another program holds the file open, sharing it for reading only, which refuses the write.
  // The Windows build refused by rights: Faults.*RunningAsNobodyUnderWine (tests/nobody_wine).
  const bool asNobody = !IsWindowsBuild();
  if (asNobody) ZARN_REQUIRE_UNPRIVILEGED_RUN();
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  WriteBytes(server / "Tool.txt", "tool v2\r\n");
  WriteBytes(server / "Update.ini",
             Descriptor(2, app, "CopyFiles=1\r\n", "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n"));
  run.WriteVersionFile("ZarnVersionTool.ini", ProgramPath(server), "1", "DE");
  const fs::path versionFile = run.windowsDir() / "ZarnVersionTool.ini";
  const std::string before = ReadBytes(versionFile);
  fs::create_directories(app);
  GiveToUnprivileged(run.windowsDir());
  GiveToUnprivileged(server);
  GiveToUnprivileged(app);
  const std::string copied =
      "FileCopy|" + Target(app, "\\tool.txt") + "|OK|Success: filecopy Tool.txt";
  const std::string refused =
      RefusalRecord(run, "ZarnVersionTool.ini", asNobody ? kNoRights : kHeld);

  // First start: the run may not write the version file, so nothing of the update runs, and
  // the error log says why.
  if (asNobody) {
    SetMode(versionFile, 0444);
    ASSERT_TRUE(RunAsNobody(run)) << run.Output();
  } else {
    HeldFile holder(versionFile, FILE_SHARE_READ);
    ASSERT_TRUE(holder.held());
    ASSERT_TRUE(run.Run());
  }
  EXPECT_EQ(ReadBytes(versionFile), before);
  EXPECT_FALSE(fs::exists(app / "tool.txt"));
  EXPECT_FALSE(fs::exists(server / "LogFile.txt"));
  EXPECT_EQ(LogRecords(server / "ErrorLog.txt"), std::vector<std::string>{refused});

  // Next start, with the file writable again: still pending, so the update runs now.
  if (asNobody) {
    SetMode(versionFile, 0644);
    ASSERT_TRUE(RunAsNobody(run)) << run.Output();
  } else {
    ASSERT_TRUE(run.Run());
  }
  EXPECT_EQ(ReadBytes(app / "tool.txt"), "tool v2\r\n");
  EXPECT_TRUE(Contains(ReadBytes(versionFile), "Clientversion=2\r\n"));
  EXPECT_EQ(LogRecords(server / "LogFile.txt"), std::vector<std::string>{copied});
  EXPECT_EQ(LogRecords(server / "ErrorLog.txt"), std::vector<std::string>{refused});

  // And the start after that finds nothing to do.
  ASSERT_TRUE(asNobody ? RunAsNobody(run) : run.Run());
  EXPECT_EQ(LogRecords(server / "LogFile.txt"), std::vector<std::string>{copied});
}

// A standard user's run: one client's version file may not be written, the other's may. The
// refused update installs nothing (not even with its error log switched off is its refusal
// silent), the other one is installed; the refused file keeps its bytes and its time stamp.
TEST(Faults, UnwritableVersionFileStopsOnlyItsOwnClientRunningAsNobody) {
  ZARN_REQUIRE_UNPRIVILEGED_RUN();
  ProgramRun run;
  const fs::path lockedServer = run.scratch() / "locked-server";
  const fs::path lockedApp = run.scratch() / "locked-app";
  const fs::path openServer = run.scratch() / "open-server";
  const fs::path openApp = run.scratch() / "open-app";
  for (const char* name : {"One.txt", "Two.txt"}) WriteBytes(lockedServer / name, "v2\r\n");
  WriteBytes(lockedServer / "Update.ini",
             "[Update]\r\nUpdateVersion=2\r\nAppPath=" + ProgramPath(lockedApp) +
                 "\r\nWriteLogfile=true\r\nWriteErrorLogfile=false\r\nNewFolders=1\r\n"
                 "CopyFiles=2\r\n[NewFolder]\r\n1=%apppath%\\Data\r\n"
                 "[CopyFiles]\r\n1=%apppath%\\One.txt\r\n2=%apppath%\\Two.txt\r\n");
  WriteBytes(openServer / "Tool.txt", "tool v2\r\n");
  WriteBytes(openServer / "Update.ini",
             Descriptor(5, openApp, "CopyFiles=1\r\n", "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n"));
  run.WriteVersionFile("ZarnVersionLocked.ini", ProgramPath(lockedServer), "1", "DE");
  run.WriteVersionFile("ZarnVersionOpen.ini", ProgramPath(openServer), "4", "DE");
  fs::create_directories(lockedApp);
  fs::create_directories(openApp);
  GiveToUnprivileged(run.windowsDir());
  for (const fs::path& p : {lockedServer, lockedApp, openServer, openApp}) GiveToUnprivileged(p);
  const fs::path locked = run.windowsDir() / "ZarnVersionLocked.ini";
  SetMode(locked, 0444);
  const std::string before = ReadBytes(locked);
  const auto stamp = fs::last_write_time(locked) - std::chrono::hours(24 * 30);
  fs::last_write_time(locked, stamp);

  ASSERT_TRUE(RunAsNobody(run)) << run.Output();

  EXPECT_TRUE(fs::is_empty(lockedApp));
  EXPECT_EQ(ReadBytes(locked), before);
  EXPECT_EQ(fs::last_write_time(locked), stamp);
  EXPECT_FALSE(fs::exists(lockedServer / "LogFile.txt"));
  EXPECT_EQ(LogRecords(lockedServer / "ErrorLog.txt"),
            std::vector<std::string>{RefusalRecord(run, "ZarnVersionLocked.ini", kNoRights)});

  EXPECT_EQ(ReadBytes(openApp / "tool.txt"), "tool v2\r\n");
  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / "ZarnVersionOpen.ini"), "Clientversion=5\r\n"));
  EXPECT_EQ(LogRecords(openServer / "LogFile.txt"),
            std::vector<std::string>{"FileCopy|" + Target(openApp, "\\tool.txt") +
                                     "|OK|Success: filecopy Tool.txt"});
  EXPECT_FALSE(fs::exists(openServer / "ErrorLog.txt"));
}

TEST(Faults, HangingComServerHoldsTheRunForFiveSecondsOnly) {
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  fs::create_directories(server);
  fs::copy_file(BinFile("zarn_comserver_hang", ".dll", ".so"), server / "Hang.dll");
  fs::copy_file(BinFile("zarn_comserver_ok", ".dll", ".so"), server / "Good.dll");
  WriteBytes(server / "Update.ini",
             Descriptor(2, app, "COMRegister=2\r\n",
                        "[Reg]\r\n1=%apppath%\\Hang.dll\r\n2=%apppath%\\Good.dll\r\n"));
  fs::create_directories(app);
  run.WriteVersionFile("ZarnVersionTool.ini", ProgramPath(server), "1", "DE");

  const auto start = Clock::now();
  ASSERT_TRUE(run.Run(60000)) << run.Output();
  const auto took = Clock::now() - start;

  // The wait for the hanging server is 5000 ms; the server itself sleeps for two minutes, and
  // the program ends without waiting for it.
  EXPECT_GE(took, std::chrono::milliseconds(4900));
  EXPECT_LT(took, std::chrono::seconds(30));
  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / "ZarnVersionTool.ini"), "Clientversion=2\r\n"));
  const std::string hang = Target(app, "\\hang.dll");
  const std::string good = Target(app, "\\good.dll");
  EXPECT_EQ(LogRecords(server / "LogFile.txt"),
            (std::vector<std::string>{
                "FileCopy|" + hang + "|OK|Success: filecopy COM-Server Hang.dll",
                "Register COM-Server|" + hang + "|Failed|Error: register COM-Server Hang.dll",
                "FileCopy|" + good + "|OK|Success: filecopy COM-Server Good.dll",
                "Register COM-Server|" + good + "|OK|Success: register COM-Server Good.dll"}));
  EXPECT_EQ(LogRecords(server / "ErrorLog.txt"),
            std::vector<std::string>{"Register COM-Server|" + hang +
                                     "|Failed|Error: register COM-Server Hang.dll"});
}

}  // namespace
}  // namespace zarn::test::faults
