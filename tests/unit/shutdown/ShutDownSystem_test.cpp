// The shutdown request through the seam: which calls are made, in which order, with which
// arguments, for each Windows family, each failing step and the kept family answer. The notice
// runs on the headless toolkit's simulated clock, so no case waits seven seconds.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/headless/headless_toolkit.h"
#include "platform/win32api.h"
#include "system/shutdown_request.h"
#include "system/windows_version.h"
#include "ui/language_texts.h"
#include "ui/progress.h"
#include "update/run.h"

namespace zarn {
namespace {

// ANSI (Windows-1252) bytes: \xFC is u-umlaut.
const std::string kNoTokenBox =
    "box: Das Handle f\xFCr den Accesstoken des aktuellen Prozesses konnte nicht erlangt werden.";
const std::string kNoLuidBox =
    "box: Der aktuelle LUID f\xFCr das SE_SHUTDOWN-Privileg konnte nicht ermittelt werden "
    "konnte.";
const std::string kNotAdjustedBox =
    "box: Das Privileg zum Herunterfahren des Systems konnte aus unbekanntem Grund nicht "
    "modifiziert werden.";
const std::string kNotEnabledBox =
    "box: Das Privileg zum Herunterfahren/Neustarten des Systems konnte nicht aktiviert werden.";
const std::string kRefusedBox =
    "box: Das System kann aufgrund eines Fehlers nicht heruntergefahren werden.";

using Calls = std::vector<std::string>;

// Joins the lists in order into one, so that an expected trace can be put together from shared
// pieces such as kVersion and kEnable.
Calls Seq(std::initializer_list<Calls> parts) {
  Calls all;
  for (const Calls& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Calls kVersion = {"GetVersionExA"};
// Every token step starts with these two calls, whether the open then succeeds or fails.
const Calls kOpenToken = {"GetCurrentProcess", "OpenProcessToken"};
// Enabling the privilege in full: open, lookup, adjust with attributes 2 (SE_PRIVILEGE_ENABLED),
// close. A failing case spells out its own sequence instead, because the box texts come in
// between.
const Calls kEnable = Seq(
    {kOpenToken, {"LookupPrivilegeValueA", "AdjustTokenPrivileges attributes=2", "CloseHandle"}});
// The same frame, but with attributes 0. This is the call that gives the privilege back after the
// request.
const Calls kDisable = Seq(
    {kOpenToken, {"LookupPrivilegeValueA", "AdjustTokenPrivileges attributes=0", "CloseHandle"}});
// The mode is the ExitWindowsEx flags in decimal: 5 and 6 are shutdown and restart with EWX_FORCE,
// 17 and 18 are the same with EWX_FORCEIFHUNG, and 8 is EWX_POWEROFF.
Calls Exit(int mode) { return {"ExitWindowsEx " + std::to_string(mode)}; }

// One answer of GetVersionExA. When ok is false, the fake returns FALSE before it writes anything,
// so the other fields never matter.
struct VersionAnswer {
  bool ok;
  DWORD platform;
  DWORD major;
  DWORD minor;
};
constexpr VersionAnswer kFails = {false, 0, 0, 0};
constexpr VersionAnswer kWin98 = {true, VER_PLATFORM_WIN32_WINDOWS, 4, 10};
constexpr VersionAnswer kWin32s = {true, VER_PLATFORM_WIN32s, 3, 10};
constexpr VersionAnswer kNT351 = {true, VER_PLATFORM_WIN32_NT, 3, 51};
constexpr VersionAnswer kNT4 = {true, VER_PLATFORM_WIN32_NT, 4, 0};
constexpr VersionAnswer kWin2000 = {true, VER_PLATFORM_WIN32_NT, 5, 0};
constexpr VersionAnswer kXP = {true, VER_PLATFORM_WIN32_NT, 5, 1};
constexpr VersionAnswer kServer2003 = {true, VER_PLATFORM_WIN32_NT, 5, 2};
constexpr VersionAnswer kVista = {true, VER_PLATFORM_WIN32_NT, 6, 0};
constexpr VersionAnswer kWin10 = {true, VER_PLATFORM_WIN32_NT, 10, 0};
// The platform says NT but the major version is 2. IsWindowsNT needs both the NT platform and a
// major version of at least 3, so this counts as not NT.
constexpr VersionAnswer kNTMajor2 = {true, VER_PLATFORM_WIN32_NT, 2, 0};

// These values have no meaning of their own. The lookup hands them out and AdjustTokenPrivileges
// checks them again, which proves that the LUID passed on is the one that was looked up.
constexpr DWORD kLuidLow = 0x13572468;
constexpr LONG kLuidHigh = 0x2A;

// Answers the seam's version, token, shutdown and message box calls as a case says, records
// them in order and checks the arguments that every call must get.
class FakeSystem {
 public:
  // Each query takes the next entry, and the last entry answers every later query. An empty list
  // makes at() throw on the first query, so any test that reaches GetVersionExA must set at least
  // one entry.
  std::vector<VersionAnswer> versions;  // one per query; the last one repeats
  bool openFails = false;
  bool lookupFails = false;
  bool enableFails = false;   // AdjustTokenPrivileges with SE_PRIVILEGE_ENABLED
  bool disableFails = false;  // AdjustTokenPrivileges with 0
  bool exitRefused = false;

  Calls calls;
  // Goes up only when an open succeeds and down on every CloseHandle. A zero at the end therefore
  // means each token that was opened was closed exactly once.
  int openTokens = 0;  // opened and not yet closed

  // Replaces the seam entries on Api() with lambdas that point at this object, so the fake must
  // outlive every seam call made in its test.
  void Install() {
    Win32Api& api = Api();
    api.GetVersionExA = [this](LPOSVERSIONINFOA info) -> BOOL {
      calls.push_back("GetVersionExA");
      // 148 is the size of the plain OSVERSIONINFOA, so the code under test must pass that record
      // and not the Ex form.
      EXPECT_EQ(info->dwOSVersionInfoSize, 148u);
      // With versions {kFails, kXP}, query 0 gets kFails, query 1 gets kXP, and query 2 and every
      // later one clamp to index 1, so they get kXP as well.
      const VersionAnswer& v =
          versions.at(versionQueries < versions.size() ? versionQueries : versions.size() - 1);
      ++versionQueries;
      // A failed query leaves the record untouched, just as the real call does.
      if (!v.ok) return FALSE;
      info->dwPlatformId = v.platform;
      info->dwMajorVersion = v.major;
      info->dwMinorVersion = v.minor;
      return TRUE;
    };
    api.GetCurrentProcess = [this]() -> HANDLE {
      calls.push_back("GetCurrentProcess");
      return kProcess;
    };
    api.OpenProcessToken = [this](HANDLE process, DWORD access, PHANDLE token) -> BOOL {
      calls.push_back("OpenProcessToken");
      EXPECT_EQ(process, kProcess);
      EXPECT_EQ(access, 0x20u);  // TOKEN_ADJUST_PRIVILEGES
      // A failed open writes no token and does not count one, so no CloseHandle may follow. The
      // "token not opened" cases expect exactly that.
      if (openFails) return FALSE;
      *token = kToken;
      ++openTokens;
      return TRUE;
    };
    api.LookupPrivilegeValueA = [this](LPCSTR systemName, LPCSTR name, PLUID luid) -> BOOL {
      calls.push_back("LookupPrivilegeValueA");
      EXPECT_EQ(systemName, nullptr);  // the local system
      EXPECT_STREQ(name, "SeShutdownPrivilege");
      // The lookup fails after it has been recorded. The token is already open, so the expected
      // traces still end that step with CloseHandle.
      if (lookupFails) return FALSE;
      luid->LowPart = kLuidLow;
      luid->HighPart = kLuidHigh;
      return TRUE;
    };
    api.AdjustTokenPrivileges = [this](HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES state,
                                       DWORD length, PTOKEN_PRIVILEGES previous,
                                       PDWORD returnLength) -> BOOL {
      // The attributes go into the recorded name, so an expected trace can tell the enable call
      // from the disable call.
      calls.push_back("AdjustTokenPrivileges attributes=" +
                      std::to_string(state->Privileges[0].Attributes));
      EXPECT_EQ(token, kToken);
      EXPECT_EQ(disableAll, FALSE);
      EXPECT_EQ(state->PrivilegeCount, 1u);
      EXPECT_EQ(state->Privileges[0].Luid.LowPart, kLuidLow);
      EXPECT_EQ(state->Privileges[0].Luid.HighPart, kLuidHigh);
      // Zero length and null pointers mean the caller never asks for the previous state of the
      // token.
      EXPECT_EQ(length, 0u);
      EXPECT_EQ(previous, nullptr);
      EXPECT_EQ(returnLength, nullptr);
      // Any attribute value other than SE_PRIVILEGE_ENABLED counts as disabling, and so it is
      // governed by disableFails.
      const bool enabling = state->Privileges[0].Attributes == SE_PRIVILEGE_ENABLED;
      return (enabling ? enableFails : disableFails) ? FALSE : TRUE;
    };
    api.CloseHandle = [this](HANDLE handle) -> BOOL {
      calls.push_back("CloseHandle");
      EXPECT_EQ(handle, kToken);
      --openTokens;
      return TRUE;
    };
    api.ExitWindowsEx = [this](UINT flags, DWORD reserved) -> BOOL {
      calls.push_back("ExitWindowsEx " + std::to_string(flags));
      EXPECT_EQ(reserved, 0u);
      return exitRefused ? FALSE : TRUE;
    };
    api.MessageBoxA = [this](HWND owner, LPCSTR text, LPCSTR caption, UINT type) -> int {
      // The recorded entry gets the "box: " prefix, which is why every expected box constant above
      // starts with it.
      calls.push_back(std::string("box: ") + text);
      EXPECT_EQ(owner, nullptr);
      EXPECT_STREQ(caption, "ZarnUpdate");
      // Every box the shutdown path shows is an exclamation box with a single OK button, and the
      // fake always answers IDOK.
      EXPECT_EQ(type, static_cast<UINT>(MB_ICONEXCLAMATION | MB_OK));
      return IDOK;
    };
  }

 private:
  // -1 is the value of the well-known pseudo handle for the current process. kToken is just a
  // distinct value, and OpenProcessToken, AdjustTokenPrivileges and CloseHandle check that it is
  // passed through unchanged.
  static inline const HANDLE kProcess = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(-1));
  static inline const HANDLE kToken = reinterpret_cast<HANDLE>(static_cast<std::intptr_t>(0x4D8));
  // Counts every query, failed ones included, so a failed answer still moves the list on to its
  // next entry.
  std::size_t versionQueries = 0;
};

// The whole path of ShutDownSystem: the version query, the choice between the plain request and
// the request framed by the privilege, and the box shown for each failure, traced as one flat list
// of calls.
TEST(ShutDownSystem, MakesTheCallsOfEachFamilyAndEachRefusalInOrder) {
  struct Case {
    const char* name;
    std::vector<VersionAnswer> versions;
    bool reboot;
    // All the runs share the one WindowsFamily object of the case, so a kept family answer carries
    // over from run to run.
    int runs;  // ShutDownSystem calls in one process
    bool openFails, lookupFails, enableFails, disableFails, exitRefused;
    Calls expected;
  };
  const Case cases[] = {
      {"Windows 98 shutdown: plain request, no token call",
       {kWin98},
       false,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, Exit(5)})},
      {"Windows 98 restart",
       {kWin98},
       true,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, Exit(6)})},
      {"Win32s counts as not NT",
       {kWin32s},
       true,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, Exit(6)})},
      {"NT platform below major 3 counts as not NT",
       {kNTMajor2},
       false,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, Exit(5)})},
      {"NT 3.51 restart",
       {kNT351},
       true,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kEnable, Exit(18), kDisable})},
      {"NT 4 shutdown",
       {kNT4},
       false,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kEnable, Exit(17), kDisable})},
      {"Windows 2000 restart",
       {kWin2000},
       true,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kEnable, Exit(18), kDisable})},
      {"Windows XP restart",
       {kXP},
       true,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kEnable, Exit(18), kDisable})},
      {"Server 2003 shutdown",
       {kServer2003},
       false,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kEnable, Exit(17), kDisable})},
      {"Vista restart takes the NT path",
       {kVista},
       true,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kEnable, Exit(18), kDisable})},
      {"Windows 10 shutdown takes the NT path",
       {kWin10},
       false,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kEnable, Exit(17), kDisable})},
      {"failed version query: false, asked again by the second call",
       {kFails},
       true,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kVersion, Exit(6)})},
      // The mode was built while the family was unknown (EWX_FORCE), the path chosen after the
      // second query answered.
      {"failed version query, then XP",
       {kFails, kXP},
       true,
       1,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kVersion, kEnable, Exit(6), kDisable})},
      {"token not opened: its box, the enable box, no request",
       {kXP},
       true,
       1,
       true,
       false,
       false,
       false,
       false,
       Seq({kVersion, kOpenToken, {kNoTokenBox, kNotEnabledBox}})},
      {"LUID not found: its box, the enable box, no request",
       {kXP},
       false,
       1,
       false,
       true,
       false,
       false,
       false,
       Seq({kVersion,
            kOpenToken,
            {"LookupPrivilegeValueA", kNoLuidBox, "CloseHandle"},
            {kNotEnabledBox}})},
      {"enable refused: its box, the enable box, no request",
       {kXP},
       true,
       1,
       false,
       false,
       true,
       false,
       false,
       Seq({kVersion,
            kOpenToken,
            {"LookupPrivilegeValueA", "AdjustTokenPrivileges attributes=2", kNotAdjustedBox,
             "CloseHandle", kNotEnabledBox}})},
      {"disable refused after the request: its box only",
       {kXP},
       true,
       1,
       false,
       false,
       false,
       true,
       false,
       Seq({kVersion,
            kEnable,
            Exit(18),
            kOpenToken,
            {"LookupPrivilegeValueA", "AdjustTokenPrivileges attributes=0", kNotAdjustedBox,
             "CloseHandle"}})},
      {"request refused on NT: its box, privilege disabled, the run goes on",
       {kWin10},
       true,
       1,
       false,
       false,
       false,
       false,
       true,
       Seq({kVersion, kEnable, Exit(18), {kRefusedBox}, kDisable})},
      {"request refused on Windows 98: its box",
       {kWin98},
       false,
       1,
       false,
       false,
       false,
       false,
       true,
       Seq({kVersion, Exit(5), {kRefusedBox}})},
      {"family asked once for several calls",
       {kWin10},
       true,
       3,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kEnable, Exit(18), kDisable, kEnable, Exit(18), kDisable, kEnable, Exit(18),
            kDisable})},
      {"failed queries are never kept",
       {kFails},
       false,
       2,
       false,
       false,
       false,
       false,
       false,
       Seq({kVersion, kVersion, Exit(5), kVersion, kVersion, Exit(5)})},
  };
  // Each case starts with a fresh seam table, toolkit, family and fake, so no answer or trace
  // leaks from one case into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride restore;
    // The notice waits on the simulated clock of the headless toolkit, so a case runs through its
    // seven seconds at once.
    headless::ScopedHeadlessToolkit ui;
    LanguageTexts texts;
    ProgressWindow window(texts);
    // Created once per case and shared by every run of it. In the "failed queries are never kept"
    // case, each run therefore asks twice again.
    WindowsFamily family;  // one process: the answer is kept from one call to the next
    FakeSystem fake;
    fake.versions = c.versions;
    fake.openFails = c.openFails;
    fake.lookupFails = c.lookupFails;
    fake.enableFails = c.enableFails;
    fake.disableFails = c.disableFails;
    fake.exitRefused = c.exitRefused;
    fake.Install();  // after the toolkit, so that the message boxes come here too

    // The flags are never passed in. ShutDownSystem builds them from c.reboot and the family it
    // finds, which is what the Exit entries of each case pin down.
    for (int run = 0; run < c.runs; ++run) ShutDownSystem(window, c.reboot, family);

    EXPECT_EQ(fake.calls, c.expected);
    // This also holds in every failure case, because each expected trace that has an
    // OpenProcessToken which succeeds closes that token.
    EXPECT_EQ(fake.openTokens, 0) << "every opened token is closed";
  }
}

