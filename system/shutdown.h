// The end of an update that asks for it: close the progress window, give the user seven seconds
// of notice, then ask the system to shut down or restart.
#pragma once

namespace zarn {

// true = restart, false = shut down. Read by the notice window when it loads.
extern bool IsReboot;

void ShutDownSystem(bool reboot);

}  // namespace zarn
