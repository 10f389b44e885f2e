// Host stand-ins of the library and thread calls: dlopen/dlsym for the libraries, a detached
// thread with a timed wait for the threads.
#include <dlfcn.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "handles.h"
#include "hostpath.h"
#include "standins.h"

namespace zarn::posix {
namespace {

constexpr DWORD kCreateSuspended = 0x00000004;

class ModuleHandle : public HostHandle {
 public:
  explicit ModuleHandle(void* library) : library_(library) {}
  void* library() const { return library_; }

 private:
  void* library_;
};

// What the thread and its handles share. It lives as long as either side needs it, so the
// handle can be closed while the thread runs, and the thread can end after its handle is gone.
struct ThreadState {
  std::mutex mutex;
  std::condition_variable ended;
  bool done = false;
  DWORD exitCode = STILL_ACTIVE;
  LPTHREAD_START_ROUTINE start = nullptr;
  LPVOID parameter = nullptr;
};

// Closing it (CloseHandle deletes it) neither waits for the thread nor stops it.
class ThreadHandle : public HostHandle {
 public:
  explicit ThreadHandle(std::shared_ptr<ThreadState> state) : state_(std::move(state)) {}
  ThreadState& state() const { return *state_; }

 private:
  std::shared_ptr<ThreadState> state_;
};

void* ThreadMain(void* raw) {
  std::unique_ptr<std::shared_ptr<ThreadState>> owned(
      static_cast<std::shared_ptr<ThreadState>*>(raw));
  const std::shared_ptr<ThreadState> state = *owned;
  const DWORD code = state->start(state->parameter);
  {
    std::lock_guard<std::mutex> lock(state->mutex);
    state->exitCode = code;
    state->done = true;
  }
  state->ended.notify_all();
  return nullptr;
}

std::atomic<DWORD> nextThreadId{1};

// An event: signaled until a wait takes it (auto-reset) or until it is reset (manual).
class EventHandle : public HostHandle {
 public:
  EventHandle(bool manualReset, bool signaled) : manualReset_(manualReset), signaled_(signaled) {}

  void Set() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      signaled_ = true;
    }
    if (manualReset_) {
      changed_.notify_all();
    } else {
      changed_.notify_one();
    }
  }

  DWORD Wait(DWORD milliseconds) {
    std::unique_lock<std::mutex> lock(mutex_);
    const auto isSignaled = [this] { return signaled_; };
    if (milliseconds == INFINITE) {
      changed_.wait(lock, isSignaled);
    } else if (!changed_.wait_for(lock, std::chrono::milliseconds(milliseconds), isSignaled)) {
      return WAIT_TIMEOUT;
    }
    if (!manualReset_) signaled_ = false;
    return WAIT_OBJECT_0;
  }

 private:
  const bool manualReset_;
  std::mutex mutex_;
  std::condition_variable changed_;
  bool signaled_;
};

}  // namespace

