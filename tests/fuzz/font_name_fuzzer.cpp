// Fuzz target of the font name table reader. The input is a whole font file. What must hold:
// no read outside the bytes (the sanitizers watch); a file it accepts has one non-empty full
// name per face, none holding a NUL or starting or ending with a blank; the list name is the
// names joined by " & " and ends with " (TrueType)" or " (OpenType)"; and the answer is the same
// on a second read.
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "system/font_name_table.h"

using zarn::fuzz::Fail;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  zarn::FontFileNames names;
  const bool ok = zarn::ReadFontFileNames(data, size, &names);
  zarn::FontFileNames again;
  if (zarn::ReadFontFileNames(data, size, &again) != ok || again.fullNames != names.fullNames ||
      again.cffOutlines != names.cffOutlines) {
    Fail("a second read answers otherwise", "");
  }
  if (!ok) {
    if (!names.fullNames.empty()) Fail("names kept from a refused file", "");
    return 0;
  }
  if (names.fullNames.empty()) Fail("an accepted file without faces", "");
  std::u16string joined;
  for (const std::u16string& name : names.fullNames) {
    if (name.empty()) Fail("an empty full name", "");
    if (name.find(u'\0') != std::u16string::npos) Fail("a NUL inside a name", "");
    if (name.front() == u' ' || name.back() == u' ') Fail("a name with blanks at an end", "");
    if (!joined.empty()) joined += u" & ";
    joined += name;
  }
  const std::u16string listName = zarn::FontListName(names);
  const std::u16string suffix = names.cffOutlines ? u" (OpenType)" : u" (TrueType)";
  if (listName != joined + suffix) Fail("the list name is not the names and the kind", "");
  return 0;
}
