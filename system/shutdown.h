// The end of an update that asks for it: close the progress window, give the user seven seconds
// of notice, then ask the system to shut down or restart.
#pragma once

#include "settings/boolean16.h"

namespace zarn {

// true (-1) = restart, false (0) = shut down. Read by the notice window when it loads.
extern Boolean16 IsReboot;

void ShutDownSystem(Boolean16 reboot);

}  // namespace zarn
