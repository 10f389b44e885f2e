// The Win32 seam: every Win32 call that the subsystems make, as one table of functions with the
// real calls' arguments and results. The Windows build fills it with the real calls, the host
// build with our stand-ins; a test swaps single entries for its own length (ScopedApiOverride).
// Subsystem code calls Api().Xxx(...) and never the operating system directly.
#pragma once

#include <functional>

#include "wintypes.h"

namespace zarn {

struct Win32Api {
  // Profile files (kernel32).
  std::function<DWORD(LPCSTR app, LPCSTR key, LPCSTR def, LPSTR ret, DWORD size, LPCSTR file)>
      GetPrivateProfileStringA;
  std::function<BOOL(LPCSTR app, LPCSTR key, LPCSTR value, LPCSTR file)> WritePrivateProfileStringA;

  // Directories, user, computer, environment, text.
  std::function<UINT(LPSTR buffer, UINT size)> GetWindowsDirectoryA;
  std::function<UINT(LPSTR buffer, UINT size)> GetSystemDirectoryA;
  std::function<BOOL(LPSTR buffer, LPDWORD size)> GetUserNameA;
  std::function<BOOL(LPSTR buffer, LPDWORD size)> GetComputerNameA;
  // A block of NAME=value texts, each ended by NUL, the block ended by an empty text.
  std::function<LPCH()> GetEnvironmentStringsA;
  std::function<BOOL(LPCH block)> FreeEnvironmentStringsA;
  std::function<int(UINT codePage, DWORD flags, LPCCH text, int length, LPWSTR wide,
                    int wideLength)>
      MultiByteToWideChar;
  std::function<int(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text,
                    int length, LPCCH defaultChar, LPBOOL usedDefault)>
      WideCharToMultiByte;
  std::function<DWORD(LPSTR text, DWORD length)> CharLowerBuffA;
  std::function<DWORD(LPSTR text, DWORD length)> CharUpperBuffA;

  // Files and folders.
  std::function<HANDLE(LPCSTR pattern, LPWIN32_FIND_DATAA data)> FindFirstFileA;
  std::function<BOOL(HANDLE find, LPWIN32_FIND_DATAA data)> FindNextFileA;
  std::function<BOOL(HANDLE find)> FindClose;
  std::function<BOOL(LPCSTR existing, LPCSTR target, BOOL failIfExists)> CopyFileA;
  std::function<BOOL(PCSTR dirPath)> MakeSureDirectoryPathExists;
  std::function<HANDLE(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                       DWORD disposition, DWORD flags, HANDLE templateFile)>
      CreateFileA;
  std::function<BOOL(HANDLE file, LPCVOID data, DWORD size, LPDWORD written,
                     LPOVERLAPPED overlapped)>
      WriteFile;
  std::function<BOOL(HANDLE file, LPVOID data, DWORD size, LPDWORD read, LPOVERLAPPED overlapped)>
      ReadFile;
  std::function<DWORD(HANDLE file, LONG distanceLow, PLONG distanceHigh, DWORD method)>
      SetFilePointer;
  std::function<BOOL(HANDLE file, LPBY_HANDLE_FILE_INFORMATION info)> GetFileInformationByHandle;
  std::function<BOOL(LPCSTR existing, LPCSTR target, DWORD flags)> MoveFileExA;
  std::function<BOOL(LPCSTR name)> DeleteFileA;
  std::function<BOOL(HANDLE file)> FlushFileBuffers;
  std::function<BOOL(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                     const FILETIME* lastWrite)>
      SetFileTime;
  std::function<BOOL(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow,
                     DWORD bytesHigh)>
      LockFile;
  std::function<BOOL(HANDLE file, DWORD offsetLow, DWORD offsetHigh, DWORD bytesLow,
                     DWORD bytesHigh)>
      UnlockFile;
  std::function<HINSTANCE(HWND owner, LPCSTR operation, LPCSTR file, LPCSTR parameters,
                          LPCSTR directory, INT showCmd)>
      ShellExecuteA;
  std::function<int(LPCSTR fontFile)> AddFontResourceA;
  // What kind of drive a root names (fixed, network, removable), and the room left on one.
  std::function<UINT(LPCSTR root)> GetDriveTypeA;
  std::function<BOOL(LPCSTR directory, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                     PULARGE_INTEGER totalFree)>
      GetDiskFreeSpaceExA;
  std::function<BOOL(LPCSTR root, LPSTR volumeName, DWORD volumeNameSize, LPDWORD serial,
                     LPDWORD maxComponentLength, LPDWORD flags, LPSTR fileSystemName,
                     DWORD fileSystemNameSize)>
      GetVolumeInformationA;
  // Known folders (shell32): only the common application data folder is asked for.
  std::function<HRESULT(HWND owner, int folder, HANDLE token, DWORD flags, LPSTR path)>
      SHGetFolderPathA;
  // The registry (advapi32) and the message to all top-level windows (user32).
  std::function<LONG(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                     REGSAM access, LPSECURITY_ATTRIBUTES security, PHKEY result,
                     LPDWORD disposition)>
      RegCreateKeyExA;
  std::function<LONG(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                     LPDWORD type, LPBYTE data, LPDWORD dataSize)>
      RegEnumValueA;
  std::function<LONG(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                     DWORD size)>
      RegSetValueExA;
  std::function<LONG(HKEY key)> RegCloseKey;
  std::function<LRESULT(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT flags,
                        UINT timeoutMs, PDWORD_PTR result)>
      SendMessageTimeoutA;
  // The Application event log (advapi32): refusals an update-folder writer cannot erase.
  std::function<HANDLE(LPCSTR server, LPCSTR source)> RegisterEventSourceA;
  std::function<BOOL(HANDLE eventLog, WORD type, WORD category, DWORD eventId, PSID user,
                     WORD stringCount, DWORD dataSize, LPCSTR* strings, LPVOID data)>
      ReportEventA;
  std::function<BOOL(HANDLE eventLog)> DeregisterEventSource;

