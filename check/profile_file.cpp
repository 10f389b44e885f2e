#include "check/profile_file.h"

#include "platform/profile_engine.h"

namespace zarn::check {

bool SameProfileName(const std::string& a, const std::string& b) { return profile::SameName(a, b); }

bool ProfileFile::Load(const std::string& path) {
  // The run's own read: the same snapshot, so the checker sees what the run will see.
  snapshot_ = ProfileSnapshot::Read(path);
  if (!snapshot_.Found()) return false;
  const profile::Document& document = snapshot_.Document();
  // A UTF-16 file's text is UTF-8 here and keeps no mark of its own.
  utf8Mark_ = !snapshot_.IsUtf16() && document.Text().compare(0, 3, "\xEF\xBB\xBF") == 0;

  lines_.clear();
  std::string section;
  bool shadowed = false;
  std::vector<std::string> seen;
  int number = 0;
  for (const profile::Line& line : document.Lines()) {
    ++number;
    if (line.kind == profile::Line::kBlank) continue;
    ProfileLine out;
    out.number = number;
    out.name = std::string(document.NameOf(line));
    if (line.kind == profile::Line::kSection) {
      out.isSection = true;
      shadowed = false;
      for (const std::string& name : seen) shadowed = shadowed || profile::SameName(name, out.name);
      seen.push_back(out.name);
      section = out.name;
      out.shadowed = shadowed;
    } else {
      out.hasValue = line.hasValue;
      out.section = section;
      out.shadowed = shadowed;
    }
    lines_.push_back(out);
  }
  return true;
}

std::string ProfileFile::Value(const std::string& section, const std::string& key) const {
  return snapshot_.Get(section, key);
}

int ProfileFile::SectionLine(const std::string& section) const {
  if (profile::TrimProfileBlanks(section).empty()) return 0;
  for (const ProfileLine& line : lines_) {
    if (line.isSection && profile::SameName(line.name, section)) return line.number;
  }
  return 0;
}

int ProfileFile::LineOf(const std::string& section, const std::string& key) const {
  const int sectionLine = SectionLine(section);
  if (sectionLine == 0) return 0;
  for (const ProfileLine& line : lines_) {
    if (line.number <= sectionLine) continue;
    if (line.isSection) break;
    if (profile::SameName(line.name, key)) return line.number;
  }
  return 0;
}

}  // namespace zarn::check
