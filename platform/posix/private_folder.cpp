// The host's private folders: made with mode 0700, and checked with lstat so that a symbolic link
// is seen rather than followed.
#include "platform/private_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "hostpath.h"

namespace zarn {
namespace {

constexpr mode_t kPrivateMode = 0700;

bool OwnedByUs(const struct stat& info) {
  // root stands for SYSTEM and the administrators: its folders are trusted by every run.
  return info.st_uid == ::geteuid() || info.st_uid == 0;
}

PrivateFolderState Check(const std::string& host) {
  struct stat info;
  if (::lstat(host.c_str(), &info) != 0) return PrivateFolderState::kCannotCreate;
  if (S_ISLNK(info.st_mode)) return PrivateFolderState::kIsLink;
  if (!S_ISDIR(info.st_mode)) return PrivateFolderState::kCannotCreate;
  if (!OwnedByUs(info)) return PrivateFolderState::kForeignOwner;
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    // Ours, but open to others: closed again, through no link (lstat said it is none).
    if (::chmod(host.c_str(), info.st_mode & ~static_cast<mode_t>(S_IWGRP | S_IWOTH)) != 0 ||
        ::lstat(host.c_str(), &info) != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
      return PrivateFolderState::kOthersMayWrite;
    }
  }
  return PrivateFolderState::kReady;
}

}  // namespace

PrivateFolderState MakePrivateFolder(const std::string& path) {
  if (path.empty()) return PrivateFolderState::kCannotCreate;
  std::string trimmed = path;
  while (trimmed.size() > 1 && (trimmed.back() == '\\' || trimmed.back() == '/')) {
    trimmed.pop_back();
  }
  // Each missing level is made private as well; existing parents are left as they are.
  for (std::size_t at = trimmed.find_first_of("\\/", 1);;
       at = trimmed.find_first_of("\\/", at + 1)) {
    const std::string prefix = at == std::string::npos ? trimmed : trimmed.substr(0, at);
    if (!prefix.empty() && prefix.back() != '\\' && prefix.back() != '/') {
      const std::string host = posix::ToHostPath(prefix);
      if (::mkdir(host.c_str(), kPrivateMode) != 0 && errno != EEXIST) {
        return PrivateFolderState::kCannotCreate;
      }
    }
    if (at == std::string::npos) break;
  }
  return Check(posix::ToHostPath(trimmed));
}

bool RunIsPrivileged() { return ::geteuid() == 0; }

}  // namespace zarn
