// End to end: several workstations run the updater into one update folder, each under its own
// computer name, user and user locale (German, US, the date alone at midnight, the platform's
// own formats), at times of the test's choosing; then the built report tool reads the folder
// and its JSON must say exactly which computer reached which version, from which, when, by
// whom, and what failed. The runs are the updater's own Main in this process: the seam gives
// each run its workstation's name, user, clock and formats, which a separate process of the
// host build could not be given without changing the updater.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "MiniJson.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/win32api.h"
#include "support/ScopedWindowsDir.h"
#include "support/TestSupport.h"
#include "update/run.h"

namespace zarn::test {
namespace {

enum class Locale { kGerman, kUs, kPlatform };

struct Workstation {
  const char* computer;
  const char* user;
  Locale locale;
  SYSTEMTIME clock;
  const char* installed;  // Clientversion before the run
};

SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second) {
  SYSTEMTIME t = {};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  return t;
}

int CopyText(const std::string& text, LPSTR buffer, int size) {
  if (static_cast<int>(text.size()) + 1 > size) return 0;
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<int>(text.size()) + 1;
}

std::string Printf(const char* format, int a, int b, int c, const char* d = "") {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c, d);
  return text;
}

// The workstation's name, user, clock and short date and time formats for one run.
class WorkstationSeam {
 public:
  explicit WorkstationSeam(const Workstation& w) {
    const std::string computer = w.computer;
    const std::string user = w.user;
    const SYSTEMTIME clock = w.clock;
    Api().GetComputerNameA = [computer](LPSTR buffer, LPDWORD size) {
      if (computer.size() + 1 > *size) return FALSE;
      std::memcpy(buffer, computer.c_str(), computer.size() + 1);
      *size = static_cast<DWORD>(computer.size());
      return TRUE;
    };
    Api().GetUserNameA = [user](LPSTR buffer, LPDWORD size) {
      if (user.size() + 1 > *size) return FALSE;
      std::memcpy(buffer, user.c_str(), user.size() + 1);
      *size = static_cast<DWORD>(user.size() + 1);
      return TRUE;
    };
    Api().GetLocalTime = [clock](LPSYSTEMTIME t) { *t = clock; };
    if (w.locale == Locale::kPlatform) return;
    const bool german = w.locale == Locale::kGerman;
    Api().GetDateFormatA = [german](LCID, DWORD, const SYSTEMTIME* t, LPCSTR, LPSTR buffer,
                                    int size) {
      return CopyText(german ? Printf("%02d.%02d.%04d", t->wDay, t->wMonth, t->wYear)
                             : Printf("%d/%d/%04d", t->wMonth, t->wDay, t->wYear),
                      buffer, size);
    };
    Api().GetTimeFormatA = [german](LCID, DWORD, const SYSTEMTIME* t, LPCSTR, LPSTR buffer,
                                    int size) {
      const int hour12 = t->wHour % 12 == 0 ? 12 : t->wHour % 12;
      return CopyText(german ? Printf("%02d:%02d:%02d", t->wHour, t->wMinute, t->wSecond)
                             : Printf("%d:%02d:%02d %s", hour12, t->wMinute, t->wSecond,
                                      t->wHour < 12 ? "AM" : "PM"),
                      buffer, size);
    };
  }

 private:
  ScopedApiOverride restore_;
};

class FleetReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = server_.path() / "Tool";
    WriteBytes(folder_ / "tool.exe", "tool");
    fs::create_directories(apps_.path() / "Tool");
  }

  void Descriptor(int version, bool withMissingFile) {
    std::string ini = "[Update]\r\nUpdateVersion=" + std::to_string(version) +
                      "\r\nAppPath=" + (apps_.path() / "Tool").string() +
                      "\r\nWriteLogfile=true\r\nWriteErrorLogfile=true\r\nShowProgressBar=false"
                      "\r\nBreakTime=0\r\n";
    ini += withMissingFile ? "CopyFiles=2\r\n[CopyFiles]\r\n1=%apppath%\\tool.exe\r\n"
                             "2=%apppath%\\missing.dll\r\n"
                           : "CopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\tool.exe\r\n";
    WriteBytes(folder_ / "Update.ini", ini);
  }

  // One logon of the workstation: its version file, then the updater's run.
  void Run(const Workstation& w) {
    SCOPED_TRACE(w.computer);
    ScopedWindowsDir windows;
    headless::ScopedHeadlessToolkit ui;
    WriteBytes(windows.path() / "ZarnVersionTool.ini",
               "[Update]\r\nServerpath=" + folder_.string() + "\r\nClientversion=" + w.installed +
                   "\r\nLanguage=DE\r\n");
    WorkstationSeam seam(w);
    Api().Sleep = [](DWORD) {};
    Api().ExitWindowsEx = [](UINT, DWORD) { return FALSE; };
    Main();
  }

  ScopedTempDir server_;
  ScopedTempDir apps_;
  fs::path folder_;
};

