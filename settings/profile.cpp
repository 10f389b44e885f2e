#include "settings/profile.h"

#include <cstring>

#include "platform/win32api.h"
#include "settings/ansi_text.h"

namespace zarn {
namespace {

// 300 characters: at most 299 of a value arrive, the system ends them with a NUL inside.
constexpr DWORD kReadBufferSize = 300;

// The text between first and end without leading and trailing blanks (tabs stay).
std::string TrimBlanks(const char* first, const char* end) {
  while (first < end && *first == ' ') ++first;
  while (end > first && end[-1] == ' ') --end;
  return std::string(first, end);
}

}  // namespace

std::string ReadIniString(const std::string& file, const std::string& section,
                          const std::string& key) {
  char buffer[kReadBufferSize];
  std::memset(buffer, ' ', sizeof buffer);
  // The returned count is not used: the first NUL alone decides the length.
  Api().GetPrivateProfileStringA(section.c_str(), key.c_str(), "", buffer, kReadBufferSize,
                                 file.c_str());
  const void* nul = std::memchr(buffer, '\0', sizeof buffer);
  return TrimBlanks(buffer,
                    nul != nullptr ? static_cast<const char*>(nul) : buffer + sizeof buffer);
}

void WriteIniString(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  // A failed write is not noticed: the client then stays pending and runs again next start.
  Api().WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), file.c_str());
}

bool IsSwitchOn(const std::string& value) {
  if (value.empty()) return false;
  const std::string lower = lowerAnsi(value);
  return lower == "-1" || lower == "true" || lower == "on";
}

}  // namespace zarn
