// The window seam: what the forms need from a window toolkit. A backend opens a form's window
// borderless, centred on the screen and out of the task bar, paints the form's model, runs its
// timers, shows it modally, lists the open forms by name, processes pending messages and shows
// message boxes. Backends: GDI (Windows), FLTK (host with a display), headless (no display,
// and tests on both builds).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/form.h"

namespace zarn {

class Toolkit {
 public:
  virtual ~Toolkit() = default;

  // Creates the form's window, not yet shown, and starts the form's timers. The form must stay
  // alive and at the same address until Close.
  virtual void Create(Form& form) = 0;
  // Shows a created form without making it modal: the caller goes on at once.
  virtual void Show(Form& form) = 0;
  // Shows a created form modally and processes messages (timers among them) until the form is
  // closed, for instance by its own timer handler.
  virtual void ShowModal(Form& form) = 0;
  // The model changed: the window is repainted when pending messages are processed next.
  virtual void Invalidate(Form& form) = 0;
  // Closes the window and stops its timers. No effect when the form is not open.
  virtual void Close(Form& form) = 0;
  // The names of the program's open windows, oldest first.
  virtual std::vector<std::string> OpenFormNames() = 0;
  // Lets pending window messages be processed (painting among them), then returns.
  virtual void DoEvents() = 0;
  // A modal message box; type holds the MB_* bits. Answers IDOK, IDYES or IDNO.
  virtual int AskMessageBox(const std::string& text, const std::string& caption, unsigned type) = 0;
};

// The toolkit in force: a test's selection, or else the platform's choice, made on first use.
Toolkit& CurrentToolkit();

// Puts another toolkit in force for the scope's length (tests select the headless one).
class ScopedToolkit {
 public:
  explicit ScopedToolkit(Toolkit& toolkit);
  ~ScopedToolkit();
  ScopedToolkit(const ScopedToolkit&) = delete;
  ScopedToolkit& operator=(const ScopedToolkit&) = delete;

 private:
  Toolkit* saved_;
};

// Per platform: GDI on Windows; on the host FLTK when DISPLAY names a display that answers,
// else headless.
std::unique_ptr<Toolkit> MakePlatformToolkit();

// Program text (ANSI code page) as the console shows it: UTF-8 on the host, unchanged on
// Windows.
std::string ConsoleText(const std::string& ansi);

}  // namespace zarn
