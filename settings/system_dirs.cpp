#include "settings/system_dirs.h"

#include "platform/win32api.h"

namespace zarn {
namespace {

constexpr UINT kDirBufferSize = 255;

// A result of 0 is a failure; a result at or above the buffer size is the size the path would
// need, and the buffer then holds nothing of it: both give the empty text.
template <typename Call>
std::string AskDirectory(const Call& call) {
  char buffer[kDirBufferSize] = {};
  const UINT n = call(buffer, kDirBufferSize);
  if (n == 0 || n >= kDirBufferSize) return {};
  return std::string(buffer, n);
}

}  // namespace

std::string GetWindowsDir() { return AskDirectory(Api().GetWindowsDirectoryA); }

std::string GetSystemDir() { return AskDirectory(Api().GetSystemDirectoryA); }

}  // namespace zarn
