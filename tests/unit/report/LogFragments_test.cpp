// The logs as the workstations really leave them, one fragment per quirk: which records are
// read, which with a repair, which lines count as headers or as unreadable and why. Every
// fragment is also handed over in small pieces, so a line split across two reads reads the
// same.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/log_records.h"

namespace zarn::report {
namespace {

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";
const std::string kErrorHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"ErrorDescription\"\r\n";

// A record line as the updater writes it: fields in quotes, joined by ";", CR LF.
std::string Line(const std::vector<std::string>& fields, const char* end = "\r\n") {
  std::string line;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line += ';';
    line += '"' + fields[i] + '"';
  }
  return line + end;
}

std::string Copy(const char* when, const char* computer = "PC-ANNA") {
  return Line({when, "42", "41", computer, "anna", "FileCopy", "c:\\tool\\tool.exe", "OK",
               "Success: filecopy tool.exe"});
}

// What a record reads as: its fields, the time as 2005-12-24 17:05:09.
struct Seen {
  std::string when;
  std::int32_t server;
  std::int32_t client;
  std::string computer;
  std::string user;
  std::string action;
  std::string parameters;
  std::string result;
  std::string description;
  bool repaired;

  bool operator==(const Seen& o) const {
    return when == o.when && server == o.server && client == o.client && computer == o.computer &&
           user == o.user && action == o.action && parameters == o.parameters &&
           result == o.result && description == o.description && repaired == o.repaired;
  }
};

std::ostream& operator<<(std::ostream& os, const Seen& s) {
  return os << "{" << s.when << " | " << s.server << " | " << s.client << " | " << s.computer
            << " | " << s.user << " | " << s.action << " | " << s.parameters << " | " << s.result
            << " | " << s.description << " | " << (s.repaired ? "repaired" : "") << "}";
}

class Collect : public RecordSink {
 public:
  void OnRecord(const LogRecord& r) override {
    seen.push_back({FormatTime(r.when), r.serverVersion, r.clientVersion, std::string(r.computer),
                    std::string(r.user), std::string(r.action), std::string(r.parameters),
                    std::string(r.result), std::string(r.description), r.repaired});
  }
  std::vector<Seen> seen;
};

Seen Anna(const char* when) {
  return {when,
          42,
          41,
          "PC-ANNA",
          "anna",
          "FileCopy",
          "c:\\tool\\tool.exe",
          "OK",
          "Success: filecopy tool.exe",
          false};
}

struct Fragment {
  const char* name;
  std::string bytes;
  std::vector<Seen> records;
  std::int64_t headers;
  std::vector<std::pair<std::int64_t, std::string>> unreadable;  // line and reason
  const char* since = nullptr;
  std::int64_t beforeSince = 0;
};

TEST(LogFragments, ReadAsExpected) {
  const std::string ansiUser = "J\xFCrgen";  // "Jürgen" in Windows-1252
  const Fragment fragments[] = {
      {"German locale",
       kHeader + Copy("24.12.2005 17:05:09"),
       {Anna("2005-12-24 17:05:09")},
       1,
       {}},
      {"US locale, afternoon",
       kHeader + Copy("12/24/2005 5:05:09 PM"),
       {Anna("2005-12-24 17:05:09")},
       1,
       {}},
      {"US locale, the hour after midnight and noon",
       kHeader + Copy("12/24/2005 12:05:09 AM") + Copy("12/24/2005 12:05:09 PM"),
       {Anna("2005-12-24 00:05:09"), Anna("2005-12-24 12:05:09")},
       1,
       {}},
      {"the date alone at midnight, German and US",
       kHeader + Copy("24.12.2005") + Copy("12/25/2005"),
       {Anna("2005-12-24 00:00:00"), Anna("2005-12-25 00:00:00")},
       1,
       {}},
      {"the host's C locale: two-digit year",
       kHeader + Copy("12/24/05 17:05:09"),
       {Anna("2005-12-24 17:05:09")},
       1,
       {}},
      {"ISO and British forms",
       kHeader + Copy("2005-12-24 17:05:09") + Copy("24/12/2005 17:05:09"),
       {Anna("2005-12-24 17:05:09"), Anna("2005-12-24 17:05:09")},
       1,
       {}},
      {"dots put the day first, slashes the month",
       kHeader + Copy("03.04.2005 08:00:00") + Copy("03/04/2005 08:00:00"),
       {Anna("2005-04-03 08:00:00"), Anna("2005-03-04 08:00:00")},
       1,
       {}},
      {"a second header in the middle, and the error log's header",
       kHeader + Copy("24.12.2005 17:05:09") + kHeader + Copy("24.12.2005 17:05:10") + kErrorHeader,
       {Anna("2005-12-24 17:05:09"), Anna("2005-12-24 17:05:10")},
       3,
       {}},
      {"a lone quote and a lone semicolon inside fields need no repair",
       kHeader + Line({"24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "FileCopy",
                       "c:\\a\"b;c.txt", "Failed", "Error: filecopy a\"b;c.txt"}),
       {{"2005-12-24 17:05:09", 42, 41, "PC-ANNA", "anna", "FileCopy", "c:\\a\"b;c.txt", "Failed",
         "Error: filecopy a\"b;c.txt", false}},
       1,
       {}},
      {"a field ending in a quote",
       kHeader + Line({"24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "FileCopy", "c:\\a\"",
                       "Failed", "Error: filecopy a\""}),
       {{"2005-12-24 17:05:09", 42, 41, "PC-ANNA", "anna", "FileCopy", "c:\\a\"", "Failed",
         "Error: filecopy a\"", false}},
       1,
       {}},
      {"the separator inside the parameters and the description: repaired",
       kHeader + Line({"24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "FileCopy",
                       "c:\\x\";\"y.txt", "Failed", "Error: filecopy x\";\"y.txt"}),
       {{"2005-12-24 17:05:09", 42, 41, "PC-ANNA", "anna", "FileCopy", "c:\\x\";\"y.txt", "Failed",
         "Error: filecopy x\";\"y.txt", true}},
       1,
       {}},
      {"the separator twice in the parameters only: repaired",
       kHeader + Line({"24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "Execute File",
                       "c:\\a\";\"b\";\"OK", "OK", "Success: execute file c"}),
       {{"2005-12-24 17:05:09", 42, 41, "PC-ANNA", "anna", "Execute File", "c:\\a\";\"b\";\"OK",
         "OK", "Success: execute file c", true}},
       1,
       {}},
      {"the last line cut short by a crash",
       kHeader + Copy("24.12.2005 17:05:09") + "\"24.12.2005 17:06:00\";\"42\";\"41\";\"PC-A",
       {Anna("2005-12-24 17:05:09")},
       1,
       {{3, "last line cut short"}}},
      {"the last line whole but without its line end",
       kHeader + Line({"24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "FileCopy",
                       "c:\\tool\\tool.exe", "OK", "Success: filecopy tool.exe"},
                      ""),
       {Anna("2005-12-24 17:05:09")},
       1,
       {}},
      {"a line cut by a crash with the next record glued to it: the cut part alone is lost",
       kHeader + "\"24.12.2005 17:05:09\";\"4" + Copy("24.12.2005 17:07:00") +
           Copy("24.12.2005 17:08:00"),
       {Anna("2005-12-24 17:07:00"), Anna("2005-12-24 17:08:00")},
       1,
       {{2, "line cut short, the next one glued to it"}}},
      {"cut in the first field, right after the separator, and in the last field",
       kHeader + "\"24.12.20" + Copy("24.12.2005 17:07:00") + "\"24.12.2005 17:05:09\";" +
           Copy("24.12.2005 17:08:00") +
           "\"24.12.2005 17:05:09\";\"42\";\"41\";\"PC\";\"u\";\"a\";\"p\";\"OK\";\"Succ" +
           Copy("24.12.2005 17:09:00"),
       {Anna("2005-12-24 17:07:00"), Anna("2005-12-24 17:08:00"), Anna("2005-12-24 17:09:00")},
       1,
       {{2, "line cut short, the next one glued to it"},
        {3, "line cut short, the next one glued to it"},
        {4, "line cut short, the next one glued to it"}}},
      {"a whole record without its line end, the next glued to it: both are read",
       kHeader +
           Line({"24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "FileCopy",
                 "c:\\tool\\tool.exe", "OK", "Success: filecopy tool.exe"},
                "") +
           Copy("24.12.2005 17:07:00"),
       {Anna("2005-12-24 17:05:09"), Anna("2005-12-24 17:07:00")},
       1,
       {}},
      {"a cut line with a record glued to it that reads with a repair",
       kHeader + "\"24.12.2005 17:05:09\";\"4" +
           Line({"24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "FileCopy",
                 "c:\\x\";\"y.txt", "Failed", "Error: filecopy x\";\"y.txt"}) +
           Copy("24.12.2005 17:08:00"),
       {{"2005-12-24 17:05:09", 42, 41, "PC-ANNA", "anna", "FileCopy", "c:\\x\";\"y.txt", "Failed",
         "Error: filecopy x\";\"y.txt", true},
        Anna("2005-12-24 17:08:00")},
       1,
       {{2, "line cut short, the next one glued to it"}}},
      {"a cut line with a header glued to it",
       kHeader + Copy("24.12.2005 17:05:09") + "\"24.12.2005 17:06:00\";\"42\";\"4" + kHeader +
           Copy("24.12.2005 17:08:00"),
       {Anna("2005-12-24 17:05:09"), Anna("2005-12-24 17:08:00")},
       2,
       {{3, "line cut short, the next one glued to it"}}},
      {"zero bytes a crash left, with the next record glued to them",
       kHeader + Copy("24.12.2005 17:05:09") + std::string(40, '\0') + Copy("24.12.2005 17:07:00") +
           "garbage\r\n",
       {Anna("2005-12-24 17:05:09"), Anna("2005-12-24 17:07:00")},
       1,
       {{3, "line cut short, the next one glued to it"}, {4, "not a line of quoted fields"}}},
      {"zero bytes at the end, without a line end",
       kHeader + Copy("24.12.2005 17:05:09") + std::string(4096, '\0'),
       {Anna("2005-12-24 17:05:09")},
       1,
       {{3, "last line cut short"}}},
      {"the tail of a crashed file system: zero bytes",
       kHeader + Copy("24.12.2005 17:05:09") + std::string(40, '\0') + "\r\n",
       {Anna("2005-12-24 17:05:09")},
       1,
       {{3, "not a line of quoted fields"}}},
      {"LF line ends and an empty line",
       "\"DateTime\";\"x\"\n" +
           Line({"24.12.2005 17:05:09", "42", "41", "PC-ANNA", "anna", "FileCopy",
                 "c:\\tool\\tool.exe", "OK", "Success: filecopy tool.exe"},
                "\n") +
           "\n",
       {Anna("2005-12-24 17:05:09")},
       1,
       {{3, "empty line"}}},
      {"too few fields, a date and a version that cannot be read",
       kHeader + Line({"24.12.2005 17:05:09", "42", "41", "PC-ANNA"}) + Copy("gestern") +
           Copy("31.02.2005 10:00:00") + Copy("24.12.2005 25:00:00") +
           Line({"24.12.2005 17:05:09", "4x", "41", "PC-ANNA", "anna", "FileCopy", "p", "OK", "d"}),
       {},
       1,
       {{2, "too few fields"},
        {3, "date and time not readable"},
        {4, "date and time not readable"},
        {5, "date and time not readable"},
        {6, "version is not a number"}}},
      {"negative versions, an ANSI user name and empty fields",
       kHeader + Line({"24.12.2005 17:05:09", "-1", "-2147483648", "", ansiUser, "New Folder", "",
                       "Failed", ""}),
       {{"2005-12-24 17:05:09", -1, INT32_MIN, "", ansiUser, "New Folder", "", "Failed", "",
         false}},
       1,
       {}},
      {"records before the period are counted apart",
       kHeader + Copy("23.12.2005 23:59:59") + Copy("24.12.2005 00:00:00") +
           Copy("12/24/2005 5:05:09 PM"),
       {Anna("2005-12-24 00:00:00"), Anna("2005-12-24 17:05:09")},
       1,
       {},
       "2005-12-24",
       1},
  };
  for (const Fragment& f : fragments) {
    SCOPED_TRACE(f.name);
    for (const std::size_t piece : {f.bytes.size(), std::size_t{1}, std::size_t{7}}) {
      SCOPED_TRACE("pieces of " + std::to_string(piece) + " bytes");
      std::optional<Seconds> since;
      if (f.since != nullptr) {
        Seconds s = 0;
        ASSERT_TRUE(ParseSinceDate(f.since, s));
        since = s;
      }
      Collect sink;
      FileTally tally;
      LogParser parser(sink, tally, since);
      for (std::size_t at = 0; at < f.bytes.size(); at += piece) {
        parser.Feed(f.bytes.data() + at, std::min(piece, f.bytes.size() - at));
      }
      parser.Finish();
      EXPECT_EQ(sink.seen, f.records);
      std::int64_t repaired = 0;
      for (const Seen& s : f.records) repaired += s.repaired ? 1 : 0;
      EXPECT_EQ(tally.records, static_cast<std::int64_t>(f.records.size()));
      EXPECT_EQ(tally.repaired, repaired);
      EXPECT_EQ(tally.headers, f.headers);
      EXPECT_EQ(tally.beforeSince, f.beforeSince);
      EXPECT_EQ(tally.unreadable, static_cast<std::int64_t>(f.unreadable.size()));
      std::vector<std::pair<std::int64_t, std::string>> problems;
      for (const LineProblem& p : tally.problems) problems.emplace_back(p.line, p.reason);
      EXPECT_EQ(problems, f.unreadable);
      EXPECT_EQ(tally.lines, tally.records + tally.headers + tally.unreadable + tally.beforeSince);
    }
  }
}

// A line far longer than any record is counted once and skipped, not held whole in memory.
TEST(LogFragments, AnOverlongLineIsSkippedUpToItsEnd) {
  Collect sink;
  FileTally tally;
  LogParser parser(sink, tally);
  parser.Feed(kHeader.data(), kHeader.size());
  const std::string junk(64 * 1024, 'x');
  for (int i = 0; i < 40; ++i) parser.Feed(junk.data(), junk.size());  // 2.5 MiB, no line end
  const std::string after = "\r\n" + Copy("24.12.2005 17:05:09");
  parser.Feed(after.data(), after.size());
  parser.Finish();
  EXPECT_EQ(sink.seen, std::vector<Seen>{Anna("2005-12-24 17:05:09")});
  EXPECT_EQ(tally.unreadable, 1);
  ASSERT_EQ(tally.problems.size(), 1u);
  EXPECT_EQ(tally.problems[0].reason, "line too long");
  EXPECT_EQ(tally.problems[0].line, 2);
}

// Only the first problems are kept for the report; all are counted.
TEST(LogFragments, ManyUnreadableLinesAreCountedAndAFewKept) {
  std::string bytes = kHeader;
  for (int i = 0; i < 500; ++i) bytes += "garbage\r\n";
  Collect sink;
  FileTally tally;
  LogParser parser(sink, tally);
  parser.Feed(bytes.data(), bytes.size());
  parser.Finish();
  EXPECT_EQ(tally.unreadable, 500);
  EXPECT_EQ(tally.problems.size(), 20u);
  EXPECT_EQ(tally.problems.back().line, 21);
}

}  // namespace
}  // namespace zarn::report
