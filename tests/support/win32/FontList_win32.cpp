#include <windows.h>

#include <algorithm>

#include "support/FontList.h"
#include "system/font_registration.h"

namespace zarn::test {

void RestoreFontList(const FontListValues& saved) {
  HKEY key = nullptr;
  if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kFontListKey, 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS) {
    return;
  }
  for (const auto& [name, data] : ReadFontList()) {
    const auto was = std::find_if(saved.begin(), saved.end(),
                                  [&name](const auto& value) { return value.first == name; });
    if (was == saved.end()) {
      ::RegDeleteValueA(key, name.c_str());
    } else if (was->second != data) {
      ::RegSetValueExA(key, name.c_str(), 0, REG_SZ,
                       reinterpret_cast<const BYTE*>(was->second.c_str()),
                       static_cast<DWORD>(was->second.size() + 1));
    }
  }
  ::RegCloseKey(key);
}

}  // namespace zarn::test