// Calls the two request methods directly, with no family question. That is why the fake gets no
// versions, and why no version query may happen here.
TEST(ShutdownRequest, ReportsWhetherTheSystemAcceptedTheRequest) {
  struct Case {
    const char* name;
    bool nt;  // ShutDownNTbasedWindows, else ShutDownDOSbasedWindows
    std::uint32_t mode;
    bool openFails, disableFails, exitRefused;
    bool result;
    Calls expected;
  };
  // The mode goes in unchanged, so these cases show that the privilege frame depends on the flags:
  // 8 (power off) gets the frame, while 4 (log off with EWX_FORCE) gets none and goes straight to
  // ExitWindowsEx.
  const Case cases[] = {
      {"plain request accepted", false, 6, false, false, false, true, Exit(6)},
      {"plain request refused", false, 5, false, false, true, false, Seq({Exit(5), {kRefusedBox}})},
      {"framed restart accepted", true, 18, false, false, false, true,
       Seq({kEnable, Exit(18), kDisable})},
      {"framed power-off needs the privilege too", true, 8, false, false, false, true,
       Seq({kEnable, Exit(8), kDisable})},
      {"framed request refused", true, 17, false, false, true, false,
       Seq({kEnable, Exit(17), {kRefusedBox}, kDisable})},
      {"privilege not enabled: nothing requested", true, 17, true, false, false, false,
       Seq({kOpenToken, {kNoTokenBox, kNotEnabledBox}})},
      {"failed disable leaves the accepted request accepted", true, 18, false, true, false, true,
       Seq({kEnable,
            Exit(18),
            kOpenToken,
            {"LookupPrivilegeValueA", "AdjustTokenPrivileges attributes=0", kNotAdjustedBox,
             "CloseHandle"}})},
      {"log-off with force needs no privilege", true, 4, false, false, false, true, Exit(4)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride restore;
    FakeSystem fake;
    fake.openFails = c.openFails;
    fake.disableFails = c.disableFails;
    fake.exitRefused = c.exitRefused;
    fake.Install();
    // Created after Install, though the order here has no effect, because only the method call
    // reaches the seam.
    ShutdownRequest shutdown;
    // The result reports whether ExitWindowsEx accepted the request. A failed disable afterwards
    // does not change it to false, as the "failed disable" case shows.
    const bool result =
        c.nt ? shutdown.ShutDownNTbasedWindows(c.mode) : shutdown.ShutDownDOSbasedWindows(c.mode);
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(fake.calls, c.expected);
    // This holds in the failing cases too: when the privilege cannot be enabled, the token opened
    // for that attempt is still closed.
    EXPECT_EQ(fake.openTokens, 0);
  }
}

// Each case uses a new WindowsFamily and exactly one answer, so the result is the decision made on
// that single query.
TEST(IsWindowsNT, AnswersByPlatformAndMajorVersion) {
  struct Case {
    const char* name;
    VersionAnswer version;
    bool nt;
  };
  const Case cases[] = {
      {"Win32s", kWin32s, false},
      {"Windows 95", {true, VER_PLATFORM_WIN32_WINDOWS, 4, 0}, false},
      {"Windows 98", kWin98, false},
      {"Windows Me", {true, VER_PLATFORM_WIN32_WINDOWS, 4, 90}, false},
      {"NT platform, major 2", kNTMajor2, false},
      {"NT 3.1", {true, VER_PLATFORM_WIN32_NT, 3, 10}, true},
      {"NT 4", kNT4, true},
      {"Windows 2000", kWin2000, true},
      {"Windows XP", kXP, true},
      {"Server 2003", kServer2003, true},
      {"NT 5.3", {true, VER_PLATFORM_WIN32_NT, 5, 3}, true},
      {"Vista", kVista, true},
      {"Windows 7", {true, VER_PLATFORM_WIN32_NT, 6, 1}, true},
      {"Windows 10", kWin10, true},
      {"unknown platform 3", {true, 3, 10, 0}, false},
      {"failed query", kFails, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedApiOverride restore;
    FakeSystem fake;
    // A single entry is enough, because one IsWindowsNT call on a new family asks only once.
    fake.versions.push_back(c.version);
    fake.Install();
    WindowsFamily family;
    EXPECT_EQ(family.IsWindowsNT(), c.nt);
  }
}

// With the answers {kFails, kWin98, kWin10}: the first call fails and keeps nothing, the second
// gets Windows 98 and keeps it, and the third answers from what was kept without asking again.
TEST(IsWindowsNT, KeepsAKnownAnswerEvenWhenTheSystemWouldAnswerOtherwise) {
  ScopedApiOverride restore;
  FakeSystem fake;
  fake.versions = std::vector<VersionAnswer>{kFails, kWin98, kWin10};
  fake.Install();
  WindowsFamily family;
  EXPECT_FALSE(family.IsWindowsNT());  // failed: not kept
  EXPECT_FALSE(family.IsWindowsNT());  // Windows 98: kept
  EXPECT_FALSE(family.IsWindowsNT());  // the Windows 10 answer is never asked for
  // Only two queries are made, which proves that the third call never reached the seam.
  EXPECT_EQ(fake.calls, (Calls{"GetVersionExA", "GetVersionExA"}));
}

}  // namespace
}  // namespace zarn
