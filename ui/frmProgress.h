// The progress window's design (elements, geometry in twips, colours, fonts) and its load
// handler, which fills in the current client's language texts. basProgressbar drives it.
#pragma once

#include "ui/FormModel.h"

namespace zarn {

// The window as designed: all elements visible, caption at 1440 in dark blue, empty bar, "0%".
Form MakeFrmProgress();

// The load handler: title lines, caption and progress line from Texts.
void FrmProgressLoad(Form& form);

}  // namespace zarn
