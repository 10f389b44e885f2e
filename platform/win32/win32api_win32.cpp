// The Windows build's table: the real calls, unchanged.
#include "platform/win32api.h"

namespace zarn {

Win32Api PlatformApi() {
  Win32Api t;
  t.GetPrivateProfileStringA = ::GetPrivateProfileStringA;
  t.WritePrivateProfileStringA = ::WritePrivateProfileStringA;
  t.GetWindowsDirectoryA = ::GetWindowsDirectoryA;
  t.GetSystemDirectoryA = ::GetSystemDirectoryA;
  t.GetUserNameA = ::GetUserNameA;
  t.GetComputerNameA = ::GetComputerNameA;
  t.GetEnvironmentStringsA = ::GetEnvironmentStringsA;
  t.FreeEnvironmentStringsA = ::FreeEnvironmentStringsA;
  t.MultiByteToWideChar = ::MultiByteToWideChar;
  t.WideCharToMultiByte = ::WideCharToMultiByte;
  t.CharLowerBuffA = ::CharLowerBuffA;
  t.CharUpperBuffA = ::CharUpperBuffA;
  t.FindFirstFileA = ::FindFirstFileA;
  t.FindNextFileA = ::FindNextFileA;
  t.FindClose = ::FindClose;
  t.CopyFileA = ::CopyFileA;
  t.MakeSureDirectoryPathExists = ::MakeSureDirectoryPathExists;
  t.CreateFileA = ::CreateFileA;
  t.WriteFile = ::WriteFile;
  t.ReadFile = ::ReadFile;
  t.SetFilePointer = ::SetFilePointer;
  t.GetFileInformationByHandle = ::GetFileInformationByHandle;
  t.MoveFileExA = ::MoveFileExA;
  t.DeleteFileA = ::DeleteFileA;
  t.LockFile = ::LockFile;
  t.UnlockFile = ::UnlockFile;
  t.ShellExecuteA = ::ShellExecuteA;
  t.AddFontResourceA = ::AddFontResourceA;
  t.SHGetFolderPathA = ::SHGetFolderPathA;
  t.RegCreateKeyExA = ::RegCreateKeyExA;
  t.RegEnumValueA = ::RegEnumValueA;
  t.RegSetValueExA = ::RegSetValueExA;
  t.RegCloseKey = ::RegCloseKey;
  t.SendMessageTimeoutA = ::SendMessageTimeoutA;
  t.LoadLibraryA = ::LoadLibraryA;
  t.GetProcAddress = ::GetProcAddress;
  t.FreeLibrary = ::FreeLibrary;
  t.CreateThread = ::CreateThread;
  t.WaitForSingleObject = ::WaitForSingleObject;
  t.GetExitCodeThread = ::GetExitCodeThread;
  t.CloseHandle = ::CloseHandle;
  t.GetLastError = ::GetLastError;
  t.GetModuleFileNameA = ::GetModuleFileNameA;
  t.CreateProcessA = ::CreateProcessA;
  t.GetExitCodeProcess = ::GetExitCodeProcess;
  t.TerminateProcess = ::TerminateProcess;
  t.CreatePipe = ::CreatePipe;
  t.SetHandleInformation = ::SetHandleInformation;
  t.PeekNamedPipe = ::PeekNamedPipe;
  t.GetStdHandle = ::GetStdHandle;
  t.SetErrorMode = ::SetErrorMode;
  t.SetUnhandledExceptionFilter = ::SetUnhandledExceptionFilter;
  t.GetVersionExA = ::GetVersionExA;
  t.GetCurrentProcess = ::GetCurrentProcess;
  t.OpenProcessToken = ::OpenProcessToken;
  t.LookupPrivilegeValueA = ::LookupPrivilegeValueA;
  t.AdjustTokenPrivileges = ::AdjustTokenPrivileges;
  t.ExitWindowsEx = ::ExitWindowsEx;
  t.Sleep = ::Sleep;
  t.GetLocalTime = ::GetLocalTime;
  t.GetDateFormatA = ::GetDateFormatA;
  t.GetTimeFormatA = ::GetTimeFormatA;
  t.MessageBoxA = ::MessageBoxA;
  return t;
}

}  // namespace zarn