TEST_F(FleetReportTest, TheJsonSaysWhoReachedWhichVersionAndWhatFailed) {
  // Version 41, then the administrator brings 42 with a file that is not there yet, then puts
  // it there.
  Descriptor(41, false);
  Run({"PC-OLD", "olga", Locale::kPlatform, At(2005, 12, 1, 9, 15, 0), "40"});
  Descriptor(42, true);
  Run({"PC-BERLIN", "anna", Locale::kGerman, At(2005, 12, 24, 17, 5, 9), "41"});
  Run({"PC-NEWYORK", "bob", Locale::kUs, At(2005, 12, 24, 17, 30, 0), "41"});
  Run({"PC-MIDNIGHT", "carl", Locale::kGerman, At(2005, 12, 25, 0, 0, 0), "40"});
  WriteBytes(folder_ / "missing.dll", "now there");
  Run({"PC-HOST", "dora", Locale::kPlatform, At(2005, 12, 26, 9, 15, 0), "41"});

  // The runs wrote under their locales.
  const std::string log = ReadBytes(folder_ / "LogFile.txt");
  for (const char* when :
       {"\"24.12.2005 17:05:09\"", "\"12/24/2005 5:30:00 PM\"", "\"25.12.2005\";"}) {
    EXPECT_NE(log.find(when), std::string::npos) << when << "\n" << log;
  }

  const fs::path json = server_.path() / "fleet.json";
  const fs::path html = server_.path() / "fleet.html";
  const fs::path output = server_.path() / "output.txt";
  const fs::path exe =
      fs::path(ZARN_TEST_BIN_DIR) / (IsWindowsBuild() ? "ZarnReport.exe" : "zarnreport");
  const RunResult result = RunProgram(
      exe, {"--json", json.string(), "--html", html.string(), folder_.string()}, {}, 60000, output);
  ASSERT_TRUE(result.finished);
  EXPECT_EQ(result.exitCode, 0) << ReadBytes(output);
  EXPECT_NE(ReadBytes(output).find("newest UpdateVersion: 42"), std::string::npos)
      << ReadBytes(output);

  bool ok = false;
  const JsonValue report = JsonReader(ReadBytes(json)).Read(ok);
  ASSERT_TRUE(ok) << ReadBytes(json);
  ASSERT_EQ(report["folders"].items.size(), 1u);
  const JsonValue& f = report["folders"][0];
  EXPECT_EQ(f["newestVersion"].number, 42);
  // One line per action: PC-OLD one, three runs of two, PC-HOST two; the failures again in
  // the error log.
  EXPECT_EQ(f["logFile"]["records"].number, 9);
  EXPECT_EQ(f["logFile"]["headerLines"].number, 1);
  EXPECT_EQ(f["logFile"]["unreadableLines"].number, 0);
  EXPECT_EQ(f["logFile"]["repairedRecords"].number, 0);
  EXPECT_EQ(f["errorLog"]["records"].number, 3);

  struct Expected {
    const char* computer;
    std::int64_t version;
    std::int64_t from;
    const char* user;
    const char* lastRun;
    bool failedMissingFile;
  };
  const Expected expected[] = {
      {"PC-BERLIN", 42, 41, "anna", "2005-12-24T17:05:09", true},
      {"PC-HOST", 42, 41, "dora", "2005-12-26T09:15:00", false},
      {"PC-MIDNIGHT", 42, 40, "carl", "2005-12-25T00:00:00", true},
      {"PC-NEWYORK", 42, 41, "bob", "2005-12-24T17:30:00", true},
      {"PC-OLD", 41, 40, "olga", "2005-12-01T09:15:00", false},
  };
  const JsonValue& computers = f["computers"];
  ASSERT_EQ(computers.items.size(), std::size(expected));
  std::string missingTarget;
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    const Expected& e = expected[i];
    const JsonValue& c = computers[i];
    SCOPED_TRACE(e.computer);
    EXPECT_EQ(c["computer"].text, e.computer);
    EXPECT_EQ(c["version"].number, e.version);
    EXPECT_EQ(c["fromVersion"].number, e.from);
    EXPECT_EQ(c["user"].text, e.user);
    EXPECT_EQ(c["lastRun"].text, e.lastRun);
    EXPECT_FALSE(c["onlyInErrorLog"].boolean);
    // A failure written to both logs counts once.
    ASSERT_EQ(c["failures"].items.size(), e.failedMissingFile ? 1u : 0u);
    if (e.failedMissingFile) {
      const JsonValue& x = c["failures"][0];
      EXPECT_EQ(x["action"].text, "FileCopy");
      const std::string target = x["target"].text;
      EXPECT_EQ(target.substr(target.size() - 12), "\\missing.dll") << target;
      if (missingTarget.empty()) missingTarget = target;
      EXPECT_EQ(target, missingTarget);
      EXPECT_EQ(x["description"].text, "Error: filecopy missing.dll");
    }
  }
  EXPECT_EQ(f["versions"][0]["version"].number, 42);
  EXPECT_EQ(f["versions"][0]["computers"].number, 4);
  EXPECT_EQ(f["versions"][1]["version"].number, 41);
  EXPECT_EQ(f["versions"][1]["computers"].number, 1);

  ASSERT_EQ(f["failedActions"].items.size(), 1u);
  const JsonValue& group = f["failedActions"][0];
  EXPECT_EQ(group["action"].text, "FileCopy");
  EXPECT_EQ(group["target"].text, missingTarget);
  std::vector<std::string> who;
  for (const JsonValue& c : group["computers"].items) who.push_back(c.text);
  EXPECT_EQ(who, (std::vector<std::string>{"PC-BERLIN", "PC-MIDNIGHT", "PC-NEWYORK"}));

  // Version 42 or newer: one computer on the 24th at 17:05, two at 17:30, three at midnight,
  // four on the 26th.
  const JsonValue& reached = f["reachedOverTime"];
  ASSERT_EQ(reached.items.size(), 2u);
  EXPECT_EQ(reached[1]["version"].number, 42);
  std::vector<std::pair<std::string, std::int64_t>> steps;
  for (const JsonValue& s : reached[1]["steps"].items) {
    steps.emplace_back(s["when"].text, s["computers"].number);
  }
  EXPECT_EQ(steps, (std::vector<std::pair<std::string, std::int64_t>>{{"2005-12-24T17:05:09", 1},
                                                                      {"2005-12-24T17:30:00", 2},
                                                                      {"2005-12-25T00:00:00", 3},
                                                                      {"2005-12-26T09:15:00", 4}}));
  EXPECT_NE(ReadBytes(html).find("<svg"), std::string::npos);
}

}  // namespace
}  // namespace zarn::test
