// The spool delivers only to the logs the run knows from its own version files, and only from
// the file whose name the run computes for such a log. A file planted in the spool folder that
// names any other path (a Startup folder, a file of someone else, a network path) is neither
// delivered, nor removed, nor opened where it points; one that names a known log without being
// its spool is moved aside once and reported.
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "log/activity_log.h"
#include "log/log_spool.h"
#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using test::ProgramPath;
using test::ReadBytes;
using test::WriteBytes;
using test::fs::path;

const std::string kLogHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";
const std::string kErrorHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"ErrorDescription\"\r\n";

std::string Record(const std::string& description) {
  return "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"" + description +
         "\"\r\n";
}

std::string NoNote(std::uint64_t) { return ""; }

// A workstation whose spool lies in a folder of the test's own, and which remembers every file
// the code opens.
class Workstation {
 public:
  Workstation() {
    Api().SHGetFolderPathA = [this](HWND, int folder, HANDLE, DWORD, LPSTR out) -> HRESULT {
      // The common and the user's local application data folder: one folder here.
      if ((folder & 0xFF) != CSIDL_COMMON_APPDATA && (folder & 0xFF) != 0x1c) {
        return E_INVALIDARG;
      }
      const std::string text = ProgramPath(state_.path());
      std::memcpy(out, text.c_str(), text.size() + 1);
      return S_OK;
    };
    const auto create = Api().CreateFileA;
    Api().CreateFileA = [this, create](LPCSTR name, DWORD access, DWORD share,
                                       LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                                       HANDLE templ) {
      opened.push_back(name);
      return create(name, access, share, sa, disposition, flags, templ);
    };
  }
  path SpoolFolder() const { return state_.path() / "ZarnUpdate" / "LogSpool"; }
  // The one .spool file of the folder that SpoolLine made for the log.
  path SpoolOf(const std::string& logPath) {
    const auto before = test::fs::exists(SpoolFolder()) ? test::Snapshot(SpoolFolder())
                                                        : std::map<std::string, std::string>();
    EXPECT_TRUE(SpoolLine(logPath, kLogHeader, Record("probe"), NoNote));
    for (const auto& [name, bytes] : test::Snapshot(SpoolFolder())) {
      if (before.count(name) == 0 && path(name).extension() == ".spool") {
        return SpoolFolder() / name;
      }
    }
    for (const auto& [name, bytes] : before) {
      if (bytes.find(logPath) != std::string::npos) return SpoolFolder() / name;
    }
    ADD_FAILURE() << "no spool for " << logPath;
    return {};
  }
  std::vector<std::string> opened;

 private:
  ScopedApiOverride restore_;
  test::ScopedTempDir state_;
};

// Every file of the scratch folder but the update folder's.
std::map<std::string, std::string> Outside(const path& scratch) {
  std::map<std::string, std::string> files = test::Snapshot(scratch);
  for (auto it = files.begin(); it != files.end();) {
    it = it->first.rfind("server", 0) == 0 ? files.erase(it) : std::next(it);
  }
  return files;
}

std::string Planted(const std::string& target, const std::string& header,
                    const std::vector<std::string>& lines) {
  std::string bytes = "ZarnUpdate log spool;0;" + target + "\r\n" + header;
  for (const std::string& line : lines) bytes += line;
  return bytes;
}

