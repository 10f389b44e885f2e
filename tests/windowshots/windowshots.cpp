// Shows one state of the program's windows for a screenshot, on the platform's own toolkit
// (GDI on Windows, FLTK under a display on the host), then waits as the run does between
// operations: the window is not repainted while it waits.
//   windowshots <state> [hold milliseconds]
// States: progress0, progress37, progress100, message, reboot, shutdown. The notice states
// show the notice modally and end when it closed itself.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/win32api.h"
#include "ui/language_texts.h"
#include "ui/progress.h"
#include "ui/shutdown_notice_form.h"

namespace {

constexpr char kLongProgressText[] =
    "Kopiere c:\\programme\\zarn werkzeug\\vorlagen\\briefkopf mit sehr langem namen und "
    "noch mehr worten.dot - dieser Text ist l\xE4nger als eine Zeile und wird abgeschnitten";
constexpr char kThreeLineMessage[] =
    "Das Werkzeug ist jetzt auf Version 42. Bitte starten Sie es neu, damit alle "
    "\xC4nderungen wirksam werden; die Vorlagen liegen im Ordner Daten.";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: windowshots <state> [hold ms]\n");
    return 2;
  }
  const std::string state = argv[1];
  const unsigned long hold = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 4000;
  zarn::LanguageTexts texts;
  texts.ProgressCaption = "Automatisches Programm - Update";
  texts.ProgressInfo = "Bitte warten Sie, das Programm wird aktualisiert.";
  texts.ProgressBarInfoDefault = "Vorbereitung ...";

  if (state == "reboot" || state == "shutdown") {
    zarn::ShowShutdownNotice(state == "reboot");
    return 0;
  }
  zarn::ProgressWindow window(texts);
  if (state.rfind("progress", 0) == 0) {
    const std::int32_t percent = std::atoi(state.c_str() + 8);
    window.ShowProgress();
    window.SetProgress(percent, std::string(kLongProgressText));
  } else if (state == "message") {
    window.ShowProgress();
    window.SetProgress(60, std::string(kLongProgressText));
    window.ShowMessage(kThreeLineMessage);
  } else {
    std::fprintf(stderr, "unknown state %s\n", state.c_str());
    return 2;
  }
  zarn::Api().Sleep(static_cast<DWORD>(hold));
  window.CloseProgress();
  return 0;
}
