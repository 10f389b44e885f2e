// Functions of the libraries that only the windows, the shell, fonts, folder creation, the user
// name and the shutdown need (user32, gdi32, shell32, imagehlp, advapi32), bound on their first
// call with LoadLibraryA and GetProcAddress instead of being imported. A run with nothing to do
// calls none of them, so the loader maps none of these libraries and their start-up code never
// runs: the no-op logon costs what a program of kernel32 alone costs. Each object keeps the real
// function's type: lazy::ShowWindow(hwnd, SW_SHOW) reads and checks like ::ShowWindow.
#pragma once

#include <windows.h>

#include <atomic>
#include <type_traits>
#include <utility>

namespace zarn::win32 {

template <typename F>
class LazyProc {
 public:
  constexpr LazyProc(const char* library, const char* name) : library_(library), name_(name) {}
  LazyProc(const LazyProc&) = delete;
  LazyProc& operator=(const LazyProc&) = delete;

  template <typename... Args>
  auto operator()(Args&&... args) const {
    using Result = decltype(std::declval<F>()(std::forward<Args>(args)...));
    const F proc = Bind();
    if (proc == nullptr) {
      // A system library without its function: the call fails as a failed call of it would.
      ::SetLastError(ERROR_PROC_NOT_FOUND);
      if constexpr (std::is_void_v<Result>) {
        return;
      } else {
        return Result{};
      }
    }
    return proc(std::forward<Args>(args)...);
  }

  // The function's address, bound on the first call; the library stays loaded for the process.
  F Bind() const {
    F proc = proc_.load(std::memory_order_acquire);
    if (proc == nullptr) {
      const HMODULE module = ::LoadLibraryA(library_);
      if (module != nullptr) {
        proc = reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name_)));
      }
      proc_.store(proc, std::memory_order_release);
    }
    return proc;
  }

 private:
  const char* library_;
  const char* name_;
  mutable std::atomic<F> proc_{nullptr};
};

}  // namespace zarn::win32

// One bound function, named as the real one inside namespace zarn::win32::lazy. The name string
// is taken after macro expansion, so A/W and Ptr aliases bind their real export.
#define ZARN_LAZY_STRING2(x) #x
#define ZARN_LAZY_STRING(x) ZARN_LAZY_STRING2(x)
#define ZARN_LAZY(library, function)                                    \
  inline const ::zarn::win32::LazyProc<decltype(&::function)> function{ \
      library, ZARN_LAZY_STRING(function)};

namespace zarn::win32::lazy {

// user32: windows, messages, message boxes, case mapping, shutdown.
ZARN_LAZY("user32.dll", BeginPaint)
ZARN_LAZY("user32.dll", CharLowerBuffA)
ZARN_LAZY("user32.dll", CharUpperBuffA)
ZARN_LAZY("user32.dll", CreateWindowExA)
ZARN_LAZY("user32.dll", DefWindowProcA)
ZARN_LAZY("user32.dll", DestroyWindow)
ZARN_LAZY("user32.dll", DispatchMessageA)
ZARN_LAZY("user32.dll", DrawTextA)
ZARN_LAZY("user32.dll", EndPaint)
ZARN_LAZY("user32.dll", ExitWindowsEx)
ZARN_LAZY("user32.dll", FillRect)
ZARN_LAZY("user32.dll", FrameRect)
ZARN_LAZY("user32.dll", GetClassInfoA)
ZARN_LAZY("user32.dll", GetClientRect)
ZARN_LAZY("user32.dll", GetDC)
ZARN_LAZY("user32.dll", GetMessageA)
ZARN_LAZY("user32.dll", GetSysColor)
ZARN_LAZY("user32.dll", GetSystemMetrics)
ZARN_LAZY("user32.dll", GetWindowLongPtrA)
ZARN_LAZY("user32.dll", InvalidateRect)
ZARN_LAZY("user32.dll", KillTimer)
ZARN_LAZY("user32.dll", LoadCursorA)
ZARN_LAZY("user32.dll", LoadIconA)
ZARN_LAZY("user32.dll", MessageBoxA)
ZARN_LAZY("user32.dll", PeekMessageA)
ZARN_LAZY("user32.dll", PostQuitMessage)
ZARN_LAZY("user32.dll", RegisterClassA)
ZARN_LAZY("user32.dll", ReleaseDC)
ZARN_LAZY("user32.dll", SendMessageTimeoutA)
ZARN_LAZY("user32.dll", SetTimer)
ZARN_LAZY("user32.dll", SetWindowLongPtrA)
ZARN_LAZY("user32.dll", ShowWindow)
ZARN_LAZY("user32.dll", TranslateMessage)
ZARN_LAZY("user32.dll", UpdateWindow)

// gdi32: drawing, fonts.
ZARN_LAZY("gdi32.dll", AddFontResourceA)
ZARN_LAZY("gdi32.dll", BitBlt)
ZARN_LAZY("gdi32.dll", CreateCompatibleBitmap)
ZARN_LAZY("gdi32.dll", CreateCompatibleDC)
ZARN_LAZY("gdi32.dll", CreateFontA)
ZARN_LAZY("gdi32.dll", CreateSolidBrush)
ZARN_LAZY("gdi32.dll", DeleteDC)
ZARN_LAZY("gdi32.dll", DeleteObject)
ZARN_LAZY("gdi32.dll", GetDeviceCaps)
ZARN_LAZY("gdi32.dll", GetStockObject)
ZARN_LAZY("gdi32.dll", IntersectClipRect)
ZARN_LAZY("gdi32.dll", RestoreDC)
ZARN_LAZY("gdi32.dll", SaveDC)
ZARN_LAZY("gdi32.dll", SelectObject)
ZARN_LAZY("gdi32.dll", SetBkMode)
ZARN_LAZY("gdi32.dll", SetTextColor)

// shell32, imagehlp, advapi32: opening files, the common folders, folder creation, the user
// name, privileges, the registry's list of fonts, the event log.
ZARN_LAZY("shell32.dll", SHGetFolderPathA)
ZARN_LAZY("shell32.dll", ShellExecuteA)
ZARN_LAZY("imagehlp.dll", MakeSureDirectoryPathExists)
ZARN_LAZY("advapi32.dll", AdjustTokenPrivileges)
ZARN_LAZY("advapi32.dll", DeregisterEventSource)
ZARN_LAZY("advapi32.dll", GetUserNameA)
ZARN_LAZY("advapi32.dll", LookupPrivilegeValueA)
ZARN_LAZY("advapi32.dll", OpenProcessToken)
ZARN_LAZY("advapi32.dll", RegCloseKey)
ZARN_LAZY("advapi32.dll", RegCreateKeyExA)
ZARN_LAZY("advapi32.dll", RegEnumValueA)
ZARN_LAZY("advapi32.dll", RegSetValueExA)
ZARN_LAZY("advapi32.dll", RegisterEventSourceA)
ZARN_LAZY("advapi32.dll", ReportEventA)

}  // namespace zarn::win32::lazy

#undef ZARN_LAZY
#undef ZARN_LAZY_STRING
#undef ZARN_LAZY_STRING2
