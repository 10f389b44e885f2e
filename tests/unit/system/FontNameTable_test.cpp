// The name a font file is listed under, read from its own name table: real fonts, made-up
// tables for each rule, and broken files, which must give no name and never read outside the
// bytes (the suite runs under the sanitizers in the fuzz build as well).
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "support/TestSupport.h"
#include "system/font_name_table.h"

namespace zarn {
namespace {

using Bytes = std::vector<unsigned char>;

// One record of the name table as the builder writes it; text holds the bytes exactly as stored,
// so Windows names come through Utf16 and Macintosh ones as raw single-byte text.
struct NameRecord {
  std::uint16_t platform, encoding, language, nameId;
  Bytes text;
};

// Writes the low 16 bits of v big-endian, high byte first; higher bits are dropped, so 0x12345
// gives 0x23 0x45.
void Put16(Bytes* b, std::uint32_t v) {
  b->push_back(static_cast<unsigned char>(v >> 8));
  b->push_back(static_cast<unsigned char>(v));
}
// Big-endian 32 bits as two halves, high half first: 0x00010000 gives 00 01 00 00.
void Put32(Bytes* b, std::uint32_t v) {
  Put16(b, v >> 16);
  Put16(b, v & 0xFFFF);
}

// Each UTF-16 code unit as two big-endian bytes, the form Windows names take in the table; u"Ab"
// gives 00 41 00 62.
Bytes Utf16(const std::u16string& text) {
  Bytes b;
  for (char16_t c : text) Put16(&b, c);
  return b;
}

// Builds a format 0 name table: a 6-byte header, then 12 bytes per record, then the strings. The
// third header field is where the strings start, counted from the table's start: with two records,
// 6 + 24 = 30.
Bytes NameTable(const std::vector<NameRecord>& records) {
  Bytes table;
  Put16(&table, 0);
  Put16(&table, static_cast<std::uint32_t>(records.size()));
  Put16(&table, static_cast<std::uint32_t>(6 + 12 * records.size()));
  Bytes storage;
  for (const NameRecord& r : records) {
    Put16(&table, r.platform);
    Put16(&table, r.encoding);
    Put16(&table, r.language);
    Put16(&table, r.nameId);
    Put16(&table, static_cast<std::uint32_t>(r.text.size()));
    // The string offset is relative to the string area, so each record points at where its text
    // lands after the texts of the records before it.
    Put16(&table, static_cast<std::uint32_t>(storage.size()));
    storage.insert(storage.end(), r.text.begin(), r.text.end());
  }
  table.insert(table.end(), storage.begin(), storage.end());
  return table;
}

// One face at faceOffset of a file: a table directory with a 'head' stand-in and the name table
// placed at tableOffset (absolute).
Bytes Face(std::uint32_t version, std::uint32_t tableOffset, const Bytes& name) {
  // The directory is 44 bytes: a 12-byte header and two 16-byte entries of tag, checksum, offset
  // and length. The broken-file cases patch it by these positions: the 'name' tag at 28, its
  // offset at 36 and its length at 40.
  Bytes dir;
  Put32(&dir, version);
  // Two tables; 32, 1 and 0 are the binary search fields for two entries: 16 × 2, log2 of 2, and 2
  // × 16 − 32.
  Put16(&dir, 2);
  Put16(&dir, 32);
  Put16(&dir, 1);
  Put16(&dir, 0);
  Put32(&dir, 0x68656164);  // 'head', not read
  Put32(&dir, 0);
  Put32(&dir, 0);
  Put32(&dir, 0);
  Put32(&dir, 0x6E616D65);  // 'name'
  Put32(&dir, 0);
  Put32(&dir, tableOffset);
  Put32(&dir, static_cast<std::uint32_t>(name.size()));
  return dir;
}

constexpr std::uint32_t kTrueType = 0x00010000;
constexpr std::uint32_t kCff = 0x4F54544F;  // 'OTTO'

Bytes Font(std::uint32_t version, const std::vector<NameRecord>& records) {
  const Bytes name = NameTable(records);
  // A single font starts at byte 0, so the name table follows the 44-byte directory at absolute
  // offset 44.
  Bytes file = Face(version, 44, name);
  file.insert(file.end(), name.begin(), name.end());
  return file;
}

// A 'ttcf' collection: a 12-byte header, one 4-byte face offset per face, the face directories one
// after another, then every face's name table, each holding a single US English Windows full name.
Bytes Collection(const std::vector<std::u16string>& fullNames) {
  Bytes file;
  Put32(&file, 0x74746366);  // 'ttcf'
  Put32(&file, 0x00010000);
  Put32(&file, static_cast<std::uint32_t>(fullNames.size()));
  std::vector<Bytes> faces, tables;
  for (const std::u16string& n : fullNames)
    tables.push_back(NameTable({{3, 1, 0x409, 4, Utf16(n)}}));
  // With two faces the offsets end at 20, the directories sit at 20 and 64, and the first name
  // table starts at 108; tableAt then moves past each table in turn.
  const std::uint32_t dirStart = 12 + 4 * static_cast<std::uint32_t>(fullNames.size());
  std::uint32_t tableAt = dirStart + 44 * static_cast<std::uint32_t>(fullNames.size());
  for (std::size_t f = 0; f < fullNames.size(); ++f) {
    Put32(&file, dirStart + 44 * static_cast<std::uint32_t>(f));
    faces.push_back(Face(kTrueType, tableAt, tables[f]));
    faces.back().resize(44);
    tableAt += static_cast<std::uint32_t>(tables[f].size());
  }
  for (const Bytes& f : faces) file.insert(file.end(), f.begin(), f.end());
  for (const Bytes& t : tables) file.insert(file.end(), t.begin(), t.end());
  return file;
}

Bytes FileBytes(const test::fs::path& file) {
  const std::string text = test::ReadBytes(file);
  return Bytes(text.begin(), text.end());
}

// ok reports whether the bytes were read; the name is built only then, and the empty string stands
// for no name.
std::u16string ListName(const Bytes& file, bool* ok) {
  FontFileNames names;
  *ok = ReadFontFileNames(file.data(), file.size(), &names);
  return *ok ? FontListName(names) : u"";
}

TEST(FontNameTable, ListNamesOfFontsAsWindowsGivesThem) {
  struct Case {
    const char* name;
    Bytes file;
    std::u16string listName;
  };
  const Bytes caf = {'C', 'a', 'f', 0x8E};  // Mac Roman 0x8E is e with acute accent
  const Case cases[] = {
      {"DejaVu Sans", FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
       u"DejaVu Sans (TrueType)"},
      {"a copy renamed by its name table",
       FileBytes(test::fs::path(ZARN_TEST_BIN_DIR) / "ZarnTestFace.ttf"),
       u"Zarn Test Face (TrueType)"},
      {"CFF outlines are OpenType", Font(kCff, {{3, 1, 0x409, 4, Utf16(u"Corp Sans")}}),
       u"Corp Sans (OpenType)"},
      {"'true' outlines are TrueType", Font(0x74727565, {{3, 1, 0x409, 4, Utf16(u"Old Mac")}}),
       u"Old Mac (TrueType)"},
      {"US English before other languages and Macintosh names",
       Font(kTrueType, {{1, 0, 0, 4, {'M', 'a', 'c'}},
                        {3, 1, 0x407, 4, Utf16(u"Deutsch")},
                        {3, 1, 0x409, 4, Utf16(u"English")},
                        {3, 1, 0x409, 1, Utf16(u"Family only")}}),
       u"English (TrueType)"},
      {"another language when US English is missing",
       Font(kTrueType, {{1, 0, 0, 4, {'M', 'a', 'c'}}, {3, 1, 0x407, 4, Utf16(u"Deutsch")}}),
       u"Deutsch (TrueType)"},
      {"a symbol font's names", Font(kTrueType, {{3, 0, 0x409, 4, Utf16(u"Corp Symbols")}}),
       u"Corp Symbols (TrueType)"},
      {"Macintosh Roman when no Windows name is there", Font(kTrueType, {{1, 0, 0, 4, caf}}),
       u"Caf\u00e9 (TrueType)"},
      {"other platforms are not read",
       Font(kTrueType, {{0, 3, 0, 4, Utf16(u"Unicode")}, {3, 1, 0x409, 4, Utf16(u"Windows")}}),
       u"Windows (TrueType)"},
      {"blanks around the name and an odd last byte go",
       Font(kTrueType, {{3, 1, 0x409, 4,
                         [] {
                           // The extra byte leaves the UTF-16 text one byte odd, and the expected
                           // name shows that byte is dropped along with the blanks.
                           Bytes b = Utf16(u"  Spaced  ");
                           b.push_back('x');
                           return b;
                         }()}}),
       u"Spaced (TrueType)"},
      {"a NUL ends the name", Font(kTrueType, {{3, 1, 0x409, 4, Utf16(u"Cut\0off")}}),
       u"Cut (TrueType)"},
      {"an empty Windows name falls back to the Macintosh one",
       Font(kTrueType, {{3, 1, 0x409, 4, {}}, {1, 0, 0, 4, {'M', 'a', 'c'}}}), u"Mac (TrueType)"},
      {"a collection joins its faces", Collection({u"Corp Mono", u"Corp Mono Bold"}),
       u"Corp Mono & Corp Mono Bold (TrueType)"},
  };
  // SCOPED_TRACE labels any failure with the case's name, since one test runs every case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool ok = false;
    EXPECT_EQ(ListName(c.file, &ok), c.listName);
    EXPECT_TRUE(ok);
  }
}

TEST(FontNameTable, BrokenFilesGiveNoName) {
  struct Case {
    const char* name;
    Bytes file;
  };
  const Bytes good = Font(kTrueType, {{3, 1, 0x409, 4, Utf16(u"Good")}});
  // Copies the good font and overwrites bytes from at onward; every use stays within the good
  // font's length, so only values change, not the size.
  auto patched = [&good](std::size_t at, std::vector<unsigned char> bytes) {
    Bytes b = good;
    for (std::size_t i = 0; i < bytes.size(); ++i) b[at + i] = bytes[i];
    return b;
  };
  Bytes recordOutside = good;
  // Byte 60 is 44 for the table, 6 for its header and 10 into the record: the high byte of the
  // string offset, which turns 0 into 0xFF00.
  recordOutside[44 + 6 + 10] = 0xFF;  // the record's string offset, far past the table
  const Case cases[] = {
      {"empty", {}},
      {"three bytes", {0, 1, 0}},
      {"text", Bytes{'T', 'h', 'i', 's', ' ', 'i', 's', ' ', 'n', 'o', ' ', 'f', 'o', 'n', 't'}},
      {"a WOFF file", patched(0, {'w', 'O', 'F', 'F'})},
      {"more tables than the file holds, and none of them a name table",
       [&good] {
         Bytes b = good;
         // numTables becomes 0xFFFF, a directory of about a megabyte in a file of under a hundred
         // bytes.
         b[4] = b[5] = 0xFF;
         b[29] = 'o';  // 'nome'
         return b;
       }()},
      {"the name table starts past the end", patched(36, {0x7F, 0xFF, 0xFF, 0xFF})},
      {"the name table runs past the end", patched(40, {0xFF, 0xFF, 0xFF, 0xF0})},
      {"more records than the table holds", patched(44 + 2, {0xFF, 0xFF})},
      {"the name's string lies outside the table", recordOutside},
      {"the string area starts past the table", patched(44 + 4, {0xFF, 0xFF})},
      {"no full name, only a family", Font(kTrueType, {{3, 1, 0x409, 1, Utf16(u"Family")}})},
      {"a full name of blanks only", Font(kTrueType, {{3, 1, 0x409, 4, Utf16(u"   ")}})},
      {"a collection of no faces",
       [] {
         Bytes b;
         Put32(&b, 0x74746366);
         Put32(&b, 0x00010000);
         // A collection header claiming zero faces, with nothing after it.
         Put32(&b, 0);
         return b;
       }()},
      {"a collection of too many faces",
       [] {
         Bytes b;
         Put32(&b, 0x74746366);
         Put32(&b, 0x00010000);
         // 0xFFFFFFFF faces would need about 16 GiB of 4-byte offsets in a 12-byte file.
         Put32(&b, 0xFFFFFFFF);
         return b;
       }()},
      {"a collection whose face lies past the end",
       [] {
         Bytes b = Collection({u"A", u"B"});
         // Byte 16 is the high byte of the second offset, which follows the 12-byte header and the
         // first offset, so 64 becomes 0xFF000040.
         b[16] = 0xFF;  // the second face's offset
         return b;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // ok starts true so that only ListName can make it false.
    bool ok = true;
    EXPECT_EQ(ListName(c.file, &ok), u"");
    EXPECT_FALSE(ok);
  }
}

// Every prefix of a real font and of a collection: cut anywhere before the name table's end, no
// name; never a read outside the bytes given (each prefix is a buffer of its own size).
TEST(FontNameTable, EveryTruncationIsRefusedCleanly) {
  struct Case {
    const char* name;
    Bytes file;
  };
  const Case cases[] = {
      {"a font", Font(kTrueType, {{3, 1, 0x409, 4, Utf16(u"Whole")}})},
      {"a collection", Collection({u"A", u"B"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each name table ends the file, so every shorter size, from 0 up to one byte short, cuts into
    // it and must be refused.
    for (std::size_t size = 0; size < c.file.size(); ++size) {
      // Each prefix gets its own vector of exactly size bytes, so a read past it leaves the vector
      // and a sanitizer build reports it.
      const Bytes cut(c.file.begin(), c.file.begin() + static_cast<std::ptrdiff_t>(size));
      bool ok = true;
      ListName(cut, &ok);
      EXPECT_FALSE(ok) << size;
    }
    // The whole file must still be read, so the refusals above come from the cut and not from the
    // built file.
    bool ok = false;
    ListName(c.file, &ok);
    EXPECT_TRUE(ok);
  }
}

}  // namespace
}  // namespace zarn
