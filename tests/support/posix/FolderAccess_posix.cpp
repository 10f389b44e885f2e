#include "support/FolderAccess.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace zarn::test {

FolderAccess ReadFolderAccess(const fs::path& folder) {
  FolderAccess access;
  struct stat info;
  if (::lstat(folder.c_str(), &info) != 0) return access;
  access.read = true;
  access.ownerTrusted = info.st_uid == 0 || info.st_uid == ::geteuid();
  if ((info.st_mode & S_IWGRP) != 0) access.othersWriting.push_back("group");
  if ((info.st_mode & S_IWOTH) != 0) access.othersWriting.push_back("others");
  char mode[16];
  std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
  access.shown = std::to_string(info.st_uid) + " " + mode;
  return access;
}

bool MakeFolderOpenToAll(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  return !ec && ::chmod(folder.c_str(), 0777) == 0;
}

bool MakeFolderLink(const fs::path& link, const fs::path& target) {
  std::error_code ec;
  fs::create_directory_symlink(target, link, ec);
  return !ec;
}

bool GiveFolderAway(const fs::path& folder) {
  const passwd* nobody = ::getpwnam("nobody");
  return nobody != nullptr && ::chown(folder.c_str(), nobody->pw_uid, nobody->pw_gid) == 0;
}

}  // namespace zarn::test
