// From the two logs of an update folder to each computer's newest run: which version it
// reached, from which, when, by whom, and what failed in that run; failures written to both
// logs count once; the error log alone stands in when the activity log was off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report/fleet_summary.h"
#include "support/TestSupport.h"

namespace zarn::report {
namespace {

using test::ScopedTempDir;
using test::WriteBytes;

const std::string kHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";
const std::string kErrorHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"ErrorDescription\"\r\n";

// One action of a run: time, versions, computer, user, the copied file, whether it failed.
std::string Act(const char* when, int server, int client, const char* computer, const char* user,
                const char* file, bool failed) {
  const std::string name = file;
  return "\"" + std::string(when) + "\";\"" + std::to_string(server) + "\";\"" +
         std::to_string(client) + "\";\"" + computer + "\";\"" + user +
         "\";\"FileCopy\";\"c:\\tool\\" + name + "\";\"" + (failed ? "Failed" : "OK") + "\";\"" +
         (failed ? "Error: filecopy " : "Success: filecopy ") + name + "\"\r\n";
}

// The line of a run that may not write the client's version file: it installed nothing.
std::string Refused(const char* when, int server, int client, const char* computer,
                    const char* user) {
  return "\"" + std::string(when) + "\";\"" + std::to_string(server) + "\";\"" +
         std::to_string(client) + "\";\"" + computer + "\";\"" + user +
         "\";\"Rights Check\";\"C:\\WINDOWS\\ZarnVersionTool.ini\";\"Failed\";\"Error: cannot "
         "write ZarnVersionTool.ini: ZarnUpdate must run with administrator rights, for example "
         "as the computer's startup script\"\r\n";
}

struct Expected {
  std::string computer;
  std::int32_t version;
  std::int32_t from;
  std::string user;
  std::string lastRun;
  std::vector<std::string> failedTargets;
  bool errorLogOnly;
};

struct Scenario {
  const char* name;
  std::string activity;  // empty: no LogFile.txt
  std::string errors;    // empty: no ErrorLog.txt
  std::int32_t newest;
  std::vector<Expected> computers;
};

TEST(FleetSummary, NewestRunPerComputer) {
  const Scenario scenarios[] = {
      {"two runs: the newer one counts, with its own failures",
       kHeader + Act("01.12.2005 08:00:00", 41, 40, "PC1", "anna", "a.exe", true) +
           Act("01.12.2005 08:00:02", 41, 40, "PC1", "anna", "b.exe", false) +
           Act("24.12.2005 08:00:00", 42, 41, "PC1", "anna", "a.exe", false) +
           Act("24.12.2005 08:00:03", 42, 41, "PC1", "anna", "c.exe", true),
       kErrorHeader + Act("01.12.2005 08:00:00", 41, 40, "PC1", "anna", "a.exe", true) +
           Act("24.12.2005 08:00:03", 42, 41, "PC1", "anna", "c.exe", true),
       42,
       {{"PC1", 42, 41, "anna", "2005-12-24 08:00:03", {"c:\\tool\\c.exe"}, false}}},
      {"interleaved computers under different locales",
       kHeader + Act("24.12.2005 17:05:09", 42, 41, "PC1", "anna", "a.exe", false) +
           Act("12/24/2005 5:05:10 PM", 42, 40, "PC2", "bert", "a.exe", true) +
           Act("24.12.2005 17:05:11", 42, 41, "PC1", "anna", "b.exe", true) +
           Act("12/24/2005 5:05:12 PM", 42, 40, "PC2", "bert", "b.exe", true),
       "",
       42,
       {{"PC1", 42, 41, "anna", "2005-12-24 17:05:11", {"c:\\tool\\b.exe"}, false},
        {"PC2",
         42,
         40,
         "bert",
         "2005-12-24 17:05:12",
         {"c:\\tool\\a.exe", "c:\\tool\\b.exe"},
         false}}},
      {"the error log alone: the activity log was off",
       "",
       kErrorHeader + Act("24.12.2005 09:00:00", 42, 41, "PC3", "carl", "a.exe", true) +
           Act("24.12.2005 09:00:05", 42, 41, "PC3", "carl", "b.exe", true),
       42,
       {{"PC3",
         42,
         41,
         "carl",
         "2005-12-24 09:00:05",
         {"c:\\tool\\a.exe", "c:\\tool\\b.exe"},
         true}}},
      {"a newer run only in the error log, after the activity log was switched off",
       kHeader + Act("01.12.2005 08:00:00", 41, 40, "PC1", "anna", "a.exe", false),
       kErrorHeader + Act("24.12.2005 08:00:00", 42, 41, "PC1", "anna", "x.exe", true),
       42,
       {{"PC1", 42, 41, "anna", "2005-12-24 08:00:00", {"c:\\tool\\x.exe"}, true}}},
      {"the error log's old failures do not come back after a clean run",
       kHeader + Act("24.12.2005 08:00:00", 42, 41, "PC1", "anna", "a.exe", false),
       kErrorHeader + Act("01.12.2005 08:00:00", 41, 40, "PC1", "anna", "a.exe", true),
       42,
       {{"PC1", 42, 41, "anna", "2005-12-24 08:00:00", {}, false}}},
      {"the same update again an hour later (the write-back failed): a new run",
       kHeader + Act("24.12.2005 08:00:00", 42, 41, "PC1", "anna", "a.exe", true) +
           Act("24.12.2005 09:10:00", 42, 41, "PC1", "anna", "a.exe", false) +
           Act("24.12.2005 09:10:02", 42, 41, "PC1", "anna", "b.exe", true),
       "",
       42,
       {{"PC1", 42, 41, "anna", "2005-12-24 09:10:02", {"c:\\tool\\b.exe"}, false}}},
      {"another user logs on a minute later: a new run",
       kHeader + Act("24.12.2005 08:00:00", 42, 41, "PC1", "anna", "a.exe", true) +
           Act("24.12.2005 08:01:00", 42, 41, "PC1", "bert", "b.exe", false),
       "",
       42,
       {{"PC1", 42, 41, "bert", "2005-12-24 08:01:00", {}, false}}},
      {"a run that stays within the half hour is one run",
       kHeader + Act("24.12.2005 08:00:00", 42, 41, "PC1", "anna", "a.exe", true) +
           Act("24.12.2005 08:25:00", 42, 41, "PC1", "anna", "b.exe", true) +
           Act("24.12.2005 08:50:00", 42, 41, "PC1", "anna", "c.exe", false),
       "",
       42,
       {{"PC1",
         42,
         41,
         "anna",
         "2005-12-24 08:50:00",
         {"c:\\tool\\a.exe", "c:\\tool\\b.exe"},
         false}}},
      {"a run refused for want of rights stays at the version it had",
       "",
       kErrorHeader + Refused("24.12.2005 08:00:00", 42, 41, "PC4", "dora"),
       42,
       {{"PC4",
         41,
         41,
         "dora",
         "2005-12-24 08:00:00",
         {"C:\\WINDOWS\\ZarnVersionTool.ini"},
         true}}},
      {"a refusal after an installed run: the installed version stays",
       kHeader + Act("01.12.2005 08:00:00", 41, 40, "PC4", "SYSTEM", "a.exe", false),
       kErrorHeader + Refused("24.12.2005 08:00:00", 42, 41, "PC4", "dora"),
       42,
       {{"PC4",
         41,
         41,
         "dora",
         "2005-12-24 08:00:00",
         {"C:\\WINDOWS\\ZarnVersionTool.ini"},
         true}}},
      {"the file's order tells the newest run, not a clock set back",
       kHeader + Act("24.12.2005 08:00:00", 42, 41, "PC1", "anna", "a.exe", false) +
           Act("20.12.2005 08:00:00", 43, 42, "PC1", "anna", "b.exe", true),
       "",
       43,
       {{"PC1", 43, 42, "anna", "2005-12-20 08:00:00", {"c:\\tool\\b.exe"}, false}}},
  };
  for (const Scenario& s : scenarios) {
    SCOPED_TRACE(s.name);
    ScopedTempDir folder;
    if (!s.activity.empty()) WriteBytes(folder.path() / "LogFile.txt", s.activity);
    if (!s.errors.empty()) WriteBytes(folder.path() / "ErrorLog.txt", s.errors);
    const FolderSummary f = SummariseFolder(folder.str(), {});
    EXPECT_EQ(f.activity.found, !s.activity.empty());
    EXPECT_EQ(f.errors.found, !s.errors.empty());
    EXPECT_TRUE(f.anyRecord);
    EXPECT_EQ(f.newestVersion, s.newest);
    ASSERT_EQ(f.computers.size(), s.computers.size());
    for (std::size_t i = 0; i < s.computers.size(); ++i) {
      const Expected& e = s.computers[i];
      const ComputerSummary& c = f.computers[i];
      SCOPED_TRACE(e.computer);
      EXPECT_EQ(c.computer, e.computer);
      EXPECT_EQ(c.version, e.version);
      EXPECT_EQ(c.fromVersion, e.from);
      EXPECT_EQ(c.user, e.user);
      EXPECT_EQ(FormatTime(c.runEnd), e.lastRun);
      EXPECT_EQ(c.errorLogOnly, e.errorLogOnly);
      std::vector<std::string> targets;
      for (const Failure& x : c.failures) targets.push_back(x.target);
      EXPECT_EQ(targets, e.failedTargets);
    }
  }
}

TEST(FleetSummary, GroupsFailuresAndCountsVersionsOverTime) {
  ScopedTempDir folder;
  WriteBytes(folder.path() / "LogFile.txt",
             kHeader + Act("01.12.2005 08:00:00", 40, 39, "PC1", "anna", "a.exe", false) +
                 Act("02.12.2005 08:00:00", 41, 39, "PC2", "bert", "a.exe", true) +
                 Act("03.12.2005 08:00:00", 42, 40, "PC1", "anna", "a.exe", true) +
                 Act("03.12.2005 08:00:01", 42, 40, "PC1", "anna", "b.exe", true) +
                 Act("04.12.2005 08:00:00", 42, 41, "PC3", "carl", "a.exe", true));
  const FolderSummary f = SummariseFolder(folder.str(), {});
  ASSERT_EQ(f.computers.size(), 3u);

  // PC1 and PC3 stand at 42, PC2 at 41.
  ASSERT_EQ(f.versions.size(), 2u);
  EXPECT_EQ(f.versions[0].version, 42);
  EXPECT_EQ(f.versions[0].computers, 2);
  EXPECT_EQ(f.versions[1].version, 41);
  EXPECT_EQ(f.versions[1].computers, 1);

  // a.exe failed on all three, b.exe on PC1 alone: most computers first.
  ASSERT_EQ(f.failureGroups.size(), 2u);
  EXPECT_EQ(f.failureGroups[0].target, "c:\\tool\\a.exe");
  EXPECT_EQ(f.failureGroups[0].computers, (std::vector<std::string>{"PC1", "PC2", "PC3"}));
  EXPECT_EQ(f.failureGroups[1].target, "c:\\tool\\b.exe");
  EXPECT_EQ(f.failureGroups[1].computers, std::vector<std::string>{"PC1"});

  // PC1 went from 40 to 42 and so passed 41 on the 3rd.
  struct Step {
    std::int32_t version;
    std::vector<std::pair<std::string, int>> steps;
  };
  const Step expected[] = {
      {40, {{"2005-12-01 08:00:00", 1}, {"2005-12-02 08:00:00", 2}, {"2005-12-04 08:00:00", 3}}},
      {41, {{"2005-12-02 08:00:00", 1}, {"2005-12-03 08:00:00", 2}, {"2005-12-04 08:00:00", 3}}},
      {42, {{"2005-12-03 08:00:00", 1}, {"2005-12-04 08:00:00", 2}}},
  };
  ASSERT_EQ(f.reached.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(expected[i].version);
    EXPECT_EQ(f.reached[i].version, expected[i].version);
    std::vector<std::pair<std::string, int>> steps;
    for (const auto& [when, n] : f.reached[i].steps) steps.emplace_back(FormatTime(when), n);
    EXPECT_EQ(steps, expected[i].steps);
  }
}

// A computer whose run was refused before any action has not reached the offered version.
TEST(FleetSummary, RefusedRunCountsNoComputerAtTheOfferedVersion) {
  ScopedTempDir folder;
  WriteBytes(folder.path() / "LogFile.txt",
             kHeader + Act("01.12.2005 08:00:00", 42, 41, "PC1", "SYSTEM", "a.exe", false));
  WriteBytes(folder.path() / "ErrorLog.txt",
             kErrorHeader + Refused("02.12.2005 08:00:00", 42, 41, "PC2", "bert"));
  const FolderSummary f = SummariseFolder(folder.str(), {});
  EXPECT_EQ(f.newestVersion, 42);
  ASSERT_EQ(f.versions.size(), 2u);
  EXPECT_EQ(f.versions[0].version, 42);
  EXPECT_EQ(f.versions[0].computers, 1);
  EXPECT_EQ(f.versions[1].version, 41);
  EXPECT_EQ(f.versions[1].computers, 1);
  ASSERT_EQ(f.reached.size(), 2u);
  EXPECT_EQ(f.reached[1].version, 42);
  ASSERT_EQ(f.reached[1].steps.size(), 1u);
  EXPECT_EQ(f.reached[1].steps[0].second, 1);
  ASSERT_EQ(f.failureGroups.size(), 1u);
  EXPECT_EQ(f.failureGroups[0].action, "Rights Check");
  EXPECT_EQ(f.failureGroups[0].computers, std::vector<std::string>{"PC2"});
}

TEST(FleetSummary, AFolderWithoutLogsHasNoRecords) {
  ScopedTempDir folder;
  const FolderSummary f = SummariseFolder(folder.str(), {});
  EXPECT_FALSE(f.activity.found);
  EXPECT_FALSE(f.errors.found);
  EXPECT_FALSE(f.anyRecord);
  EXPECT_TRUE(f.computers.empty());
  const FolderSummary missing = SummariseFolder((folder.path() / "no" / "such").string(), {});
  EXPECT_FALSE(missing.activity.found);
}

}  // namespace
}  // namespace zarn::report
