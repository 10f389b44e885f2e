// The Windows directory and the system directory, asked anew on every call. The empty text when
// the system cannot tell, or when the path does not fit the 255-character buffer.
#pragma once

#include <string>

namespace zarn {

std::string GetWindowsDir();
std::string GetSystemDir();

}  // namespace zarn
