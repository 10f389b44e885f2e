#include "program_module.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zarn::posix {
namespace {

constexpr const char* kProgramLink = "/proc/self/exe";

// Closes the descriptor on every way out; the loader keeps its own mapping.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

std::string ProgramFolder() {
  char link[PATH_MAX];
  const ssize_t n = ::readlink(kProgramLink, link, sizeof link - 1);
  if (n <= 0) return {};
  const std::string program(link, static_cast<std::size_t>(n));
  const std::size_t slash = program.rfind('/');
  if (slash == std::string::npos) return {};
  return program.substr(0, slash);
}

void* OpenModuleAt(const std::string& path, std::string* error) {
  std::string ignored;
  std::string& why = error != nullptr ? *error : ignored;
  // The checks and the load look at one and the same file: the one this descriptor holds, so a
  // file swapped in between is never loaded.
  const Descriptor file(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (file.fd() < 0) {
    why = path + ": " + (errno == ELOOP ? "is a link" : std::strerror(errno));
    return nullptr;
  }
  struct stat st;
  if (::fstat(file.fd(), &st) != 0 || !S_ISREG(st.st_mode)) {
    why = path + ": not a regular file";
    return nullptr;
  }
  if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    why = path + ": others may write it";
    return nullptr;
  }
  struct stat program;
  const bool programKnown = ::stat(kProgramLink, &program) == 0;
  if (st.st_uid != 0 && !(programKnown && st.st_uid == program.st_uid)) {
    why = path + ": owned by neither root nor the program's owner";
    return nullptr;
  }
  const std::string held = "/proc/self/fd/" + std::to_string(file.fd());
  void* module = ::dlopen(held.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    const char* loader = ::dlerror();
    why = path + ": " + (loader != nullptr ? loader : "cannot be loaded");
    return nullptr;
  }
  return module;
}

void* OpenModuleBesideProgram(const std::string& fileName, std::string* error) {
  const std::string folder = ProgramFolder();
  if (folder.empty()) {
    if (error != nullptr) *error = std::string(kProgramLink) + ": the program's folder is unknown";
    return nullptr;
  }
  return OpenModuleAt(folder + "/" + fileName, error);
}

}  // namespace zarn::posix
