// Host stand-ins of the file calls: copy, folder creation, opening a file for writing, and the
// shell's open. Paths are program paths (see hostpath.h).
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "handles.h"
#include "hostpath.h"
#include "leftovers.h"
#include "standins.h"

extern char** environ;

namespace zarn::posix {
namespace {

// Not among the seam's shared constants: the other CreateFileA disposition, the access right
// without which appending alone is asked for, and the shell's bad-format answer.
constexpr DWORD kTruncateExisting = 5;
constexpr DWORD kFileReadData = 0x0001;
constexpr DWORD kFileWriteData = 0x0002;
constexpr DWORD kErrorLockViolation = 33;
constexpr std::intptr_t kShellBadFormat = 11;  // ERROR_BAD_FORMAT
constexpr DWORD kErrorDiskFull = 112;
// What Windows' ShellExecuteA answers on success; any value above 32 means success.
constexpr std::intptr_t kShellSuccess = 42;

// Closes a descriptor at the end of a scope.
class ScopedFd {
 public:
  explicit ScopedFd(int fd) : fd_(fd) {}
  ~ScopedFd() {
    if (fd_ >= 0) ::close(fd_);
  }
  ScopedFd(const ScopedFd&) = delete;
  ScopedFd& operator=(const ScopedFd&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

DWORD ErrorOf(int err) {
  switch (err) {
    case ENOENT:
      return ERROR_FILE_NOT_FOUND;
    case ENOTDIR:
      return ERROR_PATH_NOT_FOUND;
    case EEXIST:
      return ERROR_FILE_EXISTS;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EROFS:
      return ERROR_ACCESS_DENIED;
    default:
      return ERROR_INVALID_PARAMETER;
  }
}

std::string ParentOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.find_last_of('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return hostPath.substr(0, slash);
}

bool IsDirectory(const std::string& hostPath) {
  struct stat st;
  return ::stat(hostPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// Copies inside the kernel first (copy_file_range: no trip through a user buffer, and a file
// system that shares blocks may share them). Both offsets advance as it goes, so when it cannot
// go on (another file system on an old kernel, a file system without it, a file it returns
// nothing for) the buffer loop below carries on from where it stopped.
bool CopyContents(int from, int to) {
  for (bool copiedAny = false;;) {
    const ssize_t n = ::copy_file_range(from, nullptr, to, nullptr, std::size_t{1} << 30, 0);
    if (n > 0) {
      copiedAny = true;
      continue;
    }
    if (n == 0) {
      if (copiedAny) return true;
      break;  // nothing at all: an empty file, or one only read() can tell the size of
    }
    if (errno == EINTR) continue;
    if (errno != EXDEV && errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
    break;
  }
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const ssize_t n = ::read(from, buffer.data(), buffer.size());
    if (n == 0) return true;
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (!WriteAll(to, buffer.data(), static_cast<std::size_t>(n))) return false;
  }
}

// Windows' command-line rule in its plain form: blanks part the arguments, double quotes group.
std::vector<std::string> SplitParameters(const std::string& text) {
  std::vector<std::string> args;
  std::string current;
  bool quoted = false;
  bool any = false;
  for (char c : text) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) args.push_back(current);
      current.clear();
      any = false;
    } else {
      current += c;
      any = true;
    }
  }
  if (any) args.push_back(current);
  return args;
}

}  // namespace

// Copies to a temporary file in the target's folder and renames it into place, so a reader never
// sees half a file and a failed copy leaves an existing target as it was. The attributes the
// listing shows (permissions) and the time of last change come along, as on Windows.
BOOL CopyFileA(LPCSTR existing, LPCSTR target, BOOL failIfExists) {
  if (existing == nullptr || target == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string from = ToHostPath(existing);
  const std::string to = ToHostPath(target);

  ScopedFd source(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
  if (source.get() < 0) {
    SetLastError(errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorOf(errno));
    return FALSE;
  }
  struct stat sourceStat;
  if (::fstat(source.get(), &sourceStat) != 0 || S_ISDIR(sourceStat.st_mode)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }

  struct stat targetStat;
  if (::stat(to.c_str(), &targetStat) == 0) {
    // The same file under another spelling (or the same one): Windows holds the source open
    // while it opens the target for writing, and that fails. Replacing it by a copy of itself
    // would report a copy that never happened.
    if (targetStat.st_dev == sourceStat.st_dev && targetStat.st_ino == sourceStat.st_ino) {
      SetLastError(failIfExists ? ERROR_FILE_EXISTS : ERROR_SHARING_VIOLATION);
      return FALSE;
    }
    if (failIfExists) {
      SetLastError(ERROR_FILE_EXISTS);
      return FALSE;
    }
    // A folder of that name, or a file we may not write, refuses the copy as on Windows.
    if (S_ISDIR(targetStat.st_mode) || ::access(to.c_str(), W_OK) != 0) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }

  const std::string folder = ParentOf(to);
  if (!IsDirectory(folder)) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  SweepLeftovers(folder);
  std::string temp = folder + "/.zarn-copy-XXXXXX";
  ScopedFd out(::mkostemp(temp.data(), O_CLOEXEC));
  if (out.get() < 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  HoldWhileWriting(out.get());
  const timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
  // The flush before the rename is deliberate, though cp does without it and is faster: a file
  // the program installs must never be found empty or cut short after a crash or a power cut,
  // which a rename that reaches the disk before the data allows.
  const bool written = CopyContents(source.get(), out.get()) &&
                       ::fchmod(out.get(), sourceStat.st_mode & 07777) == 0 &&
                       ::futimens(out.get(), times) == 0 && ::fsync(out.get()) == 0;
  int err = errno;
  bool placed = false;
  if (written) {
    if (failIfExists) {
      // link() refuses an existing name, so a target that appeared meanwhile is not replaced.
      placed = ::link(temp.c_str(), to.c_str()) == 0;
      err = errno;
      ::unlink(temp.c_str());
    } else {
      placed = ::rename(temp.c_str(), to.c_str()) == 0;
      err = errno;
    }
  }
  if (!placed) {
    ::unlink(temp.c_str());
    SetLastError(ErrorOf(err));
    return FALSE;
  }
  return TRUE;
}

// Creates every folder whose name is followed by a separator; the text after the last one is a
// file name and is left alone. Existing folders stay as they are. A file where a folder should
// be fails the call, so success always means the folders are there.
BOOL MakeSureDirectoryPathExists(PCSTR dirPath) {
  if (dirPath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = dirPath;
  for (std::size_t at = path.find_first_of("\\/"); at != std::string::npos;
       at = path.find_first_of("\\/", at + 1)) {
    if (at == 0) continue;  // the root
    const std::string prefix = path.substr(0, at);
    if (prefix.back() == '\\' || prefix.back() == '/') continue;  // doubled separator
    // Looked up anew for each level, so folders found without regard to case keep their case.
    const std::string host = ToHostPath(prefix);
    if (::mkdir(host.c_str(), 0777) != 0) {
      const int err = errno;
      if (err == EEXIST && IsDirectory(host)) continue;
      SetLastError(err == EEXIST ? ERROR_ALREADY_EXISTS : ErrorOf(err));
      return FALSE;
    }
  }
  return TRUE;
}

// POSIX has no share modes: the sharing asked for is taken as granted, and appenders meet no
// sharing violation. Access with FILE_APPEND_DATA but without the right to write anywhere
// opens with O_APPEND, so each write lands whole at the end of the file.
HANDLE CreateFileA(LPCSTR name, DWORD access, DWORD, LPSECURITY_ATTRIBUTES, DWORD disposition,
                   DWORD, HANDLE) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return INVALID_HANDLE_VALUE;
  }
  const bool read = (access & (GENERIC_READ | kFileReadData)) != 0;
  const bool write = (access & (GENERIC_WRITE | kFileWriteData)) != 0;
  const bool append = !write && (access & FILE_APPEND_DATA) != 0;
  int flags = O_CLOEXEC;
  if ((write || append) && read) {
    flags |= O_RDWR;
  } else if (write || append) {
    flags |= O_WRONLY;
  } else {
    flags |= O_RDONLY;
  }
  if (append) flags |= O_APPEND;
  switch (disposition) {
    case CREATE_NEW:
      flags |= O_CREAT | O_EXCL;
      break;
    case CREATE_ALWAYS:
      flags |= O_CREAT | O_TRUNC;
      break;
    case OPEN_EXISTING:
      break;
    case OPEN_ALWAYS:
      flags |= O_CREAT;
      break;
    case kTruncateExisting:
      flags |= O_TRUNC;
      break;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return INVALID_HANDLE_VALUE;
  }
  if (disposition == OPEN_EXISTING && !write && !append) {
    // A plain read of an existing file, the profile snapshots' one open: the path as written
    // first, which is how the program spells its files nearly always, with no look-up of each
    // component; a folder is refused after the open, as Windows refuses it.
    const std::string asWritten = HostPathAsWritten(name);
    const int fd = ::open(asWritten.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
      struct stat st;
      if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
      }
      SetLastError(ERROR_SUCCESS);
      return new FileHandle(fd, asWritten);
    }
    if (errno != ENOENT && errno != ENOTDIR) {
      SetLastError(ErrorOf(errno));
      return INVALID_HANDLE_VALUE;
    }
  }
  const std::string host = ToHostPath(name);
  if (IsDirectory(host)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  const bool existed = ::access(host.c_str(), F_OK) == 0;
  const int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) {
    const int err = errno;
    if (err == ENOENT && !IsDirectory(ParentOf(host))) {
      SetLastError(ERROR_PATH_NOT_FOUND);
    } else {
      SetLastError(ErrorOf(err));
    }
    return INVALID_HANDLE_VALUE;
  }
  // Windows tells an existing file apart this way for the two "always" dispositions.
  const bool always = disposition == OPEN_ALWAYS || disposition == CREATE_ALWAYS;
  SetLastError(always && existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return new FileHandle(fd, host);
}

namespace {

// Windows byte ranges as open-file-description locks: like Windows locks they belong to the
// handle, not to the process, and an overlapping lock of another handle is refused at once.
BOOL ChangeLock(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh,
                short type) {
  auto* handle = dynamic_cast<FileHandle*>(FromHandle(file));
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const unsigned long long offset = (static_cast<unsigned long long>(offsetHigh) << 32) | offsetLow;
  const unsigned long long length = (static_cast<unsigned long long>(bytesHigh) << 32) | bytesLow;
  struct flock region;
  std::memset(&region, 0, sizeof region);
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = static_cast<off_t>(offset);
  region.l_len = static_cast<off_t>(length);
  if (length == 0 || offset + length < offset || static_cast<off_t>(offset + length) < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (::fcntl(handle->fd(), F_OFD_SETLK, &region) != 0) {
    SetLastError(errno == EAGAIN || errno == EACCES ? kErrorLockViolation : ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

}  // namespace

// An exclusive lock, as LockFile takes it: a write lock, so the handle needs write access.
BOOL LockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
  return ChangeLock(file, offsetLow, offsetHigh, bytesLow, bytesHigh, F_WRLCK);
}

BOOL UnlockFile(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow, DWORD bytesHigh) {
  return ChangeLock(file, offsetLow, offsetHigh, bytesLow, bytesHigh, F_UNLCK);
}

FileHandle::FileHandle(int fd, std::string hostPath) : fd_(fd), hostPath_(std::move(hostPath)) {}
FileHandle::~FileHandle() { ::close(fd_); }

// Reads until the buffer is full or the file ends. A pipe gives what one read() finds, and a
// pipe whose writers have all gone answers ERROR_BROKEN_PIPE, as on Windows.
BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED) {
  auto* handle = dynamic_cast<FileHandle*>(FromHandle(file));
  if (read != nullptr) *read = 0;
  if (handle == nullptr || (buffer == nullptr && size > 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  struct stat st;
  const bool pipe = ::fstat(handle->fd(), &st) == 0 && S_ISFIFO(st.st_mode);
  char* bytes = static_cast<char*>(buffer);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::read(handle->fd(), bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(ErrorOf(errno));
      if (read != nullptr) *read = done;
      return FALSE;
    }
    if (n == 0) {
      if (pipe && done == 0) {
        SetLastError(ERROR_BROKEN_PIPE);
        return FALSE;
      }
      break;
    }
    done += static_cast<DWORD>(n);
    if (pipe) break;
  }
  if (read != nullptr) *read = done;
  return TRUE;
}

// One write() for the whole buffer: for a file opened for appending that is what keeps
// concurrent appenders' lines apart.
BOOL WriteFile(HANDLE file, LPCVOID data, DWORD size, LPDWORD written, LPOVERLAPPED) {
  auto* handle = dynamic_cast<FileHandle*>(FromHandle(file));
  if (written != nullptr) *written = 0;
  if (handle == nullptr || (data == nullptr && size > 0)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  const char* bytes = static_cast<const char*>(data);
  DWORD done = 0;
  while (done < size) {
    const ssize_t n = ::write(handle->fd(), bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      SetLastError(errno == ENOSPC ? kErrorDiskFull : ErrorOf(errno));
      if (written != nullptr) *written = done;
      return FALSE;
    }
    done += static_cast<DWORD>(n);
  }
  if (written != nullptr) *written = done;
  return TRUE;
}

// The low 32 bits of the new position are the answer, the high ones go to *distanceHigh; without
// distanceHigh the distance is a signed 32-bit one.
DWORD SetFilePointer(HANDLE file, LONG distanceLow, PLONG distanceHigh, DWORD method) {
  auto* handle = dynamic_cast<FileHandle*>(FromHandle(file));
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return INVALID_SET_FILE_POINTER;
  }
  long long distance = distanceLow;
  if (distanceHigh != nullptr) {
    distance = static_cast<long long>(
        (static_cast<unsigned long long>(static_cast<DWORD>(*distanceHigh)) << 32) |
        static_cast<DWORD>(distanceLow));
  }
  const int whence = method == FILE_BEGIN ? SEEK_SET : method == FILE_CURRENT ? SEEK_CUR : SEEK_END;
  if (method > FILE_END) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return INVALID_SET_FILE_POINTER;
  }
  const off_t at = ::lseek(handle->fd(), static_cast<off_t>(distance), whence);
  if (at < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);  // a position before the start, as Windows says
    return INVALID_SET_FILE_POINTER;
  }
  const unsigned long long position = static_cast<unsigned long long>(at);
  if (distanceHigh != nullptr) *distanceHigh = static_cast<LONG>(position >> 32);
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(position & 0xFFFFFFFFu);
}

namespace {

// File times count 100 ns steps since 1601-01-01 UTC; the host's count from 1970.
constexpr unsigned long long kFileTimeAt1970 = 116444736000000000ull;

FILETIME FileTimeOf(const timespec& time) {
  const unsigned long long steps = kFileTimeAt1970 +
                                   static_cast<unsigned long long>(time.tv_sec) * 10000000ull +
                                   static_cast<unsigned long long>(time.tv_nsec) / 100;
  return FILETIME{static_cast<DWORD>(steps & 0xFFFFFFFFu), static_cast<DWORD>(steps >> 32)};
}

// A time before 1970 is not set: nothing the program keeps is that old.
bool TimespecOf(const FILETIME& time, timespec* out) {
  const unsigned long long steps =
      (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
  if (steps < kFileTimeAt1970) return false;
  out->tv_sec = static_cast<time_t>((steps - kFileTimeAt1970) / 10000000ull);
  out->tv_nsec = static_cast<long>((steps - kFileTimeAt1970) % 10000000ull * 100);
  return true;
}

}  // namespace

// Attributes as the listing gives them: hidden for a name starting with ".", read-only without
// write permission, archive otherwise. The host keeps no creation time: the last change stands
// in for it.
BOOL GetFileInformationByHandle(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info) {
  auto* handle = dynamic_cast<FileHandle*>(FromHandle(file));
  struct stat st;
  if (handle == nullptr || info == nullptr || ::fstat(handle->fd(), &st) != 0) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  std::memset(info, 0, sizeof *info);
  const std::string& path = handle->hostPath();
  const std::size_t slash = path.find_last_of('/');
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  DWORD attributes = 0;
  if (S_ISDIR(st.st_mode)) attributes |= FILE_ATTRIBUTE_DIRECTORY;
  if (name.size() > 1 && name[0] == '.' && name != "..") attributes |= FILE_ATTRIBUTE_HIDDEN;
  if ((st.st_mode & S_IWUSR) == 0) attributes |= FILE_ATTRIBUTE_READONLY;
  if (attributes == 0) attributes = FILE_ATTRIBUTE_ARCHIVE;
  info->dwFileAttributes = attributes;
  info->ftCreationTime = FileTimeOf(st.st_ctim);
  info->ftLastAccessTime = FileTimeOf(st.st_atim);
  info->ftLastWriteTime = FileTimeOf(st.st_mtim);
  const unsigned long long size = static_cast<unsigned long long>(st.st_size);
  info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
  info->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
  info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
  info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
  const unsigned long long index = static_cast<unsigned long long>(st.st_ino);
  info->nFileIndexHigh = static_cast<DWORD>(index >> 32);
  info->nFileIndexLow = static_cast<DWORD>(index & 0xFFFFFFFFu);
  return TRUE;
}

// A rename; an existing target is replaced only when asked. With write-through the file's bytes
// reach the disk before the name does.
BOOL MoveFileExA(LPCSTR existing, LPCSTR target, DWORD flags) {
  if (existing == nullptr || target == nullptr || *existing == '\0' || *target == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  // Nothing on the host renames files at the next start: the caller keeps its failed copy.
  if ((flags & MOVEFILE_DELAY_UNTIL_REBOOT) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string from = ToHostPath(existing);
  const std::string to = ToHostPath(target);
  if (::access(from.c_str(), F_OK) != 0) {
    SetLastError(IsDirectory(ParentOf(from)) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  if ((flags & MOVEFILE_REPLACE_EXISTING) == 0 && ::access(to.c_str(), F_OK) == 0) {
    SetLastError(ERROR_ALREADY_EXISTS);
    return FALSE;
  }
  if (IsDirectory(to)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if ((flags & MOVEFILE_WRITE_THROUGH) != 0) {
    ScopedFd fd(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() >= 0) ::fsync(fd.get());
  }
  if (::rename(from.c_str(), to.c_str()) != 0) {
    SetLastError(errno == ENOENT ? ERROR_PATH_NOT_FOUND : ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

// The host cannot set a creation time; the two others are set where given.
BOOL SetFileTime(HANDLE file, const FILETIME*, const FILETIME* lastAccess,
                 const FILETIME* lastWrite) {
  auto* handle = dynamic_cast<FileHandle*>(FromHandle(file));
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  timespec times[2] = {{0, UTIME_OMIT}, {0, UTIME_OMIT}};
  if ((lastAccess != nullptr && !TimespecOf(*lastAccess, &times[0])) ||
      (lastWrite != nullptr && !TimespecOf(*lastWrite, &times[1]))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (::futimens(handle->fd(), times) != 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

// Waits until the file's bytes are on the disk.
BOOL FlushFileBuffers(HANDLE file) {
  auto* handle = dynamic_cast<FileHandle*>(FromHandle(file));
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (::fsync(handle->fd()) != 0) {
    SetLastError(ErrorOf(errno));
    return FALSE;
  }
  return TRUE;
}

BOOL DeleteFileA(LPCSTR name) {
  if (name == nullptr || *name == '\0') {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return FALSE;
  }
  const std::string host = ToHostPath(name);
  if (IsDirectory(host)) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  if (::unlink(host.c_str()) != 0) {
    const int err = errno;
    SetLastError(err == ENOENT && !IsDirectory(ParentOf(host)) ? ERROR_PATH_NOT_FOUND
                                                               : ErrorOf(err));
    return FALSE;
  }
  return TRUE;
}

// Starts the file itself when it is an executable file, otherwise its opener (xdg-open), without
// a shell and without waiting for it. Only the default verb ("open") exists here.
HINSTANCE ShellExecuteA(HWND, LPCSTR operation, LPCSTR file, LPCSTR parameters, LPCSTR directory,
                        INT) {
  auto answer = [](std::intptr_t code) { return reinterpret_cast<HINSTANCE>(code); };
  if (operation != nullptr && *operation != '\0' && ::strcasecmp(operation, "open") != 0) {
    return answer(SE_ERR_NOASSOC);
  }
  if (file == nullptr || *file == '\0') return answer(SE_ERR_FNF);
  const std::string host = ToHostPath(file);
  struct stat st;
  if (::stat(host.c_str(), &st) != 0) {
    return answer(IsDirectory(ParentOf(host)) ? SE_ERR_FNF : SE_ERR_PNF);
  }

  std::vector<std::string> argText;
  if (S_ISREG(st.st_mode) && ::access(host.c_str(), X_OK) == 0) {
    // A name without a folder is started from here, never looked up on PATH.
    argText.push_back(host.find('/') == std::string::npos ? "./" + host : host);
    if (parameters != nullptr) {
      for (std::string& a : SplitParameters(AnsiToUtf8(parameters))) argText.push_back(a);
    }
  } else {
    argText = {"xdg-open", host};
  }
  std::vector<char*> argv;
  for (std::string& a : argText) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (directory != nullptr && *directory != '\0') {
    ::posix_spawn_file_actions_addchdir_np(&actions, ToHostPath(directory).c_str());
  }
  pid_t pid = 0;
  // The file itself is started by its path, the opener is found through PATH.
  const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    if (argText[0] == "xdg-open") return answer(SE_ERR_NOASSOC);
    return answer(rc == ENOEXEC ? kShellBadFormat : SE_ERR_ACCESSDENIED);
  }
  // Nobody waits for the started program; a detached reaper keeps it from lingering as a zombie.
  std::thread([pid] {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }).detach();
  return answer(kShellSuccess);
}

}  // namespace zarn::posix
