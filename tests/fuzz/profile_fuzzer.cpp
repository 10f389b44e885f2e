// Fuzz target of the host profile engine, read and write. The input is a whole profile file.
// It is read through the program's ReadIniString and the raw seam call, one key is written with
// choices taken from the input's last bytes, and the file is read again. What must hold:
// - every read is at most 299 characters, trimmed of blanks, and the raw call keeps within the
//   buffer it is handed, ends what it writes with a NUL, and truncates rather than overflows;
// - a write that succeeds reads back as written (trimmed, cut to 299), and every other key reads
//   as before; a write that fails leaves the file as it was;
// - writing the same value again leaves the file byte for byte as it was;
// - the single-key lookup of the read path gives the same answer as the full parse that writes
//   and listings use, for every name the text offers.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FuzzSupport.h"
#include "platform/profile_engine.h"
#include "platform/win32api.h"
#include "settings/ansi_text.h"
#include "settings/profile.h"

using zarn::fuzz::Fail;
using zarn::fuzz::TrimBlanks;
using zarn::fuzz::TrimSpace;

namespace {

constexpr std::size_t kMaxRead = 299;
constexpr std::size_t kMaxNames = 32;

// Keys the program itself asks for, so that the real names are always among the queries.
const std::pair<const char*, const char*> kSchemaKeys[] = {
    {"Update", "Serverpath"},
    {"Update", "Clientversion"},
    {"Update", "Language"},
    {"Update", "AppPath"},
    {"Update", "UpdateVersion"},
    {"Update", "ShutDown"},
    {"Update", "BreakTime"},
    {"Update", "EndUpdateMessage"},
    {"Values", "ProgressCaption"},
    {"CopyFiles", "1"},
    {"NewFolder", "1"},
    {"StartExe", "2"},
};

std::string Key(const std::string& s) { return zarn::lowerAnsi(TrimSpace(s)); }

std::string Show(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      static const char kHex[] = "0123456789abcdef";
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

void CheckShape(const std::string& value, const std::string& where) {
  if (value.size() > kMaxRead) Fail("a read is longer than 299 characters", where);
  if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
    Fail("a read is not trimmed of blanks", where + " -> [" + Show(value) + "]");
  }
}

// The raw call with exactly sized heap buffers, so that the address sanitizer sees any write past
// the end; a short buffer must give the start of what the full one gives.
void CheckRawCall(const std::string& file, const std::string& section, const std::string& key) {
  std::vector<char> full(300, '#');
  const DWORD fullCount = zarn::Api().GetPrivateProfileStringA(section.c_str(), key.c_str(), "",
                                                               full.data(), 300, file.c_str());
  if (fullCount >= 300 || full[fullCount] != '\0') {
    Fail("raw call: count out of range or no NUL after the text", section + "/" + key);
  }
  for (DWORD size : {1u, 2u, 9u}) {
    std::vector<char> small(size, '#');
    const DWORD count = zarn::Api().GetPrivateProfileStringA(section.c_str(), key.c_str(), "",
                                                             small.data(), size, file.c_str());
    if (count >= size || small[count] != '\0') {
      Fail("raw call with a short buffer: count out of range or no NUL", section + "/" + key);
    }
    const DWORD expected = fullCount < size - 1 ? fullCount : size - 1;
    if (count != expected || std::memcmp(small.data(), full.data(), count) != 0) {
      Fail("raw call with a short buffer is not the start of the full read",
           section + "/" + key + " size " + std::to_string(size));
    }
  }
}

// What the input's last bytes choose: a cheap hash, so that seeds stay plain profile files.
struct Choice {
  std::uint64_t bits;
  std::uint64_t Take(std::uint64_t n) {
    const std::uint64_t v = n == 0 ? 0 : bits % n;
    bits = bits / (n == 0 ? 1 : n) ^ (bits << 29);
    bits = bits * 0x9E3779B97F4A7C15ull + 1;
    return v;
  }
};

// How many inputs reached each check; printed at exit with ZARN_FUZZ_STATS=1, to see that the
// read-back checks are really reached and not skipped by the representability filter.
struct Reached {
  unsigned long inputs = 0, failedWrites = 0, representable = 0, plain = 0, fresh = 0;
  ~Reached() {
    if (std::getenv("ZARN_FUZZ_STATS") == nullptr) return;
    std::fprintf(stderr,
                 "reached: inputs %lu, failed writes %lu, representable writes %lu, plain "
                 "read-backs %lu, new files %lu\n",
                 inputs, failedWrites, representable, plain, fresh);
  }
};
Reached reached;

Choice ChoiceOf(const std::uint8_t* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ull ^ size;
  const std::size_t tail = size < 16 ? size : 16;
  for (std::size_t i = size - tail; i < size; ++i) h = (h ^ data[i]) * 0x100000001b3ull;
  return Choice{h};
}

// A run of the input from some offset up to the line's end.
std::string SliceOf(const std::string& text, Choice& c, std::size_t maxLength) {
  if (text.empty()) return "v";
  const std::size_t from = c.Take(text.size());
  std::size_t end = text.find_first_of(std::string("\r\n\0", 3), from);
  if (end == std::string::npos) end = text.size();
  return text.substr(from, std::min(end - from, maxLength));
}

// A name the profile format can hold as written: no line break, NUL, brackets or "=".
std::string Sanitised(std::string name, const char* forbidden) {
  for (char& ch : name) {
    if (ch == '\r' || ch == '\n' || ch == '\0' || std::strchr(forbidden, ch) != nullptr) ch = '_';
  }
  name = TrimSpace(name);
  if (name.empty() || name[0] == ';') name = "K" + name;
  return name;
}

bool HasLineBreakOrNul(const std::string& s) {
  return s.find_first_of(std::string("\r\n\0", 3)) != std::string::npos;
}

// Whether the format can hold this triple at all; only then must it read back as written.
bool Representable(const std::string& section, const std::string& key, const std::string& value) {
  if (section.empty() || key.empty() || HasLineBreakOrNul(section) || HasLineBreakOrNul(key) ||
      HasLineBreakOrNul(value)) {
    return false;
  }
  if (TrimSpace(section) != section || TrimSpace(key) != key) return false;
  if (section.find_first_of("[]") != std::string::npos) return false;
  if (key.find('=') != std::string::npos || key[0] == ';' || key[0] == '[') return false;
  return true;
}

// The read-back of a plain value: the stored value without the white space around it, cut to
// 299 by the buffer, then trimmed of blanks. A value in quotes follows the quote rule instead,
// which the second oracle (a clean file holding only this key) covers.
std::optional<std::string> PlainReadBack(const std::string& value) {
  const std::string stored = TrimSpace(value);
  if (!stored.empty() && (stored.front() == '"' || stored.front() == '\'')) return std::nullopt;
  return TrimBlanks(stored.substr(0, kMaxRead));
}

std::string ReadBackFromCleanFile(const std::string& section, const std::string& key,
                                  const std::string& value) {
  const std::string clean = zarn::fuzz::TempDir() + "/Clean.ini";
  const std::string text = "[" + section + "]\r\n" + key + "=" + value + "\r\n";
  zarn::fuzz::WriteWholeFile(clean, reinterpret_cast<const std::uint8_t*>(text.data()),
                             text.size());
  return zarn::ReadIniString(clean, section, key);
}

// The lookup that reads one key and the parsed Document must agree. Asked: the names the scan
// proposes and the first lines' text before "=" and whole (lines without "=", "[" without "]",
// comments), each as found and once more in upper case with blanks around; a bounded number, so
// the check does not slow the run down much.
void CheckLookUpAgreesWithDocument(const std::string& text,
                                   const zarn::fuzz::NameCandidates& names) {
  namespace pe = zarn::profile;
  constexpr std::size_t kSections = 8, kKeys = 48;
  const pe::Decoded decoded = pe::DecodeFile(text);
  const pe::Document doc(decoded.text);
  std::vector<std::string> sections(
      names.sections.begin(), names.sections.begin() + std::min(names.sections.size(), kSections));
  sections.push_back("Update");
  std::vector<std::string> keys;
  for (std::size_t i = 0; i < names.keys.size() && keys.size() < kKeys / 2; ++i) {
    keys.push_back(names.keys[i].second);
  }
  for (std::size_t from = 0; from < decoded.text.size() && keys.size() < kKeys;) {
    std::size_t to = decoded.text.find_first_of("\r\n", from);
    if (to == std::string::npos) to = decoded.text.size();
    const std::string line = decoded.text.substr(from, to - from);
    keys.push_back(line);
    keys.push_back(line.substr(0, line.find('=')));
    from = to + 1;
  }
  auto variants = [](const std::string& name) {
    std::string upper = " \t" + name + "\x1A ";
    for (char& ch : upper) {
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
    }
    return std::vector<std::string>{name, upper};
  };
  for (const std::string& section : sections) {
    for (const std::string& s : variants(section)) {
      for (const std::string& key : keys) {
        for (const std::string& k : variants(key)) {
          std::string full;
          std::string_view fast;
          const bool inDoc = doc.FindValue(s, k, &full);
          const bool inScan = pe::LookUpValue(decoded.text, s, k, &fast);
          if (inDoc != inScan || (inDoc && full != fast)) {
            Fail("the one-key lookup and the parsed file disagree",
                 "[" + Show(s) + "] " + Show(k) + ": parse " +
                     (inDoc ? "[" + Show(full) + "]" : "none") + ", lookup " +
                     (inScan ? "[" + Show(std::string(fast)) + "]" : "none"));
          }
        }
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ++reached.inputs;
  const std::string file = zarn::fuzz::TempDir() + "/Profile.ini";
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!zarn::fuzz::WriteWholeFile(file, data, size)) Fail("cannot write the input", file);

  // The names to ask about: those the text seems to hold and those the program uses.
  const zarn::fuzz::NameCandidates names = zarn::fuzz::ScanNames(text, kMaxNames);
  CheckLookUpAgreesWithDocument(text, names);
  std::vector<std::pair<std::string, std::string>> queries = names.keys;
  for (const auto& k : kSchemaKeys) queries.emplace_back(k.first, k.second);
  for (const std::string& s : names.sections) queries.emplace_back(s, "Missing Key");

  std::vector<std::string> before;
  before.reserve(queries.size());
  for (const auto& q : queries) {
    before.push_back(zarn::ReadIniString(file, q.first, q.second));
    CheckShape(before.back(), Show(q.first) + "/" + Show(q.second));
  }
  for (std::size_t i = 0; i < queries.size() && i < 4; ++i) {
    CheckRawCall(file, queries[i].first, queries[i].second);
  }

  // Choose what to write.
  Choice c = ChoiceOf(data, size);
  std::string section;
  std::string key;
  switch (c.Take(4)) {
    case 0:
      section = "Update";
      key = "Clientversion";
      break;
    case 1:
      if (!names.keys.empty()) {
        const auto& k = names.keys[c.Take(names.keys.size())];
        section = k.first;
        key = k.second;
        break;
      }
      [[fallthrough]];
    case 2:
      section = names.sections.empty() ? "Update" : names.sections[c.Take(names.sections.size())];
      key = Sanitised(SliceOf(text, c, 40), "=[]");
      break;
    default:
      section = Sanitised(SliceOf(text, c, 40), "[]=");
      key = Sanitised(SliceOf(text, c, 40), "=[]");
      break;
  }
  std::string value;
  switch (c.Take(7)) {
    case 0:
      value = std::to_string(static_cast<std::int32_t>(c.Take(0xFFFFFFFFull)));
      break;
    case 1:
      value = SliceOf(text, c, 400);
      break;
    case 2:
      value = "  " + SliceOf(text, c, 80) + "  ";
      break;
    case 3:
      value = std::string(250 + c.Take(120), 'v') + " " + SliceOf(text, c, 80);
      break;
    case 4:
      value = "\" " + SliceOf(text, c, 80) + " \"";
      break;
    case 5:
      value.clear();
      break;
    default:
      value = Sanitised(SliceOf(text, c, 120), "");
      break;
  }

  const bool representable = Representable(section, key, value);
  const BOOL wrote = zarn::Api().WritePrivateProfileStringA(section.c_str(), key.c_str(),
                                                            value.c_str(), file.c_str());
  std::string afterWrite;
  zarn::fuzz::ReadWholeFile(file, afterWrite);
  const std::string what = "[" + Show(section) + "] " + Show(key) + "=" + Show(value);

  if (!wrote) {
    ++reached.failedWrites;
    if (afterWrite != text) Fail("a failed write changed the file", what);
    return 0;
  }

  const std::string readBack = zarn::ReadIniString(file, section, key);
  CheckShape(readBack, what);
  if (!representable) return 0;
  ++reached.representable;

  const auto plain = PlainReadBack(value);
  if (plain) ++reached.plain;
  if (plain && readBack != *plain) {
    Fail("the written key does not read back as written",
         what + " -> [" + Show(readBack) + "], expected [" + Show(*plain) + "]");
  }
  const std::string clean = ReadBackFromCleanFile(section, key, value);
  if (readBack != clean) {
    Fail("the written key reads differently from the same key in a clean file",
         what + " -> [" + Show(readBack) + "], clean file gives [" + Show(clean) + "]");
  }

  const std::string writtenSection = Key(section);
  const std::string writtenKey = Key(key);
  for (std::size_t i = 0; i < queries.size(); ++i) {
    if (Key(queries[i].first) == writtenSection && Key(queries[i].second) == writtenKey) continue;
    const std::string now = zarn::ReadIniString(file, queries[i].first, queries[i].second);
    if (now != before[i]) {
      Fail("a write changed another key", what + " changed [" + Show(queries[i].first) + "] " +
                                              Show(queries[i].second) + " from [" +
                                              Show(before[i]) + "] to [" + Show(now) + "]");
    }
  }

  // The same write again: nothing to change.
  zarn::WriteIniString(file, section, key, value);
  std::string afterSecond;
  zarn::fuzz::ReadWholeFile(file, afterSecond);
  if (afterSecond != afterWrite) Fail("writing the same value twice changed the file", what);

  // A write to a file that does not exist yet creates it.
  if (c.Take(8) == 0) {
    ++reached.fresh;
    const std::string fresh = zarn::fuzz::TempDir() + "/Fresh.ini";
    ::unlink(fresh.c_str());
    zarn::WriteIniString(fresh, section, key, value);
    const std::string got = zarn::ReadIniString(fresh, section, key);
    if (got != readBack) {
      Fail("a write to a new file reads back differently",
           what + " -> [" + Show(got) + "] vs [" + Show(readBack) + "]");
    }
    ::unlink(fresh.c_str());
  }
  return 0;
}
