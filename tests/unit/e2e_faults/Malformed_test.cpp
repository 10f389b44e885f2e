// Malformed descriptors and version files through the built program: binary garbage, very long
// lines and values, NUL bytes, UTF-16, repeated sections, counts that are huge, negative or
// below the keys present. The run completes, and does what the profile rules make of the files:
// what was read shows in the log, the version is written back or not.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <iterator>
#include <random>

#include "FaultHelpers.h"

namespace zarn::test::faults {
namespace {

using Clock = std::chrono::steady_clock;

struct MalformedCase {
  std::string name;
  // "@SERVER@" stands for the update folder and "@APP@" for the application folder.
  std::string versionFile;
  std::string descriptor;
  std::vector<std::string> serverFiles;  // files of the update folder, by name
  bool utf16Version = false;
  bool utf16Descriptor = false;
  bool descriptorIsFolder = false;  // a folder named Update.ini instead of the file
  std::string languageFile;         // ZarnLanguage_DE.ini, when not empty
  // A second, healthy client in each run shows that the run went on; left out where a case
  // is about the run's total.
  bool witness = true;

  // The version in the file's first Clientversion afterwards; empty: the file stays as it was,
  // byte for byte.
  std::string newVersion;
  // Records of the activity log ("@APP@" for the lower-cased application folder); none: no log.
  std::vector<std::string> log;
  std::vector<std::string> appFiles;        // made in the application folder
  std::vector<std::string> absentAppFiles;  // not made there
  // Texts that the version file holds afterwards, with how often.
  std::vector<std::pair<std::string, int>> versionHolds;
};

std::string Replace(std::string text, const std::string& what, const std::string& with) {
  for (std::size_t at = text.find(what); at != std::string::npos;
       at = text.find(what, at + with.size())) {
    text.replace(at, what.size(), with);
  }
  return text;
}

// UTF-16LE with its byte-order mark, for text of ASCII characters.
std::string Utf16(const std::string& ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// The characters of a UTF-16LE file as ASCII again; other files as they are.
std::string Readable(const std::string& bytes) {
  if (bytes.compare(0, 2, "\xFF\xFE") != 0) return bytes;
  std::string out;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) out += bytes[i];
  return out;
}

int Occurrences(const std::string& text, const std::string& part) {
  int n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

std::string Garbage(std::size_t size, unsigned seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (char& b : bytes) b = static_cast<char>(random() & 0xFF);
  return bytes;
}

const std::string kVersion =
    "[Update]\r\nServerpath=@SERVER@\r\nClientversion=1\r\nLanguage=DE\r\n";
const std::string kLogsOn = "WriteLogfile=true\r\nWriteErrorLogfile=true\r\n";

std::string Pending(const std::string& keys) {
  return "[Update]\r\nUpdateVersion=2\r\nAppPath=@APP@\r\n" + kLogsOn + keys;
}

std::vector<MalformedCase> Cases() {
  std::vector<MalformedCase> cases;
  const std::string nul(1, '\0');
  {
    MalformedCase c;
    c.name = "descriptor of binary garbage offers nothing";
    c.versionFile = kVersion;
    c.descriptor = Garbage(64 * 1024, 1);
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "version file of binary garbage names no update folder";
    c.versionFile = Garbage(64 * 1024, 2);
    c.descriptor = Pending("NewFolders=1\r\n[NewFolder]\r\n1=%apppath%\\made\r\n");
    c.absentAppFiles = {"made"};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "lines of 100 000 characters are skipped or kept";
    const std::string longComment = ";" + std::string(100000, 'c') + "\r\n";
    c.versionFile = longComment + kVersion;
    c.descriptor = "[" + std::string(100000, 'x') + "]\r\nJunk=" + std::string(100000, 'y') +
                   "\r\n" + std::string(100000, 'z') + "\r\n" + Pending("CopyFiles=1\r\n") +
                   "[CopyFiles]\r\n" + std::string(100000, 'w') + "\r\n1=%apppath%\\Long.txt\r\n";
    c.serverFiles = {"Long.txt"};
    c.newVersion = "2";
    c.log = {"FileCopy|@APP@\\long.txt|OK|Success: filecopy Long.txt"};
    c.appFiles = {"long.txt"};
    c.versionHolds = {{longComment, 1}};
    cases.push_back(c);
  }
  {
    // Read through the 300-byte buffer: the first 299 characters arrive. The name is too long
    // for any file system, so the copy fails.
    MalformedCase c;
    c.name = "list value of 1 MB arrives as its first 299 characters";
    c.versionFile = kVersion;
    c.descriptor =
        Pending("CopyFiles=1\r\n") + "[CopyFiles]\r\n1=" + std::string(1024 * 1024, 'a') + "\r\n";
    c.newVersion = "2";
    const std::string cut(299, 'a');
    c.log = {"FileCopy|" + cut + "|Failed|Error: filecopy " + cut};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "update version of 1 MB of digits is no number and offers 0";
    c.versionFile = kVersion;
    c.descriptor = "[Update]\r\nUpdateVersion=2" + std::string(1024 * 1024, '0') +
                   "\r\nAppPath=@APP@\r\n" + kLogsOn +
                   "NewFolders=1\r\n[NewFolder]\r\n1=%apppath%\\made\r\n";
    c.absentAppFiles = {"made"};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "installed version of 1 MB counts as 0 and is replaced";
    c.versionFile = "[Update]\r\nClientversion=1" + std::string(1024 * 1024, '9') +
                    "\r\nServerpath=@SERVER@\r\nLanguage=DE\r\n";
    c.descriptor = Pending("NewFolders=1\r\n[NewFolder]\r\n1=%apppath%\\made\r\n");
    c.newVersion = "2";
    c.log = {"New Folder|@APP@\\made|OK|Success: new folder @APP@\\made"};
    c.appFiles = {"made"};
    c.versionHolds = {{"99999", 0}, {"Serverpath=", 1}};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "a NUL byte ends a value";
    c.versionFile =
        "[Update]\r\nServerpath=@SERVER@\r\nClientversion=1" + nul + "5\r\nLanguage=DE\r\n";
    c.descriptor = "[Update]\r\nUpdateVersion=2" + nul + "99\r\nAppPath=@APP@\r\n" + kLogsOn +
                   "CopyFiles=1" + nul + " 7\r\n" + std::string(3, '\0') + "\r\n" +
                   "[CopyFiles]\r\n1=%apppath%\\Zero.txt" + nul + "\\Other.txt\r\n";
    c.serverFiles = {"Zero.txt", "Other.txt"};
    c.newVersion = "2";
    c.log = {"FileCopy|@APP@\\zero.txt|OK|Success: filecopy Zero.txt"};
    c.appFiles = {"zero.txt"};
    c.absentAppFiles = {"other.txt"};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "UTF-16 descriptor is read";
    c.versionFile = kVersion;
    c.descriptor = Pending("CopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\Wide.txt\r\n");
    c.utf16Descriptor = true;
    c.serverFiles = {"Wide.txt"};
    c.newVersion = "2";
    c.log = {"FileCopy|@APP@\\wide.txt|OK|Success: filecopy Wide.txt"};
    c.appFiles = {"wide.txt"};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "UTF-16 version file is read and written back in UTF-16";
    c.versionFile = kVersion;
    c.utf16Version = true;
    c.descriptor = Pending("NewFolders=1\r\n[NewFolder]\r\n1=%apppath%\\made\r\n");
    c.newVersion = "2";
    c.log = {"New Folder|@APP@\\made|OK|Success: new folder @APP@\\made"};
    c.appFiles = {"made"};
    c.versionHolds = {{"Language=DE\r\n", 1}};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "descriptor sections repeated 10 000 times: the first of each counts";
    c.versionFile = kVersion;
    c.descriptor = Pending("CopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\First.txt\r\n");
    for (int i = 0; i < 10000; ++i) {
      c.descriptor +=
          "[Update]\r\nUpdateVersion=9\r\nCopyFiles=3\r\n[CopyFiles]\r\n1=%apppath%\\Other.txt\r\n";
    }
    c.serverFiles = {"First.txt", "Other.txt"};
    c.newVersion = "2";
    c.log = {"FileCopy|@APP@\\first.txt|OK|Success: filecopy First.txt"};
    c.appFiles = {"first.txt"};
    c.absentAppFiles = {"other.txt"};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "version file section repeated 10 000 times: the first is read and written";
    c.versionFile = kVersion;
    for (int i = 0; i < 10000; ++i) c.versionFile += "[Update]\r\nClientversion=7\r\n";
    c.descriptor = Pending("NewFolders=1\r\n[NewFolder]\r\n1=%apppath%\\made\r\n");
    c.newVersion = "2";
    c.log = {"New Folder|@APP@\\made|OK|Success: new folder @APP@\\made"};
    c.appFiles = {"made"};
    c.versionHolds = {{"Clientversion=7\r\n", 10000}, {"Clientversion=2\r\n", 1}};
    cases.push_back(c);
  }
  {
    // The total is -3 + 1 = -2, not 0, so the run goes on with a negative step; the list with
    // the negative count runs no entry.
    MalformedCase c;
    c.name = "negative count runs no entry of its list";
    c.witness = false;
    c.versionFile = kVersion;
    c.descriptor = Pending(
        "CopyFiles=-3\r\nNewFolders=1\r\nShowProgressBar=true\r\nBreakTime=1\r\n"
        "[NewFolder]\r\n1=%apppath%\\made\r\n[CopyFiles]\r\n1=%apppath%\\One.txt\r\n");
    c.serverFiles = {"One.txt"};
    c.newVersion = "2";
    c.log = {"New Folder|@APP@\\made|OK|Success: new folder @APP@\\made"};
    c.appFiles = {"made"};
    c.absentAppFiles = {"one.txt"};
    cases.push_back(c);
  }
  {
    // -1 + 1 = 0: by the rules a run whose total is 0 does nothing at all.
    MalformedCase c;
    c.name = "negative count that cancels the others leaves nothing to do";
    c.witness = false;
    c.versionFile = kVersion;
    c.descriptor = Pending("CopyFiles=-1\r\nNewFolders=1\r\n[NewFolder]\r\n1=%apppath%\\made\r\n");
    c.absentAppFiles = {"made"};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "keys above the count are never read";
    c.versionFile = kVersion;
    c.descriptor = Pending(
        "CopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\A.txt\r\n2=%apppath%\\B.txt\r\n"
        "3=%apppath%\\C.txt\r\n");
    c.serverFiles = {"A.txt", "B.txt", "C.txt"};
    c.newVersion = "2";
    c.log = {"FileCopy|@APP@\\a.txt|OK|Success: filecopy A.txt"};
    c.appFiles = {"a.txt"};
    c.absentAppFiles = {"b.txt", "c.txt"};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "count beyond 32 bits is no number and counts 0";
    c.versionFile = kVersion;
    c.descriptor = Pending(
        "CopyFiles=99999999999\r\nNewFolders=1\r\n[NewFolder]\r\n1=%apppath%\\made\r\n"
        "[CopyFiles]\r\n1=%apppath%\\One.txt\r\n");
    c.serverFiles = {"One.txt"};
    c.newVersion = "2";
    c.log = {"New Folder|@APP@\\made|OK|Success: new folder @APP@\\made"};
    c.appFiles = {"made"};
    c.absentAppFiles = {"one.txt"};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "a folder named Update.ini offers nothing";
    c.versionFile = kVersion;
    c.descriptorIsFolder = true;
    cases.push_back(c);
  }
  {
    // The application folder at its longest, 299 characters, 33 times in one entry: a path of
    // nearly 10 000 characters, which no file system takes. (It stays below the 32 767 bytes of
    // an A-call argument at which Wine fails.)
    MalformedCase c;
    c.name = "entry expanding to nearly 10 000 characters fails cleanly";
    c.versionFile = kVersion;
    std::string entry;
    for (int i = 0; i < 33; ++i) entry += "%apppath%";
    c.descriptor = "[Update]\r\nUpdateVersion=2\r\nAppPath=@APP@\\@LONG@\r\n" + kLogsOn +
                   "NewFolders=1\r\nCopyFiles=1\r\n[NewFolder]\r\n1=" + entry +
                   "\r\n[CopyFiles]\r\n1=" + entry + "\r\n";
    c.newVersion = "2";
    c.log = {"New Folder|@EXPANDED@|Failed|Error: new folder @EXPANDED@",
             "FileCopy|@EXPANDED@|Failed|Error: filecopy " + entry};
    cases.push_back(c);
  }
  {
    MalformedCase c;
    c.name = "language file of garbage with a text of 1 MB";
    c.versionFile = kVersion;
    c.languageFile = Garbage(16 * 1024, 3) +
                     "\r\n[Values]\r\nProgressInfo=" + std::string(1024 * 1024, 'i') +
                     "\r\nProgressNewFolder=" + std::string(1024 * 1024, 'n') + "%x%\r\n";
    c.descriptor = Pending(
        "NewFolders=1\r\nShowProgressBar=true\r\nBreakTime=1\r\n"
        "[NewFolder]\r\n1=%apppath%\\made\r\n");
    c.newVersion = "2";
    c.log = {"New Folder|@APP@\\made|OK|Success: new folder @APP@\\made"};
    c.appFiles = {"made"};
    cases.push_back(c);
  }
  return cases;
}

// The healthy second client: one folder to make.
struct Witness {
  fs::path server;
  fs::path app;
};

Witness AddWitness(ProgramRun& run) {
  Witness w{run.scratch() / "witness-server", run.scratch() / "witness-app"};
  WriteBytes(w.server / "Update.ini",
             "[Update]\r\nUpdateVersion=2\r\nAppPath=" + ProgramPath(w.app) +
                 "\r\nNewFolders=1\r\n[NewFolder]\r\n1=%apppath%\\made\r\n");
  run.WriteVersionFile("ZarnVersionWitness.ini", ProgramPath(w.server), "1", "DE");
  return w;
}

std::string FirstClientversion(const std::string& text) {
  const std::string key = "Clientversion=";
  const std::size_t at = text.find(key);
  if (at == std::string::npos) return "<none>";
  const std::size_t end = text.find_first_of("\r\n", at);
  return text.substr(at + key.size(), end == std::string::npos ? end : end - at - key.size());
}

TEST(Faults, MalformedFilesEndTheRunAsTheProfileRulesRead) {
  for (const MalformedCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    ProgramRun run;
    const fs::path server = run.scratch() / "server";
    const fs::path app = run.scratch() / "app";
    fs::create_directories(server);
    fs::create_directories(app);
    for (const std::string& name : c.serverFiles) WriteBytes(server / name, name + " v2\r\n");
    // An application folder of 299 characters in all, as long as a value can be.
    const std::string appText = ProgramPath(app);
    const std::string longName(299 - appText.size() - 1, 'q');
    auto fill = [&](const std::string& text) {
      return Replace(Replace(Replace(text, "@SERVER@", ProgramPath(server)), "@APP@", appText),
                     "@LONG@", longName);
    };
    std::string expanded;
    for (int i = 0; i < 33; ++i) expanded += Lower(appText + "\\" + longName);
    if (c.descriptorIsFolder) {
      fs::create_directories(server / "Update.ini");
    } else {
      const std::string descriptor = fill(c.descriptor);
      WriteBytes(server / "Update.ini", c.utf16Descriptor ? Utf16(descriptor) : descriptor);
    }
    if (!c.languageFile.empty()) {
      WriteBytes(run.windowsDir() / "ZarnLanguage_DE.ini", c.languageFile);
    }
    const fs::path versionFile = run.windowsDir() / "ZarnVersionCase.ini";
    const std::string version = fill(c.versionFile);
    WriteBytes(versionFile, c.utf16Version ? Utf16(version) : version);
    const std::string versionBefore = ReadBytes(versionFile);
    Witness witness;
    if (c.witness) witness = AddWitness(run);

    ASSERT_TRUE(run.Run()) << run.Output();

    const std::string versionAfter = ReadBytes(versionFile);
    if (c.newVersion.empty()) {
      EXPECT_TRUE(versionAfter == versionBefore) << "the version file was changed";
    } else {
      EXPECT_EQ(FirstClientversion(Readable(versionAfter)), c.newVersion);
      if (c.utf16Version) {
        EXPECT_EQ(versionAfter.compare(0, 2, "\xFF\xFE"), 0);
      }
    }
    for (const auto& [text, count] : c.versionHolds) {
      EXPECT_EQ(Occurrences(Readable(versionAfter), fill(text)), count) << text.substr(0, 40);
    }
    std::vector<std::string> wantLog;
    for (const std::string& record : c.log) {
      wantLog.push_back(Replace(Replace(record, "@EXPANDED@", expanded), "@APP@", Target(app, "")));
    }
    if (wantLog.empty()) {
      EXPECT_FALSE(fs::exists(server / "LogFile.txt"));
    } else {
      EXPECT_EQ(LogRecords(server / "LogFile.txt"), wantLog);
    }
    for (const std::string& name : c.appFiles) EXPECT_TRUE(fs::exists(app / name)) << name;
    for (const std::string& name : c.absentAppFiles) EXPECT_FALSE(fs::exists(app / name)) << name;
    if (c.witness) {
      EXPECT_TRUE(fs::is_directory(witness.app / "made"));
      EXPECT_TRUE(
          Contains(ReadBytes(run.windowsDir() / "ZarnVersionWitness.ini"), "Clientversion=2\r\n"));
    }
  }
}

// A count far above the keys present reads every missing key as an empty entry: each one is a
// failed copy, and the run still ends. 20 000 keys stand for the huge count, with logging off
// (with it on, every one of them is a line in both logs on the server).
TEST(Faults, HugeCountReadsEveryMissingKeyAndEnds) {
  constexpr int kCount = 20000;
  ProgramRun run;
  const fs::path server = run.scratch() / "server";
  const fs::path app = run.scratch() / "app";
  WriteBytes(server / "One.txt", "one v2\r\n");
  WriteBytes(server / "Update.ini", "[Update]\r\nUpdateVersion=2\r\nAppPath=" + ProgramPath(app) +
                                        "\r\nCopyFiles=" + std::to_string(kCount) +
                                        "\r\n[CopyFiles]\r\n1=%apppath%\\One.txt\r\n");
  fs::create_directories(app);
  run.WriteVersionFile("ZarnVersionHuge.ini", ProgramPath(server), "1", "DE");

  const auto start = Clock::now();
  ASSERT_TRUE(run.Run(120000)) << run.Output();
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);

  EXPECT_EQ(ReadBytes(app / "one.txt"), "one v2\r\n");
  EXPECT_TRUE(Contains(ReadBytes(run.windowsDir() / "ZarnVersionHuge.ini"), "Clientversion=2\r\n"));
  EXPECT_FALSE(fs::exists(server / "LogFile.txt"));
  EXPECT_FALSE(fs::exists(server / "ErrorLog.txt"));
  // Nothing but the one file: the empty entries made nothing anywhere.
  EXPECT_EQ(std::distance(fs::directory_iterator(app), fs::directory_iterator()), 1);
  // The time per entry, to judge what the largest count would cost.
  const double perEntryUs = took.count() * 1000.0 / kCount;
  RecordProperty("microseconds_per_entry", std::to_string(static_cast<long long>(perEntryUs)));
  std::printf("%d entries in %lld ms: %.1f us each; 2147483647 entries would take %.1f hours\n",
              kCount, static_cast<long long>(took.count()), perEntryUs,
              perEntryUs * 2147483647.0 / 3.6e9);
}

}  // namespace
}  // namespace zarn::test::faults
