#include "log/log_spool.h"

#include <cstdio>

#include "log/log_append.h"
#include "platform/scoped_handle.h"
#include "platform/win32api.h"

namespace zarn {
namespace {

// The first line of every spool file: this mark, the count of lines dropped so far, the path.
constexpr char kSpoolMark[] = "ZarnUpdate log spool;";
constexpr char kSpoolFolderBelowCommon[] = "\\ZarnUpdate\\LogSpool";
constexpr char kSpoolSuffix[] = ".spool";

// Past the bound a spool is cut to seven eighths of it, so that a long outage rewrites the spool
// once in some thousand lines rather than for every line.
constexpr std::uint64_t kSpoolCutBytes = kSpoolLimitBytes / 8 * 7;
// A spool is read no further than this: ours never grow past the bound and one line.
constexpr std::uint64_t kSpoolReadLimit = 2 * kSpoolLimitBytes;

// The spool folder's lock: held around every read and change of a spool, so that two runs of
// one workstation never interleave. A run waits for it at most this long and then goes on
// without it; only runs of the same workstation meet here.
constexpr char kLockName[] = "\\spool.lock";
constexpr DWORD kLockPauseMs = 10;
constexpr int kLockTries = 100;
constexpr DWORD kErrorLockViolation = 33;

// FNV-1a, 64 bits: a stable file name for each log key.
std::string SpoolName(const std::string& logPath) {
  std::uint64_t hash = 14695981039346656037ull;
  for (unsigned char c : LogKey(logPath)) {
    hash ^= c;
    hash *= 1099511628211ull;
  }
  char name[17];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(hash));
  return name;
}

class SpoolLock {
 public:
  explicit SpoolLock(const std::string& folder)
      : file_(Api().CreateFileA((folder + kLockName).c_str(), GENERIC_READ | GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr)) {
    if (!file_.valid()) return;
    for (int attempt = 0; attempt < kLockTries; ++attempt) {
      if (Api().LockFile(file_.get(), 0, 0, 1, 0)) {
        locked_ = true;
        return;
      }
      if (Api().GetLastError() != kErrorLockViolation) return;
      Api().Sleep(kLockPauseMs);
    }
  }
  ~SpoolLock() {
    if (locked_) Api().UnlockFile(file_.get(), 0, 0, 1, 0);
  }
  SpoolLock(const SpoolLock&) = delete;
  SpoolLock& operator=(const SpoolLock&) = delete;

