// The shutdown notice: a borderless window with a fixed German title and a red sentence that
// says whether the computer restarts or shuts down (read from IsReboot when the window loads).
// It closes itself after seven seconds and offers no way to cancel.
#pragma once

#include "platform/form.h"

namespace zarn {

// Creates the window (its load handler runs and its 7000 ms timer starts) and shows it modally;
// returns once the timer has closed it.
void ShowShutdownNotice();

// The window as designed, before its load handler ran.
Form MakeShutdownNoticeForm();

// The load handler: the restart or the shutdown sentence, after IsReboot.
void LoadShutdownNoticeForm(Form& form);

}  // namespace zarn
