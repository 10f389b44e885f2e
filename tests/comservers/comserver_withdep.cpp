// A test COM server that imports a library of its own (ZarnComDep, comdep.cpp), as many real
// servers import a runtime shipped beside them. Its registration succeeds only when the library
// loaded for it is the genuine one.
#include <cstdint>

#ifdef _WIN32
#define ZARN_IMPORT extern "C" __declspec(dllimport)
#define ZARN_ENTRY extern "C"
#define ZARN_STDCALL __stdcall
#else
#define ZARN_IMPORT extern "C"
#define ZARN_ENTRY extern "C" __attribute__((visibility("default")))
#define ZARN_STDCALL
#endif

ZARN_IMPORT int ZarnDependencyAnswer();

namespace {

std::int32_t Answer() {
  return ZarnDependencyAnswer() == 42 ? 0 : static_cast<std::int32_t>(0x80004005u);  // E_FAIL
}

}  // namespace

ZARN_ENTRY std::int32_t ZARN_STDCALL DllRegisterServer() { return Answer(); }
ZARN_ENTRY std::int32_t ZARN_STDCALL DllUnregisterServer() { return Answer(); }
