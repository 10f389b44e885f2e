// The activity and error logs byte for byte: header on creation, nine quoted fields joined by
// ";", CR LF, the user's date and time, the names asked anew for every line, and the retries
// while another workstation holds the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

#include "log/activity_log.h"
#include "log/log_spool.h"
#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using test::ProgramPath;
using test::ReadBytes;
using test::ScopedTempDir;
using test::WriteBytes;

const std::string kLogHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"Description\"\r\n";
const std::string kErrorHeader =
    "\"DateTime\";\"ServerVersion\";\"ClientVersion\";\"Computer\";\"NetUser\";\"Action\";"
    "\"Parameters\";\"Result\";\"ErrorDescription\"\r\n";

SYSTEMTIME At(int year, int month, int day, int hour, int minute, int second, int ms = 0) {
  SYSTEMTIME t = {};
  t.wYear = static_cast<WORD>(year);
  t.wMonth = static_cast<WORD>(month);
  t.wDay = static_cast<WORD>(day);
  t.wHour = static_cast<WORD>(hour);
  t.wMinute = static_cast<WORD>(minute);
  t.wSecond = static_cast<WORD>(second);
  t.wMilliseconds = static_cast<WORD>(ms);
  return t;
}

// A German user locale and the names of user and computer, through the seam: the formats are
// asked with the arguments the log must use, or they answer nothing.
class GermanWorkstation {
 public:
  GermanWorkstation(std::string user, std::string computer) : user_(user), computer_(computer) {
    // The workstation's spool lies in a folder of the test's own.
    Api().SHGetFolderPathA = [this](HWND, int folder, HANDLE, DWORD, LPSTR path) -> HRESULT {
      if (folder != CSIDL_COMMON_APPDATA) return E_INVALIDARG;
      const std::string text = ProgramPath(commonData_.path());
      std::memcpy(path, text.c_str(), text.size() + 1);
      return S_OK;
    };
    Api().GetDateFormatA = [this](LCID locale, DWORD flags, const SYSTEMTIME* t, LPCSTR format,
                                  LPSTR buffer, int size) {
      ++dateCalls;
      if (locale != LOCALE_USER_DEFAULT || flags != DATE_SHORTDATE || format != nullptr) return 0;
      return Answer(buffer, size, "%02d.%02d.%04d", t->wDay, t->wMonth, t->wYear);
    };
    Api().GetTimeFormatA = [this](LCID locale, DWORD flags, const SYSTEMTIME* t, LPCSTR format,
                                  LPSTR buffer, int size) {
      ++timeCalls;
      if (locale != LOCALE_USER_DEFAULT || flags != 0 || format != nullptr) return 0;
      return Answer(buffer, size, "%02d:%02d:%02d", t->wHour, t->wMinute, t->wSecond);
    };
    Api().GetUserNameA = [this](LPSTR buffer, LPDWORD size) {
      ++userCalls;
      if (user_.empty()) return FALSE;  // the name is not available
      std::memcpy(buffer, user_.c_str(), user_.size() + 1);
      *size = static_cast<DWORD>(user_.size() + 1);
      return TRUE;
    };
    Api().GetComputerNameA = [this](LPSTR buffer, LPDWORD size) {
      ++computerCalls;
      if (computer_.empty()) return FALSE;
      std::memcpy(buffer, computer_.c_str(), computer_.size() + 1);
      *size = static_cast<DWORD>(computer_.size());
      return TRUE;
    };
  }
  void Rename(std::string user, std::string computer) {
    user_ = user;
    computer_ = computer;
  }
  int dateCalls = 0;
  int timeCalls = 0;
  int userCalls = 0;
  int computerCalls = 0;
  // Where this workstation keeps the lines its logs did not take.
  test::fs::path SpoolFolder() const { return commonData_.path() / "ZarnUpdate" / "LogSpool"; }

 private:
  static int Answer(LPSTR buffer, int size, const char* format, int a, int b, int c) {
    char text[64];
    const int n = std::snprintf(text, sizeof text, format, a, b, c);
    if (n + 1 > size) return 0;
    std::memcpy(buffer, text, static_cast<std::size_t>(n) + 1);
    return n + 1;
  }
  ScopedApiOverride restore_;
  ScopedTempDir commonData_;
  std::string user_;
  std::string computer_;
};

// Marks the log file with the given attribute in what its open handle reports, whatever the
// file system can hold: the host has no hidden or system attribute for a name without a leading
// dot, and Wine keeps DOS attributes only where the file system takes extended attributes.
void ReportLogsWithAttribute(DWORD attribute) {
  const auto info = Api().GetFileInformationByHandle;
  Api().GetFileInformationByHandle = [info, attribute](HANDLE file,
                                                       LPBY_HANDLE_FILE_INFORMATION data) {
    const BOOL ok = info(file, data);
    if (ok) data->dwFileAttributes |= attribute;
    return ok;
  };
}

const std::string kRecord =
    "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n";

// The spools of a workstation, each as read back.
std::vector<SpoolContents> Spools(const GermanWorkstation& station) {
  std::vector<SpoolContents> spools;
  std::error_code ec;
  for (const auto& entry : test::fs::directory_iterator(station.SpoolFolder(), ec)) {
    if (entry.path().extension() == ".spool") spools.push_back(ParseSpool(ReadBytes(entry.path())));
  }
  return spools;
}

