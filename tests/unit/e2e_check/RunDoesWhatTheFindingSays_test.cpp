// For each finding about what the run does, the built updater on a descriptor that has it: the
// run really does what the finding says (the logs, the files, the version file afterwards), and
// the checker, on the same folder, names it. Findings about the window's texts, the pause and a
// path at the root of the drive are left out: the run shows them only on screen, as time, or
// outside a test's folders. A count far above its entries is shown by the fault suite
// (HugeCountReadsEveryMissingKeyAndEnds).
#include <gtest/gtest.h>

#include <algorithm>

#include "check/findings.h"
#include "check/folder_check.h"
#include "unit/e2e_faults/FaultHelpers.h"

namespace zarn::test {
namespace {

using faults::Descriptor;
using faults::LogRecords;
using faults::Target;

struct RunCase {
  const char* name;
  const char* finding;  // the kind the checker must name
  // [Update] keys after UpdateVersion=2, AppPath and the two log switches, then the lists;
  // a full descriptor when keys starts with "!" ("@APP@" is the application folder).
  std::string keys;
  std::string lists;
  std::vector<std::string> serverFiles;
  // Records of the activity log, "action|parameters|result|description" ("@APP@" for the
  // lower-cased application folder); none: no log at all.
  std::vector<std::string> log;
  std::vector<std::string> appFiles;
  std::vector<std::string> absentAppFiles;
  bool versionWritten = true;
  bool utf8Mark = false;
};

std::vector<RunCase> Cases() {
  const std::vector<std::string> tool = {"Tool.txt"};
  const std::string copyOne = "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n";
  return {
      {"a switch of yes is off: no log",
       "reads-off",
       "!WriteLogfile=yes\r\nCopyFiles=1\r\n",
       copyOne,
       tool,
       {},
       {"tool.txt"},
       {}},
      {"a remark in an entry is part of the name: the copy fails",
       "remark-in-value",
       "CopyFiles=1\r\n",
       "[CopyFiles]\r\n1=%apppath%\\Tool.txt ; the tool\r\n",
       tool,
       {"FileCopy|@APP@\\tool.txt ; the tool|Failed|Error: filecopy Tool.txt ; the tool"},
       {},
       {"tool.txt"}},
      {"a count above its entries: each empty entry is a failed copy",
       "count-above-entries",
       "CopyFiles=2\r\n",
       copyOne,
       tool,
       {"FileCopy|@APP@\\tool.txt|OK|Success: filecopy Tool.txt",
        "FileCopy||Failed|Error: filecopy "},
       {"tool.txt"},
       {}},
      {"a count that is no number: nothing runs, not even the version write-back",
       "count-not-a-number",
       "CopyFiles=zwei\r\n",
       copyOne,
       tool,
       {},
       {},
       {"tool.txt"},
       false},
      {"entries past the count are never copied",
       "entries-not-read",
       "CopyFiles=1\r\n",
       copyOne + "2=%apppath%\\Two.txt\r\n",
       {"Tool.txt", "Two.txt"},
       {"FileCopy|@APP@\\tool.txt|OK|Success: filecopy Tool.txt"},
       {"tool.txt"},
       {"two.txt"}},
      {"a file missing from the update folder: the copy fails",
       "missing-file",
       "CopyFiles=1\r\n",
       "[CopyFiles]\r\n1=%apppath%\\Gone.txt\r\n",
       tool,
       {"FileCopy|@APP@\\gone.txt|Failed|Error: filecopy Gone.txt"},
       {},
       {"gone.txt"}},
      {"a name differing in case copies here, where names are not case-sensitive",
       "name-case",
       "CopyFiles=1\r\n",
       "[CopyFiles]\r\n1=%apppath%\\TOOL.txt\r\n",
       tool,
       {"FileCopy|@APP@\\tool.txt|OK|Success: filecopy TOOL.txt"},
       {"tool.txt"},
       {}},
      {"an unknown placeholder stays as text in the path",
       "unknown-placeholder",
       "NewFolders=1\r\n",
       "[NewFolder]\r\n1=%apppath%\\%daten%\\x\r\n",
       {},
       {"New Folder|@APP@\\%daten%\\x|OK|Success: new folder @APP@\\%daten%\\x"},
       {"%daten%/x"},
       {}},
      {"an UpdateVersion that is no number: nothing installs",
       "no-usable-update-version",
       "!UpdateVersion=2.1\r\nAppPath=@APP@\r\nWriteLogfile=true\r\nCopyFiles=1\r\n",
       copyOne,
       tool,
       {},
       {},
       {"tool.txt"},
       false},
      {"a repeated key: the first one counts",
       "repeated-key",
       "CopyFiles=1\r\nCopyFiles=2\r\n",
       copyOne + "2=%apppath%\\Two.txt\r\n",
       {"Tool.txt", "Two.txt"},
       {"FileCopy|@APP@\\tool.txt|OK|Success: filecopy Tool.txt"},
       {"tool.txt"},
       {"two.txt"}},
      {"a second section is never read",
       "repeated-section",
       "CopyFiles=1\r\n",
       copyOne + "[CopyFiles]\r\n1=%apppath%\\Two.txt\r\n",
       {"Tool.txt", "Two.txt"},
       {"FileCopy|@APP@\\tool.txt|OK|Success: filecopy Tool.txt"},
       {"tool.txt"},
       {"two.txt"}},
      {"an unknown key is never read: no log",
       "unknown-key",
       "!WriteLogFiles=true\r\nCopyFiles=1\r\n",
       copyOne,
       tool,
       {},
       {"tool.txt"},
       {}},
      {"a UTF-8 byte-order mark hides [Update]: nothing installs",
       "byte-order-mark",
       "CopyFiles=1\r\n",
       copyOne,
       tool,
       {},
       {},
       {"tool.txt"},
       false,
       true},
  };
}

std::string Fill(std::string text, const std::string& app) {
  for (std::size_t at = text.find("@APP@"); at != std::string::npos;
       at = text.find("@APP@", at + app.size())) {
    text.replace(at, 5, app);
  }
  return text;
}

TEST(RunDoesWhatTheFindingSays, EachCase) {
  for (RunCase c : Cases()) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    const fs::path server = run.scratch() / "server";
    const fs::path app = run.scratch() / "app";
    fs::create_directories(server);
    fs::create_directories(app);
    for (const std::string& name : c.serverFiles) WriteBytes(server / name, name + " v2\r\n");
    std::string descriptor;
    if (c.keys.rfind("!", 0) == 0 && c.keys.rfind("!UpdateVersion", 0) == 0) {
      descriptor = "[Update]\r\n" + Fill(c.keys.substr(1), ProgramPath(app)) + c.lists;
    } else if (c.keys.rfind("!", 0) == 0) {
      // The log switch under test stands in place of the usual ones.
      descriptor = "[Update]\r\nUpdateVersion=2\r\nAppPath=" + ProgramPath(app) + "\r\n" +
                   c.keys.substr(1) + c.lists;
    } else {
      descriptor = Descriptor(2, app, c.keys, c.lists);
    }
    if (c.utf8Mark) descriptor = "\xEF\xBB\xBF" + descriptor;
    WriteBytes(server / "Update.ini", descriptor);
    run.WriteVersionFile("ZarnVersionCase.ini", ProgramPath(server), "1", "DE");

    std::vector<check::Finding> findings;
    std::string problem;
    check::CheckRequest request;
    request.folder = ProgramPath(server);
    ASSERT_TRUE(check::CheckFolder(request, &findings, &problem)) << problem;
    EXPECT_TRUE(std::any_of(findings.begin(), findings.end(),
                            [&](const check::Finding& f) {
                              return std::string(check::InfoOf(f.kind).id) == c.finding;
                            }))
        << "the checker does not name " << c.finding;

    ASSERT_TRUE(run.Run()) << run.Output();

    // Wine's own profile calls honour a UTF-8 byte-order mark, Windows' do not; the run reads
    // its files through its own snapshot, which reads them as Windows does, on both builds.
    const std::string version = ReadBytes(run.windowsDir() / "ZarnVersionCase.ini");
    EXPECT_EQ(faults::Contains(version, "Clientversion=2\r\n"), c.versionWritten) << version;
    std::vector<std::string> want;
    for (const std::string& record : c.log) want.push_back(Fill(record, Target(app, "")));
    if (want.empty()) {
      EXPECT_FALSE(fs::exists(server / "LogFile.txt"));
    } else {
      EXPECT_EQ(LogRecords(server / "LogFile.txt"), want);
    }
    for (const std::string& name : c.appFiles) EXPECT_TRUE(fs::exists(app / name)) << name;
    for (const std::string& name : c.absentAppFiles) EXPECT_FALSE(fs::exists(app / name)) << name;
  }
}

}  // namespace
}  // namespace zarn::test
