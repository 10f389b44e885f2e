#include "log/log_spool.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "log/log_append.h"
#include "platform/private_folder.h"
#include "platform/scoped_handle.h"
#include "platform/win32api.h"

namespace zarn {
namespace {

// The first line of every spool file: this mark, the count of lines dropped so far, the path.
constexpr char kSpoolMark[] = "ZarnUpdate log spool;";
constexpr char kSpoolFolderBelowCommon[] = "\\ZarnUpdate\\LogSpool";
constexpr char kSpoolSuffix[] = ".spool";
// A file put aside is renamed with one of these added, so that no later run takes it again.
constexpr char kDamagedSuffix[] = ".damaged";
constexpr char kForeignSuffix[] = ".foreign";
constexpr int kAsideNames = 10;
// CSIDL_LOCAL_APPDATA: the user's own application data on this computer.
constexpr int kLocalAppData = 0x001c;

// Past the bound a spool is cut to seven eighths of it, so that a long outage rewrites the spool
// once in some thousand lines rather than for every line.
constexpr std::uint64_t kSpoolCutBytes = kSpoolLimitBytes / 8 * 7;
// A spool is read no further than this: ours never grow past the bound and one line.
constexpr std::uint64_t kSpoolReadLimit = 2 * kSpoolLimitBytes;
// Of a file that is no known log's spool only the first line is read, for the log it names:
// mark, count and a path fit many times in this.
constexpr std::uint64_t kFirstLineLimit = 4096;
// One run looks at no more files of the folder than this: a folder filled with files costs a
// bounded time, and the rest wait for later runs.
constexpr std::size_t kListLimit = 1000;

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

// The file's bytes from its start, at most limit of them.
std::string ReadFrom(HANDLE file, std::uint64_t limit = kSpoolReadLimit) {
  std::string bytes;
  LONG high = 0;
  if (Api().SetFilePointer(file, 0, &high, FILE_BEGIN) == INVALID_SET_FILE_POINTER &&
      Api().GetLastError() != ERROR_SUCCESS) {
    return bytes;
  }
  char buffer[65536];
  while (bytes.size() < limit) {
    DWORD read = 0;
    const DWORD want = static_cast<DWORD>(
        std::min<std::uint64_t>(sizeof buffer, limit - static_cast<std::uint64_t>(bytes.size())));
    if (!Api().ReadFile(file, buffer, want, &read, nullptr) || read == 0) break;
    bytes.append(buffer, read);
  }
  return bytes;
}

// False when the file could not be opened.
bool ReadSpoolFile(const std::string& name, std::string& bytes,
                   std::uint64_t limit = kSpoolReadLimit) {
  ScopedHandle file(Api().CreateFileA(name.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return false;
  bytes = ReadFrom(file.get(), limit);
  return true;
}

// The log that the first line of a spool's bytes names; empty when it names none.
std::string NamedLog(const std::string& bytes) {
  const std::size_t end = bytes.find("\r\n");
  if (end == std::string::npos) return "";
  const SpoolContents spool = ParseSpool(bytes.substr(0, end + 2));
  return spool.valid ? spool.logPath : "";
}

bool SameLog(const std::string& a, const std::string& b) { return LogKey(a) == LogKey(b); }

// The spool folder for the run's rights, or for the given ones.
std::string FolderBelow(int csidl) {
  char base[MAX_PATH + 1] = {};
  if (Api().SHGetFolderPathA(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, base) != S_OK ||
      base[0] == '\0') {
    return "";
  }
  std::string folder = base;
  if (folder.back() == '\\' || folder.back() == '/') folder.pop_back();
  return folder + kSpoolFolderBelowCommon;
}

// The names of the spool files in the folder, at most limit of them.
std::vector<std::string> ListSpools(const std::string& folder, std::size_t limit) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA data;
  HANDLE find = Api().FindFirstFileA((folder + "\\*" + kSpoolSuffix).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(data.cFileName);
  } while (names.size() < limit && Api().FindNextFileA(find, &data));
  Api().FindClose(find);
  return names;
}

// Renames the file with the suffix added (a number after it when that name is taken), never over
// another file; the new name, or empty when it could not be moved.
std::string MoveAside(const std::string& folder, const std::string& fileName, const char* suffix) {
  for (int n = 0; n < kAsideNames; ++n) {
    const std::string aside = fileName + suffix + (n == 0 ? "" : "." + std::to_string(n));
    if (Api().MoveFileExA((folder + "\\" + fileName).c_str(), (folder + "\\" + aside).c_str(), 0)) {
      return aside;
    }
    if (Api().GetLastError() != ERROR_ALREADY_EXISTS && Api().GetLastError() != ERROR_FILE_EXISTS) {
      return "";
    }
  }
  return "";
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
  return FolderBelow(RunIsPrivileged() ? CSIDL_COMMON_APPDATA : kLocalAppData);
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
  // More digits than any count of ours has: no spool of ours.
  if (semicolon - markLength > 19) return spool;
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
  // A folder that others could write, or that leads elsewhere, takes no line: the line is lost
  // rather than left where anyone may change it.
  if (folder.empty() || MakePrivateFolder(folder) != PrivateFolderState::kReady) return false;
  SpoolLock lock(folder);
  const std::string fileName = SpoolName(logPath) + kSpoolSuffix;
  const std::string name = folder + "\\" + fileName;
  std::string bytes;
  {
    ScopedHandle file(Api().CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return false;
    if (Api().GetLastError() != ERROR_ALREADY_EXISTS) {
      return WriteWhole(file.get(), FirstLine(0, logPath) + header + line);
    }
    // The common case appends: the spool is this log's, has its header line, ends with a whole
    // line and has room for this one.
    const SpoolContents head = ParseSpool(ReadFrom(file.get(), kFirstLineLimit));
    const bool ours = head.valid && SameLog(head.logPath, logPath) && !head.header.empty();
    LONG high = 0;
    const DWORD low = Api().SetFilePointer(file.get(), 0, &high, FILE_END);
    const bool known = low != INVALID_SET_FILE_POINTER || Api().GetLastError() == ERROR_SUCCESS;
    const std::uint64_t size = (static_cast<std::uint64_t>(static_cast<DWORD>(high)) << 32) | low;
    if (ours && known && size >= 2 && size + line.size() <= kSpoolLimitBytes) {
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
  // lines. A spool whose first line names no log starts again: its lines belong to no log. One
  // that names another log is not this log's: it is put aside, and this log's spool starts anew.
  SpoolContents spool = ParseSpool(bytes);
  if (spool.valid && !SameLog(spool.logPath, logPath)) {
    if (MoveAside(folder, fileName, kForeignSuffix).empty()) return false;
    spool = SpoolContents();
  }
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

namespace {

// The known log whose spool name a file bears, and every known log by its key.
struct KnownLogIndex {
  std::map<std::string, const KnownLog*> bySpoolName;
  std::map<std::string, const KnownLog*> byKey;
};

KnownLogIndex IndexOf(const std::vector<KnownLog>& logs) {
  KnownLogIndex index;
  for (const KnownLog& log : logs) {
    // Two clients with one update folder share its logs: each log is delivered once.
    if (index.byKey.emplace(LogKey(log.path), &log).second) {
      index.bySpoolName.emplace(LogKey(SpoolName(log.path) + kSpoolSuffix), &log);
    }
  }
  return index;
}

// Delivers the spool file that bears the known log's name.
void DeliverOwn(LogRun& run, const std::string& folder, const std::string& fileName,
                const KnownLog& log, std::vector<SpoolFinding>& findings) {
  const std::string name = folder + "\\" + fileName;
  std::string bytes;
  // A spool that cannot be opened now is left for a later run.
  if (!ReadSpoolFile(name, bytes)) return;
  const SpoolContents spool = ParseSpool(bytes);
  if (!spool.valid) {
    // A spool whose first line names no log cannot be delivered. Cut short before its first
    // line was whole, it holds nothing and goes; with whole lines after a damaged first one
    // it is put aside under another name, for the administrator, and not tried again.
    if (bytes.find("\r\n") == bytes.rfind("\r\n")) {
      Api().DeleteFileA(name.c_str());
    } else {
      MoveAside(folder, fileName, kDamagedSuffix);
    }
    return;
  }
  if (!SameLog(spool.logPath, log.path)) {
    // This log's name, another log's first line: written by no run of ours. Delivered nowhere,
    // and reported to the log whose name it bears.
    findings.push_back({log.path, fileName, MoveAside(folder, fileName, kForeignSuffix)});
    return;
  }
  // The header is the run's own, whatever the file says. Lines are removed only after they are
  // in the log: a run that dies in between delivers them again next time, once more at most.
  if (spool.records.empty() || AppendToLog(run, log.path, log.header, spool.records)) {
    // Ignored: a spool left behind is delivered again by the next run.
    Api().DeleteFileA(name.c_str());
  }
}

}  // namespace

std::vector<SpoolFinding> DeliverSpools(LogRun& run, const std::vector<KnownLog>& logs) {
  std::vector<SpoolFinding> findings;
  if (logs.empty()) return findings;
  // A first look in both places a spool may be, before the run's rights are asked for (which
  // loads the security library on Windows): a run with nothing spooled costs a listing or two.
  bool any = false;
  for (int csidl : {CSIDL_COMMON_APPDATA, kLocalAppData}) {
    const std::string folder = FolderBelow(csidl);
    any = any || (!folder.empty() && !ListSpools(folder, 1).empty());
  }
  if (!any) return findings;
  const std::string folder = SpoolFolder();
  // Files in a folder that is not private wait: they are not read until the folder is ours.
  if (folder.empty() || MakePrivateFolder(folder) != PrivateFolderState::kReady) return findings;
  const KnownLogIndex index = IndexOf(logs);

  SpoolLock lock(folder);
  // Each known log's own spool, by the name the run computes for it: however full the folder,
  // the listing below never decides whether it is delivered.
  for (const KnownLog& log : logs) {
    if (index.byKey.at(LogKey(log.path)) != &log) continue;  // a folder of two clients: once
    DeliverOwn(run, folder, SpoolName(log.path) + kSpoolSuffix, log, findings);
  }
  for (const std::string& fileName : ListSpools(folder, kListLimit)) {
    if (index.bySpoolName.count(LogKey(fileName)) > 0) continue;
    // No known log's spool: read no further than the log its first line names, and never as
    // instructions. One that names no log of this run is left where it is (a spool of a client
    // removed since, or of another update folder, waits for its log to be known again).
    std::string head;
    if (!ReadSpoolFile(folder + "\\" + fileName, head, kFirstLineLimit)) continue;
    const auto claimed = index.byKey.find(LogKey(NamedLog(head)));
    if (claimed == index.byKey.end()) continue;
    findings.push_back(
        {claimed->second->path, fileName, MoveAside(folder, fileName, kForeignSuffix)});
  }
  return findings;
}

}  // namespace zarn
