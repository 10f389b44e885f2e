#include "trust/staging.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "platform/private_folder.h"
#include "platform/scoped_handle.h"
#include "platform/win32api.h"
#include "settings/ansi_text.h"

namespace zarn {
namespace {

constexpr char kStagingBelowCommon[] = "\\ZarnUpdate\\Staging";
constexpr char kPendingBelowCommon[] = "\\ZarnUpdate\\Pending";
constexpr DWORD kChunk = 1024 * 1024;
// Errors of a copy whose target is open elsewhere without sharing, or mapped as a running
// program's image.
constexpr DWORD kErrorLockViolation = 33;
constexpr DWORD kErrorUserMappedFile = 1224;

std::string CommonFolderPlus(const char* below) {
  char common[MAX_PATH + 1] = {};
  if (Api().SHGetFolderPathA(nullptr, CSIDL_COMMON_APPDATA, nullptr, SHGFP_TYPE_CURRENT, common) !=
          S_OK ||
      common[0] == '\0') {
    return {};
  }
  std::string path = common;
  while (!path.empty() && (path.back() == '\\' || path.back() == '/')) path.pop_back();
  return path + below;
}

std::uint64_t SizeOf(const BY_HANDLE_FILE_INFORMATION& info) {
  return (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
}

std::string Numbered(int number) {
  char name[16];
  std::snprintf(name, sizeof name, "%04d.tmp", number);
  return name;
}

// The root a volume question takes: "C:\\" or "\\\\server\\share\\". The host's paths have no
// drive, and its stand-in answers for any folder.
std::string VolumeRootOf(const std::string& path) {
  if (path.size() >= 2 && path[1] == ':') return path.substr(0, 2) + "\\";
  if (path.compare(0, 2, "\\\\") == 0) {
    const std::size_t server = path.find('\\', 2);
    const std::size_t share = server == std::string::npos ? server : path.find('\\', server + 1);
    return share == std::string::npos ? path + "\\" : path.substr(0, share + 1);
  }
  return path + "\\";
}

// Whether a file moved out of the folder would keep rights of its own. On a drive with access
// lists (NTFS) a renamed file keeps the staging folder's, administrators only, where a copy
// takes the rights of the folder it lands in: there every use is a copy. Unknown counts as kept.
bool MovedFilesKeepTheirRights(const std::string& folder) {
  DWORD flags = 0;
  if (!Api().GetVolumeInformationA(VolumeRootOf(folder).c_str(), nullptr, 0, nullptr, nullptr,
                                   &flags, nullptr, 0)) {
    return true;
  }
  return (flags & FILE_PERSISTENT_ACLS) != 0;
}

// Hashes the chunks on a thread of its own while the run writes each chunk and reads the next.
// The two take turns through two events: the run hands a chunk over (ready), and waits until it
// is hashed (done) before it hands over another or reads into that chunk's buffer again, so the
// hasher takes the chunks in order, one at a time. Without a thread or an event each chunk is
// hashed at once, in the run's own thread.
class ChunkHashing {
 public:
  ChunkHashing() {
    ready_ = std::make_unique<ScopedHandle>(Api().CreateEventA(nullptr, FALSE, FALSE, nullptr));
    done_ = std::make_unique<ScopedHandle>(Api().CreateEventA(nullptr, FALSE, FALSE, nullptr));
    if (ready_->valid() && done_->valid()) {
      thread_ = std::make_unique<ScopedHandle>(
          Api().CreateThread(nullptr, 0, &ChunkHashing::Run, this, 0, nullptr));
    }
  }
  ~ChunkHashing() {
    Wait();
    if (thread_ && thread_->valid()) {
      stop_ = true;
      Api().SetEvent(ready_->get());
      Api().WaitForSingleObject(thread_->get(), INFINITE);
    }
  }
  ChunkHashing(const ChunkHashing&) = delete;
  ChunkHashing& operator=(const ChunkHashing&) = delete;

  // Hands a chunk over; the chunk before must have been waited for.
  void Start(Sha256Hasher* hasher, const char* data, DWORD size) {
    hasher_ = hasher;
    data_ = data;
    size_ = size;
    if (thread_ && thread_->valid()) {
      inFlight_ = true;
      Api().SetEvent(ready_->get());
    } else {
      HashChunk();
    }
  }

  // Waits for the chunk last handed over; false when it could not be hashed.
  bool Wait() {
    if (inFlight_) {
      Api().WaitForSingleObject(done_->get(), INFINITE);
      inFlight_ = false;
    }
    return chunkOk_;
  }

 private:
  void HashChunk() { chunkOk_ = hasher_->Add(data_, size_); }

  static DWORD WINAPI Run(LPVOID parameter) {
    auto* self = static_cast<ChunkHashing*>(parameter);
    for (;;) {
      Api().WaitForSingleObject(self->ready_->get(), INFINITE);
      if (self->stop_) return 0;
      self->HashChunk();
      Api().SetEvent(self->done_->get());
    }
  }

  std::unique_ptr<ScopedHandle> ready_;
  std::unique_ptr<ScopedHandle> done_;
  std::unique_ptr<ScopedHandle> thread_;
  // Written by the run before it sets ready, read by the thread after; chunkOk_ the other way.
  Sha256Hasher* hasher_ = nullptr;
  const char* data_ = nullptr;
  DWORD size_ = 0;
  bool stop_ = false;
  bool chunkOk_ = true;
  bool inFlight_ = false;  // the run's own
};

bool IsInUse(DWORD error) {
  return error == ERROR_SHARING_VIOLATION || error == kErrorLockViolation ||
         error == kErrorUserMappedFile;
}

}  // namespace

std::string StagingFolderPath() { return CommonFolderPlus(kStagingBelowCommon); }
std::string PendingFolderPath() { return CommonFolderPlus(kPendingBelowCommon); }

void RemoveStagingLeftovers() {
  const std::string folder = StagingFolderPath();
  if (folder.empty()) return;
  // A run that never staged leaves no folder behind, and makes none here.
  WIN32_FIND_DATAA self;
  HANDLE probe = Api().FindFirstFileA(folder.c_str(), &self);
  if (probe == INVALID_HANDLE_VALUE) return;
  Api().FindClose(probe);
  // Only a folder that is the program's own is cleaned: through a link, or in a folder others
  // may write, deleting as an administrator would delete anyone's files.
  if (MakePrivateFolder(folder) != PrivateFolderState::kReady) return;
  WIN32_FIND_DATAA data;
  HANDLE find = Api().FindFirstFileA((folder + "\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return;
  std::vector<std::string> names;
  do {
    // Folders and links inside are left alone; the run never makes any there.
    if ((data.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) != 0) {
      continue;
    }
    names.push_back(data.cFileName);
  } while (Api().FindNextFileA(find, &data));
  Api().FindClose(find);
  // A file that cannot be deleted now (held by a scanner) waits for the next run.
  for (const std::string& name : names) Api().DeleteFileA((folder + "\\" + name).c_str());
}

// The staged file last written and the thread that flushes it. The thread reads nothing but
// the handle and writes nothing but ok; both live until it has ended.
struct Staging::Flush {
  std::size_t index = 0;
  std::unique_ptr<ScopedHandle> file;
  std::unique_ptr<ScopedHandle> thread;
  BOOL ok = FALSE;

  static DWORD WINAPI Run(LPVOID parameter) {
    auto* flush = static_cast<Flush*>(parameter);
    flush->ok = Api().FlushFileBuffers(flush->file->get());
    return 0;
  }
};

Staging::Staging() = default;

Staging::~Staging() { Clear(); }

StagedFile* Staging::Find(const std::string& name) {
  const std::string lower = lowerAnsi(name);
  for (StagedFile& file : files_) {
    if (lowerAnsi(file.name) == lower) return &file;
  }
  return nullptr;
}

void Staging::FinishWriting() {
  if (!writing_) return;
  std::unique_ptr<Flush> flush = std::move(writing_);
  if (flush->thread && flush->thread->valid()) {
    Api().WaitForSingleObject(flush->thread->get(), INFINITE);
    flush->thread.reset();
  }
  flush->file.reset();
  StagedFile& staged = files_[flush->index];
  staged.onDisk = flush->ok != FALSE;
  // Held for reading, sharing only reading, until it is deleted or moved.
  held_.resize(files_.size());
  held_[flush->index] = std::make_unique<ScopedHandle>(
      Api().CreateFileA(staged.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr));
}

void Staging::Clear() {
  FinishWriting();
  held_.clear();
  for (const StagedFile& file : files_) {
    if (!file.moved) Api().DeleteFileA(file.path.c_str());
  }
  files_.clear();
}

bool Staging::StageAll(const std::string& serverPath, const std::vector<std::string>& names,
                       const std::vector<int>& uses, const Manifest& manifest, bool isSigned,
                       std::string* why) {
  Clear();
  if (names.empty()) return true;
  folder_ = StagingFolderPath();
  if (folder_.empty()) {
    *why = "the workstation names no common application data folder to stage the update in";
    return false;
  }
  const PrivateFolderState state = MakePrivateFolder(folder_);
  if (state != PrivateFolderState::kReady) {
    *why = "the staging folder " + folder_ + " " + DescribePrivateFolderState(state) +
           ": nothing is staged there; an administrator must remove it";
    return false;
  }
  // Where a moved file takes its rights from where it lands, the last use of a staged file
  // renames it into place instead of writing its bytes a second time; each staged file is then
  // flushed while the next is staged, so that the rename finds its bytes on the disk already.
  moveLastUse_ = !MovedFilesKeepTheirRights(folder_);
  // Every source is opened first, for its size: the space is checked before the first copy,
  // and each file is then read through the handle that found its size, once.
  struct Source {
    std::string name;
    std::unique_ptr<ScopedHandle> handle;
    std::uint64_t size = 0;
    FILETIME lastWrite{};
    int uses = 1;
  };
  std::vector<Source> sources;
  std::uint64_t total = 0;
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    Source source;
    source.name = name;
    source.uses = i < uses.size() ? uses[i] : 1;
    // Others may go on writing (an upload in progress): what is read is then checked.
    source.handle = std::make_unique<ScopedHandle>(
        Api().CreateFileA((serverPath + "\\" + name).c_str(), GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!source.handle->valid() || !Api().GetFileInformationByHandle(source.handle->get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      *why = name + " could not be read from the update folder";
      return false;
    }
    source.size = SizeOf(info);
    source.lastWrite = info.ftLastWriteTime;
    total += source.size;
    sources.push_back(std::move(source));
  }
  ULARGE_INTEGER freeToCaller{};
  // The staged bytes and their installed copies (mostly on the same drive), and the reserve.
  const std::uint64_t needed = 2 * total + kStagingReserveBytes;
  if (!Api().GetDiskFreeSpaceExA((folder_ + "\\").c_str(), &freeToCaller, nullptr, nullptr) ||
      freeToCaller.QuadPart < needed) {
    *why = "too little free space to stage the update: " + std::to_string(needed / (1024 * 1024)) +
           " MB needed in " + folder_;
    return false;
  }

  std::string buffers[2] = {std::string(kChunk, '\0'), std::string(kChunk, '\0')};
  ChunkHashing hashing;  // after the buffers: ends, and waits for its chunk, before they go
  for (Source& source : sources) {
    StagedFile staged;
    staged.name = source.name;
    staged.size = source.size;
    staged.usesLeft = source.uses;
    // A made-up name that nothing there has yet: a file a scanner still holds is passed over.
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 100 && created == INVALID_HANDLE_VALUE; ++tries) {
      staged.path = folder_ + "\\" + Numbered(next_++);
      created = Api().CreateFileA(staged.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      if (created == nullptr) created = INVALID_HANDLE_VALUE;
    }
    auto out = std::make_unique<ScopedHandle>(created);
    if (!out->valid()) {
      *why = "the staging folder " + folder_ + " takes no new file";
      Clear();
      return false;
    }
    files_.push_back(staged);  // deleted by Clear from here on, whatever follows

    // Exactly the size found is read: a file that grows meanwhile is not read on.
    Sha256Hasher hasher;
    std::uint64_t left = source.size;
    bool ok = true;
    bool shortRead = false;
    for (int current = 0; ok && left > 0; current ^= 1) {
      std::string& buffer = buffers[current];
      const DWORD ask = static_cast<DWORD>(std::min<std::uint64_t>(left, kChunk));
      DWORD got = 0;
      if (!Api().ReadFile(source.handle->get(), &buffer[0], ask, &got, nullptr)) {
        ok = false;
        break;
      }
      if (got == 0) {
        shortRead = true;
        break;
      }
      ok = hashing.Wait();
      if (!ok) break;
      hashing.Start(&hasher, buffer.data(), got);
      DWORD written = 0;
      ok = Api().WriteFile(out->get(), buffer.data(), got, &written, nullptr) && written == got;
      left -= got;
    }
    ok = hashing.Wait() && ok;
    source.handle.reset();  // the share's file is not needed again
    // A file that failed is closed before Clear deletes it: Windows deletes no file still open.
    if (shortRead || !ok) out.reset();
    if (shortRead) {
      *why = source.name + " is shorter than when the run found it (still being uploaded?)";
      Clear();
      return false;
    }
    if (!ok) {
      *why = source.name + " could not be staged in " + folder_;
      Clear();
      return false;
    }
    const ManifestEntry* entry = manifest.Find(source.name);
    if (!hasher.Finish(&files_.back().digest) || entry == nullptr ||
        files_.back().digest != entry->digest) {
      out.reset();
      *why = isSigned
                 ? source.name + " changed after signing (or is still being uploaded)"
                 : source.name + " does not match " + kManifestName + " (still being uploaded?)";
      Clear();
      return false;
    }
    // The share's date goes with the bytes, as with a copy straight from the share: copies
    // from the staged file carry it on, and so does a rename. A date the system refuses
    // leaves the staging date, which is no reason to refuse the update.
    Api().SetFileTime(out->get(), nullptr, nullptr, &source.lastWrite);
    // The file before this one is done with (flushed, closed and held) before this one's
    // flush starts: one flush at a time, each beside the staging of the next file.
    FinishWriting();
    writing_ = std::make_unique<Flush>();
    writing_->index = files_.size() - 1;
    writing_->file = std::move(out);
    if (moveLastUse_) {
      writing_->thread = std::make_unique<ScopedHandle>(
          Api().CreateThread(nullptr, 0, &Flush::Run, writing_.get(), 0, nullptr));
      // Without a thread the flush is done here, before the next file.
      if (!writing_->thread->valid()) Flush::Run(writing_.get());
    }
  }
  FinishWriting();
  return true;
}

StagedInstall Staging::Install(StagedFile& file, const std::string& target) {
  if (file.moved) return StagedInstall::kFailed;  // more uses than counted: nothing left to copy
  const bool lastUse = --file.usesLeft <= 0;
  if (lastUse && moveLastUse_ && file.onDisk) {
    // The hold goes first: Windows renames no file that is open without delete sharing.
    const std::size_t index = static_cast<std::size_t>(&file - files_.data());
    if (index < held_.size()) held_[index].reset();
    if (Api().MoveFileExA(file.path.c_str(), target.c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != FALSE) {
      file.moved = true;
      return StagedInstall::kCopied;
    }
    // Another drive, or a target in use: the copy below does what it does for every other use.
  }
  if (Api().CopyFileA(file.path.c_str(), target.c_str(), FALSE) > 0) return StagedInstall::kCopied;
  if (!IsInUse(Api().GetLastError())) return StagedInstall::kFailed;

  // The target is open elsewhere (a running program, a loaded library): a copy of the staged
  // file waits in a folder of its own, which no cleaning touches, and the system renames it
  // over the target at the next restart. Its name is unique across runs, since an earlier
  // run's copy may still wait for the same restart. The rename is done within one drive only,
  // so this helps where the program's data folder and the target share a drive (the usual
  // system drive); elsewhere the registration fails and the copy counts as failed.
  const std::string pending = PendingFolderPath();
  if (pending.empty() || MakePrivateFolder(pending) != PrivateFolderState::kReady) {
    return StagedInstall::kFailed;
  }
  SYSTEMTIME now{};
  Api().GetLocalTime(&now);
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%04u%02u%02u%02u%02u%02u%03u", now.wYear, now.wMonth,
                now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
  for (int n = 1; n < 1000; ++n) {
    const std::string kept = pending + "\\" + stamp + "-" + Numbered(n);
    if (Api().CopyFileA(file.path.c_str(), kept.c_str(), TRUE) == 0) {
      if (Api().GetLastError() == ERROR_FILE_EXISTS) continue;
      return StagedInstall::kFailed;
    }
    if (Api().MoveFileExA(kept.c_str(), target.c_str(),
                          MOVEFILE_DELAY_UNTIL_REBOOT | MOVEFILE_REPLACE_EXISTING) != FALSE) {
      return StagedInstall::kReplacedAtRestart;
    }
    Api().DeleteFileA(kept.c_str());
    return StagedInstall::kFailed;
  }
  return StagedInstall::kFailed;
}

}  // namespace zarn
