#include "trust/manifest.h"

#include <set>

#include "settings/ansi_text.h"

namespace zarn {
namespace {

constexpr std::size_t kHexDigits = 64;
// The longest name one folder entry may have on the file systems Windows writes.
constexpr std::size_t kMaxNameLength = 255;

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Names Windows opens as devices, with or without an extension ("nul.txt" is NUL). The
// superscript digits are Windows-1252 bytes: Windows counts COM¹ to COM³ among the ports.
bool IsDeviceName(const std::string& name) {
  std::string base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  std::string upper;
  for (const char c : base) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  static const char* const kFixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* device : kFixed) {
    if (upper == device) return true;
  }
  if (upper.size() == 4 && (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0)) {
    const auto digit = static_cast<unsigned char>(upper[3]);
    return (digit >= '1' && digit <= '9') || digit == 0xB9 || digit == 0xB2 || digit == 0xB3;
  }
  return false;
}

// Why a name cannot stand for a file of the update folder, or empty when it can.
std::string NameProblem(const std::string& name) {
  if (name.empty()) return "has no file name";
  if (name.size() > kMaxNameLength) return "names a file name longer than 255 characters";
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '/') return "names a path, not a file of the update folder";
    if (c == ':') return "names a file with ':' (a drive or a stream)";
    if (byte < 0x20 || byte == 0x7f) return "names a file with a control character";
    if (c == '<' || c == '>' || c == '"' || c == '|' || c == '?' || c == '*') {
      return "names a file with a character Windows does not allow in names";
    }
  }
  if (name.back() == '.' || name.back() == ' ') {
    return "names a file ending in a dot or a blank, which Windows drops";
  }
  if (IsDeviceName(name)) return "names a device (" + name + "), not a file";
  return {};
}

}  // namespace

const ManifestEntry* Manifest::Find(const std::string& name) const {
  const std::string wanted = lowerAnsi(name);
  for (const ManifestEntry& entry : entries) {
    if (lowerAnsi(entry.name) == wanted) return &entry;
  }
  return nullptr;
}

bool ParseManifest(const std::string& bytes, Manifest* manifest, std::string* why) {
  manifest->entries.clear();
  std::vector<ManifestEntry> entries;
  std::set<std::string> seen;
  std::size_t start = 0;
  int lineNumber = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    // The last line may lack its line end.
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    start = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string where = std::string(kManifestName) + " line " + std::to_string(lineNumber);
    // "<64 hex>  <name>" (text mode) or "<64 hex> *<name>" (binary mode), as sha256sum prints.
    bool wellFormed = line.size() > kHexDigits + 2 && line[kHexDigits] == ' ' &&
                      (line[kHexDigits + 1] == ' ' || line[kHexDigits + 1] == '*');
    ManifestEntry entry;
    for (std::size_t i = 0; wellFormed && i < kHexDigits; i += 2) {
      const int high = HexValue(line[i]);
      const int low = HexValue(line[i + 1]);
      wellFormed = high >= 0 && low >= 0;
      entry.digest[i / 2] = static_cast<std::uint8_t>(high * 16 + low);
    }
    if (!wellFormed) {
      *why = where + " is not \"<64 hex digits>  <file name>\"";
      return false;
    }
    entry.name = line.substr(kHexDigits + 2);
    entry.line = lineNumber;
    const std::string problem = NameProblem(entry.name);
    if (!problem.empty()) {
      *why = where + " " + problem;
      return false;
    }
    if (!seen.insert(lowerAnsi(entry.name)).second) {
      *why = where + " lists " + entry.name + " a second time";
      return false;
    }
    entries.push_back(std::move(entry));
  }
  manifest->entries = std::move(entries);
  return true;
}

std::string ManifestLine(const std::string& name, const Sha256Digest& digest) {
  return DigestHex(digest) + "  " + name + "\n";
}

}  // namespace zarn
