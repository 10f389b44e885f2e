#include "platform/profile_engine.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

namespace zarn::profile {
namespace {

constexpr std::size_t npos = std::string::npos;

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

void AppendUtf16(std::string& out, std::uint32_t cp) {
  auto unit = [&out](std::uint32_t u) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>((u >> 8) & 0xFF);
  };
  if (cp >= 0x10000) {
    cp -= 0x10000;
    unit(0xD800 | (cp >> 10));
    unit(0xDC00 | (cp & 0x3FF));
  } else {
    unit(cp);
  }
}

// The next code point of UTF-8 text; a malformed byte gives U+FFFD and is skipped alone.
std::uint32_t NextUtf8(const std::string& s, std::size_t& i) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  const int extra = c < 0x80             ? 0
                    : (c & 0xE0) == 0xC0 ? 1
                    : (c & 0xF0) == 0xE0 ? 2
                    : (c & 0xF8) == 0xF0 ? 3
                                         : -1;
  if (extra < 0 || i + extra >= s.size()) {
    ++i;
    return extra == 0 ? c : 0xFFFD;
  }
  std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
  for (int k = 1; k <= extra; ++k) {
    const unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    cp = (cp << 6) | (cc & 0x3F);
  }
  i += extra + 1;
  return cp;
}

}  // namespace

bool IsProfileBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f' || c == 0x1A;
}

std::string_view TrimProfileBlanks(std::string_view text) {
  while (!text.empty() && IsProfileBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsProfileBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
  }
  return true;
}

std::string_view Unquote(std::string_view value) {
  value = value.substr(0, value.find('\0'));
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    value = value.substr(1, value.size() - 2);
  }
  return value;
}

unsigned long CopyValue(std::string_view text, char* buffer, unsigned long size) {
  if (size == 0) return 0;
  const std::size_t n = std::min<std::size_t>(text.size(), size - 1);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<unsigned long>(n);
}

unsigned long CopyList(const std::vector<std::string>& names, char* buffer, unsigned long size) {
  if (size == 0) return 0;
  if (names.empty()) {
    buffer[0] = '\0';
    return 0;
  }
  std::string full;
  for (const std::string& name : names) {
    full += name;
    full += '\0';
  }
  full += '\0';
  // Windows wants room beyond the final NUL; a list that only just fits is reported as cut.
  if (full.size() < size) {
    std::memcpy(buffer, full.data(), full.size());
    return static_cast<unsigned long>(full.size() - 1);
  }
  if (size < 2) {
    buffer[0] = '\0';
    return 0;
  }
  std::memcpy(buffer, full.data(), size - 2);
  buffer[size - 2] = '\0';
  buffer[size - 1] = '\0';
  return size - 2;
}

Document::Document(std::string text) : text_(std::move(text)) { Parse(); }

void Document::Parse() {
  lines_.clear();
  const std::size_t n = text_.size();
  std::size_t pos = 0;
  while (pos < n) {
    Line line;
    line.begin = pos;
    std::size_t end = pos;
    // CR LF, LF and a lone CR all end a line.
    while (end < n && text_[end] != '\n' && text_[end] != '\r') ++end;
    line.contentEnd = end;
    line.next = end;
    if (end < n)
      line.next = text_[end] == '\r' && end + 1 < n && text_[end + 1] == '\n' ? end + 2 : end + 1;
    pos = line.next;

    std::size_t s = line.begin;
    std::size_t e = line.contentEnd;
    while (s < e && IsProfileBlank(text_[s])) ++s;
    while (e > s && IsProfileBlank(text_[e - 1])) --e;
    if (s == e) {
      lines_.push_back(line);
      continue;
    }
    if (text_[s] == '[') {
      // The name ends at the last "]"; anything after it on the line is ignored.
      const std::size_t close = std::string_view(text_).substr(s, e - s).rfind(']');
      if (close != npos) {
        line.kind = Line::kSection;
        const std::string_view name =
            TrimProfileBlanks(std::string_view(text_).substr(s + 1, close - 1));
        line.nameBegin = name.data() - text_.data();
        line.nameEnd = line.nameBegin + name.size();
        lines_.push_back(line);
        continue;
      }
    }
    // Every other line is a key, comments and lines without "=" included: the Win32 calls
    // find them by name too, but never list them.
    line.kind = Line::kKey;
    const std::size_t eq = std::string_view(text_).substr(s, e - s).find('=');
    if (eq == npos) {
      line.nameBegin = s;
      line.nameEnd = e;
    } else {
      const std::string_view name = TrimProfileBlanks(std::string_view(text_).substr(s, eq));
      line.nameBegin = name.data() - text_.data();
      line.nameEnd = line.nameBegin + name.size();
      std::size_t v = s + eq + 1;
      while (v < e && IsProfileBlank(text_[v])) ++v;
      line.valueBegin = v;
      line.valueEnd = e;
      line.hasValue = true;
    }
    lines_.push_back(line);
  }
}

