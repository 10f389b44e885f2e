// The platform's own version, token and shutdown calls, as the program gets them: the real ones
// on Windows (here under Wine), our stand-ins on the host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/win32api.h"
#include "support/TestSupport.h"

namespace zarn {
namespace {

using test::ScopedTempDir;

TEST(ShutdownCalls, VersionAndTokenCallsAnswerAsOnACurrentNTVersion) {
  const Win32Api api = PlatformApi();

  struct Case {
    DWORD size;
    BOOL ok;
  };
  // Windows (and Wine) take the plain record and the one with the service-pack fields only.
  const Case sizes[] = {{148, TRUE}, {156, TRUE}, {0, FALSE}, {147, FALSE}, {149, FALSE}};
  for (const Case& c : sizes) {
    SCOPED_TRACE(c.size);
    OSVERSIONINFOA info[2] = {};  // room for the longer record
    info[0].dwOSVersionInfoSize = c.size;
    info[0].dwPlatformId = 0xEEEE;
    EXPECT_EQ(api.GetVersionExA(&info[0]) != 0, c.ok != 0);
    if (c.ok) {
      EXPECT_EQ(info[0].dwPlatformId, static_cast<DWORD>(VER_PLATFORM_WIN32_NT));
      EXPECT_GE(info[0].dwMajorVersion, 6u);  // Wine answers as Windows 7 or later
    } else {
      EXPECT_EQ(info[0].dwPlatformId, 0xEEEEu);
    }
  }

  HANDLE token = nullptr;
  ASSERT_NE(api.OpenProcessToken(api.GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token), 0);
  ASSERT_NE(token, nullptr);

  LUID luid = {0xEEEE, 0xEE};
  ASSERT_NE(api.LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &luid), 0);
  EXPECT_EQ(luid.LowPart, 19u);  // SE_SHUTDOWN_PRIVILEGE
  EXPECT_EQ(luid.HighPart, 0);
  LUID unknown = {};
  EXPECT_EQ(api.LookupPrivilegeValueA(nullptr, "SeNoSuchPrivilege", &unknown), 0);

  for (DWORD attributes : {static_cast<DWORD>(SE_PRIVILEGE_ENABLED), DWORD{0}}) {
    SCOPED_TRACE(attributes);
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Luid = luid;
    privileges.Privileges[0].Attributes = attributes;
    EXPECT_NE(api.AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr), 0);
  }
  EXPECT_NE(api.CloseHandle(token), 0);
}

// A stand-in systemctl that appends its arguments to a log and exits with a given code. The
// test's PATH holds nothing but its folder, so the machine's own systemctl is never reached.
class RecordingSystemctl {
 public:
  RecordingSystemctl(int exitCode, bool present) : log_(dir_.path() / "systemctl.log") {
    if (present) {
      const test::fs::path script = dir_.path() / "bin" / "systemctl";
      test::WriteBytes(script, "#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log_.string() +
                                   "'\nexit " + std::to_string(exitCode) + "\n");
      test::fs::permissions(script, test::fs::perms::owner_all);
    } else {
      test::fs::create_directories(dir_.path() / "bin");
    }
    const char* path = std::getenv("PATH");
    savedPath_ = path != nullptr ? path : "";
    test::SetEnv("PATH", (dir_.path() / "bin").string());
  }
  ~RecordingSystemctl() { test::SetEnv("PATH", savedPath_); }
  RecordingSystemctl(const RecordingSystemctl&) = delete;
  RecordingSystemctl& operator=(const RecordingSystemctl&) = delete;

  std::string Recorded() const {
    return test::fs::exists(log_) ? test::ReadBytes(log_) : std::string();
  }

 private:
  ScopedTempDir dir_;
  test::fs::path log_;
  std::string savedPath_;
};

TEST(ShutdownCalls, HostExitWindowsExAsksSystemctlThroughPath) {
  if (test::IsWindowsBuild()) {
    // The real ExitWindowsEx under Wine ends the session of the whole prefix (it terminates the
    // prefix's windowed processes, and with EWX_FORCE every process); the end-to-end test
    // covers it with the program alone.
    GTEST_SKIP() << "host stand-in only";
  }
  struct Case {
    const char* name;
    UINT flags;
    int exitCode;
    bool present;
    BOOL result;
    const char* recorded;
  };
  const Case cases[] = {
      {"restart on NT", 18, 0, true, TRUE, "reboot\n"},
      {"shutdown on NT", 17, 0, true, TRUE, "poweroff\n"},
      {"forced restart", 6, 0, true, TRUE, "reboot\n"},
      {"forced shutdown", 5, 0, true, TRUE, "poweroff\n"},
      {"power off", 8, 0, true, TRUE, "poweroff\n"},
      {"log-off alone is not asked for", 0, 0, true, FALSE, ""},
      {"systemctl refuses", 18, 1, true, FALSE, "reboot\n"},
      {"no systemctl on PATH", 17, 0, false, FALSE, ""},
  };
  const Win32Api api = PlatformApi();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingSystemctl systemctl(c.exitCode, c.present);
    EXPECT_EQ(api.ExitWindowsEx(c.flags, 0) != 0, c.result != 0);
    EXPECT_EQ(systemctl.Recorded(), c.recorded);
  }
}

}  // namespace
}  // namespace zarn
