// PLACEHOLDER: the host library and thread calls are being written.
#include "handles.h"
#include "standins.h"

namespace zarn::posix {

HMODULE LoadLibraryA(LPCSTR) { return nullptr; }
FARPROC GetProcAddress(HMODULE, LPCSTR) { return nullptr; }
BOOL FreeLibrary(HMODULE) { return FALSE; }
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE, LPVOID, DWORD,
                    LPDWORD) {
  return nullptr;
}
DWORD WaitForSingleObject(HANDLE, DWORD) { return WAIT_FAILED; }
BOOL GetExitCodeThread(HANDLE, LPDWORD) { return FALSE; }

}  // namespace zarn::posix
