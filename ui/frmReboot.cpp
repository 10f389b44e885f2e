// PLACEHOLDER until the notice window is built: returns at once.
#include "ui/frmReboot.h"

namespace zarn {

void ShowRebootNoticeModal() {}

}  // namespace zarn