// A name without a folder is looked up by the system's loader, as LoadLibraryA looks it up.
HMODULE LoadLibraryA(LPCSTR file) {
  if (file == nullptr || *file == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string host = ToHostPath(file);
  void* library = ::dlopen(host.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    struct stat st;
    const bool present = host.find('/') == std::string::npos || ::stat(host.c_str(), &st) == 0;
    SetLastError(present ? ERROR_BAD_EXE_FORMAT : ERROR_MOD_NOT_FOUND);
    return nullptr;
  }
  return new ModuleHandle(library);
}

// The host's loader finds a library's own dependencies by its rules alone (the library's run path,
// such as $ORIGIN, then LD_LIBRARY_PATH and the system's folders); neither the current folder nor
// PATH plays a part, so the altered search path has nothing to change here.
HMODULE LoadLibraryExA(LPCSTR file, HANDLE reserved, DWORD flags) {
  if (reserved != nullptr || (flags & ~static_cast<DWORD>(LOAD_WITH_ALTERED_SEARCH_PATH)) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return LoadLibraryA(file);
}

// A path that starts at a root ("/" or "\\") is full already; any other is taken from the current
// folder. "." and ".." stay as written, which the host's calls read alike.
DWORD GetFullPathNameA(LPCSTR file, DWORD size, LPSTR buffer, LPSTR* filePart) {
  if (file == nullptr || *file == '\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  std::string full = file;
  if (file[0] != '/' && file[0] != '\\') {
    char cwd[4096];
    if (::getcwd(cwd, sizeof cwd) == nullptr) {
      SetLastError(ERROR_PATH_NOT_FOUND);
      return 0;
    }
    full = Utf8ToAnsi(cwd) + "/" + full;
  }
  if (buffer == nullptr || full.size() + 1 > size) return static_cast<DWORD>(full.size() + 1);
  std::copy(full.begin(), full.end(), buffer);
  buffer[full.size()] = '\0';
  if (filePart != nullptr) {
    const std::size_t last = full.find_last_of("/\\");
    *filePart = last == std::string::npos || last + 1 == full.size() ? nullptr : buffer + last + 1;
  }
  return static_cast<DWORD>(full.size());
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  auto* handle = dynamic_cast<ModuleHandle*>(FromHandle(module));
  if (handle == nullptr || name == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  void* symbol = ::dlsym(handle->library(), name);
  if (symbol == nullptr) {
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

BOOL FreeLibrary(HMODULE module) {
  auto* handle = dynamic_cast<ModuleHandle*>(FromHandle(module));
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ::dlclose(handle->library());
  delete handle;
  return TRUE;
}

// A detached thread: nothing ever has to join it, so a worker that never ends holds nothing up.
// Suspended creation is not offered here.
HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T stackSize, LPTHREAD_START_ROUTINE start,
                    LPVOID parameter, DWORD flags, LPDWORD threadId) {
  if (start == nullptr || (flags & kCreateSuspended) != 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto state = std::make_shared<ThreadState>();
  state->start = start;
  state->parameter = parameter;

  pthread_attr_t attr;
  ::pthread_attr_init(&attr);
  ::pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) ::pthread_attr_setstacksize(&attr, stackSize);
  auto* forThread = new std::shared_ptr<ThreadState>(state);
  pthread_t thread;
  const int rc = ::pthread_create(&thread, &attr, ThreadMain, forThread);
  ::pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete forThread;
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (threadId != nullptr) *threadId = nextThreadId++;
  return new ThreadHandle(std::move(state));
}

// Unnamed events only: nothing in the program shares one between processes.
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR name) {
  if (name != nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return new EventHandle(manualReset != FALSE, initialState != FALSE);
}

BOOL SetEvent(HANDLE event) {
  auto* handle = dynamic_cast<EventHandle*>(FromHandle(event));
  if (handle == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  handle->Set();
  return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
  if (auto* event = dynamic_cast<EventHandle*>(FromHandle(handle)))
    return event->Wait(milliseconds);
  auto* thread = dynamic_cast<ThreadHandle*>(FromHandle(handle));
  if (thread == nullptr) {
    DWORD result = WAIT_FAILED;
    if (WaitForProcess(handle, milliseconds, &result)) return result;
    SetLastError(ERROR_INVALID_HANDLE);
    return WAIT_FAILED;
  }
  ThreadState& state = thread->state();
  std::unique_lock<std::mutex> lock(state.mutex);
  if (milliseconds == INFINITE) {
    state.ended.wait(lock, [&state] { return state.done; });
    return WAIT_OBJECT_0;
  }
  const bool done = state.ended.wait_for(lock, std::chrono::milliseconds(milliseconds),
                                         [&state] { return state.done; });
  return done ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
}

BOOL GetExitCodeThread(HANDLE handle, LPDWORD exitCode) {
  auto* thread = dynamic_cast<ThreadHandle*>(FromHandle(handle));
  if (thread == nullptr || exitCode == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  ThreadState& state = thread->state();
  std::lock_guard<std::mutex> lock(state.mutex);
  *exitCode = state.exitCode;
  return TRUE;
}

}  // namespace zarn::posix