// What a standard user could plant, under a name of its own or under the name of a known log's
// spool: nothing is created or changed anywhere, no planted path is opened, and the run's genuine
// spool is delivered as before.
TEST(LogSpool, PlantedSpoolsReachNoPathAndTheGenuineOneIsDelivered) {
  struct Case {
    const char* name;
    std::string target;  // relative to the scratch folder, or a network path
    bool existing;       // a file of someone else is there
  };
  const Case cases[] = {
      {"a Startup folder", "Start Menu\\Programs\\StartUp\\evil.bat", false},
      {"an existing file elsewhere", "elsewhere\\notes.txt", true},
      {"a network path", "\\\\203.0.113.7\\share\\LogFile.txt", false},
  };
  for (const Case& c : cases) {
    for (const bool underKnownName : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (underKnownName ? ", under a known log's spool name"
                                                         : ", under a name of its own"));
      test::ScopedTempDir scratch;
      Workstation station;
      const path server = scratch.path() / "server";
      test::fs::create_directories(server);
      const std::string folder = ProgramPath(server);
      const std::string logPath = folder + "\\LogFile.txt";
      const std::string errorPath = folder + "\\ErrorLog.txt";
      const bool unc = c.target.rfind("\\\\", 0) == 0;
      const std::string target = unc ? c.target : ProgramPath(scratch.path()) + "\\" + c.target;
      if (c.existing) WriteBytes(scratch.path() / "elsewhere" / "notes.txt", "mine\r\n");

      // The genuine spool of the error log, made by the code.
      ASSERT_TRUE(SpoolLine(errorPath, kErrorHeader, Record("genuine"), NoNote));
      const std::string planted =
          Planted(target, "@echo off\r\n", {"start calc.exe\r\n", "del /q *\r\n"});
      path plantedFile = station.SpoolFolder() / "0123456789abcdef.spool";
      if (underKnownName) {
        plantedFile = station.SpoolOf(logPath);
        ASSERT_FALSE(plantedFile.empty());
      }
      WriteBytes(plantedFile, planted);
      const auto outside = Outside(scratch.path());
      station.opened.clear();

      LogRun run;
      const std::vector<SpoolFinding> findings = DeliverSpooledLogLines(run, {folder});

      EXPECT_EQ(Outside(scratch.path()), outside);
      for (const std::string& name : station.opened) {
        EXPECT_NE(LogKey(name), LogKey(target)) << "the planted path was opened";
        EXPECT_NE(name.rfind("\\\\", 0), 0u) << "a network path was opened: " << name;
      }
      EXPECT_EQ(ReadBytes(server / "ErrorLog.txt"), kErrorHeader + Record("genuine"));
      EXPECT_FALSE(test::fs::exists(server / "LogFile.txt"));
      if (underKnownName) {
        // It bears the activity log's name: put aside, and said to that log's folder.
        EXPECT_FALSE(test::fs::exists(plantedFile));
        const path aside = plantedFile.string() + ".foreign";
        EXPECT_EQ(ReadBytes(aside), planted);
        ASSERT_EQ(findings.size(), 1u);
        EXPECT_EQ(findings[0].logPath, logPath);
        EXPECT_EQ(findings[0].movedTo, aside.filename().string());
      } else {
        // Not this run's business: left exactly as it is, and not reported.
        EXPECT_EQ(ReadBytes(plantedFile), planted);
        EXPECT_TRUE(findings.empty());
      }
    }
  }
}

// A file under a name of its own that names a known log is moved aside once (its lines are not
// delivered: no run of ours wrote them there) and reported in the error log of that log's
// folder, once; a later run finds nothing more. Another folder's client does not hear of it.
TEST(LogSpool, FileClaimingAKnownLogIsMovedAsideOnceAndReportedToThatFolder) {
  test::ScopedTempDir scratch;
  Workstation station;
  const path server = scratch.path() / "server";
  test::fs::create_directories(server);
  const std::string folder = ProgramPath(server);
  const std::string logPath = folder + "\\LogFile.txt";
  WriteBytes(server / "LogFile.txt", kLogHeader);
  test::fs::create_directories(station.SpoolFolder());
  const std::string planted = Planted(logPath, kLogHeader, {Record("forged")});
  WriteBytes(station.SpoolFolder() / "claims.spool", planted);

  LogRun run;
  const std::vector<SpoolFinding> findings = DeliverSpooledLogLines(run, {folder});
  ASSERT_EQ(findings.size(), 1u);
  EXPECT_EQ(findings[0].fileName, "claims.spool");
  EXPECT_EQ(findings[0].movedTo, "claims.spool.foreign");
  EXPECT_EQ(ReadBytes(station.SpoolFolder() / "claims.spool.foreign"), planted);
  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), kLogHeader);

  EXPECT_FALSE(ReportSpoolFinding(run, findings[0], ProgramPath(scratch.path() / "other"), 3, 2));
  EXPECT_TRUE(ReportSpoolFinding(run, findings[0], folder, 3, 2));
  EXPECT_FALSE(test::fs::exists(scratch.path() / "other"));
  const std::string errors = ReadBytes(server / "ErrorLog.txt");
  EXPECT_EQ(errors.rfind(kErrorHeader, 0), 0u);
  EXPECT_NE(errors.find("\"3\";\"2\";"), std::string::npos) << errors;
  EXPECT_NE(errors.find("\"Log Spool\";\"claims.spool\";\"Failed\";"), std::string::npos) << errors;
  EXPECT_NE(errors.find("moved aside as claims.spool.foreign"), std::string::npos) << errors;

  LogRun later;
  EXPECT_TRUE(DeliverSpooledLogLines(later, {folder}).empty());
  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), kLogHeader);
}

