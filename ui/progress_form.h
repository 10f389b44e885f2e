// The progress window's design (elements, geometry in twips, colours, fonts) and its load
// handler, which fills in the current client's language texts. ui/progress drives it.
#pragma once

#include "platform/form.h"

namespace zarn {

// The window as designed: all elements visible, caption at 1440 in dark blue, empty bar, "0%".
Form MakeProgressForm();

// The load handler: title lines, caption and progress line from Texts.
void LoadProgressForm(Form& form);

}  // namespace zarn
