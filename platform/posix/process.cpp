// Host stand-ins of the process and pipe calls: CreateProcessA splits its command line by the
// Windows rules and starts the program with posix_spawn and that argument vector (no shell);
// a process handle waits with waitpid. Exit codes are POSIX's 8 bits; a process ended by a
// signal reports the NTSTATUS that Windows gives for the like fault.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "handles.h"
#include "hostpath.h"
#include "standins.h"

extern char** environ;

namespace zarn::posix {
namespace {

class ProcessHandle : public HostHandle {
 public:
  explicit ProcessHandle(pid_t pid) : pid_(pid) {}
  // A child nobody waited for is reaped in the background, so it leaves no zombie.
  ~ProcessHandle() override {
    std::lock_guard<std::mutex> lock(mutex_);
    if (reaped_ || Reap(WNOHANG)) return;
    const pid_t pid = pid_;
    std::thread([pid] {
      int status = 0;
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
    }).detach();
  }
  pid_t pid() const { return pid_; }
  std::mutex& mutex() { return mutex_; }
  // With the mutex held: true once the child has ended and its exit code is known.
  bool Reap(int options) {
    if (reaped_) return true;
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(pid_, &status, options);
    } while (got < 0 && errno == EINTR);
    if (got != pid_) return false;
    reaped_ = true;
    if (!terminated_) exitCode_ = ExitCodeOf(status);
    return true;
  }
  bool reaped() const { return reaped_; }
  DWORD exitCode() const { return exitCode_; }
  void SetTerminated(DWORD code) {
    terminated_ = true;
    exitCode_ = code;
  }

 private:
  static DWORD ExitCodeOf(int status) {
    if (WIFEXITED(status)) return static_cast<DWORD>(WEXITSTATUS(status));
    switch (WIFSIGNALED(status) ? WTERMSIG(status) : 0) {
      case SIGSEGV:
      case SIGBUS:
        return 0xC0000005u;  // STATUS_ACCESS_VIOLATION
      case SIGILL:
        return 0xC000001Du;  // STATUS_ILLEGAL_INSTRUCTION
      case SIGFPE:
        return 0xC0000094u;  // STATUS_INTEGER_DIVIDE_BY_ZERO
      case SIGABRT:
        return 3;  // what abort() leaves on Windows
      default:
        return 0xC000013Au;  // STATUS_CONTROL_C_EXIT: ended from outside
    }
  }

  pid_t pid_;
  std::mutex mutex_;
  bool reaped_ = false;
  bool terminated_ = false;
  DWORD exitCode_ = STILL_ACTIVE;
};

std::atomic<DWORD> nextThreadId{1};
std::atomic<UINT> errorMode{0};
std::atomic<LPTOP_LEVEL_EXCEPTION_FILTER> topFilter{nullptr};

// The command-line rules of the Windows C runtime: blanks part the arguments outside quotes;
// 2n backslashes before a quote give n and the quote toggles quoting; 2n+1 give n and a literal
// quote; other backslashes are literal.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    if (i >= line.size()) break;
    std::string arg;
    bool quoted = false;
    while (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) {
      std::size_t slashes = 0;
      while (i < line.size() && line[i] == '\\') {
        ++slashes;
        ++i;
      }
      if (i < line.size() && line[i] == '"') {
        arg.append(slashes / 2, '\\');
        if (slashes % 2 == 1) {
          arg += '"';
        } else {
          quoted = !quoted;
        }
        ++i;
      } else {
        arg.append(slashes, '\\');
        if (i < line.size() && (quoted || (line[i] != ' ' && line[i] != '\t'))) arg += line[i++];
      }
    }
    args.push_back(arg);
  }
  return args;
}

int FdOf(HANDLE handle) {
  auto* file = dynamic_cast<FileHandle*>(FromHandle(handle));
  return file == nullptr ? -1 : file->fd();
}

}  // namespace

