// Installing a copied font for good: the font list gains the file once, under the name from its
// name table, the session gets the font, and the other programs are told. On the host the list
// is a fontconfig folder of the test's own, under Wine the prefix's registry (put back after).
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/win32api.h"
#include "support/FontList.h"
#include "support/ScopedWindowsDir.h"
#include "system/font_registration.h"

namespace zarn {
namespace {

using test::FontListValues;
using test::fs::path;

// Debian's fonts-dejavu-core, seen by Wine on its Z: drive.
path HostFont(const std::string& unixPath) {
  return test::IsWindowsBuild() ? path("Z:" + unixPath) : path(unixPath);
}

FontListValues Added(const FontListValues& before, const FontListValues& after) {
  FontListValues added;
  for (const auto& value : after) {
    if (std::find(before.begin(), before.end(), value) == before.end()) added.push_back(value);
  }
  return added;
}

TEST(InstallFont, ListsTheFileOnceUnderItsFullNameAndTellsTheOtherPrograms) {
  struct Case {
    const char* name;
    const char* file;  // in the Fonts folder
    bool refuseList;   // the list refuses the new value
    bool result;
    FontListValues added;
    bool told;
  };
  const Case cases[] = {
      {"a new font", "Face.ttf", false, true, {{"Zarn Test Face (TrueType)", "Face.ttf"}}, true},
      {"the same file again", "Face.ttf", false, true, {}, true},
      {"a file listed already under another name", "Corp.ttf", false, true, {}, true},
      {"a text file named like a font", "Fake.ttf", false, false, {}, false},
      {"a file that does not exist", "Absent.ttf", false, false, {}, false},
      {"a list that refuses the value", "Bold.ttf", true, false, {}, true},
  };
  test::ScopedWindowsDir windows;
  test::ScopedFontList list;
  const path fonts = windows.path() / "Fonts";
  test::fs::create_directories(fonts);
  test::fs::copy_file(path(ZARN_TEST_BIN_DIR) / "ZarnTestFace.ttf", fonts / "Face.ttf");
  test::fs::copy_file(HostFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
                      fonts / "Corp.ttf");
  test::fs::copy_file(HostFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
                      fonts / "Bold.ttf");
  test::WriteBytes(fonts / "Fake.ttf", "This is no font.\r\n");
  // Listed before, by a name of another time and in other letters.
  {
    HKEY key = nullptr;
    ASSERT_EQ(Api().RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFontListKey, 0, nullptr, 0, KEY_SET_VALUE,
                                    nullptr, &key, nullptr),
              ERROR_SUCCESS);
    const char data[] = "CORP.TTF";
    EXPECT_EQ(Api().RegSetValueExA(key, "Corp Old Name (TrueType)", 0, REG_SZ,
                                   reinterpret_cast<const BYTE*>(data), sizeof data),
              ERROR_SUCCESS);
    Api().RegCloseKey(key);
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride restore;
    if (c.refuseList) {
      Api().RegSetValueExA = [](HKEY, LPCSTR, DWORD, DWORD, const BYTE*, DWORD) -> LONG {
        return ERROR_ACCESS_DENIED;
      };
    }
    std::vector<UINT> told;
    const auto send = Api().SendMessageTimeoutA;
    Api().SendMessageTimeoutA = [&told, send](HWND window, UINT message, WPARAM w, LPARAM l,
                                              UINT flags, UINT ms, PDWORD_PTR result) {
      EXPECT_EQ(window, HWND_BROADCAST);
      EXPECT_EQ(flags & SMTO_ABORTIFHUNG, static_cast<UINT>(SMTO_ABORTIFHUNG));
      EXPECT_GT(ms, 0u);
      told.push_back(message);
      return send(window, message, w, l, flags, ms, result);
    };
    const FontListValues before = test::ReadFontList();

    EXPECT_EQ(InstallFont(test::ProgramPath(fonts) + "\\" + c.file), c.result);

    EXPECT_EQ(Added(before, test::ReadFontList()), c.added);
    EXPECT_EQ(told, c.told ? std::vector<UINT>{WM_FONTCHANGE} : std::vector<UINT>{});
  }
}

TEST(FontListValueName, TheFullNameAndTheKindOfOutlines) {
  struct Case {
    const char* name;
    path file;
    std::string valueName;
  };
  test::ScopedTempDir tmp;
  test::WriteBytes(tmp.path() / "Fake.ttf", "no font");
  const Case cases[] = {
      {"DejaVu Sans", HostFont("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"),
       "DejaVu Sans (TrueType)"},
      {"DejaVu Sans Bold", HostFont("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"),
       "DejaVu Sans Bold (TrueType)"},
      {"the renamed copy", path(ZARN_TEST_BIN_DIR) / "ZarnTestFace.ttf",
       "Zarn Test Face (TrueType)"},
      {"no font", tmp.path() / "Fake.ttf", ""},
      {"no file", tmp.path() / "Absent.ttf", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FontListValueName(test::ProgramPath(c.file)), c.valueName);
  }
}

}  // namespace
}  // namespace zarn
