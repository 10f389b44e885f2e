#include "support/FontList.h"

#include <cstdlib>

#include "platform/win32api.h"
#include "system/font_registration.h"

namespace zarn::test {

FontListValues ReadFontList() {
  FontListValues values;
  HKEY key = nullptr;
  if (Api().RegCreateKeyExA(HKEY_LOCAL_MACHINE, kFontListKey, 0, nullptr, 0, KEY_QUERY_VALUE,
                            nullptr, &key, nullptr) != ERROR_SUCCESS) {
    return values;
  }
  for (DWORD index = 0;; ++index) {
    char name[16384];
    DWORD nameSize = sizeof name;
    BYTE data[4096];
    DWORD dataSize = sizeof data;
    DWORD type = 0;
    if (Api().RegEnumValueA(key, index, name, &nameSize, nullptr, &type, data, &dataSize) !=
        ERROR_SUCCESS) {
      break;
    }
    std::string text(reinterpret_cast<const char*>(data), dataSize);
    values.emplace_back(std::string(name, nameSize), text.substr(0, text.find('\0')));
  }
  Api().RegCloseKey(key);
  return values;
}

ScopedFontList::ScopedFontList() {
  if (const char* old = std::getenv("FONTCONFIG_PATH")) {
    hadPath_ = true;
    oldPath_ = old;
  }
  if (!IsWindowsBuild()) SetEnv("FONTCONFIG_PATH", dir_.str());
  saved_ = ReadFontList();
}

ScopedFontList::~ScopedFontList() {
  RestoreFontList(saved_);
  if (IsWindowsBuild()) return;
  if (hadPath_) {
    SetEnv("FONTCONFIG_PATH", oldPath_);
  } else {
    UnsetEnv("FONTCONFIG_PATH");
  }
}

}  // namespace zarn::test
