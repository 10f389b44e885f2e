// The staging of an update's files on the workstation: every source is read once from the
// update folder, hashed as it passes, and written to a private folder of the program's own
// (<common application data>\ZarnUpdate\Staging) under a name the run makes up (0001.tmp, ...).
// Only when every file matched the list of hashes do the lists run, and each copy installs from
// the staged file. The folder is the program's own (a link or junction in its place, or a folder
// others may write, is refused and never followed), so what lies in it stays as it was checked;
// on Windows each staged file is also held against every writer until it is deleted. The folder
// is emptied after each update and at the end of the run; what a killed run left there the next
// run removes.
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
  int usesLeft = 0;     // copies of the lists still to install it
  bool onDisk = false;  // its bytes were flushed to the disk after staging
  bool moved = false;   // its last use moved it into place
};

// How one install from a staged file went.
enum class StagedInstall {
  kCopied,
  kFailed,             // the copy failed; the target is as it was
  kReplacedAtRestart,  // the target is in use: a restart puts the staged copy in place
};

class Staging {
 public:
  Staging();
  ~Staging();
  Staging(const Staging&) = delete;
  Staging& operator=(const Staging&) = delete;

  // Stages every name of the update folder and compares each with the manifest; uses gives,
  // for each name, how many copies will install it. False, with the reason naming the file,
  // when the folder is not usable, the space is short, a file cannot be read whole, or a hash
  // differs; nothing stays staged then. isSigned only picks the words of a mismatch.
  bool StageAll(const std::string& serverPath, const std::vector<std::string>& names,
                const std::vector<int>& uses, const Manifest& manifest, bool isSigned,
                std::string* why);

  // The staged copy of a name of the update folder (without regard to case), or nullptr.
  StagedFile* Find(const std::string& name);

  // Installs a staged file at its target: a copy, or for its last use, where the drive keeps no
  // access lists, the staged file itself renamed into place. A target in use is replaced at the
  // next restart from a copy kept for it (Windows build).
  StagedInstall Install(StagedFile& file, const std::string& target);

  // Deletes this update's staged files.
  void Clear();

 private:
  // Closes the staged file last written once its flush (if any) is done, and holds it.
  void FinishWriting();

  std::string folder_;
  std::vector<StagedFile> files_;
  // Each staged file is held open for reading only, sharing nothing but reading, until it is
  // deleted or moved: on Windows no one can change it meanwhile. One per file, in order.
  std::vector<std::unique_ptr<ScopedHandle>> held_;
  // The staged file last written, still open while a thread flushes it to the disk, so that
  // the disk writes it while the next file is read and hashed.
  struct Flush;
  std::unique_ptr<Flush> writing_;
  // Whether last uses move the staged file into place (see StageAll).
  bool moveLastUse_ = false;
  int next_ = 1;
};

}  // namespace zarn
