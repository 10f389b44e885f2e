// What a standard user can put into the workstation's spool folder steers no run: spool files
// naming a Startup-folder file, an existing file elsewhere and network paths are not delivered,
// create and change nothing, cost the run no time, and the genuine spool of a known log is still
// delivered. The Windows build works in the real common application data folder of the prefix
// (no ZARN_STATE_DIR for the program), the host build in its state folder. The folder the run
// makes for its spool is read back as the system shows it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "FaultHelpers.h"
#include "log/log_spool.h"
#include "support/FolderAccess.h"

namespace zarn::test::faults {
namespace {

using Clock = std::chrono::steady_clock;

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";

std::string Line(const std::string& description) {
  return "\"24.12.2005 17:05:09\";\"2\";\"1\";\"PC1\";\"anna\";\"FileCopy\";\"c:\\x\";\"OK\";\"" +
         description + "\"\r\n";
}

std::string Planted(const std::string& target, const std::string& body) {
  return "ZarnUpdate log spool;0;" + target + "\r\n@echo off\r\n" + body;
}

// The real spool folder of the workstation: on the Windows build the common application data
// folder of the prefix, for the program and for this test process alike (the test's own
// ZARN_STATE_DIR is cleared for as long as the object lives); on the host the run's state
// folder. Files that were there are put back afterwards.
class RealSpoolFolder {
 public:
  explicit RealSpoolFolder(const ProgramRun& run) {
    if (IsWindowsBuild()) {
      const char* saved = std::getenv("ZARN_STATE_DIR");
      savedState_ = saved != nullptr ? saved : "";
      const char* common = std::getenv("ProgramData");
      folder_ =
          fs::path(common != nullptr ? common : "C:\\ProgramData") / "ZarnUpdate" / "LogSpool";
      UnsetEnv("ZARN_STATE_DIR");
      env_["ZARN_STATE_DIR"] = "";  // an empty value counts as none
    } else {
      folder_ = run.SpoolFolder();
      SetEnv("ZARN_STATE_DIR", run.stateDir().string());
    }
    std::error_code ec;
    if (fs::is_directory(folder_, ec)) {
      fs::create_directories(aside_.path() / "files");
      for (const auto& entry : fs::directory_iterator(folder_, ec)) {
        fs::rename(entry.path(), aside_.path() / "files" / entry.path().filename(), ec);
      }
    }
  }
  ~RealSpoolFolder() {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder_, ec)) fs::remove_all(entry, ec);
    for (const auto& entry : fs::directory_iterator(aside_.path() / "files", ec)) {
      fs::create_directories(folder_, ec);
      fs::rename(entry.path(), folder_ / entry.path().filename(), ec);
    }
    if (IsWindowsBuild() && !savedState_.empty()) {
      SetEnv("ZARN_STATE_DIR", savedState_);
    } else {
      UnsetEnv("ZARN_STATE_DIR");
    }
  }
  const fs::path& path() const { return folder_; }
  // What the program's environment needs added.
  const std::map<std::string, std::string>& env() const { return env_; }

 private:
  ScopedTempDir aside_;
  fs::path folder_;
  std::string savedState_;
  std::map<std::string, std::string> env_;
};

// The shortest of a few runs, so that a busy machine does not decide the comparison.
Clock::duration QuickestRun(ProgramRun& run, const std::map<std::string, std::string>& env) {
  Clock::duration best = Clock::duration::max();
  for (int i = 0; i < 3; ++i) {
    const auto start = Clock::now();
    EXPECT_TRUE(run.Run(60000, env)) << run.Output();
    best = std::min(best, Clock::now() - start);
  }
  return best;
}