TEST(WriteLog, WritesTheFileByteForByte) {
  enum class Existing { kNone, kEmpty, kHidden, kSystem, kWithLine };
  struct Case {
    const char* name;
    bool errorLog;
    Existing existing;
    const char* user;
    const char* computer;
    SYSTEMTIME time;
    const char* description;
    const char* action;
    const char* result;
    const char* parameters;
    std::int32_t server;
    std::int32_t client;
    std::string expected;
  };
  const std::string kOldLine = "\"old\";\"line\"\r\n";
  const Case cases[] = {
      {"new activity log: header, then the record", false, Existing::kNone, "mueller", "PC042",
       At(2005, 12, 24, 17, 5, 9), "Success: filecopy Tool.exe", "File Copy", "OK",
       "c:\\programme\\tool\\tool.exe", 42, 41,
       kLogHeader + "\"24.12.2005 17:05:09\";\"42\";\"41\";\"PC042\";\"mueller\";\"File Copy\";"
                    "\"c:\\programme\\tool\\tool.exe\";\"OK\";\"Success: filecopy Tool.exe\"\r\n"},
      {"new error log: its own last column", true, Existing::kNone, "mueller", "PC042",
       At(2005, 12, 24, 17, 5, 9), "Error: filecopy Tool.exe", "File Copy", "Failed",
       "c:\\tool.exe", 42, 41,
       kErrorHeader + "\"24.12.2005 17:05:09\";\"42\";\"41\";\"PC042\";\"mueller\";\"File Copy\";"
                      "\"c:\\tool.exe\";\"Failed\";\"Error: filecopy Tool.exe\"\r\n"},
      {"existing zero-byte file: no header", false, Existing::kEmpty, "u", "C",
       At(2006, 1, 2, 3, 4, 5), "d", "a", "r", "p", 2, 1,
       "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n"},
      {"existing file with lines: appended after them", false, Existing::kWithLine, "u", "C",
       At(2006, 1, 2, 3, 4, 5), "d", "a", "r", "p", 2, 1,
       kOldLine + "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n"},
      {"hidden file is not seen: a second header", false, Existing::kHidden, "u", "C",
       At(2006, 1, 2, 3, 4, 5), "d", "a", "r", "p", 2, 1,
       kOldLine + kLogHeader +
           "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n"},
      {"system file is not seen: a second header", true, Existing::kSystem, "u", "C",
       At(2006, 1, 2, 3, 4, 5), "d", "a", "r", "p", 2, 1,
       kOldLine + kErrorHeader +
           "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n"},
      {"names not available: two quotes side by side", false, Existing::kEmpty, "", "",
       At(2006, 1, 2, 3, 4, 5), "d", "a", "r", "p", 2, 1,
       "\"02.01.2006 03:04:05\";\"2\";\"1\";\"\";\"\";\"a\";\"p\";\"r\";\"d\"\r\n"},
      {"negative versions keep their sign", false, Existing::kEmpty, "u", "C",
       At(2006, 1, 2, 3, 4, 5), "d", "a", "r", "p", -5, -2147483647 - 1,
       "\"02.01.2006 03:04:05\";\"-5\";\"-2147483648\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n"},
      {"midnight: the date alone", false, Existing::kEmpty, "u", "C", At(2005, 12, 24, 0, 0, 0),
       "d", "a", "r", "p", 0, 0,
       "\"24.12.2005\";\"0\";\"0\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n"},
      {"midnight and some milliseconds: still the date alone", false, Existing::kEmpty, "u", "C",
       At(2005, 12, 24, 0, 0, 0, 500), "d", "a", "r", "p", 0, 0,
       "\"24.12.2005\";\"0\";\"0\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n"},
      {"one second past midnight: date and time", false, Existing::kEmpty, "u", "C",
       At(2005, 12, 24, 0, 0, 1), "d", "a", "r", "p", 0, 0,
       "\"24.12.2005 00:00:01\";\"0\";\"0\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n"},
      {"quotes and semicolons written unchanged", false, Existing::kEmpty, "u", "C",
       At(2006, 1, 2, 3, 4, 5), "say \"hi\"; bye", "a;b", "\"", "x\";\"y", 1, 1,
       "\"02.01.2006 03:04:05\";\"1\";\"1\";\"C\";\"u\";\"a;b\";\"x\";\"y\";\"\"\";"
       "\"say \"hi\"; bye\"\r\n"},
      {"empty texts give empty fields", false, Existing::kEmpty, "u", "C", At(2006, 1, 2, 3, 4, 5),
       "", "", "", "", 1, 1,
       "\"02.01.2006 03:04:05\";\"1\";\"1\";\"C\";\"u\";\"\";\"\";\"\";\"\"\r\n"},
      {"ANSI bytes written as they are", false, Existing::kEmpty, "j\xF6rg", "B\xDCRO",
       At(2006, 1, 2, 3, 4, 5),
       "Gr\xFC\xDF"
       "e",
       "\x80", "r", "\xE4", 1, 1,
       "\"02.01.2006 03:04:05\";\"1\";\"1\";\"B\xDCRO\";\"j\xF6rg\";\"\x80\";\"\xE4\";\"r\";"
       "\"Gr\xFC\xDF"
       "e\"\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    const auto file = tmp.path() / (c.errorLog ? "ErrorLog.txt" : "LogFile.txt");
    GermanWorkstation station(c.user, c.computer);
    LogRun run;
    switch (c.existing) {
      case Existing::kNone:
        break;
      case Existing::kEmpty:
        WriteBytes(file, "");
        break;
      case Existing::kWithLine:
        WriteBytes(file, kOldLine);
        break;
      case Existing::kHidden:
        WriteBytes(file, kOldLine);
        ReportLogsWithAttribute(FILE_ATTRIBUTE_HIDDEN);
        break;
      case Existing::kSystem:
        WriteBytes(file, kOldLine);
        ReportLogsWithAttribute(FILE_ATTRIBUTE_SYSTEM);
        break;
    }
    const std::string folder = ProgramPath(tmp.path());
    if (c.errorLog) {
      WriteErrorLog(run, c.description, c.action, c.result, c.time, folder, c.parameters, c.server,
                    c.client);
    } else {
      WriteLog(run, c.description, c.action, c.result, c.time, folder, c.parameters, c.server,
               c.client);
    }
    EXPECT_EQ(ReadBytes(file), c.expected);
    // The other log is left alone.
    EXPECT_FALSE(test::fs::exists(tmp.path() / (c.errorLog ? "LogFile.txt" : "ErrorLog.txt")));
  }
}

// The same through the file system itself. The Windows build sets the attribute with attrib.exe
// (Wine keeps DOS attributes in an extended attribute of the file). The host marks only names
// that start with "." hidden, so there a log is always seen, even in a folder whose name starts
// with a dot.
TEST(WriteLog, HiddenOrSystemLogOnDiskGetsASecondHeader) {
  struct Case {
    const char* name;
    const char* folder;
    const char* attribute;  // for attrib.exe
    bool secondHeader;
  };
  const std::vector<Case> cases =
      test::IsWindowsBuild() ? std::vector<Case>{{"hidden", "upd", "+h", true},
                                                 {"system", "upd", "+s", true},
                                                 {"read-only is still seen", "upd", "+r", false}}
                             : std::vector<Case>{{"folder starting with a dot", ".upd", "", false}};
  const std::string record =
      "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    GermanWorkstation station("u", "C");
    LogRun run;
    const auto file = tmp.path() / c.folder / "LogFile.txt";
    WriteBytes(file, kLogHeader);
    if (*c.attribute) {
      ASSERT_EQ(test::RunProgram("C:\\windows\\system32\\attrib.exe",
                                 {c.attribute, ProgramPath(file)}, {}, 30000)
                    .exitCode,
                0);
    }

    WriteLog(run, "d", "a", "r", At(2006, 1, 2, 3, 4, 5), ProgramPath(tmp.path() / c.folder), "p",
             2, 1);

    EXPECT_EQ(ReadBytes(file), kLogHeader + (c.secondHeader ? kLogHeader : "") + record);
  }
}

