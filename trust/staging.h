// The staging of an update's files on the workstation: every source is read once from the
// update folder, hashed as it passes, and written to a private folder of the program's own
// (<common application data>\ZarnUpdate\Staging) under a name the run makes up (0001.tmp, ...).
// Only when every file matched the list of hashes do the lists run, and each copy installs from
// the staged file, checked once more just before. The folder is emptied after each update and
// at the end of the run; what a killed run left there the next run removes. A link or junction
// in its place, or a folder others may write, is refused and never followed.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "trust/manifest.h"
#include "trust/sha256.h"

namespace zarn {

class ScopedHandle;

// Room kept free on the staging drive beyond the staged bytes and their installed copies, so
// that an update never fills the system drive.
constexpr std::uint64_t kStagingReserveBytes = 64ull * 1024 * 1024;

// <common application data>\ZarnUpdate\Staging and ...\Pending (staged copies waiting for a
// restart to replace a file in use); empty when the system names no such folder.
std::string StagingFolderPath();
std::string PendingFolderPath();

// Removes what a killed run left in the staging folder: plain files only, never a folder or a
// link inside it, and nothing at all when the folder itself is not the program's own. Called
// once by a run that has work to do.
void RemoveStagingLeftovers();

struct StagedFile {
  std::string name;  // the name in the update folder, as the lists first spelled it
  std::string path;  // the staged copy
  Sha256Digest digest{};
  std::uint64_t size = 0;
  // Whether the system refuses every writer while the run holds the file (Windows does, the
  // host does not): then the check before the install would only read it again.
  bool heldAgainstWriters = false;
};

// How one install from a staged file went.
enum class StagedInstall {
  kCopied,
  kFailed,             // the copy failed; the target is as it was
  kChangedAfterCheck,  // the staged file no longer matches: nothing installed
  kReplacedAtRestart,  // the target is in use: a restart puts the staged copy in place
};

class Staging {
 public:
  Staging();
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // Stages every name of the update folder and compares each with the manifest. False, with
  // the reason naming the file, when the folder is not usable, the space is short, a file
  // cannot be read whole, or a hash differs; nothing stays staged then. isSigned only picks the
  // words of a mismatch.
  bool StageAll(const std::string& serverPath, const std::vector<std::string>& names,
                const Manifest& manifest, bool isSigned, std::string* why);

  // The staged copy of a name of the update folder (without regard to case), or nullptr.
  const StagedFile* Find(const std::string& name) const;

  // Copies a staged file to its target once its bytes are checked again. A target in use is
  // replaced at the next restart from a copy kept for it (Windows build).
  StagedInstall Install(const StagedFile& file, const std::string& target) const;

  // Deletes this update's staged files.
  void Clear();

 private:
  std::string folder_;
  std::vector<StagedFile> files_;
  // Each staged file is held open for reading only, sharing nothing but reading, until it is
  // deleted: on Windows no one can change it meanwhile.
  std::vector<std::unique_ptr<ScopedHandle>> held_;
  int next_ = 1;
};

}  // namespace zarn
