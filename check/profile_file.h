// One profile file as the checker sees it: read once, looked up with the run's rules (first
// section and first key of a name win, quotes dropped, blanks trimmed, 299 characters), and with
// the line number of every section and key, so that each finding can name its line.
#pragma once

#include <string>
#include <vector>

#include "settings/profile_snapshot.h"

namespace zarn::check {

// A section or key line of the file, as the run's lookup sees it.
struct ProfileLine {
  int number = 0;  // 1 for the first line
  bool isSection = false;
  std::string name;       // the section's name, or the key's name (blanks around it removed)
  bool hasValue = false;  // a key line with "="
  std::string section;    // for a key, the name of the section it stands in ("" before any)
  bool shadowed = false;  // in a repeated section, which the run never reads
};

class ProfileFile {
 public:
  // Reads path (a program path) once, as the run does. False when it cannot be read.
  bool Load(const std::string& path);

  // The value as the run reads it (ReadIniString's rules); empty when missing.
  std::string Value(const std::string& section, const std::string& key) const;
  // The line of the key that the run reads, or 0 when the run finds none.
  int LineOf(const std::string& section, const std::string& key) const;
  // The line of the first section of that name, or 0.
  int SectionLine(const std::string& section) const;
  // Whether the file starts with the UTF-8 byte-order mark.
  bool HasUtf8Mark() const { return utf8Mark_; }
  const std::vector<ProfileLine>& Lines() const { return lines_; }

 private:
  ProfileSnapshot snapshot_;
  bool utf8Mark_ = false;
  std::vector<ProfileLine> lines_;
};

// Names of sections and keys compare as the run compares them (ASCII letters without case).
bool SameProfileName(const std::string& a, const std::string& b);

}  // namespace zarn::check
