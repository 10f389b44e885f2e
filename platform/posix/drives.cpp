// Host stand-ins of the drive questions. The host has no drive letters: a path's "drive" is the
// file system it lies on, which statfs names. A UNC name (\\server\share) is a network location,
// as on Windows, whether or not it maps to anything here.
#include <sys/statfs.h>
#include <sys/stat.h>
#include <sys/statvfs.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "handles.h"
#include "hostpath.h"
#include "standins.h"

namespace zarn::posix {
namespace {

// Magic numbers of the network file systems (linux/magic.h and the SMB clients' own).
constexpr unsigned long kNetworkFileSystems[] = {
    0x6969,      // NFS
    0x517B,      // SMB
    0xFF534D42,  // CIFS
    0xFE534D42,  // SMB2
    0x564C,      // NCP
    0x73757245,  // Coda
    0x5346414F,  // AFS
    0x65735546,  // FUSE: sshfs and the like; whatever it is, it is not known to be local
};

// The path itself, or the nearest folder above it that exists.
bool StatNearest(std::string host, struct statfs* info) {
  while (!host.empty()) {
    if (::statfs(host.c_str(), info) == 0) return true;
    if (errno != ENOENT && errno != ENOTDIR) return false;
    const std::size_t slash = host.find_last_of('/');
    if (slash == std::string::npos) return false;
    host = slash == 0 ? std::string("/") : host.substr(0, slash);
    if (host == "/" && ::statfs("/", info) == 0) return true;
  }
  return false;
}

bool IsUncName(const char* path) {
  return (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/');
}

}  // namespace

UINT GetDriveTypeA(LPCSTR root) {
  if (root == nullptr || *root == '\0') return DRIVE_NO_ROOT_DIR;
  if (IsUncName(root)) return DRIVE_REMOTE;
  // A drive letter names nothing on the host.
  if (root[1] == ':') return DRIVE_NO_ROOT_DIR;
  struct statfs info;
  if (!StatNearest(ToHostPath(root), &info)) return DRIVE_NO_ROOT_DIR;
  for (unsigned long magic : kNetworkFileSystems) {
    if (static_cast<unsigned long>(info.f_type) == magic) return DRIVE_REMOTE;
  }
  return DRIVE_FIXED;
}

BOOL GetDiskFreeSpaceExA(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree) {
  struct statvfs info;
  const std::string host = ToHostPath(directory != nullptr ? directory : ".");
  if (::statvfs(host.c_str(), &info) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ERROR_ACCESS_DENIED);
    return FALSE;
  }
  const std::uint64_t unit = info.f_frsize != 0 ? info.f_frsize : info.f_bsize;
  if (freeToCaller != nullptr) freeToCaller->QuadPart = unit * info.f_bavail;
  if (total != nullptr) total->QuadPart = unit * info.f_blocks;
  if (totalFree != nullptr) totalFree->QuadPart = unit * info.f_bfree;
  return TRUE;
}

// The host has no drive roots: any folder names the file system it lies on. Its file systems
// keep no access lists: a file's rights are its mode bits, which a moved file keeps and a new
// file takes from the run, so FILE_PERSISTENT_ACLS is never set. A buffer too small for its
// text fails the call, as on Windows.
BOOL GetVolumeInformationA(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                           LPDWORD maxComponentLength, LPDWORD flags, LPSTR fileSystemName,
                           DWORD fileSystemNameSize) {
  struct stat st;
  struct statvfs info;
  const std::string host = ToHostPath(root != nullptr ? root : ".");
  if (::stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
      ::statvfs(host.c_str(), &info) != 0) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  constexpr char kFileSystem[] = "HOSTFS";
  if ((volumeName != nullptr && volumeNameSize < 1) ||
      (fileSystemName != nullptr && fileSystemNameSize < sizeof kFileSystem)) {
    SetLastError(ERROR_BAD_LENGTH);
    return FALSE;
  }
  if (volumeName != nullptr) volumeName[0] = '\0';
  if (fileSystemName != nullptr) std::memcpy(fileSystemName, kFileSystem, sizeof kFileSystem);
  if (serial != nullptr) *serial = static_cast<DWORD>(st.st_dev);
  if (maxComponentLength != nullptr) *maxComponentLength = static_cast<DWORD>(info.f_namemax);
  if (flags != nullptr) *flags = FILE_CASE_PRESERVED_NAMES;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zarn::posix
