// PLACEHOLDER: the host file calls are being written.
#include "handles.h"
#include "standins.h"

namespace zarn::posix {

BOOL CopyFileA(LPCSTR, LPCSTR, BOOL) { return FALSE; }
BOOL MakeSureDirectoryPathExists(PCSTR) { return FALSE; }
HANDLE CreateFileA(LPCSTR, DWORD, DWORD, LPSECURITY_ATTRIBUTES, DWORD, DWORD, HANDLE) {
  return INVALID_HANDLE_VALUE;
}
BOOL WriteFile(HANDLE, LPCVOID, DWORD, LPDWORD, LPOVERLAPPED) { return FALSE; }
HINSTANCE ShellExecuteA(HWND, LPCSTR, LPCSTR, LPCSTR, LPCSTR, INT) { return nullptr; }

}  // namespace zarn::posix