TEST(WriteLog, AsksUserAndComputerAnewForEveryLine) {
  ScopedTempDir tmp;
  GermanWorkstation station("erster", "PC1");
  LogRun run;
  const SYSTEMTIME t = At(2006, 1, 2, 3, 4, 5);
  WriteLog(run, "d", "a", "r", t, ProgramPath(tmp.path()), "p", 2, 1);
  station.Rename("zweiter", "PC2");
  WriteLog(run, "d", "a", "r", t, ProgramPath(tmp.path()), "p", 2, 1);

  EXPECT_EQ(
      ReadBytes(tmp.path() / "LogFile.txt"),
      kLogHeader +
          "\"02.01.2006 03:04:05\";\"2\";\"1\";\"PC1\";\"erster\";\"a\";\"p\";\"r\";\"d\"\r\n"
          "\"02.01.2006 03:04:05\";\"2\";\"1\";\"PC2\";\"zweiter\";\"a\";\"p\";\"r\";\"d\"\r\n");
  EXPECT_EQ(station.userCalls, 2);
  EXPECT_EQ(station.computerCalls, 2);
}

// The folder text is used as handed in, with "\LogFile.txt" after it: no separator is added or
// removed. A folder or a log that cannot be written keeps the line in the workstation's spool,
// quietly, and the call returns.
TEST(WriteLog, PathIsTheFolderTextAndFailuresAreSpooled) {
  struct Case {
    const char* name;
    const char* folderBelowTmp;  // what is handed in, below the temporary folder
    const char* makeDirectory;   // a folder made first, or ""
    const char* expectedFile;    // where the line lands, or "" for nowhere
  };
  const Case cases[] = {
      {"folder with a trailing backslash gets a doubled one", "upd\\", "upd", "upd/LogFile.txt"},
      {"folder that does not exist", "absent", "", ""},
      {"a folder named like the log file", "upd", "upd/LogFile.txt", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    GermanWorkstation station("u", "C");
    LogRun run;
    if (*c.makeDirectory) test::fs::create_directories(tmp.path() / c.makeDirectory);
    std::vector<std::string> paths;
    const auto create = Api().CreateFileA;
    const std::string spoolFolder = ProgramPath(station.SpoolFolder().parent_path().parent_path());
    Api().CreateFileA = [&paths, create, spoolFolder](LPCSTR name, DWORD access, DWORD share,
                                                      LPSECURITY_ATTRIBUTES sa, DWORD disposition,
                                                      DWORD flags, HANDLE templ) {
      if (std::string(name).rfind(spoolFolder, 0) != 0) paths.push_back(name);
      return create(name, access, share, sa, disposition, flags, templ);
    };

    WriteLog(run, "d", "a", "r", At(2006, 1, 2, 3, 4, 5),
             ProgramPath(tmp.path()) + "\\" + c.folderBelowTmp, "p", 2, 1);

    const std::string expectedPath =
        ProgramPath(tmp.path()) + "\\" + c.folderBelowTmp + "\\LogFile.txt";
    ASSERT_FALSE(paths.empty());
    for (const std::string& p : paths) EXPECT_EQ(p, expectedPath);
    const std::vector<SpoolContents> spools = Spools(station);
    if (*c.expectedFile) {
      EXPECT_EQ(ReadBytes(tmp.path() / c.expectedFile), kLogHeader + kRecord);
      EXPECT_TRUE(spools.empty());
    } else {
      EXPECT_FALSE(test::fs::exists(tmp.path() / "absent"));
      EXPECT_FALSE(test::fs::is_regular_file(tmp.path() / "upd" / "LogFile.txt"));
      ASSERT_EQ(spools.size(), 1u);
      EXPECT_TRUE(spools[0].valid);
      EXPECT_EQ(spools[0].logPath, expectedPath);
      EXPECT_EQ(spools[0].header, kLogHeader);
      EXPECT_EQ(spools[0].records, std::vector<std::string>{kRecord});
    }
  }
}

// Another workstation that holds the file makes the open fail with a sharing violation: the
// open is retried every 100 ms for 800 ms, then the line goes to the spool. Other
// failures are not retried.
TEST(WriteLog, RetriesWhileAnotherWorkstationHoldsTheFile) {
  struct Case {
    const char* name;
    int failures;  // opens that fail before the real one is made
    DWORD error;   // the error of a failed open
    int opens;     // attempts made in all
    int pauses;    // pauses of 100 ms
    bool written;  // else spooled
  };
  const Case cases[] = {
      {"held for three attempts", 3, ERROR_SHARING_VIOLATION, 4, 3, true},
      {"held for eight attempts", 8, ERROR_SHARING_VIOLATION, 9, 8, true},
      {"held for good: spooled after 800 ms of pauses", 1000, ERROR_SHARING_VIOLATION, 9, 8, false},
      {"access denied: once more append-only, then spooled", 1000, ERROR_ACCESS_DENIED, 2, 0,
       false},
      {"folder gone: spooled at once", 1000, ERROR_PATH_NOT_FOUND, 1, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    GermanWorkstation station("u", "C");
    LogRun run;
    WriteBytes(tmp.path() / "LogFile.txt", "");  // no header
    const std::string logPath = ProgramPath(tmp.path()) + "\\LogFile.txt";
    int opens = 0;
    std::vector<DWORD> pauses;
    DWORD lastError = ERROR_SUCCESS;
    const auto create = Api().CreateFileA;
    Api().CreateFileA = [&, create](LPCSTR name, DWORD access, DWORD share,
                                    LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                                    HANDLE templ) {
      if (name != logPath) {
        HANDLE h = create(name, access, share, sa, disposition, flags, templ);
        lastError = PlatformApi().GetLastError();
        return h;
      }
      if (opens++ < c.failures) {
        lastError = c.error;
        return INVALID_HANDLE_VALUE;
      }
      // Append-only (no FILE_WRITE_DATA); read access (FILE_READ_DATA, 1) for the lock, the
      // attributes (FILE_READ_ATTRIBUTES, 0x80) for the header rule.
      EXPECT_EQ(access, static_cast<DWORD>(FILE_APPEND_DATA | 0x0001 | 0x0080));
      EXPECT_EQ(share, static_cast<DWORD>(FILE_SHARE_READ | FILE_SHARE_WRITE));
      EXPECT_EQ(disposition, static_cast<DWORD>(OPEN_ALWAYS));
      HANDLE h = create(name, access, share, sa, disposition, flags, templ);
      lastError = ERROR_ALREADY_EXISTS;
      return h;
    };
    Api().GetLastError = [&lastError]() { return lastError; };
    Api().Sleep = [&pauses](DWORD ms) { pauses.push_back(ms); };

    WriteLog(run, "d", "a", "r", At(2006, 1, 2, 3, 4, 5), ProgramPath(tmp.path()), "p", 2, 1);

    EXPECT_EQ(opens, c.opens);
    EXPECT_EQ(pauses, std::vector<DWORD>(static_cast<std::size_t>(c.pauses), 100));
    EXPECT_EQ(ReadBytes(tmp.path() / "LogFile.txt"), c.written ? kRecord : "");
    const std::vector<SpoolContents> spools = Spools(station);
    if (c.written) {
      EXPECT_TRUE(spools.empty());
    } else {
      ASSERT_EQ(spools.size(), 1u);
      EXPECT_EQ(spools[0].logPath, logPath);
      EXPECT_EQ(spools[0].records, std::vector<std::string>{kRecord});
    }
  }
}

// A share that grants writing but not reading refuses the open with read access; the line
// then goes in append-only, without a turn. Shown through the seam: root is never refused.
TEST(WriteLog, WriteOnlyShareStillTakesTheLine) {
  ScopedTempDir tmp;
  GermanWorkstation station("u", "C");
  LogRun run;
  WriteBytes(tmp.path() / "LogFile.txt", "");
  std::vector<DWORD> accesses;
  DWORD lastError = ERROR_SUCCESS;
  const auto create = Api().CreateFileA;
  Api().CreateFileA = [&, create](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                  DWORD disposition, DWORD flags, HANDLE templ) {
    accesses.push_back(access);
    if (access & 0x0001) {  // FILE_READ_DATA
      lastError = ERROR_ACCESS_DENIED;
      return INVALID_HANDLE_VALUE;
    }
    HANDLE h = create(name, access, share, sa, disposition, flags, templ);
    lastError = ERROR_ALREADY_EXISTS;  // the file is there: no header
    return h;
  };
  Api().GetLastError = [&lastError]() { return lastError; };
  int locks = 0;
  Api().LockFile = [&](HANDLE, DWORD, DWORD, DWORD, DWORD) {
    ++locks;
    lastError = ERROR_ACCESS_DENIED;  // as Windows refuses a lock to an append-only handle
    return FALSE;
  };

  WriteLog(run, "d", "a", "r", At(2006, 1, 2, 3, 4, 5), ProgramPath(tmp.path()), "p", 2, 1);

  EXPECT_EQ(accesses, (std::vector<DWORD>{FILE_APPEND_DATA | 0x0001 | 0x0080, FILE_APPEND_DATA}));
  EXPECT_EQ(locks, 1);
  EXPECT_EQ(ReadBytes(tmp.path() / "LogFile.txt"),
            "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n");
}

// Appenders take turns on a lock byte far past the end of the file, around the one write. A
// turn that does not come within 800 ms (10 ms pauses) does not cost the line.
TEST(WriteLog, WritesItsLineInItsTurnOnTheLockByte) {
  struct Case {
    const char* name;
    int refusals;  // LockFile calls refused with a lock violation first
    DWORD error;   // the error of a refused call
    int locks;     // LockFile calls in all
    int pauses;    // pauses of 10 ms
    bool unlocked;
  };
  const Case cases[] = {
      {"free at once", 0, 0, 1, 0, true},
      {"held by another appender for five tries", 5, 33 /* ERROR_LOCK_VIOLATION */, 6, 5, true},
      {"held for good: written after 800 ms of pauses", 100000, 33, 81, 80, false},
      {"no locks on this file system: written at once", 100000, 1 /* ERROR_INVALID_FUNCTION */, 1,
       0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    GermanWorkstation station("u", "C");
    LogRun run;
    WriteBytes(tmp.path() / "LogFile.txt", "");
    std::vector<std::string> events;
    std::vector<DWORD> pauses;
    int locks = 0;
    DWORD lastError = ERROR_SUCCESS;
    const auto lock = Api().LockFile;
    Api().LockFile = [&, lock](HANDLE f, DWORD offLow, DWORD offHigh, DWORD lenLow, DWORD lenHigh) {
      EXPECT_EQ(offLow, 0xFFFFFFFEu);
      EXPECT_EQ(offHigh, 0u);
      EXPECT_EQ(lenLow, 1u);
      EXPECT_EQ(lenHigh, 0u);
      if (locks++ < c.refusals) {
        lastError = c.error;
        return FALSE;
      }
      events.push_back("lock");
      return lock(f, offLow, offHigh, lenLow, lenHigh);
    };
    const auto unlock = Api().UnlockFile;
    Api().UnlockFile = [&, unlock](HANDLE f, DWORD offLow, DWORD offHigh, DWORD lenLow,
                                   DWORD lenHigh) {
      events.push_back("unlock");
      return unlock(f, offLow, offHigh, lenLow, lenHigh);
    };
    const auto write = Api().WriteFile;
    Api().WriteFile = [&, write](HANDLE f, LPCVOID data, DWORD size, LPDWORD written,
                                 LPOVERLAPPED overlapped) {
      events.push_back("write");
      return write(f, data, size, written, overlapped);
    };
    // The refusals' error, else the platform's own (the open's "already exists").
    const auto lastErrorOf = Api().GetLastError;
    Api().GetLastError = [&lastError, lastErrorOf]() {
      return lastError != ERROR_SUCCESS ? lastError : lastErrorOf();
    };
    Api().Sleep = [&pauses](DWORD ms) { pauses.push_back(ms); };

    WriteLog(run, "d", "a", "r", At(2006, 1, 2, 3, 4, 5), ProgramPath(tmp.path()), "p", 2, 1);

    EXPECT_EQ(locks, c.locks);
    EXPECT_EQ(pauses, std::vector<DWORD>(static_cast<std::size_t>(c.pauses), 10));
    const std::vector<std::string> turnTaken = {"lock", "write", "unlock"};
    const std::vector<std::string> noTurn = {"write"};
    EXPECT_EQ(events, c.unlocked ? turnTaken : noTurn);
    EXPECT_EQ(ReadBytes(tmp.path() / "LogFile.txt"),
              "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"d\"\r\n");
  }
}

// What the turns rest on: a second handle of the same file is refused the byte while the first
// holds it, at once and with ERROR_LOCK_VIOLATION, and gets it once it is given back.
TEST(WriteLog, LockByteIsRefusedToASecondHandleUntilGivenBack) {
  ScopedTempDir tmp;
  const std::string file = ProgramPath(tmp.path()) + "\\LogFile.txt";
  auto open = [&file]() {
    return Api().CreateFileA(file.c_str(), FILE_APPEND_DATA | 0x0001,
                             FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE first = open();
  HANDLE second = open();
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  ASSERT_NE(second, INVALID_HANDLE_VALUE);
  struct Step {
    const char* name;
    HANDLE handle;
    bool lock;  // false: unlock
    BOOL result;
    DWORD error;
  };
  const Step steps[] = {
      {"first takes the byte", first, true, TRUE, 0},
      {"second is refused", second, true, FALSE, 33},
      {"first gives it back", first, false, TRUE, 0},
      {"second takes it", second, true, TRUE, 0},
      {"first is refused now", first, true, FALSE, 33},
      {"second gives it back", second, false, TRUE, 0},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const BOOL result = step.lock ? Api().LockFile(step.handle, 0xFFFFFFFEu, 0, 1, 0)
                                  : Api().UnlockFile(step.handle, 0xFFFFFFFEu, 0, 1, 0);
    EXPECT_EQ(result, step.result);
    if (!result) {
      EXPECT_EQ(Api().GetLastError(), step.error);
    }
  }
  // The lock byte lies far past the text: the file's appends go on meanwhile.
  ASSERT_TRUE(Api().LockFile(first, 0xFFFFFFFEu, 0, 1, 0));
  DWORD written = 0;
  EXPECT_TRUE(Api().WriteFile(second, "line\r\n", 6, &written, nullptr));
  EXPECT_EQ(written, 6u);
  Api().UnlockFile(first, 0xFFFFFFFEu, 0, 1, 0);
  Api().CloseHandle(first);
  Api().CloseHandle(second);
  EXPECT_EQ(ReadBytes(tmp.path() / "LogFile.txt"), "line\r\n");
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

using test::ProgramPath;
using test::ReadBytes;
using test::ScopedTempDir;
using test::WriteBytes;

std::string RecordOf(const std::string& description) {
  return "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"" + description +
         "\"\r\n";
}

// Each line is one open of the log file, header or not: the header is decided from the handle.
// Counted through the seam; the bytes are those of the header rule.
TEST(WriteLog, EveryLineIsOneOpenOfTheLog) {
  enum class Existing { kNone, kEmpty, kWithLine, kHidden };
  struct Case {
    const char* name;
    Existing existing;
    std::string before;  // the file's bytes before, when it exists
    std::string expectedStart;
  };
  const Case cases[] = {
      {"no file: header once", Existing::kNone, "", kLogHeader},
      {"empty file: no header", Existing::kEmpty, "", ""},
      {"file with a line", Existing::kWithLine, "\"old\"\r\n", "\"old\"\r\n"},
      {"hidden file: a header before the first line only", Existing::kHidden, "\"old\"\r\n",
       "\"old\"\r\n" + kLogHeader},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    GermanWorkstation station("u", "C");
    LogRun run;
    const auto file = tmp.path() / "LogFile.txt";
    if (c.existing != Existing::kNone) WriteBytes(file, c.before);
    const std::string logPath = ProgramPath(tmp.path()) + "\\LogFile.txt";
    int opens = 0;
    int looks = 0;
    const auto create = Api().CreateFileA;
    Api().CreateFileA = [&, create](LPCSTR name, DWORD access, DWORD share,
                                    LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                                    HANDLE templ) {
      if (name == logPath) ++opens;
      return create(name, access, share, sa, disposition, flags, templ);
    };
    const auto find = Api().FindFirstFileA;
    Api().FindFirstFileA = [&, find](LPCSTR pattern, LPWIN32_FIND_DATAA data) {
      if (pattern == logPath) ++looks;
      return find(pattern, data);
    };
    // Hidden only until the first line is in: the file the header rule does not see.
    bool hidden = c.existing == Existing::kHidden;
    const auto info = Api().GetFileInformationByHandle;
    Api().GetFileInformationByHandle = [&, info](HANDLE f, LPBY_HANDLE_FILE_INFORMATION data) {
      const BOOL ok = info(f, data);
      if (ok && hidden) data->dwFileAttributes |= FILE_ATTRIBUTE_HIDDEN;
      return ok;
    };

    for (const char* d : {"one", "two", "three"}) {
      WriteLog(run, d, "a", "r", At(2006, 1, 2, 3, 4, 5), ProgramPath(tmp.path()), "p", 2, 1);
      hidden = false;
    }

    EXPECT_EQ(opens, 3);
    EXPECT_EQ(looks, 0);
    EXPECT_EQ(ReadBytes(file),
              c.expectedStart + RecordOf("one") + RecordOf("two") + RecordOf("three"));
  }
}

// A log held for good (Excel's way: the open meets a sharing violation) costs the run one second
// once: the first line waits, gives up and goes to the spool; the later lines of the run go
// there without an open or a pause. The next run, the holder gone, delivers them in order before
// its own line, and the spool is gone.
TEST(WriteLog, HeldLogCostsTheRunOneSecondOnceAndTheNextRunDeliversItsLines) {
  struct Case {
    const char* name;
    bool logExists;
  };
  const Case cases[] = {{"existing log", true},
                        {"no log yet: the header comes on delivery", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    GermanWorkstation station("u", "C");
    const auto file = tmp.path() / "LogFile.txt";
    if (c.logExists) WriteBytes(file, kLogHeader);
    const std::string logPath = ProgramPath(tmp.path()) + "\\LogFile.txt";
    const std::string folder = ProgramPath(tmp.path());
    {
      ScopedApiOverride holder;
      int opens = 0;
      DWORD pausedMs = 0;
      DWORD lastError = ERROR_SUCCESS;
      const auto create = Api().CreateFileA;
      Api().CreateFileA = [&, create](LPCSTR name, DWORD access, DWORD share,
                                      LPSECURITY_ATTRIBUTES sa, DWORD disposition, DWORD flags,
                                      HANDLE templ) {
        if (name == logPath) {
          ++opens;
          lastError = ERROR_SHARING_VIOLATION;
          return INVALID_HANDLE_VALUE;
        }
        lastError = ERROR_SUCCESS;
        HANDLE h = create(name, access, share, sa, disposition, flags, templ);
        lastError = PlatformApi().GetLastError();
        return h;
      };
      const auto lastErrorOf = Api().GetLastError;
      Api().GetLastError = [&]() { return lastError != ERROR_SUCCESS ? lastError : lastErrorOf(); };
      Api().Sleep = [&pausedMs](DWORD ms) { pausedMs += ms; };

      LogRun run;
      DeliverSpooledLogLines(run, {folder});
      for (const char* d : {"one", "two", "three"}) {
        WriteLog(run, d, "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
      }
      EXPECT_EQ(opens, 9);
      EXPECT_EQ(pausedMs, 800u);
    }
    EXPECT_EQ(test::fs::exists(file) ? ReadBytes(file) : "", c.logExists ? kLogHeader : "");
    const std::vector<SpoolContents> spools = Spools(station);
    ASSERT_EQ(spools.size(), 1u);
    EXPECT_EQ(spools[0].records,
              (std::vector<std::string>{RecordOf("one"), RecordOf("two"), RecordOf("three")}));

    LogRun next;
    DeliverSpooledLogLines(next, {folder});
    WriteLog(next, "four", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
    EXPECT_EQ(ReadBytes(file), kLogHeader + RecordOf("one") + RecordOf("two") + RecordOf("three") +
                                   RecordOf("four"));
    EXPECT_TRUE(Spools(station).empty());
  }
}

// A spreadsheet that holds both logs of the folder costs the run one budget, not one per log:
// the activity log spends it and the error log's line goes to the spool without a pause.
TEST(WriteLog, BothLogsHeldShareTheRunsOneBudget) {
  ScopedTempDir tmp;
  GermanWorkstation station("u", "C");
  const std::string folder = ProgramPath(tmp.path());
  DWORD pausedMs = 0;
  DWORD lastError = ERROR_SUCCESS;
  const auto create = Api().CreateFileA;
  Api().CreateFileA = [&, create](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                  DWORD disposition, DWORD flags, HANDLE templ) {
    const std::string text = name;
    if (text == folder + "\\LogFile.txt" || text == folder + "\\ErrorLog.txt") {
      lastError = ERROR_SHARING_VIOLATION;
      return INVALID_HANDLE_VALUE;
    }
    lastError = ERROR_SUCCESS;
    HANDLE h = create(name, access, share, sa, disposition, flags, templ);
    lastError = PlatformApi().GetLastError();
    return h;
  };
  const auto lastErrorOf = Api().GetLastError;
  Api().GetLastError = [&]() { return lastError != ERROR_SUCCESS ? lastError : lastErrorOf(); };
  Api().Sleep = [&pausedMs](DWORD ms) { pausedMs += ms; };

  LogRun run;
  WriteLog(run, "one", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
  WriteErrorLog(run, "one", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
  WriteLog(run, "two", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);

  EXPECT_EQ(pausedMs, 800u);
  EXPECT_EQ(Spools(station).size(), 2u);
}

// A reader that locks the whole file keeps the turn from everyone: the first line of the run
// waits about one second for it and is written without it; the later lines of the run ask once
// and do not wait again. Before, every line waited its full two seconds.
TEST(WriteLog, TurnThatDidNotComeIsNotWaitedForAgainInTheRun) {
  ScopedTempDir tmp;
  GermanWorkstation station("u", "C");
  LogRun run;
  WriteBytes(tmp.path() / "LogFile.txt", kLogHeader);
  std::vector<int> locksPerLine;
  DWORD pausedMs = 0;
  DWORD lastError = ERROR_SUCCESS;
  Api().LockFile = [&](HANDLE, DWORD, DWORD, DWORD, DWORD) {
    ++locksPerLine.back();
    lastError = 33;  // ERROR_LOCK_VIOLATION
    return FALSE;
  };
  const auto create = Api().CreateFileA;
  Api().CreateFileA = [&, create](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                  DWORD disposition, DWORD flags, HANDLE templ) {
    lastError = ERROR_SUCCESS;
    return create(name, access, share, sa, disposition, flags, templ);
  };
  const auto lastErrorOf = Api().GetLastError;
  Api().GetLastError = [&]() { return lastError != ERROR_SUCCESS ? lastError : lastErrorOf(); };
  Api().Sleep = [&pausedMs](DWORD ms) { pausedMs += ms; };

  for (const char* d : {"one", "two", "three"}) {
    locksPerLine.push_back(0);
    WriteLog(run, d, "a", "r", At(2006, 1, 2, 3, 4, 5), ProgramPath(tmp.path()), "p", 2, 1);
  }

  EXPECT_EQ(locksPerLine, (std::vector<int>{81, 1, 1}));
  EXPECT_EQ(pausedMs, 800u);
  EXPECT_EQ(ReadBytes(tmp.path() / "LogFile.txt"),
            kLogHeader + RecordOf("one") + RecordOf("two") + RecordOf("three"));
}

// The update folder goes away in the middle of a run (a share that drops) and comes back: the
// lines made meanwhile are delivered by the next run, in order, before its own. Real folders.
TEST(WriteLog, UnreachableFolderThenReachableAgainLosesNoLine) {
  ScopedTempDir tmp;
  GermanWorkstation station("u", "C");
  const auto server = tmp.path() / "server";
  const auto away = tmp.path() / "away";
  test::fs::create_directories(server);
  const std::string folder = ProgramPath(server);
  {
    LogRun run;
    DeliverSpooledLogLines(run, {folder});
    WriteLog(run, "one", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
    test::fs::rename(server, away);
    WriteLog(run, "two", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
    WriteErrorLog(run, "err", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
    test::fs::rename(away, server);
    // Given up once in this run: the log's later lines wait for the next run.
    WriteLog(run, "three", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
  }
  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), kLogHeader + RecordOf("one"));
  EXPECT_EQ(Spools(station).size(), 2u);
  {
    LogRun run;
    DeliverSpooledLogLines(run, {folder});
    WriteLog(run, "four", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
  }
  EXPECT_EQ(ReadBytes(server / "LogFile.txt"),
            kLogHeader + RecordOf("one") + RecordOf("two") + RecordOf("three") + RecordOf("four"));
  EXPECT_EQ(ReadBytes(server / "ErrorLog.txt"), kErrorHeader + RecordOf("err"));
  EXPECT_TRUE(Spools(station).empty());
}

}  // namespace
}  // namespace zarn

namespace zarn {
namespace {

using test::ProgramPath;
using test::ReadBytes;
using test::ScopedTempDir;
using test::WriteBytes;

std::string Numbered(int n) {
  return "\"02.01.2006 03:04:05\";\"2\";\"1\";\"C\";\"u\";\"a\";\"p\";\"r\";\"line " +
         std::to_string(n) + " " + std::string(180, 'x') + "\"\r\n";
}

// The one spool file of a workstation.
test::fs::path OnlySpoolFile(const GermanWorkstation& station) {
  std::vector<test::fs::path> files;
  std::error_code ec;
  for (const auto& entry : test::fs::directory_iterator(station.SpoolFolder(), ec)) {
    if (entry.path().extension() == ".spool") files.push_back(entry.path());
  }
  EXPECT_EQ(files.size(), 1u);
  return files.empty() ? test::fs::path() : files[0];
}

// Past its bound a spool drops its oldest lines, and one record says how many, where they were;
// a second time the count goes on from the first. The admin then sees the gap in the log.
TEST(WriteLog, FullSpoolDropsItsOldestLinesAndSaysHowMany) {
  ScopedTempDir tmp;
  GermanWorkstation station("u", "C");
  const auto server = tmp.path() / "server";  // not there yet: every line is spooled
  const std::string folder = ProgramPath(server);
  const std::string logPath = folder + "\\LogFile.txt";
  LogRun run;
  WriteLog(run, "first", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
  const test::fs::path spoolFile = OnlySpoolFile(station);
  ASSERT_FALSE(spoolFile.empty());
  // Filled up to the bound with numbered lines: the spool's own first lines, then the lines.
  std::string bytes = "ZarnUpdate log spool;0;" + logPath + "\r\n" + kLogHeader;
  int lines = 0;
  while (bytes.size() + Numbered(lines).size() <= kSpoolLimitBytes) bytes += Numbered(lines++);
  WriteBytes(spoolFile, bytes);

  int next = lines;
  std::uint64_t droppedBefore = 0;
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // Lines until the spool is cut (its size falls).
    std::uint64_t size = test::fs::file_size(spoolFile);
    for (;;) {
      WriteLog(run, "line " + std::to_string(next) + " " + std::string(180, 'x'), "a", "r",
               At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);
      ++next;
      const std::uint64_t now = test::fs::file_size(spoolFile);
      if (now < size) break;
      size = now;
      ASSERT_LT(next, lines + 100000);
    }
    const SpoolContents spool = ParseSpool(ReadBytes(spoolFile));
    ASSERT_TRUE(spool.valid);
    EXPECT_LE(ReadBytes(spoolFile).size(), kSpoolLimitBytes);
    EXPECT_GT(spool.dropped, droppedBefore);
    ASSERT_GE(spool.records.size(), 2u);
    // The note first, with its count, in the log's own nine fields.
    const std::string& note = spool.records[0];
    EXPECT_NE(note.find("\"Log Spool\";\"\";\"Failed\";\"Error: " + std::to_string(spool.dropped) +
                        " older lines"),
              std::string::npos)
        << note;
    // Stamped when the lines were dropped, with this workstation's names.
    EXPECT_NE(note.find("\";\"\";\"\";\"C\";\"u\";\"Log Spool\""), std::string::npos) << note;
    // Then the newest lines, whole and in order, up to the last one written.
    const int kept = static_cast<int>(spool.records.size()) - 1;
    EXPECT_EQ(spool.dropped + static_cast<std::uint64_t>(kept),
              static_cast<std::uint64_t>(next));  // every numbered line, dropped or kept
    for (int i = 0; i < kept; ++i) {
      ASSERT_EQ(spool.records[static_cast<std::size_t>(1 + i)], Numbered(next - kept + i));
    }
    droppedBefore = spool.dropped;
  }

  // Reachable again: the note and the kept lines go to the log, and the spool is gone.
  test::fs::create_directories(server);
  const SpoolContents spool = ParseSpool(ReadBytes(spoolFile));
  LogRun next_run;
  DeliverSpooledLogLines(next_run, {folder});
  std::string expected = kLogHeader;
  for (const std::string& r : spool.records) expected += r;
  EXPECT_EQ(ReadBytes(server / "LogFile.txt"), expected);
  EXPECT_FALSE(test::fs::exists(spoolFile));
}

// A spool cut short (a run or a machine that died while writing it) is read up to its last
// whole line; one whose first line names no log is put aside. Neither stops the run: its own
// lines go to their logs.
TEST(WriteLog, DamagedSpoolIsReadToItsLastWholeLineAndNeverStopsARun) {
  struct Case {
    const char* name;
    std::string firstLine;  // "" for the spool's own
    std::string tail;       // after the whole lines
    bool alone;             // the first line is all there is
    bool delivered;
    bool putAside;
  };
  const Case cases[] = {
      {"cut in the middle of a line", "", "\"02.01.2006 03:0", false, true, false},
      {"whole", "", "", false, true, false},
      {"first line damaged", "ZarnUpd\x01\x02 garbage\r\n", "", false, false, true},
      {"only a cut first line", "ZarnUpdate log sp", "", true, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedTempDir tmp;
    GermanWorkstation station("u", "C");
    const std::string folder = ProgramPath(tmp.path());
    const std::string logPath = folder + "\\LogFile.txt";
    {
      LogRun run;
      Api().MakeSureDirectoryPathExists((ProgramPath(station.SpoolFolder()) + "\\").c_str());
      // A spool made by the code, then given the case's bytes.
      ASSERT_TRUE(SpoolLine(logPath, kLogHeader, RecordOf("x"), [](std::uint64_t) { return ""; }));
    }
    const test::fs::path spoolFile = OnlySpoolFile(station);
    const std::string own = "ZarnUpdate log spool;0;" + logPath + "\r\n";
    const std::string body = kLogHeader + RecordOf("one") + RecordOf("two");
    if (c.alone) {
      WriteBytes(spoolFile, c.firstLine);
    } else {
      WriteBytes(spoolFile, (c.firstLine.empty() ? own : c.firstLine) + body + c.tail);
    }

    LogRun run;
    DeliverSpooledLogLines(run, {folder});
    WriteLog(run, "three", "a", "r", At(2006, 1, 2, 3, 4, 5), folder, "p", 2, 1);

    EXPECT_EQ(
        ReadBytes(tmp.path() / "LogFile.txt"),
        kLogHeader + (c.delivered ? RecordOf("one") + RecordOf("two") : "") + RecordOf("three"));
    EXPECT_FALSE(test::fs::exists(spoolFile));
    EXPECT_EQ(test::fs::exists(spoolFile.string() + ".damaged"), c.putAside);
  }
}

}  // namespace
}  // namespace zarn
