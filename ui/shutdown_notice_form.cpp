#include "ui/shutdown_notice_form.h"

#include "platform/toolkit.h"
#include "ui/form_rows.h"

namespace zarn {
namespace {

constexpr auto L = ElementKind::Label;
constexpr auto C = TextAlign::Center;

constexpr char kTitle[] = "Automatisches Programm - Update";
// ANSI (Windows-1252) bytes: \xFC is u-umlaut, \xDF sharp s.
constexpr char kRestartText[] = "Ihr Computer wird in k\xFCrze neu gestartet.";
constexpr char kShutdownText[] =
    "Ihr Computer wird in k\xFCrze heruntergefahren. Sie k\xF6nnen diesen anschlie\xDF"
    "end wieder neu starten.";

constexpr ElementRow kNoticeRows[] = {
    // name, kind, left, top, width, height, filled, fill, bordered, border,
    // standard text colour, text colour, font, align, text, timer interval
    {"Shape1", ElementKind::FilledRect, 0, 0, 7575, 1935, true, 0xFFFFC0, true, 0x808080, false, 0,
     FontKind::Standard, C, "", 0},
    {"Label2", L, 15, 105, 7455, 615, false, 0, false, 0, false, 0x808080, FontKind::Tahoma15Bold,
     C, kTitle, 0},
    {"Label1", L, 0, 120, 7530, 615, false, 0, false, 0, false, 0x000040, FontKind::Tahoma15Bold, C,
     kTitle, 0},
    {"lblCaption", L, 240, 720, 7215, 1215, false, 0, false, 0, false, 0xFF0000,
     FontKind::Tahoma15Bold, C, "", 0},
    {"Timer1", ElementKind::Timer, 0, 0, 0, 0, false, 0, false, 0, false, 0, FontKind::Standard, C,
     "", 7000},
};

// Closes the window when the scope ends, whoever returned early, so the toolkit never keeps a
// form that is gone.
class OpenForm {
 public:
  OpenForm(Toolkit& toolkit, Form& form) : toolkit_(toolkit), form_(form) {
    toolkit_.Create(form_);
  }
  ~OpenForm() { toolkit_.Close(form_); }
  OpenForm(const OpenForm&) = delete;
  OpenForm& operator=(const OpenForm&) = delete;

 private:
  Toolkit& toolkit_;
  Form& form_;
};

}  // namespace

Form MakeShutdownNoticeForm() {
  Form form;
  form.name = kShutdownNoticeFormName;
  form.width = 7575;
  form.height = 1935;
  form.backColor = SystemColor(kSysColorDesktop);
  AddRows(form, kNoticeRows);
  return form;
}

void LoadShutdownNoticeForm(Form& form, bool restart) {
  form.Element("lblCaption").text = restart ? kRestartText : kShutdownText;
}

void ShowShutdownNotice(bool restart) {
  Toolkit& toolkit = CurrentToolkit();
  Form form = MakeShutdownNoticeForm();
  // The handler runs once per opening: closing the window ends its timer.
  form.Element("Timer1").onTimer = [&toolkit, &form] { toolkit.Close(form); };
  LoadShutdownNoticeForm(form, restart);
  OpenForm window(toolkit, form);  // the timer starts with the window
  toolkit.ShowModal(form);
}

}  // namespace zarn
