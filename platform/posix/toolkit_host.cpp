// The host's window toolkit, chosen when the first window or message box is asked for: with a
// display, the FLTK toolkit from its module beside the program; without one, or when the module
// cannot be loaded, the headless toolkit. The module is opened here and nowhere earlier, as the
// Windows build binds user32 and gdi32 on their first call.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "hostpath.h"
#include "platform/headless/headless_toolkit.h"
#include "platform/toolkit.h"
#include "program_module.h"
#include "toolkit_module.h"

namespace zarn {
namespace {

std::unique_ptr<Toolkit> Headless() {
  return std::make_unique<headless::HeadlessToolkit>(headless::ClockKind::Real, true);
}

}  // namespace

std::unique_ptr<Toolkit> MakePlatformToolkit() {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') return Headless();
  std::string why;
  if (void* module = posix::OpenModuleBesideProgram(posix::kFltkModuleName, &why)) {
    auto make =
        reinterpret_cast<posix::MakeToolkitEntry>(::dlsym(module, posix::kMakeToolkitEntry));
    if (make != nullptr) {
      // nullptr: a display that does not answer, which is no fault of the program; headless
      // without a word, as without DISPLAY.
      Toolkit* toolkit = make();
      return toolkit != nullptr ? std::unique_ptr<Toolkit>(toolkit) : Headless();
    }
    why = std::string(posix::kFltkModuleName) + ": no entry " + posix::kMakeToolkitEntry;
  }
  // Said once: the toolkit is chosen once per process. The run goes on without windows.
  std::fprintf(stderr, "ZarnUpdate: no windows, the window toolkit cannot be loaded (%s)\n",
               why.c_str());
  return Headless();
}

std::string ConsoleText(const std::string& ansi) { return posix::AnsiToUtf8(ansi); }

}  // namespace zarn
