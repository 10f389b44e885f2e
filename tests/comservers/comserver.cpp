// A test COM server: the two self-registration exports, each counting its calls before it
// answers as its build asks. The counters prove that the entry point ran in this process; with
// ZARN_COMSERVER_TRACE set, each call also appends a line ("register <kind>") to that file, which
// shows a call made in another process, as the program's registration child makes it.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#endif

// On Windows the stdcall entry points are exported by comserver.def under their plain names
// only, as real COM servers export them.
#ifdef _WIN32
#define ZARN_EXPORT extern "C" __declspec(dllexport)
#define ZARN_ENTRY extern "C"
#define ZARN_STDCALL __stdcall
#else
#define ZARN_EXPORT extern "C" __attribute__((visibility("default")))
#define ZARN_ENTRY ZARN_EXPORT
#define ZARN_STDCALL
#endif

namespace {

std::atomic<int> registerCalls{0};
std::atomic<int> unregisterCalls{0};

#if defined(ZARN_COMSERVER_OK)
const char kKind[] = "ok";
#elif defined(ZARN_COMSERVER_SFALSE)
const char kKind[] = "sfalse";
#elif defined(ZARN_COMSERVER_FAIL)
const char kKind[] = "fail";
#elif defined(ZARN_COMSERVER_HANG)
const char kKind[] = "hang";
#elif defined(ZARN_COMSERVER_CRASH)
const char kKind[] = "crash";
#elif defined(ZARN_COMSERVER_EXIT)
const char kKind[] = "exit";
#endif

void Trace(const char* call) {
  const char* file = std::getenv("ZARN_COMSERVER_TRACE");
  if (file == nullptr || *file == '\0') return;
  if (std::FILE* out = std::fopen(file, "ab")) {
    std::fprintf(out, "%s %s\n", call, kKind);
    std::fclose(out);
  }
}

// Written through a volatile pointer, so the compiler keeps the fault where it is written.
int* volatile nowhere = nullptr;

std::int32_t Answer() {
#if defined(ZARN_COMSERVER_OK)
  return 0;  // S_OK
#elif defined(ZARN_COMSERVER_SFALSE)
  return 1;  // S_FALSE
#elif defined(ZARN_COMSERVER_FAIL)
  return static_cast<std::int32_t>(0x80004005u);  // E_FAIL
#elif defined(ZARN_COMSERVER_HANG)
  // Far past every time-out of the tests; the test process ends long before.
  std::this_thread::sleep_for(std::chrono::seconds(120));
  return 0;
#elif defined(ZARN_COMSERVER_CRASH)
  *nowhere = 1;
  return 0;
#elif defined(ZARN_COMSERVER_EXIT)
#ifdef _WIN32
  ExitProcess(0);
#else
  std::exit(0);
#endif
#else
#error "choose the server's behaviour"
#endif
}

}  // namespace

ZARN_ENTRY std::int32_t ZARN_STDCALL DllRegisterServer() {
  ++registerCalls;
  Trace("register");
  return Answer();
}

ZARN_ENTRY std::int32_t ZARN_STDCALL DllUnregisterServer() {
  ++unregisterCalls;
  Trace("unregister");
  return Answer();
}

ZARN_EXPORT int ZarnRegisterCalls() { return registerCalls; }
ZARN_EXPORT int ZarnUnregisterCalls() { return unregisterCalls; }
