#include "check/profile_file.h"

#include <fstream>
#include <iterator>

#include "platform/posix/profile_engine.h"

namespace zarn::check {
namespace {

namespace pe = zarn::posix::profile;

// The run's read buffer: 300 bytes, so at most 299 of a value arrive.
constexpr unsigned long kReadBufferSize = 300;

std::string TrimBlanks(const std::string& text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

}  // namespace

bool SameProfileName(const std::string& a, const std::string& b) { return pe::SameName(a, b); }

bool ProfileFile::Load(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return false;
  utf8Mark_ = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
  text_ = pe::DecodeFile(std::move(bytes)).text;

  const pe::Document document(text_);
  lines_.clear();
  std::string section;
  bool shadowed = false;
  std::vector<std::string> seen;
  int number = 0;
  for (const pe::Line& line : document.Lines()) {
    ++number;
    if (line.kind == pe::Line::kBlank) continue;
    ProfileLine out;
    out.number = number;
    out.name = text_.substr(line.nameBegin, line.nameEnd - line.nameBegin);
    if (line.kind == pe::Line::kSection) {
      out.isSection = true;
      shadowed = false;
      for (const std::string& name : seen) shadowed = shadowed || pe::SameName(name, out.name);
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
  std::string_view found;
  if (!pe::LookUpValue(text_, section, key, &found)) return {};
  char buffer[kReadBufferSize];
  pe::CopyValue(pe::Unquote(found), buffer, sizeof buffer);
  return TrimBlanks(buffer);
}

int ProfileFile::SectionLine(const std::string& section) const {
  if (pe::TrimProfileBlanks(section).empty()) return 0;
  for (const ProfileLine& line : lines_) {
    if (line.isSection && pe::SameName(line.name, section)) return line.number;
  }
  return 0;
}

int ProfileFile::LineOf(const std::string& section, const std::string& key) const {
  const int sectionLine = SectionLine(section);
  if (sectionLine == 0) return 0;
  for (const ProfileLine& line : lines_) {
    if (line.number <= sectionLine) continue;
    if (line.isSection) break;
    if (pe::SameName(line.name, key)) return line.number;
  }
  return 0;
}

}  // namespace zarn::check
