// Update.sha256, the list of an update folder's files with their SHA-256, in the format that
// sha256sum prints ("<64 hex>  <name>" or "<64 hex> *<name>", LF or CR LF), and its signature
// Update.sha256.sig beside it. The manifest is parsed from the very bytes that were verified.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "trust/sha256.h"

namespace zarn {

constexpr char kManifestName[] = "Update.sha256";
constexpr char kSignatureName[] = "Update.sha256.sig";
// Reads are bounded: a manifest and a descriptor are small, a DER P-256 signature is at most 72.
constexpr std::size_t kMaxManifestBytes = 1024 * 1024;
constexpr std::size_t kMaxSignatureBytes = 80;

struct ManifestEntry {
  std::string name;  // a plain file name of the update folder
  Sha256Digest digest{};
  int line = 0;  // 1-based, for messages
};

struct Manifest {
  std::vector<ManifestEntry> entries;
  // The entry of a file name, compared without regard to case as Windows compares names.
  const ManifestEntry* Find(const std::string& name) const;
};

// False, with the reason, for a malformed line, a name with a path separator, ':', a control
// character, a trailing dot or space, a device name, or a name listed twice.
// Names that Windows drops or forbids ('<', '>', '"', '|', '?', '*', longer than 255) are refused
// as well. A file without entries parses; the caller finds then what it lacks.
bool ParseManifest(const std::string& bytes, Manifest* manifest, std::string* why);

// One line as sha256sum prints it in text mode: lower-case hex, two blanks, the name, LF.
std::string ManifestLine(const std::string& name, const Sha256Digest& digest);

}  // namespace zarn
