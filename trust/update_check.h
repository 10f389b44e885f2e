// The check of one pending update before its first action: with the client's PublicKey, the
// signature over Update.sha256, Update.ini's own hash (the bytes the run read), every source the
// copy lists name, the Client= line, and where [StartExe] entries lie; without a key, a list of
// hashes in the folder is checked the same way for Update.ini and the sources (it catches
// corruption and half uploads, not tampering). Reads are bounded; nothing here writes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "trust/manifest.h"

namespace zarn {

struct UpdateToCheck {
  std::string versionFile;                       // ZarnVersion<Client>.ini, for messages
  std::string client;                            // its <Client> part
  std::string publicKey;                         // the PublicKey value, whole; empty: no key
  std::string serverPath;                        // the update folder
  const std::string* descriptorBytes = nullptr;  // Update.ini as the run read it
  std::string descriptorClient;                  // its Client= value
  // The file names the copy lists take from the folder, and the [StartExe] targets as the run
  // would open them: asked for only once Update.ini matched its hash, since before that its
  // counts are anyone's and may ask for any number of entries.
  std::function<std::vector<std::string>()> sources;
  std::function<std::vector<std::string>()> startTargets;
};

struct UpdateCheck {
  bool refused = false;
  std::string why;  // for a refusal: one sentence an administrator can act on
  bool hasManifest = false;
  Manifest manifest;
  // The sources to stage, each once (the first spelling of a name the lists give), and how
  // many copies of the lists name each.
  std::vector<std::string> stageNames;
  std::vector<int> stageUses;
};

UpdateCheck CheckUpdate(const UpdateToCheck& update);

// Where a program opened by [StartExe] may lie when updates are signed: on a local fixed disk,
// outside the update folder. False, with the reason, for a UNC path, a mapped network drive, the
// update folder in any spelling, removable media, or a path that is not a full local one.
bool IsLocalProgramPath(const std::string& path, const std::string& serverPath, std::string* why);

// What a bounded read of a file of the update folder found.
enum class BoundedRead { kRead, kMissing, kTooLarge, kFailed };
BoundedRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string* bytes);

}  // namespace zarn
