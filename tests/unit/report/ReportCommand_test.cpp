// The command line and the three outputs: exit codes, the console summary, JSON text escapes
// and UTF-8, and an HTML page that needs nothing from elsewhere.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/report_io.h"
#include "report/report_command.h"
#include "support/TestSupport.h"

namespace zarn::report {
namespace {

using test::ReadBytes;
using test::ScopedTempDir;
using test::WriteBytes;

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";

// The user name holds a Windows-1252 umlaut, the target a quote, angle brackets and a tab. The
// Windows build converts from the system's ANSI code page: Wine here runs with 1252, as does a
// Western European Windows; under another code page the byte 0xFC is another letter.
const std::string kLog =
    kHeader +
    "\"24.12.2005 17:05:09\";\"42\";\"41\";\"PC1\";\"J\xFCrgen\";\"FileCopy\";"
    "\"c:\\<b>\\x\"y\tz.exe\";\"Failed\";\"Error: filecopy x\"y\tz.exe\"\r\n"
    "\"12/20/2005 8:00:00 AM\";\"41\";\"40\";\"PC2\";\"bert\";\"FileCopy\";\"c:\\a.exe\";\"OK\";"
    "\"Success: filecopy a.exe\"\r\n";

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

std::string Drain(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  std::fclose(f);
  return text;
}

Outcome RunCommand(const std::vector<std::string>& args) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  const int status = RunReportCommand(args, out, err);
  return {status, Drain(out), Drain(err)};
}

TEST(ReportCommand, ExitCodes) {
  ScopedTempDir logs;
  WriteBytes(logs.path() / "LogFile.txt", kLog);
  ScopedTempDir empty;
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int status;
    const char* inErr;
  };
  const Case cases[] = {
      {"no folder", {}, 2, "usage"},
      {"unknown option", {"--bogus", logs.str()}, 2, "unknown option --bogus"},
      {"option without its value", {logs.str(), "--json"}, 2, "--json needs a value"},
      {"since that is no date", {"--since", "soon", logs.str()}, 2, "not a date: soon"},
      {"help", {"--help"}, 0, ""},
      {"a folder without logs", {empty.str()}, 1, "no LogFile.txt"},
      {"a folder with logs", {logs.str()}, 0, ""},
      {"with logs and without", {empty.str(), logs.str()}, 0, ""},
      {"since as one argument", {"--since=2005-12-21", logs.str()}, 0, ""},
      {"page into a missing folder",
       {"--html", (empty.path() / "no" / "page.html").string(), logs.str()},
       1,
       "cannot write"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome o = RunCommand(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_NE(o.err.find(c.inErr), std::string::npos) << o.err;
  }
}

TEST(ReportCommand, ConsoleSummary) {
  ScopedTempDir logs;
  WriteBytes(logs.path() / "LogFile.txt", kLog);
  const Outcome o = RunCommand({logs.str()});
  ASSERT_EQ(o.status, 0) << o.err;
  for (const char* text :
       {"LogFile.txt: 2 records", "ErrorLog.txt: not found", "newest UpdateVersion: 42",
        "computers: 2 (on 42: 1, on 41: 1)", "2005-12-24 17:05:09", "2005-12-20 08:00:00",
        "<- behind", "failed: FileCopy c:\\<b>\\x\"y\\x09z.exe"}) {
    EXPECT_NE(o.out.find(text), std::string::npos) << text << "\n" << o.out;
  }
  // The since filter leaves PC2's run out.
  const Outcome since = RunCommand({"--since", "21.12.2005", logs.str()});
  EXPECT_NE(since.out.find("1 before the period"), std::string::npos) << since.out;
  EXPECT_EQ(since.out.find("PC2"), std::string::npos) << since.out;
}

// Any workstation user can write a log line, so every text of the console summary that comes
// from a log (computer, user, action, target, description, the excerpt of an unreadable line) or
// from the command line (the folder) shows control characters as escapes: ESC ] 0 ; ... BEL
// would set the terminal's title, ESC [ 2K erase the line. The C1 controls are the bytes that the
// ANSI code page (1252, Wine's and a Western European Windows') maps to U+0080..U+009F.
TEST(ReportCommand, ControlCharactersInEveryTextFieldAreEscaped) {
  ScopedTempDir logs;
  WriteBytes(
      logs.path() / "LogFile.txt",
      kHeader +
          "\"24.12.2005 17:05:09\";\"42\";\"41\";\"PC\x1b]0;owned\x07\";\"anna\x1b[2K\";"
          "\"File\x9d-Copy\";\"c:\\a\x1b[2K.exe\";\"Failed\";\"Error: \x7f\x81\x8d\x8f\x90\"\r\n"
          "garbage\x1b]0;x\x07\r\n");
  const std::string missing = "missing\x1b[2K";
  const Outcome o = RunCommand({logs.str(), missing});
  ASSERT_EQ(o.status, 0) << o.err;
  struct Field {
    const char* name;
    const char* shown;
  };
  const Field fields[] = {
      {"computer", "PC\\x1b]0;owned\\x07"},
      {"user", "anna\\x1b[2K"},
      {"action", "File\\x9d-Copy"},
      {"target", "c:\\a\\x1b[2K.exe"},
      {"description", "Error: \\x7f\\x81\\x8d\\x8f\\x90"},
      {"excerpt of an unreadable line", "garbage\\x1b]0;x\\x07"},
      {"folder", "Update folder missing\\x1b[2K"},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(f.name);
    EXPECT_NE(o.out.find(f.shown), std::string::npos) << o.out;
  }
  for (std::size_t i = 0; i < o.out.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(o.out[i]);
    SCOPED_TRACE("at " + std::to_string(i));
    EXPECT_TRUE(c >= 0x20 || c == '\n') << static_cast<int>(c);
    EXPECT_NE(c, 0x7F);
    if (test::IsWindowsBuild()) {
      // The console text is ANSI there: a C1 control would be its 1252 byte.
      for (const unsigned char control : {0x81, 0x8D, 0x8F, 0x90, 0x9D}) EXPECT_NE(c, control);
    } else if (c == 0xC2 && i + 1 < o.out.size()) {
      const unsigned char next = static_cast<unsigned char>(o.out[i + 1]);
      EXPECT_FALSE(next >= 0x80 && next <= 0x9F) << static_cast<int>(next);
    }
  }
}

TEST(ReportCommand, JsonAndPage) {
  ScopedTempDir logs;
  WriteBytes(logs.path() / "LogFile.txt", kLog);
  ScopedTempDir out;
  const std::string json = (out.path() / "fleet.json").string();
  const std::string html = (out.path() / "fleet.html").string();
  ASSERT_EQ(RunCommand({"--json", json, "--html", html, logs.str()}).status, 0);

  const std::string j = ReadBytes(json);
  for (const char* text :
       {"\"user\":\"J\xC3\xBCrgen\"", "\"target\":\"c:\\\\<b>\\\\x\\\"y\\u0009z.exe\"",
        "\"computer\":\"PC1\",\"version\":42,\"fromVersion\":41",
        "\"lastRun\":\"2005-12-24T17:05:09\"", "\"newestVersion\":42", "\"repairedRecords\":0",
        "\"since\":null"}) {
    EXPECT_NE(j.find(text), std::string::npos) << text << "\n" << j;
  }

  const std::string h = ReadBytes(html);
  EXPECT_NE(h.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(h.find("J\xC3\xBCrgen"), std::string::npos);
  EXPECT_NE(h.find("c:\\&lt;b&gt;\\x&quot;y"), std::string::npos);
  EXPECT_EQ(h.find("<b>\\x"), std::string::npos);
  EXPECT_NE(h.find("<td>PC1</td>"), std::string::npos) << "the table stands without scripts";
  EXPECT_NE(h.find("<svg"), std::string::npos);
  std::size_t lines = 0;
  for (std::size_t at = h.find("<polyline"); at != std::string::npos;
       at = h.find("<polyline", at + 1)) {
    ++lines;
  }
  EXPECT_EQ(lines, 2u) << "one line per version";
  // Nothing is fetched from elsewhere: the only address is the SVG name space.
  for (const char* external : {"src=", "href=", "url(", "@import", "<link"}) {
    EXPECT_EQ(h.find(external), std::string::npos) << external;
  }
  std::string rest = h;
  const std::string ns = "http://www.w3.org/2000/svg";
  for (std::size_t at = rest.find(ns); at != std::string::npos; at = rest.find(ns)) {
    rest.erase(at, ns.size());
  }
  EXPECT_EQ(rest.find("http"), std::string::npos);
}

}  // namespace
}  // namespace zarn::report
