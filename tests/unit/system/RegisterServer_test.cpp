// Self-registration of COM servers against the test servers built from tests/comservers. The
// entry point runs in a child process, which is the built program started with its private
// argument; the servers append a line to ZARN_COMSERVER_TRACE for each call, which shows that
// the child reached the entry point. The test process is no ZarnUpdate, so it names the built
// program as its own file (GetModuleFileNameA), which is what the child is in a real run.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/scoped_handle.h"
#include "platform/win32api.h"
#include "support/TestSupport.h"
#include "system/com_registration.h"
#include "system/registration_child.h"

namespace zarn {
namespace {

using test::ProgramPath;
using test::ScopedTempDir;
using test::fs::path;
using Clock = std::chrono::steady_clock;

path ServerFile(const std::string& kind) {
  return path(ZARN_TEST_BIN_DIR) /
         ("zarn_comserver_" + kind + (test::IsWindowsBuild() ? ".dll" : ".so"));
}

// The built program as this process's own file, and a record of the process calls made.
class ChildCalls {
 public:
  ChildCalls() {
    Api().GetModuleFileNameA = [](HMODULE module, LPSTR name, DWORD size) -> DWORD {
      const std::string exe = ProgramPath(test::ProgramExe());
      if (module != nullptr || exe.size() + 1 > size) return 0;
      std::copy(exe.c_str(), exe.c_str() + exe.size() + 1, name);
      return static_cast<DWORD>(exe.size());
    };
    const auto create = Api().CreateProcessA;
    Api().CreateProcessA = [this, create](LPCSTR app, LPSTR line, LPSECURITY_ATTRIBUTES ps,
                                          LPSECURITY_ATTRIBUTES ts, BOOL inherit, DWORD flags,
                                          LPVOID env, LPCSTR dir, LPSTARTUPINFOA si,
                                          LPPROCESS_INFORMATION pi) {
      commandLines.push_back(line);
      return create(app, line, ps, ts, inherit, flags, env, dir, si, pi);
    };
    const auto terminate = Api().TerminateProcess;
    Api().TerminateProcess = [this, terminate](HANDLE process, UINT code) {
      const BOOL ok = terminate(process, code);
      // Gone for good: the wait for the ended child answers at once.
      terminated.push_back(ok && Api().WaitForSingleObject(process, 5000) == WAIT_OBJECT_0);
      return ok;
    };
  }
  std::vector<std::string> commandLines;
  std::vector<bool> terminated;

 private:
  ScopedApiOverride restore_;
};

class Trace {
 public:
  Trace() : file_(dir_.path() / "trace.txt") {
    test::SetEnv("ZARN_COMSERVER_TRACE", file_.string());
  }
  ~Trace() { test::UnsetEnv("ZARN_COMSERVER_TRACE"); }
  std::string Lines() const { return test::fs::exists(file_) ? test::ReadBytes(file_) : ""; }
  void Clear() {
    std::error_code ec;
    test::fs::remove(file_, ec);
  }

