#include "system/shutdown_request.h"

#include "platform/scoped_handle.h"
#include "platform/win32api.h"

namespace zarn {
namespace {

constexpr char kCaption[] = "ZarnUpdate";
// ANSI (Windows-1252) bytes: \xFC is u-umlaut.
constexpr char kNoTokenText[] =
    "Das Handle f\xFCr den Accesstoken des aktuellen Prozesses konnte nicht erlangt werden.";
constexpr char kNoLuidText[] =
    "Der aktuelle LUID f\xFCr das SE_SHUTDOWN-Privileg konnte nicht ermittelt werden konnte.";
constexpr char kNotAdjustedText[] =
    "Das Privileg zum Herunterfahren des Systems konnte aus unbekanntem Grund nicht modifiziert "
    "werden.";
constexpr char kNotEnabledText[] =
    "Das Privileg zum Herunterfahren/Neustarten des Systems konnte nicht aktiviert werden.";
constexpr char kRefusedText[] =
    "Das System kann aufgrund eines Fehlers nicht heruntergefahren werden.";

constexpr char kShutdownPrivilegeName[] = "SeShutdownPrivilege";

// A refused step: modal, OK only, the exclamation mark. The answer can only be OK.
void ShowRefusal(const char* text) {
  Api().MessageBoxA(nullptr, text, kCaption, MB_ICONEXCLAMATION | MB_OK);
}

}  // namespace

bool ShutDownModeNeedsPrivilege(std::uint32_t ShutDownMode) {
  return (ShutDownMode & EWX_SHUTDOWN) > 0 || (ShutDownMode & EWX_POWEROFF) > 0 ||
         (ShutDownMode & EWX_REBOOT) > 0;
}

bool ShutdownRequest::ShutDownDOSbasedWindows(std::uint32_t ShutDownMode) {
  if (Api().ExitWindowsEx(ShutDownMode, 0) != 0) return true;
  ShowRefusal(kRefusedText);
  return false;
}

bool ShutdownRequest::ShutDownNTbasedWindows(std::uint32_t ShutDownMode) {
  const bool privilegeNeeded = ShutDownModeNeedsPrivilege(ShutDownMode);
  if (privilegeNeeded && !SetShutdownPrivilege(true)) {
    ShowRefusal(kNotEnabledText);
    return false;
  }
  const bool accepted = ShutDownDOSbasedWindows(ShutDownMode);
  // A failed disable has shown its own box; the request stands either way.
  if (privilegeNeeded) SetShutdownPrivilege(false);
  return accepted;
}

bool ShutdownRequest::SetShutdownPrivilege(bool enable) {
  HANDLE raw = nullptr;
  if (Api().OpenProcessToken(Api().GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &raw) == 0) {
    ShowRefusal(kNoTokenText);
    return false;
  }
  const ScopedHandle token(raw);  // closed on every way out

  LUID luid = {};
  if (Api().LookupPrivilegeValueA(nullptr, kShutdownPrivilegeName, &luid) == 0) {
    ShowRefusal(kNoLuidText);
    return false;
  }

  TOKEN_PRIVILEGES privileges = {};
  privileges.PrivilegeCount = 1;
  privileges.Privileges[0].Luid = luid;
  privileges.Privileges[0].Attributes = enable ? SE_PRIVILEGE_ENABLED : 0;
  // The last-error code is not consulted: a token that does not hold the privilege at all
  // (ERROR_NOT_ALL_ASSIGNED) counts as changed, and ExitWindowsEx then reports the refusal.
  if (Api().AdjustTokenPrivileges(token.get(), FALSE, &privileges, 0, nullptr, nullptr) == 0) {
    ShowRefusal(kNotAdjustedText);
    return false;
  }
  return true;
}

}  // namespace zarn
