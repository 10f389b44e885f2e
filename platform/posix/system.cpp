// Host stand-ins: directories, user and computer, environment, case mapping, time, version,
// token and shutdown calls.
#include <pwd.h>
#include <spawn.h>
#include <strings.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "handles.h"
#include "hostpath.h"
#include "standins.h"

extern char** environ;

namespace zarn::posix {
namespace {

thread_local DWORD lastError = ERROR_SUCCESS;

// Copies text and its NUL into buffer when it fits; the directory calls' return rule.
UINT CopyDirectory(const std::string& text, LPSTR buffer, UINT size) {
  if (text.size() + 1 > size) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

std::string WindowsDirectory() {
  const char* windir = std::getenv("WINDIR");
  return Utf8ToAnsi(windir != nullptr && *windir != '\0' ? windir : "/etc/zarnupdate");
}

class TokenHandle : public HostHandle {};

}  // namespace

void SetLastError(DWORD code) { lastError = code; }
DWORD GetLastError() { return lastError; }

UINT GetWindowsDirectoryA(LPSTR buffer, UINT size) {
  return CopyDirectory(WindowsDirectory(), buffer, size);
}

// The common application data folder: ZARN_STATE_DIR when set and not empty (tests give each
// run its own), else /var/lib, the host's place for what programs keep between runs. The host
// keeps one state folder, so the user's local application data folder (CSIDL_LOCAL_APPDATA,
// 0x1c) is the same one. Only these are known here; CSIDL_FLAG_CREATE is not needed, since
// callers create their own folder below it.
HRESULT SHGetFolderPathA(HWND, int folder, HANDLE, DWORD, LPSTR path) {
  constexpr int kLocalAppData = 0x001c;
  if (path == nullptr ||
      ((folder & 0xFF) != CSIDL_COMMON_APPDATA && (folder & 0xFF) != kLocalAppData)) {
    return E_INVALIDARG;
  }
  const char* state = std::getenv("ZARN_STATE_DIR");
  const std::string text = Utf8ToAnsi(state != nullptr && *state != '\0' ? state : "/var/lib");
  if (text.size() + 1 > MAX_PATH) return E_FAIL;
  std::memcpy(path, text.c_str(), text.size() + 1);
  return S_OK;
}

UINT GetSystemDirectoryA(LPSTR buffer, UINT size) {
  return CopyDirectory(WindowsDirectory() + "/system32", buffer, size);
}

// The login name of the effective user. *size counts the NUL on success and tells the needed
// size when the buffer is too small, as on Windows.
BOOL GetUserNameA(LPSTR buffer, LPDWORD size) {
  const passwd* pw = ::getpwuid(::geteuid());
  if (pw == nullptr) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  const std::string name = Utf8ToAnsi(pw->pw_name);
  if (name.size() + 1 > *size) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size() + 1);
  return TRUE;
}

// The first label of the host name in upper case. *size does not count the NUL on success; a
// name that does not fit fails, as on Windows.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size) {
  char host[256] = {};
  if (::gethostname(host, sizeof host - 1) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  std::string name = Utf8ToAnsi(host);
  name = name.substr(0, name.find('.'));
  for (char& c : name) c = static_cast<char>(UpperAnsiChar(static_cast<unsigned char>(c)));
  if (name.size() + 1 > *size) {
    *size = static_cast<DWORD>(name.size() + 1);
    SetLastError(ERROR_BUFFER_OVERFLOW);
    return FALSE;
  }
  std::memcpy(buffer, name.c_str(), name.size() + 1);
  *size = static_cast<DWORD>(name.size());
  return TRUE;
}

LPCH GetEnvironmentStringsA() {
  std::string block;
  for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
    block += Utf8ToAnsi(*e);
    block += '\0';
  }
  block += '\0';
  LPCH copy = new char[block.size()];
  std::memcpy(copy, block.data(), block.size());
  return copy;
}

BOOL FreeEnvironmentStringsA(LPCH block) {
  delete[] block;
  return TRUE;
}

DWORD CharLowerBuffA(LPSTR text, DWORD length) {
  for (DWORD i = 0; i < length; ++i) {
    text[i] = static_cast<char>(LowerAnsiChar(static_cast<unsigned char>(text[i])));
  }
  return length;
}

