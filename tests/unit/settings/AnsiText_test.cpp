// Case mapping of ANSI text by the code page, the same on both builds (Windows-1252).
#include "settings/ansi_text.h"

#include <gtest/gtest.h>

#include <string>

namespace zarn {
namespace {

TEST(AnsiText, MapsLettersOfTheCodePage) {
  struct Case {
    std::string upper;
    std::string lower;
  };
  const Case cases[] = {
      {"ABC XYZ 019 %\\", "abc xyz 019 %\\"},
      {"\xC4\xD6\xDC", "\xE4\xF6\xFC"},                          // Ä Ö Ü
      {"\xC0\xC9\xCE\xD1\xD8\xDE", "\xE0\xE9\xEE\xF1\xF8\xFE"},  // À É Î Ñ Ø Þ
      {"\x8A\x8C\x8E\x9F", "\x9A\x9C\x9E\xFF"},                  // Š Œ Ž Ÿ
      {"\xD7\xF7", "\xD7\xF7"},                                  // × ÷ are no letters
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lower);
    EXPECT_EQ(lowerAnsi(c.upper), c.lower);
    EXPECT_EQ(upperAnsi(c.lower), c.upper);
  }
  EXPECT_EQ(lowerAnsi(""), "");
  // ß has no upper-case form in the code page.
  EXPECT_EQ(upperAnsi("\xDF"), "\xDF");
}

}  // namespace
}  // namespace zarn
