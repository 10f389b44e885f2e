// The font-resource call on a copied font file: a real font adds its faces, anything else 0.
#include <gtest/gtest.h>

#include "support/TestSupport.h"
#include "system/fonts.h"

namespace zarn {
namespace {

using test::ProgramPath;
using test::ScopedTempDir;

// Debian's fonts-dejavu-core; read through the file system on both builds (Wine sees it on
// its Z: drive) and copied into the test's own folder.
const test::fs::path kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

TEST(AddFontFile, CountsTheFacesOfAFontAndRefusesAnythingElse) {
  struct Case {
    const char* name;
    const char* file;  // in the temporary folder
    int fonts;
  };
  const Case cases[] = {
      {"a TrueType font", "Corp.ttf", 1},
      {"a text file named like a font", "Fake.ttf", 0},
      {"an empty file", "Empty.ttf", 0},
      {"a file that does not exist", "Absent.ttf", 0},
  };
  ScopedTempDir tmp;
  test::fs::copy_file(kDejaVu, tmp.path() / "Corp.ttf");
  test::WriteBytes(tmp.path() / "Fake.ttf", "This is no font.\r\n");
  test::WriteBytes(tmp.path() / "Empty.ttf", "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(AddFontFile(ProgramPath(tmp.path()) + "\\" + c.file), c.fonts);
  }
}

}  // namespace
}  // namespace zarn
