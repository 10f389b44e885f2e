// The names a TrueType or OpenType font file gives itself, read from its 'name' table: the full
// name of each face (name ID 4; Windows names first, then Macintosh ones) and whether the outlines
// are TrueType or CFF. A font file is outside input, so every offset and length is checked
// against the bytes at hand; a file that is no font, or is cut short, gives no names.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace zarn {

struct FontFileNames {
  std::vector<std::u16string> fullNames;  // one per face, in the file's order
  bool cffOutlines = false;               // "OpenType" for Windows, else "TrueType"
};

// False when the bytes hold no face with a usable full name.
bool ReadFontFileNames(const unsigned char* bytes, std::size_t size, FontFileNames* names);

// The name the system's font list gives the file, as Windows names it: the full names of its
// faces joined by " & " (a collection), followed by " (TrueType)" or " (OpenType)".
std::u16string FontListName(const FontFileNames& names);

}  // namespace zarn
