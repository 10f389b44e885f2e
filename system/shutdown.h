// The request to shut the computer down or restart it, made the way the Windows family needs:
// on the NT family with the shutdown privilege enabled around it, elsewhere plainly.
#pragma once

#include "system/windows_version.h"

namespace zarn {

// Forced where the family allows (EWX_FORCEIFHUNG on NT, EWX_FORCE elsewhere). A refusal has
// shown its message box; the outcome is not returned, since the run ends either way.
void RequestShutdown(bool reboot, WindowsFamily& family);

}  // namespace zarn
