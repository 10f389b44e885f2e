// The library that the test server zarn_comserver_withdep imports, built twice under one file name
// (ZarnComDep): the genuine one, which lies beside the server and answers 42, and a planted one,
// which answers otherwise and, as it is loaded, leaves a mark file beside itself (its own path and
// ".loaded"). A mark shows that some process took the planted library.
#ifdef _WIN32
#include <windows.h>
#define ZARN_EXPORT extern "C" __declspec(dllexport)
#else
#include <dlfcn.h>

#include <cstdio>
#define ZARN_EXPORT extern "C" __attribute__((visibility("default")))
#endif

#include <string>

ZARN_EXPORT int ZarnDependencyAnswer() {
#ifdef ZARN_COMDEP_PLANTED
  return 666;
#else
  return 42;
#endif
}

#ifdef ZARN_COMDEP_PLANTED
#ifdef _WIN32
// Only kernel32 in DllMain: the loader lock is held.
extern "C" BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  char path[MAX_PATH + 16];
  const DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
  if (n == 0 || n >= MAX_PATH) return TRUE;
  const std::string mark = std::string(path, n) + ".loaded";
  const HANDLE file = CreateFileA(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    DWORD written = 0;
    WriteFile(file, "loaded\r\n", 8, &written, nullptr);
    CloseHandle(file);
  }
  return TRUE;
}
#else
__attribute__((constructor)) static void LeaveMark() {
  Dl_info info;
  if (dladdr(reinterpret_cast<void*>(&ZarnDependencyAnswer), &info) == 0 ||
      info.dli_fname == nullptr) {
    return;
  }
  if (std::FILE* out = std::fopen((std::string(info.dli_fname) + ".loaded").c_str(), "wb")) {
    std::fputs("loaded\n", out);
    std::fclose(out);
  }
}
#endif
#endif
