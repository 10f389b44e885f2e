#include "system/font_name_table.h"

#include <cstdint>

namespace zarn {
namespace {

// More faces than any real collection holds; a larger count is a broken file.
constexpr std::uint32_t kMaxFaces = 256;

// Mac OS Roman, 0x80 to 0xFF, for the Macintosh names that older fonts alone carry.
constexpr char16_t kMacRoman[128] = {
    0x00C4, 0x00C5, 0x00C7, 0x00C9, 0x00D1, 0x00D6, 0x00DC, 0x00E1, 0x00E0, 0x00E2, 0x00E4, 0x00E3,
    0x00E5, 0x00E7, 0x00E9, 0x00E8, 0x00EA, 0x00EB, 0x00ED, 0x00EC, 0x00EE, 0x00EF, 0x00F1, 0x00F3,
    0x00F2, 0x00F4, 0x00F6, 0x00F5, 0x00FA, 0x00F9, 0x00FB, 0x00FC, 0x2020, 0x00B0, 0x00A2, 0x00A3,
    0x00A7, 0x2022, 0x00B6, 0x00DF, 0x00AE, 0x00A9, 0x2122, 0x00B4, 0x00A8, 0x2260, 0x00C6, 0x00D8,
    0x221E, 0x00B1, 0x2264, 0x2265, 0x00A5, 0x00B5, 0x2202, 0x2211, 0x220F, 0x03C0, 0x222B, 0x00AA,
    0x00BA, 0x03A9, 0x00E6, 0x00F8, 0x00BF, 0x00A1, 0x00AC, 0x221A, 0x0192, 0x2248, 0x2206, 0x00AB,
    0x00BB, 0x2026, 0x00A0, 0x00C0, 0x00C3, 0x00D5, 0x0152, 0x0153, 0x2013, 0x2014, 0x201C, 0x201D,
    0x2018, 0x2019, 0x00F7, 0x25CA, 0x00FF, 0x0178, 0x2044, 0x20AC, 0x2039, 0x203A, 0xFB01, 0xFB02,
    0x2021, 0x00B7, 0x201A, 0x201E, 0x2030, 0x00C2, 0x00CA, 0x00C1, 0x00CB, 0x00C8, 0x00CD, 0x00CE,
    0x00CF, 0x00CC, 0x00D3, 0x00D4, 0xF8FF, 0x00D2, 0x00DA, 0x00DB, 0x00D9, 0x0131, 0x02C6, 0x02DC,
    0x00AF, 0x02D8, 0x02D9, 0x02DA, 0x00B8, 0x02DD, 0x02DB, 0x02C7};

constexpr std::uint32_t Tag(char a, char b, char c, char d) {
  return (static_cast<std::uint32_t>(static_cast<unsigned char>(a)) << 24) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(b)) << 16) |
         (static_cast<std::uint32_t>(static_cast<unsigned char>(c)) << 8) |
         static_cast<std::uint32_t>(static_cast<unsigned char>(d));
}

// Big-endian reads that refuse to leave the bytes. Offsets are 64-bit, so that an offset from the
// file plus a record's place cannot wrap around on a 32-bit build.
class Reader {
 public:
  Reader(const unsigned char* bytes, std::size_t size) : bytes_(bytes), size_(size) {}
  bool Has(std::uint64_t offset, std::uint64_t length) const {
    return offset <= size_ && length <= size_ - offset;
  }
  bool U16(std::uint64_t offset, std::uint16_t* value) const {
    if (!Has(offset, 2)) return false;
    *value = static_cast<std::uint16_t>((bytes_[offset] << 8) | bytes_[offset + 1]);
    return true;
  }
  bool U32(std::uint64_t offset, std::uint32_t* value) const {
    if (!Has(offset, 4)) return false;
    *value = (static_cast<std::uint32_t>(bytes_[offset]) << 24) |
             (static_cast<std::uint32_t>(bytes_[offset + 1]) << 16) |
             (static_cast<std::uint32_t>(bytes_[offset + 2]) << 8) | bytes_[offset + 3];
    return true;
  }
  // Only for an offset that Has() accepted.
  const unsigned char* At(std::uint64_t offset) const {
    return bytes_ + static_cast<std::size_t>(offset);
  }

 private:
  const unsigned char* bytes_;
  std::uint64_t size_;
};

// Lower is better: Windows Unicode names in US English, in any language, symbol fonts' names,
// then Macintosh Roman ones (English first). 0 means the record is not used.
int Preference(std::uint16_t platform, std::uint16_t encoding, std::uint16_t language) {
  if (platform == 3 && encoding == 1) return language == 0x0409 ? 1 : 2;
  if (platform == 3 && encoding == 0) return language == 0x0409 ? 3 : 4;
  if (platform == 1 && encoding == 0) return language == 0 ? 5 : 6;
  return 0;
}

