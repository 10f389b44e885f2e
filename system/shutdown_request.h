// The request to shut the computer down or restart it. On the NT family the process's shutdown
// privilege is enabled just around the request and disabled again right after it. Every refused
// step shows its own message box; nothing is retried.
#pragma once

#include <cstdint>

namespace zarn {

// true when the mode shuts down, powers off or restarts (each flag tested on its own), the
// requests that need the shutdown privilege on the NT family.
bool ShutDownModeNeedsPrivilege(std::uint32_t ShutDownMode);

class ShutdownRequest {
 public:
  // Asks the system with ExitWindowsEx(ShutDownMode). true when the system accepted it.
  bool ShutDownDOSbasedWindows(std::uint32_t ShutDownMode);
  // The same request framed by enabling and disabling the shutdown privilege. false also when
  // the privilege could not be enabled; then nothing is requested.
  bool ShutDownNTbasedWindows(std::uint32_t ShutDownMode);

 private:
  // true when the process token was changed (enabled or disabled).
  bool SetShutdownPrivilege(bool enable);
};

}  // namespace zarn
