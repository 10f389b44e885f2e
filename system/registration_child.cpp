#include "system/registration_child.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/scoped_handle.h"
#include "platform/win32api.h"

namespace zarn {

const char kRegistrationChildArgument[] = "/ZarnUpdate-RegisterServer-Child";

namespace {

typedef HRESULT(WINAPI* EntryPoint)();

constexpr char kRegister[] = "register";
constexpr char kUnregister[] = "unregister";
// The child's last words. The exit code alone cannot tell "the entry point returned S_OK" from
// "the server called ExitProcess(0)", and on the host it keeps only 8 bits: success needs both.
constexpr char kReportPrefix[] = "ZarnUpdate registration result 0x";
// More than the report needs; whatever the server itself printed before it is dropped.
constexpr DWORD kMaxOutput = 65536;
// Exit code given to a child ended at the time-out (WAIT_TIMEOUT, as the wait answered).
constexpr UINT kTimedOutExitCode = WAIT_TIMEOUT;
// How long an ended child may take to be gone.
constexpr DWORD kTerminateWaitMs = 5000;

std::string ReportLine(HRESULT result) {
  char line[64];
  std::snprintf(line, sizeof line, "%s%08lX\n", kReportPrefix,
                static_cast<unsigned long>(static_cast<DWORD>(result)));
  return line;
}

// A fault in the server ends the child at once with the fault's code: no debugger and no fault
// box is started, which would wait for a user who is not there (Wine starts its debugger
// whatever the error mode says, Windows its error reporting).
LONG WINAPI EndOnFault(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

HRESULT FromWin32Error(DWORD error) {
  if (error == 0) return static_cast<HRESULT>(0x80004005u);  // E_FAIL
  return static_cast<HRESULT>(0x80070000u | (error & 0xFFFFu));
}

// The server is loaded as regsvr32 loads it: by its full path with the altered search path, so
// the libraries it imports are looked up in its own folder first, before the system's folders,
// and a library of the same name beside this exe is never taken for them. The altered search is
// undefined for a relative path, which is made full first from the current folder, where the
// run's copy put such a file.
HRESULT CallEntryPoint(const char* path, bool reg) {
  char full[MAX_PATH + 1];
  const DWORD length = Api().GetFullPathNameA(path, sizeof full, full, nullptr);
  if (length == 0) return FromWin32Error(Api().GetLastError());
  if (length >= sizeof full) return FromWin32Error(ERROR_FILENAME_EXCED_RANGE);
  const HMODULE module = Api().LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) return FromWin32Error(Api().GetLastError());
  const FARPROC address =
      Api().GetProcAddress(module, reg ? "DllRegisterServer" : "DllUnregisterServer");
  if (address == nullptr) return FromWin32Error(Api().GetLastError());
  // The library stays loaded until the child ends a moment later.
  return reinterpret_cast<EntryPoint>(reinterpret_cast<void*>(address))();
}

// Reads what waits in the pipe without blocking: a process the server started may hold the
// pipe's other end open after the child has gone.
std::string ReadAvailable(HANDLE pipe) {
  std::string out;
  for (;;) {
    DWORD available = 0;
    if (!Api().PeekNamedPipe(pipe, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
      return out;
    }
    std::vector<char> chunk(available < 4096 ? available : 4096);
    DWORD read = 0;
    if (!Api().ReadFile(pipe, chunk.data(), static_cast<DWORD>(chunk.size()), &read, nullptr) ||
        read == 0) {
      return out;
    }
    out.append(chunk.data(), read);
    if (out.size() > kMaxOutput) out.erase(0, out.size() - kMaxOutput);
  }
}

}  // namespace

bool IsRegistrationChild(int argc, const char* const* argv) {
  return argc == 4 && argv != nullptr && std::strcmp(argv[1], kRegistrationChildArgument) == 0 &&
         (std::strcmp(argv[2], kRegister) == 0 || std::strcmp(argv[2], kUnregister) == 0);
}

int RunRegistrationChild(int argc, const char* const* argv) {
  if (!IsRegistrationChild(argc, argv)) return static_cast<int>(0x80070057u);  // E_INVALIDARG
  // No fault box (and on the host no core file) for a crashing server: nobody would answer it.
  Api().SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
  Api().SetUnhandledExceptionFilter(EndOnFault);
  const HRESULT result = CallEntryPoint(argv[3], std::strcmp(argv[2], kRegister) == 0);
  const std::string report = ReportLine(result);
  DWORD written = 0;
  // Without the report the parent counts a failure, which is right when it cannot be written.
  Api().WriteFile(Api().GetStdHandle(STD_OUTPUT_HANDLE), report.data(),
                  static_cast<DWORD>(report.size()), &written, nullptr);
  return static_cast<int>(result);
}

std::string QuoteArgument(const std::string& argument) {
  std::string out = "\"";
  std::size_t slashes = 0;
  for (char c : argument) {
    if (c == '\\') {
      ++slashes;
      continue;
    }
    // Backslashes before a quote are doubled and the quote escaped; elsewhere they stay.
    out.append(c == '"' ? slashes * 2 + 1 : slashes, '\\');
    slashes = 0;
    out += c;
  }
  out.append(slashes * 2, '\\');  // before the closing quote
  out += '"';
  return out;
}

bool RegisterServerInChild(const std::string& path, bool reg, std::int32_t timeoutMs) {
  char exe[MAX_PATH + 1];
  const DWORD length = Api().GetModuleFileNameA(nullptr, exe, sizeof exe);
  if (length == 0 || length >= sizeof exe) return false;

  SECURITY_ATTRIBUTES inheritable;
  std::memset(&inheritable, 0, sizeof inheritable);
  inheritable.nLength = sizeof inheritable;
  inheritable.bInheritHandle = TRUE;
  HANDLE readEnd = nullptr;
  HANDLE writeEnd = nullptr;
  if (!Api().CreatePipe(&readEnd, &writeEnd, &inheritable, 0)) return false;
  ScopedHandle output(readEnd);
  {
    ScopedHandle childOutput(writeEnd);
    // Only the child's end is handed down.
    if (!Api().SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0)) return false;

    std::string commandLine = QuoteArgument(std::string(exe, length)) + " " +
                              kRegistrationChildArgument + " " + (reg ? kRegister : kUnregister) +
                              " " + QuoteArgument(path);
    STARTUPINFOA startup;
    std::memset(&startup, 0, sizeof startup);
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = writeEnd;
    startup.hStdError = nullptr;
    PROCESS_INFORMATION info;
    std::memset(&info, 0, sizeof info);
    if (!Api().CreateProcessA(nullptr, &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW,
                              nullptr, nullptr, &startup, &info)) {
      return false;
    }
    ScopedHandle process(info.hProcess);
    ScopedHandle thread(info.hThread);
    // Closed here, so only the child holds the writing end while it runs.
    childOutput.Close();

    const DWORD wait = Api().WaitForSingleObject(process.get(), static_cast<DWORD>(timeoutMs));
    if (wait != WAIT_OBJECT_0) {
      // A hung server is ended with its child; nothing of it stays in the run.
      Api().TerminateProcess(process.get(), kTimedOutExitCode);
      Api().WaitForSingleObject(process.get(), kTerminateWaitMs);
      return false;
    }
    DWORD exitCode = STILL_ACTIVE;
    if (!Api().GetExitCodeProcess(process.get(), &exitCode)) return false;
    const std::string said = ReadAvailable(output.get());
    const std::string success = ReportLine(S_OK);
    const bool reported = said.size() >= success.size() &&
                          said.compare(said.size() - success.size(), success.size(), success) == 0;
    return exitCode == static_cast<DWORD>(S_OK) && reported;
  }
}

}  // namespace zarn
