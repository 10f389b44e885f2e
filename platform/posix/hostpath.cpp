#include "hostpath.h"
#include "platform/utf8.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdint>
#include <vector>

namespace zarn::posix {
namespace {

// Code points of the bytes 0x80 to 0x9F in Windows-1252. The five holes map to the C1 control of
// the same value, as Windows' own conversion does.
constexpr std::uint16_t kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

std::uint32_t CodePointOf(unsigned char c) {
  if (c >= 0x80 && c < 0xA0) return kHigh1252[c - 0x80];
  return c;
}

char AnsiOf(std::uint32_t cp) {
  if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<char>(cp);
  for (int i = 0; i < 32; ++i) {
    if (kHigh1252[i] == cp) return static_cast<char>(0x80 + i);
  }
  return '?';
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

std::string LowerAnsi(std::string s) {
  for (char& c : s) c = static_cast<char>(LowerAnsiChar(static_cast<unsigned char>(c)));
  return s;
}

// The entry of dir whose name equals want without regard to case, or empty.
std::string FindCaseless(const std::string& dir, const std::string& wantAnsi) {
  DIR* d = ::opendir(dir.empty() ? "/" : dir.c_str());
  if (d == nullptr) return {};
  const std::string want = LowerAnsi(wantAnsi);
  std::string found;
  while (dirent* e = ::readdir(d)) {
    // A name the code page cannot hold reaches the program with "?" in it, and Windows opens no
    // file by such a name: it matches nothing here either, never another file that also turns
    // into "?".
    bool lossy = false;
    const std::string ansi = Utf8ToAnsi(e->d_name, &lossy);
    if (!lossy && LowerAnsi(ansi) == want) {
      found = e->d_name;
      break;
    }
  }
  ::closedir(d);
  return found;
}

}  // namespace

std::string AnsiToUtf8(const std::string& ansi) {
  // Plain ASCII is the same in both, and nearly every name the program uses is plain ASCII.
  bool ascii = true;
  for (unsigned char c : ansi) ascii = ascii && c < 0x80;
  if (ascii) return ansi;
  std::string out;
  out.reserve(ansi.size());
  for (unsigned char c : ansi) AppendUtf8(out, CodePointOf(c));
  return out;
}

std::string Utf8ToAnsi(const std::string& utf8, bool* lossy) {
  if (lossy != nullptr) *lossy = false;
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    int extra = c < 0x80             ? 0
                : (c & 0xE0) == 0xC0 ? 1
                : (c & 0xF0) == 0xE0 ? 2
                : (c & 0xF8) == 0xF0 ? 3
                                     : -1;
    if (extra < 0 || i + extra >= utf8.size()) {
      if (lossy != nullptr) *lossy = true;
      out += '?';
      ++i;
      continue;
    }
    std::uint32_t cp = extra == 0 ? c : c & (0x3F >> extra);
    bool ok = true;
    for (int k = 1; k <= extra; ++k) {
      const unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc & 0xC0) != 0x80) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3F);
    }
    if (!ok) {
      if (lossy != nullptr) *lossy = true;
      out += '?';
      ++i;
      continue;
    }
    const char ansi = AnsiOf(cp);
    if (ansi == '?' && cp != '?' && lossy != nullptr) *lossy = true;
    out += ansi;
    i += extra + 1;
  }
  return out;
}

unsigned char LowerAnsiChar(unsigned char c) {
  if (c >= 'A' && c <= 'Z') return c + 32;
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
  switch (c) {
    case 0x8A:
      return 0x9A;  // Š
    case 0x8C:
      return 0x9C;  // Œ
    case 0x8E:
      return 0x9E;  // Ž
    case 0x9F:
      return 0xFF;  // Ÿ
    default:
      return c;
  }
}

unsigned char UpperAnsiChar(unsigned char c) {
  if (c >= 'a' && c <= 'z') return c - 32;
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
  switch (c) {
    case 0x9A:
      return 0x8A;
    case 0x9C:
      return 0x8C;
    case 0x9E:
      return 0x8E;
    case 0xFF:
      return 0x9F;
    default:
      return c;
  }
}

std::string HostPathAsWritten(std::string windowsPath) {
  // One pass for a plain ASCII path; a name with other bytes is converted after it.
  unsigned char high = 0;
  for (char& c : windowsPath) {
    high |= static_cast<unsigned char>(c);
    if (c == '\\') c = '/';
  }
  if ((high & 0x80) == 0) return windowsPath;
  return AnsiToUtf8(windowsPath);
}

std::string ToHostPath(const std::string& windowsPath) {
  const std::string path = HostPathAsWritten(windowsPath);
  // The common case costs one lookup: the path exists as written.
  if (path.empty() || Exists(path)) return path;

  // Split into components and look each one up without regard to case.
  const bool absolute = path[0] == '/';
  std::vector<std::string> parts;
  std::string part;
  for (char c : path) {
    if (c == '/') {
      parts.push_back(part);
      part.clear();
    } else {
      part += c;
    }
  }
  parts.push_back(part);

  std::string result = absolute ? "/" : "";
  std::string dirForLookup = absolute ? "/" : ".";
  bool missing = false;
  for (std::size_t i = absolute ? 1 : 0; i < parts.size(); ++i) {
    const std::string& name = parts[i];
    std::string chosen = name;
    if (!missing && !name.empty() && name != "." && name != "..") {
      const std::string candidate = result + name;
      if (!Exists(candidate)) {
        const std::string found = FindCaseless(dirForLookup, Utf8ToAnsi(name));
        if (found.empty()) {
          missing = true;
        } else {
          chosen = found;
        }
      }
    }
    result += chosen;
    if (i + 1 < parts.size()) result += '/';
    dirForLookup = result;
  }
  return result;
}

bool WildcardMatch(const std::string& pattern, const std::string& name) {
  // Iterative match with one backtrack point for the last "*".
  std::size_t p = 0, n = 0, star = std::string::npos, mark = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      mark = n;
    } else if (p < pattern.size() &&
               (pattern[p] == '?' || LowerAnsiChar(static_cast<unsigned char>(pattern[p])) ==
                                         LowerAnsiChar(static_cast<unsigned char>(name[n])))) {
      ++p;
      ++n;
    } else if (star != std::string::npos) {
      p = star + 1;
      n = ++mark;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

}  // namespace zarn::posix
