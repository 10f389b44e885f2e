// Host side of the report tool's file and text needs. A POSIX read never blocks a writer, so
// plain open() gives the full sharing. The logs are Windows-1252 here, as the host stand-ins
// write them.
#include "platform/report_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cerrno>

namespace zarn::report {
namespace {

// Windows-1252's 0x80 to 0x9F; the five unassigned bytes map to the C1 controls, as Windows'
// own conversion does.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The updater's host stand-ins find a path's components without regard to case; so does the
// report, for a log whose name differs only in case from the expected one.
std::string FindWithoutCase(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DIR* dir = ::opendir(folder.c_str());
  if (dir == nullptr) return {};
  std::string found;
  while (const dirent* entry = ::readdir(dir)) {
    if (::strcasecmp(entry->d_name, name.c_str()) == 0) {
      found = (slash == std::string::npos ? "" : folder) + entry->d_name;
      break;
    }
  }
  ::closedir(dir);
  return found;
}

}  // namespace

SharedReadFile::~SharedReadFile() {
  if (handle_ >= 0) ::close(static_cast<int>(handle_));
}

bool SharedReadFile::Open(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    const std::string other = FindWithoutCase(path);
    if (!other.empty()) fd = ::open(other.c_str(), O_RDONLY | O_CLOEXEC);
  }
  if (fd < 0) {
    missing_ = errno == ENOENT || errno == ENOTDIR;
    return false;
  }
  handle_ = fd;
  return true;
}

std::ptrdiff_t SharedReadFile::Read(char* buffer, std::size_t size) {
  for (;;) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer, size);
    if (n >= 0 || errno != EINTR) return n;
  }
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty() || folder.back() == '/') return folder + name;
  return folder + "/" + name;
}

std::string AnsiToUtf8(const std::string& ansi) {
  std::string out;
  out.reserve(ansi.size());
  for (const char byte : ansi) {
    const unsigned char c = static_cast<unsigned char>(byte);
    if (c < 0x80) {
      out += byte;
    } else if (c < 0xA0) {
      AppendUtf8(out, kHighControls[c - 0x80]);
    } else {
      AppendUtf8(out, c);
    }
  }
  return out;
}

std::string NativeToUtf8(const std::string& native) { return native; }

std::string Utf8ToConsole(const std::string& utf8) { return utf8; }

}  // namespace zarn::report
