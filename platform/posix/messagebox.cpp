// PLACEHOLDER: the host message box goes through the window toolkit once it exists; until then
// it answers with the first button.
#include "standins.h"

namespace zarn::posix {

int MessageBoxA(HWND, LPCSTR, LPCSTR, UINT type) {
  return (type & 0xF) == MB_YESNO ? IDYES : IDOK;
}

}  // namespace zarn::posix
