// The profile (INI) format as the Win32 profile calls see it, on bytes in memory: parse a file's
// text, look a value or a list of names up, edit one key or section and get the new text back.
// Everything not edited stays byte for byte as it was. No file access here, so the engine can be
// driven by tests and fuzzers alone. It is the one parser of both builds: the host's
// GetPrivateProfileStringA and WritePrivateProfileStringA (posix/profile.cpp) and the run's
// snapshots of its files (settings/profile_snapshot) put it over the file system.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::profile {

// One line of the text. Offsets into the text; the content excludes the line end.
struct Line {
  enum Kind { kBlank, kSection, kKey };
  Kind kind = kBlank;
  std::size_t begin = 0;       // first byte of the line
  std::size_t contentEnd = 0;  // first byte of the line end (or the text's end)
  std::size_t next = 0;        // first byte of the next line
  // For kSection the name between the brackets; for kKey the name before "=" (or the whole
  // line when it has none) and the value after it. Blanks around each are not included.
  std::size_t nameBegin = 0, nameEnd = 0;
  std::size_t valueBegin = 0, valueEnd = 0;
  bool hasValue = false;
};

// A profile's text and its lines. The text is in any charset that keeps ASCII as it is (the
// ANSI code page, or UTF-8 for a file stored as UTF-16); callers convert names and values.
class Document {
 public:
  static constexpr std::size_t npos = static_cast<std::size_t>(-1);

  explicit Document(std::string text);

  const std::string& Text() const { return text_; }
  // The lines in file order; a line's number is its index + 1.
  const std::vector<Line>& Lines() const { return lines_; }
  // A section's or key's name, and a key's value as found (blanks around it removed, quotes
  // kept); empty for a line that has none.
  std::string_view NameOf(const Line& line) const { return Name(line); }
  std::string_view ValueOf(const Line& line) const;
  // Index in Lines() of the line that FindValue answers from: the first section of that name,
  // and the first key of that name in it. npos when there is none.
  std::size_t SectionLine(std::string_view section) const { return FindSection(section); }
  std::size_t KeyLine(std::string_view section, std::string_view key) const;

  // The value of the first key of that name in the first section of that name, with blanks
  // around it removed and the quotes not yet dropped. False when the section or the key is
  // missing, or when the key's line has no "=".
  bool FindValue(std::string_view section, std::string_view key, std::string* value) const;

  // The names of all named sections, in file order, duplicates included.
  std::vector<std::string> SectionNames() const;

  // The names of the first section of that name that a listing shows: keys with "=", not
  // comments (";"), not empty. False when the section is missing.
  bool KeyNames(std::string_view section, std::vector<std::string>* names) const;

  // Creates or replaces one key; value's leading blanks are dropped, as Windows does.
  void SetValue(std::string_view section, std::string_view key, std::string_view value);
  // Removes the first key of that name in the first section of that name; false if none.
  bool DeleteKey(std::string_view section, std::string_view key);
  // Removes the first section of that name with all its lines; false if none.
  bool DeleteSection(std::string_view section);

 private:
  void Parse();
  std::string_view Name(const Line& line) const;
  // Index of the first section line of that name, or npos.
  std::size_t FindSection(std::string_view name) const;
  // Index of the first key line of that name under section line s, or npos.
  std::size_t FindKey(std::size_t s, std::string_view key) const;
  // Index one past the last line belonging to section line s.
  std::size_t SectionEnd(std::size_t s) const;
  std::string LineBreak() const;
  void Replace(std::size_t from, std::size_t to, const std::string& with);

  std::string text_;
  std::vector<Line> lines_;
};

// The same answer as Document(text).FindValue, found by a scan that stops at the key or at the
// end of the first section of that name, without a table of lines: a read asks for one key, so
// building the table would cost it most of its time. The value points into text.
bool LookUpValue(std::string_view text, std::string_view section, std::string_view key,
                 std::string_view* value);

// Blanks as the profile format skips them around names and values (space, tab, line-end
// characters, vertical tab, form feed and the DOS end-of-file mark ^Z).
bool IsProfileBlank(char c);
std::string_view TrimProfileBlanks(std::string_view text);

// Names compare without regard to the case of ASCII letters; other bytes must be equal, as in
// the reference implementation we test against.
bool SameName(std::string_view a, std::string_view b);

// A value as GetPrivateProfileString hands it out: a pair of equal quotes (" or ') around it is
// dropped, and nothing after an embedded NUL counts.
std::string_view Unquote(std::string_view value);

// The buffer rules of GetPrivateProfileString. CopyValue writes at most size-1 bytes and a NUL
// and returns the count written. CopyList writes the names NUL-separated and ends them with a
// second NUL; when they do not fit, the last one is cut, two NULs end the buffer and the result
// is size-2. Both write nothing when size is 0.
unsigned long CopyValue(std::string_view text, char* buffer, unsigned long size);
unsigned long CopyList(const std::vector<std::string>& names, char* buffer, unsigned long size);

// The stored bytes of a profile file, and back. A file that starts with the UTF-16LE mark is
// read as UTF-16 (Windows does so too) and given here as UTF-8; every other file is ANSI bytes
// as it is, a UTF-8 or UTF-16BE mark included (Windows does not honour those).
struct Decoded {
  bool utf16 = false;
  std::string text;
};
// Whether stored bytes are read as UTF-16: they start with the UTF-16LE mark.
bool IsUtf16File(std::string_view bytes);
// Takes the bytes by value: an ANSI file (the common case) is moved, not copied.
Decoded DecodeFile(std::string bytes);
std::string EncodeFile(const Decoded& file);

}  // namespace zarn::profile
