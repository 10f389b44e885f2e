#include "system/com_registration.h"

#include "platform/scoped_handle.h"
#include "platform/win32api.h"

namespace zarn {
namespace {

// Both self-registration exports take nothing and return an HRESULT.
typedef HRESULT(WINAPI* EntryPoint)();

// The worker's start routine: runs the entry point and hands its HRESULT on as the thread's
// exit code. Calling the entry point through a routine of the thread's own signature keeps the
// stdcall stack balanced, which starting the zero-argument export directly would not.
DWORD WINAPI RunEntryPoint(LPVOID parameter) {
  const EntryPoint entry = reinterpret_cast<EntryPoint>(parameter);
  return static_cast<DWORD>(entry());
}

// Owns a loaded library; release() leaves it loaded for good.
class LibraryOwner {
 public:
  explicit LibraryOwner(HMODULE module) : module_(module) {}
  ~LibraryOwner() {
    if (module_ != nullptr) Api().FreeLibrary(module_);
  }
  LibraryOwner(const LibraryOwner&) = delete;
  LibraryOwner& operator=(const LibraryOwner&) = delete;
  HMODULE get() const { return module_; }
  void release() { module_ = nullptr; }

 private:
  HMODULE module_;
};

}  // namespace

bool RegisterServer(std::string path, bool reg, std::int32_t timeoutMs) {
  LibraryOwner library(Api().LoadLibraryA(path.c_str()));
  if (library.get() == nullptr) return false;

  const char* name = reg ? "DllRegisterServer" : "DllUnregisterServer";
  const FARPROC address = Api().GetProcAddress(library.get(), name);
  if (address == nullptr) return false;

  DWORD threadId = 0;  // received as the call asks, not used further
  // The owner is declared after the library's, so the handle is closed before the library is
  // released, in the order the steps give.
  ScopedHandle thread(Api().CreateThread(nullptr, 0, RunEntryPoint,
                                         reinterpret_cast<LPVOID>(address), 0, &threadId));
  if (!thread.valid()) return false;

  // The signed time-out crosses as the DWORD it is bit for bit: a negative value is a very long
  // wait (-1 is INFINITE), as on Windows.
  const DWORD wait = Api().WaitForSingleObject(thread.get(), static_cast<DWORD>(timeoutMs));
  if (wait != WAIT_OBJECT_0) {
    // The worker may still be running the library's code, so the library stays loaded until the
    // process ends; nothing is left behind that could release it later.
    library.release();
    return false;
  }
  DWORD exitCode = 0;
  if (!Api().GetExitCodeThread(thread.get(), &exitCode)) return false;
  return exitCode == static_cast<DWORD>(S_OK);
}

}  // namespace zarn
