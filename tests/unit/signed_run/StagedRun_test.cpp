// A run of an update that has a list of hashes (Update.sha256), in this process: every source is
// staged once in the program's own folder, checked, and installed from there. The seam stands in
// for what a test cannot make happen here: a staged file changed before its install, a target in
// use, a short disk, the event log. The common application data folder is the test's own.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "support/FolderAccess.h"
#include "support/ScopedWindowsDir.h"
#include "trust/sha256.h"
#include "trust/staging.h"
#include "update/run.h"

namespace zarn {
namespace {

using test::ReadBytes;
using test::ScopedTempDir;
using test::ScopedWindowsDir;
using test::WriteBytes;
using test::fs::path;

std::string Hex(const std::string& bytes) {
  Sha256Digest digest{};
  EXPECT_TRUE(Sha256Of(bytes, &digest));
  return DigestHex(digest);
}

std::vector<std::string> FilesIn(const path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : test::fs::directory_iterator(folder, ec)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

// A file the program names by a program path, as this test opens it.
path FromProgram(std::string text) {
  if (!test::IsWindowsBuild()) {
    for (char& c : text) {
      if (c == '\\') c = '/';
    }
  }
  return path(text);
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// One client with one update folder, the program's data folder of the test's own, and a run.
class StagedRun {
 public:
  StagedRun() {
    Api().Sleep = [](DWORD) {};
    Api().ExitWindowsEx = [](UINT, DWORD) { return FALSE; };
    const std::string common = state.str();
    Api().SHGetFolderPathA = [common](HWND, int, HANDLE, DWORD, LPSTR out) {
      std::memcpy(out, common.c_str(), common.size() + 1);
      return S_OK;
    };
    // The event log is the seam's in every test here: nothing reaches the system's log.
    Api().RegisterEventSourceA = [this](LPCSTR, LPCSTR source) {
      sources.push_back(source);
      return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(0x5150));
    };
    Api().ReportEventA = [this](HANDLE, WORD type, WORD, DWORD, PSID, WORD count, DWORD,
                                LPCSTR* strings, LPVOID) {
      for (WORD i = 0; i < count; ++i) events.push_back({type, strings[i]});
      return TRUE;
    };
    Api().DeregisterEventSource = [this](HANDLE) {
      ++deregistered;
      return TRUE;
    };
  }

  // Update.ini (CR LF lines) and the files beside it; the manifest lists Update.ini and the
  // named files with the hashes of the bytes given (hashes may be overridden).
  void Write(const std::string& lists, const std::map<std::string, std::string>& files,
             const std::vector<std::string>& listed, bool writeErrorLog = true) {
    const std::string descriptor =
        "[Update]\r\nUpdateVersion=2\r\nAppPath=" + app.str() + "\r\n" +
        (writeErrorLog ? "WriteErrorLogfile=on\r\n" : "WriteErrorLogfile=1\r\n") +
        "WriteLogfile=on\r\n" + lists;
    WriteBytes(server.path() / "Update.ini", descriptor);
    std::string manifest = Hex(descriptor) + "  Update.ini\n";
    for (const auto& [name, bytes] : files) WriteBytes(server.path() / name, bytes);
    for (const std::string& name : listed) {
      manifest += Hex(files.at(name)) + "  " + name + "\n";
    }
    WriteBytes(server.path() / "Update.sha256", manifest);
    WriteBytes(windows.path() / "ZarnVersionApp.ini",
               "[Update]\r\nServerpath=" + server.str() + "\r\nClientversion=1\r\n");
  }

  void Run() { RunUpdates(run); }

  std::string VersionFile() const { return ReadBytes(windows.path() / "ZarnVersionApp.ini"); }
  bool VersionWritten() const { return Contains(VersionFile(), "Clientversion=2"); }
  std::string ErrorLog() const {
    std::error_code ec;
    return test::fs::exists(server.path() / "ErrorLog.txt", ec)
               ? ReadBytes(server.path() / "ErrorLog.txt")
               : std::string();
  }
  std::string Log() const {
    std::error_code ec;
    return test::fs::exists(server.path() / "LogFile.txt", ec)
               ? ReadBytes(server.path() / "LogFile.txt")
               : std::string();
  }
  path Staging() const { return state.path() / "ZarnUpdate" / "Staging"; }
  path Pending() const { return state.path() / "ZarnUpdate" / "Pending"; }
  // A program path below a folder, as the run names it.
  static std::string Below(const ScopedTempDir& dir, const std::string& name) {
    return dir.str() + "\\" + name;
  }

  ScopedWindowsDir windows;  // restores the whole seam table when the test ends
  headless::ScopedHeadlessToolkit ui;
  ScopedTempDir state;
  ScopedTempDir server;
  ScopedTempDir app;
  RunState run;
  std::vector<std::string> sources;
  struct Event {
    WORD type;
    std::string text;
  };
  std::vector<Event> events;
  int deregistered = 0;
};

// What the staging folder's drive says of itself, for the length of a test: with access lists
// (NTFS), a moved file would keep the staging folder's, so every use is a copy.
void DriveKeepsAccessLists(bool keeps) {
  Api().GetVolumeInformationA = [keeps](LPCSTR, LPSTR, DWORD, LPDWORD, LPDWORD, LPDWORD flags,
                                        LPSTR, DWORD) {
    if (flags != nullptr) *flags = keeps ? FILE_PERSISTENT_ACLS : 0u;
    return TRUE;
  };
}

TEST(StagedRun, EachSourceIsReadOnceFromTheShareAndInstalledFromItsStagedCopy) {
  struct Case {
    const char* name;
    bool accessLists;  // the drive keeps access lists (NTFS)
    BOOL moveWorks;    // what a move into place answers (FALSE: the target is on another drive)
    std::size_t copies;
    std::size_t moves;    // moves asked for
    bool threads = true;  // false: no thread can be made, so hashes and flushes run in line
  };
  // Tool.txt is named twice, in two spellings: it is staged once and installed twice; its last
  // use and Data.bin's only one are the ones a move may take. Data.bin spans several of the
  // chunks that are hashed beside their writing, each chunk different, so that a chunk hashed
  // twice, left out or out of order fails the check.
  std::string data;
  for (int i = 0; data.size() < 2500007; ++i) data += std::to_string(i) + ",";
  const Case cases[] = {
      {"drive with access lists: copies only", true, TRUE, 3, 0},
      {"drive without: the last uses move", false, TRUE, 1, 2},
      {"drive without, the moves refused: copied after all", false, FALSE, 3, 2},
      {"drive without, and no thread to be had", false, TRUE, 1, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagedRun t;
    t.Write(
        "NewFolders=1\r\nCopyFiles=3\r\n[NewFolder]\r\n1=%apppath%\\sub\r\n"
        "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n2=%apppath%\\sub\\TOOL.TXT"
        "\r\n3=%apppath%\\Data.bin\r\n",
        {{"Tool.txt", "tool v2\r\n"}, {"Data.bin", data}}, {"Tool.txt", "Data.bin"});
    DriveKeepsAccessLists(c.accessLists);
    // The share's dates, a whole second, so that every clock keeps them exactly.
    const auto shareDate =
        test::fs::last_write_time(t.server.path() / "Tool.txt") - std::chrono::hours(24 * 400);
    const auto shareSecond = std::chrono::time_point_cast<std::chrono::seconds>(shareDate);
    for (const char* name : {"Tool.txt", "Data.bin"}) {
      test::fs::last_write_time(t.server.path() / name, shareSecond);
    }
    std::map<std::string, int> shareOpens;
    std::vector<std::string> copySources;
    std::vector<std::string> moveSources;
    int flushes = 0;
    const Win32Api real = Api();
    const std::string share = t.server.str();
    Api().CreateFileA = [&](LPCSTR name, DWORD access, DWORD shareMode, LPSECURITY_ATTRIBUTES sa,
                            DWORD disposition, DWORD flags, HANDLE tmpl) {
      const std::string n = name;
      if (n.compare(0, share.size(), share) == 0) ++shareOpens[n.substr(share.size() + 1)];
      return real.CreateFileA(name, access, shareMode, sa, disposition, flags, tmpl);
    };
    Api().CopyFileA = [&](LPCSTR from, LPCSTR to, BOOL failIfExists) {
      copySources.push_back(from);
      return real.CopyFileA(from, to, failIfExists);
    };
    if (!c.threads) {
      Api().CreateThread = [](LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                              LPDWORD) -> HANDLE { return nullptr; };
    }
    Api().FlushFileBuffers = [&](HANDLE file) {
      ++flushes;
      return real.FlushFileBuffers(file);
    };
    Api().MoveFileExA = [&](LPCSTR from, LPCSTR to, DWORD flags) {
      moveSources.push_back(from);
      // A move into place is flushed first and replaces what is there.
      EXPECT_EQ(flags, DWORD{MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH});
      if (!c.moveWorks) return FALSE;
      return real.MoveFileExA(from, to, flags);
    };
    t.Run();

    EXPECT_EQ(ReadBytes(t.app.path() / "tool.txt"), "tool v2\r\n");
    EXPECT_EQ(ReadBytes(t.app.path() / "sub" / "tool.txt"), "tool v2\r\n");
    EXPECT_TRUE(ReadBytes(t.app.path() / "data.bin") == data);
    // Installed with the share's date, as a copy straight from the share would be.
    for (const path& installed : {t.app.path() / "tool.txt", t.app.path() / "sub" / "tool.txt",
                                  t.app.path() / "data.bin"}) {
      SCOPED_TRACE(installed.string());
      EXPECT_TRUE(test::fs::last_write_time(installed) == shareSecond);
    }
    EXPECT_TRUE(t.VersionWritten());
    // The share's files: each opened once (the logs are the run's own writes).
    EXPECT_EQ(shareOpens["Update.ini"], 1);
    EXPECT_EQ(shareOpens["Update.sha256"], 1);
    EXPECT_EQ(shareOpens["Tool.txt"] + shareOpens["TOOL.TXT"], 1);
    EXPECT_EQ(shareOpens["Data.bin"], 1);
    // Every install came from the staging folder, under a name the run made up.
    EXPECT_EQ(copySources.size(), c.copies);
    EXPECT_EQ(moveSources.size(), c.moves);
    std::vector<std::string> installs = copySources;
    installs.insert(installs.end(), moveSources.begin(), moveSources.end());
    for (const std::string& source : installs) {
      SCOPED_TRACE(source);
      const std::string staging = t.state.str() + "\\ZarnUpdate\\Staging\\";
      EXPECT_EQ(source.compare(0, staging.size(), staging), 0);
      EXPECT_EQ(source.substr(source.size() - 8, 4).find_first_not_of("0123456789"),
                std::string::npos);
      EXPECT_EQ(source.substr(source.size() - 4), ".tmp");
    }
    // Only staged files that may move are flushed: the copies flush nothing more.
    EXPECT_EQ(flushes, c.accessLists ? 0 : 2);
    // Emptied at the end of the run.
    EXPECT_EQ(FilesIn(t.Staging()), std::vector<std::string>());
    EXPECT_EQ(t.ErrorLog(), "");
    EXPECT_TRUE(Contains(t.Log(), "\"Success: filecopy Data.bin\"")) << t.Log();
  }
}

TEST(StagedRun, AStagedFileIsKeptFromOtherWritersUntilItsInstall) {
  StagedRun t;
  t.Write(
      "NewFolders=1\r\nCopyFiles=1\r\n[NewFolder]\r\n1=%apppath%\\made\r\n"
      "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n",
      {{"Tool.txt", "verified bytes"}}, {"Tool.txt"});
  // The first list runs after staging and before the copies: there the test, a process of the
  // run's own account, writes to the staged file, and reads who else may.
  const Win32Api real = Api();
  const path staging = t.Staging();
  int tried = 0;
  int changed = 0;
  test::FolderAccess access;
  Api().MakeSureDirectoryPathExists = [&](PCSTR dir) {
    access = test::ReadFolderAccess(staging);
    for (const std::string& name : FilesIn(staging)) {
      ++tried;
      { std::ofstream(staging / name, std::ios::binary | std::ios::trunc) << "swapped bytes!"; }
      if (ReadBytes(staging / name) == "swapped bytes!") ++changed;
    }
    return real.MakeSureDirectoryPathExists(dir);
  };
  t.Run();

  EXPECT_EQ(tried, 1);
  // No account but the run's own (and the administrators) may write the folder.
  EXPECT_TRUE(access.read);
  EXPECT_TRUE(access.ownerTrusted) << access.shown;
  EXPECT_EQ(access.othersWriting, std::vector<std::string>()) << access.shown;
  if (test::IsWindowsBuild()) {
    // Windows (and Wine) refuse even the run's own account: the run holds each staged file
    // open sharing only reading until it is deleted, so the verified bytes are the ones
    // installed.
    EXPECT_EQ(changed, 0);
    EXPECT_EQ(ReadBytes(t.app.path() / "tool.txt"), "verified bytes");
  } else {
    // The host has no such lock: its folder alone keeps writers out, and what the run's own
    // account writes there is trusted like the program itself, which that account may change
    // as well. The change is installed; this line shows the limit, so that a change of it is
    // seen.
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(ReadBytes(t.app.path() / "tool.txt"), "swapped bytes!");
  }
  EXPECT_TRUE(t.VersionWritten());
  EXPECT_EQ(FilesIn(staging), std::vector<std::string>());
}

TEST(StagedRun, ATargetInUseIsReplacedAtTheNextRestartFromAKeptCopy) {
  struct Case {
    const char* name;
    BOOL registered;  // what MoveFileExA answers to the delayed rename
    const char* logLine;
    bool keptCopyStays;
  };
  const Case cases[] = {
      {"registered", TRUE, "\"Success: filecopy Tool.dll (in use: replaced at the next restart)\"",
       true},
      // The host, or a Windows that refuses the registration, keeps a failed copy.
      {"not registered", FALSE, "\"Error: filecopy Tool.dll\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagedRun t;
    t.Write("CopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\Tool.dll\r\n", {{"Tool.dll", "new dll"}},
            {"Tool.dll"});
    const std::string target = StagedRun::Below(t.app, "tool.dll");
    WriteBytes(t.app.path() / "tool.dll", "old dll");
    DriveKeepsAccessLists(true);  // as Windows' system drive: the install is a copy
    const Win32Api real = Api();
    // The copy onto the target fails as over a file held open by a running program; the error
    // is answered once, right after, and every other question goes to the system.
    bool sharingViolation = false;
    Api().GetLastError = [&]() -> DWORD {
      if (!sharingViolation) return real.GetLastError();
      sharingViolation = false;
      return ERROR_SHARING_VIOLATION;
    };
    Api().CopyFileA = [&](LPCSTR from, LPCSTR to, BOOL failIfExists) {
      // The run names the target as ExpandPath gives it: in lower case.
      if (Lower(to) == Lower(target)) {
        sharingViolation = true;
        return FALSE;
      }
      return real.CopyFileA(from, to, failIfExists);
    };
    struct Move {
      std::string from, to;
      DWORD flags;
    };
    std::vector<Move> moves;
    Api().MoveFileExA = [&](LPCSTR from, LPCSTR to, DWORD flags) {
      moves.push_back({from, to, flags});
      return c.registered;
    };
    t.Run();

    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(Lower(moves[0].to), Lower(target));
    EXPECT_EQ(moves[0].flags, DWORD{MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING});
    const std::string pending = t.state.str() + "\\ZarnUpdate\\Pending\\";
    EXPECT_EQ(moves[0].from.compare(0, pending.size(), pending), 0) << moves[0].from;
    std::error_code ec;
    EXPECT_EQ(test::fs::exists(FromProgram(moves[0].from), ec), c.keptCopyStays);
    if (c.keptCopyStays) {
      EXPECT_EQ(ReadBytes(FromProgram(moves[0].from)), "new dll");
    }
    EXPECT_EQ(ReadBytes(t.app.path() / "tool.dll"), "old dll");
    EXPECT_TRUE(Contains(t.Log(), c.logLine)) << t.Log();
    EXPECT_TRUE(t.VersionWritten());
    EXPECT_EQ(FilesIn(t.Staging()), std::vector<std::string>());
  }
}

TEST(StagedRun, LeftoversOfAKilledRunAreRemovedButNothingBelowThem) {
  StagedRun t;
  test::fs::create_directories(t.Staging() / "not ours");
  WriteBytes(t.Staging() / "0001.tmp", "half staged");
  WriteBytes(t.Staging() / "0007.tmp", "staged");
  WriteBytes(t.Staging() / "not ours" / "keep.txt", "a folder the run never makes");
  // An update without a list of hashes: the run stages nothing, and cleans all the same.
  WriteBytes(t.server.path() / "Tool.txt", "tool");
  WriteBytes(t.server.path() / "Update.ini",
             "[Update]\r\nUpdateVersion=2\r\nCopyFiles=1\r\nAppPath=" + t.app.str() +
                 "\r\n[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n");
  WriteBytes(t.windows.path() / "ZarnVersionApp.ini",
             "[Update]\r\nServerpath=" + t.server.str() + "\r\nClientversion=1\r\n");
  t.Run();

  EXPECT_EQ(FilesIn(t.Staging()), std::vector<std::string>{"not ours"});
  EXPECT_EQ(ReadBytes(t.Staging() / "not ours" / "keep.txt"), "a folder the run never makes");
  EXPECT_EQ(ReadBytes(t.app.path() / "tool.txt"), "tool");
}

TEST(StagedRun, ALinkWhereTheStagingFolderBelongsIsRefusedAndNotFollowed) {
  StagedRun t;
  ScopedTempDir elsewhere;
  WriteBytes(elsewhere.path() / "0001.tmp", "someone's file");
  test::fs::create_directories(t.state.path() / "ZarnUpdate");
  std::error_code ec;
  test::fs::create_directory_symlink(elsewhere.path(), t.Staging(), ec);
  if (ec && test::IsWindowsBuild()) {
    // Wine 8 implements no CreateSymbolicLink for a Windows program (Windows does, for an
    // administrator); the Wine build meets a link made on the Unix side in
    // SignedUpdates.stagingLink instead.
    GTEST_SKIP() << "Wine makes no link for a Windows program: " << ec.message();
  }
  ASSERT_FALSE(ec) << ec.message();
  t.Write("CopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n", {{"Tool.txt", "tool"}},
          {"Tool.txt"});
  t.Run();

  EXPECT_EQ(ReadBytes(elsewhere.path() / "0001.tmp"), "someone's file");
  EXPECT_EQ(FilesIn(elsewhere.path()), std::vector<std::string>{"0001.tmp"});
  EXPECT_FALSE(test::fs::exists(t.app.path() / "tool.txt", ec));
  EXPECT_FALSE(t.VersionWritten());
  EXPECT_TRUE(Contains(t.ErrorLog(), "the staging folder")) << t.ErrorLog();
  EXPECT_TRUE(Contains(t.ErrorLog(), "is a link")) << t.ErrorLog();
}

TEST(StagedRun, ARefusalGoesToTheErrorLogWhateverItsSwitchSaysAndToTheEventLog) {
  StagedRun t;
  // The error log switch is off ("1" is no switch value); the refusal is written all the same.
  t.Write(
      "NewFolders=1\r\nCopyFiles=2\r\n[NewFolder]\r\n1=%apppath%\\made\r\n"
      "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n2=%apppath%\\Kunden.csv\r\n",
      {{"Tool.txt", "tool"}, {"Kunden.csv", "a;b\r\n"}}, {"Tool.txt"},
      /*writeErrorLog=*/false);
  t.Run();

  std::error_code ec;
  EXPECT_FALSE(test::fs::exists(t.app.path() / "made", ec));
  EXPECT_FALSE(test::fs::exists(t.app.path() / "tool.txt", ec));
  EXPECT_FALSE(t.VersionWritten());
  const std::string log = t.ErrorLog();
  EXPECT_TRUE(Contains(log,
                       "\"Check Update\";\"ZarnVersionApp.ini\";\"Failed\";\"Error: update "
                       "not installed: Kunden.csv is not in Update.sha256\"\r\n"))
      << log;
  // One line after the header.
  std::size_t lines = 0;
  for (char ch : log) lines += ch == '\n';
  EXPECT_EQ(lines, 2u);
  EXPECT_EQ(t.Log(), "");
  EXPECT_EQ(t.sources, std::vector<std::string>{"ZarnUpdate"});
  ASSERT_EQ(t.events.size(), 1u);
  EXPECT_EQ(t.events[0].type, WORD{EVENTLOG_ERROR_TYPE});
  EXPECT_TRUE(Contains(t.events[0].text, "Kunden.csv is not in Update.sha256")) << t.events[0].text;
  EXPECT_TRUE(Contains(t.events[0].text, t.server.str())) << t.events[0].text;
  EXPECT_EQ(t.deregistered, 1);
}

// The counts of a descriptor that does not match its hash are anyone's: the entries they ask for
// are never listed (two thousand million of them would take the run's memory and its time).
TEST(StagedRun, ADescriptorChangedAfterItsHashAsksForNoEntries) {
  StagedRun t;
  t.Write("CopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n", {{"Tool.txt", "tool"}},
          {"Tool.txt"});
  WriteBytes(t.server.path() / "Update.ini",
             "[Update]\r\nUpdateVersion=2\r\nAppPath=" + t.app.str() +
                 "\r\nWriteErrorLogfile=on\r\nCopyFiles=2147483647\r\nExecuteFiles=2147483647\r\n"
                 "[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n");
  t.Run();

  EXPECT_FALSE(t.VersionWritten());
  EXPECT_TRUE(Contains(t.ErrorLog(), "Update.ini does not match Update.sha256")) << t.ErrorLog();
  std::error_code ec;
  EXPECT_FALSE(test::fs::exists(t.app.path() / "tool.txt", ec));
}

// A share writer changes a source while the run stages it: it ends early, or stops being
// readable half way, after its first chunk was handed to the hashing thread. Nothing is
// installed, the run does not hang on that chunk, and nothing stays staged.
TEST(StagedRun, ASourceThatChangesWhileStagedInstallsNothing) {
  struct Case {
    const char* name;
    BOOL secondRead;  // what the second read of Data.bin answers
    DWORD secondGot;
    const char* why;
  };
  const Case cases[] = {
      {"it ends early", TRUE, 0, "Data.bin is shorter than when the run found it"},
      {"it cannot be read on", FALSE, 0, "Data.bin could not be staged in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagedRun t;
    t.Write("CopyFiles=2\r\n[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n2=%apppath%\\Data.bin\r\n",
            {{"Tool.txt", "tool"}, {"Data.bin", std::string(3 * 1024 * 1024, 'd')}},
            {"Tool.txt", "Data.bin"});
    const Win32Api real = Api();
    const std::string source = t.server.str() + "\\Data.bin";
    HANDLE dataHandle = nullptr;
    int reads = 0;
    Api().CreateFileA = [&](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                            DWORD disposition, DWORD flags, HANDLE tmpl) {
      HANDLE handle = real.CreateFileA(name, access, share, sa, disposition, flags, tmpl);
      if (source == name) dataHandle = handle;
      return handle;
    };
    Api().ReadFile = [&](HANDLE file, LPVOID data, DWORD size, LPDWORD got, LPOVERLAPPED o) {
      if (file != dataHandle || ++reads != 2) return real.ReadFile(file, data, size, got, o);
      *got = c.secondGot;
      return c.secondRead;
    };
    t.Run();

    EXPECT_EQ(reads, 2);
    std::error_code ec;
    EXPECT_FALSE(test::fs::exists(t.app.path() / "tool.txt", ec));
    EXPECT_FALSE(test::fs::exists(t.app.path() / "data.bin", ec));
    EXPECT_FALSE(t.VersionWritten());
    EXPECT_TRUE(Contains(t.ErrorLog(), c.why)) << t.ErrorLog();
    EXPECT_EQ(FilesIn(t.Staging()), std::vector<std::string>());
  }
}

// The share gives each file's date, and a share writer may set any: none of them keeps the
// update from installing. A date the system cannot keep leaves the staging date.
TEST(StagedRun, AnyDateOfAShareFileStillInstallsIt) {
  struct Case {
    const char* name;
    FILETIME date;
  };
  const Case cases[] = {
      {"zero (1601)", {0, 0}},
      {"before 1970", {0, 0x019DB1DE}},  // 1969
      {"the largest there is", {0xFFFFFFFFu, 0xFFFFFFFFu}},
      {"the largest Windows keeps", {0xFFFFFFFFu, 0x7FFFFFFFu}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StagedRun t;
    t.Write("CopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\Tool.txt\r\n", {{"Tool.txt", "dated"}},
            {"Tool.txt"});
    const Win32Api real = Api();
    Api().GetFileInformationByHandle = [&](HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
      const BOOL ok = real.GetFileInformationByHandle(file, info);
      if (ok) info->ftLastWriteTime = c.date;
      return ok;
    };
    t.Run();

    EXPECT_EQ(ReadBytes(t.app.path() / "tool.txt"), "dated");
    EXPECT_TRUE(t.VersionWritten());
    EXPECT_EQ(t.ErrorLog(), "");
  }
}

TEST(StagedRun, TooLittleFreeSpaceInstallsNothing) {
  StagedRun t;
  t.Write("CopyFiles=1\r\n[CopyFiles]\r\n1=%apppath%\\Big.bin\r\n",
          {{"Big.bin", std::string(1000, 'b')}}, {"Big.bin"});
  Api().GetDiskFreeSpaceExA = [](LPCSTR, PULARGE_INTEGER free, PULARGE_INTEGER, PULARGE_INTEGER) {
    free->QuadPart = kStagingReserveBytes;  // the reserve alone, nothing for the files
    return TRUE;
  };
  t.Run();

  std::error_code ec;
  EXPECT_FALSE(test::fs::exists(t.app.path() / "big.bin", ec));
  EXPECT_FALSE(t.VersionWritten());
  EXPECT_TRUE(Contains(t.ErrorLog(), "too little free space")) << t.ErrorLog();
  EXPECT_EQ(FilesIn(t.Staging()), std::vector<std::string>());
}

}  // namespace
}  // namespace zarn
