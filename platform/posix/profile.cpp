// Host stand-ins of the profile calls: the profile engine over the file system. Every call
// opens, reads and closes the file once; nothing is cached. A write replaces the file
// atomically (a temporary file in the same folder, written, flushed to disk, renamed over the
// old one), so a crash leaves either the old or the new file, never a part of one.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "platform/profile_engine.h"
#include "handles.h"
#include "hostpath.h"
#include "leftovers.h"
#include "standins.h"

namespace zarn::posix {
namespace {

namespace pe = zarn::profile;

// Owns a file descriptor.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now and tells whether the close went well (a late write error shows here).
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return fd < 0 || ::close(fd) == 0;
  }

 private:
  int fd_;
};

enum class ReadResult { kOk, kMissing, kError };

// A file's bytes as read. A profile nearly always fits the buffer on the stack, and a read of one
// key then looks it up where it is, with no copy on the heap.
struct FileBytes {
  char local[16384];
  std::size_t localSize = 0;
  bool onHeap = false;
  std::string heap;  // all the bytes, once they did not fit local

  std::string_view View() const {
    return onHeap ? std::string_view(heap) : std::string_view(local, localSize);
  }
  std::string Take() { return onHeap ? std::move(heap) : std::string(local, localSize); }
  void Clear() {
    localSize = 0;
    onHeap = false;
    heap.clear();
  }
};

ReadResult ReadWhole(int rawFd, FileBytes* bytes) {
  bytes->Clear();
  Fd fd(rawFd);
  if (fd.get() < 0) {
    return errno == ENOENT || errno == ENOTDIR ? ReadResult::kMissing : ReadResult::kError;
  }
  // No fstat to size the buffer or to refuse a folder: the read tells a folder (EISDIR), and a
  // larger file grows into the heap.
  std::size_t used = 0;
  for (;;) {
    char* into = bytes->local + used;
    std::size_t room = sizeof bytes->local - used;
    if (bytes->onHeap) {
      if (bytes->heap.size() - used < 65536) bytes->heap.resize(used + 65536);
      into = &bytes->heap[used];
      room = bytes->heap.size() - used;
    } else if (room == 0) {
      bytes->heap.assign(bytes->local, used);
      bytes->onHeap = true;
      continue;
    }
    const ssize_t n = ::read(fd.get(), into, room);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      const bool folder = errno == EISDIR;
      bytes->Clear();
      return folder ? ReadResult::kMissing : ReadResult::kError;  // a folder is no profile file
    }
    used += static_cast<std::size_t>(n);
  }
  if (bytes->onHeap) {
    bytes->heap.resize(used);
  } else {
    bytes->localSize = used;
  }
  return ReadResult::kOk;
}

// A bare file name means a file in the Windows directory, as on Windows.
std::string WindowsName(LPCSTR file) {
  std::string name = file;
  if (name.find_first_of("\\/") == std::string::npos) {
    char dir[MAX_PATH];
    const UINT n = GetWindowsDirectoryA(dir, MAX_PATH);
    if (n > 0 && n < MAX_PATH) name = std::string(dir, n) + "\\" + name;
  }
  return name;
}

std::string HostFile(LPCSTR file) { return ToHostPath(WindowsName(file)); }