  // Libraries and threads.
  std::function<HMODULE(LPCSTR file)> LoadLibraryA;
  // The registration child loads a server as regsvr32 does: LOAD_WITH_ALTERED_SEARCH_PATH on the
  // server's full path, so its own libraries are looked up beside it.
  std::function<HMODULE(LPCSTR file, HANDLE reserved, DWORD flags)> LoadLibraryExA;
  std::function<DWORD(LPCSTR file, DWORD size, LPSTR buffer, LPSTR* filePart)> GetFullPathNameA;
  std::function<FARPROC(HMODULE module, LPCSTR name)> GetProcAddress;
  std::function<BOOL(HMODULE module)> FreeLibrary;
  std::function<HANDLE(LPSECURITY_ATTRIBUTES security, SIZE_T stackSize,
                       LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                       LPDWORD threadId)>
      CreateThread;
  std::function<DWORD(HANDLE handle, DWORD milliseconds)> WaitForSingleObject;
  std::function<HANDLE(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState,
                       LPCSTR name)>
      CreateEventA;
  std::function<BOOL(HANDLE event)> SetEvent;
  std::function<BOOL(HANDLE thread, LPDWORD exitCode)> GetExitCodeThread;
  std::function<BOOL(HANDLE handle)> CloseHandle;
  std::function<DWORD()> GetLastError;

  // Processes and pipes: COM registration runs in a child process of the program itself.
  std::function<DWORD(HMODULE module, LPSTR fileName, DWORD size)> GetModuleFileNameA;
  std::function<BOOL(LPCSTR application, LPSTR commandLine, LPSECURITY_ATTRIBUTES processSecurity,
                     LPSECURITY_ATTRIBUTES threadSecurity, BOOL inheritHandles, DWORD flags,
                     LPVOID environment, LPCSTR directory, LPSTARTUPINFOA startup,
                     LPPROCESS_INFORMATION info)>
      CreateProcessA;
  std::function<BOOL(HANDLE process, LPDWORD exitCode)> GetExitCodeProcess;
  std::function<BOOL(HANDLE process, UINT exitCode)> TerminateProcess;
  std::function<BOOL(PHANDLE readEnd, PHANDLE writeEnd, LPSECURITY_ATTRIBUTES security, DWORD size)>
      CreatePipe;
  std::function<BOOL(HANDLE handle, DWORD mask, DWORD flags)> SetHandleInformation;
  std::function<BOOL(HANDLE pipe, LPVOID buffer, DWORD size, LPDWORD read, LPDWORD available,
                     LPDWORD leftThisMessage)>
      PeekNamedPipe;
  std::function<HANDLE(DWORD which)> GetStdHandle;
  std::function<UINT(UINT mode)> SetErrorMode;
  std::function<LPTOP_LEVEL_EXCEPTION_FILTER(LPTOP_LEVEL_EXCEPTION_FILTER filter)>
      SetUnhandledExceptionFilter;

