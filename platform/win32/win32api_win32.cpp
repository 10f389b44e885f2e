// The Windows build's table: the real calls, unchanged. Those of the libraries that a run with
// nothing to do never needs are bound on their first call (lazy_imports.h).
#include "platform/win32api.h"

#include "cng_imports.h"
#include "lazy_imports.h"

namespace zarn {
namespace {

// Every run looks for spooled log lines in the common application data folder and in the user's
// local one. The environment names both on every Windows since Vista (ProgramData,
// LOCALAPPDATA), so a run with nothing to do finds them through kernel32 alone; only where the
// variable is missing or too long is the shell asked, which maps shell32 and its dependencies.
// ZARN_STATE_DIR, when set, stands for either folder, as on the host: the tests give every test
// process a spool of its own with it. Whatever these name, a run delivers spooled lines only to
// the logs of its own version files.
HRESULT CommonFolderPath(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path) {
  const char* variable = folder == CSIDL_COMMON_APPDATA  ? "ProgramData"
                         : folder == CSIDL_LOCAL_APPDATA ? "LOCALAPPDATA"
                                                         : nullptr;
  if (variable != nullptr && token == nullptr && path != nullptr) {
    for (const char* name : {"ZARN_STATE_DIR", variable}) {
      const DWORD length = ::GetEnvironmentVariableA(name, path, MAX_PATH);
      if (length > 0 && length < MAX_PATH) return S_OK;
    }
  }
  return win32::lazy::SHGetFolderPathA(owner, folder, token, flags, path);
}

}  // namespace

Win32Api PlatformApi() {
  namespace lazy = win32::lazy;
  namespace cng = win32::cng;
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
  t.SetFilePointer = ::SetFilePointer;
  t.GetFileInformationByHandle = ::GetFileInformationByHandle;
  t.MoveFileExA = ::MoveFileExA;
  t.DeleteFileA = ::DeleteFileA;
  t.FlushFileBuffers = ::FlushFileBuffers;
  t.SetFileTime = ::SetFileTime;
  t.LockFile = ::LockFile;
  t.UnlockFile = ::UnlockFile;
  t.ShellExecuteA = [](auto... a) { return lazy::ShellExecuteA(a...); };
  t.AddFontResourceA = [](auto... a) { return lazy::AddFontResourceA(a...); };
  t.GetDriveTypeA = ::GetDriveTypeA;
  t.GetDiskFreeSpaceExA = ::GetDiskFreeSpaceExA;
  t.GetVolumeInformationA = ::GetVolumeInformationA;
  t.SHGetFolderPathA = CommonFolderPath;
  t.RegCreateKeyExA = [](auto... a) { return lazy::RegCreateKeyExA(a...); };
  t.RegEnumValueA = [](auto... a) { return lazy::RegEnumValueA(a...); };
  t.RegSetValueExA = [](auto... a) { return lazy::RegSetValueExA(a...); };
  t.RegCloseKey = [](auto... a) { return lazy::RegCloseKey(a...); };
  t.SendMessageTimeoutA = [](auto... a) { return lazy::SendMessageTimeoutA(a...); };
  t.RegisterEventSourceA = [](auto... a) { return lazy::RegisterEventSourceA(a...); };
  t.ReportEventA = [](auto... a) { return lazy::ReportEventA(a...); };
  t.DeregisterEventSource = [](auto... a) { return lazy::DeregisterEventSource(a...); };
  t.LoadLibraryA = ::LoadLibraryA;
  t.LoadLibraryExA = ::LoadLibraryExA;
  t.GetFullPathNameA = ::GetFullPathNameA;
  t.GetProcAddress = ::GetProcAddress;
  t.FreeLibrary = ::FreeLibrary;
  t.CreateThread = ::CreateThread;
  t.CreateEventA = ::CreateEventA;
  t.SetEvent = ::SetEvent;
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
  t.OpenProcessToken = [](auto... a) { return lazy::OpenProcessToken(a...); };
  t.LookupPrivilegeValueA = [](auto... a) { return lazy::LookupPrivilegeValueA(a...); };
  t.AdjustTokenPrivileges = [](auto... a) { return lazy::AdjustTokenPrivileges(a...); };
  t.ExitWindowsEx = [](auto... a) { return lazy::ExitWindowsEx(a...); };
  t.BCryptOpenAlgorithmProvider = [](auto... a) { return cng::BCryptOpenAlgorithmProvider(a...); };
  t.BCryptCloseAlgorithmProvider = [](auto... a) {
    return cng::BCryptCloseAlgorithmProvider(a...);
  };
  t.BCryptCreateHash = [](auto... a) { return cng::BCryptCreateHash(a...); };
  t.BCryptHashData = [](auto... a) { return cng::BCryptHashData(a...); };
  t.BCryptFinishHash = [](auto... a) { return cng::BCryptFinishHash(a...); };
  t.BCryptDestroyHash = [](auto... a) { return cng::BCryptDestroyHash(a...); };
  t.BCryptImportKeyPair = [](auto... a) { return cng::BCryptImportKeyPair(a...); };
  t.BCryptDestroyKey = [](auto... a) { return cng::BCryptDestroyKey(a...); };
  t.BCryptVerifySignature = [](auto... a) { return cng::BCryptVerifySignature(a...); };
  t.BCryptGenerateKeyPair = [](auto... a) { return cng::BCryptGenerateKeyPair(a...); };
  t.BCryptFinalizeKeyPair = [](auto... a) { return cng::BCryptFinalizeKeyPair(a...); };
  t.BCryptExportKey = [](auto... a) { return cng::BCryptExportKey(a...); };
  t.BCryptSignHash = [](auto... a) { return cng::BCryptSignHash(a...); };
  t.Sleep = ::Sleep;
  t.GetLocalTime = ::GetLocalTime;
  t.GetDateFormatA = ::GetDateFormatA;
  t.GetTimeFormatA = ::GetTimeFormatA;
  t.MessageBoxA = [](auto... a) { return lazy::MessageBoxA(a...); };
  return t;
}

}  // namespace zarn
