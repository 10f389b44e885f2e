// The checker's table: a descriptor fragment (with the files of its folder, its log, and a
// Windows directory where a case needs one) and exactly the findings expected, each with its
// kind, severity, file, key and line. Runs on both builds; under Wine it is the Windows checker.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "check/findings.h"
#include "check/folder_check.h"
#include "support/TestSupport.h"
#include "ui/language_texts.h"

namespace zarn::test {
namespace {

using check::Severity;
constexpr Severity kErr = Severity::kError;
constexpr Severity kWarn = Severity::kWarning;

struct Expected {
  const char* kind;
  Severity severity;
  const char* file;  // the name of the file, without folder
  const char* key;
  int line;
};

struct CheckCase {
  const char* name;
  std::string descriptor;                      // lines joined with CR LF
  std::vector<std::string> files;              // files of the update folder
  std::string log;                             // LogFile.txt, when not empty
  std::map<std::string, std::string> windows;  // files of a Windows directory, when not empty
  std::vector<Expected> expected;
};

std::string Text(std::initializer_list<const char*> lines) {
  std::string out;
  for (const char* line : lines) out += std::string(line) + "\r\n";
  return out;
}

// A healthy descriptor, lines 1 to 9; the cases are near-copies of it.
std::string Healthy(const char* extraUpdateLines = "", const char* lists = "") {
  return Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=1",
               "ShowProgressBar=true", "WriteLogfile=on", "BreakTime=400"}) +
         extraUpdateLines + Text({"[CopyFiles]", "1=%apppath%\\Tool.exe"}) + lists;
}

// A language file with every text the run reads (from the run's own table) but the one named
// missing, which has no line, and the one named empty, which has an empty value.
std::string LanguageFile(const std::string& missing = "", const std::string& empty = "") {
  std::string text = "[Values]\r\n";
  for (const std::string& key : LanguageTextKeys()) {
    if (key == missing) continue;
    text += key + "=" + (key == empty ? "" : key + " %x%") + "\r\n";
  }
  return text;
}

