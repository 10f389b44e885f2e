// One profile file read once into memory: a run's version file, update descriptor or language
// file. Every value the run takes from the file comes from the snapshot, so a run sees one
// version of each file however often the administrator saves it meanwhile, and the file costs
// one open and one read. Lookups answer as ReadIniString does over GetPrivateProfileStringA:
// first section and first key of a name win, names without regard to ASCII case, a pair of
// quotes dropped, blanks trimmed, at most 299 characters, UTF-16LE files read as text, and a
// UTF-8 or UTF-16BE mark kept as bytes (Windows does not honour those).
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "platform/profile_engine.h"

namespace zarn {

class ProfileSnapshot {
 public:
  // No file: every lookup gives its default.
  ProfileSnapshot();

  // Reads file (a full program path) through the seam: one CreateFileA, ReadFile until the
  // file ends (one call for any file of the usual size), one CloseHandle. A file that cannot
  // be opened or read reads as empty, as the profile call reads it.
  static ProfileSnapshot Read(const std::string& file);
  // The same, and the snapshot keeps the file's bytes as read (Bytes()), so that they can be
  // checked against a list of hashes. A file larger than maxBytes is read no further than one
  // byte past the bound and reads as empty, with TooLarge() set.
  static ProfileSnapshot ReadKeepingBytes(const std::string& file, std::size_t maxBytes);
  // A snapshot of bytes already in memory, as a file holding them would read.
  static ProfileSnapshot FromBytes(std::string bytes);

  // Whether the file was opened and read.
  bool Found() const { return found_; }
  // Whether the file was read as UTF-16 (it starts with the UTF-16LE mark).
  bool IsUtf16() const { return utf16_; }
  // The bytes as read, for a snapshot of ReadKeepingBytes (empty otherwise).
  const std::string& Bytes() const { return *bytes_; }
  // Whether ReadKeepingBytes met a file larger than its bound.
  bool TooLarge() const { return tooLarge_; }

  // ReadIniString(file, section, key) as it read when the snapshot was taken; fallback is what
  // a missing section or key gives (GetPrivateProfileStringA's default: trailing blanks and a
  // pair of quotes dropped).
  std::string Get(const std::string& section, const std::string& key,
                  const std::string& fallback = std::string()) const;

  // The parsed file, for callers that need its lines (line numbers, every key of a section).
  // For a UTF-16 file its text is UTF-8; names and values in ANSI cross through Get.
  const profile::Document& Document() const { return *document_; }

 private:
  ProfileSnapshot(bool found, std::string bytes);

  bool found_ = false;
  bool utf16_ = false;
  bool tooLarge_ = false;
  std::shared_ptr<const std::string> bytes_;
  // Shared: a snapshot is handed around by value, its text is never changed.
  std::shared_ptr<const profile::Document> document_;
};

}  // namespace zarn