DWORD CharUpperBuffA(LPSTR text, DWORD length) {
  for (DWORD i = 0; i < length; ++i) {
    text[i] = static_cast<char>(UpperAnsiChar(static_cast<unsigned char>(text[i])));
  }
  return length;
}

void Sleep(DWORD milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void GetLocalTime(LPSYSTEMTIME time) {
  timespec now;
  ::clock_gettime(CLOCK_REALTIME, &now);
  tm local;
  ::localtime_r(&now.tv_sec, &local);
  time->wYear = static_cast<WORD>(local.tm_year + 1900);
  time->wMonth = static_cast<WORD>(local.tm_mon + 1);
  time->wDayOfWeek = static_cast<WORD>(local.tm_wday);
  time->wDay = static_cast<WORD>(local.tm_mday);
  time->wHour = static_cast<WORD>(local.tm_hour);
  time->wMinute = static_cast<WORD>(local.tm_min);
  time->wSecond = static_cast<WORD>(local.tm_sec);
  time->wMilliseconds = static_cast<WORD>(now.tv_nsec / 1000000);
}

BOOL CloseHandle(HANDLE handle) {
  if (handle == INVALID_HANDLE_VALUE) return TRUE;  // the current-process pseudo handle
  HostHandle* h = FromHandle(handle);
  if (h == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  delete h;
  return TRUE;
}

// The host is reported as a current member of the NT family (Windows 10), so the program takes
// the path with the shutdown privilege, as it would on a current Windows.
BOOL GetVersionExA(LPOSVERSIONINFOA info) {
  if (info == nullptr ||
      (info->dwOSVersionInfoSize != sizeof(OSVERSIONINFOA) && info->dwOSVersionInfoSize != 156)) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  info->dwMajorVersion = 10;
  info->dwMinorVersion = 0;
  info->dwBuildNumber = 19045;
  info->dwPlatformId = VER_PLATFORM_WIN32_NT;
  std::memset(info->szCSDVersion, 0, sizeof info->szCSDVersion);
  return TRUE;
}

HANDLE GetCurrentProcess() { return INVALID_HANDLE_VALUE; }

// The token calls succeed: on the host the right to shut down is the business of systemctl.
BOOL OpenProcessToken(HANDLE process, DWORD, PHANDLE token) {
  if (process != INVALID_HANDLE_VALUE || token == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  *token = new TokenHandle;
  return TRUE;
}

// Only the shutdown privilege is known here, and only on the local system.
BOOL LookupPrivilegeValueA(LPCSTR systemName, LPCSTR name, PLUID luid) {
  if (systemName != nullptr && *systemName != '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (name == nullptr || luid == nullptr || ::strcasecmp(name, SE_SHUTDOWN_NAME) != 0) {
    SetLastError(1313);  // ERROR_NO_SUCH_PRIVILEGE
    return FALSE;
  }
  luid->LowPart = 19;  // the shutdown privilege's value on Windows
  luid->HighPart = 0;
  return TRUE;
}

// Accepts any change of the shutdown privilege on a token of ours; nothing is held to change.
BOOL AdjustTokenPrivileges(HANDLE token, BOOL, PTOKEN_PRIVILEGES newState, DWORD, PTOKEN_PRIVILEGES,
                           PDWORD) {
  if (dynamic_cast<TokenHandle*>(FromHandle(token)) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (newState == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Asks the system to power off or reboot through systemctl, found on PATH and started without
// a shell. Accepted when systemctl exits 0. A log-off alone has no meaning on the host.
BOOL ExitWindowsEx(UINT flags, DWORD) {
  const char* verb = nullptr;
  if (flags & EWX_REBOOT) {
    verb = "reboot";
  } else if (flags & (EWX_SHUTDOWN | EWX_POWEROFF)) {
    verb = "poweroff";
  }
  if (verb == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::string program = "systemctl";
  std::string verbText = verb;
  char* argv[] = {program.data(), verbText.data(), nullptr};
  pid_t pid = 0;
  if (::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return TRUE;
  SetLastError(ERROR_ACCESS_DENIED);
  return FALSE;
}

}  // namespace zarn::posix