std::string_view Document::Name(const Line& line) const {
  return std::string_view(text_).substr(line.nameBegin, line.nameEnd - line.nameBegin);
}

std::size_t Document::FindSection(std::string_view name) const {
  name = TrimProfileBlanks(name);
  if (name.empty()) return npos;
  for (std::size_t i = 0; i < lines_.size(); ++i) {
    if (lines_[i].kind == Line::kSection && SameName(Name(lines_[i]), name)) return i;
  }
  return npos;
}

std::size_t Document::SectionEnd(std::size_t s) const {
  std::size_t i = s + 1;
  while (i < lines_.size() && lines_[i].kind != Line::kSection) ++i;
  return i;
}

std::size_t Document::FindKey(std::size_t s, std::string_view key) const {
  key = TrimProfileBlanks(key);
  if (key.empty()) return npos;
  // Only the first section of a name counts; a key in a later duplicate is not seen.
  const std::size_t end = SectionEnd(s);
  for (std::size_t i = s + 1; i < end; ++i) {
    if (lines_[i].kind == Line::kKey && SameName(Name(lines_[i]), key)) return i;
  }
  return npos;
}

std::string_view Document::ValueOf(const Line& line) const {
  if (line.kind != Line::kKey || !line.hasValue) return {};
  return std::string_view(text_).substr(line.valueBegin, line.valueEnd - line.valueBegin);
}

std::size_t Document::KeyLine(std::string_view section, std::string_view key) const {
  const std::size_t s = FindSection(section);
  return s == npos ? npos : FindKey(s, key);
}

bool Document::FindValue(std::string_view section, std::string_view key, std::string* value) const {
  const std::size_t s = FindSection(section);
  if (s == npos) return false;
  const std::size_t k = FindKey(s, key);
  if (k == npos || !lines_[k].hasValue) return false;
  value->assign(text_, lines_[k].valueBegin, lines_[k].valueEnd - lines_[k].valueBegin);
  return true;
}

std::vector<std::string> Document::SectionNames() const {
  std::vector<std::string> names;
  for (const Line& line : lines_) {
    if (line.kind == Line::kSection && line.nameEnd > line.nameBegin) {
      names.emplace_back(Name(line));
    }
  }
  return names;
}

bool Document::KeyNames(std::string_view section, std::vector<std::string>* names) const {
  names->clear();
  const std::size_t s = FindSection(section);
  if (s == npos) return false;
  const std::size_t end = SectionEnd(s);
  for (std::size_t i = s + 1; i < end; ++i) {
    const Line& line = lines_[i];
    const std::string_view name = Name(line);
    if (line.kind == Line::kKey && line.hasValue && !name.empty() && name[0] != ';') {
      names->emplace_back(name);
    }
  }
  return true;
}

std::string Document::LineBreak() const {
  // New lines follow the file's own line ends; CR LF for a file that has none yet.
  for (const Line& line : lines_) {
    if (line.next > line.contentEnd)
      return text_.substr(line.contentEnd, line.next - line.contentEnd);
  }
  return "\r\n";
}

void Document::Replace(std::size_t from, std::size_t to, const std::string& with) {
  text_.replace(from, to - from, with);
  Parse();
}

void Document::SetValue(std::string_view section, std::string_view key, std::string_view value) {
  section = TrimProfileBlanks(section);
  key = TrimProfileBlanks(key);
  while (!value.empty() && IsProfileBlank(value.front())) value.remove_prefix(1);
  const std::string br = LineBreak();
  const std::size_t s = FindSection(section);
  if (s == npos) {
    // A new section goes at the end of the file.
    std::string add;
    if (!text_.empty() && text_.back() != '\n' && text_.back() != '\r') add = br;
    add += "[" + std::string(section) + "]" + br + std::string(key) + "=" + std::string(value) + br;
    Replace(text_.size(), text_.size(), add);
    return;
  }
  const std::size_t k = FindKey(s, key);
  if (k != npos) {
    const Line& line = lines_[k];
    const std::string_view old =
        std::string_view(text_).substr(line.valueBegin, line.valueEnd - line.valueBegin);
    if (line.hasValue && old == value) return;  // the same value: the line stays as written
    // The line becomes name=value, the name spelt as the file has it; its line end stays.
    Replace(line.begin, line.contentEnd, std::string(Name(line)) + "=" + std::string(value));
    return;
  }
  // A new key goes after the section's last line that is not blank, so the blank lines that
  // part it from the next section stay where they are.
  std::size_t last = s;
  const std::size_t end = SectionEnd(s);
  for (std::size_t i = s + 1; i < end; ++i) {
    if (lines_[i].kind != Line::kBlank) last = i;
  }
  const Line& after = lines_[last];
  const std::string entry = std::string(key) + "=" + std::string(value) + br;
  if (after.next == after.contentEnd) {
    Replace(after.next, after.next, br + entry);  // the file's last line had no line end
  } else {
    Replace(after.next, after.next, entry);
  }
}