 private:
  ScopedHandle file_;
  bool locked_ = false;
};

bool WriteWhole(HANDLE file, const std::string& bytes) {
  DWORD written = 0;
  return Api().WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

// The file's bytes from its start, at most kSpoolReadLimit of them.
std::string ReadFrom(HANDLE file) {
  std::string bytes;
  LONG high = 0;
  if (Api().SetFilePointer(file, 0, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      Api().GetLastError() != ERROR_SUCCESS) {
    return bytes;
  }
  char buffer[65536];
  while (bytes.size() < kSpoolReadLimit) {
    DWORD read = 0;
    if (!Api().ReadFile(file, buffer, sizeof buffer, &read, nullptr) || read == 0) break;
    bytes.append(buffer, read);
  }
  return bytes;
}

// False when the file could not be opened.
bool ReadSpoolFile(const std::string& name, std::string& bytes) {
  ScopedHandle file(Api().CreateFileA(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  bytes = ReadFrom(file.get());
  return true;
}

std::string FirstLine(std::uint64_t dropped, const std::string& logPath) {
  return kSpoolMark + std::to_string(dropped) + ";" + logPath + "\r\n";
}

std::string Serialize(const SpoolContents& spool) {
  std::string bytes = FirstLine(spool.dropped, spool.logPath) + spool.header;
  for (const std::string& r : spool.records) bytes += r;
  return bytes;
}

// Drops the oldest records until the spool is back under the cut, and puts one note first that
// counts every line dropped so far.
void Bound(SpoolContents& spool, const DropNoteMaker& dropNote) {
  std::uint64_t size = Serialize(spool).size();
  if (size <= kSpoolLimitBytes) return;
  std::size_t first = 0;
  if (spool.dropped > 0 && !spool.records.empty()) {
    size -= spool.records[0].size();  // the old note gives way to the new one
    first = 1;
  }
  std::uint64_t dropped = spool.dropped;
  std::size_t cut = first;
  // Room for the note, whose count has at most 20 digits.
  const std::uint64_t noteRoom = dropNote(dropped + 1).size() + 20;
  while (cut < spool.records.size() && size + noteRoom > kSpoolCutBytes) {
    size -= spool.records[cut].size();
    ++cut;
    ++dropped;
  }
  spool.records.erase(spool.records.begin(), spool.records.begin() + static_cast<long>(cut));
  spool.dropped = dropped;
  spool.records.insert(spool.records.begin(), dropNote(dropped));
}

// Puts the bytes in place of the spool: a temporary file beside it, then a rename over it, so a
// run that dies meanwhile leaves the old spool or the new one, never a half.
bool Replace(const std::string& name, const std::string& bytes) {
  const std::string temp = name.substr(0, name.size() - (sizeof kSpoolSuffix - 1)) + ".tmp";
  {
    ScopedHandle file(Api().CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                        FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid() || !WriteWhole(file.get(), bytes)) {
      // Ignored: the temporary file is written anew next time.
      Api().DeleteFileA(temp.c_str());
      return false;
    }
  }
  if (Api().MoveFileExA(temp.c_str(), name.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return true;
  }
  Api().DeleteFileA(temp.c_str());
  return false;
}

}  // namespace

std::string SpoolFolder() {
  char common[MAX_PATH + 1] = {};
  if (Api().SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common) !=
          S_OK ||
      common[0] == '\0') {
    return "";
  }
  std::string folder = common;
  if (folder.back() == '\\' || folder.back() == '/') folder.pop_back();
  return folder + kSpoolFolderBelowCommon;
}

SpoolContents ParseSpool(const std::string& bytes) {
  SpoolContents spool;
  std::vector<std::string> lines;
  std::size_t from = 0;
  // Whole lines only: what follows the last CR LF was cut short and is left out.
  for (std::size_t at = bytes.find("\r\n"); at != std::string::npos;
       at = bytes.find("\r\n", from)) {
    lines.push_back(bytes.substr(from, at + 2 - from));
    from = at + 2;
  }
  if (lines.empty()) return spool;
  const std::string& first = lines[0];
  const std::size_t markLength = sizeof kSpoolMark - 1;
  if (first.compare(0, markLength, kSpoolMark) != 0) return spool;
  const std::size_t semicolon = first.find(';', markLength);
  if (semicolon == std::string::npos || semicolon == markLength) return spool;
  std::uint64_t dropped = 0;
  for (std::size_t i = markLength; i < semicolon; ++i) {
    if (first[i] < '0' || first[i] > '9') return spool;
    dropped = dropped * 10 + static_cast<std::uint64_t>(first[i] - '0');
  }
  spool.logPath = first.substr(semicolon + 1, first.size() - 2 - (semicolon + 1));
  if (spool.logPath.empty()) return spool;
  spool.valid = true;
  spool.dropped = dropped;
  if (lines.size() > 1) spool.header = lines[1];
  for (std::size_t i = 2; i < lines.size(); ++i) spool.records.push_back(lines[i]);
  return spool;
}

bool SpoolLine(const std::string& logPath, const std::string& header, const std::string& line,
               const DropNoteMaker& dropNote) {
  const std::string folder = SpoolFolder();
  if (folder.empty() || !Api().MakeSureDirectoryPathExists((folder + "\\").c_str())) return false;
  SpoolLock lock(folder);
  const std::string name = folder + "\\" + SpoolName(logPath) + kSpoolSuffix;
  std::string bytes;
  {
    ScopedHandle file(Api().CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    if (Api().GetLastError() != ERROR_ALREADY_EXISTS) {
      return WriteWhole(file.get(), FirstLine(0, logPath) + header + line);
    }
    // The common case appends: the spool ends with a whole line and has room for this one.
    LONG high = 0;
    const DWORD low = Api().SetFilePointer(file.get(), 0, &high, FILE_END);
    const bool known = low != INVALID_SET_FILE_POINTER || Api().GetLastError() == ERROR_SUCCESS;
    const std::uint64_t size = (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
    if (known && size >= 2 && size + line.size() <= kSpoolLimitBytes) {
      LONG tailHigh = static_cast<LONG>((size - 2) >> 32);
      char tail[2] = {};
      DWORD read = 0;
      if (Api().SetFilePointer(file.get(), static_cast<LONG>((size - 2) & 0xFFFFFFFFu), &tailHigh,
                               FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
          Api().ReadFile(file.get(), tail, 2, &read, nullptr) && read == 2 && tail[0] == '\r' &&
          tail[1] == '\n') {
        return WriteWhole(file.get(), line);
      }
    }
    bytes = ReadFrom(file.get());
  }  // closed before the rename over it, which Windows refuses while it is open
  // Full, or ended by a cut line (a run that died while writing it): rewritten from its whole
  // lines. A spool whose first line names no log starts again: its lines belong to no log.
  SpoolContents spool = ParseSpool(bytes);
  if (!spool.valid || spool.header.empty()) {
    spool = SpoolContents();
    spool.valid = true;
    spool.logPath = logPath;
  }
  spool.header = header;
  spool.records.push_back(line);
  Bound(spool, dropNote);
  return Replace(name, Serialize(spool));
}

void DeliverSpools(LogRun& run) {
  const std::string folder = SpoolFolder();
  if (folder.empty()) return;
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = Api().FindFirstFileA((folder + "\\*" + kSpoolSuffix).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;  // no spool: the common case costs this one look
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      names.push_back(folder + "\\" + data.cFileName);
    }
  } while (Api().FindNextFileA(find, &data));
  Api().FindClose(find);

  SpoolLock lock(folder);
  for (const std::string& name : names) {
    std::string bytes;
    // A spool that cannot be opened now is left for a later run.
    if (!ReadSpoolFile(name, bytes)) continue;
    const SpoolContents spool = ParseSpool(bytes);
    if (!spool.valid) {
      // A spool whose first line names no log cannot be delivered. Cut short before its first
      // line was whole, it holds nothing and goes; with whole lines after a damaged first one
      // it is put aside under another name, for the administrator, and not tried again.
      if (bytes.find("\r\n") == bytes.rfind("\r\n")) {
        Api().DeleteFileA(name.c_str());
      } else {
        Api().MoveFileExA(name.c_str(), (name + ".damaged").c_str(), MOVEFILE_REPLACE_EXISTING);
      }
      continue;
    }
    // Lines are removed only after they are in the log: a run that dies in between delivers
    // them again next time, once more at most.
    if (spool.records.empty() || AppendToLog(run, spool.logPath, spool.header, spool.records)) {
      // Ignored: a spool left behind is delivered again by the next run.
      Api().DeleteFileA(name.c_str());
    }
  }
}

}  // namespace zarn
