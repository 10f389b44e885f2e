#include "support/ScopedWindowsDir.h"

#include <cstring>

namespace zarn::test {
namespace {

UINT CopyOut(const std::string& text, LPSTR buffer, UINT size) {
  if (text.size() + 1 > size) return static_cast<UINT>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<UINT>(text.size());
}

}  // namespace

ScopedWindowsDir::ScopedWindowsDir() {
  const std::string windows = dir_.str();
  const std::string system = (dir_.path() / "system32").string();
  Api().GetWindowsDirectoryA = [windows](LPSTR b, UINT s) { return CopyOut(windows, b, s); };
  Api().GetSystemDirectoryA = [system](LPSTR b, UINT s) { return CopyOut(system, b, s); };
}

std::string IniText(std::initializer_list<const char*> lines) {
  std::string text;
  for (const char* line : lines) {
    text += line;
    text += "\r\n";
  }
  return text;
}

}  // namespace zarn::test
