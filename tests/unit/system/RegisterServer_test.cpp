// Self-registration of COM servers against the test servers built from tests/comservers: the
// result, whether the entry point ran (the servers count their calls), whether a worker was
// started, and whether the library was released again.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win32api.h"
#include "support/TestSupport.h"
#include "system/com_registration.h"

namespace zarn {
namespace {

using test::ProgramPath;
using test::ScopedTempDir;
using test::fs::path;

std::string ServerPath(const std::string& kind) {
  const path file = path(ZARN_TEST_BIN_DIR) /
                    ("zarn_comserver_" + kind + (test::IsWindowsBuild() ? ".dll" : ".so"));
  return ProgramPath(file);
}

// Counts the seam calls RegisterServer makes; each goes on to the real call.
class CallLog {
 public:
  CallLog() {
    const auto load = Api().LoadLibraryA;
    Api().LoadLibraryA = [this, load](LPCSTR file) {
      HMODULE module = load(file);
      loaded.push_back(module);
      return module;
    };
    const auto free = Api().FreeLibrary;
    Api().FreeLibrary = [this, free](HMODULE module) {
      freed.push_back(module);
      return free(module);
    };
    const auto create = Api().CreateThread;
    Api().CreateThread = [this, create](LPSECURITY_ATTRIBUTES security, SIZE_T stack,
                                        LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                        LPDWORD id) {
      HANDLE thread = create(security, stack, start, parameter, flags, id);
      threads.push_back(thread);
      return thread;
    };
    const auto wait = Api().WaitForSingleObject;
    Api().WaitForSingleObject = [this, wait](HANDLE handle, DWORD ms) {
      waits.push_back(ms);
      return wait(handle, ms);
    };
  }
  std::vector<HMODULE> loaded;
  std::vector<HMODULE> freed;
  std::vector<HANDLE> threads;
  std::vector<DWORD> waits;

 private:
  ScopedApiOverride restore_;
};

// The test holds a reference of its own, so the counters outlive RegisterServer's release.
class Counters {
 public:
  explicit Counters(const std::string& file) : module_(Api().LoadLibraryA(file.c_str())) {}
  ~Counters() {
    if (module_ != nullptr) Api().FreeLibrary(module_);
  }
  Counters(const Counters&) = delete;
  Counters& operator=(const Counters&) = delete;
  int Register() const { return Call("ZarnRegisterCalls"); }
  int Unregister() const { return Call("ZarnUnregisterCalls"); }

 private:
  int Call(const char* name) const {
    typedef int (*Counter)();
    const FARPROC address = Api().GetProcAddress(module_, name);
    return address == nullptr ? -1 : reinterpret_cast<Counter>(reinterpret_cast<void*>(address))();
  }
  HMODULE module_;
};

TEST(RegisterServer, RunsTheEntryPointAndReleasesTheLibraryAfterACompletedWait) {
  struct Case {
    const char* name;
    const char* server;
    bool reg;
    bool result;
    int registerCalls;
    int unregisterCalls;
  };
  const Case cases[] = {
      {"S_OK registers", "ok", true, true, 1, 0},
      {"S_OK unregisters with DllUnregisterServer", "ok", false, true, 0, 1},
      {"S_FALSE is no success", "sfalse", true, false, 1, 0},
      {"S_FALSE unregistering", "sfalse", false, false, 0, 1},
      {"an error HRESULT", "fail", true, false, 1, 0},
      {"an error HRESULT unregistering", "fail", false, false, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = ServerPath(c.server);
    Counters counters(file);
    ASSERT_EQ(counters.Register(), 0);
    CallLog log;

    EXPECT_EQ(RegisterServer(file, c.reg, 5000), c.result);

    EXPECT_EQ(counters.Register(), c.registerCalls);
    EXPECT_EQ(counters.Unregister(), c.unregisterCalls);
    ASSERT_EQ(log.loaded.size(), 1u);
    EXPECT_EQ(log.threads.size(), 1u);
    EXPECT_EQ(log.waits, std::vector<DWORD>{5000});
    EXPECT_EQ(log.freed, log.loaded);
  }
}

TEST(RegisterServer, NoWorkerWithoutALibraryOrEntryPoint) {
  struct Case {
    const char* name;
    std::string file;
    bool loads;
  };
  ScopedTempDir tmp;
  const std::string notALibrary = ProgramPath(tmp.path() / "Control.ocx");
  test::WriteBytes(notALibrary, "MZ but no library at all\r\n");
  const Case cases[] = {
      {"a library without the entry points", ServerPath("noentry"), true},
      {"a file that is no library", notALibrary, false},
      {"a path that does not exist", ProgramPath(tmp.path() / "absent.dll"), false},
  };
  for (const Case& c : cases) {
    for (bool reg : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (reg ? ", register" : ", unregister"));
      CallLog log;

      EXPECT_FALSE(RegisterServer(c.file, reg, 5000));

      ASSERT_EQ(log.loaded.size(), 1u);
      EXPECT_EQ(log.loaded[0] != nullptr, c.loads);
      EXPECT_TRUE(log.threads.empty());
      EXPECT_TRUE(log.waits.empty());
      // A loaded library is released again; nothing is released that was never loaded.
      if (c.loads) {
        EXPECT_EQ(log.freed, log.loaded);
      } else {
        EXPECT_TRUE(log.freed.empty());
      }
    }
  }
}

TEST(RegisterServer, TimeOutLeavesTheWorkerRunningAndTheLibraryLoaded) {
  struct Case {
    const char* name;
    std::int32_t timeoutMs;
  };
  const Case cases[] = {{"short time-out", 200}, {"time-out 0", 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = ServerPath("hang");
    Counters counters(file);
    const int before = counters.Register();
    CallLog log;

    EXPECT_FALSE(RegisterServer(file, true, c.timeoutMs));

    EXPECT_EQ(log.waits, std::vector<DWORD>{static_cast<DWORD>(c.timeoutMs)});
    EXPECT_EQ(log.threads.size(), 1u);
    EXPECT_TRUE(log.freed.empty());
    // The worker is still there and gets into the entry point even after the time-out.
    for (int i = 0; i < 500 && counters.Register() == before; ++i) Api().Sleep(10);
    EXPECT_EQ(counters.Register(), before + 1);
  }
}

// With time-out 0 the result is true only if the worker had already ended with S_OK. The wait
// is made to find it ended by waiting for the thread first, then asking with 0 as given.
TEST(RegisterServer, TimeOutZeroSucceedsForAWorkerThatHasEnded) {
  struct Case {
    const char* name;
    const char* server;
    bool result;
  };
  const Case cases[] = {{"S_OK", "ok", true}, {"S_FALSE", "sfalse", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = ServerPath(c.server);
    Counters counters(file);
    ScopedApiOverride restore;
    const auto wait = Api().WaitForSingleObject;
    Api().WaitForSingleObject = [wait](HANDLE thread, DWORD ms) {
      wait(thread, INFINITE);
      return wait(thread, ms);
    };
    CallLog log;  // records the wait as RegisterServer asks for it

    EXPECT_EQ(RegisterServer(file, true, 0), c.result);

    EXPECT_EQ(log.waits, std::vector<DWORD>{0});
    EXPECT_EQ(counters.Register(), 1);
    EXPECT_EQ(log.freed, log.loaded);
  }
}

}  // namespace
}  // namespace zarn