// The program's own file, as /proc tells it.
DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
  if (module != nullptr || fileName == nullptr || size == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  char link[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", link, sizeof link - 1);
  if (n <= 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const std::string name = Utf8ToAnsi(std::string(link, static_cast<std::size_t>(n)));
  if (name.size() >= size) {
    std::memcpy(fileName, name.data(), size - 1);
    fileName[size - 1] = '\0';
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(fileName, name.c_str(), name.size() + 1);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(name.size());
}

// Only what the program asks for: the command line (the program named by its first argument
// when no application is given), the standard handles, no environment or folder of its own.
BOOL CreateProcessA(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES,
                    LPSECURITY_ATTRIBUTES, BOOL, DWORD, LPVOID environment, LPCSTR directory,
                    LPSTARTUPINFOA startup, LPPROCESS_INFORMATION info) {
  if (info == nullptr || startup == nullptr || environment != nullptr ||
      (directory != nullptr && *directory != '\0')) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::vector<std::string> args = SplitCommandLine(commandLine != nullptr ? commandLine : "");
  const std::string program =
      application != nullptr ? std::string(application) : (args.empty() ? "" : args[0]);
  if (program.empty()) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const std::string host = ToHostPath(program);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (args.empty()) args.push_back(program);
  args[0] = host;
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if ((startup->dwFlags & STARTF_USESTDHANDLES) != 0) {
    const HANDLE std[3] = {startup->hStdInput, startup->hStdOutput, startup->hStdError};
    for (int target = 0; target < 3; ++target) {
      const int fd = FdOf(std[target]);
      if (fd >= 0) {
        ::posix_spawn_file_actions_adddup2(&actions, fd, target);
      } else {
        // No handle given: the child has none, which reads as an empty input and a sink.
        ::posix_spawn_file_actions_addopen(&actions, target, "/dev/null",
                                           target == 0 ? O_RDONLY : O_WRONLY, 0);
      }
    }
  }
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, host.c_str(), &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    SetLastError(rc == ENOEXEC ? ERROR_BAD_EXE_FORMAT : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  info->hProcess = new ProcessHandle(pid);
  info->hThread = new HostHandle();  // a thread of its own is not offered here
  info->dwProcessId = static_cast<DWORD>(pid);
  info->dwThreadId = nextThreadId++;
  return TRUE;
}

bool WaitForProcess(HANDLE handle, DWORD milliseconds, DWORD* result) {
  auto* process = dynamic_cast<ProcessHandle*>(FromHandle(handle));
  if (process == nullptr) return false;
  using Clock = std::chrono::steady_clock;
  const auto end = Clock::now() + std::chrono::milliseconds(milliseconds);
  // Polled: short steps first, so a child that ends at once costs next to nothing.
  for (int step = 1;; step = step < 20 ? step * 2 : 20) {
    {
      std::lock_guard<std::mutex> lock(process->mutex());
      if (process->Reap(WNOHANG)) {
        *result = WAIT_OBJECT_0;
        return true;
      }
    }
    if (milliseconds != INFINITE && Clock::now() >= end) {
      *result = WAIT_TIMEOUT;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(step));
  }
}

BOOL GetExitCodeProcess(HANDLE handle, LPDWORD exitCode) {
  auto* process = dynamic_cast<ProcessHandle*>(FromHandle(handle));
  if (process == nullptr || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(process->mutex());
  process->Reap(WNOHANG);
  *exitCode = process->reaped() ? process->exitCode() : STILL_ACTIVE;
  return TRUE;
}

// Ends the child at once and waits until it is gone; its exit code is the one given.
BOOL TerminateProcess(HANDLE handle, UINT exitCode) {
  auto* process = dynamic_cast<ProcessHandle*>(FromHandle(handle));
  if (process == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(process->mutex());
  if (process->Reap(WNOHANG)) {
    SetLastError(ERROR_ACCESS_DENIED);  // Windows refuses a process that has ended
    return FALSE;
  }
  process->SetTerminated(exitCode);
  ::kill(process->pid(), SIGKILL);
  process->Reap(0);
  return TRUE;
}

BOOL CreatePipe(PHANDLE readEnd, PHANDLE writeEnd, LPSECURITY_ATTRIBUTES security, DWORD) {
  if (readEnd == nullptr || writeEnd == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const bool inherit = security != nullptr && security->bInheritHandle;
  int fds[2];
  if (::pipe2(fds, inherit ? 0 : O_CLOEXEC) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *readEnd = new FileHandle(fds[0]);
  *writeEnd = new FileHandle(fds[1]);
  return TRUE;
}

// Inheritance is the descriptor's close-on-exec flag, cleared for an inheritable handle.
BOOL SetHandleInformation(HANDLE handle, DWORD mask, DWORD flags) {
  const int fd = FdOf(handle);
  if (fd < 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if ((mask & HANDLE_FLAG_INHERIT) != 0) {
    const int old = ::fcntl(fd, F_GETFD);
    const int now = (flags & HANDLE_FLAG_INHERIT) != 0 ? old & ~FD_CLOEXEC : old | FD_CLOEXEC;
    if (old < 0 || ::fcntl(fd, F_SETFD, now) != 0) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  return TRUE;
}

// Tells how many bytes wait in the pipe without taking any; a pipe cannot show its bytes
// without taking them, so a buffer is not offered here. An empty pipe whose writers have all
// gone answers ERROR_BROKEN_PIPE, as on Windows.
BOOL PeekNamedPipe(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available,
                   LPDWORD leftThisMessage) {
  const int fd = FdOf(pipe);
  if (fd < 0 || (buffer != nullptr && size > 0)) {
    SetLastError(fd < 0 ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int waiting = 0;
  if (::ioctl(fd, FIONREAD, &waiting) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (waiting == 0) {
    pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, 0) == 1 && (p.revents & POLLHUP) != 0) {
      SetLastError(ERROR_BROKEN_PIPE);
      return FALSE;
    }
  }
  if (read != nullptr) *read = 0;
  if (available != nullptr) *available = static_cast<DWORD>(waiting);
  if (leftThisMessage != nullptr) *leftThisMessage = 0;
  return TRUE;
}

// The process's standard descriptors, one handle each for the life of the process.
HANDLE GetStdHandle(DWORD which) {
  static FileHandle* const handles[3] = {new FileHandle(0), new FileHandle(1), new FileHandle(2)};
  if (which == STD_INPUT_HANDLE) return handles[0];
  if (which == STD_OUTPUT_HANDLE) return handles[1];
  if (which == STD_ERROR_HANDLE) return handles[2];
  SetLastError(ERROR_INVALID_HANDLE);
  return INVALID_HANDLE_VALUE;
}

// The fault box's counterpart here is the core dump: SEM_NOGPFAULTERRORBOX turns it off, so a
// crashing child leaves nothing behind.
UINT SetErrorMode(UINT mode) {
  if ((mode & SEM_NOGPFAULTERRORBOX) != 0) {
    const rlimit none = {0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
  }
  return errorMode.exchange(mode);
}

// Kept and handed back only: a fault here is a signal, which ends the process without a
// debugger or a box already (and, after SetErrorMode, without a core file), which is what the
// program's filter asks for.
LPTOP_LEVEL_EXCEPTION_FILTER SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER filter) {
  return topFilter.exchange(filter);
}

}  // namespace zarn::posix
