// The check before a pending client's first action, in process: when the run may not write the
// client's version file, nothing of that update happens (no action, no window, no pause, no end
// message, no version, no shutdown), one line in the client's error log says why, and the other
// clients run as before. The refusal is injected at the seam's open for writing, with the
// system's answer; the real refusals by rights are shown end to end (e2e_faults, nobody_wine).
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "settings/profile.h"
#include "support/ScopedWindowsDir.h"
#include "update/run.h"

namespace zarn {
namespace {

using test::ReadBytes;
using test::ScopedTempDir;
using test::ScopedWindowsDir;
using test::WriteBytes;
using test::fs::path;

// One record of a log as "action|parameters|result|description"; the header line is left out.
std::vector<std::string> Records(const path& log) {
  std::vector<std::string> out;
  if (!test::fs::exists(log)) return out;
  const std::string text = ReadBytes(log);
  std::size_t from = text.find("\r\n");
  while (from != std::string::npos && from + 2 < text.size()) {
    const std::size_t end = text.find("\r\n", from + 2);
    std::string line = text.substr(from + 3, end - from - 4);  // without the outer quotes
    std::vector<std::string> fields;
    for (std::size_t f = 0;;) {
      const std::size_t sep = line.find("\";\"", f);
      fields.push_back(line.substr(f, sep == std::string::npos ? std::string::npos : sep - f));
      if (sep == std::string::npos) break;
      f = sep + 3;
    }
    EXPECT_EQ(fields.size(), 9u) << line;
    if (fields.size() == 9) {
      out.push_back(fields[1] + "|" + fields[2] + "|" + fields[5] + "|" + fields[6] + "|" +
                    fields[7] + "|" + fields[8]);
    }
    from = end;
  }
  return out;
}

struct Client {
  std::string versionFile;
  std::unique_ptr<ScopedTempDir> server;
  std::unique_ptr<ScopedTempDir> app;
};

class RefusedRun {
 public:
  RefusedRun() {
    test::SetEnv("ZARN_STATE_DIR", state_.str());
    Api().Sleep = [this](DWORD ms) { pauses.push_back(ms); };
    Api().ExitWindowsEx = [this](UINT, DWORD) {
      ++shutdownRequests;
      return FALSE;
    };
  }
  ~RefusedRun() { test::UnsetEnv("ZARN_STATE_DIR"); }

  // A client at version 1 whose folder offers version 2 with the given [Update] lines and a copy
  // of each named file into its own application folder.
  Client& AddClient(const std::string& name, const std::string& update,
                    const std::vector<std::string>& copies) {
    Client c{name, std::make_unique<ScopedTempDir>(), std::make_unique<ScopedTempDir>()};
    std::string lists = "[CopyFiles]\r\n";
    for (std::size_t k = 0; k < copies.size(); ++k) {
      WriteBytes(c.server->path() / copies[k], copies[k] + " v2\r\n");
      lists += std::to_string(k + 1) + "=%apppath%\\" + copies[k] + "\r\n";
    }
    WriteBytes(c.server->path() / "Update.ini",
               "[Update]\r\nUpdateVersion=2\r\nAppPath=" + c.app->str() +
                   "\r\nCopyFiles=" + std::to_string(copies.size()) + "\r\n" + update + lists);
    WriteBytes(windows.path() / name, "[Update]\r\nServerpath=" + c.server->str() +
                                          "\r\nClientversion=1\r\nLanguage=DE\r\n");
    clients.push_back(std::move(c));
    return clients.back();
  }

  // The seam refuses to open this version file for writing, with the given answer.
  void RefuseWriting(const Client& c, DWORD error) {
    const std::string refused = windows.str() + "\\" + c.versionFile;
    auto open = Api().CreateFileA;
    auto lastError = Api().GetLastError;
    Api().CreateFileA = [=](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                            DWORD disposition, DWORD flags, HANDLE templateFile) {
      if ((access & GENERIC_WRITE) != 0 && refused == name) {
        ++refusedOpens;
        injected_ = error;
        return INVALID_HANDLE_VALUE;
      }
      injected_ = ERROR_SUCCESS;
      return open(name, access, share, sa, disposition, flags, templateFile);
    };
    Api().GetLastError = [this, lastError]() {
      return injected_ != ERROR_SUCCESS ? injected_ : lastError();
    };
  }

  void Run() { RunUpdates(run); }

