#include "system/fonts.h"

#include "platform/win32api.h"

namespace zarn {

int AddFontFile(const std::string& fontFile) { return Api().AddFontResourceA(fontFile.c_str()); }

}  // namespace zarn
