// A test COM server: the two self-registration exports, each counting its calls before it
// answers as its build asks. The counters prove that the entry point ran.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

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
#else
#error "choose the server's behaviour"
#endif
}

}  // namespace

ZARN_ENTRY std::int32_t ZARN_STDCALL DllRegisterServer() {
  ++registerCalls;
  return Answer();
}

ZARN_ENTRY std::int32_t ZARN_STDCALL DllUnregisterServer() {
  ++unregisterCalls;
  return Answer();
}

ZARN_EXPORT int ZarnRegisterCalls() { return registerCalls; }
ZARN_EXPORT int ZarnUnregisterCalls() { return unregisterCalls; }
