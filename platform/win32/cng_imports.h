// CNG's functions (bcrypt.dll), bound on their first call as lazy_imports.h binds the window
// libraries, but loaded by full path from the system folder: bcrypt.dll is not a known DLL on
// every Windows, and a copy beside the exe, in the current folder or on PATH must never be the
// one that checks signatures. A run with nothing to verify maps nothing more.
#pragma once

#include <windows.h>
#include <bcrypt.h>

#include <atomic>
#include <string>
#include <utility>

namespace zarn::win32 {

// STATUS_PROCEDURE_NOT_FOUND: what a call answers when the system has no such function. It must
// be a failure: the zero that an unbound LazyProc answers would read as success here.
constexpr NTSTATUS kCngUnavailable = static_cast<NTSTATUS>(0xC000007Au);

inline HMODULE SystemBcrypt() {
  static std::atomic<HMODULE> module{nullptr};
  HMODULE m = module.load(std::memory_order_acquire);
  if (m == nullptr) {
    char folder[MAX_PATH];
    const UINT length = ::GetSystemDirectoryA(folder, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return nullptr;
    const std::string path = std::string(folder, length) + "\\bcrypt.dll";
    // The altered search path finds bcrypt's own dependencies from the system folder too.
    m = ::LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (m != nullptr) module.store(m, std::memory_order_release);
  }
  return m;
}

template <typename F>
class CngProc {
 public:
  constexpr explicit CngProc(const char* name) : name_(name) {}
  CngProc(const CngProc&) = delete;
  CngProc& operator=(const CngProc&) = delete;

  template <typename... Args>
  NTSTATUS operator()(Args&&... args) const {
    F proc = proc_.load(std::memory_order_acquire);
    if (proc == nullptr) {
      const HMODULE module = SystemBcrypt();
      if (module == nullptr) return kCngUnavailable;
      proc = reinterpret_cast<F>(reinterpret_cast<void (*)()>(::GetProcAddress(module, name_)));
      if (proc == nullptr) return kCngUnavailable;
      proc_.store(proc, std::memory_order_release);
    }
    return proc(std::forward<Args>(args)...);
  }

 private:
  const char* name_;
  mutable std::atomic<F> proc_{nullptr};
};

}  // namespace zarn::win32

#define ZARN_CNG(function) \
  inline const ::zarn::win32::CngProc<decltype(&::function)> function{#function};

namespace zarn::win32::cng {

ZARN_CNG(BCryptOpenAlgorithmProvider)
ZARN_CNG(BCryptCloseAlgorithmProvider)
ZARN_CNG(BCryptCreateHash)
ZARN_CNG(BCryptHashData)
ZARN_CNG(BCryptFinishHash)
ZARN_CNG(BCryptDestroyHash)
ZARN_CNG(BCryptImportKeyPair)
ZARN_CNG(BCryptDestroyKey)
ZARN_CNG(BCryptVerifySignature)
ZARN_CNG(BCryptGenerateKeyPair)
ZARN_CNG(BCryptFinalizeKeyPair)
ZARN_CNG(BCryptExportKey)
ZARN_CNG(BCryptSignHash)

}  // namespace zarn::win32::cng

#undef ZARN_CNG
