// What the report tool needs from the operating system, apart from the Win32 seam of the
// updater: a log opened for reading only, with full sharing, so that no workstation's append
// ever waits for the reader; and the texts of the logs (ANSI) and of the command line (the
// platform's own form) turned into UTF-8 for the HTML and JSON files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zarn::report {

// A file opened for reading that others may append to, rename or delete meanwhile.
class SharedReadFile {
 public:
  SharedReadFile() = default;
  ~SharedReadFile();
  SharedReadFile(const SharedReadFile&) = delete;
  SharedReadFile& operator=(const SharedReadFile&) = delete;

  // path in the platform's own form (as given on the command line). False when the file is
  // missing or cannot be opened; then Missing() tells the first from the second.
  bool Open(const std::string& path);
  bool Missing() const { return missing_; }
  // Up to size bytes; 0 at the end of the file, -1 on a read failure.
  std::ptrdiff_t Read(char* buffer, std::size_t size);

 private:
  std::intptr_t handle_ = -1;
  bool missing_ = false;
};

// The path of a file in a folder, both in the platform's own form.
std::string JoinPath(const std::string& folder, const std::string& name);

// Log text (the ANSI code page: Windows-1252 on the host, the system's on Windows) as UTF-8.
std::string AnsiToUtf8(const std::string& ansi);
// A command-line text (a folder name) as UTF-8: the host's arguments are UTF-8 already.
std::string NativeToUtf8(const std::string& native);
// A UTF-8 text for the console: as it is on the host; in the ANSI code page on Windows, which
// gives back the bytes the logs hold.
std::string Utf8ToConsole(const std::string& utf8);

}  // namespace zarn::report