std::u16string Decode(const unsigned char* text, std::size_t length, bool utf16) {
  std::u16string out;
  if (utf16) {
    for (std::size_t i = 0; i + 1 < length; i += 2) {
      out += static_cast<char16_t>((text[i] << 8) | text[i + 1]);
    }
  } else {
    for (std::size_t i = 0; i < length; ++i) {
      out += text[i] < 0x80 ? static_cast<char16_t>(text[i]) : kMacRoman[text[i] - 0x80];
    }
  }
  // A NUL would end the name where the system reads it; blanks at the ends are no part of it.
  out = out.substr(0, out.find(u'\0'));
  while (!out.empty() && (out.back() == u' ' || out.back() < 0x20)) out.pop_back();
  std::size_t start = 0;
  while (start < out.size() && (out[start] == u' ' || out[start] < 0x20)) ++start;
  return out.substr(start);
}

// The full name of the face whose table directory starts at faceOffset.
bool ReadFace(const Reader& file, std::uint64_t faceOffset, std::uint32_t* version,
              std::u16string* fullName) {
  std::uint16_t tableCount = 0;
  if (!file.U32(faceOffset, version) || !file.U16(faceOffset + 4, &tableCount)) return false;
  std::uint32_t nameOffset = 0;
  std::uint32_t nameLength = 0;
  bool found = false;
  for (std::uint16_t t = 0; t < tableCount && !found; ++t) {
    const std::uint64_t record = faceOffset + 12 + static_cast<std::uint64_t>(t) * 16;
    std::uint32_t tag = 0;
    if (!file.U32(record, &tag)) return false;
    if (tag != Tag('n', 'a', 'm', 'e')) continue;
    if (!file.U32(record + 8, &nameOffset) || !file.U32(record + 12, &nameLength)) return false;
    found = true;
  }
  if (!found || !file.Has(nameOffset, nameLength)) return false;

  const Reader table(file.At(nameOffset), nameLength);
  std::uint16_t count = 0;
  std::uint16_t storage = 0;
  if (!table.U16(2, &count) || !table.U16(4, &storage)) return false;
  int best = 0;
  for (std::uint16_t r = 0; r < count; ++r) {
    const std::uint64_t record = 6 + static_cast<std::uint64_t>(r) * 12;
    std::uint16_t platform = 0, encoding = 0, language = 0, nameId = 0, length = 0, offset = 0;
    if (!table.U16(record, &platform) || !table.U16(record + 2, &encoding) ||
        !table.U16(record + 4, &language) || !table.U16(record + 6, &nameId) ||
        !table.U16(record + 8, &length) || !table.U16(record + 10, &offset)) {
      return false;  // the records run past the table: a broken table
    }
    const int preference = Preference(platform, encoding, language);
    if (nameId != 4 || preference == 0 || (best != 0 && preference >= best)) continue;
    const std::uint64_t start = static_cast<std::uint64_t>(storage) + offset;
    if (!table.Has(start, length)) continue;
    std::u16string name = Decode(table.At(start), length, platform == 3);
    if (name.empty()) continue;
    *fullName = name;
    best = preference;
  }
  return best != 0;
}

bool IsFontVersion(std::uint32_t version) {
  return version == 0x00010000u || version == Tag('t', 'r', 'u', 'e') ||
         version == Tag('O', 'T', 'T', 'O');
}

}  // namespace

bool ReadFontFileNames(const unsigned char* bytes, std::size_t size, FontFileNames* names) {
  names->fullNames.clear();
  names->cffOutlines = false;
  if (bytes == nullptr) return false;
  const Reader file(bytes, size);
  std::uint32_t tag = 0;
  if (!file.U32(0, &tag)) return false;

  std::vector<std::uint32_t> faces;
  if (tag == Tag('t', 't', 'c', 'f')) {
    std::uint32_t count = 0;
    if (!file.U32(8, &count) || count == 0 || count > kMaxFaces) return false;
    for (std::uint32_t f = 0; f < count; ++f) {
      std::uint32_t offset = 0;
      if (!file.U32(12 + static_cast<std::uint64_t>(f) * 4, &offset)) return false;
      faces.push_back(offset);
    }
  } else {
    faces.push_back(0);
  }
  for (std::size_t f = 0; f < faces.size(); ++f) {
    std::uint32_t version = 0;
    std::u16string fullName;
    // Every face must be whole: a collection with a broken face is no font Windows lists.
    if (!ReadFace(file, faces[f], &version, &fullName) || !IsFontVersion(version)) {
      names->fullNames.clear();
      return false;
    }
    if (f == 0) names->cffOutlines = version == Tag('O', 'T', 'T', 'O');
    names->fullNames.push_back(fullName);
  }
  return true;
}

std::u16string FontListName(const FontFileNames& names) {
  std::u16string out;
  for (std::size_t f = 0; f < names.fullNames.size(); ++f) {
    if (f > 0) out += u" & ";
    out += names.fullNames[f];
  }
  out += names.cffOutlines ? u" (OpenType)" : u" (TrueType)";
  return out;
}

}  // namespace zarn
