#include <windows.h>
// After windows.h, which it needs; GetProcessMemoryInfo is kernel32's own since Windows 7.
#include <psapi.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "support/TestSupport.h"

namespace zarn::test {

std::vector<std::string> ProcessArguments() {
  std::vector<std::string> args;
  for (int i = 0; i < __argc; ++i) args.push_back(__argv[i]);
  return args;
}

bool IsWindowsBuild() { return true; }

void SetEnv(const std::string& name, const std::string& value) {
  ::SetEnvironmentVariableA(name.c_str(), value.c_str());
  _putenv_s(name.c_str(), value.c_str());
}

void UnsetEnv(const std::string& name) {
  ::SetEnvironmentVariableA(name.c_str(), nullptr);
  _putenv_s(name.c_str(), "");
}

namespace {

// The child's environment block: ours, with the given entries replaced.
std::string EnvironmentBlock(const std::map<std::string, std::string>& env) {
  std::map<std::string, std::string> merged;
  if (LPCH block = ::GetEnvironmentStringsA()) {
    for (const char* e = block; *e != '\0'; e += std::strlen(e) + 1) {
      const std::string entry = e;
      const std::size_t eq = entry.find('=', 1);
      if (eq != std::string::npos) merged[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    ::FreeEnvironmentStringsA(block);
  }
  for (const auto& [k, v] : env) merged[k] = v;
  std::string envBlock;
  for (const auto& [k, v] : merged) envBlock += k + "=" + v + '\0';
  envBlock += '\0';
  return envBlock;
}

// The file name of a library by the handle the debug event gives, in lower case.
std::string LibraryName(HANDLE file) {
  char path[MAX_PATH * 2];
  const DWORD n = ::GetFinalPathNameByHandleA(file, path, sizeof path, FILE_NAME_NORMALIZED);
  if (n == 0 || n >= sizeof path) return "?";
  std::string name(path, n);
  name = name.substr(name.find_last_of("\\/") + 1);
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return name;
}

}  // namespace

bool RunListingLoadedLibraries(const fs::path& exe, const std::map<std::string, std::string>& env,
                               int timeoutMs, std::vector<std::string>* libraries) {
  libraries->clear();
  std::string envBlock = EnvironmentBlock(env);
  std::string command = "\"" + exe.string() + "\"";
  STARTUPINFOA si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, DEBUG_ONLY_THIS_PROCESS,
                        &envBlock[0], nullptr, &si, &pi)) {
    return false;
  }
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  bool ended = false;
  while (!ended) {
    const ULONGLONG now = ::GetTickCount64();
    DEBUG_EVENT event = {};
    if (now >= deadline || !::WaitForDebugEvent(&event, static_cast<DWORD>(deadline - now))) break;
    DWORD status = DBG_CONTINUE;
    switch (event.dwDebugEventCode) {
      case CREATE_PROCESS_DEBUG_EVENT:
        if (event.u.CreateProcessInfo.hFile != nullptr) {
          ::CloseHandle(event.u.CreateProcessInfo.hFile);
        }
        break;
      case LOAD_DLL_DEBUG_EVENT:
        if (event.u.LoadDll.hFile != nullptr) {
          libraries->push_back(LibraryName(event.u.LoadDll.hFile));
          ::CloseHandle(event.u.LoadDll.hFile);
        }
        break;
      case EXCEPTION_DEBUG_EVENT:
        // The loader's first breakpoint is the debugger's; every other exception is the
        // program's own to handle.
        if (event.u.Exception.ExceptionRecord.ExceptionCode != EXCEPTION_BREAKPOINT) {
          status = DBG_EXCEPTION_NOT_HANDLED;
        }
        break;
      case EXIT_PROCESS_DEBUG_EVENT:
        ended = true;
        break;
      default:
        break;
    }
    ::ContinueDebugEvent(event.dwProcessId, event.dwThreadId, status);
  }
  if (!ended) {
    ::TerminateProcess(pi.hProcess, 1);
    ::DebugActiveProcessStop(pi.dwProcessId);
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return ended;
}

RunResult RunProgram(const fs::path& exe, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutMs,
                     const fs::path& outputFile) {
  std::string envBlock = EnvironmentBlock(env);
  std::string command = "\"" + exe.string() + "\"";
  for (const auto& a : args) command += " \"" + a + "\"";

  STARTUPINFOA si = {};
  si.cb = sizeof si;
  HANDLE output = INVALID_HANDLE_VALUE;
  if (!outputFile.empty()) {
    SECURITY_ATTRIBUTES inherit = {sizeof inherit, nullptr, TRUE};
    output = ::CreateFileA(outputFile.string().c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit,
                           CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = output;
    si.hStdError = output;
  }
  PROCESS_INFORMATION pi = {};
  RunResult result;
  const BOOL started =
      ::CreateProcessA(nullptr, &command[0], nullptr, nullptr, output != INVALID_HANDLE_VALUE, 0,
                       &envBlock[0], nullptr, &si, &pi);
  if (output != INVALID_HANDLE_VALUE) ::CloseHandle(output);
  if (!started) return result;
  // The peak is asked for while the program runs, too: Wine tells nothing of a process that has
  // ended, Windows keeps its counters until the last handle is closed.
  auto notePeak = [&]() {
    PROCESS_MEMORY_COUNTERS counters = {};
    counters.cb = sizeof counters;
    if (::GetProcessMemoryInfo(pi.hProcess, &counters, sizeof counters) &&
        counters.PeakWorkingSetSize > result.peakMemoryBytes) {
      result.peakMemoryBytes = counters.PeakWorkingSetSize;
    }
  };
  const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
  DWORD wait = WAIT_TIMEOUT;
  for (;;) {
    notePeak();
    const ULONGLONG now = ::GetTickCount64();
    const DWORD slice =
        now >= deadline ? 0 : static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 20));
    wait = ::WaitForSingleObject(pi.hProcess, slice);
    if (wait != WAIT_TIMEOUT || slice == 0) break;
  }
  if (wait == WAIT_OBJECT_0) {
    notePeak();
    DWORD code = 0;
    ::GetExitCodeProcess(pi.hProcess, &code);
    result.finished = true;
    result.exitCode = static_cast<int>(code);
  } else {
    ::TerminateProcess(pi.hProcess, 1);
    ::WaitForSingleObject(pi.hProcess, 5000);
  }
  ::CloseHandle(pi.hThread);
  ::CloseHandle(pi.hProcess);
  return result;
}

}  // namespace zarn::test
