// Case mapping of program text, which holds bytes of the ANSI code page: it goes through the
// system's own mapping (CharLowerBuffA / CharUpperBuffA), so accented letters follow the code page.
#pragma once

#include <string>

namespace zarn {

std::string lowerAnsi(std::string text);
std::string upperAnsi(std::string text);

}  // namespace zarn
