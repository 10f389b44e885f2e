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

// Hashes a file of the staging folder whole; false when it cannot be read.
bool HashStaged(const std::string& path, std::uint64_t* size, Sha256Digest* digest) {
  ScopedHandle handle(Api().CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) return false;
  Sha256Hasher hasher;
  std::string buffer(kChunk, '\0');
  *size = 0;
  for (;;) {
    DWORD got = 0;
    if (!Api().ReadFile(handle.get(), &buffer[0], kChunk, &got, nullptr)) return false;
    if (got == 0) break;
    if (!hasher.Add(buffer.data(), got)) return false;
    *size += got;
  }
  return hasher.Finish(digest);
}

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

Staging::Staging() = default;

Staging::~Staging() { Clear(); }

const StagedFile* Staging::Find(const std::string& name) const {
  const std::string lower = lowerAnsi(name);
  for (const StagedFile& file : files_) {
    if (lowerAnsi(file.name) == lower) return &file;
  }
  return nullptr;
}

void Staging::Clear() {
  held_.clear();
  for (const StagedFile& file : files_) Api().DeleteFileA(file.path.c_str());
  files_.clear();
}

bool Staging::StageAll(const std::string& serverPath, const std::vector<std::string>& names,
                       const Manifest& manifest, bool isSigned, std::string* why) {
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

  // Every source is opened first, for its size: the space is checked before the first copy,
  // and each file is then read through the handle that found its size, once.
  struct Source {
    std::string name;
    std::unique_ptr<ScopedHandle> handle;
    std::uint64_t size = 0;
  };
  std::vector<Source> sources;
  std::uint64_t total = 0;
  for (const std::string& name : names) {
    Source source;
    source.name = name;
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

  std::string buffer(kChunk, '\0');
  for (Source& source : sources) {
    StagedFile staged;
    staged.name = source.name;
    staged.size = source.size;
    // A made-up name that nothing there has yet: a file a scanner still holds is passed over.
    HANDLE created = INVALID_HANDLE_VALUE;
    for (int tries = 0; tries < 100 && created == INVALID_HANDLE_VALUE; ++tries) {
      staged.path = folder_ + "\\" + Numbered(next_++);
      created = Api().CreateFileA(staged.path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
      if (created == nullptr) created = INVALID_HANDLE_VALUE;
    }
    ScopedHandle out(created);
    if (!out.valid()) {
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
    while (ok && left > 0) {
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
      DWORD written = 0;
      ok = hasher.Add(buffer.data(), got) &&
           Api().WriteFile(out.get(), buffer.data(), got, &written, nullptr) && written == got;
      left -= got;
    }
    source.handle.reset();  // the share's file is not needed again
    out.Close();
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
      *why = isSigned
                 ? source.name + " changed after signing (or is still being uploaded)"
                 : source.name + " does not match " + kManifestName + " (still being uploaded?)";
      Clear();
      return false;
    }
    // Held for reading, sharing only reading, until it is deleted.
    held_.push_back(std::make_unique<ScopedHandle>(
        Api().CreateFileA(staged.path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
    // Asked, not assumed: a writer that gets in now shows the hold protects nothing here.
    if (held_.back()->valid()) {
      ScopedHandle writer(Api().CreateFileA(staged.path.c_str(), GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                            nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                                            nullptr));
      files_.back().heldAgainstWriters = !writer.valid();
    }
  }
  return true;
}

StagedInstall Staging::Install(const StagedFile& file, const std::string& target) const {
  if (!file.heldAgainstWriters) {
    std::uint64_t size = 0;
    Sha256Digest digest{};
    if (!HashStaged(file.path, &size, &digest) || size != file.size || digest != file.digest) {
      return StagedInstall::kChangedAfterCheck;
    }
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
