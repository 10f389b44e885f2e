#include "trust/update_check.h"

#include <cstddef>
#include <vector>

#include "platform/scoped_handle.h"
#include "platform/win32api.h"
#include "settings/ansi_text.h"
#include "trust/public_keys.h"
#include "trust/sha256.h"
#include "trust/signature.h"

namespace zarn {
namespace {

constexpr char kDescriptorName[] = "Update.ini";

bool SameText(const std::string& a, const std::string& b) { return lowerAnsi(a) == lowerAnsi(b); }

std::string Refuse(UpdateCheck* check, std::string why) {
  check->refused = true;
  check->why = std::move(why);
  return check->why;
}

// The path with "/" as "\", "." and ".." worked out and the case lowered, so two spellings of
// one folder compare equal. A ".." above the root stays, and then matches nothing.
std::string NormalPath(const std::string& path) {
  std::string text = lowerAnsi(path);
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  std::string lead;
  std::size_t at = 0;
  while (at < text.size() && text[at] == '\\') lead += text[at++];
  std::vector<std::string> parts;
  while (at <= text.size()) {
    const std::size_t end = std::min(text.find('\\', at), text.size());
    const std::string part = text.substr(at, end - at);
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else {
        parts.push_back(part);
      }
    } else if (!part.empty() && part != ".") {
      parts.push_back(part);
    }
    at = end + 1;
  }
  std::string out = lead;
  for (std::size_t i = 0; i < parts.size(); ++i) out += (i == 0 ? "" : "\\") + parts[i];
  return out;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

const char* const kCopyFirst =
    ": copy the program to the workstation first (a [CopyFiles] entry) and open the copy";

}  // namespace

BoundedRead ReadFileBounded(const std::string& path, std::size_t maxBytes, std::string* bytes) {
  bytes->clear();
  ScopedHandle handle(Api().CreateFileA(path.c_str(), GENERIC_READ,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.valid()) {
    const DWORD error = Api().GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? BoundedRead::kMissing
                                                                          : BoundedRead::kFailed;
  }
  // One byte past the bound tells a file that is too large; no more is ever read.
  const std::size_t want = maxBytes + 1;
  bytes->resize(want);
  std::size_t have = 0;
  while (have < want) {
    DWORD got = 0;
    const DWORD ask = static_cast<DWORD>(std::min<std::size_t>(want - have, 1u << 20));
    if (!Api().ReadFile(handle.get(), &(*bytes)[have], ask, &got, nullptr)) {
      bytes->clear();
      return BoundedRead::kFailed;
    }
    if (got == 0) break;
    have += got;
  }
  bytes->resize(have);
  if (have > maxBytes) {
    bytes->clear();
    return BoundedRead::kTooLarge;
  }
  return BoundedRead::kRead;
}

bool IsLocalProgramPath(const std::string& path, const std::string& serverPath, std::string* why) {
  if (path.empty()) return true;  // opens nothing; the open fails as it always did
  const std::string asGiven = lowerAnsi(path);
  if (asGiven.find("://") != std::string::npos || asGiven.compare(0, 5, "file:") == 0) {
    *why = path + " is an address, not a file on this workstation" + kCopyFirst;
    return false;
  }
  std::string text = path;
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  const std::string lower = lowerAnsi(text);
  // Long-path and device prefixes: \\?\C:\ is a drive path; \\?\UNC\ and every other form of a
  // name that starts with two backslashes is a network or device name.
  if (lower.compare(0, 4, "\\\\?\\") == 0 || lower.compare(0, 4, "\\\\.\\") == 0) {
    const std::string rest = text.substr(4);
    if (rest.size() >= 3 && IsLetter(rest[0]) && rest[1] == ':' && rest[2] == '\\') {
      text = rest;
    } else {
      *why = path + " lies on a network location" + kCopyFirst;
      return false;
    }
  } else if (lower.compare(0, 2, "\\\\") == 0) {
    *why = path + " lies on a network location" + kCopyFirst;
    return false;
  }

  const std::string normal = NormalPath(text);
  const std::string folder = NormalPath(serverPath);
  if (!folder.empty() &&
      (normal == folder || normal.compare(0, folder.size() + 1, folder + "\\") == 0)) {
    *why = path + " lies in the update folder" + kCopyFirst;
    return false;
  }

  std::string root;
  if (text.size() >= 3 && IsLetter(text[0]) && text[1] == ':' && text[2] == '\\') {
    root = text.substr(0, 3);
  } else if (text[0] == '\\') {
    // A path from the root of the current drive: the system says what that drive is.
    const std::size_t last = text.find_last_of('\\');
    root = text.substr(0, last + 1);
  } else {
    // A relative name is looked for in the current folder, which may be the share itself.
    *why = path + " is no full path, so it may be found on a network location" + kCopyFirst;
    return false;
  }
  switch (Api().GetDriveTypeA(root.c_str())) {
    case DRIVE_FIXED:
    case DRIVE_RAMDISK:
      return true;
    case DRIVE_REMOTE:
      *why = path + " lies on a network drive" + kCopyFirst;
      return false;
    case DRIVE_REMOVABLE:
    case DRIVE_CDROM:
      *why = path + " lies on removable media" + kCopyFirst;
      return false;
    default:
      *why = path + " lies on a drive this workstation does not know" + kCopyFirst;
      return false;
  }
}

UpdateCheck CheckUpdate(const UpdateToCheck& update) {
  UpdateCheck check;
  const bool keyed = !update.publicKey.empty();
  const std::string folder = update.serverPath + "\\";

  std::vector<PublicKey> keys;
  if (keyed) {
    std::string why;
    if (!DecodePublicKeys(update.publicKey, &keys, &why)) {
      Refuse(&check, "PublicKey in " + update.versionFile + " is not usable (" + why +
                         "): correct it, or remove it to install unsigned updates");
      return check;
    }
  }

  std::string manifestBytes;
  switch (ReadFileBounded(folder + kManifestName, kMaxManifestBytes, &manifestBytes)) {
    case BoundedRead::kRead:
      check.hasManifest = true;
      break;
    case BoundedRead::kMissing:
      if (!keyed) return check;  // no key, no list of hashes: the run is as it always was
      Refuse(&check, std::string(kManifestName) + " missing: sign the update folder");
      return check;
    case BoundedRead::kTooLarge:
      Refuse(&check, std::string(kManifestName) + " is larger than 1 MB");
      return check;
    case BoundedRead::kFailed:
      Refuse(&check, std::string(kManifestName) + " could not be read");
      return check;
  }

  if (keyed) {
    std::string signature;
    switch (ReadFileBounded(folder + kSignatureName, kMaxSignatureBytes, &signature)) {
      case BoundedRead::kRead:
        break;
      case BoundedRead::kMissing:
        Refuse(&check, std::string(kSignatureName) + " missing: sign the update folder");
        return check;
      case BoundedRead::kTooLarge:
        Refuse(&check, std::string(kSignatureName) + " is no signature (larger than 80 bytes)");
        return check;
      case BoundedRead::kFailed:
        Refuse(&check, std::string(kSignatureName) + " could not be read");
        return check;
    }
    std::string why;
    if (!VerifySignature(keys, manifestBytes, signature, &why)) {
      Refuse(&check, why + ": sign the update folder again with a key the workstation knows");
      return check;
    }
  }

  // The very bytes that were verified are parsed.
  std::string why;
  if (!ParseManifest(manifestBytes, &check.manifest, &why)) {
    // The reason names the file and the line already.
    Refuse(&check, why);
    return check;
  }

  const ManifestEntry* own = check.manifest.Find(kDescriptorName);
  if (own == nullptr) {
    Refuse(&check, std::string(kDescriptorName) + " is not in " + kManifestName);
    return check;
  }
  Sha256Digest digest{};
  if (update.descriptorBytes == nullptr || update.descriptorBytes->size() > kMaxManifestBytes) {
    Refuse(&check, std::string(kDescriptorName) + " is larger than 1 MB");
    return check;
  }
  if (!Sha256Of(*update.descriptorBytes, &digest) || digest != own->digest) {
    Refuse(&check, keyed ? std::string(kDescriptorName) + " changed after signing"
                         : std::string(kDescriptorName) + " does not match " + kManifestName +
                               " (still being uploaded?)");
    return check;
  }

  const std::vector<std::string> sources =
      update.sources ? update.sources() : std::vector<std::string>{};
  for (const std::string& name : sources) {
    if (name.empty()) continue;  // an empty entry copies nothing; its copy fails as before
    if (check.manifest.Find(name) == nullptr) {
      Refuse(&check, name + " is not in " + kManifestName);
      return check;
    }
    bool seen = false;
    for (std::size_t i = 0; i < check.stageNames.size() && !seen; ++i) {
      seen = SameText(check.stageNames[i], name);
      if (seen) ++check.stageUses[i];
    }
    if (!seen) {
      check.stageNames.push_back(name);
      check.stageUses.push_back(1);
    }
  }

  if (keyed) {
    if (update.descriptorClient.empty()) {
      Refuse(&check, std::string(kDescriptorName) + " names no client: add Client=" +
                         update.client + " to [Update] and sign again");
      return check;
    }
    if (!SameText(update.descriptorClient, update.client)) {
      Refuse(&check, std::string(kDescriptorName) + " is signed for client " +
                         update.descriptorClient + ", not for " + update.client);
      return check;
    }
    const std::vector<std::string> targets =
        update.startTargets ? update.startTargets() : std::vector<std::string>{};
    for (const std::string& target : targets) {
      std::string where;
      if (!IsLocalProgramPath(target, update.serverPath, &where)) {
        Refuse(&check, "[StartExe] " + where);
        return check;
      }
    }
  }
  return check;
}

}  // namespace zarn
