// The font-resource call made after a font file has been copied into the Fonts folder.
#pragma once

#include <string>

namespace zarn {

// The number of fonts added from the file; 0 means failure.
// Named apart from AddFontResource, which <windows.h> defines as a macro.
int AddFontFile(const std::string& fontFile);

}  // namespace zarn
