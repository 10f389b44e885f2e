// PLACEHOLDER until the shutdown path is built: records the flag and closes the window only.
#include "system/basShutdown.h"

#include "ui/basProgressbar.h"

namespace zarn {

Boolean16 IsReboot = kFalse16;

void ShutDownSystem(Boolean16 reboot) {
  IsReboot = reboot;
  CloseProgress();
}

}  // namespace zarn
