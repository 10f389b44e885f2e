// The host build's table: our stand-ins.
#include "platform/win32api.h"
#include "handles.h"
#include "standins.h"

namespace zarn {

Win32Api PlatformApi() {
  namespace p = posix;
  Win32Api t;
  t.GetPrivateProfileStringA = p::GetPrivateProfileStringA;
  t.WritePrivateProfileStringA = p::WritePrivateProfileStringA;
  t.GetWindowsDirectoryA = p::GetWindowsDirectoryA;
  t.GetSystemDirectoryA = p::GetSystemDirectoryA;
  t.GetUserNameA = p::GetUserNameA;
  t.GetComputerNameA = p::GetComputerNameA;
  t.GetEnvironmentStringsA = p::GetEnvironmentStringsA;
  t.FreeEnvironmentStringsA = p::FreeEnvironmentStringsA;
  t.MultiByteToWideChar = p::MultiByteToWideChar;
  t.WideCharToMultiByte = p::WideCharToMultiByte;
  t.CharLowerBuffA = p::CharLowerBuffA;
  t.CharUpperBuffA = p::CharUpperBuffA;
  t.FindFirstFileA = p::FindFirstFileA;
  t.FindNextFileA = p::FindNextFileA;
  t.FindClose = p::FindClose;
  t.CopyFileA = p::CopyFileA;
  t.MakeSureDirectoryPathExists = p::MakeSureDirectoryPathExists;
  t.CreateFileA = p::CreateFileA;
  t.WriteFile = p::WriteFile;
  t.ReadFile = p::ReadFile;
  t.SetFilePointer = p::SetFilePointer;
  t.GetFileInformationByHandle = p::GetFileInformationByHandle;
  t.MoveFileExA = p::MoveFileExA;
  t.DeleteFileA = p::DeleteFileA;
  t.FlushFileBuffers = p::FlushFileBuffers;
  t.SetFileTime = p::SetFileTime;
  t.LockFile = p::LockFile;
  t.UnlockFile = p::UnlockFile;
  t.ShellExecuteA = p::ShellExecuteA;
  t.AddFontResourceA = p::AddFontResourceA;
  t.GetDriveTypeA = p::GetDriveTypeA;
  t.GetDiskFreeSpaceExA = p::GetDiskFreeSpaceExA;
  t.GetVolumeInformationA = p::GetVolumeInformationA;
  t.SHGetFolderPathA = p::SHGetFolderPathA;
  t.RegCreateKeyExA = p::RegCreateKeyExA;
  t.RegEnumValueA = p::RegEnumValueA;
  t.RegSetValueExA = p::RegSetValueExA;
  t.RegCloseKey = p::RegCloseKey;
  t.SendMessageTimeoutA = p::SendMessageTimeoutA;
  t.RegisterEventSourceA = p::RegisterEventSourceA;
  t.ReportEventA = p::ReportEventA;
  t.DeregisterEventSource = p::DeregisterEventSource;
  t.LoadLibraryA = p::LoadLibraryA;
  t.LoadLibraryExA = p::LoadLibraryExA;
  t.GetFullPathNameA = p::GetFullPathNameA;
  t.GetProcAddress = p::GetProcAddress;
  t.FreeLibrary = p::FreeLibrary;
  t.CreateThread = p::CreateThread;
  t.CreateEventA = p::CreateEventA;
  t.SetEvent = p::SetEvent;
  t.WaitForSingleObject = p::WaitForSingleObject;
  t.GetExitCodeThread = p::GetExitCodeThread;
  t.CloseHandle = p::CloseHandle;
  t.GetLastError = p::GetLastError;
  t.GetModuleFileNameA = p::GetModuleFileNameA;
  t.CreateProcessA = p::CreateProcessA;
  t.GetExitCodeProcess = p::GetExitCodeProcess;
  t.TerminateProcess = p::TerminateProcess;
  t.CreatePipe = p::CreatePipe;
  t.SetHandleInformation = p::SetHandleInformation;
  t.PeekNamedPipe = p::PeekNamedPipe;
  t.GetStdHandle = p::GetStdHandle;
  t.SetErrorMode = p::SetErrorMode;
  t.SetUnhandledExceptionFilter = p::SetUnhandledExceptionFilter;
  t.GetVersionExA = p::GetVersionExA;
  t.GetCurrentProcess = p::GetCurrentProcess;
  t.OpenProcessToken = p::OpenProcessToken;
  t.LookupPrivilegeValueA = p::LookupPrivilegeValueA;
  t.AdjustTokenPrivileges = p::AdjustTokenPrivileges;
  t.ExitWindowsEx = p::ExitWindowsEx;
  t.BCryptOpenAlgorithmProvider = p::BCryptOpenAlgorithmProvider;
  t.BCryptCloseAlgorithmProvider = p::BCryptCloseAlgorithmProvider;
  t.BCryptCreateHash = p::BCryptCreateHash;
  t.BCryptHashData = p::BCryptHashData;
  t.BCryptFinishHash = p::BCryptFinishHash;
  t.BCryptDestroyHash = p::BCryptDestroyHash;
  t.BCryptImportKeyPair = p::BCryptImportKeyPair;
  t.BCryptDestroyKey = p::BCryptDestroyKey;
  t.BCryptVerifySignature = p::BCryptVerifySignature;
  t.BCryptGenerateKeyPair = p::BCryptGenerateKeyPair;
  t.BCryptFinalizeKeyPair = p::BCryptFinalizeKeyPair;
  t.BCryptExportKey = p::BCryptExportKey;
  t.BCryptSignHash = p::BCryptSignHash;
  t.Sleep = p::Sleep;
  t.GetLocalTime = p::GetLocalTime;
  t.GetDateFormatA = p::GetDateFormatA;
  t.GetTimeFormatA = p::GetTimeFormatA;
  t.MessageBoxA = p::MessageBoxA;
  return t;
}

}  // namespace zarn