 private:
  ScopedTempDir dir_;
  path file_;
};

TEST(RegisterServer, EachServerInAChildProcess) {
  struct Case {
    const char* name;
    std::string file;
    bool reg;
    std::int32_t timeoutMs;
    bool result;
    const char* trace;  // what the server wrote, "" when it was never called
    bool ended;         // the child was ended at the time-out
  };
  ScopedTempDir tmp;
  test::fs::create_directories(tmp.path() / "A folder with blanks");
  const path okWithBlanks = tmp.path() / "A folder with blanks" / "Good Ctl.dll";
  test::fs::copy_file(ServerFile("ok"), okWithBlanks);
  const std::string notALibrary = ProgramPath(tmp.path() / "Control.ocx");
  test::WriteBytes(notALibrary, "MZ but no library at all\r\n");
  const Case cases[] = {
      {"S_OK registers", ProgramPath(ServerFile("ok")), true, 5000, true, "register ok\n", false},
      {"S_OK unregisters", ProgramPath(ServerFile("ok")), false, 5000, true, "unregister ok\n",
       false},
      {"in a folder with blanks", ProgramPath(okWithBlanks), true, 5000, true, "register ok\n",
       false},
      {"S_FALSE is no success", ProgramPath(ServerFile("sfalse")), true, 5000, false,
       "register sfalse\n", false},
      {"an error HRESULT", ProgramPath(ServerFile("fail")), true, 5000, false, "register fail\n",
       false},
      {"an error HRESULT unregistering", ProgramPath(ServerFile("fail")), false, 5000, false,
       "unregister fail\n", false},
      {"a null pointer write in the entry point", ProgramPath(ServerFile("crash")), true, 5000,
       false, "register crash\n", false},
      {"the entry point ends the process with 0", ProgramPath(ServerFile("exit")), true, 5000,
       false, "register exit\n", false},
      {"a hang past the time-out", ProgramPath(ServerFile("hang")), true, 300, false,
       "register hang\n", true},
      {"a library without the entry points", ProgramPath(ServerFile("noentry")), true, 5000, false,
       "", false},
      {"a file that is no library", notALibrary, true, 5000, false, "", false},
      {"a path that does not exist", ProgramPath(tmp.path() / "absent.dll"), true, 5000, false, "",
       false},
  };
  Trace trace;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    trace.Clear();
    ChildCalls calls;
    const auto start = Clock::now();

    EXPECT_EQ(RegisterServer(c.file, c.reg, c.timeoutMs), c.result);

    const auto took = Clock::now() - start;
    ASSERT_EQ(calls.commandLines.size(), 1u);
    EXPECT_NE(
        calls.commandLines[0].find(std::string(" ") + kRegistrationChildArgument + " " +
                                   (c.reg ? "register " : "unregister ") + QuoteArgument(c.file)),
        std::string::npos)
        << calls.commandLines[0];
    // A hang of the hang server is ended at the time-out; nothing else is ended.
    EXPECT_EQ(calls.terminated, c.ended ? std::vector<bool>{true} : std::vector<bool>{});
    EXPECT_LT(took, std::chrono::milliseconds(c.timeoutMs + 4000));
    // The trace is written before the server answers, so a server ended at the time-out may
    // not have got that far on a slow machine; all others have.
    if (!c.ended) {
      EXPECT_EQ(trace.Lines(), c.trace);
    }
  }
}

// With time-out 0 the result is true only if the child had already ended with S_OK. The wait
// is made to find it ended by waiting for it first, then asking with 0 as given.
TEST(RegisterServer, TimeOutZeroSucceedsForAChildThatHasEnded) {
  struct Case {
    const char* name;
    const char* server;
    bool result;
  };
  const Case cases[] = {{"S_OK", "ok", true}, {"S_FALSE", "sfalse", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ChildCalls calls;
    std::vector<DWORD> waits;
    const auto wait = Api().WaitForSingleObject;
    Api().WaitForSingleObject = [wait, &waits](HANDLE handle, DWORD ms) {
      waits.push_back(ms);
      wait(handle, INFINITE);
      return wait(handle, ms);
    };

    EXPECT_EQ(RegisterServer(ProgramPath(ServerFile(c.server)), true, 0), c.result);

    EXPECT_EQ(waits, std::vector<DWORD>{0});
  }
}

// The private arguments reach the child as they were given: the command line is quoted by the
// C runtime's rules, which CreateProcessA's child (and the host's stand-in) read back.
TEST(RegisterServer, QuotedArgumentsArriveUnchanged) {
  const std::vector<std::string> cases = {
      "plain",
      "with blanks inside",
      "",
      "C:\\Program Files\\Corp\\",
      "trailing backslash\\",
      "two\\\\backslashes\\\\",
      "quote \" inside",
      "backslash before quote\\\"x",
      "tab\there",
  };
  ScopedTempDir tmp;
  const path marker = tmp.path() / "marker.txt";
  test::SetEnv("ZARN_HELPER_MARKER", marker.string());
  const std::string helper =
      ProgramPath(path(ZARN_TEST_BIN_DIR) /
                  (test::IsWindowsBuild() ? "zarn_testhelper.exe" : "zarn_testhelper"));
  for (const std::string& argument : cases) {
    SCOPED_TRACE(argument);
    std::error_code ec;
    test::fs::remove(marker, ec);
    std::string line = QuoteArgument(helper) + " " + QuoteArgument(argument) + " last";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION info = {};
    ASSERT_TRUE(Api().CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr,
                                     nullptr, &startup, &info));
    ScopedHandle process(info.hProcess);
    ScopedHandle thread(info.hThread);
    ASSERT_EQ(Api().WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
    EXPECT_EQ(test::ReadBytes(marker), argument + "|last\n");
  }
  test::UnsetEnv("ZARN_HELPER_MARKER");
}

}  // namespace
}  // namespace zarn