std::vector<CheckCase> Cases() {
  const std::vector<std::string> tool = {"Tool.exe"};
  const std::string language = LanguageFile();
  // The last text goes missing, so its finding names the section's line (1); the first one is
  // empty on line 2.
  const std::vector<LanguageTextKind> texts = LanguageTextKinds();
  const char* const missingText = texts.back().key;
  const char* const emptyText = texts.front().key;
  return {
      {"healthy descriptor", Healthy(), tool, "", {}, {}},
      {"a repeated switch: the first one counts",
       Healthy("ShowProgressBar=1\r\n"),
       tool,
       "",
       {},
       {{"repeated-key", kWarn, "Update.ini", "ShowProgressBar", 8}}},
      {"switch yes reads off",
       Text({"[Update]", "UpdateVersion=2", "WriteLogfile=yes"}),
       {},
       "",
       {},
       {{"reads-off", kErr, "Update.ini", "WriteLogfile", 3}}},
      {"switch 1 alone reads off",
       Text({"[Update]", "ShowProgressBar=1", "UpdateVersion=2"}),
       {},
       "",
       {},
       {{"reads-off", kErr, "Update.ini", "ShowProgressBar", 2}}},
      {"switch off on purpose is no finding",
       Text({"[Update]", "UpdateVersion=2", "ShowProgressBar=false", "WriteLogfile=0",
             "WriteErrorLogfile=Off"}),
       {},
       "",
       {},
       {}},
      {"switch on in any case and quoted",
       Text({"[Update]", "UpdateVersion=2", "ShowProgressBar=TRUE", "WriteLogfile=\"-1\"",
             "WriteErrorLogfile=  On  "}),
       {},
       "",
       {},
       {}},
      {"ShutDown restart asks for nothing",
       Text({"[Update]", "UpdateVersion=2", "ShutDown=restart"}),
       {},
       "",
       {},
       {{"reads-off", kErr, "Update.ini", "ShutDown", 3}}},
      {"ShutDown none and Reboot are understood",
       Text({"[Update]", "UpdateVersion=2", "ShutDown=Reboot"}),
       {},
       "",
       {},
       {}},
      {"remark swallowed into ShutDown",
       Text({"[Update]", "UpdateVersion=2", "ShutDown=reboot ; tonight"}),
       {},
       "",
       {},
       {{"remark-in-value", kErr, "Update.ini", "ShutDown", 3}}},
      {"remark swallowed into a switch",
       Text({"[Update]", "UpdateVersion=2", "WriteLogfile=true\t; for the admin"}),
       {},
       "",
       {},
       {{"remark-in-value", kErr, "Update.ini", "WriteLogfile", 3}}},
      {"remark swallowed into a list entry",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=1", "[CopyFiles]",
             "1=%apppath%\\Tool.exe ; the tool"}),
       tool,
       "",
       {},
       {{"remark-in-value", kErr, "Update.ini", "1", 6}}},
      {"remark line of its own is no finding",
       Text({"; the update of May", "[Update]", "; no restart tonight", "UpdateVersion=2"}),
       {},
       "",
       {},
       {}},
      {"semicolon inside a name is no remark",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=1", "[CopyFiles]",
             "1=%apppath%\\a;b.txt"}),
       {"a;b.txt"},
       "",
       {},
       {}},
      {"count above entries",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=3", "[CopyFiles]",
             "1=%apppath%\\Tool.exe"}),
       tool,
       "",
       {},
       {{"count-above-entries", kErr, "Update.ini", "CopyFiles", 4}}},
      {"empty entry within the count",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=2", "[CopyFiles]",
             "1=%apppath%\\Tool.exe", "2="}),
       tool,
       "",
       {},
       {{"count-above-entries", kErr, "Update.ini", "CopyFiles", 4}}},
      {"count absurd",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=100000", "[CopyFiles]",
             "1=%apppath%\\Tool.exe"}),
       tool,
       "",
       {},
       {{"count-absurd", kErr, "Update.ini", "CopyFiles", 4}}},
      {"count at the absurd bound is only above its entries",
       Text({"[Update]", "UpdateVersion=2", "NewFolders=10000", "[NewFolder]", "1=C:\\x"}),
       {},
       "",
       {},
       {{"count-above-entries", kErr, "Update.ini", "NewFolders", 3}}},
      {"count not a number",
       Text({"[Update]", "UpdateVersion=2", "COMRegister=keine"}),
       {},
       "",
       {},
       {{"count-not-a-number", kErr, "Update.ini", "COMRegister", 3}}},
      {"entries past the count",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=1", "[CopyFiles]",
             "1=%apppath%\\Tool.exe", "2=%apppath%\\Tool.exe"}),
       tool,
       "",
       {},
       {{"entries-not-read", kWarn, "Update.ini", "2", 7}}},
      {"entries without their count",
       Text({"[Update]", "UpdateVersion=2", "[StartExe]", "1=C:\\x.exe"}),
       {},
       "",
       {},
       {{"entries-not-read", kWarn, "Update.ini", "1", 4}}},
      {"entry key with a leading zero is never read",
       Text({"[Update]", "UpdateVersion=2", "ExecuteFiles=1", "[StartExe]", "1=C:\\x.exe",
             "02=C:\\y.exe"}),
       {},
       "",
       {},
       {{"entries-not-read", kWarn, "Update.ini", "02", 6}}},
      {"missing file",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=1", "[CopyFiles]",
             "1=%apppath%\\Gone.dll"}),
       tool,
       "",
       {},
       {{"missing-file", kErr, "Update.ini", "1", 6}}},
      {"missing font file",
       Text({"[Update]", "UpdateVersion=2", "Fonts=1", "[Font]", "1=fonts\\Corp.ttf"}),
       {},
       "",
       {},
       {{"missing-file", kErr, "Update.ini", "1", 5}}},
      {"entry naming a folder",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "COMRegister=1", "[Reg]",
             "1=%apppath%\\Sub"}),
       {"Sub/inner.txt"},
       "",
       {},
       {{"missing-file", kErr, "Update.ini", "1", 6}}},
      {"entry ending in a backslash names no file",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=1", "[CopyFiles]",
             "1=%apppath%\\"}),
       {},
       "",
       {},
       {{"missing-file", kErr, "Update.ini", "1", 6}}},
      {"name differing only in case",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=1", "[CopyFiles]",
             "1=%apppath%\\TOOL.exe"}),
       tool,
       "",
       {},
       {{"name-case", kWarn, "Update.ini", "1", 6}}},
      {"unknown placeholder",
       Text({"[Update]", "UpdateVersion=2", "AppPath=C:\\App", "CopyFiles=1", "[CopyFiles]",
             "1=%apppth%\\Tool.exe"}),
       tool,
       "",
       {},
       {{"unknown-placeholder", kErr, "Update.ini", "1", 6}}},
      {"known placeholders in any case",
       Text({"[Update]", "UpdateVersion=2", "NewFolders=2", "[NewFolder]",
             "1=%WinDir%\\%USERNAME%\\%user%", "2=%ProgramFiles%\\%SYSDIR%%systemroot%"}),
       {},
       "",
       {},
       {}},
      {"percent signs that are no placeholder",
       Text({"[Update]", "UpdateVersion=2", "NewFolders=1", "[NewFolder]",
             "1=C:\\100% sicher\\50% mehr"}),
       {},
       "",
       {},
       {}},
      {"upper-case placeholder in AppPath stays",
       Text({"[Update]", "UpdateVersion=2", "AppPath=%PROGRAMFILES%\\App"}),
       {},
       "",
       {},
       {{"unknown-placeholder", kErr, "Update.ini", "AppPath", 3}}},
      {"lower-case placeholder in AppPath is replaced",
       Text({"[Update]", "UpdateVersion=2", "AppPath=%programfiles%\\App"}),
       {},
       "",
       {},
       {}},
      {"font entries are not expanded",
       Text({"[Update]", "UpdateVersion=2", "Fonts=1", "[Font]", "1=%fontdir%\\Tool.exe"}),
       tool,
       "",
       {},
       {}},
      {"UpdateVersion missing",
       Text({"[Update]", "AppPath=C:\\App"}),
       {},
       "",
       {},
       {{"no-usable-update-version", kErr, "Update.ini", "UpdateVersion", 1}}},
      {"UpdateVersion not a number",
       Text({"[Update]", "AppPath=C:\\App", "UpdateVersion=2.1"}),
       {},
       "",
       {},
       {{"no-usable-update-version", kErr, "Update.ini", "UpdateVersion", 3}}},
      {"UpdateVersion zero",
       Text({"[Update]", "UpdateVersion=0"}),
       {},
       "",
       {},
       {{"no-usable-update-version", kErr, "Update.ini", "UpdateVersion", 2}}},
      {"no [Update] section at all",
       Text({"[CopyFiles]", "1=x"}),
       {},
       "",
       {},
       {{"no-usable-update-version", kErr, "Update.ini", "UpdateVersion", 1},
        {"entries-not-read", kWarn, "Update.ini", "1", 2}}},
      {"UpdateVersion not above the logged version",
       Text({"[Update]", "UpdateVersion=5"}),
       {},
       Text({"\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";"
             "\"Action\";\"Parameters\";\"Result\";\"Description\"",
             "\"01.02.2025 08:00:00\";\"5\";\"4\";\"PC\";\"u\";\"FileCopy\";\"c:\\a;b\";\"OK\";"
             "\"Success: filecopy a\""}),
       {},
       {{"no-usable-update-version", kErr, "Update.ini", "UpdateVersion", 2}}},
      {"UpdateVersion above the logged version",
       Text({"[Update]", "UpdateVersion=6"}),
       {},
       Text({"\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";"
             "\"Action\";\"Parameters\";\"Result\";\"Description\"",
             "\"01.02.2025 08:00:00\";\"5\";\"4\";\"PC\";\"u\";\"FileCopy\";\"c:\\a\";\"OK\";"
             "\"Success: filecopy a\""}),
       {},
       {}},
      {"second [Update] section",
       Text({"[Update]", "UpdateVersion=2", "[Update]", "UpdateVersion=3"}),
       {},
       "",
       {},
       {{"repeated-section", kWarn, "Update.ini", "", 3}}},
      {"repeated key",
       Text({"[Update]", "UpdateVersion=2", "ShowProgressBar=false", "showprogressbar=true"}),
       {},
       "",
       {},
       {{"repeated-key", kWarn, "Update.ini", "showprogressbar", 4}}},
      {"unknown key",
       Text({"[Update]", "UpdateVersion=2", "WriteLogFiles=true"}),
       {},
       "",
       {},
       {{"unknown-key", kWarn, "Update.ini", "WriteLogFiles", 3}}},
      {"byte-order mark hides the first section",
       "\xEF\xBB\xBF" + Text({"[Update]", "UpdateVersion=2"}),
       {},
       "",
       {},
       {{"byte-order-mark", kErr, "Update.ini", "", 1},
        {"no-usable-update-version", kErr, "Update.ini", "UpdateVersion", 1}}},
      {"byte-order mark before a remark line",
       "\xEF\xBB\xBF" + Text({"; sample", "[Update]", "UpdateVersion=2"}),
       {},
       "",
       {},
       {{"byte-order-mark", kErr, "Update.ini", "", 1}}},
      {"BreakTime above the limit",
       Text({"[Update]", "UpdateVersion=2", "BreakTime=20000"}),
       {},
       "",
       {},
       {{"breaktime-out-of-range", kWarn, "Update.ini", "BreakTime", 3}}},
      {"BreakTime zero",
       Text({"[Update]", "UpdateVersion=2", "BreakTime=0"}),
       {},
       "",
       {},
       {{"breaktime-out-of-range", kWarn, "Update.ini", "BreakTime", 3}}},
      {"BreakTime at its limits",
       Text({"[Update]", "UpdateVersion=2", "BreakTime=10000", "[Other]", "BreakTime=1"}),
       {},
       "",
       {},
       {}},
      {"AppPath missing while entries use it",
       Text({"[Update]", "UpdateVersion=2", "CopyFiles=2", "[CopyFiles]", "1=%apppath%\\Tool.exe",
             "2=%APPPATH%\\Tool.exe"}),
       tool,
       "",
       {},
       {{"apppath-missing", kErr, "Update.ini", "1", 5}}},
      {"version and language files that fit",
       Healthy(),
       tool,
       "",
       {{"ZarnVersionApp.ini",
         Text({"[Update]", "Serverpath=\\\\nas\\x", "Clientversion=1", "Language=en"})},
        {"ZarnLanguage_EN.ini", language}},
       {}},
      {"language file missing falls back to German",
       Healthy(),
       tool,
       "",
       {{"ZarnVersionApp.ini",
         Text({"[Update]", "Serverpath=\\\\nas\\x", "Clientversion=1", "Language=FR"})},
        {"ZarnLanguage_DE.ini", language}},
       {{"language-file-missing", kWarn, "ZarnVersionApp.ini", "Language", 4}}},
      {"blank language reads the German file, which is missing",
       Healthy(),
       tool,
       "",
       {{"ZarnVersionApp.ini", Text({"[Update]", "Serverpath=\\\\nas\\x", "Language= "})}},
       {{"language-file-missing", kWarn, "ZarnVersionApp.ini", "Language", 3}}},
      {"language text missing",
       Healthy(),
       tool,
       "",
       {{"ZarnVersionApp.ini", Text({"[Update]", "Serverpath=\\\\nas\\x", "Language=DE"})},
        {"ZarnLanguage_DE.ini", LanguageFile(missingText, emptyText)}},
       {{"language-text-missing", kWarn, "ZarnLanguage_DE.ini", missingText, 1},
        {"language-text-missing", kWarn, "ZarnLanguage_DE.ini", emptyText, 2}}},
  };
}

