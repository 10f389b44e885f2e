#include "platform/win32api.h"

namespace zarn {

Win32Api& Api() {
  static Win32Api table = PlatformApi();
  return table;
}

}  // namespace zarn
