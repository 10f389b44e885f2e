// The run against a slow file server: every file-system call under the update folders waits
// 2 ms, as a round trip to a share of a branch office does (the calls are delayed through a
// bench-only override of the seam; the Windows directory stays local). Two runs, in process:
// ten clients with nothing to do, and one pending update of 30 copies with both logs on. Each
// gives its wall time and its calls to the share by kind, against the floor: one read per file,
// one open per log line, one copy per file. Built from an earlier tree too (scripts/bench.sh,
// ZARN_BENCH_BEFORE), it gives the figures before a change with the same program.
// Usage: slow_share_bench [rounds] [delay-ms]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "BenchSupport.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/win32api.h"
#include "update/run.h"
#include "update/run_state.h"

namespace {

namespace fs = std::filesystem;

constexpr int kIdleClients = 10;
constexpr int kEntries = 30;

std::string WindowsPath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

std::string Lower(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

// The calls that reached the share, by kind.
struct ShareCalls {
  std::map<std::string, int> opens;  // by file name: Update.ini, LogFile.txt, ErrorLog.txt
  int copies = 0;
  int other = 0;  // reads, writes, locks, closes, directory look-ups
  int delayed = 0;
};

// Older trees have no ReadFile in the seam: their profile call reads the file itself.
template <typename T, typename = void>
struct HasReadFile : std::false_type {};
template <typename T>
struct HasReadFile<T, std::void_t<decltype(&T::ReadFile)>> : std::true_type {};

// Wraps the seam's file calls: those under share wait, and are counted.
class SlowShare {
 public:
  SlowShare(const std::string& share, int delayMs, ShareCalls& calls)
      : share_(Lower(WindowsPath(share))), delay_(delayMs), calls_(calls) {
    zarn::Win32Api& api = zarn::Api();
    const zarn::Win32Api real = api;
    api.GetPrivateProfileStringA = [this, real](LPCSTR app, LPCSTR key, LPCSTR def, LPSTR ret,
                                                DWORD size, LPCSTR file) {
      // One profile call is an open, a read and a close of the file.
      if (Under(file)) {
        Opened(file);
        Wait(3);
        calls_.other += 2;
      }
      return real.GetPrivateProfileStringA(app, key, def, ret, size, file);
    };
    api.CreateFileA = [this, real](LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES sa,
                                   DWORD disposition, DWORD flags, HANDLE templateFile) {
      const HANDLE h = real.CreateFileA(name, access, share, sa, disposition, flags, templateFile);
      if (Under(name)) {
        Opened(name);
        Wait(1);
        if (h != INVALID_HANDLE_VALUE) onShare_.insert(h);
      }
      return h;
    };
    api.WriteFile = [this, real](HANDLE f, LPCVOID d, DWORD n, LPDWORD w, LPOVERLAPPED o) {
      Handled(f);
      return real.WriteFile(f, d, n, w, o);
    };
    api.LockFile = [this, real](HANDLE f, DWORD a, DWORD b, DWORD c, DWORD d) {
      Handled(f);
      return real.LockFile(f, a, b, c, d);
    };
    api.UnlockFile = [this, real](HANDLE f, DWORD a, DWORD b, DWORD c, DWORD d) {
      Handled(f);
      return real.UnlockFile(f, a, b, c, d);
    };
    api.CloseHandle = [this, real](HANDLE h) {
      Handled(h);
      onShare_.erase(h);
      return real.CloseHandle(h);
    };
    WrapReadFile(api, real);
    api.FindFirstFileA = [this, real](LPCSTR pattern, LPWIN32_FIND_DATAA data) {
      const HANDLE h = real.FindFirstFileA(pattern, data);
      if (Under(pattern)) {
        ++calls_.other;
        Wait(1);
        if (h != INVALID_HANDLE_VALUE) onShare_.insert(h);
      }
      return h;
    };
    api.FindNextFileA = [this, real](HANDLE h, LPWIN32_FIND_DATAA data) {
      Handled(h);
      return real.FindNextFileA(h, data);
    };
    api.FindClose = [this, real](HANDLE h) {
      Handled(h);
      onShare_.erase(h);
      return real.FindClose(h);
    };
    api.CopyFileA = [this, real](LPCSTR from, LPCSTR to, BOOL failIfExists) {
      if (Under(from) || Under(to)) {
        ++calls_.copies;
        Wait(1);
      }
      return real.CopyFileA(from, to, failIfExists);
    };
    // No pauses and no shutdown in a bench.
    api.Sleep = [](DWORD) {};
    api.ExitWindowsEx = [](UINT, DWORD) { return FALSE; };
  }

 private:
  // A template, so that a seam without ReadFile never compiles the wrapper.
  template <typename Api>
  void WrapReadFile(Api& api, const Api& real) {
    if constexpr (HasReadFile<Api>::value) {
      api.ReadFile = [this, real](HANDLE f, LPVOID d, DWORD n, LPDWORD r, LPOVERLAPPED o) {
        Handled(f);
        return real.ReadFile(f, d, n, r, o);
      };
    }
  }

  bool Under(LPCSTR path) const {
    return path != nullptr && Lower(WindowsPath(path)).compare(0, share_.size(), share_) == 0;
  }
  void Opened(const std::string& path) {
    ++calls_.opens[Lower(path.substr(path.find_last_of("\\/") + 1))];
  }
  void Handled(HANDLE h) {
    if (onShare_.count(h) != 0) {
      ++calls_.other;
      Wait(1);
    }
  }
  void Wait(int times) {
    calls_.delayed += times;
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ * times));
  }

