#include "settings/identity.h"

#include "platform/win32api.h"

namespace zarn {
namespace {

constexpr DWORD kUserBufferSize = 255;     // 254 characters and the NUL
constexpr DWORD kComputerBufferSize = 16;  // 15 characters and the NUL

}  // namespace

std::string GetNetUserName() {
  char buffer[kUserBufferSize] = {};
  DWORD size = kUserBufferSize;
  if (!Api().GetUserNameA(buffer, &size)) return {};
  // The size reported counts the terminating NUL.
  if (size == 0 || size > kUserBufferSize) return {};
  return std::string(buffer, size - 1);
}

std::string GetMachineName() {
  char buffer[kComputerBufferSize] = {};
  DWORD size = kComputerBufferSize;
  if (!Api().GetComputerNameA(buffer, &size)) return {};
  // Here the size does not count the NUL.
  if (size >= kComputerBufferSize) return {};
  return std::string(buffer, size);
}

}  // namespace zarn
