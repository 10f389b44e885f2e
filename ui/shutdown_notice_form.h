// The shutdown notice: a borderless window with a fixed German title and a red sentence that
// says whether the computer restarts or shuts down. It closes itself after seven seconds and
// offers no way to cancel.
#pragma once

#include "platform/form.h"

namespace zarn {

// The window's name, which is also its title: other programs find the window by it.
constexpr char kShutdownNoticeFormName[] = "frmReboot";

// Creates the window (its load handler runs and its 7000 ms timer starts) and shows it modally;
// returns once the timer has closed it. restart: the restart sentence, else the shutdown one.
void ShowShutdownNotice(bool restart);

// The window as designed, before its load handler ran.
Form MakeShutdownNoticeForm();

// The load handler: the restart or the shutdown sentence.
void LoadShutdownNoticeForm(Form& form, bool restart);

}  // namespace zarn
