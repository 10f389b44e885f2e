// PLACEHOLDER: the host font call is being written.
#include "standins.h"

namespace zarn::posix {

int AddFontResourceA(LPCSTR) { return 0; }

}  // namespace zarn::posix
