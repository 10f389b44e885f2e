// PLACEHOLDER until the font call is built.
#include "system/basFont.h"

namespace zarn {

int AddFontFile(const std::string&) { return 0; }

}  // namespace zarn