  ScopedWindowsDir windows;  // restores the whole seam table when the test ends
  headless::ScopedHeadlessToolkit ui;
  std::deque<Client> clients;  // a deque: a client's reference stays valid as others join
  std::vector<DWORD> pauses;
  int shutdownRequests = 0;
  int refusedOpens = 0;
  RunState run;

 private:
  ScopedTempDir state_;
  DWORD injected_ = ERROR_SUCCESS;
};

TEST(RightsCheck, UnwritableVersionFileStopsOnlyItsOwnClientWithOneErrorLine) {
  struct Case {
    const char* name;
    DWORD error;
    const char* errorLogSwitch;
    const char* reason;
  };
  const Case cases[] = {
      {"no rights", ERROR_ACCESS_DENIED, "true",
       "ZarnUpdate must run with administrator rights, for example as the computer's startup "
       "script"},
      // The line is the only sign of the refusal, so it is written with the error log off too.
      {"no rights, error log off", ERROR_ACCESS_DENIED, "false",
       "ZarnUpdate must run with administrator rights, for example as the computer's startup "
       "script"},
      {"held by another program", ERROR_SHARING_VIOLATION, "true",
       "another program holds the file open; the update waits for the next start"},
      {"another failure", ERROR_FILE_NOT_FOUND, "true",
       "system error 2; the update waits for the next start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefusedRun s;
    // Everything an update can ask for beyond its actions, each of which must not happen.
    const Client& refused =
        s.AddClient("ZarnVersionRefused.ini",
                    std::string("ShowProgressBar=true\r\nBreakTime=50\r\nWriteLogfile=true\r\n"
                                "WriteErrorLogfile=") +
                        c.errorLogSwitch + "\r\nEndUpdateMessage=Fertig\r\nShutDown=reboot\r\n",
                    {"One.txt", "Two.txt", "Three.txt"});
    const Client& other = s.AddClient(
        "ZarnVersionOther.ini", "WriteLogfile=true\r\nWriteErrorLogfile=true\r\n", {"Other.txt"});
    const path refusedVersion = s.windows.path() / refused.versionFile;
    const std::string before = ReadBytes(refusedVersion);
    s.RefuseWriting(refused, c.error);

    s.Run();

    EXPECT_EQ(s.refusedOpens, 1);  // once per run and client, not once per entry
    EXPECT_TRUE(test::fs::is_empty(refused.app->path()));
    EXPECT_EQ(ReadBytes(refusedVersion), before);
    EXPECT_FALSE(test::fs::exists(refused.server->path() / "LogFile.txt"));
    EXPECT_EQ(Records(refused.server->path() / "ErrorLog.txt"),
              std::vector<std::string>{"2|1|Rights Check|" + s.windows.str() + "\\" +
                                       refused.versionFile + "|Failed|Error: cannot write " +
                                       refused.versionFile + ": " + c.reason});
    EXPECT_EQ(s.shutdownRequests, 0);
    EXPECT_TRUE(s.pauses.empty());  // no window pause, no end message
    EXPECT_EQ(s.ui->Find(headless::EventKind::Shown, "frmProgress"), nullptr);

    EXPECT_EQ(ReadBytes(other.app->path() / "other.txt"), "Other.txt v2\r\n");
    EXPECT_EQ(
        ReadIniString((s.windows.path() / other.versionFile).string(), "Update", "Clientversion"),
        "2");
    EXPECT_EQ(Records(other.server->path() / "LogFile.txt").size(), 1u);
    EXPECT_FALSE(test::fs::exists(other.server->path() / "ErrorLog.txt"));
  }
}

TEST(RightsCheck, ClientsThatAreNotPendingAreNotChecked) {
  RefusedRun s;
  const Client& current = s.AddClient("ZarnVersionCurrent.ini", "", {"Tool.txt"});
  s.AddClient("ZarnVersionOther.ini", "", {"Other.txt"});
  // Installed already: version 2 of 2.
  WriteBytes(
      s.windows.path() / current.versionFile,
      "[Update]\r\nServerpath=" + current.server->str() + "\r\nClientversion=2\r\nLanguage=DE\r\n");
  s.RefuseWriting(current, ERROR_ACCESS_DENIED);

  s.Run();

  EXPECT_EQ(s.refusedOpens, 0);
  EXPECT_FALSE(test::fs::exists(current.server->path() / "ErrorLog.txt"));
  EXPECT_EQ(ReadBytes(s.clients[1].app->path() / "other.txt"), "Other.txt v2\r\n");
}

}  // namespace
}  // namespace zarn
