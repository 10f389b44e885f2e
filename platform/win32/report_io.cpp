// Windows side of the report tool's file and text needs. The log is opened with every sharing
// flag: the workstations' appenders (which share read and write) and an administrator's
// rename or delete all go on while the report reads.
#include "platform/report_io.h"

#include <windows.h>

#include <vector>

namespace zarn::report {
namespace {

HANDLE AsHandle(std::intptr_t h) { return reinterpret_cast<HANDLE>(h); }

std::string ConvertAnsi(const std::string& ansi) {
  if (ansi.empty()) return {};
  const int wide =
      ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), nullptr, 0);
  if (wide <= 0) return {};
  std::vector<wchar_t> text(static_cast<std::size_t>(wide));
  ::MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()), text.data(), wide);
  const int bytes =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), wide, &out[0], bytes, nullptr, nullptr);
  return out;
}

}  // namespace

SharedReadFile::~SharedReadFile() {
  if (handle_ != -1) ::CloseHandle(AsHandle(handle_));
}

bool SharedReadFile::Open(const std::string& path) {
  const HANDLE file = ::CreateFileA(path.c_str(), GENERIC_READ,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = ::GetLastError();
    missing_ = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    return false;
  }
  handle_ = reinterpret_cast<std::intptr_t>(file);
  return true;
}

std::ptrdiff_t SharedReadFile::Read(char* buffer, std::size_t size) {
  DWORD got = 0;
  if (!::ReadFile(AsHandle(handle_), buffer, static_cast<DWORD>(size), &got, nullptr)) return -1;
  return static_cast<std::ptrdiff_t>(got);
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '\\' || folder.back() == '/') return folder + name;
  return folder + "\\" + name;
}

std::string AnsiToUtf8(const std::string& ansi) { return ConvertAnsi(ansi); }

// main() receives its arguments in the ANSI code page.
std::string NativeToUtf8(const std::string& native) { return ConvertAnsi(native); }

// The console shows the OEM code page; the bytes go out as the logs hold them (ANSI), which reads
// right when the output is redirected to a file and is what every other console tool does.
std::string Utf8ToConsole(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int wide =
      ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (wide <= 0) return {};
  std::vector<wchar_t> text(static_cast<std::size_t>(wide));
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), wide);
  const int bytes =
      ::WideCharToMultiByte(CP_ACP, 0, text.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return {};
  std::string out(static_cast<std::size_t>(bytes), '\0');
  ::WideCharToMultiByte(CP_ACP, 0, text.data(), wide, &out[0], bytes, nullptr, nullptr);
  return out;
}

}  // namespace zarn::report