bool Document::DeleteKey(std::string_view section, std::string_view key) {
  const std::size_t s = FindSection(section);
  if (s == npos) return false;
  const std::size_t k = FindKey(s, key);
  if (k == npos) return false;
  Replace(lines_[k].begin, lines_[k].next, "");
  return true;
}

bool Document::DeleteSection(std::string_view section) {
  const std::size_t s = FindSection(section);
  if (s == npos) return false;
  const std::size_t end = SectionEnd(s);
  const std::size_t to = end < lines_.size() ? lines_[end].begin : text_.size();
  Replace(lines_[s].begin, to, "");
  return true;
}

bool LookUpValue(std::string_view text, std::string_view section, std::string_view key,
                 std::string_view* value) {
  // The rules are those of Document::Parse, FindSection and FindKey, line for line; the fuzz
  // target compares the two answers on every input.
  section = TrimProfileBlanks(section);
  key = TrimProfileBlanks(key);
  if (section.empty() || key.empty()) return false;
  const char* const end = text.data() + text.size();
  auto next = [end](const char* from, char c) {
    const void* at = std::memchr(from, c, static_cast<std::size_t>(end - from));
    return at != nullptr ? static_cast<const char*>(at) : end;
  };
  // The next CR and the next LF, each looked for again only once the scan has passed it, so
  // that memchr goes over every byte at most once per character.
  const char* cr = next(text.data(), '\r');
  const char* lf = next(text.data(), '\n');
  bool inSection = false;
  for (const char* p = text.data(); p < end;) {
    if (!inSection) {
      // Before the section only a header matters, and a header has "[" as the first character
      // of its line that is not blank: go to the line of the next "[" (a line start lies after
      // a CR or an LF, or at p, which always is one).
      const char* start = next(p, '[');
      if (start == end) return false;
      while (start > p && start[-1] != '\r' && start[-1] != '\n') --start;
      p = start;
    }
    if (cr < p) cr = next(p, '\r');
    if (lf < p) lf = next(p, '\n');
    const char* const lineEnd = cr < lf ? cr : lf;
    const char* s = p;
    p = lineEnd;
    if (lineEnd < end)
      p = *lineEnd == '\r' && lineEnd + 1 < end && lineEnd[1] == '\n' ? lineEnd + 2 : lineEnd + 1;

    while (s < lineEnd && IsProfileBlank(*s)) ++s;
    if (s == lineEnd) continue;
    // Before the section only its header matters, and a header starts with "[".
    if (!inSection && *s != '[') continue;
    const char* e = lineEnd;
    while (e > s && IsProfileBlank(e[-1])) --e;
    if (*s == '[') {
      const char* close = e - 1;
      while (close > s && *close != ']') --close;
      if (close > s) {
        // Only the first section of the name counts: the next header ends the search.
        if (inSection) return false;
        const std::string_view name =
            TrimProfileBlanks(std::string_view(s + 1, static_cast<std::size_t>(close - s - 1)));
        inSection = name.size() == section.size() && SameName(name, section);
        continue;
      }
    }
    if (!inSection) continue;  // a "[" without "]" is a key line, of no section yet
    const std::string_view line(s, static_cast<std::size_t>(e - s));
    const std::size_t eq = line.find('=');
    std::string_view name = line.substr(0, eq);  // the line starts with no blank already
    while (!name.empty() && IsProfileBlank(name.back())) name.remove_suffix(1);
    if (name.size() != key.size() || !SameName(name, key)) continue;
    // The first key of the name answers, and one without "=" answers with nothing.
    if (eq == npos) return false;
    std::string_view rest = line.substr(eq + 1);
    while (!rest.empty() && IsProfileBlank(rest.front())) rest.remove_prefix(1);
    *value = rest;
    return true;
  }
  return false;
}

bool IsUtf16File(std::string_view bytes) {
  return bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
         static_cast<unsigned char>(bytes[1]) == 0xFE;
}

Decoded DecodeFile(std::string bytes) {
  Decoded file;
  if (!IsUtf16File(bytes)) {
    file.text = std::move(bytes);
    return file;
  }
  file.utf16 = true;
  file.text.reserve(bytes.size());
  auto unit = [&bytes](std::size_t i) {
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i]) |
                                      (static_cast<unsigned char>(bytes[i + 1]) << 8));
  };
  // A stray last byte of an odd-sized file is no character and is not kept.
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
    std::uint32_t cp = unit(i);
    if (cp >= 0xD800 && cp < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    if (cp >= 0xD800 && cp < 0xE000) cp = 0xFFFD;
    AppendUtf8(file.text, cp);
  }
  return file;
}

std::string EncodeFile(const Decoded& file) {
  if (!file.utf16) return file.text;
  std::string out = "\xFF\xFE";
  out.reserve(2 + file.text.size() * 2);
  for (std::size_t i = 0; i < file.text.size();) AppendUtf16(out, NextUtf8(file.text, i));
  return out;
}

}  // namespace zarn::profile
