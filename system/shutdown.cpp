#include "system/shutdown.h"

#include <cstdint>

#include "platform/win32api.h"
#include "system/windows_version.h"
#include "system/shutdown_request.h"
#include "ui/progress.h"
#include "ui/shutdown_notice_form.h"

namespace zarn {

bool IsReboot = false;

void ShutDownSystem(bool reboot) {
  // First, because the notice window reads the flag when it loads.
  IsReboot = reboot;
  CloseProgress();
  // Returns only after the notice has closed itself, seven seconds on.
  ShowShutdownNotice();

  std::uint32_t mode = 0;
  mode |= IsWindowsNT() ? EWX_FORCEIFHUNG : EWX_FORCE;
  mode |= reboot ? EWX_REBOOT : EWX_SHUTDOWN;

  ShutdownRequest shutdown;
  // The outcome is not used: a refusal has shown its box, and the run ends either way.
  if (ShutDownModeNeedsPrivilege(mode) && IsWindowsNT()) {
    shutdown.ShutDownNTbasedWindows(mode);
  } else {
    shutdown.ShutDownDOSbasedWindows(mode);
  }
}

}  // namespace zarn
