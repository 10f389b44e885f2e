// The host's message box goes through the window toolkit: an FLTK box with the caption, the text
// and OK or Yes/No buttons when a display is there; without one the headless toolkit prints the
// box to standard error and answers with its first button (IDOK, or IDYES for MB_YESNO).
#include "platform/toolkit.h"
#include "standins.h"

namespace zarn::posix {

int MessageBoxA(HWND, LPCSTR text, LPCSTR caption, UINT type) {
  // As on Windows, a box without a caption is titled "Error".
  return CurrentToolkit().AskMessageBox(text != nullptr ? text : "",
                                        caption != nullptr ? caption : "Error", type);
}

}  // namespace zarn::posix