// A file name may hold what the log's format cannot (the host allows quotes and line ends in
// names): the report stays one record of nine fields.
TEST(LogSpool, ReportOfAFileWithQuotesOrLineEndsInItsNameStaysOneRecord) {
  test::ScopedTempDir scratch;
  Workstation station;
  const std::string folder = ProgramPath(scratch.path());
  const SpoolFinding finding = {folder + "\\LogFile.txt", "a\";\"b\r\n\"c.spool",
                                "a\";\"b\r\n\"c.spool.foreign"};
  LogRun run;
  ASSERT_TRUE(ReportSpoolFinding(run, finding, folder, 3, 2));
  const std::string errors = ReadBytes(scratch.path() / "ErrorLog.txt");
  ASSERT_EQ(errors.rfind(kErrorHeader, 0), 0u);
  const std::string record = errors.substr(kErrorHeader.size());
  EXPECT_EQ(record.find("\r\n"), record.size() - 2) << record;
  std::size_t separators = 0;
  for (std::size_t at = record.find("\";\""); at != std::string::npos;
       at = record.find("\";\"", at + 1)) {
    ++separators;
  }
  EXPECT_EQ(separators, 8u) << record;
  EXPECT_NE(record.find("\"a?;?b???c.spool\""), std::string::npos) << record;
}

// The header of a log made on delivery is the run's, whatever the spool's second line says; a
// run that knows no log reads no spool at all.
TEST(LogSpool, HeaderComesFromTheRunAndUnknownLogsReadNothing) {
  test::ScopedTempDir scratch;
  Workstation station;
  const path server = scratch.path() / "server";
  const std::string folder = ProgramPath(server);
  const std::string logPath = folder + "\\LogFile.txt";
  const path spool = station.SpoolOf(logPath);
  ASSERT_FALSE(spool.empty());
  const std::string forged = Planted(logPath, "\"forged header\"\r\n", {Record("one")});
  WriteBytes(spool, forged);
  test::fs::create_directories(server);

  station.opened.clear();
  LogRun idle;
  EXPECT_TRUE(DeliverSpooledLogLines(idle, {}).empty());
  EXPECT_TRUE(station.opened.empty());
  EXPECT_EQ(ReadBytes(spool), forged);

  LogRun run;
  EXPECT_TRUE(DeliverSpooledLogLines(run, {folder}).empty());
  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), kLogHeader + Record("one"));
  EXPECT_FALSE(test::fs::exists(spool));
}

// A folder filled with files of no known log costs a bounded look and never keeps a known log's
// spool from its log.
TEST(LogSpool, KnownLogsSpoolIsDeliveredHoweverFullTheFolder) {
  test::ScopedTempDir scratch;
  Workstation station;
  const path server = scratch.path() / "server";
  const std::string folder = ProgramPath(server);
  ASSERT_TRUE(SpoolLine(folder + "\\LogFile.txt", kLogHeader, Record("mine"), NoNote));
  test::fs::create_directories(server);
  const std::string other = Planted("\\\\203.0.113.9\\s\\LogFile.txt", "x\r\n", {});
  for (int i = 0; i < 1500; ++i) {
    WriteBytes(station.SpoolFolder() / ("0-" + std::to_string(i) + ".spool"), other);
  }
  LogRun run;
  EXPECT_TRUE(DeliverSpooledLogLines(run, {folder}).empty());
  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), kLogHeader + Record("mine"));
  EXPECT_EQ(ReadBytes(station.SpoolFolder() / "0-1499.spool"), other);
  int opened = 0;
  for (const std::string& name : station.opened) opened += name.find("\\0-") != std::string::npos;
  EXPECT_LE(opened, 1000);
}

// A line spooled for a log whose spool file holds another log's lines (planted there) does not
// join those lines: the file is moved aside and the log's spool starts anew with the line.
TEST(LogSpool, LineIsNeverAddedToASpoolOfAnotherLog) {
  test::ScopedTempDir scratch;
  Workstation station;
  const std::string folder = ProgramPath(scratch.path() / "server");
  const std::string logPath = folder + "\\LogFile.txt";
  const path spool = station.SpoolOf(logPath);
  ASSERT_FALSE(spool.empty());
  const std::string planted =
      Planted(ProgramPath(scratch.path()) + "\\evil.bat", "@echo off\r\n", {"start calc\r\n"});
  WriteBytes(spool, planted);

  ASSERT_TRUE(SpoolLine(logPath, kLogHeader, Record("mine"), NoNote));
  EXPECT_EQ(ReadBytes(spool.string() + ".foreign"), planted);
  const SpoolContents now = ParseSpool(ReadBytes(spool));
  ASSERT_TRUE(now.valid);
  EXPECT_EQ(now.logPath, logPath);
  EXPECT_EQ(now.records, std::vector<std::string>{Record("mine")});
}

}  // namespace
}  // namespace zarn
