// The progress window's design (elements, geometry in twips, colours, fonts) and its load
// handler, which fills in the current client's language texts. ui/progress drives it.
#pragma once

#include "platform/form.h"
#include "ui/language_texts.h"

namespace zarn {

// The window's name, which is also its title: other programs find the window by it.
constexpr char kProgressFormName[] = "frmProgress";

// The window as designed: all elements visible, caption at 1440 in dark blue, empty bar, "0%".
Form MakeProgressForm();

// The load handler: title lines, caption and progress line from the client's texts.
void LoadProgressForm(Form& form, const LanguageTexts& texts);

}  // namespace zarn
