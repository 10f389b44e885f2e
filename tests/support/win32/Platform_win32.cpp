#include <windows.h>

#include <cstdlib>
#include <cstring>

#include "support/TestSupport.h"

namespace zarn::test {

bool IsWindowsBuild() { return true; }

void SetEnv(const std::string& name, const std::string& value) {
  ::SetEnvironmentVariableA(name.c_str(), value.c_str());
  _putenv_s(name.c_str(), value.c_str());
}

void UnsetEnv(const std::string& name) {
  ::SetEnvironmentVariableA(name.c_str(), nullptr);
  _putenv_s(name.c_str(), "");
}

RunResult RunProgram(const fs::path& exe, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env, int timeoutMs,
                     const fs::path& outputFile) {
  // Build the child's environment block from ours, with the given entries replaced.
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
  const DWORD wait = ::WaitForSingleObject(pi.hProcess, static_cast<DWORD>(timeoutMs));
  if (wait == WAIT_OBJECT_0) {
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