std::string NameOf(const std::string& path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string::npos ? path : path.substr(cut + 1);
}

std::string Describe(const char* kind, Severity severity, const std::string& file,
                     const std::string& key, int line) {
  return std::string(kind) + " " + (severity == kErr ? "error" : "warning") + " " + file + ":" +
         std::to_string(line) + " " + key;
}

TEST(CheckTable, EachFragmentGivesExactlyItsFindings) {
  for (const CheckCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ScopedTempDir folder;
    ScopedTempDir windows;
    WriteBytes(folder.path() / "Update.ini", c.descriptor);
    for (const std::string& name : c.files) WriteBytes(folder.path() / name, "content\r\n");
    if (!c.log.empty()) WriteBytes(folder.path() / "LogFile.txt", c.log);
    for (const auto& [name, text] : c.windows) WriteBytes(windows.path() / name, text);

    check::CheckRequest request;
    request.folder = folder.str();
    if (!c.windows.empty()) request.windowsDir = windows.str();
    std::vector<check::Finding> findings;
    std::string problem;
    ASSERT_TRUE(check::CheckFolder(request, &findings, &problem)) << problem;

    std::vector<std::string> got;
    for (const check::Finding& f : findings) {
      got.push_back(
          Describe(check::InfoOf(f.kind).id, f.severity(), NameOf(f.file), f.key, f.line));
      EXPECT_GE(f.line, 1) << "a finding without a line";
      EXPECT_FALSE(f.runDoes.empty());
      EXPECT_FALSE(f.meant.empty());
    }
    std::vector<std::string> want;
    for (const Expected& e : c.expected) {
      want.push_back(Describe(e.kind, e.severity, e.file, e.key, e.line));
    }
    EXPECT_EQ(got, want);
  }
}

}  // namespace
}  // namespace zarn::test
