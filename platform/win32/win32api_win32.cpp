// The Windows build's table: the real calls, unchanged. Those of the libraries that a run with
// nothing to do never needs are bound on their first call (lazy_imports.h).
#include "platform/win32api.h"

#include "lazy_imports.h"

namespace zarn {

Win32Api PlatformApi() {
  namespace lazy = win32::lazy;
  Win32Api t;
  t.GetPrivateProfileStringA = ::GetPrivateProfileStringA;
  t.WritePrivateProfileStringA = ::WritePrivateProfileStringA;
  t.GetWindowsDirectoryA = ::GetWindowsDirectoryA;
  t.GetSystemDirectoryA = ::GetSystemDirectoryA;
  t.GetUserNameA = [](auto... a) { return lazy::GetUserNameA(a...); };
  t.GetComputerNameA = ::GetComputerNameA;
  t.GetEnvironmentStringsA = ::GetEnvironmentStringsA;
  t.FreeEnvironmentStringsA = ::FreeEnvironmentStringsA;
  t.MultiByteToWideChar = ::MultiByteToWideChar;
  t.WideCharToMultiByte = ::WideCharToMultiByte;
  t.CharLowerBuffA = [](auto... a) { return lazy::CharLowerBuffA(a...); };
  t.CharUpperBuffA = [](auto... a) { return lazy::CharUpperBuffA(a...); };
  t.FindFirstFileA = ::FindFirstFileA;
  t.FindNextFileA = ::FindNextFileA;
  t.FindClose = ::FindClose;
  t.CopyFileA = ::CopyFileA;
  t.MakeSureDirectoryPathExists = [](auto... a) { return lazy::MakeSureDirectoryPathExists(a...); };
  t.CreateFileA = ::CreateFileA;
  t.WriteFile = ::WriteFile;
  t.ReadFile = ::ReadFile;
  t.LockFile = ::LockFile;
  t.UnlockFile = ::UnlockFile;
  t.ShellExecuteA = [](auto... a) { return lazy::ShellExecuteA(a...); };
  t.AddFontResourceA = [](auto... a) { return lazy::AddFontResourceA(a...); };
  t.LoadLibraryA = ::LoadLibraryA;
  t.GetProcAddress = ::GetProcAddress;
  t.FreeLibrary = ::FreeLibrary;
  t.CreateThread = ::CreateThread;
  t.WaitForSingleObject = ::WaitForSingleObject;
  t.GetExitCodeThread = ::GetExitCodeThread;
  t.CloseHandle = ::CloseHandle;
  t.GetLastError = ::GetLastError;
  t.GetVersionExA = ::GetVersionExA;
  t.GetCurrentProcess = ::GetCurrentProcess;
  t.OpenProcessToken = [](auto... a) { return lazy::OpenProcessToken(a...); };
  t.LookupPrivilegeValueA = [](auto... a) { return lazy::LookupPrivilegeValueA(a...); };
  t.AdjustTokenPrivileges = [](auto... a) { return lazy::AdjustTokenPrivileges(a...); };
  t.ExitWindowsEx = [](auto... a) { return lazy::ExitWindowsEx(a...); };
  t.Sleep = ::Sleep;
  t.GetLocalTime = ::GetLocalTime;
  t.GetDateFormatA = ::GetDateFormatA;
  t.GetTimeFormatA = ::GetTimeFormatA;
  t.MessageBoxA = [](auto... a) { return lazy::MessageBoxA(a...); };
  return t;
}

}  // namespace zarn
