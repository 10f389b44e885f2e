#include "leftovers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <ctime>
#include <mutex>
#include <set>

namespace zarn::posix {
namespace {

constexpr char kCopyPrefix[] = ".zarn-copy-";
constexpr std::size_t kCopyRandom = 6;  // the XXXXXX of mkostemp

bool AllDigits(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
  }
  return true;
}

}  // namespace

bool IsTemporaryName(const std::string& name) {
  const std::string copyPrefix = kCopyPrefix;
  if (name.compare(0, copyPrefix.size(), copyPrefix) == 0) {
    return name.size() == copyPrefix.size() + kCopyRandom;
  }
  // ".<name>.<pid>-<n>.tmp"
  const std::string suffix = ".tmp";
  if (name.size() < 1 + suffix.size() || name[0] != '.' ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return false;
  }
  const std::string stem = name.substr(0, name.size() - suffix.size());
  const std::size_t dot = stem.rfind('.');
  if (dot == 0 || dot == std::string::npos) return false;
  const std::string numbers = stem.substr(dot + 1);
  const std::size_t dash = numbers.find('-');
  return dash != std::string::npos && AllDigits(numbers.substr(0, dash)) &&
         AllDigits(numbers.substr(dash + 1));
}

void HoldWhileWriting(int fd) {
  // Without the lock the age rule alone still protects the file.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
  }
}

void SweepLeftovers(const std::string& hostFolder) {
  static std::mutex mutex;
  static std::set<std::string> swept;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (!swept.insert(hostFolder).second) return;
  }
  DIR* dir = ::opendir(hostFolder.c_str());
  if (dir == nullptr) return;
  const std::time_t now = std::time(nullptr);
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (!IsTemporaryName(name)) continue;
    const int fd =
        ::openat(::dirfd(dir), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) continue;
    struct stat st;
    // A live writer holds the lock; a file too young may not have taken it yet.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && now - st.st_mtime >= kLeftoverAgeSeconds &&
        ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      ::unlinkat(::dirfd(dir), name.c_str(), 0);
    }
    ::close(fd);
  }
  ::closedir(dir);
}

}  // namespace zarn::posix
