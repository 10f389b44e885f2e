#include "system/windows_version.h"

#include "platform/win32api.h"

namespace zarn {
namespace {

// GetVersionExA checks the size it is given; this is the ANSI record without the service-pack
// fields that later Windows versions added.
constexpr DWORD kVersionInfoSize = 148;
static_assert(sizeof(OSVERSIONINFOA) == kVersionInfoSize, "OSVERSIONINFOA is 148 bytes");

}  // namespace

bool WindowsFamily::IsWindowsNT() {
  if (known_) return isNT_;
  OSVERSIONINFOA info = {};
  info.dwOSVersionInfoSize = kVersionInfoSize;
  // A failed query is not recorded, so the next call asks again.
  if (Api().GetVersionExA(&info) == 0) return false;
  // Every NT version from 3.0 on, 6.0 (Vista) and later included: there ExitWindowsEx refuses a
  // shutdown unless the shutdown privilege is enabled, so only this path can work on them.
  isNT_ = info.dwPlatformId == VER_PLATFORM_WIN32_NT && info.dwMajorVersion >= 3;
  known_ = true;
  return isNT_;
}

}  // namespace zarn