// Opens the file a read names, as opening HostFile(file) would. The path is tried as written
// first, which is how the program spells its files nearly always; the components are looked up
// without regard to case only when that misses, as that costs a stat or a listing per component.
int OpenForReading(LPCSTR file) {
  const std::string direct = HostPathAsWritten(WindowsName(file));
  const int fd = ::open(direct.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  const int missed = errno;
  const std::string resolved = ToHostPath(WindowsName(file));
  if (resolved == direct) {
    errno = missed;
    return -1;
  }
  return ::open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
}

bool WriteAll(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Puts bytes in place of the file at path: temporary file beside it, write, fsync, rename.
bool ReplaceFile(const std::string& path, const std::string& bytes) {
  // Through a symbolic link the file it names is replaced, and the link stays.
  std::string target = path;
  if (char* real = ::realpath(path.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat old;
  const bool existed = ::stat(target.c_str(), &old) == 0;
  // A file Windows could not open for writing is not replaced either (root may write anyway).
  if (existed && ::access(target.c_str(), W_OK) != 0) return false;

  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : target.substr(0, slash);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  // A hidden name that no pattern of the program (*.ini, *.txt) matches, should one be left
  // (leftovers.h removes it later).
  SweepLeftovers(dir);
  static std::atomic<unsigned> counter{0};
  std::string temp;
  int rawFd = -1;
  for (int attempt = 0; attempt < 100 && rawFd < 0; ++attempt) {
    temp = dir + "/." + base + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) +
           ".tmp";
    rawFd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (rawFd < 0 && errno != EEXIST) break;
  }
  // No in-place fallback when the folder refuses a new file: a half-written profile is worse
  // than a refused write.
  if (rawFd < 0) return false;
  Fd fd(rawFd);
  HoldWhileWriting(fd.get());
  bool ok = WriteAll(fd.get(), bytes) && ::fsync(fd.get()) == 0;
  if (ok && existed) {
    ok = ::fchmod(fd.get(), old.st_mode & 07777) == 0;
    if (::fchown(fd.get(), old.st_uid, old.st_gid) != 0) {
      // Keeping the owner needs privileges; without them the new file is the writer's own.
    }
  }
  ok = fd.Close() && ok;
  if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
  if (!ok) {
    ::unlink(temp.c_str());
    return false;
  }
  // The rename itself reaches the disk with the folder's own flush.
  Fd dirFd(::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dirFd.get() >= 0) ::fsync(dirFd.get());
  return true;
}

}  // namespace

DWORD GetPrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR ret, DWORD size,
                               LPCSTR file) {
  if (ret == nullptr || size == 0) return 0;
  // The default loses its trailing blanks and a pair of quotes, as a value does.
  std::string_view fallback = def != nullptr ? def : "";
  while (!fallback.empty() && fallback.back() == ' ') fallback.remove_suffix(1);
  fallback = pe::Unquote(fallback);

  FileBytes bytes;
  if (file == nullptr || *file == '\0' ||
      ReadWhole(OpenForReading(file), &bytes) != ReadResult::kOk) {
    bytes.Clear();  // missing or unreadable: read as empty, so the default applies
  }
  // One key of an ANSI file: looked up by a scan that stops there, in the bytes as read.
  if (app != nullptr && key != nullptr && !pe::IsUtf16File(bytes.View())) {
    std::string_view value;
    if (!pe::LookUpValue(bytes.View(), app, key, &value)) {
      return pe::CopyValue(fallback, ret, size);
    }
    return pe::CopyValue(pe::Unquote(value), ret, size);
  }
  pe::Decoded decoded = pe::DecodeFile(bytes.Take());
  // Names and values cross in ANSI; a UTF-16 file is held as UTF-8 text.
  auto toAnsi = [&decoded](const std::string& text) {
    return decoded.utf16 ? Utf8ToAnsi(text) : text;
  };
  if (app != nullptr && key != nullptr) {
    std::string_view value;
    if (!pe::LookUpValue(decoded.text, AnsiToUtf8(app), AnsiToUtf8(key), &value)) {
      return pe::CopyValue(fallback, ret, size);
    }
    return pe::CopyValue(toAnsi(std::string(pe::Unquote(value))), ret, size);
  }

  const pe::Document doc(std::move(decoded.text));
  if (app == nullptr) {
    std::vector<std::string> names = doc.SectionNames();
    for (std::string& name : names) name = toAnsi(name);
    return pe::CopyList(names, ret, size);
  }
  std::vector<std::string> names;
  // A missing or empty section gives the default, as a missing key does.
  if (!doc.KeyNames(decoded.utf16 ? AnsiToUtf8(app) : std::string(app), &names) || names.empty()) {
    return pe::CopyValue(fallback, ret, size);
  }
  for (std::string& name : names) name = toAnsi(name);
  return pe::CopyList(names, ret, size);
}

BOOL WritePrivateProfileStringA(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (app == nullptr) {
    // All three NULL asks Windows to flush its cache; there is none here, and Windows reports
    // FALSE for it too.
    SetLastError(key == nullptr && value == nullptr ? ERROR_SUCCESS : ERROR_FILE_NOT_FOUND);
    return FALSE;
  }
  if (file == nullptr || *file == '\0') {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  // An empty section or key name makes no line that could be found again.
  if (pe::TrimProfileBlanks(app).empty() ||
      (key != nullptr && pe::TrimProfileBlanks(key).empty())) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const std::string path = HostFile(file);
  FileBytes bytes;
  const ReadResult read = ReadWhole(::open(path.c_str(), O_RDONLY | O_CLOEXEC), &bytes);
  if (read == ReadResult::kError) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  pe::Decoded decoded = pe::DecodeFile(bytes.Take());
  auto toText = [&decoded](LPCSTR ansi) {
    return decoded.utf16 ? AnsiToUtf8(ansi) : std::string(ansi);
  };
  pe::Document doc(decoded.text);
  if (key == nullptr) {
    doc.DeleteSection(toText(app));
  } else if (value == nullptr) {
    doc.DeleteKey(toText(app), toText(key));
  } else {
    doc.SetValue(toText(app), toText(key), toText(value));
  }
  // Nothing changed (the same value again, or a delete of what is not there): leave the file
  // as it is, and do not create one.
  if (doc.Text() == decoded.text && (read == ReadResult::kOk || doc.Text().empty())) {
    SetLastError(ERROR_SUCCESS);
    return TRUE;
  }
  decoded.text = doc.Text();
  if (!ReplaceFile(path, pe::EncodeFile(decoded))) {
    SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
  }
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

}  // namespace zarn::posix