  // Version, privileges, shutdown.
  std::function<BOOL(LPOSVERSIONINFOA info)> GetVersionExA;
  std::function<HANDLE()> GetCurrentProcess;
  std::function<BOOL(HANDLE process, DWORD access, PHANDLE token)> OpenProcessToken;
  std::function<BOOL(LPCSTR systemName, LPCSTR name, PLUID luid)> LookupPrivilegeValueA;
  std::function<BOOL(HANDLE token, BOOL disableAll, PTOKEN_PRIVILEGES newState, DWORD length,
                     PTOKEN_PRIVILEGES previousState, PDWORD returnLength)>
      AdjustTokenPrivileges;
  std::function<BOOL(UINT flags, DWORD reason)> ExitWindowsEx;

  // Hashes and signatures (CNG, bcrypt.dll): SHA-256 and ECDSA P-256. Windows binds them on
  // first use from the system folder; the host's stand-ins load their libcrypto part on first use.
  std::function<NTSTATUS(BCRYPT_ALG_HANDLE* algorithm, LPCWSTR id, LPCWSTR implementation,
                         ULONG flags)>
      BCryptOpenAlgorithmProvider;
  std::function<NTSTATUS(BCRYPT_ALG_HANDLE algorithm, ULONG flags)> BCryptCloseAlgorithmProvider;
  std::function<NTSTATUS(BCRYPT_ALG_HANDLE algorithm, BCRYPT_HASH_HANDLE* hash, PUCHAR object,
                         ULONG objectSize, PUCHAR secret, ULONG secretSize, ULONG flags)>
      BCryptCreateHash;
  std::function<NTSTATUS(BCRYPT_HASH_HANDLE hash, PUCHAR input, ULONG size, ULONG flags)>
      BCryptHashData;
  std::function<NTSTATUS(BCRYPT_HASH_HANDLE hash, PUCHAR output, ULONG size, ULONG flags)>
      BCryptFinishHash;
  std::function<NTSTATUS(BCRYPT_HASH_HANDLE hash)> BCryptDestroyHash;
  std::function<NTSTATUS(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE importKey, LPCWSTR blobType,
                         BCRYPT_KEY_HANDLE* key, PUCHAR input, ULONG size, ULONG flags)>
      BCryptImportKeyPair;
  std::function<NTSTATUS(BCRYPT_KEY_HANDLE key)> BCryptDestroyKey;
  std::function<NTSTATUS(BCRYPT_KEY_HANDLE key, void* padding, PUCHAR hash, ULONG hashSize,
                         PUCHAR signature, ULONG signatureSize, ULONG flags)>
      BCryptVerifySignature;
  // Only the signing tool makes keys and signatures.
  std::function<NTSTATUS(BCRYPT_ALG_HANDLE algorithm, BCRYPT_KEY_HANDLE* key, ULONG length,
                         ULONG flags)>
      BCryptGenerateKeyPair;
  std::function<NTSTATUS(BCRYPT_KEY_HANDLE key, ULONG flags)> BCryptFinalizeKeyPair;
  std::function<NTSTATUS(BCRYPT_KEY_HANDLE key, BCRYPT_KEY_HANDLE exportKey, LPCWSTR blobType,
                         PUCHAR output, ULONG size, ULONG* result, ULONG flags)>
      BCryptExportKey;
  std::function<NTSTATUS(BCRYPT_KEY_HANDLE key, void* padding, PUCHAR hash, ULONG hashSize,
                         PUCHAR output, ULONG outputSize, ULONG* result, ULONG flags)>
      BCryptSignHash;

  // Time, pauses, message boxes.
  std::function<void(DWORD milliseconds)> Sleep;
  std::function<void(LPSYSTEMTIME time)> GetLocalTime;
  std::function<int(LCID locale, DWORD flags, const SYSTEMTIME* date, LPCSTR format, LPSTR buffer,
                    int size)>
      GetDateFormatA;
  std::function<int(LCID locale, DWORD flags, const SYSTEMTIME* time, LPCSTR format, LPSTR buffer,
                    int size)>
      GetTimeFormatA;
  std::function<int(HWND owner, LPCSTR text, LPCSTR caption, UINT type)> MessageBoxA;
};

// The table in force. Starts filled with the platform's calls.
Win32Api& Api();

// The platform's own table, as the program starts with it.
Win32Api PlatformApi();

// Restores the whole table when the scope ends, so a test may replace any entries.
class ScopedApiOverride {
 public:
  ScopedApiOverride() : saved_(Api()) {}
  ~ScopedApiOverride() { Api() = saved_; }
  ScopedApiOverride(const ScopedApiOverride&) = delete;
  ScopedApiOverride& operator=(const ScopedApiOverride&) = delete;

 private:
  Win32Api saved_;
};

}  // namespace zarn