  std::string share_;
  int delay_;
  ShareCalls& calls_;
  std::set<HANDLE> onShare_;
  zarn::ScopedApiOverride restore_;
};

std::string VersionFile(const std::string& server, int installed) {
  return "[Update]\r\nServerpath=" + WindowsPath(server) +
         "\r\nClientversion=" + std::to_string(installed) + "\r\nLanguage=DE\r\n";
}

struct Scenario {
  const char* name;
  int clients;
  bool pending;
  // The floor, per kind: one read per Update.ini, one open per log line, one copy per file.
  int floorUpdateIni;
  int floorLogLines;
  int floorCopies;
};

// Writes the scenario's files afresh (a pending run changes them) and returns the share.
std::string Prepare(const std::string& root, const Scenario& s) {
  fs::remove_all(root);
  const std::string windir = root + "/windows";
  const std::string share = root + "/share";
  const std::string target = root + "/target";
  fs::create_directories(windir);
  fs::create_directories(target);
  zarn::bench::WriteFile(
      windir + "/ZarnLanguage_DE.ini",
      "[Values]\r\nProgressFileCopy=Kopiere %x%\r\nProgressInfo=Bitte warten\r\n");
  for (int c = 0; c < s.clients; ++c) {
    const std::string server = share + "/client" + std::to_string(c);
    fs::create_directories(server);
    std::string descriptor = "[Update]\r\nUpdateVersion=42\r\nAppPath=" + WindowsPath(target) +
                             "\r\nCopyFiles=" + std::to_string(kEntries) +
                             "\r\nWriteLogfile=true\r\nWriteErrorLogfile=true\r\n"
                             "ShowProgressBar=false\r\nBreakTime=1\r\nShutDown=none\r\n"
                             "[CopyFiles]\r\n";
    for (int j = 1; j <= kEntries; ++j) {
      const std::string name = "File" + std::to_string(j) + ".txt";
      descriptor += std::to_string(j) + "=%apppath%\\" + name + "\r\n";
      if (s.pending) zarn::bench::WriteFile(server + "/" + name, "contents of " + name + "\r\n");
    }
    zarn::bench::WriteFile(server + "/Update.ini", descriptor);
    zarn::bench::WriteFile(windir + "/ZarnVersion" + std::to_string(c) + ".ini",
                           VersionFile(server, s.pending ? 41 : 42));
  }
  ::setenv("WINDIR", windir.c_str(), 1);
  return share;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 3;
  const int delayMs = argc > 2 ? std::atoi(argv[2]) : 2;
  const std::string dir = zarn::bench::MakeTempDir("slow-share");
  const Scenario scenarios[] = {
      {"10 clients, nothing to do", kIdleClients, false, kIdleClients, 0, 0},
      // Every copy logged once; a log's header comes with its first line.
      {"1 pending update, 30 copies", 1, true, 1, kEntries, kEntries},
  };
  std::printf("slow share: %d ms per file-system call under the update folders, %d rounds\n",
              delayMs, rounds);
  for (const Scenario& s : scenarios) {
    std::vector<double> times;
    ShareCalls calls;
    for (int r = 0; r < rounds; ++r) {
      const std::string share = Prepare(dir + "/tree", s);
      ShareCalls round;
      {
        zarn::headless::ScopedHeadlessToolkit ui;
        SlowShare slow(share, delayMs, round);
        zarn::RunState run;
        const double start = zarn::bench::NowSeconds();
        zarn::RunUpdates(run);
        times.push_back((zarn::bench::NowSeconds() - start) * 1e3);
      }
      calls = round;
      // The targets are lower case: the run expands every target path in lower case.
      if (s.pending && !fs::exists(dir + "/tree/target/file30.txt")) {
        std::fprintf(stderr, "slow_share_bench: the pending update did not copy its files\n");
        return 1;
      }
    }
    const int logOpens = calls.opens["logfile.txt"] + calls.opens["errorlog.txt"];
    std::printf(
        "%-30s wall %9.1f ms   Update.ini opens %4d (floor %d)   log opens %3d (floor %d)"
        "   copies %3d (floor %d)   other calls %4d   delayed calls %4d\n",
        s.name, zarn::bench::Median(times), calls.opens["update.ini"], s.floorUpdateIni, logOpens,
        s.floorLogLines, calls.copies, s.floorCopies, calls.other, calls.delayed);
  }
  zarn::bench::RemoveTree(dir);
  return 0;
}
