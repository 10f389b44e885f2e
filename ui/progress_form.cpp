#include "ui/progress_form.h"

#include "ui/form_rows.h"

namespace zarn {
namespace {

constexpr auto L = ElementKind::Label;
constexpr auto F = ElementKind::FilledRect;
constexpr auto O = ElementKind::OutlineRect;
constexpr auto C = TextAlign::Center;

// From the back to the front. The bar is designed empty (width 0): a new window reads "0%".
constexpr ElementRow kProgressRows[] = {
    // name, kind, left, top, width, height, filled, fill, bordered, border,
    // standard text colour, text colour, font, align, text, timer interval
    {"Shape1", F, 0, 0, 7455, 1935, true, 0xFFFFC0, true, 0x808080, false, 0, FontKind::Standard, C,
     "", 0},
    {"Label2", L, 15, 105, 7455, 615, false, 0, false, 0, false, 0x808080, FontKind::Tahoma15Bold,
     C, "", 0},
    {"Label1", L, 0, 120, 7530, 615, false, 0, false, 0, false, 0x000040, FontKind::Tahoma15Bold, C,
     "", 0},
    {"recProgress", F, 720, 960, 0, 375, true, 0xC0C0FF, false, 0, false, 0, FontKind::Standard, C,
     "", 0},
    {"lblProgress", L, 720, 1000, 6015, 255, false, 0, false, 0, true, 0, FontKind::Tahoma9Bold, C,
     "0%", 0},
    {"lblCaption", L, 0, 1440, 7455, 1095, false, 0, false, 0, false, 0x000040,
     FontKind::Tahoma15Bold, C, "", 0},
    {"Shape2", O, 720, 960, 6000, 375, false, 0, true, 0x808080, false, 0, FontKind::Standard, C,
     "", 0},
    {"lblProgressText", L, 720, 720, 6015, 255, false, 0, false, 0, true, 0, FontKind::Standard,
     TextAlign::Left, "", 0},
};

}  // namespace

Form MakeProgressForm() {
  Form form;
  form.name = kProgressFormName;
  form.width = 7455;
  form.height = 1935;
  // The form's own background never shows (Shape1 covers it): the system's window face.
  form.backColor = SystemColor(kSysColorButtonFace);
  AddRows(form, kProgressRows);
  return form;
}

void LoadProgressForm(Form& form, const LanguageTexts& texts) {
  form.Element("Label1").text = texts.ProgressCaption;
  form.Element("Label2").text = texts.ProgressCaption;
  form.Element("lblCaption").text = texts.ProgressInfo;
  form.Element("lblProgressText").text = texts.ProgressBarInfoDefault;
}

}  // namespace zarn
