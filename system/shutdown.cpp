#include "system/shutdown.h"

#include <cstdint>

#include "platform/win32api.h"
#include "system/shutdown_request.h"

namespace zarn {

void RequestShutdown(bool reboot, WindowsFamily& family) {
  std::uint32_t mode = 0;
  mode |= family.IsWindowsNT() ? EWX_FORCEIFHUNG : EWX_FORCE;
  mode |= reboot ? EWX_REBOOT : EWX_SHUTDOWN;

  ShutdownRequest shutdown;
  // The outcome is not used: a refusal has shown its box, and the run ends either way.
  if (ShutDownModeNeedsPrivilege(mode) && family.IsWindowsNT()) {
    shutdown.ShutDownNTbasedWindows(mode);
  } else {
    shutdown.ShutDownDOSbasedWindows(mode);
  }
}

}  // namespace zarn
