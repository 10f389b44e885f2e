#include "FuzzSupport.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zarn::fuzz {
namespace {

void RemoveTempDir() {
  std::error_code ignored;  // a leftover temporary folder is harmless
  std::filesystem::remove_all(TempDir(), ignored);
}

std::string MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/zarn-fuzz-XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    std::abort();
  }
  return pattern;
}

}  // namespace

const std::string& TempDir() {
  static const std::string dir = [] {
    std::string made = MakeTempDir();
    return made;
  }();
  static const bool registered = (std::atexit(RemoveTempDir), true);
  (void)registered;
  return dir;
}

bool WriteWholeFile(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  bool ok = true;
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) {
      ok = false;
      break;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return ::close(fd) == 0 && ok;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
  out.clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      ::close(fd);
      return false;
    }
    if (n == 0) break;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return ::close(fd) == 0;
}

std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

std::string TrimSpace(const std::string& text) {
  static const char kSpace[] = " \t\r\n\v\f\x1a";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

std::string LowerAscii(std::string text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  }
  return text;
}

NameCandidates ScanNames(const std::string& text, std::size_t limit) {
  NameCandidates found;
  std::string section;
  std::size_t start = 0;
  while (start < text.size() && found.keys.size() + found.sections.size() < limit) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    const std::size_t nul = line.find('\0');
    if (nul != std::string::npos) line.resize(nul);
    const std::string trimmed = TrimSpace(line);
    if (trimmed.empty()) continue;
    if (trimmed[0] == '[') {
      const std::size_t close = trimmed.find(']');
      section = trimmed.substr(1, close == std::string::npos ? std::string::npos : close - 1);
      found.sections.push_back(section);
      continue;
    }
    const std::size_t eq = trimmed.find('=');
    if (eq != std::string::npos && eq > 0) found.keys.emplace_back(section, trimmed.substr(0, eq));
  }
  return found;
}

void Fail(const char* what, const std::string& detail) {
  std::fprintf(stderr, "\n*** invariant broken: %s\n*** %s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

}  // namespace zarn::fuzz