TEST(Faults, PlantedSpoolsSteerNothingAndTheGenuineSpoolIsStillDelivered) {
  ProgramRun run;
  const RealSpoolFolder spool(run);
  const fs::path server = run.scratch() / "server";
  // Up to date: a run with nothing to install, which delivers and may report errors.
  WriteBytes(server / "Update.ini", "[Update]\r\nUpdateVersion=1\r\nWriteErrorLogfile=on\r\n");
  WriteBytes(server / "LogFile.txt", kHeader);
  run.WriteVersionFile("ZarnVersionPlanted.ini", ProgramPath(server), "1", "DE");
  const std::string logPath = ProgramPath(server) + "\\LogFile.txt";

  // The user's Startup folder: where a planted batch file would run at the next logon.
  fs::path startup = run.scratch() / "Start Menu" / "Programs" / "StartUp";
  if (const char* appData = std::getenv("APPDATA"); IsWindowsBuild() && appData != nullptr) {
    startup = fs::path(appData) / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "StartUp";
  }
  const fs::path evil = startup / "zarn-planted.bat";
  std::error_code ec;
  fs::remove(evil, ec);
  const fs::path existing = run.scratch() / "elsewhere" / "notes.txt";
  WriteBytes(existing, "mine\r\n");

  // The genuine spool of the known log, made by the spool's own code.
  ASSERT_TRUE(SpoolLine(logPath, kHeader, Line("genuine"), [](std::uint64_t) { return ""; }));
  std::map<std::string, std::string> planted = {
      {"startup.spool", Planted(ProgramPath(evil), "start calc.exe\r\n")},
      {"existing.spool", Planted(ProgramPath(existing), "overwritten\r\n")},
      // Large: only its first line is read.
      {"large.spool", Planted(ProgramPath(existing), std::string(6 << 20, 'x') + "\r\n")},
      {"claims.spool", "ZarnUpdate log spool;0;" + logPath + "\r\n" + kHeader + Line("forged")},
  };
  // Many unreachable network paths, which would stall a run that opened them.
  for (int i = 0; i < 30; ++i) {
    planted["unc-" + std::to_string(i) + ".spool"] =
        Planted("\\\\203.0.113." + std::to_string(i + 1) + "\\share\\LogFile.txt", "x\r\n");
  }
  for (const auto& [name, bytes] : planted) WriteBytes(spool.path() / name, bytes);
  auto outside = Snapshot(run.scratch());
  for (auto it = outside.begin(); it != outside.end();) {
    it = it->first.rfind("server", 0) == 0 ? outside.erase(it) : std::next(it);
  }

  ASSERT_TRUE(run.Run(60000, spool.env())) << run.Output();

  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), kHeader + Line("genuine"));
  EXPECT_FALSE(fs::exists(evil));
  auto after = Snapshot(run.scratch());
  for (auto it = after.begin(); it != after.end();) {
    it = it->first.rfind("server", 0) == 0 ? after.erase(it) : std::next(it);
  }
  EXPECT_EQ(after, outside);
  // Left as they were, but the one that claimed the known log: moved aside and reported.
  const auto inSpool = Snapshot(spool.path());
  for (const auto& [name, bytes] : planted) {
    SCOPED_TRACE(name);
    if (name == "claims.spool") {
      EXPECT_EQ(inSpool.count(name), 0u);
      EXPECT_EQ(inSpool.count("claims.spool.foreign"), 1u);
    } else {
      EXPECT_TRUE(inSpool.count(name) == 1 && inSpool.at(name) == bytes);
    }
  }
  const std::vector<std::string> errors = LogRecords(server / "ErrorLog.txt");
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_TRUE(Contains(errors[0], "Log Spool|claims.spool|Failed|")) << errors[0];

  // No slower with the planted files than without them.
  const auto with = QuickestRun(run, spool.env());
  for (const auto& [name, bytes] : planted) fs::remove(spool.path() / name, ec);
  const auto without = QuickestRun(run, spool.env());
  const auto ms = [](Clock::duration d) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(d).count();
  };
  std::printf("quickest run with the planted spools %lld ms, without %lld ms\n",
              static_cast<long long>(ms(with)), static_cast<long long>(ms(without)));
  EXPECT_LE(with, without * 2 + std::chrono::milliseconds(300));
  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), kHeader + Line("genuine"));
  EXPECT_FALSE(fs::exists(evil));
}

// The folder the run makes for its spool, and one an earlier version made open to every user,
// read back after the run as the system shows them: no account but SYSTEM, the administrators
// and the run's own may change them. Wine shows an access list made from the folder's mode bits,
// so it shows that Users and Everyone may not write; that the list holds exactly SYSTEM and
// Administrators with full control, protected from the parent's entries, only Windows shows.
TEST(Faults, SpoolFolderTheRunMakesOrFindsOpenIsClosedToOtherAccounts) {
  for (const bool openBefore : {false, true}) {
    SCOPED_TRACE(openBefore ? "made open to all by an earlier version" : "made by the run");
    ProgramRun run;
    const RealSpoolFolder spool(run);
    std::error_code ec;
    fs::remove_all(spool.path(), ec);
    if (openBefore && !MakeFolderOpenToAll(spool.path())) {
      // Wine makes a folder with its umask whatever access list is asked for: it cannot show
      // an open folder that the run closes. Windows does; the host build shows it with 0777.
      EXPECT_TRUE(IsWindowsBuild());
      continue;
    }
    // A pending update whose log cannot be written (a folder holds its name): its lines go to
    // the spool.
    const fs::path server = run.scratch() / "server";
    const fs::path app = run.scratch() / "app";
    WriteBytes(server / "Update.ini",
               Descriptor(2, app, "NewFolders=1\r\n", "[NewFolder]\r\n1=%apppath%\\made\r\n"));
    fs::create_directories(server / "LogFile.txt");
    run.WriteVersionFile("ZarnVersionSpool.ini", ProgramPath(server), "1", "DE");

    ASSERT_TRUE(run.Run(60000, spool.env())) << run.Output();

    bool spooled = false;
    for (const auto& entry : fs::directory_iterator(spool.path(), ec)) {
      spooled = spooled || entry.path().extension() == ".spool";
    }
    EXPECT_TRUE(spooled);
    const FolderAccess access = ReadFolderAccess(spool.path());
    SCOPED_TRACE(access.shown);
    ASSERT_TRUE(access.read);
    EXPECT_TRUE(access.ownerTrusted);
    EXPECT_TRUE(access.othersWriting.empty());
  }
}

}  // namespace
}  // namespace zarn::test::faults
