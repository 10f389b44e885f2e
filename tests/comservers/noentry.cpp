// An ordinary library that is no COM server: it exports the counters of the test servers but
// neither DllRegisterServer nor DllUnregisterServer.
#ifdef _WIN32
#define ZARN_EXPORT extern "C" __declspec(dllexport)
#else
#define ZARN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

ZARN_EXPORT int ZarnRegisterCalls() { return 0; }
ZARN_EXPORT int ZarnUnregisterCalls() { return 0; }
